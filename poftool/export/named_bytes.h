// The files of one output, built in memory before any is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NamedBytes {
  std::string name;  // a plain file name
  std::vector<uint8_t> bytes;
};
