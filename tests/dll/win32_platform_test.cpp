// The platform seam held to what the Windows calls behind it do; the native
// stand-in answers the same, so these run on both targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dll/platform/platform.h"
#include "host/host_platform.h"
#include "testing/test_support.h"

namespace {

// The capacity counts the terminator and must stay below the test's 64-byte buffer, because the
// byte just past it is read. The result is the text's length, or -1 when the text was cut.
struct FormatCase {
  const char* name;
  int capacity;
  const char* text;  // for %s
  int number;        // for %i
  const char* expected;
  int result;
};

class FormatTextBound : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextBound, CutsToTheCapacityAndSaysSo) {
  const FormatCase& c = GetParam();
  char out[64];
  // The filler makes an untouched byte recognisable.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(FormatText(out, c.capacity, "%s=%i", c.text, c.number), c.result);
  EXPECT_STREQ(out, c.expected);
  // Nothing is written past the capacity.
  EXPECT_EQ(out[c.capacity], 'x');
}

// "ab=5" needs five bytes with its terminator, so a capacity of 5 returns 4, while 4 keeps "ab="
// and returns -1. The lowest int is written as a subtraction because 2147483648 does not fit an
// int literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTextBound,
    testing::Values(FormatCase{"Room", 16, "ab", 5, "ab=5", 4},
                    // The formatter alone answers -1 here: the text fills the buffer exactly.
                    FormatCase{"ExactFit", 5, "ab", 5, "ab=5", 4}, FormatCase{"CutByOne", 4, "ab", 5, "ab=", -1},
                    FormatCase{"OnlyTheTerminator", 1, "ab", 5, "", -1},
                    FormatCase{"Negative", 16, "n", -1234, "n=-1234", 7},
                    FormatCase{"Extremes", 32, "", -2147483647 - 1, "=-2147483648", 12},
                    FormatCase{"NullText", 16, nullptr, 0, "(null)=0", 8}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(FormatTextBound, NoCapacityWritesNothing) {
  char out[4] = {'x', 'x', 'x', 0};
  // With no room even for a terminator, the call reports a cut and leaves the buffer alone.
  EXPECT_EQ(FormatText(out, 0, "%i", 1), -1);
  EXPECT_STREQ(out, "xxx");
}

// Collects every match and sorts the names, so that expectations do not depend on the order in
// which the directory lists them.
std::vector<std::string> Search(const char* pattern) {
  std::vector<std::string> names;
  char name[kDirEntryNameCapacity];
  DirSearch* search = DirSearchStart(pattern, name);
  if (!search) return names;
  // The start has already filled in the first name, so it is stored before the next one is asked
  // for.
  do names.push_back(name);
  while (DirSearchNext(search, name));
  DirSearchClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Names come back in the case they have on disk. "Face.BMP" sorts first because capitals precede
// small letters in byte order.
TEST(DirSearch, MatchesTheWildcardWithoutRegardToCase) {
  TempDir dir;
  for (const char* file : {"Face.BMP", "face1.bmp", "faces.txt", "other.bmp"}) ASSERT_TRUE(dir.Write(file, Bytes{1}));
  CurrentDirScope cd(dir.Path());
  EXPECT_EQ(Search("face*.bmp"), (std::vector<std::string>{"Face.BMP", "face1.bmp"}));
  EXPECT_EQ(Search("FACE1.bmp"), std::vector<std::string>{"face1.bmp"});
  EXPECT_EQ(Search("*.bmp"), (std::vector<std::string>{"Face.BMP", "face1.bmp", "other.bmp"}));
}

TEST(DirSearch, NothingToFindGivesNoSearch) {
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  char name[kDirEntryNameCapacity] = "untouched";
  EXPECT_EQ(DirSearchStart("missing*.bmp", name), nullptr);
  // A failed start leaves a null search, which the other two calls must accept: the next step
  // answers false and closing does nothing harmful.
  EXPECT_FALSE(DirSearchNext(nullptr, name));
  DirSearchClose(nullptr);
}

// Records what a window's handler is given. The window holds a plain pointer to this object, so
// the object must outlive it.
struct Received {
  std::vector<uint32_t> messages;
  std::vector<uintptr_t> wParams;
  static intptr_t Handle(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Received* self = static_cast<Received*>(context);
    self->messages.push_back(message);
    self->wParams.push_back(wParam);
    // An answer derived from lParam shows that the handler's own result comes back to the sender:
    // 41 returns 42.
    return lParam + 1;
  }
};

TEST(MessageWindow, HandlerGetsCharactersAndUserMessagesAndItsAnswerIsReturned) {
  Received received;
  WindowHandle window = CreateMessageWindow(&Received::Handle, &received);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendWindowMessage(window, kMessageChar, 0xE9, 0), 1);
  EXPECT_EQ(SendWindowMessage(window, kMessageUser + 204, 0x12345678u, 41), 42);
  // Here 0 is the handler's real answer, -1 + 1, so the recorded messages below are what prove
  // that it ran.
  EXPECT_EQ(SendWindowMessage(window, kMessageUser + 226, 0, -1), 0);
  EXPECT_EQ(received.messages, (std::vector<uint32_t>{kMessageChar, kMessageUser + 204, kMessageUser + 226}));
  EXPECT_EQ(received.wParams, (std::vector<uintptr_t>{0xE9, 0x12345678u, 0}));
  DestroyMessageWindow(window);
}

TEST(MessageWindow, NoWindowOrAGoneOneAnswersZero) {
  Received received;
  WindowHandle window = CreateMessageWindow(&Received::Handle, &received);
  DestroyMessageWindow(window);
  // The handler would have answered 6, so 0 shows that it was not called.
  EXPECT_EQ(SendWindowMessage(window, kMessageUser + 204, 0, 5), 0);
  EXPECT_EQ(SendWindowMessage(nullptr, kMessageUser + 204, 0, 5), 0);
  EXPECT_EQ(SendWindowMessage(nullptr, kMessageChar, 'a', 0), 0);
  EXPECT_TRUE(received.messages.empty());
}

TEST(Program, KnowsItsOwnPathAndHasNoPluginModuleHandle) {
  char path[1024];
  ASSERT_TRUE(ProgramFilePath(path, sizeof path));
  std::string p = path;
  // Either separator ends the folder part. Without one, npos + 1 wraps to 0 and the whole path is
  // the name.
  std::string name = p.substr(p.find_last_of("\\/") + 1);
  EXPECT_TRUE(name == "unit_tests" || name == "unit_tests.exe") << p;
  char tiny[4];
  // Filled with a nonzero byte, so a zero found afterwards was written by the call: a path that
  // does not fit fails but still leaves a terminated buffer.
  std::memset(tiny, 'x', sizeof tiny);
  EXPECT_FALSE(ProgramFilePath(tiny, sizeof tiny));
  EXPECT_NE(std::memchr(tiny, 0, sizeof tiny), nullptr);
  // Only a module the loader started gets a handle: the test program is none.
  EXPECT_EQ(PluginModuleHandle(), nullptr);
}

}  // namespace
