// The RS485 bridge on pseudo-terminal pairs: the test writes and reads the peer's side, the bridge
// holds the terminal side as its serial port, and a stand-in for Slave_TransRS485 records what
// reaches the library and answers from a small table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat_pty.h"
#include "plat_serial.h"
#include "sim_library.h"
#include "sim_rs485.h"
#include "time_scale.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const Bytes kG132 = {0x03, 0x01, 0x00, 0x08, 0x47, 0x31, 0x33, 0x32, 0x01, 0x01, 0x84, 0xE2};
const Bytes kAnswer = {0x03, 0x01, 0x00, 0x01, 0x5A};

// The stand-in answers by the frame's first data byte: 'G' the 5-byte answer, 0xEE a length the
// buffer cannot hold, anything else no answer.
constexpr std::uint8_t kAskTooLong = 0xEE;

struct Call {
    std::uint8_t channel;
    Bytes frame;
};

std::mutex g_mutex;
std::vector<Call> g_calls;

int FakeTransRs485(std::uint8_t channel, std::uint16_t* length, std::uint8_t* buffer) {
    Bytes frame(buffer, buffer + *length);
    {
        const std::lock_guard lock(g_mutex);
        g_calls.push_back({channel, frame});
    }
    if (frame.size() > 4 && frame[4] == 'G') {
        std::copy(kAnswer.begin(), kAnswer.end(), buffer);
        *length = static_cast<std::uint16_t>(kAnswer.size());
        return 1;
    }
    if (frame.size() > 4 && frame[4] == kAskTooLong) {
        *length = SIM_RS485_BUFFER_SIZE + 1;
        return 1;
    }
    return 0;
}

std::vector<Call> Calls() {
    const std::lock_guard lock(g_mutex);
    return g_calls;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes FrameOf(std::uint8_t data_length, std::uint8_t first) {
    Bytes frame{0x03, 0x01, 0x00, data_length};
    for (std::uint8_t i = 0; i < data_length; ++i) {
        frame.push_back(static_cast<std::uint8_t>(first + i));
    }
    return frame;
}

class SimRs485Bridge : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            const std::lock_guard lock(g_mutex);
            g_calls.clear();
        }
        Bind(true);
        ASSERT_TRUE(peer_.IsOpen());
    }
    void TearDown() override { SimSetLibraryEntries(nullptr); }

    static void Bind(bool bound) {
        SimLibraryEntries entries{};
        entries.trans_rs485 = bound ? &FakeTransRs485 : nullptr;
        SimSetLibraryEntries(&entries);
    }
    // The silence after which a partial frame is dropped, stretched on slow builds.
    static std::chrono::milliseconds Silence() { return test_support::Scaled(SIM_RS485_SILENCE); }
    static bool WaitForCalls(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + test_support::Scaled(5s);
        while (Calls().size() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(2ms);
        }
        return Calls().size() == count;
    }
    std::string Answers(std::size_t count) {
        return peer_.Read(count, static_cast<int>(test_support::Scaled(5000ms).count()));
    }
    // Nothing more comes out of the port (a short look).
    bool Quiet() { return peer_.Read(1, static_cast<int>(Silence().count())).empty(); }

    plat::PseudoTerminal peer_{plat::PseudoTerminal::Mode::kRaw};
};

TEST_F(SimRs485Bridge, RequestsReachTheLibraryWholeAndAnswersGoOut) {
    Rs485Bridge bridge(Silence());
    ASSERT_TRUE(bridge.Start(peer_.Path(), {}));

    ASSERT_TRUE(peer_.Write(Text(kG132)));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(Calls()[0].channel, 0);
    EXPECT_EQ(Calls()[0].frame, kG132);
    EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));

    // Ten bytes with a length byte of 6 are a frame (no answer for it).
    ASSERT_TRUE(peer_.Write(Text(FrameOf(6, 0x10))));
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(Calls()[1].frame, FrameOf(6, 0x10));

    // With a length byte of 5 (9 bytes) they never reach the library.
    Bytes short_frame = FrameOf(6, 0x10);
    short_frame[3] = 5;
    ASSERT_TRUE(peer_.Write(Text(short_frame)));
    std::this_thread::sleep_for(Silence() * 2);
    ASSERT_TRUE(peer_.Write(Text(kG132)));
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Calls()[2].frame, kG132);
    EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));
    EXPECT_TRUE(Quiet());
}

