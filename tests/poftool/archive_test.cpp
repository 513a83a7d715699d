// The readers of the game's archives: HOG entries, PIG headers of the three
// layouts, bitmap decoding with its run-length code, palettes, and the
// 8-bit bitmaps written from them, read back by the plug-in's own reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/texture/bmp_reader.h"
#include "poftool/archive/bmp_writer.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/name_match.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/archive/rle.h"
#include "poftool/export/tinygltf.h"
#include "testing/archive_builder.h"
#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"
#include "testing/test_support.h"

namespace {

// ---- HOG ----

struct HogCase {
  // Labels the case in test output through PrintTo. The parts of the instantiated test names come
  // from googletest's own numbering, so this text need not be a valid identifier.
  const char* name;
  Bytes file;
  // The value ReadHog must return: true only when the archive's entries run exactly to its end. A
  // false case still lists in names the entries that lie before the break.
  bool whole;
  std::vector<std::string> names;  // the entries read
  const char* error;               // part of the message when not whole
};
// Googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// HogCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const HogCase& c, std::ostream* os) { *os << c.name; }

class HogReading : public ::testing::TestWithParam<HogCase> {};

// Runs on whole and broken archives alike. The entries are compared after a failed read too,
// because ReadHog keeps what it read before the break: with b.pof claiming 100 bytes where 3
// remain, a.pof must still be listed.
TEST_P(HogReading, ReadsTheEntriesBeforeAnyBreak) {
  const HogCase& c = GetParam();
  std::vector<HogEntry> entries;
  std::string error;
  EXPECT_EQ(ReadHog(c.file.data(), static_cast<uint32_t>(c.file.size()), entries, error), c.whole) << error;
  std::vector<std::string> names;
  for (const HogEntry& e : entries) {
    names.push_back(e.name);
    // The sum is made in 64 bits. In 32 bits an offset of 20 and a size of 0xFFFFFFFF would wrap
    // to 19 and pass as lying inside the file.
    EXPECT_LE(static_cast<uint64_t>(e.offset) + e.size, c.file.size()) << e.name;
  }
  EXPECT_EQ(names, c.names);
  // The message is compared only after a refusal; for a whole archive the error field of the case
  // is not looked at.
  if (!c.whole) {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HogReading,
    ::testing::Values(HogCase{"no_entries", HogBuilder().file, true, {}, ""},
                      HogCase{"two_entries",
                              HogBuilder().Entry("a.pof", Bytes(5, 1)).Entry("b.256", Bytes(2, 2)).file,
                              true,
                              {"a.pof", "b.256"},
                              ""},
                      HogCase{"empty_entry",
                              HogBuilder().Entry("empty.txt", Bytes()).Entry("x", Bytes(1, 0)).file,
                              true,
                              {"empty.txt", "x"},
                              ""},
                      HogCase{"name_of_13_characters",
                              HogBuilder().Entry("abcdefgh1.pof", Bytes(3, 0)).file,
                              true,
                              {"abcdefgh1.pof"},
                              ""},
                      HogCase{"no_signature", Bytes{'D', 'H', 'G', 0}, false, {}, "not a HOG archive"},
                      HogCase{"empty_file", Bytes(), false, {}, "not a HOG archive"},
                      HogCase{"entry_longer_than_its_archive",
                              HogBuilder().Entry("a.pof", Bytes(4, 1)).EntryWithLength("b.pof", Bytes(3, 2), 100).file,
                              false,
                              {"a.pof"},
                              "entry 2 (\"b.pof\") claims 100 bytes, but only 3 remain"},
                      HogCase{"length_near_4_gb",
                              HogBuilder().EntryWithLength("b.pof", Bytes(3, 2), 0xFFFFFFFFu).file,
                              false,
                              {},
                              "claims 4294967295 bytes"},
                      HogCase{"header_cut",
                              [] {
                                Bytes b = HogBuilder().Entry("a.pof", Bytes(4, 1)).file;
                                // Three bytes of a second name follow the whole first entry. That
                                // is too few for the fixed name field and the length behind it, so
                                // the reader has to stop inside the header and not at a clean end.
                                b.insert(b.end(), {'b', '.', 'p'});
                                return b;
                              }(),
                              false,
                              {"a.pof"},
                              "ends inside the header of entry 2"}));

// The two entries differ in the case of their names and in their sizes, 1 and 2 bytes, so the size
// alone tells which of them was found.
TEST(HogReading, FindsTheFirstEntryOfANameInAnyCase) {
  Bytes file = HogBuilder().Entry("Robot01.POF", Bytes(1, 1)).Entry("robot01.pof", Bytes(2, 2)).file;
  std::vector<HogEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadHog(file.data(), static_cast<uint32_t>(file.size()), entries, error));
  const HogEntry* e = FindHogEntry(entries, "ROBOT01.pof");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->size, 1u);
  // The extension is part of the name: a lookup without it must give null and not the entry that
  // merely starts the same way.
  EXPECT_EQ(FindHogEntry(entries, "robot01"), nullptr);
}

// Every prefix in an allocation of its own, so that the address checker
// sees the exact end of the bytes.
template <typename Read>
void ReadEveryPrefix(const Bytes& file, Read read) {
  // The bound is inclusive, so the reader gets the empty prefix first and the whole file last. A
  // file of n bytes costs n + 1 allocations and copies, which is why the callers pass small
  // samples.
  for (size_t n = 0; n <= file.size(); ++n) {
    // malloc(0) may return null, so the empty prefix gets one byte and the reader a valid pointer
    // with a size of 0. The copy is skipped for it, as there is nothing to copy.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (n) std::memcpy(copy, file.data(), n);
    read(copy, static_cast<uint32_t>(n));
    std::free(copy);
  }
}

