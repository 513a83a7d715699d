# poftool and pofhost in the user's language: Russian help, command help
# and errors where the environment (natively LANG, under wine the locale
# that gives the Windows user interface language) says Russian, English
# where it says nothing of a language, and --lang over both. Under wine
# the output goes through a pipe, so it must come as UTF-8.
#   cmake -DPOFTOOL=poftool -DPOFHOST=pofhost -DWORK=folder [-DEMULATOR=wine-run] -P poftool_languages.cmake
foreach(var POFTOOL POFHOST WORK)
  if(NOT ${var})
    message(FATAL_ERROR "poftool_languages.cmake: -D${var}=... is missing")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/poftool_run.cmake)  # expect()
set(failures "")

# run(LANGUAGE EXPECTED_EXIT_CODE PROGRAM ARGS...): LANGUAGE "ru" or "C"
# is the environment's; out and err land in the caller's scope.
function(run language expected program)
  if(EMULATOR)
    if(language STREQUAL "ru")
      set(prefix ${EMULATOR} --locale ru_RU.UTF-8)
    else()
      set(prefix ${EMULATOR})
    endif()
  elseif(language STREQUAL "ru")
    set(prefix ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES --unset=LANGUAGE LANG=ru_RU.UTF-8)
  else()
    set(prefix ${CMAKE_COMMAND} -E env --unset=LC_MESSAGES --unset=LANGUAGE LC_ALL=C LANG=C)
  endif()
  execute_process(COMMAND ${prefix} ${program} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  string(REPLACE "\r" "" o "${o}")
  string(REPLACE "\r" "" e "${e}")
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
  if(NOT r STREQUAL expected)
    set(failures "${failures}${language}: ${program} ${ARGN}: exit code ${r}, expected ${expected}\n  stdout: ${o}\n  stderr: ${e}\n"
      PARENT_SCOPE)
  endif()
endfunction()


# Help, a command's help and a failing command, in each language.
set(russian_help "^Модели Descent \\(\\.pof\\) из архивов игры.*\nИспользование: poftool \\[ПАРАМЕТРЫ\\] КОМАНДА\n.*Команды:\n  list +Показать файлы архива HOG")
set(english_help "^Descent models \\(\\.pof\\) from the game's archives.*\nUsage: poftool \\[OPTIONS\\] SUBCOMMAND\n.*Subcommands:\n  list +List a HOG archive's")
set(russian_error "^poftool: не указан обязательный аргумент ARCHIVE\n\\(как пользоваться: poftool list --help\\)\n$")
set(english_error "^poftool: ARCHIVE is required\n\\(poftool list --help tells how to use it\\)\n$")

run(ru 0 ${POFTOOL} --help)
expect("Russian --help" "${out}" "${russian_help}")
run(ru 0 ${POFTOOL} convert --help)
expect("Russian convert --help" "${out}" "^Записать то, что основная программа получает из MODEL\\.pof, в формате glTF 2\\.0 или OBJ\nИспользование: poftool convert \\[ПАРАМЕТРЫ\\] model\n\nАргументы:\n.*\nПараметры:\n  -h,--help +Показать эту справку и выйти\n")
run(ru 2 ${POFTOOL} list)
expect("Russian error" "${err}" "${russian_error}")
run(ru 2 ${POFTOOL} list a b c)
expect("Russian extras" "${err}" "^poftool: Лишние аргументы: c b\n")
# CLI11's own messages, each with its values in the Russian sentence.
run(ru 2 ${POFTOOL} gallery --hxm a.hxm -o x)
expect("Russian needs" "${err}" "^poftool: --hxm можно указывать только вместе с --ham\n")
run(ru 2 ${POFTOOL} render x.pof -o x.png --size 1)
expect("Russian range" "${err}" "^poftool: --size: значение 1 вне диапазона от [0-9]+ до [0-9]+\n")
run(ru 2 ${POFTOOL} render x.pof -o)
expect("Russian missing value" "${err}" "^poftool: --output: не хватает значения \\(нужно: 1, тип ТЕКСТ:[^)]+\\)\n")
run(ru 2 ${POFTOOL} list --lang de)
expect("a language poftool lacks" "${err}" "^poftool: --lang: de: у poftool нет такого языка\n")
# The archive readers' own errors, their values in the Russian sentence.
file(WRITE ${WORK}/cut.hog "DHFabc")
file(WRITE ${WORK}/long.hog "DHFrobot.pofxxxxabcd")
file(WRITE ${WORK}/odd.ham "HAM!abcd")
run(ru 1 ${POFTOOL} list cut.hog)
expect("Russian HOG cut short" "${err}" "^poftool: cut\\.hog: архив обрывается на заголовке файла 1 \\(байт 3\\)\n$")
run(ru 1 ${POFTOOL} list long.hog)
expect("Russian HOG entry" "${err}"
  "^poftool: long\\.hog: файл 1 \\(«robot\\.pofxxxx»\\) занимает, по его заголовку, байтов: 1684234849, а в архиве осталось только 0\n$")
run(ru 1 ${POFTOOL} list odd.ham)
expect("Russian HAM version" "${err}" "^poftool: odd\\.ham: файл HAM версии 1684234849 \\(известны версии 2 и 3\\)\n$")
run(C 1 ${POFTOOL} list long.hog)
expect("English HOG entry" "${err}"
  "^poftool: long\\.hog: entry 1 \\(\"robot\\.pofxxxx\"\\) claims 1684234849 bytes, but only 0 remain in the archive\n$")

# A reader's refusal: its place in the file and what is wrong, one sentence.
file(WRITE ${WORK}/two_corners.obj "v 0 0 0\nf 1 2\n")
run(ru 1 ${POFTOOL} build two_corners.obj -o two_corners.pof)
expect("Russian build refusal" "${err}" "^poftool: two_corners\\.obj: строка 2: у грани должно быть не меньше трёх углов\n$")
run(C 1 ${POFTOOL} build two_corners.obj -o two_corners.pof)
expect("English build refusal" "${err}" "^poftool: two_corners\\.obj: line 2: a face needs three corners\n$")
# The compiler's refusals too: 11 objects are 11 submodels, one more than the games allow.
set(eleven "v 0 0 0\nv 1 0 0\nv 0 1 0\n")
foreach(i RANGE 1 11)
  string(APPEND eleven "o p${i}\nf 1 2 3\n")
endforeach()
file(WRITE ${WORK}/eleven.obj "${eleven}")
run(ru 1 ${POFTOOL} build eleven.obj -o eleven.pof)
expect("Russian compiler refusal" "${err}" "^poftool: eleven\\.obj: 11 подмоделей, а игры допускают не больше 10\n$")
run(C 1 ${POFTOOL} build eleven.obj -o eleven.pof)
expect("English compiler refusal" "${err}" "^poftool: eleven\\.obj: 11 submodels, the games allow 10\n$")

run(C 0 ${POFTOOL} --help)
expect("English --help" "${out}" "${english_help}")
run(C 2 ${POFTOOL} list)
expect("English error" "${err}" "${english_error}")

# The commands' own messages: a file error, a command's usage line, a
# footer, a refused file.
run(ru 1 ${POFTOOL} list missing.hog)
expect("Russian file error" "${err}" "^poftool: missing\\.hog: нет такого файла\n$")
run(C 1 ${POFTOOL} list missing.hog)
expect("English file error" "${err}" "^poftool: missing\\.hog: no such file\n$")
run(ru 2 ${POFTOOL} gallery -o x)
expect("Russian gallery usage" "${err}"
  "^poftool: для gallery нужны модели или --pig с --hog .*\n\\(как пользоваться: poftool gallery --help\\)\n$")
run(ru 0 ${POFTOOL} extract --help)
expect("Russian extract --help" "${out}" "\n  --force +заменять существующие файлы\n.*\nПримеры:\n  poftool extract descent\\.hog")
run(ru 1 ${POFTOOL} build model.txt -o model.pof)
expect("Russian build refusal" "${err}" "^poftool: model\\.txt: это не файл \\.glb, \\.gltf или \\.obj\n$")

# --lang over the environment, before or after the command.
run(C 0 ${POFTOOL} --lang ru --help)
expect("--lang ru --help" "${out}" "${russian_help}")
run(C 2 ${POFTOOL} list --lang=ru)
expect("list --lang=ru" "${err}" "${russian_error}")
run(ru 2 ${POFTOOL} --lang en list)
expect("--lang en list" "${err}" "${english_error}")
run(ru 0 ${POFTOOL} --lang en --help)
expect("--lang en --help" "${out}" "${english_help}")

# The version line and pofhost's data lines are no messages.
run(ru 0 ${POFTOOL} --version)
expect("Russian --version" "${out}" "^poftool [0-9]+\\.[0-9]+\\.[0-9]+\n$")
run(ru 2 ${POFHOST})
expect("pofhost's usage in Russian" "${err}" "^использование: pofhost \\[параметры\\] МОДЕЛЬ\\.pof\n")
run(C 2 ${POFHOST} --lang ru)
expect("pofhost --lang ru" "${err}" "^использование: pofhost")
run(ru 2 ${POFHOST} --lang en)
expect("pofhost --lang en" "${err}" "^usage: pofhost \\[options\\] MODEL\\.pof\n")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
