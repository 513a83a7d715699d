// The encodings of poftool's and pofhost's text. Messages are UTF-8 (the
// catalogues' encoding); on Windows the names the programs get from the
// command line and the file system are in the ANSI code page, as every
// file access of the tools and the plug-in is.
#pragma once

#include <cstddef>
#include <string>

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsUtf8(const char* text, size_t size);
inline bool IsUtf8(const std::string& text) { return IsUtf8(text.data(), text.size()); }

// UTF-8 as UTF-16; the text must be well-formed (IsUtf8).
std::u16string Utf16FromUtf8(const std::string& text);

// Text for a message: natively as it is; on Windows a string that is not
// well-formed UTF-8 is taken as the ANSI code page's and recoded. A name
// in code page 1251 is well-formed UTF-8 only when every Cyrillic letter in
// it stands alone before punctuation or a "ё", which no real word does.
std::string TextFromNative(const std::string& text);
