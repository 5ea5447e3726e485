# Helpers shared by the folders' CMakeLists.

# Warnings on our own code only; errors with VARNEX_WERROR, which the project's own builds turn on. GCC 12 and 13
# report overlapping copies inside std::string at -O3 that cannot happen (-Wrestrict): that check is left out there.
function(varnex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VARNEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library of every .cpp in the calling folder.
function(varnex_library target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  varnex_warnings(${target})
endfunction()

# One GoogleTest executable of every .cpp in the calling folder, run on the offscreen platform.
function(varnex_test target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} varnex_test_main GTest::gtest)
  varnex_warnings(${target})
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# A plug-in: a shared library with the suffix .ZEQ and no prefix that exports only the four entry points. It
# carries its own copy of the static libraries and the shell's entry points, and a file-version record.
function(varnex_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/shell/entry/PluginEntry.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".ZEQ")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} varnex_interpreter varnex_shell varnex_platform)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/zeq-exports.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/zeq-exports.map)
  target_compile_definitions(${target} PRIVATE
    VARNEX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} VARNEX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    VARNEX_VERSION_PATCH=${PROJECT_VERSION_PATCH} VARNEX_VERSION_TWEAK=0)
  varnex_warnings(${target})
endfunction()
