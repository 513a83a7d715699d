/*
 * Turns the bytes of a .mo file into a map from each original to its translated forms, and looks
 * messages up in it. ReadMoCatalogue checks the file's header, then walks the tables of originals
 * and translations side by side through StringAt. The entry with the empty original supplies the
 * charset and the plural rule; the others are kept when their forms fit the original's
 * placeholders. The lookups return pointers into the catalogue, which must stay alive and
 * unchanged while they are used.
 */
#include "poftool/i18n/mo_catalogue.h"

#include <algorithm>

#include "dll/common/byte_reader.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/text_encoding.h"

namespace {

const uint32_t kMagic = 0x950412de;
// The magic number as it reads when the file has the other byte order; every later number is then
// swapped.
const uint32_t kMagicSwapped = 0xde120495;
// Far above any catalogue of ours (some hundreds of messages, a few tens
// of kilobytes), so that nothing a damaged header claims is allocated.
const uint32_t kMaxStrings = 100000;
// 16 MiB, which also lets the size fit the 32-bit offsets of the format.
const size_t kMaxBytes = 16u << 20;

// Reverses the four bytes: 0x12345678 becomes 0x78563412.
uint32_t Swapped(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// A byte reader that knows the file's byte order. swapped starts false for the header, since the
// order is known only once the magic number has been read.
struct Reader {
  ByteReader bytes;
  bool swapped = false;
  bool ReadU32(uint32_t& v) {
    if (!bytes.ReadUInt32(v)) return false;
    if (swapped) v = Swapped(v);
    return true;
  }
};

// String k of the table at tableOffset: its length and offset, the bytes
// inside the file with a NUL behind them.
bool StringAt(const uint8_t* data, uint32_t size, bool swapped, uint32_t tableOffset, uint32_t k, std::string& out,
              std::string& error) {
  Reader table{ByteReader(data, size), swapped};
  uint32_t length = 0, offset = 0;
  // k < kMaxStrings, so k * 8 cannot wrap.
  if (!table.bytes.Seek(tableOffset) || !table.bytes.Skip(k * 8u) || !table.ReadU32(length) ||
      !table.ReadU32(offset)) {
    error = "string " + std::to_string(k) + ": its table record lies past the end of the file";
    return false;
  }
  // The string is taken as a view and the next byte must be its NUL. A length of 0xFFFFFFFF is
  // refused because the length with its NUL would not fit 32 bits.
  ByteReader text(data, size);
  ByteReader view;
  uint8_t end = 1;
  if (!text.Seek(offset) || length == 0xFFFFFFFFu || !text.Sub(length, view) || !text.ReadUInt8(end) || end != 0) {
    error = "string " + std::to_string(k) + ": " + std::to_string(length) + " bytes at offset " +
            std::to_string(offset) + " do not lie inside the file with a NUL after them";
    return false;
  }
  // Copied by length, not up to the first NUL, because the NULs inside a plural entry separate its
  // parts.
  out.assign(reinterpret_cast<const char*>(view.data), view.size);
  return true;
}

// Gives at least one part, an empty one for an empty string, so callers may use element 0
// unchecked. "model\0models" gives "model" and "models".
std::vector<std::string> SplitAtNul(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t nul = s.find('\0', start);
    parts.push_back(s.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) return parts;
    start = nul + 1;
  }
}

// The value of "Name: value" in the header, or "".
std::string HeaderField(const std::string& header, const std::string& name) {
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    std::string line = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The colon belongs to the comparison, so a longer field name that starts with the same
    // letters does not match.
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      size_t start = line.find_first_not_of(' ', name.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

bool SaysUtf8(const std::string& contentType) {
  size_t at = contentType.find("charset=");
  if (at == std::string::npos) return false;
  std::string charset = contentType.substr(at + 8);
  std::transform(charset.begin(), charset.end(), charset.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  // What follows the name must end it: "utf-8; x" passes once in capitals, "utf-80" does not.
  return charset.compare(0, 5, "UTF-8") == 0 && (charset.size() == 5 || charset[5] == ';' || charset[5] == ' ');
}

}  // namespace

bool ReadMoCatalogue(const uint8_t* bytes, size_t size, MoCatalogue& out, std::string& error) {
  if (size > kMaxBytes) {
    error = "a catalogue of " + std::to_string(size) + " bytes is larger than any of ours";
    return false;
  }
  uint32_t fileSize = static_cast<uint32_t>(size);
  Reader header{ByteReader(bytes, fileSize), false};
  uint32_t magic = 0, revision = 0, count = 0, originals = 0, translated = 0;
  if (!header.ReadU32(magic) || (magic != kMagic && magic != kMagicSwapped)) {
    error = "not a compiled message catalogue (no .mo magic number)";
    return false;
  }
  // Must come before the next read, as all the numbers after the magic depend on it.
  header.swapped = magic == kMagicSwapped;
  if (!header.ReadU32(revision) || !header.ReadU32(count) || !header.ReadU32(originals) ||
      !header.ReadU32(translated)) {
    error = "the catalogue's header is cut short";
    return false;
  }
  // Only the major revision in the upper 16 bits decides; any minor one is accepted.
  if ((revision >> 16) != 0) {
    error = "revision " + std::to_string(revision >> 16) + " of the .mo format is not known";
    return false;
  }
  if (count > kMaxStrings) {
    error = "the catalogue claims " + std::to_string(count) + " strings";
    return false;
  }
  // Filled apart from out, so that a failure halfway leaves the caller's catalogue as it was.
  MoCatalogue catalogue;
  bool haveHeader = false;
  for (uint32_t k = 0; k < count; ++k) {
    std::string original, translation;
    if (!StringAt(bytes, fileSize, header.swapped, originals, k, original, error) ||
        !StringAt(bytes, fileSize, header.swapped, translated, k, translation, error))
      return false;
    if (original.empty()) {
      if (!SaysUtf8(HeaderField(translation, "Content-Type"))) {
        error = "the catalogue's header does not say charset=UTF-8";
        return false;
      }
      std::string plural = HeaderField(translation, "Plural-Forms");
      // A header without Plural-Forms is accepted and keeps the default rule, but one that cannot
      // be parsed refuses the whole catalogue.
      if (!plural.empty() && !ParsePluralForms(plural, catalogue.plural)) {
        error = "the catalogue's Plural-Forms cannot be read: " + plural;
        return false;
      }
      haveHeader = true;
      continue;
    }
    // A message with a context ("CONTEXT\4ORIGINAL") is none of ours.
    if (original.find('\4') != std::string::npos) continue;
    std::vector<std::string> ids = SplitAtNul(original);
    std::vector<std::string> forms = SplitAtNul(translation);
    if (ids.size() > 2) continue;
    // One unfit form drops the whole entry, so that the original shows for every count. An empty
    // form, a message not yet translated, counts as unfit.
    bool usable = true;
    for (const std::string& form : forms) {
      // Each form must take what one of the originals takes: a Russian
      // form for one may leave out the count, as the English singular may.
      bool fits = PlaceholdersOf(form) == PlaceholdersOf(ids[0]) ||
                  (ids.size() == 2 && PlaceholdersOf(form) == PlaceholdersOf(ids[1]));
      usable = usable && IsUtf8(form) && fits && !form.empty();
    }
    // Stored under the singular alone, the key both lookups use; the plural served only for the
    // comparison above. The number of forms is not checked against the plural rule here.
    if (usable) catalogue.translations[ids[0]] = forms;
  }
  if (!haveHeader) {
    error = "the catalogue has no header (its charset is not known)";
    return false;
  }
  out = std::move(catalogue);
  return true;
}

const std::string* FindTranslation(const MoCatalogue& catalogue, const char* original) {
  auto found = catalogue.translations.find(original);
  if (found == catalogue.translations.end()) return nullptr;
  // Element 0 exists because SplitAtNul gives at least one part.
  return &found->second[0];
}

const std::string* FindPluralTranslation(const MoCatalogue& catalogue, const char* singular, uint64_t n) {
  auto found = catalogue.translations.find(singular);
  if (found == catalogue.translations.end()) return nullptr;
  uint64_t form = PluralForm(catalogue.plural, n);
  // Both tests are needed: the rule may yield a number past its own count of forms, and an entry
  // may hold fewer forms than the rule has. With "nplurals=2; plural=n", a count of 5 asks for
  // form 5 and gets nullptr.
  if (form >= catalogue.plural.forms || form >= found->second.size()) return nullptr;
  return &found->second[static_cast<size_t>(form)];
}
