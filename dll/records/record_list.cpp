#include "dll/records/record_list.h"

#include <cstring>

#include "dll/common/checked_size.h"
#include "dll/common/memory.h"

namespace {

// Lists stay far below this; it keeps capacity * elementSize inside int32.
const uint64_t kMaxStorageBytes = 0x7FFFFFFF;

}  // namespace

RecordList::RecordList(int32_t code)
    : typeCode(code), capacity(kRecordListGrowth), data(nullptr), count(0), elementSize(0) {
  int32_t size = RecordSizeOfType(code);
  if (size == 0) return;
  elementSize = size;
  data = static_cast<uint8_t*>(AllocBytes(static_cast<size_t>(capacity) * static_cast<size_t>(size)));
}

RecordList::~RecordList() { FreeBytes(data); }

namespace {

// The capacity stays a multiple of the growth step, and the first steps
// are single ones (10000 to 20000 to 30000), but a large list grows by
// about half its capacity: with a fixed step, every step may copy the
// whole list, and a model of a million faces would copy gigabytes. So
// appending n records copies fewer than 3n records in all, even where the
// heap copies a growing block.
uint64_t NextCapacity(int32_t capacity) {
  uint64_t step = static_cast<uint64_t>(capacity) / 2 / kRecordListGrowth * kRecordListGrowth;
  if (step < static_cast<uint64_t>(kRecordListGrowth)) step = kRecordListGrowth;
  return static_cast<uint64_t>(capacity) + step;
}

}  // namespace

bool RecordList::Add(const void* record) {
  if (!data) return false;
  while (count >= capacity) {
    uint64_t next = NextCapacity(capacity);
    size_t bytes = 0;
    if (!CheckedMulAdd(next, static_cast<uint64_t>(elementSize), 0, kMaxStorageBytes, bytes)) {
      NoteAllocationFailure();
      return false;
    }
    // The heap keeps the records and their order; a large list is moved
    // by its pages, not copied record by record.
    uint8_t* grown = static_cast<uint8_t*>(ResizeBytes(data, bytes));
    if (!grown) return false;
    data = grown;
    capacity = static_cast<int32_t>(next);
  }
  std::memcpy(data + static_cast<size_t>(count) * static_cast<size_t>(elementSize), record,
              static_cast<size_t>(elementSize));
  ++count;
  return true;
}
