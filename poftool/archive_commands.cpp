// list, extract, textures, prepare: from the game's archives to a folder
// that the plug-in imports a model from.
#include <CLI/CLI.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "poftool/archive/game_model_file.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/name_match.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/commands.h"
#include "poftool/game_data_files.h"
#include "poftool/i18n/console.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/input_files.h"
#include "poftool/model_textures.h"
#include "poftool/output_files.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "poftool/report.h"
#include "poftool/texture_files.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + Shown(s) + "\""; }

void PrintWritten(const std::string& path) { WriteLine(OutputStream::kOut, path); }

// A line of data as printf makes it, byte for byte (widths count bytes).
__attribute__((format(printf, 1, 2))) void PrintDataLine(const char* format, ...) {
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&line[0], line.size() + 1, format, args);
  va_end(args);
  WriteLine(OutputStream::kOut, line);
}

// ---- list ----

struct ListCommand {
  std::string archive;
  std::string ham;
  std::vector<std::string> hxm;
  bool bitmaps = false;
};

const char kHamIsABase[] = N_("a HAM is a base itself: --ham gives the base of an add-on HAM or HXM");

// The usage errors of options that do not fit the file given.
[[noreturn]] void WrongFile(const std::string& file, const std::string& what) {
  throw CLI::ValidationError(Shown(file), what);
}

// list and extract take --hxm over ARCHIVE itself when that is a HAM
// (`poftool extract DESCENT2.HAM --hxm MISSION.HXM`); every other file
// needs --ham for it.
void AllowOverlaysOfArchive(CLI::App& command) {
  command.get_option("--hxm")->remove_needs(command.get_option("--ham"));
}
void CheckOverlayBase(const std::string& archive, GameFileKind kind, const std::string& ham,
                      const std::vector<std::string>& hxm) {
  if (!hxm.empty() && ham.empty() && kind != kGameFileHam)
    WrongFile(archive, _("--hxm requires --ham, or a HAM as the file to read"));
}

void ListBitmaps(const PigFile& pig) {
  for (const PigBitmap& b : pig.bitmaps) {
    std::string frame = b.animated ? std::to_string(b.frame) : "-";
    PrintDataLine("%-8s %5s %4u x %-4u %s", Shown(b.name).c_str(), frame.c_str(), static_cast<unsigned>(b.width),
                  static_cast<unsigned>(b.height), (b.flags & kPigFlagRle) ? "rle" : "raw");
  }
}

// One model a line: number, file name, submodels, textures, bytes of
// bytecode, and what uses it (free text, last).
void ListGameModels(const GameData& data, const std::vector<GameModel>& models) {
  for (const GameModel& m : models) {
    const PolygonModel& p = data.models[static_cast<size_t>(m.number)];
    std::string roles;
    for (const ModelRole& r : m.roles) roles += (roles.empty() ? "" : ", ") + ModelRoleText(r);
    PrintDataLine("%4d %-28s %2d %3u %7d  %s", static_cast<int>(m.number), (m.name + ".pof").c_str(),
                  static_cast<int>(p.submodelCount), static_cast<unsigned>(p.textureCount),
                  static_cast<int>(p.bytecodeSize), roles.empty() ? "used by nothing" : roles.c_str());
  }
}

// A file shorter than its own tables say, of which what was asked for
// reads all the same.
void WarnOfShortfall(const std::string& path, const std::string& shortfall) {
  if (!shortfall.empty()) ReportWarning(path, shortfall);
}

// The file a command reads and its kind; false, reported, when it cannot be
// read.
bool ReadCommandFile(const std::string& path, InputFile& file, PigFile& pig, GameFileKind& kind) {
  std::string error;
  if (!ReadInputFile(path, file, error)) {
    ReportError(path, error);
    return false;
  }
  kind = KindOfGameFile(file.Data(), file.Size(), pig);
  return true;
}

