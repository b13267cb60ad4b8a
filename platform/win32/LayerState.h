#pragma once
// Private to the window layer: the classes, windows and message queues its sources share.
// One lock guards all of it; window procedures are always called with the lock released,
// because they call back into the layer.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/WinUser.h"

struct SDL_Window;
union SDL_Event;

namespace win32 {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
};

struct WindowRecord {
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // outer rectangle, screen pixels
    SDL_Window* sdl = nullptr;
    std::uint32_t sdlId = 0;
    std::thread::id owner;
    bool needsPaint = false;
    bool destroying = false;
};

struct MessageQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPosted = false;
    int quitCode = 0;
    std::condition_variable wake;
};

struct LayerState {
    std::mutex lock;
    std::map<std::string, WindowClass> classes;
    std::map<HWND, WindowRecord> windows;
    std::map<std::thread::id, MessageQueue> queues;
    std::uintptr_t nextHandle = 0x10010;
};

LayerState& State();

// Caller holds State().lock.
WindowRecord* FindWindow(HWND window);
MessageQueue& QueueOf(std::thread::id thread);

// The procedure of a registered class, null for an unknown one. Caller holds State().lock.
WNDPROC ClassProcedure(LPCSTR className);
// Records a new window of the calling thread and gives its handle. Caller holds State().lock.
HWND AddWindow(WNDPROC procedure, DWORD style, DWORD exStyle, const RECT& outer);
// Sends the window its last messages, then drops it and its queued messages; gives what is
// left to close of its display window. False for an unknown window or one already going.
// Takes the lock itself.
bool RemoveWindow(HWND window, SDL_Window*& sdl);

// Milliseconds since the layer was first used, for MSG::time.
DWORD MessageTime();

// Appends a message from the display to the input queue of the window's owner.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pt);

// Frame and caption thickness around the client area of a window of this style, as insets
// (left, top, right, bottom, all positive). With a window given, that window's own frame.
RECT FrameInsets(DWORD style, DWORD exStyle, SDL_Window* window);

// The display: only the thread that opened it reads its events.
bool IsVideoThread();
void PumpDisplayEvents();
void WaitForDisplayEvent(int timeoutMs);
void TranslateDisplayEvent(const SDL_Event& event);
void ApplyCursorVisibility();

// A lost display ends the program at once with one line on standard error and status 1
// (DisplayLoss.cpp). EndOnLostDisplay is called once the driver is known; the connection of
// the first window is then watched. A process that only shows a box for the program stays quiet.
void EndOnLostDisplay(const char* driver);
void WatchDisplayConnection(SDL_Window* window);
void QuietOnLostDisplay();

}  // namespace win32
