// gallery: every model imported through the plug-in, a thumbnail and a
// .glb of each, and DIR/index.html showing them all.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "poftool/archive/name_match.h"
#include "poftool/commands.h"
#include "poftool/export/gallery_page.h"
#include "poftool/export/gltf_writer.h"
#include "poftool/export/obj_writer.h"
#include "poftool/game_data_files.h"
#include "poftool/i18n/console.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/import_and_write.h"
#include "poftool/output_files.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "poftool/report.h"

namespace {

struct GalleryOptions {
  std::vector<std::string> models;
  std::string hog;
  std::string pig;
  std::string palette;  // in place of the HOG's when the models come from game data
  std::string ham;      // the models of Descent 2, with the overlays of hxm
  std::vector<std::string> hxm;
  std::string output;
  std::string textures;
  int32_t size = kDefaultPictureSize;
  bool opaque = false;
  bool hostTexels = false;
  bool force = false;
};

// One model to show: where it is and where its textures are.
struct GalleryModel {
  std::string name;                          // shown on the page
  std::string path;                          // the .pof (of a prepared model, where the run stages it)
  std::string shown;                         // the .pof as messages name it (of a prepared model, where it will be)
  std::string textures;                      // the folder its import runs in; "" for its own
  std::vector<std::string> missingTextures;  // what preparing it found missing
};

// Where the models of the archives are prepared, inside the gallery.
const char kModelsFolder[] = "models";

void AddMissing(std::vector<std::string>& names, const std::vector<std::string>& more) {
  for (const std::string& n : more)
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
}

// Every model of the archives in a folder of its own under DIR/models,
// with the textures the PIG holds for it, staged in the gallery's run. A
// model that cannot be prepared (a bitmap the PIG cuts short, say) fails
// the gallery: the archives are damaged.
// `source`: on entry the HAM or the HOG, on return the file the models came
// from (a registered PIG holds its own).
bool PrepareArchiveModels(const GalleryOptions& o, OutputRun& run, std::vector<GalleryModel>& models,
                          std::string& source) {
  PrepareOptions options;
  options.hogPath = o.hog;
  options.pigPath = o.pig;
  options.palettePath = o.palette;
  options.hamPath = o.ham;
  options.hxmPaths = o.hxm;
  options.force = o.force;
  std::vector<PreparedModel> prepared;
  std::string errorFile, error;
  WriteLine(OutputStream::kErr, Format("poftool: %s", Format(_("preparing the models of %s"), source)));
  bool ok = PrepareAllModelsInto(options, run, kModelsFolder, prepared, errorFile, error);
  if (!ok) {
    size_t failed = 0;
    for (const PreparedModel& p : prepared) {
      for (const FileProblem& problem : p.problems) ReportError(Shown(problem.file), Shown(problem.what));
      if (!p.problems.empty()) ++failed;
    }
    if (failed == 0)
      ReportError(errorFile, error);
    else
      // TRANSLATORS: the form is that of the second number, all the models.
      ReportError(o.output,
                  Format(TranslatePlural("%d of %d models cannot be prepared, so nothing is written",
                                         "%d of %d models cannot be prepared, so nothing is written", prepared.size()),
                         failed, prepared.size()));
    return false;
  }
  if (!prepared.empty()) source = prepared.front().source;
  for (const PreparedModel& p : prepared) {
    GalleryModel m;
    m.name = p.name;
    m.path = p.stagedModelPath;
    m.shown = p.modelPath;
    m.textures = p.stagedFolder;
    m.missingTextures = p.missingTextures;
    ReportWarningsAndProblems(p);
    models.push_back(m);
  }
  return true;
}

// A file name for each model's picture and .glb: the model's name as one
// plain word, told apart from the names before it without regard to case
// (Windows' file names ignore it).
std::string UniqueFileStem(const std::string& name, std::set<std::string>& taken) {
  std::string base = ObjWord(name);
  std::string stem = base;
  for (int n = 2;; ++n) {
    if (taken.insert(LowerCase(stem)).second) return stem;
    stem = base + "-" + std::to_string(n);
  }
}

// Imports, draws and converts one model, its files staged in the run; the
// entry tells how it went.
bool AddModel(const PluginApi& api, const GalleryModel& model, OutputRun& run, const std::string& stem, int32_t size,
              bool opaque, bool hostTexels, GalleryEntry& entry) {
  entry.name = model.name;
  ImportedModel imported;
  Scene scene;
  SceneUse use;
  use.opaque = opaque;
  use.hostTexels = hostTexels;
  use.tree = true;  // for its .glb
  if (!ImportScene(api, model.path, model.textures, kDefaultSceneScale, use, scene, &imported, model.shown)) {
    entry.version = imported.version;
    entry.failure = imported.failure.empty() ? "the import could not be run" : imported.failure;
    return false;
  }
  entry.version = imported.version;
  entry.vertices = scene.receivedVertices;
  entry.faces = scene.receivedFaces;
  entry.textures = scene.receivedTextures;
  entry.missingTextures = model.missingTextures;
  AddMissing(entry.missingTextures, imported.missingTextures);
  entry.unreadableTextures = imported.unreadableTextures;

  std::vector<NamedBytes> files(1);
  std::string error;
  if (!MakePictureFile(scene, size, ViewAngles(), stem + ".png", files[0], error) ||
      !MakeGltfFiles(scene, kGltfBinary, stem, files, error)) {
    ReportError(model.shown, error);
    entry.failure = error;
    return false;
  }
  for (const NamedBytes& f : files) {
    if (!StageOutputFile(run, "", f.name, f.bytes.data(), f.bytes.size(), error)) {
      ReportError(OutputPath(run, "", f.name), error);
      entry.failure = "its files could not be written";
      return false;
    }
  }
  entry.picture = files[0].name;
  entry.glb = files[1].name;
  return true;
}

// The gallery is one run (output_files.h): the prepared models, every
// picture and .glb, and the page land together, or, when a model fails,
// nothing does.
int RunGallery(const GalleryOptions& o) {
  PluginApi api;
  std::string error;
  if (!LoadPluginBesideProgram(api, error)) {
    ReportError("", error);
    return kExitFailure;
  }
  PluginSession session(api);
  const bool archives = !o.pig.empty();
  OutputRun run;
  if (!BeginOutputRun(o.output, o.force, run, error)) {
    ReportError(o.output, error);
    return kExitFailure;
  }
  std::vector<GalleryModel> models;
  for (const std::string& path : o.models) {
    GalleryModel m;
    m.name = NameOfPath(path);
    m.path = path;
    m.shown = path;
    m.textures = o.textures;
    models.push_back(m);
  }
  std::string source = ModelSourceOf(o.ham, o.pig, o.hog);
  if (archives && !PrepareArchiveModels(o, run, models, source)) return kExitFailure;
  std::vector<GalleryEntry> entries;
  std::set<std::string> taken;
  int failures = 0;
  for (size_t k = 0; k < models.size(); ++k) {
    // Models of the archives by their names, files as given.
    const std::string& shown = archives ? models[k].name : models[k].path;
    WriteLine(OutputStream::kErr,
              Format("poftool: %s", Format(_("model %u of %u: %s"), k + 1, models.size(), Shown(shown))));
    std::string stem = UniqueFileStem(StemOfName(models[k].name), taken);
    entries.emplace_back();
    if (!AddModel(api, models[k], run, stem, o.size, o.opaque, o.hostTexels, entries.back())) ++failures;
  }
  // Every model is tried, so that one run names every failure.
  if (failures > 0) {
    // TRANSLATORS: the form is that of the second number, all the models.
    ReportError(o.output, Format(TranslatePlural("%d of %d models not imported, so nothing is written",
                                                 "%d of %d models not imported, so nothing is written", models.size()),
                                 failures, models.size()));
    return kExitFailure;
  }

  std::string page = MakeGalleryPage(archives ? "Models of " + NameOfPath(source) : "Models", entries, o.size);
  std::string failed;
  if (!StageOutputFile(run, "", "index.html", page.data(), page.size(), error)) {
    ReportError(OutputPath(run, "", "index.html"), error);
    return kExitFailure;
  }
  if (!FinishOutputRun(run, failed, error)) {
    ReportError(failed, error);
    return kExitFailure;
  }
  WriteLine(OutputStream::kOut, Format(TranslatePlural("wrote %s: %u models", "wrote %s: %u models", models.size()),
                                       OutputPath(run, "", "index.html"), models.size()));
  return kExitSuccess;
}

}  // namespace

