#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/texture/bmp_reader.h"
#include "testing/bmp_builder.h"
#include "testing/test_support.h"

namespace {

const SizePair kUntouched = {-7, -9};

// A decoded image, freed when it goes.
struct Decoded {
  uint8_t* pixels = nullptr;
  SizePair size = kUntouched;
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  Decoded(Decoded&& o) noexcept : pixels(o.pixels), size(o.size) { o.pixels = nullptr; }
  ~Decoded() { FreeBytes(pixels); }
  Bytes Image() const {
    size_t n = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3;
    return pixels ? Bytes(pixels, pixels + n) : Bytes();
  }
};

// Decodes from a heap block of exactly the file's length, so that a read
// past the end is a read past the allocation (and visible to a sanitizer).
Decoded Decode(const Bytes& file) {
  Decoded d;
  std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
  if (!file.empty()) std::memcpy(exact.get(), file.data(), file.size());
  d.pixels = DecodeBmp(&d.size, exact.get(), static_cast<uint32_t>(file.size()));
  return d;
}

void ExpectUntouched(const SizePair& size) {
  EXPECT_EQ(size.width, kUntouched.width);
  EXPECT_EQ(size.height, kUntouched.height);
}

Bytes Pixel(uint8_t b, uint8_t g, uint8_t r) { return Bytes{b, g, r}; }
Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) PutBytes(all, p);
  return all;
}

// A palette whose entries all differ from each other and from zero bytes.
std::vector<BmpPaletteEntry> DistinctPalette(int entries) {
  std::vector<BmpPaletteEntry> p;
  for (int i = 0; i < entries; ++i)
    p.push_back(BmpPaletteEntry{static_cast<uint8_t>(i + 1), static_cast<uint8_t>(200 - i / 2),
                                static_cast<uint8_t>(i ^ 0x5A), 0x77});
  return p;
}
Bytes EntryColour(const std::vector<BmpPaletteEntry>& p, int i) { return Pixel(p[i].blue, p[i].green, p[i].red); }

// --- Stored row layout: pixel bytes and padding of every depth and width class.

struct RowLayoutCase {
  int32_t bits;
  int32_t width;
  uint32_t pixelBytes;  // stored bytes of one row's pixels
  uint32_t padding;     // bytes behind them
};

void PrintTo(const RowLayoutCase& c, std::ostream* os) { *os << c.bits << " bits, " << c.width << " wide"; }

class StoredRowLayout : public testing::TestWithParam<RowLayoutCase> {};

TEST_P(StoredRowLayout, ThreeRowsWithGarbagePaddingReadBack) {
  const RowLayoutCase c = GetParam();
  const int32_t height = 3;
  BmpBuilder bmp(c.width, height, c.bits);
  if (c.bits != 24) bmp.palette = DistinctPalette(1 << c.bits);
  // Each stored row is written from the table's byte counts, not from the
  // reader's rule: padding is garbage, and so is the unused low nibble of an
  // odd-width 4-bit row.
  std::vector<Bytes> expectedTopDown(height);
  for (int32_t r = 0; r < height; ++r) {
    Bytes stored, decoded;
    int32_t modulus = c.bits == 24 ? 255 : (1 << c.bits) - 1;
    auto value = [&](int32_t i) { return static_cast<uint8_t>(1 + (r * 37 + i * 11) % modulus); };  // never 0
    if (c.bits == 24) {
      for (uint32_t i = 0; i < c.pixelBytes; ++i) stored.push_back(value(static_cast<int32_t>(i)));
      decoded = stored;
    } else if (c.bits == 8) {
      for (uint32_t i = 0; i < c.pixelBytes; ++i) {
        stored.push_back(value(static_cast<int32_t>(i)));
        PutBytes(decoded, EntryColour(bmp.palette, stored.back()));
      }
    } else {
      for (uint32_t i = 0; i < c.pixelBytes; ++i) {
        uint8_t hi = value(static_cast<int32_t>(2 * i)), lo = value(static_cast<int32_t>(2 * i + 1));
        stored.push_back(static_cast<uint8_t>(hi << 4 | lo));
        PutBytes(decoded, EntryColour(bmp.palette, hi));
        if (static_cast<int32_t>(2 * i + 1) < c.width) PutBytes(decoded, EntryColour(bmp.palette, lo));
      }
    }
    stored.insert(stored.end(), c.padding, 0xA5);
    bmp.storedRows.push_back(stored);
    expectedTopDown[static_cast<size_t>(height - 1 - r)] = decoded;
  }
  Bytes file = bmp.Build();
  Decoded d = Decode(file);
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.size.width, c.width);
  EXPECT_EQ(d.size.height, height);
  EXPECT_EQ(d.Image(), Join(expectedTopDown));
}

