// The glTF that convert writes, read back with tinygltf's loader: every
// triangle's positions and texture positions, the materials and images,
// the nodes; the .gltf form's companion files; an empty scene. (The
// Khronos validator and assimp judge the same files in reader_checks.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "poftool/export/gltf_writer.h"
#include "poftool/export/tinygltf.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::kOne;

tinygltf::Model LoadGlb(const std::vector<uint8_t>& bytes) {
  tinygltf::TinyGLTF loader;
  loader.SetPreserveImageChannels(true);
  tinygltf::Model model;
  std::string error, warning;
  bool ok = loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(warning, "");
  return model;
}

std::vector<uint8_t> GlbOf(const Scene& scene) {
  std::vector<NamedBytes> files;
  std::string error;
  EXPECT_TRUE(MakeGltfFiles(scene, kGltfBinary, "model", files, error)) << error;
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? std::vector<uint8_t>() : files[0].bytes;
}

// An accessor's values as floats (tightly packed, as the writer makes them).
std::vector<float> Floats(const tinygltf::Model& m, int accessor) {
  const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(accessor)];
  const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
  size_t components = a.type == TINYGLTF_TYPE_VEC4   ? 4
                      : a.type == TINYGLTF_TYPE_VEC3 ? 3
                      : a.type == TINYGLTF_TYPE_VEC2 ? 2
                                                     : 1;
  EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
  std::vector<float> out(a.count * components);
  std::memcpy(out.data(), &m.buffers[static_cast<size_t>(v.buffer)].data[v.byteOffset + a.byteOffset],
              out.size() * sizeof(float));
  return out;
}

std::vector<uint32_t> Indices(const tinygltf::Model& m, int accessor) {
  const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(accessor)];
  const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
  const unsigned char* data = &m.buffers[static_cast<size_t>(v.buffer)].data[v.byteOffset + a.byteOffset];
  std::vector<uint32_t> out;
  for (size_t i = 0; i < a.count; ++i) {
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      uint16_t x;
      std::memcpy(&x, data + 2 * i, 2);
      out.push_back(x);
    } else {
      uint32_t x;
      std::memcpy(&x, data + 4 * i, 4);
      out.push_back(x);
    }
  }
  return out;
}

// poftool's tinygltf has no file access of its own; the test reads the
// files beside a .gltf itself.
tinygltf::FsCallbacks TestFiles() {
  tinygltf::FsCallbacks fs;
  fs.FileExists = [](const std::string& path, void*) { return PathExists(path.c_str()); };
  fs.ExpandFilePath = [](const std::string& path, void*) { return path; };
  fs.ReadWholeFile = [](std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      *err = "cannot open " + path;
      return false;
    }
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
  };
  fs.WriteWholeFile = nullptr;
  fs.user_data = nullptr;
  return fs;
}

struct Corner {
  float x, y, z, u, v;
  bool operator==(const Corner& o) const { return x == o.x && y == o.y && z == o.z && u == o.u && v == o.v; }
};

// The triangles of one primitive as the file holds them.
std::vector<std::vector<Corner>> FileTriangles(const tinygltf::Model& m, const tinygltf::Primitive& p) {
  std::vector<float> positions = Floats(m, p.attributes.at("POSITION"));
  std::vector<float> uv;
  if (p.attributes.count("TEXCOORD_0")) uv = Floats(m, p.attributes.at("TEXCOORD_0"));
  std::vector<uint32_t> indices = Indices(m, p.indices);
  std::vector<std::vector<Corner>> out;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    out.emplace_back();
    for (size_t k = 0; k < 3; ++k) {
      size_t n = indices[i + k];
      out.back().push_back(Corner{positions[3 * n], positions[3 * n + 1], positions[3 * n + 2],
                                  uv.empty() ? 0.0f : uv[2 * n], uv.empty() ? 0.0f : uv[2 * n + 1]});
    }
  }
  return out;
}

std::vector<std::vector<Corner>> SceneTriangles(const Scene& s, const ScenePrimitive& p, bool textured) {
  std::vector<std::vector<Corner>> out;
  for (const SceneTriangle& t : p.triangles) {
    out.emplace_back();
    for (const SceneCorner& c : t.corners) {
      const Vec3& q = s.points[static_cast<size_t>(c.point)];
      out.back().push_back(Corner{q.x, q.y, q.z, textured ? c.u : 0.0f, textured ? c.v : 0.0f});
    }
  }
  return out;
}

