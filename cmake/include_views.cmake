# What each group of the tree may include. Every include names its file
# from the top of the tree ("dll/pof/pof_reader.h"), and each group
# compiles against a view of the tree of its own: a folder in the build
# tree with links to the folders and files the group may see, so that an
# include of anything else fails to compile.
#   pofimport_include_view(NAME FOR FOLDER... SEES ENTRY...)
# FOLDER: a folder of the tree whose code compiles against the view; ENTRY:
# a folder or file, from the top of the tree. Sets POFIMPORT_VIEW_<NAME> to
# the view's folder, and adds -DVIEW_<NAME>_FOR=... -DVIEW_<NAME>_SEES=...
# to POFIMPORT_VIEW_ARGUMENTS, from which the test include_boundaries reads
# the same rules in the sources themselves.
function(pofimport_include_view name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOR;SEES")
  set(view ${CMAKE_BINARY_DIR}/include-views/${name})
  # Made afresh at every configure, so that an entry taken out is gone.
  # The links are removed, never followed.
  file(REMOVE_RECURSE ${view})
  foreach(entry ${arg_SEES})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${entry})
      message(FATAL_ERROR "include view ${name}: ${entry} is not in the tree")
    endif()
    get_filename_component(parent ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${view}/${entry} SYMBOLIC)
  endforeach()
  set(POFIMPORT_VIEW_${name} ${view} PARENT_SCOPE)
  string(REPLACE ";" "|" for "${arg_FOR}")
  string(REPLACE ";" "|" sees "${arg_SEES}")
  set(POFIMPORT_VIEW_ARGUMENTS ${POFIMPORT_VIEW_ARGUMENTS} -DVIEW_${name}_FOR=${for} -DVIEW_${name}_SEES=${sees}
      PARENT_SCOPE)
endfunction()

set(POFIMPORT_VIEW_ARGUMENTS "")
# The host protocol, for both sides.
pofimport_include_view(protocol FOR protocol SEES protocol)
# The stand-in system (native), for both sides.
pofimport_include_view(standin FOR standin SEES standin protocol)
# The plug-in: its own folders, the protocol and, natively, the stand-in
# system its seam calls.
pofimport_include_view(dll FOR dll SEES dll protocol standin)
# The host's side: never a header of the plug-in.
pofimport_include_view(host FOR host SEES host protocol standin)
# poftool and the programs of tools/: the host's side, and of the plug-in
# only the rules the tools follow to the letter (the bounded reader, the
# checked sizes, the limit of file reading, the wildcard match,
# the chunk and bytecode walks, the texture-name rule, the directory
# search).
set(shared_rules
  dll/common/byte_reader.h dll/common/checked_size.h dll/common/file_bytes.h
  dll/common/wildcard.h dll/pof/pof_parse.h dll/pof/bytecode_walk.h dll/texture/texture_slots.h
  dll/texture/texture_name_rule.inc
  dll/platform/platform.h)
pofimport_include_view(tools FOR poftool tools SEES poftool tools host protocol standin ${shared_rules})
