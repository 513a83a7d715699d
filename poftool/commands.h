// The commands of poftool. main.cpp makes each command's parser from its
// table of commands (name and summary); the command's function adds its
// options and help to it, and what runs stores the process's exit code.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

const int kExitSuccess = 0;
const int kExitFailure = 1;
const int kExitUsage = 2;

// From the game's archives to a model folder (archive_commands.cpp).
void AddListCommand(CLI::App& command, int& exitCode);
void AddExtractCommand(CLI::App& command, int& exitCode);
void AddTexturesCommand(CLI::App& command, int& exitCode);
void AddPrepareCommand(CLI::App& command, int& exitCode);
// From model files back to the game: a mission's HXM (hxm_command.cpp).
void AddHxmCommand(CLI::App& command, int& exitCode);
// --ham and --hxm, the game data of Descent 2 (a HAM and the add-on HAM
// and HXM files over it): `what` says what they give the command.
void AddGameDataOptions(CLI::App& command, std::string& ham, std::vector<std::string>& hxm, const std::string& what);
// From what the host receives to files every 3D tool reads
// (model_commands.cpp, gallery_command.cpp).
void AddConvertCommand(CLI::App& command, int& exitCode);
void AddRenderCommand(CLI::App& command, int& exitCode);
void AddGalleryCommand(CLI::App& command, int& exitCode);
// --host-texels of convert, render and gallery: the host's texture
// positions instead of the model file's own.
void AddHostTexelsFlag(CLI::App& command, bool& hostTexels);
// From a model made in a 3D tool back to a model file (build_command.cpp).
void AddBuildCommand(CLI::App& command, int& exitCode);
