// The application in the running firmware program: the start state it reports on its console
// (a status line printed when the start-up publishes it), the parameter image beside the program,
// and the heartbeat of the main task on port 4 pin 7 as a front end sees it over the VT2UI link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/firmware_process.h"
#include "../support/port_lease.h"
#include "../support/time_scale.h"
#include "../support/vt2ui_front_end.h"

namespace {

using namespace std::chrono_literals;
using test_support::FirmwareProcess;

constexpr const char* kStateInitialised = "Start state 2: parameter store newly initialised";
constexpr const char* kStateLoaded = "Start state 1: parameter store loaded";

std::vector<std::uint8_t> ReadImage(const std::filesystem::path& folder) {
    std::ifstream file(folder / "MAIN.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// How fast the start state comes is a speed figure: runtime_bench's BM_TimeToStartState measures it
// (a wall-clock limit here failed on busy machines without telling anything about the start).
TEST(AppMainProgram, TheStartStateIsTwoOnAFirstStartAndOneOnTheNextStart) {
    FirmwareProcess first(FIRMWARE_PATH, "AppMainFirstStart");
    first.Start({"-sp:26501"});
    ASSERT_TRUE(first.WaitForOutput(kStateInitialised, 20s)) << first.Output();
    // The close event stops the system tasks in order, and the stopping application saves what is
    // unsaved first: both banks are complete. (Ctrl+C ends the program at once, like a power cut,
    // which the two banks are there for; the kill tests cover that.)
    first.Signal(plat::ChildSignal::kClose);
    EXPECT_EQ(first.Wait(20s), 1) << first.Output();
    const std::vector<std::uint8_t> image = ReadImage(first.Folder());
    ASSERT_EQ(image.size(), 65536u) << "no parameter image beside the program";
    for (std::uint32_t offset = 0xD000; offset < 0xD0D0; ++offset) {
        ASSERT_EQ(image[offset], 'F') << "page state at " << offset;
    }

    FirmwareProcess second(FIRMWARE_PATH, "AppMainSecondStart");
    std::filesystem::copy_file(first.Folder() / "MAIN.bin", second.Folder() / "MAIN.bin");
    second.Start({"-sp:26502"});
    ASSERT_TRUE(second.WaitForOutput(kStateLoaded, 20s)) << second.Output();
    second.Signal(plat::ChildSignal::kInterrupt);
    EXPECT_EQ(second.Wait(20s), 1) << second.Output();
}

// Two programs in one folder would commit into one image; the second is refused before it reads
// or writes it, ends with a message that names the image, and the first runs on.
TEST(AppMainProgram, ASecondProgramOnAnImageInUseEndsWithAMessageAndLeavesItAlone) {
    FirmwareProcess first(FIRMWARE_PATH, "AppMainImageHolder");
    first.Start({"-sp:26504"});
    ASSERT_TRUE(first.WaitForOutput(kStateInitialised, 20s)) << first.Output();
    // The first start's last commits follow the start state: wait until the image has stayed as
    // it is for 3 s (a loaded machine spreads the commits out; one quiet 300 ms was seen to end
    // before the last of them).
    std::vector<std::uint8_t> image = ReadImage(first.Folder());
    int quiet_reads = 0;
    for (int read = 0; read < 200 && quiet_reads < 10; ++read) {
        std::this_thread::sleep_for(300ms);
        std::vector<std::uint8_t> again = ReadImage(first.Folder());
        quiet_reads = again == image ? quiet_reads + 1 : 0;
        image = std::move(again);
    }

    const std::filesystem::path program = first.Folder() / "Corvane_Firmware";
    const std::filesystem::path output = first.Folder() / "second.txt";
    plat::SpawnResult second =
        plat::Spawn(program.string(), {program.string(), "-sp:26505"}, false, output.string());
    ASSERT_TRUE(second.started);
    ASSERT_TRUE(plat::WaitForChild(second, 20000)) << "the second program did not end";
    EXPECT_EQ(second.status, -3);  // the program could not be started
    std::ifstream file(output);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text.find("Parameter image " + (first.Folder() / "MAIN.bin").string() +
                        " is in use by another program: this program does not start"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Start state"), std::string::npos) << text;
    EXPECT_TRUE(ReadImage(first.Folder()) == image);

    first.Signal(plat::ChildSignal::kInterrupt);
    EXPECT_EQ(first.Wait(20s), 1) << first.Output();
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A program started by the test, ended with SIGKILL should the test stop early.
struct StartedProgram {
    plat::SpawnResult spawned;
    std::filesystem::path output;
    bool ended = false;

    StartedProgram() = default;
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() {
        if (spawned.started && !ended) {
            plat::SendSignal(spawned.pid, plat::ChildSignal::kKill);
            plat::WaitForChild(spawned, -1);
        }
    }
    bool Ended(int timeout_ms) {
        ended = ended || plat::WaitForChild(spawned, timeout_ms);
        return ended;
    }
    std::string Output() const { return ReadText(output); }
};

// One round: two programs in one new folder, each waiting in a shell for a line on a FIFO there,
// then becoming the program; the test writes the lines once both wait.
class StartTogether {
  public:
    StartTogether(int round, std::uint16_t first_port)
        : folder_(FIRMWARE_PATH, "AppMainTwoTogether" + std::to_string(round)) {
        const std::filesystem::path program = folder_.Folder() / "Corvane_Firmware";
        const std::filesystem::path gate = folder_.Folder() / "gate";
        EXPECT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        // Held open for the round: no shell waits for a writer, however late it comes.
        gate_ = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(gate_, 0);
        const std::string script = "printf 'waits\\n'; read -r _ < \"$0\"; exec \"$1\" \"$2\"";
        for (int k = 0; k < 2; ++k) {
            runs_[k].output = folder_.Folder() / ("output" + std::to_string(k) + ".txt");
            runs_[k].spawned =
                plat::Spawn("/bin/bash",
                            {"/bin/bash", "-c", script, gate.string(), program.string(),
                             "-sp:" + std::to_string(first_port + k)},
                            false, runs_[k].output.string());
            EXPECT_TRUE(runs_[k].spawned.started);
        }
    }
    ~StartTogether() {
        if (gate_ >= 0) {
            ::close(gate_);
        }
    }
    StartTogether(const StartTogether&) = delete;
    StartTogether& operator=(const StartTogether&) = delete;

    bool Waiting() const { return !runs_[0].Output().empty() && !runs_[1].Output().empty(); }
    void Go() { EXPECT_EQ(::write(gate_, "go\ngo\n", 6), 6); }

    // Exactly one ends, refused; the other makes the image and is ended by Ctrl+C (at once: an
    // orderly stop would wait a second more in every round). Its image was published whole
    // before it reported its start state.
    void Check(const std::string& refusal) {
        const std::string image = (folder_.Folder() / "MAIN.bin").string();
        int refused = -1;
        for (int wait = 0; wait < 3000 && refused < 0; ++wait) {
            refused = runs_[0].Ended(0) ? 0 : runs_[1].Ended(0) ? 1 : -1;
            if (refused < 0) {
                std::this_thread::sleep_for(10ms);
            }
        }
        ASSERT_GE(refused, 0) << "both run\n" << runs_[0].Output() << runs_[1].Output();
        StartedProgram& loser = runs_[refused];
        StartedProgram& runner = runs_[1 - refused];
        EXPECT_EQ(loser.spawned.status, -3) << loser.Output();
        EXPECT_NE(loser.Output().find(image + refusal), std::string::npos) << loser.Output();
        bool initialised = false;
        for (int wait = 0; wait < 3000 && !initialised && !runner.Ended(0); ++wait) {
            initialised = runner.Output().find(kStateInitialised) != std::string::npos;
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(initialised) << runner.Output();
        EXPECT_EQ(runner.Output().find("Memory error"), std::string::npos) << runner.Output();
        plat::SendSignal(runner.spawned.pid, plat::ChildSignal::kInterrupt);
        ASSERT_TRUE(runner.Ended(30000)) << "the running program did not stop";
        EXPECT_EQ(runner.spawned.status, 1) << runner.Output();
        EXPECT_EQ(ReadImage(folder_.Folder()).size(), 65536u);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(image + ".new")));
    }

  private:
    FirmwareProcess folder_;  // ends last: its folder goes once both programs have ended
    int gate_ = -1;
    StartedProgram runs_[2];
};

// Two programs started together in one empty folder, a hundred times: exactly one of them runs;
// the other ends with -3 and says that the image is in use. The one that runs makes the whole
// image, and no staging file stays. Four folders at a time, each with its own pair.
TEST(AppMainProgram, TwoProgramsStartedTogetherInOneFolderNeverBothRun) {
    constexpr int kRounds = 100;
    constexpr int kTogether = 4;
    constexpr std::uint16_t kFirstPort = 26507;  // .. 26514
    const std::string kInUse = " is in use by another program: this program does not start";
    std::vector<test_support::PortLease> leases;
    for (int k = 0; k < 2 * kTogether; ++k) {
        leases.emplace_back(static_cast<std::uint16_t>(kFirstPort + k));
    }
    const auto started = std::chrono::steady_clock::now();
    for (int batch = 0; batch < kRounds / kTogether && !::testing::Test::HasFailure(); ++batch) {
        std::vector<std::unique_ptr<StartTogether>> rounds;
        for (int k = 0; k < kTogether; ++k) {
            rounds.push_back(std::make_unique<StartTogether>(
                batch * kTogether + k, static_cast<std::uint16_t>(kFirstPort + 2 * k)));
        }
        for (const auto& round : rounds) {
            for (int wait = 0; wait < 2000 && !round->Waiting(); ++wait) {
                std::this_thread::sleep_for(5ms);
            }
        }
        std::this_thread::sleep_for(20ms);  // from the line to the read
        for (const auto& round : rounds) {
            round->Go();
        }
        for (int k = 0; k < kTogether; ++k) {
            SCOPED_TRACE("round " + std::to_string(batch * kTogether + k));
            rounds[static_cast<std::size_t>(k)]->Check(kInUse);
        }
    }
    RecordProperty("seconds", static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::steady_clock::now() - started)
                                                   .count()));
}

// A parameter image path that is a directory: the console names it, says why, and that settings
// will not be kept; the directory stays as it was.
TEST(AppMainProgram, AnImagePathThatIsADirectoryIsSaidOnTheConsole) {
    FirmwareProcess firmware(FIRMWARE_PATH, "AppMainImageDirectory");
    const std::filesystem::path image = firmware.Folder() / "MAIN.bin";
    std::filesystem::create_directory(image);
    std::ofstream(image / "kept.txt") << "kept";
    firmware.Start({"-sp:26506"});
    ASSERT_TRUE(firmware.WaitForOutput("Memory error: parameter image " + image.string() +
                                           " is a directory; settings will not be kept",
                                       20s))
        << firmware.Output();
    EXPECT_NE(firmware.Output().find(kStateInitialised), std::string::npos);
    firmware.Signal(plat::ChildSignal::kInterrupt);
    EXPECT_EQ(firmware.Wait(20s), 1) << firmware.Output();
    EXPECT_TRUE(std::filesystem::is_directory(image));
    EXPECT_TRUE(std::filesystem::exists(image / "kept.txt"));
}

// The levels of port 4 pin 7 among the packets, with the arrival of each change.
std::vector<std::chrono::steady_clock::time_point> HeartbeatChanges(
    const std::vector<test_support::Vt2UiPacket>& packets) {
    std::vector<std::chrono::steady_clock::time_point> changes;
    int level = -1;
    for (const test_support::Vt2UiPacket& packet : packets) {
        unsigned port = 0;
        unsigned bits = 0;
        if (packet.type != 0x3C0002 ||
            std::sscanf(packet.payload.c_str(), "%2X %8X", &port, &bits) != 2 || port != 4) {
            continue;
        }
        const int pin = static_cast<int>(bits >> 7 & 1u);
        if (level != -1 && pin != level) {
            changes.push_back(packet.arrived);
        }
        level = pin;
    }
    return changes;
}

// The pin goes to 0 on the first pass of every hundred and to 1 on the fiftieth. The main task
// runs once the start-up is through, which takes a while on a loaded machine: the test waits for
// the start state, then for a number of changes, not for a time.
TEST(AppMainProgram, TheMainTaskHeartbeatTogglesPort4Pin7) {
    constexpr std::uint16_t kPort = 26503;
    // Three changes give two half periods: under ThreadSanitizer on a loaded machine five took
    // longer than the wait below.
    constexpr std::size_t kChanges = 3;
    FirmwareProcess firmware(FIRMWARE_PATH, "AppMainHeartbeat");
    firmware.Start({"-sp:26503"});
    test_support::Vt2UiFrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(kPort, 20s)) << firmware.Output();
    // The front end reads all along, as one does (the link drops a peer that stops reading).
    const auto started_by = std::chrono::steady_clock::now() + test_support::Scaled(60s);
    while (firmware.Output().find(kStateInitialised) == std::string::npos &&
           std::chrono::steady_clock::now() < started_by && !front_end.Ended()) {
        front_end.ReadFor(100ms);
    }
    ASSERT_NE(firmware.Output().find(kStateInitialised), std::string::npos) << firmware.Output();
    const auto give_up = std::chrono::steady_clock::now() + test_support::Scaled(120s);
    while (HeartbeatChanges(front_end.Received()).size() < kChanges &&
           std::chrono::steady_clock::now() < give_up && !front_end.Ended()) {
        front_end.ReadFor(100ms);
    }
    firmware.Signal(plat::ChildSignal::kInterrupt);
    EXPECT_EQ(firmware.Wait(20s), 1) << firmware.Output();

    const std::vector<std::chrono::steady_clock::time_point> changes =
        HeartbeatChanges(front_end.Received());
    ASSERT_GE(changes.size(), kChanges) << "the heartbeat did not toggle";
    // The median half period (a packet may arrive late on a loaded machine, and late ticks are
    // caught up in a burst): fifty passes of 10 ms, not a pass or a few. No upper bound: a loaded
    // two-processor machine slows the real program's passes more than tenfold; the count of fifty
    // passes is held by AppMainCycle.TheMainTaskHeartbeatChangesEveryFiftyPasses.
    std::vector<std::chrono::steady_clock::duration> half_periods;
    for (std::size_t i = 1; i < changes.size(); ++i) {
        half_periods.push_back(changes[i] - changes[i - 1]);
    }
    std::sort(half_periods.begin(), half_periods.end());
    const auto median = half_periods[half_periods.size() / 2];
    EXPECT_GT(median, 400ms);
}

}  // namespace
