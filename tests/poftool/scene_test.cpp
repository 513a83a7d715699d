// The scene that poftool's writers and rasteriser draw on, built from what
// the host received: axes, winding, texture positions, materials, nodes.
#include <gtest/gtest.h>

#include <cmath>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::kOne;
typedef BytecodeBuilder::Point P;

Vec3 Minus(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 CrossOf(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The direction a triangle faces, counter-clockwise being its front.
Vec3 FrontOf(const Scene& scene, const SceneTriangle& t) {
  // Corner numbers index the scene's whole point list, not a list of the node's own. The three
  // corners must not lie on one line: the length would then be 0, the division would give NaN, and
  // EXPECT_NEAR on the result would fail.
  Vec3 p0 = scene.points[static_cast<size_t>(t.corners[0].point)];
  Vec3 p1 = scene.points[static_cast<size_t>(t.corners[1].point)];
  Vec3 p2 = scene.points[static_cast<size_t>(t.corners[2].point)];
  Vec3 n = CrossOf(Minus(p1, p0), Minus(p2, p0));
  float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return Vec3{n.x / length, n.y / length, n.z / length};
}

// The result refers into the scene, so the scene must outlive it. The function returns a value, so
// it cannot use a fatal ASSERT; it records a failure and hands back a zeroed triangle to let the
// caller run on.
const SceneTriangle& OnlyTriangle(const Scene& scene) {
  // Static because the caller receives a reference, which must stay valid after the return.
  static const SceneTriangle none = {};
  if (scene.nodes.size() != 1 || scene.nodes[0].primitives.size() != 1 ||
      scene.nodes[0].primitives[0].triangles.size() != 1) {
    ADD_FAILURE() << "expected one node with one triangle";
    return none;
  }
  return scene.nodes[0].primitives[0].triangles[0];
}

// ---- Axes and units ----

struct AxesCase {
  const char* name;
  P point;      // 16.16 in the file
  float scale;  // output units per model unit
  Vec3 expected;
};
// gtest finds this by the argument's namespace when it prints a parameter; without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const AxesCase& c, std::ostream* os) { *os << c.name; }

class SceneAxes : public testing::TestWithParam<AxesCase> {};

TEST_P(SceneAxes, PutsEachVertexInTheOutputAxes) {
  BytecodeBuilder code;
  code.Points({GetParam().point});
  code.End();
  // The empty list stands for the bitmap files; it is there so that the scale can be given as the
  // third argument.
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file, {}, GetParam().scale);
  // Fatal, since the lines below index the first point.
  ASSERT_EQ(scene.points.size(), 1u);
  EXPECT_FLOAT_EQ(scene.points[0].x, GetParam().expected.x);
  EXPECT_FLOAT_EQ(scene.points[0].y, GetParam().expected.y);
  EXPECT_FLOAT_EQ(scene.points[0].z, GetParam().expected.z);
  // EXPECT_FLOAT_EQ takes -0 and 0 as equal, so the sign bit needs its own check. Mirroring x by
  // plain negation would turn 0 into -0, and the case zero_is_plus_zero would then fail here.
  EXPECT_FALSE(std::signbit(scene.points[0].x) && scene.points[0].x == 0.0f) << "a mirrored 0 stays 0, not -0";
}

// At scale 1 a coordinate of kOne comes out as 50: kOne / 2 gives 25, with the sign turned on x,
// and -3 * kOne / 2 gives -75. At the default scale kOne comes out as 1. The case names become
// part of the test names, where gtest accepts only letters, digits and underscores, and each must
// be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneAxes,
    testing::Values(AxesCase{"right_becomes_minus_x", {kOne, 0, 0}, kDefaultSceneScale, {-1.0f, 0.0f, 0.0f}},
                    AxesCase{"up_stays_up", {0, 2 * kOne, 0}, kDefaultSceneScale, {0.0f, 2.0f, 0.0f}},
                    AxesCase{"forward_stays_toward_plus_z", {0, 0, 3 * kOne}, kDefaultSceneScale, {0.0f, 0.0f, 3.0f}},
                    AxesCase{"one_model_unit_a_unit", {kOne / 2, -3 * kOne / 2, 2 * kOne}, 1.0f, {-25.0f, -75.0f, 100.0f}},
                    AxesCase{"scale_two", {-kOne, kOne, -kOne}, 2.0f, {100.0f, 100.0f, -100.0f}},
                    AxesCase{"zero_is_plus_zero", {0, kOne, 0}, kDefaultSceneScale, {0.0f, 1.0f, 0.0f}}),
    [](const testing::TestParamInfo<AxesCase>& info) { return std::string(info.param.name); });

