// The six functions a host calls. All but GetType take their arguments the
// stdcall way; none lets an exception out.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern "C" {
PLUGIN_EXPORT int32_t PLUGIN_STDCALL GetType();
PLUGIN_EXPORT const char* PLUGIN_STDCALL GetInfo(int32_t language);
PLUGIN_EXPORT const char* PLUGIN_STDCALL ReturnLabel(int32_t language);
PLUGIN_EXPORT int32_t PLUGIN_STDCALL InitWindow(WindowHandle hostWindow);
PLUGIN_EXPORT int32_t PLUGIN_STDCALL ReturnData(uint32_t first, uint32_t second);
PLUGIN_EXPORT int32_t PLUGIN_STDCALL ExecFunction(const char* path);
}

// Host record messages, in the order of delivery.
const uint32_t kFacesMessage = kMessageUser + 204;
const uint32_t kGroupsMessage = kMessageUser + 222;
const uint32_t kVerticesMessage = kMessageUser + 202;
const uint32_t kTexCoordsMessage = kMessageUser + 216;
const uint32_t kTexturesMessage = kMessageUser + 220;
const uint32_t kAnimTexturesMessage = kMessageUser + 226;
const uint32_t kType2048Message = kMessageUser + 224;

// The module's state, for the import run and the tests.
WindowHandle HostWindow();
uint32_t HostValue(int index);
