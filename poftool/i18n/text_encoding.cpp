/*
 * Checks and converts text between encodings, with one decoder underneath. IsUtf8 and
 * Utf16FromUtf8 both walk the text by the length DecodeAt returns, and length 0 marks a bad byte.
 * The first stops there, while the second puts in a replacement character and goes on.
 * TextFromNative uses the check to decide whether a string needs recoding at all.
 */
#include "poftool/i18n/text_encoding.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The code point at text[i] and its length in bytes, or length 0 when the
// bytes there are not well-formed UTF-8.
struct Decoded {
  uint32_t codePoint = 0;
  size_t length = 0;
};

Decoded DecodeAt(const unsigned char* text, size_t size, size_t i) {
  unsigned char lead = text[i];
  if (lead < 0x80) return {lead, 1};
  size_t length;
  uint32_t code;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    // Lands here for continuation bytes, for C0 and C1, which could only start overlong forms, and
    // for F5 and up, which would pass U+10FFFF.
    return {};
  }
  // Callers keep i below size, so the subtraction cannot wrap.
  if (length > size - i) return {};
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = text[i + k];
    if ((c & 0xC0) != 0x80) return {};
    code = (code << 6) | (c & 0x3Fu);
  }
  // The bytes E0 9F BF decode to 0x7FF, below the 0x800 that three bytes must reach, so they are
  // refused as overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

}  // namespace

bool IsUtf8(const char* text, size_t size) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < size;) {
    Decoded d = DecodeAt(bytes, size, i);
    if (d.length == 0) return false;
    i += d.length;
  }
  return true;
}

std::u16string Utf16FromUtf8(const std::string& text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::u16string out;
  // Enough for any input: four bytes give two units, shorter sequences and bad bytes one.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    Decoded d = DecodeAt(bytes, text.size(), i);
    if (d.length == 0) {
      // Skips a single byte, so E2 82 41 gives two replacements and then "A".
      out.push_back(u'\xFFFD');
      ++i;
      continue;
    }
    if (d.codePoint >= 0x10000) {
      // U+1F600 leaves v = 0xF600, giving the pair D83D DE00.
      uint32_t v = d.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.codePoint));
    }
    i += d.length;
  }
  return out;
}

std::string TextFromNative(const std::string& text) {
#if defined(_WIN32)
  // Empty text counts as UTF-8 and returns here, so n is at least 1 below; the Windows calls take
  // int lengths and fail on 0.
  if (IsUtf8(text) || text.size() > 0x7FFFFFFF) return text;
  int n = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  if (wide <= 0) return text;
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), n, &w[0], wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], bytes, nullptr, nullptr);
  return out;
#else
  return text;
#endif
}
