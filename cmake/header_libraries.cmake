# Header-only libraries from Debian's packages (CLI11, tinygltf, nlohmann's
# JSON, the stb headers), for both targets. Natively they are where the
# compiler looks anyway. The Windows cross compiler must not search
# /usr/include, whose C library headers are Linux's: the headers a library
# needs are mirrored into the build tree and only that folder is searched.
#   pofimport_header_library(TARGET PATH...)   PATH: a file or folder under /usr/include
function(pofimport_header_library target)
  add_library(${target} INTERFACE)
  set(missing "")
  foreach(path ${ARGN})
    if(NOT EXISTS /usr/include/${path})
      list(APPEND missing /usr/include/${path})
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${target}: ${missing} not found; scripts/setup.sh installs it")
  endif()
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(mirror ${CMAKE_BINARY_DIR}/header-libraries/${target})
    foreach(path ${ARGN})
      get_filename_component(parent ${path} DIRECTORY)
      file(COPY /usr/include/${path} DESTINATION ${mirror}/${parent})
    endforeach()
    target_include_directories(${target} SYSTEM INTERFACE ${mirror})
  endif()
endfunction()
