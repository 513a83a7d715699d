/*
 * Writes small bitmaps into temporary directories, has AddTexture look names up there and checks
 * the records and slots that result. A name matches the files that begin with it: none gives a
 * white placeholder, one a still texture, several an animated one with a frame per file. Each
 * lookup also takes the next slot, which says which of the two lists holds the record and at what
 * index. The last test sends the same kinds of texture through a whole import and checks the bytes
 * that the host receives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "dll/texture/texture_slots.h"
#include "testing/invariants.h"
#include "testing/test_support.h"

namespace {

// w x h pixels all of one colour (blue, green, red).
Bytes SolidPixels(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  // Three bytes a pixel without row padding, the layout in which the records' pixels are compared.
  Bytes pixels;
  for (int32_t i = 0; i < w * h; ++i) {
    pixels.push_back(b);
    pixels.push_back(g);
    pixels.push_back(r);
  }
  return pixels;
}

// The same as a 24-bit bitmap file.
Bytes Solid(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) { return MakeBmp24(w, h, SolidPixels(w, h, b, g, r)); }

// Copies as many bytes as the size code announces, so the record's buffer must be at least that
// long. The code 0x0408 stands for 16 x 8 pixels, which makes 384 bytes.
Bytes PixelsOf(const TextureRecord& t) {
  SizePair s = SizeFromSizeCode(t.sizeCode);
  return Bytes(t.pixels, t.pixels + static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3);
}

// Texture lookups in a temporary current directory, inside fresh lists.
class TextureLookup : public testing::Test {
 protected:
  // The body runs after all members are constructed, so the slots are reset with the fresh lists
  // already in place.
  TextureLookup() : cd_(dir_.Path()) { ResetSlots(); }
  const TextureRecord& Still(int32_t i) { return *static_cast<const TextureRecord*>(TextureList().GetItem(i)); }
  const AnimTextureRecord& Animated(int32_t i) {
    return *static_cast<const AnimTextureRecord*>(AnimTextureList().GetItem(i));
  }
  // The order matters: cd_ takes its path from dir_, and destruction in reverse ends the directory
  // scope before the directory object goes.
  TempDir dir_;
  CurrentDirScope cd_;
  ImportListsScope lists_;
};

// A result of 0 means that no file matched, yet a record and a slot are still added, so later
// texture numbers keep their places.
TEST_F(TextureLookup, NoMatchingFileGivesThePlaceholder) {
  dir_.Write("other.bmp", Solid(8, 8, 1, 2, 3));
  EXPECT_EQ(AddTexture("door"), 0);
  ASSERT_EQ(TextureList().GetCount(), 1);
  EXPECT_STREQ(Still(0).name, "door");
  EXPECT_EQ(Still(0).sizeCode, 0x2020);
  EXPECT_EQ(Still(0).reserved, 0);
  // The placeholder is 64 x 64 white pixels: 64 * 64 * 3 = 12288 bytes.
  EXPECT_EQ(PixelsOf(Still(0)), Bytes(12288, 0xFF));
  // Index 5 is the first byte after "door" and its terminator. The rest of the field must be zero
  // too, since the host receives records as raw bytes.
  for (size_t k = 5; k < sizeof Still(0).name; ++k) ASSERT_EQ(Still(0).name[k], 0);
  EXPECT_EQ(Slots().slotCount, 1);
  EXPECT_EQ(Slots().animated[0], 0);
  EXPECT_EQ(Slots().listIndex[0], 0);
}

TEST_F(TextureLookup, OneFileUnderALongerNameKeepsTheTextureName) {
  dir_.Write("door01.bmp", Solid(16, 8, 10, 20, 30));
  EXPECT_EQ(AddTexture("door"), 1);
  ASSERT_EQ(TextureList().GetCount(), 1);
  EXPECT_STREQ(Still(0).name, "door");
  // The low byte is half the width and the high byte half the height: 16 / 2 = 0x08 and 8 / 2 =
  // 0x04.
  EXPECT_EQ(Still(0).sizeCode, 0x0408);
  EXPECT_EQ(PixelsOf(Still(0)), SolidPixels(16, 8, 10, 20, 30));
}

TEST_F(TextureLookup, MatchingIgnoresCase) {
  dir_.Write("DOOR.BMP", Solid(8, 8, 1, 1, 1));
  EXPECT_EQ(AddTexture("door"), 1);
  EXPECT_EQ(Still(0).sizeCode, 0x0404);
}

// "door" matches both files and becomes an animation of two frames, while "door2" matches only its
// own file and stays still. Both slots hold index 0 because each list counts for itself.
TEST_F(TextureLookup, NamesThatBeginAlike) {
  dir_.Write("door.bmp", Solid(8, 8, 1, 1, 1));
  dir_.Write("door2.bmp", Solid(8, 8, 2, 2, 2));
  EXPECT_EQ(AddTexture("door"), 1);
  EXPECT_EQ(AddTexture("door2"), 1);
  ASSERT_EQ(AnimTextureList().GetCount(), 1);
  ASSERT_EQ(TextureList().GetCount(), 1);
  EXPECT_EQ(Animated(0).frameCount, 2);
  EXPECT_STREQ(Still(0).name, "door2");
  EXPECT_EQ(Slots().animated[0], 1);
  EXPECT_EQ(Slots().listIndex[0], 0);
  EXPECT_EQ(Slots().animated[1], 0);
  EXPECT_EQ(Slots().listIndex[1], 0);
}

// The files are written in the order 3, 1, 2, so frames that come out as 1, 2, 3 do not follow the
// order of creation. Unlike the record itself, each frame is named after its file.
TEST_F(TextureLookup, ThreeFramesInSearchOrderCarryFrameZerosSizeCode) {
  dir_.Write("fan3.bmp", Solid(8, 8, 3, 3, 3));
  dir_.Write("fan1.bmp", Solid(32, 32, 1, 1, 1));
  dir_.Write("fan2.bmp", Solid(64, 16, 2, 2, 2));
  EXPECT_EQ(AddTexture("fan"), 1);
  ASSERT_EQ(AnimTextureList().GetCount(), 1);
  const AnimTextureRecord& a = Animated(0);
  EXPECT_EQ(a.headerValue, 100);
  EXPECT_STREQ(a.name, "fan");
  ASSERT_EQ(a.frameCount, 3);
  const char* names[] = {"fan1.bmp", "fan2.bmp", "fan3.bmp"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(a.frames[k].name, names[k]);
    // Frame 0 is 32 x 32, so the 64 x 16 and 8 x 8 files are fitted to that size and carry the
    // same code. Their single colours keep the expected pixels simple.
    EXPECT_EQ(a.frames[k].sizeCode, 0x1010);
    EXPECT_EQ(a.frames[k].reserved, 0);
    // Each buffer holds exactly what the code announces: later frames are
    // fitted to frame 0's size.
    EXPECT_EQ(PixelsOf(a.frames[k]), SolidPixels(32, 32, static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k + 1),
                                                 static_cast<uint8_t>(k + 1)));
  }
}

TEST_F(TextureLookup, UnreadableFirstFrameGivesEveryFramePlaceholderSize) {
  // A signature with no header behind it: the search finds the file, but no image can be read from
  // it.
  dir_.Write("lamp1.bmp", Bytes{'B', 'M'});
  dir_.Write("lamp2.bmp", Solid(128, 128, 9, 9, 9));
  EXPECT_EQ(AddTexture("lamp"), 1);
  const AnimTextureRecord& a = Animated(0);
  ASSERT_EQ(a.frameCount, 2);
  EXPECT_EQ(a.frames[0].sizeCode, 0x2020);
  EXPECT_EQ(a.frames[1].sizeCode, 0x2020);
  EXPECT_EQ(PixelsOf(a.frames[0]), Bytes(12288, 0xFF));
  // The 128 x 128 file is brought down to the placeholder's 64 x 64, since frame 0 sets the size
  // even when it is a placeholder.
  EXPECT_EQ(PixelsOf(a.frames[1]), SolidPixels(64, 64, 9, 9, 9));
}

// The result tells whether the search matched something, not whether pixels could be read: here it
// is 1 although the record is a placeholder.
TEST_F(TextureLookup, ADirectoryAsOnlyMatchGivesThePlaceholderAndCountsAsFound) {
  std::string sub = dir_.File("grate.bmp");
  ASSERT_TRUE(MakeDirectory(sub));
  EXPECT_EQ(AddTexture("grate"), 1);
  ASSERT_EQ(TextureList().GetCount(), 1);
  EXPECT_EQ(Still(0).sizeCode, 0x2020);
  EXPECT_EQ(PixelsOf(Still(0)), Bytes(12288, 0xFF));
}

TEST_F(TextureLookup, SlotsOfStillAnimatedAndMissingNames) {
  dir_.Write("one.bmp", Solid(8, 8, 1, 1, 1));
  dir_.Write("threea.bmp", Solid(8, 8, 1, 1, 1));
  dir_.Write("threeb.bmp", Solid(8, 8, 1, 1, 1));
  dir_.Write("threec.bmp", Solid(8, 8, 1, 1, 1));
  EXPECT_EQ(AddTexture("one"), 1);
  EXPECT_EQ(AddTexture("three"), 1);
  EXPECT_EQ(AddTexture("none"), 0);
  ASSERT_EQ(Slots().slotCount, 3);
  TextureSlot s;
  ASSERT_TRUE(GetSlot(0, &s));
  EXPECT_EQ(s.animated, 0);
  EXPECT_EQ(s.listIndex, 0);
  ASSERT_TRUE(GetSlot(1, &s));
  EXPECT_EQ(s.animated, 1);
  EXPECT_EQ(s.listIndex, 0);
  ASSERT_TRUE(GetSlot(2, &s));
  EXPECT_EQ(s.animated, 0);
  // The placeholder joins the still list behind "one", so its index is 1 although its slot number
  // is 2.
  EXPECT_EQ(s.listIndex, 1);
  EXPECT_FALSE(GetSlot(3, &s));
}

// Names that would search outside the current directory, or cannot be
// searched, behave as names without a file.
class UnsearchableName : public testing::TestWithParam<std::string> {};

TEST_P(UnsearchableName, GivesThePlaceholder) {
  TempDir dir;
  // The current directory lies one level below outside.bmp, so "../outside" would find a real file
  // if the name were searched as it stands.
  MakeDirectory(dir.File("inner"));
  dir.Write("outside.bmp", Solid(8, 8, 1, 1, 1));
  dir.Write(std::string(100, 'x') + ".bmp", Solid(8, 8, 1, 1, 1));
  CurrentDirScope cd(dir.File("inner"));
  ImportListsScope lists;
  ResetSlots();
  EXPECT_EQ(AddTexture(GetParam().c_str()), 0);
  ASSERT_EQ(TextureList().GetCount(), 1);
  const TextureRecord* t = static_cast<const TextureRecord*>(TextureList().GetItem(0));
  EXPECT_EQ(t->sizeCode, 0x2020);
  // The refused name is still stored as given, cut only where the field would have no room for its
  // terminator.
  EXPECT_EQ(std::string(t->name), GetParam().substr(0, 511));
}

INSTANTIATE_TEST_SUITE_P(Names, UnsearchableName,
                         testing::Values("../outside", "..\\outside", "C:outside", "/tmp/outside",
                                         std::string(95, 'x')));

// A whole import through the exports: a still, an animated and a missing
// texture, and the bytes the host receives in every list.
TEST(TexturedImport, HostReceivesTexturesAndTheirCoordinates) {
  TempDir dir;
  dir.Write("still.bmp", Solid(8, 8, 10, 20, 30));
  dir.Write("anim1.bmp", Solid(16, 16, 1, 2, 3));
  dir.Write("anim2.bmp", Solid(16, 16, 4, 5, 6));
  BytecodeBuilder code;
  const int32_t one = kFixedOne;
  code.Points({{0, 0, 0}, {one, 0, 0}, {one, one, 0}, {0, one, 0}});
  // Four corners become two triangles, faces 0 and 1, which share the first corner.
  code.TexturedPolygon(0, {0, 1, 2, 3}, {{0, 0}, {one, 0}, {one, one}, {0, one}});
  code.TexturedPolygon(1, {0, 1, 2}, {{0, 0}, {one / 2, 0}, {one / 2, one / 2}});
  // These corners sit on the rounding limits: 512 gives texel 1 and 511 gives 0, 65024 gives 64
  // and 65023 gives 63, and -16384 wraps to 48.
  code.TexturedPolygon(2, {0, 2, 3}, {{512, 511}, {65024, 65023}, {-16384, 98304}});
  code.FlatPolygon(0x7FFF, {0, 1, 2});
  code.TexturedPolygon(7, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}});  // no such texture
  code.End();
  dir.Write("m.pof", PofBuilder(8).Textures({"still", "anim", "missing"}).Bytecode(code.code).file);
  CurrentDirScope cd(dir.Path());
  ImportOutcome outcome = RunHostImport(LinkedPlugin(), "m.pof");
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(CheckImportInvariants(outcome), "");

  const Delivery* texCoords = FindDelivery(outcome, kTexCoordsMessage);
  // Six faces arrive but only four coordinate records: the flat face and the one with texture
  // number 7 have none.
  ASSERT_EQ(texCoords->count, 4);
  // Each row is animated, listIndex, faceIndex, then u and v of corners A, B and C. The byte
  // comparison below also holds the records to this field order without padding.
  const int32_t expected[4][9] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0},  // 1.0 wraps to 0
      {1, 0, 2, 0, 0, 32, 0, 32, 32}, {0, 1, 3, 1, 0, 64, 63, 48, 32}};
  ASSERT_EQ(texCoords->bytes.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(texCoords->bytes.data(), expected, sizeof expected), 0);

  const Delivery* faces = FindDelivery(outcome, kFacesMessage);
  ASSERT_EQ(faces->count, 6);

  const Delivery* textures = FindDelivery(outcome, kTexturesMessage);
  // The still list holds "still" and the placeholder for "missing"; "anim" went to the other list.
  ASSERT_EQ(textures->count, 2);
  TextureRecord still, missing;
  std::memcpy(&still, textures->bytes.data(), sizeof still);
  std::memcpy(&missing, textures->bytes.data() + sizeof still, sizeof missing);
  EXPECT_STREQ(still.name, "still");
  EXPECT_EQ(still.sizeCode, 0x0404);
  // Pixels are indexed by record and then by frame.
  EXPECT_EQ(textures->pixels[0][0], SolidPixels(8, 8, 10, 20, 30));
  EXPECT_STREQ(missing.name, "missing");
  EXPECT_EQ(missing.sizeCode, 0x2020);
  EXPECT_EQ(textures->pixels[1][0], Bytes(12288, 0xFF));

  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  ASSERT_EQ(animated->count, 1);
  AnimTextureRecord anim;
  std::memcpy(&anim, animated->bytes.data(), sizeof anim);
  EXPECT_EQ(anim.headerValue, 100);
  EXPECT_STREQ(anim.name, "anim");
  EXPECT_EQ(anim.frameCount, 2);
  EXPECT_EQ(animated->pixels[0][0], SolidPixels(16, 16, 1, 2, 3));
  EXPECT_EQ(animated->pixels[0][1], SolidPixels(16, 16, 4, 5, 6));
  EXPECT_STREQ(anim.frames[1].name, "anim2.bmp");
}

}  // namespace
