// The files poftool reads (archives, palettes, models), taken whole into
// memory and parsed from there through the bounded reader.
#pragma once

#include <cstdint>
#include <string>

#include "dll/common/file_bytes.h"

struct InputFile {
  std::string path;
  FileBytes bytes;  // owned

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { FreeFileBytes(bytes); }

  const uint8_t* Data() const { return bytes.data; }
  uint32_t Size() const { return bytes.size; }
};

// False, with `error` saying why (no such file, a folder, too large, out
// of memory).
bool ReadInputFile(const std::string& path, InputFile& file, std::string& error);
