/*
 * Checks how log text reaches a window: LogText sends one message per character, and LogLine
 * formats into the caller's buffer first. LogWindow collects what arrives; one test uses its own
 * window to see the raw values.
 */
#include <gtest/gtest.h>

#include <string>

#include "dll/common/progress_sink.h"
#include "testing/test_support.h"

namespace {

TEST(LogText, SendsEveryByteAsItsUnsignedValueWithLParamZero) {
  LogWindow log;
  LogText(log.Handle(), "ab\n");
  EXPECT_EQ(log.Text(), "ab\n");
  EXPECT_EQ(log.LParams(), (std::vector<intptr_t>{0, 0, 0}));
  struct Seen {
    std::vector<uintptr_t> values;
    static intptr_t Handle(void* context, uint32_t message, uintptr_t wParam, intptr_t) {
      if (message == kMessageChar) static_cast<Seen*>(context)->values.push_back(wParam);
      return 1;
    }
  } seen;
  WindowHandle window = CreateMessageWindow(&Seen::Handle, &seen);
  // Byte E9 must arrive as 233. Widened as a signed char it would be -23 and turn into a huge
  // unsigned value.
  LogText(window, "\xE9z");
  DestroyMessageWindow(window);
  EXPECT_EQ(seen.values, (std::vector<uintptr_t>{233, 122}));
}

TEST(LogText, NullOrEmptyTextSendsNothing) {
  LogWindow log;
  LogText(log.Handle(), nullptr);
  LogText(log.Handle(), "");
  EXPECT_EQ(log.Text(), "");
}

TEST(LogText, NullWindowReceivesNothingAndDoesNotFail) {
  LogText(nullptr, "nobody listens\n");
  int notAWindow = 0;
  LogText(&notAWindow, "nor here\n");
  SUCCEED();
}

TEST(LogLine, OverLongLineIsCutToTheBufferAndKeepsItsLineFeed) {
  LogWindow log;
  char line[500];
  std::string path(800, 'p');
  LogLine(log.Handle(), line, sizeof line, "File \"%s\" successfully opened\n", path.c_str());
  ASSERT_EQ(log.Lines().size(), 1u);
  // A buffer of 500 holds 499 characters and the closing zero; the line feed takes the last of the
  // 499.
  EXPECT_EQ(log.Text().size(), 499u);
  EXPECT_EQ(log.Text().back(), '\n');
  EXPECT_EQ(log.Text().substr(0, 6), "File \"");
}

}  // namespace