int RunList(const ListCommand& c) {
  InputFile file;
  PigFile pig;
  GameFileKind kind = kGameFileUnknown;
  if (!ReadCommandFile(c.archive, file, pig, kind)) return kExitFailure;
  std::string error;
  const bool isPig = kind == kGameFileBitmapPig || kind == kGameFileRegisteredPig;
  if (c.bitmaps && !isPig && kind != kGameFileUnknown)
    WrongFile(c.archive, _("--bitmaps lists the bitmaps of a PIG file"));
  if ((!c.ham.empty() || !c.hxm.empty()) && kind != kGameFileHam && kind != kGameFileOverlay)
    WrongFile(c.archive, _("--ham and --hxm go with a HAM, add-on HAM or HXM file"));
  if (kind == kGameFileHam && !c.ham.empty()) WrongFile(c.archive, Translate(kHamIsABase));
  CheckOverlayBase(c.archive, kind, c.ham, c.hxm);
  if (kind == kGameFileHog) {
    std::vector<HogEntry> entries;
    bool whole = ReadHog(file.Data(), file.Size(), entries, error);
    for (const HogEntry& e : entries) PrintDataLine("%-13s %10u", Shown(e.name).c_str(), static_cast<unsigned>(e.size));
    if (!whole) {
      ReportError(c.archive, error);
      return kExitFailure;
    }
    return kExitSuccess;
  }
  if (isPig) WarnOfShortfall(c.archive, PigShortfall(pig, file.Data(), file.Size()));
  if (kind == kGameFileBitmapPig || (c.bitmaps && isPig)) {
    ListBitmaps(pig);
    return kExitSuccess;
  }
  GameData data;
  std::vector<GameModel> models;
  std::string errorFile;
  if (!ReadModelsOfFile(file, c.ham, c.hxm, data, models, errorFile, error)) {
    ReportError(errorFile, kind == kGameFileRegisteredPig && errorFile == c.archive
                               ? Format(_("%s (--bitmaps lists its bitmaps)"), error)
                               : error);
    return kExitFailure;
  }
  WarnOfShortfall(kind == kGameFileOverlay ? c.ham : c.archive, data.shortfall);
  ListGameModels(data, models);
  return kExitSuccess;
}

// ---- extract ----

struct ExtractCommand {
  std::string archive;
  std::vector<std::string> patterns;
  std::string folder = ".";
  bool force = false;
  std::string pig;  // the textures' names of a HAM's models
  std::string ham;  // the base of an add-on HAM or HXM
  std::vector<std::string> hxm;
  std::string palette;  // Descent 1's flat colours: the palette, or the HOG that holds it
  std::string hog;
};

// Reports why the run cannot be finished; true when it was.
bool FinishRun(OutputRun& run) {
  std::string failed, error;
  if (FinishOutputRun(run, failed, error)) return true;
  ReportError(failed, error);
  return false;
}

int ExtractHogEntries(const ExtractCommand& c, const InputFile& file) {
  std::string error;
  std::vector<HogEntry> entries;
  std::string damage;
  // A damaged archive gives no file at all, not even of its sound entries.
  if (!ReadHog(file.Data(), file.Size(), entries, damage)) {
    ReportError(c.archive, damage);
    return kExitFailure;
  }
  OutputRun run;
  if (!BeginOutputRun(c.folder, c.force, run, error)) {
    ReportError(c.folder, error);
    return kExitFailure;
  }
  // Every entry is checked before any is staged: a run with one refused
  // entry writes none.
  int exitCode = kExitSuccess;
  std::vector<bool> matched(c.patterns.size(), false);
  std::vector<const HogEntry*> wanted;
  for (const HogEntry& e : entries) {
    bool asked = c.patterns.empty();
    for (size_t i = 0; i < c.patterns.size(); ++i)
      if (WildcardMatch(c.patterns[i], e.name)) asked = matched[i] = true;
    if (!asked) continue;
    std::string why;
    if (!IsPlainFileName(e.name, why)) {
      ReportError(c.archive, Format(_("entry %s refused as a file name: it %s"), Quoted(e.name), why));
      exitCode = kExitFailure;
      continue;
    }
    bool again = false;
    for (const HogEntry* d : wanted) again = again || SameNameIgnoringCase(d->name, e.name);
    if (again) {
      // The game opens the first entry of a name.
      ReportError(c.archive, Format(_("a second entry %s, which the game never reads (it opens the first of a name)"),
                                    Quoted(e.name)));
      exitCode = kExitFailure;
      continue;
    }
    wanted.push_back(&e);
  }
  for (size_t i = 0; i < c.patterns.size(); ++i) {
    if (matched[i]) continue;
    ReportError(c.archive, Format(_("no entry matches %s"), Quoted(c.patterns[i])));
    exitCode = kExitFailure;
  }
  if (exitCode != kExitSuccess) return exitCode;
  for (const HogEntry* e : wanted) {
    if (!StageOutputFile(run, "", e->name, file.Data() + e->offset, e->size, error)) {
      ReportError(OutputPath(run, "", e->name), error);
      return kExitFailure;
    }
  }
  if (!FinishRun(run)) return kExitFailure;
  for (const HogEntry* e : wanted) PrintWritten(OutputPath(run, "", e->name));
  return kExitSuccess;
}

