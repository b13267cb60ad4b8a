#include "app/StartShow.h"

#include <cstdio>

#include "3deng_dx8/3dengine/Engine.h"
#include "3deng_dx8/3dengine/EngineException.h"
#include "3deng_dx8/3dengine/EngineSettings.h"
#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"

namespace {

void ShowFatalError(const EngineInitException& error) {
    MessageBox(Show.window, error.Message().c_str(), "Fatal Error", MB_ICONERROR);
    // The box carries the fixed text; the details (which file, why) go to standard error.
    if (!error.Detail().empty()) {
        std::fprintf(stderr, "Fatal Error: %s\n", error.Detail().c_str());
    }
}

}  // namespace

bool StartShow() {
    EngineSettings settings;
    try {
        Show.engine = new Engine;
        settings = ReadConfiguration("k3dinit.conf");
        Show.context = Show.engine->CreateContext(Show.window, 0, settings);
        // Some refusals come back as no context rather than an exception; the show cannot
        // go on without one, so they end the same way.
        if (Show.context == nullptr) {
            throw EngineInitException(Show.engine->LastFailureReason());
        }
    } catch (const EngineInitException& error) {
        ShowFatalError(error);
        return false;
    }

    Show.displayWidth = settings.width;
    Show.displayHeight = settings.height;
    CenterWindow(Show.window, settings.width, settings.height);
    FitClientArea(Show.window, WS_OVERLAPPEDWINDOW);

    ShowCursor(FALSE);

    Show.demo = std::make_unique<DemoSystem>(Show.context);

    Show.demo->Start();

    ShowClock.Start();
    return true;
}
