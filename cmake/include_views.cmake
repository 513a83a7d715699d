# What each group of the tree may include. Every include names its file
# from the top of the tree ("dll/pof/pof_reader.h"), and each group
# compiles against a view of the tree of its own: a folder in the build
# tree with links to the folders and files the group may see, so that an
# include of anything else fails to compile.
#   pofimport_include_view(NAME ENTRY...)   ENTRY: a folder or file, from the top of the tree
# sets POFIMPORT_VIEW_<NAME> to the view's folder.
function(pofimport_include_view name)
  set(view ${CMAKE_BINARY_DIR}/include-views/${name})
  # Made afresh at every configure, so that an entry taken out is gone.
  # The links are removed, never followed.
  file(REMOVE_RECURSE ${view})
  foreach(entry ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${entry})
      message(FATAL_ERROR "include view ${name}: ${entry} is not in the tree")
    endif()
    get_filename_component(parent ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${view}/${entry} SYMBOLIC)
  endforeach()
  set(POFIMPORT_VIEW_${name} ${view} PARENT_SCOPE)
endfunction()

# The host protocol, for both sides.
pofimport_include_view(protocol protocol)
# The stand-in system (native), for both sides.
pofimport_include_view(standin standin protocol)
# The plug-in: its own folders, the protocol and, natively, the stand-in
# system its seam calls.
pofimport_include_view(dll dll protocol standin)
# The host's side: never a header of the plug-in.
pofimport_include_view(host host protocol standin)
# poftool and the programs of tools/: the host's side, and of the plug-in
# only the rules the tools follow to the letter (the bounded reader, the
# checked sizes, file reading and the heap's limits, the wildcard match,
# the chunk and bytecode walks, the texture-name rule, the directory
# search).
set(POFIMPORT_SHARED_RULES
  dll/common/byte_reader.h dll/common/checked_size.h dll/common/file_bytes.h dll/common/memory.h
  dll/common/wildcard.h dll/pof/pof_parse.h dll/pof/bytecode_walk.h dll/texture/texture_slots.h
  dll/platform/platform.h)
pofimport_include_view(tools poftool tools host protocol standin ${POFIMPORT_SHARED_RULES})
