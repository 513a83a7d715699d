#include "poftool/build/engine_rules.h"

std::string CheckEngineLimits(const PofFile& model) {
  if (model.submodels.size() > kPofMaxSubmodels)
    return std::to_string(model.submodels.size()) + " submodels, the games allow " + std::to_string(kPofMaxSubmodels);
  return "";
}
