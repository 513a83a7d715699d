// Stand-in for the Windows services on Linux, as far as the plug-in calls
// them: windows and message boxes are those of the stand-in system
// (standin/), and the wildcard search matches names without regard to
// case, as Windows does.
#include "dll/platform/platform.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dll/common/wildcard.h"
#include "standin/standin_system.h"

namespace {

void CopyCut(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text ? text : "");
}

}  // namespace

struct DirSearch {
  std::vector<std::string> names;
  size_t next;
};

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t answer = 0;
  return StandInSendMessage(window, message, wParam, lParam, answer) ? answer : 0;
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  StandInShowBox(owner, text, caption, flags);
}

int FormatTextV(char* out, int capacity, const char* format, va_list args) {
  if (capacity <= 0) return -1;
  int n = std::vsnprintf(out, static_cast<size_t>(capacity), format, args);
  if (n < 0) {
    out[0] = 0;
    return -1;
  }
  return n >= capacity ? -1 : n;
}

int FormatText(char* out, int capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatTextV(out, capacity, format, args);
  va_end(args);
  return n;
}

DirSearch* DirSearchStart(const char* pattern, char* name) {
  DIR* dir = opendir(".");
  if (!dir) return nullptr;
  DirSearch* search = new DirSearch();
  search->next = 0;
  while (dirent* entry = readdir(dir)) {
    if (WildcardMatches(pattern, std::strlen(pattern), entry->d_name, std::strlen(entry->d_name)) &&
        std::strlen(entry->d_name) < static_cast<size_t>(kDirEntryNameCapacity))
      search->names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir's order depends on the file system; the frames of an animated
  // texture follow this order, so it is made stable.
  std::sort(search->names.begin(), search->names.end());
  if (!DirSearchNext(search, name)) {
    delete search;
    return nullptr;
  }
  return search;
}

bool DirSearchNext(DirSearch* search, char* name) {
  if (!search || search->next >= search->names.size()) return false;
  CopyCut(name, kDirEntryNameCapacity, search->names[search->next++].c_str());
  return true;
}

void DirSearchClose(DirSearch* search) { delete search; }

ModuleHandle PluginModuleHandle() { return nullptr; }
