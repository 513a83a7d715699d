// Files that fight back, met by the built module with the system's own
// calls: a file another process holds open without sharing, one that may
// not be read, one that is gone between the search and the read, a folder
// where a bitmap should be, and an empty file. A texture gets its
// substitute (the placeholder for a still texture or a first frame, a
// white frame of frame 0's size for a later frame); a model fails with the
// load's box. Nothing crashes and no handle stays open.
//
// Where a case cannot be set up it says why: Linux has no sharing modes
// (a file held open by another process stays readable), and root reads
// every file whatever its permissions unless the run takes that right away
// (the ctest entries *_permissions do; see wine-run --honour-permissions).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "testing/bmp_builder.h"
#include "testing/invariants.h"
#include "testing/session_probes.h"
#include "testing/test_support.h"

namespace {

enum class Fight { kLockedByAnotherProcess, kNoReadPermission, kGoneBeforeTheRead, kFolder, kEmpty };

const char* NameOf(Fight f) {
  switch (f) {
    case Fight::kLockedByAnotherProcess: return "Locked";
    case Fight::kNoReadPermission: return "NoReadPermission";
    case Fight::kGoneBeforeTheRead: return "Gone";
    case Fight::kFolder: return "Folder";
    case Fight::kEmpty: return "Empty";
  }
  return "?";
}

Bytes Solid(int32_t side, uint8_t value) {
  return MakeBmp24(side, side, Bytes(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, value));
}

const uint8_t kWallColour = 50;
const uint8_t kFanColours[] = {101, 102, 103};

// A still texture (wall, 16 x 16) and an animated one (fan, three frames
// of 32 x 32), with a textured polygon each.
Bytes TexturedModel() {
  const int32_t one = kFixedOne;
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {one, 0, 0}, {one, one, 0}, {0, one, 0}});
  code.TexturedPolygon(0, {0, 1, 2, 3}, {{0, 0}, {one / 2, 0}, {one / 2, one / 2}, {0, one / 2}});
  code.TexturedPolygon(1, {0, 2, 3}, {{0, 0}, {one / 4, one / 4}, {0, one / 4}});
  code.End();
  return PofBuilder(8).Header(0).Textures({"wall", "fan"}).Bytecode(code.code).file;
}

struct Scene {
  TempDir dir;
  CurrentDirScope cd;
  Scene() : cd(dir.Path()) {
    dir.Write("model.pof", TexturedModel());
    dir.Write("wall.bmp", Solid(16, kWallColour));
    for (int k = 0; k < 3; ++k) dir.Write("fan" + std::to_string(k + 1) + ".bmp", Solid(32, kFanColours[k]));
  }
};

uint8_t ColourOfFile(const std::string& name) {
  for (int k = 0; k < 3; ++k)
    if (name == "fan" + std::to_string(k + 1) + ".bmp") return kFanColours[k];
  return kWallColour;
}

// Sets a fight up on `file` (in the current folder) and takes it down
// again. `skip` says why a case cannot be set up here; `problem` what
// went wrong setting it up where it should have worked.
class FightScope {
 public:
  FightScope(Fight fight, const std::string& file, const std::string& fullPath, void* library, int report)
      : fight_(fight), file_(file), library_(library) {
    switch (fight) {
      case Fight::kLockedByAnotherProcess:
        held_ = HoldFileInAnotherProcess(BuiltProgramPath("file_holder").c_str(), fullPath.c_str());
#if defined(_WIN32)
        if (!held_) problem = "the holder program could not hold " + fullPath;
#else
        if (!held_) skip = "Linux has no sharing modes: a file another process holds stays readable";
#endif
        break;
      case Fight::kNoReadPermission:
        if (!TakeAwayReadPermission(file.c_str())) {
          problem = "cannot take the read permission away";
        } else if (!ReadIsRefused(file.c_str())) {
          if (RunSetting("POFIMPORT_HONOUR_PERMISSIONS") == "1")
            problem = "this run should be bound by permissions, and still reads " + file;
          else
            skip = "this user reads files without read permission (root): the *_permissions entries run this case";
        }
        break;
      case Fight::kGoneBeforeTheRead:
        if (DeleteFileWhenSearchReports(library, file.c_str(), report)) {
          hooked_ = true;
        } else if (!RemoveFileAnyway(file.c_str()) || !MakeEntryWithoutFile(file.c_str())) {
          problem = "cannot make a file vanish after the search";
        }
        break;
      case Fight::kFolder:
        if (!RemoveFileAnyway(file.c_str()) || !MakeFolder(file.c_str())) problem = "cannot put a folder there";
        break;
      case Fight::kEmpty:
        if (!WriteEmptyFile(file)) problem = "cannot empty the file";
        break;
    }
  }
  ~FightScope() {
    ReleaseHeldFile(held_);
    if (hooked_) StopDeletingOnSearch(library_);
    // What is left must go with the folder: a file without read permission
    // may resist the usual removal.
    if (fight_ == Fight::kNoReadPermission) RemoveFileAnyway(file_.c_str());
  }
  std::string skip;
  std::string problem;