// What a file of game data needs besides itself, told by its kind.
void CheckExtractOptions(const ExtractCommand& c, GameFileKind kind) {
  if (kind == kGameFileRegisteredPig) {
    if (!c.pig.empty() || !c.ham.empty() || !c.hxm.empty())
      WrongFile(c.archive,
                _("a registered Descent 1 PIG holds its models' textures itself: give no --pig, --ham or --hxm"));
    return;
  }
  if (!c.palette.empty() || !c.hog.empty())
    WrongFile(c.archive, _("--palette and --hog give the flat colours of a registered Descent 1 PIG's models; those "
                           "of Descent 2 are colours already"));
  if (kind == kGameFileHam && !c.ham.empty()) WrongFile(c.archive, Translate(kHamIsABase));
  CheckOverlayBase(c.archive, kind, c.ham, c.hxm);
  if (kind == kGameFileOverlay && c.ham.empty())
    WrongFile(c.archive, _("an add-on HAM or HXM goes over its base: give that with --ham (DESCENT2.HAM)"));
  if (c.pig.empty())
    WrongFile(c.archive, _("its models' textures are the bitmaps of the game's PIG: give that with --pig (GROUPA.PIG; "
                           "the demo's D2DEMO.PIG)"));
}

int ExtractGameModels(const ExtractCommand& c, const InputFile& file, GameFileKind kind, const PigFile& ownPig) {
  CheckExtractOptions(c, kind);
  GameData data;
  std::vector<GameModel> models;
  std::string errorFile, error;
  if (!ReadModelsOfFile(file, c.ham, c.hxm, data, models, errorFile, error)) {
    ReportError(errorFile, error);
    return kExitFailure;
  }
  WarnOfShortfall(kind == kGameFileOverlay ? c.ham : c.archive, data.shortfall);
  InputFile pigFile;
  PigFile pig = ownPig;
  std::string pigPath = c.archive;
  if (kind == kGameFileRegisteredPig) WarnOfShortfall(c.archive, PigShortfall(pig, file.Data(), file.Size()));
  if (kind != kGameFileRegisteredPig) {
    pigPath = c.pig;
    if (!ReadInputFile(c.pig, pigFile, error) || !ReadPig(pigFile.Data(), pigFile.Size(), pig, error)) {
      ReportError(c.pig, error);
      return kExitFailure;
    }
    const std::string mismatch =
        PigMismatch(pig, c.archive, kind == kGameFileHam ? _("a Descent 2 HAM") : _("a Descent 2 add-on HAM or HXM"));
    if (!mismatch.empty()) {
      ReportError(c.pig, mismatch);
      return kExitFailure;
    }
    WarnOfShortfall(c.pig, PigShortfall(pig, pigFile.Data(), pigFile.Size()));
  }
  FlatColourTable flatColours;
  const bool hasPalette = !c.palette.empty() || !c.hog.empty();
  if (hasPalette) {
    Palette palette;
    if (!ReadGamePalette(c.hog, c.palette, "palette.256", palette, errorFile, error, &pig, pigPath)) {
      ReportError(errorFile, error);
      return kExitFailure;
    }
    MakeFlatColourTable(palette, flatColours);
  }
  // Every model asked for is made before anything is written: data that
  // makes a broken model file is damaged, and gives no file at all.
  std::vector<bool> matched(c.patterns.size(), false);
  std::vector<GameModelOutput> made;
  bool broken = false;
  std::string needPalette;  // the models of flat polygons, without a palette
  for (const GameModel& m : models) {
    bool wanted = c.patterns.empty();
    for (size_t i = 0; i < c.patterns.size(); ++i)
      if (WildcardMatch(c.patterns[i], m.name + ".pof") || WildcardMatch(c.patterns[i], m.name))
        wanted = matched[i] = true;
    if (!wanted) continue;
    made.push_back(MakeGameModelOutput(data, m, pig, pigPath, hasPalette ? &flatColours : nullptr));
    if (made.back().error.empty()) continue;
    broken = true;
    if (made.back().flatPaletteIndices > 0)
      needPalette += (needPalette.empty() ? "" : ", ") + made.back().fileName;
    else
      ReportError(c.archive, GameModelText(m) + ": " + made.back().error);
  }
  if (!needPalette.empty()) {
    ReportError(c.archive, Format("%s (%s)", Translate(kFlatColoursNeedAPalette), needPalette));
    return kExitFailure;
  }
  if (broken) {
    ReportError(c.archive, _("no model written"));
    return kExitFailure;
  }
  int exitCode = kExitSuccess;
  for (size_t i = 0; i < c.patterns.size(); ++i) {
    if (matched[i]) continue;
    ReportError(c.archive, Format(_("no model matches %s"), Quoted(c.patterns[i])));
    exitCode = kExitFailure;
  }
  if (c.patterns.empty() && made.empty()) ReportError(c.archive, _("holds no model"));
  if (made.empty() || exitCode != kExitSuccess) return exitCode;
  OutputRun run;
  if (!BeginOutputRun(c.folder, c.force, run, error)) {
    ReportError(c.folder, error);
    return kExitFailure;
  }
  for (const GameModelOutput& m : made) {
    if (!StageOutputFile(run, "", m.fileName, m.bytes.data(), m.bytes.size(), error)) {
      ReportError(OutputPath(run, "", m.fileName), error);
      return kExitFailure;
    }
  }
  if (!FinishRun(run)) return kExitFailure;
  for (const GameModelOutput& m : made) {
    std::string path = OutputPath(run, "", m.fileName);
    PrintWritten(path);
    for (const std::string& w : m.warnings) ReportWarning(path, Shown(w));
    for (const std::string& w : m.unmapped) ReportWarning(path, Shown(w));
  }
  return kExitSuccess;
}

