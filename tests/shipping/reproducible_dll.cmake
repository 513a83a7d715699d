# Builds pofimport.dll a second time, from a copy of the sources in another
# folder and in another build folder, and checks that it is the same file
# byte for byte as the one built: no time stamp and no build path in it.
#   cmake -DSOURCE_DIR=. -DBINARY_DIR=build/win32 -DTOOLCHAIN=... -DBUILD_TYPE=Release
#         -P reproducible_dll.cmake
cmake_minimum_required(VERSION 3.21)

foreach(var SOURCE_DIR BINARY_DIR TOOLCHAIN BUILD_TYPE)
  if(NOT ${var})
    message(FATAL_ERROR "reproducible_dll.cmake: -D${var}=... is missing")
  endif()
endforeach()

# Another path, of another length, for the sources and for the build.
set(work ${BINARY_DIR}/reproducible)
set(copy ${work}/a-copy-of-the-sources)
set(build ${work}/another-build-folder)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${copy})
file(GLOB children RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
get_filename_component(binary_real ${BINARY_DIR} REALPATH)
foreach(child ${children})
  get_filename_component(child_real ${SOURCE_DIR}/${child} REALPATH)
  string(FIND "${binary_real}/" "${child_real}/" inside)
  # Not the version control folder, nor build folders (this one among them).
  if(child STREQUAL ".git" OR child STREQUAL "build" OR inside EQUAL 0)
    continue()
  endif()
  file(COPY ${SOURCE_DIR}/${child} DESTINATION ${copy})
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${build} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
          -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DPOFIMPORT_TESTS=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the second build failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target pofimport
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second build failed:\n${out}\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${build}/pofimport.dll ${BINARY_DIR}/pofimport.dll
  RESULT_VARIABLE differ)
if(differ)
  file(READ ${build}/pofimport.dll second HEX)
  file(READ ${BINARY_DIR}/pofimport.dll first HEX)
  string(LENGTH "${first}" length)
  set(at -1)
  math(EXPR last "${length} / 2 - 1")
  foreach(i RANGE 0 ${last})
    math(EXPR hex "${i} * 2")
    string(SUBSTRING "${first}" ${hex} 2 a)
    string(SUBSTRING "${second}" ${hex} 2 b)
    if(NOT a STREQUAL b)
      set(at ${i})
      break()
    endif()
  endforeach()
  message(FATAL_ERROR "the DLL built from ${copy} differs from ${BINARY_DIR}/pofimport.dll (first at byte ${at})")
endif()
file(REMOVE_RECURSE ${work})
message(STATUS "pofimport.dll built again from ${copy}: the same, byte for byte")
