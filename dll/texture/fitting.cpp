#include "dll/texture/fitting.h"

#include <emmintrin.h>

#include <cstring>

#include "dll/common/memory.h"
#include "dll/texture/bmp_reader.h"

// The resampled bytes are part of what the host receives, so the arithmetic
// below is pinned down: double precision throughout, with a rounding to
// single (static_cast<float>) exactly where a value is kept, and SSE2 code
// (no x87 extended precision, no fused multiply-add) on every build.

namespace {

// The largest target: every fitted size (at most 256 x 256) is within it
// with no room to spare, and a larger one is refused rather than
// resampled, so that no call asks for more than a fitted image's bytes.
const int32_t kMaxTargetPixels = 65536;

}  // namespace

int32_t FitSize(int32_t source) {
  int32_t t = 128;
  while (!(source > t)) {
    t /= 2;
    if (t <= 4) break;
  }
  return 2 * t;
}

// By value: nothing is shared between calls.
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

// The sums of one target pixel: channels 0 and 1 in one register, channel
// 2 in the low half of another, each a double that holds a single value.
// SSE2's packed operations round exactly as the scalar ones do.
struct PixelSums {
  __m128d s01, s2;
};

// Kept between source rows as the doubles themselves (channel 0, 1, 2 and
// one unused), which hold single values exactly.
inline PixelSums LoadSums(const double* kept) {
  PixelSums p;
  p.s01 = _mm_loadu_pd(kept);
  p.s2 = _mm_load_sd(kept + 2);
  return p;
}

inline void StoreSums(const PixelSums& p, double* kept) {
  _mm_storeu_pd(kept, p.s01);
  _mm_store_sd(kept + 2, p.s2);
}

// The three bytes of a finished pixel: each sum truncated, not rounded
// (254.99998 gives 254). The sums stay within 0..255, coverages adding up
// to about 1; the clamp only keeps the conversion defined (max and min
// answer 0 for a sum that is not a number, as the scalar tests do).
inline void StoreBytes(const PixelSums& p, uint8_t* out) {
  __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(p.s01), _mm_cvtpd_ps(p.s2));
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), _mm_setzero_si128());
  const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  out[0] = static_cast<uint8_t>(bytes);
  out[1] = static_cast<uint8_t>(bytes >> 8);
  out[2] = static_cast<uint8_t>(bytes >> 16);
}

// Each sum becomes w x c + sum, rounded to single, c being the pixel's
// byte of that channel.
inline void AddPixel(PixelSums& p, double w, const uint8_t* pixel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes01 = _mm_cvtsi32_si128(pixel[0] | (pixel[1] << 8));
  const __m128d c01 = _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes01, zero), zero));
  const __m128d c2 = _mm_cvtsi32_sd(_mm_setzero_pd(), pixel[2]);
  const __m128d ww = _mm_set1_pd(w);
  p.s01 = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(ww, c01), p.s01)));
  p.s2 = _mm_cvtss_sd(_mm_setzero_pd(), _mm_cvtsd_ss(_mm_setzero_ps(), _mm_add_sd(_mm_mul_sd(ww, c2), p.s2)));
}

// A target column's run: the source columns whose footprints reach inside
// it, left to right (footprints only move right as the column grows, so
// they follow one another; the last may reach into the next column too).
struct Run {
  int32_t firstColumn;
  int32_t count;
};

// The resampling works on segments of target columns: for each, the runs
// and horizontal coverages of its columns are worked out once, and then
// every target row adds the source rows that reach inside it to the
// segment's sums. A segment ends at 256 columns or when its coverages would
// not fit the table; a single column whose run alone does not fit (a
// source more than 8192 times as wide as the target) works out its
// coverages as it goes, a part of the run at a time.
const int32_t kSegmentCells = 256;
const int32_t kTablePairs = 8192;

