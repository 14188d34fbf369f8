#pragma once

// The process entry: globals, start-up routine, main window, message loop, shutdown.
int ProgramEntry(int argc, char** argv);

// Runs before the main window loads; does nothing but call the empty hook.
int StartupRoutine();
void EmptyStartupHook();

// Stops and joins every worker thread; runs after the message loop, before ReleaseGlobals.
void StopWorkerThreads();
// Worker owners register a stop routine here once.
void RegisterWorkerStop(void (*stop)());
