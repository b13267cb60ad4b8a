#include "app/Entry.h"

#include "app/EventRegistry.h"
#include "app/FrameCallbacks.h"
#include "app/MessageLoop.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "app/StartShow.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RegisterShellClass();
    Show.window = OpenShellWindow("Lumare for Tarvosk & Imrel", CenterOnScreenX, CenterOnScreenY,
                                  100, 50, 1);
    SetIdleHandler(OnFrame);
    SetEventHandler(EventKind::Key, OnKey);
    SetEventHandler(EventKind::Close, OnClose);
    if (!StartShow()) {
        return 0;
    }
    return RunMessageLoop(1);
}
