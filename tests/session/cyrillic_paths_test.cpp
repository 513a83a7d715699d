// A Russian host's session: the model in C:\Мои документы\Модели, a
// Cyrillic file name, that folder current, texture files whose names go on
// in Cyrillic (the texture names in a model are ASCII), all under the ANSI
// code page 1251. The built module must deliver every record and pixel
// buffer as it does from an ASCII folder, and the failure box of a missing
// Cyrillic file must show its name.
//
// On win32 these run in the ctest entry unit_tests_russian (wine under
// ru_RU.UTF-8, which gives code page 1251), and skip elsewhere. Natively
// paths are bytes, and the same bytes must pass through unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "host/host_platform.h"
#include "testing/invariants.h"
#include "testing/session_probes.h"
#include "testing/test_support.h"

namespace {

// Names in code page 1251.
const char kMyDocuments[] = "\xCC\xEE\xE8 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB";  // "Мои документы"
const char kModels[] = "\xCC\xEE\xE4\xE5\xEB\xE8";                            // "Модели"
const char kCubeModel[] = "\xCA\xF3\xE1.pof";                                  // "Куб.pof"
const char kMissingModel[] = "\xCD\xE5\xF2 \xF2\xE0\xEA\xEE\xE9.pof";          // "Нет такой.pof"
const char kDoor[] = "\xC4\xE2\xE5\xF0\xFC";                                   // "Дверь"
const char kFrame[] = "\xCA\xE0\xE4\xF0";                                      // "Кадр"

Bytes Solid(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  Bytes pixels;
  for (int32_t i = 0; i < w * h; ++i) {
    pixels.push_back(b);
    pixels.push_back(g);
    pixels.push_back(r);
  }
  return MakeBmp24(w, h, pixels);
}

// A still texture that needs resampling, an animated one, a missing one.
Bytes Model() {
  const int32_t one = kFixedOne;
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {one, 0, 0}, {one, one, 0}, {0, one, 0}});
  code.TexturedPolygon(0, {0, 1, 2, 3}, {{0, 0}, {one / 2, 0}, {one / 2, one / 2}, {0, one / 2}});
  code.TexturedPolygon(1, {0, 1, 2}, {{0, 0}, {one / 4, 0}, {one / 4, one / 4}});
  code.TexturedPolygon(2, {0, 2, 3}, {{0, 0}, {0, one / 4}, {one / 4, one / 4}});
  code.End();
  return PofBuilder(8).Header(0).Textures({"door", "fan", "none"}).Bytecode(code.code).file;
}

// One model folder: the model and its texture files under the given names.
struct ModelFolder {
  std::string folder;
  std::string model;
  std::map<std::string, std::string> frameNames;  // this folder's frame file -> the ASCII folder's
};

bool Write(const std::string& path, const Bytes& bytes) { return WriteBytesToFile(path, bytes); }

// A name in the ANSI code page (1251 here) as the host's calls take it.
std::string HostName(const std::string& ansi) { return AnsiToUtf8(ansi.c_str()); }

// The folder `parts` below `root`, made through the host's calls (which take
// UTF-8: HostName), and the model with its textures in it, written through
// the system's ANSI calls: `doorFile` (20 x 12, fitted to
// 32 x 16) and the frames `fanStem`1.bmp and `fanStem`2.bmp.
ModelFolder MakeModelFolder(const std::string& root, const std::vector<std::string>& parts, const std::string& model,
                            const std::string& doorFile, const std::string& fanStem) {
  ModelFolder f;
  f.folder = root;
  for (const std::string& p : parts) f.folder += "/" + p;
  EXPECT_TRUE(MakeFolder(HostName(f.folder).c_str())) << f.folder;
  f.model = model;
  EXPECT_TRUE(Write(f.folder + "/" + model, Model()));
  EXPECT_TRUE(Write(f.folder + "/" + doorFile, Solid(20, 12, 10, 20, 30)));
  for (int k = 1; k <= 2; ++k) {
    std::string name = fanStem + std::to_string(k) + ".bmp";
    EXPECT_TRUE(Write(f.folder + "/" + name, Solid(16, 16, static_cast<uint8_t>(60 * k), 7, 9)));
    f.frameNames[name] = "fan_" + std::to_string(k) + ".bmp";
  }
  return f;
}

Delivery* FindMutable(ImportOutcome& outcome, uint32_t message) {
  for (Delivery& d : outcome.deliveries)
    if (d.message == message) return &d;
  return nullptr;
}

