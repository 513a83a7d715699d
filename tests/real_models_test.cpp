// The models of the freely distributable game archive, when it lies beside
// the project (it is not part of it): every one must import cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/exports.h"
#include "tests/test_support.h"
#include "tools/hog_archive.h"
#include "tools/invariants.h"

namespace {

TEST(RealModels, EveryModelOfTheShareArchiveImports) {
  std::string path = ShareArchivePath(POFIMPORT_SOURCE_DIR);
  Bytes hog;
  bool found = ReadWholeFile(path, hog);
#if defined(_WIN32)
  if (!found) found = ReadWholeFile("Z:" + path, hog);  // wine's drive for the Unix root
#endif
  if (!found) GTEST_SKIP() << "no game archive at " << path;
  std::vector<HogEntry> entries = ReadHog(hog);
  int models = 0;
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  for (const HogEntry& e : entries) {
    if (!IsModelName(e.name)) continue;
    ++models;
    ASSERT_TRUE(dir.Write(e.name, e.content));
    ImportOutcome outcome = RunHostImport(LinkedPlugin(), e.name.c_str());
    EXPECT_EQ(outcome.result, 1) << e.name;
    EXPECT_EQ(CheckImportInvariants(outcome), "") << e.name;
    const Delivery* faces = FindDelivery(outcome, kFacesMessage);
    const Delivery* vertices = FindDelivery(outcome, kVerticesMessage);
    ASSERT_NE(faces, nullptr) << e.name;
    EXPECT_GT(faces->count, 0) << e.name;
    EXPECT_GT(vertices->count, 0) << e.name;
  }
  EXPECT_GT(models, 0);
}

}  // namespace
