// Pictures of what the host received: orientation and texture mapping
// proven at known pixels, culling, the z-buffer, perspective-correct
// texturing, light, and the model fitted to the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "poftool/export/png.h"
#include "poftool/export/tinygltf.h"
#include "poftool/render/rasteriser.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::FlatPlate;
using fixtures::FrontSquare;
using fixtures::kOne;
using fixtures::TexturedPlate;

Picture Render(const Scene& scene, int32_t size, float yaw, float pitch) {
  ViewAngles view;
  view.yawDegrees = yaw;
  view.pitchDegrees = pitch;
  Picture picture;
  std::string error;
  EXPECT_TRUE(RenderScene(scene, size, view, picture, error)) << error;
  return picture;
}

const uint8_t* PixelAt(const Picture& p, int32_t x, int32_t y) {
  return &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
}

struct Box {
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool Empty() const { return x1 < x0; }
  int32_t Width() const { return x1 - x0 + 1; }
  int32_t Height() const { return y1 - y0 + 1; }
};

// The pixels something was drawn on, wholly or in part.
Box DrawnBox(const Picture& p) {
  Box box;
  bool any = false;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      if (PixelAt(p, x, y)[3] == 0) continue;
      if (!any) {
        box.x0 = box.x1 = x;
        box.y0 = box.y1 = y;
      }
      any = true;
      box.x0 = std::min(box.x0, x);
      box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y);
      box.y1 = std::max(box.y1, y);
    }
  return box;
}

bool IsRed(const uint8_t* p) { return p[3] == 255 && p[0] > 120 && p[1] < 40 && p[2] < 40; }
bool IsGreen(const uint8_t* p) { return p[3] == 255 && p[1] > 120 && p[0] < 40 && p[2] < 40; }
bool IsWhite(const uint8_t* p) { return p[3] == 255 && p[0] > 120 && p[1] > 120 && p[2] > 120; }

// ---- The letter, read through the PNG that render writes ----

TEST(Rasteriser, LetterPlateShowsTheLetterUprightAndUnmirroredFromTheFront) {
  Picture rendered = Render(fixtures::LetterScene(), 160, 0.0f, 0.0f);
  std::vector<uint8_t> png = EncodePng(rendered.rgba.data(), rendered.width, rendered.height, 4);
  int w = 0, h = 0, channels = 0;
  unsigned char* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
  ASSERT_TRUE(decoded);
  Picture picture;
  picture.width = w;
  picture.height = h;
  picture.rgba.assign(decoded, decoded + w * h * 4);
  stbi_image_free(decoded);
  ASSERT_EQ(picture.rgba, rendered.rgba);

  // Seen square on, the plate is a square; each texel's centre shows it.
  Box box = DrawnBox(picture);
  ASSERT_FALSE(box.Empty());
  EXPECT_NEAR(box.Width(), box.Height(), 1);
  for (int32_t ty = 0; ty < 16; ++ty)
    for (int32_t tx = 0; tx < 16; ++tx) {
      int32_t x = box.x0 + static_cast<int32_t>((tx + 0.5f) / 16.0f * static_cast<float>(box.Width()));
      int32_t y = box.y0 + static_cast<int32_t>((ty + 0.5f) / 16.0f * static_cast<float>(box.Height()));
      const uint8_t* p = PixelAt(picture, x, y);
      if (fixtures::LetterTexel(tx, ty))
        EXPECT_TRUE(IsRed(p)) << "texel " << tx << "," << ty << " at pixel " << x << "," << y;
      else
        EXPECT_TRUE(IsWhite(p)) << "texel " << tx << "," << ty << " at pixel " << x << "," << y;
    }
}

// ---- Texture positions across texture cells ----

