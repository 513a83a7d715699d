#include "dll/common/progress_sink.h"

#include <cstring>

void LogText(WindowHandle window, const char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  for (size_t i = 0; i < n; ++i)
    SendWindowMessage(window, kMessageChar, static_cast<unsigned char>(text[i]), 0);
}

void LogLine(WindowHandle window, char* line, int capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatTextV(line, capacity, format, args);
  va_end(args);
  // An over-long line (a path of hundreds of characters) is cut to the
  // buffer, keeping the line feed so that the next line starts afresh.
  if (n < 0 && capacity >= 2) {
    size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] != '\n') {
      if (len + 1 < static_cast<size_t>(capacity)) {
        line[len] = '\n';
        line[len + 1] = 0;
      } else {
        line[len - 1] = '\n';
      }
    }
  }
  LogText(window, line);
}
