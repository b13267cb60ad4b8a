// The display connection: opening it, its metrics, and the cursor shown on it.
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/LayerState.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

namespace {

std::mutex videoLock;
std::atomic<bool> videoStarted{false};
std::thread::id videoThread;
std::atomic<int> cursorCount{0};

}  // namespace

bool StartVideo(std::string& reason) {
    std::lock_guard guard(videoLock);
    if (videoStarted) {
        return true;
    }
    // The close box must arrive as a window event, never as a program-wide quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = SDL_GetError();
        if (reason.empty()) {
            reason = "no video driver could be started";
        }
        return false;
    }
    // SDL2 falls back to drivers that draw nowhere; they count as a display only when asked
    // for by name (tests and tools set SDL_VIDEODRIVER).
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") &&
        (requested == nullptr || SDL_strcasecmp(requested, driver.c_str()) != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        reason = "no display found (neither DISPLAY nor WAYLAND_DISPLAY names one that opens)";
        return false;
    }
    videoThread = std::this_thread::get_id();
    videoStarted = true;
    // The display is never closed before the process ends: the X server cleans up after a
    // client that goes, and a shutdown inside an exit handler would wait on a display that may
    // already be gone.
    win32::EndOnLostDisplay(driver.c_str());
    win32::ApplyCursorVisibility();
    return true;
}

namespace win32 {

bool IsVideoThread() { return videoStarted && std::this_thread::get_id() == videoThread; }

void PumpDisplayEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        TranslateDisplayEvent(event);
    }
}

void WaitForDisplayEvent(int timeoutMs) {
    // With a null event the arrival is only awaited; the next pump translates it.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
}

void ApplyCursorVisibility() {
    if (videoStarted) {
        SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
}

}  // namespace win32

int GetSystemMetrics(int index) {
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) {
        return 0;
    }
    std::string reason;
    SDL_DisplayMode mode;
    if (!StartVideo(reason) || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 0;
    }
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

int ShowCursor(BOOL show) {
    int count = show ? ++cursorCount : --cursorCount;
    win32::ApplyCursorVisibility();
    return count;
}
