# The browser build: Debian's emscripten, with the settings every one of its compilations shares.
# Used by scripts/web.sh (cmake -DCMAKE_TOOLCHAIN_FILE=cmake/web/Toolchain.cmake); the image
# libraries it builds first come through the same file, so they are compiled alike.
if(NOT EMSCRIPTEN_ROOT_PATH)
  set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
endif()
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

# C++ exceptions are how the engine reports a failed start-up; emscripten leaves them off unless
# asked. The C++ library lacks a few C++20 names (compat/LibcxxCompat.h). The cloud generator's SSE2 lanes become WebAssembly SIMD.
set(CMAKE_C_FLAGS_INIT "-msimd128 -msse2")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -msimd128 -msse2 -include ${CMAKE_CURRENT_LIST_DIR}/compat/LibcxxCompat.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")

# The page has no test or benchmark programs; the native build runs those.
set(LUMARE_TESTS OFF CACHE BOOL "Build the tests")
set(LUMARE_BENCH OFF CACHE BOOL "Build the benchmarks")
