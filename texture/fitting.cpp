#include "texture/fitting.h"

#include <cmath>
#include <cstring>

#include "common/memory.h"
#include "texture/bmp_reader.h"

// The resampled bytes are part of what the host receives, so the arithmetic
// below is pinned down: double precision throughout, with a rounding to
// single (static_cast<float>) exactly where a value is kept, and SSE2 code
// (no x87 extended precision, no fused multiply-add) on every build.

namespace {

// One work block for every resampling: 3 planes of 65536 floats, which is
// what bounds a target to 65536 pixels.
const int32_t kPlanePixels = 65536;
const size_t kPlanesBytes = 3 * sizeof(float) * kPlanePixels;

}  // namespace

int32_t FitSize(int32_t source) {
  int32_t t = 128;
  while (!(source > t)) {
    t /= 2;
    if (t <= 4) break;
  }
  return 2 * t;
}

// By value rather than through one static record: the same numbers, and
// nothing shared between calls.
ColorTriple UnpackColor(int32_t packed) {
  uint32_t u = static_cast<uint32_t>(packed);
  ColorTriple c;
  c.c0 = static_cast<float>(u & 0xFF);
  c.c1 = static_cast<float>((u >> 8) & 0xFF);
  c.c2 = static_cast<float>((u >> 16) & 0xFF);
  return c;
}

double SegmentOverlap(float a, float b, float c, float d) {
  if (b <= c) return 0.0;
  if (d < a) return 0.0;
  float hi = b < d ? b : d;
  float lo = a > c ? a : c;
  return static_cast<double>(hi) - static_cast<double>(lo);
}

double CellOverlapArea(float x0, float y0, float x1, float y1, float fx0, float fy0, float fx1, float fy1) {
  float across = static_cast<float>(SegmentOverlap(x0, x1, fx0, fx1));
  return static_cast<double>(across) * SegmentOverlap(y0, y1, fy0, fy1);
}

uint8_t* ResampleArea(int32_t tw, int32_t th, uint8_t* source, int32_t sw, int32_t sh) {
  // The work block holds at most 65536 target pixels; a larger target would
  // write past it.
  if (tw < 0 || th < 0 || static_cast<int64_t>(tw) * th > kPlanePixels) {
    FreeBytes(source);
    return nullptr;
  }
  float* planes = static_cast<float*>(AllocZeroedBytes(kPlanesBytes));
  if (!planes) {
    FreeBytes(source);
    return nullptr;
  }
  float* plane0 = planes;
  float* plane1 = planes + kPlanePixels;
  float* plane2 = planes + 2 * kPlanePixels;

  if (sw > 0 && sh > 0 && source) {
    const float sx = static_cast<float>(static_cast<double>(tw) / static_cast<double>(sw));
    const float sy = static_cast<float>(static_cast<double>(th) / static_cast<double>(sh));
    for (int32_t y = 0; y < sh; ++y) {
      const float ty0 = static_cast<float>(static_cast<double>(y) * static_cast<double>(sy));
      const float ty1 = static_cast<float>(static_cast<double>(y + 1) * static_cast<double>(sy));
      const int32_t rowFirst = static_cast<int32_t>(ty0);
      const double rowCeil = std::ceil(static_cast<double>(ty1));
      const int32_t rowLast = rowCeil > static_cast<double>(th - 1) ? th - 1 : static_cast<int32_t>(rowCeil);
      const uint8_t* pixel = source + static_cast<size_t>(y) * static_cast<size_t>(sw) * 3;
      for (int32_t x = 0; x < sw; ++x, pixel += 3) {
        const int32_t packed = static_cast<int32_t>(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16));
        const ColorTriple color = UnpackColor(packed);
        const float tx0 = static_cast<float>(static_cast<double>(x) * static_cast<double>(sx));
        const float tx1 = static_cast<float>(static_cast<double>(x + 1) * static_cast<double>(sx));
        const int32_t colFirst = static_cast<int32_t>(tx0);
        const double colCeil = std::ceil(static_cast<double>(tx1));
        const int32_t colLast = colCeil > static_cast<double>(tw - 1) ? tw - 1 : static_cast<int32_t>(colCeil);
        for (int32_t ty = rowFirst; ty <= rowLast; ++ty) {
          for (int32_t tx = colFirst; tx <= colLast; ++tx) {
            const double w = CellOverlapArea(static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(tx + 1),
                                             static_cast<float>(ty + 1), tx0, ty0, tx1, ty1);
            const size_t i = static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx);
            plane0[i] = static_cast<float>(w * static_cast<double>(color.c0) + static_cast<double>(plane0[i]));
            plane1[i] = static_cast<float>(w * static_cast<double>(color.c1) + static_cast<double>(plane1[i]));
            plane2[i] = static_cast<float>(w * static_cast<double>(color.c2) + static_cast<double>(plane2[i]));
          }
        }
      }
    }
  }

  // The source goes before the result is taken, so the two never coexist.
  FreeBytes(source);
  const size_t pixels = static_cast<size_t>(tw) * static_cast<size_t>(th);
  uint8_t* result = static_cast<uint8_t*>(AllocBytes(pixels * 3));
  if (!result) {
    FreeBytes(planes);
    return nullptr;
  }
  for (size_t i = 0; i < pixels; ++i) {
    const float sums[3] = {plane0[i], plane1[i], plane2[i]};
    for (int k = 0; k < 3; ++k) {
      // Truncated, not rounded: 254.99998 gives 254. The sums stay within
      // 0..255 (coverages add up to about 1); the clamp only keeps the
      // conversion defined.
      float v = sums[k];
      if (!(v > 0.0f)) v = 0.0f;
      if (v > 255.0f) v = 255.0f;
      result[3 * i + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
  }
  FreeBytes(planes);
  return result;
}

uint8_t* LoadFittedImage(const char* fileName, SizePair* size) {
  SizePair source = {0, 0};
  uint8_t* pixels = ReadBmp(&source, fileName);
  if (pixels) {
    const int32_t fw = FitSize(source.width);
    const int32_t fh = FitSize(source.height);
    if (fw == source.width && fh == source.height) {
      size->width = fw;
      size->height = fh;
      return pixels;
    }
    uint8_t* fitted = ResampleArea(fw, fh, pixels, source.width, source.height);
    if (fitted) {
      size->width = fw;
      size->height = fh;
      return fitted;
    }
    // Out of memory while resampling: the placeholder, if even that fits.
  }
  size->width = kPlaceholderSide;
  size->height = kPlaceholderSide;
  return NewPlaceholderImage();
}