Scene MixedScene() {
  using fixtures::FlatPlate;
  using fixtures::FrontSquare;
  using fixtures::TexturedPlate;
  BytecodeBuilder code;
  code.SubmodelPoints(FrontSquare(kOne));
  code.TexturedPolygon(0, {0, 1, 2, 3}, {{0, 0}, {fixtures::kEdge, 0}, {fixtures::kEdge, fixtures::kEdge}, {0, fixtures::kEdge}});
  code.SubmodelPoints(FrontSquare(kOne, kOne));
  code.FlatPolygon(0x7C00, {4, 5, 6, 7});
  code.TexturedPolygon(1, {4, 5, 6}, {{0, 0}, {kOne / 2, 0}, {kOne / 2, kOne / 2}});
  code.Points(FrontSquare(kOne / 2, 2 * kOne));
  code.FlatPolygon(0x001F, {8, 9, 10, 11});
  code.End();
  Bytes model = PofBuilder(8).Header(0).Textures({"letterf", "anim"}).Bytecode(code.code).file;
  return fixtures::SceneOf(model, {{"letterf.bmp", fixtures::LetterBitmap()},
                                   {"anim1.bmp", fixtures::SolidBitmap(255, 0, 0)},
                                   {"anim2.bmp", fixtures::SolidBitmap(0, 0, 255)}});
}

TEST(GltfWriter, GlbHoldsEveryTriangleOfTheScene) {
  Scene scene = MixedScene();
  ASSERT_EQ(SceneTriangleCount(scene), 7);
  tinygltf::Model m = LoadGlb(GlbOf(scene));

  EXPECT_EQ(m.asset.version, "2.0");
  ASSERT_EQ(m.scenes.size(), 1u);
  EXPECT_EQ(m.defaultScene, 0);
  ASSERT_EQ(m.nodes.size(), scene.nodes.size());
  EXPECT_EQ(m.scenes[0].nodes.size(), scene.nodes.size());
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    const SceneNode& node = scene.nodes[n];
    EXPECT_EQ(m.nodes[n].name, node.name);
    ASSERT_GE(m.nodes[n].mesh, 0);
    const tinygltf::Mesh& mesh = m.meshes[static_cast<size_t>(m.nodes[n].mesh)];
    ASSERT_EQ(mesh.primitives.size(), node.primitives.size());
    for (size_t p = 0; p < node.primitives.size(); ++p) {
      const tinygltf::Primitive& fp = mesh.primitives[p];
      EXPECT_EQ(fp.mode, TINYGLTF_MODE_TRIANGLES);
      EXPECT_EQ(fp.material, node.primitives[p].material);
      bool textured = scene.materials[static_cast<size_t>(node.primitives[p].material)].image >= 0;
      EXPECT_EQ(fp.attributes.count("TEXCOORD_0"), textured ? 1u : 0u);
      EXPECT_EQ(FileTriangles(m, fp), SceneTriangles(scene, node.primitives[p], textured)) << node.name << " " << p;
    }
  }
  const char* const names[] = {"group 1", "group 2", "no group"};
  for (size_t n = 0; n < 3; ++n) EXPECT_EQ(m.nodes[n].name, names[n]);
}

TEST(GltfWriter, PrimitivesShareVerticesOnlyWhereCornersAgree) {
  Scene scene = MixedScene();
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  // The letter plate: four corners, each with one texture position.
  const tinygltf::Primitive& plate = m.meshes[0].primitives[0];
  EXPECT_EQ(m.accessors[static_cast<size_t>(plate.attributes.at("POSITION"))].count, 4u);
  EXPECT_EQ(m.accessors[static_cast<size_t>(plate.indices)].count, 6u);
  // Position bounds are what the validator checks against the data.
  const tinygltf::Accessor& positions = m.accessors[static_cast<size_t>(plate.attributes.at("POSITION"))];
  EXPECT_EQ(positions.minValues, (std::vector<double>{-1.0, -1.0, 0.0}));
  EXPECT_EQ(positions.maxValues, (std::vector<double>{1.0, 1.0, 0.0}));
}

