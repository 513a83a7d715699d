#include "poftool/paths.h"

#include "poftool/archive/name_match.h"

namespace {

#if defined(_WIN32)
const bool kWindowsPaths = true;
const char kSeparator = '\\';
#else
const bool kWindowsPaths = false;
const char kSeparator = '/';
#endif

// Windows' paths end a folder at '/', at a backslash and at a drive's ':'; others at '/'.
bool IsPathSeparator(char c) { return c == '/' || (kWindowsPaths && (c == '\\' || c == ':')); }

// Where the name part of the path begins: after its last separator.
size_t NameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return i;
  return 0;
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
  size_t start = NameStart(path);
  if (start == 0) return "";
  size_t keep = start - 1;
  if (keep == 0 || (kWindowsPaths && (path[keep] == ':' || path[keep - 1] == ':'))) ++keep;
  return path.substr(0, keep);
}

std::string NameOfPath(const std::string& path) { return path.substr(NameStart(path)); }

void SplitOutputPath(const std::string& path, std::string& folder, std::string& name) {
  folder = FolderOfPath(path);
  if (folder.empty()) folder = ".";
  name = NameOfPath(path);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + kSeparator + name;
}

std::string LowerExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return "";
  return LowerCase(name.substr(dot + 1));
}

std::string StemOfName(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
