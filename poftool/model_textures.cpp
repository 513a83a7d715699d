#include "poftool/model_textures.h"

#include "dll/pof/pof_parse.h"
#include "dll/texture/texture_slots.h"
#include "poftool/archive/name_match.h"
#include "poftool/archive/pof_file.h"

namespace {

// The plug-in's own chunk walk collects the names, so that they are the
// names it searches for: only the first kTextureSlotCapacity get a slot
// and are looked up.
class NameCollector : public PofVisitor {
 public:
  explicit NameCollector(std::vector<std::string>& names) : names_(names) {}
  bool TextureName(uint32_t, uint32_t, const char* name, PofSpan) override {
    if (names_.size() < static_cast<size_t>(kTextureSlotCapacity)) names_.push_back(name);
    return true;
  }

 private:
  std::vector<std::string>& names_;
};

}  // namespace

bool ReadModelTextureNames(const uint8_t* data, uint32_t size, std::vector<std::string>& names, std::string& error) {
  names.clear();
  NameCollector collector(names);
  error = NotAModelReason(ParsePof(data, size, collector));
  return error.empty();
}

std::vector<std::string> FilesFoundForTexture(const std::string& name, const std::vector<std::string>& files) {
  std::vector<std::string> found;
  if (!IsSearchableTextureName(name.c_str())) return found;
  const std::string pattern = name + "*.bmp";
  for (const std::string& f : files)
    if (WildcardMatch(pattern, f)) found.push_back(f);
  return found;
}
