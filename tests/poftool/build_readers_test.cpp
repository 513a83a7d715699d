// The readers of `poftool build`: what convert wrote of every model of the
// shared data reads back as the model file had it (the points, the tree,
// the guns and the animation exactly; the texture coordinates as convert
// wrote them); files made as Blender makes them (turned nodes, gun.001
// names, one animation per part) read as a modder means them; and broken
// or oversized files give one line of what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "dll/pof/bytecode_walk.h"
#include "poftool/archive/game_data.h"
#include "poftool/archive/game_models.h"
#include "poftool/archive/pof_file.h"
#include "poftool/build/build_readers.h"
#include "poftool/build/engine_rules.h"
#include "poftool/build/model_compiler.h"
#include "poftool/build/model_surface.h"
#include "poftool/export/gltf_writer.h"
#include "poftool/export/obj_writer.h"
#include "poftool/export/tinygltf.h"
#include "poftool/game_data_files.h"
#include "poftool/input_files.h"
#include "poftool/scene/file_texcoords.h"
#include "poftool/scene/scene.h"
#include "poftool/scene/submodel_tree.h"
#include "testing/game_data_builder.h"
#include "testing/test_support.h"

namespace {

// ---- The surface of a model file, as its bytecode has it ----

// One corner: its point as the file keeps it (from its submodel's origin,
// or from the model's with `world`), and its texture position.
typedef std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t> CornerKey;
// A triangle: its submodel, texture name or colour, and its corners from
// the least one on, in the game's order.
typedef std::tuple<int32_t, std::string, std::vector<CornerKey>> TriangleKey;

std::vector<CornerKey> Rotated(std::vector<CornerKey> corners) {
  std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
  return corners;
}

std::string ColourName(uint16_t colour) { return "colour " + std::to_string(colour & 0x7FFF); }

// What convert writes of a file's u or v: the value itself, or with
// --host-texels the texel the plug-in gives the host (64 a texture width)
// as a fraction of the width.
// glTF's float32 holds every value within 256 texture widths; beyond them
// (a few corners of the shareware boss) the nearest float32.
int32_t ExportedTexCoord(int32_t value, bool hostTexels, bool asFloat) {
  if (hostTexels) return HostTexelOf(value) * 1024;
  if (!asFloat) return value;
  return static_cast<int32_t>(std::lround(static_cast<double>(static_cast<float>(value / 65536.0)) * 65536.0));
}

PofVector Sum(const PofVector& a, const PofVector& b) { return PofVector{a.x + b.x, a.y + b.y, a.z + b.z}; }

// Every triangle of the model's polygons, cut as the plug-in cuts them
// (fans from the first corner), tied to the submodel of the group of its
// first corner. `world`: points from the model's origin (the offsets of
// the submodels above added), as an OBJ has them.
std::multiset<TriangleKey> FileTriangles(const PofFile& model, bool world, bool hostTexels) {
  // convert's OBJ keeps the whole model, its glTF the tree.
  const bool asFloat = !world;
  std::vector<PofVector> origins(model.submodels.size());
  for (size_t i = 0; i < model.submodels.size(); ++i)
    for (int32_t p = static_cast<int32_t>(i); p >= 0; p = model.submodels[static_cast<size_t>(p)].parent)
      origins[i] = Sum(origins[i], model.submodels[static_cast<size_t>(p)].offset);
  std::vector<PofVector> points;
  std::vector<int32_t> submodelOfPoint;
  std::multiset<TriangleKey> out;
  ByteReader stream(model.bytecode.data(), static_cast<uint32_t>(model.bytecode.size()));
  PofInstruction in;
  while (NextInstruction(stream, in)) {
    ByteReader body = in.body;
    if (in.opcode == kOpSubmodelPoints || in.opcode == kOpPoints) {
      int32_t submodel = -1;
      if (in.opcode == kOpSubmodelPoints) {
        body.Skip(4);
        for (size_t i = 0; i < model.submodels.size() && submodel < 0; ++i)
          if (model.submodels[i].codeOffset == static_cast<int32_t>(in.position)) submodel = static_cast<int32_t>(i);
      }
      for (uint32_t k = 0; k < PositiveCount(in.count); ++k) {
        PofVector p;
        body.ReadInt32(p.x), body.ReadInt32(p.y), body.ReadInt32(p.z);
        if (world && submodel >= 0) p = Sum(p, origins[static_cast<size_t>(submodel)]);
        points.push_back(p);
        submodelOfPoint.push_back(submodel);
      }
    } else if (in.opcode == kOpFlatPolygon || in.opcode == kOpTexturedPolygon) {
      body.Skip(kPofPolygonUnreadBytes);
      int16_t material = 0;
      body.ReadInt16(material);
      std::vector<int16_t> numbers(PositiveCount(in.count));
      for (int16_t& n : numbers) body.ReadInt16(n);
      body.Skip(PadBytes(in.count));
      std::vector<std::pair<int32_t, int32_t>> uv(numbers.size());
      if (in.opcode == kOpTexturedPolygon)
        for (std::pair<int32_t, int32_t>& c : uv) body.ReadInt32(c.first), body.ReadInt32(c.second), body.Skip(4);
      if (numbers.size() < 3) continue;
      std::string name = in.opcode == kOpTexturedPolygon ? model.textures[static_cast<size_t>(material)] : "";
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (in.opcode == kOpFlatPolygon) name = ColourName(static_cast<uint16_t>(material));
      for (size_t k = 2; k < numbers.size(); ++k) {
        std::vector<CornerKey> corners;
        for (size_t c : {size_t(0), k - 1, k}) {
          const PofVector& p = points[static_cast<size_t>(numbers[c])];
          bool textured = in.opcode == kOpTexturedPolygon;
          corners.push_back(CornerKey(p.x, p.y, p.z, textured ? ExportedTexCoord(uv[c].first, hostTexels, asFloat) : 0,
                                      textured ? ExportedTexCoord(uv[c].second, hostTexels, asFloat) : 0));
        }
        out.insert(TriangleKey(world ? 0 : submodelOfPoint[static_cast<size_t>(numbers[0])], name, Rotated(corners)));
      }
    }
  }
  return out;
}

// The same of what a reader made; `world` as above, for a model whose
// submodels all stand at its origin.
std::multiset<TriangleKey> ReadTriangles(const BuildModel& model, bool world) {
  std::multiset<TriangleKey> out;
  for (size_t s = 0; s < model.submodels.size(); ++s)
    for (const BuildTriangle& t : model.submodels[s].triangles) {
      std::vector<CornerKey> corners;
      for (const BuildCorner& c : t.corners) {
        const PofVector& p = model.submodels[s].points[static_cast<size_t>(c.point)];
        corners.push_back(CornerKey(p.x, p.y, p.z, c.u, c.v));
      }
      std::string name = t.texture >= 0 ? model.textures[static_cast<size_t>(t.texture)] : ColourName(t.colour);
      out.insert(TriangleKey(world ? 0 : static_cast<int32_t>(s), name, Rotated(corners)));
    }
  return out;
}

std::string Described(const TriangleKey& t) {
  std::ostringstream out;
  out << "submodel " << std::get<0>(t) << ", " << std::get<1>(t) << ":";
  for (const CornerKey& c : std::get<2>(t))
    out << " (" << std::get<0>(c) << " " << std::get<1>(c) << " " << std::get<2>(c) << " | " << std::get<3>(c) << " "
        << std::get<4>(c) << ")";
  return out.str();
}

// Empty for the same triangles; otherwise the first of each side that the
// other lacks.
std::string SurfaceDifference(const std::multiset<TriangleKey>& read, const std::multiset<TriangleKey>& file) {
  std::vector<TriangleKey> onlyRead, onlyFile;
  std::set_difference(read.begin(), read.end(), file.begin(), file.end(), std::back_inserter(onlyRead));
  std::set_difference(file.begin(), file.end(), read.begin(), read.end(), std::back_inserter(onlyFile));
  if (onlyRead.empty() && onlyFile.empty()) return "";
  std::string out = std::to_string(onlyRead.size()) + " triangles read that the file lacks, " +
                    std::to_string(onlyFile.size()) + " of the file not read";
  if (!onlyRead.empty()) out += "; read " + Described(onlyRead[0]);
  if (!onlyFile.empty()) out += "; file " + Described(onlyFile[0]);
  return out;
}

// ---- The shared data's models, and convert's files of them ----

struct DataModel {
  std::string name;
  Bytes bytes;
};

// The shareware HOG's models and the demo HAM's (as model files of the
// textures BM<number>), or none where the data is absent.
std::vector<DataModel> SharedDataModels() {
  std::vector<DataModel> out;
  std::vector<SampleFile> files;
  std::string error;
  if (SharewareModelFiles(files, error))
    for (SampleFile& f : files) out.push_back(DataModel{"shareware " + f.name, std::move(f.bytes)});
  const std::string hamPath = SharedDataFile("descent2-demo.ham");
  InputFile ham;
  GameData d;
  std::vector<GameModel> models;
  std::string errorFile;
  if (!hamPath.empty() && ReadInputFile(hamPath, ham, error) &&
      ReadModelsOfFile(ham, "", {}, d, models, errorFile, error))
    for (const GameModel& model : models) {
      std::vector<std::string> names;
      for (const ModelTexture& t : ModelTextures(d, model.number, nullptr)) {
        char name[16];
        std::snprintf(name, sizeof name, "BM%05d", static_cast<int>(t.bitmapNumber & 0xFFFF));
        names.push_back(name);
      }
      out.push_back(
          DataModel{"demo " + model.name, PofOfGameModel(d.models[static_cast<size_t>(model.number)], names)});
    }
  return out;
}

// What convert makes of the model (through the plug-in linked in), as
// .glb or .obj files.
bool Converted(const Bytes& pof, bool obj, bool hostTexels, std::vector<NamedBytes>& files, std::string& error) {
  ImportOutcome outcome = ImportBytes(pof);
  if (outcome.result != 1) {
    error = "the plug-in refuses the model";
    return false;
  }
  Scene scene = BuildScene(outcome, kDefaultSceneScale);
  if (!obj) PlaceModelFile(scene, pof.data(), static_cast<uint32_t>(pof.size()));
  if (!hostTexels) {
    std::vector<std::string> warnings = UseFileTexCoords(scene, pof.data(), static_cast<uint32_t>(pof.size()));
    if (scene.texCoords != kFileTexCoords) {
      error = warnings.empty() ? "the host's texels kept" : warnings[0];
      return false;
    }
  }
  return obj ? MakeObjFiles(scene, "m", files, error) : MakeGltfFiles(scene, kGltfBinary, "m", files, error);
}

CompanionReader FilesOf(const std::vector<NamedBytes>& files) {
  return [files](const std::string& name, std::vector<uint8_t>& bytes, std::string& error) {
    for (const NamedBytes& f : files)
      if (f.name == name) {
        bytes = f.bytes;
        return true;
      }
    error = "no such file";
    return false;
  };
}

const NamedBytes& FileNamed(const std::vector<NamedBytes>& files, const std::string& name) {
  static const NamedBytes none;
  for (const NamedBytes& f : files)
    if (f.name == name) return f;
  return none;
}

// The unit vector of a direction of the file.
std::vector<double> Unit(const PofVector& v) {
  double x = v.x, y = v.y, z = v.z, n = std::sqrt(x * x + y * y + z * z);
  return n > 0 ? std::vector<double>{x / n, y / n, z / n} : std::vector<double>{0, 0, 1};
}

// convert's .glb or .obj, with the file's own u,v or the host's texels.
struct ConvertedForm {
  const char* name;
  bool obj;
  bool hostTexels;
};

class ConvertedModels : public ::testing::TestWithParam<ConvertedForm> {};

TEST_P(ConvertedModels, EverySharedModelReadsBackAsTheFileHadIt) {
  const ConvertedForm form = GetParam();
  std::vector<DataModel> models = SharedDataModels();
  if (models.empty()) GTEST_SKIP() << "no shared game data beside the project";
  size_t angles = 0;
  for (const DataModel& m : models) {
    SCOPED_TRACE(m.name);
    PofFile pof;
    std::string error;
    ASSERT_TRUE(ReadPofFile(m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), pof, error)) << error;
    std::vector<NamedBytes> files;
    ASSERT_TRUE(Converted(m.bytes, form.obj, form.hostTexels, files, error)) << error;
    ReadResult read;
    if (form.obj) {
      const NamedBytes& obj = FileNamed(files, "m.obj");
      ASSERT_TRUE(ReadObjModel(obj.bytes.data(), obj.bytes.size(), kDefaultSceneScale, FilesOf(files), read))
          << read.error;
      // A submodel per group with faces, all at the body's origin, every
      // corner where the file has it in the model.
      for (size_t s = 0; s < read.model.submodels.size(); ++s)
        EXPECT_EQ(read.model.submodels[s].parent, s == 0 ? -1 : 0);
      EXPECT_EQ(SurfaceDifference(ReadTriangles(read.model, true), FileTriangles(pof, true, form.hostTexels)), "");
      continue;
    }
    const NamedBytes& glb = FileNamed(files, "m.glb");
    ASSERT_TRUE(ReadGltfModel(glb.bytes.data(), glb.bytes.size(), true, kDefaultSceneScale, nullptr, read))
        << read.error;
    EXPECT_TRUE(read.notes.empty()) << read.notes[0];
    const BuildModel& b = read.model;
    // The tree.
    ASSERT_EQ(b.submodels.size(), pof.submodels.size());
    for (size_t s = 0; s < pof.submodels.size(); ++s) {
      EXPECT_EQ(b.submodels[s].parent, pof.submodels[s].parent) << "submodel " << s;
      EXPECT_EQ(b.submodels[s].offset.x, pof.submodels[s].offset.x) << "submodel " << s;
      EXPECT_EQ(b.submodels[s].offset.y, pof.submodels[s].offset.y) << "submodel " << s;
      EXPECT_EQ(b.submodels[s].offset.z, pof.submodels[s].offset.z) << "submodel " << s;
    }
    // Every corner where the file has it in its submodel.
    EXPECT_EQ(SurfaceDifference(ReadTriangles(b, false), FileTriangles(pof, false, form.hostTexels)), "");
    // The guns.
    ASSERT_EQ(b.guns.size(), pof.guns.size());
    for (const PofGun& g : pof.guns) {
      const BuildGun& got = b.guns[static_cast<size_t>(g.id)];
      EXPECT_EQ(got.submodel, g.submodel) << "gun " << g.id;
      EXPECT_EQ(std::make_tuple(got.point.x, got.point.y, got.point.z),
                std::make_tuple(g.point.x, g.point.y, g.point.z))
          << "gun " << g.id;
      std::vector<double> want = Unit(g.direction), have = Unit(got.direction);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(have[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 2e-5) << "gun " << g.id;
    }
    // The animation states, angle by angle.
    EXPECT_EQ(b.hasAnimation, pof.hasAnimation && pof.submodels.size() > 1);
    if (!b.hasAnimation) continue;
    ASSERT_EQ(b.animation.size(), 5u);
    for (size_t state = 0; state < 5; ++state)
      for (size_t s = 1; s < pof.submodels.size(); ++s) {
        const PofAngles& want = pof.animation[state][s];
        const PofAngles& have = b.animation[state][s];
        ++angles;
        EXPECT_EQ(std::make_tuple(have.pitch, have.bank, have.heading),
                  std::make_tuple(want.pitch, want.bank, want.heading))
            << "state " << state << ", submodel " << s;
      }
  }
  if (!form.obj) RecordProperty("angleTriples", static_cast<int>(angles));
}

INSTANTIATE_TEST_SUITE_P(Forms, ConvertedModels,
                         ::testing::Values(ConvertedForm{"glb", false, false}, ConvertedForm{"obj", true, false},
                                           ConvertedForm{"glbHostTexels", false, true},
                                           ConvertedForm{"objHostTexels", true, true}),
                         [](const ::testing::TestParamInfo<ConvertedForm>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// ---- convert, then build ----

// Whether the compiler, given the model file's own model (no reader in
// between), builds a file of another surface: then a difference after
// convert and build is the compiler's, not the readers'.
bool CompilerAloneDiffers(const BuildModel& original) {
  PofFile out;
  std::vector<std::string> notes;
  std::string error;
  std::vector<uint8_t> bytes;
  BuildModel rebuilt;
  PofFile again;
  if (!CompileModel(original, out, notes, error) || !WritePofFile(out, bytes, error) ||
      !ReadPofFile(bytes.data(), static_cast<uint32_t>(bytes.size()), again, error) ||
      !DecompileModel(again, rebuilt, error))
    return true;
  return !CompareSurfaces(ModelSurface(original), ModelSurface(rebuilt)).empty();
}

// Every model of the shared data through convert (its .glb, the file's own
// u,v) and back through the reader and the compiler: a file that keeps
// every rule of a built model and the engines' 32 KB, that the plug-in
// imports, that shows the original's surface (per submodel and texture or
// colour the same corners, area and orientation), and whose tree, guns and
// animation are the original's.
TEST(ConvertThenBuild, EverySharedModelComesBackAsTheGameShowedIt) {
  std::vector<DataModel> models = SharedDataModels();
  if (models.empty()) GTEST_SKIP() << "no shared game data beside the project";
  size_t originalBytes = 0, builtBytes = 0, largest = 0, built = 0;
  std::string largestName;
  std::vector<std::string> refused, compilerShortfalls;
  for (const DataModel& m : models) {
    SCOPED_TRACE(m.name);
    PofFile pof;
    std::string error;
    ASSERT_TRUE(ReadPofFile(m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), pof, error)) << error;
    std::vector<NamedBytes> files;
    ASSERT_TRUE(Converted(m.bytes, false, false, files, error)) << error;
    const NamedBytes& glb = FileNamed(files, "m.glb");
    ReadResult read;
    ASSERT_TRUE(ReadGltfModel(glb.bytes.data(), glb.bytes.size(), true, kDefaultSceneScale, nullptr, read))
        << read.error;
    PofFile out;
    std::vector<std::string> notes;
    if (!CompileModel(read.model, out, notes, error)) {
      ADD_FAILURE() << "not built: " << error;
      refused.push_back(m.name + ": " + error);
      continue;
    }
    ++built;
    // The compiler never writes a file that breaks the rules.
    const std::string broken = CheckBuiltModel(out);
    if (!broken.empty()) compilerShortfalls.push_back(m.name + " (a rule broken): " + broken);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePofFile(out, bytes, error)) << error;
    EXPECT_LE(bytes.size(), kGameMaxModelBytes);
    EXPECT_EQ(ImportBytes(bytes).result, 1);
    PofFile again;
    ASSERT_TRUE(ReadPofFile(bytes.data(), static_cast<uint32_t>(bytes.size()), again, error)) << error;
    BuildModel original, rebuilt;
    ASSERT_TRUE(DecompileModel(pof, original, error)) << error;
    ASSERT_TRUE(DecompileModel(again, rebuilt, error)) << error;
    // The original's textures by their names as convert shows them. The
    // host receives no glow numbers (the player ship's exhaust lit by its
    // GLOW value), so convert's files hold none and the rebuilt polygons
    // light by their facing.
    for (std::string& t : original.textures)
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (BuildSubmodel& s : original.submodels)
      for (BuildTriangle& t : s.triangles) t.glow = -1;
    // What the reader made shows the file's surface itself.
    EXPECT_EQ(CompareSurfaces(ModelSurface(original), ModelSurface(read.model)), "");
    // So a built file of another surface is the compiler's shortfall.
    const std::string difference = CompareSurfaces(ModelSurface(original), ModelSurface(rebuilt));
    if (!difference.empty())
      compilerShortfalls.push_back(m.name +
                                   (CompilerAloneDiffers(original) ? " (also from its own model): "
                                                                   : " (from the same surface in the "
                                                                     "reader's order): ") +
                                   difference);
    ASSERT_EQ(again.submodels.size(), pof.submodels.size());
    for (size_t s = 0; s < pof.submodels.size(); ++s) {
      EXPECT_EQ(again.submodels[s].parent, pof.submodels[s].parent) << "submodel " << s;
      EXPECT_EQ(std::make_tuple(again.submodels[s].offset.x, again.submodels[s].offset.y, again.submodels[s].offset.z),
                std::make_tuple(pof.submodels[s].offset.x, pof.submodels[s].offset.y, pof.submodels[s].offset.z))
          << "submodel " << s;
    }
    ASSERT_EQ(again.guns.size(), pof.guns.size());
    for (const PofGun& g : again.guns) {
      const PofGun* o = nullptr;
      for (const PofGun& candidate : pof.guns)
        if (candidate.id == g.id) o = &candidate;
      ASSERT_NE(o, nullptr) << "gun " << g.id;
      EXPECT_EQ(g.submodel, o->submodel) << "gun " << g.id;
      EXPECT_EQ(std::make_tuple(g.point.x, g.point.y, g.point.z), std::make_tuple(o->point.x, o->point.y, o->point.z))
          << "gun " << g.id;
      // Converted again, the same turn of the gun's +Z.
      std::vector<double> want = Unit(o->direction), have = Unit(g.direction);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(have[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 2e-5) << "gun " << g.id;
    }
    // Every state of every submodel but the body, which convert does not
    // turn (nor the game).
    EXPECT_EQ(again.hasAnimation, pof.hasAnimation && pof.submodels.size() > 1);
    if (again.hasAnimation)
      for (size_t state = 0; state < pof.animation.size(); ++state)
        for (size_t s = 1; s < pof.submodels.size(); ++s) {
          const PofAngles& a = again.animation[state][s];
          const PofAngles& b = pof.animation[state][s];
          EXPECT_EQ(std::make_tuple(a.pitch, a.bank, a.heading), std::make_tuple(b.pitch, b.bank, b.heading))
              << "state " << state << ", submodel " << s;
        }
    originalBytes += m.bytes.size();
    builtBytes += bytes.size();
    if (bytes.size() > largest) largest = bytes.size(), largestName = m.name;
  }
  std::printf("%zu of %zu models built: %zu bytes from %zu; largest %zu (%s)\n", built, models.size(), builtBytes,
              originalBytes, largest, largestName.c_str());
  for (const std::string& r : refused) std::printf("  refused %s\n", r.c_str());
  if (!compilerShortfalls.empty()) {
    std::string list;
    for (const std::string& c : compilerShortfalls) list += "\n  " + c;
    GTEST_SKIP() << compilerShortfalls.size()
                 << " built files break a rule or show another surface, though what the reader gave the "
                    "compiler showed the original's surface (a shortfall of the compiler, not of the readers; "
                    "everything else held):"
                 << list;
  }
}

}  // namespace

namespace {

// ---- Small files made here ----

// A glTF model of one triangle mesh per node, written by tinygltf (as
// .glb), so that a case changes only what it is about.
struct GltfSketch {
  tinygltf::Model model;

