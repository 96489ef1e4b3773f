// The window program as a process on a private X server that ends under it: the program must
// stop as a close does, by itself, and leave its image as a close leaves it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "firmware_process.h"
#include "plat_process.h"
#include "private_display.h"
#include "sim_display_watch.h"
#include "time_scale.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kFirstStart = "Start state 2: parameter store newly initialised";
constexpr const char* kLoaded = "Start state 1: parameter store loaded";

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One first start of the window on its own display and front-end port, up to the parameter
// store's start.
void StartOnDisplay(test_support::FirmwareProcess& program, const std::string& display,
                    const std::string& port) {
    program.Start({"-platform", "xcb", "-display", display, "-sp:" + port});
    ASSERT_TRUE(program.WaitForOutput(kFirstStart, test_support::Scaled(60s))) << program.Output();
}

// The display killed under a running window: the program says so once and stops as a close does
// (here the console's, which makes the firmware's same stop): no runtime error, no record of a
// lost board, the same image, free for the next start.
TEST(SimWindowDisplay, LostDisplayStopsTheProgramAsACloseDoes) {
    if (!std::filesystem::exists(test_support::kXvfbPath)) {
        GTEST_SKIP() << test_support::kXvfbPath
                     << " is missing (Debian package xvfb): no private display to end";
    }
    test_support::PrivateDisplay lost_display;
    const std::optional<std::string> lost_name = lost_display.Start(test_support::Scaled(20s));
    ASSERT_TRUE(lost_name.has_value()) << "Xvfb did not start";
    test_support::PrivateDisplay kept_display;
    const std::optional<std::string> kept_name = kept_display.Start(test_support::Scaled(20s));
    ASSERT_TRUE(kept_name.has_value()) << "Xvfb did not start";

    // Both runs last from the start until the store's start is reported.
    test_support::FirmwareProcess lost(CORVANE_DEMO_PATH, "DisplayLost");
    test_support::FirmwareProcess closed(CORVANE_DEMO_PATH, "DisplayKept");
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(lost, *lost_name, "26421"));
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(closed, *kept_name, "26422"));
    lost_display.End();
    closed.Signal(plat::ChildSignal::kClose);

    EXPECT_EQ(lost.Wait(test_support::Scaled(10s)),
              plat::SignRecoveredStatus(SIM_EXIT_DISPLAY_LOST))
        << lost.Output();
    // The close ends the program with the firmware's code, a clean stop's.
    ASSERT_EQ(closed.Wait(test_support::Scaled(30s)), 1) << closed.Output();
    const std::string output = lost.Output();
    EXPECT_EQ(Occurrences(output, SIM_TEXT_DISPLAY_LOST), 1u) << output;
    for (const std::string& text : {output, closed.Output()}) {
        for (const char* unwanted :
             {"Exiting with error", "RTOS:", "has not ended within", "The X11 connection broke"}) {
            EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted << "\n" << text;
        }
    }
    const std::string image = FileBytes(lost.Folder() / "MAIN.bin");
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(image == FileBytes(closed.Folder() / "MAIN.bin"))
        << "the image differs from a closed run's";

    lost.Start({"-platform", "offscreen", "-sp:26423"});
    EXPECT_TRUE(lost.WaitForOutput(kLoaded, test_support::Scaled(60s))) << lost.Output();
    EXPECT_EQ(lost.Output().find("in use by another program"), std::string::npos) << lost.Output();
    lost.Signal(plat::ChildSignal::kClose);
    EXPECT_EQ(lost.Wait(test_support::Scaled(30s)), 1) << lost.Output();
}

// A console signal (Ctrl+C, the system's shut-down) while the program stops after its display
// went: the display's loss came first, so the program ends with its status, not the clean
// stop's.
TEST(SimWindowDisplay, ASignalAfterTheDisplaysLossKeepsTheLossStatus) {
    if (!std::filesystem::exists(test_support::kXvfbPath)) {
        GTEST_SKIP() << test_support::kXvfbPath
                     << " is missing (Debian package xvfb): no private display to end";
    }
    test_support::PrivateDisplay display;
    const std::optional<std::string> name = display.Start(test_support::Scaled(20s));
    ASSERT_TRUE(name.has_value()) << "Xvfb did not start";
    struct Run {
        plat::ChildSignal signal;
        const char* port;
    };
    const Run runs[] = {{plat::ChildSignal::kInterrupt, "26424"},
                        {plat::ChildSignal::kTerminate, "26425"}};
    std::vector<std::unique_ptr<test_support::FirmwareProcess>> programs;
    for (const Run& run : runs) {
        programs.push_back(std::make_unique<test_support::FirmwareProcess>(CORVANE_DEMO_PATH,
                                                                           "DisplayLostSignal"));
        ASSERT_NO_FATAL_FAILURE(StartOnDisplay(*programs.back(), *name, run.port));
    }
    display.End();
    for (std::size_t k = 0; k < std::size(runs); ++k) {
        ASSERT_TRUE(programs[k]->WaitForOutput(SIM_TEXT_DISPLAY_LOST, test_support::Scaled(10s)))
            << programs[k]->Output();
        programs[k]->Signal(runs[k].signal);
    }
    for (std::size_t k = 0; k < std::size(runs); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(programs[k]->Wait(test_support::Scaled(20s)),
                  plat::SignRecoveredStatus(SIM_EXIT_DISPLAY_LOST))
            << programs[k]->Output();
    }
}

}  // namespace
