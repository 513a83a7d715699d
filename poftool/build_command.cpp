// build: a model made in a 3D tool (glTF or OBJ) back into a model file of
// the game, through the readers of poftool/build and the model compiler.
#include <CLI/CLI.hpp>

#include <memory>

#include "poftool/build/build_readers.h"
#include "poftool/build/model_compiler.h"
#include "poftool/commands.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/import_and_write.h"
#include "poftool/input_files.h"
#include "poftool/paths.h"
#include "poftool/report.h"
#include "poftool/scene/scene.h"

namespace {

// Carries one command line through to a written file. AddBuildCommand binds the options to a
// BuildOptions that its callback shares, and RunBuild then takes the input through reader,
// BuildModel, PofFile and bytes in turn. Each stage runs only when the one before succeeded, so a
// failure there returns kExitFailure with no output written.
struct BuildOptions {
  std::string model;
  std::string output;
  double scale = kDefaultSceneScale;
  bool force = false;
};

int RunBuild(const BuildOptions& o) {
  // The extension alone picks the reader; the content is not looked at here.
  const std::string ext = LowerExtension(NameOfPath(o.model));
  if (ext != "glb" && ext != "gltf" && ext != "obj") {
    ReportError(o.model, _("not a .glb, .gltf or .obj file"));
    return kExitFailure;
  }
  InputFile input;
  std::string error;
  if (!ReadInputFile(o.model, input, error)) {
    ReportError(o.model, error);
    return kExitFailure;
  }
  // Companions lie beside the model file, named as it names them.
  const std::string folder = FolderOfPath(o.model);
  // Holds `folder` by reference, so it must not outlive this call. The OBJ reader quotes `why` in
  // its own message, behind the line number of the mtllib.
  CompanionReader companions = [&folder](const std::string& name, std::vector<uint8_t>& bytes, std::string& why) {
    InputFile file;
    if (!ReadInputFile(JoinPath(folder, name), file, why)) {
      // TRANSLATORS: a file beside the model (its .mtl or .bin), then why it cannot be read ("no such file").
      why = Format(_("%s %s"), name, why);
      return false;
    }
    // Copied out, because `file` ends with this call while the reader goes on using the bytes.
    bytes.assign(file.Data(), file.Data() + file.Size());
    return true;
  };
  ReadResult read;
  // The readers divide by this: at 1/50 an OBJ coordinate of 1.0 becomes 50 model units, one game
  // unit, stored as 65536 (negated on x).
  const float scale = static_cast<float>(o.scale);
  bool ok = ext == "obj" ? ReadObjModel(input.Data(), input.Size(), scale, companions, read)
                         : ReadGltfModel(input.Data(), input.Size(), ext == "glb", scale, companions, read);
  if (!ok) {
    ReportError(o.model, Shown(read.error));
    return kExitFailure;
  }
  // Notes do not stop the build or change the exit code, such as the OBJ reader's one about lines
  // and points left out.
  for (const std::string& note : read.notes) ReportError(o.model, Shown(note));
  PofFile pof;
  std::vector<std::string> notes;
  if (!CompileModel(read.model, pof, notes, error)) {
    ReportError(o.model, Shown(error));
    return kExitFailure;
  }
  for (const std::string& note : notes) ReportError(o.model, Shown(note));
  std::vector<uint8_t> bytes;
  if (!WritePofFile(pof, bytes, error)) {
    ReportError(o.model, error);
    return kExitFailure;
  }
  std::string outFolder, name;
  SplitOutputPath(o.output, outFolder, name);
  return WriteFilesOrReport(outFolder, o.force, {NamedBytes{name, bytes}}) ? kExitSuccess : kExitFailure;
}

}  // namespace

void AddBuildCommand(CLI::App& command, int& exitCode) {
  // Shared, since CLI11 fills these fields while parsing, after this function has returned.
  std::shared_ptr<BuildOptions> build = std::make_shared<BuildOptions>();
  command
      .add_option("model", build->model,
                  _("the model: MODEL.glb, MODEL.gltf (its .bin beside it) or MODEL.obj (its .mtl beside it)"))
      ->required();
  command.add_option("-o,--output", build->output, _("OUT.pof"))
      ->required()
      ->check(CLI::Validator(
          [](std::string& path) -> std::string {
            std::string folder, name;
            SplitOutputPath(path, folder, name);
            // CLI11 takes an empty string as a pass and any other text as the error.
            return LowerExtension(name) == "pof" && StemOfName(name) != name
                       ? std::string()
                       : Format(_("the output %s needs a file name ending in %s"), path, ".pof");
          },
          "FILE"));
  // The lower bound keeps zero out, which FixedOfOutput would divide by.
  command
      .add_option("--scale", build->scale,
                  _("the model's units per model unit, as convert's --scale, 0.000001 to 1000000 (default 1/50: one "
                    "game unit is one metre)"))
      ->check(CLI::Range(1e-6, 1e6));
  command.add_flag("--force", build->force, _("replace the output file if it exists"));
  command.footer(
      _("Examples:\n  poftool build robot.glb -o robot.pof\n  poftool build robot.obj -o robot.pof --force\n"
        "The README's section \"Back into the game\" tells how to make such a model in Blender."));
  // Runs once parsing succeeds; `exitCode` is held by reference and must still exist then.
  command.callback([build, &exitCode]() { exitCode = RunBuild(*build); });
}
