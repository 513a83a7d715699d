# The Windows poftool.exe under wine: convert, render and gallery on the
# sample models, a failed model's line and no output, a gallery run again,
# refused over a changed file and forced, and the glTF files it wrote
# judged by the Khronos glTF Validator (Node, natively).
#   cmake -DEMULATOR=wine-run -DPOFTOOL=poftool.exe -DMAKE_SAMPLES=make_samples.exe -DWORK=folder
#         -DNODE=node -DVALIDATE=tests/judges/gltf_validate.js -DNODE_MODULES=build/node/node_modules
#         -P win32_poftool_models.cmake

foreach(var EMULATOR POFTOOL MAKE_SAMPLES WORK VALIDATE NODE_MODULES)
  if(NOT ${var})
    message(FATAL_ERROR "win32_poftool_models.cmake: -D${var}=... is missing")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/poftool_run.cmake)
fresh_work_folder(${MAKE_SAMPLES})

poftool(0 convert cube.pof -o glb/cube.glb)
expect("convert stdout" "${out}" "^wrote glb\\\\cube.glb\n$")
poftool(0 convert twoparts.pof -o gltf/twoparts.gltf)
expect_folder(gltf twoparts.bin twoparts-texture-0.png twoparts.gltf)
poftool(0 convert twoparts.pof -o obj/twoparts.obj --scale 1)
expect_folder(obj twoparts-texture-0.png twoparts.mtl twoparts.obj)
file(STRINGS ${WORK}/obj/twoparts.obj vertices REGEX "^v ")
list(LENGTH vertices count)
expect("twoparts.obj vertices" "${count}" "^11$")
expect("twoparts.obj at scale 1" "${vertices}" "^v 25 -25 -25;")

poftool(0 render cube.pof -o cube.png --size 64)
file(READ ${WORK}/cube.png signature LIMIT 8 HEX)
expect("cube.png" "${signature}" "^89504e470d0a1a0a$")

poftool(1 convert broken.pof -o bad/broken.glb)
expect("broken stderr" "${err}" "^poftool: broken.pof: FILED. Invalida file version \\(9\\)\n$")
if(EXISTS ${WORK}/bad)
  set(failures "${failures}a failed model left the folder bad\n")
endif()

poftool(0 gallery cube.pof twoparts.pof -o gallery --size 64)
expect("gallery progress" "${err}" "poftool: model 2 of 2: twoparts.pof\n")
expect_folder(gallery cube.glb cube.png index.html twoparts.glb twoparts.png)
# The same again changes nothing; a changed file refuses the run and stays
# until --force replaces it; a model that fails leaves no gallery.
poftool(0 gallery cube.pof twoparts.pof -o gallery --size 64)
file(WRITE ${WORK}/gallery/cube.png "mine")
poftool(1 gallery cube.pof twoparts.pof -o gallery --size 64)
expect("gallery over a changed file" "${err}" "\npoftool: gallery\\\\cube.png: exists already \\(--force replaces it\\)\n$")
file(READ ${WORK}/gallery/cube.png kept)
expect("cube.png after a refused run" "${kept}" "^mine$")
poftool(0 gallery cube.pof twoparts.pof -o gallery --size 64 --force)
file(READ ${WORK}/gallery/cube.png signature LIMIT 8 HEX)
expect("cube.png with --force" "${signature}" "^89504e470d0a1a0a$")
expect_folder(gallery cube.glb cube.png index.html twoparts.glb twoparts.png)
poftool(1 gallery cube.pof broken.pof -o bad/gallery --size 64)
if(EXISTS ${WORK}/bad)
  set(failures "${failures}a gallery with a failed model left the folder bad\n")
endif()

if(NOT NODE)
  set(failures "${failures}no Node to run the glTF Validator (scripts/setup.sh installs it)\n")
else()
  execute_process(COMMAND ${NODE} ${VALIDATE} ${NODE_MODULES} glb/cube.glb gltf/twoparts.gltf gallery/cube.glb
                          gallery/twoparts.glb
    WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  if(NOT r EQUAL 0)
    set(failures "${failures}the glTF Validator:\n${o}${e}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
