#include "dll/pof/bytecode_walk.h"

#include "dll/common/checked_size.h"

namespace {

// A polygon's bytes not read and its colour or texture index.
const uint32_t kPolygonHeadBytes = kPofPolygonUnreadBytes + 2;

// The view of the rest of an instruction: count * size + extra more bytes
// from the stream's position, or false when they are not all there.
bool TakeBody(ByteReader& stream, uint64_t count, uint64_t size, uint64_t extra, ByteReader& body) {
  size_t bytes = 0;
  if (!CheckedMulAdd(count, size, extra, stream.Remaining(), bytes)) return false;
  return stream.Sub(static_cast<uint32_t>(bytes), body);
}

}  // namespace

bool NextInstruction(ByteReader& stream, PofInstruction& instruction) {
  instruction = PofInstruction();
  instruction.position = stream.position;
  if (!stream.ReadInt16(instruction.opcode)) return false;
  int16_t& n = instruction.count;
  ByteReader& body = instruction.body;
  switch (instruction.opcode) {
    case kOpEnd:
      // Only the End that closes the buffer ends the walk.
      return !stream.AtEnd();
    case kOpPoints:
      return stream.ReadInt16(n) && TakeBody(stream, PositiveCount(n), kPofPointBytes, 0, body);
    case kOpFlatPolygon:
      return stream.ReadInt16(n) &&
             TakeBody(stream, PositiveCount(n), kPofPointNumberBytes, kPolygonHeadBytes + PadBytes(n), body);
    case kOpTexturedPolygon:
      return stream.ReadInt16(n) && TakeBody(stream, PositiveCount(n), kPofPointNumberBytes + kPofCornerBytes,
                                             kPolygonHeadBytes + PadBytes(n), body);
    case 4:
      return stream.Sub(30, body);
    case 5:
      return stream.Sub(34, body);
    case 6:
      return stream.Sub(18, body);
    case kOpSubmodelPoints:
      return stream.ReadInt16(n) && TakeBody(stream, PositiveCount(n), kPofPointBytes, 4, body);
    case 8:
      return stream.Sub(2, body);
    default:
      // Not an error: the walk ends as at the final End.
      return false;
  }
}
