#include "poftool/export/gallery_page.h"

#include "pofimport_version.h"

namespace {

// Cards at least 19em wide fill the row: five to a row on a 1920-pixel
// screen, four on one of 1366 to 1600. A card is a size container, so
// that its stats line can take a font size that fits it on one line.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;background:#f3f3f3;color:#222}\n"
    ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(19em,1fr));gap:1em}\n"
    ".model{margin:0;padding:.6em;background:#fff;border:1px solid #ccc;border-radius:6px;"
    "container-type:inline-size}\n"
    ".model img{display:block;width:100%;height:auto;aspect-ratio:1;background:#30343b;border-radius:4px}\n"
    ".model .none{display:flex;align-items:center;justify-content:center;aspect-ratio:1;background:#ddd;"
    "border-radius:4px;color:#666}\n"
    ".model h2{font-size:1.1em;margin:.4em 0 .2em}\n"
    ".model p{margin:.2em 0;font-size:.9em}\n"
    ".model h2+p:not(.warning){white-space:nowrap;overflow:hidden;text-overflow:ellipsis;font-size:min(.85em,3.9cqi)}\n"
    ".warning{color:#a33}\n";

std::string Plural(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + EscapeHtml(n);
  return out;
}

std::string Card(const GalleryEntry& e, int32_t pictureSize) {
  std::string name = EscapeHtml(e.name);
  std::string size = std::to_string(pictureSize);
  std::string out = "<figure class=\"model\">\n";
  if (!e.picture.empty()) {
    std::string img = "<img src=\"" + EscapeHtml(e.picture) + "\" alt=\"" + name + "\" width=\"" + size +
                      "\" height=\"" + size + "\">";
    out += e.glb.empty() ? img + "\n" : "<a href=\"" + EscapeHtml(e.glb) + "\">" + img + "</a>\n";
  } else {
    out += "<div class=\"none\">no picture</div>\n";
  }
  out += "<figcaption>\n<h2>" + name + "</h2>\n";
  if (!e.failure.empty()) {
    out += "<p class=\"warning\">not imported: " + EscapeHtml(e.failure) + "</p>\n";
  } else {
    std::string version = e.version >= 0 ? "format version " + std::to_string(e.version) : "no format version";
    out += "<p>" + version + " &middot; " + Plural(e.vertices, "vertex", "vertices") + " &middot; " +
           Plural(e.faces, "face", "faces") + " &middot; " + Plural(e.textures, "texture", "textures") + "</p>\n";
    if (!e.missingTextures.empty())
      out += "<p class=\"warning\">missing textures: " + NameList(e.missingTextures) + "</p>\n";
    if (!e.unreadableTextures.empty())
      out += "<p class=\"warning\">unreadable textures: " + NameList(e.unreadableTextures) + "</p>\n";
  }
  if (!e.glb.empty()) out += "<p><a href=\"" + EscapeHtml(e.glb) + "\">" + EscapeHtml(e.glb) + "</a></p>\n";
  out += "</figcaption>\n</figure>\n";
  return out;
}

}  // namespace

std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string MakeGalleryPage(const std::string& title, const std::vector<GalleryEntry>& entries, int32_t pictureSize) {
  int32_t failed = 0;
  for (const GalleryEntry& e : entries) failed += e.failure.empty() ? 0 : 1;
  std::string t = EscapeHtml(title);
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + t +
                    "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>" + t + "</h1>\n<p>" +
                    Plural(static_cast<int32_t>(entries.size()), "model", "models");
  if (failed > 0) out += ", " + std::to_string(failed) + " not imported";
  out += ". Each picture shows what the host receives from the model, and links to the same as glTF (.glb). "
         "Written by poftool " POFIMPORT_VERSION ".</p>\n<div class=\"grid\">\n";
  for (const GalleryEntry& e : entries) out += Card(e, pictureSize);
  out += "</div>\n</body>\n</html>\n";
  return out;
}
