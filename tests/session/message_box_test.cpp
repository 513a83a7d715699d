// Message boxes as the user sees them. On win32 these are real system boxes,
// recorded and closed by the capture hook; natively the stand-in records
// what it was asked to show. The same expectations hold for both.
#include <gtest/gtest.h>

#include <string>

#include "dll/plugin/exports.h"
#include "testing/test_support.h"

namespace {

// Message box flags, as the system defines them.
const uint32_t kOkCancel = 0x01;
const uint32_t kYesNo = 0x04;
const uint32_t kIconHand = 0x10;
const uint32_t kIconQuestion = 0x20;
// The icon flags are values of one field, not separate bits: 0x30 is 0x10 and 0x20 together. Code
// that looks for an icon must compare the whole field, or the exclamation mark would also pass for
// the hand and the question mark.
const uint32_t kIconExclamation = 0x30;
const uint32_t kIconAsterisk = 0x40;

// What the system puts on a box that was given no caption.
const char kDefaultCaption[] = "Error";

// Ties the capture to a block, so that it also ends when a failed ASSERT leaves the test early;
// otherwise the next test would start with capturing still on.
class CaptureScope {
 public:
  CaptureScope() { BeginMessageBoxCapture(); }
  ~CaptureScope() { EndMessageBoxCapture(); }
};

// One call and what the box must then report: caption and flags go in, the last three fields are
// expected back. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct BoxCase {
  const char* name;
  const char* caption;
  uint32_t flags;
  const char* shownCaption;
  bool okButtonOnly;
  bool hasIcon;
};

class MessageBoxCapture : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxCapture, RecordsWhatTheBoxShows) {
  const BoxCase& c = GetParam();
  CaptureScope capture;
  ShowMessageBox(nullptr, "first line\nsecond line", c.caption, c.flags);
  ASSERT_EQ(CapturedMessageBoxCount(), 1);
  const MessageBoxReport* box = CapturedMessageBox(0);
  // The report is read while the scope is alive, since the end of the capture forgets the boxes.
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->text, "first line\nsecond line");
  EXPECT_STREQ(box->caption, c.shownCaption);
  EXPECT_FALSE(box->hasOwner);
  EXPECT_EQ(box->okButtonOnly, c.okButtonOnly);
  EXPECT_EQ(box->hasIcon, c.hasIcon);
}

// A null caption must come back as the default one. The button and icon parts of the flags are
// checked apart: 0x04 | 0x20 gives a box with an icon but more than an OK button.
INSTANTIATE_TEST_SUITE_P(
    Flags, MessageBoxCapture,
    testing::Values(BoxCase{"Plain", nullptr, 0, kDefaultCaption, true, false},
                    BoxCase{"OwnCaption", "Import", 0, "Import", true, false},
                    BoxCase{"IconHand", nullptr, kIconHand, kDefaultCaption, true, true},
                    BoxCase{"IconExclamation", nullptr, kIconExclamation, kDefaultCaption, true, true},
                    BoxCase{"IconAsterisk", nullptr, kIconAsterisk, kDefaultCaption, true, true},
                    BoxCase{"OkCancel", nullptr, kOkCancel, kDefaultCaption, false, false},
                    BoxCase{"YesNoQuestion", "Import", kYesNo | kIconQuestion, "Import", false, true}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// A plain TEST may share the name with the parameterised suite above, because that one is
// registered with the prefix Flags/.
TEST(MessageBoxCapture, KeepsEveryBoxInOrderAndForgetsThemAtTheEnd) {
  {
    CaptureScope capture;
    ShowMessageBox(nullptr, "one", nullptr, 0);
    ShowMessageBox(nullptr, "two", nullptr, 0);
    ASSERT_EQ(CapturedMessageBoxCount(), 2);
    EXPECT_STREQ(CapturedMessageBox(0)->text, "one");
    EXPECT_STREQ(CapturedMessageBox(1)->text, "two");
    // With two boxes the valid indexes are 0 and 1; one past the end and a negative index must
    // both give null.
    EXPECT_EQ(CapturedMessageBox(2), nullptr);
    EXPECT_EQ(CapturedMessageBox(-1), nullptr);
  }
  CaptureScope again;
  EXPECT_EQ(CapturedMessageBoxCount(), 0);
}

// The box the import shows: no owner, the default caption, flags 0.
void ExpectFailureBox(const MessageBoxReport& box, const char* text) {
  EXPECT_STREQ(box.text, text);
  EXPECT_FALSE(box.hasOwner);
  EXPECT_STREQ(box.caption, kDefaultCaption);
  EXPECT_TRUE(box.okButtonOnly);
  EXPECT_FALSE(box.hasIcon);
}

// The smallest model these tests need: one flat triangle on three points, and no textures.
Bytes SmallModel() {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kFixedOne, 0, 0}, {0, kFixedOne, 0}});
  code.FlatPolygon(0x7C00, {0, 1, 2});
  code.End();
  return PofBuilder(8).Header(0).Bytecode(code.code).file;
}

