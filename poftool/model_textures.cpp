#include "poftool/model_textures.h"

#include <algorithm>
#include <cstring>

#include "archive/name_match.h"
#include "common/byte_reader.h"

// The chunk walk copies the plug-in's reader step by step, so that the
// names found are the names it searches for: versions 6 and 7 go on from
// wherever a chunk's reading stopped, version 8 from the chunk's end; a
// header chunk takes 32 bytes and a submodel 48 whatever their length says;
// a texture table reads its names on past its chunk; a name without its
// closing zero ends the table; names are cut to 127 characters; only the
// first 100 names get a texture slot and are searched for.

namespace {

const uint32_t kSignature = 0x4F505350;  // "PSPO"
const size_t kNameCapacity = 127;
const size_t kMaxSearchableName = 94;
const size_t kTextureSlots = 100;

void ReadTextureTable(ByteReader& file, std::vector<std::string>& names) {
  int16_t count = 0;
  if (!file.ReadInt16(count)) return;
  uint32_t n = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < n; ++i) {
    std::string name;
    bool closed = false;
    uint8_t c = 0;
    while (file.ReadUInt8(c)) {
      if (c == 0) {
        closed = true;
        break;
      }
      if (name.size() < kNameCapacity) name.push_back(static_cast<char>(c));
    }
    if (!closed) return;
    // Read on all the same: versions 6 and 7 go on from where the table ends.
    if (names.size() < kTextureSlots) names.push_back(name);
  }
}

}  // namespace

bool ReadModelTextureNames(const uint8_t* data, uint32_t size, std::vector<std::string>& names, std::string& error) {
  names.clear();
  ByteReader file(data, size);
  uint32_t signature = 0;
  int16_t version = 0;
  if (!file.ReadUInt32(signature) || signature != kSignature || !file.ReadInt16(version)) {
    error = "not a model (.pof) file";
    return false;
  }
  if (version < 6 || version > 8) {
    error = "a model of version " + std::to_string(version) + ", which the plug-in does not read (only 6 to 8)";
    return false;
  }
  while (!file.AtEnd()) {
    char id[4];
    int32_t length = 0;
    if (!file.ReadBytes(id, 4) || !file.ReadInt32(length) || length < 0) break;
    uint32_t start = file.position;
    uint32_t content = std::min(static_cast<uint32_t>(length), file.Remaining());
    ByteReader fields;
    if (std::memcmp(id, "TXTR", 4) == 0)
      ReadTextureTable(file, names);
    else if (std::memcmp(id, "OHDR", 4) == 0)
      file.Sub(32, fields);
    else if (std::memcmp(id, "SOBJ", 4) == 0)
      file.Sub(48, fields);
    else
      file.Skip(content);  // IDTA included: its bytes are read whole
    if (version > 7) file.Seek(start + content);
  }
  return true;
}

bool IsSearchableTextureName(const std::string& name) {
  return name.size() <= kMaxSearchableName && name.find_first_of("/\\:") == std::string::npos;
}

std::vector<std::string> FilesFoundForTexture(const std::string& name, const std::vector<std::string>& files) {
  std::vector<std::string> found;
  if (!IsSearchableTextureName(name)) return found;
  const std::string pattern = name + "*.bmp";
  for (const std::string& f : files)
    if (WildcardMatch(pattern, f)) found.push_back(f);
  return found;
}
