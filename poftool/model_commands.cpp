// convert and render: one model, imported through the plug-in, written as
// glTF, OBJ or a picture. gallery (gallery_command.cpp) does both for many.
#include <CLI/CLI.hpp>

#include <memory>

#include "poftool/commands.h"
#include "poftool/export/gltf_writer.h"
#include "poftool/export/obj_writer.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/import_and_write.h"
#include "poftool/paths.h"

namespace {

struct ConvertOptions {
  std::string model;
  std::string output;
  std::string textures;
  double scale = kDefaultSceneScale;
  bool opaque = false;
  bool hostTexels = false;
  bool force = false;
};

struct RenderOptions {
  std::string model;
  std::string output;
  std::string textures;
  int32_t size = kDefaultPictureSize;
  ViewAngles view;
  bool opaque = false;
  bool hostTexels = false;
  bool force = false;
};

CLI::Validator OutputExtension(const std::vector<std::string>& extensions) {
  std::string names;
  for (const std::string& e : extensions) names += (names.empty() ? "." : ", .") + e;
  return CLI::Validator(
      [extensions, names](std::string& path) -> std::string {
        std::string folder, name;
        SplitOutputPath(path, folder, name);
        std::string ext = LowerExtension(name);
        for (const std::string& e : extensions)
          if (ext == e && StemOfName(name) != name) return std::string();
        return Format(_("the output %s needs a file name ending in %s"), path, names);
      },
      "FILE");
}

int RunConvert(const ConvertOptions& o) {
  SceneUse use;
  use.opaque = o.opaque;
  use.hostTexels = o.hostTexels;
  std::string folder, name;
  SplitOutputPath(o.output, folder, name);
  use.tree = LowerExtension(name) != "obj";
  bool written = ImportAndWrite(
      o.model, o.textures, static_cast<float>(o.scale), use, o.output, o.force,
      [](const Scene& scene, const std::string& name, std::vector<NamedBytes>& files, std::string& error) {
        std::string ext = LowerExtension(name), stem = StemOfName(name);
        return ext == "obj" ? MakeObjFiles(scene, stem, files, error)
                            : MakeGltfFiles(scene, ext == "glb" ? kGltfBinary : kGltfSeparate, stem, files, error);
      });
  return written ? kExitSuccess : kExitFailure;
}

int RunRender(const RenderOptions& o) {
  SceneUse use;
  use.opaque = o.opaque;
  use.hostTexels = o.hostTexels;
  bool written = ImportAndWrite(
      o.model, o.textures, kDefaultSceneScale, use, o.output, o.force,
      [&o](const Scene& scene, const std::string& name, std::vector<NamedBytes>& files, std::string& error) {
        files.resize(1);
        return MakePictureFile(scene, o.size, o.view, name, files[0], error);
      });
  return written ? kExitSuccess : kExitFailure;
}

}  // namespace

void AddHostTexelsFlag(CLI::App& command, bool& hostTexels) {
  command.add_flag("--host-texels", hostTexels,
                   _("the texture positions the host receives (each corner wrapped into one texture, rounded to 1/64) "
                     "instead of the model file's own"));
}

void AddConvertCommand(CLI::App& command, int& exitCode) {
  std::shared_ptr<ConvertOptions> convert = std::make_shared<ConvertOptions>();
  command.add_option("model", convert->model, _("the model (.pof)"))->required();
  command
      .add_option("-o,--output", convert->output,
                  _("OUT.glb (all in one file), OUT.gltf (with OUT.bin and "
                    "its images beside it) or OUT.obj (with OUT.mtl and images)"))
      ->required()
      ->check(OutputExtension({"glb", "gltf", "obj"}));
  command.add_option("--textures", convert->textures, _("the folder of the texture images (default: the model's own)"));
  // Bounded, so that every position stays a finite float (the records'
  // coordinates reach about 1.6 million model units).
  command
      .add_option("--scale", convert->scale,
                  _("output units per model unit, 0.000001 to 1000000 (default 1/50: one game unit is one metre)"))
      ->check(CLI::Range(1e-6, 1e6));
  command.add_flag("--opaque", convert->opaque,
                   _("draw the game's transparent colour (palette index 255) as the colour the host received"));
  AddHostTexelsFlag(command, convert->hostTexels);
  command.add_flag("--force", convert->force, _("replace output files that exist"));
  command.footer(_("Example:\n  poftool convert pship1.pof -o pship1.glb --textures textures"));
  command.callback([convert, &exitCode]() { exitCode = RunConvert(*convert); });
}

void AddRenderCommand(CLI::App& command, int& exitCode) {
  std::shared_ptr<RenderOptions> render = std::make_shared<RenderOptions>();
  command.add_option("model", render->model, _("the model (.pof)"))->required();
  command.add_option("-o,--output", render->output, _("OUT.png"))->required()->check(OutputExtension({"png"}));
  command.add_option("--size", render->size, _("width and height in pixels (default 256)"))
      ->check(CLI::Range(kMinPictureSize, kMaxPictureSize));
  command
      .add_option("--yaw", render->view.yawDegrees,
                  _("degrees the camera turns from the front toward the model's left (default 35)"))
      ->check(CLI::Range(-360.0, 360.0));
  command.add_option("--pitch", render->view.pitchDegrees, _("degrees the camera rises above the model (default 25)"))
      ->check(CLI::Range(-90.0, 90.0));
  command.add_option("--textures", render->textures, _("the folder of the texture images (default: the model's own)"));
  command.add_flag("--opaque", render->opaque,
                   _("draw the game's transparent colour (palette index 255) as the colour the host received"));
  AddHostTexelsFlag(command, render->hostTexels);
  command.add_flag("--force", render->force, _("replace the picture if it exists"));
  command.footer(
      _("Examples:\n  poftool render pship1.pof -o pship1.png\n"
        "  poftool render pship1.pof -o side.png --yaw 90 --pitch 0 --size 512"));
  command.callback([render, &exitCode]() { exitCode = RunRender(*render); });
}
