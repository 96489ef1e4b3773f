/*
 * Turns the four console signals into ConsoleEvent calls on one detached thread.
 * BlockConsoleSignals masks them, StartConsoleSignalThread installs the handler once through an
 * atomic compare-and-swap and starts the thread, and the thread loops on sigwait, mapping each
 * signal number to an event. The handler pointer is the only state the threads share.
 */
#include "plat_signals.h"

#include <signal.h>

#include <atomic>

#include "plat_thread.h"

namespace plat {

namespace {

std::atomic<ConsoleEventHandler> g_handler{nullptr};
Thread g_signal_thread;

// The mask and the sigwait both use this one set, so every signal that is blocked is also waited
// for.
sigset_t ConsoleSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGTERM);
    return set;
}

void SignalThread(void*) {
    sigset_t set = ConsoleSignalSet();
    for (;;) {
        int signal_number = 0;
        // A failed sigwait delivers nothing; the loop simply waits again.
        if (sigwait(&set, &signal_number) != 0) {
            continue;
        }
        // SIGTERM takes the default branch and keeps kShutdown.
        ConsoleEvent event = ConsoleEvent::kShutdown;
        switch (signal_number) {
            case SIGHUP:
                event = ConsoleEvent::kClose;
                break;
            case SIGINT:
                event = ConsoleEvent::kCtrlC;
                break;
            case SIGQUIT:
                event = ConsoleEvent::kCtrlBreak;
                break;
            default:
                break;
        }
        ConsoleEventHandler handler = g_handler.load();
        if (handler != nullptr) {
            handler(event);
        }
    }
}

}  // namespace

void BlockConsoleSignals() {
    sigset_t set = ConsoleSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void IgnoreBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

bool StartConsoleSignalThread(ConsoleEventHandler handler) {
    ConsoleEventHandler none = nullptr;
    if (handler == nullptr) {
        return false;
    }
    // When the swap fails, compare_exchange_strong writes the installed handler into none, which
    // the comparison below then checks.
    if (!g_handler.compare_exchange_strong(none, handler)) {
        // The thread runs for the rest of the process: a second start with the same handler (an
        // instance run again in one process) finds it in place.
        return none == handler;
    }
    if (!g_signal_thread.Start("ConsoleSignals", 0, SignalThread, nullptr)) {
        // Releases the claim so that a later call may try to start the thread again.
        g_handler.store(nullptr);
        return false;
    }
    g_signal_thread.Detach();
    return true;
}

}  // namespace plat