// A plate twice as wide as high whose file u runs over two texture widths
// (from `u0`, and v over one from `v0`): drawn from the file's u,v the
// letter stands twice side by side, the texture repeated at every texel;
// drawn from the host's texels, each corner wrapped on its own, it does not.
struct RepeatCase {
  const char* name;
  int32_t u0, v0;  // 16.16
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RasteriserRepeat : public testing::TestWithParam<RepeatCase> {};

// Texels of the two letters the picture shows otherwise.
int32_t WrongTexels(const Picture& picture) {
  Box box = DrawnBox(picture);
  if (box.Empty()) return 2 * 16 * 16;
  int32_t wrong = 0;
  for (int32_t copy = 0; copy < 2; ++copy)
    for (int32_t ty = 0; ty < 16; ++ty)
      for (int32_t tx = 0; tx < 16; ++tx) {
        int32_t x = box.x0 + static_cast<int32_t>((copy * 16 + tx + 0.5f) / 32.0f * static_cast<float>(box.Width()));
        int32_t y = box.y0 + static_cast<int32_t>((ty + 0.5f) / 16.0f * static_cast<float>(box.Height()));
        const uint8_t* p = PixelAt(picture, x, y);
        wrong += (fixtures::LetterTexel(tx, ty) ? IsRed(p) : IsWhite(p)) ? 0 : 1;
      }
  return wrong;
}

TEST_P(RasteriserRepeat, APlateOverTwoTextureCellsShowsTheTextureTwice) {
  const RepeatCase& c = GetParam();
  const std::vector<fixtures::P> corners = {{2 * kOne, kOne, 0}, {-2 * kOne, kOne, 0}, {-2 * kOne, -kOne, 0},
                                            {2 * kOne, -kOne, 0}};
  const Bytes model = fixtures::LetterPlateAt(
      corners, {{c.u0, c.v0}, {c.u0 + 2 * kOne, c.v0}, {c.u0 + 2 * kOne, c.v0 + kOne}, {c.u0, c.v0 + kOne}});
  const std::vector<SampleFile> files = {{"letterf.bmp", fixtures::LetterBitmap()}};
  Scene file = fixtures::FileTexCoordsSceneOf(model, files);
  ASSERT_EQ(file.texCoords, kFileTexCoords);
  Picture picture = Render(file, 256, 0.0f, 0.0f);
  Box box = DrawnBox(picture);
  EXPECT_NEAR(box.Width(), 2 * box.Height(), 2);
  EXPECT_EQ(WrongTexels(picture), 0);
  EXPECT_GT(WrongTexels(Render(fixtures::SceneOf(model, files), 256, 0.0f, 0.0f)), 32) << "the host's view smears it";
}

INSTANTIATE_TEST_SUITE_P(Cases, RasteriserRepeat,
                         testing::Values(RepeatCase{"from_0", 0, 0}, RepeatCase{"from_minus_1", -kOne, 0},
                                         RepeatCase{"from_3_and_v_from_minus_2", 3 * kOne, -2 * kOne}),
                         [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// ---- Holes ----

// A grille in front of a green plate: through its window the plate shows,
// unless the scene was built opaque, when the window shows the colour the
// host received there (magenta).
class RasteriserHoles : public testing::TestWithParam<bool> {};

TEST_P(RasteriserHoles, NothingIsDrawnWhereATexelIsTransparent) {
  const bool masked = GetParam();
  Bytes model = fixtures::PlatesModel({TexturedPlate(FrontSquare(kOne, kOne / 4), 0),
                                       FlatPlate(FrontSquare(kOne, 0), 0x03E0)},
                                      {"grille"});
  std::vector<SampleFile> files = {{"grille.bmp", fixtures::GrilleBitmap(16, fixtures::CentreWindow)}};
  Scene scene = masked ? fixtures::MaskedSceneOf(model, files) : fixtures::SceneOf(model, files);
  Picture picture = Render(scene, 128, 0.0f, 0.0f);
  Box box = DrawnBox(picture);
  ASSERT_FALSE(box.Empty());
  const uint8_t* centre = PixelAt(picture, box.x0 + box.Width() / 2, box.y0 + box.Height() / 2);
  if (masked) {
    EXPECT_TRUE(IsGreen(centre)) << "the plate behind, seen through the window";
  } else {
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0], 120);
    EXPECT_LT(centre[1], 40);
    EXPECT_GT(centre[2], 120);
  }
  EXPECT_TRUE(IsWhite(PixelAt(picture, box.x0 + box.Width() / 8, box.y0 + box.Height() / 2))) << "the grille's bar";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasteriserHoles, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "masked" : "opaque");
                         });