TEST(GltfWriter, MaterialsCarryImagesAndFlatColours) {
  Scene scene = MixedScene();
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  ASSERT_EQ(m.materials.size(), scene.materials.size());
  ASSERT_EQ(m.images.size(), scene.images.size());
  ASSERT_EQ(m.textures.size(), scene.images.size());
  for (size_t i = 0; i < scene.materials.size(); ++i) {
    const SceneMaterial& sm = scene.materials[i];
    const tinygltf::Material& fm = m.materials[i];
    EXPECT_EQ(fm.name, sm.name);
    EXPECT_EQ(fm.pbrMetallicRoughness.metallicFactor, 0.0);
    if (sm.image >= 0) {
      ASSERT_EQ(fm.pbrMetallicRoughness.baseColorTexture.index, sm.image);
      const tinygltf::Image& image = m.images[static_cast<size_t>(m.textures[static_cast<size_t>(sm.image)].source)];
      EXPECT_EQ(image.mimeType, "image/png");
      EXPECT_GE(image.bufferView, 0) << "a .glb carries its images inside";
      const SceneImage& expected = scene.images[static_cast<size_t>(sm.image)];
      EXPECT_EQ(image.width, expected.width);
      EXPECT_EQ(image.height, expected.height);
      ASSERT_EQ(image.component, 3);
      EXPECT_EQ(image.image, expected.rgb) << sm.name;
    } else {
      EXPECT_EQ(fm.pbrMetallicRoughness.baseColorTexture.index, -1);
    }
  }
  // 248 of 255 in sRGB is 0.9387 in linear light.
  const tinygltf::Material& red = m.materials[2];
  EXPECT_EQ(red.name, "flat F80000");
  ASSERT_EQ(red.pbrMetallicRoughness.baseColorFactor.size(), 4u);
  EXPECT_NEAR(red.pbrMetallicRoughness.baseColorFactor[0], 0.938686, 1e-6);
  EXPECT_EQ(red.pbrMetallicRoughness.baseColorFactor[1], 0.0);
  EXPECT_EQ(red.pbrMetallicRoughness.baseColorFactor[3], 1.0);
  // The animated texture names its other frame.
  const tinygltf::Value& extras = m.materials[1].extras;
  ASSERT_TRUE(extras.Has("otherFrames"));
  ASSERT_EQ(extras.Get("otherFrames").ArrayLen(), 1u);
  EXPECT_EQ(extras.Get("otherFrames").Get(0).Get<std::string>(), scene.materials[1].otherFrames[0]);
}

