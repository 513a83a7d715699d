// Writing one output of several files (a .gltf with its .bin and images,
// an .obj with its .mtl and images, a gallery's pictures and page).
#pragma once

#include <string>
#include <vector>

#include "poftool/export/named_bytes.h"
#include "poftool/output_files.h"

// Writes all of `files` into the folder as one OutputRun, or none of them:
// every name is checked first, an existing file is refused unless the
// folder has --force or it holds exactly the bytes to be written (it then
// stays as it is), and a failure part way leaves nothing of this call's.
// `failedPath` names the file that failed.
bool WriteOutputFiles(const OutputFolder& folder, const std::vector<NamedBytes>& files, std::string& failedPath,
                      std::string& error);
