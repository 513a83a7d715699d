// Writes the seed corpus of every fuzz target, from the project's own
// sample models and bitmaps and a few models that reach the corners the
// samples do not (other versions, every opcode, chains of submodels,
// animated textures, damaged chunks):
//   fuzz_seeds FOLDER     writes FOLDER/<target>/<seed>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "poftool/archive/pof_file.h"
#include "poftool/export/gltf_writer.h"
#include "poftool/export/obj_writer.h"
#include "poftool/scene/scene.h"
#include "poftool/scene/submodel_tree.h"
#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"
#include "testing/jointed_sample.h"
#include "testing/mo_builder.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace {

using samples::C;
using samples::kOne;
using samples::P;
using samples::Ramp;

// Every opcode, an End in the middle, polygons of 0 to 5 corners, and
// textured polygons of every texture slot the bytecode target has.
Bytes EveryOpcodeCode(int32_t* sub0, int32_t* sub1, int32_t* sub2) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}, {kOne, kOne, 0}});
  code.End();
  code.FlatPolygon(0x7FFF, {0, 1, 2});
  code.FlatPolygon(0x8000, {0, 1, 2, 3});
  code.FlatPolygon(0x001F, {});
  code.Opaque(4, 32).Opaque(5, 36).Opaque(6, 20).Opaque(8, 4);
  *sub0 = code.Position();
  code.SubmodelPoints({{kOne, 2 * kOne, -kOne}});
  *sub1 = code.Position();
  code.SubmodelPoints({});
  *sub2 = code.Position();
  code.SubmodelPoints({{-kOne, -kOne, -kOne}, {kOne / 3, kOne / 7, 5}});
  const std::vector<C> corners = {{0, 0}, {kOne / 2, -kOne / 4}, {3 * kOne, kOne}, {kOne + 512, 511}, {-1, 98304}};
  for (int32_t texture : {0, 1, 2, 3, -1})
    code.TexturedPolygon(texture, {0, 1, 2, 3, 4}, corners);
  code.TexturedPolygon(1, {4, 3, 2, 1}, {corners.begin(), corners.begin() + 4});
  code.End();
  return code.code;
}

std::vector<SampleFile> PofSeeds() {
  std::vector<SampleFile> seeds = SampleModels();
  int32_t s0 = 0, s1 = 0, s2 = 0;
  Bytes every = EveryOpcodeCode(&s0, &s1, &s2);
  // A chain 2 -> 1 -> 0 and a submodel that is its own parent.
  PofBuilder chained(8);
  chained.Header(4)
      .Submodel(0, -1, kOne, 0, 0, s0)
      .Submodel(1, 0, 0, kOne, 0, s1)
      .Submodel(2, 1, 0, 0, kOne, s2)
      .Submodel(3, 3, kOne, kOne, kOne, 9999)
      .Textures({"cubeface", "door", "door2", ""})
      .Chunk("GUNS", Bytes(12, 7))
      .Bytecode(every);
  seeds.push_back({"every_opcode_v8.pof", chained.file});
  // Versions 6 and 7 read on from where a chunk's reading stopped.
  for (int version : {6, 7}) {
    PofBuilder older(version);
    older.Header(3).Submodel(0, -1, 0, 0, 0, s0).Submodel(1, 0, kOne, 0, 0, s2).Textures({"cubeface"}).Bytecode(every);
    seeds.push_back({"every_opcode_v" + std::to_string(version) + ".pof", older.file});
  }
  // A longer header in version 8, chunks in another order, a second
  // texture table and a second bytecode that replaces the first.
  PofBuilder reordered(8);
  reordered.Textures({"a", "b"})
      .Bytecode(samples::TexturedCubeCode())
      .Header(1, 16)
      .Textures({"c"})
      .Submodel(0, -1, 0, 0, 0, 0)
      .Bytecode(every);
  seeds.push_back({"reordered_v8.pof", reordered.file});
  // Chunk lengths that run past the end or are negative.
  PofBuilder damaged(8);
  damaged.Header(2).ChunkWithLength("TXTR", Bytes{2, 0, 'x', 0}, 1000);
  seeds.push_back({"long_chunk.pof", damaged.file});
  PofBuilder negative(7);
  negative.Bytecode(BytecodeBuilder().End().code).ChunkWithLength("OHDR", Bytes(32, 1), -5);
  seeds.push_back({"negative_chunk.pof", negative.file});
  return seeds;
}

