// The files poftool reads (archives, palettes, models), taken whole into
// memory and parsed from there through the bounded reader. They are opened
// by the host's own calls (host_platform.h), so that any name works on
// Windows whatever the code page; the plug-in's limit of what it reads
// (kMaxInputFileBytes) holds here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dll/common/file_bytes.h"

struct InputFile {
  std::string path;
  std::vector<uint8_t> bytes;

  const uint8_t* Data() const { return bytes.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
};

// False, with `error` saying why (no such file, a folder, too large, out
// of memory).
bool ReadInputFile(const std::string& path, InputFile& file, std::string& error);
