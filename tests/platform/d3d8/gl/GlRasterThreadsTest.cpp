// Short time slices for the threads around a software rasteriser change nothing else of a
// thread: one the user started with a nice value keeps it, a batch thread stays one.
#include "platform/d3d8/gl/RasterThreads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <thread>

namespace gltest {
namespace {

TEST(GlRasterThreads, ShortTimeSlicesKeepTheThreadsPolicyAndNiceValue) {
    struct Case {
        int policy;
        int nice;
    };
    for (const Case c : {Case{SCHED_OTHER, 0}, Case{SCHED_OTHER, 7}, Case{SCHED_BATCH, 3}}) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << ", nice " << c.nice);
        // A thread of its own: the test's thread keeps its settings.
        std::thread([&] {
            const sched_param none{};
            ASSERT_EQ(sched_setscheduler(0, c.policy, &none), 0);
            ASSERT_EQ(setpriority(PRIO_PROCESS, 0, c.nice), 0);
            d3d8gl::ShortTimeSlices();
            EXPECT_EQ(sched_getscheduler(0), c.policy);
            errno = 0;
            EXPECT_EQ(getpriority(PRIO_PROCESS, 0), c.nice);
            EXPECT_EQ(errno, 0);
        }).join();
    }
}

}  // namespace
}  // namespace gltest
