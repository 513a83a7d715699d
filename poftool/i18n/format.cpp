/*
 * Puts typed values into printf-style messages without calling printf. FormatValues copies the
 * plain text, has ParseDirective read what follows each '%', and pads the value's text to the
 * width asked for. PlaceholdersOf reads a format with the same ParseDirective but only lists the
 * values it takes, so two formats are compared by the grammar they are later filled with.
 */
#include "poftool/i18n/format.h"

#include <algorithm>
#include <cstring>

#include "poftool/i18n/text_encoding.h"

namespace {

const unsigned kMaxPosition = 99;
const unsigned kMaxWidth = 999;

// One directive at format[i] ('%' there): what it takes and how long it is.
struct Directive {
  // Stays 0 for an invalid directive, so callers must test valid before they step by it.
  size_t length = 0;
  bool literalPercent = false;
  bool valid = false;   // an unknown directive is copied as it stands
  bool leftAlign = false;
  unsigned width = 0;
  unsigned position = 0;  // 1-based, 0 when none is given
  char kind = 's';
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes all the digits but stops adding once n passes kMaxWidth, so the result is at most 9999 and
// cannot overflow: "123456" gives 1234, still above both limits.
unsigned ReadNumber(const std::string& s, size_t& i) {
  unsigned n = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (n <= kMaxWidth) n = n * 10 + static_cast<unsigned>(s[i] - '0');
    ++i;
  }
  return n;
}

Directive ParseDirective(const std::string& s, size_t start) {
  Directive d;
  size_t i = start + 1;
  if (i < s.size() && s[i] == '%') {
    d.length = 2;
    d.literalPercent = d.valid = true;
    return d;
  }
  // Leading digits may be a position or a width, and only a '$' after them tells. In "%12$5s" 12
  // is the position and 5 the width; in "%12s" i goes back and 12 is read again as the width.
  size_t digits = i;
  unsigned n = ReadNumber(s, i);
  if (i > digits && i < s.size() && s[i] == '$') {
    d.position = n;
    ++i;
  } else {
    i = digits;
  }
  while (i < s.size() && s[i] == '-') {
    d.leftAlign = true;
    ++i;
  }
  d.width = std::min(ReadNumber(s, i), kMaxWidth);
  while (i < s.size() && std::strchr("hlzjt", s[i])) ++i;
  if (i >= s.size()) return d;
  char c = s[i];
  if (c == 's') {
    d.kind = 's';
  } else if (c == 'd' || c == 'i' || c == 'u') {
    d.kind = 'd';
  } else {
    return d;
  }
  if (d.position > kMaxPosition) return d;
  d.length = i + 1 - start;
  d.valid = true;
  return d;
}

std::string Shown(const FormatValue& v) {
  if (v.isText) return v.text;
  // Zero needs its own digit because the loop below does not run for it.
  std::string digits = v.magnitude == 0 ? "0" : "";
  for (uint64_t m = v.magnitude; m > 0; m /= 10) digits.insert(digits.begin(), static_cast<char>('0' + m % 10));
  return v.isNegative ? "-" + digits : digits;
}

// Characters, not bytes, for the width: UTF-8 continuation bytes do not count.
size_t ShownWidth(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

FormatValue MakeFormatValue(const std::string& text) {
  FormatValue v;
  v.isText = true;
  v.text = TextFromNative(text);
  return v;
}

FormatValue MakeFormatValue(const char* text) { return MakeFormatValue(std::string(text ? text : "")); }

std::string FormatValues(const char* format, const std::vector<FormatValue>& values) {
  std::string f = format ? format : "";
  std::string out;
  // Counts only the directives without a position: "%2$s %s" shows the second value, then the
  // first.
  unsigned next = 0;
  for (size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      out.push_back(f[i++]);
      continue;
    }
    Directive d = ParseDirective(f, i);
    if (!d.valid) {
      // Only the '%' is copied and reading goes on right after it, so "50% done" comes out
      // unchanged.
      out.push_back(f[i++]);
      continue;
    }
    i += d.length;
    if (d.literalPercent) {
      out.push_back('%');
      continue;
    }
    unsigned index = d.position > 0 ? d.position - 1 : next++;
    std::string shown = index < values.size() ? Shown(values[index]) : std::string();
    size_t width = ShownWidth(shown);
    // The test keeps the unsigned subtraction from wrapping. Text wider than the field is not cut,
    // and a missing value still gets its padding.
    std::string pad = d.width > width ? std::string(d.width - width, ' ') : std::string();
    out += d.leftAlign ? shown + pad : pad + shown;
  }
  return out;
}

std::vector<Placeholder> PlaceholdersOf(const std::string& format) {
  std::vector<Placeholder> found;
  unsigned next = 0;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    Directive d = ParseDirective(format, i);
    if (!d.valid) {
      // A '%' that is no directive of ours: kept as a placeholder of its
      // own, so that a translation must keep it too.
      found.push_back({~0u, '?'});
      ++i;
      continue;
    }
    i += d.length;
    if (d.literalPercent) continue;
    found.push_back({d.position > 0 ? d.position - 1 : next++, d.kind});
  }
  // Sorting lets a translation move its values: "%2$s %1$d" and "%d %s" give the same list.
  // Repeats are kept, so "%1$s %1$s" does not equal "%s".
  std::sort(found.begin(), found.end());
  return found;
}
