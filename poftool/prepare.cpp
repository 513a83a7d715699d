#include "poftool/prepare.h"

#include "dll/texture/texture_slots.h"
#include "host/host_platform.h"
#include "poftool/archive/game_data.h"
#include "poftool/archive/game_model_file.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/name_match.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/game_data_files.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/input_files.h"
#include "poftool/model_textures.h"
#include "poftool/output_files.h"
#include "poftool/paths.h"
#include "poftool/texture_files.h"

namespace {

struct GameFiles {
  InputFile hogFile;
  bool hasHog = false;
  std::vector<HogEntry> hog;
  InputFile pigFile;
  PigFile pig;
  Palette palette = {};
  // The game data, when the models come from there.
  ModelsOfGameData game;
  // Of the palette, when the data's flat colours are palette indices.
  FlatColourTable flatColours;
  bool hasFlatColours = false;

  const FlatColourTable* FlatColours() const { return hasFlatColours ? &flatColours : nullptr; }

  TextureSource Source() const {
    TextureSource s;
    s.pigData = pigFile.Data();
    s.pigSize = pigFile.Size();
    s.pig = &pig;
    s.palette = &palette;
    s.macintosh = game.macintosh;
    return s;
  }
};

bool Fail(std::string& errorFile, std::string& error, const std::string& file, const std::string& what) {
  errorFile = file;
  error = what;
  return false;
}

bool EndsWithPof(const std::string& name) {
  return name.size() > 4 && SameNameIgnoringCase(name.substr(name.size() - 4), ".pof");
}

bool IsBareName(const std::string& name) { return name.find_first_of("/\\:") == std::string::npos; }

bool HoldsPofEntries(const std::vector<HogEntry>& hog) {
  for (const HogEntry& e : hog)
    if (EndsWithPof(e.name)) return true;
  return false;
}

// The game data of --ham (with --hxm), or of a PIG that holds models.
bool LoadGameData(const PrepareOptions& options, GameFiles& g, std::string& errorFile, std::string& error) {
  if (options.hamPath.empty() && !options.hxmPaths.empty())
    return Fail(errorFile, error, options.hxmPaths[0], _("goes over a HAM: give that with --ham"));
  return ReadModelsOfGameData(options.hamPath, options.hxmPaths, options.pigPath, g.pigFile, g.pig, g.game, errorFile,
                              error);
}

// `modelIsFile`: the model to prepare is a file, which needs no HOG.
bool LoadGameFilesAndPalette(const PrepareOptions& options, bool modelIsFile, GameFiles& g, std::string& errorFile,
                             std::string& error);

bool LoadGameFiles(const PrepareOptions& options, bool modelIsFile, GameFiles& g, std::string& errorFile,
                   std::string& error) {
  if (!LoadGameFilesAndPalette(options, modelIsFile, g, errorFile, error)) return false;
  if (g.game.has && FlatColoursArePaletteIndices(g.game.data.layout)) {
    MakeFlatColourTable(g.palette, g.flatColours);
    g.hasFlatColours = true;
  }
  return true;
}

bool LoadGameFilesAndPalette(const PrepareOptions& options, bool modelIsFile, GameFiles& g, std::string& errorFile,
                             std::string& error) {
  std::string why;
  if (options.pigPath.empty()) return Fail(errorFile, error, "", _("no PIG file given (--pig): it holds the textures"));
  if (!options.hogPath.empty()) {
    if (!ReadInputFile(options.hogPath, g.hogFile, why) || !ReadHog(g.hogFile.Data(), g.hogFile.Size(), g.hog, why))
      return Fail(errorFile, error, options.hogPath, why);
    g.hasHog = true;
  }
  if (!ReadInputFile(options.pigPath, g.pigFile, why) || !ReadPig(g.pigFile.Data(), g.pigFile.Size(), g.pig, why))
    return Fail(errorFile, error, options.pigPath, why);
  if (g.hasHog && !(why = HogMismatch(g.hog, options.hogPath, g.pig)).empty())
    return Fail(errorFile, error, options.pigPath, why);
  if (!LoadGameData(options, g, errorFile, error)) return false;
  // Models of the game data, or a model file, need of a HOG only its
  // palette, which --palette gives as well (a Macintosh owner has no PC HOG).
  if (!g.hasHog && !modelIsFile && !g.game.has)
    return Fail(
        errorFile, error, "",
        options.palettePath.empty()
            ? _("no HOG archive given (--hog): it holds the models and the palette")
            : Format(_("no HOG archive given (--hog): it holds the models, which %s does not"), options.pigPath));
  if (!g.hasHog && options.palettePath.empty())
    return Fail(errorFile, error, "",
                Format(_("no palette: give the game's palette with --palette (%s), or its HOG with --hog"),
                       g.pig.layout == kPigDescent2 ? "groupa.256" : "palette.256"));
  if (!options.palettePath.empty()) {
    InputFile paletteFile;
    if (!ReadInputFile(options.palettePath, paletteFile, why) ||
        !ReadPalette(paletteFile.Data(), paletteFile.Size(), g.palette, why))
      return Fail(errorFile, error, options.palettePath, why);
    return true;
  }
  const char* paletteName = g.pig.layout == kPigDescent2 ? "groupa.256" : "palette.256";
  const HogEntry* entry = FindHogEntry(g.hog, paletteName);
  if (!entry)
    return Fail(errorFile, error, options.hogPath,
                Format(_("holds no %s, the palette of %s textures (give one with --palette)"), paletteName,
                       PigLayoutName(g.pig.layout)));
  if (!ReadPalette(g.hogFile.Data() + entry->offset, entry->size, g.palette, why))
    return Fail(errorFile, error, options.hogPath, entry->name + ": " + why);
  return true;
}

void AddProblem(PreparedModel& out, const std::string& file, const std::string& what) {
  out.problems.push_back({file, what});
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool HoldsName(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameNameIgnoringCase(n, name)) return true;
  return false;
}

// Files of the folder that one name's search finds besides its own: the
// plug-in would make them part of that texture. The folder's files are
// those already in it and those this run stages for it.
void WarnOfClashes(const OutputRun& run, const std::string& subfolder, const std::vector<std::string>& textures,
                   const std::vector<std::vector<std::string>>& ownFiles, PreparedModel& out) {
  std::vector<std::string> files, staged;
  ListFolder(OutputPath(run, subfolder, "").c_str(), files);
  if (!run.staging.empty() && ListFolder(StagedPath(run, subfolder, "").c_str(), staged))
    for (const std::string& f : staged)
      if (!HoldsName(files, f)) files.push_back(f);
  for (size_t i = 0; i < textures.size(); ++i) {
    std::vector<std::string> found = FilesFoundForTexture(textures[i], files);
    std::string others;
    for (const std::string& f : found) {
      if (HoldsName(ownFiles[i], f)) continue;
      std::string owner;
      for (size_t j = 0; j < textures.size() && owner.empty(); ++j)
        if (j != i && HoldsName(ownFiles[j], f)) owner = Format(_("texture %s"), Quoted(textures[j]));
      others += (others.empty() ? "" : ", ") +
                Format("%s (%s)", f, owner.empty() ? std::string(_("not written for this model")) : owner);
    }
    if (others.empty()) continue;
    std::string effect =
        found.size() >= 2
            ? Format(TranslatePlural("the plug-in would make one animated texture of %d files",
                                     "the plug-in would make one animated texture of %d files", found.size()),
                     found.size())
            : std::string(_("the plug-in would show it instead of its placeholder"));
    // TRANSLATORS: a texture's name, its name again, the files found, what the plug-in would do.
    out.warnings.push_back(Format(_("texture %s: its search %s*.bmp also finds %s: %s"), Quoted(textures[i]),
                                  textures[i], others, effect));
  }
}

// Stages the model and its textures in `subfolder` of the run: the
// textures first, so that the model, which names them, moves into place
// last.
void PrepareLoaded(const GameFiles& g, const std::string& modelName, const uint8_t* bytes, uint32_t size,
                   OutputRun& run, const std::string& subfolder, PreparedModel& out) {
  out = PreparedModel();
  out.name = modelName;
  out.folder = OutputPath(run, subfolder, "");
  const std::string modelPath = OutputPath(run, subfolder, modelName);
  std::string error;
  std::vector<std::string> names;
  if (!ReadModelTextureNames(bytes, size, names, error)) return AddProblem(out, modelName, error);
  std::string why;
  if (!IsPlainFileName(modelName, why))
    return AddProblem(out, modelPath, Format(_("refused as a file name: it %s"), why));

  // A name that comes twice is looked up twice and finds the same files.
  std::vector<std::string> textures;
  for (const std::string& n : names)
    if (!HoldsName(textures, n)) textures.push_back(n);
  std::vector<std::vector<std::string>> ownFiles(textures.size());
  for (size_t i = 0; i < textures.size(); ++i) {
    const std::string& name = textures[i];
    // An empty name's search, "*.bmp", finds every bitmap of the folder:
    // nothing is written under it (a PIG may hold a bitmap of that name).
    if (name.empty()) {
      out.warnings.push_back(Format(_("texture %d has an empty name, whose search *.bmp finds every bitmap of the "
                                      "folder: no file is written for it"),
                                    i));
      continue;
    }
    if (!IsSearchableTextureName(name.c_str())) {
      out.warnings.push_back(Format(_("texture %s: the plug-in never searches for a name of more than 94 characters "
                                      "or with a folder separator or drive colon, and uses its placeholder"),
                                    Quoted(name)));
      continue;
    }
    PigTexture texture = FindPigTexture(g.pig, name);
    if (texture.frames.empty()) {
      out.missingTextures.push_back(name);
      continue;
    }
    ownFiles[i] = TextureFileNames(name, texture);
    WriteTextureFiles(g.Source(), name, texture, run, subfolder, out.written, out.problems);
  }
  if (!StageOutputFile(run, subfolder, modelName, bytes, size, error)) return AddProblem(out, modelPath, error);
  out.modelPath = modelPath;
  out.written.insert(out.written.begin(), modelPath);
  out.stagedFolder = StagedPath(run, subfolder, "");
  out.stagedModelPath = StagedPath(run, subfolder, modelName);
  WarnOfClashes(run, subfolder, textures, ownFiles, out);
}

// What a model keeps of a run that wrote nothing.
void ForgetWritten(PreparedModel& m) {
  m.written.clear();
  m.modelPath.clear();
  m.stagedFolder.clear();
  m.stagedModelPath.clear();
}

bool FirstProblem(const PreparedModel& m, std::string& errorFile, std::string& error) {
  if (m.problems.empty()) return true;
  return Fail(errorFile, error, m.problems[0].file, m.problems[0].what);
}

// One model's run: moved into place when the model has no problem, or else
// abandoned, so that a model with a damaged texture leaves no file.
bool FinishPrepared(OutputRun& run, PreparedModel& m, std::string& errorFile, std::string& error) {
  std::string failed, why;
  if (m.problems.empty() && !FinishOutputRun(run, failed, why)) AddProblem(m, failed, why);
  m.stagedFolder.clear();
  m.stagedModelPath.clear();
  if (m.problems.empty()) return true;
  AbandonOutputRun(run);
  ForgetWritten(m);
  return FirstProblem(m, errorFile, error);
}

}  // namespace

