/*
 * Blocks the caller for timed steps while its events keep running. Both multi-step waits go
 * through RunStep, which alternates short event passes with short sleeps until its deadline. The
 * scale and the hook are process-wide, and RunStep reads them afresh at each step.
 */
#include "platform/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace {
double g_scale = 1.0;
std::function<void()> g_stepHook;
}

void SetWaitStepScale(double scale)
{
    g_scale = scale < 0 ? 0 : scale;
}

double WaitStepScale()
{
    return g_scale;
}

void SetWaitStepHookForTests(std::function<void()> hook)
{
    g_stepHook = std::move(hook);
}

namespace {
// One step; with endEarly, it ends as soon as that holds. True when it ended early.
bool RunStep(int stepMs, WaitInput input, const std::function<bool()>* endEarly)
{
    if (g_stepHook) g_stepHook();
    const QEventLoop::ProcessEventsFlags flags =
        input == WaitInput::ExcludeUser ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    const int ms = static_cast<int>(stepMs * g_scale);
    QDeadlineTimer deadline(ms);
    // Tested at the end, so even a 0 ms step (scale 0) runs one event pass and one endEarly check.
    do {
        QCoreApplication::processEvents(flags, 10);
        if (endEarly && (*endEarly)()) return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0) break;
        // Sleeps 2 ms at most, or the last 1 ms, so events and endEarly get frequent turns.
        QThread::msleep(static_cast<unsigned long>(left < 2 ? left : 2));
    } while (!deadline.hasExpired());
    return false;
}
}  // namespace

void WaitOneStep(int stepMs, WaitInput input)
{
    RunStep(stepMs, input, nullptr);
}

bool WaitSteps(int maxSteps, int stepMs, const std::function<bool()>& done, WaitInput input)
{
    // With maxSteps 3, done() is asked before steps 1, 2 and 3; what step 3 brings about goes
    // unseen.
    for (int i = 0; i < maxSteps; ++i) {
        if (done()) return true;
        WaitOneStep(stepMs, input);
    }
    return false;
}

bool WaitStepsEndingEarly(int maxSteps, int stepMs, const std::function<bool()>& done, WaitInput input)
{
    // With maxSteps 0 this is the sole check.
    if (done()) return true;
    for (int i = 0; i < maxSteps; ++i)
        if (RunStep(stepMs, input, &done)) return true;
    return false;
}
