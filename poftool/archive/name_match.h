// Names inside the game's archives and the folders made from them are
// compared the way the game and Windows compare file names: without regard
// to the case of ASCII letters.
#pragma once

#include <string>

bool SameNameIgnoringCase(const std::string& a, const std::string& b);
std::string LowerCase(const std::string& s);

// The match of dll/common/wildcard.h: '*' any run of characters (none
// included), '?' one character, letters of either case; poftool's entry
// patterns and the files a texture's search finds.
bool WildcardMatch(const std::string& pattern, const std::string& name);
