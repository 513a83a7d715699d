#include "bench/bench_inputs.h"

#include <cstdio>
#include <map>
#include <memory>

#include "host/host_platform.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/name_match.h"
#include "testing/bmp_builder.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace {

const TempDir& InputFolder() {
  static TempDir dir;
  return dir;
}

uint32_t NextNoise(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 24;
}

// Grid points are 0.5 model units apart in x and z.
const int32_t kGridSide = 101;

bool WriteFolder(const std::string& folder, const std::vector<SampleFile>& files) {
  if (!MakeFolder(folder.c_str())) return false;
  for (const SampleFile& f : files)
    if (!WriteBytesToFile(folder + "/" + f.name, f.bytes)) return false;
  return true;
}

// The game archive's path beside the project's folder.
std::string ShareArchivePath() { return std::string(POFIMPORT_SOURCE_DIR) + "/../shared/data/descent1-shareware.hog"; }

bool IsModelName(const std::string& name) {
  return name.size() > 4 && SameNameIgnoringCase(name.substr(name.size() - 4), ".pof");
}

// The real model's files: the largest model of the archive, and a noise
// image of 1024 x 1024 at 24 bits for every texture name of its TXTR chunk.
bool RealModelFiles(std::vector<SampleFile>& files, std::string& why) {
  const std::string path = ShareArchivePath();
  Bytes hog;
  if (!ReadBytesFromFile(path, hog)) {
    why = "no game archive at " + path;
    return false;
  }
  std::vector<HogEntry> entries;
  std::string error;
  if (!ReadHog(hog.data(), static_cast<uint32_t>(hog.size()), entries, error)) {
    why = path + ": " + error;
    return false;
  }
  const HogEntry* largest = nullptr;
  for (const HogEntry& e : entries)
    if (IsModelName(e.name) && (!largest || e.size > largest->size)) largest = &e;
  if (!largest) {
    why = "no model in " + path;
    return false;
  }
  const Bytes pof(hog.begin() + largest->offset, hog.begin() + largest->offset + largest->size);
  files = {{largest->name, pof}};
  // Chunks: 4-byte id, int32 length, content; behind the 6-byte signature and version.
  size_t p = 6;
  while (p + 8 <= pof.size()) {
    uint32_t length = static_cast<uint32_t>(pof[p + 4]) | (static_cast<uint32_t>(pof[p + 5]) << 8) |
                      (static_cast<uint32_t>(pof[p + 6]) << 16) | (static_cast<uint32_t>(pof[p + 7]) << 24);
    if (std::string(reinterpret_cast<const char*>(&pof[p]), 4) == "TXTR" && p + 10 <= pof.size()) {
      size_t q = p + 10;
      int count = pof[p + 8] | (pof[p + 9] << 8);
      for (int i = 0; i < count && q < pof.size(); ++i) {
        std::string name;
        while (q < pof.size() && pof[q]) name += static_cast<char>(pof[q++]);
        ++q;
        files.push_back({name + ".bmp", NoiseBitmap(1024, 1024, 24)});
      }
    }
    if (length > pof.size() - p - 8) break;
    p += 8 + length;
  }
  return true;
}

ModelFolder Describe(const std::string& name, const std::string& folder, const std::vector<SampleFile>& files) {
  ModelFolder m;
  m.name = name;
  m.folder = folder;
  m.model = files[0].name;
  for (const SampleFile& f : files) m.files.push_back(f.name);
  return m;
}

std::string GridName(int32_t faces) { return "faces" + std::to_string(faces); }

}  // namespace

Bytes NoiseBitmap(int32_t width, int32_t height, int32_t bits) {
  uint32_t seed = static_cast<uint32_t>(width * 7919 + height * 31 + bits);
  if (bits == 24) {
    Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(NextNoise(seed));
    return MakeBmp24(width, height, pixels);
  }
  Bytes palette(static_cast<size_t>(3) << bits);
  for (uint8_t& b : palette) b = static_cast<uint8_t>(NextNoise(seed));
  Bytes indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& b : indices) b = static_cast<uint8_t>(NextNoise(seed) % (1u << bits));
  return MakeBmpIndexed(width, height, bits, palette, indices);
}