INSTANTIATE_TEST_SUITE_P(
    EveryDepthAndWidthClass, StoredRowLayout,
    testing::Values(RowLayoutCase{24, 1, 3, 1}, RowLayoutCase{24, 2, 6, 2}, RowLayoutCase{24, 3, 9, 3},
                    RowLayoutCase{24, 4, 12, 0}, RowLayoutCase{24, 5, 15, 1}, RowLayoutCase{8, 1, 1, 3},
                    RowLayoutCase{8, 2, 2, 2}, RowLayoutCase{8, 3, 3, 1}, RowLayoutCase{8, 4, 4, 0},
                    RowLayoutCase{8, 5, 5, 3}, RowLayoutCase{4, 1, 1, 3}, RowLayoutCase{4, 3, 2, 2},
                    RowLayoutCase{4, 5, 3, 1}, RowLayoutCase{4, 7, 4, 0}, RowLayoutCase{4, 8, 4, 0},
                    RowLayoutCase{4, 9, 5, 3}, RowLayoutCase{4, 10, 5, 3}),
    [](const testing::TestParamInfo<RowLayoutCase>& info) {
      return "Bits" + std::to_string(info.param.bits) + "Width" + std::to_string(info.param.width);
    });

// --- Pixel order and palette.

TEST(BmpPixels, FourBitHighNibbleIsTheLeftPixel) {
  BmpBuilder bmp(2, 1, 4);
  bmp.palette = DistinctPalette(16);
  bmp.storedRows = {Bytes{0x1F, 0, 0, 0}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.Image(), Join({EntryColour(bmp.palette, 1), EntryColour(bmp.palette, 15)}));
}

