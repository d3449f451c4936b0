# Helpers shared by every library of the project.

# Warnings for the project's own targets (third-party headers come in as SYSTEM includes).
function(quorrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUORREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quorrel_library(name [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
# One static library per folder: include/<name>/ public headers, src/ sources and private headers,
# tests/ unit tests (one test executable, <name>_tests, discovered by ctest). Sources are globbed so
# that adding a file needs no edit here. Fakes and fixtures that later libraries' tests reuse go in
# tests/support/ (include/ headers, src/ sources): they become the static library <name>_test_support,
# which <name>_tests links and other libraries name in their TEST_DEPS.
function(quorrel_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(NOT srcs)
    # A library without sources is headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  else()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    quorrel_warnings(${name})
  endif()

  file(GLOB_RECURSE support_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/src/*.cpp)
  if(support_srcs)
    add_library(${name}_test_support STATIC ${support_srcs})
    target_include_directories(${name}_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/include)
    target_link_libraries(${name}_test_support PUBLIC ${name} quorrel_test_support)
    quorrel_warnings(${name}_test_support)
    list(APPEND ARG_TEST_DEPS ${name}_test_support)
  endif()

  file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_srcs)
    add_executable(${name}_tests ${test_srcs})
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ${name} quorrel_test_support GTest::gtest_main GTest::gmock ${ARG_TEST_DEPS})
    target_compile_definitions(${name}_tests PRIVATE QUORREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    quorrel_warnings(${name}_tests)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit TIMEOUT 300)
  endif()

  # Tests that draw through OpenGL live in tests/gl/ and become <name>_gl_tests (see quorrel_gl_tests).
  file(GLOB gl_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gl/*.cpp)
  if(gl_test_srcs)
    quorrel_gl_tests(${name}_gl_tests ${gl_test_srcs})
    target_include_directories(${name}_gl_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_gl_tests PRIVATE ${name} ${ARG_TEST_DEPS})
    target_compile_definitions(${name}_gl_tests PRIVATE QUORREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  endif()
endfunction()

# quorrel_gl_tests(target sources...): a GoogleTest executable whose cases need an OpenGL 3.3 context.
# Its main (gl_test_main) opens one hidden GLFW window for the whole binary and sets up the GL 2D
# renderer; suites are named ...Gl and write their frames under <build>/screens/. Every case gets the
# ctest label gl, runs under tools/run-with-display.sh (which reuses a live DISPLAY, as tools/test.sh
# provides, or starts a private Xvfb) and sees Mesa capped at GL 3.3 / GLSL 3.30, so that anything newer
# fails here as it would on a 3.3 GPU.
function(quorrel_gl_tests target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE gl_test_harness gl_test_main GTest::gmock)
  quorrel_warnings(${target})
  # CMake 3.25 prefixes both discovery and the test commands with this (policy CMP0158 is not set).
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/run-with-display.sh)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS gl TIMEOUT 300
               ENVIRONMENT "MESA_GL_VERSION_OVERRIDE=3.3;MESA_GLSL_VERSION_OVERRIDE=330")
endfunction()

# quorrel_benchmark(name sources...): a Google Benchmark executable; built, never run by ctest.
function(quorrel_benchmark name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  quorrel_warnings(${name})
endfunction()
