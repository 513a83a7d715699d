#include "poftool/i18n/messages.h"

#include <cstring>

#include "poftool/i18n/catalogues.h"

#if defined(_WIN32)
#include <windows.h>

#include "poftool/i18n/mo_catalogue.h"
#else
#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#endif

namespace {

const char kDomain[] = "poftool";

#if defined(_WIN32)
// The catalogue in use, or none (English).
const MoCatalogue* g_catalogue = nullptr;

std::string UserInterfaceLanguage() {
  // Available from Windows 2000 on; a Russian Windows (or its Russian
  // language pack) answers LANG_RUSSIAN.
  LANGID id = GetUserDefaultUILanguage();
  if (PRIMARYLANGID(id) == LANG_RUSSIAN) return "ru";
  return "en";
}
#else
bool g_translating = false;

// The folder of the running program, from /proc/self/exe.
std::string ProgramFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}
#endif

}  // namespace

const std::vector<std::string>& CatalogueLanguages() {
  static const std::vector<std::string> languages = [] {
    std::vector<std::string> names;
    for (size_t k = 0; k < kEmbeddedCatalogueCount; ++k) names.push_back(kEmbeddedCatalogues[k].language);
    return names;
  }();
  return languages;
}

#if defined(_WIN32)

void UseLanguage(const std::string& language) {
  std::string chosen = language.empty() ? UserInterfaceLanguage() : language;
  g_catalogue = nullptr;
  for (size_t k = 0; k < kEmbeddedCatalogueCount; ++k) {
    const EmbeddedCatalogue& c = kEmbeddedCatalogues[k];
    if (chosen != c.language) continue;
    // Read once and kept for the program's life: Translate hands out its
    // strings. A damaged catalogue leaves the messages English.
    static MoCatalogue catalogue;
    std::string error;
    if (ReadMoCatalogue(c.bytes, c.size, catalogue, error)) g_catalogue = &catalogue;
  }
}

const char* Translate(const char* original) {
  if (!g_catalogue || !original || !*original) return original;
  const std::string* t = FindTranslation(*g_catalogue, original);
  return t ? t->c_str() : original;
}

const char* TranslatePlural(const char* singular, const char* plural, uint64_t n) {
  const std::string* t = g_catalogue ? FindPluralTranslation(*g_catalogue, singular, n) : nullptr;
  if (t) return t->c_str();
  return n == 1 ? singular : plural;
}

#else

void UseLanguage(const std::string& language) {
  // Only the messages follow the user's locale: numbers and the case of
  // names in what poftool writes stay those of the locale "C". The
  // characters' encoding is taken from the locale and handed to gettext,
  // which turns the UTF-8 translations into it.
  std::setlocale(LC_MESSAGES, "");
  std::string codeset = "UTF-8";
  if (std::setlocale(LC_CTYPE, "")) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  g_translating = language != "en";
  if (!g_translating) return;
  std::string folder = ProgramFolder() + "/locale";
  bindtextdomain(kDomain, folder.c_str());
  if (!language.empty()) {
    // --lang: gettext's first choice is LANGUAGE, which it ignores only
    // in the locale "C"; C.UTF-8 is the same locale without that rule.
    setenv("LANGUAGE", language.c_str(), 1);
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
      std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  // A locale of plain ASCII says nothing of the terminal; terminals of
  // today show UTF-8.
  if (codeset == "ANSI_X3.4-1968") codeset = "UTF-8";
  bind_textdomain_codeset(kDomain, codeset.c_str());
}

const char* Translate(const char* original) {
  if (!g_translating || !original || !*original) return original;
  return dgettext(kDomain, original);
}

const char* TranslatePlural(const char* singular, const char* plural, uint64_t n) {
  if (!g_translating) return n == 1 ? singular : plural;
  return dngettext(kDomain, singular, plural, static_cast<unsigned long>(n));
}

#endif

std::string LanguageOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--lang") == 0) return i + 1 < argc ? argv[i + 1] : "";
    if (std::strncmp(argv[i], "--lang=", 7) == 0) return argv[i] + 7;
  }
  return "";
}