// The built module, loaded as a host loads it: its boxes come from its own
// copy of the platform layer, and still reach the host's capture.
class BuiltModuleBoxes : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadPlugin(BuiltPluginPath().c_str(), api_, error)) << error;
  }
  // Googletest calls this even when the ASSERT in SetUp failed, so UnloadPlugin must also cope
  // with an api_ whose load did not succeed.
  void TearDown() override { UnloadPlugin(api_); }
  PluginApi api_;
};

// The parameter is the message that the host refuses.
class RefusedDelivery : public BuiltModuleBoxes, public testing::WithParamInterface<uint32_t> {};

TEST_P(RefusedDelivery, ShowsOneFailureBox) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("model.pof", SmallModel()));
  HostOptions options;
  options.refuseMessage = GetParam();
  ImportOutcome outcome = RunHostImport(api_, dir.File("model.pof").c_str(), options);
  EXPECT_EQ(outcome.result, 0);
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  ExpectFailureBox(outcome.messageBoxes[0], "error executing dll function");
  // The host records the refused message too, and it must be the last one: the import stops there
  // and sends nothing more. The emptiness check comes first because back() on an empty vector is
  // undefined.
  ASSERT_FALSE(outcome.deliveries.empty());
  EXPECT_EQ(outcome.deliveries.back().message, GetParam());
}

INSTANTIATE_TEST_SUITE_P(EachMessage, RefusedDelivery,
                         testing::Values(kFacesMessage, kGroupsMessage, kVerticesMessage, kTexCoordsMessage,
                                         kTexturesMessage, kAnimTexturesMessage, kType2048Message));

TEST_F(BuiltModuleBoxes, NoHostWindowShowsTheFailureBox) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("model.pof", SmallModel()));
  HostOptions options;
  // Without a window there is nobody to deliver to, so the import must fail with the same text as
  // a refusal, but before the first delivery.
  options.giveWindow = false;
  ImportOutcome outcome = RunHostImport(api_, dir.File("model.pof").c_str(), options);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.deliveries.empty());
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  ExpectFailureBox(outcome.messageBoxes[0], "error executing dll function");
}

TEST_F(BuiltModuleBoxes, FailedLoadShowsTheReadersLine) {
  TempDir dir;
  // The version given to the builder returns in the box's text: 9 here, "(9)" there. A change to
  // one needs the other.
  ASSERT_TRUE(dir.Write("model.pof", PofBuilder(9).Header(0).file));
  ImportOutcome outcome = RunHostImport(api_, dir.File("model.pof").c_str());
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.deliveries.empty());
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  ExpectFailureBox(outcome.messageBoxes[0], "FILED. Invalida file version (9)");
}

TEST_F(BuiltModuleBoxes, AcceptedImportShowsNoBox) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("model.pof", SmallModel()));
  ImportOutcome outcome = RunHostImport(api_, dir.File("model.pof").c_str());
  EXPECT_EQ(outcome.result, 1);
  // One delivery for each of the seven messages listed for RefusedDelivery; the texture messages
  // are sent even though this model has no textures.
  EXPECT_EQ(outcome.deliveries.size(), 7u);
  EXPECT_TRUE(outcome.messageBoxes.empty());
}

}  // namespace
