// The headless firmware program: command line results, console signals and the orderly stop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/firmware_process.h"
#include "../support/time_scale.h"
#include "../support/vt2ui_front_end.h"

namespace {

using namespace std::chrono_literals;
using test_support::FirmwareProcess;

std::string TestFolder() {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

struct RefusedOptionCase {
    const char* argument;
    const char* message;
    const char* reason;
};

const RefusedOptionCase kRefusedLinkOptions[] = {
    {"-sp:0", "Invalid use of option -sp", "Socket port is not within 1..65535"},
    {"-sa:127.1", "Invalid use of option -sa",
     "Socket address is not four decimal numbers 0..255 separated by dots"},
};

TEST(FirmwareProgram, BadLinkAddressOrPortIsRefusedWithExitCodeMinusTwo) {
    for (const RefusedOptionCase& c : kRefusedLinkOptions) {
        SCOPED_TRACE(c.argument);
        FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
        firmware.Start({c.argument});
        EXPECT_EQ(firmware.Wait(20s), -2) << firmware.Output();
        EXPECT_NE(firmware.Output().find(c.message), std::string::npos) << firmware.Output();
        EXPECT_NE(firmware.Output().find(c.reason), std::string::npos);
    }
}

TEST(FirmwareProgram, HelpPrintsTheExitCodesAndEndsWithZero) {
    FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
    firmware.Start({"--help"});
    EXPECT_EQ(firmware.Wait(20s), 0) << firmware.Output();
    EXPECT_NE(firmware.Output().find("Corvane_RTOS"), std::string::npos);
    EXPECT_NE(firmware.Output().find("Return codes on error (negative values):"),
              std::string::npos);
    EXPECT_NE(firmware.Output().find("VT_WIN32_EXIT_ERROR_FATAL_HALT"), std::string::npos);
}

struct SignalCase {
    const char* name;
    plat::ChildSignal signal;
    const char* message;
};

const SignalCase kExitSignals[] = {
    {"Ctrl+C", plat::ChildSignal::kInterrupt, "Ctrl+C detected, simulation will exit..."},
    {"Ctrl+Break", plat::ChildSignal::kQuit, "Ctrl+Break detected, simulation will exit..."},
    {"shut-down", plat::ChildSignal::kTerminate,
     "System shut-down detected, simulation will exit..."},
};

TEST(FirmwareProgram, ConsoleSignalsEndTheInstanceWithExitCodeOne) {
    for (const SignalCase& c : kExitSignals) {
        SCOPED_TRACE(c.name);
        FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
        firmware.Start({"-sp:26401"});  // a link port of its own: tests run side by side
        ASSERT_TRUE(firmware.WaitForOutput("Corvane_RTOS : CORVANE-01 : 2.18.0 : [0]", 20s));
        firmware.Signal(c.signal);
        EXPECT_EQ(firmware.Wait(20s), 1) << firmware.Output();
        EXPECT_NE(firmware.Output().find(c.message), std::string::npos) << firmware.Output();
        EXPECT_NE(firmware.Output().find("=== Exiting with value 1 (VT_SYSTEM_EXIT)"),
                  std::string::npos);
    }
}

TEST(FirmwareProgram, CloseEventStopsTheSystemInOrderAndEndsWithCodeOne) {
    FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
    firmware.Start({"-sp:26402"});
    ASSERT_TRUE(firmware.WaitForOutput("[0]", 20s));
    std::this_thread::sleep_for(200ms);  // let the system tasks start
    auto start = std::chrono::steady_clock::now();
    firmware.Signal(plat::ChildSignal::kClose);
    EXPECT_EQ(firmware.Wait(20s), 1) << firmware.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 11s);
    EXPECT_NE(firmware.Output().find("Close requested, simulation will shut down..."),
              std::string::npos);
    // An orderly stop returns the reason; it does not pass through the exit path.
    EXPECT_EQ(firmware.Output().find("=== Exiting"), std::string::npos);
}

// Output into a pipe whose reader has gone is lost, but the program runs on: it still serves its
// front-end link, and a console signal still ends it in order (it prints a line on the way out,
// into the closed pipe).
TEST(FirmwareProgram, ConsolePipeWhoseReaderHasGoneDoesNotEndTheProgram) {
    constexpr std::uint16_t kPort = 26403;
    FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
    firmware.StartPipedInto("head -c 20", {"-sp:26403", "-r:n"});
    ASSERT_TRUE(firmware.WaitForOutput("[reader gone]", 20s)) << firmware.Output();
    EXPECT_EQ(firmware.Output().rfind("\r\nCorvane_RTOS : COR", 0), 0u) << firmware.Output();

    // The main loop runs once the main task's heartbeat (port 4, pin 7) has gone low: start-up,
    // which prints on the console, is over by then.
    test_support::Vt2UiFrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(kPort, 20s));
    const auto heartbeat_low = [&front_end] {
        for (const test_support::Vt2UiPacket& packet : front_end.Received()) {
            unsigned port = 0;
            unsigned bits = 0;
            if (packet.type == 0x3C0002 &&
                std::sscanf(packet.payload.c_str(), "%2X %8X", &port, &bits) == 2 && port == 4 &&
                (bits >> 7 & 1u) == 0) {
                return true;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!heartbeat_low() && std::chrono::steady_clock::now() < end) {
        front_end.ReadFor(50ms);
    }
    ASSERT_TRUE(heartbeat_low()) << "the main loop does not run";
    front_end.Send(0x450003, "01 2.5");
    EXPECT_TRUE(front_end.WaitFor(0x450003, "01 2.500000e+00", 20s));

    firmware.Signal(plat::ChildSignal::kTerminate);
    EXPECT_EQ(firmware.Wait(20s), 1) << firmware.Output();
}

// A console signal in the first milliseconds, while the program is still starting, is held
// until the program can act on it, and then ends it: a close asked for during start-up is not
// undone by the start-up. The delays are stretched with the time scale, so a slower build still
// meets its start-up at every stage. The status is 1, or -1 (ended by the signal itself) should
// it come before the program masked it.
TEST(FirmwareProgram, ConsoleSignalInTheFirstMillisecondsEndsTheProgram) {
    const plat::ChildSignal kSignals[] = {plat::ChildSignal::kClose, plat::ChildSignal::kInterrupt,
                                          plat::ChildSignal::kTerminate, plat::ChildSignal::kQuit};
    const char* kNames[] = {"SIGHUP", "SIGINT", "SIGTERM", "SIGQUIT"};
    constexpr int kDelaysMs[] = {0, 2, 5, 10, 15, 20, 30, 40, 50, 60};
    for (std::size_t s = 0; s < std::size(kSignals); ++s) {
        for (const int delay : kDelaysMs) {
            SCOPED_TRACE(std::string(kNames[s]) + " after " + std::to_string(delay) + " ms");
            FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
            firmware.Start({"-sp:26404"});
            std::this_thread::sleep_for(test_support::Scaled(std::chrono::milliseconds(delay)));
            firmware.Signal(kSignals[s]);
            const std::optional<int> status = firmware.Wait(test_support::Scaled(30s));
            ASSERT_TRUE(status.has_value()) << "runs on\n" << firmware.Output();
            EXPECT_TRUE(*status == 1 || *status == -1) << *status << "\n" << firmware.Output();
        }
    }
}

// The processes started by pid (its threads' children, as the kernel lists them).
std::vector<int> ChildrenOf(int pid) {
    std::set<int> children;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "children");
        for (int child = 0; file >> child;) {
            children.insert(child);
        }
    }
    return {children.begin(), children.end()};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Ends the restarted children of a program should the test stop early: they would otherwise
// outlive the program, which the test's clean-up ends with SIGKILL.
class ChildReaper {
  public:
    explicit ChildReaper(int parent) : parent_(parent) {}
    ~ChildReaper() {
        for (const int child : ChildrenOf(parent_)) {
            plat::SendSignal(child, plat::ChildSignal::kKill);
        }
    }
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

