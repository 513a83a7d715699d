#include "poftool/scene/scene.h"

#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/i18n/text_encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/host_platform.h"
#include "protocol/host_protocol.h"

namespace {

// The texel coordinates of every texture span 64 per side, whatever the
// pixel size of its image: a texel is 1024 in 16.16.
const int32_t kFixedPerTexel = 65536 / 64;

template <typename Record>
int32_t RecordCount(const Delivery* d) {
  return d ? static_cast<int32_t>(d->bytes.size() / sizeof(Record)) : 0;
}

// The name field's bytes up to its terminator, in the plug-in's code page.
std::string RawName(const char* field, size_t size) {
  const void* end = std::memchr(field, 0, size);
  return std::string(field, end ? static_cast<size_t>(static_cast<const char*>(end) - field) : size);
}

// A name field as UTF-8 text: up to its terminator or the field's end, in
// the plug-in's code page.
std::string NameText(const char* field, size_t size) { return Cp1251ToUtf8(RawName(field, size).c_str()); }

// The host's pixel buffer (blue, green, red; rows top-down) as RGB rows. A
// buffer that does not hold what its size code announces (never the case
// for what the host copied) becomes white, so that a writer never reads
// past it.
SceneImage ImageFromPixels(const std::vector<uint8_t>& bgr, int32_t sizeCode) {
  SizePair size = SizeFromSizeCode(sizeCode);
  SceneImage image;
  image.width = size.width;
  image.height = size.height;
  size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3;
  if (size.width <= 0 || size.height <= 0 || bgr.size() != bytes) {
    image.width = image.height = kPlaceholderSide;
    image.rgb.assign(static_cast<size_t>(kPlaceholderBytes), 255);
    return image;
  }
  image.rgb.resize(bytes);
  for (size_t i = 0; i < bytes; i += 3) {
    image.rgb[i] = bgr[i + 2];
    image.rgb[i + 1] = bgr[i + 1];
    image.rgb[i + 2] = bgr[i];
  }
  return image;
}

Vec3 ToOutputAxes(const VertexRecord& v, float scale) { return OutputPoint(v.x, v.y, v.z, scale); }

int32_t AddImage(Scene& scene, SceneImage image) {
  scene.images.push_back(std::move(image));
  return static_cast<int32_t>(scene.images.size() - 1);
}

int32_t FlatMaterial(Scene& scene, std::map<int32_t, int32_t>& flatMaterials, int32_t color) {
  color &= 0xFFFFFF;
  std::map<int32_t, int32_t>::const_iterator found = flatMaterials.find(color);
  if (found != flatMaterials.end()) return found->second;
  SceneMaterial m;
  m.red = static_cast<uint8_t>(color & 0xFF);
  m.green = static_cast<uint8_t>((color >> 8) & 0xFF);
  m.blue = static_cast<uint8_t>((color >> 16) & 0xFF);
  char name[32];
  std::snprintf(name, sizeof name, "flat %02X%02X%02X", m.red, m.green, m.blue);
  m.name = name;
  int32_t index = static_cast<int32_t>(scene.materials.size());
  scene.materials.push_back(std::move(m));
  flatMaterials[color] = index;
  return index;
}

// A corner at the host's texels (0 to 64 each).
SceneCorner Corner(int32_t point, int32_t u, int32_t v) {
  return MakeSceneCorner(point, u * kFixedPerTexel, v * kFixedPerTexel);
}

}  // namespace

// The records keep the game's left-handed axes (x right, y up, z forward),
// and a face's corners run clockwise seen from its front. The files are
// right-handed with +Y up and the front toward +Z: mirroring x keeps every
// shape and its front where they were, and swapping each triangle's
// corners B and C (BuildScene) makes front faces counter-clockwise. This
// and that swap are the only places where axes and units change.
// (Adding 0 turns the -0 of a mirrored 0 into 0.)
Vec3 OutputPoint(float x, float y, float z, float scale) { return Vec3{-x * scale + 0.0f, y * scale, z * scale}; }

SceneCorner MakeSceneCorner(int32_t point, int32_t fixedU, int32_t fixedV) {
  // One rounding, of the integer to float32; the division by a power of two is exact.
  return SceneCorner{point, static_cast<float>(fixedU) / 65536.0f, static_cast<float>(fixedV) / 65536.0f, fixedU,
                     fixedV};
}

