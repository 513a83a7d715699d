// Progress lines, typed into a log window one character at a time.
#pragma once

#include "platform/platform.h"

// Sends every byte of `text` to `window` as a typed character (its unsigned
// value). A null text sends nothing; a null window receives nothing.
void LogText(WindowHandle window, const char* text);

// Formats one progress line (%s, %i) into `line` (capacity bytes) and logs it.
// A line that does not fit is cut and still ends with its line feed.
void LogLine(WindowHandle window, char* line, int capacity, const char* format, ...);
