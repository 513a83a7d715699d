// The machinery of poftool's messages: the .mo reader refuses every
// damaged catalogue cleanly and leaves out translations that would show
// wrong, the plural rule of the header is read as gettext reads it, the
// formatter fills whole sentences (values moved by a translation too), and
// the Russian catalogue the build compiles holds every message of the
// template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "poftool/i18n/catalogues.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/i18n/mo_catalogue.h"
#include "poftool/i18n/plural_forms.h"
#include "poftool/i18n/text_encoding.h"
#include "poftool/report.h"
#include "testing/mo_builder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Stores the value low byte first whatever the host's order, so 0x10000 becomes 00 00 01 00. The
// index is not checked: at + 3 must lie inside the vector.
void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

bool Read(const std::vector<uint8_t>& bytes, MoCatalogue& out, std::string& error) {
  // Its own allocation of the exact size, so that the address sanitizer
  // sees a read past the end.
  std::vector<uint8_t> copy(bytes);
  // An empty vector may hand out any pointer, so the empty case is pinned to null with size 0,
  // which the reader has to refuse without touching it.
  return ReadMoCatalogue(copy.empty() ? nullptr : copy.data(), copy.size(), out, error);
}

TEST(MoCatalogue, ReadsTranslationsAndPluralFormsInEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    MoBuilder b = SmallRussianCatalogue();
    b.bigEndian = bigEndian;
    MoCatalogue c;
    std::string error;
    ASSERT_TRUE(Read(b.Bytes(), c, error)) << error;
    const std::string* t = FindTranslation(c, "%s: no such file");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(*t, "%s: нет такого файла");
    EXPECT_EQ(FindTranslation(c, "not there"), nullptr);
    // The counts sit on the edges of the Russian rule, which looks at n % 10 but makes exceptions
    // by n % 100. 21 and 1001 end in 1 and take the first form; 11 and 111 also end in 1, but n %
    // 100 is 11, so they take the third. 2 and 22 take the second form, 12 the third.
    struct {
      uint64_t n;
      const char* form;
    } counts[] = {{0, "%d моделей"}, {1, "%d модель"}, {2, "%d модели"},  {4, "%d модели"},
                  {5, "%d моделей"}, {11, "%d моделей"}, {12, "%d моделей"}, {21, "%d модель"},
                  {22, "%d модели"}, {111, "%d моделей"}, {1001, "%d модель"}};
    for (const auto& k : counts) {
      const std::string* form = FindPluralTranslation(c, "%d model", k.n);
      ASSERT_NE(form, nullptr) << k.n;
      EXPECT_EQ(*form, k.form) << k.n;
    }
  }
}

