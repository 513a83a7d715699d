// Whole-file reads for the model and bitmap readers: the file's bytes are
// taken into one buffer and parsed from memory through a ByteReader.
#pragma once

#include <cstdint>

const uint32_t kMaxInputFileBytes = 256u * 1024u * 1024u;

struct FileBytes {
  uint8_t* data = nullptr;  // AllocBytes; owned
  uint32_t size = 0;
};

enum FileReadResult { kFileRead, kFileCannotOpen, kFileTooLarge, kFileOutOfMemory };

// Opens `path` for binary reading and takes its bytes. A file that opens but
// cannot be read (a directory, on some systems) reads as empty.
FileReadResult ReadFileBytes(const char* path, FileBytes& out);
void FreeFileBytes(FileBytes& bytes);

// Test hook: files ReadFileBytes was asked for (read or not), and the bytes
// it read, since the last reset.
void ResetFileReadCounts();
int FileReadCount();
uint64_t FileBytesRead();
