// poftool's output files: only plain names, never anything outside the
// output folder, no file replaced without --force, nothing left behind by a
// write that fails, and a run's files landing all together or not at all.
#include "poftool/output_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "poftool/paths.h"
#include "testing/test_support.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// The second field does two jobs: empty, it says that the name must be taken; otherwise it is a
// part of the reason the refusal must give.
struct NameCase {
  const char* name;
  const char* why;  // empty: a plain name
};
// The quotes make an empty name or a trailing space visible in a failure.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileName, IsTakenOrRefusedWithItsReason) {
  std::string why;
  bool plain = IsPlainFileName(GetParam().name, why);
  // An empty expected reason means the name is plain, so one comparison serves both tables below.
  EXPECT_EQ(plain, *GetParam().why == 0) << why;
  if (!plain) {
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
  }
}

// Devices are matched without regard to case and by what stands before the first dot, so
// "nul.tar.gz" is one. The bytes B9 and B3 are the superscripts 1 and 3 in Latin-1, which Windows
// takes as port digits too. "PRN " must be refused for its trailing space, so that reason is the
// one given when a name ends that way.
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

// Near misses of the rules: CONSOLE and nul_x merely begin like a device, COM10 has a digit too
// many, and a leading dot or an inner space is allowed where a trailing one is not.
INSTANTIATE_TEST_SUITE_P(Taken, FileName,
                         ::testing::Values(NameCase{"robot01.pof", ""}, NameCase{"EYE02#00.bmp", ""},
                                           NameCase{"CONSOLE.txt", ""}, NameCase{"COM10", ""},
                                           NameCase{"nul_x.bmp", ""}, NameCase{".hidden", ""}, NameCase{"a b.256", ""},
                                           NameCase{"SHIP1-1.bmp", ""}));

// Both sides of the limit are tried, 255 taken and 256 refused, and the reason must state the
// number.
TEST(FileName, LongerThan255IsRefused) {
  std::string why;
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
    // A fatal failure in SetUp keeps the test body from running, so the tests can count on folder_
    // naming an existing folder.
    ASSERT_TRUE(OpenOutputFolder(JoinPath(parent_.Path(), "out"), false, folder_, error)) << error;
  }
  std::string Read(const std::string& name) const {
    Bytes b;
    ReadBytesFromFile(JoinPath(folder_.path, name), b);
    return std::string(b.begin(), b.end());
  }
  // Force is set on a copy, so it holds for this one write and folder_ stays without it for the
  // next.
  bool Write(const std::string& name, const std::string& text, bool force, std::string& error) {
    OutputFolder f = folder_;
    f.force = force;
    return WriteOutputFile(f, name, text.data(), text.size(), error);
  }
  TempDir parent_;
  OutputFolder folder_;
};

TEST_F(OutputFileWriting, WritesTheBytesUnderTheNameAndNothingElse) {
  std::string error;
  ASSERT_TRUE(Write("robot01.pof", "model", false, error)) << error;
  // A write of 0 bytes still has to make a file.
  ASSERT_TRUE(Write("empty.txt", "", false, error)) << error;
  EXPECT_EQ(Read("robot01.pof"), "model");
  // The listings are compared whole: a temporary file left in the output folder, or anything put
  // beside it, would show as an extra name.
  EXPECT_EQ(SortedFolder(folder_.path), (std::vector<std::string>{"empty.txt", "robot01.pof"}));
  EXPECT_EQ(SortedFolder(parent_.Path()), std::vector<std::string>{"out"});
}

TEST_F(OutputFileWriting, RefusesNamesThatLeaveTheFolderOrNameADevice) {
  // Force is on, so these refusals cannot come from a file that exists already; the name alone
  // decides.
  for (const char* name : {"../x", "..\\x", "a/b", "C:x", "CON", "NUL.txt", "AUX", "COM1", "x.", "x "}) {
    std::string error;
    EXPECT_FALSE(Write(name, "bytes", true, error)) << name;
    // A position of 0 means that the message begins with these words, with the detail after them.
    EXPECT_EQ(error.find("refused as a file name"), 0u) << name << ": " << error;
  }
  EXPECT_TRUE(SortedFolder(folder_.path).empty());
  EXPECT_EQ(SortedFolder(parent_.Path()), std::vector<std::string>{"out"});
}