// ---- Back faces ----

struct CullCase {
  const char* name;
  float yaw, pitch;
  bool visible;
};
void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }

class RasteriserCulling : public testing::TestWithParam<CullCase> {};

TEST_P(RasteriserCulling, ShowsAPlateOnlyFromItsFront) {
  Picture picture = Render(fixtures::LetterScene(), 64, GetParam().yaw, GetParam().pitch);
  EXPECT_EQ(!DrawnBox(picture).Empty(), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Cases, RasteriserCulling,
                         testing::Values(CullCase{"front", 0, 0, true}, CullCase{"behind", 180, 0, false},
                                         CullCase{"front_left", 60, 0, true}, CullCase{"back_left", 120, 0, false},
                                         CullCase{"front_right", -60, 0, true}, CullCase{"back_right", -120, 0, false},
                                         CullCase{"from_above_in_front", 0, 80, true},
                                         CullCase{"from_below_in_front", 0, -80, true},
                                         CullCase{"from_above_behind", 180, 80, false}),
                         [](const testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

// ---- Depth ----

class RasteriserDepth : public testing::TestWithParam<bool> {};

TEST_P(RasteriserDepth, NearerPlateHidesTheFartherWhateverTheOrder) {
  fixtures::Plate farGreen = FlatPlate(FrontSquare(kOne, 0), 0x03E0);
  fixtures::Plate nearRed = FlatPlate(FrontSquare(kOne / 2, kOne / 2), 0x7C00);
  std::vector<fixtures::Plate> plates = GetParam() ? std::vector<fixtures::Plate>{farGreen, nearRed}
                                                   : std::vector<fixtures::Plate>{nearRed, farGreen};
  Picture picture = Render(fixtures::SceneOf(fixtures::PlatesModel(plates, {})), 128, 0.0f, 0.0f);
  Box box = DrawnBox(picture);
  ASSERT_FALSE(box.Empty());
  EXPECT_TRUE(IsRed(PixelAt(picture, box.x0 + box.Width() / 2, box.y0 + box.Height() / 2)));
  EXPECT_TRUE(IsGreen(PixelAt(picture, box.x0 + 3, box.y0 + 3)));
  EXPECT_TRUE(IsGreen(PixelAt(picture, box.x1 - 3, box.y1 - 3)));
}

INSTANTIATE_TEST_SUITE_P(Orders, RasteriserDepth, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "far_drawn_first" : "near_drawn_first");
                         });

// ---- Texturing follows the perspective ----

TEST(Rasteriser, NearerHalfOfAPlateLooksWiderThanTheFartherHalf) {
  // Red on the left half of the texture, green on the right.
  Bytes pixels;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      pixels.push_back(0);
      pixels.push_back(x < 8 ? 0 : 255);
      pixels.push_back(x < 8 ? 255 : 0);
    }
  Scene scene = fixtures::SceneOf(fixtures::PlatesModel({TexturedPlate(FrontSquare(kOne), 0)}, {"halves"}),
                                  {{"halves.bmp", MakeBmp24(16, 16, pixels)}});
  // Turned toward the viewer's right, where the texture's right half is.
  Picture picture = Render(scene, 256, 50.0f, 0.0f);
  Box box = DrawnBox(picture);
  ASSERT_FALSE(box.Empty());
  int32_t red = 0, green = 0;
  int32_t y = box.y0 + box.Height() / 2;
  for (int32_t x = box.x0; x <= box.x1; ++x) {
    const uint8_t* p = PixelAt(picture, x, y);
    red += IsRed(p) ? 1 : 0;
    green += IsGreen(p) ? 1 : 0;
  }
  ASSERT_GT(red, 10);
  // An affine mapping would split the plate into equal halves on screen.
  EXPECT_GT(static_cast<float>(green), 1.2f * static_cast<float>(red)) << "red " << red << ", green " << green;
}

// ---- Light ----