std::string NoiseBitmapPath(int32_t width, int32_t height, int32_t bits) {
  static std::map<std::string, std::string> written;
  const std::string name =
      "noise" + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits) + ".bmp";
  auto it = written.find(name);
  if (it != written.end()) return it->second;
  const std::string path = InputFolder().File(name);
  WriteBytesToFile(path, NoiseBitmap(width, height, bits));
  written[name] = path;
  return path;
}

Bytes GridModel(int32_t faces) {
  typedef BytecodeBuilder::Point P;
  typedef BytecodeBuilder::Corner C;
  BytecodeBuilder code;
  std::vector<P> points;
  for (int32_t z = 0; z < kGridSide; ++z)
    for (int32_t x = 0; x < kGridSide; ++x) points.push_back(P{x * kFixedOne / 2, 0, z * kFixedOne / 2});
  code.Points(points);
  const int32_t cells = kGridSide - 1;
  int32_t made = 0;
  for (int32_t q = 0; made < faces; ++q) {
    const int32_t cell = q % (cells * cells);
    const int32_t x = cell % cells, z = cell / cells;
    const int32_t a = z * kGridSide + x;
    // u, v: the cell's place in the texture, which spans 8 x 8 cells.
    const int32_t u = (x % 8) * kFixedOne / 8, v = (z % 8) * kFixedOne / 8, d = kFixedOne / 8;
    code.TexturedPolygon(0, {a, a + 1, a + kGridSide + 1, a + kGridSide},
                         {C{u, v}, C{u + d, v}, C{u + d, v + d}, C{u, v + d}});
    made += 2;
  }
  code.End();
  return PofBuilder(8).Header(0).Textures({"grid"}).Bytecode(code.code).file;
}

const std::vector<int32_t>& GridModelSizes() {
  static const std::vector<int32_t> sizes = {10000, 100000, 1000000};
  return sizes;
}

bool RealModelAvailable(std::string& why) {
  const std::string path = ShareArchivePath();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = "no game archive at " + path;
    return false;
  }
  std::fclose(f);
  return true;
}

bool RealModelFolder(ModelFolder& out, std::string& why) {
  static bool tried = false, found = false;
  static ModelFolder folder;
  static std::string reason;
  if (!tried) {
    tried = true;
    std::vector<SampleFile> files;
    if (RealModelFiles(files, reason)) {
      const std::string path = InputFolder().File("real");
      found = WriteFolder(path, files);
      if (found)
        folder = Describe("real", path, files);
      else
        reason = "cannot write " + path;
    }
  }
  out = folder;
  why = reason;
  return found;
}

ModelFolder GridModelFolder(int32_t faces) {
  static std::map<int32_t, ModelFolder> written;
  auto it = written.find(faces);
  if (it != written.end()) return it->second;
  const std::string path = InputFolder().File(GridName(faces));
  std::vector<SampleFile> files = {{"model.pof", GridModel(faces)}};
  WriteFolder(path, files);
  ModelFolder m = Describe(GridName(faces), path, files);
  written[faces] = m;
  return m;
}

bool WriteModelFolders(const std::string& root) {
  if (!MakeFolder(root.c_str())) return false;
  // First the small sample cube, whose import stands for starting the process.
  if (!WriteFolder(root + "/cube", {{"cube.pof", samples::TexturedCube()}, {"cubeface.bmp", samples::CubeFaceBitmap()}}))
    return false;
  std::printf("cube %s/cube cube.pof\n", root.c_str());
  std::vector<SampleFile> files;
  std::string why;
  if (RealModelFiles(files, why)) {
    if (!WriteFolder(root + "/real", files)) return false;
    std::printf("real %s/real %s\n", root.c_str(), files[0].name.c_str());
  } else {
    std::fprintf(stderr, "skipped the real model: %s\n", why.c_str());
  }
  for (int32_t faces : GridModelSizes()) {
    if (!WriteFolder(root + "/" + GridName(faces), {{"model.pof", GridModel(faces)}})) return false;
    std::printf("%s %s/%s model.pof\n", GridName(faces).c_str(), root.c_str(), GridName(faces).c_str());
  }
  return true;
}
