/*
 * Runs one task at a time on a single shared thread.
 */
#include "app/SideTask.h"

#include <system_error>
#include <thread>

namespace {

std::thread side;

}  // namespace

bool StartSideTask(std::function<void()> task) {
    // Assigning over a joinable thread would call std::terminate.
    AwaitSideTask();
    try {
        side = std::thread(std::move(task));
        return true;
    } catch (const std::system_error&) {
        return false;  // no thread to be had
    }
}

void AwaitSideTask() {
    if (side.joinable()) side.join();
}
