// The Windows side of what a host and the tests need: message-only windows,
// message-box capture, plug-in loading. Never linked into the plug-in.
#include "host/host_platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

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
  wchar_t shown[512] = {};
  GetDlgItemTextW(box, 0xFFFF, shown, sizeof shown / sizeof shown[0]);
  WideCharToMultiByte(CP_UTF8, 0, shown, -1, report.shownText, sizeof report.shownText, nullptr, nullptr);
  report.shownText[sizeof report.shownText - 1] = 0;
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

namespace {

// UTF-8 to UTF-16 and back; invalid bytes become U+FFFD, which names no
// file.
std::wstring Widen(const char* utf8) {
  std::wstring wide;
  if (!utf8 || !*utf8) return wide;
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  std::string out;
  if (!wide || !*wide) return out;
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// `wide` in the ANSI code page, false when a character has no exact
// spelling there (no best-fit look-alike either: "ë" is not "e").
bool SpellInAnsi(const std::wstring& wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  // A code page of UTF-8 spells everything, and takes no used-default flag.
  bool utf8 = GetACP() == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  int n = WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, nullptr, 0, nullptr, used);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, &out[0], n, nullptr, used);
  out.resize(static_cast<size_t>(n - 1));
  return !usedDefault;
}

// Calls `get(buffer, capacity)` of the system's "needed size" kind until
// the answer fits.
template <typename Get>
bool WideAnswer(Get get, std::wstring& out) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD n = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n < buffer.size()) {
      out.assign(buffer.data(), n);
      return true;
    }
    buffer.resize(static_cast<size_t>(n) + 1);
  }
  return false;
}

// The msvcrt call that made argv, here for the wide one: the same parser,
// so the arguments are the same ones.
struct StartupInfo {
  int newMode;
};
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                                      StartupInfo* info);

}  // namespace

void* LoadPluginLibrary(const char* path) { return LoadLibraryW(Widen(path).c_str()); }

void* FindPluginFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadPluginLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

bool SetCurrentDir(const char* path) { return path && *path && SetCurrentDirectoryW(Widen(path).c_str()) != 0; }

bool CurrentDir(std::string& out) {
  std::wstring wide;
  if (!WideAnswer([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); }, wide)) return false;
  out = Narrow(wide.c_str());
  return true;
}

bool FullPath(const char* path, std::string& out) {
  if (!path || !*path) return false;
  const std::wstring wide = Widen(path);
  std::wstring full;
  if (!WideAnswer([&](wchar_t* b, DWORD n) { return GetFullPathNameW(wide.c_str(), n, b, nullptr); }, full))
    return false;
  out = Narrow(full.c_str());
  return true;
}

bool ProgramFilePath(char* out, int capacity) {
  if (capacity <= 0) return false;
  out[0] = 0;
  std::vector<wchar_t> wide(32768);
  DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
  if (n == 0 || n >= wide.size()) return false;
  std::string path = Narrow(wide.data());
  if (path.size() >= static_cast<size_t>(capacity)) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

bool PathExists(const char* path) { return path && GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const char* path) {
  DWORD attributes = path ? GetFileAttributesW(Widen(path).c_str()) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFolder(const char* path) {
  if (!path || !*path) return false;
  if (IsFolder(path)) return true;
  std::string p = path;
  size_t slash = p.find_last_of("/\\");
  // "C:" and "\\server\share" are no folders to create.
  if (slash != std::string::npos && slash > 0 && p[slash - 1] != ':' && p[slash - 1] != '\\' &&
      !MakeFolder(p.substr(0, slash).c_str()))
    return false;
  return CreateDirectoryW(Widen(path).c_str(), nullptr) != 0 || IsFolder(path);
}

FILE* CreateNewFile(const char* path) {
  if (!path) return nullptr;
  int fd = _wopen(Widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* f = _fdopen(fd, "wb");
  if (!f) _close(fd);
  return f;
}

FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

bool MoveFileIntoPlace(const char* from, const char* to, bool replace) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
}

bool MakeNewFolder(const char* path) { return path && *path && CreateDirectoryW(Widen(path).c_str(), nullptr) != 0; }

bool RemoveFile(const char* path) { return path && DeleteFileW(Widen(path).c_str()) != 0; }

bool RemoveEmptyFolder(const char* path) { return path && RemoveDirectoryW(Widen(path).c_str()) != 0; }

bool ListFolder(const char* path, std::vector<std::string>& names) {
  names.clear();
  std::wstring pattern = Widen(path) + L"\\*";
  WIN32_FIND_DATAW entry;
  HANDLE handle = FindFirstFileW(pattern.c_str(), &entry);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::string name = Narrow(entry.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(handle, &entry));
  FindClose(handle);
  return true;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info = {0};
  if (__wgetmainargs(&count, &wide, &environment, 0, &info) == 0 && wide && count == argc) {
    for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
    return args;
  }
  // Not the arguments of this start (they cannot differ in number): the
  // narrow ones, as the system gave them.
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  return args;
}

bool SpellForPlugin(const char* path, std::string& ansi) { return path && SpellInAnsi(Widen(path), ansi); }

bool ShortPathForPlugin(const char* path, std::string& ansi) {
  if (!path || !*path) return false;
  const std::wstring wide = Widen(path);
  std::wstring shortPath;
  if (!WideAnswer([&](wchar_t* b, DWORD n) { return GetShortPathNameW(wide.c_str(), b, n); }, shortPath)) return false;
  return SpellInAnsi(shortPath, ansi);
}

std::string AnsiToUtf8(const char* text) {
  if (!text || !*text) return std::string();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return text;
  std::vector<wchar_t> wide(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  return Narrow(wide.data());
}

uint32_t SystemCodePage() { return GetACP(); }

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }
