// Texture records as the host reads them. Pointer fields are the process's
// own 32-bit addresses; the buffers they lead to are never freed, so they
// stay valid for as long as the library is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct TextureRecord {
  int32_t reserved;
  uint8_t* pixels;  // width * height * 3 bytes: blue, green, red; rows top-down
  char name[512];
  int32_t sizeCode;
};

struct AnimTextureRecord {
  int32_t headerValue;  // always kAnimTextureHeaderValue
  char name[100];
  int32_t frameCount;   // 2 or more
  TextureRecord* frames;
};

#pragma pack(pop)

static_assert(sizeof(void*) == 4, "the host reads 32-bit pointer fields: build as 32-bit code");
static_assert(sizeof(TextureRecord) == 524, "TextureRecord size");
static_assert(offsetof(TextureRecord, reserved) == 0 && offsetof(TextureRecord, pixels) == 4 &&
                  offsetof(TextureRecord, name) == 8 && offsetof(TextureRecord, sizeCode) == 520,
              "TextureRecord fields");
static_assert(sizeof(AnimTextureRecord) == 112, "AnimTextureRecord size");
static_assert(offsetof(AnimTextureRecord, headerValue) == 0 && offsetof(AnimTextureRecord, name) == 4 &&
                  offsetof(AnimTextureRecord, frameCount) == 104 && offsetof(AnimTextureRecord, frames) == 108,
              "AnimTextureRecord fields");

const int32_t kAnimTextureHeaderValue = 100;

// Size pair: how image routines report a size, width first.
struct SizePair {
  int32_t width;
  int32_t height;
};

// 0 for 256 x 256; otherwise half the width in the low byte, half the height in the next.
inline int32_t MakeSizeCode(int32_t width, int32_t height) {
  if (width == 256 && height == 256) return 0;
  return width / 2 + 256 * (height / 2);
}
inline SizePair SizeFromSizeCode(int32_t code) {
  if (code == 0) return SizePair{256, 256};
  return SizePair{2 * (code & 0xFF), 2 * ((code >> 8) & 0xFF)};
}

// The placeholder image: 64 x 64 white pixels.
const int32_t kPlaceholderSide = 64;
const int32_t kPlaceholderBytes = kPlaceholderSide * kPlaceholderSide * 3;
const int32_t kPlaceholderSizeCode = 0x2020;

// A new placeholder pixel buffer (AllocBytes; null when out of memory).
uint8_t* NewPlaceholderImage();

// Frees a frame array and every frame's pixel buffer (frames may be null).
void FreeTextureFrames(TextureRecord* frames, int32_t frameCount);
