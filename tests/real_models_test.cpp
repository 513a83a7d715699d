// The models of the freely distributable game archive, when it lies beside
// the project (it is not part of it): every one must import cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/exports.h"
#include "tests/test_support.h"
#include "tools/invariants.h"

namespace {

struct HogEntry {
  std::string name;
  Bytes content;
};

bool ReadWholeFile(const std::string& path, Bytes& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

// "DHF", then entries of a 13-byte zero-padded name, an int32 length and the content.
std::vector<HogEntry> ReadHog(const Bytes& hog) {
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

bool IsModel(const std::string& name) {
  return name.size() > 4 && (name.substr(name.size() - 4) == ".pof" || name.substr(name.size() - 4) == ".POF");
}

TEST(RealModels, EveryModelOfTheShareArchiveImports) {
  std::string path = std::string(POFIMPORT_SOURCE_DIR) + "/../shared/data/descent1-shareware.hog";
  Bytes hog;
  bool found = ReadWholeFile(path, hog);
#if defined(_WIN32)
  if (!found) found = ReadWholeFile("Z:" + path, hog);  // wine's drive for the Unix root
#endif
  if (!found) GTEST_SKIP() << "no game archive at " << path;
  std::vector<HogEntry> entries = ReadHog(hog);
  int models = 0;
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  for (const HogEntry& e : entries) {
    if (!IsModel(e.name)) continue;
    ++models;
    ASSERT_TRUE(dir.Write(e.name, e.content));
    ImportOutcome outcome = RunHostImport(LinkedPlugin(), e.name.c_str());
    EXPECT_EQ(outcome.result, 1) << e.name;
    EXPECT_EQ(CheckImportInvariants(outcome), "") << e.name;
    const Delivery* faces = FindDelivery(outcome, kFacesMessage);
    const Delivery* vertices = FindDelivery(outcome, kVerticesMessage);
    ASSERT_NE(faces, nullptr) << e.name;
    EXPECT_GT(faces->count, 0) << e.name;
    EXPECT_GT(vertices->count, 0) << e.name;
  }
  EXPECT_GT(models, 0);
}

}  // namespace
