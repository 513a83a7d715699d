// A growable array of fixed-size records of one host record type: the form
// in which every result of an import reaches the host.
#pragma once

#include <cstdint>

#include "protocol/records.h"  // the host's record types and their sizes

// The first capacity of every list and its growth step. The fuzz build
// starts its lists small, so that every input runs through their growth
// and an input costs a few allocations instead of 8.76 MB.
#if defined(POFIMPORT_FUZZ_SMALL_LISTS)
const int32_t kRecordListGrowth = 16;
#else
const int32_t kRecordListGrowth = 10000;
#endif

class RecordList {
 public:
  // A code the host does not know gives a list with no storage that refuses
  // every Add; a failed allocation leaves the list without storage too, and
  // AllocationFailed() tells the import.
  explicit RecordList(int32_t typeCode);
  ~RecordList();
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  // Appends a copy of elementSize bytes. False (nothing appended) when the
  // list has no storage or cannot grow.
  bool Add(const void* record);
  int32_t GetCount() const { return count; }
  // No bound check: valid for 0 <= index < GetCount().
  void* GetItem(int32_t index) const { return data + index * elementSize; }
  void* GetData() const { return data; }
  int32_t GetTypeCode() const { return typeCode; }
  int32_t GetCapacity() const { return capacity; }
  int32_t GetElementSize() const { return elementSize; }
  bool HasStorage() const { return data != nullptr; }

 private:
  int32_t typeCode;
  int32_t capacity;
  uint8_t* data;
  int32_t count;
  int32_t elementSize;
};
