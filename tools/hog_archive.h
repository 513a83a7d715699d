// The game's archive of files (".hog"): "DHF", then entries of a 13-byte
// zero-padded name, an int32 length and the content. For the tests and the
// benchmarks that use the real models when the archive lies beside the
// project.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/pof_builder.h"

struct HogEntry {
  std::string name;
  Bytes content;
};

inline bool ReadWholeFile(const std::string& path, Bytes& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

// The entries up to the first that does not fit the archive.
inline std::vector<HogEntry> ReadHog(const Bytes& hog) {
  std::vector<HogEntry> entries;
  if (hog.size() < 3 || std::memcmp(hog.data(), "DHF", 3) != 0) return entries;
  size_t p = 3;
  while (p + 17 <= hog.size()) {
    HogEntry e;
    e.name.assign(reinterpret_cast<const char*>(&hog[p]), strnlen(reinterpret_cast<const char*>(&hog[p]), 13));
    uint32_t length = static_cast<uint32_t>(hog[p + 13]) | (static_cast<uint32_t>(hog[p + 14]) << 8) |
                      (static_cast<uint32_t>(hog[p + 15]) << 16) | (static_cast<uint32_t>(hog[p + 16]) << 24);
    p += 17;
    if (length > hog.size() - p) break;
    e.content.assign(hog.begin() + static_cast<long>(p), hog.begin() + static_cast<long>(p + length));
    p += length;
    entries.push_back(e);
  }
  return entries;
}

inline bool IsModelName(const std::string& name) {
  return name.size() > 4 && (name.substr(name.size() - 4) == ".pof" || name.substr(name.size() - 4) == ".POF");
}

// The archive's path beside a source tree (the layout of the shared data folder).
inline std::string ShareArchivePath(const std::string& sourceDir) {
  return sourceDir + "/../shared/data/descent1-shareware.hog";
}
