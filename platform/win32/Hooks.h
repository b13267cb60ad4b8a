#pragma once
// Replaceable pieces of the window layer, for tests and tools that run the shell with nobody
// in front of the screen: default message processing can be observed, the modal message box
// answered, and Sleep handed to a virtual clock. Each setter returns the previous hook; a
// null hook restores the built-in behaviour.
#include "platform/win32/WinUser.h"

// Replaces DefWindowProc entirely. The built-in one stays reachable as BuiltInDefWindowProc.
WNDPROC SetDefWindowProcHook(WNDPROC hook);
LRESULT BuiltInDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the modal box only: the text still goes to standard error first.
using MessageBoxHook = int (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Replaces the wait of Sleep (a virtual clock advances itself here instead of waiting).
using SleepHook = void (*)(DWORD milliseconds);
SleepHook SetSleepHook(SleepHook hook);
