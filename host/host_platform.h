// The host's and the tests' side of the operating system: what a program
// that loads the plug-in needs and the plug-in itself never calls. It is
// linked by pofhost, poftool, the tests and the fuzzers, never by the
// plug-in module. The win32 target implements it with the real Windows
// calls, the native target on the stand-in system of standin/.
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

// Files and folders for the tools that write model folders, in the system's
// own narrow (ANSI) encoding of paths, the one the plug-in opens files in.
// A folder and its missing parents; true when it exists as a folder afterwards.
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
