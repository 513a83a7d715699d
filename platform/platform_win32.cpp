// The Windows side of the seam: thin wrappers around the system's own calls.
// This is the one file of the tree that includes the Windows headers.
#include "platform/platform.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

HINSTANCE g_module = nullptr;

void CopyCut(char* out, size_t capacity, const char* text) {
  if (capacity == 0) return;
  size_t n = text ? std::strlen(text) : 0;
  if (n >= capacity) n = capacity - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

// ---- Message-only windows ----

const char kMessageWindowClass[] = "PofimportMessageWindow";

struct WindowState {
  WindowMessageHandler handler;
  void* context;
};

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  WindowState* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (state && (message == WM_CHAR || message >= WM_USER)) {
    // No exception may unwind through the system's frames: a handler that
    // fails answers 0, as a window that refuses the message.
    try {
      return state->handler(state->context, message, wParam, lParam);
    } catch (...) {
      return 0;
    }
  }
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// The module that holds this code: the program, or a DLL linked with it.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&MessageWindowProc), &module);
  return module;
}

bool RegisterMessageWindowClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = &MessageWindowProc;
  windowClass.hInstance = ThisModule();
  windowClass.lpszClassName = kMessageWindowClass;
  registered = RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return registered;
}

// ---- Message box capture ----

struct Capture {
  HHOOK hook = nullptr;
  std::vector<MessageBoxReport> reports;
};

Capture g_capture;

bool HasVisibleItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item && (GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The box's icon is a static icon control. Wine's box template keeps that
// control (id 1088) with no icon set when the box has none; Windows leaves
// it out (id 20). So look for any static icon control that holds an icon.
BOOL CALLBACK FindIconControl(HWND child, LPARAM found) {
  char className[16] = {};
  if (GetClassNameA(child, className, sizeof className) == 0 || lstrcmpiA(className, "Static") != 0) return TRUE;
  LONG style = GetWindowLongA(child, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE) && SendMessageA(child, STM_GETICON, 0, 0) != 0) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

void RecordMessageBox(HWND box) {
  MessageBoxReport report = {};
  // The text is the static control 0xFFFF of the box.
  GetDlgItemTextA(box, 0xFFFF, report.text, sizeof report.text);
  GetWindowTextA(box, report.caption, sizeof report.caption);
  report.hasOwner = GetWindow(box, GW_OWNER) != nullptr;
  // Wine's template holds every button and drops, while the box is set
  // up, those its flags do not ask for.
  static const int kOtherButtons[] = {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP, IDTRYAGAIN, IDCONTINUE};
  bool other = false;
  for (int id : kOtherButtons) other = other || HasVisibleItem(box, id);
  report.okButtonOnly = HasVisibleItem(box, IDOK) && !other;
  bool icon = false;
  EnumChildWindows(box, &FindIconControl, reinterpret_cast<LPARAM>(&icon));
  report.hasIcon = icon;
  g_capture.reports.push_back(report);
}

// A dialog has just handled WM_INITDIALOG: a message box has its text,
// caption, buttons and icon by then, and is not yet shown. Record it and
// end it as if OK was pressed; a dialog ended during its set-up is never
// shown, so no box waits for a person or flashes on a screen.
LRESULT CALLBACK CaptureHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && sent && sent->message == WM_INITDIALOG) {
    char className[16] = {};
    if (GetClassNameA(sent->hwnd, className, sizeof className) != 0 && std::strcmp(className, "#32770") == 0) {
      try {
        RecordMessageBox(sent->hwnd);
      } catch (...) {
        // Out of memory: the box is still ended below.
      }
      EndDialog(sent->hwnd, IDOK);
    }
  }
  return CallNextHookEx(g_capture.hook, code, wParam, lParam);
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

WindowHandle CreateMessageWindow(WindowMessageHandler handler, void* context) {
  if (!RegisterMessageWindowClass()) return nullptr;
  WindowState* state = new (std::nothrow) WindowState{handler, context};
  if (!state) return nullptr;
  HWND window = CreateWindowExA(0, kMessageWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), state);
  if (!window) delete state;
  return window;
}

void DestroyMessageWindow(WindowHandle window) {
  HWND w = static_cast<HWND>(window);
  if (!w || !IsWindow(w)) return;
  WindowState* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  DestroyWindow(w);
  delete state;
}

void BeginMessageBoxCapture() {
  g_capture.reports.clear();
  if (!g_capture.hook)
    g_capture.hook = SetWindowsHookExA(WH_CALLWNDPROCRET, &CaptureHook, nullptr, GetCurrentThreadId());
}

int CapturedMessageBoxCount() { return static_cast<int>(g_capture.reports.size()); }

const MessageBoxReport* CapturedMessageBox(int index) {
  if (index < 0 || index >= CapturedMessageBoxCount()) return nullptr;
  return &g_capture.reports[static_cast<size_t>(index)];
}

void EndMessageBoxCapture() {
  if (g_capture.hook) UnhookWindowsHookEx(g_capture.hook);
  g_capture.hook = nullptr;
  g_capture.reports.clear();
}

void* LoadPluginLibrary(const char* path) { return LoadLibraryA(path); }

void* FindPluginFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadPluginLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

bool SetCurrentDir(const char* path) { return SetCurrentDirectoryA(path) != 0; }

bool ProgramFilePath(char* out, int capacity) {
  if (capacity <= 0) return false;
  DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(capacity));
  out[capacity - 1] = 0;
  return n > 0 && n < static_cast<DWORD>(capacity);
}
