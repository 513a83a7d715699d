#include <CLI/CLI.hpp>

#include "poftool/commands.h"

void AddModelCommands(CLI::App& /*app*/, int& /*exitCode*/) {}
