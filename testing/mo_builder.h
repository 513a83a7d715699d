// Compiled message catalogues (.mo) for the tests and the fuzz seeds, laid
// out as msgfmt lays them out: the header record, the tables of (length,
// offset) of the originals and of the translations, no hash table, then
// the strings, each with its NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The header of a Russian catalogue: UTF-8 and the three plural forms.
const char kRussianMoHeader[] =
    "Content-Type: text/plain; charset=UTF-8\n"
    "Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) "
    "? 1 : 2);\n";

// A literal with NUL bytes inside, whole: Nul("%d file\0%d files").
template <size_t N>
std::string Nul(const char (&text)[N]) {
  return std::string(text, N - 1);
}

struct MoBuilder {
  std::vector<std::pair<std::string, std::string>> entries;
  bool bigEndian = false;

  MoBuilder& Header(const std::string& text) { return Entry("", text); }
  MoBuilder& Entry(const std::string& original, const std::string& translation) {
    entries.push_back({original, translation});
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (bigEndian ? 24 - 8 * k : 8 * k)));
    };
    uint32_t n = static_cast<uint32_t>(entries.size());
    uint32_t originals = 28, translations = 28 + 8 * n, strings = 28 + 16 * n;
    put(0x950412de), put(0), put(n), put(originals), put(translations), put(0), put(strings);
    uint32_t at = strings;
    for (int table = 0; table < 2; ++table)
      for (const auto& e : entries) {
        const std::string& s = table == 0 ? e.first : e.second;
        put(static_cast<uint32_t>(s.size())), put(at);
        at += static_cast<uint32_t>(s.size()) + 1;
      }
    for (int table = 0; table < 2; ++table)
      for (const auto& e : entries) {
        const std::string& s = table == 0 ? e.first : e.second;
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
      }
    return out;
  }
};

// A small Russian catalogue: one message with a value, one plural one.
inline MoBuilder SmallRussianCatalogue() {
  return MoBuilder()
      .Header(kRussianMoHeader)
      .Entry("%s: no such file", "%s: нет такого файла")
      .Entry(Nul("%d model\0%d models"), Nul("%d модель\0%d модели\0%d моделей"));
}