int RunExtract(const ExtractCommand& c) {
  InputFile file;
  PigFile pig;
  GameFileKind kind = kGameFileUnknown;
  if (!ReadCommandFile(c.archive, file, pig, kind)) return kExitFailure;
  std::string error;
  if (kind == kGameFileHog) {
    if (!c.pig.empty() || !c.ham.empty() || !c.hxm.empty() || !c.palette.empty() || !c.hog.empty())
      WrongFile(c.archive, _("a HOG archive's entries need no --pig, --ham, --hxm, --palette or --hog"));
    return ExtractHogEntries(c, file);
  }
  if (kind == kGameFileBitmapPig || kind == kGameFileUnknown) {
    GameData none;
    ReadGameDataFile(file, none, error);
    ReportError(c.archive, error);
    return kExitFailure;
  }
  return ExtractGameModels(c, file, kind, pig);
}

// ---- textures ----

struct TexturesCommand {
  std::string pig;
  std::string palette;
  std::vector<std::string> names;
  std::string model;  // --for
  std::string ham;    // the models --for names, with the overlays of --hxm
  std::vector<std::string> hxm;
  std::string folder = ".";
  bool force = false;
};

void AddOnce(std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameNameIgnoringCase(n, name)) return;
  names.push_back(name);
}

int RunTextures(const TexturesCommand& c) {
  if (c.names.empty() == c.model.empty())
    throw CLI::ValidationError("textures", _("name the bitmaps, or give a model with --for, not both"));
  InputFile pigFile, paletteFile;
  PigFile pig;
  Palette palette;
  std::string error;
  if (!ReadInputFile(c.pig, pigFile, error) || !ReadPig(pigFile.Data(), pigFile.Size(), pig, error)) {
    ReportError(c.pig, error);
    return kExitFailure;
  }
  if (!ReadInputFile(c.palette, paletteFile, error) ||
      !ReadPalette(paletteFile.Data(), paletteFile.Size(), palette, error)) {
    ReportError(c.palette, error);
    return kExitFailure;
  }
  // The models of --ham, or of a PIG that holds models.
  ModelsOfGameData game;
  std::string errorFile;
  if (!ReadModelsOfGameData(c.ham, c.hxm, c.pig, pigFile, pig, game, errorFile, error)) {
    ReportError(errorFile, error);
    return kExitFailure;
  }
  std::vector<std::string> names;
  std::string modelShown = c.model;  // for the line of missing names
  if (const GameModel* gameModel = c.model.empty() ? nullptr : FindGameModel(game.models, c.model)) {
    // Only its texture names are wanted, but a model is made whole.
    FlatColourTable flatColours;
    const bool indices = FlatColoursArePaletteIndices(game.data.layout);
    if (indices) MakeFlatColourTable(palette, flatColours);
    GameModelOutput made = MakeGameModelOutput(game.data, *gameModel, pig, c.pig, indices ? &flatColours : nullptr);
    if (!made.error.empty()) {
      ReportError(game.path, GameModelText(*gameModel) + ": " + made.error);
      return kExitFailure;
    }
    for (const std::string& n : made.textures) AddOnce(names, n);
    modelShown = made.fileName;
  } else if (!c.model.empty()) {
    InputFile model;
    std::vector<std::string> found;
    if (!ReadInputFile(c.model, model, error)) {
      // A model name where no game data was given: say where the game
      // keeps its models.
      if (!game.has && pig.layout == kPigDescent2)
        error = Format(_("%s; the models of Descent 2 are in its HAM: give that with --ham (DESCENT2.HAM; the demo's "
                         "D2DEMO.HAM)"),
                       error);
      else if (!game.has && pig.layout == kPigDescent1Shareware)
        error = Format(_("%s; the shareware's models are .pof entries of its HOG: poftool extract DESCENT.HOG writes "
                         "them"),
                       error);
      ReportError(c.model, error);
      return kExitFailure;
    }
    if (!ReadModelTextureNames(model.Data(), model.Size(), found, error)) {
      ReportError(c.model, error);
      return kExitFailure;
    }
    for (const std::string& n : found) AddOnce(names, n);
  } else {
    for (const std::string& n : c.names) AddOnce(names, n);
  }
  OutputRun run;
  if (!BeginOutputRun(c.folder, c.force, run, error)) {
    ReportError(c.folder, error);
    return kExitFailure;
  }
  TextureSource source;
  source.pigData = pigFile.Data();
  source.pigSize = pigFile.Size();
  source.pig = &pig;
  source.palette = &palette;
  source.macintosh = game.macintosh;
  int exitCode = kExitSuccess;
  std::string missing;
  std::vector<std::string> written;
  for (const std::string& name : names) {
    PigTexture texture = FindPigTexture(pig, name);
    if (texture.frames.empty()) {
      if (!c.model.empty()) {
        missing += (missing.empty() ? "" : " ") + Shown(name);
      } else {
        ReportError(c.pig, Format(_("no bitmap %s"), Quoted(name)));
        exitCode = kExitFailure;
      }
      continue;
    }
    std::vector<FileProblem> problems;
    if (!WriteTextureFiles(source, name, texture, run, "", written, problems)) exitCode = kExitFailure;
    for (const FileProblem& p : problems) ReportError(p.file, p.what);
  }
  // A damaged bitmap or a name the PIG lacks fails the run: none is written.
  if (exitCode != kExitSuccess || !FinishRun(run)) return kExitFailure;
  for (const std::string& w : written) PrintWritten(w);
  // For a model these are not failures: the plug-in shows its placeholder.
  if (!missing.empty())
    ReportError(modelShown, Format(_("not in %s, so the plug-in shows its placeholder for: %s"), c.pig, missing));
  return kExitSuccess;
}

