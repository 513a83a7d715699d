#include "poftool/report.h"

#include "poftool/i18n/console.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

std::string Shown(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

// The program's name and the file are no message: the frame stays as it is
// in every language. The file and the text are each recoded on their own
// (a name in the ANSI code page beside a translated message, on Windows).
void ReportError(const std::string& file, const std::string& what) {
  if (file.empty())
    WriteLine(OutputStream::kErr, Format("poftool: %s", what));
  else
    WriteLine(OutputStream::kErr, Format("poftool: %s: %s", file, what));
}

void ReportWarning(const std::string& file, const std::string& what) {
  ReportError(file, Format(_("warning: %s"), what));
}