// ---- Winding: a face's front stays where the game shows it ----

struct FacingCase {
  const char* name;
  P a, b;         // game axes: the face is 0, a, a + b, so that a x b points to its front
  Vec3 expected;  // where the front points in the output axes
};
void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

class SceneWinding : public testing::TestWithParam<FacingCase> {};

TEST_P(SceneWinding, FrontFacesTurnCounterClockwise) {
  const FacingCase& c = GetParam();
  // The third corner is a + b, which leaves the normal alone: a x (a + b) = a x b. For the case
  // "front" the corners are (0,0,0), (1,0,0) and (1,1,0) in units of kOne, and the normal is
  // (0,0,1).
  P b = {c.a.x + c.b.x, c.a.y + c.b.y, c.a.z + c.b.z};
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, c.a, b});
  code.FlatPolygon(0x7FFF, {0, 1, 2});
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file);
  // Mirroring x alone would turn the face round. In the case "front" the corners become (0,0,0),
  // (-1,0,0) and (-1,1,0), whose normal in that order is (0,0,-1). The expected (0,0,1) therefore
  // holds only if the scene also reverses the order of the corners.
  Vec3 front = FrontOf(scene, OnlyTriangle(scene));
  EXPECT_NEAR(front.x, c.expected.x, 1e-6);
  EXPECT_NEAR(front.y, c.expected.y, 1e-6);
  EXPECT_NEAR(front.z, c.expected.z, 1e-6);
}

// Expected directions are a x b with x mirrored. For right_side, (0,1,0) x (0,0,1) = (1,0,0),
// which becomes (-1,0,0); top and bottom keep their sign, as y is not mirrored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneWinding,
    testing::Values(FacingCase{"front", {kOne, 0, 0}, {0, kOne, 0}, {0, 0, 1}},
                    FacingCase{"back", {0, kOne, 0}, {kOne, 0, 0}, {0, 0, -1}},
                    FacingCase{"right_side", {0, kOne, 0}, {0, 0, kOne}, {-1, 0, 0}},
                    FacingCase{"left_side", {0, 0, kOne}, {0, kOne, 0}, {1, 0, 0}},
                    FacingCase{"top", {0, 0, kOne}, {kOne, 0, 0}, {0, 1, 0}},
                    FacingCase{"bottom", {kOne, 0, 0}, {0, 0, kOne}, {0, -1, 0}}),
    [](const testing::TestParamInfo<FacingCase>& info) { return std::string(info.param.name); });

// ---- Texture positions travel with their corners ----

TEST(SceneTexturePositions, EachCornerKeepsItsTexelsOver64) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kOne, 0, 0}, {kOne, kOne, 0}});
  // Texels 0/16, 32/48 and 64/8 at the three corners.
  code.TexturedPolygon(0, {0, 1, 2}, {{0, kOne / 4}, {kOne / 2, 3 * kOne / 4}, {fixtures::kEdge, kOne / 8}});
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Textures({"letterf"}).Bytecode(code.code).file,
                                  {{"letterf.bmp", fixtures::LetterBitmap()}});
  const SceneTriangle& t = OnlyTriangle(scene);
  struct Expected {
    int32_t point;
    float u, v;
  };
  const Expected expected[] = {{0, 0.0f, 0.25f}, {1, 0.5f, 0.75f}, {2, 1.0f, 0.125f}};
  // Corners are matched by point number and not by place, because the reversed winding moves some
  // of them. A texture position left behind in its old place would show up here as the wrong u and
  // v for a point.
  for (const SceneCorner& c : t.corners) {
    bool found = false;
    for (const Expected& e : expected) {
      if (e.point != c.point) continue;
      found = true;
      // Exact comparison works because quarters and eighths have exact float values. The expected
      // v equals the v put in, kOne / 4 giving 0.25, so the scene does not flip the texture
      // vertically.
      EXPECT_EQ(c.u, e.u) << "point " << c.point;
      EXPECT_EQ(c.v, e.v) << "point " << c.point;
    }
    EXPECT_TRUE(found) << "point " << c.point;
  }
  // With the first corner fixed, a reversal can only swap the other two. The node tests rely on
  // the first corner too, since it decides which group a face belongs to.
  EXPECT_EQ(t.corners[0].point, 0) << "the first corner stays first";
}

