#pragma once
// The shell's one window class and window. Window messages become calls of the callbacks
// in the event registry; nothing here knows about graphics or time.
#include "platform/win32/WinUser.h"

inline constexpr const char* ShellClassName = "KesWin";

// Position sentinels for OpenShellWindow: centre the window on the primary screen along
// that axis (the negatives of 0xDEAD and 0xBEEF). Any other negative position is kept.
inline constexpr int CenterOnScreenX = -57005;
inline constexpr int CenterOnScreenY = -48879;

// Registers "KesWin" with ShellWindowProc. The result is ignored.
void RegisterShellClass();

// Opens the shell window at an outer size, visible; bit 0 of flags keeps it on top.
// A failure to create is not detected (the handle is then null).
HWND OpenShellWindow(const char* title, int x, int y, int width, int height, int flags);

// Centres the window on the screen with outer size width x height.
void CenterWindow(HWND window, int width, int height);

// Grows the window around its current rectangle by the frame and caption of the style, so
// that after CenterWindow the client area has the size the outer rectangle had.
void FitClientArea(HWND window, DWORD style);

// Posts WM_CLOSE; the close is handled later, when the loop next takes messages.
void RequestClose(HWND window);

LRESULT ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
