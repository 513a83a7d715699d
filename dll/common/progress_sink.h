// Where the model reader and the bytecode interpreter send their progress
// lines: a log window that receives each byte as a typed character. The
// window comes from the caller; the product's import passes none, so there
// the lines reach nobody, while the tests pass a window and read them.
#pragma once

#include "dll/platform/platform.h"

// Sends every byte of `text` to `window` as a typed character (its unsigned
// value). A null text sends nothing; a null window receives nothing.
void LogText(WindowHandle window, const char* text);

// Formats one progress line (%s, %i) into `line` (capacity bytes) and logs it.
// A line that does not fit is cut and still ends with its line feed.
void LogLine(WindowHandle window, char* line, int capacity, const char* format, ...);
