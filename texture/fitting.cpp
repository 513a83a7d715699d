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

// The largest target: what the fixed work block of 3 planes of 65536
// floats held when every sum of a resampling was kept to the end.
const int32_t kMaxTargetPixels = 65536;
// Target rows are summed in segments of up to this many columns, all of a
// row for every fitted size; the sums of one segment are the work buffer.
const int32_t kSegmentCells = 256;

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

namespace {

// SegmentOverlap, here for the loops of the resampling to inline.
inline double Overlap(float a, float b, float c, float d) {
  if (b <= c) return 0.0;
  if (d < a) return 0.0;
  const float hi = b < d ? b : d;
  const float lo = a > c ? a : c;
  return static_cast<double>(hi) - static_cast<double>(lo);
}

// A footprint's edge: i times the scale, rounded to single.
inline float Edge(int32_t i, double scale) { return static_cast<float>(static_cast<double>(i) * scale); }

// The last target cell whose inside a footprint ending at `end` reaches:
// ceil(end) - 1, but at most `limit`. The cell at ceil(end), which the
// rules visit too, only touches the footprint and gets w = 0. Footprint
// ends lie between 0 and about 65536, where truncation is exact.
inline int32_t LastCoveredCell(float end, int32_t limit) {
  int32_t t = static_cast<int32_t>(end);
  if (static_cast<float>(t) == end) --t;
  return t > limit ? limit : t;
}

// Target columns [firstCell, endCell) and the source columns [firstColumn,
// endColumn) whose footprints reach inside them.
struct Segment {
  int32_t firstCell, endCell;
  int32_t firstColumn, endColumn;
};

// Adds one source row, whose vertical coverage of the target row is `down`,
// to the sums of one segment of that target row. Source columns go left to
// right and each covers target columns left to right, so the cells it adds
// to never go back: the sums of the cell being added to stay in registers
// (as doubles that hold single values) until the next cell begins. Cells
// that a footprint misses or only touches would add w = 0, which leaves
// their sums as they are: they are not visited.
void AddSourceRow(float* sums0, float* sums1, float* sums2, const Segment& segment, const uint8_t* row, double sx,
                  double down) {
  const uint8_t* pixel = row + static_cast<size_t>(segment.firstColumn) * 3;
  float tx0 = Edge(segment.firstColumn, sx);
  int32_t cell = -1;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0;
  for (int32_t x = segment.firstColumn; x < segment.endColumn; ++x, pixel += 3) {
    const float tx1 = Edge(x + 1, sx);
    int32_t first = static_cast<int32_t>(tx0);
    if (first < segment.firstCell) first = segment.firstCell;
    const int32_t last = LastCoveredCell(tx1, segment.endCell - 1);
    for (int32_t tx = first; tx <= last; ++tx) {
      // Zero only for a footprint of no width, which adds nothing.
      const float across = static_cast<float>(Overlap(static_cast<float>(tx), static_cast<float>(tx + 1), tx0, tx1));
      if (tx != cell) {
        if (cell >= 0) {
          const int32_t i = cell - segment.firstCell;
          sums0[i] = static_cast<float>(s0);
          sums1[i] = static_cast<float>(s1);
          sums2[i] = static_cast<float>(s2);
        }
        cell = tx;
        const int32_t i = tx - segment.firstCell;
        s0 = sums0[i];
        s1 = sums1[i];
        s2 = sums2[i];
      }
      const double w = static_cast<double>(across) * down;
      s0 = static_cast<float>(w * static_cast<double>(pixel[0]) + s0);
      s1 = static_cast<float>(w * static_cast<double>(pixel[1]) + s1);
      s2 = static_cast<float>(w * static_cast<double>(pixel[2]) + s2);
    }
    tx0 = tx1;
  }
  if (cell >= 0) {
    const int32_t i = cell - segment.firstCell;
    sums0[i] = static_cast<float>(s0);
    sums1[i] = static_cast<float>(s1);
    sums2[i] = static_cast<float>(s2);
  }
}

// Truncated, not rounded: 254.99998 gives 254. The sums stay within 0..255
// (coverages add up to about 1); the clamp only keeps the conversion
// defined.
inline uint8_t ToByte(float v) {
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 255.0f) v = 255.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// Every target pixel of the tw x th result, summed as the rules say: its
// contributions in source row-major order, each w x c added to the sum and
// the sum rounded to single. The work is done target row by target row:
// a target row takes the source rows that reach inside it, top to bottom,
// and each of those adds its columns left to right; the row's sums then
// become its bytes. What is the same for a whole source row (its
// footprint's top and bottom, its coverage of the target row) is worked out
// once for the row.
void Resample(uint8_t* result, float* sums, int32_t tw, int32_t th, const uint8_t* source, int32_t sw, int32_t sh) {
  const float sx = static_cast<float>(static_cast<double>(tw) / static_cast<double>(sw));
  const float sy = static_cast<float>(static_cast<double>(th) / static_cast<double>(sh));
  float* sums0 = sums;
  float* sums1 = sums + kSegmentCells;
  float* sums2 = sums + 2 * kSegmentCells;

  // The segments of a target row and their source columns: those whose
  // footprint ends right of the segment's left edge and starts left of its
  // right edge (footprints only move right as the column grows).
  Segment segments[kMaxTargetPixels / kSegmentCells];
  int32_t segmentCount = 0;
  int32_t column = 0;
  for (int32_t cell = 0; cell < tw; cell += kSegmentCells) {
    Segment& s = segments[segmentCount++];
    s.firstCell = cell;
    s.endCell = cell + kSegmentCells < tw ? cell + kSegmentCells : tw;
    while (column < sw && !(Edge(column + 1, sx) > static_cast<float>(s.firstCell))) ++column;
    s.firstColumn = column;
    int32_t end = column;
    while (end < sw && Edge(end, sx) < static_cast<float>(s.endCell)) ++end;
    s.endColumn = end;
  }

  // The source rows reaching inside target row ty: from the first whose
  // footprint ends below the row's top, to the last that starts above its
  // bottom; the first only moves down as ty grows.
  int32_t firstRow = 0;
  for (int32_t ty = 0; ty < th; ++ty) {
    const float top = static_cast<float>(ty);
    const float bottom = static_cast<float>(ty + 1);
    while (firstRow < sh && !(Edge(firstRow + 1, sy) > top)) ++firstRow;
    uint8_t* out = result + static_cast<size_t>(ty) * static_cast<size_t>(tw) * 3;
    for (int32_t k = 0; k < segmentCount; ++k) {
      const Segment& segment = segments[k];
      const size_t cells = static_cast<size_t>(segment.endCell - segment.firstCell);
      std::memset(sums0, 0, cells * sizeof(float));
      std::memset(sums1, 0, cells * sizeof(float));
      std::memset(sums2, 0, cells * sizeof(float));
      for (int32_t y = firstRow; y < sh; ++y) {
        const float ty0 = Edge(y, sy);
        if (!(ty0 < bottom)) break;
        const double down = Overlap(top, bottom, ty0, Edge(y + 1, sy));
        if (down == 0.0) continue;  // a footprint of no height
        AddSourceRow(sums0, sums1, sums2, segment, source + static_cast<size_t>(y) * static_cast<size_t>(sw) * 3,
                     static_cast<double>(sx), down);
      }
      for (size_t i = 0; i < cells; ++i, out += 3) {
        out[0] = ToByte(sums0[i]);
        out[1] = ToByte(sums1[i]);
        out[2] = ToByte(sums2[i]);
      }
    }
  }
}

}  // namespace

