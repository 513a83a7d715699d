// poftool's output files: only plain names, never anything outside the
// output folder, no file replaced without --force, and nothing left behind
// by a write that fails.
#include "poftool/output_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_platform.h"
#include "poftool/paths.h"
#include "testing/test_support.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// One name and the verdict expected for it. `why` does two jobs: empty, it says the name is to be
// taken; otherwise it is a piece of text the refusal has to contain.
struct NameCase {
  const char* name;
  const char* why;  // empty: a plain name
};
// GoogleTest finds this overload by argument type and uses it in failure messages. The quotes make
// a name like "x " show its closing space.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileName, IsTakenOrRefusedWithItsReason) {
  std::string why;
  bool plain = IsPlainFileName(GetParam().name, why);
  // The expected verdict comes from the first character of `why`: for "x." it is 'd', so the name
  // must be refused; for "robot01.pof" it is the closing zero, so the name must be taken.
  EXPECT_EQ(plain, *GetParam().why == 0) << why;
  if (!plain) {
    // A piece of the reason is enough, so the words around it may change without touching the
    // table.
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
  }
}

// A device name counts in either letter case and with whatever follows its first dot, so
// "nul.tar.gz" is refused as "NUL" is. In Windows-1252 the bytes B9 and B3 are superscript 1 and
// 3, which Windows takes for digits in a device name. "PRN " expects the reason for its closing
// space, not the one for a device, which fixes which reason is given.
INSTANTIATE_TEST_SUITE_P(Refused, FileName,
                         ::testing::Values(NameCase{"../x", "folder separator"}, NameCase{"a/b", "folder separator"},
                                           NameCase{"a\\b", "folder separator"}, NameCase{"C:x", "drive colon"},
                                           NameCase{"CON", "device"}, NameCase{"con", "device"},
                                           NameCase{"NUL.txt", "device"}, NameCase{"nul.tar.gz", "device"},
                                           NameCase{"AUX", "device"}, NameCase{"COM1", "device"},
                                           NameCase{"lpt9.bmp", "device"}, NameCase{"COM\xB9.txt", "device"},
                                           NameCase{"lpt\xB3", "device"}, NameCase{"PRN ", "dot or a space"},
                                           NameCase{"x.", "dot or a space"}, NameCase{"x ", "dot or a space"},
                                           NameCase{"", "empty"}, NameCase{".", "folder"}, NameCase{"..", "folder"},
                                           NameCase{"a*b", "cannot hold"}, NameCase{"a?b", "cannot hold"},
                                           NameCase{"a<b", "cannot hold"}, NameCase{"a|b", "cannot hold"},
                                           NameCase{"a\"b", "cannot hold"}, NameCase{"tab\there", "cannot hold"}));

// Near misses of the rules above. "CONSOLE", "COM10" and "nul_x" start with a device name but go
// on before any dot; ".hidden" and "a b.256" have their dot or space at the front or inside, where
// the rule about endings does not reach.
INSTANTIATE_TEST_SUITE_P(Taken, FileName,
                         ::testing::Values(NameCase{"robot01.pof", ""}, NameCase{"EYE02#00.bmp", ""},
                                           NameCase{"CONSOLE.txt", ""}, NameCase{"COM10", ""},
                                           NameCase{"nul_x.bmp", ""}, NameCase{".hidden", ""}, NameCase{"a b.256", ""},
                                           NameCase{"SHIP1-1.bmp", ""}));

TEST(FileName, LongerThan255IsRefused) {
  std::string why;
  // Both sides of the limit: 255 characters pass and 256 do not, so a limit off by one fails here.
  EXPECT_TRUE(IsPlainFileName(std::string(255, 'a'), why));
  EXPECT_FALSE(IsPlainFileName(std::string(256, 'a'), why));
  EXPECT_NE(why.find("255"), std::string::npos) << why;
}

