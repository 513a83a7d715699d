// Writes the sample game's files and a few hostile ones for the
// command-line tests of poftool: archive_fixtures FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "tools/archive_samples.h"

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
  const std::vector<SampleFile> files = {
      {"game.hog", samples::SampleHog(PigBuilder::kDescent1Shareware)},
      {"game.pig", samples::SamplePig(PigBuilder::kDescent1Shareware)},
      {"d2.hog", samples::SampleHog(PigBuilder::kDescent2)},
      {"d2.pig", samples::SamplePig(PigBuilder::kDescent2)},
      {"palette.256", RampPaletteFile()},
      {"robot.pof", samples::SampleRobot()},
      {"hostile.hog", hostile.file},
      {"damaged.hog", HogBuilder().Entry("first.txt", Bytes(4, 'f')).EntryWithLength("second.txt", Bytes(3), 99).file},
      {"huge.pig", huge.Build()},
      {"notapig.bin", Bytes(30, 0x41)},
  };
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
