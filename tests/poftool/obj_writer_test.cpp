// The OBJ that convert writes: the host's vertex list in order, texture
// positions with v counted from the bottom, groups and materials as plain
// words, the .mtl and its images.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "poftool/export/obj_writer.h"
#include "poftool/export/tinygltf.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::kOne;

struct ObjText {
  std::vector<Vec3> v;
  std::vector<std::pair<float, float>> vt;
  struct Face {
    std::string group, material;
    int32_t v[3];
    int32_t vt[3];  // 0 when the face has none
  };
  std::vector<Face> faces;
  std::vector<std::string> mtllib;
};

ObjText ParseObj(const std::string& text) {
  ObjText out;
  std::istringstream lines(text);
  std::string line, group, material;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "v") {
      Vec3 p;
      words >> p.x >> p.y >> p.z;
      out.v.push_back(p);
    } else if (word == "vt") {
      std::pair<float, float> t;
      words >> t.first >> t.second;
      out.vt.push_back(t);
    } else if (word == "g") {
      words >> group;
    } else if (word == "usemtl") {
      words >> material;
    } else if (word == "mtllib") {
      std::string name;
      while (words >> name) out.mtllib.push_back(name);
    } else if (word == "f") {
      ObjText::Face f = {group, material, {0, 0, 0}, {0, 0, 0}};
      for (int k = 0; k < 3; ++k) {
        std::string corner;
        words >> corner;
        if (std::sscanf(corner.c_str(), "%d/%d", &f.v[k], &f.vt[k]) < 1) ADD_FAILURE() << line;
      }
      std::string more;
      EXPECT_FALSE(words >> more) << "a triangle has three corners: " << line;
      out.faces.push_back(f);
    }
  }
  return out;
}

std::vector<NamedBytes> ObjFilesOf(const Scene& scene, const std::string& stem) {
  std::vector<NamedBytes> files;
  std::string error;
  EXPECT_TRUE(MakeObjFiles(scene, stem, files, error)) << error;
  return files;
}

std::string Text(const NamedBytes& f) { return std::string(f.bytes.begin(), f.bytes.end()); }

TEST(ObjWriter, KeepsTheVertexListAndEveryTriangle) {
  using fixtures::FlatPlate;
  using fixtures::FrontSquare;
  using fixtures::TexturedPlate;
  Scene scene = fixtures::SceneOf(fixtures::PlatesModel({TexturedPlate(FrontSquare(kOne), 0),
                                                         FlatPlate(FrontSquare(kOne, kOne), 0x7C00)},
                                                        {"letterf"}),
                                  {{"letterf.bmp", fixtures::LetterBitmap()}});
  std::vector<NamedBytes> files = ObjFilesOf(scene, "plates");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "plates-texture-0.png");
  EXPECT_EQ(files[1].name, "plates.mtl");
  EXPECT_EQ(files[2].name, "plates.obj");
  ObjText obj = ParseObj(Text(files[2]));

  EXPECT_EQ(obj.mtllib, std::vector<std::string>{"plates.mtl"});
  ASSERT_EQ(obj.v.size(), scene.points.size());
  for (size_t i = 0; i < obj.v.size(); ++i) {
    EXPECT_EQ(obj.v[i].x, scene.points[i].x) << i;
    EXPECT_EQ(obj.v[i].y, scene.points[i].y) << i;
    EXPECT_EQ(obj.v[i].z, scene.points[i].z) << i;
  }
  ASSERT_EQ(obj.faces.size(), 4u);
  size_t f = 0;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& p : node.primitives)
      for (const SceneTriangle& t : p.triangles) {
        const ObjText::Face& face = obj.faces[f++];
        EXPECT_EQ(face.group, "no_group");
        EXPECT_EQ(face.material, p.material == 0 ? "letterf" : "flat_F80000");
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(face.v[k], t.corners[k].point + 1);
          if (p.material != 0) {
            EXPECT_EQ(face.vt[k], 0) << "a flat face has no texture positions";
            continue;
          }
          ASSERT_GE(face.vt[k], 1);
          ASSERT_LE(static_cast<size_t>(face.vt[k]), obj.vt.size());
          // OBJ counts v up from the image's bottom row.
          EXPECT_EQ(obj.vt[static_cast<size_t>(face.vt[k] - 1)].first, t.corners[k].u);
          EXPECT_EQ(obj.vt[static_cast<size_t>(face.vt[k] - 1)].second, 1.0f - t.corners[k].v);
        }
      }
  EXPECT_EQ(obj.vt.size(), 4u) << "one per distinct texture position";
}

TEST(ObjWriter, LetterPlateTopLeftCornerIsTheImagesTopLeft) {
  Scene scene = fixtures::LetterScene();
  ObjText obj = ParseObj(Text(ObjFilesOf(scene, "letter").back()));
  ASSERT_EQ(obj.faces.size(), 2u);
  for (const ObjText::Face& face : obj.faces)
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = obj.v[static_cast<size_t>(face.v[k] - 1)];
      std::pair<float, float> t = obj.vt[static_cast<size_t>(face.vt[k] - 1)];
      EXPECT_EQ(t.first, p.x < 0 ? 0.0f : 1.0f);   // the viewer's left is -X
      EXPECT_EQ(t.second, p.y > 0 ? 1.0f : 0.0f);  // the top row is v 1
    }
}

