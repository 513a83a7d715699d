// poftool's and pofhost's messages in the user's language: one gettext
// domain, "poftool", with its template po/poftool.pot and a catalogue
// po/LANGUAGE.po per language. Every message a person reads is marked for
// xgettext (the build's `pot` target; the build and the test
// messages_template check that the template holds every message of the
// sources):
//   _("text")                        a message, translated where it is used
//   N_("text")                       marked only, for tables; Translate() it
//                                    where it is shown
//   TranslatePlural("%d model", "%d models", n)   the form for the count n
// Names from files and what the host or the tests compare byte for byte
// (the lines of data on stdout) are not messages.
// Natively the C library's gettext translates, with the catalogues in
// `locale/` beside the program (as the plug-in beside it); on Windows the
// catalogues are compiled into the program and read by mo_catalogue.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define _(text) Translate(text)
#define N_(text) text

const char* Translate(const char* original);
const char* TranslatePlural(const char* singular, const char* plural, uint64_t n);

// The languages there are catalogues for, besides English, the
// language of the sources: "ru".
const std::vector<std::string>& CatalogueLanguages();

// Chooses the language of the messages, before any is translated.
// `language`: "en", a language of CatalogueLanguages(), or "" for the
// user's own: natively as gettext finds it (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG), on Windows the user's interface language. Without a call every
// message stays English (as in the unit tests).
void UseLanguage(const std::string& language);

// The value of the first "--lang VALUE" or "--lang=VALUE" in the command
// line before a "--", or "" (the parser checks the value later; the
// language is needed before it writes its help texts).
std::string LanguageOption(int argc, const char* const* argv);
