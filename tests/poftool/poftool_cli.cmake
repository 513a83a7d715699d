# poftool end to end, as a user runs it: exit codes (0 success, 1 failure,
# 2 usage), error lines "poftool: FILE: what", --help on every command,
# --version, a second run of the same that succeeds, no file of other
# bytes replaced without --force, a failed run (refused entry names, a
# damaged archive, a model that fails) that leaves nothing, and a prepared
# folder imported by pofhost; the models of game data (HAM, add-on HAM,
# HXM, registered PIG) listed, extracted and prepared, and damaged files of
# each kind refused with nothing written.
#   cmake -DPOFTOOL=poftool -DPOFHOST=pofhost -DFIXTURES=archive_fixtures
#         -DWORK=folder [-DEMULATOR=wine-run] [-DSMOKE=ON] -P poftool_cli.cmake
# With SMOKE only --version, one prepare with its refusals and the import
# run, and models out of a HAM and a registered PIG, one imported (the
# win32 programs under wine start slowly).

foreach(var POFTOOL POFHOST FIXTURES WORK)
  if(NOT ${var})
    message(FATAL_ERROR "poftool_cli.cmake: -D${var}=... is missing")
  endif()
endforeach()

# Lists of cases keep their empty fields.
cmake_policy(SET CMP0007 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/poftool_run.cmake)
fresh_work_folder(${FIXTURES})
function(expect_not what value regex)
  if(value MATCHES "${regex}")
    set(failures "${failures}${what}: \"${value}\" matches \"${regex}\"\n" PARENT_SCOPE)
  endif()
endfunction()

function(expect_equal what value wanted)
  if(NOT value STREQUAL wanted)
    set(failures "${failures}${what}: \"${value}\", expected \"${wanted}\"\n" PARENT_SCOPE)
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
# of the same changes nothing; one of other bytes is refused whole and
# replaces nothing; hostile names of an archive refuse the run.
poftool(0 prepare robot --hog game.hog --pig game.pig)
expect("prepare stdout" "${out}"
  "^robot${sep}robot.pof\nrobot${sep}door.bmp\nrobot${sep}wall.bmp\nrobot${sep}eye#00.bmp\nrobot${sep}eye#01.bmp\nrobot${sep}eye#02.bmp\n$")
expect("prepare stderr" "${err}"
  "^poftool: robot.pof: not in game.pig, so the plug-in shows its placeholder for: gone\n$")