struct WorkBuffer {
  double sums[kSegmentCells][4];  // a segment's sums while its source rows are added
  Run runs[kSegmentCells];
  float across[kTablePairs];  // the runs' coverages, column after column
};
// The work buffer and the largest result together stay within what the
// bounds of an import's memory grant a resampling's work: 3 x 65536 floats
// (testing/invariants.cpp, fuzz/fuzz_entries.cpp).
static_assert(sizeof(WorkBuffer) + static_cast<size_t>(kMaxTargetPixels) * 3 <= 3 * 65536 * sizeof(float),
              "the resampling's work outgrows its bound");

struct Segment {
  int32_t firstCell, endCell;
  bool tabled;  // the coverages are in the table; otherwise one column, worked out as it goes
};

// The footprints of the source columns, walked left to right: where the
// next target column's run begins.
struct ColumnWalk {
  int32_t sw;
  double sx;
  int32_t column;  // the first footprint that reaches past the left edge of the next cell
};

// The run of target column `cell`, from the walk's place; the walk moves on
// to the next cell's first footprint.
Run NextRun(ColumnWalk& walk, int32_t cell) {
  const float left = static_cast<float>(cell);
  const float right = static_cast<float>(cell + 1);
  while (walk.column < walk.sw && !(Edge(walk.column + 1, walk.sx) > left)) ++walk.column;
  Run run = {walk.column, 0};
  int32_t x = walk.column;
  while (x < walk.sw && Edge(x, walk.sx) < right) ++x;
  run.count = x - walk.column;
  // The last footprint of the run begins the next one when it reaches past
  // this cell's right edge.
  if (run.count > 0 && Edge(x, walk.sx) > right) walk.column = x - 1;
  else walk.column = x;
  return run;
}

void FillCoverages(float* across, int32_t cell, int32_t firstColumn, int32_t count, double sx) {
  const float left = static_cast<float>(cell);
  const float right = static_cast<float>(cell + 1);
  float tx0 = Edge(firstColumn, sx);
  for (int32_t k = 0; k < count; ++k) {
    const float tx1 = Edge(firstColumn + k + 1, sx);
    across[k] = static_cast<float>(Overlap(left, right, tx0, tx1));
    tx0 = tx1;
  }
}

// Adds `count` source pixels with their coverages to one target pixel's sums.
inline void AddRun(double* kept, const uint8_t* pixel, const float* across, int32_t count, double down) {
  PixelSums p = LoadSums(kept);
  for (int32_t k = 0; k < count; ++k, pixel += 3) AddPixel(p, static_cast<double>(across[k]) * down, pixel);
  StoreSums(p, kept);
}

// Adds one source row, whose vertical coverage of the target row is `down`,
// to the sums of a segment. A zero coverage (a footprint that starts at a
// column's right edge, or has no width) adds nothing.
void AddSourceRow(WorkBuffer& work, const Segment& segment, const uint8_t* row, double sx, double down) {
  const int32_t cells = segment.endCell - segment.firstCell;
  if (segment.tabled) {
    const float* across = work.across;
    for (int32_t i = 0; i < cells; ++i) {
      const Run& run = work.runs[i];
      AddRun(work.sums[i], row + static_cast<size_t>(run.firstColumn) * 3, across, run.count, down);
      across += run.count;
    }
    return;
  }
  const Run& run = work.runs[0];
  for (int32_t done = 0; done < run.count; done += kTablePairs) {
    const int32_t part = run.count - done < kTablePairs ? run.count - done : kTablePairs;
    FillCoverages(work.across, segment.firstCell, run.firstColumn + done, part, sx);
    AddRun(work.sums[0], row + static_cast<size_t>(run.firstColumn + done) * 3, work.across, part, down);
  }
}

