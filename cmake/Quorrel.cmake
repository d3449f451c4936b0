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
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endfunction()

# quorrel_benchmark(name sources...): a Google Benchmark executable; built, never run by ctest.
function(quorrel_benchmark name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  quorrel_warnings(${name})
endfunction()
