// Stand-in for the Windows services on Linux: windows are handles with a
// message handler, message boxes are recorded instead of shown, and the
// wildcard search matches names without regard to case, as Windows does.
#include "platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct StandInWindow {
  WindowMessageHandler handler;
  void* context;
};

std::vector<StandInWindow*>& Windows() {
  static std::vector<StandInWindow*> windows;
  return windows;
}

StandInWindow* FindWindow(WindowHandle window) {
  for (StandInWindow* w : Windows())
    if (w == window) return w;
  return nullptr;
}

std::vector<MessageBoxReport>& MessageBoxes() {
  static std::vector<MessageBoxReport> boxes;
  return boxes;
}

void CopyCut(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text ? text : "");
}

// '*' stands for any run of characters, '?' for one; letters match either case.
bool WildcardMatch(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' ||
               std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

}  // namespace

struct DirSearch {
  std::vector<std::string> names;
  size_t next;
};

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  StandInWindow* w = FindWindow(window);
  if (!w) return 0;
  return w->handler(w->context, message, wParam, lParam);
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  MessageBoxReport report = {};
  CopyCut(report.text, sizeof report.text, text);
  CopyCut(report.caption, sizeof report.caption, caption ? caption : "Error");
  report.hasOwner = owner != nullptr;
  report.okButtonOnly = (flags & 0x0F) == 0;
  report.hasIcon = (flags & 0xF0) != 0;
  MessageBoxes().push_back(report);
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
    if (WildcardMatch(pattern, entry->d_name) && std::strlen(entry->d_name) < static_cast<size_t>(kDirEntryNameCapacity))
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

WindowHandle CreateMessageWindow(WindowMessageHandler handler, void* context) {
  StandInWindow* w = new StandInWindow{handler, context};
  Windows().push_back(w);
  return w;
}

void DestroyMessageWindow(WindowHandle window) {
  std::vector<StandInWindow*>& windows = Windows();
  auto it = std::find(windows.begin(), windows.end(), static_cast<StandInWindow*>(window));
  if (it == windows.end()) return;
  delete *it;
  windows.erase(it);
}

void BeginMessageBoxCapture() { MessageBoxes().clear(); }
int CapturedMessageBoxCount() { return static_cast<int>(MessageBoxes().size()); }
const MessageBoxReport* CapturedMessageBox(int index) {
  if (index < 0 || index >= CapturedMessageBoxCount()) return nullptr;
  return &MessageBoxes()[static_cast<size_t>(index)];
}
void EndMessageBoxCapture() { MessageBoxes().clear(); }

void* LoadPluginLibrary(const char* path) {
  // A bare name would send dlopen to the system's search path.
  std::string p = path;
  if (p.find('/') == std::string::npos) p = "./" + p;
  return dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* FindPluginFunction(void* library, const char* name) { return dlsym(library, name); }
void UnloadPluginLibrary(void* library) {
  if (library) dlclose(library);
}

bool SetCurrentDir(const char* path) { return chdir(path) == 0; }

bool ProgramFilePath(char* out, int capacity) {
  if (capacity <= 0) return false;
  ssize_t n = readlink("/proc/self/exe", out, static_cast<size_t>(capacity));
  if (n <= 0 || n >= capacity) {
    out[0] = 0;
    return false;
  }
  out[n] = 0;
  return true;
}
