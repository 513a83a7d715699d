#include "common/file_bytes.h"

#include <cstdio>
#include <cstring>

#include "common/memory.h"

FileReadResult ReadFileBytes(const char* path, FileBytes& out) {
  out = FileBytes();
  if (!path) return kFileCannotOpen;
  FILE* f = std::fopen(path, "rb");
  if (!f) return kFileCannotOpen;
  // Grow by doubling from a small start rather than trusting a size that the
  // file system reports: what was read is what counts.
  uint32_t capacity = 64 * 1024;
  uint8_t* buffer = static_cast<uint8_t*>(AllocBytes(capacity));
  uint32_t size = 0;
  FileReadResult result = kFileRead;
  while (buffer) {
    size_t got = std::fread(buffer + size, 1, capacity - size, f);
    size += static_cast<uint32_t>(got);
    if (size < capacity) break;
    if (capacity >= kMaxInputFileBytes) {
      // One more byte means the file is larger than any input we accept.
      if (std::fgetc(f) != EOF) result = kFileTooLarge;
      break;
    }
    uint32_t grown = capacity * 2 > kMaxInputFileBytes ? kMaxInputFileBytes : capacity * 2;
    uint8_t* bigger = static_cast<uint8_t*>(AllocBytes(grown));
    if (bigger) std::memcpy(bigger, buffer, size);
    FreeBytes(buffer);
    buffer = bigger;
    capacity = grown;
  }
  std::fclose(f);
  if (!buffer) return kFileOutOfMemory;
  if (result != kFileRead) {
    FreeBytes(buffer);
    return result;
  }
  out.data = buffer;
  out.size = size;
  return kFileRead;
}

void FreeFileBytes(FileBytes& bytes) {
  FreeBytes(bytes.data);
  bytes = FileBytes();
}