  private:
    int parent_;
};

// A simulated hardware reset with restart on: the program starts itself again as a child on the
// same parameter image, which the first run has given back, and the child comes up with the
// settings the first run stored. The first run makes the image (a first start), so the child's
// "loaded" shows that it read that image rather than failing on it or making a new one.
TEST(FirmwareProgram, ResetWithRestartOnStartsAgainOnTheSameImage) {
    constexpr std::uint16_t kPort = 26405;
    const std::string kLoaded = "Start state 1: parameter store loaded";
    FirmwareProcess firmware(FIRMWARE_PATH, TestFolder());
    firmware.Start({"-sp:26405"});
    ChildReaper reaper(firmware.Pid());
    ASSERT_TRUE(firmware.WaitForOutput("Start state 2: parameter store newly initialised",
                                       test_support::Scaled(30s)))
        << firmware.Output();
    const std::filesystem::path image = firmware.Folder() / "MAIN.bin";
    struct stat before {};
    ASSERT_EQ(::stat(image.c_str(), &before), 0);

    test_support::Vt2UiFrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(kPort, test_support::Scaled(20s))) << firmware.Output();
    front_end.Send(0x4F0001, "");  // the simulated reset

    ASSERT_TRUE(firmware.WaitForOutput(kLoaded, test_support::Scaled(60s))) << firmware.Output();
    const std::string output = firmware.Output();
    EXPECT_EQ(output.find("in use by another program"), std::string::npos) << output;
    EXPECT_EQ(output.find("Memory error"), std::string::npos) << output;
    EXPECT_EQ(output.find("-3 (VT_WIN32_EXIT_ERROR_PROCESS)"), std::string::npos) << output;
    EXPECT_EQ(Occurrences(output, "Start state"), 2u) << output;
    struct stat after {};
    ASSERT_EQ(::stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the image was replaced";
    EXPECT_EQ(after.st_size, before.st_size);

    // The program waits for its child; the child's own stop ends both with the child's code.
    const std::vector<int> children = ChildrenOf(firmware.Pid());
    ASSERT_EQ(children.size(), 1u);
    plat::SendSignal(children.front(), plat::ChildSignal::kClose);
    EXPECT_EQ(firmware.Wait(test_support::Scaled(30s)), 1) << firmware.Output();
}

}  // namespace
