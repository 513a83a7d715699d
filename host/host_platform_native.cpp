// What a host and the tests need, on the stand-in system of standin/:
// windows and boxes are the stand-in's, libraries are loaded with dlopen.
#include "host/host_platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "standin/standin_system.h"

namespace {

std::vector<MessageBoxReport>& Reports() {
  static std::vector<MessageBoxReport> reports;
  return reports;
}

// The stand-in records every box; what capture reports is what it recorded
// since capture began, in the form a box on Windows is read back in.
void CatchUpReports() {
  std::vector<MessageBoxReport>& reports = Reports();
  for (int i = static_cast<int>(reports.size()); i < StandInBoxCount(); ++i) {
    const StandInBox* box = StandInBoxAt(i);
    MessageBoxReport report = {};
    std::snprintf(report.text, sizeof report.text, "%s", box->text);
    std::snprintf(report.shownText, sizeof report.shownText, "%s", box->text);
    std::snprintf(report.caption, sizeof report.caption, "%s", box->caption);
    report.hasOwner = box->hasOwner;
    report.okButtonOnly = (box->flags & 0x0F) == 0;
    report.hasIcon = (box->flags & 0xF0) != 0;
    reports.push_back(report);
  }
}

}  // namespace

WindowHandle CreateMessageWindow(WindowMessageHandler handler, void* context) {
  return StandInCreateWindow(handler, context);
}

void DestroyMessageWindow(WindowHandle window) { StandInDestroyWindow(window); }

void BeginMessageBoxCapture() {
  StandInForgetBoxes();
  Reports().clear();
}

int CapturedMessageBoxCount() {
  CatchUpReports();
  return static_cast<int>(Reports().size());
}

const MessageBoxReport* CapturedMessageBox(int index) {
  if (index < 0 || index >= CapturedMessageBoxCount()) return nullptr;
  return &Reports()[static_cast<size_t>(index)];
}

void EndMessageBoxCapture() {
  StandInForgetBoxes();
  Reports().clear();
}

void* LoadPluginLibrary(const char* path) {
  // A bare name would send dlopen to the system's search path.
  std::string p = path;
  if (p.find('/') == std::string::npos) p = "./" + p;
#if defined(__SANITIZE_ADDRESS__)
  // The library keeps its texture buffers for as long as it is loaded; the
  // leak checker at exit tells them by the library's function names, which
  // it can read only while the library is still mapped.
  return dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#else
  return dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}
void* FindPluginFunction(void* library, const char* name) { return dlsym(library, name); }
void UnloadPluginLibrary(void* library) {
  if (library) dlclose(library);
}

bool SetCurrentDir(const char* path) { return chdir(path) == 0; }

bool CurrentDir(std::string& out) {
  std::vector<char> buffer(256);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
  out = buffer.data();
  return true;
}

bool FullPath(const char* path, std::string& out) {
  if (!path || !*path) return false;
  if (path[0] == '/') {
    out = path;
    return true;
  }
  std::string current;
  if (!CurrentDir(current)) return false;
  out = current == "/" ? "/" + std::string(path) : current + "/" + path;
  return true;
}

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

bool PathExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

bool IsFolder(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const char* path) {
  if (!path || !*path) return false;
  if (IsFolder(path)) return true;
  std::string p = path;
  size_t slash = p.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolder(p.substr(0, slash).c_str())) return false;
  return mkdir(path, 0777) == 0 || IsFolder(path);
}

FILE* CreateNewFile(const char* path) {
  // O_EXCL also refuses a link at `path`, dangling or not.
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

bool MoveFileIntoPlace(const char* from, const char* to, bool replace) {
  if (replace) return rename(from, to) == 0;
  // A hard link fails when `to` exists, so nothing is ever replaced by a race.
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

bool MakeNewFolder(const char* path) { return path && *path && mkdir(path, 0777) == 0; }

bool RemoveFile(const char* path) { return path && unlink(path) == 0; }

bool RemoveEmptyFolder(const char* path) { return path && rmdir(path) == 0; }

bool ListFolder(const char* path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(path);
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return true;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  return std::fopen(path, mode);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool SpellForPlugin(const char* path, std::string& ansi) {
  if (!path) return false;
  ansi = path;
  return true;
}

bool ShortPathForPlugin(const char*, std::string&) { return false; }

std::string AnsiToUtf8(const char* text) { return text ? text : ""; }

uint32_t SystemCodePage() { return 0; }