// The next segment from the walk's place, with its runs and coverages.
Segment NextSegment(WorkBuffer& work, ColumnWalk& walk, int32_t firstCell, int32_t tw) {
  Segment segment = {firstCell, firstCell, true};
  int32_t pairs = 0;
  while (segment.endCell < tw && segment.endCell - firstCell < kSegmentCells) {
    ColumnWalk next = walk;
    const Run run = NextRun(next, segment.endCell);
    if (pairs + run.count > kTablePairs) {
      if (segment.endCell == firstCell) {  // one column alone: worked out as it goes
        work.runs[0] = run;
        walk = next;
        segment.endCell = firstCell + 1;
        segment.tabled = false;
      }
      break;
    }
    work.runs[segment.endCell - firstCell] = run;
    FillCoverages(work.across + pairs, segment.endCell, run.firstColumn, run.count, walk.sx);
    pairs += run.count;
    walk = next;
    ++segment.endCell;
  }
  return segment;
}

// Every target pixel of the tw x th result, summed as the rules say: its
// contributions in source row-major order, each w x c added to the sum and
// the sum rounded to single. Target pixels are independent of one another,
// so the work goes segment by segment and, in a segment, target row by
// target row: a row adds the source rows that reach inside it, top to
// bottom, each of them its columns left to right; then the row's sums
// become its bytes. What is the same for a whole source row or column
// (footprint edges, coverages) is worked out once, and only the cells a
// footprint reaches inside are visited: the rules visit the next one too,
// and cells a footprint only touches, but their w is 0, which leaves a sum
// as it is.
void Resample(uint8_t* result, WorkBuffer& work, int32_t tw, int32_t th, const uint8_t* source, int32_t sw,
              int32_t sh) {
  const float sx = static_cast<float>(static_cast<double>(tw) / static_cast<double>(sw));
  const float sy = static_cast<float>(static_cast<double>(th) / static_cast<double>(sh));
  const size_t rowBytes = static_cast<size_t>(sw) * 3;
  ColumnWalk walk = {sw, static_cast<double>(sx), 0};
  for (int32_t firstCell = 0; firstCell < tw;) {
    const Segment segment = NextSegment(work, walk, firstCell, tw);
    const size_t cells = static_cast<size_t>(segment.endCell - segment.firstCell);
    // The source rows reaching inside target row ty: from the first whose
    // footprint ends below the row's top to the last that starts above its
    // bottom; the first only moves down as ty grows.
    int32_t firstRow = 0;
    for (int32_t ty = 0; ty < th; ++ty) {
      const float top = static_cast<float>(ty);
      const float bottom = static_cast<float>(ty + 1);
      while (firstRow < sh && !(Edge(firstRow + 1, sy) > top)) ++firstRow;
      std::memset(work.sums, 0, cells * sizeof work.sums[0]);
      for (int32_t y = firstRow; y < sh; ++y) {
        const float ty0 = Edge(y, sy);
        if (!(ty0 < bottom)) break;
        const double down = Overlap(top, bottom, ty0, Edge(y + 1, sy));
        if (down == 0.0) continue;  // a footprint of no height
        AddSourceRow(work, segment, source + static_cast<size_t>(y) * rowBytes, static_cast<double>(sx), down);
      }
      uint8_t* out = result + (static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(firstCell)) * 3;
      for (size_t i = 0; i < cells; ++i, out += 3) StoreBytes(LoadSums(work.sums[i]), out);
    }
    firstCell = segment.endCell;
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
  // The work buffer (a segment's sums and coverages), then the result,
  // which the target rows fill as they are done.
  WorkBuffer* work = static_cast<WorkBuffer*>(AllocBytes(sizeof(WorkBuffer)));
  const size_t bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 3;
  uint8_t* result = work ? static_cast<uint8_t*>(AllocBytes(bytes)) : nullptr;
  if (!result) {
    FreeBytes(work);
    FreeBytes(source);
    return nullptr;
  }
  // No source pixels: every sum stays zero.
  if (sw > 0 && sh > 0 && source) Resample(result, *work, tw, th, source, sw, sh);
  else std::memset(result, 0, bytes);
  FreeBytes(work);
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
