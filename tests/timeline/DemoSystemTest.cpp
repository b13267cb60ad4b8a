#include "timeline/DemoSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Clock.h"
#include "timeline/Part.h"

namespace {

// Logs what the timeline does to it, with its local time when it renders.
class LoggingPart : public Part {
public:
    LoggingPart(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}

    void Start() override {
        Part::Start();
        Append("start");
    }
    void End() override { Append("end"); }
    void Render() override { Append("render@" + std::to_string(GetTime())); }

private:
    void Append(const std::string& what) {
        if (!log_.empty()) {
            log_ += ' ';
        }
        log_ += name_ + '.' + what;
    }

    std::string name_;
    std::string& log_;
};

class DemoSystemTest : public testing::Test {
protected:
    LoggingPart& Add(const std::string& name, std::int32_t start, std::int32_t end) {
        parts.push_back(std::make_unique<LoggingPart>(name, log));
        parts.back()->SetTimeWindow(start, end);
        demo.AddPart(parts.back().get());
        return *parts.back();
    }

    // Moves the show clock to `ms` after Start and runs one update; returns what happened.
    std::string UpdateAt(std::int64_t ms) {
        clock.Set(startTicks + ms * 1000);
        log.clear();
        demo.Update();
        return log;
    }

    struct Step {
        std::int64_t ms;
        const char* events;
    };
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE("update at " + std::to_string(step.ms) + " ms");
            EXPECT_EQ(UpdateAt(step.ms), step.events);
        }
    }

    VirtualClock clock{1000000, 777000};
    ScopedClockSource use{clock};
    std::int64_t startTicks = 777000;
    DemoSystem demo{nullptr};
    std::string log;
    std::vector<std::unique_ptr<LoggingPart>> parts;
};

TEST_F(DemoSystemTest, StartIsInclusiveAndEndExclusive) {
    Add("A", 100, 200);
    demo.Start();
    Run({
        {0, ""},
        {99, ""},
        {100, "A.start A.render@0"},  // activated and rendered in the same update
        {150, "A.render@50"},
        {199, "A.render@99"},
        {200, "A.end"},  // not rendered at its end time
        {201, ""},
        {5000, ""},
    });
}

TEST_F(DemoSystemTest, PartAtZeroRendersInTheFirstUpdate) {
    Add("A", 0, 45000);
    demo.Start();
    Run({{0, "A.start A.render@0"}});
}

TEST_F(DemoSystemTest, OverlappingPartsRenderInOrderOfActivation) {
    // Added later-first: the list order is only the order of adding, the render order is
    // the order of starting.
    Add("Scroller", 44000, 112000);
    Add("Heart", 0, 45000);
    demo.Start();
    Run({
        {0, "Heart.start Heart.render@0"},
        {43999, "Heart.render@43999"},
        {44000, "Scroller.start Heart.render@44000 Scroller.render@0"},
        {44999, "Heart.render@44999 Scroller.render@999"},
        {45000, "Heart.end Scroller.render@1000"},
        {112000, "Scroller.end"},
    });
}

TEST_F(DemoSystemTest, PartsDueTogetherStartInOrderOfAdding) {
    Add("B", 50, 100);
    Add("A", 50, 100);
    Add("C", 10, 100);
    demo.Start();
    Run({{60, "B.start A.start C.start B.render@0 A.render@0 C.render@0"}});
}

TEST_F(DemoSystemTest, PartWhoseEndHasPassedStartsAndEndsInOneUpdate) {
    Add("A", 10, 20);
    Add("B", 10, 1000);
    demo.Start();
    Run({
        {30, "A.start B.start A.end B.render@0"},
        {40, "B.render@10"},
    });
}

TEST_F(DemoSystemTest, TimesCompareUnsigned) {
    // A negative start is a huge unsigned time: never reached. A negative end is never
    // passed: the part renders for ever.
    Add("Never", -1, 100);
    Add("Always", 0, -1);
    demo.Start();
    Run({
        {0, "Always.start Always.render@0"},
        {4000000, "Always.render@4000000"},
    });
}

TEST_F(DemoSystemTest, NothingHappensBeforeStart) {
    Add("A", 0, 100);
    EXPECT_EQ(UpdateAt(0), "");
    EXPECT_EQ(UpdateAt(50), "");
    // The show clock starts at Start, not at construction.
    startTicks = 50000 + 777000;
    demo.Start();
    Run({{10, "A.start A.render@0"}, {99, "A.render@89"}, {100, "A.end"}});
}

TEST_F(DemoSystemTest, AddPartAfterStartAndSecondStartAreIgnored) {
    Add("A", 0, 100);
    demo.Start();
    Add("Late", 0, 100);
    clock.Set(startTicks + 60 * 1000);
    demo.Start();  // would restart the show clock at 60 ms
    Run({{60, "A.start A.render@0"}, {100, "A.end"}, {200, ""}});
}

TEST_F(DemoSystemTest, GivesItsContextOnlyToPartsWithoutOne) {
    auto* systemContext = reinterpret_cast<GraphicsContext*>(0x1000);
    auto* ownContext = reinterpret_cast<GraphicsContext*>(0x2000);
    DemoSystem withContext(systemContext);
    LoggingPart bare("bare", log);
    LoggingPart own("own", log);
    own.SetContext(ownContext);
    withContext.AddPart(&bare);
    withContext.AddPart(&own);
    EXPECT_EQ(bare.GetContext(), systemContext);
    EXPECT_EQ(own.GetContext(), ownContext);

    withContext.Start();
    LoggingPart late("late", log);
    withContext.AddPart(&late);
    EXPECT_EQ(late.GetContext(), nullptr);
}

TEST_F(DemoSystemTest, RenderToTextureOnlyForTheValueOne) {
    // Any other value draws into the current target, without touching the context (a null
    // context here would crash otherwise).
    LoggingPart& part = Add("A", 0, 100);
    part.SetRenderToTexture(2);
    demo.Start();
    Run({{0, "A.start A.render@0"}});
}

}  // namespace
