# Checks the built pofimport.dll from the outside, as a host's loader sees it:
#   cmake -DDLL=pofimport.dll -DOBJDUMP=i686-w64-mingw32-objdump
#         -DWINDRES=i686-w64-mingw32-windres -P dll_check.cmake
# - a PE32 image for i386;
# - exactly the six entries, by plain names, at their fixed ordinals;
# - imports from Windows system DLLs only (no runtime DLLs of the compiler);
# - the Results dialog, identifier 101, in Russian, with every attribute.

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

foreach(var DLL OBJDUMP WINDRES)
  if(NOT ${var})
    message(FATAL_ERROR "dll_check.cmake: -D${var}=... is missing")
  endif()
endforeach()
if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "no DLL at ${DLL}")
endif()

execute_process(COMMAND ${OBJDUMP} -f ${DLL} OUTPUT_VARIABLE header RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -f failed: ${rc}")
endif()
if(NOT header MATCHES "file format pei-i386" OR NOT header MATCHES "architecture: i386,")
  fail("not a PE32 image for i386:\n${header}")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE private RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed: ${rc}")
endif()
string(REPLACE "\n" ";" lines "${private}")

# ---- Exports ----
set(base "")
set(inNames FALSE)
set(exports "")
foreach(line IN LISTS lines)
  if(line MATCHES "Export Address Table -- Ordinal Base ([0-9]+)")
    set(base ${CMAKE_MATCH_1})
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(inNames TRUE)
  elseif(inNames)
    if(line MATCHES "^[ \t]*\\[ *([0-9]+)\\] (.+)$")
      math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
      list(APPEND exports "${CMAKE_MATCH_2}=${ordinal}")
    else()
      set(inNames FALSE)
    endif()
  endif()
endforeach()
if(base STREQUAL "")
  fail("no export table found")
endif()
list(SORT exports)
set(expected "ExecFunction=4;GetInfo=5;GetType=1;InitWindow=3;ReturnData=6;ReturnLabel=2")
if(NOT exports STREQUAL expected)
  fail("exports (name=ordinal) are\n  ${exports}\nexpected\n  ${expected}")
endif()

# ---- Imports ----
# Windows' own DLLs that the plug-in may use; msvcrt is the C runtime that
# every Windows has, and mingw-w64's static runtime calls into it.
set(allowed kernel32.dll user32.dll shlwapi.dll msvcrt.dll)
set(imports "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" name)
    string(TOLOWER "${name}" lower)
    list(APPEND imports ${lower})
    list(FIND allowed ${lower} found)
    if(found LESS 0)
      fail("imports ${name}, which is not one of the allowed system DLLs (${allowed})")
    endif()
  endif()
endforeach()
foreach(needed kernel32.dll user32.dll)
  list(FIND imports ${needed} found)
  if(found LESS 0)
    fail("does not import ${needed}; the import table was not read (${imports})")
  endif()
endforeach()

# ---- The dialog resource, read back from the image ----
execute_process(COMMAND ${WINDRES} -i ${DLL} -O rc OUTPUT_VARIABLE rc_text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("${WINDRES} could not read the resources back: ${rc}")
endif()
# One line per statement, blanks folded, comments dropped.
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" rc_text "${rc_text}")
string(REGEX REPLACE "[ \t]+" " " rc_text "${rc_text}")
string(REGEX REPLACE "\n " "\n" rc_text "${rc_text}")
string(REGEX REPLACE "\n+" "\n" rc_text "${rc_text}")
string(STRIP "${rc_text}" rc_text)
# Styles in numbers:
#   dialog 0x80C808C0 = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT
#   button 0x50010001 = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
#   edit   0x50A11044 = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP
#                       | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE
set(expected_rc "LANGUAGE 25, 1
101 DIALOG 0, 0, 236, 218
STYLE 0x80c808c0
CAPTION \"Results\"
FONT 8, \"MS Sans Serif\"
BEGIN
DEFPUSHBUTTON \"OK\", 1, 178, 7, 50, 14, 0x50010001
EDITTEXT 1000, 7, 7, 168, 204, 0x50a11044
END")
if(NOT rc_text STREQUAL expected_rc)
  fail("the resources are\n${rc_text}\nexpected exactly\n${expected_rc}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${DLL}: ${failures} check(s) failed")
endif()
message(STATUS "${DLL}: PE32 i386, six exports at ordinals 1-6, system imports only (${imports}), Results dialog 101 in Russian")