Scene BuildScene(const ImportOutcome& outcome, float scale) {
  Scene scene;
  const Delivery* faces = FindDelivery(outcome, kFacesMessage);
  const Delivery* groups = FindDelivery(outcome, kGroupsMessage);
  const Delivery* vertices = FindDelivery(outcome, kVerticesMessage);
  const Delivery* texCoords = FindDelivery(outcome, kTexCoordsMessage);
  const Delivery* textures = FindDelivery(outcome, kTexturesMessage);
  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  const int32_t faceCount = RecordCount<FaceRecord>(faces);
  const int32_t groupCount = RecordCount<GroupRecord>(groups);
  const int32_t vertexCount = RecordCount<VertexRecord>(vertices);
  const int32_t texCoordCount = RecordCount<TexCoordRecord>(texCoords);
  const int32_t textureCount = RecordCount<TextureRecord>(textures);
  const int32_t animatedCount = RecordCount<AnimTextureRecord>(animated);
  scene.receivedVertices = vertexCount;
  scene.receivedFaces = faceCount;
  scene.receivedTextures = textureCount + animatedCount;
  scene.scale = scale;

  scene.points.reserve(static_cast<size_t>(vertexCount));
  std::vector<int32_t> groupOfPoint(static_cast<size_t>(vertexCount), 0);
  for (int32_t i = 0; i < vertexCount; ++i) {
    VertexRecord v = RecordAt<VertexRecord>(*vertices, i);
    scene.points.push_back(ToOutputAxes(v, scale));
    groupOfPoint[static_cast<size_t>(i)] = v.groupNumber >= 1 && v.groupNumber <= groupCount ? v.groupNumber : 0;
  }

  // Every delivered texture is a material, in list order: the still
  // textures, then the animated ones (showing frame 0, with an image for
  // every frame).
  for (int32_t i = 0; i < textureCount; ++i) {
    TextureRecord t = RecordAt<TextureRecord>(*textures, i);
    const std::vector<std::vector<uint8_t>>& frames = textures->pixels[static_cast<size_t>(i)];
    SceneImage image = ImageFromPixels(frames.empty() ? std::vector<uint8_t>() : frames[0], t.sizeCode);
    image.searchedName = RawName(t.name, sizeof t.name);
    image.name = Cp1251ToUtf8(image.searchedName.c_str());
    SceneMaterial m;
    m.name = image.name;
    m.image = AddImage(scene, std::move(image));
    scene.materials.push_back(std::move(m));
  }
  for (int32_t i = 0; i < animatedCount; ++i) {
    AnimTextureRecord a = RecordAt<AnimTextureRecord>(*animated, i);
    const std::vector<std::vector<uint8_t>>& pixels = animated->pixels[static_cast<size_t>(i)];
    const std::vector<TextureRecord>& frames = animated->frames[static_cast<size_t>(i)];
    size_t frameCount = std::min(pixels.size(), frames.size());
    SceneMaterial m;
    m.name = NameText(a.name, sizeof a.name);
    if (frameCount == 0) {
      SceneImage image = ImageFromPixels(std::vector<uint8_t>(), 0);
      image.name = m.name;
      m.image = AddImage(scene, std::move(image));
    }
    for (size_t k = 0; k < frameCount; ++k) {
      SceneImage image = ImageFromPixels(pixels[k], frames[k].sizeCode);
      char number[16];
      std::snprintf(number, sizeof number, "#%02u", static_cast<unsigned>(k));
      image.name = m.name + number;
      image.searchedName = RawName(a.name, sizeof a.name);
      image.frameFile = RawName(frames[k].name, sizeof frames[k].name);
      m.frames.push_back(AddImage(scene, std::move(image)));
      // A file name the plug-in's search reported: in the system's code
      // page. Natively that is the file system's bytes, which Linux only
      // by custom keeps UTF-8: a name that is not is read in the plug-in's
      // code page, so that the files written of the scene hold UTF-8.
      if (k > 0) {
        std::string file = AnsiToUtf8(RawName(frames[k].name, sizeof frames[k].name).c_str());
        m.otherFrames.push_back(IsUtf8(file) ? file : Cp1251ToUtf8(file.c_str()));
      }
    }
    if (frameCount > 0) m.image = m.frames[0];
    scene.materials.push_back(std::move(m));
  }

  // The tex-coord record of each face, where it has one that names a
  // delivered texture.
  std::vector<int32_t> texCoordOfFace(static_cast<size_t>(faceCount), -1);
  for (int32_t i = 0; i < texCoordCount; ++i) {
    TexCoordRecord t = RecordAt<TexCoordRecord>(*texCoords, i);
    int32_t listCount = t.animated ? animatedCount : textureCount;
    if (t.faceIndex < 0 || t.faceIndex >= faceCount || t.listIndex < 0 || t.listIndex >= listCount) continue;
    texCoordOfFace[static_cast<size_t>(t.faceIndex)] = i;
  }

  // A node per group, named as its record; faces whose first corner is in
  // no group go to a node of their own, behind them. Faces carry no group:
  // a face belongs to the group of its first corner.
  for (int32_t g = 0; g < groupCount; ++g) {
    GroupRecord r = RecordAt<GroupRecord>(*groups, g);
    SceneNode node;
    node.name = NameText(r.name, sizeof r.name);
    node.group = g + 1;
    scene.nodes.push_back(std::move(node));
  }
  for (int32_t group : groupOfPoint)
    if (group >= 1) ++scene.nodes[static_cast<size_t>(group - 1)].points;
  std::vector<std::map<int32_t, std::vector<SceneTriangle>>> trianglesOfNode(static_cast<size_t>(groupCount) + 1);
  std::map<int32_t, int32_t> flatMaterials;
  for (int32_t i = 0; i < faceCount; ++i) {
    FaceRecord f = RecordAt<FaceRecord>(*faces, i);
    const int32_t corners[3] = {f.vertexA, f.vertexB, f.vertexC};
    bool named = true;
    for (int32_t c : corners) named = named && c >= 0 && c < vertexCount;
    if (!named) {
      ++scene.droppedFaces;
      continue;
    }
    SceneTriangle triangle;
    triangle.face = i;
    int32_t material;
    int32_t t = texCoordOfFace[static_cast<size_t>(i)];
    if (t >= 0) {
      TexCoordRecord r = RecordAt<TexCoordRecord>(*texCoords, t);
      material = r.animated ? textureCount + r.listIndex : r.listIndex;
      triangle.corners[0] = Corner(f.vertexA, r.uA, r.vA);
      triangle.corners[1] = Corner(f.vertexC, r.uC, r.vC);
      triangle.corners[2] = Corner(f.vertexB, r.uB, r.vB);
    } else {
      // A flat face, or a textured one whose texture the host never got.
      material = FlatMaterial(scene, flatMaterials, f.color);
      triangle.corners[0] = Corner(f.vertexA, 0, 0);
      triangle.corners[1] = Corner(f.vertexC, 0, 0);
      triangle.corners[2] = Corner(f.vertexB, 0, 0);
    }
    int32_t group = groupOfPoint[static_cast<size_t>(f.vertexA)];
    size_t node = group >= 1 ? static_cast<size_t>(group - 1) : static_cast<size_t>(groupCount);
    trianglesOfNode[node][material].push_back(triangle);
  }
  if (!trianglesOfNode[static_cast<size_t>(groupCount)].empty()) {
    SceneNode node;
    node.name = kNoGroupNodeName;
    scene.nodes.push_back(std::move(node));
  }
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    for (std::map<int32_t, std::vector<SceneTriangle>>::value_type& entry : trianglesOfNode[n]) {
      ScenePrimitive primitive;
      primitive.material = entry.first;
      primitive.triangles = std::move(entry.second);
      scene.nodes[n].primitives.push_back(std::move(primitive));
    }
  }
  return scene;
}

