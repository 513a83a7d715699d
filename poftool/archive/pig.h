// PIG files: the game's bitmaps, 8-bit indices into a palette kept apart
// (poftool/archive/palette.h), each either stored raw or run-length encoded.
// - Descent 1, shareware layout: int32 bitmap count, int32 sound count,
//   then the headers; registered layout: an int32 offset of that pair
//   first (the game data lies between). 17-byte bitmap headers, then
//   20-byte sound headers.
// - Descent 2: "PPIG", int32 version 2, int32 bitmap count, 18-byte bitmap
//   headers with 12-bit sides.
// A bitmap's offset counts from the end of all headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum PigLayout { kPigDescent1Shareware, kPigDescent1Registered, kPigDescent2 };

// Flags of a bitmap header.
const uint8_t kPigFlagTransparent = 1;       // index 255 shows what is behind
const uint8_t kPigFlagSuperTransparent = 2;  // index 254 too
const uint8_t kPigFlagRle = 8;
const uint8_t kPigFlagRleBigRows = 32;  // row sizes of two bytes

struct PigBitmap {
  std::string name;       // up to 8 characters
  bool animated = false;  // one frame of an animation of several entries of this name
  uint8_t frame = 0;      // its frame number, 0 to 63
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t flags = 0;
  uint8_t averageColor = 0;
  uint32_t dataOffset = 0;  // from the start of the file: the header's offset plus the end of the headers
};

struct PigFile {
  PigLayout layout = kPigDescent1Shareware;
  uint32_t soundCount = 0;         // Descent 1 only
  std::vector<PigBitmap> bitmaps;  // in the file's order
};

// Reads the bitmap headers. Safe for any input: counts are checked against
// the file's size before anything is allocated. False, with `error`, for a
// file that fits neither layout.
bool ReadPig(const uint8_t* data, uint32_t size, PigFile& pig, std::string& error);

// The layout's name for messages, in the user's language.
const char* PigLayoutName(PigLayout layout);

// Decodes one bitmap of the PIG in `data` into `pixels`: width x height
// palette indices, top row first. False, with `error`, when its data does
// not fit in the file (nothing is allocated then).
bool DecodePigBitmap(const uint8_t* data, uint32_t size, const PigBitmap& bitmap, std::vector<uint8_t>& pixels,
                     std::string& error);

// What a texture name finds in a PIG: a still bitmap (one entry of that name
// that is not a frame), or else the frames of an animation, in frame order.
// Names compare without regard to case. A still bitmap wins over frames of
// the same name; of several entries for one still name or one frame number
// the first in the file counts.
struct PigTexture {
  std::vector<const PigBitmap*> frames;  // one for a still bitmap; empty when the PIG has none of that name
  bool animated = false;
};
PigTexture FindPigTexture(const PigFile& pig, const std::string& name);
