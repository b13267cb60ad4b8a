#include "app/Entry.h"

#include <string>

#include "3deng_dx8/FatalError.h"
#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"

namespace {

// Broken or incomplete show data ends the program (FatalError exits after this): say why in a
// box the user sees, not only on standard error.
void ShowDataError(const std::string& message) {
    MessageBox(Show.window, message.c_str(), "Fatal Error", MB_ICONERROR);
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
