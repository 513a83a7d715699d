// The host's and the tests' side of the operating system: what a program
// that loads the plug-in needs and the plug-in itself never calls. It is
// linked by pofhost, poftool, the tests and the fuzzers, never by the
// plug-in module. The win32 target implements it with the real Windows
// calls, the native target on the stand-in system of standin/.
//
// Paths are UTF-8 on Windows: every call here takes and gives them so and
// calls the system's wide-character functions, so that any name works
// whatever the ANSI code page. Natively paths are bytes, passed on as they
// are. Only the plug-in takes ANSI paths (PathForPlugin makes one).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/plugin_calls.h"  // WindowHandle

// A window that only receives messages. The handler gets typed characters
// and every message from kMessageUser on; its result is the send's answer.
typedef intptr_t (*WindowMessageHandler)(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
WindowHandle CreateMessageWindow(WindowMessageHandler handler, void* context);
void DestroyMessageWindow(WindowHandle window);

// Message boxes shown on this thread while capture is on are closed at once
// (as if OK was pressed) and recorded.
struct MessageBoxReport {
  char text[512];        // as the program reads it back: in the ANSI code page
  char shownText[1024];  // as the box shows it, in UTF-8 (natively the bytes given: the stand-in has no code page)
  char caption[128];  // what the box showed: the system's default caption when none was given
  bool hasOwner;
  bool okButtonOnly;  // one OK button and nothing else
  bool hasIcon;
};
void BeginMessageBoxCapture();
int CapturedMessageBoxCount();
const MessageBoxReport* CapturedMessageBox(int index);
void EndMessageBoxCapture();

// Loading a plug-in library the way a host does.
void* LoadPluginLibrary(const char* path);
void* FindPluginFunction(void* library, const char* name);
void UnloadPluginLibrary(void* library);

// Current directory, for tests and the stand-in host that stage texture files.
bool SetCurrentDir(const char* path);
// The current directory, to come back to after an import run elsewhere.
bool CurrentDir(std::string& out);
// `path` made absolute against the current directory (nothing is resolved
// or checked), so that it still names the same file after SetCurrentDir.
bool FullPath(const char* path, std::string& out);

// Full path of the running program, so that tests find the files built
// beside it (under wine a Windows path, not the compile-time one).
bool ProgramFilePath(char* out, int capacity);

// Files and folders for the tools that read games' files and write model
// folders. A folder and its missing parents; true when it exists as a
// folder afterwards.
bool MakeFolder(const char* path);
bool PathExists(const char* path);
bool IsFolder(const char* path);
// Opens a new file for binary writing. Fails when anything is at `path`
// already (a file, a folder, a link), so that nothing planted under the
// name can send the bytes elsewhere.
FILE* CreateNewFile(const char* path);
// Moves a finished file into place. An existing `to` is replaced only when
// `replace` is set; otherwise the move fails and `to` is left as it was.
bool MoveFileIntoPlace(const char* from, const char* to, bool replace);
// Makes one folder, whose parent exists. Fails when anything is at `path`
// already (a folder too, or a link), so that the folder is the caller's own.
bool MakeNewFolder(const char* path);
// Removes a file (not a folder); removes a link itself, never what it names.
bool RemoveFile(const char* path);
// Removes a folder that is empty; fails, leaving it, when anything is in it.
bool RemoveEmptyFolder(const char* path);
// Names of the entries of a folder (no "." or ".."), in no set order;
// false when it cannot be read.
bool ListFolder(const char* path, std::vector<std::string>& names);
// This process's number, to make names of temporary files unique.
uint32_t CurrentProcessId();
// fopen's counterpart for paths as above.
FILE* OpenFile(const char* path, const char* mode);

// The program's arguments as UTF-8 (on Windows from the wide command line,
// whose characters no code page loses; natively argv as it is).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The plug-in's ExecFunction takes a path in the ANSI code page, and so do
// the names its texture search reports. SpellForPlugin: `path` in that code
// page, false when the code page cannot spell it. ShortPathForPlugin: the
// short (8.3) form of an existing `path` so spelled, false when the volume
// keeps no short name for it. Natively both are the bytes themselves.
bool SpellForPlugin(const char* path, std::string& ansi);
bool ShortPathForPlugin(const char* path, std::string& ansi);
// Text in the ANSI code page (a name the plug-in's search reported) as UTF-8.
std::string AnsiToUtf8(const char* text);
// The ANSI code page's number, for messages (0 natively).
uint32_t SystemCodePage();
