#pragma once
// Waits that keep the window alive: N steps of M ms, running pending events between steps.
#include <functional>

enum class WaitInput {
    All,           // user input is processed too (the handler must survive what it does)
    ExcludeUser,   // only repaints, timers, sockets: no clicks or keys meanwhile
};

// Runs events for one step of stepMs (scaled by the test seam).
void WaitOneStep(int stepMs, WaitInput input = WaitInput::All);

// Checks done() before each step and returns true as soon as it holds; after maxSteps steps
// gives up and returns false without looking again.
bool WaitSteps(int maxSteps, int stepMs, const std::function<bool()>& done,
               WaitInput input = WaitInput::All);

// As WaitSteps, but done() is looked at between the events of every step too, so the wait ends
// as soon as it holds instead of at the end of the step in which it came to hold.
bool WaitStepsEndingEarly(int maxSteps, int stepMs, const std::function<bool()>& done,
                          WaitInput input = WaitInput::All);

// Test seam: every step lasts stepMs * scale (the step counts stay as given).
void SetWaitStepScale(double scale);
double WaitStepScale();
// Test seam: runs at the start of every step, so a test can act during step n (nullptr: none).
void SetWaitStepHookForTests(std::function<void()> hook);
