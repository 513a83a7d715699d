# The models Blender makes (tests/judges/blender_models.py), built by the
# Windows poftool.exe and imported by the Windows pofhost.exe through the
# plug-in DLL, both under the emulator:
#   cmake -DBLENDER=blender -DSCRIPT=blender_models.py -DPOFTOOL=poftool.exe
#         -DPOFHOST=pofhost.exe [-DEMULATOR=wine-run] -DWORK=DIR -P win32_build_models.cmake
# Each file must build (exit code 0, one "wrote" line) and import with the
# seven deliveries and the result 1, no message box.

foreach(var BLENDER SCRIPT POFTOOL POFHOST WORK)
  if(NOT ${var})
    message(FATAL_ERROR "win32_build_models.cmake: -D${var}=... is missing")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BLENDER} -b --factory-startup --python-exit-code 1 --python ${SCRIPT} -- ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Blender cannot make the models (exit code ${rc}):\n${out}\n${err}")
endif()

set(failures "")
foreach(model robot.glb ring.glb ring.obj)
  string(REPLACE "." "-" stem ${model})
  execute_process(COMMAND ${EMULATOR} ${POFTOOL} build ${model} -o ${stem}.pof
    WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  message(STATUS "poftool build ${model} (exit code ${rc}):\n${out}${err}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^wrote ${stem}\\.pof\r?\n$")
    string(APPEND failures "${model}: not built (exit code ${rc}): ${out}${err}\n")
    continue()
  endif()
  execute_process(COMMAND ${EMULATOR} ${POFHOST} ${stem}.pof
    WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  message(STATUS "pofhost ${stem}.pof (exit code ${rc}):\n${out}")
  set(order "")
  foreach(m 1228 1246 1226 1240 1244 1250 1248)
    string(APPEND order "  message ${m} \\(WM_USER \\+ [0-9]+\\) [a-z 0-9]+: [0-9]+ records\r?\n(    [^\n]*\n)*")
  endforeach()
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\n${order}result: 1\r?\n" OR out MATCHES "message box:")
    string(APPEND failures "${stem}.pof: not imported with the seven deliveries and result 1 (exit code ${rc})\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
