# Checks that a program holds none of the named functions, by its symbol
# table as nm lists it:
#   cmake -DNM=nm -DPROGRAM=pofhost -DFORBIDDEN="RunImport;LoadPofFile"
#         -DPRESENT=RunHostImport [-DSHIPPED=pofhost.exe -DOBJCOPY=objcopy]
#         -P linked_code_check.cmake
# - PRESENT names a function the program must hold, so that a symbol table
#   nm could not read (or one stripped) fails instead of passing empty;
# - a program that ships without a symbol table (SHIPPED) is checked through
#   PROGRAM, the same link with its symbols kept: their code and data must
#   be the same, byte for byte, so that what holds for one holds for both.

foreach(var NM PROGRAM FORBIDDEN PRESENT)
  if(NOT ${var})
    message(FATAL_ERROR "linked_code_check.cmake: -D${var}=... is missing")
  endif()
endforeach()

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${PROGRAM} failed (${rc}): ${errors}")
endif()
# Names after their address and kind, C++ ones demangled: "00401000 T
# Name(int)"; C ones plain or with their stdcall suffix ("Name@4").
set(end "(\\(|@|\n|$)")
if(NOT symbols MATCHES " ${PRESENT}${end}")
  fail("${PROGRAM}: nm lists no ${PRESENT}, which it must hold: no symbols to check")
endif()
foreach(name ${FORBIDDEN})
  string(REGEX MATCHALL "[^\n]* _?${name}${end}[^\n]*" found "${symbols}")
  if(found)
    string(REPLACE ";" "\n  " found "${found}")
    fail("${PROGRAM} holds ${name}:\n  ${found}")
  endif()
endforeach()

if(SHIPPED)
  if(NOT OBJCOPY)
    message(FATAL_ERROR "linked_code_check.cmake: -DOBJCOPY=... is missing")
  endif()
  foreach(section .text .rdata .data .idata)
    foreach(program SHIPPED PROGRAM)
      execute_process(COMMAND ${OBJCOPY} -O binary -j ${section} ${${program}} ${PROGRAM}${section}.bin
                      ERROR_VARIABLE errors RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${OBJCOPY} -j ${section} ${${program}} failed (${rc}): ${errors}")
      endif()
      file(SHA256 ${PROGRAM}${section}.bin ${program}_hash)
      file(REMOVE ${PROGRAM}${section}.bin)
    endforeach()
    if(NOT SHIPPED_hash STREQUAL PROGRAM_hash)
      fail("${section} of ${PROGRAM} is not that of ${SHIPPED}: the check says nothing of ${SHIPPED}")
    endif()
  endforeach()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
message(STATUS "${PROGRAM}: none of ${FORBIDDEN}")
