// A host that calls ExecFunction again while it handles one of the record
// messages. The import's state (its lists, the texture slots, the memory
// account) is the module's, so a second import inside the first could only
// tear the running one apart: the inner call must fail at once and change
// nothing, and the outer import must end exactly as it would without it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dll/common/file_bytes.h"
#include "dll/common/memory.h"
#include "dll/plugin/exports.h"
#include "dll/records/import_lists.h"
#include "dll/records/records.h"
#include "dll/texture/texture_slots.h"
#include "testing/invariants.h"
#include "testing/test_support.h"

namespace {

Bytes SolidBmp(int32_t w, int32_t h, uint8_t v) {
  return MakeBmp24(w, h, Bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, v));
}

// A still, an animated and a missing texture, one textured polygon each.
Bytes TexturedModel() {
  const int32_t one = kFixedOne;
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {one, 0, 0}, {one, one, 0}, {0, one, 0}});
  code.TexturedPolygon(0, {0, 1, 2, 3}, {{0, 0}, {one / 2, 0}, {one / 2, one / 2}, {0, one / 2}});
  code.TexturedPolygon(1, {0, 1, 2}, {{0, 0}, {one / 4, 0}, {one / 4, one / 4}});
  code.TexturedPolygon(2, {0, 2, 3}, {{0, 0}, {0, one / 4}, {one / 4, one / 4}});
  code.FlatPolygon(0x7C00, {1, 2, 3});
  code.End();
  return PofBuilder(8).Header(0).Textures({"still", "anim", "missing"}).Bytecode(code.code).file;
}

// What the nested call imports: another good model, a file that is not
// there, and one the reader refuses (each would show or deliver something
// of its own if it ran).
enum class Nested { kOtherModel, kMissingFile, kBadVersion };

struct Folder {
  TempDir dir;
  CurrentDirScope cd;
  Folder() : cd(dir.Path()) {
    dir.Write("still.bmp", SolidBmp(16, 16, 40));
    dir.Write("anim1.bmp", SolidBmp(8, 8, 80));
    dir.Write("anim2.bmp", SolidBmp(8, 8, 120));
    dir.Write("outer.pof", TexturedModel());
    BytecodeBuilder code;
    code.Points({{0, 0, 0}, {kFixedOne, 0, 0}, {0, kFixedOne, 0}}).FlatPolygon(0x001F, {0, 1, 2}).End();
    dir.Write("other.pof", PofBuilder(8).Textures({"anim", "still"}).Bytecode(code.code).file);
    dir.Write("bad.pof", PofBuilder(9).Header(0).file);
  }
  std::string NestedPath(Nested kind) const {
    switch (kind) {
      case Nested::kOtherModel: return dir.File("other.pof");
      case Nested::kMissingFile: return dir.File("none.pof");
      case Nested::kBadVersion: return dir.File("bad.pof");
    }
    return "";
  }
};

const char* NameOf(Nested kind) {
  switch (kind) {
    case Nested::kOtherModel: return "OtherModel";
    case Nested::kMissingFile: return "MissingFile";
    case Nested::kBadVersion: return "BadVersion";
  }
  return "?";
}

// The module's state as far as the linked plug-in lets a test see it.
struct ModuleState {
  TextureSlotTable slots;
  ImportLists lists;
  int32_t counts[7];
  size_t heldBytes;
  size_t peakBytes;
  bool allocationFailed;
  int allocations;
  int filesAskedFor;

  bool operator==(const ModuleState& o) const {
    return std::memcmp(&slots, &o.slots, sizeof slots) == 0 && std::memcmp(&lists, &o.lists, sizeof lists) == 0 &&
           std::memcmp(counts, o.counts, sizeof counts) == 0 && heldBytes == o.heldBytes && peakBytes == o.peakBytes &&
           allocationFailed == o.allocationFailed && allocations == o.allocations && filesAskedFor == o.filesAskedFor;
  }

  static ModuleState Now() {
    ModuleState s;
    s.slots = Slots();
    s.lists = CurrentImportLists();
    RecordList* all[] = {s.lists.vertices, s.lists.faces, s.lists.texCoords, s.lists.textures,
                         s.lists.animTextures, s.lists.type2048, s.lists.groups};
    for (int i = 0; i < 7; ++i) s.counts[i] = all[i] ? all[i]->GetCount() : -1;
    s.heldBytes = HeldBytes();
    s.peakBytes = ImportPeakBytes();
    s.allocationFailed = AllocationFailed();
    s.allocations = AllocationCount();
    s.filesAskedFor = FileReadCount();
    return s;
  }
};

struct NestedCall {
  const PluginApi* api = nullptr;
  uint32_t atMessage = 0;
  std::string path;
  bool watchModuleState = false;  // only for the plug-in linked into this program
  int calls = 0;
  int32_t result = -1;
  int boxesBefore = 0;
  int boxesAfter = 0;
  bool stateUnchanged = true;

