# Makes the release package with CPack and checks what a Windows user
# unpacks: exactly the plug-in, the two programs, the licence and the
# install text in English and Russian, in one folder named after the
# release; the plug-in as built; the texts with Windows line ends; the
# Russian one UTF-16LE with its byte order mark, which decodes cleanly (no
# unpaired surrogate, nothing after a cut) and gives the same commands as
# the English one.
#   cmake -DBINARY_DIR=build/win32 -DVERSION=1.2.3 -DICONV=iconv -P package_check.cmake
# The listing keeps no empty entry.
cmake_policy(SET CMP0007 NEW)
foreach(var BINARY_DIR VERSION ICONV)
  if(NOT ${var})
    message(FATAL_ERROR "package_check.cmake: -D${var}=... is missing")
  endif()
endforeach()

set(name pofimport-${VERSION}-win32)
set(zip ${BINARY_DIR}/${name}.zip)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack did not make ${zip} (${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "^$")
list(SORT entries)
set(expected ${name}/INSTALL-ru.txt ${name}/INSTALL.txt ${name}/LICENSE.txt ${name}/pofhost.exe ${name}/pofimport.dll ${name}/poftool.exe)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${entries}\nexpected\n  ${expected}")
endif()

set(unpacked ${BINARY_DIR}/package-check)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${unpacked}/${name}/pofimport.dll ${BINARY_DIR}/pofimport.dll
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the packaged pofimport.dll is not the one built")
endif()
foreach(text INSTALL.txt LICENSE.txt)
  file(READ ${unpacked}/${name}/${text} content HEX)
  # Every line feed (0a) follows a carriage return (0d).
  string(REGEX MATCHALL "(..)" bytes "${content}")
  set(previous "")
  foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
      message(FATAL_ERROR "${text} has a line feed without a carriage return")
    endif()
    set(previous ${byte})
  endforeach()
endforeach()
file(STRINGS ${unpacked}/${name}/INSTALL.txt title LIMIT_COUNT 1)
if(NOT title MATCHES "^pofimport ${VERSION} for Windows")
  message(FATAL_ERROR "INSTALL.txt does not start with the release: ${title}")
endif()

set(russian ${unpacked}/${name}/INSTALL-ru.txt)
file(READ ${russian} content HEX)
string(LENGTH "${content}" digits)
math(EXPR odd "${digits} % 4")
if(NOT content MATCHES "^fffe" OR NOT odd EQUAL 0)
  message(FATAL_ERROR "INSTALL-ru.txt is not UTF-16LE with a byte order mark")
endif()
# Each CR LF as two code units, and no LF alone.
string(REGEX MATCHALL "(....)" units "${content}")
set(previous "")
foreach(unit IN LISTS units)
  if(unit STREQUAL "0a00" AND NOT previous STREQUAL "0d00")
    message(FATAL_ERROR "INSTALL-ru.txt has a line feed without a carriage return")
  endif()
  set(previous ${unit})
endforeach()
# iconv refuses what does not decode (an unpaired surrogate, a cut unit).
# The text comes back with its line ends as LF alone (checked above).
execute_process(COMMAND ${ICONV} -f UTF-16LE -t UTF-8 INPUT_FILE ${russian} OUTPUT_VARIABLE text
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "INSTALL-ru.txt does not decode as UTF-16LE: ${err}")
endif()
string(ASCII 239 187 191 mark)
if(NOT text MATCHES "^${mark}pofimport ${VERSION} для Windows\n")
  message(FATAL_ERROR "INSTALL-ru.txt does not start with the release in Russian")
endif()
if(NOT text MATCHES "Установка модуля")
  message(FATAL_ERROR "INSTALL-ru.txt holds no Russian text")
endif()
# The same commands to type as in the English text.
file(STRINGS ${unpacked}/${name}/INSTALL.txt commands REGEX "^  (cd |C:)")
if(NOT commands)
  message(FATAL_ERROR "INSTALL.txt shows no command")
endif()
foreach(command IN LISTS commands)
  string(FIND "${text}" "${command}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "INSTALL-ru.txt lacks the command of INSTALL.txt: ${command}")
  endif()
endforeach()
file(REMOVE_RECURSE ${unpacked})
message(STATUS "${zip}: ${entries}")
