#include "poftool/output_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/host_platform.h"
#include "poftool/archive/name_match.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/input_files.h"
#include "poftool/paths.h"

namespace {

std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Windows opens the device, not a file, for these names with any extension.
bool IsDeviceName(const std::string& name) {
  std::string base = Upper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  // Windows takes the superscript digits one, two and three of its Western
  // code page (bytes B9, B2, B3) for digits of these names too.
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
    unsigned char digit = static_cast<unsigned char>(base[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

int g_temporaryCount = 0;
int g_stagingCount = 0;

// The plain names of a subfolder ("models/robot01"); false when one is
// refused, with `why`.
bool SplitSubfolder(const std::string& subfolder, std::vector<std::string>& parts, std::string& why) {
  parts.clear();
  if (subfolder.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = subfolder.find('/', start);
    std::string part = subfolder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!IsPlainFileName(part, why)) return false;
    parts.push_back(part);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// `path` and its missing parents, each made in turn and added to `made`.
bool MakeFolders(const std::string& path, std::vector<std::string>& made) {
  if (IsFolder(path.c_str())) return true;
  if (PathExists(path.c_str())) return false;
  std::string parent = FolderOfPath(path);
  if (!parent.empty() && parent != path && !MakeFolders(parent, made)) return false;
  if (MakeNewFolder(path.c_str())) {
    made.push_back(path);
    return true;
  }
  return IsFolder(path.c_str());  // made by someone else meanwhile
}

std::string Below(const std::string& base, const std::string& subfolder) {
  std::string path = base;
  size_t start = 0;
  while (start < subfolder.size()) {
    size_t end = subfolder.find('/', start);
    if (end == std::string::npos) end = subfolder.size();
    path = JoinPath(path, subfolder.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

// A file that holds exactly these bytes.
bool HoldsTheseBytes(const std::string& path, const void* data, size_t size) {
  if (IsFolder(path.c_str())) return false;
  InputFile existing;
  std::string error;
  return ReadInputFile(path, existing, error) && existing.Size() == size &&
         (size == 0 || std::memcmp(existing.Data(), data, size) == 0);
}

// The staging folder, with the output folder (and its parents) made first
// where missing. Its name is new: a folder or link planted under it is
// never written into.
bool MakeStaging(OutputRun& run, std::string& error) {
  if (!run.staging.empty()) return true;
  if (!MakeFolders(run.folder, run.madeFolders)) {
    error = Format(_("cannot be written: its folder %s cannot be made"), run.folder);
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string staging =
        JoinPath(run.folder, ".poftool-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(++g_stagingCount));
    if (MakeNewFolder(staging.c_str())) {
      run.staging = staging;
      return true;
    }
    if (!PathExists(staging.c_str())) break;  // not a name taken: the folder refuses new entries
  }
  error = Format(_("cannot be written: its folder %s takes no new files"), run.folder);
  return false;
}

void RemoveStaged(OutputRun& run) {
  for (const OutputRun::StagedFile& f : run.files) RemoveFile(StagedPath(run, f.subfolder, f.name).c_str());
  for (size_t i = run.stagedFolders.size(); i > 0; --i)
    RemoveEmptyFolder(Below(run.staging, run.stagedFolders[i - 1]).c_str());
  if (!run.staging.empty()) RemoveEmptyFolder(run.staging.c_str());
  run.files.clear();
  run.stagedFolders.clear();
  run.staging.clear();
}

}  // namespace

bool IsPlainFileName(const std::string& name, std::string& why) {
  if (name.empty()) {
    // TRANSLATORS: why a name is refused, after "refused as a file name: it".
    why = _("an empty name");
    return false;
  }
  if (name == "." || name == "..") {
    why = _("names a folder, not a file");
    return false;
  }
  if (name.size() > 255) {
    why = _("is longer than 255 characters");
    return false;
  }
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':') {
      why = _("holds a folder separator or a drive colon");
      return false;
    }
    if (u < 32 || std::strchr("<>\"|?*", c)) {
      why = _("holds a character that file names cannot hold");
      return false;
    }
  }
  if (name.back() == '.' || name.back() == ' ') {
    why = _("ends in a dot or a space");
    return false;
  }
  if (IsDeviceName(name)) {
    why = _("is the name of a device");
    return false;
  }
  return true;
}

bool CheckOutputFolder(const std::string& path, std::string& error) {
  const std::string folder = path.empty() ? "." : path;
  if (IsFolder(folder.c_str()) || !PathExists(folder.c_str())) return true;
  error = _("exists and is not a folder");
  return false;
}

bool OpenOutputFolder(const std::string& path, bool force, OutputFolder& out, std::string& error) {
  out.path = path.empty() ? "." : path;
  out.force = force;
  if (IsFolder(out.path.c_str())) return true;
  if (!CheckOutputFolder(out.path, error)) return false;
  if (!MakeFolder(out.path.c_str())) {
    error = _("cannot create the folder");
    return false;
  }
  return true;
}

bool WriteOutputFile(const OutputFolder& folder, const std::string& name, const void* data, size_t size,
                     std::string& error) {
  std::string why;
  if (!IsPlainFileName(name, why)) {
    error = Format(_("refused as a file name: it %s"), why);
    return false;
  }
  std::string target = JoinPath(folder.path, name);
  if (!folder.force && PathExists(target.c_str())) {
    error = _("exists already (--force replaces it)");
    return false;
  }
  // The temporary name starts with a dot, so that no search for the final
  // names ever finds it, and keeps at most 64 characters of the final one,
  // so that a name near the length limit still gets a temporary name. It is
  // made anew, never opened when something is there: a link planted under
  // it could otherwise send the bytes out of the folder.
  std::string temporary;
  FILE* f = nullptr;
  for (int attempt = 0; attempt < 100 && !f; ++attempt) {
    temporary = JoinPath(folder.path, "." + name.substr(0, 64) + ".part-" + std::to_string(CurrentProcessId()) + "-" +
                                          std::to_string(++g_temporaryCount));
    f = CreateNewFile(temporary.c_str());
    if (!f && !PathExists(temporary.c_str())) break;  // not a name taken: the folder refuses new files
  }
  if (!f) {
    error = _("cannot be written");
    return false;
  }
  bool written = (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fflush(f) == 0;
  written = std::fclose(f) == 0 && written;
  if (!written) {
    RemoveFile(temporary.c_str());
    error = _("cannot be written (is the disk full?)");
    return false;
  }
  if (!MoveFileIntoPlace(temporary.c_str(), target.c_str(), folder.force)) {
    RemoveFile(temporary.c_str());
    error = PathExists(target.c_str()) && !folder.force ? _("exists already (--force replaces it)")
                                                        : _("cannot be moved into place");
    return false;
  }
  return true;
}

OutputRun::~OutputRun() {
  if (finished) return;
  try {
    AbandonOutputRun(*this);
  } catch (...) {
    // Out of memory while unwinding: the staging folder stays, hidden.
  }
}

bool BeginOutputRun(const std::string& folder, bool force, OutputRun& run, std::string& error) {
  AbandonOutputRun(run);
  run.finished = false;
  run.folder = folder.empty() ? "." : folder;
  run.force = force;
  return CheckOutputFolder(run.folder, error);
}

std::string OutputPath(const OutputRun& run, const std::string& subfolder, const std::string& name) {
  std::string folder = Below(run.folder, subfolder);
  return name.empty() ? folder : JoinPath(folder, name);
}

std::string StagedPath(const OutputRun& run, const std::string& subfolder, const std::string& name) {
  std::string folder = Below(run.staging, subfolder);
  return name.empty() ? folder : JoinPath(folder, name);
}

bool StageOutputFile(OutputRun& run, const std::string& subfolder, const std::string& name, const void* data,
                     size_t size, std::string& error) {
  std::string why;
  std::vector<std::string> parts;
  if (!SplitSubfolder(subfolder, parts, why)) {
    error = Format(_("refused as a folder name: it %s"), why);
    return false;
  }
  if (!IsPlainFileName(name, why)) {
    error = Format(_("refused as a file name: it %s"), why);
    return false;
  }
  // Windows' folders ignore case: two such names would be one file there.
  for (const OutputRun::StagedFile& f : run.files)
    if (SameNameIgnoringCase(f.subfolder, subfolder) && SameNameIgnoringCase(f.name, name)) {
      error = _("would be written twice by this run (names that differ in case only are one file on Windows)");
      return false;
    }
  if (!MakeStaging(run, error)) return false;
  std::string relative;
  for (const std::string& part : parts) {
    relative += (relative.empty() ? "" : "/") + part;
    bool made = false;
    for (const std::string& f : run.stagedFolders) made = made || SameNameIgnoringCase(f, relative);
    if (made) continue;
    if (!MakeNewFolder(Below(run.staging, relative).c_str())) {
      error = _("cannot be written: its folder cannot be made");
      return false;
    }
    run.stagedFolders.push_back(relative);
  }
  OutputFolder staged;
  staged.path = Below(run.staging, subfolder);
  if (!WriteOutputFile(staged, name, data, size, error)) return false;
  OutputRun::StagedFile file;
  file.subfolder = subfolder;
  file.name = name;
  std::string target = OutputPath(run, subfolder, name);
  file.exists = PathExists(target.c_str());
  file.inPlace = file.exists && HoldsTheseBytes(target, data, size);
  run.files.push_back(file);
  return true;
}

bool FinishOutputRun(OutputRun& run, std::string& failedPath, std::string& error) {
  failedPath = run.folder;
  if (run.finished) {
    error = _("its run was abandoned");
    return false;
  }
  failedPath.clear();
  auto fail = [&](const std::string& path, const std::string& what) {
    failedPath = path;
    error = what;
    AbandonOutputRun(run);
    return false;
  };
  // Every refusal comes before the first move.
  size_t refused = 0;
  std::string firstRefused;
  for (const OutputRun::StagedFile& f : run.files) {
    std::string target = OutputPath(run, f.subfolder, f.name);
    if (IsFolder(target.c_str())) return fail(target, _("cannot be moved into place: a folder has its name"));
    if (f.exists && !f.inPlace && !run.force && refused++ == 0) firstRefused = target;
    std::vector<std::string> parts;
    std::string why, folder = run.folder;
    SplitSubfolder(f.subfolder, parts, why);
    for (const std::string& part : parts) {
      folder = JoinPath(folder, part);
      if (PathExists(folder.c_str()) && !IsFolder(folder.c_str())) return fail(folder, _("exists and is not a folder"));
    }
  }
  if (refused > 0)
    return fail(firstRefused, refused == 1 ? std::string(_("exists already (--force replaces it)"))
                                           : Format(TranslatePlural("exists already (--force replaces it), and %d more "
                                                                    "file of this run does too",
                                                                    "exists already (--force replaces it), and %d more "
                                                                    "files of this run do too",
                                                                    refused - 1),
                                                    refused - 1));
  if (!MakeFolders(run.folder, run.madeFolders))
    return fail(run.folder,
                PathExists(run.folder.c_str()) ? _("exists and is not a folder") : _("cannot create the folder"));
  std::vector<std::string> moved;  // new files under their final names
  for (const OutputRun::StagedFile& f : run.files) {
    if (f.inPlace) continue;
    std::string target = OutputPath(run, f.subfolder, f.name);
    std::string folder = OutputPath(run, f.subfolder, "");
    bool placed = MakeFolders(folder, run.madeFolders) &&
                  MoveFileIntoPlace(StagedPath(run, f.subfolder, f.name).c_str(), target.c_str(), run.force);
    if (!placed) {
      // Something came under the name since it was staged: a new file that
      // this run put in place goes again; a replaced one cannot come back.
      for (const std::string& path : moved) RemoveFile(path.c_str());
      bool taken = !run.force && PathExists(target.c_str());
      return fail(target, taken ? _("exists already (--force replaces it)") : _("cannot be moved into place"));
    }
    if (!f.exists) moved.push_back(target);
  }
  RemoveStaged(run);
  run.madeFolders.clear();
  run.finished = true;
  return true;
}

void AbandonOutputRun(OutputRun& run) {
  RemoveStaged(run);
  for (size_t i = run.madeFolders.size(); i > 0; --i) RemoveEmptyFolder(run.madeFolders[i - 1].c_str());
  run.madeFolders.clear();
  run.finished = true;
}
