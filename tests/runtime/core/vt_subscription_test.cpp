// Publish and subscribe: slots, callbacks, lost messages and the list of control blocks.
#include "vt_subscription.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A subscriber: a queue of 4-byte messages.
struct Subscriber {
    // capacity elements of VT_SUBSCRIPTION_MESSAGE_SIZE bytes over the 16-byte buffer, so with
    // 4-byte messages capacity must stay at most 4.
    explicit Subscriber(std::uint16_t capacity = 4) {
        VT_QUEUE_Initialize(&queue, buffer.data(), capacity, VT_SUBSCRIPTION_MESSAGE_SIZE, 0,
                            capacity);
    }
    // Drains the queue in arrival order, so a second call right after returns nothing.
    std::vector<std::array<std::uint8_t, 4>> Taken() {
        std::vector<std::array<std::uint8_t, 4>> messages;
        std::array<std::uint8_t, 4> message{};
        while (VT_QUEUE_Get(&queue, message.data())) {
            messages.push_back(message);
        }
        return messages;
    }
    std::array<std::uint8_t, 16> buffer{};
    VtQueue queue{};
};

// A publisher with two slots and a callback array, as the GPIO module has.
struct Publisher {
    // slots, callbacks and statistics are declared before block, so their data() pointers are
    // valid when block is initialised; the library changes them through those pointers although
    // block is const. A copied Publisher's block would still point at the original's arrays.
    Publisher() { VT_SUBSCRIPTION_Create(&block); }
    std::array<VtQueue*, 2> slots{};
    std::array<VtSubscriptionCallback, 2> callbacks{};
    VtSubscriptionStatistics statistics{};
    const VtSubscriptionControlBlock block{
        .subscribers = slots.data(),
        .slot_count = 2,
        .message_id = 0x0102,
        .statistics = &statistics,
        .name = "Publisher",
        .callbacks = callbacks.data(),
    };
};

class VtSubscription : public ::testing::Test {
  protected:
    // Empties the list of control blocks, so each test sees only the blocks it creates.
    void SetUp() override { VT_SUBSCRIPTION_Initialize(); }
};

// Traced: a takes slot 0 and attaching it again changes nothing; b takes slot 1; c finds no free
// slot. Once a is detached, c takes the freed slot 0, and DetachAll reports the 2 slots it
// emptied.
TEST_F(VtSubscription, AQueueHoldsOneSlotAndAThirdQueueFindsNone) {
    Publisher publisher;
    Subscriber a;
    Subscriber b;
    Subscriber c;
    EXPECT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &a.queue));
    EXPECT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &a.queue));
    EXPECT_EQ(VT_SUBSCRIPTION_GetAttachCount(&publisher.block), 1u);
    EXPECT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &b.queue));
    EXPECT_FALSE(VT_SUBSCRIPTION_Attach(&publisher.block, &c.queue));
    // Attaching a queue already listed always finds its own slot again.
    EXPECT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &b.queue));
    EXPECT_EQ(VT_SUBSCRIPTION_GetAttachCount(&publisher.block), 2u);

    EXPECT_TRUE(VT_SUBSCRIPTION_Detach(&publisher.block, &a.queue));
    EXPECT_FALSE(VT_SUBSCRIPTION_Detach(&publisher.block, &a.queue));
    EXPECT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &c.queue));
    EXPECT_EQ(publisher.slots[0], &c.queue);
    EXPECT_EQ(VT_SUBSCRIPTION_DetachAll(&publisher.block), 2u);
    EXPECT_EQ(VT_SUBSCRIPTION_GetAttachCount(&publisher.block), 0u);
}

TEST_F(VtSubscription, NotifyPutsIdAndValueLeastSignificantByteFirstThenCalls) {
    // Static so the capture-free lambda below, which must convert to a plain callback pointer, can
    // reach it; cleared because a static outlives one run of the test.
    static std::vector<const VtSubscriptionControlBlock*> calls;
    calls.clear();
    Publisher publisher;
    Subscriber a;
    Subscriber b;
    ASSERT_TRUE(VT_SUBSCRIPTION_AttachWithCallback(
        &publisher.block, &a.queue,
        [](const VtSubscriptionControlBlock* block) { calls.push_back(block); }));
    ASSERT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &b.queue));
    // Each attached queue gets its own copy, but only a's slot has a callback, so it runs exactly
    // once and receives the block.
    VT_SUBSCRIPTION_Notify(&publisher.block, 0x0304);
    // Message id 0x0102 and value 0x0304, the layout of a cooperative task's event message.
    const std::vector<std::array<std::uint8_t, 4>> expected = {{0x02, 0x01, 0x04, 0x03}};
    EXPECT_EQ(a.Taken(), expected);
    EXPECT_EQ(b.Taken(), expected);
    EXPECT_EQ(calls, std::vector<const VtSubscriptionControlBlock*>{&publisher.block});

    // A plain attach clears the callback of the slot it takes.
    ASSERT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &a.queue));
    VT_SUBSCRIPTION_Notify(&publisher.block, 1);
    EXPECT_EQ(calls.size(), 1u);
}

