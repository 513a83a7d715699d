# poftool end to end, as a user runs it: exit codes (0 success, 1 failure,
# 2 usage), error lines "poftool: FILE: what", --help on every command,
# --version, no file replaced without --force, refused entry names with the
# rest still written, and a prepared folder imported by pofhost.
#   cmake -DPOFTOOL=poftool -DPOFHOST=pofhost -DFIXTURES=archive_fixtures
#         -DWORK=folder [-DEMULATOR=wine-run] [-DSMOKE=ON] -P poftool_cli.cmake
# With SMOKE only --version, one prepare with its refusals and the import
# run (the win32 programs under wine start slowly).

foreach(var POFTOOL POFHOST FIXTURES WORK)
  if(NOT ${var})
    message(FATAL_ERROR "poftool_cli.cmake: -D${var}=... is missing")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/poftool_run.cmake)
fresh_work_folder(${FIXTURES})
function(expect_not what value regex)
  if(value MATCHES "${regex}")
    set(failures "${failures}${what}: \"${value}\" matches \"${regex}\"\n" PARENT_SCOPE)
  endif()
endfunction()

function(expect_same_file a b)
  file(SHA256 ${WORK}/${a} ha)
  file(SHA256 ${WORK}/${b} hb)
  if(NOT ha STREQUAL hb)
    set(failures "${failures}${a} differs from ${b}\n" PARENT_SCOPE)
  endif()
endfunction()

# The separator the program writes between folder and file.
if(EMULATOR)
  set(sep "\\\\")
else()
  set(sep "/")
endif()

poftool(0 --version)
expect("--version" "${out}" "^poftool [0-9]+\\.[0-9]+\\.[0-9]+\n$")

# prepare: the model and its textures, the missing one named; a second run
# replaces nothing; hostile names of an archive refused, the rest written.
poftool(0 prepare robot --hog game.hog --pig game.pig)
expect("prepare stdout" "${out}"
  "^robot${sep}robot.pof\nrobot${sep}door.bmp\nrobot${sep}wall.bmp\nrobot${sep}eye#00.bmp\nrobot${sep}eye#01.bmp\nrobot${sep}eye#02.bmp\n$")
expect("prepare stderr" "${err}"
  "^poftool: robot.pof: not in game.pig, so the plug-in shows its placeholder for: gone\n$")
