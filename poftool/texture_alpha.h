// The game's transparent colour, brought to what the host received. The
// host gets 24-bit pixels already fitted to power-of-two sides; where the
// game draws nothing (palette index 255 of an 8-bit bitmap) is read from
// the texture's own bitmap files, found as the plug-in finds them
// ("NAME*.bmp" in the texture folder), and fitted to the host's size. The
// colours stay exactly what the host received.
//
// Index 254 is the game's "super-transparent" colour, which it honours
// only where it lays a wall's overlay texture over another; it draws a
// model's texture whole, so on a model 254 stays its palette colour,
// opaque.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/scene/scene.h"

const uint8_t kTransparentIndex = 255;

// Which texels of an 8-bit bitmap hold the transparent index: one byte a
// texel, rows top-down, 1 where it does.
struct TexelMask {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> transparent;
};

// Reads the pixel rows of an uncompressed 8-bit bottom-up bitmap as the
// plug-in reads them (rows from the header's pixel offset, each padded to
// four bytes; bytes the file does not hold read as index 0). False for any
// other bit depth, for sides that are not positive or whose 24-bit image
// would not fit 2^31 bytes (the plug-in shows its placeholder for those),
// and for a file too short for its headers. Safe for any input.
bool ReadTransparentTexels(const uint8_t* data, uint32_t size, TexelMask& mask);

// The side the plug-in fits a bitmap's side to: the smallest power of two
// not below it, at least 8 and at most 256.
int32_t FittedSide(int32_t side);

// The mask laid over a grid of width x height texels: each texel is
// transparent (alpha 0) where more than half of its area covers
// transparent texels of the bitmap, opaque (255) otherwise. Exact integer
// areas; a bitmap of the grid's own size maps texel for texel.
std::vector<uint8_t> FitTexelMask(const TexelMask& mask, int32_t width, int32_t height);

// Gives every image of the scene whose bitmap in `folder` has transparent
// texels its alpha. An image whose bitmap is gone, unreadable, not 8-bit
// or not of the size the host received stays opaque.
void MaskTransparentTexels(Scene& scene, const std::string& folder);