// ---- Materials ----

TEST(SceneMaterials, OnePerTextureThenOnePerFlatColour) {
  using fixtures::FlatPlate;
  using fixtures::FrontSquare;
  using fixtures::TexturedPlate;
  // The order of the plates matters: flat and textured ones alternate to show that materials are
  // not simply numbered as the faces come. The colour 0x7C00 occurs twice and must share one
  // material, and texture 1, "nothere", has neither a file nor a plate.
  Bytes model = fixtures::PlatesModel({FlatPlate(FrontSquare(kOne, 0), 0x7C00),
                                       TexturedPlate(FrontSquare(kOne, kOne), 2),
                                       FlatPlate(FrontSquare(kOne, 2 * kOne), 0x03E0),
                                       TexturedPlate(FrontSquare(kOne, 3 * kOne), 0),
                                       FlatPlate(FrontSquare(kOne, 4 * kOne), 0x7C00),
                                       TexturedPlate(FrontSquare(kOne, 5 * kOne), 7)},  // no such texture
                                      {"letterf", "nothere", "anim"});
  // No file is given for "nothere", and "anim" has two numbered files in place of one of its own
  // name.
  ImportOutcome outcome = fixtures::ImportWithFiles(model, {{"letterf.bmp", fixtures::LetterBitmap()},
                                                            {"anim1.bmp", fixtures::SolidBitmap(0, 0, 255)},
                                                            {"anim2.bmp", fixtures::SolidBitmap(0, 255, 0)}});
  ASSERT_EQ(outcome.result, 1);
  // Built from the outcome in a separate step, because the checks below compare the scene with the
  // records in that same outcome.
  Scene scene = BuildScene(outcome, kDefaultSceneScale);

  ASSERT_EQ(scene.materials.size(), 6u);
  const char* const names[] = {"letterf", "nothere", "anim", "flat F80000", "flat 00F800", "flat C8C8C8"};
  // Textures take materials 0 to 2 in the order of the model's list, used or not. Flat colours
  // follow in the order they first appear, and the plate with texture number 7 ends up with the
  // grey C8C8C8.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(scene.materials[i].name, names[i]) << i;
  // The missing texture counts as received: the host still gets a placeholder for it.
  EXPECT_EQ(scene.receivedTextures, 3);

  // The still textures' images as the host received them, in RGB, then an
  // image for each frame of the animated one.
  ASSERT_EQ(scene.images.size(), 4u);
  EXPECT_EQ(scene.materials[0].image, 0);
  const SceneImage& letter = scene.images[0];
  ASSERT_EQ(letter.width, 16);
  ASSERT_EQ(letter.height, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Three bytes a pixel, rows stored one after another without padding: the pixel at x = 2, y
      // = 1 is number 18 and begins at byte 54.
      const uint8_t* p = &letter.rgb[static_cast<size_t>(y * 16 + x) * 3];
      bool red = fixtures::LetterTexel(x, y);
      // Both colours of the letter bitmap, red and white, have full red, so only green and blue
      // tell them apart.
      EXPECT_EQ(p[0], 255) << x << "," << y;
      EXPECT_EQ(p[1], red ? 0 : 255) << x << "," << y;
      EXPECT_EQ(p[2], red ? 0 : 255) << x << "," << y;
    }
  // The image for the texture without a file: 64 x 64 pixels, white throughout.
  const SceneImage& placeholder = scene.images[1];
  EXPECT_EQ(placeholder.width, 64);
  EXPECT_EQ(placeholder.rgb, std::vector<uint8_t>(64 * 64 * 3, 255));

  // The animated texture shows frame 0, names the other frame, and has an
  // image of each frame, named after the texture and the frame's number.
  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  // One record, since "anim" is the one animated texture; the pointer is tested first because the
  // delivery may not exist.
  ASSERT_TRUE(animated && animated->count == 1);
  AnimTextureRecord a = RecordAt<AnimTextureRecord>(*animated, 0);
  ASSERT_EQ(a.frameCount, 2);
  const SceneMaterial& anim = scene.materials[2];
  EXPECT_EQ(anim.image, 2);
  // These are positions in the scene's image list, after the two stills at 0 and 1. The first is
  // the same image that the material shows by default.
  EXPECT_EQ(anim.frames, (std::vector<int32_t>{2, 3}));
  ASSERT_EQ(anim.otherFrames.size(), 1u);
  EXPECT_EQ(anim.otherFrames[0], a.frames[1].name);
  // The test does not fix which of the two files becomes frame 0; it reads that from the record
  // and derives the expected colours from it.
  bool frame0Blue = std::string(a.frames[0].name) == "anim1.bmp";
  for (int k = 0; k < 2; ++k) {
    const SceneImage& frame = scene.images[2 + static_cast<size_t>(k)];
    // True when frame k is the blue one. If frame 0 is blue, k = 0 gives true and k = 1 false; if
    // frame 0 is green, the two swap.
    bool blue = (k == 0) == frame0Blue;
    EXPECT_EQ(frame.name, k == 0 ? "anim#00" : "anim#01");
    EXPECT_EQ(frame.frameFile, a.frames[k].name) << "where the plug-in found the frame";
    EXPECT_EQ(frame.searchedName, "anim");
    // Fatal, because the bytes of the first pixel are read next; 8 * 8 * 3 = 192 bytes.
    ASSERT_EQ(frame.rgb.size(), 8u * 8u * 3u) << k;
    EXPECT_EQ(frame.rgb[0], 0) << k;
    EXPECT_EQ(frame.rgb[1], blue ? 0 : 255) << k;
    EXPECT_EQ(frame.rgb[2], blue ? 255 : 0) << k;
    EXPECT_TRUE(frame.alpha.empty()) << "the scene is opaque until its bitmaps are read";
  }
  EXPECT_EQ(scene.images[0].name, "letterf");
  EXPECT_EQ(scene.images[0].searchedName, "letterf");
  EXPECT_EQ(scene.images[0].frameFile, "");
  EXPECT_EQ(scene.images[1].name, "nothere");
  EXPECT_TRUE(scene.materials[0].otherFrames.empty());
  EXPECT_TRUE(scene.materials[0].frames.empty());

  // Flat colours, red in the record's lowest byte.
  EXPECT_EQ(scene.materials[3].image, -1);
  // The five red bits of 0x7C00 hold 31, and 31 * 8 = 248, the F8 in the material's name. An image
  // number of -1 marks a material without an image.
  EXPECT_EQ(scene.materials[3].red, 248);
  EXPECT_EQ(scene.materials[3].green, 0);
  EXPECT_EQ(scene.materials[3].blue, 0);
  EXPECT_EQ(scene.materials[4].green, 248);
  // 200 is the C8 of the grey that stands in for a texture number beyond the list.
  EXPECT_EQ(scene.materials[5].red, 200);

  // One primitive per material, in material order, each plate's two
  // triangles in its own.
  ASSERT_EQ(scene.nodes.size(), 1u);
  const std::vector<ScenePrimitive>& primitives = scene.nodes[0].primitives;
  ASSERT_EQ(primitives.size(), 5u);
  // Material 1 is absent because no plate uses it: a material without faces gets no primitive.
  // Material 3 has four triangles, two from each of the plates coloured 0x7C00, which makes 12 for
  // the six plates.
  const int32_t materials[] = {0, 2, 3, 4, 5};
  const size_t triangles[] = {2, 2, 4, 2, 2};
  for (size_t i = 0; i < primitives.size(); ++i) {
    EXPECT_EQ(primitives[i].material, materials[i]) << i;
    EXPECT_EQ(primitives[i].triangles.size(), triangles[i]) << i;
  }
  EXPECT_EQ(SceneTriangleCount(scene), 12);
}

