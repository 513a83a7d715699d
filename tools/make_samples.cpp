// Writes the sample models (and the bitmap of the textured cube) into a
// folder: make_samples [FOLDER], default "examples".
#include <cstdio>
#include <string>

#include "testing/samples.h"

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "examples";
  std::vector<SampleFile> files = SampleModels();
  files.push_back({"cubeface.bmp", samples::CubeFaceBitmap()});
  for (const SampleFile& s : files) {
    std::string path = folder + "/" + s.name;
    if (!WriteBytesToFile(path, s.bytes)) {
      std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s (%u bytes)\n", path.c_str(), static_cast<unsigned>(s.bytes.size()));
  }
  return 0;
}
