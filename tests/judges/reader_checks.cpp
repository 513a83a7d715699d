// poftool's files judged by real readers, natively: the Khronos glTF
// Validator (under Node) must report no error and no warning, and assimp
// must read every .glb and .obj with the triangles the host received
// (positions, texture positions, winding, materials), for the sample
// models, the test fixtures and, when it lies beside the project, every
// model of the game's shareware archive. Also poftool's command line as a
// script sees it: exit codes, messages, and no output from a failure.
//
// The readers come from scripts/setup.sh; a missing one fails these checks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dll/plugin/exports.h"
#include "dll/pof/bytecode_walk.h"
#include "dll/pof/pof_parse.h"
#include "dll/records/records.h"
#include "poftool/archive/pof_file.h"
#include "poftool/build/engine_rules.h"
#include "poftool/export/obj_writer.h"
#include "poftool/model_textures.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "poftool/texture_alpha.h"
#include "pofimport_version.h"
#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"
#include "testing/samples.h"
#include "testing/scene_fixtures.h"

namespace {

// ---- Running programs ----

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

RunResult RunIn(const std::string& folder, const std::vector<std::string>& args) {
  TempDir capture;
  std::string command = "cd " + Quoted(folder) + " &&";
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " >" + Quoted(capture.File("out")) + " 2>" + Quoted(capture.File("err")) + " </dev/null";
  int status = std::system(command.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(capture.File("out"));
  r.err = ReadText(capture.File("err"));
  return r;
}

std::string Poftool() { return POFIMPORT_POFTOOL; }

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  ListFolder(folder.c_str(), names);
  std::sort(names.begin(), names.end());
  return names;
}

// ---- The readers ----

void Validate(const std::string& folder, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"node", std::string(POFIMPORT_SOURCE_DIR) + "/tests/judges/gltf_validate.js",
                                   POFIMPORT_NODE_MODULES};
  args.insert(args.end(), files.begin(), files.end());
  RunResult r = RunIn(folder, args);
  EXPECT_EQ(r.exitCode, 0) << "the glTF Validator reports errors or warnings (or cannot run: scripts/setup.sh "
                              "installs Node and the validator):\n"
                           << r.out << r.err;
}

// One triangle as a reader gives it: corners in order, each with its
// position and texture position (v up from the image's bottom, as assimp
// gives both formats), and its material: in a .glb its name (the
// texture's, or the flat colour's); beside an .obj "image N" for the file
// STEM-texture-N.png, or the flat colour's name as one word.
struct Triangle {
  float p[3][5];
  std::string material;
  // Where the host's records put it, for the readers that show more: its
  // node's name, and for a textured one its texture's name as searched
  // for, which slot of which texture list it names and the image a
  // material shows (frame 0 of an animated texture).
  std::string node;
  std::string texture;
  std::string slot;
  std::string image;
};

// The same corners in the same cyclic order (which keeps the winding),
// starting anywhere.
bool Near(const Triangle& a, const Triangle& b) {
  if (a.material != b.material) return false;
  for (int start = 0; start < 3; ++start) {
    bool same = true;
    for (int k = 0; k < 3 && same; ++k)
      for (int c = 0; c < 5 && same; ++c) {
        float x = a.p[k][c], y = b.p[(start + k) % 3][c];
        same = std::fabs(x - y) <= 1e-5f * std::max(1.0f, std::fabs(x));
      }
    if (same) return true;
  }
  return false;
}

struct AssimpReading {
  bool read = false;
  std::vector<Triangle> triangles;
  int32_t vertices = 0;
  std::string problem;
};

// assimp as JSON: every mesh's vertices, texture positions, faces and
// material, with the vertices where the file's node tree puts them in the
// whole model: assimp's own step that applies every node's transform to
// its mesh's vertices (-ptv, PreTransformVertices; it also joins the
// meshes of one material) does the work of a viewer. (Composing the
// transforms from the JSON here would add up the roundings of its numbers,
// six digits each.) Nothing else of assimp's post-processing runs.
AssimpReading ReadWithAssimp(const std::string& folder, const std::string& file, bool obj) {
  AssimpReading reading;
  TempDir out;
  RunResult r = RunIn(folder, {"assimp", "export", file, out.File("model.json"), "-fassjson", "-r", "-ptv"});
  if (r.exitCode != 0) {
    reading.problem = "assimp cannot read " + file + " (scripts/setup.sh installs assimp-utils):\n" + r.out + r.err;
    return reading;
  }
  nlohmann::json doc = nlohmann::json::parse(ReadText(out.File("model.json")));
  std::vector<std::string> materials;
  for (const nlohmann::json& m : doc["materials"]) {
    std::string name, image;
    for (const nlohmann::json& p : m["properties"]) {
      if (p["key"] == "?mat.name") name = p["value"].get<std::string>();
      // (assimp numbers the images inside a .glb its own way.)
      if (obj && p["key"] == "$tex.file" && image.empty()) {
        std::string file = p["value"].get<std::string>();
        size_t at = file.rfind("-texture-");
        image = at == std::string::npos ? file : "image " + std::to_string(std::atoi(file.c_str() + at + 9));
      }
    }
    materials.push_back(image.empty() ? name : image);
  }
  for (const nlohmann::json& mesh : doc["meshes"]) {
    const nlohmann::json& v = mesh["vertices"];
    bool hasUv = mesh.contains("texturecoords") && !mesh["texturecoords"].empty();
    reading.vertices += static_cast<int32_t>(v.size() / 3);
    for (const nlohmann::json& face : mesh["faces"]) {
      if (face.size() != 3) {
        reading.problem = "a face of " + std::to_string(face.size()) + " corners";
        return reading;
      }
      Triangle t;
      t.material = materials.at(mesh["materialindex"].get<size_t>());
      for (int k = 0; k < 3; ++k) {
        size_t i = face[static_cast<size_t>(k)].get<size_t>();
        for (int c = 0; c < 3; ++c) t.p[k][c] = v[3 * i + static_cast<size_t>(c)].get<float>();
        t.p[k][3] = hasUv ? mesh["texturecoords"][0][2 * i].get<float>() : 0.0f;
        t.p[k][4] = hasUv ? mesh["texturecoords"][0][2 * i + 1].get<float>() : 0.0f;
      }
      reading.triangles.push_back(t);
    }
  }
  reading.read = true;
  return reading;
}

// `assimp info` on the raw file: its totals.
void InfoCounts(const std::string& folder, const std::string& file, int32_t& vertices, int32_t& faces) {
  RunResult r = RunIn(folder, {"assimp", "info", file, "-r"});
  vertices = faces = -1;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::sscanf(line.c_str(), "Vertices: %d", &vertices);
    std::sscanf(line.c_str(), "Faces: %d", &faces);
  }
}

// ---- What the host received, straight from its records ----

struct HostView {
  ImportOutcome outcome;
  std::vector<Triangle> triangles;  // every face that names delivered vertices
  int32_t faces = 0;
  // The vertices a glTF primitive needs: distinct (vertex, texture
  // position) per node (the first corner's group) and material.
  int32_t gltfVertices = 0;
};

// The model file's own u,v of every face record the interpreter makes of
// its bytecode (16.16, corners A, B, C), in face order; a flat polygon's
// faces have none. Walked here on its own, from the file the import read.
struct FileFaceUV {
  bool textured = false;
  int32_t uv[3][2] = {{0, 0}, {0, 0}, {0, 0}};
};

class NoChunkVisitor : public PofVisitor {};

std::vector<FileFaceUV> FileFacesOf(const std::string& model) {
  std::vector<FileFaceUV> faces;
  Bytes bytes;
  NoChunkVisitor none;
  if (!ReadBytesFromFile(model, bytes)) return faces;
  PofParse parse = ParsePof(bytes.data(), static_cast<uint32_t>(bytes.size()), none);
  if (parse.status != kPofParsed) return faces;
  ByteReader code(bytes.data() + parse.bytecode.offset, parse.bytecode.size);
  PofInstruction in;
  while (NextInstruction(code, in)) {
    if ((in.opcode != kOpFlatPolygon && in.opcode != kOpTexturedPolygon) || in.count < 3) continue;
    const uint32_t n = PositiveCount(in.count);
    std::vector<std::array<int32_t, 2>> corners(n, std::array<int32_t, 2>{{0, 0}});
    if (in.opcode == kOpTexturedPolygon) {
      ByteReader body = in.body;
      body.Skip(kPofPolygonUnreadBytes + 2 + n * kPofPointNumberBytes + PadBytes(in.count));
      for (std::array<int32_t, 2>& c : corners) body.ReadInt32(c[0]) && body.ReadInt32(c[1]) && body.Skip(4);
    }
    for (uint32_t k = 2; k < n; ++k) {
      FileFaceUV f;
      f.textured = in.opcode == kOpTexturedPolygon;
      const uint32_t fan[3] = {0, k - 1, k};
      for (int c = 0; c < 3; ++c) f.uv[c][0] = corners[fan[c]][0], f.uv[c][1] = corners[fan[c]][1];
      faces.push_back(f);
    }
  }
  return faces;
}

std::string FieldText(const char* field, size_t size) {
  return std::string(field, static_cast<size_t>(std::find(field, field + size, '\0') - field));
}