double SegmentOverlap(float a, float b, float c, float d) { return Overlap(a, b, c, d); }

double CellOverlapArea(float x0, float y0, float x1, float y1, float fx0, float fy0, float fx1, float fy1) {
  float across = static_cast<float>(Overlap(x0, x1, fx0, fx1));
  return static_cast<double>(across) * Overlap(y0, y1, fy0, fy1);
}

uint8_t* ResampleArea(int32_t tw, int32_t th, uint8_t* source, int32_t sw, int32_t sh) {
  if (tw < 0 || th < 0 || static_cast<int64_t>(tw) * th > kMaxTargetPixels) {
    FreeBytes(source);
    return nullptr;
  }
  // The work buffer (the sums of one segment), then the result, which the
  // target rows fill as they are done. Both together stay below the fixed
  // block of 786,432 bytes that once held every sum until the end.
  float* sums = static_cast<float*>(AllocBytes(3 * sizeof(float) * kSegmentCells));
  const size_t bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 3;
  uint8_t* result = sums ? static_cast<uint8_t*>(AllocBytes(bytes)) : nullptr;
  if (!result) {
    FreeBytes(sums);
    FreeBytes(source);
    return nullptr;
  }
  // No source pixels: every sum stays zero.
  if (sw > 0 && sh > 0 && source) Resample(result, sums, tw, th, source, sw, sh);
  else std::memset(result, 0, bytes);
  FreeBytes(sums);
  FreeBytes(source);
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