TEST(ObjWriter, MaterialLibraryNamesEachMaterialOnceWithItsImage) {
  BytecodeBuilder code;
  code.Points(fixtures::FrontSquare(kOne));
  code.TexturedPolygon(0, {0, 1, 2}, {{0, 0}, {kOne / 2, 0}, {0, kOne / 2}});
  code.TexturedPolygon(1, {0, 2, 3}, {{0, 0}, {kOne / 2, 0}, {0, kOne / 2}});
  code.FlatPolygon(0x001F, {0, 1, 3});
  code.End();
  // Two names that come out as the same word.
  Scene scene = fixtures::SceneOf(PofBuilder(8).Header(0).Textures({"a b", "a_b"}).Bytecode(code.code).file);
  std::vector<NamedBytes> files = ObjFilesOf(scene, "my model");
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[2].name, "my_model.mtl") << "mtllib takes one word";
  EXPECT_EQ(files[3].name, "my model.obj");
  std::string mtl = Text(files[2]);
  EXPECT_NE(mtl.find("newmtl a_b\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\nmap_Kd my_model-texture-0.png\n"),
            std::string::npos)
      << mtl;
  EXPECT_NE(mtl.find("newmtl a_b_2\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\nmap_Kd my_model-texture-1.png\n"),
            std::string::npos)
      << mtl;
  EXPECT_NE(mtl.find("newmtl flat_0000F8\nKa 0 0 0\nKd 0 0 0.97254902\n"), std::string::npos) << mtl;
  ObjText obj = ParseObj(Text(files[3]));
  EXPECT_EQ(obj.mtllib, std::vector<std::string>{"my_model.mtl"});
  ASSERT_EQ(obj.faces.size(), 3u);
  EXPECT_EQ(obj.faces[0].material, "a_b");
  EXPECT_EQ(obj.faces[1].material, "a_b_2");
  EXPECT_EQ(obj.faces[2].material, "flat_0000F8");

  // The images are the textures' pixels (here both white placeholders).
  for (size_t i = 0; i < 2; ++i) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(files[i].bytes.data(), static_cast<int>(files[i].bytes.size()), &w,
                                                  &h, &channels, 3);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + w * h * 3), scene.images[i].rgb);
    stbi_image_free(pixels);
  }
}

struct WordCase {
  const char* name;
  std::string in, out;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class ObjWords : public testing::TestWithParam<WordCase> {};

TEST_P(ObjWords, MakeOnePlainWord) { EXPECT_EQ(ObjWord(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Cases, ObjWords,
                         testing::Values(WordCase{"plain", "ship1-1.a_b", "ship1-1.a_b"},
                                         WordCase{"spaces", "group 1", "group_1"},
                                         WordCase{"tabs_and_comment", "a\tb#c", "a_b_c"},
                                         WordCase{"separators", "a/b\\c", "a_b_c"},
                                         WordCase{"high_bytes", "\xC0\xFF", "__"}, WordCase{"empty", "", "_"}),
                         [](const testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST(ObjWriter, AModelWithoutFacesIsAnObjWithoutFaces) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kOne, 0, 0}});
  code.End();
  std::vector<NamedBytes> files = ObjFilesOf(fixtures::SceneOf(PofBuilder(8).Header(0).Bytecode(code.code).file), "e");
  ASSERT_EQ(files.size(), 1u) << "no materials, so no .mtl";
  ObjText obj = ParseObj(Text(files[0]));
  EXPECT_EQ(obj.v.size(), 2u);
  EXPECT_TRUE(obj.faces.empty());
  EXPECT_TRUE(obj.mtllib.empty());
}

// The file's u,v reach the .obj exactly: vt u = fixedU / 65536 and
// vt v = 1 - fixedV / 65536 as their exact decimals, which a reader parses
// back to the very 16.16 values, beyond 0..1 and at the ends of int32.
struct ExactVtCase {
  int32_t fixedU, fixedV;
  const char* line;
};

TEST(ObjWriter, TexturePositionsAreTheExactDecimalsOfTheFilesValues) {
  const ExactVtCase cases[] = {
      {0, 0, "vt 0 1"},
      {32768, 65536, "vt 0.5 0"},
      {1, 65535, "vt 0.0000152587890625 0.0000152587890625"},
      {-98304, 163840, "vt -1.5 -1.5"},
      {INT32_MAX, INT32_MIN, "vt 32767.9999847412109375 32769"},
      {INT32_MIN, INT32_MAX, "vt -32768 -32766.9999847412109375"},
  };
  Scene scene;
  scene.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  SceneImage image;
  image.width = image.height = 1;
  image.rgb = {255, 255, 255};
  scene.images.push_back(image);
  SceneMaterial material;
  material.name = "t";
  material.image = 0;
  scene.materials.push_back(material);
  SceneNode node;
  node.name = "g";
  node.primitives.resize(1);
  for (size_t i = 0; i < 6; i += 3) {
    SceneTriangle t;
    for (int k = 0; k < 3; ++k) t.corners[k] = MakeSceneCorner(k, cases[i + k].fixedU, cases[i + k].fixedV);
    node.primitives[0].triangles.push_back(t);
  }
  scene.nodes.push_back(node);
  scene.texCoords = kFileTexCoords;
  std::istringstream lines(Text(ObjFilesOf(scene, "exact").back()));
  std::vector<std::string> vt;
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, 3, "vt ") == 0) vt.push_back(line);
  ASSERT_EQ(vt.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(vt[i], cases[i].line);
    double u = 0, v = 0;
    ASSERT_EQ(std::sscanf(vt[i].c_str(), "vt %lf %lf", &u, &v), 2);
    EXPECT_EQ(u * 65536.0, static_cast<double>(cases[i].fixedU));
    EXPECT_EQ((1.0 - v) * 65536.0, static_cast<double>(cases[i].fixedV));
  }
}

}  // namespace
