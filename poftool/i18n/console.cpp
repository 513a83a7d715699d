#include "poftool/i18n/console.h"

#include <cstdio>

#include "poftool/i18n/text_encoding.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

FILE* StreamFile(OutputStream stream) { return stream == OutputStream::kOut ? stdout : stderr; }

#if defined(_WIN32)
// A console's buffer of old Windows takes some tens of kilobytes per call.
const size_t kConsoleChunk = 8192;

bool WriteToConsole(OutputStream stream, const std::string& utf8) {
  HANDLE handle = GetStdHandle(stream == OutputStream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  std::u16string wide = Utf16FromUtf8(utf8);
  size_t at = 0;
  while (at < wide.size()) {
    size_t n = wide.size() - at < kConsoleChunk ? wide.size() - at : kConsoleChunk;
    // Never half of a surrogate pair at a chunk's end.
    if (at + n < wide.size() && wide[at + n - 1] >= 0xD800 && wide[at + n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(wide.data() + at), static_cast<DWORD>(n), &written,
                       nullptr) ||
        written == 0)
      break;
    at += written;
  }
  // Text the console took is not written again; a console that took
  // nothing gets the bytes instead.
  return at > 0 || wide.empty();
}
#endif

}  // namespace

void WriteText(OutputStream stream, const std::string& text) {
  FILE* file = StreamFile(stream);
#if defined(_WIN32)
  std::string utf8 = TextFromNative(text);
  // What the C library holds of earlier output goes first.
  std::fflush(file);
  if (WriteToConsole(stream, utf8)) return;
  std::fwrite(utf8.data(), 1, utf8.size(), file);
#else
  std::fwrite(text.data(), 1, text.size(), file);
#endif
  if (stream == OutputStream::kErr) std::fflush(file);
}

void WriteLine(OutputStream stream, const std::string& text) { WriteText(stream, text + "\n"); }
