// Pictures of a real model: the shareware archive's player ship, when the
// archive lies beside the project, shows its nose in the default view.
#include <gtest/gtest.h>

#include <algorithm>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "poftool/prepare.h"
#include "poftool/render/rasteriser.h"
#include "poftool/scene/scene.h"
#include "testing/test_support.h"

namespace {

// The ship as the host receives it, prepared from the archives with its
// textures.
bool ShipScene(Scene& scene, std::vector<float>& forward) {
  PrepareOptions options;
  options.hogPath = SharedDataFile("descent1-shareware.hog");
  options.pigPath = SharedDataFile("descent1-shareware.pig");
  if (options.hogPath.empty() || options.pigPath.empty()) return false;
  TempDir dir;
  PreparedModel prepared;
  std::string errorFile, error;
  EXPECT_TRUE(PrepareModel(options, "pship1", dir.Path(), prepared, errorFile, error)) << errorFile << ": " << error;
  CurrentDirScope cd(dir.Path());
  ImportOutcome outcome = RunHostImport(LinkedPlugin(), "pship1.pof");
  EXPECT_EQ(outcome.result, 1);
  scene = BuildScene(outcome, kDefaultSceneScale);
  // How far forward each vertex is, in the game's own axes as the host
  // received them (z forward).
  const Delivery* vertices = FindDelivery(outcome, kVerticesMessage);
  for (int32_t i = 0; vertices && i < vertices->count; ++i) forward.push_back(RecordAt<VertexRecord>(*vertices, i).z);
  EXPECT_EQ(forward.size(), scene.points.size());
  return true;
}

// The front quarter of the ship's length red, the rest green.
Scene FrontRedRearGreen(Scene scene, const std::vector<float>& forward) {
  float low = 1e30f, high = -1e30f;
  for (float z : forward) {
    low = std::min(low, z);
    high = std::max(high, z);
  }
  float nose = high - (high - low) / 4;
  SceneMaterial red, green;
  red.green = red.blue = 0;
  green.red = green.blue = 0;
  scene.materials = {red, green};
  scene.images.clear();
  for (SceneNode& node : scene.nodes) {
    ScenePrimitive front, rear;
    front.material = 0;
    rear.material = 1;
    for (const ScenePrimitive& p : node.primitives)
      for (const SceneTriangle& t : p.triangles) {
        float z = 0;
        for (const SceneCorner& c : t.corners) z += forward[static_cast<size_t>(c.point)] / 3;
        (z > nose ? front : rear).triangles.push_back(t);
      }
    node.primitives = {front, rear};
  }
  return scene;
}

void CountColours(const Picture& p, int& red, int& green) {
  red = green = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    if (p.rgba[i + 3] != 255) continue;
    if (p.rgba[i] > 0 && p.rgba[i + 1] == 0) ++red;
    if (p.rgba[i + 1] > 0 && p.rgba[i] == 0) ++green;
  }
}

// The ship's front quarter red, the rest green: seen with its nose toward
// the viewer the nose takes a good part of the picture; seen from behind
// the body hides it. (Measured: about 22% of the ship's pixels in the
// default view, 4% from the opposite side, none from straight behind.)
TEST(SharewarePictures, PlayerShipShowsItsNoseInTheDefaultView) {
  Scene ship;
  std::vector<float> forward;
  if (!ShipScene(ship, forward)) GTEST_SKIP() << "no game archives beside the project";
  ASSERT_GT(SceneTriangleCount(ship), 500);
  Scene nose = FrontRedRearGreen(ship, forward);
  ViewAngles front;  // the default view
  ViewAngles behind;
  behind.yawDegrees = front.yawDegrees + 180.0f;
  ViewAngles straightBehind;
  straightBehind.yawDegrees = 180.0f;
  straightBehind.pitchDegrees = 0.0f;
  double share[3];
  const ViewAngles* views[3] = {&front, &behind, &straightBehind};
  for (int i = 0; i < 3; ++i) {
    Picture picture;
    std::string error;
    ASSERT_TRUE(RenderScene(nose, 256, *views[i], picture, error)) << error;
    int red = 0, green = 0;
    CountColours(picture, red, green);
    ASSERT_GT(red + green, 256 * 256 / 10) << "the ship fills the frame";
    share[i] = static_cast<double>(red) / (red + green);
  }
  EXPECT_GT(share[0], 0.15) << "the nose in the default view";
  EXPECT_GT(share[0], 3 * share[1]) << "the nose in the default view against the view from the opposite side";
  EXPECT_LT(share[2], 0.01) << "the nose from straight behind";
}

}  // namespace