struct DamagedCase {
  const char* name;
  std::vector<uint8_t> bytes;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DamagedCase. Without it a failure would dump the raw bytes instead of the case's name.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

std::vector<DamagedCase> DamagedCatalogues() {
  std::vector<uint8_t> good = SmallRussianCatalogue().Bytes();
  std::vector<DamagedCase> cases;
  // Each call patches a fresh copy of the good catalogue, so a case carries one damage only and a
  // refusal can't come from an earlier patch. The offsets are those of the .mo header: 0 magic, 4
  // revision, 8 string count, 12 and 16 the offsets of the two tables.
  auto patched = [&](const char* name, size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    SetU32(b, at, v);
    cases.push_back({name, b});
  };
  cases.push_back({"empty", {}});
  // The .mo header is 28 bytes long; 18 bytes end in the middle of the field at 16, the offset of
  // the translations' table.
  cases.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 18)});
  patched("wrong magic", 0, 0x12345678);
  // The major revision is the upper 16 bits of the field, so 0x10000 is major 1, minor 0.
  patched("major revision 1", 4, 0x10000);
  patched("a count beyond any catalogue", 8, 0x7FFFFFFF);
  // Unlike the count before it this one looks plausible, but 1000 entries of 8 bytes need 8000
  // bytes for each table.
  patched("a count past the tables", 8, 1000);
  // Chosen to wrap: 0xFFFFFFF0 plus 24 bytes for three entries is 8 in 32 bits, which would pass a
  // bounds check done without widening.
  patched("originals' table past the end", 12, 0xFFFFFFF0);
  patched("translations' table past the end", 16, static_cast<uint32_t>(good.size()));
  // The originals' table starts at 28 and an entry is a length followed by an offset, 4 bytes
  // each. So 28 + 8 is the second entry's length and 28 + 8 + 4 its offset.
  patched("a string's offset past the end", 28 + 8 + 4, 0xFFFFFFFF);
  // Added in 32 bits, offset + 0xFFFFFFFF is offset - 1, which looks as if it were inside the
  // file.
  patched("a length that wraps with its offset", 28 + 8, 0xFFFFFFFF);
  patched("a length past the end", 28 + 8, static_cast<uint32_t>(good.size()));
  // The first translation (the header) made one byte longer: its NUL is
  // then the next string's first byte, and the byte after it is no NUL.
  patched("a string without its NUL", 28 + 24, static_cast<uint32_t>(sizeof kRussianMoHeader));
  // The header is the translation of the empty msgid. Here the only entry is "a", so nothing
  // states a charset or a plural rule.
  cases.push_back({"no header", MoBuilder().Entry("a", "б").Bytes()});
  cases.push_back({"a header of another charset",
                   MoBuilder().Header("Content-Type: text/plain; charset=KOI8-R\n").Entry("a", "b").Bytes()});
  cases.push_back({"a plural rule that cannot be read",
                   MoBuilder().Header("Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=3; plural=n %;\n").Bytes()});
  // The expression itself parses, but with zero forms there is none that its result 0 could
  // select.
  cases.push_back({"no plural forms at all",
                   MoBuilder().Header("Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=0; plural=0;\n").Bytes()});
  return cases;
}

