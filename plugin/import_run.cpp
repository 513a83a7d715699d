#include "plugin/import_run.h"

#include "common/memory.h"
#include "plugin/exports.h"
#include "pof/pof_reader.h"
#include "records/import_lists.h"

const char kDeliveryRefusedText[] = "error executing dll function";

namespace {

const char kOutOfMemoryText[] = "FAILED. Out of memory.";

// A failure the user must learn about: a modal box with no owner, the
// system's default caption and one OK button.
void ShowFailure(const char* text) { ShowMessageBox(nullptr, text, nullptr, 0); }

bool DeliverLists(WindowHandle hostWindow) {
  const ImportLists& lists = CurrentImportLists();
  struct Delivery {
    uint32_t message;
    RecordList* list;
  };
  const Delivery deliveries[] = {
      {kFacesMessage, lists.faces},          {kGroupsMessage, lists.groups},
      {kVerticesMessage, lists.vertices},    {kTexCoordsMessage, lists.texCoords},
      {kTexturesMessage, lists.textures},    {kAnimTexturesMessage, lists.animTextures},
      {kType2048Message, lists.type2048},
  };
  for (const Delivery& d : deliveries) {
    uintptr_t address = reinterpret_cast<uintptr_t>(d.list->GetData());
    if (SendWindowMessage(hostWindow, d.message, address, d.list->GetCount()) == 0) return false;
  }
  return true;
}

}  // namespace

int32_t RunImport(WindowHandle hostWindow, const char* path) {
  ClearAllocationFailure();
  if (!CreateImportLists()) {
    ShowFailure(kOutOfMemoryText);
    return 0;
  }
  char failure[kProgressLineCapacity] = {};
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
  DestroyImportLists();
  return result;
}

void AbandonImport() { DestroyImportLists(); }
