#include "dll/pof/pof_parse.h"

#include "dll/common/byte_reader.h"

namespace {

void ReadVector(ByteReader& fields, PofVector& v) {
  fields.ReadInt32(v.x);
  fields.ReadInt32(v.y);
  fields.ReadInt32(v.z);
}

// An OHDR takes 32 bytes of the file and an SOBJ 48, whatever the chunk's
// length says: versions 6 and 7 go on behind them.
void ReadObjectHeader(ByteReader& file, PofVisitor& visitor) {
  ByteReader fields;
  if (!file.Sub(kPofObjectHeaderBytes, fields)) return;
  PofObjectHeader header = {};
  fields.ReadInt32(header.submodelCount);
  fields.ReadInt32(header.radius);
  ReadVector(fields, header.min);
  ReadVector(fields, header.max);
  visitor.ObjectHeader(header);
}

void ReadSubmodel(ByteReader& file, PofVisitor& visitor) {
  ByteReader fields;
  if (!file.Sub(kPofSubmodelBytes, fields)) return;
  PofSubmodelFields s = {};
  fields.ReadInt16(s.number);
  fields.ReadInt16(s.parent);
  ReadVector(fields, s.normal);
  ReadVector(fields, s.point);
  ReadVector(fields, s.offset);
  fields.ReadInt32(s.radius);
  fields.ReadInt32(s.codeOffset);
  visitor.Submodel(s);
}

// The names are read on past the chunk's end, as far as the count says:
// versions 6 and 7 go on from where the last name ends. False only when
// the visitor stopped.
bool ReadTextureTable(ByteReader& file, PofVisitor& visitor) {
  int16_t count = 0;
  if (!file.ReadInt16(count)) return true;
  visitor.TextureCount(count);
  uint32_t names = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < names; ++i) {
    char name[kPofTextureNameCapacity];
    int length = 0;
    bool closed = false;
    PofSpan bytes = {file.position, 0};
    uint8_t c = 0;
    while (file.ReadUInt8(c)) {
      if (c == 0) {
        closed = true;
        break;
      }
      ++bytes.size;
      if (length < kPofTextureNameCapacity - 1) name[length++] = static_cast<char>(c);
    }
    if (!closed) return true;  // the file ended inside the name
    name[length] = 0;
    if (!visitor.TextureName(i, names, name, bytes)) return false;
  }
  return true;
}

}  // namespace

PofParse ParsePof(const uint8_t* data, uint32_t size, PofVisitor& visitor) {
  PofParse parse = {kPofNotPof, 0, {0, 0}, kPofWalkNotStarted, 0};
  ByteReader file(data, size);
  uint32_t signature = 0;
  if (!file.ReadUInt32(signature) || signature != kPofSignature) return parse;
  visitor.Opened();
  if (!file.ReadInt16(parse.version)) return parse;
  if (parse.version < 6 || parse.version > 8) {
    parse.status = kPofBadVersion;
    return parse;
  }
  visitor.Version(parse.version);

  bool bytecodeSeen = false;
  parse.walkEnd = kPofWalkAtEnd;
  parse.walkOffset = size;
  while (!file.AtEnd()) {
    PofChunk chunk = {};
    chunk.offset = file.position;
    if (!file.ReadBytes(chunk.id, 4) || !file.ReadInt32(chunk.length)) {
      parse.walkEnd = kPofWalkCutHeader;
      parse.walkOffset = chunk.offset;
      break;
    }
    if (chunk.length < 0) {
      parse.walkEnd = kPofWalkNegativeLength;
      parse.walkOffset = chunk.offset;
      break;
    }
    chunk.content.offset = file.position;
    chunk.content.size = static_cast<uint32_t>(chunk.length);
    if (chunk.content.size > file.Remaining()) chunk.content.size = file.Remaining();
    visitor.Chunk(chunk);
    if (IsPofChunk(chunk, "IDTA")) {
      // Its bytes stay where they are; the last IDTA chunk is the bytecode.
      bytecodeSeen = true;
      parse.bytecode = chunk.content;
      visitor.Bytecode(chunk.content);
      file.Skip(chunk.content.size);
    } else if (IsPofChunk(chunk, "SOBJ")) {
      ReadSubmodel(file, visitor);
    } else if (IsPofChunk(chunk, "OHDR")) {
      ReadObjectHeader(file, visitor);
    } else if (IsPofChunk(chunk, "TXTR")) {
      if (!ReadTextureTable(file, visitor)) {
        parse.status = kPofStopped;
        parse.walkEnd = kPofWalkStopped;
        parse.walkOffset = file.position;
        return parse;
      }
    } else {
      file.Skip(chunk.content.size);
    }
    // Version 8 files may carry more in a chunk than is read: go to its end.
    // Older versions go on from wherever the reading stopped.
    if (parse.version > 7) file.Seek(chunk.content.offset + chunk.content.size);
  }
  parse.status = bytecodeSeen ? kPofParsed : kPofNoBytecode;
  return parse;
}