expect_folder(robot "robot.pof" "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
file(WRITE ${WORK}/robot/door.bmp "kept")
poftool(1 prepare robot --hog game.hog --pig game.pig)
expect("prepare again" "${err}" "^poftool: robot${sep}robot.pof: exists already \\(--force replaces it\\)\n$")
file(READ ${WORK}/robot/door.bmp kept)
expect("door.bmp after a refused run" "${kept}" "^kept$")
poftool(0 prepare robot --hog game.hog --pig game.pig --force)
file(SIZE ${WORK}/robot/door.bmp size)
expect("door.bmp with --force" "${size}" "^1206$")

# The plug-in finds every texture the PIG holds: sizes of their own, not the
# placeholder's 64 x 64, and the animation's three frames in order.
# In the sanitizer build the leak check is off for pofhost alone: the pixel
# buffers the plug-in keeps for the host are meant to stay, and once pofhost
# has unloaded the library their stacks no longer match the suppressions.
if(EMULATOR)
  set(host ${EMULATOR} ${POFHOST})
else()
  set(host ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${POFHOST})
endif()
execute_process(COMMAND ${host} robot.pof WORKING_DIRECTORY ${WORK}/robot
  OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
string(REPLACE "\r" "" o "${o}")
expect("pofhost exit code" "${r}" "^0$")
expect("pofhost textures" "${o}"
  "texture 0: \"door\" 16x8\n    texture 1: \"wall\" 32x16\n    texture 2: \"gone\" 64x64\n")
expect("pofhost animation" "${o}"
  "animated texture 0: \"eye\" 3 frames\n      frame 0: \"eye#00.bmp\" 8x8\n      frame 1: \"eye#01.bmp\" 8x8\n      frame 2: \"eye#02.bmp\" 8x8\n")
expect_not("pofhost" "${o}" "message box:")

poftool(1 extract hostile.hog -o hx)
foreach(name "../x" "a/b" "C:x" "CON" "NUL.txt" "AUX" "COM1" "dot." "space ")
  expect("refused ${name}" "${err}" "poftool: hostile.hog: entry \"${name}\" refused as a file name: it ")
endforeach()
expect("hostile.hog stdout" "${out}" "^hx${sep}good1.txt\nhx${sep}good2.txt\n$")
expect_folder(hx good1.txt good2.txt)
if(EXISTS ${WORK}/x OR EXISTS ${WORK}/a)
  string(APPEND failures "extract wrote outside its folder\n")
endif()

if(SMOKE)
  if(failures)
    message(FATAL_ERROR "poftool:\n${failures}")
  endif()
  return()
endif()

# Help on every command, usage errors with exit code 2.
foreach(command "" list extract textures prepare)
  poftool(0 ${command} --help)
  if(command)
    expect("${command} --help" "${out}" "Usage: poftool ${command} ")
  else()
    expect("--help" "${out}" "Usage: poftool .*Subcommands:\n  list .*  extract .*  textures .*  prepare ")
  endif()
endforeach()
poftool(2)
expect("no command" "${err}" "^poftool: A subcommand is required\n\\(poftool --help tells how to use it\\)\n$")
poftool(2 list)
expect("list without ARCHIVE" "${err}" "^poftool: ARCHIVE is required\n\\(poftool list --help ")
poftool(2 extract game.hog --bogus)
expect("unknown option" "${err}" "--bogus")
poftool(2 textures game.pig --palette palette.256)
expect("textures without names" "${err}" "name the bitmaps, or give a model with --for")
poftool(2 textures game.pig --palette palette.256 door --for robot.pof)
poftool(2 prepare --hog game.hog --pig game.pig)
expect("prepare without MODEL" "${err}" "name one MODEL, or give --all")
poftool(2 prepare robot --all --hog game.hog --pig game.pig)
poftool(2 prepare robot --hog game.hog)
expect("prepare without --pig" "${err}" "--pig is required")

# list
poftool(0 list game.hog)
expect("list game.hog" "${out}" "^robot.pof +[0-9]+\npalette.256 +9472\nclash.pof +[0-9]+\nreadme.txt +3\n$")
poftool(0 list game.pig)
expect("list game.pig" "${out}"
  "^door +- +16 x 8 +raw\nwall +- +32 x 16 +rle\neye +2 +8 x 8 +rle\neye +0 +8 x 8 +rle\neye +1 +8 x 8 +raw\ndoor2 +- +8 x 8 +raw\nwide +- +300 x 2 +rle\n$")
poftool(0 list d2.pig)
expect("list d2.pig" "${out}" "wide +- +300 x 2 +rle\n$")
poftool(1 list nosuch.hog)
expect("list nosuch.hog" "${err}" "^poftool: nosuch.hog: no such file\n$")
poftool(1 list notapig.bin)
expect("list notapig.bin" "${err}" "^poftool: notapig.bin: neither a HOG archive")
poftool(1 list damaged.hog)
expect("list damaged.hog" "${out}" "^first.txt +4\n$")
expect("list damaged.hog" "${err}" "^poftool: damaged.hog: entry 2 \\(\"second.txt\"\\) claims 99 bytes, but only 3 remain")

# extract
poftool(0 extract game.hog -o ex)
expect_folder(ex robot.pof palette.256 clash.pof readme.txt)
expect_same_file(ex/palette.256 palette.256)
poftool(1 extract game.hog readme.txt -o ex)
expect("extract again" "${err}" "^poftool: ex/readme.txt: exists already \\(--force replaces it\\)\n$")
poftool(0 extract game.hog readme.txt -o ex --force)
poftool(0 extract game.hog "*.POF" -o ex2)
expect_folder(ex2 robot.pof clash.pof)
poftool(1 extract game.hog "r*" nosuch "x?" -o ex3)
expect("extract patterns" "${err}" "^poftool: game.hog: no entry matches \"nosuch\"\npoftool: game.hog: no entry matches \"x\\?\"\n$")
expect_folder(ex3 robot.pof readme.txt)
poftool(1 extract damaged.hog -o dx)
expect_folder(dx first.txt)
expect("extract damaged.hog" "${err}" "claims 99 bytes")

# textures
poftool(0 textures game.pig --palette palette.256 door EYE -o tx)
expect_folder(tx "door.bmp" "EYE#00.bmp" "EYE#01.bmp" "EYE#02.bmp")
expect_same_file(tx/door.bmp robot/door.bmp)
poftool(1 textures game.pig --palette palette.256 nosuch door2 -o tx)
expect("textures nosuch" "${err}" "^poftool: game.pig: no bitmap \"nosuch\"\n$")
expect_folder(tx "door.bmp" "door2.bmp" "EYE#00.bmp" "EYE#01.bmp" "EYE#02.bmp")
poftool(0 textures game.pig --palette palette.256 --for robot.pof -o tf)
expect_folder(tf "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
expect("textures --for" "${err}" "^poftool: robot.pof: not in game.pig, so the plug-in shows its placeholder for: gone\n$")
poftool(1 textures huge.pig --palette palette.256 huge -o th)
expect("a 4095 x 4095 bitmap in 20 bytes" "${err}"
  "^poftool: th/huge.bmp: bitmap \"huge\" of the PIG cannot be read: a bitmap of 4095 x 4095 pixels needs 16769025 bytes, but only 20 of the file remain at its offset\n$")
expect_folder(th)
poftool(1 textures game.pig --palette game.pig door -o tp)
expect("a PIG as palette" "${err}" "^poftool: game.pig: not a palette of 6-bit colours")

# prepare: the palette of a Descent 2 HOG, a model file, every model, clashes
poftool(0 prepare ROBOT.POF --hog d2.hog --pig d2.pig -o d2robot)
expect_folder(d2robot "robot.pof" "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
expect_same_file(d2robot/wall.bmp robot/wall.bmp)
poftool(0 prepare robot.pof --pig game.pig --palette palette.256 -o fromfile)
expect_folder(fromfile "robot.pof" "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
poftool(0 prepare clash --hog game.hog --pig game.pig)
expect("prepare clash" "${err}"
  "^poftool: clash.pof: warning: texture \"door\": its search door\\*.bmp also finds door2.bmp \\(texture \"door2\"\\): the plug-in would make one animated texture of 2 files\n$")
poftool(0 prepare --all --hog game.hog --pig game.pig -o all)
expect_folder(all robot clash)
expect_folder(all/clash clash.pof door.bmp door2.bmp)
poftool(1 prepare nosuch --hog game.hog --pig game.pig)
expect("prepare nosuch" "${err}" "^poftool: nosuch: is neither an entry of game.hog nor a file\n$")
poftool(1 prepare robot --hog game.hog --pig notapig.bin -o np)
expect("prepare with no PIG" "${err}" "^poftool: notapig.bin: not a PIG file")

if(failures)
  message(FATAL_ERROR "poftool:\n${failures}")
endif()
