#include "app/Entry.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "3deng_dx8/FatalError.h"
#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"

namespace {

// Broken or incomplete show data ends the program: say why in a box the user sees, not only on
// standard error, then end at once. The device may have threads of its own at work (a frame
// being shown, the rasteriser compiling for it), and exit() would tear the libraries down under
// them; the process ends with every thread, as Windows ends a process, and nothing is left to
// clean that the system does not.
void ShowDataError(const std::string& message) {
    MessageBox(Show.window, message.c_str(), "Fatal Error", MB_ICONERROR);
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const FatalErrorHandler previous = SetFatalErrorHandler(ShowDataError);
    struct Restore {
        FatalErrorHandler handler;
        ~Restore() { SetFatalErrorHandler(handler); }
    } restore{previous};
    RegisterShellClass();
    Show.window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY, 100, 50, 1);
    SetIdleHandler(OnFrame);
    SetEventHandler(EventKind::Key, OnKey);
    SetEventHandler(EventKind::Close, OnClose);
    if (!StartShow()) {
        return 0;
    }
    return RunMessageLoop(1);
}