expect_folder(robot "robot.pof" "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
set(first "${out}")
poftool(0 prepare robot --hog game.hog --pig game.pig)
expect_equal("prepare again" "${out}" "${first}")
file(WRITE ${WORK}/robot/door.bmp "kept")
file(REMOVE ${WORK}/robot/wall.bmp)
poftool(1 prepare robot --hog game.hog --pig game.pig)
expect("prepare over a changed file" "${err}" "^poftool: robot${sep}door.bmp: exists already \\(--force replaces it\\)\n$")
file(READ ${WORK}/robot/door.bmp kept)
expect("door.bmp after a refused run" "${kept}" "^kept$")
expect_folder(robot "robot.pof" "door.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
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
# pofhost(FOLDER MODEL): imports FOLDER/MODEL from FOLDER; its stdout in
# `o`, its exit code in `r`.
function(pofhost folder model)
  execute_process(COMMAND ${host} ${model} WORKING_DIRECTORY ${WORK}/${folder}
    OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  string(REPLACE "\r" "" o "${o}")
  set(o "${o}" PARENT_SCOPE)
  set(r "${r}" PARENT_SCOPE)
endfunction()
pofhost(robot robot.pof)
expect("pofhost exit code" "${r}" "^0$")
expect("pofhost textures" "${o}"
  "texture 0: \"door\" 16x8\n    texture 1: \"wall\" 32x16\n    texture 2: \"gone\" 64x64, placeholder: no gone\\*\\.bmp in the current folder\n")
expect("pofhost animation" "${o}"
  "animated texture 0: \"eye\" 3 frames\n      frame 0: \"eye#00.bmp\" 8x8\n      frame 1: \"eye#01.bmp\" 8x8\n      frame 2: \"eye#02.bmp\" 8x8\n")
expect_not("pofhost" "${o}" "message box:")

poftool(1 extract hostile.hog -o hx)
foreach(name "../x" "a/b" "C:x" "CON" "NUL.txt" "AUX" "COM1" "dot." "space ")
  expect("refused ${name}" "${err}" "poftool: hostile.hog: entry \"${name}\" refused as a file name: it ")
endforeach()
expect("hostile.hog stdout" "${out}" "^$")
if(EXISTS ${WORK}/x OR EXISTS ${WORK}/a OR EXISTS ${WORK}/hx)
  string(APPEND failures "extract of hostile.hog wrote a file\n")
endif()
poftool(0 extract hostile.hog "good*" -o hx)
expect_folder(hx good1.txt good2.txt)

# The models of a HAM and of a registered Descent 1 PIG as .pof files; one
# imported as it is, one with the textures that prepare writes for it.
poftool(0 extract d2.ham "robot*" --pig d2.pig -o hamx)
expect("extract d2.ham" "${out}" "^hamx${sep}robot00.pof\nhamx${sep}robot00-simpler.pof\n$")
expect("extract d2.ham" "${err}" "^$")
expect_folder(hamx robot00.pof robot00-simpler.pof)
poftool(0 extract descent.pig PSHIP.POF -o pigx)
expect("extract descent.pig" "${out}" "^pigx${sep}pship.pof\n$")
pofhost(hamx robot00.pof)
expect("pofhost hamx/robot00.pof" "${r}" "^0$")
expect("pofhost hamx/robot00.pof" "${o}"
  "texture 0: \"DOOR\" 64x64, placeholder: no DOOR\\*\\.bmp in the current folder\n    texture 1: \"WALL\" 64x64, placeholder: no WALL\\*\\.bmp in the current folder\n")
poftool(0 prepare pship --hog registered.hog --pig descent.pig -o ship)
expect("prepare pship" "${out}"
  "^ship${sep}pship.pof\nship${sep}EYE#00.bmp\nship${sep}EYE#01.bmp\nship${sep}EYE#02.bmp\n$")
pofhost(ship pship.pof)
expect("pofhost ship/pship.pof" "${r}" "^0$")
expect("pofhost ship/pship.pof" "${o}"
  "animated texture 0: \"EYE\" 3 frames\n      frame 0: \"EYE#00.bmp\" 8x8\n      frame 1: \"EYE#01.bmp\" 8x8\n      frame 2: \"EYE#02.bmp\" 8x8\n")
expect_not("pofhost ship/pship.pof" "${o}" "message box:")

if(SMOKE)
  if(failures)
    message(FATAL_ERROR "poftool:\n${failures}")
  endif()
  return()
endif()

# Help on every command, usage errors with exit code 2.
foreach(command "" list extract textures prepare hxm)
  poftool(0 ${command} --help)
  if(command)
    expect("${command} --help" "${out}" "Usage: poftool ${command} ")
  else()
    expect("--help" "${out}" "Usage: poftool .*Subcommands:\n  list .*  extract .*  textures .*  prepare .*  hxm ")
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
poftool(0 extract game.hog readme.txt -o ex)
file(WRITE ${WORK}/ex/readme.txt "mine")
poftool(1 extract game.hog readme.txt -o ex)
expect("extract again" "${err}" "^poftool: ex/readme.txt: exists already \\(--force replaces it\\)\n$")
poftool(0 extract game.hog readme.txt -o ex --force)
expect_same_file(ex/palette.256 palette.256)
poftool(0 extract game.hog "*.POF" -o ex2)
expect_folder(ex2 robot.pof clash.pof)
poftool(1 extract game.hog "r*" nosuch "x?" -o ex3)
expect("extract patterns" "${err}" "^poftool: game.hog: no entry matches \"nosuch\"\npoftool: game.hog: no entry matches \"x\\?\"\n$")
poftool(1 extract damaged.hog -o dx)
expect("extract damaged.hog" "${err}" "^poftool: damaged.hog: [^\n]*claims 99 bytes[^\n]*\n$")
if(EXISTS ${WORK}/ex3 OR EXISTS ${WORK}/dx)
  string(APPEND failures "extract wrote files of a failed run\n")
endif()

# textures
poftool(0 textures game.pig --palette palette.256 door EYE -o tx)
expect_folder(tx "door.bmp" "EYE#00.bmp" "EYE#01.bmp" "EYE#02.bmp")
expect_same_file(tx/door.bmp robot/door.bmp)
poftool(1 textures game.pig --palette palette.256 nosuch door2 -o tx)
expect("textures nosuch" "${err}" "^poftool: game.pig: no bitmap \"nosuch\"\n$")
expect_folder(tx "door.bmp" "EYE#00.bmp" "EYE#01.bmp" "EYE#02.bmp")
poftool(0 textures game.pig --palette palette.256 --for robot.pof -o tf)
expect_folder(tf "door.bmp" "wall.bmp" "eye#00.bmp" "eye#01.bmp" "eye#02.bmp")
expect("textures --for" "${err}" "^poftool: robot.pof: not in game.pig, so the plug-in shows its placeholder for: gone\n$")
poftool(1 textures huge.pig --palette palette.256 huge -o th)
expect("a 4095 x 4095 bitmap in 20 bytes" "${err}"
  "^poftool: th/huge.bmp: bitmap \"huge\" of the PIG cannot be read: a bitmap of 4095 x 4095 pixels needs 16769025 bytes, but only 20 of the file remain at its offset\n$")
if(EXISTS ${WORK}/th)
  string(APPEND failures "textures made th for a bitmap it could not read\n")
endif()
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

# ---- Game data ----

# list: the models, one a line: number, name, submodels, textures, bytes,
# and what uses each; a registered PIG's bitmaps with --bitmaps.
poftool(0 list d2.ham)
expect("list d2.ham" "${out}"
  "^   0 robot00.pof +2 +2 +[0-9]+  robot type 0, robot type 2\n   1 robot00-simpler.pof +1 +1 +[0-9]+  simpler version of model 0\n   2 pship.pof +1 +3 +[0-9]+  player ship\n   3 pship-dying.pof .*  dying version of model 2\n   4 reactor1.pof .*  reactor 1\n   5 reactor1-dead.pof .*  dead version of model 4\n   6 weapon01.pof .*  weapon 1\n   7 weapon01-inner.pof .*  inner model of weapon 1\n   8 marker.pof .*  marker\n   9 model009.pof +1 +1 +[0-9]+  used by nothing\n  10 model010.pof .*\n  11 model011.pof [^\n]*\n$")
poftool(0 list demo.ham)
expect("list demo.ham" "${out}" "\n   9 exit.pof .*  exit\n  10 exit-destroyed.pof .*  destroyed exit\n")
poftool(0 list descent.pig)
expect("list descent.pig" "${out}" "\n   4 reactor0.pof .*\n   8 clutter0.pof .*  clutter 0\n   9 exit.pof ")
poftool(0 list mac.pig)
expect("list mac.pig" "${out}" "^   0 robot00.pof ")
poftool(0 list descent.pig --bitmaps)
expect("list descent.pig --bitmaps" "${out}" "^door +- +16 x 8 +raw\nwall ")
poftool(0 list mission.hxm)
expect("list mission.hxm" "${out}" "^  11 robot02.pof +1 +2 +[0-9]+  robot type 2\n$")
poftool(0 list d2x.ham --ham full.ham)
expect("list d2x.ham" "${out}" "^ 166 robot66.pof +2 +2 +[0-9]+  robot type 66\n 167 weapon62.pof .*  weapon 62, simpler version of model 166\n$")
poftool(1 list d2x.ham --ham demo.ham)
expect("d2x.ham over the demo" "${err}"
  "^poftool: d2x.ham: the add-on HAM continues the full game's 62 weapons, but its base has 3 \\(it needs DESCENT2.HAM\\); the base is demo.ham\n$")
expect_not("d2x.ham over the demo" "${out}" ".")
poftool(2 list d2.hog --ham d2.ham)
expect("list a HOG with --ham" "${err}" "^poftool: d2.hog: --ham and --hxm go with a HAM, add-on HAM or HXM file\n")
poftool(2 list d2.ham --bitmaps)
expect("list a HAM's bitmaps" "${err}" "^poftool: d2.ham: --bitmaps lists the bitmaps of a PIG file\n")
poftool(2 list mission.hxm --hxm mission.hxm)
expect("--hxm without --ham" "${err}" "--hxm requires --ham")

# extract: every model, or those named, in any case, with or without .pof;
# what a HAM or HXM needs besides itself; a Macintosh PIG's models as the PC's.
poftool(0 extract d2.ham --pig d2.pig -o hamall)
expect_folder(hamall robot00.pof robot00-simpler.pof pship.pof pship-dying.pof reactor1.pof reactor1-dead.pof weapon01.pof
  weapon01-inner.pof marker.pof model009.pof model010.pof model011.pof)
expect("extract d2.ham warnings" "${err}"
  "^poftool: hamall${sep}weapon01.pof: warning: texture 0: its object bitmap 5 is the game's bogus bitmap 0, so the file names it BITMAP0 and the plug-in shows its placeholder\npoftool: hamall${sep}weapon01-inner.pof: warning: texture 0: its object bitmap 6 is bitmap 99, which d2.pig does not hold, so the file names it BITMAP99 and the plug-in shows its placeholder\n$")
file(WRITE ${WORK}/hamall/pship.pof "kept")
poftool(1 extract d2.ham pship --pig d2.pig -o hamall)
expect("extract again" "${err}" "^poftool: hamall${sep}pship.pof: exists already \\(--force replaces it\\)\n$")
file(READ ${WORK}/hamall/pship.pof kept)
expect("pship.pof after a refused run" "${kept}" "^kept$")
poftool(0 extract d2.ham pship --pig d2.pig -o hamall --force)
file(SIZE ${WORK}/hamall/pship.pof size)
expect("pship.pof with --force" "${size}" "^[0-9][0-9][0-9]+$")
poftool(1 extract d2.ham "R*" nosuch MARKER --pig d2.pig -o dx2)
expect("extract patterns" "${err}" "^poftool: d2.ham: no model matches \"nosuch\"\n$")
if(EXISTS ${WORK}/dx2)
  string(APPEND failures "extract d2.ham wrote models of a failed run\n")
endif()
poftool(0 extract d2.ham "R*" MARKER --pig d2.pig -o dx2)
expect_folder(dx2 robot00.pof robot00-simpler.pof reactor1.pof reactor1-dead.pof marker.pof)
poftool(0 extract mission.hxm --ham demo.ham --pig d2.pig -o hxmx)
expect_folder(hxmx robot02.pof)
expect("extract mission.hxm" "${err}" "^poftool: hxmx/robot02.pof: warning: gun 0 of robot type 2 sits on submodel 1, which the model lacks \\(it has 1\\): the file puts it on submodel 0\n$")
poftool(0 extract d2x.ham --ham full.ham --pig d2.pig -o d2xx)
expect_folder(d2xx robot66.pof weapon62.pof)
poftool(0 extract descent.pig -o pcx --hog registered.hog)
poftool(0 extract mac.pig -o macx --palette palette.256)
foreach(model robot00 pship reactor0 clutter0 exit model011)
  expect_same_file(pcx/${model}.pof macx/${model}.pof)
endforeach()
# Descent 1's flat colours are palette indices: without the palette no
# model of flat polygons, and nothing written; with it the same files of
# both editions, and a warning for entry 255, which no colour gives.
poftool(1 extract flats.pig -o fx)
expect("extract flats.pig without a palette" "${err}"
  "^poftool: flats.pig: the flat polygons of Descent 1's game data hold palette indices, [^\n]*--palette [^\n]*--hog [^\n]*\\(robot00.pof, model011.pof\\)\n$")
if(EXISTS ${WORK}/fx)
  string(APPEND failures "extract flats.pig wrote fx without a palette\n")
endif()
poftool(0 extract flats.pig model011 -o fx --hog registered.hog)
expect("extract flats.pig" "${err}"
  "^poftool: fx${sep}model011.pof: warning: 1 flat polygon\\(s\\) of palette entry 255, which no 15-bit colour [^\n]*, which the game draws as entry [0-9]+\n$")
poftool(0 extract flats-mac.pig model011 -o fmx --palette palette.256)
expect_same_file(fx/model011.pof fmx/model011.pof)
poftool(2 extract d2.ham --pig d2.pig --palette palette.256 -o ux)
expect("extract d2.ham --palette" "${err}" "^poftool: d2.ham: --palette and --hog give the flat colours of a registered Descent 1 PIG's models")
poftool(2 extract flats.pig --palette palette.256 --hog registered.hog -o ux)
foreach(case
    "d2.ham -o ux|^poftool: d2.ham: its models' textures are the bitmaps of the game's PIG: give that with --pig \\(GROUPA.PIG"
    "mission.hxm --pig d2.pig -o ux|^poftool: mission.hxm: an add-on HAM or HXM goes over its base: give that with --ham"
    "d2.ham --ham demo.ham --pig d2.pig -o ux|^poftool: d2.ham: a HAM is a base itself"
    "descent.pig --pig d2.pig -o ux|^poftool: descent.pig: a registered Descent 1 PIG holds its models' textures itself"
    "game.hog --pig d2.pig -o ux|^poftool: game.hog: a HOG archive's entries need no --pig")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 message)
  separate_arguments(arguments)
  poftool(2 extract ${arguments})
  expect("extract ${arguments}" "${err}" "${message}")
endforeach()
poftool(1 extract game.pig -o ux)
expect("extract a PIG of bitmaps" "${err}" "^poftool: game.pig: a PIG of bitmaps only")
# Files of one game and of the other: refused, both named, nothing written.
set(d2pig "a Descent 2 PIG \\(GROUPA.PIG; the demo's D2DEMO.PIG\\)\n$")
foreach(case
    "extract d2.ham --pig descent.pig -o ux|descent.pig: a Descent 1 \\(registered layout\\) PIG, but d2.ham is a Descent 2 HAM, whose textures are the bitmaps of ${d2pig}"
    "extract mission.hxm --ham demo.ham --pig game.pig -o ux|game.pig: a Descent 1 \\(shareware layout\\) PIG, but mission.hxm is a Descent 2 add-on HAM or HXM, whose textures are the bitmaps of ${d2pig}"
    "textures descent.pig --palette palette.256 --ham d2.ham --for robot00 -o ux|descent.pig: a Descent 1 \\(registered layout\\) PIG, but d2.ham is a Descent 2 HAM, "
    "prepare robot00 --hog d2.hog --pig descent.pig --ham d2.ham -o ux|descent.pig: a Descent 1 \\(registered layout\\) PIG, but d2.hog is a Descent 2 HOG \\(it holds groupa.256\\): a Descent 2 PIG goes with it"
    "prepare robot --hog game.hog --pig d2.pig -o ux|d2.pig: a Descent 2 PIG, but game.hog is a Descent 1 HOG \\(it holds palette.256, no groupa.256\\): a Descent 1 PIG goes with it \\(DESCENT.PIG\\)\n$"
    "prepare robot00 --palette palette.256 --pig descent.pig --ham d2.ham -o ux|descent.pig: a Descent 1 \\(registered layout\\) PIG, but d2.ham is a Descent 2 HAM"
    "gallery --hog d2.hog --pig game.pig -o ux|game.pig: a Descent 1 \\(shareware layout\\) PIG, but d2.hog is a Descent 2 HOG"
    "extract descent.pig --hog d2.hog -o ux|descent.pig: a Descent 1 \\(registered layout\\) PIG, but d2.hog is a Descent 2 HOG"
    "extract mission.hxm --ham small.ham --pig d2.pig -o ux|mission.hxm: the HXM replaces robot type 2, but its base has only 1 [^\n]*; the base is small.ham\n$")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 message)
  separate_arguments(arguments)
  poftool(1 ${arguments})
  string(REGEX REPLACE "^poftool: preparing the models of [^\n]*\n" "" err "${err}")
  expect("${arguments}" "${err}" "^poftool: ${message}")
  string(REGEX MATCHALL "\n." lines "${err}")
  expect_not("${arguments}: one line" "${lines}" ".")
  expect_not("${arguments}: stdout" "${out}" ".")
endforeach()
if(EXISTS ${WORK}/ux)
  string(APPEND failures "extract wrote ux after a failure\n")
endif()

# Damaged game data of every kind: "poftool: FILE: what", exit code 1 and
# no file or folder, whether listed, extracted or prepared.
# Each case: the file, what goes with it (its base; its PIG), and the
# arguments of prepare and gallery that read it.
foreach(case
    "cut.ham||--pig d2.pig|--hog d2.hog --pig d2.pig --ham cut.ham"
    "count.ham||--pig d2.pig|--hog d2.hog --pig d2.pig --ham count.ham"
    "cut.hxm|--ham demo.ham|--pig d2.pig|--hog d2.hog --pig d2.pig --ham demo.ham --hxm cut.hxm"
    "count.hxm|--ham demo.ham|--pig d2.pig|--hog d2.hog --pig d2.pig --ham demo.ham --hxm count.hxm"
    "cut-d2x.ham|--ham full.ham|--pig d2.pig|--hog d2.hog --pig d2.pig --ham full.ham --hxm cut-d2x.ham"
    "cut.pig|||--hog registered.hog --pig cut.pig"
    "count.pig|||--hog registered.hog --pig count.pig"
    "cut-mac.pig|||--hog registered.hog --pig cut-mac.pig")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 base)
  list(GET case 2 pig)
  list(GET case 3 prepareArguments)
  separate_arguments(base)
  separate_arguments(pig)
  separate_arguments(prepareArguments)
  string(REPLACE "." "[.]" fileRegex "${file}")
  poftool(1 list ${file} ${base})
  expect("list ${file}" "${err}" "^poftool: ${fileRegex}: [^\n]+\n$")
  poftool(1 extract ${file} ${base} ${pig} -o bx)
  expect("extract ${file}" "${err}" "^poftool: ${fileRegex}: [^\n]+\n$")
  poftool(1 prepare --all ${prepareArguments} -o bx)
  expect("prepare ${file}" "${err}" "^poftool: ${fileRegex}: [^\n]+\n$")
  poftool(1 gallery ${prepareArguments} -o bx)
  expect("gallery ${file}" "${err}" "poftool: ${fileRegex}: [^\n]+\n$")
  if(EXISTS ${WORK}/bx)
    string(APPEND failures "${file}: written after a failure\n")
  endif()