TEST(HogReading, EveryPrefixReadsInsideItsBytes) {
  ReadEveryPrefix(samples::SampleHog(PigBuilder::kDescent1Shareware), [](const uint8_t* data, uint32_t size) {
    std::vector<HogEntry> entries;
    std::string error;
    // The result is ignored on purpose: a cut archive may be refused. What counts is that the read
    // stays inside its bytes and that the entries it leaves do too.
    ReadHog(data, size, entries, error);
    // ASSERT_LE returns from the lambda only. ReadEveryPrefix goes on with the next length and
    // still frees the copy.
    for (const HogEntry& e : entries) ASSERT_LE(static_cast<uint64_t>(e.offset) + e.size, size);
  });
}

// ---- PIG ----

struct PigLayoutCase {
  const char* name;
  // The layout the builder writes and the one the reader must recognise are separate enums of
  // separate code, so each case pairs them by hand.
  PigBuilder::Layout built;
  PigLayout read;
};
void PrintTo(const PigLayoutCase& c, std::ostream* os) { *os << c.name; }

class PigReading : public ::testing::TestWithParam<PigLayoutCase> {};

// Reads a sample file of one layout and compares it with the list the sample was made from. The
// pixels are checked by generating them again from the size and seed of the texture, so raw and
// run-length coded bitmaps have to decode to the same kind of reference.
TEST_P(PigReading, ReadsEveryHeaderAndDecodesEveryBitmap) {
  const PigLayoutCase& c = GetParam();
  Bytes file = samples::SamplePig(c.built);
  PigFile pig;
  std::string error;
  ASSERT_TRUE(ReadPig(file.data(), static_cast<uint32_t>(file.size()), pig, error)) << error;
  EXPECT_EQ(pig.layout, c.read);
  // The samples of both Descent 1 layouts carry two sounds in the same file; for the Descent 2
  // layout the count must be 0.
  EXPECT_EQ(pig.soundCount, c.built == PigBuilder::kDescent2 ? 0u : 2u);
  std::vector<samples::SampleTexture> expected = samples::SampleTextures();
  // This has to be an assertion that stops the test, since the loop below indexes pig.bitmaps by
  // the length of the expected list.
  ASSERT_EQ(pig.bitmaps.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const samples::SampleTexture& t = expected[i];
    const PigBitmap& b = pig.bitmaps[i];
    EXPECT_EQ(b.name, t.name);
    // A negative frame in the sample marks a still bitmap. The reader reports that as animated
    // being false with frame 0, so frame 0 alone does not tell a still bitmap from the first frame
    // of an animation.
    EXPECT_EQ(b.animated, t.frame >= 0) << t.name;
    EXPECT_EQ(b.frame, t.frame >= 0 ? t.frame : 0) << t.name;
    EXPECT_EQ(b.width, t.width) << t.name;
    EXPECT_EQ(b.height, t.height) << t.name;
    EXPECT_EQ((b.flags & kPigFlagRle) != 0, t.rle) << t.name;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(DecodePigBitmap(file.data(), static_cast<uint32_t>(file.size()), b, pixels, error)) << error;
    EXPECT_EQ(pixels, samples::TextureIndices(t.width, t.height, t.seed)) << t.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PigReading,
    ::testing::Values(PigLayoutCase{"descent1_shareware", PigBuilder::kDescent1Shareware, kPigDescent1Shareware},
                      PigLayoutCase{"descent1_registered", PigBuilder::kDescent1Registered, kPigDescent1Registered},
                      PigLayoutCase{"descent2", PigBuilder::kDescent2, kPigDescent2}));

// Game data of zeros before the counts also reads as shareware headers
// whose bitmaps all lie in the file; only the registered reading ends where
// the file ends.
TEST(PigReading, TellsTheRegisteredLayoutFromGameDataThatPassesForHeaders) {
  // Several lengths of leading zeros are tried because they shift where the real counts lie, and
  // with them what a shareware reading would take for headers.
  for (size_t prefix : {4u, 16u, 32u, 64u}) {
    PigBuilder builder(PigBuilder::kDescent1Registered);
    builder.registeredPrefix = Bytes(prefix, 0);
    builder.Still("door", 64, 64, Bytes(64 * 64, 0));
    Bytes file = builder.Build();
    PigFile pig;
    std::string error;
    ASSERT_TRUE(ReadPig(file.data(), static_cast<uint32_t>(file.size()), pig, error)) << error;
    EXPECT_EQ(pig.layout, kPigDescent1Registered) << prefix;
    ASSERT_EQ(pig.bitmaps.size(), 1u) << prefix;
    EXPECT_EQ(pig.bitmaps[0].name, "door");
  }
}

TEST(PigReading, TakesTheSidesFromTheirExtraBits) {
  // Descent 1: bit 7 of the frame byte adds 256 to the width; Descent 2: a
  // byte of 4 more bits of each side.
  Bytes one = PigBuilder(PigBuilder::kDescent1Shareware).Still("w", 511, 255, Bytes(511 * 255, 9)).Build();
  // 4095 is 15 * 256 + 255 and 2049 is 8 * 256 + 1, so both sides need their extra bits, and
  // different ones. No pixels are stored: reading the headers must not depend on whether the data
  // suffices for the size, which is left to DecodePigBitmap.
  Bytes two = PigBuilder(PigBuilder::kDescent2).Still("w", 4095, 2049, Bytes(), false).Build();
  PigFile pig;
  std::string error;
  ASSERT_TRUE(ReadPig(one.data(), static_cast<uint32_t>(one.size()), pig, error)) << error;
  EXPECT_EQ(pig.bitmaps[0].width, 511);
  EXPECT_EQ(pig.bitmaps[0].height, 255);
  // The same PigFile is read into again. Its first bitmap must now be the new one, so ReadPig has
  // to replace the earlier list and not append to it.
  ASSERT_TRUE(ReadPig(two.data(), static_cast<uint32_t>(two.size()), pig, error)) << error;
  EXPECT_EQ(pig.bitmaps[0].width, 4095);
  EXPECT_EQ(pig.bitmaps[0].height, 2049);
}

struct PigRefusal {
  const char* name;
  Bytes file;
  const char* error;
};
void PrintTo(const PigRefusal& c, std::ostream* os) { *os << c.name; }

class PigRefused : public ::testing::TestWithParam<PigRefusal> {};

// Unlike ReadHog, which keeps the entries before a break, a refused PIG leaves no bitmaps at all,
// so a caller cannot go on with half a header table.
TEST_P(PigRefused, WithAClearMessage) {
  PigFile pig;
  std::string error;
  EXPECT_FALSE(ReadPig(GetParam().file.data(), static_cast<uint32_t>(GetParam().file.size()), pig, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_TRUE(pig.bitmaps.empty());
}

// Lays 32-bit values end to end, both as the counts at the head of a file and as run-length data.
// Ints({20, 0, 0, 0, 0}) is 20 bytes whose first four state the length 20, which leaves 16 for the
// row sizes and the code.
Bytes Ints(const std::vector<int32_t>& values) {
  Bytes b;
  for (int32_t v : values) PutI32(b, v);
  return b;
}

INSTANTIATE_TEST_SUITE_P(Cases, PigRefused,
                         ::testing::Values(PigRefusal{"empty", Bytes(), "fit neither the Descent 1 layouts"},
                                           PigRefusal{"counts_beyond_the_file", Ints({1000000, 0, 0, 0}),
                                                      "fit neither"},
                                           PigRefusal{"negative_counts", Ints({-1, 0}), "fit neither"},
                                           PigRefusal{"offset_past_the_end",
                                                      [] {
                                                        PigBuilder p;
                                                        // The last value overrides the data offset in the
                                                        // header; -1 in the other cases leaves it to the
                                                        // builder. At 5000 the 16 bytes of pixels are
                                                        // present, but the header points far beyond them.
                                                        p.Raw({"far", -1, 4, 4, 0, Bytes(16, 1), 5000});
                                                        return p.Build();
                                                      }(),
                                                      "fit neither"},
                                           PigRefusal{"descent2_version_1",
                                                      [] {
                                                        Bytes b = PigBuilder(PigBuilder::kDescent2).Build();
                                                        // The version follows the four bytes of the
                                                        // signature, so this changes its lowest byte. The
                                                        // signature stays intact, and the refusal must name
                                                        // the version instead of saying that no layout fits.
                                                        b[4] = 1;
                                                        return b;
                                                      }(),
                                                      "version 1"},
                                           PigRefusal{"descent2_cut", Bytes{'P', 'P', 'I', 'G', 2, 0}, "cut short"},
                                           PigRefusal{"descent2_too_many_headers",
                                                      [] {
                                                        Bytes b = PigBuilder(PigBuilder::kDescent2).Build();
                                                        // The number of bitmaps follows the signature and
                                                        // the version, at byte 8. The builder added none, so
                                                        // 200 headers are claimed where there is no room for
                                                        // them.
                                                        b[8] = 200;
                                                        return b;
                                                      }(),
                                                      "200 bitmap headers do not fit"}));

struct DecodeRefusal {
  const char* name;
  // Run-length data starts with a 4-byte total that counts itself, then has a size for each row.
  // In rle_row_past_its_code the total is 10 and the two rows claim 2 + 9 = 11 bytes, but only 10
  // - 4 - 2 = 4 remain for them.
  PigBuilder::Bitmap bitmap;
  PigBuilder::Layout layout;
  const char* error;
};
void PrintTo(const DecodeRefusal& c, std::ostream* os) { *os << c.name; }

class PigBitmapRefused : public ::testing::TestWithParam<DecodeRefusal> {};

// The headers of these files are acceptable, so ReadPig must succeed; the refusal belongs to
// DecodePigBitmap, which checks the claimed size against the bytes present. A 20-byte bitmap can
// claim 4095 * 4095 = 16769025 pixels, so the check has to come before memory is taken for them.
TEST_P(PigBitmapRefused, BeforeAnythingIsAllocated) {
  const DecodeRefusal& c = GetParam();
  PigBuilder builder(c.layout);
  builder.Raw(c.bitmap);
  Bytes file = builder.Build();
  PigFile pig;
  std::string error;
  ASSERT_TRUE(ReadPig(file.data(), static_cast<uint32_t>(file.size()), pig, error)) << error;
  std::vector<uint8_t> pixels;
  EXPECT_FALSE(DecodePigBitmap(file.data(), static_cast<uint32_t>(file.size()), pig.bitmaps[0], pixels, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_TRUE(pixels.empty());
  // An empty vector may still hold memory after a resize and a clear. A capacity of 0 shows that
  // the output was never grown.
  EXPECT_EQ(pixels.capacity(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PigBitmapRefused,
    ::testing::Values(
        DecodeRefusal{"4095_x_4095_raw_in_20_bytes",
                      {"huge", -1, 4095, 4095, 0, Bytes(20, 7), -1},
                      PigBuilder::kDescent2,
                      "a bitmap of 4095 x 4095 pixels needs 16769025 bytes, but only 20 of the file remain"},
        DecodeRefusal{"4095_x_4095_rle_in_20_bytes",
                      {"huge", -1, 4095, 4095, 8, Ints({20, 0, 0, 0, 0}), -1},
                      PigBuilder::kDescent2,
                      "needs 4095 bytes of row sizes, but its code holds 16"},
        DecodeRefusal{"rle_total_beyond_the_file",
                      {"long", -1, 4, 4, 8, Ints({1000, 0}), -1},
                      PigBuilder::kDescent1Shareware,
                      "its run-length code claims 1000 bytes, but only 8 of the file remain"},
        DecodeRefusal{"rle_total_below_its_own_size",
                      {"short", -1, 4, 4, 8, Ints({3, 0}), -1},
                      PigBuilder::kDescent1Shareware,
                      "claims 3 bytes"},
        DecodeRefusal{"rle_row_past_its_code",
                      {"row", -1, 4, 2, 8, Bytes{10, 0, 0, 0, 2, 9, 1, 2, 0xE0, 1}, -1},
                      PigBuilder::kDescent1Shareware,
                      "its rows claim 11 bytes, but its code holds 4 behind the row sizes"},
        DecodeRefusal{
            "no_pixels", {"none", -1, 0, 4, 0, Bytes(), -1}, PigBuilder::kDescent1Shareware, "nothing to decode"}));

TEST(PigReading, FindsStillBitmapsBeforeFramesAndFramesInTheirOrder) {
  PigBuilder builder;
  // The order of the calls sets the indices checked below: entry 0 is frame 2, entries 1 and 2
  // both claim frame 0 under names differing in case, and entry 3 is frame 1. The lookup has to
  // sort by frame and drop the second frame 0, which leaves three frames.
  builder.Frame("anim", 2, 1, 1, {2})
      .Frame("ANIM", 0, 1, 1, {0})
      .Frame("anim", 0, 1, 1, {9})
      .Frame("anim", 1, 1, 1, {1});
  // Entry 4 is a frame, 5 and 6 are still bitmaps of the same name. The still one wins although
  // the frame comes first, and of the two still ones the earlier, entry 5.
  builder.Frame("both", 0, 1, 1, {5}).Still("Both", 1, 1, {6}).Still("both", 1, 1, {7});
  Bytes file = builder.Build();
  PigFile pig;
  std::string error;
  ASSERT_TRUE(ReadPig(file.data(), static_cast<uint32_t>(file.size()), pig, error));
  PigTexture anim = FindPigTexture(pig, "Anim");
  EXPECT_TRUE(anim.animated);
  ASSERT_EQ(anim.frames.size(), 3u);
  // The frames are pointers into pig.bitmaps, as the address comparisons below show, so the
  // PigFile must outlive the PigTexture and its list must not be changed meanwhile.
  for (uint8_t f = 0; f < 3; ++f) EXPECT_EQ(anim.frames[f]->frame, f);
  EXPECT_EQ(anim.frames[0], &pig.bitmaps[1]);  // the first entry of frame 0
  PigTexture both = FindPigTexture(pig, "BOTH");
  EXPECT_FALSE(both.animated);
  ASSERT_EQ(both.frames.size(), 1u);
  EXPECT_EQ(both.frames[0], &pig.bitmaps[5]);
  EXPECT_TRUE(FindPigTexture(pig, "none").frames.empty());
}

TEST(PigReading, EveryPrefixReadsAndDecodesInsideItsBytes) {
  for (PigBuilder::Layout layout :
       {PigBuilder::kDescent1Shareware, PigBuilder::kDescent1Registered, PigBuilder::kDescent2}) {
    ReadEveryPrefix(samples::SamplePig(layout), [](const uint8_t* data, uint32_t size) {
      PigFile pig;
      std::string error;
      // A prefix that ReadPig refuses has no bitmaps to decode. One that it accepts may still be
      // cut in the pixel data, so the bitmaps are decoded as well and only their staying in bounds
      // matters, not the result.
      if (!ReadPig(data, size, pig, error)) return;
      std::vector<uint8_t> pixels;
      for (const PigBitmap& b : pig.bitmaps) DecodePigBitmap(data, size, b, pixels, error);
    });
  }
}

// ---- Run-length code ----

struct RleRowCase {
  const char* name;
  // A byte whose top three bits are set is a run: its low five bits count how often the next byte
  // repeats, and a count of 0 (0xE0) ends the row. So 0xE3, 7 gives 7, 7, 7. A pixel of 0xE0 or
  // above must itself be written as a run, as 0xE2, 0xF5 does, while 0xDF and 0xC0 stand for
  // themselves.
  Bytes code;
  uint32_t width;
  // Has exactly width bytes. A row that ends early is filled with zeros: 5, 0xE0, 6 at width 4
  // gives 5, 0, 0, 0. One that is too long is cut: after a 9, a run of 31 eights keeps only the
  // three that fit.
  Bytes pixels;
};
void PrintTo(const RleRowCase& c, std::ostream* os) { *os << c.name; }

class RleRow : public ::testing::TestWithParam<RleRowCase> {};

TEST_P(RleRow, DecodesToExactlyItsWidth) {
  const RleRowCase& c = GetParam();
  // One guard byte on each side.
  Bytes out(c.width + 2, 0xAA);
  // The extra byte keeps the allocation from being empty in the empty_code case, where malloc(0)
  // could give null.
  uint8_t* code = static_cast<uint8_t*>(std::malloc(c.code.size() + 1));
  if (!c.code.empty()) std::memcpy(code, c.code.data(), c.code.size());
  // Writing starts behind the first guard byte, so a row one pixel too long or begun one too early
  // changes a 0xAA at either end.
  DecodeRleRow(code, static_cast<uint32_t>(c.code.size()), out.data() + 1, c.width);
  std::free(code);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out.back(), 0xAA);
  EXPECT_EQ(Bytes(out.begin() + 1, out.end() - 1), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RleRow,
    ::testing::Values(RleRowCase{"pixels_then_end", {1, 2, 3, 0xE0}, 3, {1, 2, 3}},
                      RleRowCase{"run", {0xE3, 7, 0xE0}, 3, {7, 7, 7}},
                      RleRowCase{"run_of_a_marked_value", {0xE2, 0xF5, 4, 0xE0}, 3, {0xF5, 0xF5, 4}},
                      RleRowCase{"top_bits_110_is_a_pixel", {0xDF, 0xC0, 0xE0}, 2, {0xDF, 0xC0}},
                      RleRowCase{"end_early_fills_zeros", {5, 0xE0, 6}, 4, {5, 0, 0, 0}},
                      RleRowCase{"code_ends_without_end_code", {5, 6}, 4, {5, 6, 0, 0}},
                      RleRowCase{"run_without_its_value", {5, 0xE9}, 3, {5, 0, 0}},
                      RleRowCase{"long_pixels_cut", {1, 2, 3, 4, 5, 0xE0}, 3, {1, 2, 3}},
                      RleRowCase{"long_run_cut", {9, 0xFF, 8, 0xE0}, 4, {9, 8, 8, 8}},
                      RleRowCase{"empty_code", {}, 2, {0, 0}}, RleRowCase{"width_0", {0xFF, 1, 2}, 0, {}}));

TEST(RleBitmap, ReadsRowSizesOfOneOrTwoBytes) {
  Bytes indices = samples::TextureIndices(300, 3, 4);
  for (bool big : {false, true}) {
    Bytes code = RleBitmap(indices, 300, 3, big);
    // Filled with a value other than zero, so that pixels the decoder left alone do not pass for
    // decoded zeros.
    Bytes pixels(indices.size(), 0xAA);
    std::string error;
    // DecodeRleBitmap starts at the row sizes, so the 4-byte total that RleBitmap puts in front is
    // skipped, and the size given is smaller by 4.
    ASSERT_TRUE(
        DecodeRleBitmap(code.data() + 4, static_cast<uint32_t>(code.size() - 4), 300, 3, big, pixels.data(), error))
        << error;
    EXPECT_EQ(pixels, indices) << big;
  }
}

TEST(RleBitmap, RefusesRowSizesOrRowsPastItsCode) {
  Bytes pixels(3 * 2, 0xAA);
  std::string error;
  const Bytes sizesCut = {2, 0};  // two big row sizes wanted, one given
  EXPECT_FALSE(DecodeRleBitmap(sizesCut.data(), 2, 3, 2, true, pixels.data(), error));
  EXPECT_NE(error.find("its 2 row sizes run past its 2 bytes"), std::string::npos) << error;
  // The row sizes are 2 and 3. Row 0 takes 1, 0xE0; row 1 then wants 3 bytes where only 1, 2 are
  // left, so the message counts rows from 0.
  const Bytes rowCut = {2, 3, 1, 0xE0, 1, 2};
  EXPECT_FALSE(DecodeRleBitmap(rowCut.data(), 6, 3, 2, false, pixels.data(), error));
  EXPECT_NE(error.find("row 1 of 3 bytes runs past its data"), std::string::npos) << error;
}

TEST(RleBitmap, EveryPrefixDecodesInsideItsBytes) {
  Bytes code = RleBitmap(samples::TextureIndices(40, 6, 2), 40, 6, true);
  // The total is stripped before the prefixes are made, so the cuts fall in the two-byte row sizes
  // as well as in the rows. The output always has its full 40 * 6 bytes, whatever the length of
  // the code.
  ReadEveryPrefix(Bytes(code.begin() + 4, code.end()), [](const uint8_t* data, uint32_t size) {
    Bytes pixels(40 * 6);
    std::string error;
    DecodeRleBitmap(data, size, 40, 6, true, pixels.data(), error);
  });
}

// ---- Palettes ----

struct WidenCase {
  uint8_t six;
  // The fraction is dropped, not rounded: 32 * 255 / 63 is 129.5 and must give 129, and 62 gives
  // 250.95 and must stay 250.
  uint8_t eight;
};

class PaletteWidening : public ::testing::TestWithParam<WidenCase> {};

TEST_P(PaletteWidening, TruncatesValueTimes255Over63) {
  // The entries count 0 to 63 over and over in all three channels, so the value six stands in
  // entry six and again in entry six + 64. Checking red in one and blue in the other covers more
  // than one place of the table.
  Bytes file = PaletteFile([](int i, uint8_t* rgb) { rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(i % 64); });
  Palette palette;
  std::string error;
  ASSERT_TRUE(ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette, error)) << error;
  EXPECT_EQ(palette.rgb[GetParam().six][0], GetParam().eight);
  EXPECT_EQ(palette.rgb[GetParam().six + 64][2], GetParam().eight);
}

INSTANTIATE_TEST_SUITE_P(Values, PaletteWidening,
                         ::testing::Values(WidenCase{0, 0}, WidenCase{1, 4}, WidenCase{2, 8}, WidenCase{31, 125},
                                           WidenCase{32, 129}, WidenCase{62, 250}, WidenCase{63, 255}));

TEST(PaletteReading, KeepsRedGreenBlueAndIgnoresTheFadingTables) {
  Bytes file = RampPaletteFile();
  file.resize(kPaletteBytes + 5, 0xFF);  // what follows the colours is never read
  Palette palette;
  std::string error;
  ASSERT_TRUE(ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette, error)) << error;
  // The three channels of entry 100 hold different values, 25, 38 and 700 % 64 = 60, so a swap of
  // any two of them would show.
  EXPECT_EQ(palette.rgb[100][0], WidenPaletteValue(25));
  EXPECT_EQ(palette.rgb[100][1], WidenPaletteValue(38));
  EXPECT_EQ(palette.rgb[100][2], WidenPaletteValue(700 % 64));
}

TEST(PaletteReading, RefusesWhatIsNoPalette) {
  Palette palette;
  std::string error;
  Bytes file = RampPaletteFile(false);
  // The buffer is whole and only the size given is one short, so the refusal must come from the
  // size.
  EXPECT_FALSE(ReadPalette(file.data(), kPaletteBytes - 1, palette, error));
  EXPECT_NE(error.find("767 bytes, fewer than the 768"), std::string::npos) << error;
  // Byte 301 is 100 * 3 + 1, the green of colour 100. File values have 6 bits, so 64 is the
  // smallest that must be refused.
  file[301] = 64;
  EXPECT_FALSE(ReadPalette(file.data(), kPaletteBytes, palette, error));
  EXPECT_NE(error.find("colour 100 holds 64, above 63"), std::string::npos) << error;
}

// ---- Flat colours: the game's match of a 15-bit colour to its palette ----

// Entries of 6-bit colours given; the rest far away (63, 0, 63).
Palette PaletteOfEntries(const std::vector<std::vector<uint8_t>>& entries) {
  Bytes file = PaletteFile([&](int i, uint8_t* rgb) {
    const size_t k = static_cast<size_t>(i);
    for (int c = 0; c < 3; ++c) rgb[c] = k < entries.size() ? entries[k][static_cast<size_t>(c)] : (c == 1 ? 0 : 63);
  });
  Palette palette;
  std::string error;
  // An ASSERT would not compile here, as it returns without a value and this function returns a
  // Palette.
  EXPECT_TRUE(ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette, error)) << error;
  return palette;
}

// Packs red into bits 10 to 14, green into 5 to 9 and blue into 0 to 4. The arguments must be 0 to
// 31: nothing is masked, so a larger one would spill into the channel above.
uint16_t Rgb15(int r, int g, int b) { return static_cast<uint16_t>(r << 10 | g << 5 | b); }

struct MatchCase {
  const char* name;
  // In 6-bit values, indexed by palette entry. For least_squared_distance from black, {10, 0, 0}
  // is 100 away and {4, 4, 4} only 48, so entry 1 wins; a plain sum of differences, 10 against 12,
  // would choose entry 0.
  std::vector<std::vector<uint8_t>> entries;
  uint16_t rgb15;
  uint8_t entry;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class FlatColourMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FlatColourMatch, FollowsTheGamesRule) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(GameEntryOfFlatColour(PaletteOfEntries(c.entries), c.rgb15), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlatColourMatch,
    ::testing::Values(
        // Channels doubled: red 10 of 31 is 20 of 63.
        MatchCase{"channels_doubled", {{0, 0, 0}, {21, 0, 0}, {20, 0, 0}}, Rgb15(10, 0, 0), 2},
        MatchCase{"red_green_blue_in_that_order", {{0, 0, 40}, {0, 40, 0}, {40, 0, 0}}, Rgb15(0, 20, 0), 1},
        MatchCase{"least_squared_distance", {{10, 0, 0}, {4, 4, 4}}, Rgb15(0, 0, 0), 1},
        MatchCase{"the_first_of_equals", {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, Rgb15(0, 0, 0), 0},
        MatchCase{"the_first_of_equal_twins", {{9, 9, 9}, {8, 8, 8}, {8, 8, 8}}, Rgb15(4, 4, 4), 1}));

// Entries 254 and 255 (the transparent ones) are never matched, however
// close; every other entry is, from the colours nearest it.
TEST(FlatColourMatch, NeverMatchesTheTransparentEntries) {
  std::vector<std::vector<uint8_t>> entries(256, std::vector<uint8_t>{63, 0, 63});
  entries[254] = {20, 20, 20};
  entries[255] = {40, 40, 40};
  // Channels of 10 and 20 double to 20 and 40, exactly the colours of entries 254 and 255. Entry 7
  // is 3 * 10 * 10 = 300 away from both, far nearer than the filler colour, so it is the right
  // answer each time.
  entries[7] = {30, 30, 30};
  const Palette p = PaletteOfEntries(entries);
  EXPECT_EQ(GameEntryOfFlatColour(p, Rgb15(10, 10, 10)), 7);
  EXPECT_EQ(GameEntryOfFlatColour(p, Rgb15(20, 20, 20)), 7);
}

// For every entry of a palette: the colour the table gives is one the
// game matches back to it (of those, the nearest the entry's own), or, for
// an entry that no colour of the 32768 reaches, the nearest colour and the
// entry the game draws instead.
void ExpectTableOf(const Palette& p) {
  FlatColourTable table;
  MakeFlatColourTable(p, table);
  std::vector<bool> reached(256, false);
  std::vector<int32_t> nearest(256, -1);
  // Tries all 15-bit colours with the game's own rule, which gives the answers the table is held
  // against without sharing its way of finding them.
  for (uint32_t c = 0; c < kFlatColourCount; ++c) {
    const uint8_t e = GameEntryOfFlatColour(p, static_cast<uint16_t>(c));
    reached[e] = true;
    int32_t d = 0;
    for (int k = 0; k < 3; ++k) {
      // The shifts 10, 5 and 0 pick red, green and blue, and doubling brings 5 bits to the 6-bit
      // scale of dac. The subtraction is unsigned because c is; storing it in an int32_t brings a
      // negative difference back.
      const int32_t v = ((c >> (10 - 5 * k)) & 31) * 2 - p.dac[e][k];
      d += v * v;
    }
    if (nearest[e] < 0 || d < nearest[e]) nearest[e] = d;
  }
  for (uint32_t e = 0; e < 256; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    EXPECT_EQ(table.reached[e], static_cast<bool>(reached[e]));
    // Holds for unreached entries too: whatever colour the table gives, drawnAs must name the
    // entry the game would draw for it.
    EXPECT_EQ(table.drawnAs[e], GameEntryOfFlatColour(p, table.rgb15[e]));
    // An unreached entry has no distance to compare, as nearest is still -1, and it cannot match
    // back to itself.
    if (!reached[e]) continue;
    EXPECT_EQ(table.drawnAs[e], e);
    int32_t d = 0;
    for (int k = 0; k < 3; ++k) {
      const int32_t v = ((table.rgb15[e] >> (10 - 5 * k)) & 31) * 2 - p.dac[e][k];
      d += v * v;
    }
    // Distances are compared instead of colours, because several 15-bit colours can be equally
    // near to one entry.
    EXPECT_EQ(d, nearest[e]);
  }
  EXPECT_FALSE(table.reached[254]);
  EXPECT_FALSE(table.reached[255]);
}

TEST(FlatColourTables, GiveEachEntryAColourTheGameMatchesBackToIt) {
  ExpectTableOf(PaletteOf(RampPaletteFile()));
  // Twins: entry 3 is entry 2 again, and the game always draws entry 2.
  std::vector<std::vector<uint8_t>> entries = {{0, 0, 0}, {63, 63, 63}, {31, 10, 5}, {31, 10, 5}};
  const Palette twins = PaletteOfEntries(entries);
  ExpectTableOf(twins);
  FlatColourTable table;
  MakeFlatColourTable(twins, table);
  EXPECT_TRUE(table.reached[2]);
  EXPECT_FALSE(table.reached[3]);
  EXPECT_EQ(table.drawnAs[3], 2);
  // Entry 2 is 31, 10, 5. Red 15 and 16 double to 30 and 32, both one off, and blue 2 and 3 tie
  // likewise; the lower of each is expected. Green 5 is exact.
  EXPECT_EQ(table.rgb15[2], Rgb15(15, 5, 2));
}

// The game's own palette: the laser bolts' entries 193, 100, 82 and 154 and
// the spikes' grey 63 are drawn as such from the colours the table gives.
TEST(FlatColourTables, OfTheGamesPalette) {
  const std::string hogPath = SharedDataFile("descent1-shareware.hog");
  // The archive is optional data, so without it the test counts as skipped and not as failed.
  if (hogPath.empty()) GTEST_SKIP() << "no descent1-shareware.hog beside the project";
  Bytes hog;
  ASSERT_TRUE(ReadBytesFromFile(hogPath, hog));
  std::vector<HogEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadHog(hog.data(), static_cast<uint32_t>(hog.size()), entries, error)) << error;
  const HogEntry* entry = FindHogEntry(entries, "palette.256");
  ASSERT_NE(entry, nullptr);
  Palette p;
  // An entry's offset counts from the start of the archive, so the palette is read in place and
  // hog must stay alive until then.
  ASSERT_TRUE(ReadPalette(hog.data() + entry->offset, entry->size, p, error)) << error;
  ExpectTableOf(p);
  FlatColourTable table;
  MakeFlatColourTable(p, table);
  for (uint8_t e : {193, 100, 82, 154, 63}) EXPECT_TRUE(table.reached[e]) << static_cast<int>(e);
}

// ---- 8-bit bitmaps ----

struct BmpSize {
  uint32_t width, height;
};
void PrintTo(const BmpSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class IndexedBmp : public ::testing::TestWithParam<BmpSize> {};

// Reads a little-endian value whatever the byte order of the machine. The bytes are widened before
// the shift so that a top byte of 0x80 or more does not reach the sign bit of an int. The caller
// must make sure that four bytes are there.
uint32_t U32At(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_P(IndexedBmp, IsBottomUpWithAFullColourTableAndReadsBackAsThePaletteColours) {
  const uint32_t w = GetParam().width, h = GetParam().height;
  Bytes paletteFile = RampPaletteFile();
  Palette palette;
  std::string error;
  ASSERT_TRUE(ReadPalette(paletteFile.data(), static_cast<uint32_t>(paletteFile.size()), palette, error));
  Bytes indices = samples::TextureIndices(w, h, 3);
  Bytes file;
  ASSERT_TRUE(MakeIndexedBmp(indices.data(), w, h, palette, file, error)) << error;

  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 8, and 300 stays 300.
  const uint32_t stride = (w + 3) & ~3u;
  // 1078 is the 14-byte file header, the 40-byte info header and 256 colours of 4 bytes. The test
  // stops here on a wrong size, since the checks below read at fixed offsets.
  ASSERT_EQ(file.size(), 1078u + stride * h);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(U32At(file, 2), file.size());
  EXPECT_EQ(U32At(file, 10), 1078u);
  EXPECT_EQ(U32At(file, 14), 40u);
  EXPECT_EQ(U32At(file, 18), w);
  EXPECT_EQ(U32At(file, 22), h);  // positive: bottom-up
  EXPECT_EQ(file[26] | file[27] << 8, 1);
  EXPECT_EQ(file[28] | file[29] << 8, 8);
  EXPECT_EQ(U32At(file, 30), 0u);
  EXPECT_EQ(U32At(file, 34), stride * h);
  EXPECT_EQ(U32At(file, 46), 256u);
  for (int i : {0, 1, 100, 255}) {
    // The colour table stores blue, green, red and a zero byte, the reverse of the order in
    // Palette.
    const uint8_t expected[4] = {palette.rgb[i][2], palette.rgb[i][1], palette.rgb[i][0], 0};
    EXPECT_EQ(std::memcmp(&file[54 + 4 * i], expected, 4), 0) << "colour " << i;
  }
  // The last stored row is the top one; padding is zero.
  EXPECT_EQ(std::memcmp(&file[1078 + (h - 1) * stride], indices.data(), w), 0);
  // Looks at the padding of the first stored row; for widths that are multiples of 4 there is none
  // and the loop does not run.
  for (uint32_t p = w; p < stride; ++p) EXPECT_EQ(file[1078 + p], 0) << p;

  SizePair size = {0, 0};
  uint8_t* pixels = DecodeBmp(&size, file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(size.width, static_cast<int32_t>(w));
  EXPECT_EQ(size.height, static_cast<int32_t>(h));
  bool same = true;
  // DecodeBmp gives three bytes a pixel, blue first, top row first and without padding. The loop
  // stops at the first difference, so a bad bitmap makes one failure and not one for each pixel.
  for (size_t i = 0; i < indices.size() && same; ++i)
    same = pixels[3 * i] == palette.rgb[indices[i]][2] && pixels[3 * i + 1] == palette.rgb[indices[i]][1] &&
           pixels[3 * i + 2] == palette.rgb[indices[i]][0];
  EXPECT_TRUE(same);
  // The caller owns the decoded pixels and must release them with FreeBytes, the counterpart of
  // the plug-in's allocation.
  FreeBytes(pixels);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IndexedBmp,
                         ::testing::Values(BmpSize{1, 1}, BmpSize{3, 2}, BmpSize{5, 3}, BmpSize{64, 64},
                                           BmpSize{300, 2}));

TEST(IndexedBmp, RefusesASideOfZero) {
  Palette palette = {};
  Bytes file;
  std::string error;
  // A real byte to point at, so that the refusal can only come from the width of 0.
  uint8_t index = 0;
  EXPECT_FALSE(MakeIndexedBmp(&index, 0, 5, palette, file, error));
  EXPECT_NE(error.find("0 x 5 pixels has nothing to write"), std::string::npos) << error;
}

// ---- 24-bit bitmaps of received pixels ----

// The bitmap of w x h pixels, each one's blue, green and red different
// from every other's at these sizes.
class BgrBmp : public ::testing::TestWithParam<BmpSize> {
 protected:
  void SetUp() override {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        // x and y are stored in a byte each, which tells pixels apart only up to a side of 256,
        // the largest used here. Pixel (1, 1) becomes 1, 1, 11.
        pixels.push_back(static_cast<uint8_t>(x));
        pixels.push_back(static_cast<uint8_t>(y));
        pixels.push_back(static_cast<uint8_t>(x * 7 + y * 3 + 1));
      }
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so the tests may rely on file
    // being filled.
    ASSERT_TRUE(MakeBgrBmp(pixels.data(), w, h, file, error)) << error;
  }
  // Set from the parameter when the fixture is constructed, so both are ready before SetUp uses
  // them.
  const uint32_t w = GetParam().width, h = GetParam().height;
  Bytes pixels;
  Bytes file;
};

TEST_P(BgrBmp, ReadsBackAsTheSamePixelsInThePlugInAndInStbImage) {
  // There is no colour table at 24 bits, so the pixels start at 14 + 40 = 54. A row of 5 pixels is
  // 15 bytes, padded to 16.
  ASSERT_EQ(file.size(), 54u + ((3 * w + 3) & ~3u) * h);

  SizePair size = {0, 0};
  uint8_t* decoded = DecodeBmp(&size, file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(size.width, static_cast<int32_t>(w));
  EXPECT_EQ(size.height, static_cast<int32_t>(h));
  EXPECT_EQ(std::memcmp(decoded, pixels.data(), pixels.size()), 0);
  FreeBytes(decoded);

  int sw = 0, sh = 0, channels = 0;
  // A second, independent decoder guards against the writer and the plug-in's reader sharing a
  // mistake. It returns red first, hence the crossed indices below, and its memory goes back
  // through stbi_image_free.
  unsigned char* rgb = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &sw, &sh, &channels, 3);
  ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
  EXPECT_EQ(sw, static_cast<int>(w));
  EXPECT_EQ(sh, static_cast<int>(h));
  bool same = true;
  for (size_t i = 0; i < pixels.size() && same; i += 3)
    same = rgb[i] == pixels[i + 2] && rgb[i + 1] == pixels[i + 1] && rgb[i + 2] == pixels[i];
  EXPECT_TRUE(same);
  stbi_image_free(rgb);
}

// pofhost's texture dumps: the bitmaps it wrote with the test builder's
// MakeBmp24 before, byte for byte.
TEST_P(BgrBmp, IsTheFileOfTheTestBuilder) {
  EXPECT_EQ(file, MakeBmp24(static_cast<int32_t>(w), static_cast<int32_t>(h), pixels));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BgrBmp,
                         ::testing::Values(BmpSize{1, 1}, BmpSize{2, 3}, BmpSize{5, 2}, BmpSize{8, 8},
                                           BmpSize{64, 16}, BmpSize{256, 256}));

TEST(BgrBmp, RefusesASideOfZero) {
  Bytes file;
  std::string error;
  uint8_t pixel[3] = {};
  EXPECT_FALSE(MakeBgrBmp(pixel, 4, 0, file, error));
  EXPECT_NE(error.find("4 x 0 pixels has nothing to write"), std::string::npos) << error;
}

// ---- Names ----

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};
void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.pattern << " ~ " << c.name; }

class Wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, MatchesLikeTheSystemsSearch) {
  // The whole name must match, without regard to case: a star stands for any number of characters,
  // none included, and a question mark for exactly one. So door*.bmp takes door.bmp but not
  // door.bmp.part, and robot0?.pof does not take robot1.pof.
  EXPECT_EQ(WildcardMatch(GetParam().pattern, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcard,
    ::testing::Values(WildcardCase{"door*.bmp", "door.bmp", true}, WildcardCase{"door*.bmp", "DOOR2.BMP", true},
                      WildcardCase{"door*.bmp", "door#00.bmp", true}, WildcardCase{"door*.bmp", "dor.bmp", false},
                      WildcardCase{"door*.bmp", "door.bmp.part", false}, WildcardCase{"*.pof", "robot01.pof", true},
                      WildcardCase{"robot0?.pof", "robot01.POF", true},
                      WildcardCase{"robot0?.pof", "robot1.pof", false}, WildcardCase{"*", "", true},
                      WildcardCase{"", "", true}, WildcardCase{"a**b*c", "aXbYbZc", true},
                      WildcardCase{"a*b", "aXbYc", false}));

}  // namespace
