// The walk of a model file's chunks exactly as the plug-in reads them, with
// no side effects: it allocates nothing, logs nothing, looks nothing up,
// and tells a visitor what it reads, in file order. The plug-in's load is
// one visitor (pof_reader.cpp); the tools' readers are others, so that they
// see the very version, submodel table, texture names and bytecode the
// plug-in sees.
//
// Safe for any bytes: every read goes through one ByteReader over them.
// What damaged files yield:
// - a chunk header cut by the end of the file ends the walk;
// - a negative chunk length ends the walk, since following it would move
//   backwards;
// - a chunk longer than the rest of the file is cut to what the file holds;
// - an OHDR or SOBJ whose fields run past the end of the file is not
//   reported;
// - a texture name without its closing zero before the end of the file is
//   not reported, and ends its table; names longer than 127 characters are
//   cut to 127.
#pragma once

#include <cstdint>
#include <cstring>

const uint32_t kPofSignature = 0x4F505350;  // "PSPO"
const uint32_t kPofFileHeaderBytes = 6;      // signature and version
// What the walk takes of an OHDR and of an SOBJ, whatever their length says.
const uint32_t kPofObjectHeaderBytes = 32;
const uint32_t kPofSubmodelBytes = 48;
// A texture name as the plug-in keeps it: up to 127 characters and a zero.
const int kPofTextureNameCapacity = 128;

// Bytes of the file: `size` of them from `offset`.
struct PofSpan {
  uint32_t offset;
  uint32_t size;
};

struct PofChunk {
  char id[4];
  uint32_t offset;  // of its header
  int32_t length;   // as the file says; never negative (that ends the walk)
  PofSpan content;  // behind the header, cut to the end of the file
};

// Whether the chunk is the one of the four-letter `id` ("OHDR").
inline bool IsPofChunk(const PofChunk& chunk, const char* id) { return std::memcmp(chunk.id, id, 4) == 0; }

struct PofVector {
  int32_t x, y, z;  // 16.16 fixed point
};

// OHDR.
struct PofObjectHeader {
  int32_t submodelCount;
  int32_t radius;
  PofVector min, max;
};

// One SOBJ.
struct PofSubmodelFields {
  int16_t number;
  int16_t parent;  // -1 for none
  PofVector normal;
  PofVector point;
  PofVector offset;  // from the parent
  int32_t radius;
  int32_t codeOffset;  // where its code starts in the bytecode
};

// Every call comes in file order. The walk stops at once when TextureName
// returns false.
class PofVisitor {
 public:
  // The signature is right (the version follows, or the file ends).
  virtual void Opened() {}
  // A version the plug-in reads, 6 to 8.
  virtual void Version(int16_t) {}
  // Every chunk, before its content is read.
  virtual void Chunk(const PofChunk&) {}
  virtual void ObjectHeader(const PofObjectHeader&) {}
  virtual void Submodel(const PofSubmodelFields&) {}
  // A texture table's count, read as the file says; its names follow.
  virtual void TextureCount(int16_t) {}
  // Name `index` of the `count` (the count taken as unsigned) of this
  // table, zero-terminated and cut as the plug-in keeps it; `bytes` are all
  // of its bytes in the file, without the closing zero.
  virtual bool TextureName(uint32_t index, uint32_t count, const char* name, PofSpan bytes) {
    (void)index, (void)count, (void)name, (void)bytes;
    return true;
  }
  // The content of an IDTA chunk; the last one is the model's bytecode.
  virtual void Bytecode(PofSpan) {}

 protected:
  ~PofVisitor() = default;
};

enum PofParseStatus {
  kPofParsed,      // a version the plug-in reads and a bytecode
  kPofNotPof,      // no signature, or the file ends inside the version
  kPofBadVersion,  // a version outside 6 to 8
  kPofNoBytecode,  // walked to the end without an IDTA chunk
  kPofStopped,     // the visitor stopped the walk
};

// Why the walk ended.
enum PofWalkEnd {
  kPofWalkNotStarted,      // no chunk walk: not a model of 6 to 8
  kPofWalkAtEnd,           // at the end of the file
  kPofWalkCutHeader,       // inside a chunk header
  kPofWalkNegativeLength,  // at a chunk of negative length
  kPofWalkStopped,         // the visitor stopped it
};

struct PofParse {
  PofParseStatus status;
  int16_t version;      // as the file says, when it has one
  PofSpan bytecode;     // the last IDTA chunk's content (size 0 when none)
  PofWalkEnd walkEnd;
  uint32_t walkOffset;  // where the walk ended: the chunk header it did not follow
};

PofParse ParsePof(const uint8_t* data, uint32_t size, PofVisitor& visitor);