endforeach()
# A model whose submodels form no tree: the data counts as damaged.
poftool(1 extract loop.ham --pig d2.pig -o bx)
expect("extract loop.ham" "${err}"
  "^poftool: loop.ham: model 8 \\(marker.pof\\): its model file would break a rule: submodel 0 has parent 0 [^\n]*\npoftool: loop.ham: no model written\n$")
poftool(1 prepare --all --hog d2.hog --pig d2.pig --ham loop.ham -o bx)
expect("prepare loop.ham" "${err}" "^poftool: loop.ham: model 8 \\(marker.pof\\): [^\n]*; nothing written\n$")
poftool(0 extract loop.ham "robot*" --pig d2.pig -o loopx)
expect_folder(loopx robot00.pof robot00-simpler.pof)
if(EXISTS ${WORK}/bx)
  string(APPEND failures "loop.ham: written after a failure\n")
endif()

# prepare, textures and gallery with the models of game data; the textures
# of the Macintosh PIG written as the PC one's.
poftool(0 prepare robot00 --hog d2.hog --pig d2.pig --ham d2.ham)
expect("prepare robot00" "${out}" "^robot00${sep}robot00.pof\nrobot00${sep}DOOR.bmp\nrobot00${sep}WALL.bmp\n$")
pofhost(robot00 robot00.pof)
expect("pofhost robot00" "${o}" "texture 0: \"DOOR\" 16x8\n    texture 1: \"WALL\" 32x16\n")
poftool(0 prepare robot00.POF --hog registered.hog --pig descent.pig -o pcrobot)
poftool(0 prepare robot00 --hog registered.hog --pig mac.pig -o macrobot)
expect_same_file(pcrobot/WALL.bmp macrobot/WALL.bmp)
expect_same_file(pcrobot/robot00.pof macrobot/robot00.pof)
poftool(0 prepare --all --hog d2.hog --pig d2.pig --ham demo.ham --hxm mission.hxm -o d2all)
expect_folder(d2all robot00 robot00-simpler pship pship-dying reactor1 reactor1-dead weapon01 weapon01-inner marker
  exit exit-destroyed robot02)
