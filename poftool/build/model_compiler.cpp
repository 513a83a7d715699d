#include "poftool/build/model_compiler.h"

bool CompileModel(const BuildModel&, PofFile&, std::vector<std::string>&, std::string& error) {
  error = "the model compiler is not there yet";
  return false;
}
