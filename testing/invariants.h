// What every successful import must deliver, whatever file it read. One
// checker for the tests, the sweeps and the fuzz targets.
#pragma once

#include <string>

#include "host/host_session.h"

// Empty when `outcome` keeps every invariant; otherwise what is broken.
// A failed import (result 0) must have delivered nothing but what came
// before a refusal, and shown exactly one message box.
std::string CheckImportInvariants(const ImportOutcome& outcome);

// Empty when two imports delivered the same: the same result, the same
// lists in the same order with the same counts, every record and every
// frame record byte for byte, every pixel buffer alike, and message boxes
// with the same texts. Addresses are set aside (the lists' storage and the
// pointer fields of texture records): the buffers of two imports lie
// elsewhere by necessity. Otherwise the first difference.
std::string DescribeDeliveryDifference(const ImportOutcome& expected, const ImportOutcome& actual);

// With TrackAllocations on since just before the import: the blocks still
// held are exactly the pixel buffers and frame arrays of the texture
// records the host received, each at least as large as its record
// announces. Anything else still held is a leak.
std::string CheckKeptBlocks(const ImportOutcome& outcome);

// What one import may use, given how many files it asked for and how many
// bytes it read (the counters of dll/common/file_bytes.h): the record lists at
// their first size, one resampling's work block and result, a placeholder
// per texture slot, for every file one fitted image and its frame record,
// and a small multiple of the bytes read.
uint64_t ImportPeakLimit(int filesAskedFor, uint64_t bytesRead);
// The bytes it may ask for in all, freed or not: the measure of its work.
uint64_t ImportWorkLimit(int filesAskedFor, uint64_t bytesRead);

// One import for the sweeps and fuzzers: runs it with the memory record
// on, checks the invariants, the blocks it kept and its peak and work
// against the limits above, then frees what it kept, so that millions of
// imports in one process do not pile up their pixel buffers, and clears
// the import's failure mark.
struct CheckedImport {
  ImportOutcome outcome;
  std::string problem;  // empty when everything holds; otherwise what broke
  uint64_t peakBytes = 0;  // held at the peak, beyond what was held at the start
  uint64_t workBytes = 0;  // asked for in all
  int allocations = 0;
  int filesAskedFor = 0;
  uint64_t bytesRead = 0;
};
CheckedImport RunCheckedImport(const PluginApi& api, const char* path, const HostOptions& options = HostOptions());