expect("prepare --all with mission.hxm" "${err}" "poftool: robot02.pof: warning: gun 0 of robot type 2 sits on submodel 1")
poftool(1 prepare nosuch --hog d2.hog --pig d2.pig --ham d2.ham)
expect("prepare nosuch" "${err}" "^poftool: nosuch: is neither a model of d2.ham, an entry of d2.hog nor a file\n$")
poftool(1 prepare robot00 --hog game.hog --pig names.pig -o hostile)
# A bitmap name that no file may have fails the run, which then says
# nothing of its placeholders and writes nothing.
expect("bitmap names no file may have" "${err}"
  "^poftool: hostile${sep}CON.bmp: refused as a file name: it is the name of a device\n$")
poftool(1 prepare pship --hog game.hog --pig names.pig -o hostile2)
expect("an escape sequence in a bitmap name" "${err}" "poftool: hostile2${sep}E[?][[]2J.bmp: refused as a file name")
string(ASCII 27 escape)
expect_not("an escape sequence in a bitmap name" "${err}" "${escape}")
if(EXISTS ${WORK}/hostile OR EXISTS ${WORK}/hostile2)
  string(APPEND failures "prepare wrote a model whose texture it refused\n")
endif()
poftool(0 textures descent.pig --palette palette.256 --for robot00 -o tpc)
expect_folder(tpc DOOR.bmp WALL.bmp)
poftool(0 textures mac.pig --palette palette.256 --for ROBOT00.pof -o tmac)
expect_same_file(tpc/WALL.bmp tmac/WALL.bmp)
expect_same_file(tpc/WALL.bmp pcrobot/WALL.bmp)
# Files shorter than their own tables say, whose models read all the same:
# listed and extracted, with a warning of what they lack.
poftool(0 list cut-sounds.ham)
expect("list cut-sounds.ham" "${err}" "^poftool: cut-sounds.ham: warning: its sound table [^\n]* it is cut short\n$")
poftool(0 extract cut-sounds.ham robot00 --pig d2.pig -o csx)
expect("extract cut-sounds.ham" "${err}" "^poftool: cut-sounds.ham: warning: its sound table [^\n]* it is cut short\n$")
poftool(0 extract cut-bitmaps.pig pship --hog registered.hog -o cbx)
expect("extract cut-bitmaps.pig" "${err}"
  "^poftool: cut-bitmaps.pig: warning: 1 of its bitmaps lie beyond its end \\(the first, wide, [^\n]*\n$")
