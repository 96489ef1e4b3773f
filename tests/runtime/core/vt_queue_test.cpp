// Ring queues: capacity, order, wrap-around, marks and counters.
#include "vt_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The last two initialize arguments behave as the low and high marks seen in the mark test. A
// queue given no name reports "unknown".
TEST(VtQueue, TakesUpToItsCapacityAndGivesElementsInPutOrder) {
    std::uint32_t buffer[3];
    VtQueue queue;
    VT_QUEUE_Initialize(&queue, buffer, 3, sizeof(std::uint32_t), 0, 3);
    EXPECT_STREQ(VT_QUEUE_GetName(&queue), "unknown");
    for (std::uint32_t value : {10u, 20u, 30u}) {
        EXPECT_TRUE(VT_QUEUE_Put(&queue, &value));
    }
    std::uint32_t extra = 40;
    // Three puts fill a queue of capacity 3, so the fourth is refused and the queue reports full.
    EXPECT_FALSE(VT_QUEUE_Put(&queue, &extra));
    EXPECT_TRUE(VT_QUEUE_IsFull(&queue));
    std::vector<std::uint32_t> taken;
    std::uint32_t value = 0;
    while (VT_QUEUE_Get(&queue, &value)) {
        taken.push_back(value);
    }
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_TRUE(VT_QUEUE_IsEmpty(&queue));
}

TEST(VtQueue, IndicesWrapAroundAndTheOrderHolds) {
    std::uint16_t buffer[3];
    VtQueue queue;
    VT_QUEUE_Initialize(&queue, buffer, 3, sizeof(std::uint16_t), 0, 3);
    std::uint16_t next_in = 0;
    std::uint16_t next_out = 0;
    // Two in, one out, repeatedly: the level stays within the capacity while both indices wrap.
    for (int round = 0; round < 10; ++round) {
        // The free check stops the puts once the queue is full. The level after each round goes 1,
        // 2, then stays at 2, because from the third round only one put fits before each get.
        for (int i = 0; i < 2 && VT_QUEUE_Free(&queue) > 0; ++i) {
            ASSERT_TRUE(VT_QUEUE_Put(&queue, &next_in));
            ++next_in;
        }
        std::uint16_t value = 0;
        ASSERT_TRUE(VT_QUEUE_Get(&queue, &value));
        EXPECT_EQ(value, next_out++);
    }
    std::uint16_t value = 0;
    while (VT_QUEUE_Get(&queue, &value)) {
        EXPECT_EQ(value, next_out++);
    }
    EXPECT_EQ(next_out, next_in);
    EXPECT_EQ(VT_QUEUE_Level(&queue), 0u);
}

struct MarkCase {
    std::uint16_t level;
    bool low;
    bool high;
};

// With low mark 1 and high mark 3 on a capacity of 4, low holds at levels 0 and 1 and high at
// levels 3 and 4. Neither holds at 2, so both bounds are inclusive.
constexpr MarkCase kMarkCases[] = {
    {0, true, false}, {1, true, false}, {2, false, false}, {3, false, true}, {4, false, true},
};

TEST(VtQueue, LowAndHighMarksFollowTheLevel) {
    std::uint8_t buffer[4];
    for (const MarkCase& c : kMarkCases) {
        SCOPED_TRACE(c.level);
        VtQueue queue;
        VT_QUEUE_Initialize(&queue, buffer, 4, 1, 1, 3);
        for (std::uint16_t i = 0; i < c.level; ++i) {
            std::uint8_t byte = 0;
            VT_QUEUE_Put(&queue, &byte);
        }
        EXPECT_EQ(VT_QUEUE_IsLow(&queue), c.low);
        EXPECT_EQ(VT_QUEUE_IsHigh(&queue), c.high);
    }
}

TEST(VtQueue, ElementSizeZeroCountsWithoutCopying) {
    VtQueue queue;
    // With element size 0 and no buffer, puts and gets only count. The capacity of 2 still limits
    // them, and null element pointers are accepted.
    VT_QUEUE_Initialize(&queue, nullptr, 2, 0, 0, 2);
    EXPECT_TRUE(VT_QUEUE_Put(&queue, nullptr));
    EXPECT_TRUE(VT_QUEUE_Put(&queue, nullptr));
    EXPECT_FALSE(VT_QUEUE_Put(&queue, nullptr));
    EXPECT_TRUE(VT_QUEUE_Get(&queue, nullptr));
    EXPECT_EQ(VT_QUEUE_Level(&queue), 1u);
    VT_QUEUE_Clear(&queue);
    EXPECT_FALSE(VT_QUEUE_Get(&queue, nullptr));
}

}  // namespace
