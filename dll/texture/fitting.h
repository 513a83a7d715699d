// Fitting images to power-of-two sides from 8 to 256 by area-weighted
// resampling, bit for bit the same on every build.
#pragma once

#include <cstdint>

#include "dll/records/texture_records.h"

// A pixel buffer of the fitted size for the image file `fileName` (the
// placeholder image, 64 x 64, for a file that cannot be read); its width and
// height go into `size`. Null only when memory runs out.
uint8_t* LoadFittedImage(const char* fileName, SizePair* size);

// The smallest power of two not below `source`, but at least 8 and at most 256.
int32_t FitSize(int32_t source);

// A new tw x th image resampled from the sw x sh source, which it frees.
// Requires tw * th <= 65536. Null only when memory runs out.
uint8_t* ResampleArea(int32_t tw, int32_t th, uint8_t* source, int32_t sw, int32_t sh);

struct ColorTriple {
  float c0, c1, c2;  // bits 0-7, 8-15, 16-23
};
ColorTriple UnpackColor(int32_t packed);

double SegmentOverlap(float a, float b, float c, float d);
double CellOverlapArea(float x0, float y0, float x1, float y1, float fx0, float fy0, float fx1, float fy1);
