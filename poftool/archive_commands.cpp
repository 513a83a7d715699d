#include <CLI/CLI.hpp>

#include "poftool/commands.h"

void AddArchiveCommands(CLI::App& /*app*/, int& /*exitCode*/) {}