TEST_F(OutputFileWriting, ReplacesAFileOnlyWithForce) {
  std::string error;
  ASSERT_TRUE(Write("a.bmp", "first", false, error)) << error;
  EXPECT_FALSE(Write("a.bmp", "second", false, error));
  EXPECT_EQ(error, "exists already (--force replaces it)");
  EXPECT_EQ(Read("a.bmp"), "first");
  ASSERT_TRUE(Write("a.bmp", "third", true, error)) << error;
  EXPECT_EQ(Read("a.bmp"), "third");
  // After one refused and one forced write a single name is left, so neither a temporary file nor
  // a copy of the old one stays.
  EXPECT_EQ(SortedFolder(folder_.path), std::vector<std::string>{"a.bmp"});
}

TEST_F(OutputFileWriting, LeavesNothingBehindWhenTheMoveFails) {
  // A folder under the final name: the finished file cannot take its place.
  ASSERT_TRUE(MakeFolder(JoinPath(folder_.path, "taken.bmp").c_str()));
  std::string error;
  // Force is given so that the rule about existing files does not answer in place of the failed
  // move.
  EXPECT_FALSE(Write("taken.bmp", "bytes", true, error));
  EXPECT_EQ(SortedFolder(folder_.path), std::vector<std::string>{"taken.bmp"});
  // The listing alone could not tell the folder from a file that had taken its place.
  EXPECT_TRUE(IsFolder(JoinPath(folder_.path, "taken.bmp").c_str()));
}

TEST_F(OutputFileWriting, FailsCleanlyInAFolderThatIsGone) {
  OutputFolder gone;
  // The path is set by hand because OpenOutputFolder would make the folder. WriteOutputFile must
  // not: it fails, and the folder is still absent afterwards.
  gone.path = JoinPath(parent_.Path(), "never-made");
  std::string error;
  EXPECT_FALSE(WriteOutputFile(gone, "a.bmp", "x", 1, error));
  EXPECT_EQ(error, "cannot be written");
  EXPECT_FALSE(PathExists(gone.path.c_str()));
}

TEST(OutputFolderOpening, MakesMissingParentsAndRefusesAFile) {
  TempDir dir;
  OutputFolder folder;
  std::string error;
  // Neither a nor a/b exists yet, so one call has to make both levels.
  std::string nested = JoinPath(JoinPath(dir.Path(), "a"), "b");
  ASSERT_TRUE(OpenOutputFolder(nested, false, folder, error)) << error;
  EXPECT_TRUE(IsFolder(nested.c_str()));
  ASSERT_TRUE(dir.Write("file", Bytes{1}));
  EXPECT_FALSE(OpenOutputFolder(dir.File("file"), false, folder, error));
  EXPECT_EQ(error, "exists and is not a folder");
}

TEST(NewFileCreation, RefusesAnythingAlreadyThere) {
  TempDir dir;
  FILE* f = CreateNewFile(dir.File("new").c_str());
  ASSERT_NE(f, nullptr);
  // The caller closes the file it was given. It is closed before the second attempt, so that the
  // refusal comes from the name being there and not from the file being open.
  std::fclose(f);
  EXPECT_EQ(CreateNewFile(dir.File("new").c_str()), nullptr);
  ASSERT_TRUE(MakeFolder(dir.File("folder").c_str()));
  EXPECT_EQ(CreateNewFile(dir.File("folder").c_str()), nullptr);
}

// ---- A run's files, all or none ----

std::string ReadText(const std::string& path) {
  Bytes b;
  ReadBytesFromFile(path, b);
  return std::string(b.begin(), b.end());
}

// Stages text under a subfolder of the run, with "" for the output folder itself. Nothing has its
// final name until FinishOutputRun.
bool Stage(OutputRun& run, const std::string& subfolder, const std::string& name, const std::string& text,
           std::string& error) {
  return StageOutputFile(run, subfolder, name, text.data(), text.size(), error);
}

