// The gallery's page: a grid of thumbnails, each with the model's name,
// format version, counts of what the host received, the names of its
// missing textures and a link to its .glb.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GalleryEntry {
  std::string name;     // UTF-8
  std::string picture;  // file name of the thumbnail beside the page; "" when there is none
  std::string glb;      // file name of the model's .glb; "" when there is none
  int32_t version = -1; // -1: the file has no readable header
  int32_t vertices = 0;
  int32_t faces = 0;
  int32_t textures = 0;
  std::vector<std::string> missingTextures;     // no image file
  std::vector<std::string> unreadableTextures;  // a file that could not be read
  std::string failure;  // why there is no picture and no .glb (UTF-8)
};

// The whole page, UTF-8 HTML; `pictureSize` is the thumbnails' side in pixels.
std::string MakeGalleryPage(const std::string& title, const std::vector<GalleryEntry>& entries, int32_t pictureSize);

// Text for HTML: &, <, >, " and ' as character references.
std::string EscapeHtml(const std::string& text);