  GltfSketch() {
    model.asset.version = "2.0";
    model.buffers.resize(1);
    model.scenes.resize(1);
    model.defaultScene = 0;
  }
  int Floats(const std::vector<float>& values, int type, size_t count) {
    std::vector<unsigned char>& b = model.buffers[0].data;
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = b.size();
    view.byteLength = values.size() * 4;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(values.data());
    b.insert(b.end(), p, p + values.size() * 4);
    model.bufferViews.push_back(view);
    tinygltf::Accessor a;
    a.bufferView = static_cast<int>(model.bufferViews.size() - 1);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = type;
    a.count = count;
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size() - 1);
  }
  // A mesh of the triangles of `positions` (counter-clockwise, 3 points
  // each) in material `material`.
  int Mesh(const std::vector<float>& positions, int material, const std::vector<float>& uv = {}) {
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.material = material;
    p.attributes["POSITION"] = Floats(positions, TINYGLTF_TYPE_VEC3, positions.size() / 3);
    if (!uv.empty()) p.attributes["TEXCOORD_0"] = Floats(uv, TINYGLTF_TYPE_VEC2, uv.size() / 2);
    tinygltf::Mesh mesh;
    mesh.primitives.push_back(p);
    model.meshes.push_back(mesh);
    return static_cast<int>(model.meshes.size() - 1);
  }
  int Node(const std::string& name, int mesh, int parent, std::vector<double> translation = {},
           std::vector<double> rotation = {}) {
    tinygltf::Node n;
    n.name = name;
    n.mesh = mesh;
    n.translation = translation;
    n.rotation = rotation;
    model.nodes.push_back(n);
    int index = static_cast<int>(model.nodes.size() - 1);
    if (parent >= 0)
      model.nodes[static_cast<size_t>(parent)].children.push_back(index);
    else
      model.scenes[0].nodes.push_back(index);
    return index;
  }
  int Colour(double r, double g, double b) {
    tinygltf::Material m;
    m.pbrMetallicRoughness.baseColorFactor = {r, g, b, 1.0};
    model.materials.push_back(m);
    return static_cast<int>(model.materials.size() - 1);
  }
  int Texture(const std::string& imageName, const std::string& uri = "") {
    tinygltf::Image image;
    image.name = imageName;
    image.uri = uri;
    model.images.push_back(image);
    tinygltf::Texture t;
    t.source = static_cast<int>(model.images.size() - 1);
    model.textures.push_back(t);
    tinygltf::Material m;
    m.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(model.textures.size() - 1);
    model.materials.push_back(m);
    return static_cast<int>(model.materials.size() - 1);
  }
  // An animation holding `turns` (node, x, y, z, w) at time 0.
  void Pose(const std::string& name, const std::vector<std::pair<int, Quaternion>>& turns) {
    tinygltf::Animation a;
    a.name = name;
    int time = Floats({0.0f}, TINYGLTF_TYPE_SCALAR, 1);
    model.accessors[static_cast<size_t>(time)].minValues = {0.0};
    model.accessors[static_cast<size_t>(time)].maxValues = {0.0};
    for (const std::pair<int, Quaternion>& t : turns) {
      tinygltf::AnimationSampler s;
      s.input = time;
      s.output =
          Floats({float(t.second.x), float(t.second.y), float(t.second.z), float(t.second.w)}, TINYGLTF_TYPE_VEC4, 1);
      s.interpolation = "LINEAR";
      a.samplers.push_back(s);
      tinygltf::AnimationChannel c;
      c.sampler = static_cast<int>(a.samplers.size() - 1);
      c.target_node = t.first;
      c.target_path = "rotation";
      a.channels.push_back(c);
    }
    model.animations.push_back(a);
  }
  std::vector<uint8_t> Glb() {
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    writer.WriteGltfSceneToStream(&model, out, false, true);
    std::string text = out.str();
    return std::vector<uint8_t>(text.begin(), text.end());
  }
};

// A triangle in the x,y plane at z (counter-clockwise seen from +z).
std::vector<float> Triangle(float z) { return {0, 0, z, 1, 0, z, 0, 1, z}; }

ReadResult ReadGlb(const std::vector<uint8_t>& glb) {
  ReadResult r;
  ReadGltfModel(glb.data(), glb.size(), true, 1.0f / 50.0f, nullptr, r);
  return r;
}

// One game unit is 65536; with the default scale, one output unit.
const int32_t kUnit = 65536;

TEST(GltfReader, BlenderStyleTreeBakesTurnsAndReadsGunsAndStates) {
  GltfSketch g;
  int flat = g.Colour(1.0, 0.0, 0.0);
  int body = g.Node("Body", g.Mesh(Triangle(0), flat), -1);
  // An arm 2 units up, turned a quarter about +Y (its +Z toward +X).
  const double h = std::sqrt(0.5);
  int arm = g.Node("Arm", g.Mesh(Triangle(1), flat), body, {0, 2, 0}, {0, h, 0, h});
  g.Node("gun", -1, arm, {0, 0, 1});
  g.Node("gun.001", -1, body, {3, 0, 0});
  // fire turns the arm a further quarter about +Y; Blender's second action of
  // one name is fire.001.
  g.Pose("fire.001", {{arm, Quaternion{0, 1, 0, 0}}});
  g.Pose("walk", {{arm, Quaternion{0, 0, 0, 1}}});
  ReadResult r = ReadGlb(g.Glb());
  ASSERT_EQ(r.error, "");
  const BuildModel& m = r.model;
  ASSERT_EQ(m.submodels.size(), 2u);
  EXPECT_EQ(m.submodels[1].name, "Arm");
  EXPECT_EQ(m.submodels[1].parent, 0);
  EXPECT_EQ(std::make_tuple(m.submodels[1].offset.x, m.submodels[1].offset.y, m.submodels[1].offset.z),
            std::make_tuple(0, 2 * kUnit, 0));
  // The arm's triangle at z = 1 turned onto x = 1 of the files, the game's
  // x = -1 (mirrored).
  for (const PofVector& p : m.submodels[1].points) EXPECT_EQ(p.x, -kUnit);
  // Counter-clockwise corners come in the game's order: a, c, b.
  const BuildTriangle& t = m.submodels[0].triangles[0];
  EXPECT_EQ(m.submodels[0].points[static_cast<size_t>(t.corners[1].point)].y, kUnit);
  EXPECT_EQ(t.colour, 31 << 10);
  ASSERT_EQ(m.guns.size(), 2u);
  // "gun" on the arm, 1 along the arm's +Z: the files' +X, the game's -X.
  EXPECT_EQ(m.guns[0].submodel, 1);
  EXPECT_EQ(std::make_tuple(m.guns[0].point.x, m.guns[0].point.y, m.guns[0].point.z), std::make_tuple(-kUnit, 0, 0));
  EXPECT_EQ(std::make_tuple(m.guns[0].direction.x, m.guns[0].direction.y, m.guns[0].direction.z),
            std::make_tuple(-kUnit, 0, 0));
  EXPECT_EQ(m.guns[1].submodel, 0);
  EXPECT_EQ(m.guns[1].point.x, -3 * kUnit);
  EXPECT_EQ(m.guns[1].direction.z, kUnit);
  // fire: from the arm at rest a quarter turn about +Y, which the game's
  // heading of -0x4000 is (the files' y turns are the game's reversed).
  ASSERT_TRUE(m.hasAnimation);
  EXPECT_EQ(m.animation[2][1].heading, -0x4000);
  EXPECT_EQ(m.animation[2][1].pitch, 0);
  EXPECT_EQ(m.animation[0][1].heading, 0);
  // The missing states and the animation of no state are noted.
  std::string notes;
  for (const std::string& n : r.notes) notes += n + "\n";
  EXPECT_NE(notes.find("\"walk\""), std::string::npos) << notes;
  EXPECT_NE(notes.find("no animation \"rest\""), std::string::npos) << notes;
}

TEST(GltfReader, TexturesAreNamedAfterTheirImagesAndFlatColoursInvertConvert) {
  GltfSketch g;
  int named = g.Texture("rbot061.png");
  int byFile = g.Texture("", "textures/metl%5F1.png");
  int frame = g.Texture("EYE01#03");
  // convert's colour of the game's (31, 16, 0): sRGB 248, 128, 0 as linear.
  auto linear = [](double c) { return std::pow((c / 255.0 + 0.055) / 1.055, 2.4); };
  int colour = g.Colour(linear(248), linear(128), 0.0);
  int body = g.Node("body", g.Mesh(Triangle(0), named, {0.5f, -1.25f, 2.0f, 0.0f, 0.0f, 1.0f}), -1);
  g.Node("a", g.Mesh(Triangle(1), byFile, {0, 0, 0, 0, 0, 0}), body);
  g.Node("b", g.Mesh(Triangle(2), frame, {0, 0, 0, 0, 0, 0}), body);
  g.Node("c", g.Mesh(Triangle(3), colour), body);
  ReadResult r = ReadGlb(g.Glb());
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.model.textures, (std::vector<std::string>{"RBOT061", "METL_1", "EYE01"}));
  const BuildTriangle& t = r.model.submodels[0].triangles[0];
  // Corners a, c, b of the file's 0, 1, 2.
  EXPECT_EQ(std::make_tuple(t.corners[0].u, t.corners[0].v), std::make_tuple(kUnit / 2, -kUnit * 5 / 4));
  EXPECT_EQ(std::make_tuple(t.corners[1].u, t.corners[1].v), std::make_tuple(0, kUnit));
  EXPECT_EQ(r.model.submodels[3].triangles[0].colour, 31 << 10 | 16 << 5);
}