class OutputFileWriting : public ::testing::Test {
 protected:
  // The output folder is a subfolder, so that anything written beside it
  // would show in the parent.
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a folder
    // that was not opened.
    ASSERT_TRUE(OpenOutputFolder(JoinPath(parent_.Path(), "out"), false, folder_, error)) << error;
  }
  // Gives the file's bytes as text. Whether the read worked is not passed on, so compare the
  // result with text that is not empty.
  std::string Read(const std::string& name) const {
    Bytes b;
    ReadBytesFromFile(JoinPath(folder_.path, name), b);
    return std::string(b.begin(), b.end());
  }
  bool Write(const std::string& name, const std::string& text, bool force, std::string& error) {
    // Force is set on a copy: a write with force leaves `folder_` as it was for the next call.
    OutputFolder f = folder_;
    f.force = force;
    // The length goes along with the pointer, so an empty text is a write of 0 bytes and not a
    // special case.
    return WriteOutputFile(f, name, text.data(), text.size(), error);
  }
  TempDir parent_;
  OutputFolder folder_;
};

TEST_F(OutputFileWriting, WritesTheBytesUnderTheNameAndNothingElse) {
  std::string error;
  ASSERT_TRUE(Write("robot01.pof", "model", false, error)) << error;
  // Zero bytes still have to make a file; the listing below expects "empty.txt".
  ASSERT_TRUE(Write("empty.txt", "", false, error)) << error;
  EXPECT_EQ(Read("robot01.pof"), "model");
  // The whole listing is compared, not just the two names looked up, so a temporary file left in
  // the folder would fail the test.
  EXPECT_EQ(SortedFolder(folder_.path), (std::vector<std::string>{"empty.txt", "robot01.pof"}));
  EXPECT_EQ(SortedFolder(parent_.Path()), std::vector<std::string>{"out"});
}

TEST_F(OutputFileWriting, RefusesNamesThatLeaveTheFolderOrNameADevice) {
  // Backslash and drive colon are refused on every system the test runs on, not just where they
  // separate folders.
  for (const char* name : {"../x", "..\\x", "a/b", "C:x", "CON", "NUL.txt", "AUX", "COM1", "x.", "x "}) {
    std::string error;
    // Force is on, so a refusal cannot come from a file that is already there; it has to come from
    // the name.
    EXPECT_FALSE(Write(name, "bytes", true, error)) << name;
    // Position 0: the message must begin with these words, not merely hold them.
    EXPECT_EQ(error.find("refused as a file name"), 0u) << name << ": " << error;
  }
  EXPECT_TRUE(SortedFolder(folder_.path).empty());
  // "../x" taken literally would land here, beside "out".
  EXPECT_EQ(SortedFolder(parent_.Path()), std::vector<std::string>{"out"});
}

TEST_F(OutputFileWriting, ReplacesAFileOnlyWithForce) {
  std::string error;
  ASSERT_TRUE(Write("a.bmp", "first", false, error)) << error;
  // The refused write must also leave the old contents alone, which the read two lines on checks:
  // still "first", neither "second" nor an empty file.
  EXPECT_FALSE(Write("a.bmp", "second", false, error));
  EXPECT_EQ(error, "exists already (--force replaces it)");
  EXPECT_EQ(Read("a.bmp"), "first");
  ASSERT_TRUE(Write("a.bmp", "third", true, error)) << error;
  EXPECT_EQ(Read("a.bmp"), "third");
  EXPECT_EQ(SortedFolder(folder_.path), std::vector<std::string>{"a.bmp"});
}

TEST_F(OutputFileWriting, LeavesNothingBehindWhenTheMoveFails) {
  // A folder under the final name: the finished file cannot take its place.
  ASSERT_TRUE(MakeFolder(JoinPath(folder_.path, "taken.bmp").c_str()));
  std::string error;
  // With force on, the name being in use is not enough to refuse the write, so the failure comes
  // from the folder standing there.
  EXPECT_FALSE(Write("taken.bmp", "bytes", true, error));
  // One entry, the folder itself: the bytes already written under a temporary name have to be gone
  // again.
  EXPECT_EQ(SortedFolder(folder_.path), std::vector<std::string>{"taken.bmp"});
  EXPECT_TRUE(IsFolder(JoinPath(folder_.path, "taken.bmp").c_str()));
}

