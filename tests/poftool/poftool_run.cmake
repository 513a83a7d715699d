# What the scripts that run poftool share (include() it after setting
# POFTOOL, WORK, and EMULATOR under wine):
#   poftool(EXPECTED_EXIT_CODE ARGS...)  runs poftool in WORK; out, err land
#                                        in the caller's scope, a wrong exit
#                                        code in `failures`
#   expect(WHAT VALUE REGEX)             adds to `failures` unless VALUE matches
#   expect_folder(FOLDER NAMES...)       adds to `failures` unless FOLDER (in WORK)
#                                        holds exactly NAMES (temporary files too
#                                        would show)
#   fresh_work_folder(WRITER)            WORK emptied, then filled by the fixture
#                                        writer WRITER (run there with ".")
set(failures "")

function(fresh_work_folder writer)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND ${EMULATOR} ${writer} . WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    get_filename_component(name ${writer} NAME_WE)
    message(FATAL_ERROR "${name} failed (${rc})")
  endif()
endfunction()

function(poftool expected)
  execute_process(COMMAND ${EMULATOR} ${POFTOOL} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  # Under wine, lines end in CR LF.
  string(REPLACE "\r" "" o "${o}")
  string(REPLACE "\r" "" e "${e}")
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
  if(NOT r STREQUAL expected)
    set(failures "${failures}poftool ${ARGN}: exit code ${r}, expected ${expected}\n  stdout: ${o}\n  stderr: ${e}\n"
      PARENT_SCOPE)
  endif()
endfunction()

function(expect what value regex)
  if(NOT value MATCHES "${regex}")
    set(failures "${failures}${what}: \"${value}\" does not match \"${regex}\"\n" PARENT_SCOPE)
  endif()
endfunction()

function(expect_folder folder)
  file(GLOB found RELATIVE ${WORK}/${folder} ${WORK}/${folder}/*)
  list(SORT found)
  set(wanted ${ARGN})
  list(SORT wanted)
  if(NOT "${found}" STREQUAL "${wanted}")
    set(failures "${failures}${folder} holds \"${found}\", expected \"${wanted}\"\n" PARENT_SCOPE)
  endif()
endfunction()
