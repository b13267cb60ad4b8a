// The show as a Linux program: the window layer needs a display before anything else.
#include <cstdio>
#include <string>

#include "app/Entry.h"
#include "parts/Rehearsal.h"
#include "platform/d3d8/gl/GlDeviceExtras.h"
#include "platform/win32/SdlWindow.h"

int main() {
    std::string reason;
    if (!StartVideo(reason)) {
        std::fprintf(stderr,
                     "lumare: cannot open a display for the show window: %s\n"
                     "lumare: run it in a graphical session (DISPLAY or WAYLAND_DISPLAY set), "
                     "or under xvfb-run.\n",
                     reason.c_str());
        return 1;
    }
    // The OpenGL device builds a program at the first draw of each state combination: the show
    // is rehearsed with it drawing nothing, so that no frame of the show waits for one.
    SetRehearsalSwitch(D3D8GlSetWarmUp);
    char commandLine[] = "";
    return WinMain(GetModuleHandle(nullptr), nullptr, commandLine, 1);
}
