// From the game's archives to a model folder the plug-in imports from: the
// model file and, beside it, a bitmap for every texture name it has that
// the PIG holds, named so that the plug-in's search "NAME*.bmp" finds it.
// Used by `poftool prepare` and by every command that imports real models.
//
// The models come from the game data when there is some
// (poftool/game_data_files.h): a HAM given with --ham (and the add-on HAM
// and HXM files given with --hxm over it), or else a PIG that holds models
// (a registered Descent 1 PIG); otherwise from the HOG's .pof entries. The
// HOG gives the palette in every case (unless --palette gives one).
#pragma once

#include <string>
#include <vector>

#include "poftool/output_files.h"
#include "poftool/report.h"

struct PrepareOptions {
  std::string hogPath;  // needed unless the palette is given and the model is a .pof file or game data's
  std::string pigPath;
  std::string hamPath;                // the models of Descent 2
  std::vector<std::string> hxmPaths;  // add-on HAM and HXM files over the HAM, in order
  std::string palettePath;  // empty: from the HOG (palette.256 for Descent 1, groupa.256 for Descent 2)
  bool force = false;       // replace files that exist
};

struct PreparedModel {
  std::string name;                  // the model as named in the HOG or the game data (or the .pof file's name)
  std::string source;                // PrepareAllModels: the file it came from (the HAM, a PIG that holds models, the HOG)
  std::string folder;                // where it was written
  std::string modelPath;             // folder + the model's file name: import this with `folder` as the current folder;
                                     // empty when the model file itself could not be written
  // PrepareAllModelsInto: where the folder and the model file lie while the
  // run is staged, for an import before the run is finished.
  std::string stagedFolder;
  std::string stagedModelPath;
  std::vector<std::string> written;  // files written (or, staged in a run not yet finished, to be written)
  std::vector<std::string> missingTextures;  // texture names the PIG does not hold
  std::vector<std::string> warnings;         // e.g. search-pattern clashes
  std::vector<FileProblem> problems;         // what could not be written; empty on success
};

// MODEL is a model of the game data, an entry of the HOG (its name, with
// or without ".pof", in any case) or a .pof file, the first of these that
// has it.
// Writes it and its textures into `folder`, which is made when missing,
// as one OutputRun: a file that holds the bytes to be written already
// stays, one that holds others is replaced only with `force`. False when
// anything could not be read or written (a damaged bitmap of the PIG too):
// `errorFile` and `error` then tell the first problem and `out.problems`
// every one, and nothing is written.
bool PrepareModel(const PrepareOptions& options, const std::string& model, const std::string& folder,
                  PreparedModel& out, std::string& errorFile, std::string& error);

// Every model of the game data (or, without any, every .pof entry of the
// HOG), each into its own subfolder of `folder`, named after the model
// without ".pof". `out` gets one entry per model, in the data's or the
// archive's order, with its problems. All of them are written as one
// OutputRun, or none: false when anything failed, and then nothing is
// written (`errorFile` and `error` tell the first problem). Game data with
// a model that makes no sound model file counts as damaged: then `out`
// stays empty.
bool PrepareAllModels(const PrepareOptions& options, const std::string& folder, std::vector<PreparedModel>& out,
                      std::string& errorFile, std::string& error);

// The same, staged in `subfolder` of a run the caller finishes or abandons
// (the gallery imports the models from where they are staged first).
bool PrepareAllModelsInto(const PrepareOptions& options, OutputRun& run, const std::string& subfolder,
                          std::vector<PreparedModel>& out, std::string& errorFile, std::string& error);

// The model's warnings and problems on stderr, with the control characters
// of names from the archive shown as '?'.
void ReportWarningsAndProblems(const PreparedModel& m);

// The name of the folder a model gets from PrepareAllModels: its name
// without ".pof".
std::string ModelFolderName(const std::string& modelName);