TEST(Rasteriser, FlatColourKeepsItsHueUnderTheLight) {
  Picture picture = Render(fixtures::SceneOf(fixtures::PlatesModel({FlatPlate(FrontSquare(kOne), 0x7C00)}, {})), 64,
                           0.0f, 0.0f);
  const uint8_t* p = PixelAt(picture, 32, 32);
  EXPECT_EQ(p[3], 255);
  EXPECT_GE(p[0], static_cast<int>(0.35f * 248));
  EXPECT_LE(p[0], 248);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
}

TEST(Rasteriser, FacesTowardTheLightAreBrighter) {
  // A box's front (toward the viewer) and its side to the viewer's right,
  // both seen from the front right; the light comes from the viewer's left.
  BytecodeBuilder code;
  code.Points({{kOne, kOne, kOne}, {-kOne, kOne, kOne}, {-kOne, -kOne, kOne}, {kOne, -kOne, kOne},
               {-kOne, kOne, -kOne}, {-kOne, -kOne, -kOne}});
  code.FlatPolygon(0x7FFF, {0, 1, 2, 3});  // front
  code.FlatPolygon(0x7FFF, {1, 4, 5, 2});  // the game's -x side: the viewer's right
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file);
  Picture picture = Render(scene, 128, 45.0f, 0.0f);
  Box box = DrawnBox(picture);
  ASSERT_FALSE(box.Empty());
  int32_t y = box.y0 + box.Height() / 2;
  const uint8_t* front = PixelAt(picture, box.x0 + box.Width() / 4, y);
  const uint8_t* side = PixelAt(picture, box.x0 + 3 * box.Width() / 4, y);
  ASSERT_EQ(front[3], 255);
  ASSERT_EQ(side[3], 255);
  EXPECT_GT(front[0], side[0] + 20);
}

// ---- The frame ----

struct FitCase {
  const char* name;
  float yaw, pitch;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class RasteriserFit : public testing::TestWithParam<FitCase> {};

TEST_P(RasteriserFit, ModelFillsTheFrameLessItsMargin) {
  // A long shape: two plates at different depths and heights facing the
  // front, and one facing up.
  Bytes model = fixtures::PlatesModel({FlatPlate(FrontSquare(kOne, 0, 3 * kOne, 0), 0x7C00),
                                       FlatPlate(FrontSquare(kOne / 2, -4 * kOne, -2 * kOne, kOne), 0x03E0),
                                       FlatPlate({{-kOne, 2 * kOne, -kOne}, {-kOne, 2 * kOne, kOne},
                                                  {kOne, 2 * kOne, kOne}, {kOne, 2 * kOne, -kOne}},
                                                 0x001F)},
                                      {});
  const int32_t size = 200;
  Picture picture = Render(fixtures::SceneOf(model), size, GetParam().yaw, GetParam().pitch);
  Box box = DrawnBox(picture);
  ASSERT_FALSE(box.Empty());
  EXPECT_GT(box.x0, 0);
  EXPECT_GT(box.y0, 0);
  EXPECT_LT(box.x1, size - 1);
  EXPECT_LT(box.y1, size - 1);
  EXPECT_GE(std::max(box.Width(), box.Height()), size * 8 / 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, RasteriserFit,
                         testing::Values(FitCase{"front", 0, 0}, FitCase{"default", kDefaultYawDegrees, kDefaultPitchDegrees},
                                         FitCase{"left", 80, 10}, FitCase{"high", 20, 70},
                                         FitCase{"below", -30, -60}),
                         [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(Rasteriser, AModelWithoutFacesIsATransparentPicture) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}});
  code.End();
  Picture picture = Render(fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file), 32, 0.0f, 0.0f);
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.height, 32);
  EXPECT_EQ(picture.rgba, std::vector<uint8_t>(32 * 32 * 4, 0));
}

class RasteriserSizes : public testing::TestWithParam<int32_t> {};

TEST_P(RasteriserSizes, RefusesSizesOutsideTheRange) {
  Picture picture;
  std::string error;
  EXPECT_FALSE(RenderScene(fixtures::LetterScene(), GetParam(), ViewAngles(), picture, error));
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
  EXPECT_TRUE(picture.rgba.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RasteriserSizes, testing::Values(-1, 0, kMinPictureSize - 1, kMaxPictureSize + 1));

}  // namespace