// ---- Nodes ----

TEST(SceneNodes, OnePerGroupAndOneForFacesOutsideGroups) {
  BytecodeBuilder code;
  // Vertex numbers run on through both kinds of point instruction, while group numbers rise only
  // with SubmodelPoints. A group without points still takes its number, so the points after it are
  // not in group 3.
  code.SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}});                     // 0-2, group 1
  code.SubmodelPoints({{0, 0, kOne}, {kOne, 0, kOne}, {0, kOne, kOne}});            // 3-5, group 2
  code.SubmodelPoints({});                                                           // group 3, no points
  code.Points({{0, 0, 2 * kOne}, {kOne, 0, 2 * kOne}, {0, kOne, 2 * kOne}});        // 6-8, no group
  code.FlatPolygon(0x7C00, {0, 1, 2});
  code.FlatPolygon(0x7C00, {3, 4, 5});
  code.FlatPolygon(0x7C00, {6, 7, 8});
  code.FlatPolygon(0x7C00, {3, 1, 2});  // first corner in group 2
  code.FlatPolygon(0x7C00, {6, 0, 1});  // first corner in no group
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file);
  ASSERT_EQ(scene.nodes.size(), 4u);
  const char* const names[] = {"group 1", "group 2", "group 3", "no group"};
  // A face goes to the group of its first corner, whatever the others belong to. Group 2 has {3,
  // 4, 5} and {3, 1, 2}; the last node has {6, 7, 8} and {6, 0, 1}.
  const size_t triangles[] = {1, 2, 0, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scene.nodes[i].name, names[i]);
    size_t count = 0;
    for (const ScenePrimitive& p : scene.nodes[i].primitives) count += p.triangles.size();
    EXPECT_EQ(count, triangles[i]) << names[i];
  }
  // The node of an empty group is kept, so that node g still stands for group g + 1, but it holds
  // no primitive at all.
  EXPECT_TRUE(scene.nodes[2].primitives.empty());
}