  static void Run(void* context, uint32_t message) {
    NestedCall* self = static_cast<NestedCall*>(context);
    if (message != self->atMessage) return;
    ++self->calls;
    ModuleState before = ModuleState::Now();
    self->boxesBefore = CapturedMessageBoxCount();
    self->result = self->api->ExecFunction(self->path.c_str());
    self->boxesAfter = CapturedMessageBoxCount();
    ModuleState after = ModuleState::Now();
    if (self->watchModuleState) self->stateUnchanged = before == after;
  }
};

const uint32_t kMessages[] = {kFacesMessage,    kGroupsMessage,       kVerticesMessage, kTexCoordsMessage,
                              kTexturesMessage, kAnimTexturesMessage, kType2048Message};

struct ReentryCase {
  uint32_t atMessage;
  Nested nested;
};

std::string CaseName(const testing::TestParamInfo<ReentryCase>& info) {
  return std::string(NameOfMessage(info.param.atMessage)).substr(0, 4) + std::to_string(info.param.atMessage) + "_" +
         NameOf(info.param.nested);
}

std::vector<ReentryCase> AllCases() {
  std::vector<ReentryCase> cases;
  for (uint32_t m : kMessages)
    for (Nested n : {Nested::kOtherModel, Nested::kMissingFile, Nested::kBadVersion}) cases.push_back({m, n});
  return cases;
}

void ExpectUntouchedImport(const PluginApi& api, const ReentryCase& c, bool watchModuleState,
                           uint32_t refuse = 0) {
  Folder folder;
  HostOptions plain;
  plain.refuseMessage = refuse;
  ImportOutcome expected = RunHostImport(api, "outer.pof", plain);

  NestedCall nested;
  nested.api = &api;
  nested.atMessage = c.atMessage;
  nested.path = folder.NestedPath(c.nested);
  nested.watchModuleState = watchModuleState;
  HostOptions options = plain;
  options.duringMessage = &NestedCall::Run;
  options.duringMessageContext = &nested;
  ImportOutcome outcome = RunHostImport(api, "outer.pof", options);

  bool delivered = FindDelivery(outcome, c.atMessage) != nullptr;
  EXPECT_EQ(nested.calls, delivered ? 1 : 0);
  if (delivered) {
    EXPECT_EQ(nested.result, 0);
    EXPECT_EQ(nested.boxesAfter, nested.boxesBefore) << "the refused call showed a box";
    EXPECT_TRUE(nested.stateUnchanged) << "the refused call changed the running import";
  }
  EXPECT_EQ(DescribeDeliveryDifference(expected, outcome), "");
  EXPECT_EQ(CheckImportInvariants(outcome), "");
}

// The built module, loaded as a host loads it.
class ReentryIntoBuiltModule : public BuiltModuleTest, public testing::WithParamInterface<ReentryCase> {};

TEST_P(ReentryIntoBuiltModule, InnerCallFailsAndTheImportEndsAsWithoutIt) {
  ExpectUntouchedImport(api_, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(EachMessage, ReentryIntoBuiltModule, testing::ValuesIn(AllCases()), CaseName);

// The plug-in linked into this program, whose slots, lists and memory
// account the test can see: the refused call leaves all of them as they were.
class ReentryIntoLinkedPlugin : public testing::TestWithParam<ReentryCase> {};

TEST_P(ReentryIntoLinkedPlugin, InnerCallChangesNothingOfTheModule) {
  ExpectUntouchedImport(LinkedPlugin(), GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(EachMessage, ReentryIntoLinkedPlugin, testing::ValuesIn(AllCases()), CaseName);

// A host that refuses a list and calls again from the same handler: the
// refusal still ends the import with its one box.
class ReentryWithRefusal : public testing::TestWithParam<uint32_t> {};

TEST_P(ReentryWithRefusal, TheRefusalStillEndsTheImport) {
  ExpectUntouchedImport(LinkedPlugin(), ReentryCase{GetParam(), Nested::kOtherModel}, true, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Messages, ReentryWithRefusal,
                         testing::Values(kFacesMessage, kTexturesMessage, kType2048Message));

// Once the outer import has returned, the next call imports again.
TEST(Reentry, TheNextImportAfterARefusedCallWorks) {
  Folder folder;
  PluginApi api = LinkedPlugin();
  ImportOutcome first = RunHostImport(api, "outer.pof");
  NestedCall nested;
  nested.api = &api;
  nested.atMessage = kVerticesMessage;
  nested.path = folder.NestedPath(Nested::kOtherModel);
  HostOptions options;
  options.duringMessage = &NestedCall::Run;
  options.duringMessageContext = &nested;
  RunHostImport(api, "outer.pof", options);
  ImportOutcome after = RunHostImport(api, "outer.pof");
  EXPECT_EQ(DescribeDeliveryDifference(first, after), "");
  EXPECT_EQ(after.result, 1);
}

}  // namespace
