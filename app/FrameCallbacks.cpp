#include "app/FrameCallbacks.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "app/FrameLog.h"
#include "app/ShellWindow.h"
#include "app/ShowState.h"
#include "platform/fmod/fmod.h"

void OnFrame() {
    const DWORD ms = ShowClock.ElapsedMs();
    static const bool timings = TimingsWanted();
    if (timings) LogFrameStart(ms);
    const float seconds = static_cast<float>(ms) * 0.001f;
    if (seconds >= ShowLength) {
        RequestClose(Show.window);
        return;
    }
    Show.context->ClearTarget(ClearColor.ToARGB());
    Show.context->ClearDepth(1.0f, 0);
    // The close handling frees the timeline; a frame must never follow it, but if one did it
    // would find no timeline rather than a freed one.
    if (Show.demo) {
        Show.demo->Update();
    }
    Show.context->Present();
    Sleep(10);
}

LRESULT OnKey(HWND window, WPARAM key) {
    if (key == VK_ESCAPE) {
        RequestClose(window);
    }
    return 0;
}

int OnClose(int, int) {
    ReportFrameLog();
    ShowCursor(TRUE);
    FMUSIC_FreeSong(Show.song);
    Show.song = nullptr;
    FSOUND_Close();
    Show.demo.reset();
    return 0;
}
