// Commit -> kill -> reload: a program that commits round after round (the identity page among the
// pages of every round) is killed with SIGKILL at random moments; after every kill a start-up
// (identity check, then bank verification) finds one bank that verifies and holds one whole
// round, never older than the last round reported committed. Repair -> kill -> reload: a program
// that repairs damaged banks is killed at random moments; the next start repairs or loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
        ASSERT_EQ(APP_CONFDATA_CheckIdentity(), 1);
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

// Pages that fail their check in one bank only: every one has a good twin in the other bank.
struct DamagedPage {
    std::uint8_t bank;
    std::uint32_t page;
};
constexpr DamagedPage kDamagedPages[] = {{'A', 3},  {'A', 18}, {'A', 40}, {'A', 77}, {'B', 1},
                                         {'B', 50}, {'B', 66}, {'B', 90}, {'B', 103}};
constexpr int kRepairRuns = 18;

TEST_F(AppConfdataKill, AKilledRepairLeavesBanksThatTheNextStartRepairsOrLoads) {
    ASSERT_TRUE(confdata_kill::SetRound(1));
    CommitEveryPage();
    APP_EEPROM_CloseImage();
    const std::vector<std::uint8_t> reference = File();
    std::vector<std::uint8_t> damaged = reference;
    for (const DamagedPage& d : kDamagedPages) {
        damaged[confdata_test::PageOffset(d.bank, d.page) + 100] ^= 0x5A;
    }
    std::mt19937 random(20261214);
    int interrupted = 0;
    for (int run = 0; run < kRepairRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        {
            std::ofstream file(ImagePath(), std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(damaged.data()),
                       static_cast<std::streamsize>(damaged.size()));
        }
        std::filesystem::path output = folder_ / ("repair" + std::to_string(run) + ".txt");
        plat::SpawnResult child = plat::Spawn(
            CONFDATA_KILL_CHILD_PATH,
            {CONFDATA_KILL_CHILD_PATH, folder_.string() + "/", kWriteDelays[run % 3], "repair"},
            false, output.string());
        ASSERT_TRUE(child.started);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        plat::SendSignal(child.pid, plat::ChildSignal::kKill);
        ASSERT_TRUE(plat::WaitForChild(child, 10000));
        std::ifstream report(output);
        const std::string text{std::istreambuf_iterator<char>(report), {}};
        interrupted += text.find("loaded 1") == std::string::npos ? 1 : 0;
        if (text.find("repaired") != std::string::npos) {
            EXPECT_NE(text.find("repaired 9"), std::string::npos) << text;
        }

        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        const bool loaded = APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 1 ||
                            APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 1 ||
                            (APP_CONFDATA_RepairBanks(nullptr) == ConfDataRepair::kRepaired &&
                             APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 1);
        ASSERT_TRUE(loaded) << "neither loaded nor repaired";
        EXPECT_EQ(confdata_kill::CheckRound(1), "");
        APP_EEPROM_CloseImage();
        EXPECT_TRUE(File() == reference) << "the repaired image differs from the undamaged one";
    }
    EXPECT_GE(interrupted, 1) << "no kill hit the repair";
}

}  // namespace
