#include "poftool/input_files.h"

#include <cstdio>
#include <new>

#include "host/host_platform.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

enum ReadResult { kRead, kCannotRead, kTooLarge };

// The size the file system reports is only a first guess of the buffer's
// (a file may grow, a pipe reports none): what was read is what counts, up
// to one byte past the limit.
ReadResult ReadAll(FILE* f, std::vector<uint8_t>& out) {
  long end = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return kCannotRead;
  size_t capacity =
      end > 0 && static_cast<unsigned long>(end) <= kMaxInputFileBytes ? static_cast<size_t>(end) : 64u * 1024u;
  out.resize(capacity);
  size_t size = 0;
  for (;;) {
    size += std::fread(out.data() + size, 1, out.size() - size, f);
    if (size < out.size()) break;
    if (size > kMaxInputFileBytes) return kTooLarge;
    int next = std::fgetc(f);
    if (next == EOF) break;
    if (size >= kMaxInputFileBytes) return kTooLarge;
    out.resize(size < kMaxInputFileBytes / 2 ? size * 2 : static_cast<size_t>(kMaxInputFileBytes) + 1);
    out[size++] = static_cast<uint8_t>(next);
  }
  if (std::ferror(f)) return kCannotRead;
  out.resize(size);
  out.shrink_to_fit();
  return kRead;
}

}  // namespace

bool ReadInputFile(const std::string& path, InputFile& file, std::string& error) {
  file.path = path;
  file.bytes.clear();
  if (IsFolder(path.c_str())) {
    error = _("is a folder, not a file");
    return false;
  }
  FILE* f = OpenFile(path.c_str(), "rb");
  if (!f) {
    error = PathExists(path.c_str()) ? _("cannot be opened") : _("no such file");
    return false;
  }
  ReadResult result = kCannotRead;
  try {
    result = ReadAll(f, file.bytes);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    file.bytes = std::vector<uint8_t>();
    error = _("out of memory");
    return false;
  }
  std::fclose(f);
  if (result == kRead) return true;
  file.bytes = std::vector<uint8_t>();
  error = result == kTooLarge ? Format(_("is larger than the %d MB poftool reads"), kMaxInputFileBytes / (1024 * 1024))
                              : std::string(_("cannot be read"));
  return false;
}