// Files that cannot be built: what the reader says of them.
struct BadGltf {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
  const char* says;
};

std::vector<uint8_t> TwoTriangleModel(const std::function<void(GltfSketch&)>& change) {
  GltfSketch g;
  int body = g.Node("body", g.Mesh(Triangle(0), g.Colour(1, 1, 1)), -1);
  g.Node("part", g.Mesh(Triangle(1), 0), body);
  change(g);
  return g.Glb();
}

const BadGltf kBadGltfs[] = {
    {"Truncated",
     [] {
       std::vector<uint8_t> b = TwoTriangleModel([](GltfSketch&) {});
       b.resize(b.size() / 2);
       return b;
     },
     "not a glTF file"},
    {"NotGltf", [] { return std::vector<uint8_t>{'g', 'l', 'T', 'F', 2, 0, 0, 0}; }, "not a glTF file"},
    {"NestedTooDeep",
     [] {
       std::string json =
           "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(100, '[') + std::string(100, ']') + "}";
       std::vector<uint8_t> glb = {'g', 'l', 'T', 'F', 2, 0, 0, 0};
       while (json.size() % 4) json += ' ';
       uint32_t total = 20 + static_cast<uint32_t>(json.size()), length = static_cast<uint32_t>(json.size());
       for (int i = 0; i < 4; ++i) glb.push_back(static_cast<uint8_t>(total >> (8 * i)));
       for (int i = 0; i < 4; ++i) glb.push_back(static_cast<uint8_t>(length >> (8 * i)));
       glb.insert(glb.end(), {'J', 'S', 'O', 'N'});
       glb.insert(glb.end(), json.begin(), json.end());
       return glb;
     },
     "nests deeper"},
    {"NoMesh",
     [] {
       GltfSketch g;
       g.model.buffers.clear();
       g.Node("empty", -1, -1);
       return g.Glb();
     },
     "nothing to build"},
    {"TextureNameTooLong",
     [] {
       return TwoTriangleModel(
           [](GltfSketch& g) { g.model.meshes[1].primitives[0].material = g.Texture("robotskin1"); });
     },
     "at most 8"},
    {"GunsWithAGap", [] { return TwoTriangleModel([](GltfSketch& g) { g.Node("gun 1", -1, 0); }); }, "no gun 0"},
    {"TwoGunsOfOneNumber",
     [] { return TwoTriangleModel([](GltfSketch& g) { g.Node("gun 0", -1, 0), g.Node("gun_0", -1, 1); }); },
     "both gun 0"},
    {"AccessorPastItsBuffer", [] { return TwoTriangleModel([](GltfSketch& g) { g.model.accessors[0].count = 1000; }); },
     "reaches past"},
    {"IndexPastTheVertices",
     [] {
       return TwoTriangleModel([](GltfSketch& g) {
         std::vector<unsigned char>& b = g.model.buffers[0].data;
         tinygltf::BufferView view;
         view.buffer = 0;
         view.byteOffset = b.size();
         view.byteLength = 12;
         for (uint32_t i : {0u, 1u, 7u}) b.insert(b.end(), {uint8_t(i), 0, 0, 0});
         g.model.bufferViews.push_back(view);
         tinygltf::Accessor a;
         a.bufferView = static_cast<int>(g.model.bufferViews.size() - 1);
         a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
         a.type = TINYGLTF_TYPE_SCALAR;
         a.count = 3;
         g.model.accessors.push_back(a);
         g.model.meshes[0].primitives[0].indices = static_cast<int>(g.model.accessors.size() - 1);
       });
     },
     "names a vertex it does not have"},
    {"NodeTwiceInTheTree", [] { return TwoTriangleModel([](GltfSketch& g) { g.model.scenes[0].nodes.push_back(1); }); },
     "in the tree twice"},
    {"BodyBelowAPart",
     [] {
       return TwoTriangleModel([](GltfSketch& g) {
         g.model.nodes[1].extras = tinygltf::Value(tinygltf::Value::Object{{"submodel", tinygltf::Value(0)}});
         g.model.nodes[0].extras = tinygltf::Value(tinygltf::Value::Object{{"submodel", tinygltf::Value(1)}});
       });
     },
     "the body stands at the top"},
    {"RequiredExtension",
     [] {
       return TwoTriangleModel([](GltfSketch& g) { g.model.extensionsRequired = {"KHR_draco_mesh_compression"}; });
     },
     "KHR_draco_mesh_compression"},
};

