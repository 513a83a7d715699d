// The Windows side of the plug-in's seam: thin wrappers around the system's
// own calls. With host/host_platform_win32.cpp and
// testing/session_probes_win32.cpp, the only files of the tree that include
// the Windows headers.
#include "dll/platform/platform.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <new>

namespace {

HINSTANCE g_module = nullptr;

void CopyCut(char* out, size_t capacity, const char* text) {
  if (capacity == 0) return;
  size_t n = text ? std::strlen(text) : 0;
  if (n >= capacity) n = capacity - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

struct DirSearch {
  HANDLE handle;
};

// The loader calls this for the module built from these sources; in a
// program it is never called and the module handle stays null.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
  g_module = module;
  return TRUE;
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return SendMessageA(static_cast<HWND>(window), message, wParam, lParam);
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  MessageBoxA(static_cast<HWND>(owner), text, caption, flags);
}

int FormatTextV(char* out, int capacity, const char* format, va_list args) {
  if (capacity <= 0) return -1;
  va_list again;
  va_copy(again, args);
  out[0] = 0;
  int n = wvnsprintfA(out, capacity, format, args);
  out[capacity - 1] = 0;
  if (n < 0 && capacity < 0x7FFFFFFF && std::strlen(out) == static_cast<size_t>(capacity) - 1) {
    // The formatter answers -1 also when the text fills the buffer exactly;
    // one byte more tells a text that fits from one that was cut.
    char* wider = new (std::nothrow) char[static_cast<size_t>(capacity) + 1];
    if (wider) {
      if (wvnsprintfA(wider, capacity + 1, format, again) == capacity - 1) n = capacity - 1;
      delete[] wider;
    }
  }
  va_end(again);
  return n < 0 ? -1 : n;
}

int FormatText(char* out, int capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatTextV(out, capacity, format, args);
  va_end(args);
  return n;
}

DirSearch* DirSearchStart(const char* pattern, char* name) {
  WIN32_FIND_DATAA entry;
  HANDLE handle = FindFirstFileA(pattern, &entry);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DirSearch* search = new (std::nothrow) DirSearch{handle};
  if (!search) {
    FindClose(handle);
    return nullptr;
  }
  CopyCut(name, kDirEntryNameCapacity, entry.cFileName);
  return search;
}

bool DirSearchNext(DirSearch* search, char* name) {
  if (!search) return false;
  WIN32_FIND_DATAA entry;
  if (!FindNextFileA(search->handle, &entry)) return false;
  CopyCut(name, kDirEntryNameCapacity, entry.cFileName);
  return true;
}

void DirSearchClose(DirSearch* search) {
  if (!search) return;
  FindClose(search->handle);
  delete search;
}

ModuleHandle PluginModuleHandle() { return g_module; }