// Images and textures are named after the textures, an animated texture's
// frames after it and their numbers; every frame is an image, and the
// material lists them. A material whose bitmap has the game's transparent
// colour is masked, its image RGBA with the host's colours; the others
// stay opaque RGB.
TEST(GltfWriter, ImagesAreNamedFramesListedAndHolesMasked) {
  Bytes model = fixtures::PlatesModel({fixtures::TexturedPlate(fixtures::FrontSquare(kOne), 0),
                                       fixtures::TexturedPlate(fixtures::FrontSquare(kOne, kOne), 1),
                                       fixtures::TexturedPlate(fixtures::FrontSquare(kOne, 2 * kOne), 2)},
                                      {"grille", "letterf", "eye"});
  Scene scene = fixtures::MaskedSceneOf(model, {{"grille.bmp", fixtures::GrilleBitmap(16, fixtures::CentreWindow)},
                                               {"letterf.bmp", fixtures::LetterBitmap()},
                                               {"eye#00.bmp", fixtures::SolidBitmap(255, 0, 0)},
                                               {"eye#01.bmp", fixtures::SolidBitmap(0, 255, 0)},
                                               {"eye#02.bmp", fixtures::GrilleBitmap(8, fixtures::LeftHalfWindow)}});
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  const char* const names[] = {"grille", "letterf", "eye#00", "eye#01", "eye#02"};
  ASSERT_EQ(m.images.size(), 5u);
  ASSERT_EQ(m.textures.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m.images[i].name, names[i]);
    EXPECT_EQ(m.textures[i].name, names[i]);
    EXPECT_EQ(m.textures[i].source, static_cast<int>(i));
    const SceneImage& expected = scene.images[i];
    const bool holes = !expected.alpha.empty();
    ASSERT_EQ(m.images[i].component, holes ? 4 : 3) << names[i];
    for (size_t p = 0; p < static_cast<size_t>(expected.width * expected.height); ++p) {
      for (size_t k = 0; k < 3; ++k)
        ASSERT_EQ(m.images[i].image[p * static_cast<size_t>(m.images[i].component) + k], expected.rgb[3 * p + k])
            << names[i] << " pixel " << p;
      if (holes) {
        ASSERT_EQ(m.images[i].image[4 * p + 3], expected.alpha[p]) << names[i] << " pixel " << p;
      }
    }
  }
  EXPECT_FALSE(scene.images[0].alpha.empty());
  EXPECT_FALSE(scene.images[4].alpha.empty());

  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_EQ(m.materials[0].alphaMode, "MASK");
  EXPECT_EQ(m.materials[0].alphaCutoff, 0.5);
  EXPECT_EQ(m.materials[1].alphaMode, "OPAQUE");
  EXPECT_EQ(m.materials[2].alphaMode, "MASK") << "one of its frames has holes";
  const tinygltf::Value& extras = m.materials[2].extras;
  EXPECT_EQ(m.materials[2].pbrMetallicRoughness.baseColorTexture.index, 2) << "frame 0";
  ASSERT_TRUE(extras.Has("frames"));
  ASSERT_EQ(extras.Get("frames").ArrayLen(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(extras.Get("frames").Get(k).Get<int>(), 2 + k);
  ASSERT_TRUE(extras.Has("otherFrames"));
  EXPECT_EQ(extras.Get("otherFrames").Get(0).Get<std::string>(), "eye#01.bmp");
  EXPECT_FALSE(m.materials[0].extras.Has("frames")) << "a still texture";
}

// The letter plate's corners, where a viewer in front sees them, carry the
// texture positions that show the letter upright and unmirrored: glTF's
// texture origin is the image's top-left, and the viewer's left is -X.
TEST(GltfWriter, LetterPlateCornersCarryTheLetterUpright) {
  tinygltf::Model m = LoadGlb(GlbOf(fixtures::LetterScene()));
  ASSERT_EQ(m.meshes.size(), 1u);
  ASSERT_EQ(m.meshes[0].primitives.size(), 1u);
  std::vector<std::vector<Corner>> triangles = FileTriangles(m, m.meshes[0].primitives[0]);
  ASSERT_EQ(triangles.size(), 2u);
  for (const std::vector<Corner>& t : triangles) {
    for (const Corner& c : t) {
      EXPECT_EQ(c.z, 0.0f);
      EXPECT_EQ(c.u, c.x < 0 ? 0.0f : 1.0f) << "at x " << c.x << ", y " << c.y;
      EXPECT_EQ(c.v, c.y > 0 ? 0.0f : 1.0f) << "at x " << c.x << ", y " << c.y;
    }
    // Counter-clockwise seen from +Z, the viewer's side.
    float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
    EXPECT_GT(area, 0.0f);
  }
}

// The file's own u,v: TEXCOORD_0 is (fixedU / 65536, fixedV / 65536) as
// float32, its fraction the host's texel (v down from the top row in
// both), and every texture repeats. The host's texels, within 0..1, are
// written as before, with no sampler.
TEST(GltfWriter, FileTexturePositionsRepeatTheTexture) {
  const std::vector<BytecodeBuilder::Corner> uv = {
      {-kOne / 2, kOne / 4}, {3 * kOne / 2, kOne / 4}, {3 * kOne / 2, 11 * kOne / 4}, {-kOne / 2 + 5, 11 * kOne / 4}};
  const Bytes model = fixtures::LetterPlateAt(fixtures::FrontSquare(kOne), uv);
  const std::vector<SampleFile> files = {{"letterf.bmp", fixtures::LetterBitmap()}};
  const tinygltf::Model file = LoadGlb(GlbOf(fixtures::FileTexCoordsSceneOf(model, files)));
  const tinygltf::Model host = LoadGlb(GlbOf(fixtures::SceneOf(model, files)));
  ASSERT_EQ(file.samplers.size(), 1u);
  EXPECT_EQ(file.samplers[0].wrapS, TINYGLTF_TEXTURE_WRAP_REPEAT);
  EXPECT_EQ(file.samplers[0].wrapT, TINYGLTF_TEXTURE_WRAP_REPEAT);
  ASSERT_FALSE(file.textures.empty());
  for (const tinygltf::Texture& t : file.textures) EXPECT_EQ(t.sampler, 0);
  EXPECT_TRUE(host.samplers.empty());
  for (const tinygltf::Texture& t : host.textures) EXPECT_EQ(t.sampler, -1);

  std::vector<std::vector<Corner>> fileTriangles = FileTriangles(file, file.meshes[0].primitives[0]);
  std::vector<std::vector<Corner>> hostTriangles = FileTriangles(host, host.meshes[0].primitives[0]);
  ASSERT_EQ(fileTriangles.size(), 2u);
  ASSERT_EQ(hostTriangles.size(), 2u);
  // Point k of the plate at the viewer's top-left, top-right, bottom-right, bottom-left.
  auto pointAt = [](const Corner& c) { return c.y > 0 ? (c.x < 0 ? 0 : 1) : (c.x < 0 ? 3 : 2); };
  for (size_t i = 0; i < 2; ++i)
    for (size_t k = 0; k < 3; ++k) {
      const Corner& c = fileTriangles[i][k];
      const Corner& h = hostTriangles[i][k];
      const BytecodeBuilder::Corner& expected = uv[static_cast<size_t>(pointAt(c))];
      EXPECT_EQ(c.u, static_cast<float>(expected.u) / 65536.0f);
      EXPECT_EQ(c.v, static_cast<float>(expected.v) / 65536.0f);
      EXPECT_EQ(std::round((c.u - std::floor(c.u)) * 64.0f) / 64.0f, h.u) << "the host's u at the same corner";
      EXPECT_EQ(std::round((c.v - std::floor(c.v)) * 64.0f) / 64.0f, h.v) << "the host's v at the same corner";
    }
}

TEST(GltfWriter, SeparateFormKeepsBufferAndImagesBeside) {
  Scene scene = MixedScene();
  std::vector<NamedBytes> files;
  std::string error;
  ASSERT_TRUE(MakeGltfFiles(scene, kGltfSeparate, "my ship%", files, error)) << error;
  // The letter's image and one for each frame of the animated texture.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].name, "my ship%.bin");
  EXPECT_EQ(files[1].name, "my ship%-texture-0.png");
  EXPECT_EQ(files[2].name, "my ship%-texture-1.png");
  EXPECT_EQ(files[3].name, "my ship%-texture-2.png");
  EXPECT_EQ(files[4].name, "my ship%.gltf") << "the file that refers to the others comes last";
  const NamedBytes& gltf = files.back();

  std::string json(gltf.bytes.begin(), gltf.bytes.end());
  nlohmann::json doc = nlohmann::json::parse(json);
  EXPECT_EQ(doc["buffers"][0]["uri"], "my%20ship%25.bin");
  EXPECT_EQ(doc["buffers"][0]["byteLength"], files[0].bytes.size());
  EXPECT_EQ(doc["images"][0]["uri"], "my%20ship%25-texture-0.png");
  EXPECT_EQ(doc["images"][1]["uri"], "my%20ship%25-texture-1.png");
  EXPECT_EQ(doc["images"][2]["uri"], "my%20ship%25-texture-2.png");
  EXPECT_EQ(json.find("data:"), std::string::npos) << "nothing embedded";

  // Read back from a folder, the buffer is the same as in the .glb.
  TempDir dir;
  for (const NamedBytes& f : files) ASSERT_TRUE(dir.Write(f.name, Bytes(f.bytes.begin(), f.bytes.end())));
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks(TestFiles());
  tinygltf::Model m;
  std::string warning;
  ASSERT_TRUE(loader.LoadASCIIFromString(&m, &error, &warning, reinterpret_cast<const char*>(gltf.bytes.data()),
                                         static_cast<unsigned>(gltf.bytes.size()), dir.Path()))
      << error;
  tinygltf::Model glb = LoadGlb(GlbOf(scene));
  ASSERT_EQ(m.meshes.size(), glb.meshes.size());
  for (size_t i = 0; i < m.meshes.size(); ++i)
    for (size_t p = 0; p < m.meshes[i].primitives.size(); ++p)
      EXPECT_EQ(FileTriangles(m, m.meshes[i].primitives[p]), FileTriangles(glb, glb.meshes[i].primitives[p]));
  // Each PNG beside it holds its texture's pixels.
  for (size_t i = 0; i < scene.images.size(); ++i) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(files[1 + i].bytes.data(), static_cast<int>(files[1 + i].bytes.size()),
                                                  &w, &h, &channels, 3);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + w * h * 3), scene.images[i].rgb);
    stbi_image_free(pixels);
  }
}