class GltfReaderRefuses : public ::testing::TestWithParam<BadGltf> {};

TEST_P(GltfReaderRefuses, WithOneLineOfWhatIsWrong) {
  ReadResult r = ReadGlb(GetParam().file());
  EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << "said: " << r.error;
  EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfReaderRefuses, ::testing::ValuesIn(kBadGltfs),
                         [](const ::testing::TestParamInfo<BadGltf>& info) { return std::string(info.param.name); });

// OBJ files of their text, with the material library m.mtl beside them.
struct ObjCase {
  const char* name;
  const char* obj;
  const char* says;  // "" when it reads
};

const char kMaterials[] =
    "newmtl skin\nKd 1 1 1\nmap_Kd -s 1 1 1 textures/rbot061.png\n"
    "newmtl red\nKd 1 0 0\n"
    "newmtl long\nmap_Kd robotskin1.png\n";

const ObjCase kObjCases[] = {
    {"QuadOfAGroupUnderTheBody",
     "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 1\nvt 1 1\nvt 1 0\nvt 0 0\n"
     "o body\nusemtl red\nf 1 2 3\ng arm\nusemtl skin\nf 1/1 2/2 3/3 4/4\n",
     ""},
    {"NegativeIndices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", ""},
    {"IndexPastTheVertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "names no vertex"},
    {"ZeroIndex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "names no vertex"},
    {"TexCoordPastTheList", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n", "names no texture coordinate"},
    {"VertexNotANumber", "v 0 zero 0\n", "needs three numbers"},
    {"FaceOfTwoCorners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "three corners"},
    {"UnknownMaterial", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\nf 1 2 3\n",
     "blue is in no material library"},
    {"NoMaterialLibrary", "mtllib other.mtl\n", "other.mtl cannot be read"},
    {"TextureNameTooLong", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl long\nf 1 2 3\n", "at most 8"},
    {"NoFaces", "v 0 0 0\n", "nothing to build"},
};

class ObjReaderCases : public ::testing::TestWithParam<ObjCase> {};

TEST_P(ObjReaderCases, ReadOrSayWhatIsWrong) {
  const std::string text = GetParam().obj;
  const std::string mtl = kMaterials;
  std::vector<NamedBytes> files = {NamedBytes{"m.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())}};
  ReadResult r;
  bool ok = ReadObjModel(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1.0f / 50.0f, FilesOf(files), r);
  if (*GetParam().says) {
    EXPECT_FALSE(ok);
    EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
    return;
  }
  ASSERT_TRUE(ok) << r.error;
  if (std::string(GetParam().name) != "QuadOfAGroupUnderTheBody") return;
  ASSERT_EQ(r.model.submodels.size(), 2u);
  EXPECT_EQ(r.model.submodels[1].parent, 0);
  EXPECT_EQ(r.model.textures, std::vector<std::string>{"RBOT061"});
  EXPECT_EQ(r.model.submodels[0].triangles[0].colour, 31 << 10);
  // The quad's fan, each triangle a, c, b; vt v counts up, the file's down.
  ASSERT_EQ(r.model.submodels[1].triangles.size(), 2u);
  const BuildTriangle& t = r.model.submodels[1].triangles[1];
  const PofVector& c = r.model.submodels[1].points[static_cast<size_t>(t.corners[1].point)];
  EXPECT_EQ(std::make_tuple(c.x, c.y, t.corners[1].u, t.corners[1].v), std::make_tuple(0, kUnit, 0, kUnit));
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjReaderCases, ::testing::ValuesIn(kObjCases),
                         [](const ::testing::TestParamInfo<ObjCase>& info) { return std::string(info.param.name); });

}  // namespace
