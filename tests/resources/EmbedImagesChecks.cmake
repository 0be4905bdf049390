# What vadiro_embed_images refuses at configure time, each with a message saying why: one small
# project per case, configured and expected to fail.
#   cmake -DSOURCE_DIR=<VaDiro source> -DWORK_DIR=<scratch folder> -P EmbedImagesChecks.cmake
file(REMOVE_RECURSE ${WORK_DIR})

# Each case: a name, the calls after the target "app" is made, and what the error must say.
set(cases
  "bad name|vadiro_embed_images(app NAME 1st FILES a.png)|must be a C\\+\\+ identifier"
  "no name|vadiro_embed_images(app FILES a.png)|must be a C\\+\\+ identifier"
  "no files|vadiro_embed_images(app NAME Pics)|Pics has no FILES"
  "not a target|vadiro_embed_images(nothing NAME Pics FILES a.png)|nothing is not a target"
  "other kind|vadiro_embed_images(app NAME Pics FILES a.gif)|a.gif is not a PNG, JPEG or BMP"
  "missing file|vadiro_embed_images(app NAME Pics FILES gone.png)|gone.png does not exist"
  "backslash|vadiro_embed_images(app NAME Pics FILES [[x\\y.png]])|holds a backslash"
  "same name twice|vadiro_embed_images(app NAME Pics FILES a.png sub/A.PNG)|give the resource name \"A\""
  "empty name|vadiro_embed_images(app NAME Pics FILES [[ .png]])|empty resource name"
  "block twice|vadiro_embed_images(app NAME Pics FILES a.png)\nvadiro_embed_images(app NAME Pics FILES b.png)|Pics is embedded already"
  "no sources|add_custom_target(tool)\nvadiro_embed_images(tool NAME Pics FILES a.png)|tool compiles no sources"
  "alias|add_library(my::app ALIAS app)\nvadiro_embed_images(my::app NAME Pics FILES a.png)|my::app is an imported or alias target"
  "other folder|add_subdirectory(sub)|call it in"
)

set(failures "")
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 calls)
  list(GET parts 2 expected)
  string(REPLACE "\\n" "\n" calls "${calls}")
  set(dir ${WORK_DIR}/case${n})
  math(EXPR n "${n} + 1")
  foreach(f a.png b.png sub/A.PNG a.gif [[ .png]])
    file(WRITE "${dir}/${f}" "x")
  endforeach()
  file(WRITE ${dir}/sub/CMakeLists.txt "vadiro_embed_images(app NAME Pics FILES A.PNG)\n")
  file(WRITE ${dir}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(EmbedCheck NONE)\n"
    "include(${SOURCE_DIR}/cmake/VaDiroEmbedImages.cmake)\n"
    "add_library(app STATIC main.c)\n"
    "${calls}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(rc EQUAL 0)
    list(APPEND failures "${what}: configured without an error")
  elseif(NOT err MATCHES "vadiro_embed_images: [^\n]*${expected}")
    list(APPEND failures "${what}: the error does not say \"${expected}\":\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${n} refusals checked")
