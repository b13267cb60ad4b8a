// Message boxes in the page. The text goes to standard error first (the browser's console), as
// natively; then the page shows it: through its own lumareMessage(caption, text, type) when it
// has one, otherwise in a plain box over the page. A page cannot wait for the box to be closed,
// so the call returns at once, as if it had been.
#include <emscripten/emscripten.h>

#include <atomic>
#include <cstdio>

#include "platform/win32/Hooks.h"
#include "platform/win32/WinUser.h"

namespace {

std::atomic<MessageBoxHook> messageBoxHook{nullptr};

const char* Kind(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR: return "error";
        case MB_ICONWARNING: return "warning";
        default: return "information";
    }
}

// Shown through the page's own lumareMessage when it has one, else in a plain box over it.
EM_JS(void, ShowInPage, (const char* captionText, const char* bodyText, const char* kindText), {
    var caption = UTF8ToString(captionText), text = UTF8ToString(bodyText), kind = UTF8ToString(kindText);
    if (typeof Module["lumareMessage"] == "function") {
        Module["lumareMessage"](caption, text, kind);
        return;
    }
    var box = document.createElement("div");
    box.setAttribute("role", "alertdialog");
    box.className = "lumare-message " + kind;
    box.style.cssText = "position:fixed;left:50%;top:30%;transform:translate(-50%,0);max-width:40em;" +
                        "background:#fff;color:#000;border:1px solid #888;padding:1em;font:14px sans-serif;" +
                        "white-space:pre-wrap;z-index:10";
    var title = document.createElement("strong");
    title.textContent = caption;
    var body = document.createElement("div");
    body.textContent = text;
    box.appendChild(title);
    box.appendChild(body);
    document.body.appendChild(box);
});

}  // namespace

int MessageBoxDetailed(HWND owner, LPCSTR text, LPCSTR detail, LPCSTR caption, UINT type) {
    const char* safeText = text == nullptr ? "" : text;
    const char* safeCaption = caption == nullptr ? "Error" : caption;
    std::fprintf(stderr, "%s: %s\n", safeCaption, safeText);
    if (detail != nullptr && *detail != '\0') std::fprintf(stderr, "%s: %s\n", safeCaption, detail);
    std::fflush(stderr);
    if (MessageBoxHook hook = messageBoxHook.load()) return hook(owner, text, caption, type);
    ShowInPage(safeCaption, safeText, Kind(type));
    return IDOK;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxDetailed(owner, text, nullptr, caption, type);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return messageBoxHook.exchange(hook); }
