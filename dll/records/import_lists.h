// The seven record lists of the import that is running. They exist only
// between CreateImportLists and DestroyImportLists; the readers reach them
// through these accessors.
#pragma once

#include "dll/records/record_list.h"

struct ImportLists {
  RecordList* vertices;     // type 1
  RecordList* faces;        // type 2
  RecordList* texCoords;    // type 1024
  RecordList* textures;     // type 512
  RecordList* animTextures; // type 4096
  RecordList* type2048;     // type 2048, never filled
  RecordList* groups;       // type 16
};

// Creates the lists in the order vertex, face, tex-coord, texture,
// animated-texture, type 2048, group. False when any of them could not get
// its storage (the lists that were made are then destroyed again).
bool CreateImportLists();
// Destroys them in the order texture, animated-texture, tex-coord, vertex,
// face, type 2048, group. Harmless when none exist.
void DestroyImportLists();

const ImportLists& CurrentImportLists();
RecordList& VertexList();
RecordList& FaceList();
RecordList& TexCoordList();
RecordList& TextureList();
RecordList& AnimTextureList();
RecordList& Type2048List();
RecordList& GroupList();

// The list of a host record type; null for a type no import delivers.
inline RecordList* ListOfType(const ImportLists& lists, int32_t typeCode) {
  switch (typeCode) {
    case kVertexRecordType: return lists.vertices;
    case kFaceRecordType: return lists.faces;
    case kTexCoordRecordType: return lists.texCoords;
    case kTextureRecordType: return lists.textures;
    case kAnimTextureRecordType: return lists.animTextures;
    case kType2048RecordType: return lists.type2048;
    case kGroupRecordType: return lists.groups;
  }
  return nullptr;
}
