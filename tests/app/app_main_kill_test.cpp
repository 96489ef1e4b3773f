// Start -> kill -> restart: a program that runs the application start-up (and then commits
// settings) is killed with SIGKILL at random moments. A first start that was killed and started
// again ends in the store of an uninterrupted first start; on a set-up store every restart loads
// the store (start state 1) with both banks good, holding one whole round no older than the last
// one reported committed: the round of bank A whenever bank A is good, since every commit writes
// bank A whole before bank B.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app_main_test_support.h"
#include "confdata_kill_round.h"
#include "plat_process.h"

namespace {

using namespace std::chrono_literals;
using app_main_test::BankGood;
using app_main_test::BanksGoodAndEqual;

constexpr int kFirstStartRuns = 24;
constexpr int kSetUpStoreRuns = 60;
// Microseconds each write of the child waits first, so that kills spread over every step.
constexpr std::uint32_t kWriteDelays[] = {0, 300, 1500};

struct Child {
    plat::SpawnResult process;
    std::filesystem::path output;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool WaitForText(const std::filesystem::path& output, const std::string& text,
                 std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ReadText(output).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(200us);
    }
    return false;
}

// The value after the last complete "word N" line (0 for none); fails the test on a child error.
std::uint32_t LastReported(const std::filesystem::path& output, const std::string& wanted) {
    std::istringstream lines(ReadText(output));
    std::string word;
    std::uint32_t last = 0;
    while (lines >> word) {
        std::uint32_t n = 0;
        if (!(lines >> n)) {
            break;  // a line cut by the kill
        }
        if (word == wanted) {
            last = n;
        } else if (word != "begin" && word != "start" && word != "loaded" && word != "committed") {
            ADD_FAILURE() << "child reported " << word << " " << n;
        }
    }
    return last;
}

// The round a bank of an image holds (its round counter).
std::uint32_t RoundOfBank(const std::vector<std::uint8_t>& image, std::uint8_t bank) {
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    EXPECT_EQ(APP_CONFDATA_LocateElement(confdata_kill::kCounter, 0, &page, &offset), 1);
    std::uint32_t round = 0;
    std::memcpy(&round, image.data() + confdata_test::PageOffset(bank, page) + offset,
                sizeof round);
    return round;
}

class AppMainKill : public app_main_test::StartUpFolder {
  protected:
    Child Spawn(const std::filesystem::path& folder, std::uint32_t delay_us, const char* mode,
                const std::string& name) {
        Child child{.process = {}, .output = folder_ / (name + ".txt")};
        child.process = plat::Spawn(
            APP_MAIN_KILL_CHILD_PATH,
            {APP_MAIN_KILL_CHILD_PATH, folder.string() + "/", std::to_string(delay_us), mode},
            false, child.output.string());
        EXPECT_TRUE(child.process.started);
        return child;
    }

    // Starts the application in folder to the end; its start state, 0 when it failed.
    std::uint8_t StartToTheEnd(const std::filesystem::path& folder, std::uint32_t delay_us,
                               const std::string& name) {
        Child child = Spawn(folder, delay_us, "start", name);
        EXPECT_TRUE(plat::WaitForChild(child.process, 60000));
        EXPECT_EQ(child.process.status, 0) << ReadText(child.output);
        return static_cast<std::uint8_t>(LastReported(child.output, "start"));
    }

    void Kill(Child& child, std::chrono::microseconds after) {
        std::this_thread::sleep_for(after);
        plat::SendSignal(child.process.pid, plat::ChildSignal::kKill);
        ASSERT_TRUE(plat::WaitForChild(child.process, 10000));
    }

    std::filesystem::path NewFolder(const std::string& name) {
        const std::filesystem::path folder = folder_ / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::mt19937 random_{20261214};  // fixed: a failure can be run again
};

TEST_F(AppMainKill, AKilledFirstStartStartedAgainEndsInTheStoreOfAnUninterruptedOne) {
    // Uninterrupted first starts with each write delay: the reference image and how long a
    // first start takes.
    std::vector<std::uint8_t> reference;
    std::chrono::microseconds duration[std::size(kWriteDelays)];
    for (std::size_t d = 0; d < std::size(kWriteDelays); ++d) {
        const std::filesystem::path folder = NewFolder("reference" + std::to_string(d));
        Child child = Spawn(folder, kWriteDelays[d], "start", "reference" + std::to_string(d));
        ASSERT_TRUE(WaitForText(child.output, "begin", 20s));
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_TRUE(plat::WaitForChild(child.process, 60000));
        duration[d] = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - begin);
        ASSERT_EQ(LastReported(child.output, "start"), APP_START_STATE_INITIALISED);
        const std::vector<std::uint8_t> image = confdata_test::ReadFile(folder / "MAIN.bin");
        ASSERT_TRUE(BanksGoodAndEqual(image));
        EXPECT_FALSE(std::filesystem::exists(folder / "MAIN.bin.new"));
        if (d == 0) {
            reference = image;
        }
        ASSERT_TRUE(image == reference) << "first starts differ";
    }

