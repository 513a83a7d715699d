// The texture names of a model, as the plug-in looks them up: the names of
// every TXTR chunk in the order the plug-in's reader meets them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False, with `error`, for a file that is no model of a version the
// plug-in reads (6 to 8). Safe for any input.
bool ReadModelTextureNames(const uint8_t* data, uint32_t size, std::vector<std::string>& names, std::string& error);

// The file names the plug-in's search "NAME*.bmp" reports for `name` among
// `files`: none for a name it never searches (IsSearchableTextureName of
// dll/texture/texture_slots.h).
std::vector<std::string> FilesFoundForTexture(const std::string& name, const std::vector<std::string>& files);
