#include "poftool/model_output.h"

#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "poftool/paths.h"

bool WriteOutputFiles(const OutputFolder& folder, const std::vector<NamedBytes>& files, std::string& failedPath,
                      std::string& error) {
  // Every name is checked before anything is staged.
  for (const NamedBytes& f : files) {
    std::string why;
    failedPath = JoinPath(folder.path, f.name);
    if (!IsPlainFileName(f.name, why)) {
      error = Format(_("refused as a file name: it %s"), why);
      return false;
    }
  }
  OutputRun run;
  if (!BeginOutputRun(folder.path, folder.force, run, error)) {
    failedPath = folder.path;
    return false;
  }
  for (const NamedBytes& f : files) {
    if (!StageOutputFile(run, "", f.name, f.bytes.data(), f.bytes.size(), error)) {
      failedPath = OutputPath(run, "", f.name);
      return false;
    }
  }
  return FinishOutputRun(run, failedPath, error);
}
