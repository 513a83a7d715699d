# The message catalogues against the sources: the template po/poftool.pot
# holds exactly the messages the sources mark (xgettext run afresh), and
# every po/LANGUAGE.po is clean for msgfmt --check, has no fuzzy or
# untranslated message and translates every message of the template.
#   cmake -DSOURCE_DIR=. -DWORK=folder -DXGETTEXT=... -DMSGFMT=... -DMSGCMP=...
#         "-DSOURCES=poftool/main.cpp;..." "-DARGUMENTS=--keyword=_;..."
#         [-DTEMPLATE_ONLY=ON -DSTAMP=file] -P messages_check.cmake
# The build runs it with TEMPLATE_ONLY (the template alone, then STAMP
# written), so that a message marked in the code and missing from the
# template fails the build; the test messages_template runs all of it.
# After marking a message: cmake --build --preset native --target pot,
# then translate what msgmerge added to each .po.
foreach(var SOURCE_DIR WORK XGETTEXT MSGFMT MSGCMP SOURCES ARGUMENTS)
  if(NOT ${var})
    message(FATAL_ERROR "messages_check.cmake: -D${var}=... is missing")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

execute_process(COMMAND ${XGETTEXT} ${ARGUMENTS} -o ${WORK}/sources.pot ${SOURCES}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${rc}): ${err}")
endif()
set(template ${SOURCE_DIR}/po/poftool.pot)
# msgcmp DEF REF: every message of REF is in DEF (--use-untranslated: a
# template's empty translations count).
execute_process(COMMAND ${MSGCMP} --use-untranslated ${template} ${WORK}/sources.pot
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  string(APPEND failures "messages of the sources missing from po/poftool.pot "
    "(cmake --build --preset native --target pot):\n${err}\n")
endif()
execute_process(COMMAND ${MSGCMP} --use-untranslated ${WORK}/sources.pot ${template}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  string(APPEND failures "messages of po/poftool.pot that no source has any more:\n${err}\n")
endif()

if(TEMPLATE_ONLY)
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
  file(WRITE ${STAMP} "")
  return()
endif()

file(GLOB catalogues ${SOURCE_DIR}/po/*.po)
if(NOT catalogues)
  string(APPEND failures "po/ holds no catalogue\n")
endif()
foreach(po IN LISTS catalogues)
  get_filename_component(name ${po} NAME)
  execute_process(COMMAND ${MSGFMT} --check --statistics -o ${WORK}/${name}.mo ${po}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR err MATCHES "fuzzy|untranslated" OR NOT err MATCHES "translated message")
    string(APPEND failures "po/${name}: msgfmt --check --statistics says (${rc}):\n${err}\n")
  endif()
  execute_process(COMMAND ${MSGCMP} ${po} ${template} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "po/${name} does not translate every message of po/poftool.pot:\n${err}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "po/poftool.pot holds every message of the sources; ${catalogues} translate all of them")
