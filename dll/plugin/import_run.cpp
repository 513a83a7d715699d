#include "dll/plugin/import_run.h"

#include <array>
#include <utility>

#include "dll/common/memory.h"
#include "dll/pof/pof_reader.h"
#include "dll/records/import_lists.h"
#include "dll/records/texture_records.h"
#include "protocol/host_protocol.h"

namespace {

const char kOutOfMemoryText[] = "FAILED. Out of memory.";

// Messages sent in the running import, the refused one included.
int g_sent = 0;

// A failure the user must learn about: a modal box with no owner, the
// system's default caption and one OK button.
void ShowFailure(const char* text) { ShowMessageBox(nullptr, text, nullptr, 0); }

struct Delivery {
  uint32_t message;
  RecordList* list;
};

// The protocol's deliveries with the lists they send, taken from its table
// while compiling: the table itself (with the names a host shows) stays
// out of the module.
template <size_t... Position>
std::array<Delivery, sizeof...(Position)> ListsInDeliveryOrder(const ImportLists& lists,
                                                               std::index_sequence<Position...>) {
  return {{{kDeliveries[Position].message, ListOfType(lists, kDeliveries[Position].recordType)}...}};
}

// Sends the lists in the protocol's order, counting them in g_sent; false
// at the first the host refuses.
bool DeliverLists(WindowHandle hostWindow) {
  const std::array<Delivery, kDeliveryCount> deliveries =
      ListsInDeliveryOrder(CurrentImportLists(), std::make_index_sequence<kDeliveryCount>());
  for (const Delivery& d : deliveries) {
    uintptr_t address = reinterpret_cast<uintptr_t>(d.list->GetData());
    ++g_sent;
    if (SendWindowMessage(hostWindow, d.message, address, d.list->GetCount()) == 0) return false;
  }
  return true;
}

// Pixel buffers and frame arrays become the library's for good once the
// host has seen their records, since the host may keep their addresses.
// Those of records the host never received (a failed load, or a refusal
// before their message) nobody can reach: they go with their lists, so a
// failed import keeps nothing.
void FreeUndeliveredTextures(int sent) {
  // How many messages have gone out once the host has the textures, and
  // once it has the animated ones.
  const int kTexturesSent = DeliveryPosition(kTexturesMessage) + 1;
  const int kAnimTexturesSent = DeliveryPosition(kAnimTexturesMessage) + 1;
  const ImportLists& lists = CurrentImportLists();
  if (sent < kTexturesSent && lists.textures) {
    RecordList& textures = TextureList();
    for (int32_t i = 0; i < textures.GetCount(); ++i)
      FreeBytes(static_cast<TextureRecord*>(textures.GetItem(i))->pixels);
  }
  if (sent < kAnimTexturesSent && lists.animTextures) {
    RecordList& animated = AnimTextureList();
    for (int32_t i = 0; i < animated.GetCount(); ++i) {
      AnimTextureRecord* a = static_cast<AnimTextureRecord*>(animated.GetItem(i));
      FreeTextureFrames(a->frames, a->frameCount);
    }
  }
}

}  // namespace

int32_t RunImport(WindowHandle hostWindow, const char* path) {
  ClearAllocationFailure();
  g_sent = 0;
  if (!CreateImportLists()) {
    ShowFailure(kOutOfMemoryText);
    return 0;
  }
  char failure[kProgressLineCapacity] = {};
  // The product's log window is null: no window of the plug-in shows the
  // progress lines, and the user learns of a failure from its box.
  int32_t loaded = LoadPofFile(nullptr, path, failure, sizeof failure);
  int32_t result = 1;
  if (!loaded) {
    // A failed load is reported: the user learns why nothing was imported.
    ShowFailure(failure[0] ? failure : kOutOfMemoryText);
    result = 0;
  } else if (!DeliverLists(hostWindow)) {
    ShowFailure(kDeliveryRefusedText);
    result = 0;
  }
  FreeUndeliveredTextures(g_sent);
  DestroyImportLists();
  g_sent = 0;
  return result;
}

void AbandonImport() {
  FreeUndeliveredTextures(g_sent);
  DestroyImportLists();
  g_sent = 0;
  // Only a failed allocation of the C++ library throws in here. The box
  // itself may need memory: if even that fails, the import still ends.
  try {
    ShowFailure(kOutOfMemoryText);
  } catch (...) {
  }
}
