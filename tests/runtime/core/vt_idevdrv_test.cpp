// The generic queue-based device-driver operations.
#include "vt_idevdrv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both queues get 8 bytes of storage; the send test fills 6 of them and so reads 2 free.
constexpr std::uint16_t kSize = 8;

class VtIdevdrv : public ::testing::Test {
  protected:
    // Re-initialising empties both queues; the command test calls it itself so every row starts
    // from empty queues.
    void SetUp() override {
        VT_QUEUE_Initialize(&send_, send_storage_, kSize, 1, 0, 0);
        VT_QUEUE_Initialize(&receive_, receive_storage_, kSize, 1, 0, 0);
    }
    void Fill(VtQueue* queue, const std::string& bytes) {
        for (char c : bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            // ASSERT_TRUE inside this helper ends only Fill on failure, not the calling test, so
            // later checks still run.
            ASSERT_TRUE(VT_QUEUE_Put(queue, &byte));
        }
    }

    std::uint8_t send_storage_[kSize];
    std::uint8_t receive_storage_[kSize];
    VtQueue send_;
    VtQueue receive_;
};

// One row: the state and command passed in, the value expected back, and which queues the call
// must empty.
struct CommandCase {
    std::uint32_t state;
    std::uint32_t command;
    std::uint32_t result;
    bool empties_receive;
    bool empties_send;
};

// Only state 0 with command 2 empties the queues, both at once; commands 4 and 0xFFFFFFFF leave
// them as they are and return 0.
constexpr CommandCase kCommandCases[] = {
    {.state = 0, .command = 0, .result = 0, .empties_receive = false, .empties_send = false},
    {.state = 1, .command = 0, .result = 2, .empties_receive = false, .empties_send = false},
    {.state = 3, .command = 1, .result = 2, .empties_receive = false, .empties_send = false},
    {.state = 0, .command = 1, .result = 0, .empties_receive = false, .empties_send = false},
    {.state = 0, .command = 2, .result = 2, .empties_receive = true, .empties_send = true},
    {.state = 3, .command = 4, .result = 0, .empties_receive = false, .empties_send = false},
    {.state = 3,
     .command = 0xFFFFFFFF,
     .result = 0,
     .empties_receive = false,
     .empties_send = false},
};

TEST_F(VtIdevdrv, CommandsActOnTheQueuesAsDocumented) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << ", command " << c.command);
        SetUp();
        Fill(&send_, "abc");
        Fill(&receive_, "xy");
        // Each row starts with 3 bytes waiting to send and 2 received, so the level checks read
        // either those counts or 0.
        EXPECT_EQ(VT_IDEVDRV_Command(&send_, &receive_, c.state, c.command), c.result);
        EXPECT_EQ(VT_QUEUE_Level(&send_), c.empties_send ? 0u : 3u);
        EXPECT_EQ(VT_QUEUE_Level(&receive_), c.empties_receive ? 0u : 2u);
    }
    // Flush with an empty send queue empties the receive queue and returns at once.
    SetUp();
    Fill(&receive_, "xy");
    EXPECT_EQ(VT_IDEVDRV_Command(&send_, &receive_, 3, VT_IDEVDRV_COMMAND_FLUSH),
              VT_IDEVDRV_COMMAND_DONE);
    EXPECT_TRUE(VT_QUEUE_IsEmpty(&receive_));
}

TEST_F(VtIdevdrv, SendAndReceiveMoveBytesInOrder) {
    // Strings go in without their terminator, buffers with every byte including 0, and null
    // sources add nothing: 2 + 3 + 1 gives 6 of 8 used.
    VT_IDEVDRV_SendString(&send_, "ab");
    const std::uint8_t bytes[] = {0, 0xFF, 'c'};
    VT_IDEVDRV_SendBuffer(&send_, bytes, 3);
    VT_IDEVDRV_SendChar(&send_, 'd');
    VT_IDEVDRV_SendString(&send_, nullptr);
    VT_IDEVDRV_SendBuffer(&send_, nullptr, 5);
    EXPECT_EQ(VT_IDEVDRV_GetUsedSendBufferSize(&send_), 6u);
    EXPECT_EQ(VT_IDEVDRV_GetFreeSendBufferSize(&send_), 2u);

    std::uint8_t out[8] = {};
    // A zero count or a null destination returns 0 and consumes nothing, since a still comes out
    // first.
    EXPECT_EQ(VT_IDEVDRV_ReceiveBuffer(&send_, out, 0), 0u);
    EXPECT_EQ(VT_IDEVDRV_ReceiveBuffer(&send_, nullptr, 4), 0u);
    // The receive calls read whatever queue they are given, here the send queue, so the bytes come
    // back in the order they were sent.
    EXPECT_EQ(VT_IDEVDRV_ReceiveChar(&send_), 'a');
    EXPECT_EQ(VT_IDEVDRV_ReceiveBuffer(&send_, out, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string("b\0\xFF", 3));
    EXPECT_EQ(VT_IDEVDRV_GetRxDataAvailable(&send_), 2u);
    EXPECT_EQ(VT_IDEVDRV_ReceiveBuffer(&send_, out, 8), 2u);  // only what waits
    EXPECT_EQ(VT_IDEVDRV_ReceiveChar(&send_), 0);             // empty
}

TEST_F(VtIdevdrv, InfoIsUnknown) {
    // The fields start at 7 and null so the call must overwrite each one.
    VtDeviceInfo info{.value1 = 7, .value2 = 7, .name = nullptr};
    VT_IDEVDRV_GetInfo(&info);
    EXPECT_EQ(info.value1, 0u);
    EXPECT_EQ(info.value2, 0u);
    EXPECT_STREQ(info.name, "unknown");
    // A null info pointer is accepted.
    VT_IDEVDRV_GetInfo(nullptr);
}

}  // namespace
