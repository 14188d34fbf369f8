// Waits that end early: a wait that looks at its condition between the events of a step.
#include "platform/wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class WaitTest : public ::testing::Test {
protected:
    // The scale is shared by the whole process; the member keeps the value found before the test
    // changed it.
    void TearDown() override { SetWaitStepScale(scale_); }
    const double scale_ = WaitStepScale();
};

TEST_F(WaitTest, AWaitEndingEarlyEndsInTheStepWhereItsConditionCameToHold)
{
    SetWaitStepScale(1.0);
    constexpr int kStepMs = 30000;
    bool done = false;
    // Fires only if the wait runs the event loop.
    QTimer::singleShot(0, [&] { done = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitStepsEndingEarly(2, kStepMs, [&] { return done; }));
    // Two steps would take 60 s, so ending within 15 s means the first was cut short.
    EXPECT_LT(clock.elapsed(), kStepMs / 2) << "the wait sat the step out";
}

TEST_F(WaitTest, AWaitEndingEarlyStillGivesUpAfterItsSteps)
{
    SetWaitStepScale(0.001);
    int steps = 0;
    SetWaitStepHookForTests([&] { ++steps; });
    EXPECT_FALSE(WaitStepsEndingEarly(3, 1000, [] { return false; }));
    // The hook refers to a local variable and must go before the test returns.
    SetWaitStepHookForTests(nullptr);
    EXPECT_EQ(steps, 3);
}

}  // namespace
