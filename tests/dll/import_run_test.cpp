/*
 * Runs whole imports against a test host window and checks what the host and the user get to see.
 * An import loads the model first, then sends seven lists as window messages in a fixed order, and
 * stops at the first one that is not accepted. Whatever goes wrong, the result is 0, one message
 * box gives the reason, and the current lists are released. The later tests cover a replaced host
 * window and an allocation failing at each point of the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/plugin/exports.h"
#include "dll/plugin/import_run.h"
#include "dll/records/records.h"
#include "testing/test_support.h"

namespace {

// Three points and one texture name without an image file: enough to import successfully, with one
// entry in the texture list and none in the animated one.
Bytes SmallModel() {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kFixedOne, 0, 0}, {0, kFixedOne, 0}}).End();
  return PofBuilder(8).Textures({"nofile"}).Bytecode(code.code).file;
}

// The order matters, not just the set: the refusal tests expect a leading part of this list.
const std::vector<uint32_t> kAllMessages = {1228, 1246, 1226, 1240, 1244, 1250, 1248};

std::vector<uint32_t> MessagesOf(const ImportOutcome& outcome) {
  std::vector<uint32_t> messages;
  for (const Delivery& d : outcome.deliveries) messages.push_back(d.message);
  return messages;
}

TEST(ImportRun, DeliversSevenListsInOrderWithValidAddresses) {
  ImportOutcome outcome = ImportBytes(SmallModel());
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(MessagesOf(outcome), kAllMessages);
  EXPECT_TRUE(outcome.messageBoxes.empty());
  for (const Delivery& d : outcome.deliveries) EXPECT_NE(d.address, 0u) << d.message;
  EXPECT_EQ(FindDelivery(outcome, kTexturesMessage)->count, 1);
  EXPECT_EQ(FindDelivery(outcome, kAnimTexturesMessage)->count, 0);
  EXPECT_EQ(FindDelivery(outcome, kType2048Message)->count, 0);
  // The lists are gone once the import returns.
  EXPECT_EQ(CurrentImportLists().faces, nullptr);
  EXPECT_EQ(CurrentImportLists().type2048, nullptr);
}

// The refused message is itself recorded, so it counts as sent: refusing 1246, the second in
// order, gives 2.
struct RefusalCase {
  uint32_t refused;
  size_t messagesSent;
};

class HostRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(HostRefuses, StopsAtTheRefusedListAndSaysSo) {
  HostOptions options;
  options.refuseMessage = GetParam().refused;
  ImportOutcome outcome = ImportBytes(SmallModel(), options);
  EXPECT_EQ(outcome.result, 0);
  std::vector<uint32_t> expected(kAllMessages.begin(), kAllMessages.begin() + static_cast<long>(GetParam().messagesSent));
  EXPECT_EQ(MessagesOf(outcome), expected);
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  const MessageBoxReport& box = outcome.messageBoxes[0];
  EXPECT_STREQ(box.text, "error executing dll function");
  EXPECT_FALSE(box.hasOwner);
  EXPECT_TRUE(box.okButtonOnly);
  EXPECT_FALSE(box.hasIcon);
  // The lists must be released on this early way out as well.
  EXPECT_EQ(CurrentImportLists().groups, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Messages, HostRefuses,
                         testing::Values(RefusalCase{1228, 1}, RefusalCase{1246, 2}, RefusalCase{1226, 3},
                                         RefusalCase{1248, 7}));

TEST(ImportRun, NoHostWindowMeansTheFirstListIsRefused) {
  HostOptions options;
  // Without a window there is nobody to record a message, so the deliveries stay empty, unlike a
  // refusal by the host, which leaves at least one.
  options.giveWindow = false;
  ImportOutcome outcome = ImportBytes(SmallModel(), options);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.deliveries.empty());
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  EXPECT_STREQ(outcome.messageBoxes[0].text, "error executing dll function");
}

// A failed load sends nothing and tells the user why, in a box like the
// one for a refused list.
struct LoadFailureCase {
  const char* name;
  Bytes file;
  const char* text;
};

class FailedLoad : public testing::TestWithParam<LoadFailureCase> {};

TEST_P(FailedLoad, SendsNothingAndShowsTheReason) {
  TempDir dir;
  dir.Write("m.pof", GetParam().file);
  // Working from the file's own directory lets the import use the bare name "m.pof", so the
  // expected text contains no temporary path.
  CurrentDirScope cd(dir.Path());
  ImportOutcome outcome = RunHostImport(LinkedPlugin(), "m.pof");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.deliveries.empty());
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  // Compared character by character, so the texts in the table must stay spelled exactly as the
  // plugin shows them.
  EXPECT_STREQ(outcome.messageBoxes[0].text, GetParam().text);
  EXPECT_FALSE(outcome.messageBoxes[0].hasOwner);
  EXPECT_TRUE(outcome.messageBoxes[0].okButtonOnly);
  EXPECT_EQ(CurrentImportLists().vertices, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoad,
    testing::Values(LoadFailureCase{"NotPof", Bytes{'M', 'Z', 0, 0}, "FAILED. File \"m.pof\" is not a valid .pof file"},
                    LoadFailureCase{"BadVersion", PofBuilder(9).file, "FILED. Invalida file version (9)"},
                    LoadFailureCase{"NoBytecode", PofBuilder(8).Header(0).file, "FAILED. IDATA = NULL."}),
    [](const testing::TestParamInfo<LoadFailureCase>& info) { return std::string(info.param.name); });

TEST(ImportRun, MissingFileAndNullPathAreFailedLoads) {
  ImportOutcome missing = RunHostImport(LinkedPlugin(), "no/such/model.pof");
  EXPECT_EQ(missing.result, 0);
  EXPECT_TRUE(missing.deliveries.empty());
  ASSERT_EQ(missing.messageBoxes.size(), 1u);
  EXPECT_STREQ(missing.messageBoxes[0].text, "FAILED. Can't open file \"no/such/model.pof\"");
  ImportOutcome null = RunHostImport(LinkedPlugin(), nullptr);
  EXPECT_EQ(null.result, 0);
  EXPECT_TRUE(null.deliveries.empty());
  // For a null path only the number of boxes is checked, not the wording.
  EXPECT_EQ(null.messageBoxes.size(), 1u);
}

TEST(ImportRun, ASecondInitWindowReplacesTheFirst) {
  struct Counter {
    int messages = 0;
    static intptr_t Handle(void* context, uint32_t message, uintptr_t, intptr_t) {
      // Counts only messages from kMessageUser upward, which leaves out those the system sends to
      // a window by itself. Answering 1 accepts the list, so that the import goes on to the next.
      if (message >= kMessageUser) ++static_cast<Counter*>(context)->messages;
      return 1;
    }
  } first, second;
  WindowHandle a = CreateMessageWindow(&Counter::Handle, &first);
  WindowHandle b = CreateMessageWindow(&Counter::Handle, &second);
  TempDir dir;
  dir.Write("m.pof", SmallModel());
  InitWindow(a);
  InitWindow(b);
  // Capture must be on before the import starts, so that a box shown by a failure is recorded
  // instead of waiting for a click.
  BeginMessageBoxCapture();
  EXPECT_EQ(ExecFunction(dir.File("m.pof").c_str()), 1);
  EndMessageBoxCapture();
  // The plugin is made to forget the handle before the window behind it is destroyed.
  InitWindow(nullptr);
  DestroyMessageWindow(a);
  DestroyMessageWindow(b);
  EXPECT_EQ(first.messages, 0);
  EXPECT_EQ(second.messages, 7);
}

TEST(ImportRun, RunsOutOfMemoryAsAFailedImport) {
  // Each allocation of a whole import in turn fails; every such import ends
  // as a clean failure with a box and no lists left behind, until the one
  // that fails no allocation (n past its last) imports the model.
  TempDir dir;
  dir.Write("m.pof", SmallModel());
  bool imported = false;
  // The limit only keeps the loop finite; it normally ends at the first n greater than the number
  // of allocations in an import.
  for (int n = 1; n <= 1000 && !imported; ++n) {
    FailAllocationAfter(n);
    ImportOutcome outcome = RunHostImport(LinkedPlugin(), dir.File("m.pof").c_str());
    // Tells whether the armed failure really struck, so that a result of 0 for another reason is
    // not taken for running out of memory.
    const bool failed = AllocationFailed();
    FailAllocationAfter(0);
    if (outcome.result == 1) {
      EXPECT_FALSE(failed) << n;
      EXPECT_EQ(MessagesOf(outcome), kAllMessages) << n;
      imported = true;
      continue;
    }
    EXPECT_TRUE(failed) << n;
    EXPECT_EQ(outcome.messageBoxes.size(), 1u) << n;
    // Holds only if every allocation of the import comes before its first delivery, so the host
    // never gets part of a model when memory runs out.
    EXPECT_TRUE(outcome.deliveries.empty()) << n;
    EXPECT_EQ(CurrentImportLists().vertices, nullptr);
  }
  // Without this check, a run in which all thousand imports failed would go unnoticed.
  EXPECT_TRUE(imported) << "no import got past its last allocation";
}

}  // namespace