std::string ModelFolderName(const std::string& modelName) {
  return EndsWithPof(modelName) ? modelName.substr(0, modelName.size() - 4) : modelName;
}

void ReportWarningsAndProblems(const PreparedModel& m) {
  for (const std::string& w : m.warnings) ReportWarning(Shown(m.name), Shown(w));
  for (const FileProblem& p : m.problems) ReportError(Shown(p.file), Shown(p.what));
}

bool PrepareModel(const PrepareOptions& options, const std::string& model, const std::string& folder,
                  PreparedModel& out, std::string& errorFile, std::string& error) {
  out = PreparedModel();
  out.name = model;
  out.folder = folder;
  bool isFile = PathExists(model.c_str()) && !IsFolder(model.c_str());
  GameFiles g;
  if (!LoadGameFiles(options, isFile, g, errorFile, error)) {
    AddProblem(out, errorFile, error);
    return false;
  }
  OutputRun run;
  if (!BeginOutputRun(folder, options.force, run, error)) {
    Fail(errorFile, error, folder, error);
    AddProblem(out, errorFile, error);
    return false;
  }
  const GameModel* gameModel = g.game.has && IsBareName(model) ? FindGameModel(g.game.models, model) : nullptr;
  if (gameModel) {
    GameModelOutput made = MakeGameModelOutput(g.game.data, *gameModel, g.pig, options.pigPath, g.FlatColours());
    if (!made.error.empty()) {
      Fail(errorFile, error, g.game.path, GameModelText(*gameModel) + ": " + made.error);
      AddProblem(out, errorFile, error);
      return false;
    }
    PrepareLoaded(g, made.fileName, made.bytes.data(), static_cast<uint32_t>(made.bytes.size()), run, "", out);
    out.warnings.insert(out.warnings.begin(), made.warnings.begin(), made.warnings.end());
    return FinishPrepared(run, out, errorFile, error);
  }
  const HogEntry* entry = nullptr;
  if (g.hasHog && IsBareName(model)) {
    entry = FindHogEntry(g.hog, model);
    if (!entry && !EndsWithPof(model)) entry = FindHogEntry(g.hog, model + ".pof");
  }
  if (entry) {
    PrepareLoaded(g, entry->name, g.hogFile.Data() + entry->offset, entry->size, run, "", out);
    return FinishPrepared(run, out, errorFile, error);
  }
  if (!isFile) {
    if (!g.game.whyNone.empty() && !HoldsPofEntries(g.hog)) {
      // The models would have come from the PIG.
      Fail(errorFile, error, options.pigPath, g.game.whyNone);
    } else {
      std::string what = _("no such file");
      if (g.game.has && g.hasHog)
        what = Format(_("is neither a model of %s, an entry of %s nor a file"), g.game.path, options.hogPath);
      else if (g.game.has)
        what = Format(_("is neither a model of %s nor a file"), g.game.path);
      else if (g.hasHog)
        what = Format(_("is neither an entry of %s nor a file"), options.hogPath);
      Fail(errorFile, error, model, what);
    }
    AddProblem(out, errorFile, error);
    return false;
  }
  InputFile file;
  if (!ReadInputFile(model, file, error)) {
    errorFile = model;
    AddProblem(out, errorFile, error);
    return false;
  }
  PrepareLoaded(g, NameOfPath(model), file.Data(), file.Size(), run, "", out);
  return FinishPrepared(run, out, errorFile, error);
}

