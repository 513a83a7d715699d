// Everything poftool writes goes into one output folder, under plain file
// names only. Each file is written in full under a temporary name in that
// folder and then moved into place: nothing lands outside the folder, an
// interrupted run leaves no half-written file under a final name, and an
// existing file is replaced only when the user asked for it (--force).
//
// A command writes its whole output through one OutputRun, all of it or
// none: see there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A name that means one file in one folder on every system: not empty, no
// folder separators or drive colon, no characters that Windows refuses, no
// trailing dot or space, and none of the device names (CON, NUL.txt, COM1 ...).
// `why` says what is wrong with a refused name.
bool IsPlainFileName(const std::string& name, std::string& why);

struct OutputFolder {
  std::string path;
  bool force = false;  // replace files that exist
};

// False, with `error` saying why, when `path` ("" for the current folder)
// exists and is not a folder, so that nothing can be written into it.
bool CheckOutputFolder(const std::string& path, std::string& error);

// Creates the folder (and its parents) when it is missing.
bool OpenOutputFolder(const std::string& path, bool force, OutputFolder& out, std::string& error);

// Writes `size` bytes as `name` in the folder. On failure nothing is left
// behind and `error` says what went wrong.
bool WriteOutputFile(const OutputFolder& folder, const std::string& name, const void* data, size_t size,
                     std::string& error);

// One run of a command, whose files land all together or not at all. Each
// file is staged under its final name in a hidden folder of the run's own
// (".poftool-PID-N") inside the output folder, so that the files can be
// read where they are staged (the gallery imports its prepared models from
// there) and moved into place in the same file system. Only when the whole
// run has succeeded does FinishOutputRun check every final name and move
// the files there:
// - a file that holds exactly the bytes to be written already is left as
//   it is, so that the same run again succeeds and changes nothing;
// - one that holds anything else is refused unless `force`, and then
//   nothing at all is moved.
// A run that ends unfinished (it failed, or an exception ended it) removes
// its staged files, its staging folder and every folder it made for the
// output, and so leaves the output folder as it found it.
//
// A process killed midway cannot clean up: it may leave its staging folder
// behind (hidden, never holding a final name's file), and when killed while
// moving into place, some of its files under their final names, each of
// them whole (every move is a rename within one file system). Running the
// command again then completes the output. The files move in the order
// they were staged, so a command stages last the file that names the
// others (a model after its textures, a gallery's page after its pictures).
struct OutputRun {
  OutputRun() = default;
  ~OutputRun();  // abandons the run unless it was finished
  OutputRun(const OutputRun&) = delete;
  OutputRun& operator=(const OutputRun&) = delete;

  std::string folder;  // the output folder ("." for the current one)
  bool force = false;  // replace files that hold other bytes

  // What the run has made so far (output_files.cpp).
  struct StagedFile {
    std::string subfolder;  // "" or plain names joined by '/'
    std::string name;
    bool exists = false;   // something was at the final path when it was staged
    bool inPlace = false;  // that was a file of exactly these bytes
  };
  std::string staging;                     // "" until the first file is staged
  std::vector<std::string> madeFolders;    // outside staging, in the order made
  std::vector<std::string> stagedFolders;  // subfolders of staging, in the order made
  std::vector<StagedFile> files;
  bool finished = false;
};

// False, with `error`, when `folder` ("" for the current one) exists and is
// not a folder. Nothing is made until the first file is staged.
bool BeginOutputRun(const std::string& folder, bool force, OutputRun& run, std::string& error);

// Stages `size` bytes as `name` in `subfolder` ("" for the output folder
// itself, or plain names joined by '/', as "models/robot01") of the
// output. False, with `error`, when a name is refused, the same name
// (in any case) comes twice, or the file cannot be written.
bool StageOutputFile(OutputRun& run, const std::string& subfolder, const std::string& name, const void* data,
                     size_t size, std::string& error);

// Where a file of the output ends up, and where it lies while staged
// (with `name` "": the subfolder itself).
std::string OutputPath(const OutputRun& run, const std::string& subfolder, const std::string& name);
std::string StagedPath(const OutputRun& run, const std::string& subfolder, const std::string& name);

// Moves every staged file into place (see OutputRun), making the output
// folder and its subfolders where they are missing, also when no file was
// staged. False, with `failedPath` (a final path) and `error`, when a file
// is refused or cannot be moved; the run is then abandoned, and files that
// --force replaced before the failure stay replaced.
bool FinishOutputRun(OutputRun& run, std::string& failedPath, std::string& error);

// Removes everything the run made (OutputRun); it cannot be finished after.
void AbandonOutputRun(OutputRun& run);