poftool(0 list demo.ham)
expect("list demo.ham" "${err}" "^$")

# Files of the other kinds, told by their content, and where a model is.
foreach(case
    "list robot.pof|robot.pof: a model file \\(.pof\\), not an archive or game data: poftool convert and render [^\n]*prepare "
    "list tpc/DOOR.bmp|tpc/DOOR.bmp: a bitmap \\(.bmp\\), [^\n]*convert and render [^\n]*--textures"
    "extract palette.256 -o ux|palette.256: a palette \\(.256\\), [^\n]*prepare and textures take it with --palette"
    "textures d2.pig --palette palette.256 --for robot40 -o ux|robot40: no such file; the models of Descent 2 are in its HAM: give that with --ham"
    "textures game.pig --palette palette.256 --for robot40 -o ux|robot40: no such file; the shareware's models are .pof entries of its HOG")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 message)
  separate_arguments(arguments)
  poftool(1 ${arguments})
  expect("${arguments}" "${err}" "^poftool: ${message}[^\n]*\n$")
endforeach()
if(EXISTS ${WORK}/ux)
  string(APPEND failures "ux written after a refusal\n")
endif()
poftool(0 textures d2.pig --palette palette.256 --ham d2.ham --for weapon01 -o tw)
expect("textures --for weapon01" "${err}" "^poftool: weapon01.pof: not in d2.pig, so the plug-in shows its placeholder for: BITMAP0\n$")
poftool(0 gallery --hog d2.hog --pig d2.pig --ham d2.ham -o gx)
expect("gallery of d2.ham" "${out}" "^wrote gx${sep}index.html: 12 models\n$")
file(READ ${WORK}/gx/index.html page)
expect("gallery of d2.ham" "${page}" "<title>Models of d2.ham</title>")
poftool(0 gallery --hog registered.hog --pig descent.pig -o gy)
expect("gallery of descent.pig" "${out}" "^wrote gy${sep}index.html: 12 models\n$")
file(READ ${WORK}/gy/index.html page)
expect("gallery of descent.pig" "${page}" "<title>Models of descent.pig</title>")
poftool(2 gallery --ham d2.ham -o gz)
expect("gallery --ham without --pig" "${err}" "--ham requires --pig")
poftool(2 gallery --pig descent.pig -o gz)
expect("gallery --pig alone" "${err}" "^poftool: gallery needs models, or --pig with --hog \\(or with --palette ")

