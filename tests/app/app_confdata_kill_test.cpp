// Commit -> kill -> reload: a program that commits round after round is killed with SIGKILL at
// random moments; after every kill one bank verifies and holds one whole round, never older than
// the last round reported committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "confdata_kill_round.h"
#include "confdata_test_support.h"
#include "plat_process.h"

namespace {

class AppConfdataKill : public confdata_test::StoreOnFile {};

constexpr int kRuns = 90;
// Microseconds each write of the child waits first: without a delay most kills land in the
// flushes; with one they spread over the steps of a commit.
constexpr const char* kWriteDelays[] = {"0", "300", "1500"};

// The last round the child reported committed (0 for none); fails the test on a child's error.
std::uint32_t LastReported(const std::filesystem::path& output) {
    std::ifstream file(output);
    std::string word;
    std::uint32_t last = 0;
    while (file >> word) {
        std::uint32_t n = 0;
        if (!(file >> n)) {
            break;  // a line cut by the kill
        }
        if (word == "committed") {
            last = n;
        } else if (word != "loaded") {
            ADD_FAILURE() << "child reported " << word << " " << n;
        }
    }
    return last;
}

bool WaitForText(const std::filesystem::path& output, const std::string& text,
                 std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream file(output);
        std::stringstream content;
        content << file.rdbuf();
        if (content.str().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(AppConfdataKill, KilledCommitsLeaveOneGoodBankWithEveryReportedRound) {
    ASSERT_TRUE(confdata_kill::SetRound(0));
    CommitEveryPage();
    APP_EEPROM_CloseImage();
    std::mt19937 random(20240611);  // fixed: a failure can be run again
    std::uint32_t durable = 0;      // every round up to this one must survive
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::filesystem::path output = folder_ / ("run" + std::to_string(run) + ".txt");
        plat::SpawnResult child =
            plat::Spawn(CONFDATA_KILL_CHILD_PATH,
                        {CONFDATA_KILL_CHILD_PATH, folder_.string() + "/", kWriteDelays[run % 3]},
                        false, output.string());
        ASSERT_TRUE(child.started);
        if (run % 2 == 1) {  // odd runs die while committing, even ones anywhere from the start
            EXPECT_TRUE(WaitForText(output, "loaded", std::chrono::seconds(20)));
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        plat::SendSignal(child.pid, plat::ChildSignal::kKill);
        ASSERT_TRUE(plat::WaitForChild(child, 10000));
        durable = std::max(durable, LastReported(output));

        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        bool loaded = APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 1 ||
                      APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 1;
        ASSERT_TRUE(loaded) << "no bank verifies";
        std::uint32_t round = confdata_kill::LoadedRound();
        EXPECT_GE(round, durable);
        EXPECT_EQ(confdata_kill::CheckRound(round), "") << "round " << round;
        durable = std::max(durable, round);  // now copied into both banks
        APP_EEPROM_CloseImage();
    }
    EXPECT_GE(durable, 20u) << "too few commits happened to test anything";
}

}  // namespace
