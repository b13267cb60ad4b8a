# Shared build settings and the small helpers every folder uses.

# Same numbers in every build: no contraction into fused multiply-adds, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra)
if(LUMARE_WERROR)
  add_compile_options(-Werror)
endif()
if(LUMARE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Libraries stay loaded to the end, so the leak check can still name the system's own.
  add_library(lumare_keep_modules OBJECT ${PROJECT_SOURCE_DIR}/tests/sanitizers/KeepModulesLoaded.c)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:lumare_keep_modules>")
  add_link_options(LINKER:--export-dynamic-symbol=dlclose)
endif()

# lumare_library(<target> [RECURSE] [SOURCES_DIR <dir>] [PUBLIC <deps>...] [PRIVATE <deps>...])
# Sources are the .cpp files of the folder (and below it with RECURSE); a folder with
# none yet gives an interface target, so later layers can link it before it is filled.
function(lumare_library target)
  cmake_parse_arguments(A "RECURSE" "SOURCES_DIR" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  if(NOT A_SOURCES_DIR)
    set(A_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_SOURCES_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_SOURCES_DIR}/*.cpp)
  endif()
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_PUBLIC})
  endif()
endfunction()

# lumare_tests(<name> [LINK <deps>...])
# One GoogleTest executable per test folder, from every .cpp in it; tests run from the
# repository root and read their data files from the repository (tests/data), never from
# anything beside it. Tests draw on the recording device unless they name another
# (LUMARE_D3D8_DEVICE, d3d8devices.h).
function(lumare_tests name)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${A_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    LUMARE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LUMARE_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT LUMARE_D3D8_DEVICE=record)
endfunction()

# lumare_bench(<name> [LINK <deps>...]): one benchmark program per bench folder.
function(lumare_bench name)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${name} ${srcs})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${A_LINK} tool_common)
  target_compile_definitions(bench_${name} PRIVATE
    LUMARE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
