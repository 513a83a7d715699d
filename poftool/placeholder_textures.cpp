#include "poftool/placeholder_textures.h"

#include <cstring>

#include "dll/platform/platform.h"
#include "dll/texture/texture_slots.h"
#include "protocol/host_protocol.h"

namespace {

bool IsPlaceholder(const TextureRecord& t, const std::vector<uint8_t>& pixels) {
  if (t.sizeCode != kPlaceholderSizeCode || pixels.size() != static_cast<size_t>(kPlaceholderBytes)) return false;
  for (uint8_t b : pixels)
    if (b != 0xFF) return false;
  return true;
}

// The first file the plug-in's own directory search finds for NAME*.bmp
// here ("" for none). A name it never searches finds nothing: asked all the
// same, the system would search another folder (on Windows "sub\x*.bmp"
// looks into sub).
std::string FirstImageFile(const std::string& name) {
  if (!IsSearchableTextureName(name.c_str())) return "";
  std::string pattern = name + "*.bmp";
  char entry[kDirEntryNameCapacity];
  DirSearch* search = DirSearchStart(pattern.c_str(), entry);
  if (!search) return "";
  DirSearchClose(search);
  return entry;
}

}  // namespace

std::vector<PlaceholderTexture> FindPlaceholderTextures(const ImportOutcome& outcome) {
  std::vector<PlaceholderTexture> found;
  const Delivery* textures = FindDelivery(outcome, kTexturesMessage);
  if (!textures) return found;
  for (int32_t i = 0; i < textures->count && static_cast<size_t>(i) < textures->pixels.size(); ++i) {
    TextureRecord t = RecordAt<TextureRecord>(*textures, i);
    const std::vector<std::vector<uint8_t>>& frames = textures->pixels[static_cast<size_t>(i)];
    if (frames.empty() || !IsPlaceholder(t, frames[0])) continue;
    const void* end = std::memchr(t.name, 0, sizeof t.name);
    std::string name(t.name, end ? static_cast<size_t>(static_cast<const char*>(end) - t.name) : sizeof t.name);
    // A file found that gave the placeholder's white 64 x 64 is one the
    // plug-in could not read (a bitmap of that very picture would look the
    // same: no reader of the plug-in's is here to tell them apart).
    std::string file = FirstImageFile(name);
    PlaceholderCause cause = !IsSearchableTextureName(name.c_str()) ? kNameNeverSearched
                             : file.empty()                         ? kNoTextureFile
                                                                    : kUnreadableTextureFile;
    found.push_back({i, Cp1251ToUtf8(name.c_str()), cause, AnsiToUtf8(file.c_str())});
  }
  return found;
}

std::vector<PlaceholderFrame> FindPlaceholderFrames(const ImportOutcome& outcome) {
  std::vector<PlaceholderFrame> found;
  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  if (!animated) return found;
  for (size_t i = 0; i < animated->frames.size() && i < animated->pixels.size(); ++i) {
    for (size_t k = 0; k < animated->frames[i].size() && k < animated->pixels[i].size(); ++k) {
      const TextureRecord& frame = animated->frames[i][k];
      if (!IsPlaceholder(frame, animated->pixels[i][k])) continue;
      const void* end = std::memchr(frame.name, 0, sizeof frame.name);
      std::string file(frame.name,
                       end ? static_cast<size_t>(static_cast<const char*>(end) - frame.name) : sizeof frame.name);
      file = AnsiToUtf8(file.c_str());
      // The search reported the file, so it is there: the plug-in could
      // not read it.
      found.push_back({static_cast<int32_t>(i), static_cast<int32_t>(k),
                       {static_cast<int32_t>(i), file, kUnreadableTextureFile, file}});
    }
  }
  return found;
}

std::string DescribePlaceholder(const PlaceholderTexture& t) {
  if (t.cause == kUnreadableTextureFile) return t.file + " cannot be read as a bitmap";
  if (t.cause == kNameNeverSearched)
    return "the plug-in searches no file for a name of more than " + std::to_string(kMaxSearchableTextureName) +
           " characters or with a folder separator or drive colon";
  return "no " + t.name + "*.bmp in the current folder";
}
