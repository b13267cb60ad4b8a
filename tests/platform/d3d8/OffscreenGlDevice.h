#pragma once
// The OpenGL device as the shared device suite sees it when it draws offscreen, whichever
// dialect it speaks; each runner adds the device's name (kName).
#include "platform/win32/WinTypes.h"

struct OffscreenGlDevice {
    static constexpr bool kDrawsPixels = true;
    static constexpr bool kBackBufferAlwaysLocks = true;
    static void Start() {}
    static void Finish() {}
    static HWND Window(UINT, UINT) { return nullptr; }  // offscreen here; the window tests have one
};