 private:
  Fight fight_;
  std::string file_;
  void* library_;
  HeldFile* held_ = nullptr;
  bool hooked_ = false;
};

void ExpectSameResources(const ProcessResources& before, const ProcessResources& after) {
  EXPECT_EQ(after.openHandles, before.openHandles) << "handles left open";
  EXPECT_EQ(after.handleCount, before.handleCount);
  EXPECT_EQ(after.userObjects, before.userObjects);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_EQ(after.windows, before.windows);
}

class HostileFiles : public BuiltModuleTest {
 protected:
  void SetUp() override {
    BuiltModuleTest::SetUp();
    // The process's first message box may set up lasting things of the
    // system's own (fonts, the dialog class): one box before any count.
    RunHostImport(api_, "no-such-model-for-the-first-box.pof");
  }
  ProcessResources Measure() {
    ProcessResources r;
    EXPECT_TRUE(MeasureProcessResources(r));
    return r;
  }
};

// ---- Texture files ----

enum class Target { kStillTexture, kFirstFrame, kLaterFrame };

const char* NameOf(Target t) {
  switch (t) {
    case Target::kStillTexture: return "Still";
    case Target::kFirstFrame: return "FirstFrame";
    case Target::kLaterFrame: return "LaterFrame";
  }
  return "?";
}

struct TextureCase {
  Fight fight;
  Target target;
};

class HostileTextureFile : public HostileFiles, public testing::WithParamInterface<TextureCase> {};

Delivery* FindMutable(ImportOutcome& outcome, uint32_t message) {
  for (Delivery& d : outcome.deliveries)
    if (d.message == message) return &d;
  return nullptr;
}

void SetSizeCode(std::vector<uint8_t>& records, size_t index, int32_t code) {
  std::memcpy(records.data() + index * sizeof(TextureRecord) + offsetof(TextureRecord, sizeCode), &code, sizeof code);
}

std::string FrameName(const Delivery& d, size_t k) { return d.frames[0][k].name; }

// The clean import with the documented substitute for `file`, its frames
// in the order the fought import found them.
ImportOutcome WithSubstitute(ImportOutcome expected, const ImportOutcome& fought, const std::string& file) {
  const Bytes placeholder(kPlaceholderBytes, 0xFF);
  if (file == "wall.bmp") {
    Delivery* textures = FindMutable(expected, kTexturesMessage);
    SetSizeCode(textures->bytes, 0, kPlaceholderSizeCode);
    textures->pixels[0][0] = placeholder;
    return expected;
  }
  Delivery* animated = FindMutable(expected, kAnimTexturesMessage);
  const Delivery* found = FindDelivery(fought, kAnimTexturesMessage);
  if (!found || found->frames.size() != 1) return expected;
  size_t frames = found->frames[0].size();
  std::vector<std::string> names;
  for (size_t k = 0; k < frames; ++k) names.push_back(FrameName(*found, k));
  // Frame 0 sets every frame's size: the placeholder's when it cannot be
  // read, else its own; a later frame that cannot be read is white.
  int32_t side = names[0] == file ? kPlaceholderSide : 32;
  std::vector<TextureRecord>& records = animated->frames[0];
  std::vector<std::vector<uint8_t>>& pixels = animated->pixels[0];
  for (size_t k = 0; k < frames && k < pixels.size(); ++k) {
    TextureRecord r = {};
    std::strncpy(r.name, names[k].c_str(), sizeof r.name - 1);
    r.sizeCode = MakeSizeCode(side, side);
    records[k] = r;
    uint8_t value = names[k] == file ? 0xFF : ColourOfFile(names[k]);
    pixels[k].assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, value);
  }
  return expected;
}

