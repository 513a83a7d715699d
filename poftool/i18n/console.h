// The one way poftool's and pofhost's text reaches stdout and stderr.
// Natively the bytes go out as they are (gettext gives them in the
// locale's encoding). On Windows the text is UTF-8 (names in the ANSI code
// page are recoded, text_encoding.h): to a console it goes as UTF-16 through
// WriteConsoleW, so Cyrillic shows whatever the console's code page (866,
// 1251 or 65001); to a file or pipe it goes as UTF-8, with CR LF line ends.
#pragma once

#include <string>

enum class OutputStream { kOut, kErr };

void WriteText(OutputStream stream, const std::string& text);
// WriteText with a line end.
void WriteLine(OutputStream stream, const std::string& text);
