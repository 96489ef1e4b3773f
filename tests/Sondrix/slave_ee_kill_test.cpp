// Save -> kill -> restart: a child saves records round after round through commands 410 and 411
// and is killed with SIGKILL at random moments. After every kill a start-up must find a bank that
// verifies, and each record must hold its last value written back or the one being written.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "plat_file.h"
#include "plat_process.h"
#include "slave_ee_kill_round.h"
#include "slave_main.h"

namespace {

constexpr int kRuns = 60;
constexpr const char* kStepDelays[] = {"0", "200", "1000"};

struct ChildReport {
    bool loaded = false;
    std::optional<std::uint32_t> committed;  // the last round reported written back
};

ChildReport Read(const std::filesystem::path& output) {
    std::ifstream file(output);
    ChildReport report;
    std::string word;
    std::uint32_t n = 0;
    while (file >> word >> n) {
        if (word == "loaded") {
            report.loaded = true;
        } else if (word == "committed") {
            report.committed = n;
        } else {
            ADD_FAILURE() << "child reported " << word << " " << n;
        }
    }
    return report;
}

bool WaitForLoaded(const std::filesystem::path& output, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (Read(output).loaded) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

kill_round::Value ValueIn(const SlaveEeprom& ee, std::size_t record) {
    kill_round::Value value{};
    std::copy_n(ee.Record(record).begin(), value.size(), value.begin());
    return value;
}

class SlaveEepromKill : public ::testing::Test {
  protected:
    SlaveEepromKill() : folder_(plat::MakeUniqueTempFolder("sondrix_kill_")) {}
    ~SlaveEepromKill() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A start-up over the folder; false when no bank verified.
    bool Start() {
        data_ = std::make_unique<SlaveData>();
        board_ =
            std::make_unique<SlaveBoard>(SLAVE_CMD_BoardCommands(), data_.get(), SlaveTransmit{});
        SLAVE_MAIN_Init(*board_, *data_, 1, folder_.string() + "/");
        return board_->EepromOk() == 1;
    }

    std::filesystem::path folder_;
    std::unique_ptr<SlaveData> data_;
    std::unique_ptr<SlaveBoard> board_;
};

TEST_F(SlaveEepromKill, KilledSavesLeaveABankThatVerifiesWithEveryRecordWhole) {
    ASSERT_TRUE(Start());
    std::array<kill_round::Value, kill_round::kRecords> durable{};
    for (std::size_t i = 0; i < kill_round::kRecords; ++i) {
        durable[i] = ValueIn(data_->eeprom, kill_round::kFirstRecord + i);
    }
    std::mt19937 random(20261214);  // fixed: a failure can be run again
    std::uint32_t next = 0;
    std::uint32_t committed_total = 0;
    int loaded_runs = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", first round " + std::to_string(next));
        const std::filesystem::path output = folder_ / ("run" + std::to_string(run) + ".txt");
        plat::SpawnResult child = plat::Spawn(SLAVE_EE_KILL_CHILD_PATH,
                                              {SLAVE_EE_KILL_CHILD_PATH, folder_.string() + "/",
                                               std::to_string(next), kStepDelays[run % 3]},
                                              false, output.string());
        ASSERT_TRUE(child.started);
        if (run % 2 == 1) {  // odd runs die while saving, even ones anywhere from the start
            EXPECT_TRUE(WaitForLoaded(output, std::chrono::seconds(20)));
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        plat::SendSignal(child.pid, plat::ChildSignal::kKill);
        ASSERT_TRUE(plat::WaitForChild(child, 10000));
        const ChildReport report = Read(output);

        // Rounds next..last were written back; round last + 1 may have been under way.
        const std::uint32_t first_open = report.committed ? *report.committed + 1 : next;
        if (report.committed) {
            committed_total += first_open - next;
            for (std::uint32_t round = next; round < first_open; ++round) {
                durable[round % kill_round::kRecords] = kill_round::ValueOf(round);
            }
        }
        ASSERT_TRUE(Start()) << "no bank verifies";
        loaded_runs += report.loaded ? 1 : 0;
        for (std::size_t i = 0; i < kill_round::kRecords; ++i) {
            const std::size_t record = kill_round::kFirstRecord + i;
            const kill_round::Value found = ValueIn(data_->eeprom, record);
            const bool in_flight = kill_round::RecordOf(first_open) == record &&
                                   found == kill_round::ValueOf(first_open);
            EXPECT_TRUE(found == durable[i] || in_flight) << "record " << record;
            durable[i] = found;  // both banks hold it now
        }
        next = first_open;
    }
    EXPECT_GE(committed_total, 50u) << "too few saves happened to test anything";
    std::printf("saves written back: %u\n", committed_total);
    EXPECT_GE(loaded_runs, kRuns / 2) << "too few kills hit a running save loop";
}

}  // namespace
