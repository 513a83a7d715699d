# Writes the table of compiled message catalogues (poftool/i18n/catalogues.h):
#   cmake -DOUTPUT=catalogues.cpp -DEMBED=ON|OFF -DCATALOGUES=ru=ru.mo,... -P embed_catalogues.cmake
# With EMBED each catalogue's bytes are in it (Windows: one file to ship);
# without, only the languages (natively gettext reads the .mo files).
string(REPLACE "," ";" catalogues "${CATALOGUES}")
set(arrays "")
set(rows "")
set(count 0)
foreach(entry IN LISTS catalogues)
  if(NOT entry MATCHES "^([a-zA-Z_]+)=(.+)$")
    message(FATAL_ERROR "embed_catalogues.cmake: not LANGUAGE=FILE: ${entry}")
  endif()
  set(language ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  if(EMBED)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Lines of some length, for a compiler's sake.
    string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
    string(APPEND arrays "const uint8_t k_${language}[${size}] = {\n  ${bytes}\n};\n")
    string(APPEND rows "    {\"${language}\", k_${language}, sizeof k_${language}},\n")
  else()
    string(APPEND rows "    {\"${language}\", nullptr, 0},\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  string(APPEND rows "    {\"\", nullptr, 0},\n")
endif()
set(text "// Made by cmake/embed_catalogues.cmake from the catalogues of po/.
#include \"poftool/i18n/catalogues.h\"

namespace {
${arrays}}  // namespace

const EmbeddedCatalogue kEmbeddedCatalogues[] = {
${rows}};
const size_t kEmbeddedCatalogueCount = ${count};
")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
