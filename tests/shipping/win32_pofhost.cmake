# Runs the stand-in host on one sample model, from the samples' folder so
# that their textures are found, and checks what it prints and its exit code:
#   cmake -DPOFHOST=pofhost.exe [-DEMULATOR=wine-run] -DSAMPLES=examples
#         -DMODEL=cube.pof -P win32_pofhost.cmake
# broken.pof must fail with the reader's line in a message box; every other
# sample must deliver the seven lists in their fixed order.

foreach(var POFHOST SAMPLES MODEL)
  if(NOT ${var})
    message(FATAL_ERROR "win32_pofhost.cmake: -D${var}=... is missing")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${POFHOST} ${MODEL}
  WORKING_DIRECTORY ${SAMPLES}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "pofhost ${MODEL} (exit code ${rc}):\n${out}")

set(failures "")
if(MODEL STREQUAL "broken.pof")
  if(NOT rc EQUAL 1)
    string(APPEND failures "exit code ${rc}, expected 1\n")
  endif()
  if(NOT out MATCHES "\nmessage box: \"FILED\\. Invalida file version \\(9\\)\"\nresult: 0\n")
    string(APPEND failures "no failure box with the reader's line, or a result other than 0\n")
  endif()
  if(out MATCHES "\n  message [0-9]+")
    string(APPEND failures "a failed load delivered lists\n")
  endif()
else()
  if(NOT rc EQUAL 0)
    string(APPEND failures "exit code ${rc}, expected 0\n")
  endif()
  set(order "")
  foreach(m 1228 1246 1226 1240 1244 1250 1248)
    # Each delivery's line, then what pofhost tells of its records.
    string(APPEND order "  message ${m} \\(WM_USER \\+ [0-9]+\\) [a-z 0-9]+: [0-9]+ records\n(    [^\n]*\n)*")
  endforeach()
  if(NOT out MATCHES "\n${order}result: 1\n")
    string(APPEND failures "the seven deliveries are not all there in their order, or the result is not 1\n")
  endif()
  if(out MATCHES "message box:")
    string(APPEND failures "a message box was shown\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "pofhost ${MODEL}:\n${failures}stderr:\n${err}")
endif()
