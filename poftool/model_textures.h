// The texture names of a model, as the plug-in looks them up: the names of
// every TXTR chunk in the order the plug-in's reader meets them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False, with `error`, for a file that is no model of a version the
// plug-in reads (6 to 8). Safe for any input.
bool ReadModelTextureNames(const uint8_t* data, uint32_t size, std::vector<std::string>& names, std::string& error);

// Whether the plug-in can search for files of this name at all: names of
// more than 94 characters or with a folder separator or drive colon are
// never searched (the plug-in uses its placeholder for them).
bool IsSearchableTextureName(const std::string& name);

// The file names the plug-in's search "NAME*.bmp" reports for `name` among
// `files`.
std::vector<std::string> FilesFoundForTexture(const std::string& name, const std::vector<std::string>& files);
