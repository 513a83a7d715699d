// Windows bitmaps, uncompressed, rows bottom-up and padded to four bytes:
// - the game's textures at 8 bits per pixel, with a colour table of all 256
//   palette entries (blue, green, red, 0) right behind the 40-byte header,
//   where every bitmap reader, the plug-in's included, looks for it;
// - pixels as the host receives them, at 24 bits (blue, green, red).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/archive/palette.h"

const uint32_t kBmpFileHeaderBytes = 14;
const uint32_t kBmpInfoHeaderBytes = 40;
const uint32_t kBmpColorTableBytes = 256 * 4;
const uint32_t kBmpPixelsOffset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes + kBmpColorTableBytes;

// `indices`: width x height palette indices, top row first. False, with
// `error`, for a side of 0 or a file that would not fit in 2^31 bytes.
bool MakeIndexedBmp(const uint8_t* indices, uint32_t width, uint32_t height, const Palette& palette,
                    std::vector<uint8_t>& file, std::string& error);

// `pixels`: width x height x 3 bytes (blue, green, red), top row first, as a
// texture record's pixel buffer holds them. False, with `error`, as above.
bool MakeBgrBmp(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>& file,
                std::string& error);
