#pragma once
// The bridge between the window layer and what draws into its windows. SDL2 stays private to
// the layers that use it: callers get the SDL_Window* as an untyped pointer.
#include <string>

#include "platform/win32/WinTypes.h"

// Opens the display if it is not open yet. False, with SDL2's reason, when there is none
// (no DISPLAY, no usable video driver).
bool StartVideo(std::string& reason);

// The SDL_Window* behind a window, or null for a handle that is not a live window.
void* GetSdlWindow(HWND window);
