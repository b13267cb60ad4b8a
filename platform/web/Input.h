#pragma once
// The page's events as window messages, for the window that holds the canvas: keys of the whole
// page (so no element has to have the focus for Escape to work), the mouse over the canvas,
// the page losing and regaining the focus, and the page's viewport changing size.
#include "platform/win32/WinTypes.h"

namespace web {

// The window the page's events go to from now on (the most recent one made).
void ListenToPage(HWND window);
// Stops sending to this window, if it is the one listening.
void StopListening(HWND window);

// The virtual-key code of a DOM keyCode, 0 for keys the window layer does not report. The DOM's
// codes for letters, digits, function keys, the number pad and the named keys are the same
// numbers as the virtual keys.
WPARAM VirtualKeyOfDomKey(unsigned long keyCode);

}  // namespace web
