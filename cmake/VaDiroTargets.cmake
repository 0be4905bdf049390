# Helpers shared by every VaDiro target.

# Our own warnings, as errors when VADIRO_WERROR is on.
function(vadiro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VADIRO_WERROR}>:-Werror>)
  # GCC 12 at -O3 reports overlapping copies inside std::string's own operator+ ("literal" +
  # a temporary string) that cannot happen (-Wrestrict, fixed in GCC 13). It stays a warning
  # there, so that CI's Release build does not fail on the library's string code; overlapping
  # copies that do happen are caught by AddressSanitizer in the test build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<BOOL:${VADIRO_WERROR}>:-Wno-error=restrict>)
  endif()
endfunction()

# A library of VaDiro: sources, headers found from the source root (so that code includes
# "platform/gfx/Bitmap32.h"), and install rules for the library and its headers.
#   vadiro_library(name SOURCES ... HEADERS ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(vadiro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} ${ARG_SOURCES} ${ARG_HEADERS})
  add_library(VaDiro::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vadiro>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  vadiro_warnings(${name})
  if(VADIRO_INSTALL)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vadiro/${rel})
  endif()
  vadiro_install_targets(${name})
endfunction()

# More sources of an existing library from another folder (the vadiro namespace spans core/,
# resources/, forms/ ... in one library, as its units refer to one another both ways).
#   vadiro_add_sources(target SOURCES ... HEADERS ...)
function(vadiro_add_sources target)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS" ${ARGN})
  target_sources(${target} PRIVATE ${ARG_SOURCES} ${ARG_HEADERS})
  if(VADIRO_INSTALL)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vadiro/${rel})
  endif()
endfunction()

function(vadiro_install_targets)
  if(VADIRO_INSTALL)
    install(TARGETS ${ARGN} EXPORT VaDiroTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# A GoogleTest program, registered with CTest case by case.
#   vadiro_test(name SOURCES ... LIBS ...)
function(vadiro_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  vadiro_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
