// The page runs everything on its one thread: the sound layer belongs to it.
#include "app/SideTask.h"

bool StartSideTask(std::function<void()>) { return false; }

void AwaitSideTask() {}