// What stands at sub/x.bmp before a run that writes "x" there and a new
// file beside it, and how the run ends.
struct RunCase {
  const char* name;
  const char* before;  // nullptr: nothing; "/": a folder
  bool force;
  const char* error;  // nullptr: the run succeeds
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class OutputRuns : public ::testing::TestWithParam<RunCase> {};

// Two files are staged, new.bin with nothing in its way and sub/x.bmp with whatever the case put
// there. Since the second decides the result, a refusal must keep the first out as well, although
// it could have landed by itself.
TEST_P(OutputRuns, LandWholeOrLeaveTheFolderAsItWas) {
  const RunCase& c = GetParam();
  TempDir dir;
  const std::string target = JoinPath(JoinPath(dir.Path(), "sub"), "x.bmp");
  // With nullptr not even sub exists, so the run has to make that folder too.
  if (c.before) {
    ASSERT_TRUE(MakeFolder(dir.File("sub").c_str()));
    if (std::string(c.before) == "/") {
      ASSERT_TRUE(MakeFolder(target.c_str()));
    } else {
      // The range ends at strlen, so the terminating zero is no part of the file and "x" is the
      // same single byte that the run stages.
      ASSERT_TRUE(dir.Write("sub/x.bmp", Bytes(c.before, c.before + std::strlen(c.before))));
    }
  }
  // Taken before the run begins, so that it holds nothing of the run's own and can be compared
  // with the folder after a refusal.
  const std::vector<std::string> before = SortedFolder(dir.Path());
  OutputRun run;
  std::string error, failed;
  ASSERT_TRUE(BeginOutputRun(dir.Path(), c.force, run, error)) << error;
  ASSERT_TRUE(Stage(run, "", "new.bin", "new", error)) << error;
  ASSERT_TRUE(Stage(run, "sub", "x.bmp", "x", error)) << error;
  EXPECT_EQ(ReadText(StagedPath(run, "sub", "x.bmp")), "x") << "readable where it is staged";
  EXPECT_FALSE(PathExists(dir.File("new.bin").c_str())) << "nothing under a final name before the end";
  bool finished = FinishOutputRun(run, failed, error);
  if (!c.error) {
    ASSERT_TRUE(finished) << failed << ": " << error;
    EXPECT_EQ(ReadText(dir.File("new.bin")), "new");
    EXPECT_EQ(ReadText(target), "x");
    EXPECT_EQ(SortedFolder(dir.Path()), (std::vector<std::string>{"new.bin", "sub"}));
    EXPECT_EQ(SortedFolder(dir.File("sub")), std::vector<std::string>{"x.bmp"});
    return;
  }
  EXPECT_FALSE(finished);
  // What failed is told by its final path, not by the place where the file was staged.
  EXPECT_EQ(failed, target);
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_EQ(SortedFolder(dir.Path()), before) << "no new file, no staging folder";
  // This turns c.before into a string, so a case that expects an error must not have nullptr
  // there.
  if (std::string(c.before) != "/") {
    EXPECT_EQ(ReadText(target), c.before);
  }
}

// A file that already holds the same bytes is accepted without force. A folder under the file's
// name is refused with force as well, for a reason of its own, since force replaces files and not
// folders.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRuns,
    ::testing::Values(RunCase{"nothing_there", nullptr, false, nullptr}, RunCase{"the_same_bytes", "x", false, nullptr},
                      RunCase{"other_bytes", "other", false, "exists already (--force replaces it)"},
                      RunCase{"other_bytes_with_force", "other", true, nullptr},
                      RunCase{"a_folder", "/", false, "a folder has its name"},
                      RunCase{"a_folder_with_force", "/", true, "a folder has its name"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(OutputRun, LeavesNothingWhenItEndsUnfinished) {
  TempDir dir;
  const std::string folder = JoinPath(JoinPath(dir.Path(), "a"), "b");
  std::string error;
  {
    // The inner scope ends the run: leaving it destroys the OutputRun with two files staged and no
    // call to finish or abandon it.
    OutputRun run;
    ASSERT_TRUE(BeginOutputRun(folder, false, run, error)) << error;
    ASSERT_TRUE(Stage(run, "models/robot", "robot.pof", "pof", error)) << error;
    ASSERT_TRUE(Stage(run, "", "index.html", "page", error)) << error;
    EXPECT_TRUE(PathExists(StagedPath(run, "models/robot", "robot.pof").c_str()));
  }
  EXPECT_TRUE(SortedFolder(dir.Path()).empty()) << "the folders it made go too";
  // A folder that was there stays, with what it held.
  ASSERT_TRUE(MakeFolder(folder.c_str()));
  ASSERT_TRUE(dir.Write("a/b/kept", Bytes{1}));
  {
    OutputRun run;
    // Force is on and a file named kept is staged, yet under sub, so the old kept has to survive
    // and sub must not appear.
    ASSERT_TRUE(BeginOutputRun(folder, true, run, error)) << error;
    ASSERT_TRUE(Stage(run, "sub", "kept", "new", error)) << error;
    // Abandons the run outright; its destructor still runs at the brace below and has to cope with
    // a run that is already over.
    AbandonOutputRun(run);
  }
  EXPECT_EQ(SortedFolder(folder), std::vector<std::string>{"kept"});
}

TEST(OutputRun, RefusesNamesThatLeaveTheirFolderOrComeTwice) {
  TempDir dir;
  OutputRun run;
  std::string error;
  ASSERT_TRUE(BeginOutputRun(dir.Path(), true, run, error)) << error;
  // "a/../b" would end inside the folder but is refused all the same, as are an absolute path and
  // an empty last part. The parts of a subfolder obey the rules for file names, so CON is refused
  // too.
  for (const char* subfolder : {"..", "a/../b", "/a", "a/", "CON", "C:x"}) {
    EXPECT_FALSE(Stage(run, subfolder, "x.bmp", "x", error)) << subfolder;
    EXPECT_EQ(error.find("refused as a folder name"), 0u) << subfolder << ": " << error;
  }
  EXPECT_FALSE(Stage(run, "a", "../x", "x", error));
  EXPECT_EQ(error.find("refused as a file name"), 0u) << error;
  ASSERT_TRUE(Stage(run, "Models", "Robot.pof", "1", error)) << error;
  // Folder and file name are both compared without regard to case, so models/ROBOT.POF collides
  // with Models/Robot.pof even where the file system would keep them apart.
  EXPECT_FALSE(Stage(run, "models", "ROBOT.POF", "2", error)) << "one file on Windows";
  EXPECT_NE(error.find("twice"), std::string::npos) << error;
  std::string failed;
  // Refused calls do not spoil the run: the one file it accepted still lands, and the folder a,
  // named in a refused call, is never made.
  ASSERT_TRUE(FinishOutputRun(run, failed, error)) << error;
  EXPECT_EQ(ReadText(dir.File("Models/Robot.pof")), "1");
  EXPECT_EQ(SortedFolder(dir.Path()), std::vector<std::string>{"Models"});
}

// A file where the run needs a folder is found before anything moves.
TEST(OutputRun, RefusesAFileInTheWayOfItsFolderBeforeMovingAny) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("sub", Bytes{1}));
  OutputRun run;
  std::string error, failed;
  // Force is on and still does not allow a file to be replaced by a folder.
  ASSERT_TRUE(BeginOutputRun(dir.Path(), true, run, error)) << error;
  ASSERT_TRUE(Stage(run, "", "first.txt", "1", error)) << error;
  ASSERT_TRUE(Stage(run, "sub", "x.bmp", "x", error)) << error;
  EXPECT_FALSE(FinishOutputRun(run, failed, error));
  // The path told is that of the folder that cannot be made, not that of x.bmp inside it.
  EXPECT_EQ(failed, JoinPath(dir.Path(), "sub"));
  EXPECT_EQ(error, "exists and is not a folder");
  EXPECT_EQ(SortedFolder(dir.Path()), std::vector<std::string>{"sub"});
}

// Refusals name the first file and count the others: one line for a run.
TEST(OutputRun, CountsEveryFileOfOtherBytes) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(dir.Write(name, Bytes{'o'}));
  OutputRun run;
  std::string error, failed;
  ASSERT_TRUE(BeginOutputRun(dir.Path(), false, run, error)) << error;
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(Stage(run, "", name, "n", error)) << error;
  EXPECT_FALSE(FinishOutputRun(run, failed, error));
  // The first file in the order of staging is named, and the count is of the rest: 3 - 1 = 2.
  EXPECT_EQ(failed, JoinPath(dir.Path(), "a"));
  EXPECT_EQ(error, "exists already (--force replaces it), and 2 more files of this run do too");
}

