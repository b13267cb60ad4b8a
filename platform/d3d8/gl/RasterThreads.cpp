#include "platform/d3d8/gl/RasterThreads.h"

#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/gl/GlApi.h"

namespace d3d8gl {

bool SoftwareRenderer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr) return false;
    return std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") || std::strstr(renderer, "swrast");
}

void KeepRasterThreadsApart() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cores.push_back(cpu);
    if (cores.size() < 2) return;
    std::vector<std::pair<pid_t, unsigned>> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return;
    while (const dirent* entry = readdir(tasks)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid <= 0) continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        unsigned index = 0;
        if (std::getline(comm, name) && std::sscanf(name.c_str(), "llvmpipe-%u", &index) == 1)
            threads.emplace_back(tid, index);
    }
    closedir(tasks);
    unsigned perContext = 0;
    for (const auto& thread : threads) perContext = std::max(perContext, thread.second + 1);
    if (perContext < cores.size()) return;
    for (const auto& [tid, index] : threads) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cores[index % cores.size()], &one);
        sched_setaffinity(tid, sizeof one, &one);
    }
}

}  // namespace d3d8gl
