#pragma once
// The program's entry: the window, the callbacks, the start-up and the message loop.
#include "platform/win32/WinUser.h"

// Returns the program's exit code: 0 when the show ends, and 0 too when start-up fails (the
// "Fatal Error" box has then said why). The command line is ignored.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showFlag);