# A Macintosh owner has no PC HOG: a registered PIG's models with a palette
# file alone, named after the PIG they come from.
poftool(0 gallery --pig mac.pig --palette palette.256 -o gm)
expect("gallery of mac.pig" "${out}" "^wrote gm${sep}index.html: 12 models\n$")
expect("gallery of mac.pig" "${err}" "^poftool: preparing the models of mac.pig\n")
file(READ ${WORK}/gm/index.html page)
expect("gallery of mac.pig" "${page}" "<title>Models of mac.pig</title>")
poftool(0 gallery --hog registered.hog --pig mac.pig -o gm2)
expect("gallery of mac.pig with a HOG" "${err}" "^poftool: preparing the models of mac.pig\n")
poftool(0 prepare robot00 --pig mac.pig --palette palette.256 -o macpal)
expect_same_file(macpal/robot00.pof macrobot/robot00.pof)
expect_same_file(macpal/WALL.bmp macrobot/WALL.bmp)
poftool(1 prepare robot00 --pig mac.pig -o macnone)
expect("prepare without a palette" "${err}"
  "^poftool: no palette: give the game's palette with --palette \\(palette.256\\), or its HOG with --hog\n$")
poftool(1 prepare robot --pig game.pig --palette palette.256 -o swnone)
expect("prepare a HOG's model without the HOG" "${err}" "^poftool: no HOG archive given \\(--hog\\): it holds the models, which game.pig does not\n$")
foreach(folder gz macnone swnone)
  if(EXISTS ${WORK}/${folder})
    string(APPEND failures "${folder} written after a refusal\n")
  endif()
endforeach()

