# The platform layers of the browser build: the same library names as the native table in
# platform/CMakeLists.txt, so every layer above links them unchanged. Each row says where the
# browser's version differs.
set(p ${PROJECT_SOURCE_DIR}/platform)

# zlib, libpng and libjpeg-turbo: Debian's own sources of the versions the native build links,
# compiled for the browser by scripts/web.sh into LUMARE_WEB_PREFIX, so that pictures decode to
# the same bytes.
if(NOT LUMARE_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs LUMARE_WEB_PREFIX, the image libraries built for it "
                      "(scripts/web.sh --build makes them)")
endif()
function(lumare_web_import target file)
  if(NOT EXISTS ${LUMARE_WEB_PREFIX}/lib/${file})
    message(FATAL_ERROR "${LUMARE_WEB_PREFIX}/lib/${file} is missing (scripts/web.sh --build makes it)")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${LUMARE_WEB_PREFIX}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES ${LUMARE_WEB_PREFIX}/include)
endfunction()
lumare_web_import(ZLIB::ZLIB libz.a)
lumare_web_import(PNG::PNG libpng16.a)
set_target_properties(PNG::PNG PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
lumare_web_import(JPEG::JPEG libjpeg.a)

# Input files: the same (the page's files are emscripten's in-memory file system).
lumare_library(platform_files SOURCES_DIR ${p}/files)

add_library(platform_win32_types INTERFACE)
lumare_include_root(platform_win32_types INTERFACE platform/win32/WinTypes.h)

# The window layer over the page (platform/web): the same calls, the message queue, the class and
# window records and the performance counter shared with the native layer (the counter reads the
# browser's clock, which is what CLOCK_MONOTONIC is here, through the same replaceable source).
lumare_library(platform_win32 SOURCES_DIR ${p}/web
  SOURCES ${p}/win32/MessageQueue.cpp ${p}/win32/Clock.cpp ${p}/win32/WindowRecords.cpp
  HEADERS platform/win32/WinTypes.h platform/win32/WinUser.h platform/win32/Hooks.h platform/win32/Clock.h
          platform/win32/SdlWindow.h platform/win32/LayerState.h)

# The device API and its back ends. The OpenGL device speaks OpenGL ES 3.0 on the page's WebGL2
# context (gl/WebGlContext.cpp instead of EGL and SDL2 contexts), with the GL entry points linked
# directly (platform/web/gl: WebGL2's header under the desktop one's name); what it asks of SDL2
# is answered by platform/web/sdl.
lumare_library(d3d8_front SOURCES_DIR ${p}/d3d8 EXCLUDE "/d3d8backends\\.h$" PUBLIC platform_win32_types)
add_library(d3d8_backends INTERFACE)
lumare_include_root(d3d8_backends INTERFACE platform/d3d8/d3d8backends.h)
lumare_library(d3d8_record SOURCES_DIR ${p}/d3d8/record PUBLIC d3d8_front PRIVATE d3d8_backends)
lumare_library(d3d8_gl SOURCES_DIR ${p}/d3d8/gl EXCLUDE "/EglContext\\.cpp$" "/SdlGlContext\\.cpp$" "/X11ShmImage\\.cpp$" "/RasterThreads\\.cpp$"
  SOURCES ${p}/web/gl/DesktopGl.cpp PUBLIC d3d8_front PRIVATE d3d8_backends platform_win32)
target_include_directories(d3d8_gl BEFORE PRIVATE ${p}/web/sdl ${p}/web/gl)
lumare_library(platform_d3d8 INTERNAL SOURCES_DIR ${p}/d3d8/devices
  PUBLIC d3d8_front PRIVATE d3d8_backends d3d8_gl d3d8_record)

# Textures from image files: the same.
lumare_library(platform_d3dx SOURCES_DIR ${p}/d3dx PUBLIC platform_d3d8 PRIVATE platform_files PNG::PNG JPEG::JPEG)

# Music: the same module loading, libopenmpt compiled from the native build's version, and Web
# Audio in place of SDL's audio (cmake/web/Sound.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Sound.cmake)
