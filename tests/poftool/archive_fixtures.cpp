// Writes the sample game's files and a few hostile ones for the
// command-line tests of poftool: archive_fixtures FOLDER
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"
#include "testing/jointed_sample.h"

namespace {

// Takes the bytes by value, so the caller's whole file stays intact for the other entries. A size
// above the current one would pad with zeros instead of cutting.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Copies the built file and overwrites one table's count at the place the builder recorded for it.
// The records behind it stay as they were, so count and contents disagree.
Bytes WithCount(const BuiltGameData& built, const char* table, int32_t count) {
  Bytes b = built.bytes;
  SetI32At(b, built.CountAt(table), count);
  return b;
}

Bytes PofBytes(const PofFile& f) {
  Bytes b;
  std::string error;
  if (!WritePofFile(f, b, error)) std::abort();
  return b;
}

// Model files for `poftool hxm`, each as `poftool extract` gives it back
// out of the data (version 8, guns by number pointing forward, the body
// unturned), so that what comes back is the same file: the jointed robot
// with textures of d2.pig, and a cube of one submodel.
Bytes HxmRobot() {
  PofFile f = samples::JointedPof();
  f.version = 8;
  f.textures = {"WIDE", "EYE", "DOOR2"};
  std::sort(f.guns.begin(), f.guns.end(), [](const PofGun& a, const PofGun& b) { return a.id < b.id; });
  for (PofGun& g : f.guns) g.direction = {0, 0, samples::kOne};
  for (std::vector<PofAngles>& state : f.animation) state[0] = PofAngles();
  return PofBytes(f);
}
Bytes HxmCube(const std::vector<std::string>& textures) {
  PofFile f;
  std::string error;
  const Bytes cube = samples::CubeWithTextures(textures);
  if (!ReadPofFile(cube.data(), static_cast<uint32_t>(cube.size()), f, error)) std::abort();
  f.submodels.assign(1, PofSubmodel());
  f.radius = f.submodels[0].radius = 2 * samples::kOne;
  return PofBytes(f);
}

// The sample game data of every layout (testing/game_data_builder.h), the
// textures of its Descent 2 models in d2.pig, and damaged files of each.
std::vector<SampleFile> GameDataFiles() {
  const BuiltGameData ham = BuildHam(samples::SampleGameData(false, false), 3);
  const BuiltGameData demo = BuildHam(samples::SampleGameData(false, true), 2);
  const BuiltGameData hxm = BuildHxm(samples::ReplacementsGameData());
  const BuiltGameData addOn = BuildAddOnHam(samples::AddOnGameData());
  const GameData descent1 = samples::SampleGameData(true);
  const BuiltGameData pig =
      BuildDescent1Pig(descent1, false, samples::SamplePigBitmaps(PigBuilder::kDescent1Registered));
  const BuiltGameData mac = BuildDescent1Pig(AsMacintoshGameData(descent1), true,
                                             samples::SamplePigBitmaps(PigBuilder::kDescent1Registered, true));
  // Model 11 of flat polygons of the palette entries of the game's laser
  // bolts and robots' spikes, of entry 0 (which the Macintosh edition
  // stores as 255) and of entry 255, which the game matches no colour to.
  GameData flats = descent1;
  BytecodeBuilder flatCode;
  flatCode.Points(samples::CubePoints(samples::kOne));
  const int32_t entries[] = {193, 100, 82, 154, 63, 0, 255};
  for (int32_t e : entries) flatCode.FlatPolygon(e, {0, 1, 2, 3});
  flatCode.End();
  SetBytecode(flats.models[11], flatCode.code);
  // Bitmap names that are no plain file names, or hold an escape sequence.
  PigBuilder hostileNames(PigBuilder::kDescent1Registered);
  for (const char* name : {"../x", "CON", "a/b", "e\x1b[2J", "dot."}) hostileNames.Still(name, 8, 8, Bytes(64, 9));
  GameData small = samples::SampleGameData(false, false, 4);
  small.robots.resize(1);
  GameData loop = samples::SampleGameData(false, false);
  loop.models[8].submodelParents[0] = 0;  // the marker its own parent
  GameData room = samples::SampleGameData(false, true);
  RobotJoint spare;
  spare.present = true;
  room.joints.resize(room.joints.size() + 40, spare);  // joints no robot type uses
  return {
      {"d2.ham", ham.bytes},
      {"demo.ham", demo.bytes},
      {"mission.hxm", hxm.bytes},
      {"full.ham", BuildHam(samples::FullSizeGameData(), 3).bytes},
      // Too small a base for mission.hxm: one robot type, four models.
      {"small.ham", BuildHam(small, 3).bytes},
      {"d2x.ham", addOn.bytes},
      {"descent.pig", pig.bytes},
      {"mac.pig", mac.bytes},
      {"flats.pig", BuildDescent1Pig(flats, false, samples::SamplePigBitmaps(PigBuilder::kDescent1Registered)).bytes},
      {"flats-mac.pig", BuildDescent1Pig(AsMacintoshGameData(flats), true,
                                         samples::SamplePigBitmaps(PigBuilder::kDescent1Registered, true))
                            .bytes},
      {"names.pig", BuildDescent1Pig(descent1, false, hostileNames).bytes},
      // A registered game's HOG holds no models, only the palette and levels.
      {"registered.hog", HogBuilder().Entry("palette.256", RampPaletteFile()).file},
      {"cut.ham", Cut(ham.bytes, ham.bytes.size() / 2)},
      {"count.ham", WithCount(ham, "polygon models", 0x7FFFFFFF)},
      {"loop.ham", BuildHam(loop, 3).bytes},
      {"cut.hxm", Cut(hxm.bytes, hxm.bytes.size() - 3)},
      {"count.hxm", WithCount(hxm, "robot types", -2)},
      {"cut-d2x.ham", Cut(addOn.bytes, addOn.bytes.size() / 3)},
      {"cut.pig", Cut(pig.bytes, 30000)},
      {"count.pig", WithCount(pig, "polygon models", 86)},
      {"cut-mac.pig", Cut(mac.bytes, 60000)},
      {"room.ham", BuildHam(room, 2).bytes},
      {"arm.pof", HxmRobot()},
      {"cube.pof", HxmCube({"DOOR", "WALL"})},
      {"gone.pof", HxmCube({"DOOR", "GONE"})},
      // Whole tables, cut after them: the demo HAM's sounds, a PIG's last
      // bitmap.
      {"cut-sounds.ham", Cut(demo.bytes, demo.bytes.size() - 10)},
      {"cut-bitmaps.pig", Cut(pig.bytes, pig.bytes.size() - 10)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: archive_fixtures FOLDER\n");
    return 2;
  }
  HogBuilder hostile;
  hostile.Entry("good1.txt", Bytes{'1'});
  for (const char* name : {"../x", "a/b", "C:x", "CON", "NUL.txt", "AUX", "COM1", "dot.", "space "})
    hostile.Entry(name, Bytes{'!'});
  hostile.Entry("good2.txt", Bytes{'2'});
  PigBuilder huge(PigBuilder::kDescent2);
  huge.Raw({"huge", -1, 4095, 4095, 0, Bytes(20, 7), -1});
  std::vector<SampleFile> files = {
      {"game.hog", samples::SampleHog(PigBuilder::kDescent1Shareware)},
      {"game.pig", samples::SamplePig(PigBuilder::kDescent1Shareware)},
      {"d2.hog", samples::SampleHog(PigBuilder::kDescent2)},
      {"d2.pig", samples::SamplePig(PigBuilder::kDescent2)},
      {"palette.256", RampPaletteFile()},
      {"robot.pof", samples::SampleRobot()},
      {"hostile.hog", hostile.file},
      {"damaged.hog", HogBuilder().Entry("first.txt", Bytes(4, 'f')).EntryWithLength("second.txt", Bytes(3), 99).file},
      {"huge.pig", huge.Build()},
      // Its headers whole, the data of its animation's frames cut off.
      {"short.pig", Cut(samples::SamplePig(PigBuilder::kDescent2), 700)},
      {"notapig.bin", Bytes(30, 0x41)},
  };
  for (const SampleFile& f : GameDataFiles()) files.push_back(f);
  for (const SampleFile& f : files) {
    std::string path = std::string(argv[1]) + "/" + f.name;
    if (!WriteBytesToFile(path, f.bytes)) {
      std::fprintf(stderr, "archive_fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("archive_fixtures: %u files in %s\n", static_cast<unsigned>(files.size()), argv[1]);
  return 0;
}
