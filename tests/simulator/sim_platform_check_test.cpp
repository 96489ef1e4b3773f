// The window program's platform choice, checked before Qt is started: a name Qt has no plugin
// for ends the program with the invalid-argument status and a line naming the valid choices,
// instead of Qt's abort; no display to show the window on ends it with one line saying so.
#include "sim_platform_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "firmware_process.h"
#include "time_scale.h"
#include "vt_win32_exit.h"

namespace {

const std::vector<std::string> kAvailable = {"minimal", "offscreen", "xcb"};

TEST(SimPlatformCheck, ChoicesFromTheCommandLineOrTheEnvironment) {
    struct Case {
        std::vector<const char*> argv;
        const char* environment;
        bool ok;
        const char* line;
    };
    const Case kCases[] = {
        {{"prog"}, nullptr, true, ""},
        {{"prog", "--rs485"}, "", true, ""},
        {{"prog", "-platform", "offscreen"}, nullptr, true, ""},
        {{"prog", "--platform", "xcb:dpi=96"}, "bogus", true, ""},  // the option wins
        {{"prog", "-platform", "offscreeen"},
         nullptr,
         false,
         "Unknown platform \"offscreeen\" (option -platform); valid choices: minimal, offscreen, "
         "xcb"},
        {{"prog", "-platform"},
         nullptr,
         false,
         "-platform needs a platform name; valid choices: minimal, offscreen, xcb"},
        {{"prog"}, "wayland;xcb", true, ""},
        {{"prog"},
         "wayland",
         false,
         "Unknown platform \"wayland\" (QT_QPA_PLATFORM); valid choices: minimal, offscreen, xcb"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.argv.back()) + " / " + (c.environment ? c.environment : "-"));
        const SimPlatformCheck check = SimCheckPlatformChoice(
            static_cast<int>(c.argv.size()), c.argv.data(), c.environment, kAvailable);
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.line, c.line);
    }
}

TEST(SimPlatformCheck, TheInstalledPluginsIncludeTheOffscreenPlatform) {
    const std::vector<std::string> available = SimAvailablePlatforms();
    EXPECT_NE(std::find(available.begin(), available.end(), "offscreen"), available.end());
}

// The program itself, with a misspelt platform: the invalid-argument status, one line naming the
// valid choices, nothing written beside the program.
TEST(SimPlatformCheck, TheWindowProgramRefusesAnUnknownPlatform) {
    using namespace std::chrono_literals;
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "PlatformTypo");
    program.Start({"-platform", "offscreeen"});
    EXPECT_EQ(program.Wait(test_support::Scaled(20s)), VT_WIN32_EXIT_ERROR_ARGS)
        << program.Output();
    EXPECT_NE(program.Output().find("Unknown platform \"offscreeen\""), std::string::npos)
        << program.Output();
    EXPECT_NE(program.Output().find("offscreen, "), std::string::npos) << program.Output();
    EXPECT_FALSE(std::filesystem::exists(program.Folder() / "MAIN.bin"));
}

// An environment variable set (or, with null, unset) for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SimPlatformCheck, TheNoDisplayLineSaysWhatWasLookedForAndHowToRunHeadless) {
    EXPECT_EQ(SimNoDisplayLine(nullptr, ""),
              "no display found for the window (DISPLAY not set, WAYLAND_DISPLAY not set); to run "
              "without one: scripts/run --headless, or the corvane_firmware program");
    EXPECT_EQ(SimNoDisplayLine(":987", "wayland-9"),
              "no display found for the window (DISPLAY \":987\", WAYLAND_DISPLAY \"wayland-9\"); "
              "to run without one: scripts/run --headless, or the corvane_firmware program");
}

// The program itself with no display to reach (none named, or one nobody serves): Qt would abort
// with a core dump (status 134) after lines of its own; the program says in one line that no
// display was found and how to run without a window, and ends with the process-error status,
// having written nothing beside itself.
TEST(SimPlatformCheck, TheWindowProgramWithoutADisplaySaysSoInOneLine) {
    using namespace std::chrono_literals;
    // Qt's platform follows these; none of them may point it at a display of the test's machine.
    const ScopedEnvironment platform("QT_QPA_PLATFORM", nullptr);
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnvironment session("XDG_SESSION_TYPE", nullptr);
    for (const char* display : {static_cast<const char*>(nullptr), ":987"}) {
        SCOPED_TRACE(display == nullptr ? "DISPLAY unset" : display);
        const ScopedEnvironment x_display("DISPLAY", display);
        test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "NoDisplay");
        program.Start();
        EXPECT_EQ(program.Wait(test_support::Scaled(20s)), VT_WIN32_EXIT_ERROR_PROCESS)
            << program.Output();
        EXPECT_EQ(program.Output(), "Corvane_Demo: " + SimNoDisplayLine(display, nullptr) + "\n");
        EXPECT_FALSE(std::filesystem::exists(program.Folder() / "MAIN.bin"));
    }
}

}  // namespace
