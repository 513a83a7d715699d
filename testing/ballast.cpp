#include "testing/ballast.h"

#include <cstdlib>

#include "testing/session_probes.h"

namespace {

struct BallastBlock {
  void* base;
  size_t size;
  bool fromHeap;  // taken with malloc, from the C heap's free space
};

}  // namespace

struct Ballast {
  BallastBlock* blocks;
  size_t capacity;
  size_t count;
  size_t bytes;
};

Ballast* FillAddressSpace(size_t headroom) {
  // The record of the blocks is taken before the filling, from the system
  // itself, so that nothing of the process's heap is used up by it.
  const size_t kCapacity = 64 * 1024;
  Ballast* ballast = static_cast<Ballast*>(CommitAddressBlock(sizeof(Ballast) + kCapacity * sizeof(BallastBlock)));
  if (!ballast) return nullptr;
  ballast->blocks = reinterpret_cast<BallastBlock*>(ballast + 1);
  ballast->capacity = kCapacity;
  ballast->count = 0;
  ballast->bytes = 0;
  void* kept = headroom ? ReserveAddressBlock(headroom) : nullptr;
  for (size_t size = size_t(1) << 30; size >= 64 * 1024; size /= 2) {
    while (ballast->count < ballast->capacity) {
      void* p = TakeAddressBlock(size);
      if (!p) break;
      ballast->blocks[ballast->count++] = BallastBlock{p, size, false};
      ballast->bytes += size;
    }
  }
  // What the C heap (the plug-in's heap as well) still holds free inside
  // what it has taken from the system: with no addresses left, only that
  // can serve an allocation now.
  for (size_t size = size_t(1) << 20; size >= 4096; size /= 2) {
    while (ballast->count < ballast->capacity) {
      void* p = std::malloc(size);
      if (!p) break;
      ballast->blocks[ballast->count++] = BallastBlock{p, size, true};
      ballast->bytes += size;
    }
  }
  if (kept) GiveBackAddressBlock(kept, headroom);
  return ballast;
}

size_t BallastBytes(const Ballast* ballast) { return ballast ? ballast->bytes : 0; }

void FreeBallast(Ballast* ballast) {
  if (!ballast) return;
  for (size_t i = 0; i < ballast->count; ++i) {
    if (ballast->blocks[i].fromHeap)
      std::free(ballast->blocks[i].base);
    else
      GiveBackAddressBlock(ballast->blocks[i].base, ballast->blocks[i].size);
  }
  GiveBackAddressBlock(ballast, sizeof(Ballast) + ballast->capacity * sizeof(BallastBlock));
}