TEST(BmpPixels, FourBitRowsEachStartOnAFreshByte) {
  // 3 wide: the low nibble of each row's second byte is unused.
  BmpBuilder bmp(3, 2, 4);
  bmp.palette = DistinctPalette(16);
  bmp.storedRows = {Bytes{0x12, 0x3E, 0, 0}, Bytes{0x45, 0x6E, 0, 0}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  auto e = [&](int i) { return EntryColour(bmp.palette, i); };
  EXPECT_EQ(d.Image(), Join({e(4), e(5), e(6), e(1), e(2), e(3)}));
}

TEST(BmpPixels, BottomUpRowsBecomeTopDownInFileByteOrder) {
  // Stored rows: bottom A B, then top C D.
  Bytes a = Pixel(1, 2, 3), b = Pixel(4, 5, 6), c = Pixel(7, 8, 9), d = Pixel(10, 11, 12);
  BmpBuilder bmp(2, 2, 24);
  bmp.storedRows = {Join({a, b, Bytes{0, 0}}), Join({c, d, Bytes{0, 0}})};
  Decoded out = Decode(bmp.Build());
  ASSERT_NE(out.pixels, nullptr);
  EXPECT_EQ(out.Image(), Join({c, d, a, b}));
}

TEST(BmpPixels, PaletteEntryDropsItsReservedByte) {
  for (int32_t bits : {4, 8}) {
    BmpBuilder bmp(1, 1, bits);
    bmp.palette.assign(static_cast<size_t>(1) << bits, BmpPaletteEntry{0, 0, 0, 0});
    bmp.palette[3] = BmpPaletteEntry{10, 20, 30, 40};
    bmp.storedRows = {Bytes{static_cast<uint8_t>(bits == 8 ? 3 : 0x30), 0, 0, 0}};
    Decoded d = Decode(bmp.Build());
    ASSERT_NE(d.pixels, nullptr) << bits;
    EXPECT_EQ(d.Image(), (Bytes{10, 20, 30})) << bits;
  }
}

TEST(BmpPalette, SmallColourCountStillReadsTheFullTable) {
  // biClrUsed says 2, yet index 200 reaches entry 200 of the 256 stored.
  BmpBuilder bmp(2, 1, 8);
  bmp.clrUsed = 2;
  bmp.palette = DistinctPalette(256);
  bmp.storedRows = {Bytes{200, 1, 0, 0}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.Image(), Join({EntryColour(bmp.palette, 200), EntryColour(bmp.palette, 1)}));
}

TEST(BmpPalette, TwoEntryTableWithRowsRightBehindIt) {
  // Only two entries are stored; the reader takes 256 from byte 54 (running
  // over the rows), but the rows are read from bfOffBits, so indices 0 and 1
  // get exactly those two colours.
  BmpBuilder bmp(4, 2, 8);
  bmp.clrUsed = 2;
  bmp.palette = {BmpPaletteEntry{10, 20, 30, 0}, BmpPaletteEntry{40, 50, 60, 0}};
  bmp.storedRows = {Bytes{0, 1, 1, 0}, Bytes{1, 0, 0, 1}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  Bytes p0 = Pixel(10, 20, 30), p1 = Pixel(40, 50, 60);
  EXPECT_EQ(d.Image(), Join({p1, p0, p0, p1, p0, p1, p1, p0}));
}

TEST(BmpPalette, FourBitFileReadsSixteenEntriesWhateverTheCount) {
  BmpBuilder bmp(2, 1, 4);
  bmp.clrUsed = 1;
  bmp.palette = DistinctPalette(16);
  bmp.storedRows = {Bytes{0x9F, 0, 0, 0}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.Image(), Join({EntryColour(bmp.palette, 9), EntryColour(bmp.palette, 15)}));
}

TEST(BmpPalette, LargerInfoHeaderStillTakesThePaletteFromByte54) {
  // biSize 56: 16 more header bytes (zeros) sit at 54..69, so the reader's
  // entry k is the file's entry k - 4, and entries 0..3 are those zeros.
  BmpBuilder bmp(3, 1, 8);
  bmp.infoSize = 56;
  bmp.palette = DistinctPalette(256);
  bmp.storedRows = {Bytes{5, 2, 4, 0}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.Image(), Join({EntryColour(bmp.palette, 1), Pixel(0, 0, 0), EntryColour(bmp.palette, 0)}));
}

// --- Header fields that are not checked.

struct HeaderOddity {
  const char* name;
  void (*apply)(BmpBuilder&);
};

void PrintTo(const HeaderOddity& c, std::ostream* os) { *os << c.name; }

class IgnoredHeaderField : public testing::TestWithParam<HeaderOddity> {};

BmpBuilder PlainEightBit() {
  BmpBuilder bmp(5, 2, 8);
  bmp.palette = DistinctPalette(256);
  bmp.Picture({Bytes{1, 2, 3, 4, 5}, Bytes{250, 9, 0, 128, 7}});
  return bmp;
}

TEST_P(IgnoredHeaderField, ReadsAsThePlainFile) {
  BmpBuilder odd = PlainEightBit();
  GetParam().apply(odd);
  Decoded plain = Decode(PlainEightBit().Build());
  Decoded d = Decode(odd.Build());
  ASSERT_NE(plain.pixels, nullptr);
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.size.width, 5);
  EXPECT_EQ(d.size.height, 2);
  EXPECT_EQ(d.Image(), plain.Image());
}

INSTANTIATE_TEST_SUITE_P(
    Tolerated, IgnoredHeaderField,
    testing::Values(HeaderOddity{"NoSignature", [](BmpBuilder& b) { b.signature = "XY"; }},
                    HeaderOddity{"ZeroSignature", [](BmpBuilder& b) { b.signature = std::string(2, '\0'); }},
                    HeaderOddity{"Rle8", [](BmpBuilder& b) { b.compression = 1; }},
                    HeaderOddity{"Rle4", [](BmpBuilder& b) { b.compression = 2; }},
                    HeaderOddity{"Bitfields", [](BmpBuilder& b) { b.compression = 3; }},
                    HeaderOddity{"ColourCountOne", [](BmpBuilder& b) { b.clrUsed = 1; }},
                    HeaderOddity{"ColourCountHuge", [](BmpBuilder& b) { b.clrUsed = 0x7FFFFFFF; }},
                    HeaderOddity{"CoreHeaderSize", [](BmpBuilder& b) { b.infoSize = 12; }}),
    [](const testing::TestParamInfo<HeaderOddity>& info) { return std::string(info.param.name); });

TEST(BmpHeader, CompressedFileIsReadAsUncompressedRows) {
  // An RLE8 run "3 times index 1" is taken as the indices 3, 1.
  BmpBuilder bmp(2, 1, 8);
  bmp.compression = 1;
  bmp.palette = DistinctPalette(256);
  bmp.storedRows = {Bytes{3, 1, 0, 0}};
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.Image(), Join({EntryColour(bmp.palette, 3), EntryColour(bmp.palette, 1)}));
}

