// Size arithmetic on counts that come from files: a product and a sum that
// are checked before anything is allocated or read by them. Header only,
// for the plug-in and the tools alike.
#pragma once

#include <cstddef>
#include <cstdint>

// count * size + extra, or false when it does not fit `limit`.
inline bool CheckedMulAdd(uint64_t count, uint64_t size, uint64_t extra, uint64_t limit, size_t& out) {
  if (size != 0 && count > limit / size) return false;
  uint64_t total = count * size;
  if (extra > limit - total) return false;
  total += extra;
  if (total > static_cast<uint64_t>(SIZE_MAX)) return false;
  out = static_cast<size_t>(total);
  return true;
}
