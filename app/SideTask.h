#pragma once
// Start-up work that is mostly waiting (opening the sound device), done beside the window
// thread where the platform gives threads for it; on the page it runs in place, on the page's
// own thread, as the page's sound layer needs.
#include <functional>

// Starts `task` beside this thread. False when it cannot: the caller then does the work itself.
bool StartSideTask(std::function<void()> task);

// Waits until the task started last, if any, has ended.
void AwaitSideTask();
