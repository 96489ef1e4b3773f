// Console control on Linux: the signals that stand for the console's control events are blocked
// in every thread and taken by one sigwait thread, so a handler runs on an ordinary thread and may
// lock, print and wait like the console handler it replaces.
#pragma once

namespace plat {

enum class ConsoleEvent {
    kClose,      // SIGHUP: the terminal went away
    kCtrlC,      // SIGINT
    kCtrlBreak,  // SIGQUIT
    kShutdown,   // SIGTERM
};

using ConsoleEventHandler = void (*)(ConsoleEvent event);

// Blocks the console signals in the calling thread; threads created afterwards inherit the mask.
// Call early on the main thread, before any other thread starts.
void BlockConsoleSignals();

// Ignores SIGPIPE in the whole process, so that writing to a pipe or socket whose reader has gone
// fails with EPIPE instead of ending the program (Linux's default for that signal). Programs
// started later inherit it. Call early on the main thread.
void IgnoreBrokenPipe();

// Starts the thread that waits for the console signals and calls handler for each. The signals
// must already be blocked. True as well when the thread runs already with this handler (it runs
// until the process ends); false when it runs with another handler or cannot be started.
bool StartConsoleSignalThread(ConsoleEventHandler handler);

}  // namespace plat