struct EmptyCase {
  const char* name;
  bool group;  // the model has a group (a node) though no faces
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class GltfEmpty : public testing::TestWithParam<EmptyCase> {};

TEST_P(GltfEmpty, AModelWithoutFacesIsAnEmptyScene) {
  BytecodeBuilder code;
  if (GetParam().group)
    code.SubmodelPoints({{0, 0, 0}});
  else
    code.Points({{0, 0, 0}});
  code.End();
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file);
  std::vector<uint8_t> glb = GlbOf(scene);
  std::string json(glb.begin() + 20, glb.end());
  EXPECT_EQ(json.find("null"), std::string::npos) << json;
  tinygltf::Model m = LoadGlb(glb);
  EXPECT_TRUE(m.meshes.empty());
  EXPECT_TRUE(m.buffers.empty());
  EXPECT_TRUE(m.accessors.empty());
  if (GetParam().group) {
    ASSERT_EQ(m.nodes.size(), 1u);
    EXPECT_EQ(m.nodes[0].name, "group 1");
    ASSERT_EQ(m.scenes.size(), 1u);
  } else {
    EXPECT_TRUE(m.nodes.empty());
    EXPECT_TRUE(m.scenes.empty()) << "an asset without scenes";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfEmpty,
                         testing::Values(EmptyCase{"a_group_without_faces", true}, EmptyCase{"nothing_at_all", false}),
                         [](const testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

// ---- The model file's tree ----

// Each node's parent, from the children lists.
std::vector<int> ParentsOf(const tinygltf::Model& m) {
  std::vector<int> parents(m.nodes.size(), -1);
  for (size_t n = 0; n < m.nodes.size(); ++n)
    for (int c : m.nodes[n].children) parents[static_cast<size_t>(c)] = static_cast<int>(n);
  return parents;
}

// Where a node's origin lies in the whole model, by the translations down
// the tree (none of the tree's nodes turns at rest).
Vec3 OriginOf(const tinygltf::Model& m, const std::vector<int>& parents, int node) {
  Vec3 o = {0.0f, 0.0f, 0.0f};
  for (int n = node; n >= 0; n = parents[static_cast<size_t>(n)]) {
    const std::vector<double>& t = m.nodes[static_cast<size_t>(n)].translation;
    if (t.empty()) continue;
    o.x += static_cast<float>(t[0]);
    o.y += static_cast<float>(t[1]);
    o.z += static_cast<float>(t[2]);
  }
  return o;
}

std::vector<double> Doubles(Vec3 v) { return {v.x, v.y, v.z}; }

TEST(GltfTree, NodesFollowTheSubmodelTree) {
  fixtures::JointedOptions o;
  o.untiedGroup = true;
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel(o));
  ASSERT_EQ(scene.submodels.size(), 4u);
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  // Four submodels, four guns, and the group of no submodel.
  ASSERT_EQ(m.nodes.size(), 9u);
  const std::vector<int> parents = ParentsOf(m);
  const int expectedParents[] = {-1, 0, 1, 0};
  for (size_t i = 0; i < 4; ++i) {
    const tinygltf::Node& node = m.nodes[i];
    EXPECT_EQ(node.name, "submodel " + std::to_string(i));
    EXPECT_EQ(parents[i], expectedParents[i]) << node.name;
    EXPECT_EQ(node.translation, Doubles(scene.submodels[i].offset)) << node.name;
    EXPECT_TRUE(node.rotation.empty()) << node.name << ": at rest as the host received it";
    ASSERT_TRUE(node.extras.Has("submodel")) << node.name;
    EXPECT_EQ(node.extras.Get("submodel").Get<int>(), static_cast<int>(i));
  }
  EXPECT_EQ(m.nodes[8].name, "group 5");
  EXPECT_EQ(parents[8], -1);
  ASSERT_EQ(m.scenes.size(), 1u);
  EXPECT_EQ(m.scenes[0].nodes, (std::vector<int>{0, 8})) << "the body and the group of no submodel at the top";

  // Every triangle lies where the host received it once its node's origin
  // is added: a mesh per group, on its submodel's node.
  for (const SceneNode& node : scene.nodes) {
    int n = node.submodel >= 0 ? node.submodel : 8;
    ASSERT_GE(m.nodes[static_cast<size_t>(n)].mesh, 0) << node.name;
    const tinygltf::Mesh& mesh = m.meshes[static_cast<size_t>(m.nodes[static_cast<size_t>(n)].mesh)];
    EXPECT_EQ(mesh.name, node.name);
    Vec3 origin = OriginOf(m, parents, n);
    ASSERT_EQ(mesh.primitives.size(), node.primitives.size());
    for (size_t p = 0; p < node.primitives.size(); ++p) {
      std::vector<std::vector<Corner>> file = FileTriangles(m, mesh.primitives[p]);
      std::vector<std::vector<Corner>> host = SceneTriangles(scene, node.primitives[p], false);
      ASSERT_EQ(file.size(), host.size());
      for (size_t t = 0; t < file.size(); ++t)
        for (size_t k = 0; k < 3; ++k) {
          EXPECT_NEAR(file[t][k].x + origin.x, host[t][k].x, 1e-6) << node.name;
          EXPECT_NEAR(file[t][k].y + origin.y, host[t][k].y, 1e-6) << node.name;
          EXPECT_NEAR(file[t][k].z + origin.z, host[t][k].z, 1e-6) << node.name;
        }
      // A group of no submodel keeps the host's positions exactly.
      if (node.submodel < 0) {
        EXPECT_EQ(file, host) << node.name;
      }
    }
  }
}

TEST(GltfTree, GunNodesHangOnTheirSubmodelsAtTheirPoints) {
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel());
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  ASSERT_EQ(m.nodes.size(), 8u);
  const std::vector<int> parents = ParentsOf(m);
  for (size_t g = 0; g < scene.guns.size(); ++g) {
    const SceneGun& gun = scene.guns[g];
    const tinygltf::Node& node = m.nodes[4 + g];
    EXPECT_EQ(node.name, "gun " + std::to_string(gun.id));
    EXPECT_EQ(parents[4 + g], gun.submodel) << node.name;
    EXPECT_EQ(node.translation, Doubles(gun.point)) << node.name;
    EXPECT_EQ(node.mesh, -1);
    ASSERT_TRUE(node.extras.Has("gun")) << node.name;
    EXPECT_EQ(node.extras.Get("gun").Get<int>(), gun.id);
    // Turned where the file aims it away from the front (+Z).
    std::vector<double> turn = {gun.turn.x, gun.turn.y, gun.turn.z, gun.turn.w};
    bool turned = gun.aimed && gun.turn.w != 1.0;
    EXPECT_EQ(node.rotation, turned ? turn : std::vector<double>()) << node.name;
  }
  EXPECT_EQ(m.nodes[5].rotation, std::vector<double>()) << "gun 0 points forward";
  EXPECT_EQ(m.nodes[7].rotation, std::vector<double>()) << "gun 2 has no direction";
  EXPECT_FALSE(m.nodes[4].rotation.empty()) << "gun 1 points to a side";
}

// The animation's keys of one node: times and quaternions.
struct Channel {
  std::vector<float> times, turns;
};
Channel ChannelOf(const tinygltf::Model& m, const tinygltf::Animation& a, int node) {
  Channel c;
  for (const tinygltf::AnimationChannel& ch : a.channels) {
    if (ch.target_node != node) continue;
    EXPECT_EQ(ch.target_path, "rotation");
    const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(ch.sampler)];
    EXPECT_EQ(s.interpolation, "LINEAR");
    c.times = Floats(m, s.input);
    c.turns = Floats(m, s.output);
  }
  return c;
}

