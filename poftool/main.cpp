// poftool: from the game's archives to a folder the plug-in imports from,
// and from what the host receives to files every 3D tool reads.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "poftool/commands.h"
#include "poftool/i18n/console.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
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
     N_("List a HOG archive's entries (name, size), a PIG file's bitmaps (name, frame or -, width x height, rle or "
     "raw), or the models of game data (a HAM, HXM or registered Descent 1 PIG)."),
     AddListCommand},
    {"extract", N_("Write entries of a HOG archive, or the models of game data as .pof files."), AddExtractCommand},
    {"textures",
     N_("Write bitmaps of a PIG file as 8-bit .bmp files: NAME.bmp, or NAME#00.bmp, NAME#01.bmp ... for the frames of "
     "an animation."),
     AddTexturesCommand},
    {"prepare",
     N_("Write a model and every texture it names into a folder, so that importing FOLDER/MODEL.pof with FOLDER as "
     "the current folder finds them all."),
     AddPrepareCommand},
    {"hxm",
     "Write a mission's HXM file that replaces models of the game's HAM with .pof files, with their textures, and the "
     "guns and animation of the robot types that use them.",
     AddHxmCommand},
    {"convert", N_("Write what the host receives from MODEL.pof as glTF 2.0 or OBJ"), AddConvertCommand},
    {"render", N_("Draw what the host receives from MODEL.pof as a PNG picture"), AddRenderCommand},
    {"gallery",
     N_("Draw and convert every model, and write DIR/index.html: a page of thumbnails with links to .glb files"),
     AddGalleryCommand},
    {"build", "Write a model file (.pof) of a model made in a 3D tool: glTF 2.0 (.glb, .gltf) or OBJ",
     AddBuildCommand},
};

// CLI11's own texts, in English as CLI11 writes them (so that the English
// messages stay CLI11's): the labels of its help pages...
const char* const kHelpLabels[] = {N_("Usage"), N_("OPTIONS"), N_("SUBCOMMAND"), N_("SUBCOMMANDS"),
                                   N_("Positionals"), N_("REQUIRED"), N_("Needs"), N_("Excludes"),
                                   N_("TEXT"), N_("INT"), N_("UINT"), N_("FLOAT")};

// ...and its messages for a wrong command line, each with its values as
// placeholders; the first whose fixed parts fit the message is shown
// translated.
const char* const kParseMessages[] = {
    N_("A subcommand is required"),
    N_("The following argument was not expected: %s"),
    N_("The following arguments were not expected: %s"),
    N_("%s requires %s"),
    N_("%s excludes %s"),
    N_("%s is required"),
    N_("%s: Value %s not in range %s to %s"),
    N_("%s: %s required %s missing"),
    N_("Could not convert: %s = %s"),
    N_("The value %s is not an allowed value for %s"),
    N_("Expected exactly %s arguments to %s, got %s"),
    N_("Expected at least %s arguments to %s, got %s"),
};

// The values of `text` at the %s of `pattern`, when its fixed parts are
// there in order (each value at least one character, the last one
// anything up to the fixed end).
bool MatchMessage(const std::string& pattern, const std::string& text, std::vector<std::string>& values) {
  std::vector<std::string> fixed;
  size_t at = 0;
  for (size_t found; (found = pattern.find("%s", at)) != std::string::npos; at = found + 2)
    fixed.push_back(pattern.substr(at, found - at));
  fixed.push_back(pattern.substr(at));
  values.clear();
  if (fixed.size() == 1) return text == pattern;
  const std::string& last = fixed.back();
  if (text.size() < fixed[0].size() + last.size() || text.compare(0, fixed[0].size(), fixed[0]) != 0 ||
      text.compare(text.size() - last.size(), last.size(), last) != 0)
    return false;
  size_t position = fixed[0].size();
  size_t end = text.size() - last.size();
  for (size_t k = 1; k < fixed.size(); ++k) {
    bool isLast = k + 1 == fixed.size();
    size_t found = isLast ? end : text.find(fixed[k], position + 1);
    if (found == std::string::npos || found <= position || found + (isLast ? 0 : fixed[k].size()) > end)
      return false;
    values.push_back(text.substr(position, found - position));
    position = isLast ? end : found + fixed[k].size();
  }
  return true;
}

// A label, or a type with a check's name after it ("TEXT:FILE"), part by part.
std::string TranslatedLabel(const std::string& label) {
  size_t colon = label.find(':');
  if (colon != std::string::npos)
    return TranslatedLabel(label.substr(0, colon)) + ":" + TranslatedLabel(label.substr(colon + 1));
  for (const char* known : kHelpLabels)
    if (label == known) return Translate(known);
  // The name of CLI::Range's check.
  const char* range = N_("%s in [%s - %s]");
  std::vector<std::string> values;
  if (MatchMessage(range, label, values)) return Format(Translate(range), TranslatedLabel(values[0]), values[1], values[2]);
  return label;
}

std::string TranslatedParseMessage(const std::string& message) {
  std::vector<std::string> values;
  for (const char* pattern : kParseMessages) {
    if (!MatchMessage(pattern, message, values)) continue;
    for (std::string& v : values) v = TranslatedLabel(v);
    values.resize(4);
    return Format(Translate(pattern), values[0], values[1], values[2], values[3]);
  }
  return message;
}

