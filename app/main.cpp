// The show as a Linux program: the window layer needs a display before anything else.
#include <cstdint>
#include <cstdio>
#include <string>

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "app/Entry.h"
#include "app/FrameLog.h"
#include "app/ShowState.h"
#include "app/Rehearsal.h"
#include "platform/d3d8/d3d8devices.h"
#include "platform/d3d8/d3d8extras.h"
#include "platform/win32/SdlWindow.h"

namespace {

std::uint64_t programsBeforeShow = 0;

// The OpenGL device's warm-up, noting how many programs the device has built when it ends.
bool RehearseOnGl(IDirect3DDevice8* device, bool on) {
    const bool done = D3D8GlSetWarmUp(device, on);
    D3D8GlStats stats;
    if (!on && D3D8GlGetStats(device, &stats)) {
        programsBeforeShow = stats.programCompiles;
        if (TimingsWanted()) {
            std::fprintf(stderr, "lumare: warm-up built %llu draw programs in %.1f ms\n",
                         static_cast<unsigned long long>(stats.programCompiles), stats.programCompileMs);
        }
    }
    return done;
}

}  // namespace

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
    SetRehearsalSwitch(RehearseOnGl);
    D3D8UseDevice("gl");
    char commandLine[] = "";
    const int code = WinMain(GetModuleHandle(nullptr), nullptr, commandLine, 1);
    D3D8GlStats stats;
    if (TimingsWanted() && Show.context != nullptr && D3D8GlGetStats(Show.context->GetDevice(), &stats)) {
        std::fprintf(stderr, "lumare: %llu draw programs built before the show, %llu during it\n",
                     static_cast<unsigned long long>(programsBeforeShow),
                     static_cast<unsigned long long>(stats.programCompiles - programsBeforeShow));
    }
    // A show that could not start has failed, whatever the entry returns.
    return Show.started ? code : 1;
}
