// Paths split and join by one rule, the running system's: on Windows '/',
// '\' and ':' end a folder, elsewhere only '/' does. Every case says what
// each system makes of the same text.
#include "poftool/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_platform.h"
#include "poftool/output_files.h"
#include "testing/test_support.h"

namespace {

#if defined(_WIN32)
// A constant and not an #if around each expectation: both systems' columns are compiled
// everywhere, and this picks the one to compare.
const bool kWindows = true;
#else
const bool kWindows = false;
#endif

// One path with the parts each system should make of it. Folder() and Name() pick the pair for the
// running system, so the tests below need no system checks of their own.
struct SplitCase {
  const char* name;
  std::string path;
  std::string nativeFolder, nativeName;
  std::string windowsFolder, windowsName;
  const std::string& Folder() const { return kWindows ? windowsFolder : nativeFolder; }
  const std::string& Name() const { return kWindows ? windowsName : nativeName; }
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class PathSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, GivesTheFolderAndTheNameOfThisSystem) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(FolderOfPath(c.path), c.Folder());
  EXPECT_EQ(NameOfPath(c.path), c.Name());
  std::string folder, name;
  SplitOutputPath(c.path, folder, name);
  // The one difference between the two ways to split: FolderOfPath gives "" for "ship.pof", while
  // SplitOutputPath gives ".", a folder that can be opened.
  EXPECT_EQ(folder, c.Folder().empty() ? "." : c.Folder());
  EXPECT_EQ(name, c.Name());
}

// The joined text need not equal the path in the table, just split the same way. On Windows
// "models/ship.pof" joins back as "models\ship.pof", which still gives "models" and "ship.pof".
TEST_P(PathSplit, JoinsBackIntoTheSameParts) {
  const SplitCase& c = GetParam();
  std::string joined = JoinPath(c.Folder(), c.Name());
  EXPECT_EQ(FolderOfPath(joined), c.Folder()) << joined;
  EXPECT_EQ(NameOfPath(joined), c.Name()) << joined;
}

// A separator is dropped from the folder unless that changes the folder meant: "/ship.pof" keeps
// "/", since "" would be the current folder, and on Windows "C:\ship.pof" keeps "C:\", since "C:"
// is the drive's current folder. A colon stays with the folder, as in "dir/a:". The first field
// becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathSplit,
    testing::Values(
        // name, path, native folder and name, Windows folder and name
        SplitCase{"bare_name", "ship.pof", "", "ship.pof", "", "ship.pof"},
        SplitCase{"relative", "models/ship.pof", "models", "ship.pof", "models", "ship.pof"},
        SplitCase{"nested", "/a/b/c.glb", "/a/b", "c.glb", "/a/b", "c.glb"},
        SplitCase{"root", "/ship.pof", "/", "ship.pof", "/", "ship.pof"},
        SplitCase{"root_alone", "/", "/", "", "/", ""},
        SplitCase{"trailing_slash", "out/", "out", "", "out", ""},
        SplitCase{"backslash", "a\\b", "", "a\\b", "a", "b"},
        SplitCase{"trailing_backslash", "out\\", "", "out\\", "out", ""},
        SplitCase{"slash_then_backslash", "a/b\\c.pof", "a", "b\\c.pof", "a/b", "c.pof"},
        SplitCase{"drive_relative", "C:ship.pof", "", "C:ship.pof", "C:", "ship.pof"},
        SplitCase{"drive_root", "C:\\ship.pof", "", "C:\\ship.pof", "C:\\", "ship.pof"},
        SplitCase{"drive_root_slash", "C:/ship.pof", "C:", "ship.pof", "C:/", "ship.pof"},
        SplitCase{"drive_folder", "C:\\Models\\ship.pof", "", "C:\\Models\\ship.pof", "C:\\Models", "ship.pof"},
        SplitCase{"colon_in_a_name", "dir/a:b.pof", "dir", "a:b.pof", "dir/a:", "b.pof"},
        SplitCase{"network_share", "\\\\server\\share\\m.pof", "", "\\\\server\\share\\m.pof", "\\\\server\\share",
                  "m.pof"}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A folder, a file and the joined text expected on each system.
struct JoinCase {
  const char* name;
  std::string folder, file;
  std::string native, windows;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class PathJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(PathJoin, AddsTheSystemsSeparatorWhereTheFolderHasNone) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(JoinPath(c.folder, c.file), kWindows ? c.windows : c.native);
}

// "." is left out of the result. "out\" elsewhere than on Windows is a name ending in a backslash,
// so it still gets its '/'. "C:" on Windows gets nothing: "C:\x.bmp" would lie in the drive's root
// and not in its current folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathJoin,
    testing::Values(
        // name, folder, file, native, Windows
        JoinCase{"no_folder", "", "x.bmp", "x.bmp", "x.bmp"},
        JoinCase{"current_folder", ".", "x.bmp", "x.bmp", "x.bmp"},
        JoinCase{"plain_folder", "out", "x.bmp", "out/x.bmp", "out\\x.bmp"},
        JoinCase{"ends_in_slash", "out/", "x.bmp", "out/x.bmp", "out/x.bmp"},
        JoinCase{"ends_in_backslash", "out\\", "x.bmp", "out\\/x.bmp", "out\\x.bmp"},
        JoinCase{"drive", "C:", "x.bmp", "C:/x.bmp", "C:x.bmp"},
        JoinCase{"root", "/", "x.bmp", "/x.bmp", "/x.bmp"}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// An output folder whose name ends in a character that separates folders
// only on the other system: what is written goes inside it, never beside it.
struct SpellingCase {
  const char* name;
  // Joined to the parent's path as spelled, ending included.
  const char* folder;
};
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class OutputFolderSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(OutputFolderSpelling, KeepsItsFilesInside) {
  TempDir parent;
  // The same spelling is used to open the folder and to list it, so the test asks whether both
  // lead to one place.
  std::string spelled = JoinPath(parent.Path(), GetParam().folder);
  OutputFolder folder;
  std::string error;
  ASSERT_TRUE(OpenOutputFolder(spelled, false, folder, error)) << error;
  // 2 is the length of "BM"; the closing zero is not written.
  ASSERT_TRUE(WriteOutputFile(folder, "x.bmp", "BM", 2, error)) << error;
  std::vector<std::string> inside, beside;
  ASSERT_TRUE(ListFolder(spelled.c_str(), inside));
  EXPECT_EQ(inside, std::vector<std::string>{"x.bmp"});
  ASSERT_TRUE(ListFolder(parent.Path().c_str(), beside));
  // Gluing "out\" and "x.bmp" together without a '/' would, off Windows, leave a second entry
  // here, a file called "out\x.bmp".
  EXPECT_EQ(beside.size(), 1u) << "only the output folder itself";
}

// Endings to try on the folder's name; the trailing colon is left out on Windows, where it ends a
// folder or drive.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFolderSpelling,
                         testing::Values(SpellingCase{"trailing_slash", "out/"},
                                         SpellingCase{"trailing_backslash", "out\\"}
#if !defined(_WIN32)
                                         // A colon is a character of a name here.
                                         ,
                                         SpellingCase{"trailing_colon", "out:"}
#endif
                                         ),
                         [](const testing::TestParamInfo<SpellingCase>& info) { return std::string(info.param.name); });

}  // namespace
