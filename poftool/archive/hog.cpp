#include "poftool/archive/hog.h"

#include <cstring>

#include "dll/common/byte_reader.h"
#include "poftool/archive/name_match.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

const uint32_t kNameBytes = 13;

}  // namespace

bool ReadHog(const uint8_t* data, uint32_t size, std::vector<HogEntry>& entries, std::string& error) {
  entries.clear();
  ByteReader file(data, size);
  char signature[3];
  if (!file.ReadBytes(signature, 3) || std::memcmp(signature, "DHF", 3) != 0) {
    error = _("not a HOG archive (it does not start with \"DHF\")");
    return false;
  }
  while (!file.AtEnd()) {
    uint32_t headerAt = file.position;
    char name[kNameBytes];
    uint32_t length = 0;
    if (!file.ReadBytes(name, kNameBytes) || !file.ReadUInt32(length)) {
      error = Format(_("the archive ends inside the header of entry %u (at byte %u)"), entries.size() + 1, headerAt);
      return false;
    }
    HogEntry entry;
    // A name that fills all 13 bytes has no terminator: it is taken whole.
    entry.name.assign(name, strnlen(name, kNameBytes));
    entry.offset = file.position;
    entry.size = length;
    if (!file.Skip(length)) {
      error = Format(_("entry %u (\"%s\") claims %u bytes, but only %u remain in the archive"), entries.size() + 1,
                     entry.name, length, size - entry.offset);
      return false;
    }
    entries.push_back(entry);
  }
  return true;
}

const HogEntry* FindHogEntry(const std::vector<HogEntry>& entries, const std::string& name) {
  for (const HogEntry& e : entries)
    if (SameNameIgnoringCase(e.name, name)) return &e;
  return nullptr;
}