TEST_F(SimRs485Bridge, FramesInPiecesAndQueuedFramesAreCutByTheirLength) {
    Rs485Bridge bridge(Silence());
    ASSERT_TRUE(bridge.Start(peer_.Path(), {}));

    // A request in two pieces with a short pause: once, whole.
    ASSERT_TRUE(peer_.Write(Text(Bytes(kG132.begin(), kG132.begin() + 7))));
    std::this_thread::sleep_for(Silence() / 5);
    ASSERT_TRUE(peer_.Write(Text(Bytes(kG132.begin() + 7, kG132.end()))));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(Calls()[0].frame, kG132);
    EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));

    // Six bytes and then silence are dropped; the next request is taken as it is.
    ASSERT_TRUE(peer_.Write(Text(Bytes(kG132.begin(), kG132.begin() + 6))));
    std::this_thread::sleep_for(Silence() * 3 / 2);
    ASSERT_TRUE(peer_.Write(Text(kG132)));
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(Calls()[1].frame, kG132);
    EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));

    // 307 bytes in one write: the longest frame and four requests.
    Bytes burst = FrameOf(255, 0x00);
    ASSERT_EQ(burst.size(), 259u);
    for (int i = 0; i < 4; ++i) {
        burst.insert(burst.end(), kG132.begin(), kG132.end());
    }
    ASSERT_EQ(burst.size(), 307u);
    ASSERT_TRUE(peer_.Write(Text(burst)));
    ASSERT_TRUE(WaitForCalls(7));
    const std::vector<Call> calls = Calls();
    EXPECT_EQ(calls[2].frame, FrameOf(255, 0x00));
    for (std::size_t i = 3; i < 7; ++i) {
        EXPECT_EQ(calls[i].frame, kG132) << i;
    }
    std::string answers;
    for (int i = 0; i < 4; ++i) {
        answers += Text(kAnswer);
    }
    EXPECT_EQ(Answers(answers.size()), answers);
    EXPECT_TRUE(Quiet());
}

TEST_F(SimRs485Bridge, NoAnswerIsWrittenWithoutAReadyAnswerOrWithoutTheLibrary) {
    Rs485Bridge bridge(Silence());
    ASSERT_TRUE(bridge.Start(peer_.Path(), {}));

    // A length beyond the buffer and no answer, then a request: only its answer comes out.
    Bytes too_long = kG132;
    too_long[4] = kAskTooLong;
    Bytes unanswered = kG132;
    unanswered[4] = 0x00;
    ASSERT_TRUE(peer_.Write(Text(too_long) + Text(unanswered) + Text(kG132)));
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));
    EXPECT_TRUE(Quiet());

    // No library bound: the frame is dropped. It is looked up for each frame: bound again only
    // once the bridge has taken the frame (a loaded machine may take it late).
    Bind(false);
    ASSERT_TRUE(peer_.Write(Text(kG132)));
    const auto end = std::chrono::steady_clock::now() + test_support::Scaled(5s);
    while (bridge.FramesTaken() < 4 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(bridge.FramesTaken(), 4u);
    EXPECT_TRUE(Quiet());
    Bind(true);
    ASSERT_TRUE(peer_.Write(Text(kG132)));
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));
}

TEST_F(SimRs485Bridge, CheckBoxOpensReopensAndRefusesAHeldPort) {
    SimRs485Control control;
    control.SetPorts({peer_.Path()});

    plat::SerialPort holder;
    ASSERT_EQ(holder.Open(peer_.Path(), {}, false), plat::SerialOpenResult::kOk);
    EXPECT_EQ(control.Check("COM1", {}), SimRs485CheckResult::kOpenFailed);
    EXPECT_FALSE(control.IsOpen());
    EXPECT_EQ(control.Check("COM2", {}), SimRs485CheckResult::kOpenFailed);  // no such port
    EXPECT_EQ(control.Check("COMx", {}), SimRs485CheckResult::kWrongSetting);
    EXPECT_STREQ(SimRs485MessageOf(SimRs485CheckResult::kOpenFailed),
                 "Open The Serial Port of simulated RS485 Failure!");
    EXPECT_STREQ(SimRs485MessageOf(SimRs485CheckResult::kWrongSetting),
                 "Port setting of simulated RS485 is wrong!");
    EXPECT_EQ(SimRs485MessageOf(SimRs485CheckResult::kOpened), nullptr);
    holder.Close();

    for (std::size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(control.Check("COM1", {}), SimRs485CheckResult::kOpened);
        EXPECT_TRUE(control.IsOpen());
        ASSERT_TRUE(peer_.Write(Text(kG132)));
        ASSERT_TRUE(WaitForCalls(round));
        EXPECT_EQ(Answers(kAnswer.size()), Text(kAnswer));

        const auto start = std::chrono::steady_clock::now();
        control.Uncheck();
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::Scaled(200ms));
        EXPECT_FALSE(control.IsOpen());
        // The port is free again.
        ASSERT_EQ(holder.Open(peer_.Path(), {}, false), plat::SerialOpenResult::kOk);
        holder.Close();
    }
    control.Uncheck();  // unchecked already: nothing
}

TEST_F(SimRs485Bridge, APortThatFailsEndsTheBridgeAndTellsItsOwnerOnce) {
    auto peer = std::make_unique<plat::PseudoTerminal>(plat::PseudoTerminal::Mode::kRaw);
    ASSERT_TRUE(peer->IsOpen());
    std::atomic<int> failures{0};
    Rs485Bridge bridge(Silence());
    ASSERT_TRUE(bridge.Start(peer->Path(), [&failures] { failures.fetch_add(1); }));
    EXPECT_FALSE(bridge.HasFailed());

    peer.reset();  // the wire is gone: the port hangs up
    const auto end = std::chrono::steady_clock::now() + test_support::Scaled(5s);
    while (failures.load() == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(failures.load(), 1);
    EXPECT_TRUE(bridge.HasFailed());
    bridge.Stop();
    EXPECT_FALSE(bridge.IsStarted());
    EXPECT_EQ(failures.load(), 1);
}

}  // namespace
