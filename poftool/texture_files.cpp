#include "poftool/texture_files.h"

#include <cstdio>

#include "poftool/archive/bmp_writer.h"
#include "poftool/archive/game_models.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

std::vector<std::string> TextureFileNames(const std::string& name, const PigTexture& texture) {
  std::vector<std::string> names;
  if (!texture.animated) {
    if (!texture.frames.empty()) names.push_back(name + ".bmp");
    return names;
  }
  for (const PigBitmap* frame : texture.frames) {
    char number[8];
    std::snprintf(number, sizeof number, "#%02u", static_cast<unsigned>(frame->frame));
    names.push_back(name + number + ".bmp");
  }
  return names;
}

bool WriteTextureFiles(const TextureSource& source, const std::string& name, const PigTexture& texture, OutputRun& run,
                       const std::string& subfolder, std::vector<std::string>& written,
                       std::vector<FileProblem>& problems) {
  std::vector<std::string> files = TextureFileNames(name, texture);
  bool ok = true;
  std::vector<uint8_t> indices, bmp;
  for (size_t i = 0; i < files.size(); ++i) {
    const PigBitmap& bitmap = *texture.frames[i];
    std::string path = OutputPath(run, subfolder, files[i]);
    std::string error;
    std::string why;
    if (!IsPlainFileName(files[i], why)) {
      problems.push_back({path, Format(_("refused as a file name: it %s"), why)});
      ok = false;
      continue;
    }
    if (!DecodePigBitmap(source.pigData, source.pigSize, *texture.frames[i], indices, error)) {
      problems.push_back({path, bitmap.animated
                                    ? Format(_("bitmap \"%s\" frame %d of the PIG cannot be read: %s"), bitmap.name,
                                             bitmap.frame, error)
                                    : Format(_("bitmap \"%s\" of the PIG cannot be read: %s"), bitmap.name, error)});
      ok = false;
      continue;
    }
    if (source.macintosh) SwapMacintoshPaletteIndices(indices);
    if (!MakeIndexedBmp(indices.data(), bitmap.width, bitmap.height, *source.palette, bmp, error) ||
        !StageOutputFile(run, subfolder, files[i], bmp.data(), bmp.size(), error)) {
      problems.push_back({path, error});
      ok = false;
      continue;
    }
    written.push_back(path);
  }
  return ok;
}
