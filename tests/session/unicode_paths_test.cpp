// Paths of any Unicode name through the host's side: the host's file calls
// take UTF-8 and reach the very file, and the plug-in, which opens ANSI
// paths, is handed a name of the same file (the name itself where the code
// page spells it, else its short form) and finds the textures beside it
// once its folder is current. On win32 they run under code page 1252 (the
// ctest entry unit_tests) and 1251 (unit_tests_russian), where each of the
// names below is one the code page cannot spell, or one it can; natively
// paths are bytes and the same calls pass them through.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "host/host_session.h"
#include "poftool/input_files.h"
#include "poftool/model_import.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace {

struct UnicodeName {
  const char* label;
  std::string folder;  // UTF-8
  std::string model;   // UTF-8
};

void PrintTo(const UnicodeName& n, std::ostream* os) { *os << n.label; }

class UnicodePaths : public testing::TestWithParam<UnicodeName> {};

bool WriteThroughHost(const std::string& path, const Bytes& bytes) {
  FILE* f = CreateNewFile(path.c_str());
  if (!f) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// What the system's ANSI calls read at `ansiPath`: what the plug-in sees.
bool ReadThroughAnsiPath(const std::string& ansiPath, Bytes& out) { return ReadBytesFromFile(ansiPath, out); }

TEST_P(UnicodePaths, TheHostsCallsReachTheFile) {
  const UnicodeName& n = GetParam();
  TempDir root;
  const std::string folder = root.Path() + "/" + n.folder;
  ASSERT_TRUE(MakeFolder((folder + "/inner").c_str())) << n.label;
  EXPECT_TRUE(IsFolder(folder.c_str()));
  std::vector<std::string> names;
  ASSERT_TRUE(ListFolder(root.Path().c_str(), names));
  EXPECT_EQ(names, std::vector<std::string>{n.folder});

  // Written under a temporary name, moved into place, read back.
  const std::string temporary = folder + "/" + n.model + ".part";
  const std::string file = folder + "/" + n.model;
  const Bytes bytes = {'p', 'o', 'f', 0, 1, 2};
  ASSERT_TRUE(WriteThroughHost(temporary, bytes));
  EXPECT_EQ(CreateNewFile(temporary.c_str()), nullptr) << "a file is there already";
  ASSERT_TRUE(MoveFileIntoPlace(temporary.c_str(), file.c_str(), false));
  EXPECT_TRUE(PathExists(file.c_str()));
  EXPECT_FALSE(PathExists(temporary.c_str()));
  InputFile input;
  std::string error;
  ASSERT_TRUE(ReadInputFile(file, input, error)) << error;
  EXPECT_EQ(input.bytes, bytes);

  // The current folder, and paths made absolute in it.
  std::string before;
  ASSERT_TRUE(CurrentDir(before));
  ASSERT_TRUE(SetCurrentDir(folder.c_str()));
  std::string current;
  std::string full;
  EXPECT_TRUE(CurrentDir(current));
  EXPECT_TRUE(FullPath(n.model.c_str(), full));
  ASSERT_TRUE(SetCurrentDir(before.c_str()));
  const size_t end = current.size() >= n.folder.size() ? current.size() - n.folder.size() : 0;
  EXPECT_EQ(current.substr(end), n.folder) << current;
  Bytes again;
  ASSERT_TRUE(ReadInputFile(full, input, error)) << full << ": " << error;
  EXPECT_EQ(input.bytes, bytes);

  // The plug-in's name of the file opens it through the ANSI calls.
  std::string pluginPath;
  ASSERT_TRUE(PluginPathFor(file, "", pluginPath, error)) << error;
  ASSERT_TRUE(ReadThroughAnsiPath(pluginPath, again)) << pluginPath;
  EXPECT_EQ(again, bytes);
  EXPECT_FALSE(PluginPathFor(folder + "/missing.pof", "", pluginPath, error) &&
               ReadThroughAnsiPath(pluginPath, again));
}

TEST_P(UnicodePaths, AnImportFindsTheModelAndItsTextures) {
  const UnicodeName& n = GetParam();
  TempDir root;
  const std::string folder = root.Path() + "/" + n.folder;
  ASSERT_TRUE(MakeFolder(folder.c_str()));
  // cube.pof, under the model's new name, and its texture.
  ASSERT_TRUE(WriteThroughHost(folder + "/" + n.model, samples::TexturedCube()));
  ASSERT_TRUE(WriteThroughHost(folder + "/cubeface.bmp", samples::CubeFaceBitmap()));

  std::string error;
  const PluginApi& api = BuiltModule(&error);
  ASSERT_NE(api.library, nullptr) << error;
  // From the model's folder, and with that folder named as the texture
  // folder (the model then by its whole path).
  for (const std::string& textures : {std::string(), folder}) {
    ImportedModel model;
    ASSERT_TRUE(ImportModel(api, folder + "/" + n.model, textures, model, error)) << error;
    EXPECT_TRUE(model.loaded) << model.failure;
    EXPECT_EQ(model.version, 8);
    EXPECT_TRUE(model.missingTextures.empty()) << "textures from " << (textures.empty() ? "the model's folder" : textures);
    EXPECT_TRUE(model.unreadableTextures.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnicodePaths,
    testing::Values(
        // Code page 1251 spells these, 1252 does not.
        UnicodeName{"Cyrillic", "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8",     // "Модели"
                    "\xD1\x80\xD0\xBE\xD0\xB1\xD0\xBE\xD1\x82.pof"},                       // "робот.pof"
        // Neither spells these.
        UnicodeName{"ChineseAndGreek", "\xE6\xA8\xA1\xE5\x9E\x8B \xCE\xA9",                  // "模型 Ω"
                    "\xE7\xAB\x8B\xE6\x96\xB9.pof"},                                       // "立方.pof"
        // 1252 spells these, 1251 does not.
        UnicodeName{"WesternEuropean", "Mod\xC3\xA8les", "cub\xC3\xA9.pof"}),              // "Modèles", "cubé.pof"
    [](const testing::TestParamInfo<UnicodeName>& info) { return std::string(info.param.label); });

}  // namespace