TEST(GltfTree, AnAnimationPerStateAndOneThroughThemAll) {
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel());
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  const char* const names[] = {"rest", "alert", "fire", "recoil", "flinch", "all states"};
  ASSERT_EQ(m.animations.size(), 6u);
  for (size_t a = 0; a < 6; ++a) {
    const tinygltf::Animation& animation = m.animations[a];
    EXPECT_EQ(animation.name, names[a]);
    // Every submodel turns but the body.
    std::vector<int> targets;
    for (const tinygltf::AnimationChannel& ch : animation.channels) targets.push_back(ch.target_node);
    EXPECT_EQ(targets, (std::vector<int>{1, 2, 3})) << animation.name;
    for (int node = 1; node <= 3; ++node) {
      Channel c = ChannelOf(m, animation, node);
      const bool all = a == 5;
      // A pose holds from the start; the states follow a second apart and
      // come back to the first.
      EXPECT_EQ(c.times, all ? (std::vector<float>{0, 1, 2, 3, 4, 5}) : std::vector<float>{0}) << animation.name;
      ASSERT_EQ(c.turns.size(), 4 * c.times.size());
      for (size_t k = 0; k < c.times.size(); ++k) {
        const Quaternion& q = scene.poses[all ? k % 5 : a].turns[static_cast<size_t>(node)];
        const float* key = &c.turns[4 * k];
        // The same turn, on the side of the key before it.
        double dot = key[0] * q.x + key[1] * q.y + key[2] * q.z + key[3] * q.w;
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-6) << animation.name << " key " << k << " of node " << node;
        if (k > 0) {
          const float* before = &c.turns[4 * (k - 1)];
          EXPECT_GE(key[0] * before[0] + key[1] * before[1] + key[2] * before[2] + key[3] * before[3], 0.0f)
              << "the short way round";
        }
      }
    }
  }
}

