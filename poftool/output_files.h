// Everything poftool writes goes into one output folder, under plain file
// names only. Each file is written in full under a temporary name in that
// folder and then moved into place: nothing lands outside the folder, an
// interrupted run leaves no half-written file under a final name, and an
// existing file is replaced only when the user asked for it (--force).
#pragma once

#include <cstddef>
#include <string>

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
