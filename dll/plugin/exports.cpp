#include "dll/plugin/exports.h"

#include "dll/plugin/import_run.h"

namespace {

WindowHandle g_hostWindow = nullptr;
uint32_t g_hostValues[2] = {0, 0};
bool g_importRunning = false;

// Texts in code page 1251 where they are Russian. The two credit lines are
// this project's own.
const char kEnglishDescription[] =
    ".pof file import (Descent polygon object's files)\n"
    "Reads models of format versions 6 to 8 with their .bmp textures\n"
    "Free software: no warranty of any kind";
const char kRussianDescription[] =
    "\xC8\xEC\xEF\xEE\xF0\xF2 \xEC\xEE\xE4\xE5\xEB\xE5\xE9 \xE2 \xF4\xEE\xF0\xEC\xE0\xF2\xE5 .pof"
    " (Descent polygon object's files)\n"
    // "Читает модели версий 6-8 с текстурами .bmp"
    "\xD7\xE8\xF2\xE0\xE5\xF2 \xEC\xEE\xE4\xE5\xEB\xE8 \xE2\xE5\xF0\xF1\xE8\xE9 6-8 \xF1 "
    "\xF2\xE5\xEA\xF1\xF2\xF3\xF0\xE0\xEC\xE8 .bmp\n"
    // "Свободная программа без каких-либо гарантий"
    "\xD1\xE2\xEE\xE1\xEE\xE4\xED\xE0\xFF \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xE1\xE5\xE7 "
    "\xEA\xE0\xEA\xE8\xF5-\xEB\xE8\xE1\xEE \xE3\xE0\xF0\xE0\xED\xF2\xE8\xE9";
const char kEnglishFilter[] = "Descent polygon object files (*.pof)|*.pof|";
// "Файлы моделей Descent (*.pof)|*.pof|"
const char kRussianFilter[] =
    "\xD4\xE0\xE9\xEB\xFB \xEC\xEE\xE4\xE5\xEB\xE5\xE9 Descent (*.pof)|*.pof|";

}  // namespace

WindowHandle HostWindow() { return g_hostWindow; }
uint32_t HostValue(int index) { return g_hostValues[index & 1]; }

extern "C" {

int32_t PLUGIN_STDCALL GetType() { return 1; }

// Only 0 selects Russian.
const char* PLUGIN_STDCALL GetInfo(int32_t language) {
  return language != 0 ? kEnglishDescription : kRussianDescription;
}

const char* PLUGIN_STDCALL ReturnLabel(int32_t language) {
  return language != 0 ? kEnglishFilter : kRussianFilter;
}

int32_t PLUGIN_STDCALL InitWindow(WindowHandle hostWindow) {
  g_hostWindow = hostWindow;
  return 1;
}

int32_t PLUGIN_STDCALL ReturnData(uint32_t first, uint32_t second) {
  g_hostValues[0] = first;
  g_hostValues[1] = second;
  return 1;
}

int32_t PLUGIN_STDCALL ExecFunction(const char* path) {
  // One import at a time: its lists, the texture slots and the memory
  // account belong to the module. A call made while an import runs (from
  // the host's handler of a record message, or while the failure box is
  // up) is refused at once, before it touches any of them, so that the
  // running import ends exactly as it would have without it.
  if (g_importRunning) return 0;
  g_importRunning = true;
  int32_t result = 0;
  try {
    result = RunImport(g_hostWindow, path);
  } catch (...) {
    // Nothing may unwind into the host; whatever went wrong, the import failed.
    AbandonImport();
    result = 0;
  }
  g_importRunning = false;
  return result;
}

}  // extern "C"
