#include "poftool/model_import.h"

#include <cstdio>
#include <cstring>

#include "dll/pof/pof_parse.h"
#include "host/host_platform.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/paths.h"
#include "poftool/placeholder_textures.h"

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
  FILE* f = OpenFile(path.c_str(), "rb");
  if (!f) return -1;
  size_t n = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  struct HeaderOnly : PofVisitor {
  } visitor;
  PofParse parse = ParsePof(header, static_cast<uint32_t>(n), visitor);
  return parse.status == kPofNotPof ? -1 : parse.version;
}

void NoteMissingTextures(ImportedModel& model) {
  for (const PlaceholderTexture& t : FindPlaceholderTextures(model.outcome))
    (t.cause == kUnreadableTextureFile ? model.unreadableTextures : model.missingTextures).push_back(t.name);
}

}  // namespace

bool LoadPluginBesideProgram(PluginApi& api, std::string& error) {
  char program[4096];
  if (!ProgramFilePath(program, sizeof program)) {
    error = _("cannot find poftool's own folder");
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
    error = _("cannot tell where the current folder is");
    return false;
  }
  out.version = FormatVersion(model);
  std::string folder = textureFolder.empty() ? FolderOfPath(model) : textureFolder;
  out.textureFolder = folder;
  ReturnToFolder back(current);
  // A model whose own folder cannot be entered cannot be opened either: the
  // plug-in then says so in its own words.
  const bool entered = !folder.empty() && SetCurrentDir(folder.c_str());
  if (!entered && !textureFolder.empty()) {
    error = Format(_("cannot enter the texture folder %s"), folder);
    return false;
  }
  // The plug-in opens the model by an ANSI path: with the model's folder
  // current, its bare name will do when the folder's name is what the code
  // page cannot spell.
  const bool inModelFolder = entered && textureFolder.empty();
  std::string pluginPath;
  if (!PluginPathFor(model, inModelFolder ? NameOfPath(model) : std::string(), pluginPath, error)) return false;
  out.outcome = RunHostImport(api, pluginPath.c_str());
  out.loaded = out.outcome.result == 1;
  if (out.loaded) {
    NoteMissingTextures(out);
  } else {
    // What the box showed, as Unicode: its path is the ANSI one. English, as
    // the gallery page shows it; ImportScene reports its own words.
    out.failure =
        out.outcome.messageBoxes.empty() ? std::string("the import failed") : out.outcome.messageBoxes[0].shownText;
  }
  return true;
}
