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

// Writes the files of `texture`, named after `name`, into `folder`. Every
// file written is added to `written` (its path in the folder), every one
// that could not be decoded or written to `problems`; the others are
// written all the same. False when anything went wrong.
bool WriteTextureFiles(const TextureSource& source, const std::string& name, const PigTexture& texture,
                       const OutputFolder& folder, std::vector<std::string>& written,
                       std::vector<FileProblem>& problems);