// Model files with every chunk the game defines, in each version: guns
// with and without directions, animation states, and a file the tools'
// writer made (version 8, padded).
std::vector<SampleFile> PofFileSeeds() {
  std::vector<SampleFile> seeds = SampleModels();
  int32_t base = 0, top = 0;
  Bytes code = samples::TwoPartsCode(&base, &top);
  for (int version : {6, 7, 8}) {
    const bool directions = version >= 7;
    Bytes guns;
    PutI32(guns, 2);
    for (int gun = 0; gun < 2; ++gun) {
      PutI16(guns, 1 - gun);  // listed out of number order
      PutI16(guns, gun);
      for (int32_t v : {kOne, gun * kOne, -kOne}) PutI32(guns, v);
      if (directions)
        for (int32_t v : {0, 0, kOne}) PutI32(guns, v);
    }
    Bytes animation;
    PutI16(animation, 5);
    for (int i = 0; i < 2 * 5 * 3; ++i) PutI16(animation, 0x800 * i - 0x4000);
    PofBuilder b(version);
    b.Textures({"cubeface", "door"})
        .Header(2)
        .Submodel(0, -1, 0, 0, 0, base)
        .Submodel(1, 0, 0, 2 * kOne, 0, top)
        .Chunk("GUNS", guns)
        .Chunk("ANIM", animation)
        .Bytecode(code);
    seeds.push_back({"robot_v" + std::to_string(version) + ".pof", b.file});
    if (version == 8) {
      PofFile model;
      Bytes written;
      std::string error;
      if (ReadPofFile(b.file.data(), static_cast<uint32_t>(b.file.size()), model, error) &&
          WritePofFile(model, written, error))
        seeds.push_back({"robot_written_v8.pof", written});
    }
  }
  return seeds;
}

std::vector<SampleFile> BitmapSeeds() {
  std::vector<SampleFile> seeds = SampleBitmaps();
  seeds.push_back({"empty.bmp", Bytes()});
  seeds.push_back({"zero_width.bmp", MakeBmp24(0, 20, Bytes())});
  seeds.push_back({"big_8bit.bmp", MakeBmpIndexed(300, 40, 8, Ramp(768, 3, 7), Ramp(12000, 0, 3))});
  seeds.push_back({"nibbles_odd.bmp", MakeBmpIndexed(7, 129, 4, Ramp(48, 9, 5), Ramp(903, 0, 1))});
  seeds.push_back({"rgb129x1.bmp", MakeBmp24(129, 1, Ramp(387, 0, 1))});
  return seeds;
}