// CLI11's help page, its columns lined up by characters rather than bytes
// (a Cyrillic letter takes two bytes of UTF-8); the same page otherwise.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool isPositional) const override {
    return Row(make_option_name(opt, isPositional) + make_option_opts(opt), make_option_desc(opt));
  }
  // A type with a check's name after it has no label of its own.
  std::string make_option_opts(const CLI::Option* opt) const override {
    std::string opts = CLI::Formatter::make_option_opts(opt);
    std::string type = " " + opt->get_type_name();
    if (type.find(':') != std::string::npos && opts.compare(0, type.size(), type) == 0)
      opts = " " + TranslatedLabel(opt->get_type_name()) + opts.substr(type.size());
    return opts;
  }
  std::string make_subcommand(const CLI::App* sub) const override {
    return Row(sub->get_display_name(true), sub->get_description());
  }

 private:
  static size_t Characters(const std::string& s) {
    size_t n = 0;
    for (char c : s)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
  }
  std::string Row(const std::string& left, const std::string& description) const {
    size_t width = get_column_width();
    std::string name = "  " + left;
    size_t shown = Characters(name);
    std::string out = name + (shown < width ? std::string(width - shown, ' ') : std::string());
    if (!description.empty()) {
      if (shown >= width) out += "\n" + std::string(width, ' ');
      for (char c : description) {
        out.push_back(c);
        if (c == '\n') out += std::string(width, ' ');
      }
    }
    return out + "\n";
  }
};

// Help texts of CLI11's own, in the chosen language; the commands inherit
// them from the program's parser.
void TranslateHelpTexts(CLI::App& app) {
  auto formatter = std::make_shared<HelpFormatter>();
  app.formatter(formatter);
  for (const char* label : kHelpLabels) formatter->label(label, Translate(label));
  app.option_defaults()->group(_("Options"));
  app.set_help_flag("-h,--help", _("Print this help message and exit"));
  app.group(_("Subcommands"));
}

bool IsLanguage(const std::string& language) {
  const std::vector<std::string>& known = CatalogueLanguages();
  return language == "en" || std::find(known.begin(), known.end(), language) != known.end();
}

std::string LanguageChoices() {
  std::string choices = "en";
  for (const std::string& language : CatalogueLanguages()) choices += "|" + language;
  return choices;
}

// The lines of a wrong command line: CLI11's message and where help is.
std::string FailureText(const CLI::App* failed, const CLI::Error& e) {
  // The failure reaches the main parser also when a command's own
  // checks fail: the hint names the command that was given.
  std::vector<CLI::App*> given = failed->get_subcommands();
  const CLI::App* command = failed->get_parent() ? failed : given.empty() ? nullptr : given[0];
  std::string help = command ? "poftool " + command->get_name() + " --help" : "poftool --help";
  return Format("poftool: %s\n", TranslatedParseMessage(e.what())) + Format(_("(%s tells how to use it)"), help) +
         "\n";
}

// What ends a parse: help, the version, or a wrong command line.
int FinishParse(const CLI::App& app, const CLI::ParseError& e) {
  std::string name = e.get_name();
  if (name == "CallForHelp") {
    WriteText(OutputStream::kOut, app.help());
    return kExitSuccess;
  }
  if (name == "CallForAllHelp") {
    WriteText(OutputStream::kOut, app.help("", CLI::AppFormatMode::All));
    return kExitSuccess;
  }
  if (name == "CallForVersion") {
    WriteLine(OutputStream::kOut, e.what());
    return kExitSuccess;
  }
  if (name == "RuntimeError" || e.get_exit_code() == 0) return e.get_exit_code() == 0 ? kExitSuccess : kExitUsage;
  WriteText(OutputStream::kErr, FailureText(&app, e));
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // The language first: the parser's help texts are written in it.
  std::string language = LanguageOption(argc, argv);
  UseLanguage(IsLanguage(language) ? language : "");
  CLI::App app{_("Descent models (.pof) from the game's archives to a folder the plug-in imports from, "
                 "and on to glTF, OBJ and pictures.")};
  app.name("poftool");
  TranslateHelpTexts(app);
  app.set_version_flag("--version", "poftool " POFIMPORT_VERSION, _("Display program version information and exit"));
  std::string chosen;
  app.add_option("--lang", chosen,
                 Format(_("the language of the messages, %s (default: the system's)"), LanguageChoices()))
      ->check([](const std::string& value) {
        return IsLanguage(value) ? std::string() : Format(_("%s is not a language of poftool"), value);
      });
  // --lang also after a command's name and arguments.
  app.fallthrough();
  app.require_subcommand(1, 1);
  // Paths may begin with '/' on every system (root-relative ones on
  // Windows, Unix ones under wine): no "/option" spellings.
  app.allow_windows_style_options(false);
  app.failure_message(FailureText);
  int exitCode = kExitSuccess;
  for (const Command& c : kCommands) {
    CLI::App* command = app.add_subcommand(c.name, Translate(c.summary));
    // A command makes its help flag before it takes the program's group
    // of options.
    command->get_help_ptr()->group(_("Options"));
    c.add(*command, exitCode);
  }
  // UTF-8 from here on, on Windows from the wide command line: any path
  // works whatever the code page.
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& a : arguments) utf8Argv.push_back(&a[0]);
  try {
    app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
  } catch (const CLI::ParseError& e) {
    // Help and --version end here too, with code 0.
    return FinishParse(app, e);
  } catch (const std::bad_alloc&) {
    ReportError("", _("out of memory"));
    return kExitFailure;
  } catch (const std::exception& e) {
    ReportError("", e.what());
    return kExitFailure;
  }
  return exitCode;
}