// --- Refused files: null, size pair untouched, nothing allocated.

struct RefusedCase {
  const char* name;
  int32_t width, height, bits;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedHeader : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedHeader, NullUntouchedSizeAndNoAllocation) {
  const RefusedCase c = GetParam();
  BmpBuilder bmp(c.width, c.height, c.bits);
  if (c.bits == 4 || c.bits == 8) bmp.palette = DistinctPalette(1 << c.bits);
  bmp.storedRows = {Bytes(16, 0x11)};
  Bytes file = bmp.Build();
  ResetAllocationCount();
  Decoded d = Decode(file);
  EXPECT_EQ(AllocationCount(), 0);
  EXPECT_EQ(d.pixels, nullptr);
  ExpectUntouched(d.size);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, RefusedHeader,
    testing::Values(RefusedCase{"Depth0", 2, 2, 0}, RefusedCase{"Depth1", 2, 2, 1}, RefusedCase{"Depth2", 2, 2, 2},
                    RefusedCase{"Depth16", 2, 2, 16}, RefusedCase{"Depth32", 2, 2, 32},
                    RefusedCase{"Depth23", 2, 2, 23},
                    // Only the full 16-bit field counts: its low byte alone would read 24.
                    RefusedCase{"Depth280", 2, 2, 0x118}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Negative, RefusedHeader,
    testing::Values(RefusedCase{"TopDown", 2, -2, 24}, RefusedCase{"NegativeWidth", -2, 2, 24},
                    RefusedCase{"BothNegative", -1, -1, 8}, RefusedCase{"MinHeight", 1, INT32_MIN, 4},
                    RefusedCase{"MinWidthZeroHeight", INT32_MIN, 0, 24}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Oversized, RefusedHeader,
    testing::Values(
        // Buffer beyond a signed 32-bit size.
        RefusedCase{"Huge24", 30000, 30000, 24}, RefusedCase{"WrapsTo0In32Bits", 65536, 65536, 8},
        RefusedCase{"WidestRow", 0x7FFFFFFF, 1, 24}, RefusedCase{"JustOverInt32", 26755, 26755, 4},
        // Within 32 bits, but far more rows than the small file could fill.
        RefusedCase{"Big8InTinyFile", 20000, 20000, 8}, RefusedCase{"Big4InTinyFile", 30000, 20000, 4},
        RefusedCase{"TallInTinyFile", 1, 1000000, 24}, RefusedCase{"WideInTinyFile", 1000000, 1, 8}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// --- Empty images are valid.

struct EmptyCase {
  const char* name;
  int32_t width, height, bits;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyImage : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyImage, ZeroByteBufferAndItsSize) {
  const EmptyCase c = GetParam();
  BmpBuilder bmp(c.width, c.height, c.bits);
  if (c.bits != 24) bmp.palette = DistinctPalette(1 << c.bits);
  Decoded d = Decode(bmp.Build());
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.size.width, c.width);
  EXPECT_EQ(d.size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    ZeroSides, EmptyImage,
    testing::Values(EmptyCase{"Height0", 5, 0, 24}, EmptyCase{"Width0", 0, 20, 24}, EmptyCase{"Both0", 0, 0, 8},
                    EmptyCase{"Height0HugeWidth", 0x7FFFFFFF, 0, 24},
                    // No row has a byte to read, however many rows there are.
                    EmptyCase{"Width0HugeHeight", 0, 0x7FFFFFFF, 4}),
    [](const testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

// --- Files that end early, or point past their end.

// Leaves freed heap blocks full of 0xEE, so that a pixel the reader forgot
// to write would not read as zero by luck.
void DirtyHeap(size_t n) {
  for (int i = 0; i < 4; ++i) {
    void* p = AllocBytes(n);
    if (p) std::memset(p, 0xEE, n);
    FreeBytes(p);
  }
}

TEST(BmpShortFile, MissingRowBytesReadAsZero) {
  // 4 x 4, 24 bits: the file keeps the bottom row and 5 bytes of the next.
  Bytes picture;
  for (int i = 0; i < 48; ++i) picture.push_back(static_cast<uint8_t>(i + 1));
  BmpBuilder bmp(4, 4, 24);
  bmp.Flat24(picture);
  Bytes file = bmp.Build();
  file.resize(54 + 12 + 5);
  DirtyHeap(48);
  Decoded d = Decode(file);
  ASSERT_NE(d.pixels, nullptr);
  Bytes expected(48, 0);
  for (int i = 36; i < 48; ++i) expected[static_cast<size_t>(i)] = picture[static_cast<size_t>(i)];  // bottom row
  for (int i = 24; i < 29; ++i) expected[static_cast<size_t>(i)] = picture[static_cast<size_t>(i)];
  EXPECT_EQ(d.Image(), expected);
}

TEST(BmpShortFile, MissingPaletteEntriesAndIndicesReadAsZero) {
  // 8 bits, 3 x 1; the file ends after 3 palette entries and the rows are
  // taken from byte 54, inside the palette: index bytes 1, 2, 3 (entry 0),
  // entries 0..2 are present, entry 3 onwards lies beyond the end.
  Bytes file = BmpBuilder(3, 1, 8).Build();
  ASSERT_EQ(file.size(), 54u);
  file[10] = 54;
  PutBytes(file, Bytes{1, 2, 3, 0, 0x21, 0x22, 0x23, 0, 0x31, 0x32, 0x33, 0});
  DirtyHeap(9);
  Decoded d = Decode(file);
  ASSERT_NE(d.pixels, nullptr);
  // Index 1 -> entry 1, index 2 -> entry 2, index 3 -> beyond the end.
  EXPECT_EQ(d.Image(), (Bytes{0x21, 0x22, 0x23, 0x31, 0x32, 0x33, 0, 0, 0}));
}

TEST(BmpShortFile, PixelOffsetPastTheEndGivesPaletteEntryZero) {
  for (uint32_t offset : {2000u, 0xFFFFFFFFu}) {
    BmpBuilder bmp(2, 1, 8);
    bmp.palette = DistinctPalette(256);
    bmp.storedRows = {Bytes{7, 7, 0, 0}};
    Bytes file = bmp.Build();
    for (int i = 0; i < 4; ++i) file[static_cast<size_t>(10 + i)] = static_cast<uint8_t>(offset >> (8 * i));
    Decoded d = Decode(file);
    ASSERT_NE(d.pixels, nullptr) << offset;
    EXPECT_EQ(d.Image(), Join({EntryColour(bmp.palette, 0), EntryColour(bmp.palette, 0)})) << offset;
  }
}

TEST(BmpShortFile, FileLackingMostOfItsRowsIsStillRead) {
  // A cut-off file may miss up to three quarters of its row bytes: 8 x 16 at
  // 24 bits (384 row bytes) in a 54 + 48 byte file still reads.
  Bytes picture(8 * 16 * 3, 0x42);
  BmpBuilder bmp(8, 16, 24);
  bmp.Flat24(picture);
  Bytes file = bmp.Build();
  file.resize(54 + 48);
  Decoded d = Decode(file);
  ASSERT_NE(d.pixels, nullptr);
  Bytes image = d.Image();
  EXPECT_EQ(Bytes(image.end() - 48, image.end()), Bytes(48, 0x42));  // the bottom two rows
  EXPECT_EQ(Bytes(image.begin(), image.end() - 48), Bytes(image.size() - 48, 0));
  // Cut to 10 row bytes (under a quarter of 384), it no longer is.
  file.resize(54 + 10);
  Decoded refused = Decode(file);
  EXPECT_EQ(refused.pixels, nullptr);
  ExpectUntouched(refused.size);
}

// Every prefix of a valid file decodes exactly as the whole file with the
// missing bytes set to zero (or is refused just as that file is).
class EveryPrefix : public testing::TestWithParam<int32_t> {};

TEST_P(EveryPrefix, ReadsAsTheZeroFilledFile) {
  int32_t bits = GetParam();
  BmpBuilder bmp(5, 3, bits);
  bmp.padByte = 0x99;
  if (bits == 24) {
    Bytes picture;
    for (int i = 0; i < 45; ++i) picture.push_back(static_cast<uint8_t>(200 - i));
    bmp.Flat24(picture);
  } else {
    bmp.palette = DistinctPalette(1 << bits);
    bmp.Picture({Bytes{1, 2, 3, 4, 5}, Bytes{6, 7, 8, 9, 10}, Bytes{11, 12, 13, 14, 15}});
  }
  const Bytes file = bmp.Build();
  for (size_t n = 0; n <= file.size(); ++n) {
    Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    Bytes zeroed = file;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(n), zeroed.end(), 0);
    Decoded a = Decode(prefix);
    Decoded b = Decode(zeroed);
    ASSERT_EQ(a.pixels == nullptr, b.pixels == nullptr) << n;
    if (!a.pixels) continue;
    EXPECT_EQ(a.size.width, b.size.width) << n;
    EXPECT_EQ(a.size.height, b.size.height) << n;
    EXPECT_EQ(a.Image(), b.Image()) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, EveryPrefix, testing::Values(4, 8, 24));

// --- Allocation failure and the file path.

TEST(BmpMemory, FailedAllocationGivesNullAndUntouchedSize) {
  BmpBuilder bmp(3, 3, 24);
  bmp.Flat24(Bytes(27, 9));
  Bytes file = bmp.Build();
  FailAllocationAfter(1);
  Decoded d = Decode(file);
  FailAllocationAfter(0);
  ClearAllocationFailure();
  EXPECT_EQ(d.pixels, nullptr);
  ExpectUntouched(d.size);
}

TEST(BmpFile, ReadsTheFileAsDecodeReadsItsBytes) {
  TempDir dir;
  BmpBuilder bmp(5, 3, 4);
  bmp.palette = DistinctPalette(16);
  bmp.Picture({Bytes{1, 2, 3, 4, 5}, Bytes{6, 7, 8, 9, 10}, Bytes{11, 12, 13, 14, 15}});
  Bytes file = bmp.Build();
  ASSERT_TRUE(dir.Write("a.bmp", file));
  Decoded fromFile;
  fromFile.pixels = ReadBmp(&fromFile.size, dir.File("a.bmp").c_str());
  Decoded fromBytes = Decode(file);
  ASSERT_NE(fromFile.pixels, nullptr);
  EXPECT_EQ(fromFile.size.width, 5);
  EXPECT_EQ(fromFile.size.height, 3);
  EXPECT_EQ(fromFile.Image(), fromBytes.Image());
}

TEST(BmpFile, BareNameIsLookedUpInTheCurrentDirectory) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("here.bmp", MakeBmp24(1, 1, Bytes{1, 2, 3})));
  CurrentDirScope inDir(dir.Path());
  Decoded d;
  d.pixels = ReadBmp(&d.size, "here.bmp");
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.Image(), (Bytes{1, 2, 3}));
}

TEST(BmpFile, UnreadablePathsGiveNullAndUntouchedSize) {
  TempDir dir;
  ASSERT_TRUE(WriteEmptyFile(dir.File("empty.bmp")));
  ASSERT_TRUE(dir.Write("sixteen.bmp", BmpBuilder(2, 2, 16).Build()));
  for (const std::string& path : {dir.File("missing.bmp"), dir.File("empty.bmp"), dir.File("sixteen.bmp"),
                                  dir.Path(), std::string()}) {
    Decoded d;
    d.pixels = ReadBmp(&d.size, path.c_str());
    EXPECT_EQ(d.pixels, nullptr) << path;
    ExpectUntouched(d.size);
  }
}

TEST(BmpFile, FailedAllocationAtAnyStepGivesNull) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("a.bmp", MakeBmp24(2, 2, Bytes(12, 5))));
  for (int n = 1; n <= 2; ++n) {  // the file's bytes, then the pixel buffer
    FailAllocationAfter(n);
    Decoded d;
    d.pixels = ReadBmp(&d.size, dir.File("a.bmp").c_str());
    FailAllocationAfter(0);
    ClearAllocationFailure();
    EXPECT_EQ(d.pixels, nullptr) << n;
    ExpectUntouched(d.size);
  }
}

}  // namespace
