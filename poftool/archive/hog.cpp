#include "poftool/archive/hog.h"

#include <cstring>

#include "dll/common/byte_reader.h"
#include "poftool/archive/name_match.h"

namespace {

const uint32_t kNameBytes = 13;

}  // namespace

bool ReadHog(const uint8_t* data, uint32_t size, std::vector<HogEntry>& entries, std::string& error) {
  entries.clear();
  ByteReader file(data, size);
  char signature[3];
  if (!file.ReadBytes(signature, 3) || std::memcmp(signature, "DHF", 3) != 0) {
    error = "not a HOG archive (it does not start with \"DHF\")";
    return false;
  }
  while (!file.AtEnd()) {
    uint32_t headerAt = file.position;
    char name[kNameBytes];
    uint32_t length = 0;
    if (!file.ReadBytes(name, kNameBytes) || !file.ReadUInt32(length)) {
      error = "the archive ends inside the header of entry " + std::to_string(entries.size() + 1) + " (at byte " +
              std::to_string(headerAt) + ")";
      return false;
    }
    HogEntry entry;
    // A name that fills all 13 bytes has no terminator: it is taken whole.
    entry.name.assign(name, strnlen(name, kNameBytes));
    entry.offset = file.position;
    entry.size = length;
    if (!file.Skip(length)) {
      error = "entry " + std::to_string(entries.size() + 1) + " (\"" + entry.name + "\") claims " +
              std::to_string(length) + " bytes, but only " + std::to_string(size - entry.offset) +
              " remain in the archive";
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
