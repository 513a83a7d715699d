// poftool: from the game's archives to a folder the plug-in imports from,
// and from what the host receives to files every 3D tool reads.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>

#include "poftool/commands.h"
#include "pofimport_version.h"

void ReportError(const std::string& file, const std::string& what) {
  if (file.empty())
    std::fprintf(stderr, "poftool: %s\n", what.c_str());
  else
    std::fprintf(stderr, "poftool: %s: %s\n", file.c_str(), what.c_str());
}

int main(int argc, char** argv) {
  CLI::App app{"Descent models (.pof) from the game's archives to a folder the plug-in imports from, "
               "and on to glTF, OBJ and pictures."};
  app.name("poftool");
  app.set_version_flag("--version", "poftool " POFIMPORT_VERSION);
  app.require_subcommand(1, 1);
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    // The failure reaches the main parser also when a command's own
    // checks fail: the hint names the command that was given.
    std::vector<CLI::App*> given = failed->get_subcommands();
    const CLI::App* command = failed->get_parent() ? failed : given.empty() ? nullptr : given[0];
    std::string help = command ? "poftool " + command->get_name() + " --help" : "poftool --help";
    return "poftool: " + std::string(e.what()) + "\n(" + help + " tells how to use it)\n";
  });
  int exitCode = kExitSuccess;
  AddArchiveCommands(app, exitCode);
  AddModelCommands(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and --version end here too, with code 0.
    return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
  } catch (const std::bad_alloc&) {
    ReportError("", "out of memory");
    return kExitFailure;
  } catch (const std::exception& e) {
    ReportError("", e.what());
    return kExitFailure;
  }
  return exitCode;
}
