// The six functions a host calls, all stdcall (GetType takes no arguments,
// so a host that calls it the cdecl way gets the same); none lets an
// exception out.
#pragma once

#include <cstdint>

#include "dll/platform/platform.h"
#include "protocol/host_protocol.h"  // the record messages ExecFunction sends

extern "C" {
PLUGIN_EXPORT int32_t PLUGIN_STDCALL GetType();
PLUGIN_EXPORT const char* PLUGIN_STDCALL GetInfo(int32_t language);
PLUGIN_EXPORT const char* PLUGIN_STDCALL ReturnLabel(int32_t language);
PLUGIN_EXPORT int32_t PLUGIN_STDCALL InitWindow(WindowHandle hostWindow);
PLUGIN_EXPORT int32_t PLUGIN_STDCALL ReturnData(uint32_t first, uint32_t second);
PLUGIN_EXPORT int32_t PLUGIN_STDCALL ExecFunction(const char* path);
}

// The module's state, for the import run and the tests.
WindowHandle HostWindow();
uint32_t HostValue(int index);
