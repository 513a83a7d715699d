#include "testing/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "dll/common/memory.h"
#include "dll/plugin/exports.h"
#include "dll/records/import_lists.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/name_match.h"

namespace fs = std::filesystem;

namespace {

// The system's temporary folder, or the run's own scratch folder when its
// CTest entry names one (files that the run itself cannot remove, such as
// those left without permissions, go with that folder at the run's end).
fs::path TemporaryFolder() {
  std::string scratch = RunSetting("POFIMPORT_SCRATCH");
  if (scratch.empty()) return fs::temp_directory_path();
#if defined(_WIN32)
  if (scratch[0] == '/') scratch = "Z:" + scratch;  // wine's drive for the Unix root
#endif
  return fs::path(scratch);
}

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  fs::path base = TemporaryFolder();
  std::error_code ec;
  fs::create_directories(base, ec);
  // A name already taken is tried again; a folder that cannot be made at
  // all ends the test program rather than the search.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / ("pofimport-test-" + std::to_string(rd()));
    if (fs::create_directory(p, ec)) {
      path_ = p.generic_string();
      return;
    }
  }
  std::fprintf(stderr, "cannot make a temporary folder in %s\n", base.generic_string().c_str());
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

CurrentDirScope::CurrentDirScope(const std::string& dir) {
  // The host's calls, whose paths are UTF-8 on every target.
  CurrentDir(previous_);
  SetCurrentDir(dir.c_str());
}
CurrentDirScope::~CurrentDirScope() { SetCurrentDir(previous_.c_str()); }

LogWindow::LogWindow() : window_(CreateMessageWindow(&LogWindow::Handle, this)) {}
LogWindow::~LogWindow() { DestroyMessageWindow(window_); }

intptr_t LogWindow::Handle(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  LogWindow* self = static_cast<LogWindow*>(context);
  if (message == kMessageChar) {
    self->text_ += static_cast<char>(wParam);
    self->lParams_.push_back(lParam);
  }
  return 1;
}

std::vector<std::string> LogWindow::Lines() const {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text_) {
    current += c;
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

PluginApi LinkedPlugin() {
  PluginApi api;
  api.GetType = &GetType;
  api.GetInfo = &GetInfo;
  api.ReturnLabel = &ReturnLabel;
  api.InitWindow = &InitWindow;
  api.ReturnData = &ReturnData;
  api.ExecFunction = &ExecFunction;
  return api;
}

ImportOutcome ImportBytes(const Bytes& bytes, const HostOptions& options) {
  TempDir dir;
  dir.Write("model.pof", bytes);
  return RunHostImport(LinkedPlugin(), dir.File("model.pof").c_str(), options);
}

// As at the start of an import: no allocation failure left over from before.
ImportListsScope::ImportListsScope() {
  ClearAllocationFailure();
  CreateImportLists();
}
ImportListsScope::~ImportListsScope() { DestroyImportLists(); }

bool MakeDirectory(const std::string& path) {
  std::error_code ec;
  return fs::create_directory(path, ec);
}

bool ReadBytesFromFile(const std::string& path, Bytes& out) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::vector<std::string> SortedFolder(const std::string& path) {
  std::vector<std::string> names;
  ListFolder(path.c_str(), names);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Under wine the build folder's path is a Unix one, which the Windows
// loader does not take; the built files lie beside the test program.
std::string BesideTestProgram(const std::string& file) {
#if defined(_WIN32)
  char program[1024];
  if (ProgramFilePath(program, sizeof program)) {
    std::string path = program;
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) return path.substr(0, slash + 1) + file;
  }
#endif
  return std::string(POFIMPORT_BINARY_DIR) + "/" + file;
}

}  // namespace

std::string BuiltPluginPath() {
#if defined(_WIN32)
  return BesideTestProgram("pofimport.dll");
#else
  return BesideTestProgram("pofimport.so");
#endif
}

std::string BuiltProgramPath(const std::string& name) {
#if defined(_WIN32)
  return BesideTestProgram(name + ".exe");
#else
  return BesideTestProgram(name);
#endif
}

const PluginApi& BuiltModule(std::string* error) {
  static std::string loadError;
  static PluginApi api = [] {
    PluginApi loaded;
    LoadPlugin(BuiltPluginPath().c_str(), loaded, loadError);
    return loaded;
  }();
  if (error) *error = loadError;
  return api;
}

std::string SharedDataFile(const std::string& name) {
  std::string path = std::string(POFIMPORT_SOURCE_DIR) + "/../shared/data/" + name;
  if (PathExists(path.c_str())) return path;
  // A checkout elsewhere (a second worktree) names the folder.
  const std::string folder = RunSetting("POFIMPORT_SHARED_DATA");
  const std::string named = folder.empty() ? "" : folder + "/" + name;
  if (!named.empty() && PathExists(named.c_str())) return named;
#if defined(_WIN32)
  if (PathExists(("Z:" + path).c_str())) return "Z:" + path;  // wine's drive for the Unix root
  if (!named.empty() && PathExists(("Z:" + named).c_str())) return "Z:" + named;
#endif
  return "";
}

bool SharewareModelFiles(std::vector<SampleFile>& models, std::string& error) {
  models.clear();
  const std::string path = SharedDataFile("descent1-shareware.hog");
  Bytes hog;
  if (path.empty()) {
    error = "no descent1-shareware.hog beside the project";
    return false;
  }
  if (!ReadBytesFromFile(path, hog)) {
    error = path + ": cannot be read";
    return false;
  }
  std::vector<HogEntry> entries;
  if (!ReadHog(hog.data(), static_cast<uint32_t>(hog.size()), entries, error)) return false;
  for (const HogEntry& e : entries)
    if (e.name.size() > 4 && SameNameIgnoringCase(e.name.substr(e.name.size() - 4), ".pof"))
      models.push_back({e.name, Bytes(hog.begin() + e.offset, hog.begin() + e.offset + e.size)});
  return true;
}

std::string RunSetting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
