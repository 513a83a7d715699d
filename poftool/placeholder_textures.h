// Which still textures of an import the host received as the plug-in's
// white placeholder, and why, told by the plug-in's own rules: its search
// "NAME*.bmp" in the current folder (the directory search of
// dll/platform/platform.h) and its texture-name rule
// (IsSearchableTextureName of dll/texture/texture_slots.h). For pofhost and
// poftool alike; run it in the folder the import ran in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_session.h"

enum PlaceholderCause {
  kNameNeverSearched,      // too long, or with a folder separator or drive colon
  kNoTextureFile,          // the search found no NAME*.bmp
  kUnreadableTextureFile,  // it found one, which the plug-in could not read as a bitmap
};

struct PlaceholderTexture {
  int32_t index;        // in the textures delivery
  std::string name;     // the texture's name (UTF-8)
  PlaceholderCause cause;
  std::string file;     // the file found, for kUnreadableTextureFile (UTF-8)
};

std::vector<PlaceholderTexture> FindPlaceholderTextures(const ImportOutcome& outcome);

// The frames of animated textures that the host received as the
// placeholder: frame 0 whose file the plug-in could not read (a later
// unreadable frame is white at frame 0's size, and tells nothing apart
// from a white picture unless that size is the placeholder's). `index`
// is the animated texture's, `name` and `file` the frame's file.
struct PlaceholderFrame {
  int32_t index;
  int32_t frame;
  PlaceholderTexture texture;
};
std::vector<PlaceholderFrame> FindPlaceholderFrames(const ImportOutcome& outcome);

// "no NAME*.bmp in the current folder", "NAME.bmp cannot be read as a
// bitmap", or for a name the plug-in never searches, why.
std::string DescribePlaceholder(const PlaceholderTexture& t);
