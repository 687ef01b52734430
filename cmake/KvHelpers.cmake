# Shared build settings and small helpers for every folder.

set(KV_ROOT ${CMAKE_SOURCE_DIR})

add_library(kv_options INTERFACE)
target_include_directories(kv_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(kv_options INTERFACE -Wall -Wextra -Wpedantic)
if(DEFINED ENV{CI} AND "$ENV{CI}" STREQUAL "true")
  target_compile_options(kv_options INTERFACE -Werror)
endif()
if(KV_SANITIZE)
  target_compile_options(kv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(kv_options INTERFACE -fsanitize=address,undefined)
endif()

# A fuzzing build (-DKV_FUZZ_INSTRUMENT=ON, clang) instruments every library for coverage, so
# the fuzz targets are guided through the code they call, not only their own file.
option(KV_FUZZ_INSTRUMENT "Instrument every library for libFuzzer coverage" OFF)
if(KV_FUZZ_INSTRUMENT)
  target_compile_options(kv_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# kv_library(name SOURCES ... [DEPS ...]): one static library per folder.
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kv_options ${ARG_DEPS})
endfunction()

# kv_test(name SOURCES ... [DEPS ...]): a GoogleTest executable registered with CTest.
function(kv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_options ${ARG_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KV_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kv_bench(name SOURCES ... [DEPS ...]): a Google Benchmark program (not run by CTest).
function(kv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kv_fuzz(name SOURCES ... [DEPS ...] [CORPUS dir]): a libFuzzer target; its kept corpus
# (crash fixtures and seeds) is replayed once by CTest.
function(kv_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_options ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(ARG_CORPUS AND KV_BUILD_TESTS)
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${ARG_CORPUS})
  endif()
endfunction()