TEST(SceneNodes, NoNodeOutsideGroupsWhenEveryFaceIsInOne) {
  BytecodeBuilder code;
  code.Points({{0, 0, 2 * kOne}});  // a point outside groups that no face uses
  code.SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}});
  // The loose point took number 0, so the group's corners are 1 to 3. The extra node depends on
  // faces outside groups, not on points.
  code.FlatPolygon(0x7C00, {1, 2, 3});
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file);
  ASSERT_EQ(scene.nodes.size(), 1u);
  EXPECT_EQ(scene.nodes[0].name, "group 1");
  EXPECT_EQ(scene.points.size(), 4u) << "every vertex the host received stays in the point list";
}

// ---- Faces that name vertices the host never received ----

struct DroppedCase {
  const char* name;
  std::vector<int32_t> corners;
  // Counted in triangles, not in polygons.
  int32_t dropped;
};
void PrintTo(const DroppedCase& c, std::ostream* os) { *os << c.name; }

class SceneDroppedFaces : public testing::TestWithParam<DroppedCase> {};

TEST_P(SceneDroppedFaces, LeavesOutFacesWithCornersBeyondTheVertexList) {
  BytecodeBuilder code;
  // Four points, so corners 0 to 3 are known and 4 is the first one beyond the list.
  code.Points({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}, {kOne, kOne, 0}});
  code.FlatPolygon(0x7C00, {0, 1, 2});
  code.FlatPolygon(0x03E0, GetParam().corners);
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file);
  EXPECT_EQ(scene.droppedFaces, GetParam().dropped);
  // A polygon of n corners arrives as n - 2 triangles, and the known triangle before it adds 1.
  // For {0, 1, 2, 9} that is 3 received, 1 dropped and 2 left.
  EXPECT_EQ(SceneTriangleCount(scene), 1 + static_cast<int32_t>(GetParam().corners.size()) - 2 - GetParam().dropped);
  EXPECT_EQ(scene.receivedFaces, 1 + static_cast<int32_t>(GetParam().corners.size()) - 2);
}

// In the last case the polygon is split from its first corner into (0, 1, 2) and (0, 2, 9). Only
// the second names an unknown vertex, so the first must survive: dropping works by triangle, not
// by polygon.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDroppedFaces,
    testing::Values(DroppedCase{"all_corners_known", {1, 3, 2}, 0}, DroppedCase{"one_past_the_end", {1, 4, 2}, 1},
                    DroppedCase{"negative", {-1, 1, 2}, 1}, DroppedCase{"far_beyond", {0, 1, 32767}, 1},
                    DroppedCase{"one_of_two_triangles", {0, 1, 2, 9}, 1}),
    [](const testing::TestParamInfo<DroppedCase>& info) { return std::string(info.param.name); });

TEST(SceneEmpty, AModelWithoutFacesHasNoTriangles) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}});
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Textures({"letterf"}).Bytecode(code.code).file);
  EXPECT_EQ(SceneTriangleCount(scene), 0);
  // The single point lies outside groups and no face uses it, so not even the "no group" node is
  // made.
  EXPECT_TRUE(scene.nodes.empty());
  EXPECT_EQ(scene.materials.size(), 1u) << "the delivered texture is still a material";
}

}  // namespace