// How many animations the file gets: a pose of each state when something
// besides the body can turn, and the one through them when there are two
// states or more.
struct AnimationCountCase {
  const char* name;
  size_t submodels, states;
  size_t animations;
};
void PrintTo(const AnimationCountCase& c, std::ostream* os) { *os << c.name; }

class GltfAnimationCount : public testing::TestWithParam<AnimationCountCase> {};

TEST_P(GltfAnimationCount, FollowsTheStatesAndTheLimbs) {
  const AnimationCountCase& c = GetParam();
  Scene scene;
  scene.submodels.resize(c.submodels);
  for (size_t i = 1; i < c.submodels; ++i) scene.submodels[i].parent = 0;
  for (size_t s = 0; s < c.states; ++s) {
    ScenePose pose;
    pose.name = "state";
    pose.turns.resize(c.submodels);
    scene.poses.push_back(pose);
  }
  tinygltf::Model m = LoadGlb(GlbOf(scene));
  EXPECT_EQ(m.animations.size(), c.animations);
  EXPECT_EQ(m.nodes.size(), c.submodels);
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfAnimationCount,
                         testing::Values(AnimationCountCase{"five_states_of_a_robot", 3, 5, 6},
                                         AnimationCountCase{"only_the_body", 1, 5, 0},
                                         AnimationCountCase{"one_state", 2, 1, 1},
                                         AnimationCountCase{"no_states", 2, 0, 0}),
                         [](const testing::TestParamInfo<AnimationCountCase>& info) {
                           return std::string(info.param.name);
                         });

