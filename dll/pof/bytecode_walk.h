// The walk of a model's bytecode instruction by instruction, exactly as the
// plug-in's interpreter meets them, with no side effects: it tells where
// each instruction lies and hands out a bounded view of its bytes. The
// interpreter (bytecode.cpp) carries out what it is given; the tools follow
// the same walk to learn where each group the host received begins.
//
// Safe for any bytes: an instruction is handed out only when it lies wholly
// inside the buffer (its counts checked against the bytes left), so none of
// its reads can run past the end. The walk ends
// - at the End (opcode 0) that is the last word of the buffer; an End
//   anywhere else is handed out, and means nothing;
// - at an opcode outside 0 to 8;
// - at an instruction that runs past the end of the buffer, which is not
//   handed out (a count too large for the bytes left cannot be trusted);
// - where the next opcode no longer fits (a buffer without its final End).
// Each step consumes at least the 2 bytes of an opcode.
#pragma once

#include <cstdint>

#include "dll/common/byte_reader.h"

const int16_t kOpEnd = 0;
const int16_t kOpPoints = 1;
const int16_t kOpFlatPolygon = 2;
const int16_t kOpTexturedPolygon = 3;
const int16_t kOpSubmodelPoints = 7;

const uint32_t kPofPointBytes = 12;       // x, y, z, 16.16 fixed point
const uint32_t kPofPointNumberBytes = 2;  // int16
const uint32_t kPofCornerBytes = 12;      // u, v (16.16) and an int32 not read
// Bytes +4 to +27 of a polygon (normal and centre), not read.
const uint32_t kPofPolygonUnreadBytes = 24;

struct PofInstruction {
  int16_t opcode;
  uint32_t position;  // of its opcode, from the start of the bytecode
  // The count n of opcodes 1, 2, 3 and 7, as the file says; 0 for others.
  int16_t count;
  // Its bytes behind the opcode and, where it has one, the count: for
  // Points the n points; for SubmodelPoints 4 bytes not read, then the n
  // points; for a polygon the 24 bytes not read, its colour or texture
  // index, the point numbers and their pad bytes, and for a textured one
  // the corner entries; for opcodes 4, 5, 6 and 8 what they skip.
  ByteReader body;
};

// Reads the instruction at the stream's position and moves behind it;
// false where the walk ends (above).
bool NextInstruction(ByteReader& stream, PofInstruction& instruction);

// The points of an instruction's count: a negative count reads none.
inline uint32_t PositiveCount(int16_t n) { return n > 0 ? static_cast<uint32_t>(n) : 0; }

// Point numbers of a polygon are followed by 2 pad bytes when their count
// is even (0 included); a negative count has neither.
inline uint32_t PadBytes(int16_t n) { return n >= 0 && n % 2 == 0 ? 2 : 0; }
