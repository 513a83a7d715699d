// The commands of poftool. Each group adds its subcommands to the program's
// parser; the command that runs stores the process's exit code.
#pragma once

#include <string>

namespace CLI {
class App;
}

const int kExitSuccess = 0;
const int kExitFailure = 1;
const int kExitUsage = 2;

// list, extract, textures, prepare: from the game's archives to a model folder.
void AddArchiveCommands(CLI::App& app, int& exitCode);
// convert, render, gallery: from what the host receives to files every 3D tool reads.
void AddModelCommands(CLI::App& app, int& exitCode);

// "poftool: FILE: what is wrong" on stderr (without FILE when it is empty).
void ReportError(const std::string& file, const std::string& what);
