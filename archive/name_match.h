// Names inside the game's archives and the folders made from them are
// compared the way the game and Windows compare file names: without regard
// to the case of ASCII letters.
#pragma once

#include <string>

bool SameNameIgnoringCase(const std::string& a, const std::string& b);
std::string LowerCase(const std::string& s);

// '*' stands for any run of characters (none included), '?' for one
// character; letters match either case. The match of the plug-in's texture
// search and of poftool's entry patterns.
bool WildcardMatch(const std::string& pattern, const std::string& name);
