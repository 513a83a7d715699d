#include "dll/common/file_bytes.h"

#include <cstdio>
#include <cstring>

#include "dll/common/memory.h"

namespace {

int g_filesRead = 0;
uint64_t g_bytesRead = 0;

// The size the file system reports, as the first guess of the buffer's
// size; 0 when it reports none (a pipe) or one beyond any input we accept
// (a directory, on some file systems, reports the largest long).
// A buffer of exactly the file's size also lets the address checker of the
// test builds see where the file's bytes end.
uint32_t SizeHint(FILE* f, bool& rewound) {
  rewound = true;
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;  // nothing read yet: still at the start
  long end = std::ftell(f);
  rewound = std::fseek(f, 0, SEEK_SET) == 0;
  if (end < 0 || static_cast<unsigned long>(end) > kMaxInputFileBytes) return 0;
  return static_cast<uint32_t>(end);
}

}  // namespace

FileReadResult ReadFileBytes(const char* path, FileBytes& out) {
  out = FileBytes();
  ++g_filesRead;
  if (!path) return kFileCannotOpen;
  FILE* f = std::fopen(path, "rb");
  if (!f) return kFileCannotOpen;
  bool rewound = true;
  uint32_t capacity = SizeHint(f, rewound);
  if (!rewound) {
    std::fclose(f);
    return kFileCannotOpen;
  }
  // The hint is only a guess: what was read is what counts. A file that
  // turns out longer (it grew, or its size was not known) is read on into
  // a buffer that grows by doubling.
  uint8_t* buffer = static_cast<uint8_t*>(AllocBytes(capacity));
  uint32_t size = 0;
  FileReadResult result = kFileRead;
  while (buffer) {
    size += static_cast<uint32_t>(std::fread(buffer + size, 1, capacity - size, f));
    if (size < capacity) break;
    int next = std::fgetc(f);
    if (next == EOF) break;
    if (capacity >= kMaxInputFileBytes) {
      // One more byte means the file is larger than any input we accept.
      result = kFileTooLarge;
      break;
    }
    uint32_t grown = capacity < 32u * 1024u ? 64u * 1024u : capacity * 2;
    if (grown > kMaxInputFileBytes) grown = kMaxInputFileBytes;
    uint8_t* bigger = static_cast<uint8_t*>(AllocBytes(grown));
    if (bigger) {
      if (size) std::memcpy(bigger, buffer, size);
      bigger[size++] = static_cast<uint8_t>(next);
    }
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
  g_bytesRead += size;
  return kFileRead;
}

void FreeFileBytes(FileBytes& bytes) {
  FreeBytes(bytes.data);
  bytes = FileBytes();
}

void ResetFileReadCounts() {
  g_filesRead = 0;
  g_bytesRead = 0;
}
int FileReadCount() { return g_filesRead; }
uint64_t FileBytesRead() { return g_bytesRead; }