// ---- prepare ----

struct PrepareCommand {
  std::string model;
  PrepareOptions options;
  std::string folder;
  bool all = false;
};

// A prepared model's lines; of a run that failed, only its problems.
void ReportPrepared(const PreparedModel& m, const std::string& pigPath, bool runSucceeded) {
  if (!runSucceeded) {
    for (const FileProblem& p : m.problems) ReportError(Shown(p.file), Shown(p.what));
    return;
  }
  for (const std::string& w : m.written) PrintWritten(w);
  if (!m.missingTextures.empty()) {
    std::string names;
    for (const std::string& n : m.missingTextures) names += (names.empty() ? "" : " ") + n;
    ReportError(Shown(m.name),
                Shown(Format(_("not in %s, so the plug-in shows its placeholder for: %s"), pigPath, names)));
  }
  ReportWarningsAndProblems(m);
}

int RunPrepare(const PrepareCommand& c) {
  if (c.all == !c.model.empty())
    throw CLI::ValidationError("prepare", _("name one MODEL, or give --all for every model of the HOG"));
  std::string errorFile, error;
  if (c.all) {
    std::vector<PreparedModel> models;
    const std::string folder = c.folder.empty() ? "." : c.folder;
    bool ok = PrepareAllModels(c.options, folder, models, errorFile, error);
    size_t failed = 0;
    for (const PreparedModel& m : models) {
      ReportPrepared(m, c.options.pigPath, ok);
      if (!m.problems.empty()) ++failed;
    }
    if (!ok && failed == 0) ReportError(errorFile, error);
    if (failed > 0)
      // TRANSLATORS: the form is that of the second number, all the models.
      ReportError(folder,
                  Format(TranslatePlural("%d of %d models cannot be prepared, so none is written",
                                         "%d of %d models cannot be prepared, so none is written", models.size()),
                         failed, models.size()));
    if (ok && models.empty()) ReportError(c.options.hogPath, _("holds no model (.pof)"));
    return ok ? kExitSuccess : kExitFailure;
  }
  std::string folder = c.folder.empty() ? ModelFolderName(NameOfPath(c.model)) : c.folder;
  PreparedModel m;
  bool ok = PrepareModel(c.options, c.model, folder, m, errorFile, error);
  ReportPrepared(m, c.options.pigPath, ok);
  return ok ? kExitSuccess : kExitFailure;
}

}  // namespace