    int interrupted = 0;
    for (int run = 0; run < kFirstStartRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::size_t d = static_cast<std::size_t>(run) % std::size(kWriteDelays);
        const std::filesystem::path folder = NewFolder("first" + std::to_string(run));
        Child child = Spawn(folder, kWriteDelays[d], "start", "killed" + std::to_string(run));
        ASSERT_TRUE(WaitForText(child.output, "begin", 20s));
        Kill(child, std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(
                        0, duration[d].count())(random_)));
        interrupted += LastReported(child.output, "start") == 0 ? 1 : 0;
        // The cut leaves no image or the whole one; never a part of it.
        if (std::filesystem::exists(folder / "MAIN.bin")) {
            EXPECT_TRUE(confdata_test::ReadFile(folder / "MAIN.bin") == reference)
                << "a cut first start left a partial image";
        }

        const std::uint8_t state = StartToTheEnd(folder, 0, "restart" + std::to_string(run));
        EXPECT_TRUE(state == APP_START_STATE_LOADED || state == APP_START_STATE_INITIALISED);
        EXPECT_TRUE(confdata_test::ReadFile(folder / "MAIN.bin") == reference)
            << "the restarted store differs from an uninterrupted first start";
        EXPECT_EQ(StartToTheEnd(folder, 0, "again" + std::to_string(run)), APP_START_STATE_LOADED);
    }
    EXPECT_GE(interrupted, kFirstStartRuns / 4) << "too few kills hit the first start";
}

TEST_F(AppMainKill, KillsDuringStartsAndCommitsLoseNoCommittedSetting) {
    const std::filesystem::path folder = NewFolder("store");
    ASSERT_EQ(StartToTheEnd(folder, 0, "first"), APP_START_STATE_INITIALISED);
    // Round 0 in the store, so that every state of it holds exactly one round.
    APP_EEPROM_SetFolder((folder.string() + "/").c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);
    ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    ASSERT_TRUE(confdata_kill::SetRound(0));
    Commit();
    APP_EEPROM_CloseImage();

    std::uint32_t durable = 0;  // every round up to this one must survive
    int between_banks = 0;      // kills that fell between a commit's two banks
    for (int run = 0; run < kSetUpStoreRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Child child = Spawn(folder, kWriteDelays[run % 3], "commit", "run" + std::to_string(run));
        // Odd runs die while committing, even ones anywhere from the start-up on.
        ASSERT_TRUE(WaitForText(child.output, run % 2 == 1 ? "loaded" : "begin", 20s));
        Kill(child,
             std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random_)));
        durable = std::max(durable, LastReported(child.output, "committed"));
        const std::vector<std::uint8_t> stopped = confdata_test::ReadFile(folder / "MAIN.bin");
        const bool good_a = BankGood(stopped, APP_CONFDATA_BANK_A);
        const bool good_b = BankGood(stopped, APP_CONFDATA_BANK_B);
        ASSERT_TRUE(good_a || good_b) << "no good bank after the kill";
        // Every commit writes bank A whole before bank B: a good bank A holds the newest round,
        // also when the kill fell between the two banks (both good, different rounds).
        const std::uint32_t newest =
            RoundOfBank(stopped, good_a ? APP_CONFDATA_BANK_A : APP_CONFDATA_BANK_B);
        between_banks += good_a && good_b &&
                                 RoundOfBank(stopped, APP_CONFDATA_BANK_A) !=
                                     RoundOfBank(stopped, APP_CONFDATA_BANK_B)
                             ? 1
                             : 0;

        ASSERT_EQ(StartToTheEnd(folder, 0, "restart" + std::to_string(run)),
                  APP_START_STATE_LOADED);
        ASSERT_TRUE(BanksGoodAndEqual(confdata_test::ReadFile(folder / "MAIN.bin")));
        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
        const std::uint32_t round = confdata_kill::LoadedRound();
        EXPECT_GE(round, durable);
        EXPECT_EQ(round, newest) << "the start did not load the newest whole bank";
        EXPECT_EQ(confdata_kill::CheckRound(round), "") << "round " << round;
        durable = std::max(durable, round);
        APP_EEPROM_CloseImage();
    }
    EXPECT_GE(durable, 20u) << "too few commits happened to test anything";
    RecordProperty("stopped_between_banks", between_banks);
}

}  // namespace
