// What poftool and pofhost say of the placeholders a model's import
// received: a texture with no image file the plug-in's search finds is
// missing, one whose file it found but could not read is unreadable. The
// search is the plug-in's own, name rule included.
#include "poftool/model_import.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "poftool/placeholder_textures.h"
#include "testing/test_support.h"

namespace {

struct PlaceholderCase {
  const char* name;
  std::string texture;
  std::vector<std::string> folders;  // made first, inside the model's folder
  std::vector<std::string> files;    // written there, none of them a bitmap
  bool missing;                      // else unreadable
  std::string said;                  // pofhost's note on the texture's line
};

void PrintTo(const PlaceholderCase& c, std::ostream* os) { *os << c.name; }

class PlaceholderKinds : public testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderKinds, FollowTheSearchOfThePlugIn) {
  const PlaceholderCase& c = GetParam();
  TempDir dir;
  for (const std::string& f : c.folders) ASSERT_TRUE(MakeDirectory(dir.File(f))) << f;
  for (const std::string& f : c.files) ASSERT_TRUE(dir.Write(f, Bytes{'n', 'o'})) << f;
  ASSERT_TRUE(dir.Write("m.pof", PofBuilder(8).Textures({c.texture}).Bytecode(BytecodeBuilder().End().code).file));

  ImportedModel model;
  std::string error;
  ASSERT_TRUE(ImportModel(LinkedPlugin(), dir.File("m.pof"), "", model, error)) << error;
  ASSERT_TRUE(model.loaded) << model.failure;
  const std::vector<std::string> named = {c.texture};
  EXPECT_EQ(model.missingTextures, c.missing ? named : std::vector<std::string>());
  EXPECT_EQ(model.unreadableTextures, c.missing ? std::vector<std::string>() : named);

  // pofhost tells them in the folder where the import ran.
  CurrentDirScope cd(dir.Path());
  std::vector<PlaceholderTexture> placeholders = FindPlaceholderTextures(model.outcome);
  ASSERT_EQ(placeholders.size(), 1u);
  EXPECT_EQ(placeholders[0].index, 0);
  EXPECT_EQ(placeholders[0].name, c.texture);
  EXPECT_EQ(DescribePlaceholder(placeholders[0]), c.said);
}

const char kNeverSearched[] =
    "the plug-in searches no file for a name of more than 94 characters or with a folder separator or drive colon";

// A texture whose file the plug-in read is no placeholder, white as it may
// be: only those the host received as the placeholder are told, by their
// place in the delivery.
TEST(PlaceholderTextures, OnlyThePlaceholdersAreTold) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("small.bmp", MakeBmp24(2, 2, Bytes(2 * 2 * 3, 0xFF))));
  ASSERT_TRUE(
      dir.Write("m.pof", PofBuilder(8).Textures({"small", "gone"}).Bytecode(BytecodeBuilder().End().code).file));
  CurrentDirScope cd(dir.Path());
  ImportOutcome outcome = RunHostImport(LinkedPlugin(), "m.pof");
  ASSERT_EQ(outcome.result, 1);
  std::vector<PlaceholderTexture> placeholders = FindPlaceholderTextures(outcome);
  ASSERT_EQ(placeholders.size(), 1u);
  EXPECT_EQ(placeholders[0].index, 1);
  EXPECT_EQ(placeholders[0].cause, kNoTextureFile);
}

// An animation whose first frame's file the plug-in cannot read shows the
// placeholder there; its readable frames are told as nothing.
TEST(PlaceholderTextures, AnUnreadableFirstFrameIsTold) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("eye1.bmp", Bytes{'n', 'o'}));
  ASSERT_TRUE(dir.Write("eye2.bmp", MakeBmp24(8, 8, Bytes(8 * 8 * 3, 0x40))));
  ASSERT_TRUE(dir.Write("m.pof", PofBuilder(8).Textures({"eye"}).Bytecode(BytecodeBuilder().End().code).file));
  CurrentDirScope cd(dir.Path());
  ImportOutcome outcome = RunHostImport(LinkedPlugin(), "m.pof");
  ASSERT_EQ(outcome.result, 1);
  EXPECT_TRUE(FindPlaceholderTextures(outcome).empty());
  std::vector<PlaceholderFrame> frames = FindPlaceholderFrames(outcome);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].index, 0);
  EXPECT_EQ(frames[0].frame, 0);
  EXPECT_EQ(DescribePlaceholder(frames[0].texture), "eye1.bmp cannot be read as a bitmap");
}

const std::string kLongName(95, 'a');  // one more than the search takes

INSTANTIATE_TEST_SUITE_P(
    Textures, PlaceholderKinds,
    testing::Values(
        PlaceholderCase{"NoFile", "plain", {}, {}, true, "no plain*.bmp in the current folder"},
        PlaceholderCase{"FileNotABitmap", "plain", {}, {"plain.bmp"}, false, "plain.bmp cannot be read as a bitmap"},
        // The plug-in never searches these names; a file that a search of
        // the system would find for them is none of the plug-in's.
        PlaceholderCase{"NameTooLong", kLongName, {}, {kLongName + ".bmp"}, true, kNeverSearched},
        PlaceholderCase{"NameWithSlash", "sub/x", {"sub"}, {"sub/x.bmp"}, true, kNeverSearched},
#if defined(_WIN32)
        PlaceholderCase{"NameWithBackslash", "sub\\x", {"sub"}, {"sub/x.bmp"}, true, kNeverSearched}
#else
        // Natively a backslash is part of a file name.
        PlaceholderCase{"NameWithBackslash", "sub\\x", {}, {"sub\\x.bmp"}, true, kNeverSearched}
#endif
        ),
    [](const testing::TestParamInfo<PlaceholderCase>& info) { return std::string(info.param.name); });

}  // namespace