// A tree that does not hold together is never written.
struct BrokenTreeCase {
  const char* name;
  void (*breakIt)(Scene&);
};
void PrintTo(const BrokenTreeCase& c, std::ostream* os) { *os << c.name; }

class GltfBrokenTree : public testing::TestWithParam<BrokenTreeCase> {};

TEST_P(GltfBrokenTree, IsRefused) {
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel());
  GetParam().breakIt(scene);
  std::vector<NamedBytes> files;
  std::string error;
  EXPECT_FALSE(MakeGltfFiles(scene, kGltfBinary, "model", files, error));
  EXPECT_EQ(error.compare(0, 34, "the scene's submodel tree breaks: "), 0) << error;
  EXPECT_TRUE(files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfBrokenTree,
    testing::Values(BrokenTreeCase{"a_circle", [](Scene& s) { s.submodels[0].parent = 2; }},
                    BrokenTreeCase{"a_parent_outside", [](Scene& s) { s.submodels[1].parent = 4; }},
                    BrokenTreeCase{"a_node_on_no_submodel", [](Scene& s) { s.nodes[0].submodel = 7; }},
                    BrokenTreeCase{"two_nodes_on_one", [](Scene& s) { s.nodes[1].submodel = s.nodes[0].submodel; }},
                    BrokenTreeCase{"a_gun_on_no_submodel", [](Scene& s) { s.guns[0].submodel = -1; }},
                    BrokenTreeCase{"a_pose_short_of_a_turn", [](Scene& s) { s.poses[2].turns.pop_back(); }},
                    BrokenTreeCase{"guns_without_a_tree", [](Scene& s) {
                                     s.submodels.clear();
                                     for (SceneNode& n : s.nodes) n.submodel = -1;
                                   }}),
    [](const testing::TestParamInfo<BrokenTreeCase>& info) { return std::string(info.param.name); });

}  // namespace