# hxm: model files into a mission's HXM over a HAM; the models extracted
# over it are the very files that went in. The same bytes again replace
# nothing; other bytes only with --force. Refusals write nothing.
poftool(0 hxm -o hxmout/out.hxm --ham room.ham --pig d2.pig ROBOT00=arm.pof 11=cube.pof)
expect("hxm stdout" "${out}" "^hxmout${sep}out.hxm\n$")
expect("hxm stderr" "${err}"
  "^poftool: arm.pof: warning: model 0's simpler version, model 1, is let go: the game would draw the old model from afar \\(replace that one too to keep a simpler version\\)\n$")
expect_folder(hxmout out.hxm)
poftool(0 extract room.ham robot00 model011 --pig d2.pig --hxm hxmout/out.hxm -o hxmback)
expect("extract over out.hxm" "${err}" "^$")
expect_same_file(arm.pof hxmback/robot00.pof)
expect_same_file(cube.pof hxmback/model011.pof)
poftool(0 list hxmout/out.hxm --ham room.ham)
expect("list out.hxm" "${out}" "^   0 robot00.pof +4 +3 +[0-9]+  robot type 0, robot type 2\n  11 model011.pof +1 +2 +[0-9]+  used by nothing\n$")
poftool(0 hxm -o hxmout/out.hxm --ham room.ham --pig d2.pig robot00=arm.pof 11=cube.pof)
expect("hxm of the same bytes again" "${out}" "^hxmout${sep}out.hxm\n$")
file(WRITE ${WORK}/hxmout/out.hxm "kept")
poftool(1 hxm -o hxmout/out.hxm --ham room.ham --pig d2.pig robot00=arm.pof)
expect("hxm over another file" "${err}" "^poftool: hxmout${sep}out.hxm: exists already \\(--force replaces it\\)\n")
file(READ ${WORK}/hxmout/out.hxm kept)
expect("out.hxm after a refused run" "${kept}" "^kept$")
poftool(0 hxm -o hxmout/out.hxm --ham room.ham --pig d2.pig robot00=arm.pof --force)
file(SIZE ${WORK}/hxmout/out.hxm size)
expect_not("out.hxm with --force" "${size}" "^4$")
# Over Vertigo's add-on: its robot type 66 and model 166 are the base's.
poftool(0 hxm -o hxmv/out.hxm --ham full.ham --hxm d2x.ham --pig d2.pig robot66=arm.pof)
poftool(0 extract full.ham robot66 --hxm d2x.ham --hxm hxmv/out.hxm --pig d2.pig -o hxmvback)
expect_same_file(arm.pof hxmvback/robot66.pof)
poftool(1 hxm -o hxmv/other.hxm --ham full.ham --pig d2.pig robot66=arm.pof)
expect("hxm of an add-on's robot without the add-on" "${err}" "^poftool: arm.pof: the base has no model robot66 ")
foreach(case
    "robot00=gone.pof|^poftool: gone.pof: texture 1, GONE, is no bitmap of the PIG\n$"
    "robot99=cube.pof|^poftool: cube.pof: the base has no model robot99 \\(poftool list names its models\\)\n$"
    "11=cube.pof model011.pof=cube.pof|^poftool: cube.pof: model 11 is replaced twice\n$"
    "robot00=nosuch.pof|^poftool: nosuch.pof: "
    "robot00=robot.pof|^poftool: robot.pof: [^\n]+\n$")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 models)
  list(GET fields 1 says)
  separate_arguments(models)
  poftool(1 hxm -o hxmrefused/out.hxm --ham room.ham --pig d2.pig ${models})
  expect("hxm ${models}" "${err}" "${says}")
endforeach()
poftool(1 hxm -o hxmrefused/out.hxm --ham demo.ham --pig d2.pig robot00=arm.pof)
expect("hxm without the joints" "${err}"
  "^poftool: arm.pof: robot type 0 needs 15 joints \\(5 states of its 3 moving submodels\\) in runs, and of the base's 5 joints 5 are free for it \\(an HXM replaces joints, it adds none\\)\n$")
poftool(1 hxm -o hxmrefused/out.hxm --ham mission.hxm --pig d2.pig robot00=arm.pof)
expect("hxm over an HXM" "${err}" "^poftool: mission.hxm: a Descent 2 HXM, not a Descent 2 HAM \\(DESCENT2.HAM or D2DEMO.HAM\\)\n$")
poftool(1 hxm -o hxmrefused/out.hxm --ham room.ham --pig game.pig robot00=arm.pof)
expect("hxm with a Descent 1 PIG" "${err}" "^poftool: game.pig: the textures of a Descent 2 HAM are the bitmaps of a Descent 2 PIG, not of a Descent 1 \\(shareware layout\\) PIG\n$")
poftool(1 hxm -o hxmrefused/out.hxm --ham cut.ham --pig d2.pig robot00=arm.pof)
expect("hxm over a damaged HAM" "${err}" "^poftool: cut.ham: ")
if(EXISTS ${WORK}/hxmrefused)
  string(APPEND failures "hxm: written after a refusal\n")
endif()
poftool(2 extract mission.hxm --pig d2.pig --hxm hxmout/out.hxm -o ux)
expect("--hxm over an HXM without --ham" "${err}" "^poftool: mission.hxm: --hxm requires --ham, or a HAM as the file to read\n")
poftool(2 hxm -o hxmrefused/out.hxm --ham room.ham --pig d2.pig arm.pof)
expect("hxm without MODEL=" "${err}" "^poftool: arm.pof: give each model as MODEL=FILE.pof")

# ---- Runs whole or not at all ----

