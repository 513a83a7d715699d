// The game's transparent colour in what poftool makes of an import: which
// texels of an 8-bit bitmap hold index 255, that mask fitted to the size
// the host received, and every image of a scene given the alpha of the
// bitmap the plug-in read for it, its colours untouched.
#include <gtest/gtest.h>

#include "poftool/texture_alpha.h"
#include "testing/bmp_builder.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::kOne;

// Masks drawn as rows of text, top row first: '#' transparent, '.' not.
std::vector<std::string> Rows(const std::vector<uint8_t>& cells, int32_t width, int32_t height, uint8_t marked) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < height; ++y) {
    std::string row;
    for (int32_t x = 0; x < width; ++x)
      row += cells[static_cast<size_t>(y * width + x)] == marked ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TexelMask MaskOf(const std::vector<std::string>& rows) {
  TexelMask m;
  m.height = static_cast<int32_t>(rows.size());
  m.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  for (const std::string& r : rows)
    for (char c : r) m.transparent.push_back(c == '#' ? 1 : 0);
  return m;
}

// An 8-bit bitmap whose '#' texels hold index 255, '+' index 254 and the
// others index 7.
Bytes IndexedBitmap(const std::vector<std::string>& rows, int32_t bits = 8) {
  BmpBuilder b(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), bits);
  b.GreyPalette();
  std::vector<Bytes> picture;
  for (const std::string& r : rows) {
    Bytes row;
    for (char c : r) row.push_back(c == '#' ? 255 : c == '+' ? 254 : 7);
    picture.push_back(row);
  }
  return b.Picture(picture).Build();
}

// ---- Reading the transparent texels ----

