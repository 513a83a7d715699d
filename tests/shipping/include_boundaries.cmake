# What each group of the tree includes, read from the sources themselves:
# the include views of cmake/include_views.cmake hold it at compile time,
# and this also covers the headers no build compiles on this target.
#   cmake -DSOURCE_DIR=. -DVIEW_dll_FOR=dll "-DVIEW_dll_SEES=dll|protocol|standin" ... -P include_boundaries.cmake
# Every view's FOR folders may include only what the view SEES (a folder and
# everything in it, or one file), and no include climbs out of its folder
# ("../").
cmake_minimum_required(VERSION 3.24)
if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "include_boundaries.cmake needs -DSOURCE_DIR=...")
endif()

# The views as the build passed them: VIEW_<NAME>_FOR and VIEW_<NAME>_SEES.
get_cmake_property(variables VARIABLES)
set(views "")
foreach(variable ${variables})
  if(variable MATCHES "^VIEW_(.+)_FOR$")
    list(APPEND views ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT views)
  message(FATAL_ERROR "include_boundaries.cmake: no views given (-DVIEW_<NAME>_FOR=... -DVIEW_<NAME>_SEES=...)")
endif()
# The writer of the sample models is made of the test builders and ships
# in no package.
set(also_tools/make_samples.cpp testing)

set(failures 0)
foreach(view ${views})
  string(REPLACE "|" ";" folders "${VIEW_${view}_FOR}")
  string(REPLACE "|" ";" sees "${VIEW_${view}_SEES}")
  foreach(folder ${folders})
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
         ${SOURCE_DIR}/${folder}/*.rc)
    if(NOT files)
      message(FATAL_ERROR "no sources in ${SOURCE_DIR}/${folder}")
    endif()
    foreach(file ${files})
      file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${lines})
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
        set(allowed FALSE)
        if(included STREQUAL "pofimport_version.h")
          set(allowed TRUE)  # the build's generated version header
        elseif(NOT included MATCHES "\\.\\./")
          foreach(entry ${sees} ${also_${file}})
            string(LENGTH "${entry}/" length)
            string(SUBSTRING "${included}" 0 ${length} start)
            if(included STREQUAL entry OR start STREQUAL "${entry}/")
              set(allowed TRUE)
            endif()
          endforeach()
        endif()
        if(NOT allowed)
          message(SEND_ERROR "${file} includes \"${included}\", which ${folder}/ may not include")
          math(EXPR failures "${failures} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes cross a boundary of the tree")
endif()
