#include "poftool/import_and_write.h"

#include <cstdio>

#include "poftool/export/png.h"
#include "poftool/i18n/console.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/input_files.h"
#include "poftool/output_files.h"
#include "poftool/paths.h"
#include "poftool/report.h"
#include "poftool/scene/file_texcoords.h"
#include "poftool/scene/submodel_tree.h"
#include "poftool/texture_alpha.h"

PluginSession::~PluginSession() { UnloadPlugin(api_); }

namespace {

// What the scene takes from the file the import read: the model file's
// tree, guns and animation states, and its own texture positions. The
// warnings name the model `shown`.
void TakeFromModelFile(const std::string& path, const std::string& shown, const SceneUse& use, Scene& scene) {
  if (!use.tree && use.hostTexels) return;
  InputFile file;
  std::string error;
  std::vector<std::string> warnings;
  if (!ReadInputFile(path, file, error)) {
    if (use.tree) warnings.push_back(TablesLeftOut(error));
    if (!use.hostTexels) warnings.push_back(HostTexelsKept(error));
  } else {
    if (use.tree) warnings = PlaceModelFile(scene, file.Data(), file.Size());
    if (!use.hostTexels) {
      std::vector<std::string> more = UseFileTexCoords(scene, file.Data(), file.Size());
      warnings.insert(warnings.end(), more.begin(), more.end());
    }
  }
  for (const std::string& w : warnings) ReportWarning(shown, Shown(w));
}

}  // namespace

bool ImportScene(const PluginApi& api, const std::string& model, const std::string& textures, float scale,
                 const SceneUse& use, Scene& scene, ImportedModel* imported, const std::string& shownPath) {
  ImportedModel local;
  ImportedModel& m = imported ? *imported : local;
  const std::string& shown = shownPath.empty() ? model : shownPath;
  std::string error;
  if (!ImportModel(api, model, textures, m, error)) {
    ReportError(shown, error);
    return false;
  }
  if (!m.loaded) {
    // The plug-in's own line as it is; without one, a message of ours.
    ReportError(shown, m.outcome.messageBoxes.empty() ? std::string(_("the import failed")) : m.failure);
    return false;
  }
  // The texture names come from the model file.
  for (const std::string& t : m.missingTextures)
    ReportWarning(shown, Format(_("no image file for texture \"%s\"; the host got a white placeholder"), Shown(t)));
  for (const std::string& t : m.unreadableTextures)
    ReportWarning(shown,
                  Format(_("the image of texture \"%s\" cannot be read; the host got a white placeholder"), Shown(t)));
  scene = BuildScene(m.outcome, scale);
  TakeFromModelFile(model, shown, use, scene);
  if (!use.opaque) MaskTransparentTexels(scene, m.textureFolder);
  if (scene.droppedFaces > 0)
    ReportWarning(shown,
                  Format(TranslatePlural("%d faces name vertices that the host never received; they are left out",
                                         "%d faces name vertices that the host never received; they are left out",
                                         scene.droppedFaces),
                         scene.droppedFaces));
  return true;
}

bool MakePictureFile(const Scene& scene, int32_t size, const ViewAngles& view, const std::string& name, NamedBytes& out,
                     std::string& error) {
  Picture picture;
  if (!RenderScene(scene, size, view, picture, error)) return false;
  out.name = name;
  out.bytes = EncodePng(picture.rgba.data(), picture.width, picture.height, 4);
  if (out.bytes.empty()) {
    error = _("the picture cannot be encoded as PNG");
    return false;
  }
  return true;
}

bool WriteFilesOrReport(const std::string& folderPath, bool force, const std::vector<NamedBytes>& files) {
  OutputRun run;
  std::string error, failed;
  if (!BeginOutputRun(folderPath, force, run, error)) {
    ReportError(folderPath, error);
    return false;
  }
  for (const NamedBytes& f : files) {
    if (!StageOutputFile(run, "", f.name, f.bytes.data(), f.bytes.size(), error)) {
      ReportError(OutputPath(run, "", f.name), error);
      return false;
    }
  }
  if (!FinishOutputRun(run, failed, error)) {
    ReportError(failed, error);
    return false;
  }
  for (const NamedBytes& f : files) WriteLine(OutputStream::kOut, Format(_("wrote %s"), OutputPath(run, "", f.name)));
  return true;
}

bool ImportAndWrite(const std::string& model, const std::string& textures, float scale, const SceneUse& use,
                    const std::string& output, bool force, const MakeFiles& make) {
  PluginApi api;
  std::string error;
  if (!LoadPluginBesideProgram(api, error)) {
    ReportError("", error);
    return false;
  }
  PluginSession session(api);
  Scene scene;
  if (!ImportScene(api, model, textures, scale, use, scene)) return false;
  std::string folderPath, name;
  SplitOutputPath(output, folderPath, name);
  std::vector<NamedBytes> files;
  if (!make(scene, name, files, error)) {
    ReportError(model, error);
    return false;
  }
  return WriteFilesOrReport(folderPath, force, files);
}
