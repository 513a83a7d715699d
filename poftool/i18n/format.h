// Messages with values: a whole sentence with printf-style placeholders,
// so that a translator sees the sentence and may move its values:
//   Format(_("%s: no such file"), path)
// Only %s (text), %d, %i, %u (whole numbers) and %% are placeholders, with
// an optional position (%2$s), a '-' flag and a width (%-8s); length
// modifiers (%lu, %zu) are taken and ignored. The values are typed, so a
// format that does not fit its values (a damaged translation) gives wrong
// text, never undefined behaviour: a missing value shows as nothing, a
// number where text is wanted as the number.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct FormatValue {
  bool isText = false;
  std::string text;      // isText: already recoded by TextFromNative
  bool isNegative = false;
  uint64_t magnitude = 0;
};

FormatValue MakeFormatValue(const std::string& text);
FormatValue MakeFormatValue(const char* text);
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value>>
FormatValue MakeFormatValue(T number) {
  FormatValue v;
  if constexpr (std::is_signed<T>::value) {
    if (number < 0) {
      v.isNegative = true;
      v.magnitude = static_cast<uint64_t>(-(static_cast<int64_t>(number) + 1)) + 1;
      return v;
    }
  }
  v.magnitude = static_cast<uint64_t>(number);
  return v;
}

std::string FormatValues(const char* format, const std::vector<FormatValue>& values);

template <typename... Values>
std::string Format(const char* format, const Values&... values) {
  return FormatValues(format, std::vector<FormatValue>{MakeFormatValue(values)...});
}

// One placeholder of a format: the value it takes (0-based) and whether as
// text ('s') or as a number ('d').
struct Placeholder {
  unsigned index = 0;
  char kind = 's';
  bool operator==(const Placeholder& o) const { return index == o.index && kind == o.kind; }
  bool operator<(const Placeholder& o) const { return index != o.index ? index < o.index : kind < o.kind; }
};
// The placeholders of a format, in the order of their values.
std::vector<Placeholder> PlaceholdersOf(const std::string& format);
