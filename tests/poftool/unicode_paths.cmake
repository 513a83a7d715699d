# poftool and pofhost on folders and files of any Unicode name: archives
# in a Cyrillic folder under Cyrillic names, a model folder prepared inside
# a folder that no code page of the system spells (Chinese and Greek), the
# model renamed in Cyrillic and converted from there, and pofhost importing
# it by its name in its folder (every texture found, the missing one told
# as a placeholder), by its path from elsewhere (all of them placeholders),
# and with an unreadable texture file. Under wine the programs run with
# LOCALE (C.UTF-8: ANSI code page 1252, which spells no Cyrillic name;
# ru_RU.UTF-8: 1251, which spells them); natively paths are bytes.
#   cmake -DPOFTOOL=poftool -DPOFHOST=pofhost -DFIXTURES=archive_fixtures -DWORK=folder
#         [-DEMULATOR=wine-run -DLOCALE=C.UTF-8] -P unicode_paths.cmake

foreach(var POFTOOL POFHOST FIXTURES WORK)
  if(NOT ${var})
    message(FATAL_ERROR "unicode_paths.cmake: -D${var}=... is missing")
  endif()
endforeach()
if(EMULATOR AND LOCALE)
  set(EMULATOR ${EMULATOR} --locale ${LOCALE})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/poftool_run.cmake)
# Its lines are compared in English, whatever language the system has.
set(POFTOOL ${POFTOOL} --lang en)
fresh_work_folder(${FIXTURES})

# The separator the program writes between folder and file.
if(EMULATOR)
  set(sep "\\\\")
else()
  set(sep "/")
endif()

set(documents "Мои документы")
set(faraway "模型 Ω")
file(MAKE_DIRECTORY "${WORK}/${documents}")
file(RENAME ${WORK}/game.hog "${WORK}/${documents}/игра.hog")
file(RENAME ${WORK}/game.pig "${WORK}/${documents}/игра.pig")

poftool(0 list "${documents}/игра.hog")
expect("list игра.hog" "${out}" "robot\\.pof")

poftool(0 prepare robot --hog "${documents}/игра.hog" --pig "${documents}/игра.pig" -o "${faraway}/робот")
expect("prepare stdout" "${out}" "^${faraway}/робот${sep}robot\\.pof\n${faraway}/робот${sep}door\\.bmp\n")
expect_folder("${faraway}/робот" "robot.pof" "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
file(RENAME "${WORK}/${faraway}/робот/robot.pof" "${WORK}/${faraway}/робот/робот.pof")

# Converted from its own folder: every texture the folder holds found.
poftool(0 convert "${faraway}/робот/робот.pof" -o "${documents}/робот.glb")
expect("convert stdout" "${out}" "^wrote ${documents}${sep}робот\\.glb\n$")
expect("convert stderr" "${err}"
  "^poftool: ${faraway}/робот/робот\\.pof: warning: no image file for texture \"gone\"; the host got a white placeholder\n$")
# With the textures from another folder, the model by its whole path.
poftool(0 render "${faraway}/робот/робот.pof" -o "${faraway}/робот.png" --size 32 --textures "${faraway}/робот")
expect_folder("${faraway}" "робот" "робот.png")

function(pofhost folder)
  execute_process(COMMAND ${EMULATOR} ${POFHOST} ${ARGN} WORKING_DIRECTORY "${WORK}/${folder}"
    OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  string(REPLACE "\r" "" o "${o}")
  set(o "${o}" PARENT_SCOPE)
  if(NOT r EQUAL 0)
    set(failures "${failures}pofhost ${ARGN} in ${folder}: exit code ${r}\n  stdout: ${o}\n  stderr: ${e}\n" PARENT_SCOPE)
  endif()
endfunction()

pofhost("${faraway}/робот" робот.pof --dump-textures "../../${documents}")
expect("pofhost by name" "${o}" "import \"робот\\.pof\"\n")
expect("pofhost by name" "${o}"
  "texture 0: \"door\" 16x8\n    texture 1: \"wall\" 32x16\n    texture 2: \"gone\" 64x64, placeholder: no gone\\*\\.bmp in the current folder\n")
expect("pofhost by name" "${o}" "frame 0: \"eye#00\\.bmp\" 8x8\n")
expect("pofhost dump" "${o}" "wrote \\.\\./\\.\\./${documents}/texture-0\\.bmp \\(16x8\\)\n")
if(NOT EXISTS "${WORK}/${documents}/texture-0.bmp")
  string(APPEND failures "pofhost --dump-textures wrote no ${documents}/texture-0.bmp\n")
endif()

pofhost("." "${faraway}/робот/робот.pof")
expect("pofhost by path" "${o}" "result: 1\n")
expect("pofhost by path" "${o}" "texture 0: \"door\" 64x64, placeholder: no door\\*\\.bmp in the current folder\n")

file(WRITE "${WORK}/${faraway}/робот/gone.bmp" "not a bitmap")
file(WRITE "${WORK}/${faraway}/робот/eye#00.bmp" "not a bitmap either")
pofhost("${faraway}/робот" робот.pof)
expect("pofhost unreadable" "${o}" "texture 2: \"gone\" 64x64, placeholder: gone\\.bmp cannot be read as a bitmap\n")
expect("pofhost unreadable frame" "${o}"
  "frame 0: \"eye#00\\.bmp\" 64x64, placeholder: eye#00\\.bmp cannot be read as a bitmap\n      frame 1: \"eye#01\\.bmp\" 64x64\n")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
