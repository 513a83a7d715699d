// Writes the sample game's files and a few hostile ones for the
// command-line tests of poftool: archive_fixtures FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"

namespace {

Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

Bytes WithCount(const BuiltGameData& built, const char* table, int32_t count) {
  Bytes b = built.bytes;
  SetI32At(b, built.CountAt(table), count);
  return b;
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
  const BuiltGameData mac =
      BuildDescent1Pig(descent1, true, samples::SamplePigBitmaps(PigBuilder::kDescent1Registered, true));
  // Bitmap names that are no plain file names, or hold an escape sequence.
  PigBuilder hostileNames(PigBuilder::kDescent1Registered);
  for (const char* name : {"../x", "CON", "a/b", "e\x1b[2J", "dot."}) hostileNames.Still(name, 8, 8, Bytes(64, 9));
  GameData loop = samples::SampleGameData(false, false);
  loop.models[8].submodelParents[0] = 0;  // the marker its own parent
  return {
      {"d2.ham", ham.bytes},
      {"demo.ham", demo.bytes},
      {"mission.hxm", hxm.bytes},
      {"full.ham", BuildHam(samples::FullSizeGameData(), 3).bytes},
      {"d2x.ham", addOn.bytes},
      {"descent.pig", pig.bytes},
      {"mac.pig", mac.bytes},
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
