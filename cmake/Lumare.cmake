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

# lumare_include_root(<target> <scope> <path>...)
# Gives the target an include folder of its own in the build tree that holds only the given
# paths (relative to the repository root, folders or single headers) as links into the
# sources. Includes stay written from the repository root ("3deng_dx8/math/Vector.h"), but a
# library and whoever links it see only what it and the libraries below it expose, so an
# include of a layer above fails to compile instead of building by accident.
function(lumare_include_root target scope)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  # Made afresh each time, so a header moved to another layer is not left visible here.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "${target} exposes ${path}, which is not in the sources")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# lumare_library(<target> [RECURSE] [INTERNAL] [SOURCES_DIR <dir>] [SOURCES <file>...]
#                [HEADERS <path>...] [PUBLIC <deps>...] [PRIVATE <deps>...] [EXCLUDE <regex>...])
# Sources are the .cpp files of the folder (and below it with RECURSE) and any SOURCES; a
# folder with none yet gives an interface target, so later layers can link it before it is
# filled. The library exposes the headers of its folder (without RECURSE, not those of the
# folders inside it, which are libraries of their own) and the HEADERS paths (relative to the
# repository root), through its include root; an INTERNAL library's headers are for its own
# sources only. EXCLUDE leaves out the sources and headers that match.
function(lumare_library target)
  cmake_parse_arguments(A "RECURSE;INTERNAL" "SOURCES_DIR" "PUBLIC;PRIVATE;EXCLUDE;SOURCES;HEADERS" ${ARGN})
  if(NOT A_SOURCES_DIR)
    set(A_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${A_SOURCES_DIR})
  set(exposed ${A_HEADERS})
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_SOURCES_DIR}/*.cpp)
    list(APPEND exposed ${dir})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_SOURCES_DIR}/*.cpp)
    file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${A_SOURCES_DIR}/*.h)
    list(APPEND exposed ${headers})
  endif()
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
    list(FILTER exposed EXCLUDE REGEX "${ex}")
  endforeach()
  list(APPEND srcs ${A_SOURCES})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    if(A_INTERNAL)
      lumare_include_root(${target} PRIVATE ${exposed})
    else()
      lumare_include_root(${target} PUBLIC ${exposed})
    endif()
    target_link_libraries(${target} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    lumare_include_root(${target} INTERFACE ${exposed})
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
