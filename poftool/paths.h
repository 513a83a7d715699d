// Paths as poftool's own system spells them. On Windows '/', '\' and ':'
// end a folder ("C:ship.pof" is ship.pof in "C:", as Windows' shell splits
// it); elsewhere only '/' does, and '\' and ':' are characters of a name.
// The root keeps its separator ("/", "C:\"), a drive its colon ("C:").
#pragma once

#include <string>

// The folder part of a path ("" for a bare name) and the name part: what
// follows the last separator ("" when the path ends in one).
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// An output path as its folder ("." for a bare name) and its file name.
void SplitOutputPath(const std::string& path, std::string& folder, std::string& name);

// `name` inside `folder`, with the system's own separator when the folder
// does not end in one; a bare name for the folder "" or ".".
std::string JoinPath(const std::string& folder, const std::string& name);

// The name's extension in lower case, without the dot ("" for none).
std::string LowerExtension(const std::string& name);
// The name without its extension.
std::string StemOfName(const std::string& name);
