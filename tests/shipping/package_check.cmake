# Makes the release package with CPack and checks what a Windows user
# unpacks: exactly the plug-in, the two programs, the licence and the
# install text, in one folder named after the release; the plug-in as built;
# the texts with Windows line ends.
#   cmake -DBINARY_DIR=build/win32 -DVERSION=1.2.3 -P package_check.cmake
foreach(var BINARY_DIR VERSION)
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
set(expected ${name}/INSTALL.txt ${name}/LICENSE.txt ${name}/pofhost.exe ${name}/pofimport.dll ${name}/poftool.exe)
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
file(REMOVE_RECURSE ${unpacked})
message(STATUS "${zip}: ${entries}")
