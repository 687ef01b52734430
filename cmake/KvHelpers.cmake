# Shared build settings and small helpers for every folder.

set(KV_ROOT ${CMAKE_SOURCE_DIR})

# Each library sees only its own folder and the folders of the libraries it links: a staged
# include root per library holds a link to its source folder under the same relative path,
# so sources keep writing "store/library_store.h" and an include across the layering fails.
set(KV_INCLUDE_STAGE ${CMAKE_BINARY_DIR}/include)

add_library(kv_options INTERFACE)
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

# kv_stage_folder(target): the staged include root of target, holding its source folder.
function(kv_stage_folder target)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(stage ${KV_INCLUDE_STAGE}/${target})
  get_filename_component(parent ${stage}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${stage}/${rel})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${rel} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${stage})
endfunction()

# kv_library(name SOURCES ... [DEPS ...]): one static library per folder; it and whatever links
# it may include its folder's headers, and nothing else of the system's own.
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kv_options ${ARG_DEPS})
  kv_stage_folder(${name})
endfunction()

# kv_headers(name HEADERS ... [DEPS ...]): a header-only library publishing only the named headers
# of this folder, for a layer that may use a folder's interfaces but not the rest of it.
function(kv_headers name)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(stage ${KV_INCLUDE_STAGE}/${name})
  file(MAKE_DIRECTORY ${stage}/${rel})
  foreach(header ${ARG_HEADERS})
    if(NOT EXISTS ${stage}/${rel}/${header})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${stage}/${rel}/${header} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} INTERFACE ${stage})
endfunction()

# Tests, benchmarks and fuzz targets may also include the shared test helpers under tests/.
add_library(kv_test_headers INTERFACE)
file(MAKE_DIRECTORY ${KV_INCLUDE_STAGE}/kv_test_headers)
if(NOT EXISTS ${KV_INCLUDE_STAGE}/kv_test_headers/tests)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tests ${KV_INCLUDE_STAGE}/kv_test_headers/tests SYMBOLIC)
endif()
target_include_directories(kv_test_headers INTERFACE ${KV_INCLUDE_STAGE}/kv_test_headers)

# kv_test(name SOURCES ... [DEPS ...]): a GoogleTest executable registered with CTest.
function(kv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_options kv_test_headers ${ARG_DEPS} GTest::gmock
                                        GTest::gtest GTest::gtest_main)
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
  target_link_libraries(${name} PRIVATE kv_options kv_test_headers ${ARG_DEPS}
                                        benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kv_fuzz(name SOURCES ... [DEPS ...] [CORPUS dir]): a libFuzzer target; its kept corpus
# (crash fixtures and seeds) is replayed once by CTest.
function(kv_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kv_options kv_test_headers ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(ARG_CORPUS AND KV_BUILD_TESTS)
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${ARG_CORPUS})
  endif()
endfunction()