namespace {

// One model to prepare of all: its name and file.
struct ModelToPrepare {
  std::string name;
  const uint8_t* bytes;
  uint32_t size;
  std::vector<std::string> warnings;  // of its making
};

// Every model of the game data, made before anything is written: a model
// that makes no sound file fails them all.
bool MakeAllGameModels(const GameFiles& g, const std::string& pigPath, std::vector<GameModelOutput>& made,
                       std::string& errorFile, std::string& error) {
  size_t failed = 0;
  std::string first;
  for (const GameModel& m : g.game.models) {
    made.push_back(MakeGameModelOutput(g.game.data, m, g.pig, pigPath, g.FlatColours()));
    if (made.back().error.empty()) continue;
    if (failed++ == 0) first = GameModelText(m) + ": " + made.back().error;
  }
  if (failed == 0) return true;
  made.clear();
  return Fail(errorFile, error, g.game.path,
              failed == 1 ? Format(_("%s; nothing written"), first)
                          : Format(TranslatePlural("%s (and %d more of its models); nothing written",
                                                   "%s (and %d more of its models); nothing written", failed - 1),
                                   first, failed - 1));
}

}  // namespace

bool PrepareAllModelsInto(const PrepareOptions& options, OutputRun& run, const std::string& subfolder,
                          std::vector<PreparedModel>& out, std::string& errorFile, std::string& error) {
  out.clear();
  GameFiles g;
  if (!LoadGameFiles(options, false, g, errorFile, error)) return false;
  std::vector<ModelToPrepare> models;
  std::vector<GameModelOutput> made;
  if (g.game.has) {
    if (!MakeAllGameModels(g, options.pigPath, made, errorFile, error)) return false;
    for (const GameModelOutput& m : made)
      models.push_back({m.fileName, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), m.warnings});
  } else if (!g.game.whyNone.empty() && !HoldsPofEntries(g.hog)) {
    return Fail(errorFile, error, options.pigPath, g.game.whyNone);
  } else {
    for (const HogEntry& entry : g.hog)
      if (EndsWithPof(entry.name)) models.push_back({entry.name, g.hogFile.Data() + entry.offset, entry.size, {}});
  }
  std::vector<std::string> folders;
  bool ok = true;
  for (const ModelToPrepare& model : models) {
    PreparedModel m;
    m.name = model.name;
    std::string modelFolder = ModelFolderName(model.name);
    std::string why;
    if (!IsPlainFileName(modelFolder, why)) {
      AddProblem(m, model.name, Format(_("refused as a folder name: it %s"), why));
    } else if (HoldsName(folders, modelFolder)) {
      // The game opens the first entry of a name; Windows folders ignore case.
      std::string taken;
      for (const std::string& f : folders)
        if (SameNameIgnoringCase(f, modelFolder)) taken = f;
      AddProblem(m, model.name, Format(_("another model of the archive went into the folder %s already"), taken));
    } else {
      folders.push_back(modelFolder);
      PrepareLoaded(g, model.name, model.bytes, model.size, run,
                    subfolder.empty() ? modelFolder : subfolder + "/" + modelFolder, m);
      m.warnings.insert(m.warnings.begin(), model.warnings.begin(), model.warnings.end());
    }
    if (!m.problems.empty() && ok) ok = FirstProblem(m, errorFile, error);
    m.source = g.game.has ? g.game.path : options.hogPath;
    out.push_back(std::move(m));
  }
  return ok;
}

bool PrepareAllModels(const PrepareOptions& options, const std::string& folder, std::vector<PreparedModel>& out,
                      std::string& errorFile, std::string& error) {
  out.clear();
  OutputRun run;
  std::string failed, why;
  if (!BeginOutputRun(folder, options.force, run, why)) return Fail(errorFile, error, folder, why);
  // One model that fails fails them all: then none is written.
  bool ok = PrepareAllModelsInto(options, run, "", out, errorFile, error) &&
            (FinishOutputRun(run, failed, why) || Fail(errorFile, error, failed, why));
  for (PreparedModel& m : out) {
    m.stagedFolder.clear();
    m.stagedModelPath.clear();
    if (!ok) ForgetWritten(m);
  }
  return ok;
}
