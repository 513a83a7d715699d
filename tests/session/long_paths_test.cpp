// Paths of 259, 260 and 300 characters, met by the built module: a model
// path of that length, and a texture file whose whole path (the current
// folder and its name) is that long. Windows' ANSI calls take paths of at
// most 259 characters; past that, whether a file opens is the system's
// affair. What must hold either way: the right file is read, or the load
// fails with its box (for a texture: the placeholder). Never a different
// file, such as one whose path is the long one cut short: every such cut
// of the last name is there as a decoy with contents of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "testing/invariants.h"
#include "testing/session_probes.h"
#include "testing/test_support.h"

namespace {

Bytes ModelWithPoints(int32_t points, const std::vector<std::string>& textures) {
  std::vector<BytecodeBuilder::Point> list;
  for (int32_t i = 0; i < points; ++i) list.push_back({i * kFixedOne, (i % 3) * kFixedOne, 0});
  BytecodeBuilder code;
  code.Points(list);
  if (textures.empty())
    code.FlatPolygon(0x7C00, {0, 1, 2});
  else
    code.TexturedPolygon(0, {0, 1, 2}, {{0, 0}, {kFixedOne / 2, 0}, {0, kFixedOne / 2}});
  code.End();
  return PofBuilder(8).Header(0).Textures(textures).Bytecode(code.code).file;
}

Bytes Solid(int32_t side, uint8_t value) {
  return MakeBmp24(side, side, Bytes(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, value));
}

// `base` followed by folders of at most 200 characters, `length` in all;
// made with the system's ANSI calls.
std::string FolderOfLength(const std::string& base, size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    size_t room = length - folder.size() - 1;  // less the separator
    // Never leave room for a folder name of 0 characters.
    size_t part = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
    folder += "/" + std::string(part, 'd');
  }
  MakeFolder(folder.c_str());
  return folder;
}

enum class LongPath { kModel, kTextureFile };

struct LongPathCase {
  LongPath what;
  size_t length;
};

class LongPaths : public BuiltModuleTest, public testing::WithParamInterface<LongPathCase> {};

const size_t kNameLength = 60;

TEST_P(LongPaths, ReadTheRightFileOrFail) {
  const LongPathCase& c = GetParam();
  TempDir root;
  ASSERT_LT(root.Path().size() + 1 + kNameLength, c.length);
  if (c.what == LongPath::kModel) {
    const std::string folder = FolderOfLength(root.Path(), c.length - 1 - kNameLength);
    ASSERT_TRUE(IsFolder(folder.c_str())) << folder;
    const std::string name = "model" + std::string(kNameLength - 9, 'x') + ".pof";
    const std::string path = folder + "/" + name;
    ASSERT_EQ(path.size(), c.length);
    // The decoys: every cut of the name, each a model of its own.
    for (size_t cut = 1; cut < name.size(); ++cut)
      WriteBytesToFile(folder + "/" + name.substr(0, cut), ModelWithPoints(static_cast<int32_t>(4 + cut), {}));
    const Bytes model = ModelWithPoints(3, {});
    bool written = WriteBytesToFile(path, model);
    ImportOutcome outcome = RunHostImport(api_, path.c_str());
    RecordProperty("imported", outcome.result == 1 ? "the right model" : "nothing: the load failed");
    EXPECT_EQ(CheckImportInvariants(outcome), "");
    if (outcome.result == 1) {
      EXPECT_TRUE(written) << "imported a model from a path where none could be written";
      EXPECT_EQ(DescribeDeliveryDifference(ImportBytes(model), outcome), "");
    } else {
      ASSERT_EQ(outcome.messageBoxes.size(), 1u);
      EXPECT_EQ(std::string(outcome.messageBoxes[0].text), "FAILED. Can't open file \"" + path + "\"");
      EXPECT_TRUE(outcome.deliveries.empty());
    }
    return;
  }

  // The current folder leaves kNameLength characters or more for the name.
  const std::string folder = FolderOfLength(root.Path(), 200);
  ASSERT_TRUE(IsFolder(folder.c_str())) << folder;
  const std::string name = "tex" + std::string(c.length - folder.size() - 1 - 7, 'y') + ".bmp";
  ASSERT_EQ(folder.size() + 1 + name.size(), c.length);
  CurrentDirScope cd(folder);
  // Decoys that the search for tex*.bmp does not report (none ends in
  // .bmp) but a cut path would open.
  for (size_t cut = 3; cut < name.size(); ++cut) WriteBytesToFile(name.substr(0, cut), Solid(16, static_cast<uint8_t>(cut % 70 + 1)));
  const uint8_t kRight = 77;
  bool written = WriteBytesToFile(name, Solid(16, kRight));
  ASSERT_TRUE(WriteBytesToFile("m.pof", ModelWithPoints(3, {"tex"})));
  ImportOutcome outcome = RunHostImport(api_, "m.pof");
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(CheckImportInvariants(outcome), "");
  const Delivery* textures = FindDelivery(outcome, kTexturesMessage);
  ASSERT_TRUE(textures && textures->count == 1);
  TextureRecord t = RecordAt<TextureRecord>(*textures, 0);
  RecordProperty("texture", t.sizeCode == kPlaceholderSizeCode ? "the placeholder" : "the right image");
  if (t.sizeCode == kPlaceholderSizeCode) {
    EXPECT_EQ(textures->pixels[0][0], Bytes(kPlaceholderBytes, 0xFF)) << "a 64 x 64 image that is no placeholder";
  } else {
    EXPECT_TRUE(written) << "read a texture from a path where none could be written";
    EXPECT_EQ(t.sizeCode, MakeSizeCode(16, 16));
    EXPECT_EQ(textures->pixels[0][0], Bytes(16 * 16 * 3, kRight)) << "another file's image";
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongPaths,
                         testing::Values(LongPathCase{LongPath::kModel, 259}, LongPathCase{LongPath::kModel, 260},
                                         LongPathCase{LongPath::kModel, 300},
                                         LongPathCase{LongPath::kTextureFile, 259},
                                         LongPathCase{LongPath::kTextureFile, 260},
                                         LongPathCase{LongPath::kTextureFile, 300}),
                         [](const testing::TestParamInfo<LongPathCase>& info) {
                           return std::string(info.param.what == LongPath::kModel ? "Model" : "TextureFile") +
                                  std::to_string(info.param.length);
                         });

}  // namespace
