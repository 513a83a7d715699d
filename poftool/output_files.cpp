#include "poftool/output_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/host_platform.h"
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

}  // namespace

bool IsPlainFileName(const std::string& name, std::string& why) {
  if (name.empty()) {
    why = "an empty name";
    return false;
  }
  if (name == "." || name == "..") {
    why = "names a folder, not a file";
    return false;
  }
  if (name.size() > 255) {
    why = "is longer than 255 characters";
    return false;
  }
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':') {
      why = "holds a folder separator or a drive colon";
      return false;
    }
    if (u < 32 || std::strchr("<>\"|?*", c)) {
      why = "holds a character that file names cannot hold";
      return false;
    }
  }
  if (name.back() == '.' || name.back() == ' ') {
    why = "ends in a dot or a space";
    return false;
  }
  if (IsDeviceName(name)) {
    why = "is the name of a device";
    return false;
  }
  return true;
}

bool CheckOutputFolder(const std::string& path, std::string& error) {
  const std::string folder = path.empty() ? "." : path;
  if (IsFolder(folder.c_str()) || !PathExists(folder.c_str())) return true;
  error = "exists and is not a folder";
  return false;
}

bool OpenOutputFolder(const std::string& path, bool force, OutputFolder& out, std::string& error) {
  out.path = path.empty() ? "." : path;
  out.force = force;
  if (IsFolder(out.path.c_str())) return true;
  if (!CheckOutputFolder(out.path, error)) return false;
  if (!MakeFolder(out.path.c_str())) {
    error = "cannot create the folder";
    return false;
  }
  return true;
}

bool WriteOutputFile(const OutputFolder& folder, const std::string& name, const void* data, size_t size,
                     std::string& error) {
  std::string why;
  if (!IsPlainFileName(name, why)) {
    error = "refused as a file name: it " + why;
    return false;
  }
  std::string target = JoinPath(folder.path, name);
  if (!folder.force && PathExists(target.c_str())) {
    error = "exists already (--force replaces it)";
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
    error = "cannot be written";
    return false;
  }
  bool written = (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fflush(f) == 0;
  written = std::fclose(f) == 0 && written;
  if (!written) {
    std::remove(temporary.c_str());
    error = "cannot be written (is the disk full?)";
    return false;
  }
  if (!MoveFileIntoPlace(temporary.c_str(), target.c_str(), folder.force)) {
    std::remove(temporary.c_str());
    error = PathExists(target.c_str()) && !folder.force ? "exists already (--force replaces it)"
                                                        : "cannot be moved into place";
    return false;
  }
  return true;
}
