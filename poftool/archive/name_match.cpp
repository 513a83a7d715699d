#include "poftool/archive/name_match.h"

#include <cctype>

#include "dll/common/wildcard.h"

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string LowerCase(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = Lower(c);
  return out;
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  return WildcardMatches(pattern.data(), pattern.size(), name.data(), name.size());
}
