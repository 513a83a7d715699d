/*
 * Owns the one global set of record lists. Creation either fills every pointer or leaves them all
 * null. The accessors dereference without a check, so they are valid only between a successful
 * creation and the destruction.
 */
#include "dll/records/import_lists.h"

#include <new>

namespace {
ImportLists g_lists = {};

RecordList* NewList(int32_t typeCode) { return new (std::nothrow) RecordList(typeCode); }

// Takes the pointer by reference so that the global itself becomes null, which lets a second
// destruction pass harmlessly.
void DestroyList(RecordList*& list) {
  delete list;
  list = nullptr;
}
}  // namespace

// Overwrites the pointers without freeing them, so earlier lists must be destroyed first.
bool CreateImportLists() {
  g_lists.vertices = NewList(kVertexRecordType);
  g_lists.faces = NewList(kFaceRecordType);
  g_lists.texCoords = NewList(kTexCoordRecordType);
  g_lists.textures = NewList(kTextureRecordType);
  g_lists.animTextures = NewList(kAnimTextureRecordType);
  g_lists.type2048 = NewList(kType2048RecordType);
  g_lists.groups = NewList(kGroupRecordType);
  RecordList* all[] = {g_lists.vertices, g_lists.faces, g_lists.texCoords, g_lists.textures,
                       g_lists.animTextures, g_lists.type2048, g_lists.groups};
  // Checked only once every pointer is set, so the cleanup meets no stale one. A list can exist
  // and still lack its buffer.
  for (RecordList* list : all) {
    if (!list || !list->HasStorage()) {
      DestroyImportLists();
      return false;
    }
  }
  return true;
}

void DestroyImportLists() {
  DestroyList(g_lists.textures);
  DestroyList(g_lists.animTextures);
  DestroyList(g_lists.texCoords);
  DestroyList(g_lists.vertices);
  DestroyList(g_lists.faces);
  DestroyList(g_lists.type2048);
  DestroyList(g_lists.groups);
}

const ImportLists& CurrentImportLists() { return g_lists; }
RecordList& VertexList() { return *g_lists.vertices; }
RecordList& FaceList() { return *g_lists.faces; }
RecordList& TexCoordList() { return *g_lists.texCoords; }
RecordList& TextureList() { return *g_lists.textures; }
RecordList& AnimTextureList() { return *g_lists.animTextures; }
RecordList& Type2048List() { return *g_lists.type2048; }
RecordList& GroupList() { return *g_lists.groups; }