std::vector<SampleFile> ImportBitmapSeeds() {
  std::vector<SampleFile> seeds;
  for (const SampleFile& b : SampleBitmaps())
    seeds.push_back({"cube_" + b.name, PackModelWithBitmaps(samples::TexturedCube(), {{0x80, b.bytes}})});
  // Animated: cubeface.bmp and two more frames, one of another size.
  seeds.push_back({"cube_animated", PackModelWithBitmaps(samples::TexturedCube(),
                                                         {{0x80, samples::CubeFaceBitmap()},
                                                          {0, MakeBmp24(3, 1, Ramp(9, 0, 40))},
                                                          {0, MakeBmpIndexed(9, 2, 4, Ramp(48, 0, 16), Ramp(18, 0, 1))}})});
  // The game's transparent colour: every index once on 16 x 16 texels, and
  // frames of 12 x 12 that are fitted to 16.
  seeds.push_back({"cube_index_255", PackModelWithBitmaps(samples::TexturedCube(),
                                                          {{0x80, MakeBmpIndexed(16, 16, 8, Ramp(768, 0, 1), Ramp(256, 0, 1))}})});
  seeds.push_back({"cube_animated_holes",
                   PackModelWithBitmaps(samples::TexturedCube(),
                                        {{0, MakeBmpIndexed(12, 12, 8, Ramp(768, 0, 1), Ramp(144, 200, 5))},
                                         {0, MakeBmpIndexed(12, 12, 8, Ramp(768, 0, 1), Ramp(144, 255, 0))}})});
  int32_t s0 = 0, s1 = 0, s2 = 0;
  Bytes model = PofBuilder(8)
                    .Header(3)
                    .Submodel(0, -1, 0, 0, 0, 0)
                    .Textures({"door", "door2", "wall"})
                    .Bytecode(EveryOpcodeCode(&s0, &s1, &s2))
                    .file;
  seeds.push_back({"names_that_begin_alike",
                   PackModelWithBitmaps(model, {{0x80, samples::CubeFaceBitmap()},
                                                {0x81, MakeBmp24(3, 1, Ramp(9, 0, 40))},
                                                {2, Bytes()},
                                                {2, MakeBmpIndexed(5, 3, 8, Ramp(768, 0, 1), Ramp(15, 0, 17))}})});
  return seeds;
}

// What an import makes a scene of: the models with bitmaps, and the
// models whose own tables give the scene its tree, guns and animation
// states (and one group of no submodel).
std::vector<SampleFile> SceneSeeds() {
  std::vector<SampleFile> seeds = ImportBitmapSeeds();
  seeds.push_back({"twoparts", samples::TwoParts()});
  samples::JointedOptions jointed;
  for (int16_t version : {6, 7, 8}) {
    jointed.version = version;
    seeds.push_back({"jointed_" + std::to_string(version), samples::JointedModel(jointed)});
  }
  jointed.untiedGroup = true;
  seeds.push_back({"jointed_untied", samples::JointedModel(jointed)});
  return seeds;
}

std::vector<SampleFile> BytecodeSeeds() {
  std::vector<SampleFile> seeds;
  seeds.push_back({"cube", PackBytecode(0, {}, samples::TexturedCubeCode())});
  int32_t base = 0, top = 0;
  Bytes two = samples::TwoPartsCode(&base, &top);
  seeds.push_back({"twoparts", PackBytecode(2, {{static_cast<int16_t>(base), -1, {0, 0, 0}},
                                                {static_cast<int16_t>(top), 0, {0, 2 * kOne, 0}}},
                                            two)});
  int32_t s0 = 0, s1 = 0, s2 = 0;
  Bytes every = EveryOpcodeCode(&s0, &s1, &s2);
  seeds.push_back({"every_opcode", PackBytecode(3, {{static_cast<int16_t>(s0), -1, {kOne, 0, 0}},
                                                    {static_cast<int16_t>(s1), 0, {0, kOne, 0}},
                                                    {static_cast<int16_t>(s2), 1, {0, 0, kOne}}},
                                                every)});
  // A cycle of parents, a parent outside the table, and counts of the
  // header beyond the table's 10 entries and below zero.
  seeds.push_back({"parent_cycle", PackBytecode(3, {{static_cast<int16_t>(s0), 2, {kOne, 0, 0}},
                                                    {static_cast<int16_t>(s1), 0, {0, kOne, 0}},
                                                    {static_cast<int16_t>(s2), 1, {0, 0, kOne}}},
                                                every)});
  seeds.push_back({"parent_outside", PackBytecode(12, {{static_cast<int16_t>(s2), 40, {kOne, 0, 0}}}, every)});
  seeds.push_back({"negative_count", PackBytecode(-3, {}, every)});
  return seeds;
}

const PigBuilder::Layout kLayouts[] = {PigBuilder::kDescent1Shareware, PigBuilder::kDescent1Registered,
                                       PigBuilder::kDescent2};
const char* const kLayoutNames[] = {"d1_shareware", "d1_registered", "d2"};

