# Checks the built pofimport.dll from the outside, as a host's loader sees it:
#   cmake -DDLL=pofimport.dll -DOBJDUMP=i686-w64-mingw32-objdump
#         -DWINDRES=i686-w64-mingw32-windres -DIMPORTS=dll_imports.txt
#         -DMAP=pofimport.map -DVERSION=1.2.3 -P dll_check.cmake
# - a PE32 image for i386 that asks for no later system than Windows XP;
# - exactly the six entries, by plain names, at their fixed ordinals;
# - imports from Windows system DLLs only (no runtime DLLs of the compiler),
#   and exactly the functions of the checked list IMPORTS, DLL by DLL;
# - nothing of the host's side nor of the tests linked in (from the link map MAP);
# - the Results dialog, identifier 101, in Russian, with every attribute;
# - the version information, with VERSION.

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

foreach(var DLL OBJDUMP WINDRES IMPORTS MAP VERSION)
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

# ---- Loadable on Windows XP (5.1) ----
# The loader of XP refuses an image that asks for a later system.
foreach(field OSystem Subsystem)
  if(private MATCHES "Major${field}Version[ \t]+([0-9]+)\n[^\n]*Minor${field}Version[ \t]+([0-9]+)")
    math(EXPR asked "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
    if(asked GREATER 501)
      fail("the image asks for ${field} version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}; Windows XP is 5.1")
    endif()
  else()
    fail("no ${field} version in the image header")
  endif()
endforeach()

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
set(imported "")
set(dll "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    string(TOLOWER "${dll}" lower)
    list(APPEND imports ${lower})
    list(FIND allowed ${lower} found)
    if(found LESS 0)
      fail("imports ${dll}, which is not one of the allowed system DLLs (${allowed})")
    endif()
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([A-Za-z_][A-Za-z0-9_@]*)")
    list(APPEND imported "${dll} ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[^\t ]")
    set(dll "")
  endif()
endforeach()
foreach(needed kernel32.dll user32.dll)
  list(FIND imports ${needed} found)
  if(found LESS 0)
    fail("does not import ${needed}; the import table was not read (${imports})")
  endif()
endforeach()

# Every imported function against the checked list, both ways.
file(STRINGS "${IMPORTS}" listed REGEX "^[A-Za-z]")
set(expected_imports "")
foreach(entry IN LISTS listed)
  string(REGEX MATCH "^([^ ]+) +([^ ]+)" pair "${entry}")
  list(APPEND expected_imports "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()
foreach(entry IN LISTS imported)
  list(FIND expected_imports "${entry}" found)
  if(found LESS 0)
    fail("imports ${entry}, which tests/shipping/dll_imports.txt does not list: check that Windows XP SP3 has it, then add it there with who calls it")
  endif()
endforeach()
foreach(entry IN LISTS expected_imports)
  list(FIND imported "${entry}" found)
  if(found LESS 0)
    fail("tests/shipping/dll_imports.txt lists ${entry}, which the DLL no longer imports: take it out of the list")
  endif()
endforeach()

# ---- Nothing of the host's side ----
# The host's OS services and session (host/), the native stand-in system
# (standin/) and the tools' and tests' helpers are never linked in.
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "no link map at ${MAP}")
endif()
file(READ "${MAP}" map)
foreach(object host_platform host_session standin_system invariants pof_builder test_support session_probes ballast
               libpofimport_host libpofimport_testing)
  if(map MATCHES "${object}")
    fail("the link map names ${object}: host-side or test code is linked into the DLL")
  endif()
endforeach()
foreach(symbol CreateMessageWindow DestroyMessageWindow BeginMessageBoxCapture CapturedMessageBox
               EndMessageBoxCapture LoadPluginLibrary FindPluginFunction UnloadPluginLibrary SetCurrentDir
               ProgramFilePath RunHostImport LoadPlugin)
  if(map MATCHES "[^A-Za-z]${symbol}\\(")
    fail("the link map holds the host-side function ${symbol}")
  endif()
endforeach()
file(STRINGS "${DLL}" window_class REGEX "PofimportMessageWindow")
if(window_class)
  fail("the DLL holds the host's message window class name")
endif()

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
# FILEVERSION and PRODUCTVERSION as windres writes them: 1, 2, 3, 0.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" numbers "${VERSION}")
if(NOT numbers)
  message(FATAL_ERROR "VERSION=${VERSION} is not MAJOR.MINOR.PATCH")
endif()
set(VERSION_NUMBERS "${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, 0")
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
set(expected_version "LANGUAGE 9, 1
1 VERSIONINFO
FILEVERSION ${VERSION_NUMBERS}
PRODUCTVERSION ${VERSION_NUMBERS}
FILEFLAGSMASK 0x3f
FILEOS 0x40004
FILETYPE 0x2
BEGIN
BLOCK \"StringFileInfo\"
BEGIN
BLOCK \"040904B0\"
BEGIN
VALUE \"FileDescription\", \"Descent polygon object (.pof) import plug-in\"
VALUE \"FileVersion\", \"${VERSION}\"
VALUE \"InternalName\", \"pofimport\"
VALUE \"LegalCopyright\", \"Free software under the MIT License; see LICENSE.txt\"
VALUE \"OriginalFilename\", \"pofimport.dll\"
VALUE \"ProductName\", \"pofimport\"
VALUE \"ProductVersion\", \"${VERSION}\"
END
END
BLOCK \"VarFileInfo\"
BEGIN
VALUE \"Translation\", 0x409, 1200
END
END")
if(NOT rc_text STREQUAL "${expected_rc}\n${expected_version}")
  fail("the resources are\n${rc_text}\nexpected exactly\n${expected_rc}\n${expected_version}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${DLL}: ${failures} check(s) failed")
endif()
list(LENGTH imported import_count)
message(STATUS "${DLL}: PE32 i386, six exports at ordinals 1-6, ${import_count} checked imports from ${imports}, no host-side code, Results dialog 101 in Russian, version ${VERSION}")