void AddGalleryCommand(CLI::App& command, int& exitCode) {
  std::shared_ptr<GalleryOptions> gallery = std::make_shared<GalleryOptions>();
  CLI::Option* models = command.add_option("models", gallery->models, _("models (.pof)"));
  CLI::Option* hog = command.add_option("--hog", gallery->hog, _("the game's archive of models (.hog)"));
  CLI::Option* pig = command.add_option("--pig", gallery->pig, _("the game's archive of textures (.pig)"));
  CLI::Option* palette = command.add_option(
      "--palette", gallery->palette,
      _("the game's palette (.256), in place of --hog when the models come from game data (a registered Descent 1 "
        "PIG, or --ham)"));
  AddGameDataOptions(command, gallery->ham, gallery->hxm, _("the models of Descent 2"));
  hog->needs(pig);
  palette->needs(pig);
  command.get_option("--ham")->needs(pig);
  models->excludes(hog);
  models->excludes(pig);
  models->excludes(palette);
  command.add_option("-o,--output", gallery->output, _("the folder for the page, pictures and .glb files"))->required();
  command
      .add_option("--textures", gallery->textures,
                  _("the folder of the models' texture images (default: each model's own)"))
      ->excludes(pig);
  command.add_option("--size", gallery->size, _("thumbnail width and height in pixels (default 256)"))
      ->check(CLI::Range(kMinPictureSize, kMaxPictureSize));
  command.add_flag("--opaque", gallery->opaque,
                   _("draw the game's transparent colour (palette index 255) as the colour the host received"));
  AddHostTexelsFlag(command, gallery->hostTexels);
  command.add_flag("--force", gallery->force, _("replace files that exist"));
  command.footer(
      _("A registered Descent 1 PIG gives the models itself; Descent 2's come from --ham.\n"
        "Examples:\n  poftool gallery --hog descent.hog --pig descent.pig -o gallery\n"
        "  poftool gallery --hog descent2.hog --pig groupa.pig --ham descent2.ham -o gallery\n"
        "  poftool gallery --pig descent.pig --palette palette.256 -o gallery   (the Macintosh edition: no PC HOG)\n"
        "  poftool gallery ships/*.pof -o gallery"));
  command.callback([gallery, &exitCode]() {
    if (gallery->models.empty() && (gallery->pig.empty() || (gallery->hog.empty() && gallery->palette.empty()))) {
      WriteLine(OutputStream::kErr, Format("poftool: %s", _("gallery needs models, or --pig with --hog (or with "
                                                            "--palette when the models come from game data)")));
      WriteLine(OutputStream::kErr, Format(_("(%s tells how to use it)"), "poftool gallery --help"));
      exitCode = kExitUsage;
      return;
    }
    exitCode = RunGallery(*gallery);
  });
}