// The frames of every animated texture named as the ASCII folder names
// them and put in name order: the directory search reports files in the
// file system's order, which two folders need not share.
ImportOutcome InAsciiTerms(ImportOutcome outcome, const std::map<std::string, std::string>& names) {
  Delivery* animated = FindMutable(outcome, kAnimTexturesMessage);
  if (!animated) return outcome;
  for (size_t i = 0; i < animated->frames.size() && i < animated->pixels.size(); ++i) {
    std::vector<TextureRecord>& records = animated->frames[i];
    size_t count = records.size();
    std::vector<std::pair<std::string, size_t>> order;
    for (size_t k = 0; k < count; ++k) {
      auto it = names.find(records[k].name);
      order.push_back({it != names.end() ? it->second : std::string(records[k].name), k});
    }
    std::sort(order.begin(), order.end());
    std::vector<TextureRecord> sortedRecords;
    std::vector<std::vector<uint8_t>> sortedPixels;
    for (size_t k = 0; k < count; ++k) {
      TextureRecord r = records[order[k].second];
      std::memset(r.name, 0, sizeof r.name);
      std::strncpy(r.name, order[k].first.c_str(), sizeof r.name - 1);
      sortedRecords.push_back(r);
      sortedPixels.push_back(animated->pixels[i][order[k].second]);
    }
    records = sortedRecords;
    animated->pixels[i] = sortedPixels;
  }
  return outcome;
}

std::vector<std::string> FrameFileNames(const ImportOutcome& outcome) {
  std::vector<std::string> names;
  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  if (!animated) return names;
  for (const std::vector<TextureRecord>& records : animated->frames)
    for (const TextureRecord& r : records) names.push_back(r.name);
  std::sort(names.begin(), names.end());
  return names;
}

class CyrillicPaths : public BuiltModuleTest {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    std::string wanted = RunSetting("POFIMPORT_CODE_PAGE");
    if (wanted.empty() && AnsiCodePage() != 1251)
      GTEST_SKIP() << "needs the ANSI code page 1251 (code page " << AnsiCodePage()
                   << " here): the ctest entry unit_tests_russian runs these under ru_RU.UTF-8";
    // The run that is meant to be Russian proves it is.
    ASSERT_EQ(AnsiCodePage(), static_cast<uint32_t>(std::atoi(wanted.empty() ? "1251" : wanted.c_str())))
        << "wine did not take the code page from the locale: is ru_RU.UTF-8 generated (scripts/setup.sh)?";
#endif
    BuiltModuleTest::SetUp();
  }
};

TEST_F(CyrillicPaths, DeliverWhatAnAsciiFolderDelivers) {
  TempDir root;
  ModelFolder ascii = MakeModelFolder(root.Path(), {"My Documents", "Models"}, "cube.pof", "door_.bmp", "fan_");
  const std::string russianFan = std::string("fan_") + kFrame;
  ModelFolder russian = MakeModelFolder(root.Path(), {kMyDocuments, kModels}, kCubeModel,
                                        std::string("door_") + kDoor + ".bmp", russianFan);

  ImportOutcome expected;
  {
    CurrentDirScope cd(ascii.folder);
    expected = RunHostImport(api_, ascii.model.c_str());
  }
  ASSERT_EQ(expected.result, 1);
  ASSERT_EQ(CheckImportInvariants(expected), "");

  CurrentDirScope cd(HostName(russian.folder));
  // By its name in the current folder, and by its whole path.
  for (const std::string& path : {russian.model, russian.folder + "/" + russian.model}) {
    ImportOutcome outcome = RunHostImport(api_, path.c_str());
    EXPECT_EQ(CheckImportInvariants(outcome), "") << path;
    // The frames carry their files' names, byte for byte in code page 1251.
    std::vector<std::string> frames = FrameFileNames(outcome);
    EXPECT_EQ(frames, (std::vector<std::string>{russianFan + "1.bmp", russianFan + "2.bmp"}));
    EXPECT_EQ(DescribeDeliveryDifference(InAsciiTerms(expected, ascii.frameNames),
                                         InAsciiTerms(outcome, russian.frameNames)),
              "")
        << path;
  }
}

TEST_F(CyrillicPaths, TheFailureBoxShowsTheMissingFilesName) {
  TempDir root;
  std::string folder = root.Path() + "/" + kMyDocuments + "/" + kModels;
  ASSERT_TRUE(MakeFolder(HostName(folder).c_str()));
  CurrentDirScope cd(HostName(folder));
  for (const std::string& path : {std::string(kMissingModel), folder + "/" + kMissingModel}) {
    ImportOutcome outcome = RunHostImport(api_, path.c_str());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.deliveries.empty());
    ASSERT_EQ(outcome.messageBoxes.size(), 1u);
    const std::string text = "FAILED. Can't open file \"" + path + "\"";
    EXPECT_EQ(std::string(outcome.messageBoxes[0].text), text);
#if defined(_WIN32)
    // What the box shows, read back as Unicode: the Cyrillic letters
    // themselves, not the Latin ones that code page 1252 would make of them.
    EXPECT_EQ(std::string(outcome.messageBoxes[0].shownText), Cp1251ToUtf8(text.c_str()));
#endif
  }
}

}  // namespace