bool MaterialIsMasked(const Scene& scene, const SceneMaterial& material) {
  if (material.image < 0) return false;
  std::vector<int32_t> images = material.frames.empty() ? std::vector<int32_t>{material.image} : material.frames;
  for (int32_t i : images)
    if (i >= 0 && static_cast<size_t>(i) < scene.images.size() && !scene.images[static_cast<size_t>(i)].alpha.empty())
      return true;
  return false;
}

std::string CheckSceneTree(const Scene& scene) {
  const size_t n = scene.submodels.size();
  for (size_t i = 0; i < n; ++i) {
    size_t steps = 0;
    for (int32_t p = scene.submodels[i].parent; p != -1; p = scene.submodels[static_cast<size_t>(p)].parent) {
      if (p < 0 || static_cast<size_t>(p) >= n) return Format(_("submodel %d has no parent %d"), i, p);
      if (++steps > n) return Format(_("submodel %d is its own ancestor"), i);
    }
  }
  std::vector<bool> tied(n, false);
  for (const SceneNode& node : scene.nodes) {
    if (node.submodel == -1) continue;
    if (node.submodel < 0 || static_cast<size_t>(node.submodel) >= n || tied[static_cast<size_t>(node.submodel)])
      return Format(_("%s is tied to submodel %d"), node.name, node.submodel);
    tied[static_cast<size_t>(node.submodel)] = true;
  }
  for (const SceneGun& gun : scene.guns)
    if (gun.submodel < 0 || static_cast<size_t>(gun.submodel) >= n)
      return Format(_("gun %d sits on submodel %d"), gun.id, gun.submodel);
  for (const ScenePose& pose : scene.poses)
    if (pose.turns.size() != n) return Format(_("the pose %s turns another number of submodels"), pose.name);
  return "";
}

int32_t SceneTriangleCount(const Scene& scene) {
  int32_t count = 0;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives) count += static_cast<int32_t>(primitive.triangles.size());
  return count;
}
