# The sound layer of the browser build: the same module loading as natively, libopenmpt compiled
# from the native build's own version (Libopenmpt.cmake), and Web Audio in place of SDL's audio
# (platform/fmod/web/). Included by the browser's platform table after platform_files.
include(${CMAKE_CURRENT_LIST_DIR}/Libopenmpt.cmake)
lumare_library(platform_fmod SOURCES_DIR ${PROJECT_SOURCE_DIR}/platform/fmod EXCLUDE "/SoundOutput\\.cpp$"
  SOURCES ${PROJECT_SOURCE_DIR}/platform/fmod/web/SoundOutput.cpp PRIVATE platform_files lumare_openmpt)
set(sound_js ${PROJECT_SOURCE_DIR}/platform/fmod/web/SoundOutput.js)
target_link_options(platform_fmod INTERFACE "SHELL:--js-library ${sound_js}")
set_property(TARGET platform_fmod APPEND PROPERTY INTERFACE_LINK_DEPENDS ${sound_js})
