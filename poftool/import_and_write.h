// From a model to files, as convert, render and gallery do it: the import
// through the plug-in beside poftool, the scene of what the host received,
// and the files made of it, written whole into their folder or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_session.h"
#include "poftool/export/named_bytes.h"
#include "poftool/model_import.h"
#include "poftool/render/rasteriser.h"
#include "poftool/scene/scene.h"

// Keeps the plug-in loaded for as long as its deliveries are read.
class PluginSession {
 public:
  explicit PluginSession(PluginApi& api) : api_(api) {}
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

 private:
  PluginApi& api_;
};

// What a scene is built for.
struct SceneUse {
  bool opaque = false;  // the host's colours everywhere, no holes
  // The model file's tree, guns and animation states, for a glTF file;
  // a picture or an OBJ file draws the whole model as the host received it.
  bool tree = false;
  // The host's texel coordinates (wrapped, rounded) instead of the model
  // file's own u,v (poftool/scene/file_texcoords.h).
  bool hostTexels = false;
};

// Imports the model and builds its scene; reports a failure (the plug-in's
// own line) and warnings (missing textures, faces left out, groups that
// stay out of the tree) on stderr. Unless `use.opaque`, texels of the
// game's transparent colour become transparent (texture_alpha.h); with
// `use.tree` the scene gets the model file's tree (poftool/scene/submodel_tree.h);
// unless `use.hostTexels`, the model file's own texture positions, or the
// host's with a warning where the file cannot give them.
// `imported`, when given, keeps what the import delivered. The messages
// name the model `shownPath` when one is given (where a staged model will
// be), else `model`.
bool ImportScene(const PluginApi& api, const std::string& model, const std::string& textures, float scale,
                 const SceneUse& use, Scene& scene, ImportedModel* imported = nullptr,
                 const std::string& shownPath = std::string());

// The scene's picture as a PNG file called `name`.
bool MakePictureFile(const Scene& scene, int32_t size, const ViewAngles& view, const std::string& name,
                     NamedBytes& out, std::string& error);

// Writes the files into the folder (created when missing) as one
// OutputRun (output_files.h), or reports why not and leaves nothing; on
// success prints "wrote PATH" for each on stdout.
bool WriteFilesOrReport(const std::string& folderPath, bool force, const std::vector<NamedBytes>& files);

// The files of one output called `name` (a file name, without its folder).
using MakeFiles =
    std::function<bool(const Scene& scene, const std::string& name, std::vector<NamedBytes>& files, std::string& error)>;

// Imports `model` through the plug-in beside poftool (its scene built for
// `use`, as ImportScene) and writes the files that `make` turns its scene
// into, named after `output`, in its folder. Every failure is reported on
// stderr.
bool ImportAndWrite(const std::string& model, const std::string& textures, float scale, const SceneUse& use,
                    const std::string& output, bool force, const MakeFiles& make);