// With `fileTexCoords` the texture positions are the model file's own
// u,v, as convert writes them by default; otherwise the host's texels.
HostView ImportAsHost(const PluginApi& api, const std::string& model, bool objNames, bool fileTexCoords = true) {
  HostView host;
  const std::vector<FileFaceUV> fileFaces = fileTexCoords ? FileFacesOf(model) : std::vector<FileFaceUV>();
  {
    CurrentDirScope cd(FolderOfPath(model));
    host.outcome = RunHostImport(api, model.c_str());
  }
  const ImportOutcome& o = host.outcome;
  const Delivery* faces = FindDelivery(o, kFacesMessage);
  const Delivery* groups = FindDelivery(o, kGroupsMessage);
  const Delivery* vertices = FindDelivery(o, kVerticesMessage);
  const Delivery* texCoords = FindDelivery(o, kTexCoordsMessage);
  const Delivery* textures = FindDelivery(o, kTexturesMessage);
  const Delivery* animated = FindDelivery(o, kAnimTexturesMessage);
  if (o.result != 1 || !faces || !vertices) return host;
  std::map<int32_t, TexCoordRecord> texCoordOf;
  for (int32_t i = 0; texCoords && i < texCoords->count; ++i) {
    TexCoordRecord t = RecordAt<TexCoordRecord>(*texCoords, i);
    texCoordOf[t.faceIndex] = t;
  }
  if (fileTexCoords) {
    EXPECT_EQ(fileFaces.size(), static_cast<size_t>(faces->count)) << "the file's faces";
  }
  std::set<std::tuple<int32_t, std::string, int32_t, float, float>> corners;
  for (int32_t i = 0; i < faces->count; ++i) {
    FaceRecord f = RecordAt<FaceRecord>(*faces, i);
    const int32_t index[3] = {f.vertexA, f.vertexC, f.vertexB};  // the files' counter-clockwise order
    if (std::any_of(index, index + 3, [&](int32_t v) { return v < 0 || v >= vertices->count; })) continue;
    ++host.faces;
    Triangle t;
    int32_t texels[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    std::map<int32_t, TexCoordRecord>::const_iterator tc = texCoordOf.find(i);
    if (tc != texCoordOf.end()) {
      const TexCoordRecord& r = tc->second;
      // Images stand in material order: the still textures, then every
      // frame of each animated one (the .obj's material shows frame 0).
      int32_t image = r.listIndex;
      if (r.animated) {
        image = textures ? textures->count : 0;
        for (int32_t a = 0; a < r.listIndex; ++a) image += RecordAt<AnimTextureRecord>(*animated, a).frameCount;
      }
      t.texture = r.animated ? FieldText(RecordAt<AnimTextureRecord>(*animated, r.listIndex).name, 100)
                             : FieldText(RecordAt<TextureRecord>(*textures, r.listIndex).name, 512);
      t.material = objNames ? "image " + std::to_string(image) : t.texture;
      t.slot = (r.animated ? "animated " : "still ") + std::to_string(r.listIndex);
      t.image = t.texture + (r.animated ? "#00" : "");
      // In 16.16: a texel is 1024.
      const int32_t uv[3][2] = {{r.uA * 1024, r.vA * 1024}, {r.uC * 1024, r.vC * 1024}, {r.uB * 1024, r.vB * 1024}};
      std::copy(&uv[0][0], &uv[0][0] + 6, &texels[0][0]);
      if (fileTexCoords && static_cast<size_t>(i) < fileFaces.size()) {
        const FileFaceUV& file = fileFaces[static_cast<size_t>(i)];
        EXPECT_TRUE(file.textured) << "face " << i;
        const int order[3] = {0, 2, 1};
        for (int k = 0; k < 3; ++k) {
          // The fraction of the file's, rounded to 1/64, is the host's.
          const int32_t* f = file.uv[order[k]];
          for (int c = 0; c < 2; ++c) {
            const int32_t fraction = f[c] & 0xFFFF;
            EXPECT_EQ(((fraction >> 10) + ((fraction >> 9) & 1)) * 1024, texels[k][c]) << "face " << i;
            texels[k][c] = f[c];
          }
        }
      }
    } else {
      char name[32];
      std::snprintf(name, sizeof name, "flat %02X%02X%02X", f.color & 0xFF, (f.color >> 8) & 0xFF,
                    (f.color >> 16) & 0xFF);
      t.material = objNames ? ObjWord(name) : std::string(name);
    }
    int32_t group = RecordAt<VertexRecord>(*vertices, f.vertexA).groupNumber;
    t.slot = t.slot.empty() ? t.material : t.slot;
    t.node = groups && group >= 1 && group <= groups->count ? FieldText(RecordAt<GroupRecord>(*groups, group - 1).name, 104)
                                                            : "no group";
    for (int k = 0; k < 3; ++k) {
      VertexRecord v = RecordAt<VertexRecord>(*vertices, index[k]);
      t.p[k][0] = -v.x / 50.0f;
      t.p[k][1] = v.y / 50.0f;
      t.p[k][2] = v.z / 50.0f;
      bool textured = tc != texCoordOf.end();
      const float tu = textured ? static_cast<float>(texels[k][0]) / 65536.0f : 0.0f;
      const float tv = textured ? static_cast<float>(texels[k][1]) / 65536.0f : 0.0f;
      t.p[k][3] = tu;
      t.p[k][4] = textured ? 1.0f - tv : 0.0f;
      corners.insert(std::make_tuple(group, t.material, index[k], tu, tv));
    }
    host.triangles.push_back(t);
  }
  host.gltfVertices = static_cast<int32_t>(corners.size());
  return host;
}

// Every expected triangle matched by one that the reader read.
std::string CompareTriangles(const std::vector<Triangle>& expected, const std::vector<Triangle>& read) {
  if (expected.size() != read.size())
    return std::to_string(read.size()) + " triangles read, " + std::to_string(expected.size()) + " received";
  std::vector<bool> used(read.size(), false);
  for (size_t i = 0; i < expected.size(); ++i) {
    bool found = false;
    for (size_t j = 0; j < read.size() && !found; ++j)
      if (!used[j] && Near(expected[i], read[j])) used[j] = found = true;
    if (!found) {
      std::ostringstream e;
      e << "triangle " << i << " (" << expected[i].material << ":";
      for (int k = 0; k < 3; ++k)
        e << " (" << expected[i].p[k][0] << " " << expected[i].p[k][1] << " " << expected[i].p[k][2] << " / "
          << expected[i].p[k][3] << " " << expected[i].p[k][4] << ")";
      e << ") is not in the file as received";
      return e.str();
    }
  }
  return "";
}

// ---- The models ----

struct ModelFolder {
  TempDir dir;
  std::vector<std::string> models;  // paths from dir; each imported in its own folder
};

// The samples, the fixtures of the unit tests and a model without faces.
void WriteProjectModels(ModelFolder& m) {
  for (const SampleFile& f : SampleModels()) {
    m.dir.Write(f.name, f.bytes);
    if (f.name != "broken.pof") m.models.push_back(f.name);
  }
  m.dir.Write("cubeface.bmp", samples::CubeFaceBitmap());
  m.dir.Write("letterf.bmp", fixtures::LetterBitmap());
  m.dir.Write("letter.pof", fixtures::LetterPlate());
  m.dir.Write("anim1.bmp", fixtures::SolidBitmap(255, 0, 0));
  m.dir.Write("anim2.bmp", fixtures::SolidBitmap(0, 0, 255, 16));
  using fixtures::FrontSquare;
  m.dir.Write("plates.pof",
              fixtures::PlatesModel({fixtures::TexturedPlate(FrontSquare(fixtures::kOne), 1),
                                     fixtures::FlatPlate(FrontSquare(fixtures::kOne, fixtures::kOne), 0x7C00),
                                     fixtures::TexturedPlate(FrontSquare(fixtures::kOne, 2 * fixtures::kOne), 0),
                                     fixtures::TexturedPlate(FrontSquare(fixtures::kOne, 3 * fixtures::kOne), 2)},
                                    {"letterf", "anim", "nothere"}));
  // A grille of the game's transparent colour in front of a flat plate.
  m.dir.Write("grille.bmp", fixtures::GrilleBitmap(16, fixtures::CentreWindow));
  m.dir.Write("grille.pof", fixtures::PlatesModel({fixtures::TexturedPlate(FrontSquare(fixtures::kOne, fixtures::kOne), 3),
                                                   fixtures::FlatPlate(FrontSquare(fixtures::kOne), 0x03E0),
                                                   fixtures::TexturedPlate(FrontSquare(fixtures::kOne, -fixtures::kOne), 1)},
                                                  {"letterf", "anim", "nothere", "grille"}));
  m.models.push_back("letter.pof");
  m.models.push_back("plates.pof");
  m.models.push_back("grille.pof");
  // A robot of three levels with guns and animation states, in version 6
  // (guns without directions) and 7; with a group of no submodel; and one
  // whose tables the tools refuse.
  fixtures::JointedOptions jointed;
  m.dir.Write("jointed.pof", fixtures::JointedModel(jointed));
  jointed.version = 6;
  m.dir.Write("jointed6.pof", fixtures::JointedModel(jointed));
  jointed.version = 7;
  jointed.untiedGroup = true;
  m.dir.Write("untied.pof", fixtures::JointedModel(jointed));
  jointed.untiedGroup = false;
  jointed.cutChunk = true;
  m.dir.Write("cutchunk.pof", fixtures::JointedModel(jointed));
  for (const char* name : {"jointed.pof", "jointed6.pof", "untied.pof", "cutchunk.pof"}) m.models.push_back(name);
}

std::string SharedDataFile(const std::string& name) {
  return std::string(POFIMPORT_SOURCE_DIR) + "/../shared/data/" + name;
}

// Every model of the shareware archive, each prepared by poftool's own
// preparation into a folder of its own with the textures the PIG holds.
bool PrepareSharewareModels(ModelFolder& m) {
  PrepareOptions options;
  options.hogPath = SharedDataFile("descent1-shareware.hog");
  options.pigPath = SharedDataFile("descent1-shareware.pig");
  if (!PathExists(options.hogPath.c_str()) || !PathExists(options.pigPath.c_str())) return false;
  std::vector<PreparedModel> prepared;
  std::string errorFile, error;
  EXPECT_TRUE(PrepareAllModels(options, m.dir.Path(), prepared, errorFile, error)) << errorFile << ": " << error;
  for (const PreparedModel& p : prepared) m.models.push_back(ModelFolderName(p.name) + "/" + p.name);
  EXPECT_EQ(m.models.size(), 45u);
  return true;
}

// Converts every model to .glb, .gltf and .obj (with the host's texels
// when asked), validates the glTF files and reads the .glb and .obj files
// with assimp.
void CheckModels(const ModelFolder& m, bool hostTexels = false) {
  PluginApi api;
  std::string error;
  ASSERT_TRUE(LoadPlugin(BuiltPluginPath().c_str(), api, error)) << error;
  TempDir out;
  std::vector<std::string> gltfFiles;
  for (const std::string& model : m.models) {
    std::string name = NameOfPath(model);
    std::string stem = name.substr(0, name.size() - 4);
    for (const char* ext : {".glb", ".gltf", ".obj"}) {
      // A .gltf and an .obj of one name share one folder and their images.
      std::string folder = out.File(std::string(ext) == ".glb" ? "glb" : "files");
      std::vector<std::string> args = {Poftool(), "convert", model, "-o", folder + "/" + stem + ext};
      if (hostTexels) args.push_back("--host-texels");
      RunResult r = RunIn(m.dir.Path(), args);
      ASSERT_EQ(r.exitCode, 0) << model << ext << ":\n" << r.err;
      if (std::string(ext) != ".obj") gltfFiles.push_back(NameOfPath(folder) + "/" + stem + ext);
    }
    for (bool obj : {false, true}) {
      SCOPED_TRACE(model + (obj ? " as .obj" : " as .glb"));
      HostView host = ImportAsHost(api, m.dir.File(model), obj, !hostTexels);
      ASSERT_EQ(host.outcome.result, 1);
      std::string file = obj ? "files/" + stem + ".obj" : "glb/" + stem + ".glb";
      int32_t vertices = 0, faces = 0;
      InfoCounts(out.Path(), file, vertices, faces);
      EXPECT_EQ(faces, host.faces) << "assimp info's face count";
      // assimp gives every corner of an OBJ face a vertex of its own.
      EXPECT_EQ(vertices, obj ? 3 * host.faces : host.gltfVertices) << "assimp info's vertex count";
      AssimpReading reading = ReadWithAssimp(out.Path(), file, obj);
      ASSERT_TRUE(reading.read) << reading.problem;
      EXPECT_EQ(CompareTriangles(host.triangles, reading.triangles), "");
    }
  }
  UnloadPlugin(api);
  Validate(out.Path(), gltfFiles);
}

TEST(Readers, ProjectModelsAsTheHostReceivedThem) {
  ModelFolder m;
  WriteProjectModels(m);
  CheckModels(m);
}

TEST(Readers, ProjectModelsWithTheHostsTexels) {
  ModelFolder m;
  WriteProjectModels(m);
  CheckModels(m, true);
}

// Models of a HAM (the sample's robot, its textures still, and the ship,
// its textures animated), each prepared by poftool's own preparation.
TEST(Readers, GameDataModelsAsTheHostReceivedThem) {
  ModelFolder m;
  m.dir.Write("d2.ham", BuildHam(samples::SampleGameData(false, false), 3).bytes);
  m.dir.Write("d2.hog", samples::SampleHog(PigBuilder::kDescent2));
  m.dir.Write("d2.pig", samples::SamplePig(PigBuilder::kDescent2));
  PrepareOptions options;
  options.hogPath = m.dir.File("d2.hog");
  options.pigPath = m.dir.File("d2.pig");
  options.hamPath = m.dir.File("d2.ham");
  for (const char* model : {"robot00", "pship"}) {
    PreparedModel prepared;
    std::string errorFile, error;
    ASSERT_TRUE(PrepareModel(options, model, m.dir.File(model), prepared, errorFile, error)) << errorFile << ": " << error;
    m.models.push_back(std::string(model) + "/" + model + ".pof");
  }
  CheckModels(m);
}

TEST(Readers, SharewareModelsAsTheHostReceivedThem) {
  ModelFolder m;
  if (!PrepareSharewareModels(m)) GTEST_SKIP() << "no shareware archives beside the project";
  CheckModels(m);
}

// ---- Blender as a second reader ----

// What Blender made of each file (tests/judges/blender_scene.py), by the file's
// path as given; `problem` says why there is nothing.
nlohmann::json ReadWithBlender(const std::string& folder, const std::vector<std::string>& files,
                               std::string& problem) {
  TempDir out;
  std::vector<std::string> args = {"blender", "-b", "--factory-startup", "--python-exit-code", "1", "--python",
                                   std::string(POFIMPORT_SOURCE_DIR) + "/tests/judges/blender_scene.py", "--",
                                   out.File("scene.json")};
  args.insert(args.end(), files.begin(), files.end());
  RunResult r = RunIn(folder, args);
  if (r.exitCode != 0 || !PathExists(out.File("scene.json").c_str())) {
    problem = "Blender cannot import the files (scripts/setup.sh installs blender):\n" + r.out + r.err;
    return nlohmann::json();
  }
  return nlohmann::json::parse(ReadText(out.File("scene.json")));
}

// Blender tells apart data blocks of one name as NAME.001, NAME.002 ...
std::string BlenderBaseName(const std::string& name) {
  size_t n = name.size();
  bool numbered = n > 4 && name[n - 4] == '.' && std::isdigit(static_cast<unsigned char>(name[n - 3])) &&
                  std::isdigit(static_cast<unsigned char>(name[n - 2])) &&
                  std::isdigit(static_cast<unsigned char>(name[n - 1]));
  return numbered ? name.substr(0, n - 4) : name;
}

// An object of the model file's tree as Blender should show it.
struct BlenderObject {
  std::string parent;            // empty: at the top
  std::vector<double> location;  // Blender's axes: glTF's (x, -z, y)
  std::string property;          // the node's extras: "submodel" or "gun" ...
  int32_t number = 0;            // ... and its number
  // A gun that the file aims: where its front (glTF's +Z, Blender's -Y)
  // points, in its submodel's axes; an unaimed one is not turned.
  bool aimed = false;
  std::vector<double> front;
};

// What Blender should show of a model, from the host's records, the model
// file's own tables and the bitmaps beside the model.
struct BlenderExpectation {
  // Per node, by the name of its mesh (its group's, or "no group"), its
  // triangles as Blender keeps them: it merges corners of one position and
  // texture position, and drops a triangle that then has fewer than three
  // corners or the corners of one before it.
  std::map<std::string, size_t> polygons;
  // The object each mesh hangs on: its submodel's, or its own at the top.
  std::map<std::string, std::string> meshObjects;
  // Every submodel and gun of the file, by object name.
  std::map<std::string, BlenderObject> tree;
  // The animations that turn each submodel but the body.
  std::vector<std::string> animations;
  size_t materials = 0;                    // those the faces use
  std::multiset<std::string> images;       // the image each textured material shows
  std::map<std::string, std::string> blendMethods;  // by material name: CLIP for holes, else OPAQUE
};

// Whether any bitmap the plug-in read for `texture` holds the game's
// transparent colour.
bool BitmapsHaveHoles(const std::string& folder, const std::string& texture) {
  std::vector<std::string> files;
  ListFolder(folder.c_str(), files);
  for (const std::string& f : FilesFoundForTexture(texture, files)) {
    Bytes bytes;
    TexelMask mask;
    if (!ReadBytesFromFile(folder + "/" + f, bytes) ||
        !ReadTransparentTexels(bytes.data(), static_cast<uint32_t>(bytes.size()), mask))
      continue;
    if (std::find(mask.transparent.begin(), mask.transparent.end(), 1) != mask.transparent.end()) return true;
  }
  return false;
}

// A file vector (16.16) in game units, in Blender's axes: the output axes
// mirror the game's x, and Blender's importer turns glTF's +Y up into +Z.
std::vector<double> InBlenderAxes(const PofVector& v) {
  return {-v.x / 65536.0, -v.z / 65536.0, v.y / 65536.0};
}

// The tree of the model file as the tools read it; none when they refuse
// the file.
void ExpectTree(const std::string& modelPath, BlenderExpectation& e) {
  Bytes bytes;
  PofFile model;
  std::string error;
  if (!ReadBytesFromFile(modelPath, bytes) ||
      !ReadPofFile(bytes.data(), static_cast<uint32_t>(bytes.size()), model, error))
    return;
  for (size_t i = 0; i < model.submodels.size(); ++i) {
    BlenderObject o;
    int16_t parent = model.submodels[i].parent;
    o.parent = parent >= 0 ? "submodel " + std::to_string(parent) : "";
    o.location = InBlenderAxes(model.submodels[i].offset);
    o.property = "submodel";
    o.number = static_cast<int32_t>(i);
    e.tree["submodel " + std::to_string(i)] = o;
  }
  for (const PofGun& gun : model.guns) {
    BlenderObject o;
    o.parent = "submodel " + std::to_string(gun.submodel);
    o.location = InBlenderAxes(gun.point);
    o.property = "gun";
    o.number = gun.id;
    o.front = InBlenderAxes(gun.direction);
    double length = std::sqrt(o.front[0] * o.front[0] + o.front[1] * o.front[1] + o.front[2] * o.front[2]);
    o.aimed = length > 0.0;
    for (double& c : o.front) c = o.aimed ? c / length : c;
    e.tree["gun " + std::to_string(gun.id)] = o;
  }
  // Group k is the k-th SubmodelPoints of the plug-in's walk.
  std::vector<PofGroup> groups = GroupsOfBytecode(model);
  for (size_t k = 0; k < groups.size(); ++k) {
    const std::string group = "group " + std::to_string(k + 1);
    e.meshObjects[group] = groups[k].submodel >= 0 ? "submodel " + std::to_string(groups[k].submodel) : group;
  }
  if (model.hasAnimation && model.submodels.size() > 1) {
    EXPECT_EQ(model.animation.size(), 5u) << "the game's robots have five states";
    e.animations = {"alert", "all states", "fire", "flinch", "recoil", "rest"};
  }
}

BlenderExpectation ExpectInBlender(const HostView& host, const std::string& modelPath) {
  BlenderExpectation e;
  const std::string folder = FolderOfPath(modelPath);
  ExpectTree(modelPath, e);
  std::map<std::string, std::set<std::set<std::vector<float>>>> kept;
  std::map<std::string, const Triangle*> slots;
  for (const Triangle& t : host.triangles) {
    std::set<std::vector<float>> corners;
    for (int k = 0; k < 3; ++k) corners.insert(std::vector<float>(t.p[k], t.p[k] + 5));
    std::set<std::set<std::vector<float>>>& node = kept[t.node];
    if (corners.size() == 3) node.insert(corners);
    slots.emplace(t.slot, &t);
  }
  for (const auto& node : kept) e.polygons[node.first] = node.second.size();
  e.materials = slots.size();
  for (const auto& slot : slots) {
    const Triangle& t = *slot.second;
    if (t.texture.empty()) {
      e.blendMethods[t.material] = "OPAQUE";
      continue;
    }
    e.images.insert(t.image);
    e.blendMethods[t.texture] = BitmapsHaveHoles(folder, t.texture) ? "CLIP" : "OPAQUE";
  }
  return e;
}

// Where Blender's quaternion (w, x, y, z) takes `v`.
std::vector<double> TurnedInBlender(const nlohmann::json& q, const std::vector<double>& v) {
  double w = q[0], x = q[1], y = q[2], z = q[3];
  double cx = y * v[2] - z * v[1], cy = z * v[0] - x * v[2], cz = x * v[1] - y * v[0];
  return {v[0] + 2 * (w * cx + y * cz - z * cy), v[1] + 2 * (w * cy + z * cx - x * cz),
          v[2] + 2 * (w * cz + x * cy - y * cx)};
}

void CompareTreeWithBlender(const nlohmann::json& object, const BlenderObject& e) {
  const std::string name = object["name"].get<std::string>();
  EXPECT_EQ(object["parent"].is_null() ? "" : object["parent"].get<std::string>(), e.parent) << name;
  for (size_t a = 0; a < 3; ++a)
    EXPECT_NEAR(object["location"][a].get<double>(), e.location[a], 1e-5) << name << ": from its parent";
  EXPECT_EQ(object["custom"].value(e.property, -1), e.number) << name << ": the node's extras";
  if (e.property != "gun") return;
  ASSERT_FALSE(object["rotation_quaternion"].is_null()) << name;
  const std::vector<double> front =
      TurnedInBlender(object["rotation_quaternion"], std::vector<double>{0.0, -1.0, 0.0});
  const std::vector<double> expected = e.aimed ? e.front : std::vector<double>{0.0, -1.0, 0.0};
  for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(front[a], expected[a], 1e-5) << name << ": its front";
}

void CompareWithBlender(const nlohmann::json& scene, const BlenderExpectation& e) {
  ASSERT_FALSE(scene.contains("error")) << scene["error"].get<std::string>();
  std::map<std::string, size_t> polygons;
  std::set<std::string> seen;
  for (const nlohmann::json& o : scene["objects"]) {
    const std::string name = o["name"].get<std::string>();
    std::map<std::string, BlenderObject>::const_iterator inTree = e.tree.find(name);
    if (inTree != e.tree.end()) {
      CompareTreeWithBlender(o, inTree->second);
      seen.insert(name);
      // Every submodel but the body turns in each animation.
      bool turns = inTree->second.property == "submodel" && inTree->second.number > 0;
      EXPECT_EQ(o["tracks"].get<std::vector<std::string>>(),
                turns ? e.animations : std::vector<std::string>())
          << name << ": the animations that move it";
    }
    if (o["type"] != "MESH") {
      EXPECT_NE(inTree, e.tree.end()) << "an object without mesh that is no submodel or gun: " << name;
      continue;
    }
    const std::string mesh = BlenderBaseName(o["mesh"].get<std::string>());
    polygons[mesh] = o["polygons"].get<size_t>();
    EXPECT_EQ(o["triangles"], o["polygons"]) << name << ": every polygon a triangle";
    std::map<std::string, std::string>::const_iterator holder = e.meshObjects.find(mesh);
    EXPECT_EQ(name, holder != e.meshObjects.end() ? holder->second : mesh) << "the object that holds " << mesh;
    if (inTree == e.tree.end()) {
      EXPECT_TRUE(o["parent"].is_null()) << name << ": a group of no submodel at the top";
    }
  }
  EXPECT_EQ(seen.size(), e.tree.size()) << "an object for every submodel and gun of the file";
  EXPECT_EQ(polygons, e.polygons) << "a mesh per node with faces, and their triangles";
  EXPECT_EQ(scene["materials"].size(), e.materials);
  std::multiset<std::string> images;
  for (const nlohmann::json& i : scene["images"]) {
    images.insert(BlenderBaseName(i.get<std::string>()));
  }
  EXPECT_EQ(images, e.images) << "named after their textures (frames NAME#00)";
  for (const nlohmann::json& m : scene["materials"]) {
    std::string name = BlenderBaseName(m["name"].get<std::string>());
    std::map<std::string, std::string>::const_iterator expected = e.blendMethods.find(name);
    if (expected == e.blendMethods.end()) {
      ADD_FAILURE() << "a material that no face uses: " << name;
      continue;
    }
    EXPECT_EQ(m["blend_method"], expected->second) << name;
  }
}

// Converts every model to .glb, imports them all into Blender in one run
// and compares each with what the host received.
void CheckWithBlender(const ModelFolder& m) {
  PluginApi api;
  std::string error;
  ASSERT_TRUE(LoadPlugin(BuiltPluginPath().c_str(), api, error)) << error;
  TempDir out;
  std::vector<std::string> files;
  for (const std::string& model : m.models) {
    std::string name = NameOfPath(model);
    files.push_back(name.substr(0, name.size() - 4) + ".glb");
    RunResult r = RunIn(m.dir.Path(), {Poftool(), "convert", model, "-o", out.File(files.back())});
    ASSERT_EQ(r.exitCode, 0) << model << ":\n" << r.err;
  }
  std::string problem;
  nlohmann::json read = ReadWithBlender(out.Path(), files, problem);
  ASSERT_TRUE(problem.empty()) << problem;
  size_t clipped = 0;
  for (size_t i = 0; i < m.models.size(); ++i) {
    SCOPED_TRACE(m.models[i] + " in Blender");
    HostView host = ImportAsHost(api, m.dir.File(m.models[i]), false);
    ASSERT_EQ(host.outcome.result, 1);
    ASSERT_TRUE(read.contains(files[i])) << "Blender said nothing of " << files[i];
    BlenderExpectation e = ExpectInBlender(host, m.dir.File(m.models[i]));
    for (const auto& b : e.blendMethods) clipped += b.second == "CLIP" ? 1 : 0;
    CompareWithBlender(read[files[i]], e);
  }
  EXPECT_GT(clipped, 0u) << "some material has holes";
  UnloadPlugin(api);
}

TEST(Blender, ProjectModelsAsTheHostReceivedThem) {
  ModelFolder m;
  WriteProjectModels(m);
  CheckWithBlender(m);
}

TEST(Blender, SharewareModelsAsTheHostReceivedThem) {
  ModelFolder m;
  if (!PrepareSharewareModels(m)) GTEST_SKIP() << "no shareware archives beside the project";
  CheckWithBlender(m);
}

// ---- The gallery in a real browser ----

// What headless Chromium shows of a page at one window size
// (tests/judges/gallery_browser.js); `problem` says why there is nothing.
nlohmann::json LookAtPage(const std::string& page, int32_t width, int32_t height, std::string& problem) {
  RunResult r = RunIn(FolderOfPath(page), {"node", std::string(POFIMPORT_SOURCE_DIR) + "/tests/judges/gallery_browser.js",
                                           "chromium", NameOfPath(page), std::to_string(width),
                                           std::to_string(height)});
  if (r.exitCode != 0) {
    problem = "Chromium cannot show the page (scripts/setup.sh installs chromium and Node):\n" + r.out + r.err;
    return nlohmann::json();
  }
  return nlohmann::json::parse(r.out);
}

// At desktop widths every picture loads and fills its card, each stats
// line keeps to one line, the cards stand four or five to a row, and the
// console shows no error.
void CheckGalleryInBrowser(const std::string& page, size_t pictures) {
  struct Window {
    int32_t width, height;
    size_t columns;
  };
  for (const Window& w : {Window{1366, 768, 4}, Window{1920, 1080, 5}}) {
    SCOPED_TRACE("a window of " + std::to_string(w.width) + " x " + std::to_string(w.height));
    std::string problem;
    nlohmann::json seen = LookAtPage(page, w.width, w.height, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    EXPECT_TRUE(seen["console"].empty()) << "the console shows errors:\n" << seen["console"].dump(1);
    EXPECT_EQ(seen["images"].size(), pictures);
    for (const nlohmann::json& image : seen["images"]) {
      EXPECT_TRUE(image["complete"].get<bool>() && image["naturalWidth"].get<double>() > 0) << image.dump();
      EXPECT_NEAR(image["drawnWidth"].get<double>(), image["cardWidth"].get<double>(), 1.0)
          << "fills its card: " << image.dump();
      EXPECT_NEAR(image["drawnHeight"].get<double>(), image["drawnWidth"].get<double>(), 1.0) << image.dump();
    }
    for (const nlohmann::json& stats : seen["stats"])
      EXPECT_TRUE(stats["lines"] == 1 && !stats["cut"].get<bool>()) << "the stats line on one line: " << stats.dump();
    EXPECT_EQ(seen["columns"].get<size_t>(), std::min(w.columns, seen["cards"].get<size_t>()));
  }
}

TEST(Chromium, GalleryOfModelFilesShowsEveryPictureWhole) {
  ModelFolder m;
  WriteProjectModels(m);
  std::vector<std::string> args = {Poftool(), "gallery"};
  args.insert(args.end(), m.models.begin(), m.models.end());
  args.insert(args.end(), {"-o", "gallery", "--size", "96"});
  RunResult r = RunIn(m.dir.Path(), args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  CheckGalleryInBrowser(m.dir.File("gallery/index.html"), m.models.size());
}

TEST(Chromium, GalleryOfTheSharewareArchivesShowsEveryPictureWhole) {
  std::string hog = SharedDataFile("descent1-shareware.hog"), pig = SharedDataFile("descent1-shareware.pig");
  if (!PathExists(hog.c_str()) || !PathExists(pig.c_str())) GTEST_SKIP() << "no shareware archives beside the project";
  TempDir dir;
  RunResult r = RunIn(dir.Path(), {Poftool(), "gallery", "--hog", hog, "--pig", pig, "-o", "gallery"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  CheckGalleryInBrowser(dir.File("gallery/index.html"), 45);
}

// ---- The command line ----

Bytes NoFaces() {
  BytecodeBuilder code;
  code.SubmodelPoints({{0, 0, 0}, {fixtures::kOne, 0, 0}});
  code.End();
  return PofBuilder(8).Header(0).Bytecode(code.code).file;
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // after "poftool"; the model is broken.pof
  std::string output;             // what it would have written
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PoftoolFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(PoftoolFailures, AModelThatFailsToLoadSaysWhyAndWritesNothing) {
  TempDir dir;
  dir.Write("broken.pof", samples::Broken());
  std::vector<std::string> args = {Poftool()};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  RunResult r = RunIn(dir.Path(), args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "poftool: broken.pof: FILED. Invalida file version (9)\n") << r.err;
  EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
  std::vector<std::string> left = FilesIn(dir.Path());
  EXPECT_EQ(left, std::vector<std::string>{"broken.pof"}) << "nothing written, not even a temporary file";
  EXPECT_FALSE(PathExists(dir.File(GetParam().output).c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoftoolFailures,
    testing::Values(FailureCase{"glb", {"convert", "broken.pof", "-o", "broken.glb"}, "broken.glb"},
                    FailureCase{"gltf", {"convert", "broken.pof", "-o", "broken.gltf"}, "broken.gltf"},
                    FailureCase{"obj", {"convert", "broken.pof", "-o", "broken.obj"}, "broken.obj"},
                    FailureCase{"render", {"render", "broken.pof", "-o", "broken.png"}, "broken.png"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Poftool, AModelWithoutFacesWritesAValidEmptyScene) {
  TempDir dir;
  dir.Write("group.pof", NoFaces());
  BytecodeBuilder code;
  code.End();
  dir.Write("nothing.pof", PofBuilder(8).Header(0).Bytecode(code.code).file);
  std::vector<std::string> gltf;
  for (const char* model : {"group", "nothing"})
    for (const char* ext : {".glb", ".gltf", ".obj", ".png"}) {
      std::string out = std::string(model) + ext;
      RunResult r = RunIn(dir.Path(), {Poftool(), std::string(ext) == ".png" ? "render" : "convert",
                                       std::string(model) + ".pof", "-o", out});
      EXPECT_EQ(r.exitCode, 0) << out << ": " << r.err;
      EXPECT_TRUE(PathExists(dir.File(out).c_str())) << out;
      if (std::string(ext) == ".glb" || std::string(ext) == ".gltf") gltf.push_back(out);
    }
  Validate(dir.Path(), gltf);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class PoftoolUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(PoftoolUsage, AWrongCommandLineExitsWithTwoAndWritesNothing) {
  TempDir dir;
  dir.Write("cube.pof", samples::TexturedCube());
  std::vector<std::string> args = {Poftool()};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  RunResult r = RunIn(dir.Path(), args);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err.compare(0, 9, "poftool: "), 0) << r.err;
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"cube.pof"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoftoolUsage,
    testing::Values(UsageCase{"no_output", {"convert", "cube.pof"}},
                    UsageCase{"unknown_format", {"convert", "cube.pof", "-o", "cube.fbx"}},
                    UsageCase{"no_file_name", {"convert", "cube.pof", "-o", "out/.glb"}},
                    UsageCase{"zero_scale", {"convert", "cube.pof", "-o", "cube.glb", "--scale", "0"}},
                    UsageCase{"negative_scale", {"convert", "cube.pof", "-o", "cube.glb", "--scale", "-1"}},
                    UsageCase{"boundless_scale", {"convert", "cube.pof", "-o", "cube.glb", "--scale", "1e39"}},
                    UsageCase{"render_to_glb", {"render", "cube.pof", "-o", "cube.glb"}},
                    UsageCase{"tiny_picture", {"render", "cube.pof", "-o", "cube.png", "--size", "8"}},
                    UsageCase{"huge_picture", {"render", "cube.pof", "-o", "cube.png", "--size", "5000"}},
                    UsageCase{"pitch_past_the_top", {"render", "cube.pof", "-o", "cube.png", "--pitch", "91"}},
                    UsageCase{"gallery_of_nothing", {"gallery", "-o", "g"}},
                    UsageCase{"gallery_hog_without_pig", {"gallery", "--hog", "a.hog", "-o", "g"}},
                    UsageCase{"gallery_models_and_hog", {"gallery", "cube.pof", "--hog", "a.hog", "--pig", "a.pig", "-o", "g"}}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(Poftool, AnExistingFileIsReplacedOnlyWithForce) {
  TempDir dir;
  dir.Write("cube.pof", samples::TexturedCube());
  dir.Write("cube.glb", Bytes{'o', 'l', 'd'});
  RunResult r = RunIn(dir.Path(), {Poftool(), "convert", "cube.pof", "-o", "cube.glb"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cube.glb: exists already (--force replaces it)"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(dir.File("cube.glb")), "old");
  // The .obj's image exists: neither the .mtl nor the .obj is written.
  dir.Write("cube-texture-0.png", Bytes{'o', 'l', 'd'});
  r = RunIn(dir.Path(), {Poftool(), "convert", "cube.pof", "-o", "cube.obj"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(PathExists(dir.File("cube.obj").c_str()));
  EXPECT_FALSE(PathExists(dir.File("cube.mtl").c_str()));
  r = RunIn(dir.Path(), {Poftool(), "convert", "cube.pof", "-o", "cube.glb", "--force"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(dir.File("cube.glb")).compare(0, 4, "glTF"), 0);
}

// --host-texels writes what convert and render wrote before they took the
// model file's own u,v, byte for byte: the files in tests/poftool/host_texels
// are those of the sample cube made then (the release as @VERSION@). By
// default the cube's corners keep the file's 0.9921875 where the host
// rounds to 1, and its textures repeat.
TEST(Poftool, HostTexelsWriteTheFilesOfBefore) {
  TempDir dir;
  for (const SampleFile& f : SampleModels()) dir.Write(f.name, f.bytes);
  dir.Write("cubeface.bmp", samples::CubeFaceBitmap());
  const std::string before = std::string(POFIMPORT_SOURCE_DIR) + "/tests/poftool/host_texels/";
  for (const char* output : {"host/cube.obj", "host/cube.gltf", "host/cube.png", "file/cube.obj", "file/cube.gltf"}) {
    const std::string out = output;
    std::vector<std::string> args = {Poftool(), out.find(".png") != std::string::npos ? "render" : "convert", "cube.pof",
                                     "-o", out};
    if (out.find(".png") != std::string::npos) args.insert(args.end(), {"--size", "64"});
    if (out.compare(0, 5, "host/") == 0) args.push_back("--host-texels");
    RunResult r = RunIn(dir.Path(), args);
    ASSERT_EQ(r.exitCode, 0) << out << ":\n" << r.err;
    EXPECT_EQ(r.err, "") << out;
  }
  for (const std::string& name : FilesIn(before)) {
    std::string expected = ReadText(before + name);
    for (size_t at; (at = expected.find("@VERSION@")) != std::string::npos;) expected.replace(at, 9, POFIMPORT_VERSION);
    EXPECT_EQ(ReadText(dir.File("host/" + name)), expected) << name;
  }
  EXPECT_EQ(FilesIn(dir.File("host")), FilesIn(before));
  const std::string obj = ReadText(dir.File("file/cube.obj"));
  EXPECT_NE(obj.find("\nvt 0.9921875 0.0078125\n"), std::string::npos) << obj;
  nlohmann::json gltf = nlohmann::json::parse(ReadText(dir.File("file/cube.gltf")));
  EXPECT_EQ(gltf["samplers"], nlohmann::json::parse(R"([{"wrapS": 10497, "wrapT": 10497}])"));
  EXPECT_EQ(gltf["textures"][0]["sampler"], 0);
  EXPECT_FALSE(nlohmann::json::parse(ReadText(dir.File("host/cube.gltf"))).contains("samplers"));
  Validate(dir.Path(), {"file/cube.gltf", "host/cube.gltf"});
}

// The .gltf and the .obj of one model go into one folder under one name,
// whichever comes first: they write the same images under the same names.
class GltfBesideObj : public testing::TestWithParam<bool> {};

TEST_P(GltfBesideObj, ShareAFolderAndTheirImages) {
  ModelFolder m;
  WriteProjectModels(m);
  const bool gltfFirst = GetParam();
  const char* first = gltfFirst ? "out/grille.gltf" : "out/grille.obj";
  const char* second = gltfFirst ? "out/grille.obj" : "out/grille.gltf";
  RunResult r = RunIn(m.dir.Path(), {Poftool(), "convert", "grille.pof", "-o", first});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunIn(m.dir.Path(), {Poftool(), "convert", "grille.pof", "-o", second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The letter, the placeholder, the grille, and the two frames of "anim".
  std::vector<std::string> files = {"grille.bin", "grille.gltf", "grille.mtl", "grille.obj"};
  for (int k = 0; k < 5; ++k) files.push_back("grille-texture-" + std::to_string(k) + ".png");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(FilesIn(m.dir.File("out")), files);
  Validate(m.dir.File("out"), {"grille.gltf"});
  AssimpReading obj = ReadWithAssimp(m.dir.File("out"), "grille.obj", true);
  EXPECT_TRUE(obj.read) << obj.problem;
  // The same once more replaces nothing and changes nothing; another
  // model of that name is refused.
  std::string gltf = ReadText(m.dir.File("out/grille.gltf"));
  r = RunIn(m.dir.Path(), {Poftool(), "convert", "grille.pof", "-o", first});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(m.dir.File("out")), files);
  r = RunIn(m.dir.Path(), {Poftool(), "convert", "plates.pof", "-o", first});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("exists already (--force replaces it)"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(m.dir.File("out/grille.gltf")), gltf);
}

INSTANTIATE_TEST_SUITE_P(Orders, GltfBesideObj, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "gltf_first" : "obj_first");
                         });

// The game's transparent colour: holes by default (a masked material, an
// RGBA image, and a picture that shows what lies behind), the host's
// colours everywhere with --opaque, as before holes were read.
TEST(Poftool, OpaqueKeepsTheColourWhereTheGameDrawsNothing) {
  ModelFolder m;
  WriteProjectModels(m);
  for (const char* format : {"glb", "png"}) {
    std::vector<std::string> command = {Poftool(), std::string(format) == "png" ? "render" : "convert", "grille.pof",
                                        "-o"};
    std::vector<std::string> masked = command, opaque = command;
    masked.push_back(std::string("masked.") + format);
    opaque.push_back(std::string("opaque.") + format);
    opaque.push_back("--opaque");
    ASSERT_EQ(RunIn(m.dir.Path(), masked).exitCode, 0);
    ASSERT_EQ(RunIn(m.dir.Path(), opaque).exitCode, 0);
  }
  EXPECT_NE(ReadText(m.dir.File("masked.png")), ReadText(m.dir.File("opaque.png")));
  for (const char* name : {"masked.glb", "opaque.glb"}) {
    SCOPED_TRACE(name);
    std::string glb = ReadText(m.dir.File(name));
    ASSERT_GT(glb.size(), 20u);
    uint32_t length = 0;
    std::memcpy(&length, glb.data() + 12, 4);
    nlohmann::json doc = nlohmann::json::parse(glb.substr(20, length));
    const bool holes = std::string(name) == "masked.glb";
    size_t maskedMaterials = 0;
    for (const nlohmann::json& material : doc["materials"]) {
      bool mask = material.value("alphaMode", "OPAQUE") == "MASK";
      maskedMaterials += mask ? 1 : 0;
      EXPECT_EQ(mask, holes && material["name"] == "grille") << material.dump();
    }
    EXPECT_EQ(maskedMaterials, holes ? 1u : 0u);
  }
  Validate(m.dir.Path(), {"masked.glb", "opaque.glb"});
}

// Where a group stays out of the model file's tree, a glTF's convert says
// so; an .obj and a picture draw the whole model and have nothing to say.
struct TreeWarningCase {
  const char* name;
  bool untied, cut;  // the jointed robot's options
  const char* output;
  bool warned;
};
void PrintTo(const TreeWarningCase& c, std::ostream* os) { *os << c.name; }

class PoftoolTreeWarnings : public testing::TestWithParam<TreeWarningCase> {};

TEST_P(PoftoolTreeWarnings, SayWhatStaysAtTheTop) {
  const TreeWarningCase& c = GetParam();
  TempDir dir;
  fixtures::JointedOptions o;
  o.untiedGroup = c.untied;
  o.cutChunk = c.cut;
  WriteBytesToFile(dir.File("robot.pof"), fixtures::JointedModel(o));
  const std::string output = c.output;
  RunResult r = RunIn(dir.Path(), {Poftool(), output.find(".png") != std::string::npos ? "render" : "convert",
                                   "robot.pof", "-o", output});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string expected;
  if (c.warned && c.untied)
    expected = "poftool: robot.pof: warning: group 5 begins at byte 388 of the bytecode, where no submodel's code "
               "begins; it stays at the top level, placed as the host received it\n";
  if (c.warned && c.cut)
    expected = "poftool: robot.pof: warning: the model file's submodels, guns and animation states are left out "
               "(the JUNK chunk at byte " +
               std::to_string(fixtures::JointedModel().size()) +
               " runs past the end of the file (100 bytes, 4 there)); every group stays at the top level, placed "
               "as the host received it\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_TRUE(PathExists(dir.File(output).c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoftoolTreeWarnings,
    testing::Values(TreeWarningCase{"every_group_tied", false, false, "robot.glb", false},
                    TreeWarningCase{"a_group_of_no_submodel_glb", true, false, "robot.glb", true},
                    TreeWarningCase{"a_group_of_no_submodel_gltf", true, false, "robot.gltf", true},
                    TreeWarningCase{"a_group_of_no_submodel_obj", true, false, "robot.obj", false},
                    TreeWarningCase{"a_group_of_no_submodel_picture", true, false, "robot.png", false},
                    TreeWarningCase{"tables_the_tools_refuse_glb", false, true, "robot.glb", true},
                    TreeWarningCase{"tables_the_tools_refuse_picture", false, true, "robot.png", false}),
    [](const testing::TestParamInfo<TreeWarningCase>& info) { return std::string(info.param.name); });

// The import runs in the texture folder; relative paths on the command
// line still mean what they meant where poftool started.
TEST(Poftool, TexturesFolderIsWhereTheImportLooksForImages) {
  TempDir dir;
  MakeFolder(dir.File("models").c_str());
  MakeFolder(dir.File("images").c_str());
  WriteBytesToFile(dir.File("models/letter.pof"), fixtures::LetterPlate());
  WriteBytesToFile(dir.File("images/letterf.bmp"), fixtures::LetterBitmap());

  RunResult without = RunIn(dir.Path(), {Poftool(), "render", "models/letter.pof", "-o", "out/without.png", "--yaw", "0",
                                   "--pitch", "0"});
  EXPECT_EQ(without.exitCode, 0) << without.err;
  EXPECT_NE(without.err.find("warning: no image file for texture \"letterf\""), std::string::npos) << without.err;

  RunResult with = RunIn(dir.Path(), {Poftool(), "render", "models/letter.pof", "--textures", "images", "-o",
                                "out/with.png", "--yaw", "0", "--pitch", "0"});
  EXPECT_EQ(with.exitCode, 0) << with.err;
  EXPECT_EQ(with.err, "");
  EXPECT_EQ(with.out, "wrote out/with.png\n");
  // Beside the model the same image is found without --textures.
  WriteBytesToFile(dir.File("models/letterf.bmp"), fixtures::LetterBitmap());
  RunResult beside = RunIn(dir.Path(), {Poftool(), "render", "models/letter.pof", "-o", "out/beside.png", "--yaw", "0",
                                  "--pitch", "0"});
  EXPECT_EQ(beside.err, "");
  EXPECT_EQ(ReadText(dir.File("out/with.png")), ReadText(dir.File("out/beside.png")));
  EXPECT_NE(ReadText(dir.File("out/with.png")), ReadText(dir.File("out/without.png")));

  RunResult missing = RunIn(dir.Path(), {Poftool(), "convert", "models/letter.pof", "--textures", "nowhere", "-o", "x.glb"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "poftool: models/letter.pof: cannot enter the texture folder nowhere\n");
  EXPECT_FALSE(PathExists(dir.File("x.glb").c_str()));
}

// A model that fails fails the gallery: every model is still tried, so that
// the run names each failure, and nothing is written.
TEST(Poftool, GalleryOfModelFilesWithOneThatFailsWritesNothing) {
  ModelFolder m;
  WriteProjectModels(m);
  std::vector<std::string> args = {Poftool(), "gallery"};
  for (const std::string& model : m.models) args.push_back(model);
  args.push_back("broken.pof");
  args.insert(args.end(), {"-o", "gallery", "--size", "96"});
  RunResult r = RunIn(m.dir.Path(), args);
  EXPECT_EQ(r.exitCode, 1) << "a model that failed fails the run";
  size_t n = m.models.size() + 1;
  for (size_t k = 1; k <= n; ++k)
    EXPECT_NE(r.err.find("poftool: model " + std::to_string(k) + " of " + std::to_string(n) + ": "), std::string::npos)
        << r.err;
  EXPECT_NE(r.err.find("poftool: broken.pof: FILED. Invalida file version (9)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("poftool: gallery: 1 of " + std::to_string(n) + " models not imported, so nothing is written\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(PathExists(m.dir.File("gallery").c_str()));
}

TEST(Poftool, GalleryOfModelFilesShowsEach) {
  ModelFolder m;
  WriteProjectModels(m);
  std::vector<std::string> args = {Poftool(), "gallery"};
  for (const std::string& model : m.models) args.push_back(model);
  args.insert(args.end(), {"-o", "gallery", "--size", "96"});
  RunResult r = RunIn(m.dir.Path(), args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "wrote gallery/index.html: " + std::to_string(m.models.size()) + " models\n");
  std::string page = ReadText(m.dir.File("gallery/index.html"));
  std::vector<std::string> files = {"index.html"};
  std::vector<std::string> glbs;
  for (const std::string& model : m.models) {
    std::string stem = model.substr(0, model.size() - 4);
    files.push_back(stem + ".glb");
    files.push_back(stem + ".png");
    glbs.push_back(stem + ".glb");
    EXPECT_NE(page.find("<h2>" + model + "</h2>"), std::string::npos) << model;
    EXPECT_NE(page.find("<a href=\"" + stem + ".glb\"><img src=\"" + stem + ".png\""), std::string::npos) << model;
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(FilesIn(m.dir.File("gallery")), files);
  EXPECT_NE(page.find("missing textures: nothere"), std::string::npos);
  EXPECT_NE(page.find("format version 8 &middot; 8 vertices &middot; 12 faces &middot; 1 texture"),
            std::string::npos)
      << "the cube's card";
  Validate(m.dir.File("gallery"), glbs);
  // The same again changes nothing.
  r = RunIn(m.dir.Path(), args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(m.dir.File("gallery")), files);
  EXPECT_EQ(ReadText(m.dir.File("gallery/index.html")), page);
}

TEST(Poftool, GalleryOfTheSharewareArchivesShowsEveryModel) {
  std::string hog = SharedDataFile("descent1-shareware.hog"), pig = SharedDataFile("descent1-shareware.pig");
  if (!PathExists(hog.c_str()) || !PathExists(pig.c_str())) GTEST_SKIP() << "no shareware archives beside the project";
  TempDir dir;
  RunResult r = RunIn(dir.Path(), {Poftool(), "gallery", "--hog", hog, "--pig", pig, "-o", "gallery", "--size", "64"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("poftool: model 1 of 45: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("poftool: model 45 of 45: "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("wrote gallery/index.html: 45 models\n"), std::string::npos) << r.out;
  std::string page = ReadText(dir.File("gallery/index.html"));
  EXPECT_NE(page.find("<title>Models of descent1-shareware.hog</title>"), std::string::npos);
  std::vector<std::string> glbs;
  for (const std::string& name : FilesIn(dir.File("gallery"))) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".glb") continue;
    glbs.push_back(name);
    std::string stem = name.substr(0, name.size() - 4);
    EXPECT_NE(page.find("<a href=\"" + name + "\"><img src=\"" + stem + ".png\""), std::string::npos) << name;
    EXPECT_TRUE(PathExists(dir.File("gallery/models/" + stem + "/" + stem + ".pof").c_str())) << stem;
  }
  EXPECT_EQ(glbs.size(), 45u);
  EXPECT_NE(page.find("<h2>pship1.pof</h2>\n<p>format version 7 &middot; "), std::string::npos);
  Validate(dir.File("gallery"), glbs);
}

// Models of one name from different folders get files of their own, told
// apart without regard to case as Windows' folders do.
TEST(Poftool, GalleryKeepsModelsOfOneNameApart) {
  TempDir dir;
  MakeFolder(dir.File("a").c_str());
  MakeFolder(dir.File("b").c_str());
  WriteBytesToFile(dir.File("a/ship.pof"), samples::TexturedCube());
  WriteBytesToFile(dir.File("b/SHIP.pof"), samples::TwoParts());
  RunResult r = RunIn(dir.Path(), {Poftool(), "gallery", "a/ship.pof", "b/SHIP.pof", "-o", "g", "--size", "32"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(dir.File("g")),
            (std::vector<std::string>{"SHIP-2.glb", "SHIP-2.png", "index.html", "ship.glb", "ship.png"}));
  std::string page = ReadText(dir.File("g/index.html"));
  EXPECT_NE(page.find("<a href=\"SHIP-2.glb\"><img src=\"SHIP-2.png\" alt=\"SHIP.pof\""), std::string::npos);
}

// Names from a model or an archive reach the terminal with their control
// characters as '?': none can send escape sequences to it.
struct ShownNameCase {
  const char* name;
  std::vector<SampleFile> files;
  std::vector<std::string> args;  // after "poftool"
  std::string shown;              // the name as the messages show it
};
void PrintTo(const ShownNameCase& c, std::ostream* os) { *os << c.name; }

class PoftoolMessages : public testing::TestWithParam<ShownNameCase> {};

TEST_P(PoftoolMessages, ShowNoControlCharacters) {
  TempDir dir;
  for (const SampleFile& f : GetParam().files) dir.Write(f.name, f.bytes);
  std::vector<std::string> args = {Poftool()};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  RunResult r = RunIn(dir.Path(), args);
  EXPECT_NE(r.err.find(GetParam().shown), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoftoolMessages,
    testing::Values(
        ShownNameCase{"texture_of_a_model",
                      {{"red.pof", samples::CubeWithTextures({"\x1b[31mred"})}},
                      {"convert", "red.pof", "-o", "red.glb"},
                      "no image file for texture \"?[31mred\""},
        ShownNameCase{"model_of_an_archive_in_a_gallery",
                      {{"game.hog", HogBuilder()
                                        .Entry("ro\x1b[31mb.pof", samples::SampleRobot())
                                        .Entry("palette.256", RampPaletteFile())
                                        .file},
                       {"game.pig", samples::SamplePig(PigBuilder::kDescent1Shareware)}},
                      {"gallery", "--hog", "game.hog", "--pig", "game.pig", "-o", "g", "--size", "32"},
                      "poftool: ro?[31mb.pof: refused as a folder name"}),
    [](const testing::TestParamInfo<ShownNameCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- Models made in Blender, built back into the game ----

// ---- poftool build on the command line ----

// A file that cannot be built: one line "poftool: FILE: what", exit code
// 1, nothing written.
struct BuildFailure {
  const char* name;
  const char* file;
  std::string bytes;
  const char* says;
};

std::string TwelvePartsGltf() {
  // Twelve nodes of one triangle each, every one a submodel.
  std::string nodes, children;
  for (int i = 0; i < 12; ++i) {
    nodes += std::string(i ? "," : "") + "{\"mesh\":0" + (i == 0 ? ",\"children\":[CHILDREN]" : "") + "}";
    if (i) children += std::string(i > 1 ? "," : "") + std::to_string(i);
  }
  nodes.replace(nodes.find("CHILDREN"), 8, children);
  // Three points (0,0,0), (1,0,0), (0,1,0) as float32, base64.
  return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes +
         "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
         "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
         "\"min\":[0,0,0],\"max\":[1,1,0]}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
         "\"buffers\":[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64,"
         "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA\"}]}";
}

class PoftoolBuildFailures : public testing::TestWithParam<BuildFailure> {};

TEST_P(PoftoolBuildFailures, SayWhatInOneLineAndWriteNothing) {
  TempDir dir;
  if (!GetParam().bytes.empty()) dir.Write(GetParam().file, Bytes(GetParam().bytes.begin(), GetParam().bytes.end()));
  RunResult r = RunIn(dir.Path(), {Poftool(), "build", GetParam().file, "-o", "out.pof"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("poftool: " + std::string(GetParam().file) + ": "), 0u) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(PathExists(dir.File("out.pof").c_str()));
  std::vector<std::string> left = FilesIn(dir.Path());
  EXPECT_EQ(left.size(), GetParam().bytes.empty() ? 0u : 1u) << "nothing written, not even a temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoftoolBuildFailures,
    testing::Values(BuildFailure{"NoSuchFile", "none.glb", "", "no such file"},
                    BuildFailure{"NotAModelFormat", "model.fbx", "x", "not a .glb, .gltf or .obj file"},
                    BuildFailure{"DamagedGlb", "model.glb", "glTF\x02\0\0\0\x10\0\0\0", "not a glTF file"},
                    BuildFailure{"DamagedGltf", "model.gltf", "{\"asset\":", "not a glTF file"},
                    BuildFailure{"GltfWithoutItsBuffer", "model.gltf",
                                 "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":4,\"uri\":\"m.bin\"}]}",
                                 "m.bin"},
                    BuildFailure{"ObjFaceOfNoVertex", "model.obj", "v 0 0 0\nf 1 2 3\n", "names no vertex"},
                    BuildFailure{"TwelveSubmodels", "model.gltf", TwelvePartsGltf(), "12 submodels"}),
    [](const testing::TestParamInfo<BuildFailure>& info) { return std::string(info.param.name); });

// convert's .glb, .gltf (with its .bin) and .obj of the jointed model build
// into a file; the two glTF forms into the same bytes. A file in the way is
// replaced only with --force, unless it holds those bytes already.
TEST(Poftool, BuildTakesConvertsFilesAndReplacesOnlyWithForce) {
  TempDir dir;
  fixtures::JointedOptions jointed;
  dir.Write("jointed.pof", fixtures::JointedModel(jointed));
  for (const char* form : {"glb", "gltf", "obj"}) {
    RunResult c = RunIn(dir.Path(), {Poftool(), "convert", "jointed.pof", "-o", std::string("m.") + form});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    RunResult b = RunIn(dir.Path(), {Poftool(), "build", std::string("m.") + form, "-o", std::string(form) + ".pof"});
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(b.out, "wrote " + std::string(form) + ".pof\n");
  }
  EXPECT_EQ(ReadText(dir.File("glb.pof")), ReadText(dir.File("gltf.pof")));
  // Another --scale, the same on both ways: the same file.
  ASSERT_EQ(RunIn(dir.Path(), {Poftool(), "convert", "jointed.pof", "-o", "s.glb", "--scale", "0.37"}).exitCode, 0);
  ASSERT_EQ(RunIn(dir.Path(), {Poftool(), "build", "s.glb", "-o", "s.pof", "--scale", "0.37"}).exitCode, 0);
  EXPECT_EQ(ReadText(dir.File("s.pof")), ReadText(dir.File("glb.pof")));
  Bytes built;
  ASSERT_TRUE(ReadBytesFromFile(dir.File("glb.pof"), built));
  PofFile pof;
  std::string error;
  ASSERT_TRUE(ReadPofFile(built.data(), static_cast<uint32_t>(built.size()), pof, error)) << error;
  EXPECT_EQ(CheckBuiltModel(pof), "");
  // The same bytes again: left as they are.
  EXPECT_EQ(RunIn(dir.Path(), {Poftool(), "build", "m.glb", "-o", "glb.pof"}).exitCode, 0);
  // Other bytes in the way: refused, then replaced with --force.
  RunResult refused = RunIn(dir.Path(), {Poftool(), "build", "m.glb", "-o", "obj.pof"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(ReadText(dir.File("obj.pof")), ReadText(dir.File("glb.pof")));
  EXPECT_EQ(RunIn(dir.Path(), {Poftool(), "build", "m.glb", "-o", "obj.pof", "--force"}).exitCode, 0);
  EXPECT_EQ(ReadText(dir.File("obj.pof")), ReadText(dir.File("glb.pof")));
}

// Whether the built file's bytecode, walked from its start, sorts faces
// by a plane (SORTNORM, opcode 4).
bool SortsByAPlane(const PofFile& model) {
  ByteReader stream(model.bytecode.data(), static_cast<uint32_t>(model.bytecode.size()));
  PofInstruction in;
  while (NextInstruction(stream, in))
    if (in.opcode == 4) return true;
  return false;
}

// tests/judges/blender_models.py makes a textured robot with two turning
// arms, five state actions and two gun empties, and a ring (not convex) of
// two flat colours, with Blender's own exporters; poftool builds each, and
// the file keeps every rule, fits 32 KB and imports through the plug-in.
TEST(Blender, ModelsMadeInBlenderBuildIntoTheGame) {
  TempDir dir;
  RunResult made = RunIn(dir.Path(), {"blender", "-b", "--factory-startup", "--python-exit-code", "1", "--python",
                                      std::string(POFIMPORT_SOURCE_DIR) + "/tests/judges/blender_models.py", "--",
                                      dir.Path()});
  ASSERT_EQ(made.exitCode, 0) << "Blender cannot make the models (scripts/setup.sh installs blender):\n"
                              << made.out << made.err;
  std::map<std::string, PofFile> built;
  for (const std::string model : {"robot.glb", "ring.glb", "ring.obj"}) {
    SCOPED_TRACE(model);
    const std::string out = StemOfName(model) + "-" + LowerExtension(model) + ".pof";
    RunResult r = RunIn(dir.Path(), {Poftool(), "build", model, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + out + "\n");
    Bytes bytes;
    ASSERT_TRUE(ReadBytesFromFile(dir.File(out), bytes));
    PofFile pof;
    std::string error;
    ASSERT_TRUE(ReadPofFile(bytes.data(), static_cast<uint32_t>(bytes.size()), pof, error)) << error;
    EXPECT_EQ(CheckBuiltModel(pof), "");
    EXPECT_LE(bytes.size(), kGameMaxModelBytes);
    ImportOutcome imported = ImportBytes(bytes);
    EXPECT_EQ(imported.result, 1);
    ASSERT_NE(FindDelivery(imported, kFacesMessage), nullptr);
    EXPECT_GT(FindDelivery(imported, kFacesMessage)->count, 0);
    built[model] = pof;
  }
  const PofFile& robot = built["robot.glb"];
  ASSERT_EQ(robot.submodels.size(), 3u);
  EXPECT_EQ(robot.submodels[1].parent, 0);
  EXPECT_EQ(robot.submodels[2].parent, 0);
  // "arm left" is Blender's +X, the game's -X (its right, seen from the front).
  EXPECT_EQ(robot.submodels[1].offset.x, -98304);
  EXPECT_EQ(robot.textures, std::vector<std::string>{"RBOT061"});
  ASSERT_EQ(robot.guns.size(), 2u);
  for (const PofGun& g : robot.guns) {
    EXPECT_EQ(g.submodel, g.id + 1) << "gun " << g.id;
    // Forward: Blender's -Y, the game's +Z; at the arm's front end.
    EXPECT_NEAR(g.direction.z, 65536, 2) << "gun " << g.id;
    EXPECT_NEAR(g.point.z, 49152, 2) << "gun " << g.id;
  }
  // The states' turns of the arms about their X: the game's pitch.
  ASSERT_TRUE(robot.hasAnimation);
  const double degrees[5] = {0, -20, -45, -10, 15};
  for (size_t state = 0; state < 5; ++state) {
    const int expected = static_cast<int>(std::lround(degrees[state] * 65536.0 / 360.0));
    EXPECT_NEAR(robot.animation[state][1].pitch, expected, 2) << "state " << state;
    EXPECT_NEAR(robot.animation[state][2].pitch, state == 4 ? -expected : expected, 2) << "state " << state;
    EXPECT_EQ(robot.animation[state][1].heading, 0) << "state " << state;
  }
  for (const std::string model : {"ring.glb", "ring.obj"}) {
    SCOPED_TRACE(model);
    const PofFile& ring = built[model];
    EXPECT_EQ(ring.submodels.size(), 1u);
    EXPECT_TRUE(ring.textures.empty());
    EXPECT_TRUE(SortsByAPlane(ring)) << "a ring's faces see one another: its tree sorts them";
  }
}

}  // namespace
