# Embedding an application's own images, the way the built-in skin is embedded in VaDiro.
#
#   vadiro_embed_images(<target> NAME <block> FILES <image files>...)
#
# compiles the files (PNG, JPEG or BMP, read at build time, rebuilt when they change) into <target>
# as one block of images named <block>, a C++ identifier. The target gets a header
#
#   #include "vadiro_embedded/<block>.h"   // declares const vadiro::TKvEmbeddedImages* <block>()
#
# in namespace vadiro_embedded, and the block is registered under its name for
# vadiro::FindEmbeddedImages("<block>"). Either is the Instance of
#   vadiro::TVaDiroResManagerObj()->AddRes(Instance, "ResourceName", ResID, Description);
# Each image's resource name is its file name without folder and last extension ("ok.png"
# gives "ok"), compared as the store compares identifiers (trimmed, ASCII case ignored), so
# two files whose names differ only so are refused. Call it in the directory that creates
# <target>; the target is linked to VaDiro::vadiro.

function(vadiro_embed_images target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME" "FILES")
  set(fn "vadiro_embed_images")
  # The generator script lies beside this file, in the source tree or the installed package.
  set(gen ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VaDiroEmbedImagesGen.cmake)
  string(ASCII 1 control_first)
  string(ASCII 31 control_last)
  string(ASCII 127 del)
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}: unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${fn}: ${target} is not a target")
  endif()
  if(NOT "${ARG_NAME}" MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${fn}: NAME \"${ARG_NAME}\" must be a C++ identifier "
                        "(letters, digits and underscores, not starting with a digit)")
  endif()
  if(NOT ARG_FILES)
    message(FATAL_ERROR "${fn}: ${ARG_NAME} has no FILES")
  endif()
  get_property(taken GLOBAL PROPERTY _VADIRO_EMBEDDED_BLOCKS)
  if(ARG_NAME IN_LIST taken)
    message(FATAL_ERROR "${fn}: a block named ${ARG_NAME} is embedded already")
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(imported OR aliased)
    message(FATAL_ERROR "${fn}: ${target} is an imported or alias target; name the real one")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
    message(FATAL_ERROR "${fn}: ${target} compiles no sources")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "${fn}: call it in ${target_dir}, where ${target} is made")
  endif()

  # The manifest hands the files to the generator at build time. Paths go in bracket
  # arguments, whose closing bracket is chosen so that no path can end one early.
  set(manifest "set(VADIRO_EMBED_NAME ${ARG_NAME})\n")
  set(keys "")
  set(depends "")
  set(count 0)
  foreach(file IN LISTS ARG_FILES)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    cmake_path(GET file FILENAME filename)
    cmake_path(GET file STEM LAST_ONLY stem)
    cmake_path(GET file EXTENSION LAST_ONLY ext)
    string(TOLOWER "${ext}" ext)
    if(NOT ext MATCHES "^\\.(png|jpg|jpeg|bmp)$")
      message(FATAL_ERROR "${fn}: ${file} is not a PNG, JPEG or BMP file (.png, .jpg, .jpeg, .bmp)")
    endif()
    # Control characters (a line break above all) have no place in a resource name, and build
    # tools do not take them in paths.
    if(filename MATCHES "[${control_first}-${control_last}${del}]")
      message(FATAL_ERROR "${fn}: the name of ${file} holds a control character")
    endif()
    # CMake takes a backslash in a path for a folder separator, so the file would not be found.
    if(filename MATCHES "\\\\")
      message(FATAL_ERROR "${fn}: the name of ${file} holds a backslash")
    endif()
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
      message(FATAL_ERROR "${fn}: ${file} does not exist")
    endif()
    # The key the store compares: blanks trimmed, ASCII letters in upper case.
    string(REGEX REPLACE "^ +| +$" "" key "${stem}")
    string(TOUPPER "${key}" key)
    if(key STREQUAL "")
      message(FATAL_ERROR "${fn}: ${file} gives an empty resource name")
    endif()
    if(key IN_LIST keys)
      message(FATAL_ERROR "${fn}: two files of ${ARG_NAME} give the resource name \"${stem}\"")
    endif()
    list(APPEND keys "${key}")
    set(eq "=")
    while(file MATCHES "]${eq}]" OR stem MATCHES "]${eq}]")
      string(APPEND eq "=")
    endwhile()
    string(APPEND manifest "set(VADIRO_EMBED_FILE_${count} [${eq}[${file}]${eq}])\n"
                           "set(VADIRO_EMBED_STEM_${count} [${eq}[${stem}]${eq}])\n")
    list(APPEND depends "${file}")
    math(EXPR count "${count} + 1")
  endforeach()
  string(APPEND manifest "set(VADIRO_EMBED_COUNT ${count})\n")
  set_property(GLOBAL APPEND PROPERTY _VADIRO_EMBEDDED_BLOCKS ${ARG_NAME})

  set(out ${CMAKE_CURRENT_BINARY_DIR}/vadiro_embedded_${ARG_NAME})
  set(cpp ${out}/${ARG_NAME}.cpp)
  set(hdr ${out}/include/vadiro_embedded/${ARG_NAME}.h)
  # Rewritten only when it changes, so that a new configure does not rebuild the block.
  file(WRITE ${out}/manifest.cmake.new "${manifest}")
  file(COPY_FILE ${out}/manifest.cmake.new ${out}/manifest.cmake ONLY_IF_DIFFERENT)
  add_custom_command(OUTPUT ${cpp} ${hdr}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${out}/manifest.cmake -DOUT_CPP=${cpp} -DOUT_H=${hdr}
      -P ${gen}
    DEPENDS ${out}/manifest.cmake ${gen} ${depends}
    COMMENT "Embedding the images of ${ARG_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp} ${hdr})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${out}/include>)
  target_link_libraries(${target} PRIVATE VaDiro::vadiro)
endfunction()
