// What the host received from one import, as a scene in the axes and units
// of the files poftool writes (glTF's: right-handed, +Y up, the front of
// the model toward +Z). The glTF and OBJ writers and the rasteriser all
// draw on this one scene, so that a picture shows what a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_session.h"
#include "poftool/scene/game_angles.h"

struct Vec3 {
  float x, y, z;
};

// One image as the host received it, turned into top-down RGB rows.
struct SceneImage {
  // UTF-8: the texture's name; the frames of an animated texture are
  // NAME#00, NAME#01 ... in frame order, as the game's archives name them.
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  // Where the game draws nothing (palette index 255 of its 8-bit bitmap):
  // one byte a pixel, 0 there and 255 elsewhere. Empty for an opaque image.
  std::vector<uint8_t> alpha;
  // How the plug-in came to the image's bitmap, in its code page: the
  // name it searched for as NAME*.bmp, and for a frame of an animated
  // texture the file that the search reported.
  std::string searchedName;
  std::string frameFile;
};

struct SceneMaterial {
  std::string name;    // UTF-8: the texture's name, or "flat RRGGBB"
  int32_t image = -1;  // textured: index into Scene::images; -1 for a flat colour
  uint8_t red = 255, green = 255, blue = 255;  // a flat face's colour
  // An animated texture shows its frame 0; `frames` are the images of all
  // its frames in order (frame 0 first), `otherFrames` the file names of
  // frames 1 on, as the host received them. Both empty for a still texture.
  std::vector<int32_t> frames;
  std::vector<std::string> otherFrames;
};

// Where the corners' texture positions come from.
enum SceneTexCoords {
  // The host's texel coordinates: each corner's u,v wrapped into 0..1 on
  // its own and rounded to 1/64 (0 to 64 texels), as the records hold them.
  kHostTexels,
  // The model file's own u,v, as the game draws them: across texture
  // cells, neither wrapped nor rounded (UseFileTexCoords).
  kFileTexCoords,
};

// One corner of a triangle: a point of the host's vertex list, and where
// it lies on its texture (1.0 is one texture width across, or height down
// from the image's top row; beyond 0..1 the texture repeats).
//
// fixedU, fixedV are that position in the file's 16.16 fixed point (65536
// is one texture width), and u, v follow from them:
//   u = fixedU / 65536 as float32, v = fixedV / 65536 as float32,
// exact (a reader gets fixedU back as u * 65536) for |fixedU| < 2^24, that
// is for |u| < 256 texture widths, and beyond it wherever float32 holds the
// value (-32768.0 say); elsewhere float32 rounds to its nearest. That is
// glTF's TEXCOORD_0; the OBJ's vt is (fixedU / 65536, 1 - fixedV / 65536)
// as exact decimals, exact for every int32.
// With kFileTexCoords fixedU, fixedV are the file's corner u,v as they
// stand; with kHostTexels they are the host's texels times 1024 (texel / 64
// as a fraction of the texture).
struct SceneCorner {
  int32_t point;
  float u, v;
  int32_t fixedU, fixedV;
};

// Corners in counter-clockwise order seen from the front.
struct SceneTriangle {
  SceneCorner corners[3];
  int32_t face = -1;  // its record's position in the host's face list
};

struct ScenePrimitive {
  int32_t material = 0;
  std::vector<SceneTriangle> triangles;
};

struct SceneNode {
  std::string name;  // UTF-8: the group record's name, or kNoGroupNodeName
  std::vector<ScenePrimitive> primitives;  // one per material, in material order
  int32_t group = 0;   // its group record's number (from 1); 0 for the faces in no group
  int32_t points = 0;  // the vertices the host received in its group
  // The submodel whose group it is (PlaceSubmodels), or -1: then it stands
  // at the top, its points where the host received them.
  int32_t submodel = -1;
};

// A submodel of the model file, a node of the scene's tree.
struct SceneSubmodel {
  int32_t parent = -1;  // -1: at the top
  Vec3 offset = {};     // its origin from its parent's, in output axes and units
  // Its origin in the whole model: the offsets from the top down to it,
  // summed as a reader of the tree sums them.
  Vec3 origin = {};
};

// A gun point of the model file, on its submodel.
struct SceneGun {
  int32_t id = 0;
  int32_t submodel = 0;
  Vec3 point = {};  // from its submodel's origin
  // Where the file gives the gun a direction: the turn that takes the +Z
  // axis to it (in the output axes, where a model's front is +Z).
  bool aimed = false;
  Quaternion turn;
};

// One animation state of the model file: the turn of every submodel
// relative to its parent.
struct ScenePose {
  std::string name;  // the game's name of the state: rest, alert, fire, recoil, flinch
  std::vector<Quaternion> turns;  // one per submodel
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
  float scale = 1.0f;  // output units of a model unit
  // The model file's tree (PlaceSubmodels); empty without one, and then
  // every node stands at the top.
  std::vector<SceneSubmodel> submodels;
  std::vector<SceneGun> guns;
  std::vector<ScenePose> poses;  // in the file's order of states
  SceneTexCoords texCoords = kHostTexels;
};

const char kNoGroupNodeName[] = "no group";
// One game unit is 50 model units in the records; poftool's files put it
// back at one metre by default.
const float kDefaultSceneScale = 1.0f / 50.0f;

// A point in model units, in the records' axes, in the output axes and
// units.
Vec3 OutputPoint(float x, float y, float z, float scale);

// Builds the scene from a successful import's deliveries, from the copies
// the host made alone (never through the records' pointers). `scale` turns
// model units into output units.
Scene BuildScene(const ImportOutcome& outcome, float scale);

// The corner at `point` with the position (fixedU, fixedV) in 16.16 fixed
// point, its u, v as stated at SceneCorner.
SceneCorner MakeSceneCorner(int32_t point, int32_t fixedU, int32_t fixedV);

// Whether any pixel of the material's images is transparent: such a
// material shows holes where its alpha is 0.
bool MaterialIsMasked(const Scene& scene, const SceneMaterial& material);

// Empty when the scene's tree holds together: every parent another
// submodel and every chain of them ending at the top, every node tied to
// a submodel at most once, every gun on a submodel, every pose with a turn
// for each submodel. Otherwise what breaks. (A scene without submodels
// has no tree to break, so its guns and poses must be empty too.)
std::string CheckSceneTree(const Scene& scene);

// The scene's triangle count.
int32_t SceneTriangleCount(const Scene& scene);
