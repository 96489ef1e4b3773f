// The whole spine in this process over a fresh folder: the firmware on its thread, the built-in
// library copy, the byte carrier between them. The firmware never returns, so the test ends the
// process itself (its exit status is the test's result).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app_board.h"
#include "app_link.h"
#include "plat_file.h"
#include "plat_process.h"
#include "sim_library.h"
#include "sim_link.h"
#include "sim_resources.h"
#include "sim_startup.h"
#include "time_scale.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

std::mutex g_mutex;
std::vector<Bytes> g_sent;
Bytes g_received;
void (*g_forward)(std::uint16_t, const std::uint8_t*) = nullptr;
// BoardConnected of board 0 as the master saw it at its latest send (read on its own task).
std::atomic<std::uint32_t> g_connected{0};

void RecordSend(std::uint16_t length, const std::uint8_t* frame) {
    g_connected.store(APP_BOARD_GetConnected(0), std::memory_order_relaxed);
    {
        const std::lock_guard lock(g_mutex);
        g_sent.emplace_back(frame, frame + length);
    }
    g_forward(length, frame);
}

void RecordReceived(int byte) {
    const std::lock_guard lock(g_mutex);
    g_received.push_back(static_cast<std::uint8_t>(byte));
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

TEST(SimSpine, FirmwareSynchronisesWithTheBuiltInBoardOverTheCarrier) {
    const fs::path folder = plat::MakeUniqueTempFolder("sim_spine_run_");
    ASSERT_FALSE(folder.empty());
    static SimStartOptions options;
    options.program_folder = folder.string();
    options.program_path = (folder / "Corvane_Demo").string();
    options.runtime_options = {"-sp:26452"};  // a front-end link port of its own

    SimRegisterFirmwareServices();
    LinkTransmitTable transmit = APP_LINK_GetTransmit();
    g_forward = transmit.send_buffer;
    ASSERT_EQ(g_forward, &SIMLINK_SendBuffer);
    transmit.send_buffer = RecordSend;
    APP_LINK_SetTransmit(&transmit);
    SIMLINK_SetReceiveObserver(RecordReceived);

    ASSERT_EQ(SimPrepareLibrary(options, SimEmbeddedLibrary()), 0);
    EXPECT_EQ(SimGetSfxFlag(), 1u);
    ASSERT_TRUE(SimStartFirmware(options));
    SimPollResult result = SimPollResult::kWaiting;
    EXPECT_TRUE(WaitFor(
        [&] {
            result = SimStartupPoll();
            return result != SimPollResult::kWaiting;
        },
        test_support::Scaled(std::chrono::milliseconds(30s))));
    EXPECT_EQ(result, SimPollResult::kStarted);
    EXPECT_NE(SimGetLibraryEntries().start_handle, nullptr);

    // Once connected the master asks for the board's identification, so it sends again. The
    // master syncs once a second of firmware time, which a loaded machine stretches many times
    // over: the limit only bounds a hang.
    EXPECT_TRUE(WaitFor([] { return g_connected.load(std::memory_order_relaxed) == 1; },
                        test_support::Scaled(std::chrono::milliseconds(60s))));
    {
        // Sync frames of the four sequence numbers and the board's answers (worked out by
        // tests/Sondrix/link_frames.py). The first sync goes out before the poll binds the library
        // and may go nowhere; the first answer must be the one to a sync that was sent.
        const struct {
            Bytes sync;
            Bytes answer;
        } pairs[] = {
            {{0x01, 0x02, 0x11, 0x10, 0x6B, 0x00, 0x00, 0xBB, 0xE1, 0x03, 0x04},
             {0x01, 0x02, 0x10, 0x11, 0x6A, 0x00, 0x00, 0xAF, 0xC1, 0x03, 0x04}},
            {{0x01, 0x02, 0x11, 0x10, 0x6D, 0x00, 0x00, 0xDB, 0x27, 0x03, 0x04},
             {0x01, 0x02, 0x10, 0x11, 0x6C, 0x00, 0x00, 0xCF, 0x07, 0x03, 0x04}},
            {{0x01, 0x02, 0x11, 0x10, 0x6F, 0x00, 0x00, 0xFB, 0x65, 0x03, 0x04},
             {0x01, 0x02, 0x10, 0x11, 0x6E, 0x00, 0x00, 0xEF, 0x45, 0x03, 0x04}},
            {{0x01, 0x02, 0x11, 0x10, 0x69, 0x00, 0x00, 0x9B, 0xA3, 0x03, 0x04},
             {0x01, 0x02, 0x10, 0x11, 0x68, 0x00, 0x00, 0x8F, 0x83, 0x03, 0x04}},
        };
        const std::lock_guard lock(g_mutex);
        ASSERT_FALSE(g_sent.empty());
        EXPECT_EQ(g_sent.front(), pairs[0].sync);
        ASSERT_GE(g_received.size(), pairs[0].answer.size());
        const Bytes first_answer(g_received.begin(), g_received.begin() + pairs[0].answer.size());
        bool matched = false;
        for (const auto& pair : pairs) {
            if (first_answer == pair.answer) {
                matched = true;
                EXPECT_NE(std::find(g_sent.begin(), g_sent.end(), pair.sync), g_sent.end())
                    << "an answer to a sync that was never sent";
            }
        }
        EXPECT_TRUE(matched) << "the first answer is no sync answer";
    }
    EXPECT_TRUE(fs::exists(folder / "SLAVE1.bin"));
    EXPECT_TRUE(fs::exists(folder / "MAIN.bin"));

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // The firmware and the library's worker run on: end here, never through static destructors.
    plat::ExitProcess(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