// A queue of one element keeps the first message and loses the second. GetMsgLostCount returns the
// count since its last read and clears it, while lost_total keeps the running total.
TEST_F(VtSubscription, AFullQueueLosesTheMessageAndCountsIt) {
    Publisher publisher;
    Subscriber one_slot(1);
    ASSERT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &one_slot.queue));
    VT_SUBSCRIPTION_Notify(&publisher.block, 1);
    VT_SUBSCRIPTION_Notify(&publisher.block, 2);
    EXPECT_EQ(publisher.statistics.lost_total, 1u);
    EXPECT_EQ(VT_SUBSCRIPTION_GetMsgLostCount(&publisher.block), 1u);
    EXPECT_EQ(VT_SUBSCRIPTION_GetMsgLostCount(&publisher.block), 0u);
    EXPECT_EQ(publisher.statistics.lost_total, 1u);
    EXPECT_EQ(one_slot.Taken().size(), 1u);  // the first message stayed
}

TEST_F(VtSubscription, RefusedAttachmentsChangeNothing) {
    Publisher publisher;
    Subscriber a;
    ASSERT_TRUE(VT_SUBSCRIPTION_Attach(&publisher.block, &a.queue));

    std::array<VtQueue*, 1> slot{};
    VtSubscriptionStatistics statistics{};
    // Positional initialisation in field order: subscribers, slot_count, message_id, statistics,
    // name, callbacks. Both blocks share one statistics object, and no_slots is never created.
    const VtSubscriptionControlBlock no_callbacks{slot.data(), 1, 7, &statistics, "Plain", nullptr};
    const VtSubscriptionControlBlock no_slots{nullptr, 0, 7, &statistics, "Empty", nullptr};
    VT_SUBSCRIPTION_Create(&no_callbacks);
    EXPECT_FALSE(VT_SUBSCRIPTION_AttachWithCallback(&no_callbacks, &a.queue,
                                                    [](const VtSubscriptionControlBlock*) {}));
    EXPECT_EQ(VT_SUBSCRIPTION_GetAttachCount(&no_callbacks), 0u);
    EXPECT_FALSE(VT_SUBSCRIPTION_Attach(&no_slots, &a.queue));
    EXPECT_FALSE(VT_SUBSCRIPTION_Attach(&publisher.block, nullptr));

    // A queue of 2-byte elements could not take a 4-byte message.
    std::array<std::uint16_t, 4> small{};
    VtQueue narrow{};
    // Four 2-byte elements over the 8-byte array.
    VT_QUEUE_Initialize(&narrow, small.data(), 4, 2, 0, 4);
    EXPECT_FALSE(VT_SUBSCRIPTION_Attach(&no_callbacks, &narrow));
    EXPECT_EQ(publisher.slots[0], &a.queue);  // the refused calls left the publisher alone
}

// The list runs through each block's statistics.next in creation order. Creating first again
// clears its slots and lost count but neither duplicates it in the list nor moves it behind
// second.
TEST_F(VtSubscription, CreatedBlocksFormOneListInCreationOrder) {
    Publisher first;
    Publisher second;
    Subscriber a;
    ASSERT_TRUE(VT_SUBSCRIPTION_Attach(&first.block, &a.queue));
    first.statistics.lost = 5;
    VT_SUBSCRIPTION_Create(&first.block);  // cleared, but keeps its place
    EXPECT_EQ(VT_SUBSCRIPTION_GetAttachCount(&first.block), 0u);
    EXPECT_EQ(first.statistics.lost, 0u);
    const VtSubscriptionControlBlock* head = VT_SUBSCRIPTION_GetFirstControlBlock();
    ASSERT_EQ(head, &first.block);
    ASSERT_EQ(head->statistics->next, &second.block);
    EXPECT_EQ(second.statistics.next, nullptr);

    // Leaves no list entry pointing at this test's publishers once they go out of scope.
    VT_SUBSCRIPTION_Initialize();
    EXPECT_EQ(VT_SUBSCRIPTION_GetFirstControlBlock(), nullptr);
}

}  // namespace
