// What the model reader keeps of a file for the bytecode interpreter.
#pragma once

#include <cstdint>

const int32_t kSubmodelCapacity = 10;

struct Submodel {
  int32_t codeOffset;  // where its code starts in the bytecode
  int32_t offset[3];   // from the parent, 16.16 fixed point
  int8_t parent;       // -1 for none
};

struct PofModel {
  int32_t submodelCount;
  int32_t bytecodeSize;
  uint8_t* bytecode;  // AllocBytes; the interpreter frees it
  Submodel submodels[kSubmodelCapacity];
};
