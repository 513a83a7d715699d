/*
 * Checks how a texture image is brought to a size whose sides are powers of two from 8 to 256. The
 * tests climb from the size rule and the overlap arithmetic to the whole resampling, and then to
 * loading a file, where reading, size choice and resampling come together. Expected bytes are
 * exact, because the arithmetic mixes single and double precision and truncates at the end.
 * Buffers come from AllocBytes and go back through FreeBytes, and some tests make a chosen
 * allocation fail, a setting they must undo before they finish.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/texture/bmp_reader.h"
#include "dll/texture/fitting.h"
#include "testing/bmp_builder.h"
#include "testing/test_support.h"

namespace {

// A pixel buffer handed to ResampleArea, which frees it.
uint8_t* SourceBuffer(const Bytes& bytes) {
  // A null from a failed allocation is passed on as it is, and an empty source copies nothing.
  uint8_t* p = static_cast<uint8_t*>(AllocBytes(bytes.size()));
  if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// Resamples a copy of `source`; empty when the call gives null.
Bytes Resample(int32_t tw, int32_t th, const Bytes& source, int32_t sw, int32_t sh) {
  // The source copy belongs to ResampleArea from here on, so only the result is freed below. It
  // holds three bytes for each target pixel, without row padding.
  uint8_t* out = ResampleArea(tw, th, SourceBuffer(source), sw, sh);
  if (!out) return Bytes();
  Bytes result(out, out + static_cast<size_t>(tw) * static_cast<size_t>(th) * 3);
  FreeBytes(out);
  return result;
}

// 64-bit FNV-1a: a short name for a large output that must match to the byte
// on every build.
uint64_t Fnv1a(const Bytes& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) {
    // The xor comes before the multiplication; the other order is plain FNV-1 and gives different
    // checksums.
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// Owns the pixels of one LoadFittedImage call and frees them when the test leaves its scope, also
// after a failed ASSERT. Copying is deleted because two owners would free the same buffer twice.
// The size starts at -1 by -1, which no fitted image has.
struct Fitted {
  uint8_t* pixels = nullptr;
  SizePair size = {-1, -1};
  Fitted() = default;
  Fitted(const Fitted&) = delete;
  Fitted& operator=(const Fitted&) = delete;
  ~Fitted() { FreeBytes(pixels); }
  // Needs non-null pixels and a size already filled in, so the tests assert on the pointer first.
  Bytes Image() const {
    return Bytes(pixels, pixels + static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
  }
};

void Load(Fitted& f, const std::string& path) { f.pixels = LoadFittedImage(path.c_str(), &f.size); }

// Decodes a file held in memory and returns a copy of its pixels, with the size passed back
// through the reference. A refused file gives an empty result.
Bytes DecodeFile(const Bytes& file, SizePair& size) {
  uint8_t* p = DecodeBmp(&size, file.data(), static_cast<uint32_t>(file.size()));
  if (!p) return Bytes();
  Bytes b(p, p + static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
  FreeBytes(p);
  return b;
}

// --- FitSize

struct FitCase {
  int32_t source, fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.source << " -> " << c.fitted; }

class FitSizeTable : public testing::TestWithParam<FitCase> {};

// Rounds up to the next power of two and clamps at both ends: 9 gives 16, 257 gives 256, and zero
// or a negative size gives 8. An exact power in the range stays as it is, so 16 must not become
// 32.
TEST_P(FitSizeTable, SmallestPowerOfTwoFrom8To256) { EXPECT_EQ(FitSize(GetParam().source), GetParam().fitted); }

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitSizeTable,
    testing::Values(FitCase{1, 8}, FitCase{7, 8}, FitCase{8, 8}, FitCase{9, 16}, FitCase{16, 16}, FitCase{17, 32},
                    FitCase{32, 32}, FitCase{33, 64}, FitCase{64, 64}, FitCase{65, 128}, FitCase{100, 128},
                    FitCase{128, 128}, FitCase{129, 256}, FitCase{256, 256}, FitCase{257, 256}, FitCase{1000, 256},
                    FitCase{0x7FFFFFFF, 256}, FitCase{0, 8}, FitCase{-1, 8}, FitCase{-1000, 8},
                    FitCase{INT32_MIN, 8}));

// --- The small pieces of the arithmetic

TEST(UnpackColor, BytesZeroToTwoTopByteIgnored) {
  // The lowest byte comes first: 0x78 is 120, 0x56 is 86 and 0x34 is 52, while 0x12 is dropped.
  ColorTriple c = UnpackColor(0x12345678);
  EXPECT_EQ(c.c0, 120.0f);
  EXPECT_EQ(c.c1, 86.0f);
  EXPECT_EQ(c.c2, 52.0f);
  // All bits set must give 255 in each part, which shows that the bytes are taken as unsigned.
  c = UnpackColor(-1);
  EXPECT_EQ(c.c0, 255.0f);
  EXPECT_EQ(c.c1, 255.0f);
  EXPECT_EQ(c.c2, 255.0f);
}

struct OverlapCase {
  float a, b, c, d;
  double expected;
};

void PrintTo(const OverlapCase& o, std::ostream* os) {
  *os << "[" << o.a << ", " << o.b << "] and [" << o.c << ", " << o.d << "]";
}

class SegmentOverlapTable : public testing::TestWithParam<OverlapCase> {};

TEST_P(SegmentOverlapTable, CommonLength) {
  const OverlapCase o = GetParam();
  // Exact equality is intended: the last case of the table differs from 1.0 only in double
  // precision, and a tolerance would hide the rounding it looks for.
  EXPECT_EQ(SegmentOverlap(o.a, o.b, o.c, o.d), o.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentOverlapTable,
    testing::Values(OverlapCase{0, 1, 1, 2, 0.0},          // touching on the right
                    OverlapCase{1, 2, 0, 1, 0.0},          // touching on the left
                    OverlapCase{2, 3, 0, 1, 0.0},          // wholly left
                    OverlapCase{0, 1, 5, 6, 0.0},          // wholly right
                    OverlapCase{0, 4, 1, 2, 1.0},          // inside
                    OverlapCase{1, 2, 0, 4, 1.0},          // around
                    OverlapCase{0, 1, 0.5f, 3, 0.5},       // over the right end
                    OverlapCase{0, 1, -1, 0.25f, 0.25},    // over the left end
                    // Formed in double and not rounded: 1 - 1e-10 has no float.
                    OverlapCase{0, 1, 1e-10f, 2, 1.0 - static_cast<double>(1e-10f)}));

TEST(CellOverlapArea, HorizontalCoverageRoundedToSingleVerticalNot) {
  const double e = static_cast<double>(1e-10f);
  // Horizontal 1 - e rounds to 1.0f; vertical 1 - e stays.
  EXPECT_EQ(CellOverlapArea(0, 0, 1, 1, 1e-10f, 1e-10f, 2, 2), 1.0 - e);
  // Only the horizontal part is short by e here, and rounding to single turns it into a full 1.0.
  EXPECT_EQ(CellOverlapArea(0, 0, 1, 1, 1e-10f, 0, 2, 2), 1.0);
  EXPECT_EQ(CellOverlapArea(0, 0, 1, 1, 0, 1e-10f, 2, 2), 1.0 - e);
  // Horizontally 2 to 3 meets 2.5 to 4 over 0.5, and vertically 3 to 4 meets 0 to 3.25 over 0.25.
  EXPECT_EQ(CellOverlapArea(2, 3, 3, 4, 2.5f, 0, 4, 3.25f), 0.5 * 0.25);
  EXPECT_EQ(CellOverlapArea(2, 3, 3, 4, 3, 0, 4, 9), 0.0);  // edge only
}

// --- ResampleArea: the worked examples, bit for bit

TEST(ResampleArea, ThreeByOneToEightByEightRoundsTheBordersToSingle) {
  Bytes source = {0, 0, 0, 255, 255, 255, 0, 0, 0};
  Bytes out = Resample(8, 8, source, 3, 1);
  ASSERT_EQ(out.size(), 8u * 8 * 3);
  // Each source pixel is 8/3 columns wide, so the white one runs from 2.667 to 5.333 and covers a
  // third of columns 2 and 5. A third of 255 is 85, but 8/3 rounds up in single precision. Column
  // 2 therefore gets slightly less than a third and truncates to 84, while column 5 gets slightly
  // more and keeps 85.
  const uint8_t row[8] = {0, 0, 84, 255, 255, 85, 0, 0};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out[static_cast<size_t>((y * 8 + x) * 3 + k)], row[x]) << y << "," << x;
}

TEST(ResampleArea, CheckerboardHalvedIsTheTruncatedMean) {
  Bytes source;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) source.insert(source.end(), 3, (x + y) % 2 ? 255 : 0);
  // Each target pixel covers two white and two black source pixels, so the mean is 510 / 4 =
  // 127.5, which truncates to 127.
  Bytes out = Resample(256, 256, source, 512, 512);
  ASSERT_EQ(out.size(), 256u * 256 * 3);
  EXPECT_EQ(out, Bytes(out.size(), 127));
}

TEST(ResampleArea, WhiteEnlargedLosesOneWhereCoverageFallsShort) {
  // A source pixel becomes 1.28 target pixels wide, so most borders are not whole numbers. Where
  // the rounded pieces of a target pixel add up to slightly less than one, 255 drops just below
  // itself and truncates to 254.
  Bytes out = Resample(128, 128, Bytes(100 * 100 * 3, 255), 100, 100);
  ASSERT_EQ(out.size(), 128u * 128 * 3);
  std::set<uint8_t> values(out.begin(), out.end());
  EXPECT_EQ(values, (std::set<uint8_t>{254, 255}));
}

TEST(ResampleArea, TwoByTwoFillsExactFourByFourBlocks) {
  // The four source pixels in row order. At a scale of exactly 4 no target pixel straddles a
  // border, so target x = 5, y = 2 takes entry (2 / 4) * 2 + 5 / 4 = 1 unchanged.
  const uint8_t px[4][3] = {{1, 2, 3}, {40, 50, 60}, {200, 201, 202}, {255, 0, 128}};
  Bytes source;
  for (const auto& p : px) source.insert(source.end(), p, p + 3);
  Bytes out = Resample(8, 8, source, 2, 2);
  ASSERT_EQ(out.size(), 8u * 8 * 3);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out[static_cast<size_t>((y * 8 + x) * 3 + k)], px[(y / 4) * 2 + x / 4][k]) << y << "," << x;
}

TEST(ResampleArea, UnitScaleAxisIsNotBlended) {
  // 300 x 64 -> 256 x 64: each target row is its own source row resampled
  // alone, 300 -> 256.
  Bytes source;
  // A fixed seed gives the same noise on every run. The unsigned arithmetic wraps by definition,
  // and the byte is taken from higher bits because the low bits of such a generator repeat
  // quickly.
  uint32_t seed = 12345;
  for (int i = 0; i < 300 * 64 * 3; ++i) {
    seed = seed * 1103515245u + 12345u;
    source.push_back(static_cast<uint8_t>(seed >> 16));
  }
  Bytes out = Resample(256, 64, source, 300, 64);
  ASSERT_EQ(out.size(), 256u * 64 * 3);
  for (int y = 0; y < 64; ++y) {
    // A source row is 300 * 3 = 900 bytes and a target row 256 * 3 = 768.
    Bytes row(source.begin() + y * 900, source.begin() + (y + 1) * 900);
    Bytes alone = Resample(256, 1, row, 300, 1);
    EXPECT_EQ(Bytes(out.begin() + y * 768, out.begin() + (y + 1) * 768), alone) << y;
  }
  // And the other way round: 8 x 3 -> 8 x 8 keeps every column's bytes.
  Bytes tall = Resample(8, 8, Bytes(source.begin(), source.begin() + 72), 8, 3);
  for (int x = 0; x < 8; ++x) {
    // Picks one column out of the 8 x 3 picture as an image one pixel wide, which is then enlarged
    // from 3 to 8 rows by itself.
    Bytes column;
    for (int y = 0; y < 3; ++y) column.insert(column.end(), source.begin() + (y * 8 + x) * 3, source.begin() + (y * 8 + x) * 3 + 3);
    Bytes alone = Resample(1, 8, column, 1, 3);
    for (int y = 0; y < 8; ++y)
      EXPECT_EQ(Bytes(tall.begin() + (y * 8 + x) * 3, tall.begin() + (y * 8 + x) * 3 + 3),
                Bytes(alone.begin() + y * 3, alone.begin() + y * 3 + 3))
          << x << "," << y;
  }
}

TEST(ResampleArea, NoSourcePixelsGiveBlack) {
  for (int32_t sw : {0, -3}) {
    // An empty source still gives a full-size black result, not null, for a zero or a negative
    // width alike; the check below does the same for a zero height.
    Bytes out = Resample(8, 32, Bytes(), sw, 20);
    EXPECT_EQ(out, Bytes(8 * 32 * 3, 0)) << sw;
  }
  EXPECT_EQ(Resample(16, 8, Bytes(), 5, 0), Bytes(16 * 8 * 3, 0));
}

TEST(ResampleArea, TargetsUpTo65536PixelsWhateverTheirShape) {
  // One white pixel over targets that fill the work block exactly: every
  // cell boundary is a whole number, so the coverage is exactly 1.
  for (auto t : {std::pair<int32_t, int32_t>{256, 256}, {1024, 64}, {65536, 1}}) {
    Bytes out = Resample(t.first, t.second, Bytes{255, 255, 255}, 1, 1);
    EXPECT_EQ(out, Bytes(static_cast<size_t>(t.first) * t.second * 3, 255)) << t.first << "x" << t.second;
  }
}

TEST(ResampleArea, RefusesTargetsBeyondTheWorkBlock) {
  // The limit is on the pixel count, but the sides must be checked too: -256 times -256 is 65536
  // and would pass on the product alone, and 0x10000 times 0x10000 wraps to 0 in 32 bits.
  for (auto t : {std::pair<int32_t, int32_t>{257, 256}, {65537, 1}, {1, 65537}, {-8, 8}, {8, -8}, {-256, -256},
                 {0x10000, 0x10000}}) {
    ResetAllocationCount();
    EXPECT_EQ(ResampleArea(t.first, t.second, SourceBuffer(Bytes{1, 2, 3}), 1, 1), nullptr)
        << t.first << "x" << t.second;
    EXPECT_EQ(AllocationCount(), 1) << "only the test's source buffer";
  }
}

TEST(ResampleArea, FailedAllocationGivesNull) {
  for (int n = 1; n <= 2; ++n) {  // the work block, then the result
    // Allocated before the failure is armed, so that n counts only the allocations made inside
    // ResampleArea.
    uint8_t* source = SourceBuffer(Bytes(12, 7));
    FailAllocationAfter(n);
    uint8_t* out = ResampleArea(8, 8, source, 2, 2);
    // Disarmed and cleared before the check, so that no later allocation or test meets the
    // setting.
    FailAllocationAfter(0);
    ClearAllocationFailure();
    EXPECT_EQ(out, nullptr) << n;
  }
}

// Larger resamplings as checksums of their output, taken on the native
// build (and matched by a separate double-precision rendering of the same
// steps), so that every other build shows it computes the same bytes.
TEST(ResampleArea, LargerResamplingsMatchTheirChecksums) {
  Bytes gradient;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // The last index is 99, so each ramp runs over the full range from 0 to 255; the third
      // channel divides by 198 because x + y reaches 2 * 99.
      gradient.push_back(static_cast<uint8_t>(x * 255 / 99));
      gradient.push_back(static_cast<uint8_t>(y * 255 / 99));
      gradient.push_back(static_cast<uint8_t>((x + y) * 255 / 198));
    }
  Bytes noise;
  uint32_t seed = 20240601;
  for (int i = 0; i < 300 * 200 * 3; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise.push_back(static_cast<uint8_t>(seed >> 24));
  }
  Bytes strip;
  // The values repeat after 251 bytes, which does not line up with the 9 bytes of a row.
  for (int i = 0; i < 3 * 1000 * 3; ++i) strip.push_back(static_cast<uint8_t>(i * 7 % 251));
  // The checksums depend on the generated pictures as much as on the resampling, so changing a
  // seed or a formula above invalidates them.
  EXPECT_EQ(Fnv1a(Resample(128, 128, gradient, 100, 100)), 15455740704139778756ull);
  EXPECT_EQ(Fnv1a(Resample(256, 256, noise, 300, 200)), 6469872101562212657ull);
  EXPECT_EQ(Fnv1a(Resample(8, 256, strip, 3, 1000)), 15668135570339398528ull);
}

// --- LoadFittedImage

struct FileCase {
  // Doubles as the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  int32_t width, height, bits;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FittedFile : public testing::TestWithParam<FileCase> {};

// Builds a file of the case's size with varied pixels.
Bytes CaseFile(const FileCase& c) {
  BmpBuilder bmp(c.width, c.height, c.bits);
  std::vector<Bytes> rows;
  // Seeding from the size gives every case its own pixels, the same ones on each run.
  uint32_t seed = static_cast<uint32_t>(c.width * 7919 + c.height);
  for (int32_t y = 0; y < c.height; ++y) {
    Bytes row;
    // A 24-bit row has three bytes per pixel; the palette depths have one index per pixel, kept
    // below 16 for 4-bit files so that it fits.
    for (int32_t i = 0; i < (c.bits == 24 ? 3 : 1) * c.width; ++i) {
      seed = seed * 1103515245u + 12345u;
      row.push_back(static_cast<uint8_t>((seed >> 16) % (c.bits == 4 ? 16 : 256)));
    }
    rows.push_back(row);
  }
  if (c.bits != 24) {
    // The palette is filled completely, so every index the rows can hold has an entry. The
    // products wrap to a byte, for example 100 * 3 = 300 becomes 44.
    for (int i = 0; i < (1 << c.bits); ++i)
      bmp.palette.push_back(BmpPaletteEntry{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
                                            static_cast<uint8_t>(i * 11), 0});
  }
  bmp.Picture(rows);
  return bmp.Build();
}

TEST_P(FittedFile, FittedSizeAndResampledOrUntouchedBytes) {
  const FileCase c = GetParam();
  TempDir dir;
  Bytes file = CaseFile(c);
  ASSERT_TRUE(dir.Write("t.bmp", file));
  SizePair source = {};
  Bytes decoded = DecodeFile(file, source);
  // Guards against an unreadable case file, which would leave the expected bytes meaningless.
  ASSERT_EQ(source.width, c.width);
  int32_t fw = FitSize(c.width), fh = FitSize(c.height);
  // Built from the same decoder, size rule and resampler that have their own tests, so what is
  // checked here is how LoadFittedImage joins them. A 9 x 17 file is expected as 16 x 32, a 64 x
  // 128 file byte for byte as decoded.
  Bytes expected = fw == c.width && fh == c.height ? decoded : Resample(fw, fh, decoded, c.width, c.height);

  Fitted f;
  Load(f, dir.File("t.bmp"));
  ASSERT_NE(f.pixels, nullptr);
  EXPECT_EQ(f.size.width, fw);
  EXPECT_EQ(f.size.height, fh);
  EXPECT_EQ(f.Image(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FittedFile,
    testing::Values(FileCase{"AlreadyFitted64x128", 64, 128, 24}, FileCase{"Wide300x64", 300, 64, 24},
                    FileCase{"Tiny1x1", 1, 1, 24}, FileCase{"EightBit5x3", 5, 3, 8},
                    FileCase{"FourBit9x17", 9, 17, 4}, FileCase{"EightBit256", 256, 256, 8},
                    FileCase{"Over256", 257, 8, 24}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(LoadFittedImage, FittedFileIsHandedOnUncopied) {
  TempDir dir;
  Bytes file = CaseFile(FileCase{"", 64, 128, 24});
  ASSERT_TRUE(dir.Write("t.bmp", file));
  // As many allocations as the reader makes by itself: no work block, no
  // second buffer.
  ResetAllocationCount();
  SizePair s = {};
  // Counts what reading alone costs; the pixels themselves are not needed.
  FreeBytes(ReadBmp(&s, dir.File("t.bmp").c_str()));
  int readerAllocations = AllocationCount();
  ResetAllocationCount();
  Fitted f;
  Load(f, dir.File("t.bmp"));
  EXPECT_EQ(AllocationCount(), readerAllocations);
  EXPECT_EQ(f.size.width, 64);
  EXPECT_EQ(f.size.height, 128);
}

TEST(LoadFittedImage, ZeroWidthFileGivesBlackOfTheFittedSize) {
  TempDir dir;
  // The sides are fitted separately: 0 becomes 8 and 20 becomes 32. With no source pixels to
  // average, the result is black, unlike the white placeholder for an unreadable file.
  ASSERT_TRUE(dir.Write("t.bmp", BmpBuilder(0, 20, 24).Build()));
  Fitted f;
  Load(f, dir.File("t.bmp"));
  ASSERT_NE(f.pixels, nullptr);
  EXPECT_EQ(f.size.width, 8);
  EXPECT_EQ(f.size.height, 32);
  EXPECT_EQ(f.Image(), Bytes(8 * 32 * 3, 0));
}

class UnreadableFile : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableFile, GivesThePlaceholder) {
  TempDir dir;
  std::string which = GetParam();
  // Each name prepares one kind of file; "missing" and "directory" match none of these lines and
  // write nothing.
  if (which == "sixteen") dir.Write("t.bmp", BmpBuilder(2, 2, 16).Build());
  if (which == "one") dir.Write("t.bmp", BmpBuilder(8, 8, 1).Build());
  if (which == "thirtytwo") dir.Write("t.bmp", BmpBuilder(2, 2, 32).Build());
  if (which == "topdown") dir.Write("t.bmp", MakeBmp24(2, -2, Bytes()));
  if (which == "empty") WriteEmptyFile(dir.File("t.bmp"));
  // The pixels would take 30000 * 30000 * 3 = 2.7 billion bytes, more than a signed 32-bit integer
  // can hold.
  if (which == "huge") dir.Write("t.bmp", BmpBuilder(30000, 30000, 24).Build());
  Fitted f;
  // For "directory" the path names the temporary directory itself instead of a file in it.
  Load(f, which == "directory" ? dir.Path() : dir.File("t.bmp"));
  ASSERT_NE(f.pixels, nullptr);
  EXPECT_EQ(f.size.width, 64);
  EXPECT_EQ(f.size.height, 64);
  // The placeholder is 64 * 64 * 3 = 12288 bytes, all white.
  EXPECT_EQ(f.Image(), Bytes(12288, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableFile,
                         testing::Values("missing", "sixteen", "one", "thirtytwo", "topdown", "empty", "huge",
                                         "directory"));

TEST(LoadFittedImage, OutOfMemoryWhileResamplingGivesThePlaceholder) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("t.bmp", MakeBmp24(2, 2, Bytes(12, 9))));
  // The file's bytes and the reader's buffer come first; then the work
  // block and the result.
  for (int n = 3; n <= 4; ++n) {
    // Just the nth allocation may fail, because the placeholder is allocated after it and must
    // still succeed.
    FailAllocationAfter(n);
    Fitted f;
    Load(f, dir.File("t.bmp"));
    // The failure is switched off before the first ASSERT, which could leave the test early and
    // keep it armed.
    FailAllocationAfter(0);
    ClearAllocationFailure();
    ASSERT_NE(f.pixels, nullptr) << n;
    EXPECT_EQ(f.size.width, 64) << n;
    EXPECT_EQ(f.size.height, 64) << n;
    EXPECT_EQ(f.Image(), Bytes(12288, 0xFF)) << n;
  }
}

TEST(LoadFittedImage, NullOnlyWhenEvenThePlaceholderCannotBeHad) {
  TempDir dir;
  FailAllocationAfter(1);  // the placeholder for a missing file
  Fitted f;
  Load(f, dir.File("missing.bmp"));
  FailAllocationAfter(0);
  ClearAllocationFailure();
  // With no file to read, the placeholder is the first allocation, so its failure leaves nothing
  // to return.
  EXPECT_EQ(f.pixels, nullptr);
}

}  // namespace
