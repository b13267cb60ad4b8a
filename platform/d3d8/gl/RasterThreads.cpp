/*
 * Finds the software rasteriser's threads by name under /proc and tunes how the kernel schedules
 * them. KeepRasterThreadsApart shortens the time slice of each through ShortTimeSlices, then pins
 * them to cores if there are enough to fill the allowed set.
 */
#include "platform/d3d8/gl/RasterThreads.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/gl/GlApi.h"

namespace d3d8gl {
namespace {

// The first version of the kernel's scheduling attributes (glibc of Debian 12 has no wrapper).
struct SchedulingAttributes {
    // Tells the kernel which version of the structure it is given.
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;  // for the fair policies: the slice asked for, in nanoseconds
    std::uint64_t deadline;
    std::uint64_t period;
};
// The structure goes to the kernel as raw bytes, so its layout must match: 4+4+8+4+4+8+8+8 = 48.
static_assert(sizeof(SchedulingAttributes) == 48);

constexpr std::uint64_t kShortSliceNs = 100000;  // the kernel's lower bound

}  // namespace

bool ShortTimeSlices(pid_t tid) {
#ifdef SYS_sched_setattr
    const int policy = sched_getscheduler(tid);
    if (policy != SCHED_OTHER && policy != SCHED_BATCH) return false;  // real-time or idle: left alone
    // -1 is a valid nice value as well as the error result, so only errno tells them apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (nice == -1 && errno != 0) return false;
    SchedulingAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = static_cast<std::uint32_t>(policy);
    // The call sets policy, nice value and slice together; left at zero, this would reset the
    // thread's nice value.
    attributes.nice = nice;
    attributes.runtime = kShortSliceNs;
    return syscall(SYS_sched_setattr, tid, &attributes, 0u) == 0;
#else
    (void)tid;
    return false;
#endif
}

bool SoftwareRenderer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr) return false;
    return std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") || std::strstr(renderer, "swrast");
}

void KeepRasterThreadsApart() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    // Allowed core numbers, packed: with cores 2, 3, 6 and 7 allowed, index 1 means core 3.
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cores.push_back(cpu);
    std::vector<std::pair<pid_t, unsigned>> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return;
    while (const dirent* entry = readdir(tasks)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        // The entries "." and ".." convert to 0 and are skipped.
        if (tid <= 0) continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        unsigned index = 0;
        if (std::getline(comm, name) && std::sscanf(name.c_str(), "llvmpipe-%u", &index) == 1)
            threads.emplace_back(tid, index);
    }
    closedir(tasks);
    for (const auto& thread : threads) ShortTimeSlices(thread.first);
    if (cores.size() < 2) return;
    // Each context numbers its threads from 0, so the highest index plus one gives the threads per
    // context: two contexts of four list eight threads but give 4.
    unsigned perContext = 0;
    for (const auto& thread : threads) perContext = std::max(perContext, thread.second + 1);
    // With fewer threads than cores, or none found, placement is left to the scheduler.
    if (perContext < cores.size()) return;
    for (const auto& [tid, index] : threads) {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Indexes past the last core wrap round: with four cores, thread 5 shares the second with
        // thread 1.
        CPU_SET(cores[index % cores.size()], &one);
        sched_setaffinity(tid, sizeof one, &one);
    }
}

}  // namespace d3d8gl
