// The wildcard match of file names, as Windows' directory search does it
// for the plug-in's texture lookup: '*' stands for any run of characters
// (none included), '?' for one character, and ASCII letters match either
// case. The one match of the native stand-in search and of poftool (entry
// patterns, the files a texture's search finds).
#pragma once

#include <cctype>
#include <cstddef>

// Greedy with one backtrack point, the last star seen: linear in practice
// and never worse than pattern length x name length.
inline bool WildcardMatches(const char* pattern, size_t patternLength, const char* name, size_t nameLength) {
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  size_t p = 0, n = 0;
  size_t starPattern = 0, starName = 0;
  bool star = false;
  while (n < nameLength) {
    if (p < patternLength && pattern[p] == '*') {
      star = true;
      starPattern = ++p;
      starName = n;
    } else if (p < patternLength && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (star) {
      p = starPattern;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < patternLength && pattern[p] == '*') ++p;
  return p == patternLength;
}
