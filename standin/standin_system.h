// The native stand-in for the services that Windows gives every module of a
// process alike: windows with their messages, and message boxes. It is a
// shared library of its own, as the system's user interface DLL is on
// Windows, so that a host and the plug-in it loads share one set of windows
// and boxes. The plug-in reaches it only through dll/platform/platform_native.cpp,
// hosts and tests through host/host_platform_native.cpp.
#pragma once

#include <cstdint>

typedef intptr_t (*StandInWindowProc)(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A window is its handler; the handle is opaque.
void* StandInCreateWindow(StandInWindowProc proc, void* context);
void StandInDestroyWindow(void* window);
// False, with nothing called, when `window` is no window.
bool StandInSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& answer);
// Windows that exist now (the count of the process's window objects).
int StandInWindowCount();

// Boxes are recorded, never shown: nothing here waits for a person.
struct StandInBox {
  char text[512];
  char caption[128];  // the system's default caption when none was given
  bool hasOwner;
  uint32_t flags;
};
void StandInShowBox(void* owner, const char* text, const char* caption, uint32_t flags);
int StandInBoxCount();
const StandInBox* StandInBoxAt(int index);
void StandInForgetBoxes();
