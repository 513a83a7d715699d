#include "poftool/export/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "poftool/export/png.h"
#include "poftool/export/tinygltf.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "pofimport_version.h"

namespace {

// glTF's colour factors are linear; a face colour is what the game shows,
// in the sRGB of its palette, as a texture's pixels are.
double LinearFromSrgb(uint8_t value) {
  double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Buffer views start on 4-byte boundaries, as float accessors need.
size_t AppendView(tinygltf::Model& model, const void* data, size_t size, int target) {
  std::vector<unsigned char>& buffer = model.buffers[0].data;
  while (buffer.size() % 4 != 0) buffer.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = buffer.size();
  view.byteLength = size;
  view.target = target;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  buffer.insert(buffer.end(), bytes, bytes + size);
  model.bufferViews.push_back(view);
  return model.bufferViews.size() - 1;
}

int AddAccessor(tinygltf::Model& model, size_t view, int componentType, int type, size_t count) {
  tinygltf::Accessor accessor;
  accessor.bufferView = static_cast<int>(view);
  accessor.byteOffset = 0;
  accessor.componentType = componentType;
  accessor.type = type;
  accessor.count = count;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size() - 1);
}

// One primitive: its own vertex list, a vertex per distinct point (and, on
// a texture, per distinct texture position of that point), and the
// triangles' indices into it. The positions are from `origin`, its node's
// origin in the whole model, when it has one.
tinygltf::Primitive MakePrimitive(tinygltf::Model& model, const Scene& scene, const ScenePrimitive& primitive,
                                  const Vec3* origin) {
  const bool textured = scene.materials[static_cast<size_t>(primitive.material)].image >= 0;
  std::map<std::tuple<int32_t, float, float>, uint32_t> vertexOfCorner;
  std::vector<float> positions;
  std::vector<float> texCoords;
  std::vector<uint32_t> indices;
  for (const SceneTriangle& triangle : primitive.triangles) {
    for (const SceneCorner& corner : triangle.corners) {
      std::tuple<int32_t, float, float> key(corner.point, textured ? corner.u : 0.0f, textured ? corner.v : 0.0f);
      std::map<std::tuple<int32_t, float, float>, uint32_t>::const_iterator found = vertexOfCorner.find(key);
      uint32_t index;
      if (found != vertexOfCorner.end()) {
        index = found->second;
      } else {
        index = static_cast<uint32_t>(positions.size() / 3);
        vertexOfCorner[key] = index;
        Vec3 p = scene.points[static_cast<size_t>(corner.point)];
        if (origin) p = Vec3{p.x - origin->x, p.y - origin->y, p.z - origin->z};
        positions.insert(positions.end(), {p.x, p.y, p.z});
        if (textured) texCoords.insert(texCoords.end(), {corner.u, corner.v});
      }
      indices.push_back(index);
    }
  }
  const size_t vertexCount = positions.size() / 3;

  tinygltf::Primitive out;
  out.mode = TINYGLTF_MODE_TRIANGLES;
  out.material = primitive.material;

  size_t view = AppendView(model, positions.data(), positions.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
  int position = AddAccessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, vertexCount);
  std::vector<double> low(3), high(3);
  for (int axis = 0; axis < 3; ++axis) {
    low[static_cast<size_t>(axis)] = high[static_cast<size_t>(axis)] = positions[static_cast<size_t>(axis)];
    for (size_t i = 0; i < vertexCount; ++i) {
      double value = positions[3 * i + static_cast<size_t>(axis)];
      low[static_cast<size_t>(axis)] = std::min(low[static_cast<size_t>(axis)], value);
      high[static_cast<size_t>(axis)] = std::max(high[static_cast<size_t>(axis)], value);
    }
  }
  model.accessors[static_cast<size_t>(position)].minValues = low;
  model.accessors[static_cast<size_t>(position)].maxValues = high;
  out.attributes["POSITION"] = position;

  if (textured) {
    view = AppendView(model, texCoords.data(), texCoords.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    out.attributes["TEXCOORD_0"] =
        AddAccessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, vertexCount);
  }

  if (vertexCount <= 0xFFFF) {
    std::vector<uint16_t> shortIndices(indices.begin(), indices.end());
    view = AppendView(model, shortIndices.data(), shortIndices.size() * sizeof(uint16_t),
                      TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    out.indices =
        AddAccessor(model, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indices.size());
  } else {
    view = AppendView(model, indices.data(), indices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    out.indices = AddAccessor(model, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
  }
  return out;
}

tinygltf::Material MakeMaterial(const Scene& scene, const SceneMaterial& m) {
  tinygltf::Material out;
  out.name = m.name;
  // The game leaves a texel undrawn or draws it whole: a mask, at the
  // default cut-off of one half (the alpha is 0 or 1).
  if (MaterialIsMasked(scene, m)) out.alphaMode = "MASK";
  // Neither the game nor the host knows metal or gloss: a plain matte surface.
  out.pbrMetallicRoughness.metallicFactor = 0.0;
  out.pbrMetallicRoughness.roughnessFactor = 1.0;
  if (m.image >= 0) {
    out.pbrMetallicRoughness.baseColorTexture.index = m.image;  // one texture per image, same index
  } else {
    out.pbrMetallicRoughness.baseColorFactor = {LinearFromSrgb(m.red), LinearFromSrgb(m.green), LinearFromSrgb(m.blue),
                                                1.0};
  }
  if (!m.frames.empty()) {
    tinygltf::Value::Array frames, otherFrames;
    for (int32_t image : m.frames) frames.push_back(tinygltf::Value(static_cast<int>(image)));
    for (const std::string& name : m.otherFrames) otherFrames.push_back(tinygltf::Value(name));
    tinygltf::Value::Object extras;
    // Every frame's image (and texture) index, frame 0 first.
    extras["frames"] = tinygltf::Value(frames);
    extras["otherFrames"] = tinygltf::Value(otherFrames);
    out.extras = tinygltf::Value(extras);
  }
  return out;
}

// The node's mesh (named as the node's group) with its positions from
// `origin`, or -1 for a node without faces.
int AddMesh(tinygltf::Model& model, const Scene& scene, const SceneNode& node, const Vec3* origin) {
  if (node.primitives.empty()) return -1;
  tinygltf::Mesh mesh;
  mesh.name = node.name;
  for (const ScenePrimitive& primitive : node.primitives)
    mesh.primitives.push_back(MakePrimitive(model, scene, primitive, origin));
  model.meshes.push_back(mesh);
  return static_cast<int>(model.meshes.size() - 1);
}

std::vector<double> Translation(const Vec3& v) {
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return {};
  return {v.x, v.y, v.z};
}

tinygltf::Value Extras(const char* key, int32_t number) {
  tinygltf::Value::Object extras;
  extras[key] = tinygltf::Value(static_cast<int>(number));
  return tinygltf::Value(extras);
}

// A float accessor of `values` (count elements of `type`), with bounds
// when asked (animation times need them).
int AddFloats(tinygltf::Model& model, const std::vector<float>& values, int type, size_t count, bool bounds) {
  size_t view = AppendView(model, values.data(), values.size() * sizeof(float), 0);
  int accessor = AddAccessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, count);
  if (bounds && !values.empty()) {
    model.accessors[static_cast<size_t>(accessor)].minValues = {*std::min_element(values.begin(), values.end())};
    model.accessors[static_cast<size_t>(accessor)].maxValues = {*std::max_element(values.begin(), values.end())};
  }
  return accessor;
}

// Seconds between the keys of the animation that moves through the states.
const float kSecondsPerState = 1.0f;

// One animation of `turns[k][m]` (key k, submodel m) at `times`, turning
// every submodel but the body (submodel 0), which the game never turns.
// Keys follow one another the short way round: each quaternion on the
// side of its predecessor.
void AddAnimation(tinygltf::Model& model, const std::string& name, int times,
                  const std::vector<std::vector<Quaternion>>& turns, size_t submodels) {
  tinygltf::Animation animation;
  animation.name = name;
  for (size_t m = 1; m < submodels; ++m) {
    std::vector<float> values;
    Quaternion previous;
    for (const std::vector<Quaternion>& key : turns) {
      Quaternion q = key[m];
      if (q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0.0)
        q = Quaternion{-q.x, -q.y, -q.z, -q.w};
      values.insert(values.end(), {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                                   static_cast<float>(q.w)});
      previous = q;
    }
    tinygltf::AnimationSampler sampler;
    sampler.input = times;
    sampler.output = AddFloats(model, values, TINYGLTF_TYPE_VEC4, turns.size(), false);
    sampler.interpolation = "LINEAR";
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(animation.samplers.size() - 1);
    channel.target_node = static_cast<int>(m);  // submodel m is node m
    channel.target_path = "rotation";
    animation.channels.push_back(channel);
  }
  model.animations.push_back(animation);
}

// An animation per state, holding its pose, and one that moves through
// the states in order and back to the first, a state a second.
void AddPoses(tinygltf::Model& model, const Scene& scene) {
  const size_t submodels = scene.submodels.size();
  if (scene.poses.empty() || submodels < 2) return;
  int hold = AddFloats(model, {0.0f}, TINYGLTF_TYPE_SCALAR, 1, true);
  for (const ScenePose& pose : scene.poses) AddAnimation(model, pose.name, hold, {pose.turns}, submodels);
  if (scene.poses.size() < 2) return;
  std::vector<float> times;
  std::vector<std::vector<Quaternion>> turns;
  for (size_t k = 0; k <= scene.poses.size(); ++k) {
    times.push_back(static_cast<float>(k) * kSecondsPerState);
    turns.push_back(scene.poses[k % scene.poses.size()].turns);
  }
  AddAnimation(model, "all states", AddFloats(model, times, TINYGLTF_TYPE_SCALAR, times.size(), true), turns,
               submodels);
}

// The model file's tree: node i is submodel i ("submodel i", at its offset
// from its parent, with the mesh of its group), then a node per gun under
// its submodel ("gun N", at its point, its +Z along its direction), then
// the nodes of groups tied to no submodel, at the top as without a tree.
void AddSubmodelTree(tinygltf::Model& model, const Scene& scene, tinygltf::Scene& root) {
  const size_t submodels = scene.submodels.size();
  model.nodes.resize(submodels);
  for (size_t i = 0; i < submodels; ++i) {
    tinygltf::Node& out = model.nodes[i];
    out.name = "submodel " + std::to_string(i);
    out.translation = Translation(scene.submodels[i].offset);
    out.extras = Extras("submodel", static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < submodels; ++i) {
    int32_t parent = scene.submodels[i].parent;
    if (parent >= 0)
      model.nodes[static_cast<size_t>(parent)].children.push_back(static_cast<int>(i));
    else
      root.nodes.push_back(static_cast<int>(i));
  }
  for (const SceneGun& gun : scene.guns) {
    tinygltf::Node out;
    out.name = "gun " + std::to_string(gun.id);
    out.translation = Translation(gun.point);
    if (gun.aimed && !(gun.turn.x == 0.0 && gun.turn.y == 0.0 && gun.turn.z == 0.0))
      out.rotation = {gun.turn.x, gun.turn.y, gun.turn.z, gun.turn.w};
    out.extras = Extras("gun", gun.id);
    model.nodes.push_back(out);
    model.nodes[static_cast<size_t>(gun.submodel)].children.push_back(static_cast<int>(model.nodes.size() - 1));
  }
  for (const SceneNode& node : scene.nodes) {
    if (node.submodel >= 0) {
      // Meshes in the order of the nodes, as without a tree.
      model.nodes[static_cast<size_t>(node.submodel)].mesh =
          AddMesh(model, scene, node, &scene.submodels[static_cast<size_t>(node.submodel)].origin);
      continue;
    }
    tinygltf::Node out;
    out.name = node.name;
    out.mesh = AddMesh(model, scene, node, nullptr);
    model.nodes.push_back(out);
    root.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
  }
  AddPoses(model, scene);
}

// poftool encodes every image itself; tinygltf is never to write one.
bool WriteNoImage(const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*, void*) {
  return false;
}

// A file name as a relative URI: every byte but the unreserved ones
// percent-encoded.
std::string UriOfFileName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
        u == '_' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

}  // namespace

std::string TextureFileName(const std::string& stem, size_t image) {
  return stem + "-texture-" + std::to_string(image) + ".png";
}

std::vector<uint8_t> ImagePng(const SceneImage& image) {
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.alpha.empty() || image.alpha.size() != pixels || image.rgb.size() != 3 * pixels)
    return EncodePng(image.rgb.data(), image.width, image.height, 3);
  std::vector<uint8_t> rgba(4 * pixels);
  for (size_t i = 0; i < pixels; ++i) {
    rgba[4 * i] = image.rgb[3 * i];
    rgba[4 * i + 1] = image.rgb[3 * i + 1];
    rgba[4 * i + 2] = image.rgb[3 * i + 2];
    rgba[4 * i + 3] = image.alpha[i];
  }
  return EncodePng(rgba.data(), image.width, image.height, 4);
}

bool MakeGltfFiles(const Scene& scene, GltfForm form, const std::string& stem, std::vector<NamedBytes>& files,
                   std::string& error) {
  error = CheckSceneTree(scene);
  if (!error.empty()) {
    error = Format(_("the scene's submodel tree breaks: %s"), error);
    return false;
  }
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "poftool " POFIMPORT_VERSION;
  model.buffers.resize(1);

  std::vector<NamedBytes> imageFiles;
  for (size_t i = 0; i < scene.images.size(); ++i) {
    const SceneImage& image = scene.images[i];
    std::vector<uint8_t> png = ImagePng(image);
    if (png.empty()) {
      error = Format(_("texture image %d cannot be encoded as PNG"), i);
      return false;
    }
    tinygltf::Image out;
    out.name = image.name;
    if (form == kGltfBinary) {
      out.bufferView = static_cast<int>(AppendView(model, png.data(), png.size(), 0));
      out.mimeType = "image/png";
    } else {
      out.uri = UriOfFileName(TextureFileName(stem, i));
      imageFiles.push_back(NamedBytes{TextureFileName(stem, i), std::move(png)});
    }
    model.images.push_back(out);
    tinygltf::Texture texture;
    texture.name = image.name;
    texture.source = static_cast<int>(i);
    // The file's own u,v run across texture cells: the texture repeats,
    // as in the game. (The host's texels, within 0..1, keep the file as
    // it was, without a sampler: glTF's default repeats too.)
    if (scene.texCoords == kFileTexCoords) texture.sampler = 0;
    model.textures.push_back(texture);
  }
  if (scene.texCoords == kFileTexCoords && !model.textures.empty()) {
    tinygltf::Sampler sampler;
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    model.samplers.push_back(sampler);
  }
  for (const SceneMaterial& m : scene.materials) model.materials.push_back(MakeMaterial(scene, m));

  tinygltf::Scene root;
  if (scene.submodels.empty()) {
    for (const SceneNode& node : scene.nodes) {
      tinygltf::Node out;
      out.name = node.name;
      out.mesh = AddMesh(model, scene, node, nullptr);
      model.nodes.push_back(out);
      root.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
  } else {
    AddSubmodelTree(model, scene, root);
  }
  // A scene of no nodes would be written as null; a model without faces
  // and groups is an asset without scenes instead, which glTF allows.
  if (!root.nodes.empty()) {
    model.scenes.push_back(root);
    model.defaultScene = 0;
  }
  // A scene without geometry or images has no buffer at all.
  if (model.buffers[0].data.empty()) model.buffers.clear();

  tinygltf::TinyGLTF gltf;
  gltf.SetImageWriter(&WriteNoImage, nullptr);
  std::ostringstream stream;
  if (!gltf.WriteGltfSceneToStream(&model, stream, true, form == kGltfBinary)) {
    error = _("the glTF cannot be written");
    return false;
  }
  std::string text = stream.str();
  if (form == kGltfBinary) {
    files.push_back(NamedBytes{stem + ".glb", std::vector<uint8_t>(text.begin(), text.end())});
    return true;
  }

  // tinygltf's stream writer embeds a buffer as a data URI; a .gltf keeps
  // it beside itself as STEM.bin instead.
  if (!model.buffers.empty()) {
    nlohmann::json json = nlohmann::json::parse(text);
    json["buffers"][0]["uri"] = UriOfFileName(stem + ".bin");
    text = json.dump(2) + "\n";
    files.push_back(NamedBytes{stem + ".bin", model.buffers[0].data});
  }
  for (NamedBytes& f : imageFiles) files.push_back(std::move(f));
  files.push_back(NamedBytes{stem + ".gltf", std::vector<uint8_t>(text.begin(), text.end())});
  return true;
}
