#include <emscripten/emscripten.h>

#include "platform/web/Page.h"

void RunBrowserFrames(void (*turn)(void* arg), void* arg) {
    // Frame rate 0: requestAnimationFrame's, and no simulated infinite loop, so the caller's
    // stack unwinds normally and the browser keeps calling back.
    emscripten_set_main_loop_arg(turn, arg, 0, false);
}

void StopBrowserFrames() { emscripten_cancel_main_loop(); }