// A run finished with no file still leaves its output folder, as asked.
TEST(OutputRun, MakesTheOutputFolderAlsoWithoutFiles) {
  TempDir dir;
  OutputRun run;
  std::string error, failed;
  ASSERT_TRUE(BeginOutputRun(dir.File("empty"), false, run, error)) << error;
  ASSERT_TRUE(FinishOutputRun(run, failed, error)) << error;
  EXPECT_TRUE(IsFolder(dir.File("empty").c_str()));
  ASSERT_TRUE(dir.Write("file", Bytes{1}));
  // The same OutputRun is begun again after it finished. Here a file has the folder's name, and
  // the run is refused at its start, before anything is staged.
  EXPECT_FALSE(BeginOutputRun(dir.File("file"), false, run, error));
  EXPECT_EQ(error, "exists and is not a folder");
}

#if !defined(_WIN32)
// Links planted in the folder never send bytes out of it.
TEST_F(OutputFileWriting, NeverWritesThroughALink) {
  ASSERT_TRUE(parent_.Write("outside", Bytes{'o', 'l', 'd'}));
  // One link leads to a file that exists outside the folder, the other to nothing. A check that
  // follows links would take the second name for free, and a write through it would create the
  // file outside.
  ASSERT_EQ(symlink(parent_.File("outside").c_str(), JoinPath(folder_.path, "link.bmp").c_str()), 0);
  ASSERT_EQ(symlink(parent_.File("nowhere").c_str(), JoinPath(folder_.path, "dangling.bmp").c_str()), 0);
  std::string error;
  EXPECT_FALSE(Write("link.bmp", "new", false, error));
  EXPECT_FALSE(Write("dangling.bmp", "new", false, error));
  ASSERT_TRUE(Write("link.bmp", "new", true, error)) << error;  // replaces the link itself
  // The new bytes are read under the link's name while the file it led to keeps "old": the name
  // was replaced, not written through.
  EXPECT_EQ(Read("link.bmp"), "new");
  Bytes outside;
  ASSERT_TRUE(ReadBytesFromFile(parent_.File("outside"), outside));
  EXPECT_EQ(std::string(outside.begin(), outside.end()), "old");
  EXPECT_FALSE(PathExists(parent_.File("nowhere").c_str()));
  // Making a new file must refuse the dangling link too, and the check after it shows that its
  // target was not created.
  EXPECT_EQ(CreateNewFile(JoinPath(folder_.path, "dangling.bmp").c_str()), nullptr);
  EXPECT_FALSE(PathExists(parent_.File("nowhere").c_str()));
}

// The temporary name keeps only the start of a long final name, so that
// it stays within the 255 bytes a name may have.
TEST_F(OutputFileWriting, WritesNamesOf255Characters) {
  std::string error;
  std::string name(251, 'n');
  // 251 + 4 = 255 bytes, the longest name accepted. Any text added to the whole name for the
  // temporary file would exceed the limit.
  name += ".bmp";
  ASSERT_TRUE(Write(name, "long", false, error)) << error;
  EXPECT_EQ(Read(name), "long");
  EXPECT_EQ(SortedFolder(folder_.path), std::vector<std::string>{name});
}
#endif

}  // namespace
