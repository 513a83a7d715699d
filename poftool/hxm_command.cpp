// hxm: model files into a mission's HXM over the game's HAM
// (poftool/archive/hxm_writer.h).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "poftool/archive/game_data.h"
#include "poftool/archive/hxm_writer.h"
#include "poftool/archive/pig.h"
#include "poftool/archive/pof_file.h"
#include "poftool/build/engine_rules.h"
#include "poftool/commands.h"
#include "poftool/game_data_files.h"
#include "poftool/i18n/console.h"
#include "poftool/i18n/messages.h"
#include "poftool/input_files.h"
#include "poftool/output_files.h"
#include "poftool/paths.h"
#include "poftool/report.h"

namespace {

// The values of the command's options, filled by CLI11 while it parses and read by RunHxm
// afterwards.
struct HxmCommand {
  std::string output;
  std::string ham;
  std::vector<std::string> overlays;  // add-on HAM files the level plays over
  std::string pig;
  std::vector<std::string> replacements;  // MODEL=FILE.pof
  bool force = false;
};

// True when `path` holds exactly `bytes`: writing it again changes nothing.
bool HoldsAlready(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A file that cannot be read counts as not holding the bytes. Its error is dropped here, and
  // RunHxm goes on to the write, which reports its own.
  InputFile existing;
  std::string error;
  return ReadInputFile(path, existing, error) && existing.Size() == bytes.size() &&
         (bytes.empty() || std::memcmp(existing.Data(), bytes.data(), bytes.size()) == 0);
}

// Reads all inputs and builds the HXM in memory before it opens the output folder, so an input
// error or a refusal leaves the output file as it was. models and paths run in parallel: models[i]
// is read from paths[i], and the model numbers in refusal and notes index paths too.
int RunHxm(const HxmCommand& c) {
  std::vector<HxmModel> models;
  std::vector<std::string> paths;
  for (const std::string& r : c.replacements) {
    // The first '=' splits the argument, so the path may hold more of them: "12=a=b.pof" gives
    // model "12" and path "a=b.pof". An empty part on either side is refused.
    const size_t at = r.find('=');
    if (at == std::string::npos || at == 0 || at + 1 == r.size())
      throw CLI::ValidationError(Shown(r), _("give each model as MODEL=FILE.pof (robot07=myrobot.pof)"));
    models.push_back({r.substr(0, at), PofFile()});
    paths.push_back(r.substr(at + 1));
  }
  std::string error;
  InputFile pigFile;
  GameData base;
  std::string errorFile;
  // errorFile comes back with the file to blame, since the failure may lie in the HAM or in one of
  // the overlays.
  if (!ReadGameDataWithOverlays(c.ham, c.overlays, base, errorFile, error)) {
    ReportError(errorFile, error);
    return kExitFailure;
  }
  PigFile pig;
  if (!ReadInputFile(c.pig, pigFile, error) || !ReadPig(pigFile.Data(), pigFile.Size(), pig, error)) {
    ReportError(c.pig, error);
    return kExitFailure;
  }
  for (size_t i = 0; i < models.size(); ++i) {
    InputFile pof;
    if (!ReadInputFile(paths[i], pof, error) || !ReadPofFile(pof.Data(), pof.Size(), models[i].file, error)) {
      ReportError(paths[i], error);
      return kExitFailure;
    }
  }
  std::vector<uint8_t> bytes;
  std::vector<HxmLine> notes;
  HxmLine refusal;
  if (!WriteHxm(base, pig, models, CheckEngineLimits, bytes, notes, refusal)) {
    // The PIG is blamed first, then the model's own file, and the HAM when the refusal names no
    // model (a negative number). A refusal.model of 1 names the file of the second MODEL=FILE.
    ReportError(refusal.pig          ? c.pig
                : refusal.model >= 0 ? paths[static_cast<size_t>(refusal.model)]
                                     : c.ham,
                Shown(refusal.what));
    return kExitFailure;
  }
  std::string folderPath, name;
  SplitOutputPath(c.output, folderPath, name);
  // Running the same command twice succeeds without --force, because an output with the same bytes
  // is left alone. With --force the comparison is skipped and the file is written again.
  if (!c.force && HoldsAlready(c.output, bytes)) {
    WriteLine(OutputStream::kOut, c.output);
  } else {
    OutputFolder folder;
    if (!OpenOutputFolder(folderPath, c.force, folder, error)) {
      ReportError(folderPath, error);
      return kExitFailure;
    }
    if (!WriteOutputFile(folder, name, bytes.data(), bytes.size(), error)) {
      ReportError(c.output, error);
      return kExitFailure;
    }
    WriteLine(OutputStream::kOut, c.output);
  }
  // Warnings come once the output is in place and do not change the exit code.
  for (const HxmLine& n : notes)
    ReportWarning(n.model >= 0 ? paths[static_cast<size_t>(n.model)] : c.ham, Shown(n.what));
  return kExitSuccess;
}

}  // namespace

void AddHxmCommand(CLI::App& command, int& exitCode) {
  // Shared ownership keeps the values alive after this function returns: CLI11 writes into them at
  // parsing, and the callback's copy of the pointer holds them until then.
  auto hxm = std::make_shared<HxmCommand>();
  command
      .add_option("MODEL=FILE", hxm->replacements,
                  _("a model of the HAM (its number, or its name as poftool list gives it: robot07 or robot07.pof) "
                    "and the .pof file that replaces it"))
      ->required();
  command.add_option("-o,--output", hxm->output, _("OUT.hxm, the file to write"))->required();
  command.add_option("--ham", hxm->ham, _("the game's .ham file the HXM goes over (DESCENT2.HAM)"))->required();
  command.add_option("--hxm", hxm->overlays,
                     _("an add-on HAM the level plays over (Vertigo's D2X.HAM, a mission's own HAM), whose robots, "
                       "models and slots count as the base's; more go over it in the order given"));
  command.add_option("--pig", hxm->pig, _("the game's PIG, whose bitmaps the models' textures name (GROUPA.PIG)"))
      ->required();
  command.add_flag("--force", hxm->force, _("replace the output file when it exists"));
  command.footer(
      _("The game reads LEVEL.HXM beside a mission's level LEVEL.RL2: name the file after the level.\n"
        "Examples:\n  poftool hxm -o level01.hxm --ham descent2.ham --pig groupa.pig robot07=myrobot.pof "
        "12=other.pof\n"
        "  poftool hxm -o level01.hxm --ham descent2.ham --hxm d2x.ham --pig groupa.pig robot66=myrobot.pof"));
  // exitCode is captured by reference, so the caller's variable must outlive the parsing. It stays
  // unchanged when RunHxm throws a ValidationError.
  command.callback([hxm, &exitCode] { exitCode = RunHxm(*hxm); });
}
