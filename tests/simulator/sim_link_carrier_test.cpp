// The byte carrier without the kernel: a fake 1 ms tick driven by the test that runs the armed byte
// step and, every tenth tick, the 10 ms timers; a byte sink that records when each byte was handed
// over.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim_link.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Handed {
    std::uint32_t at_ms;
    std::uint8_t byte;
};

// The fake's state: the carrier's hooks have no context.
std::uint32_t g_now_ms = 0;
bool g_send_armed = false;
bool g_byte_step_armed = false;
bool g_time_base_armed = false;
std::vector<Handed> g_handed;
int g_library_ticks = 0;

void ArmByteStep() {
    g_byte_step_armed = true;
}
void CancelByteStep() {
    g_byte_step_armed = false;
}
void ArmSend() {
    g_send_armed = true;
}
void CancelSend() {
    g_send_armed = false;
}
void ArmTimeBase() {
    g_time_base_armed = true;
}
void RecordByte(int value) {
    g_handed.push_back({g_now_ms, static_cast<std::uint8_t>(value)});
}
std::uint8_t CountTick() {
    ++g_library_ticks;
    return 0;
}

class CarrierTest : public ::testing::Test {
  protected:
    CarrierTest()
        : port_(std::make_unique<LinkPortRecord>()),
          carrier_(port_.get(), SimLinkTimerHooks{.arm_send = ArmSend,
                                                  .cancel_send = CancelSend,
                                                  .arm_time_base = ArmTimeBase,
                                                  .arm_byte_step = ArmByteStep,
                                                  .cancel_byte_step = CancelByteStep}) {
        g_now_ms = 0;
        g_send_armed = false;
        g_byte_step_armed = false;
        g_time_base_armed = false;
        g_handed.clear();
        g_library_ticks = 0;
        carrier_.SetSink(SimLinkByteSink{RecordByte, CountTick});
    }

    // ms ticks of the runtime's timer lists: the byte step in each (interrupt level, first), the
    // 10 ms timers on every tenth (task level, after it).
    void RunMs(std::uint32_t ms) {
        for (std::uint32_t i = 0; i < ms; ++i) {
            ++g_now_ms;
            if (g_byte_step_armed) {
                carrier_.SendNextByte();
            }
            if (g_now_ms % 10 == 0 && g_send_armed) {
                carrier_.SendNextBytes();
            }
            if (g_now_ms % 10 == 0 && g_time_base_armed) {
                carrier_.OnTimeout();
            }
        }
    }
    // One 10 ms step of the time base.
    void Tick() { RunMs(10); }

    void Receive(const Bytes& bytes) {
        for (std::uint8_t byte : bytes) {
            carrier_.OnReceiveByte(byte);
        }
    }

    Bytes Received() const {
        const std::uint16_t count = port_->receive_count.load();
        return Bytes(port_->receive_buffer, port_->receive_buffer + count);
    }
    bool Complete() const { return (port_->receive_state.load() & LINK_RECEIVE_READY) != 0; }
    // What the master does once it has taken a frame.
    void MasterTakes() {
        port_->receive_count.store(0);
        port_->receive_state.store(0);
    }
    // frame must stay until its last byte is out, as the master's does.
    void SendFrame(const Bytes& frame) {
        port_->transmit_position.store(0);
        port_->transmit_length.store(static_cast<std::uint16_t>(frame.size()));
        carrier_.Send(static_cast<std::uint16_t>(frame.size()), frame.data());
    }

    std::unique_ptr<LinkPortRecord> port_;
    SimLinkCarrier carrier_;
};

TEST_F(CarrierTest, AnswerStartsAtTheFrameStartAndDropsNoiseBeforeIt) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes stored;
        int results_stored;  // how many of the bytes were taken
    };
    const Case cases[] = {
        {"noise before the start", {0x05, 0x01, 0x02, 0x10, 0x11}, {0x01, 0x02, 0x10, 0x11}, 4},
        {"second 0x01 restarts", {0x01, 0x01, 0x02, 0x10}, {0x01, 0x02, 0x10}, 4},
        {"wrong second byte", {0x01, 0x07, 0x01, 0x02, 0x33}, {0x01, 0x02, 0x33}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MasterTakes();
        int stored = 0;
        for (std::uint8_t byte : c.in) {
            stored += carrier_.OnReceiveByte(byte) == SIMLINK_RECEIVE_MAX ? 1 : 0;
        }
        EXPECT_EQ(Received(), c.stored);
        EXPECT_EQ(stored, c.results_stored);
        EXPECT_FALSE(Complete());
    }
}

TEST_F(CarrierTest, FrameIsCompleteOnTheThirdTickAfterItsLastByte) {
    const Bytes frame{0x01};
    SendFrame(frame);  // starts the time base
    Tick();            // the rest of the (one-byte) frame
    Receive({0x01, 0x02, 0x10, 0x11});
    Tick();
    EXPECT_FALSE(Complete());
    Tick();
    EXPECT_FALSE(Complete()) << "complete on the second tick";
    Tick();
    EXPECT_TRUE(Complete());
    EXPECT_EQ(port_->inter_byte_timer.load(), 0);
    // Bytes after completion wait for the master.
    EXPECT_EQ(carrier_.OnReceiveByte(0x01), 0);
    EXPECT_EQ(Received(), (Bytes{0x01, 0x02, 0x10, 0x11}));
    MasterTakes();
    EXPECT_EQ(carrier_.OnReceiveByte(0x01), SIMLINK_RECEIVE_MAX);
    // Every tick also reaches the library's own inter-byte timer.
    EXPECT_EQ(g_library_ticks, 4);
}

