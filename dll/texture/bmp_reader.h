// Windows bitmap reading: 4-, 8- and 24-bit files with rows stored bottom-up.
#pragma once

#include <cstdint>

#include "dll/records/texture_records.h"

// Reads the bitmap at `path` into a new pixel buffer (blue, green, red; rows
// top-down; no padding; AllocBytes, owned by the caller) and writes its width
// and height into `size`. Null, with `size` untouched, for a file that cannot
// be read as such a bitmap.
uint8_t* ReadBmp(SizePair* size, const char* path);

// The same, from bytes already in memory.
uint8_t* DecodeBmp(SizePair* size, const uint8_t* bytes, uint32_t length);
