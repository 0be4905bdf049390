# Installs VaDiro from the build tree into a temporary prefix, then builds and runs the
# consumer example against it with find_package, and again with add_subdirectory; then a
# project that embeds its own images, with find_package.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX_FLAGS=... -P packaging.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(mode package subdirectory)
  set(dir ${WORK_DIR}/${mode})
  if(mode STREQUAL package)
    set(how -DCMAKE_PREFIX_PATH=${prefix})
  else()
    set(how -DVADIRO_SOURCE_DIR=${SOURCE_DIR})
  endif()
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${dir} -G Ninja
      -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}" ${how})
  run(${CMAKE_COMMAND} --build ${dir})
  # Headless whatever the machine has, so that no window waits for a user; the example then
  # writes a picture of its form.
  run(${dir}/consumer --headless --out ${dir}/consumer.png)
  if(NOT EXISTS ${dir}/consumer.png)
    message(FATAL_ERROR "the consumer example wrote no picture")
  endif()
endforeach()
# A project that embeds its own images through the installed package's vadiro_embed_images.
set(dir ${WORK_DIR}/embed)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/resources/embed_consumer -B ${dir} -G Ninja
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${dir})
run(${dir}/embed_consumer)
file(REMOVE_RECURSE ${WORK_DIR})
