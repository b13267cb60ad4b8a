#pragma once
// What the tests on the recording device share: a clean recording set-up whose end checks that
// every device object made since is gone again (the presentation they open with is DevicePresentation.h's).
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/record/RecordConfig.h"
#include "platform/d3d8/record/RecordLog.h"
#include "tests/support/DevicePresentation.h"

// Start() in SetUp: the default recording configuration, an empty log, and a note of which device
// objects are alive. ExpectNoLeaks() in TearDown, once the test has let go of what it made.
class RecordLeakCheck {
public:
    void Start() {
        ResetRecordConfig();
        RecordCalls().Clear();
        before_ = RecordLive();
    }

    void ExpectNoLeaks() const {
        EXPECT_EQ(RecordLive(), before_) << "alive now: " << Describe(RecordLive())
                                         << "; before: " << Describe(before_);
    }

private:
    RecordLiveCounts before_;
};
