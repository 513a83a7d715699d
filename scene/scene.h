// What the host received from one import, as a scene in the axes and units
// of the files poftool writes (glTF's: right-handed, +Y up, the front of
// the model toward +Z). The glTF and OBJ writers and the rasteriser all
// draw on this one scene, so that a picture shows what a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_session.h"

struct Vec3 {
  float x, y, z;
};

// One image as the host received it, turned into top-down RGB rows.
struct SceneImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

struct SceneMaterial {
  std::string name;    // UTF-8: the texture's name, or "flat RRGGBB"
  int32_t image = -1;  // textured: index into Scene::images; -1 for a flat colour
  uint8_t red = 255, green = 255, blue = 255;  // a flat face's colour
  // An animated texture shows its frame 0; these are the names of its
  // other frames, in order (empty for a still texture).
  std::vector<std::string> otherFrames;
};

// One corner of a triangle: a point of the host's vertex list, and where
// it lies on its texture (0..1 across, 0..1 down from the image's top row).
struct SceneCorner {
  int32_t point;
  float u, v;
};

// Corners in counter-clockwise order seen from the front.
struct SceneTriangle {
  SceneCorner corners[3];
};

struct ScenePrimitive {
  int32_t material = 0;
  std::vector<SceneTriangle> triangles;
};

struct SceneNode {
  std::string name;  // UTF-8: the group record's name, or kNoGroupNodeName
  std::vector<ScenePrimitive> primitives;  // one per material, in material order
};

struct Scene {
  std::vector<Vec3> points;  // every vertex the host received, in its order, in output axes
  std::vector<SceneNode> nodes;
  std::vector<SceneMaterial> materials;
  std::vector<SceneImage> images;
  // What the host received, as counted there.
  int32_t receivedVertices = 0;
  int32_t receivedFaces = 0;
  int32_t receivedTextures = 0;  // still and animated
  // Faces left out because a corner names no vertex the host received.
  int32_t droppedFaces = 0;
};

const char kNoGroupNodeName[] = "no group";
// One game unit is 50 model units in the records; poftool's files put it
// back at one metre by default.
const float kDefaultSceneScale = 1.0f / 50.0f;

// Builds the scene from a successful import's deliveries, from the copies
// the host made alone (never through the records' pointers). `scale` turns
// model units into output units.
Scene BuildScene(const ImportOutcome& outcome, float scale);

// The scene's triangle count.
int32_t SceneTriangleCount(const Scene& scene);
