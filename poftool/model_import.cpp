#include "poftool/model_import.h"

#include <cstdio>
#include <cstring>

#include "dll/platform/platform.h"
#include "dll/pof/pof_parse.h"
#include "dll/texture/texture_slots.h"
#include "host/host_platform.h"
#include "poftool/paths.h"
#include "protocol/host_protocol.h"

namespace {

#if defined(_WIN32)
const char kPluginName[] = "pofimport.dll";
#else
const char kPluginName[] = "pofimport.so";
#endif

// The current folder comes back however the import ends.
class ReturnToFolder {
 public:
  explicit ReturnToFolder(const std::string& folder) : folder_(folder) {}
  ~ReturnToFolder() { SetCurrentDir(folder_.c_str()); }

 private:
  std::string folder_;
};

// The version the plug-in's walk reads from the file's header; -1 when
// there is none.
int32_t FormatVersion(const std::string& path) {
  uint8_t header[kPofFileHeaderBytes];
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  size_t n = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  struct HeaderOnly : PofVisitor {} visitor;
  PofParse parse = ParsePof(header, static_cast<uint32_t>(n), visitor);
  return parse.status == kPofNotPof ? -1 : parse.version;
}

bool IsPlaceholder(const TextureRecord& t, const std::vector<uint8_t>& pixels) {
  if (t.sizeCode != kPlaceholderSizeCode || pixels.size() != static_cast<size_t>(kPlaceholderBytes)) return false;
  for (uint8_t b : pixels)
    if (b != 0xFF) return false;
  return true;
}

// Whether the plug-in's own directory search finds NAME*.bmp here. A name
// it never searches finds nothing: asked all the same, the system would
// search another folder (on Windows "sub\x*.bmp" looks into sub).
bool AnyImageFile(const std::string& name) {
  if (!IsSearchableTextureName(name.c_str())) return false;
  std::string pattern = name + "*.bmp";
  char entry[kDirEntryNameCapacity];
  DirSearch* search = DirSearchStart(pattern.c_str(), entry);
  if (!search) return false;
  DirSearchClose(search);
  return true;
}

void NoteMissingTextures(ImportedModel& model) {
  const Delivery* textures = FindDelivery(model.outcome, kTexturesMessage);
  if (!textures) return;
  for (int32_t i = 0; i < textures->count && static_cast<size_t>(i) < textures->pixels.size(); ++i) {
    TextureRecord t = RecordAt<TextureRecord>(*textures, i);
    const std::vector<std::vector<uint8_t>>& frames = textures->pixels[static_cast<size_t>(i)];
    if (frames.empty() || !IsPlaceholder(t, frames[0])) continue;
    const void* end = std::memchr(t.name, 0, sizeof t.name);
    std::string name(t.name, end ? static_cast<size_t>(static_cast<const char*>(end) - t.name) : sizeof t.name);
    (AnyImageFile(name) ? model.unreadableTextures : model.missingTextures).push_back(Cp1251ToUtf8(name.c_str()));
  }
}

}  // namespace

bool LoadPluginBesideProgram(PluginApi& api, std::string& error) {
  char program[4096];
  if (!ProgramFilePath(program, sizeof program)) {
    error = "cannot find poftool's own folder";
    return false;
  }
  return LoadPlugin(JoinPath(FolderOfPath(program), kPluginName).c_str(), api, error);
}

bool ImportModel(const PluginApi& api, const std::string& modelPath, const std::string& textureFolder,
                 ImportedModel& out, std::string& error) {
  out = ImportedModel();
  std::string model;
  std::string current;
  if (!FullPath(modelPath.c_str(), model) || !CurrentDir(current)) {
    error = "cannot tell where the current folder is";
    return false;
  }
  out.version = FormatVersion(model);
  std::string folder = textureFolder.empty() ? FolderOfPath(model) : textureFolder;
  out.textureFolder = folder;
  ReturnToFolder back(current);
  // A model whose own folder cannot be entered cannot be opened either: the
  // plug-in then says so in its own words.
  if (!folder.empty() && !SetCurrentDir(folder.c_str()) && !textureFolder.empty()) {
    error = "cannot enter the texture folder " + folder;
    return false;
  }
  out.outcome = RunHostImport(api, model.c_str());
  out.loaded = out.outcome.result == 1;
  if (out.loaded) {
    NoteMissingTextures(out);
  } else {
    out.failure = out.outcome.messageBoxes.empty() ? std::string("the import failed")
                                                   : Cp1251ToUtf8(out.outcome.messageBoxes[0].text);
  }
  return true;
}
