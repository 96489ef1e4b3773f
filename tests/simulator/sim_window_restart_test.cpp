// The window program as a process, off screen: a simulated reset starts it again in its place on
// the same parameter image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "firmware_process.h"
#include "time_scale.h"
#include "vt2ui_front_end.h"

namespace {

using namespace std::chrono_literals;

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The first run makes the image (a first start); the program started again must load that image,
// not find it in use or make a new one. It runs in the same process, so a console close still
// reaches it and ends it with the firmware's code.
TEST(SimWindowRestart, ResetStartsTheWindowProgramAgainOnTheSameImage) {
    constexpr std::uint16_t kPort = 26406;
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "WindowRestart");
    program.Start({"-platform", "offscreen", "-sp:26406"});
    ASSERT_TRUE(program.WaitForOutput("Start state 2: parameter store newly initialised",
                                      test_support::Scaled(30s)))
        << program.Output();
    const std::filesystem::path image = program.Folder() / "MAIN.bin";
    struct stat before {};
    ASSERT_EQ(::stat(image.c_str(), &before), 0);

    test_support::Vt2UiFrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(kPort, test_support::Scaled(20s))) << program.Output();
    front_end.Send(0x4F0001, "");  // the simulated reset

    ASSERT_TRUE(
        program.WaitForOutput("Start state 1: parameter store loaded", test_support::Scaled(60s)))
        << program.Output();
    const std::string output = program.Output();
    EXPECT_EQ(output.find("in use by another program"), std::string::npos) << output;
    EXPECT_EQ(output.find("Memory error"), std::string::npos) << output;
    EXPECT_EQ(Occurrences(output, "Start state"), 2u) << output;
    struct stat after {};
    ASSERT_EQ(::stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the image was replaced";

    program.Signal(plat::ChildSignal::kClose);
    EXPECT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
}

}  // namespace
