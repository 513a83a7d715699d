// ResampleArea against a plain rendering of the same arithmetic, kept here:
// every source pixel visited in row-major order, every target cell of its
// row and column ranges visited, its coverage formed and added as the
// fitting's rules say. The two must agree to the byte over sizes that
// shrink, enlarge, keep an axis, mix the two, cut the last cell short, and
// fill the work block in every shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/texture/fitting.h"
#include "testing/test_support.h"

namespace {

double ReferenceOverlap(float a, float b, float c, float d) {
  if (b <= c) return 0.0;
  if (d < a) return 0.0;
  const float hi = b < d ? b : d;
  const float lo = a > c ? a : c;
  return static_cast<double>(hi) - static_cast<double>(lo);
}

Bytes ReferenceResample(int32_t tw, int32_t th, const Bytes& source, int32_t sw, int32_t sh) {
  std::vector<float> planes[3];
  for (std::vector<float>& p : planes) p.assign(static_cast<size_t>(tw) * static_cast<size_t>(th), 0.0f);
  const float sx = static_cast<float>(static_cast<double>(tw) / static_cast<double>(sw));
  const float sy = static_cast<float>(static_cast<double>(th) / static_cast<double>(sh));
  for (int32_t y = 0; y < sh; ++y) {
    const float ty0 = static_cast<float>(y * static_cast<double>(sy));
    const float ty1 = static_cast<float>((y + 1) * static_cast<double>(sy));
    const double rowCeil = std::ceil(static_cast<double>(ty1));
    const int32_t rowLast = rowCeil > th - 1 ? th - 1 : static_cast<int32_t>(rowCeil);
    for (int32_t x = 0; x < sw; ++x) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)) * 3;
      const float tx0 = static_cast<float>(x * static_cast<double>(sx));
      const float tx1 = static_cast<float>((x + 1) * static_cast<double>(sx));
      const double colCeil = std::ceil(static_cast<double>(tx1));
      const int32_t colLast = colCeil > tw - 1 ? tw - 1 : static_cast<int32_t>(colCeil);
      for (int32_t ty = static_cast<int32_t>(ty0); ty <= rowLast; ++ty) {
        for (int32_t tx = static_cast<int32_t>(tx0); tx <= colLast; ++tx) {
          const float across =
              static_cast<float>(ReferenceOverlap(static_cast<float>(tx), static_cast<float>(tx + 1), tx0, tx1));
          const double w = static_cast<double>(across) *
                           ReferenceOverlap(static_cast<float>(ty), static_cast<float>(ty + 1), ty0, ty1);
          const size_t i = static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx);
          for (int k = 0; k < 3; ++k)
            planes[k][i] =
                static_cast<float>(w * static_cast<double>(static_cast<float>(source[at + static_cast<size_t>(k)])) +
                                   static_cast<double>(planes[k][i]));
        }
      }
    }
  }
  Bytes out(static_cast<size_t>(tw) * static_cast<size_t>(th) * 3);
  for (size_t i = 0; i < out.size() / 3; ++i)
    for (int k = 0; k < 3; ++k) {
      float v = planes[k][i];
      if (!(v > 0.0f)) v = 0.0f;
      if (v > 255.0f) v = 255.0f;
      out[3 * i + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
  return out;
}

Bytes Resampled(int32_t tw, int32_t th, const Bytes& source, int32_t sw, int32_t sh) {
  uint8_t* copy = static_cast<uint8_t*>(AllocBytes(source.size()));
  if (!copy) return Bytes();
  if (!source.empty()) std::memcpy(copy, source.data(), source.size());
  uint8_t* out = ResampleArea(tw, th, copy, sw, sh);
  if (!out) return Bytes();
  Bytes result(out, out + static_cast<size_t>(tw) * static_cast<size_t>(th) * 3);
  FreeBytes(out);
  return result;
}

enum Content { kNoise, kWhite, kStripes };

struct SizeCase {
  int32_t sw, sh, tw, th;
  Content content;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th
      << (c.content == kWhite     ? " white"
          : c.content == kStripes ? " stripes"
                                  : "");
}

Bytes Pixels(const SizeCase& c) {
  Bytes b(static_cast<size_t>(c.sw) * static_cast<size_t>(c.sh) * 3);
  uint32_t seed = static_cast<uint32_t>(c.sw * 131 + c.sh * 17 + c.tw);
  for (size_t i = 0; i < b.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    if (c.content == kNoise)
      b[i] = static_cast<uint8_t>(seed >> 24);
    else if (c.content == kWhite)
      b[i] = 255;
    else
      b[i] = (i / 3) % 2 ? 255 : static_cast<uint8_t>(i % 3 * 100);
  }
  return b;
}

class AgainstReference : public testing::TestWithParam<SizeCase> {};

TEST_P(AgainstReference, SameBytes) {
  const SizeCase c = GetParam();
  const Bytes source = Pixels(c);
  const Bytes expected = ReferenceResample(c.tw, c.th, source, c.sw, c.sh);
  const Bytes actual = Resampled(c.tw, c.th, source, c.sw, c.sh);
  ASSERT_EQ(actual.size(), expected.size());
  size_t first = 0;
  while (first < actual.size() && actual[first] == expected[first]) ++first;
  EXPECT_EQ(first, actual.size()) << "first difference at pixel " << first / 3 << " (column "
                                  << first / 3 % static_cast<size_t>(c.tw) << ", row "
                                  << first / 3 / static_cast<size_t>(c.tw) << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AgainstReference,
    testing::Values(
        // Shrinking by whole and broken factors, as the benchmarks do.
        SizeCase{1024, 1024, 256, 256, kNoise}, SizeCase{512, 512, 256, 256, kNoise},
        SizeCase{300, 300, 256, 256, kNoise}, SizeCase{640, 480, 256, 256, kNoise},
        SizeCase{1023, 1025, 256, 256, kStripes}, SizeCase{257, 8, 256, 8, kNoise}, SizeCase{1000, 3, 256, 8, kNoise},
        SizeCase{3, 1000, 8, 256, kNoise},
        // Enlarging: coverages that fall short of 1, footprints over many cells.
        SizeCase{100, 100, 128, 128, kNoise}, SizeCase{100, 100, 128, 128, kWhite}, SizeCase{3, 1, 8, 8, kStripes},
        SizeCase{2, 2, 8, 8, kNoise}, SizeCase{7, 5, 8, 8, kWhite}, SizeCase{9, 9, 16, 16, kNoise},
        SizeCase{17, 33, 32, 64, kNoise}, SizeCase{129, 255, 256, 256, kWhite}, SizeCase{1, 1, 256, 256, kNoise},
        SizeCase{5, 3, 256, 256, kNoise},
        // One axis kept, the other shrunk or enlarged; one axis shrunk, the other enlarged.
        SizeCase{300, 64, 256, 64, kNoise}, SizeCase{8, 3, 8, 8, kNoise}, SizeCase{200, 50, 256, 64, kNoise},
        SizeCase{50, 200, 64, 256, kWhite}, SizeCase{1000, 20, 256, 32, kNoise},
        // The work block filled in other shapes; sources far wider or taller
        // than their targets, so that one target column or row takes
        // thousands of source columns or rows.
        SizeCase{1, 1, 65536, 1, kNoise}, SizeCase{3, 2, 1, 65536, kNoise}, SizeCase{70000, 2, 256, 8, kNoise},
        SizeCase{40000, 1, 16, 8, kWhite}, SizeCase{70000, 2, 8, 8, kNoise}, SizeCase{1, 70000, 1, 256, kWhite},
        SizeCase{2, 20000, 8, 8, kNoise}));

}  // namespace
