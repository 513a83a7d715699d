/*
 * Checks the list that stores raw records of one fixed size, chosen by a type code, and the set of
 * lists an import creates together. A list starts with room for 10000 records and grows by as many
 * when full. Its storage comes from the allocation functions that can be told to fail, so the
 * tests also cover a failed growth or creation. That setting and the failure mark are shared, so
 * they are reset before a test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dll/common/memory.h"
#include "dll/records/records.h"

namespace {

struct CatalogueCase {
  int32_t code;
  int32_t size;
};

class Catalogue : public testing::TestWithParam<CatalogueCase> {};

TEST_P(Catalogue, NewListHasTenThousandRecordsOfTheCodesSize) {
  RecordList list(GetParam().code);
  EXPECT_EQ(list.GetElementSize(), GetParam().size);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 10000);
  EXPECT_NE(list.GetData(), nullptr);
  EXPECT_EQ(list.GetTypeCode(), GetParam().code);
}

// The codes are the powers of two from 1 to 4096, 13 in all, and each has its own record size in
// bytes.
INSTANTIATE_TEST_SUITE_P(AllCodes, Catalogue,
                         testing::Values(CatalogueCase{1, 24}, CatalogueCase{2, 20}, CatalogueCase{4, 24},
                                         CatalogueCase{8, 8}, CatalogueCase{16, 104}, CatalogueCase{32, 8},
                                         CatalogueCase{64, 60}, CatalogueCase{128, 76}, CatalogueCase{256, 12},
                                         CatalogueCase{512, 524}, CatalogueCase{1024, 36},
                                         CatalogueCase{2048, 56}, CatalogueCase{4096, 112}));

TEST(RecordList, UnknownCodeHasNoStorageAndRefusesRecords) {
  // 3 lies between the codes 2 and 4 and has no record size, so the list gets no storage and has
  // to refuse records instead of writing them.
  RecordList list(3);
  EXPECT_FALSE(list.HasStorage());
  EXPECT_EQ(RecordSizeOfType(3), 0);
  int32_t record[32] = {};
  EXPECT_FALSE(list.Add(record));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(RecordList, CopiesExactlyOneRecordSize) {
  RecordList list(kTexCoordRecordType);
  // Four bytes longer than a record: if more than 36 were copied or counted, the second record
  // would not start with byte 1 at offset 36.
  uint8_t record[40];
  for (int i = 0; i < 40; ++i) record[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(list.Add(record));
  ASSERT_TRUE(list.Add(record));
  const uint8_t* data = static_cast<const uint8_t*>(list.GetData());
  EXPECT_EQ(std::memcmp(data, record, 36), 0);
  EXPECT_EQ(std::memcmp(data + 36, record, 36), 0);  // the second starts right behind 36 bytes
  EXPECT_EQ(list.GetItem(1), data + 36);
}

TEST(RecordList, GrowsByTenThousandAtThe10001stRecordKeepingBytes) {
  RecordList list(kVertexRecordType);
  for (int32_t i = 0; i < 10000; ++i) {
    VertexRecord v = {};
    v.groupNumber = i;
    // A second value in another field shows whether growing moved whole records and not just their
    // beginning.
    v.reserved2 = ~i;
    ASSERT_TRUE(list.Add(&v));
  }
  EXPECT_EQ(list.GetCapacity(), 10000);
  VertexRecord last = {};
  last.groupNumber = 10000;
  ASSERT_TRUE(list.Add(&last));
  EXPECT_EQ(list.GetCapacity(), 20000);
  ASSERT_EQ(list.GetCount(), 10001);
  for (int32_t i = 0; i <= 10000; ++i) {
    const VertexRecord* v = static_cast<const VertexRecord*>(list.GetItem(i));
    ASSERT_EQ(v->groupNumber, i);
    if (i < 10000) {
      ASSERT_EQ(v->reserved2, ~i);
    }
  }
}

TEST(RecordList, FailedGrowthKeepsRecordsAndMarksTheImport) {
  ClearAllocationFailure();
  RecordList list(kFaceRecordType);
  FaceRecord f = {};
  for (int32_t i = 0; i < 10000; ++i) ASSERT_TRUE(list.Add(&f));
  // Set only after the 10000 records are in: they fit the first storage, so the next allocation is
  // the growth caused by one more record.
  FailAllocationAfter(1);
  f.vertexA = 5;
  EXPECT_FALSE(list.Add(&f));
  FailAllocationAfter(0);
  EXPECT_TRUE(AllocationFailed());
  // The refused record is not counted, and the list keeps its old storage.
  EXPECT_EQ(list.GetCount(), 10000);
  ClearAllocationFailure();
}

TEST(ImportLists, CreatedAndDestroyedWithTheirTypes) {
  ASSERT_TRUE(CreateImportLists());
  EXPECT_EQ(VertexList().GetTypeCode(), 1);
  EXPECT_EQ(FaceList().GetTypeCode(), 2);
  EXPECT_EQ(TexCoordList().GetTypeCode(), 1024);
  EXPECT_EQ(TextureList().GetTypeCode(), 512);
  EXPECT_EQ(AnimTextureList().GetTypeCode(), 4096);
  EXPECT_EQ(Type2048List().GetTypeCode(), 2048);
  EXPECT_EQ(GroupList().GetTypeCode(), 16);
  DestroyImportLists();
  EXPECT_EQ(CurrentImportLists().vertices, nullptr);
  EXPECT_EQ(CurrentImportLists().groups, nullptr);
}

TEST(ImportLists, FailedStorageLeavesNoListsBehind) {
  ClearAllocationFailure();
  // Three lists already have their storage when the fourth allocation fails. They must be given
  // back too, so the vertex list is null afterwards.
  FailAllocationAfter(4);  // the texture list's storage
  EXPECT_FALSE(CreateImportLists());
  FailAllocationAfter(0);
  EXPECT_EQ(CurrentImportLists().vertices, nullptr);
  EXPECT_EQ(CurrentImportLists().textures, nullptr);
  ClearAllocationFailure();
}

}  // namespace
