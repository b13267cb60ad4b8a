#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/win32/Hooks.h"
#include "platform/win32/SdlWindow.h"
#include "platform/win32/WinUser.h"

namespace {

std::atomic<MessageBoxHook> messageBoxHook{nullptr};

Uint32 BoxFlags(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* safeText = text == nullptr ? "" : text;
    const char* safeCaption = caption == nullptr ? "Error" : caption;
    // Standard error always gets the message: there may be nobody to read a box.
    std::fprintf(stderr, "%s: %s\n", safeCaption, safeText);
    std::fflush(stderr);
    if (MessageBoxHook hook = messageBoxHook.load()) {
        return hook(owner, text, caption, type);
    }
    std::string reason;
    if (StartVideo(reason)) {
        // A failure to show the box leaves the text on standard error alone.
        SDL_ShowSimpleMessageBox(BoxFlags(type), safeCaption, safeText,
                                 static_cast<SDL_Window*>(GetSdlWindow(owner)));
    }
    return IDOK;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return messageBoxHook.exchange(hook);
}