void AddGameDataOptions(CLI::App& command, std::string& ham, std::vector<std::string>& hxm, const std::string& what) {
  CLI::Option* hamOption = command.add_option("--ham", ham, Format(_("the game's .ham file (%s)"), what));
  command
      .add_option(
          "--hxm", hxm,
          _("an add-on HAM (D2X.HAM) or a mission's .hxm file over the HAM; more go over it in the order given"))
      ->needs(hamOption);
}

void AddListCommand(CLI::App& command, int& exitCode) {
  auto list = std::make_shared<ListCommand>();
  command.add_option("ARCHIVE", list->archive, _("a .hog or .pig file, or game data: a .ham or .hxm file"))->required();
  AddGameDataOptions(command, list->ham, list->hxm, _("the base of an add-on HAM or HXM, which names its models"));
  AllowOverlaysOfArchive(command);
  command.add_flag("--bitmaps", list->bitmaps,
                   _("a PIG's bitmaps, also of a registered Descent 1 PIG that holds models"));
  command.footer(
      _("Game data (a HAM, add-on HAM, HXM or registered Descent 1 PIG) lists its models, one a line: number, file "
        "name, submodels, textures, bytes of bytecode, and what uses it.\n"
        "Examples:\n  poftool list descent.hog\n  poftool list descent2.ham\n"
        "  poftool list mission.hxm --ham descent2.ham"));
  command.callback([list, &exitCode] { exitCode = RunList(*list); });
}

