// The plug-in's one seam to the operating system: what the plug-in itself
// calls, and PluginModuleHandle, which only a test asks for. Everything
// else in the plug-in calls these functions and never includes an OS
// header; the win32 target implements them with the real Windows calls,
// the native target with a small stand-in layer that behaves the same way
// where the plug-in and its tests can tell. What a host or a test needs
// besides (windows of its own, message-box capture, loading a plug-in) is
// host/host_platform.h, which the plug-in never links.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "protocol/plugin_calls.h"  // PLUGIN_STDCALL, WindowHandle
#include "protocol/window_messages.h"

#if defined(POFIMPORT_BUILDING_MODULE) && !defined(_WIN32)
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#else
// The win32 module exports through its .def file (plain names, fixed ordinals).
#define PLUGIN_EXPORT
#endif

// A module handle, opaque here.
typedef void* ModuleHandle;

// Sends a message and waits for the window's answer. A handle that is no
// window answers 0.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A modal message box; returns when it is closed.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags);

// Formats %s and %i the way the system's own line formatter does, never
// writing more than `capacity` bytes; the result is always zero-terminated.
// Returns the length written, or -1 when the text had to be cut.
int FormatText(char* out, int capacity, const char* format, ...);
int FormatTextV(char* out, int capacity, const char* format, va_list args);

// Wildcard search of a directory. The name of every reported entry is
// written to `name` (without directory). Start returns null when nothing
// matches or the search cannot start.
const int kDirEntryNameCapacity = 260;
struct DirSearch;
DirSearch* DirSearchStart(const char* pattern, char* name);
bool DirSearchNext(DirSearch* search, char* name);
void DirSearchClose(DirSearch* search);

// The module handle that the loader gave the plug-in (null where there is
// none: natively, and in a program the plug-in's code is linked into).
ModuleHandle PluginModuleHandle();
