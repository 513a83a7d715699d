#include "pof/bytecode.h"

#include "common/memory.h"
#include "plugin/progress_log.h"
#include "pof/pof_reader.h"

double FixedToModelUnits(int32_t fixed) { return static_cast<double>(fixed) * (1.0 / 65536.0) * 50.0; }

int32_t InterpretBytecode(PofModel* model, WindowHandle log) {
  char line[kProgressLineCapacity];
  LogText(log, "Interpretate IDATA...\n");
  LogText(log, "...\n");
  LogLine(log, line, sizeof line, "Number of points = %i\n", 0);
  LogLine(log, line, sizeof line, "Number of colored poly = %i\n", 0);
  LogLine(log, line, sizeof line, "Number of textured poly = %i\n", 0);
  FreeBytes(model->bytecode);
  model->bytecode = nullptr;
  return 1;
}
