// An output of several files is written whole or not at all, and output
// and model paths split the way each system spells them.
#include <gtest/gtest.h>

#include "poftool/model_output.h"
#include "poftool/paths.h"
#include "testing/test_support.h"

namespace {

NamedBytes File(const std::string& name, const std::string& text) {
  return NamedBytes{name, std::vector<uint8_t>(text.begin(), text.end())};
}

struct SetCase {
  const char* name;
  bool force;
  std::string second;    // the second file's name
  bool folderInTheWay;   // a folder of that name exists
  bool fileInTheWay;     // a file of that name exists
  std::string error;     // part of the message
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class OutputSets : public testing::TestWithParam<SetCase> {};

TEST_P(OutputSets, WriteAllFilesOrNone) {
  const SetCase& c = GetParam();
  TempDir dir;
  if (c.folderInTheWay) {
    ASSERT_TRUE(MakeFolder(dir.File(c.second).c_str()));
  }
  if (c.fileInTheWay) {
    ASSERT_TRUE(dir.Write(c.second, Bytes{'o', 'l', 'd'}));
  }
  OutputFolder folder;
  std::string error, failed;
  ASSERT_TRUE(OpenOutputFolder(dir.Path(), c.force, folder, error)) << error;
  std::vector<NamedBytes> files = {File("first.bin", "1"), File(c.second, "2"), File("third.gltf", "3")};
  EXPECT_FALSE(WriteOutputFiles(folder, files, failed, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_EQ(failed, JoinPath(folder.path, c.second));
  EXPECT_FALSE(PathExists(dir.File("first.bin").c_str())) << "the file written before the failure is gone";
  EXPECT_FALSE(PathExists(dir.File("third.gltf").c_str()));
  std::vector<std::string> left;
  ASSERT_TRUE(ListFolder(dir.Path().c_str(), left));
  size_t expected = (c.folderInTheWay || c.fileInTheWay) ? 1u : 0u;
  EXPECT_EQ(left.size(), expected) << "no temporary file stays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputSets,
    testing::Values(SetCase{"refused_name", false, "a/b.png", false, false, "refused as a file name"},
                    SetCase{"device_name", true, "NUL.png", false, false, "refused as a file name"},
                    SetCase{"existing_file", false, "second.png", false, true, "exists already"},
                    SetCase{"folder_in_the_way", true, "second.png", true, false, "cannot be moved into place"}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST(OutputSets, WriteEveryFileWhenNothingIsInTheWay) {
  TempDir dir;
  OutputFolder folder;
  std::string error, failed;
  ASSERT_TRUE(OpenOutputFolder(dir.File("new/folder"), false, folder, error)) << error;
  ASSERT_TRUE(WriteOutputFiles(folder, {File("a.bin", "1"), File("a.gltf", "2")}, failed, error)) << error;
  Bytes a;
  ASSERT_TRUE(ReadBytesFromFile(dir.File("new/folder/a.gltf"), a));
  EXPECT_EQ(a, Bytes{'2'});
}

// The .obj and .gltf of one model share their images: a file that holds
// exactly what is to be written is no replacement and stays, and a later
// failure of the same output leaves it.
TEST(OutputSets, AFileThatHoldsTheSameBytesAlreadyStays) {
  TempDir dir;
  OutputFolder folder;
  std::string error, failed;
  ASSERT_TRUE(OpenOutputFolder(dir.Path(), false, folder, error)) << error;
  ASSERT_TRUE(WriteOutputFiles(folder, {File("m-texture-0.png", "png"), File("m.obj", "obj")}, failed, error)) << error;
  ASSERT_TRUE(WriteOutputFiles(folder, {File("m-texture-0.png", "png"), File("m.gltf", "gltf")}, failed, error))
      << error;
  EXPECT_FALSE(WriteOutputFiles(folder, {File("m-texture-0.png", "png"), File("m.obj", "another")}, failed, error));
  EXPECT_EQ(failed, JoinPath(folder.path, "m.obj"));
  Bytes png;
  ASSERT_TRUE(ReadBytesFromFile(dir.File("m-texture-0.png"), png));
  EXPECT_EQ(png, (Bytes{'p', 'n', 'g'}));
  EXPECT_FALSE(WriteOutputFiles(folder, {File("m-texture-0.png", "PNG")}, failed, error)) << "other bytes";
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
}

struct PathCase {
  const char* name;
  std::string path, folder, file;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitIntoFolderAndName) {
  EXPECT_EQ(FolderOfPath(GetParam().path), GetParam().folder);
  EXPECT_EQ(NameOfPath(GetParam().path), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathParts,
                         testing::Values(PathCase{"bare_name", "ship.pof", "", "ship.pof"},
                                         PathCase{"relative", "models/ship.pof", "models", "ship.pof"},
                                         PathCase{"root", "/ship.pof", "/", "ship.pof"},
                                         PathCase{"nested", "/a/b/c.glb", "/a/b", "c.glb"},
                                         PathCase{"trailing_separator", "out/", "out", ""}
#if defined(_WIN32)
                                         ,
                                         PathCase{"backslashes", "C:\\Models\\ship.pof", "C:\\Models", "ship.pof"},
                                         PathCase{"drive_root", "C:\\ship.pof", "C:\\", "ship.pof"},
                                         PathCase{"drive_relative", "C:ship.pof", "C:", "ship.pof"}
#endif
                                         ),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

struct ExtensionCase {
  const char* name;
  std::string file, extension, stem;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class OutputNames : public testing::TestWithParam<ExtensionCase> {};

TEST_P(OutputNames, TellExtensionAndStem) {
  EXPECT_EQ(LowerExtension(GetParam().file), GetParam().extension);
  EXPECT_EQ(StemOfName(GetParam().file), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputNames,
                         testing::Values(ExtensionCase{"lower", "ship.glb", "glb", "ship"},
                                         ExtensionCase{"upper", "SHIP.GLTF", "gltf", "SHIP"},
                                         ExtensionCase{"two_dots", "ship.v2.obj", "obj", "ship.v2"},
                                         ExtensionCase{"none", "ship", "", "ship"},
                                         ExtensionCase{"only_an_extension", ".glb", "", ".glb"}),
                         [](const testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

}  // namespace
