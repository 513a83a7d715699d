// A texture name's bitmaps from a PIG, written as the files the plug-in's
// search "NAME*.bmp" finds: NAME.bmp for a still bitmap; NAME#00.bmp,
// NAME#01.bmp ... (frame numbers, two digits) for the frames of an
// animation, written in frame order so that a search in the order of
// names or of creation reports them in that order.
#pragma once

#include <string>
#include <vector>

#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/output_files.h"
#include "poftool/report.h"

struct TextureSource {
  const uint8_t* pigData = nullptr;
  uint32_t pigSize = 0;
  const PigFile* pig = nullptr;
  const Palette* palette = nullptr;
  // The Macintosh edition's PIG: its bitmaps store palette indices 0 and
  // 255 swapped, mended before they are written.
  bool macintosh = false;
};

std::vector<std::string> TextureFileNames(const std::string& name, const PigTexture& texture);

// Stages the files of `texture`, named after `name`, in `subfolder` of the
// run (output_files.h). Every file staged is added to `written` (its final
// path), every one that could not be decoded or staged to `problems` (a
// bitmap whose data the PIG cuts short is one: the PIG is damaged); the
// others are staged all the same. False when anything went wrong.
bool WriteTextureFiles(const TextureSource& source, const std::string& name, const PigTexture& texture, OutputRun& run,
                       const std::string& subfolder, std::vector<std::string>& written,
                       std::vector<FileProblem>& problems);
