# libopenmpt for the browser build: the Debian source of the very version the native build links
# (the system's libopenmpt-dev), compiled here with the browser build's own compiler, so that the
# music renders to the same samples in both. Gives the static library target lumare_openmpt,
# whose users include <libopenmpt/libopenmpt.h> as they do natively.
#
# LUMARE_WEB_SOURCES: where the Debian sources are unpacked (scripts/fetch-debian-source.sh
# fetches them there at configure time, once).

set(LUMARE_WEB_SOURCES ${CMAKE_BINARY_DIR}/sources CACHE PATH "Where the browser build unpacks the Debian sources it compiles")
set(LUMARE_OPENMPT_VERSION 0.6.9 CACHE STRING "The libopenmpt version the browser build compiles (the native build's)")

execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh libopenmpt ${LUMARE_WEB_SOURCES}
  OUTPUT_VARIABLE openmpt_dir OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0 OR NOT EXISTS "${openmpt_dir}/libopenmpt/libopenmpt.h")
  message(FATAL_ERROR "the Debian source of libopenmpt could not be fetched into ${LUMARE_WEB_SOURCES} (see above)")
endif()
file(STRINGS ${openmpt_dir}/libopenmpt/libopenmpt_version.mk version_lines REGEX "^LIBOPENMPT_VERSION_(MAJOR|MINOR|PATCH)=")
string(REGEX REPLACE "[^;]*=([0-9]+)" "\\1" version_numbers "${version_lines}")
string(REPLACE ";" "." openmpt_version "${version_numbers}")
if(NOT openmpt_version STREQUAL LUMARE_OPENMPT_VERSION)
  message(FATAL_ERROR "${openmpt_dir} holds libopenmpt ${openmpt_version}, not ${LUMARE_OPENMPT_VERSION}, the version "
                      "the native build plays with")
endif()
message(STATUS "libopenmpt ${openmpt_version} for the browser from ${openmpt_dir}")

# The library's own sources, as its Makefile.am lists them: every file of these folders, and the
# four of its interface. Nothing else is compiled in (no zlib, mpg123 or Vorbis: XM modules use
# none of them).
file(GLOB_RECURSE openmpt_sources CONFIGURE_DEPENDS
  ${openmpt_dir}/common/*.cpp ${openmpt_dir}/soundlib/*.cpp ${openmpt_dir}/sounddsp/*.cpp ${openmpt_dir}/src/*.cpp)
list(APPEND openmpt_sources
  ${openmpt_dir}/libopenmpt/libopenmpt_c.cpp ${openmpt_dir}/libopenmpt/libopenmpt_cxx.cpp
  ${openmpt_dir}/libopenmpt/libopenmpt_ext_impl.cpp ${openmpt_dir}/libopenmpt/libopenmpt_impl.cpp)

add_library(lumare_openmpt STATIC ${openmpt_sources})
target_compile_definitions(lumare_openmpt PRIVATE LIBOPENMPT_BUILD)
target_include_directories(lumare_openmpt PRIVATE
  ${openmpt_dir}/build/svn_version ${openmpt_dir} ${openmpt_dir}/src ${openmpt_dir}/common)
# Its users write <libopenmpt/libopenmpt.h>: they see the interface folder's parent, through a
# folder holding only that, as the system's include folder gives it natively.
set(openmpt_include ${CMAKE_BINARY_DIR}/include/lumare_openmpt)
file(MAKE_DIRECTORY ${openmpt_include})
file(CREATE_LINK ${openmpt_dir}/libopenmpt ${openmpt_include}/libopenmpt SYMBOLIC)
target_include_directories(lumare_openmpt SYSTEM INTERFACE ${openmpt_include})
# The library is someone else's code: its own warnings left alone, and none of ours turned into
# errors. It is written for C++17 and later, and compiled as C++20 like everything else here (the
# browser build's compatibility header for its older C++ library assumes C++20).
target_compile_options(lumare_openmpt PRIVATE -w -O2)