void AddExtractCommand(CLI::App& command, int& exitCode) {
  auto extract = std::make_shared<ExtractCommand>();
  command
      .add_option("ARCHIVE", extract->archive, _("the .hog file, or game data: a .ham, .hxm or registered .pig file"))
      ->required();
  command.add_option(
      "NAME", extract->patterns,
      _("entry or model names or wildcard patterns (* and ?), in any case; every one when none is given"));
  command.add_option("--pig", extract->pig, _("the PIG whose bitmaps name a HAM's or HXM's textures (GROUPA.PIG)"));
  AddGameDataOptions(command, extract->ham, extract->hxm, _("the base of an add-on HAM or HXM"));
  AllowOverlaysOfArchive(command);
  CLI::Option* palette = command.add_option(
      "--palette", extract->palette,
      _("the game's palette (.256), which gives a registered Descent 1 PIG's models their flat colours"));
  command.add_option("--hog", extract->hog, _("the game's .hog, whose palette.256 does the same"))->excludes(palette);
  command.add_option("-o,--output", extract->folder, _("the folder to write into (made when missing)"))
      ->capture_default_str();
  command.add_flag("--force", extract->force, _("replace files that exist"));
  command.footer(
      _("Game data gives its models as .pof files (robot07.pof, pship.pof ...: poftool list shows them).\n"
        "Examples:\n  poftool extract descent.hog robot01.pof \"*.256\" -o extracted\n"
        "  poftool extract descent2.ham --pig groupa.pig -o models\n"
        "  poftool extract descent2.ham --pig groupa.pig --hxm level01.hxm -o models\n"
        "  poftool extract descent.pig \"robot*\" --hog descent.hog -o models\n"
        "A registered Descent 1 PIG's flat polygons hold palette indices: a model with any needs the palette "
        "(--palette, or --hog for its palette.256)."));
  command.callback([extract, &exitCode] { exitCode = RunExtract(*extract); });
}

void AddTexturesCommand(CLI::App& command, int& exitCode) {
  auto textures = std::make_shared<TexturesCommand>();
  command.add_option("PIG", textures->pig, _("the .pig file"))->required();
  command.add_option("NAME", textures->names, _("bitmap names, in any case"));
  command.add_option("--for", textures->model,
                     _("every texture of this model (.pof) file, or model of the game data, instead of NAMEs"));
  AddGameDataOptions(command, textures->ham, textures->hxm, _("the models of Descent 2 that --for names"));
  command.add_option("--palette", textures->palette, _("the palette (.256) file, e.g. palette.256 of the HOG"))
      ->required();
  command.add_option("-o,--output", textures->folder, _("the folder to write into (made when missing)"))
      ->capture_default_str();
  command.add_flag("--force", textures->force, _("replace files that exist"));
  command.footer(
      _("Examples:\n  poftool textures descent.pig --palette palette.256 rbot012 eye02\n"
        "  poftool textures descent.pig --palette palette.256 --for robot37.pof -o robot37\n"
        "  poftool textures groupa.pig --palette groupa.256 --ham descent2.ham --for robot07 -o robot07"));
  command.callback([textures, &exitCode] { exitCode = RunTextures(*textures); });
}

void AddPrepareCommand(CLI::App& command, int& exitCode) {
  auto prepare = std::make_shared<PrepareCommand>();
  command.add_option("MODEL", prepare->model,
                     _("a model of the game data or an entry of the HOG (\"robot01\" or \"robot01.pof\", in any "
                       "case), or a .pof file"));
  command.add_option("--hog", prepare->options.hogPath, _("the game's .hog archive (models and palette)"));
  command
      .add_option("--pig", prepare->options.pigPath,
                  _("the game's .pig file (textures; a registered Descent 1 PIG also holds the models)"))
      ->required();
  AddGameDataOptions(command, prepare->options.hamPath, prepare->options.hxmPaths, _("the models of Descent 2"));
  command.add_option("--palette", prepare->options.palettePath,
                     _("a palette (.256) file; default: palette.256 (Descent 1) or groupa.256 (Descent 2) of the HOG"));
  command.add_option("-o,--output", prepare->folder,
                     _("the model's folder (default: the model's name); with --all the folder of the models' "
                       "folders (default: the current folder)"));
  command.add_flag("--all", prepare->all, _("every model of the game data or HOG, each into a folder named after it"));
  command.add_flag("--force", prepare->options.force, _("replace files that exist"));
  command.footer(
      _("Examples:\n  poftool prepare robot01 --hog descent.hog --pig descent.pig\n"
        "  poftool prepare --all --hog descent.hog --pig descent.pig -o models\n"
        "  poftool prepare robot07 --hog descent2.hog --pig groupa.pig --ham descent2.ham"));
  command.callback([prepare, &exitCode] { exitCode = RunPrepare(*prepare); });
}