TEST_F(CarrierTest, The312thByteCompletesAtOnceAndLaterBytesAreDroppedUntilTheMasterClears) {
    Bytes answer(SIMLINK_RECEIVE_MAX + 5, 0x55);
    answer[0] = 0x01;
    answer[1] = 0x02;
    int stored = 0;
    for (std::size_t index = 0; index < answer.size(); ++index) {
        const int result = carrier_.OnReceiveByte(answer[index]);
        stored += result != 0 ? 1 : 0;
        if (index == SIMLINK_RECEIVE_MAX - 2) {
            EXPECT_FALSE(Complete()) << "complete before the 312th byte";
        }
    }
    EXPECT_EQ(stored, SIMLINK_RECEIVE_MAX);
    EXPECT_TRUE(Complete());
    EXPECT_EQ(port_->inter_byte_timer.load(), 0);
    EXPECT_EQ(Received(), Bytes(answer.begin(), answer.begin() + SIMLINK_RECEIVE_MAX));
    MasterTakes();
    Receive({0x01, 0x02, 0x77});
    EXPECT_EQ(Received(), (Bytes{0x01, 0x02, 0x77}));
}

TEST_F(CarrierTest, FrameLeavesFirstByteAtOnceTheRestFromTenMillisecondsLaterOneApart) {
    Bytes frame(20);
    for (std::size_t index = 0; index < frame.size(); ++index) {
        frame[index] = static_cast<std::uint8_t>(0xA0 + index);
    }
    SendFrame(frame);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(g_handed[0].at_ms, 0u);
    EXPECT_EQ(g_handed[0].byte, 0xA0);
    EXPECT_EQ(port_->transmit_length.load(), 20) << "finished before the rest went out";
    RunMs(28);
    ASSERT_EQ(g_handed.size(), 20u);
    for (std::size_t index = 1; index < g_handed.size(); ++index) {
        EXPECT_EQ(g_handed[index].byte, frame[index]);
        EXPECT_EQ(g_handed[index].at_ms, 10 + (index - 1)) << "byte " << index;
    }
    // The sending ends 1 ms after the last byte, and the byte step with it.
    EXPECT_EQ(port_->transmit_length.load(), 20);
    RunMs(1);
    EXPECT_EQ(port_->transmit_position.load(), 0);
    EXPECT_EQ(port_->transmit_length.load(), 0);
    EXPECT_FALSE(g_byte_step_armed);
    // The send timer runs once per send; later ticks hand nothing over again.
    RunMs(30);
    EXPECT_EQ(g_handed.size(), 20u);
}

TEST_F(CarrierTest, WithoutTheLibrarySendsFinishOnTimeAndTheTimeBaseStillCloses) {
    carrier_.SetSink(SimLinkByteSink{nullptr, nullptr});
    const Bytes frame(20, 0x01);
    SendFrame(frame);
    RunMs(10 + 18);
    EXPECT_NE(port_->transmit_length.load(), 0);
    RunMs(1);
    EXPECT_TRUE(g_handed.empty());
    EXPECT_EQ(port_->transmit_length.load(), 0);
    RunMs(1);  // on the 10 ms grid again
    Receive({0x01, 0x02});
    Tick();
    Tick();
    Tick();
    EXPECT_TRUE(Complete());
}

// Without a byte step (a carrier on a virtual clock) the send timer hands the rest over at once.
TEST_F(CarrierTest, WithoutAByteStepTheRestGoesAtOnce) {
    SimLinkCarrier carrier(port_.get(), SimLinkTimerHooks{.arm_send = ArmSend,
                                                          .cancel_send = CancelSend,
                                                          .arm_time_base = ArmTimeBase});
    carrier.SetSink(SimLinkByteSink{RecordByte, CountTick});
    const Bytes frame{0x01, 0x02, 0x03, 0x04};
    port_->transmit_length.store(static_cast<std::uint16_t>(frame.size()));
    carrier.Send(static_cast<std::uint16_t>(frame.size()), frame.data());
    carrier.SendNextBytes();
    Bytes bytes;
    for (const Handed& handed : g_handed) {
        bytes.push_back(handed.byte);
    }
    EXPECT_EQ(bytes, frame);
    EXPECT_EQ(port_->transmit_length.load(), 0);
}

TEST_F(CarrierTest, ANewSendWhileHandingOverRestartsWithTheNewFrame) {
    const Bytes first{0x01, 0x02, 0x03, 0x04, 0x05};
    const Bytes second{0x11, 0x12, 0x13};
    SendFrame(first);
    SendFrame(second);
    RunMs(30);
    const Bytes third{0x21, 0x22, 0x23, 0x24};
    SendFrame(third);
    RunMs(10);  // the third's second byte is out, its byte step armed
    const Bytes fourth{0x31, 0x32};
    SendFrame(fourth);
    RunMs(30);
    Bytes bytes;
    for (const Handed& handed : g_handed) {
        bytes.push_back(handed.byte);
    }
    EXPECT_EQ(bytes, (Bytes{0x01, 0x11, 0x12, 0x13, 0x21, 0x22, 0x31, 0x32}));
    EXPECT_EQ(port_->transmit_length.load(), 0);
}

}  // namespace
