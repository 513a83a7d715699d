// A compiled message catalogue (.mo, as GNU gettext's msgfmt writes it),
// read from bytes that are untrusted even when embedded in the program:
//   magic 0x950412de (either byte order), revision 0 or 1 (major 0), N
//   strings, the offsets of the original and the translated strings'
//   tables (N records of length and offset each), a hash table that is not
//   needed for lookups here. Every string lies inside the file and ends in
//   a NUL byte; originals and translations are UTF-8 (the header's charset
//   must say so); a plural entry's original is "SINGULAR\0PLURAL" and its
//   translation the forms, NUL-separated.
// A translation that is not well-formed UTF-8, or whose placeholders are
// not those of its original (format.h), is left out, so that the original
// shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "poftool/i18n/plural_forms.h"

struct MoCatalogue {
  // By original (the singular of a plural entry): the forms of its
  // translation, one for a plain message.
  std::map<std::string, std::vector<std::string>> translations;
  PluralRule plural;
};

// The catalogue, or false with what is wrong in `error`.
bool ReadMoCatalogue(const uint8_t* bytes, size_t size, MoCatalogue& out, std::string& error);

// The translation of a message, or nullptr when the catalogue has none.
const std::string* FindTranslation(const MoCatalogue& catalogue, const char* original);
// The form of a plural message for the count n, or nullptr when the
// catalogue has none (or none for that form).
const std::string* FindPluralTranslation(const MoCatalogue& catalogue, const char* singular, uint64_t n);