std::vector<SampleFile> HogSeeds() {
  std::vector<SampleFile> seeds;
  seeds.push_back({"sample.hog", samples::SampleHog(PigBuilder::kDescent1Shareware)});
  seeds.push_back({"empty.hog", HogBuilder().file});
  seeds.push_back(
      {"long_entry.hog", HogBuilder().Entry("a.pof", Bytes(3, 1)).EntryWithLength("b", Bytes(2), 70).file});
  seeds.push_back({"full_name.hog", HogBuilder().Entry("abcdefghi.pof", Bytes(1, 0)).Entry("", Bytes()).file});
  return seeds;
}

std::vector<SampleFile> PigSeeds() {
  std::vector<SampleFile> seeds;
  for (size_t i = 0; i < 3; ++i)
    seeds.push_back({std::string(kLayoutNames[i]) + ".pig", samples::SamplePig(kLayouts[i])});
  // Sides near their limits, a header beyond the data, code that runs short.
  PigBuilder wide(PigBuilder::kDescent1Shareware);
  wide.Still("wide", 511, 3, samples::TextureIndices(511, 3, 1), true).Raw({"far", -1, 64, 64, 0, Bytes(), 100000});
  seeds.push_back({"d1_wide.pig", wide.Build()});
  PigBuilder big(PigBuilder::kDescent2);
  big.Raw({"huge", -1, 4095, 4095, 8, Bytes{20, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, -1})
      .Still("tall", 2, 300, samples::TextureIndices(2, 300, 2), true);
  seeds.push_back({"d2_big.pig", big.Build()});
  return seeds;
}

// Small enough for the fuzzers' inputs: the sample game of three models.
std::vector<SampleFile> HamSeeds() {
  std::vector<SampleFile> seeds;
  seeds.push_back({"version3.ham", BuildHam(samples::SampleGameData(false, false, 3), 3).bytes});
  seeds.push_back({"version2.ham", BuildHam(samples::SampleGameData(false, true, 3), 2).bytes});
  GameDataFill none{0, 0, 0, 0, 0, 0, 0, 0};
  seeds.push_back({"empty_tables.ham", BuildHam(samples::SampleGameData(false, false, 0), 3, none).bytes});
  seeds.push_back({"addon.ham", BuildAddOnHam(samples::AddOnGameData()).bytes});
  return seeds;
}

std::vector<SampleFile> HxmSeeds() {
  std::vector<SampleFile> seeds;
  seeds.push_back({"replacements.hxm", BuildHxm(samples::ReplacementsGameData()).bytes});
  GameData one = samples::ReplacementsGameData();
  one.models.clear();
  one.objectBitmapPointers.clear();
  seeds.push_back({"robot_and_joint.hxm", BuildHxm(one).bytes});
  seeds.push_back({"nothing.hxm", BuildHxm(GameData()).bytes});
  return seeds;
}

std::vector<SampleFile> PigModelSeeds() {
  std::vector<SampleFile> seeds;
  PigBuilder bitmaps;
  bitmaps.Still("rbot001", 4, 2, Bytes(8, 7)).Frame("eye", 0, 2, 2, Bytes(4, 1)).Frame("eye", 1, 2, 2, Bytes(4, 2));
  seeds.push_back({"pc.pig", BuildDescent1Pig(samples::SampleGameData(true, true, 4), false, bitmaps).bytes});
  seeds.push_back({"mac.pig", BuildDescent1Pig(samples::SampleGameData(true, true, 4), true, bitmaps).bytes});
  return seeds;
}

std::vector<SampleFile> RleSeeds() {
  std::vector<SampleFile> seeds;
  for (const samples::SampleTexture& t : samples::SampleTextures()) {
    bool big = t.width > 255;
    Bytes code = RleBitmap(samples::TextureIndices(t.width, t.height, t.seed), t.width, t.height, big);
    seeds.push_back(
        {t.name + std::to_string(t.frame + 1), PackRleCode(t.width, t.height, big, Bytes(code.begin() + 4, code.end()))});
  }
  seeds.push_back({"short_rows", PackRleCode(5, 3, false, Bytes{1, 2, 3, 0xE0, 0xE2, 0xFF, 0xE0, 9})});
  return seeds;
}

std::vector<SampleFile> MoSeeds() {
  std::vector<SampleFile> seeds;
  seeds.push_back({"small.mo", SmallRussianCatalogue().Bytes()});
  MoBuilder big = SmallRussianCatalogue();
  big.bigEndian = true;
  seeds.push_back({"big_endian.mo", big.Bytes()});
  seeds.push_back({"moved_values.mo",
                   MoBuilder().Header(kRussianMoHeader).Entry("%s of %d", "%2$d из %1$s").Entry("x", "%s").Bytes()});
  return seeds;
}

// What convert writes of the samples: the .glb and .gltf (its buffer
// inside as a data URI, as tinygltf writes a stream) of the jointed model
// and the textured cube, and their .obj with the .mtl behind the mark.
std::vector<SampleFile> ConvertedSeeds(bool obj) {
  std::vector<SampleFile> seeds;
  samples::JointedOptions jointed;
  const std::pair<const char*, Bytes> models[] = {{"jointed", samples::JointedModel(jointed)},
                                                  {"twoparts", samples::TwoParts()}};
  for (const auto& model : models) {
    ImportOutcome outcome = ImportBytes(model.second);
    if (outcome.result != 1) continue;
    Scene scene = BuildScene(outcome, kDefaultSceneScale);
    std::vector<NamedBytes> files;
    std::string error;
    if (obj) {
      if (!MakeObjFiles(scene, "m", files, error)) continue;
      Bytes text;
      for (const NamedBytes& f : files)
        if (f.name == "m.obj") text = f.bytes;
      for (const NamedBytes& f : files)
        if (f.name == "m.mtl") {
          text.insert(text.end(), kFuzzMtlMark, kFuzzMtlMark + std::strlen(kFuzzMtlMark));
          text.insert(text.end(), f.bytes.begin(), f.bytes.end());
        }
      seeds.push_back({std::string(model.first) + ".obj", text});
      continue;
    }
    PlaceModelFile(scene, model.second.data(), static_cast<uint32_t>(model.second.size()));
    if (MakeGltfFiles(scene, kGltfBinary, "m", files, error))
      seeds.push_back({std::string(model.first) + ".glb", files.back().bytes});
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::pair<const char*, std::vector<SampleFile>> corpora[] = {
      {"import_pof", PofSeeds()},
      {"import_bitmaps", ImportBitmapSeeds()},
      {"bitmap", BitmapSeeds()},
      {"bytecode", BytecodeSeeds()},
      {"hog", HogSeeds()},
      {"pig", PigSeeds()},
      {"rle", RleSeeds()},
      {"scene", SceneSeeds()},
      {"pof_file", PofFileSeeds()},
      {"ham", HamSeeds()},
      {"hxm", HxmSeeds()},
      {"pig_models", PigModelSeeds()},
      {"mo_catalogue", MoSeeds()},
      {"compiler", PofFileSeeds()},
      {"gltf_reader", ConvertedSeeds(false)},
      {"obj_reader", ConvertedSeeds(true)},
  };
  // A corpus for every target and none for a target that is not there.
  for (const FuzzTarget& target : FuzzTargets()) {
    bool found = false;
    for (const auto& corpus : corpora) found = found || std::string(corpus.first) == target.name;
    if (!found) {
      std::fprintf(stderr, "fuzz_seeds: no seeds for the target %s\n", target.name);
      return 1;
    }
  }
  for (const auto& corpus : corpora) {
    if (!FindFuzzTarget(corpus.first)) {
      std::fprintf(stderr, "fuzz_seeds: seeds for %s, which is no target\n", corpus.first);
      return 1;
    }
    fs::path folder = fs::path(argv[1]) / corpus.first;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const SampleFile& seed : corpus.second) {
      std::string path = (folder / seed.name).string();
      if (!WriteBytesToFile(path, seed.bytes)) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    std::printf("fuzz_seeds: %u seeds in %s\n", static_cast<unsigned>(corpus.second.size()), folder.string().c_str());
  }
  return 0;
}