# Every command that writes: the same run again succeeds and changes
# nothing; a file of its output changed since is refused in one line and
# kept, the run writing nothing; --force replaces it. Each case: the
# arguments, and the file to change (in again/).
file(WRITE ${WORK}/junk.pof "PSPOjunk")
foreach(case
    "extract game.hog -o again/x|x/readme.txt"
    "extract d2.ham --pig d2.pig -o again/h|h/pship.pof"
    "textures game.pig --palette palette.256 door EYE -o again/t|t/EYE#01.bmp"
    "prepare robot --hog game.hog --pig game.pig -o again/p|p/wall.bmp"
    "prepare --all --hog d2.hog --pig d2.pig --ham d2.ham -o again/a|a/pship/pship.pof"
    "gallery --hog game.hog --pig game.pig -o again/g --size 32|g/models/robot/door.bmp"
    "gallery robot.pof -o again/m --size 32|m/index.html"
    "convert robot.pof -o again/c/robot.gltf|c/robot.bin"
    "render robot.pof -o again/r/robot.png --size 32|r/robot.png")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 changed)
  separate_arguments(arguments)
  string(REGEX REPLACE "/.*" "" folder "${changed}")
  poftool(0 ${arguments})
  set(first "${out}")
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${WORK}/again/${folder} ${WORK}/again/${folder}/*)
  poftool(0 ${arguments})
  expect_equal("${arguments} again" "${out}" "${first}")
  file(GLOB_RECURSE again LIST_DIRECTORIES true RELATIVE ${WORK}/again/${folder} ${WORK}/again/${folder}/*)
  expect_equal("${arguments} again: the files" "${again}" "${files}")
  file(WRITE ${WORK}/again/${changed} "changed")
  poftool(1 ${arguments})
  # The output folder as given, then the program's own separators.
  string(FIND "${changed}" "/" slash)
  math(EXPR slash "${slash} + 1")
  string(SUBSTRING "${changed}" ${slash} -1 rest)
  string(REGEX REPLACE "([.#])" "[\\1]" rest "${rest}")
  string(REPLACE "/" "${sep}" rest "${rest}")
  set(shown "again/${folder}${sep}${rest}")
  expect("${arguments} over a changed file" "${err}"
    "(^|\n)poftool: ${shown}: exists already \\(--force replaces it\\)\n$")
  expect("${arguments} over a changed file" "${out}" "^$")
  file(READ ${WORK}/again/${changed} kept)
  expect("${changed} after a refused run" "${kept}" "^changed$")
  file(GLOB_RECURSE again LIST_DIRECTORIES true RELATIVE ${WORK}/again/${folder} ${WORK}/again/${folder}/*)
  expect_equal("${arguments} refused: the files" "${again}" "${files}")
  poftool(0 ${arguments} --force)
  file(READ ${WORK}/again/${changed} replaced HEX)
  expect_not("${changed} with --force" "${replaced}" "^6368616e676564$")
  file(GLOB_RECURSE again LIST_DIRECTORIES true RELATIVE ${WORK}/again/${folder} ${WORK}/again/${folder}/*)
  expect_equal("${arguments} --force: the files" "${again}" "${files}")
endforeach()

# A run that fails leaves nothing: no file, no folder it made (broken/
# too), and none of its staging. A PIG whose animation's data is cut short
# (short.pig) is damaged for every command, not a placeholder.
foreach(case
    "extract damaged.hog"
    "extract hostile.hog"
    "extract d2.ham nosuch pship --pig d2.pig"
    "textures short.pig --palette palette.256 door EYE"
    "textures game.pig --palette palette.256 door nosuch"
    "prepare robot --hog d2.hog --pig short.pig"
    "prepare --all --hog d2.hog --pig short.pig"
    "prepare --all --hog game.hog --pig names.pig --ham d2.ham"
    "gallery --hog d2.hog --pig short.pig --size 32"
    "gallery robot.pof junk.pof --size 32"
    "convert junk.pof -o broken/x/junk.glb"
    "render junk.pof -o broken/x/junk.png")
  separate_arguments(arguments UNIX_COMMAND "${case}")
  if(NOT case MATCHES " -o ")
    list(APPEND arguments -o broken/x)
  endif()
  poftool(1 ${arguments})
  expect("${case}" "${err}" "poftool: [^\n]+\n$")
  if(EXISTS ${WORK}/broken)
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${WORK} ${WORK}/broken/*)
    string(APPEND failures "${case}: left broken/ after a failure (${left})\n")
    file(REMOVE_RECURSE ${WORK}/broken)
  endif()
endforeach()
# A failed run into a folder that is there leaves it as it was.
file(MAKE_DIRECTORY ${WORK}/kept)
file(WRITE ${WORK}/kept/mine.txt "mine")
poftool(1 prepare --all --hog d2.hog --pig short.pig -o kept)
expect("prepare --all with short.pig" "${err}"
  "poftool: kept${sep}robot${sep}eye#00.bmp: bitmap \"eye\" frame 0 of the PIG cannot be read: [^\n]*\n")
expect("prepare --all with short.pig" "${err}" "\npoftool: kept: [0-9]+ of [0-9]+ models cannot be prepared, so none is written\n$")
expect_folder(kept mine.txt)

if(failures)
  message(FATAL_ERROR "poftool:\n${failures}")
endif()
