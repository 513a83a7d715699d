// The host's side of the plug-in boundary, shared by the stand-in host
// (pofhost), the tests and the fuzz targets: load the library, drive its
// exports, and copy everything it delivers while each message is handled.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "protocol/host_protocol.h"

struct PluginApi {
  void* library = nullptr;
  int32_t(PLUGIN_STDCALL* GetType)() = nullptr;
  const char*(PLUGIN_STDCALL* GetInfo)(int32_t) = nullptr;
  const char*(PLUGIN_STDCALL* ReturnLabel)(int32_t) = nullptr;
  int32_t(PLUGIN_STDCALL* InitWindow)(WindowHandle) = nullptr;
  int32_t(PLUGIN_STDCALL* ReturnData)(uint32_t, uint32_t) = nullptr;
  int32_t(PLUGIN_STDCALL* ExecFunction)(const char*) = nullptr;
};

// Loads the library at `path` and finds the six functions by name. On
// failure `error` says what is missing.
bool LoadPlugin(const char* path, PluginApi& api, std::string& error);
void UnloadPlugin(PluginApi& api);

// One record array as the host received it.
struct Delivery {
  uint32_t message = 0;
  uintptr_t address = 0;
  int32_t count = 0;
  std::vector<uint8_t> bytes;  // count * record size, copied during the message
  // For the texture messages: each record's pixel buffers (frames in order),
  // copied during the message as far as the size code announces.
  std::vector<std::vector<std::vector<uint8_t>>> pixels;
  // For the animated-texture message: each record's frame records, copied
  // during the message (their pixel pointers are the plug-in's; the pixels
  // themselves are in `pixels`).
  std::vector<std::vector<TextureRecord>> frames;
};

struct ImportOutcome {
  int32_t result = -1;
  std::vector<Delivery> deliveries;          // in the order received
  std::vector<MessageBoxReport> messageBoxes;  // shown during the import
};

struct HostOptions {
  bool giveWindow = true;       // call InitWindow with the host's window
  uint32_t refuseMessage = 0;   // answer this message with 0
  // Called while the host handles each record message, before it copies
  // the records: a host that does more of its own work there (calls the
  // plug-in again, for one) does it here.
  void (*duringMessage)(void* context, uint32_t message) = nullptr;
  void* duringMessageContext = nullptr;
};

// Runs one import through `api` with a fresh host window; message boxes are
// captured and closed.
ImportOutcome RunHostImport(const PluginApi& api, const char* path, const HostOptions& options = HostOptions());

const Delivery* FindDelivery(const ImportOutcome& outcome, uint32_t message);

// Record i of a delivery, copied out of its bytes (no alignment needed).
template <typename Record>
Record RecordAt(const Delivery& d, int32_t i) {
  Record r;
  std::memcpy(&r, d.bytes.data() + static_cast<size_t>(i) * sizeof r, sizeof r);
  return r;
}

// The path by which the plug-in's ExecFunction, which takes ANSI paths,
// opens the file at `path` (UTF-8): `path` itself when the code page spells
// it, else `nameHere` (the file's name when its folder is the current one;
// "" when not) so spelled, else the short form of `path`. False, with
// `error`, when none of them names it.
bool PluginPathFor(const std::string& path, const std::string& nameHere, std::string& pluginPath,
                   std::string& error);

// Code page 1251 text as UTF-8, for printing.
std::string Cp1251ToUtf8(const char* text);
