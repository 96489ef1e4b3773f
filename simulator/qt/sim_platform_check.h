// The window's platform choice (Qt's "-platform <name>" option, or QT_QPA_PLATFORM when no option
// names one), checked before the application object exists: Qt ends the process with a core dump
// when the platform plugin it is told to use is not there. Dialog thread, before QApplication.
#pragma once

#include <string>
#include <vector>

// The platform names the plugins in Qt's plugin folders ("platforms" below each library path)
// declare, sorted, without repeats. Empty when none is found.
std::vector<std::string> SimAvailablePlatforms();

// Result of checking the command line's platform choice.
struct SimPlatformCheck {
    bool ok = true;    // no choice made, or every chosen name is available
    std::string line;  // when not ok: one line naming the choice and the valid ones
};

// Checks the platform that argv (Qt's own options still in it) or, without a "-platform" option,
// the environment value `environment` (may be null) chooses, against `available`. A choice is
// "name[:options]"; the environment may list several separated by ';', and is valid when one is
// available. "-platform" (or "--platform") without a name is refused. Pure.
SimPlatformCheck SimCheckPlatformChoice(int argc, const char* const* argv, const char* environment,
                                        const std::vector<std::string>& available);

// Qt ends the process in a fatal message (a core dump, status 134) when its platform cannot start,
// above all when no display can be reached (no DISPLAY, or one that does not answer). Between
// these two calls (around the QApplication's construction) Qt's messages are held back: a fatal
// one is replaced by SimNoDisplayLine on the standard error, and the process ends with status
// `status` at once; SimEndPlatformStartGuard passes the held-back messages on as Qt would have
// written them. Dialog thread, before any other thread uses Qt.
void SimBeginPlatformStartGuard(int status);
void SimEndPlatformStartGuard();

// The line said when the window's platform could not start for want of a display: what was
// looked for (DISPLAY and WAYLAND_DISPLAY, each may be null) and how to run without a window.
// Pure.
std::string SimNoDisplayLine(const char* display, const char* wayland_display);