TEST_F(OutputFileWriting, FailsCleanlyInAFolderThatIsGone) {
  OutputFolder gone;
  // The path is set by hand because OpenOutputFolder would make the folder.
  gone.path = JoinPath(parent_.Path(), "never-made");
  std::string error;
  EXPECT_FALSE(WriteOutputFile(gone, "a.bmp", "x", 1, error));
  EXPECT_EQ(error, "cannot be written");
  // Writing does not make a missing folder; that is left to OpenOutputFolder.
  EXPECT_FALSE(PathExists(gone.path.c_str()));
}

TEST(OutputFolderOpening, MakesMissingParentsAndRefusesAFile) {
  TempDir dir;
  OutputFolder folder;
  std::string error;
  // Two levels are missing, "a" and "a/b", so making just the last one would not do.
  std::string nested = JoinPath(JoinPath(dir.Path(), "a"), "b");
  ASSERT_TRUE(OpenOutputFolder(nested, false, folder, error)) << error;
  EXPECT_TRUE(IsFolder(nested.c_str()));
  ASSERT_TRUE(dir.Write("file", Bytes{1}));
  // The path names an existing file, which must be reported and not replaced by a folder.
  EXPECT_FALSE(OpenOutputFolder(dir.File("file"), false, folder, error));
  EXPECT_EQ(error, "exists and is not a folder");
}

TEST(NewFileCreation, RefusesAnythingAlreadyThere) {
  TempDir dir;
  FILE* f = CreateNewFile(dir.File("new").c_str());
  ASSERT_NE(f, nullptr);
  // Closed before the second try, so that the refusal is due to the file's existence and not to an
  // open handle.
  std::fclose(f);
  EXPECT_EQ(CreateNewFile(dir.File("new").c_str()), nullptr);
  ASSERT_TRUE(MakeFolder(dir.File("folder").c_str()));
  EXPECT_EQ(CreateNewFile(dir.File("folder").c_str()), nullptr);
}

#if !defined(_WIN32)
// Links planted in the folder never send bytes out of it.
TEST_F(OutputFileWriting, NeverWritesThroughALink) {
  ASSERT_TRUE(parent_.Write("outside", Bytes{'o', 'l', 'd'}));
  ASSERT_EQ(symlink(parent_.File("outside").c_str(), JoinPath(folder_.path, "link.bmp").c_str()), 0);
  // The target does not exist. An open for writing that follows the link would create it, and an
  // existence check that follows the link would call the name free.
  ASSERT_EQ(symlink(parent_.File("nowhere").c_str(), JoinPath(folder_.path, "dangling.bmp").c_str()), 0);
  std::string error;
  EXPECT_FALSE(Write("link.bmp", "new", false, error));
  // Without force a dangling link counts as something already there.
  EXPECT_FALSE(Write("dangling.bmp", "new", false, error));
  ASSERT_TRUE(Write("link.bmp", "new", true, error)) << error;  // replaces the link itself
  EXPECT_EQ(Read("link.bmp"), "new");
  Bytes outside;
  ASSERT_TRUE(ReadBytesFromFile(parent_.File("outside"), outside));
  // Had the forced write gone through the link, this would read "new".
  EXPECT_EQ(std::string(outside.begin(), outside.end()), "old");
  EXPECT_FALSE(PathExists(parent_.File("nowhere").c_str()));
  // The lower function must refuse the link by itself, without relying on a check made before it
  // is called.
  EXPECT_EQ(CreateNewFile(JoinPath(folder_.path, "dangling.bmp").c_str()), nullptr);
  EXPECT_FALSE(PathExists(parent_.File("nowhere").c_str()));
}

// The temporary name keeps only the start of a long final name, so that
// it stays within the 255 bytes a name may have.
TEST_F(OutputFileWriting, WritesNamesOf255Characters) {
  std::string error;
  // 251 + 4 for ".bmp" is exactly 255, the longest name taken; any suffix put on the whole name
  // would pass the limit.
  std::string name(251, 'n');
  name += ".bmp";
  ASSERT_TRUE(Write(name, "long", false, error)) << error;
  EXPECT_EQ(Read(name), "long");
  EXPECT_EQ(SortedFolder(folder_.path), std::vector<std::string>{name});
}
#endif

}  // namespace
