// Geometry records as the host reads them: packed, little-endian, every
// byte zero unless a field is set.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VertexRecord {
  float x;  // model units
  float y;
  float z;
  int32_t groupNumber;  // from 1; 0 = no group
  int32_t reserved1;
  int32_t reserved2;
};

struct FaceRecord {
  int32_t vertexA;
  int32_t vertexB;
  int32_t vertexC;
  int32_t flags;  // always kFaceFlags
  int32_t color;  // 0x00BBGGRR
};

struct GroupRecord {
  char name[104];  // "group %i", zero-filled
};

struct TexCoordRecord {
  int32_t animated;   // 0: listIndex is in the texture list; 1: in the animated-texture list
  int32_t listIndex;
  int32_t faceIndex;  // position in the face list
  int32_t uA;
  int32_t vA;
  int32_t uB;
  int32_t vB;
  int32_t uC;
  int32_t vC;
};

#pragma pack(pop)

const int32_t kFaceFlags = 0x3085;
const int32_t kTexturedFaceColor = 0xC8C8C8;

static_assert(sizeof(float) == 4, "float32 fields");
static_assert(sizeof(VertexRecord) == 24, "VertexRecord size");
static_assert(offsetof(VertexRecord, x) == 0 && offsetof(VertexRecord, y) == 4 && offsetof(VertexRecord, z) == 8,
              "VertexRecord coordinates");
static_assert(offsetof(VertexRecord, groupNumber) == 12, "VertexRecord groupNumber");
static_assert(offsetof(VertexRecord, reserved1) == 16 && offsetof(VertexRecord, reserved2) == 20,
              "VertexRecord reserved fields");

static_assert(sizeof(FaceRecord) == 20, "FaceRecord size");
static_assert(offsetof(FaceRecord, vertexA) == 0 && offsetof(FaceRecord, vertexB) == 4 &&
                  offsetof(FaceRecord, vertexC) == 8,
              "FaceRecord corners");
static_assert(offsetof(FaceRecord, flags) == 12 && offsetof(FaceRecord, color) == 16, "FaceRecord flags, color");

static_assert(sizeof(GroupRecord) == 104 && offsetof(GroupRecord, name) == 0, "GroupRecord layout");

static_assert(sizeof(TexCoordRecord) == 36, "TexCoordRecord size");
static_assert(offsetof(TexCoordRecord, animated) == 0 && offsetof(TexCoordRecord, listIndex) == 4 &&
                  offsetof(TexCoordRecord, faceIndex) == 8,
              "TexCoordRecord references");
static_assert(offsetof(TexCoordRecord, uA) == 12 && offsetof(TexCoordRecord, vA) == 16 &&
                  offsetof(TexCoordRecord, uB) == 20 && offsetof(TexCoordRecord, vB) == 24 &&
                  offsetof(TexCoordRecord, uC) == 28 && offsetof(TexCoordRecord, vC) == 32,
              "TexCoordRecord texels");
