// The model's bytecode: point lists, polygons and submodel point lists
// turned into vertex, face, group and tex-coord records.
#pragma once

#include <cstdint>

#include "dll/platform/platform.h"
#include "dll/pof/pof_model.h"

// Walks model->bytecode once in buffer order, appends the records to the
// current import's lists, logs its summary, frees the bytecode; returns 1.
int32_t InterpretBytecode(PofModel* model, WindowHandle log);

// A 16.16 fixed-point value in model units (x / 65536 * 50).
double FixedToModelUnits(int32_t fixed);
