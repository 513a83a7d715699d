// The compiled catalogues (.mo) of po/, one per language, made by the
// build (msgfmt, then cmake/embed_catalogues.cmake). On Windows their
// bytes are compiled into the program, so that poftool.exe stays one
// file; natively only their languages are listed, and gettext reads the
// files in locale/ beside the program.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedCatalogue {
  const char* language;
  const uint8_t* bytes;  // nullptr natively
  size_t size;
};

extern const EmbeddedCatalogue kEmbeddedCatalogues[];
extern const size_t kEmbeddedCatalogueCount;
