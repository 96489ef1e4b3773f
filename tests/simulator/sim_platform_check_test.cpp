// The window program's platform choice, checked before Qt is started: a name Qt has no plugin
// for ends the program with the invalid-argument status and a line naming the valid choices,
// instead of Qt's abort.
#include "sim_platform_check.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