TEST_P(HostileTextureFile, GetsItsSubstituteAndLeavesNoHandleOpen) {
  const TextureCase& c = GetParam();
  Scene scene;
  ImportOutcome clean = RunHostImport(api_, "model.pof");
  ASSERT_EQ(clean.result, 1);
  const Delivery* animated = FindDelivery(clean, kAnimTexturesMessage);
  ASSERT_TRUE(animated && animated->count == 1 && animated->frames.size() == 1);
  std::string file = c.target == Target::kStillTexture ? "wall.bmp"
                     : c.target == Target::kFirstFrame ? FrameName(*animated, 0)
                                                       : FrameName(*animated, 1);
  // A still texture's file is reported once (by the count); a frame's
  // load follows its second report.
  int report = c.target == Target::kStillTexture ? 1 : 2;

  ImportOutcome outcome;
  ProcessResources before, after;
  {
    FightScope fight(c.fight, file, scene.dir.File(file), api_.library, report);
    ASSERT_EQ(fight.problem, "");
    if (!fight.skip.empty()) GTEST_SKIP() << fight.skip;
    before = Measure();
    outcome = RunHostImport(api_, "model.pof");
    after = Measure();
  }
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(CheckImportInvariants(outcome), "");
  EXPECT_NE(DescribeDeliveryDifference(clean, outcome), "") << "the texture was read as if nothing stood in the way";
  EXPECT_EQ(DescribeDeliveryDifference(WithSubstitute(clean, outcome, file), outcome), "") << file;
  ExpectSameResources(before, after);
}

std::vector<TextureCase> TextureCases() {
  std::vector<TextureCase> cases;
  for (Fight f : {Fight::kLockedByAnotherProcess, Fight::kNoReadPermission, Fight::kGoneBeforeTheRead, Fight::kFolder,
                  Fight::kEmpty})
    for (Target t : {Target::kStillTexture, Target::kFirstFrame, Target::kLaterFrame}) cases.push_back({f, t});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTextureFile, testing::ValuesIn(TextureCases()),
                         [](const testing::TestParamInfo<TextureCase>& info) {
                           return std::string(NameOf(info.param.fight)) + "_" + NameOf(info.param.target);
                         });

// ---- The model file ----

class HostileModelFile : public HostileFiles, public testing::WithParamInterface<Fight> {};

TEST_P(HostileModelFile, FailsWithTheLoadsBoxAndLeavesNoHandleOpen) {
  Scene scene;
  ImportOutcome outcome;
  ProcessResources before, after;
  {
    FightScope fight(GetParam(), "model.pof", scene.dir.File("model.pof"), api_.library, 1);
    ASSERT_EQ(fight.problem, "");
    if (!fight.skip.empty()) GTEST_SKIP() << fight.skip;
    before = Measure();
    outcome = RunHostImport(api_, "model.pof");
    after = Measure();
  }
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(outcome.deliveries.empty());
  ASSERT_EQ(outcome.messageBoxes.size(), 1u);
  std::string text = outcome.messageBoxes[0].text;
  const std::string cannotOpen = "FAILED. Can't open file \"model.pof\"";
  const std::string notPof = "FAILED. File \"model.pof\" is not a valid .pof file";
  if (GetParam() == Fight::kEmpty) {
    EXPECT_EQ(text, notPof);
  } else if (GetParam() == Fight::kFolder) {
    // Windows opens no folder as a file; Linux opens it, and reads nothing.
    EXPECT_TRUE(text == cannotOpen || text == notPof) << text;
  } else {
    EXPECT_EQ(text, cannotOpen);
  }
  EXPECT_EQ(CheckImportInvariants(outcome), "");
  ExpectSameResources(before, after);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileModelFile,
                         testing::Values(Fight::kLockedByAnotherProcess, Fight::kNoReadPermission, Fight::kFolder,
                                         Fight::kEmpty),
                         [](const testing::TestParamInfo<Fight>& info) { return std::string(NameOf(info.param)); });

// A texture held by another process while the host imports the model
// twice: the second import still gets the substitute, and once the file is
// free again the next import reads it.
TEST_F(HostileFiles, ATextureFreedAgainIsReadAgain) {
  Scene scene;
  ImportOutcome clean = RunHostImport(api_, "model.pof");
  {
    FightScope fight(Fight::kLockedByAnotherProcess, "wall.bmp", scene.dir.File("wall.bmp"), api_.library, 1);
    ASSERT_EQ(fight.problem, "");
    if (!fight.skip.empty()) GTEST_SKIP() << fight.skip;
    for (int i = 0; i < 2; ++i) {
      ImportOutcome held = RunHostImport(api_, "model.pof");
      EXPECT_EQ(DescribeDeliveryDifference(WithSubstitute(clean, held, "wall.bmp"), held), "") << i;
    }
  }
  EXPECT_EQ(DescribeDeliveryDifference(clean, RunHostImport(api_, "model.pof")), "");
}

}  // namespace
