# What each group of the tree includes of the others, read from the
# sources themselves (the include views of the build hold it at compile
# time; this also covers the headers no build compiles on this target):
#   cmake -DSOURCE_DIR=. "-DSHARED_RULES=dll/common/byte_reader.h;..." -P include_boundaries.cmake
# - the plug-in (dll/) includes only its own files, the protocol and the
#   stand-in system;
# - the host's side (host/, standin/, protocol/) includes nothing of the
#   plug-in;
# - poftool and the programs of tools/ include of the plug-in only the rules
#   they share with it (SHARED_RULES);
# - nothing that ships includes test code (testing/, tests/);
# - no include climbs out of its folder ("../").
cmake_minimum_required(VERSION 3.24)
foreach(var SOURCE_DIR SHARED_RULES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "include_boundaries.cmake needs -D${var}=...")
  endif()
endforeach()

# Group, then the folders of the tree its files may include from; "rules"
# stands for the files of SHARED_RULES.
set(groups dll host standin protocol poftool tools)
set(may_dll dll protocol standin)
set(may_host host protocol standin)
set(may_standin standin protocol)
set(may_protocol protocol)
set(may_poftool poftool tools host protocol standin rules)
set(may_tools poftool tools host protocol standin rules)
# The writer of the sample models is made of the test builders and ships
# in no package.
set(may_tools/make_samples.cpp testing)

set(failures 0)
foreach(group ${groups})
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${group}/*.h ${SOURCE_DIR}/${group}/*.cpp
       ${SOURCE_DIR}/${group}/*.rc)
  if(NOT files)
    message(FATAL_ERROR "no sources in ${SOURCE_DIR}/${group}")
  endif()
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
      set(allowed FALSE)
      if(included MATCHES "^pofimport_version\\.h$")
        set(allowed TRUE)  # the build's generated version header
      elseif(included MATCHES "\\.\\./" OR NOT included MATCHES "/")
        set(allowed FALSE)
      else()
        string(REGEX MATCH "^[^/]+" top "${included}")
        foreach(may ${may_${group}} ${may_${file}})
          if(may STREQUAL "rules")
            if(included IN_LIST SHARED_RULES)
              set(allowed TRUE)
            endif()
          elseif(may STREQUAL top)
            set(allowed TRUE)
          endif()
        endforeach()
      endif()
      if(NOT allowed)
        message(SEND_ERROR "${file} includes \"${included}\", which ${group}/ may not include")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes cross a boundary of the tree")
endif()