class DamagedMoCatalogue : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedMoCatalogue, IsRefusedWithAReason) {
  MoCatalogue c;
  std::string error;
  EXPECT_FALSE(Read(GetParam().bytes, c, error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMoCatalogue, testing::ValuesIn(DamagedCatalogues()),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                           std::string name;
                           // GoogleTest takes only ASCII letters, digits and underscores in these
                           // names, and they must be unique: two cases that differ only in
                           // punctuation would clash. The cast is needed because isalnum is
                           // undefined for negative char values.
                           for (char c : std::string(info.param.name)) name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(MoCatalogue, EveryCutOfAGoodCatalogueIsReadOrRefusedCleanly) {
  std::vector<uint8_t> good = SmallRussianCatalogue().Bytes();
  // The loop stops one short of the full size, so each input is a true prefix, from no bytes at
  // all to a single byte missing, and each one must be refused.
  for (size_t n = 0; n < good.size(); ++n) {
    MoCatalogue c;
    std::string error;
    EXPECT_FALSE(Read(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), c, error)) << n;
  }
}

TEST(MoCatalogue, LeavesOutTranslationsThatWouldShowWrong) {
  MoBuilder b = MoBuilder()
                    .Header(kRussianMoHeader)
                    .Entry("%s: no such file", "%d: нет такого файла")          // another kind of value
                    .Entry("%s and %s", "%s")                                   // a value lost
                    .Entry("broken", Nul("\xD0"))                    // not UTF-8
                    .Entry("moved %s %d", "%2$d перед %1$s")                    // values moved: kept
                    .Entry(Nul("%d file\0%d files"), Nul("файл\0%d файла\0%d файлов"));
  MoCatalogue c;
  std::string error;
  // A bad entry does not spoil the catalogue: reading still succeeds, and only the lookup of that
  // entry finds nothing, so the caller can tell it from a translated one.
  ASSERT_TRUE(Read(b.Bytes(), c, error)) << error;
  EXPECT_EQ(FindTranslation(c, "%s: no such file"), nullptr);
  EXPECT_EQ(FindTranslation(c, "%s and %s"), nullptr);
  EXPECT_EQ(FindTranslation(c, "broken"), nullptr);
  ASSERT_NE(FindTranslation(c, "moved %s %d"), nullptr);
  // A form that drops the count is none that either original allows.
  EXPECT_EQ(FindPluralTranslation(c, "%d file", 1), nullptr);
}

TEST(PluralForms, ReadsGettextsExpressionsAndRefusesBrokenOnes) {
  // Some rows worked through: (4*2-4)/2 is 2, and 2 > 1 gives form 1. Dividing by zero, in n/0 +
  // n%0, must not trap and yields form 0. 99999999999 does not fit 32 bits and is refused. Both
  // nplurals and plural must be present.
  struct {
    const char* line;
    bool readable;
    uint64_t n, form;
  } cases[] = {
      {"nplurals=2; plural=(n != 1);", true, 1, 0},
      {"nplurals=2; plural=(n != 1);", true, 7, 1},
      {"nplurals=1; plural=0;", true, 5, 0},
      {"nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", true, 2, 1},
      {"nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", true, 9, 2},
      {"nplurals=2; plural=!(n<=1) && n>=0 || 0;", true, 3, 1},
      {"nplurals=2; plural=n/0 + n%0;", true, 3, 0},
      {"nplurals=2; plural=(n*2-4)/2 > 1;", true, 4, 1},
      {"nplurals=2; plural=n +;", false, 0, 0},
      {"nplurals=2; plural=(n;", false, 0, 0},
      {"nplurals=2; plural=n ? 1;", false, 0, 0},
      {"nplurals=2; plural=x;", false, 0, 0},
      {"nplurals=2;", false, 0, 0},
      {"plural=n;", false, 0, 0},
      {"nplurals=2; plural=99999999999;", false, 0, 0},
  };
  for (const auto& c : cases) {
    PluralRule rule;
    // An assertion that stops the test, since a rule that failed to parse must not be evaluated
    // below. For unreadable rows n and form are mere filler.
    ASSERT_EQ(ParsePluralForms(c.line, rule), c.readable) << c.line;
    if (c.readable) {
      EXPECT_EQ(PluralForm(rule, c.n), c.form) << c.line << " n=" << c.n;
    }
  }
  // Nesting deeper than any rule of a language is refused, not followed
  // down the stack.
  std::string deep = "nplurals=2; plural=" + std::string(100000, '(') + "n" + std::string(100000, ')') + ";";
  PluralRule rule;
  EXPECT_FALSE(ParsePluralForms(deep, rule));
  // Negations nest without any bracket, so a limit that counted brackets alone would miss them.
  std::string negations = "nplurals=2; plural=" + std::string(100000, '!') + "n;";
  EXPECT_FALSE(ParsePluralForms(negations, rule));
  // A flat sum has no nesting in its text, yet a thousand additions must be refused too: the limit
  // also has to cover an expression that grows by chaining.
  std::string chain = "nplurals=2; plural=n";
  for (int k = 0; k < 1000; ++k) chain += "+n";
  EXPECT_FALSE(ParsePluralForms(chain + ";", rule));
}

TEST(Format, FillsWholeSentencesWithTypedValues) {
  EXPECT_EQ(Format("%s: no such file", "a.hog"), "a.hog: no such file");
  EXPECT_EQ(Format("%s: %d of %u", std::string("x"), -3, 7u), "x: -3 of 7");
  EXPECT_EQ(Format("%2$s, %1$s", "first", "second"), "second, first");
  // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
  // a long long literal.
  EXPECT_EQ(Format("%ld %zu %lld", 5L, static_cast<size_t>(6), -9223372036854775807LL - 1),
            "5 6 -9223372036854775808");
  EXPECT_EQ(Format("[%-6s][%4d]", "ab", 7), "[ab    ][   7]");
  // Width in characters: a Cyrillic letter is two bytes of UTF-8.
  EXPECT_EQ(Format("[%-4s]", "яз"), "[яз  ]");
  EXPECT_EQ(Format("100%% %s", "done"), "100% done");
  // What does not fit its values shows wrong, never past them.
  EXPECT_EQ(Format("%s and %s", "one"), "one and ");
  // The value's own type decides how it is shown, not the letter in the format, so a mismatch in
  // either direction still prints the value.
  EXPECT_EQ(Format("%d", "text"), "text");
  EXPECT_EQ(Format("%s", 12), "12");
  // Conversions outside the supported set, and a lone percent sign at the end, are copied as they
  // stand and use up no value.
  EXPECT_EQ(Format("%x %n %f %", 1), "%x %n %f %");
  // A position has at most two digits. %99$s is a placeholder whose value is missing and shows as
  // nothing; %100$s is not a placeholder and stays as text.
  EXPECT_EQ(Format("%99$s|%100$s", "a"), "|%100$s");
}

TEST(Format, PlaceholdersAreCompared) {
  // Placeholders are compared by the value they refer to and its kind, not by their place in the
  // text, so numbering them explicitly changes nothing.
  EXPECT_EQ(PlaceholdersOf("%s: %d"), PlaceholdersOf("%1$s — %2$d"));
  EXPECT_EQ(PlaceholdersOf("%s %d"), PlaceholdersOf("%2$d %1$s"));
  // Swapping the kinds without numbers does matter: the first value would then be shown as %d
  // instead of %s.
  EXPECT_FALSE(PlaceholdersOf("%s %d") == PlaceholdersOf("%d %s"));
  EXPECT_FALSE(PlaceholdersOf("%s") == PlaceholdersOf("%s %s"));
  // A stray percent sign counts as a difference, whereas the escaped %% below counts as plain text
  // and may be dropped by a translation.
  EXPECT_FALSE(PlaceholdersOf("50%") == PlaceholdersOf("50"));
  EXPECT_EQ(PlaceholdersOf("100%% done"), PlaceholdersOf("готово"));
}

TEST(TextEncoding, TellsWellFormedUtf8) {
  struct {
    std::string text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"Модели", true},
      {"\xF0\x9F\x99\x82", true},
      {"\xCC\xEE\xE4\xE5\xEB\xE8", false},  // "Модели" in code page 1251
      {"\xC0\x80", false},                  // overlong NUL
      {"\xED\xA0\x80", false},              // a surrogate
      {"\xF4\x90\x80\x80", false},          // past U+10FFFF
      {"\xD0", false},                      // cut short
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
  // A character beyond U+FFFF takes four bytes in UTF-8 and a surrogate pair in UTF-16, so the
  // result has four units for three characters.
  EXPECT_EQ(Utf16FromUtf8("aЯ\xF0\x9F\x99\x82"), std::u16string(u"aЯ\U0001F642"));
}

TEST(LanguageOption, IsFoundBeforeTheParserRuns) {
  struct {
    std::vector<const char*> argv;
    const char* language;
  } cases[] = {
      {{"poftool", "--lang", "ru", "list"}, "ru"},
      {{"poftool", "list", "x.hog", "--lang=en"}, "en"},
      {{"poftool", "list", "--lang"}, ""},
      {{"poftool", "list", "--", "--lang", "ru"}, ""},
      {{"poftool", "list", "x.hog"}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LanguageOption(static_cast<int>(c.argv.size()), c.argv.data()), c.language) << c.argv.back();
}

#if defined(_WIN32)
// Under code page 1251 (unit_tests_russian): names from the command line
// and the file system are in the ANSI code page, messages in UTF-8; what
// goes out is UTF-8 throughout, each piece recoded on its own.
TEST(CyrillicMessages, NamesInTheAnsiCodePageComeOutAsUtf8) {
  if (GetACP() != 1251) GTEST_SKIP() << "needs the ANSI code page 1251 (the run unit_tests_russian)";
  const std::string ansiName = "\xCC\xEE\xE4\xE5\xEB\xE8";  // "Модели" in code page 1251
  EXPECT_EQ(TextFromNative(ansiName), "Модели");
  // Text that is already UTF-8 passes unchanged. The name above can't be mistaken for it: 0xCC
  // opens a two-byte sequence, but 0xEE is no continuation byte.
  EXPECT_EQ(TextFromNative("Модели"), "Модели");
  EXPECT_EQ(Format("%s.pof: нет такого файла", ansiName), "Модели.pof: нет такого файла");
  testing::internal::CaptureStderr();
  ReportError(ansiName + ".hog", "no such file");
  ReportWarning("a.pof", Format("%s: нет файла", ansiName));
  std::string captured = testing::internal::GetCapturedStderr();
  // On Windows a stream in text mode turns each newline into CR LF, so the carriage returns go
  // before the comparison.
  captured.erase(std::remove(captured.begin(), captured.end(), '\r'), captured.end());
  EXPECT_EQ(captured, "poftool: Модели.hog: no such file\npoftool: a.pof: warning: Модели: нет файла\n");
}
#endif

// The msgids of a .po or .pot file (the header's empty one left out).
std::vector<std::string> MessagesOf(const std::string& path) {
  // A file that can't be opened yields an empty list, not an error; the caller has to check for
  // that.
  std::ifstream in(path);
  std::vector<std::string> ids;
  std::string line, current;
  bool inId = false;
  auto unquote = [](const std::string& quoted) {
    std::string out;
    // Starts after the opening quote and stops before the closing one. Writing i + 1 < size rather
    // than i < size - 1 keeps an empty string from wrapping the unsigned size.
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
      // The bound keeps a backslash from swallowing the closing quote. Besides \n and \t, an
      // escape yields the character itself, which covers \" and \\.
      if (quoted[i] == '\\' && i + 2 < quoted.size()) {
        char c = quoted[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        out += quoted[i];
      }
    }
    return out;
  };
  while (std::getline(in, line)) {
    // The trailing space matters: it keeps msgid_plural from matching. That line falls through to
    // the last branch and ends the id, so only the singular of a plural message is collected.
    if (line.compare(0, 6, "msgid ") == 0) {
      inId = true;
      current = unquote(line.substr(6));
    } else if (inId && !line.empty() && line[0] == '"') {
      // Long messages start with an empty msgid "" and continue on quoted lines, which are joined
      // without a separator.
      current += unquote(line);
    } else if (inId) {
      // An id is stored only once a line that is not quoted follows it, normally its msgstr. The
      // header's id is still empty at that point and is dropped.
      if (!current.empty()) ids.push_back(current);
      inId = false;
    }
  }
  return ids;
}

TEST(RussianCatalogue, TheCompiledCatalogueHoldsEveryMessageOfTheTemplate) {
  std::vector<uint8_t> bytes;
  for (size_t k = 0; k < kEmbeddedCatalogueCount; ++k)
    if (std::string(kEmbeddedCatalogues[k].language) == "ru" && kEmbeddedCatalogues[k].bytes)
      bytes.assign(kEmbeddedCatalogues[k].bytes, kEmbeddedCatalogues[k].bytes + kEmbeddedCatalogues[k].size);
  // With no Russian catalogue embedded, the compiled .mo in the build directory is read instead.
  // If that is absent too, bytes stays empty and the assertion below fails.
  if (bytes.empty()) {
    std::ifstream in(POFIMPORT_BINARY_DIR "/locale/ru/LC_MESSAGES/poftool.mo", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(bytes.empty());
  MoCatalogue c;
  std::string error;
  ASSERT_TRUE(Read(bytes, c, error)) << error;
  std::vector<std::string> ids = MessagesOf(POFIMPORT_SOURCE_DIR "/po/poftool.pot");
  // Without this an unreadable template would let the loop below pass with nothing checked.
  ASSERT_FALSE(ids.empty());
  // Since the reader leaves out entries with wrong placeholders or broken UTF-8, this fails for a
  // damaged translation as well as for an absent one.
  for (const std::string& id : ids) EXPECT_NE(FindTranslation(c, id.c_str()), nullptr) << id;
}

}  // namespace
