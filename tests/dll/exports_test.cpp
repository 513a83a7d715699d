/*
 * Checks the plugin's exported calls directly, without running an import. The language flag
 * selects between two fixed sets of texts, and the parameterised test compares both sets for
 * several flag values. The remaining tests cover calls that store a value for later reading, so
 * HostWindow and HostValue must show what the latest InitWindow and ReturnData call passed in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dll/plugin/exports.h"

namespace {

// The Russian texts as code page 1251 bytes.
const char kRussianFirstLine[] =
    "\xC8\xEC\xEF\xEE\xF0\xF2 \xEC\xEE\xE4\xE5\xEB\xE5\xE9 \xE2 \xF4\xEE\xF0\xEC\xE0\xF2\xE5 .pof "
    "(Descent polygon object's files)";
const char kRussianFilter[] = "\xD4\xE0\xE9\xEB\xFB \xEC\xEE\xE4\xE5\xEB\xE5\xE9 Descent (*.pof)|*.pof|";

std::string FirstLine(const char* text) { return std::string(text).substr(0, std::string(text).find('\n')); }

int LineCount(const char* text) {
  int lines = 1;
  // The count starts at one, so a text without a line feed is one line; a final line feed would
  // add an empty last one.
  for (const char* p = text; *p; ++p) lines += *p == '\n';
  return lines;
}

class LanguageFlag : public testing::TestWithParam<int32_t> {};

TEST_P(LanguageFlag, NonZeroSelectsEnglishZeroRussian) {
  int32_t flag = GetParam();
  if (flag != 0) {
    EXPECT_EQ(FirstLine(GetInfo(flag)), ".pof file import (Descent polygon object's files)");
    EXPECT_STREQ(ReturnLabel(flag), "Descent polygon object files (*.pof)|*.pof|");
  } else {
    EXPECT_EQ(FirstLine(GetInfo(flag)), kRussianFirstLine);
    EXPECT_STREQ(ReturnLabel(flag), kRussianFilter);
  }
  // Three lines joined by line feeds; no carriage return, no final line feed.
  const char* info = GetInfo(flag);
  EXPECT_EQ(LineCount(info), 3);
  EXPECT_EQ(std::strchr(info, '\r'), nullptr);
  EXPECT_NE(info[std::strlen(info) - 1], '\n');
}

INSTANTIATE_TEST_SUITE_P(Flags, LanguageFlag, testing::Values(1, 2, -1, 0));

TEST(Exports, TypeIsImportPlugin) {
  EXPECT_EQ(GetType(), 1);
  EXPECT_EQ(GetType(), 1);
}

TEST(Exports, InitWindowAndReturnDataStoreAndAnswerOne) {
  int dummy = 0;
  EXPECT_EQ(InitWindow(&dummy), 1);
  EXPECT_EQ(HostWindow(), &dummy);
  // A null handle is accepted too and must replace the stored one.
  EXPECT_EQ(InitWindow(nullptr), 1);
  EXPECT_EQ(HostWindow(), nullptr);
  EXPECT_EQ(ReturnData(7, 0xFFFFFFFFu), 1);
  EXPECT_EQ(HostValue(0), 7u);
  EXPECT_EQ(HostValue(1), 0xFFFFFFFFu);
  EXPECT_EQ(ReturnData(0, 0), 1);
}

TEST(Exports, TextsStayAtTheirAddresses) {
  // Flags 1 and 5 must share one address, not merely equal text.
  EXPECT_EQ(GetInfo(1), GetInfo(5));
  EXPECT_EQ(ReturnLabel(0), ReturnLabel(0));
  EXPECT_NE(GetInfo(0), GetInfo(1));
}

}  // namespace