struct ReadCase {
  const char* name;
  Bytes file;
  bool read;
  std::vector<std::string> mask;  // when read
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class TransparentTexels : public testing::TestWithParam<ReadCase> {};

TEST_P(TransparentTexels, AreTheTexelsOfIndex255) {
  TexelMask mask;
  ASSERT_EQ(ReadTransparentTexels(GetParam().file.data(), static_cast<uint32_t>(GetParam().file.size()), mask),
            GetParam().read);
  if (!GetParam().read) return;
  EXPECT_EQ(Rows(mask.transparent, mask.width, mask.height, 1), GetParam().mask);
}

Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

Bytes WithField32(Bytes b, size_t at, int32_t value) {
  SetI32At(b, at, value);
  return b;
}

const std::vector<std::string> kFive = {"#...#", ".+#..", "##..."};
// 54 header bytes, 1024 of palette, then rows of 8 bytes, bottom row first.
const size_t kFiveRows = 54 + 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentTexels,
    testing::Values(
        // Rows of five indices padded to eight, stored bottom row first; 254 is no hole.
        ReadCase{"eight_bit_rows_bottom_up", IndexedBitmap(kFive), true, {"#...#", "..#..", "##..."}},
        ReadCase{"index_254_is_drawn", IndexedBitmap({"++", "+#"}), true, {"..", ".#"}},
        ReadCase{"twenty_four_bit_has_no_index", MakeBmp24(2, 2, Bytes(12, 255)), false, {}},
        ReadCase{"four_bit_has_no_index_255", IndexedBitmap({"#.", ".#"}, 4), false, {}},
        ReadCase{"top_down_is_refused", WithField32(IndexedBitmap(kFive), 22, -3), false, {}},
        ReadCase{"no_width", WithField32(IndexedBitmap(kFive), 18, 0), false, {}},
        ReadCase{"sides_past_what_the_plugin_reads", WithField32(WithField32(IndexedBitmap(kFive), 18, 40000), 22, 40000),
                 false, {}},
        // The bottom row and two texels of the middle one are in the file.
        ReadCase{"cut_in_a_row", Cut(IndexedBitmap(kFive), kFiveRows + 8 + 2), true, {".....", ".....", "##..."}},
        ReadCase{"rows_past_the_end", WithField32(IndexedBitmap(kFive), 10, 100000), true, {".....", ".....", "....."}},
        ReadCase{"shorter_than_its_headers", Cut(IndexedBitmap(kFive), 53), false, {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// ---- The size the host received ----

class FittedSides : public testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(FittedSides, AreThePluginsPowersOfTwo) { EXPECT_EQ(FittedSide(GetParam().first), GetParam().second); }

INSTANTIATE_TEST_SUITE_P(Cases, FittedSides,
                         testing::Values(std::make_pair(-5, 8), std::make_pair(0, 8), std::make_pair(1, 8),
                                         std::make_pair(8, 8), std::make_pair(9, 16), std::make_pair(64, 64),
                                         std::make_pair(65, 128), std::make_pair(129, 256), std::make_pair(256, 256),
                                         std::make_pair(1000, 256)));

// ---- The mask at that size ----

struct FitCase {
  const char* name;
  std::vector<std::string> mask;
  int32_t width, height;
  std::vector<std::string> expected;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FittedMasks : public testing::TestWithParam<FitCase> {};

TEST_P(FittedMasks, HoleWhereMoreThanHalfATexelIsTransparent) {
  const FitCase& c = GetParam();
  std::vector<uint8_t> alpha = FitTexelMask(MaskOf(c.mask), c.width, c.height);
  ASSERT_EQ(alpha.size(), static_cast<size_t>(c.width * c.height));
  for (uint8_t a : alpha) EXPECT_TRUE(a == 0 || a == 255);
  EXPECT_EQ(Rows(alpha, c.width, c.height, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittedMasks,
    testing::Values(
        FitCase{"same_size_texel_for_texel", {"#..", ".#.", "..#"}, 3, 3, {"#..", ".#.", "..#"}},
        FitCase{"two_to_eight_fills_blocks", {"#.", ".#"}, 8, 4, {"####....", "####....", "....####", "....####"}},
        // Borders at 8/3 and 16/3: the texels they cut are mostly opaque.
        FitCase{"three_to_eight", {".#."}, 8, 1, {"...##..."}},
        FitCase{"shrink_by_majority", {"##.#.."}, 3, 1, {"#.."}},
        FitCase{"exactly_half_stays_opaque", {"#.", "#."}, 1, 1, {"."}},
        FitCase{"three_quarters_is_a_hole", {"##", "#."}, 1, 1, {"#"}},
        FitCase{"no_mask_is_opaque", {}, 2, 2, {"..", ".."}}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// ---- A scene's images ----

Bytes PlatesOf(const std::vector<std::string>& textures) {
  std::vector<fixtures::Plate> plates;
  for (size_t i = 0; i < textures.size(); ++i)
    plates.push_back(fixtures::TexturedPlate(fixtures::FrontSquare(kOne, static_cast<int32_t>(i) * kOne), static_cast<int32_t>(i)));
  return fixtures::PlatesModel(plates, textures);
}

const SceneImage* ImageNamed(const Scene& scene, const std::string& name) {
  for (const SceneImage& image : scene.images)
    if (image.name == name) return &image;
  ADD_FAILURE() << "no image " << name;
  return nullptr;
}

TEST(SceneTransparency, EachImageTakesTheHolesOfItsOwnBitmap) {
  using fixtures::GrilleBitmap;
  const std::vector<SampleFile> files = {
      {"grille.bmp", GrilleBitmap(16, fixtures::CentreWindow)},
      {"plain.bmp", fixtures::SolidBitmap(0, 255, 0, 16)},           // 24-bit: no palette index
      {"anim#00.bmp", GrilleBitmap(8, fixtures::CentreWindow)},
      {"anim#01.bmp", IndexedBitmap({"........", "........", "........", "........", "........", "........",
                                     "........", "........"})},      // a frame without holes
      {"anim#02.bmp", GrilleBitmap(8, fixtures::LeftHalfWindow)},
      {"small.bmp", GrilleBitmap(12, fixtures::LeftHalfWindow)}};    // fitted to 16
  const Bytes model = PlatesOf({"grille", "plain", "anim", "small", "nothere"});
  Scene opaque = fixtures::SceneOf(model, files);
  Scene scene = fixtures::MaskedSceneOf(model, files);
  ASSERT_EQ(scene.images.size(), opaque.images.size());
  for (size_t i = 0; i < scene.images.size(); ++i)
    EXPECT_EQ(scene.images[i].rgb, opaque.images[i].rgb) << "the colours stay what the host received: " << i;

  const SceneImage* grille = ImageNamed(scene, "grille");
  ASSERT_TRUE(grille);
  ASSERT_EQ(grille->alpha.size(), 16u * 16u);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      EXPECT_EQ(grille->alpha[static_cast<size_t>(y * 16 + x)], fixtures::CentreWindow(x, y, 16) ? 0 : 255)
          << x << "," << y << (y == 0 ? " (index 254 is drawn)" : "");

  EXPECT_TRUE(ImageNamed(scene, "plain")->alpha.empty()) << "a 24-bit bitmap is opaque";
  EXPECT_TRUE(ImageNamed(scene, "nothere")->alpha.empty()) << "the placeholder is opaque";
  EXPECT_TRUE(ImageNamed(scene, "anim#01")->alpha.empty()) << "a frame without holes stays opaque";
  const SceneImage* first = ImageNamed(scene, "anim#00");
  const SceneImage* third = ImageNamed(scene, "anim#02");
  ASSERT_TRUE(first && third);
  ASSERT_EQ(first->alpha.size(), 64u);
  ASSERT_EQ(third->alpha.size(), 64u);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(first->alpha[static_cast<size_t>(y * 8 + x)], fixtures::CentreWindow(x, y, 8) ? 0 : 255) << x << "," << y;
      EXPECT_EQ(third->alpha[static_cast<size_t>(y * 8 + x)], x < 4 ? 0 : 255) << x << "," << y;
    }
  // 12 texels fitted to 16: the left six become the left eight.
  const SceneImage* small = ImageNamed(scene, "small");
  ASSERT_TRUE(small);
  ASSERT_EQ(small->width, 16);
  ASSERT_EQ(small->alpha.size(), 256u);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(small->alpha[static_cast<size_t>(y * 16 + x)], x < 8 ? 0 : 255);

  // The still textures' materials come first, then the animated one's.
  const SceneMaterial& anim = scene.materials[4];
  EXPECT_EQ(anim.name, "anim");
  EXPECT_TRUE(MaterialIsMasked(scene, anim)) << "holes in some of its frames";
  EXPECT_TRUE(MaterialIsMasked(scene, scene.materials[0]));
  EXPECT_FALSE(MaterialIsMasked(scene, scene.materials[1]));
  EXPECT_FALSE(MaterialIsMasked(opaque, opaque.materials[0])) << "without its bitmaps read, a scene is opaque";
}

// Bitmaps that are not what the host received give no holes: one that
// changed since the import, and a still texture's name that now finds a
// second file.
TEST(SceneTransparency, BitmapsThatChangedSinceTheImportLeaveItOpaque) {
  TempDir dir;
  dir.Write("grille.bmp", fixtures::GrilleBitmap(16, fixtures::CentreWindow));
  dir.Write("other.bmp", fixtures::GrilleBitmap(16, fixtures::CentreWindow));
  ImportOutcome outcome;
  {
    CurrentDirScope cd(dir.Path());
    outcome = ImportBytes(PlatesOf({"grille", "other"}));
  }
  Scene scene = BuildScene(outcome, kDefaultSceneScale);
  dir.Write("grille2.bmp", fixtures::GrilleBitmap(16, fixtures::CentreWindow));
  dir.Write("other.bmp", fixtures::GrilleBitmap(32, fixtures::CentreWindow));
  MaskTransparentTexels(scene, dir.Path());
  ASSERT_EQ(scene.images.size(), 2u);
  EXPECT_TRUE(scene.images[0].alpha.empty()) << "grille*.bmp now finds two files";
  EXPECT_TRUE(scene.images[1].alpha.empty()) << "other.bmp now fits to another size";
}

}  // namespace
