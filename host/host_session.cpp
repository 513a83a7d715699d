#include "host/host_session.h"

#include <cstring>
#include <string>

namespace {

struct HostWindowState {
  HostOptions options;
  ImportOutcome* outcome;
};

void CopyPixels(const uint8_t* pixels, int32_t sizeCode, std::vector<uint8_t>& out) {
  SizePair size = SizeFromSizeCode(sizeCode);
  if (!pixels) return;
  out.assign(pixels, pixels + static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
}

intptr_t HandleHostMessage(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  HostWindowState* state = static_cast<HostWindowState*>(context);
  int32_t recordSize = RecordSizeOfMessage(message);
  if (recordSize == 0) return 1;  // typed characters and the like
  if (state->options.duringMessage) state->options.duringMessage(state->options.duringMessageContext, message);
  Delivery d;
  d.message = message;
  d.address = wParam;
  d.count = static_cast<int32_t>(lParam);
  const uint8_t* records = reinterpret_cast<const uint8_t*>(wParam);
  if (records && d.count > 0) {
    d.bytes.assign(records, records + static_cast<size_t>(d.count) * static_cast<size_t>(recordSize));
    if (message == kTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) {
        TextureRecord r;
        std::memcpy(&r, records + static_cast<size_t>(i) * sizeof r, sizeof r);
        d.pixels.emplace_back(1);
        CopyPixels(r.pixels, r.sizeCode, d.pixels.back()[0]);
      }
    } else if (message == kAnimTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) {
        AnimTextureRecord a;
        std::memcpy(&a, records + static_cast<size_t>(i) * sizeof a, sizeof a);
        d.pixels.emplace_back();
        d.frames.emplace_back();
        for (int32_t k = 0; a.frames && k < a.frameCount; ++k) {
          d.frames.back().push_back(a.frames[k]);
          d.pixels.back().emplace_back();
          CopyPixels(a.frames[k].pixels, a.frames[k].sizeCode, d.pixels.back().back());
        }
      }
    }
  }
  state->outcome->deliveries.push_back(std::move(d));
  return message == state->options.refuseMessage ? 0 : 1;
}

template <typename F>
bool Find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(FindPluginFunction(library, name));
  return out != nullptr;
}

}  // namespace

bool LoadPlugin(const char* path, PluginApi& api, std::string& error) {
  api = PluginApi();
  api.library = LoadPluginLibrary(path);
  if (!api.library) {
    error = std::string("cannot load ") + path;
    return false;
  }
  const char* missing = nullptr;
  if (!Find(api.library, "GetType", api.GetType)) missing = "GetType";
  else if (!Find(api.library, "GetInfo", api.GetInfo)) missing = "GetInfo";
  else if (!Find(api.library, "ReturnLabel", api.ReturnLabel)) missing = "ReturnLabel";
  else if (!Find(api.library, "InitWindow", api.InitWindow)) missing = "InitWindow";
  else if (!Find(api.library, "ReturnData", api.ReturnData)) missing = "ReturnData";
  else if (!Find(api.library, "ExecFunction", api.ExecFunction)) missing = "ExecFunction";
  if (missing) {
    error = std::string(path) + " does not export " + missing;
    UnloadPlugin(api);
    return false;
  }
  return true;
}

void UnloadPlugin(PluginApi& api) {
  UnloadPluginLibrary(api.library);
  api = PluginApi();
}

ImportOutcome RunHostImport(const PluginApi& api, const char* path, const HostOptions& options) {
  ImportOutcome outcome;
  HostWindowState state{options, &outcome};
  WindowHandle window = CreateMessageWindow(&HandleHostMessage, &state);
  api.InitWindow(options.giveWindow ? window : nullptr);
  BeginMessageBoxCapture();
  outcome.result = api.ExecFunction(path);
  for (int i = 0; i < CapturedMessageBoxCount(); ++i) outcome.messageBoxes.push_back(*CapturedMessageBox(i));
  EndMessageBoxCapture();
  api.InitWindow(nullptr);
  DestroyMessageWindow(window);
  return outcome;
}

const Delivery* FindDelivery(const ImportOutcome& outcome, uint32_t message) {
  for (const Delivery& d : outcome.deliveries)
    if (d.message == message) return &d;
  return nullptr;
}

bool PluginPathFor(const std::string& path, const std::string& nameHere, std::string& pluginPath,
                   std::string& error) {
  if (SpellForPlugin(path.c_str(), pluginPath)) return true;
  if (!nameHere.empty() && SpellForPlugin(nameHere.c_str(), pluginPath)) return true;
  if (ShortPathForPlugin(path.c_str(), pluginPath)) return true;
  error = !PathExists(path.c_str())
              ? "no such file"
              : "the system's code page (" + std::to_string(SystemCodePage()) +
                    ") cannot spell its name for the plug-in, and the file has no short (8.3) name that it could "
                    "spell: rename it or its folder, or turn short names on for the volume";
  return false;
}

std::string Cp1251ToUtf8(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    unsigned cp = *p;
    if (cp >= 0xC0) cp = 0x410 + (cp - 0xC0);
    else if (cp == 0xA8) cp = 0x401;
    else if (cp == 0xB8) cp = 0x451;
    else if (cp >= 0x80) cp = '?';
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
