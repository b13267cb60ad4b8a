#pragma once
// The show's callbacks in the shell's registry: one frame per idle turn of the loop, the
// Escape key, and the shutdown.
#include "platform/win32/WinUser.h"

// One frame: at 112 seconds of ShowClock it asks for the close and draws nothing; otherwise it
// clears to ClearColor and the depth buffer, lets the timeline render, presents and sleeps
// 10 milliseconds.
void OnFrame();

// Escape asks for the close; every key is consumed with result 0.
LRESULT OnKey(HWND window, WPARAM key);

// The shutdown, inside the window's close handling: shows the cursor again, frees the song and
// closes the sound, and frees the timeline's lists. Both arguments are ignored; returns 0.
int OnClose(int, int);
