// poftool: from the game's archives to a folder the plug-in imports from,
// and from what the host receives to files every 3D tool reads.
#include <CLI/CLI.hpp>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "poftool/commands.h"
#include "poftool/report.h"
#include "pofimport_version.h"

namespace {

// The commands in the order `poftool --help` lists them.
struct Command {
  const char* name;
  const char* summary;  // its line in `poftool --help`, and the first of `poftool NAME --help`
  void (*add)(CLI::App& command, int& exitCode);  // its arguments, help and what it runs
};

const Command kCommands[] = {
    {"list",
     "List a HOG archive's entries (name, size), a PIG file's bitmaps (name, frame or -, width x height, rle or "
     "raw), or the models of game data (a HAM, HXM or registered Descent 1 PIG).",
     AddListCommand},
    {"extract", "Write entries of a HOG archive, or the models of game data as .pof files.", AddExtractCommand},
    {"textures",
     "Write bitmaps of a PIG file as 8-bit .bmp files: NAME.bmp, or NAME#00.bmp, NAME#01.bmp ... for the frames of "
     "an animation.",
     AddTexturesCommand},
    {"prepare",
     "Write a model and every texture it names into a folder, so that importing FOLDER/MODEL.pof with FOLDER as "
     "the current folder finds them all.",
     AddPrepareCommand},
    {"convert", "Write what the host receives from MODEL.pof as glTF 2.0 or OBJ", AddConvertCommand},
    {"render", "Draw what the host receives from MODEL.pof as a PNG picture", AddRenderCommand},
    {"gallery",
     "Draw and convert every model, and write DIR/index.html: a page of thumbnails with links to .glb files",
     AddGalleryCommand},
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Descent models (.pof) from the game's archives to a folder the plug-in imports from, "
               "and on to glTF, OBJ and pictures."};
  app.name("poftool");
  app.set_version_flag("--version", "poftool " POFIMPORT_VERSION);
  app.require_subcommand(1, 1);
  // Paths may begin with '/' on every system (root-relative ones on
  // Windows, Unix ones under wine): no "/option" spellings.
  app.allow_windows_style_options(false);
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    // The failure reaches the main parser also when a command's own
    // checks fail: the hint names the command that was given.
    std::vector<CLI::App*> given = failed->get_subcommands();
    const CLI::App* command = failed->get_parent() ? failed : given.empty() ? nullptr : given[0];
    std::string help = command ? "poftool " + command->get_name() + " --help" : "poftool --help";
    return "poftool: " + std::string(e.what()) + "\n(" + help + " tells how to use it)\n";
  });
  int exitCode = kExitSuccess;
  for (const Command& c : kCommands) c.add(*app.add_subcommand(c.name, c.summary), exitCode);
  // UTF-8 from here on, on Windows from the wide command line: any path
  // works whatever the code page.
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& a : arguments) utf8Argv.push_back(&a[0]);
  try {
    app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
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
