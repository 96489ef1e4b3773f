/*
 * Exercises a byte FIFO that works over a buffer the caller supplies, set up with a size and a low
 * and a high mark. The cases fill it to its full buffer size, check the low and high flags at each
 * level, and compare its order with a std::deque through many wraps of the buffer. A last case
 * shows that a null buffer yields a FIFO that accepts nothing.
 */
#include "vt_win32_fifo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

namespace {

TEST(VtWin32Fifo, FourBytesFitASizeOfFourAndTheFifthIsRefused) {
    std::uint8_t buffer[4] = {};
    VtWin32Fifo fifo;
    // The arguments after the size are the low mark 1 and the high mark 3.
    VT_WIN32_FIFO_Initialize(&fifo, buffer, sizeof buffer, 1, 3);
    EXPECT_TRUE(VT_WIN32_FIFO_IsEmpty(&fifo));
    for (std::uint8_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(VT_WIN32_FIFO_TryPut(&fifo, static_cast<std::uint8_t>(0xA0 + i)));
    }
    // With all 4 bytes held, TryPut refuses the fifth byte and leaves the contents as they were.
    EXPECT_FALSE(VT_WIN32_FIFO_TryPut(&fifo, 0xEE));
    EXPECT_TRUE(VT_WIN32_FIFO_IsFull(&fifo));
    EXPECT_EQ(VT_WIN32_FIFO_Level(&fifo), 4u);
    EXPECT_EQ(VT_WIN32_FIFO_Free(&fifo), 0u);
    for (std::uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(VT_WIN32_FIFO_Get(&fifo), 0xA0 + i) << "the refused byte must not appear";
    }
    EXPECT_TRUE(VT_WIN32_FIFO_IsEmpty(&fifo));
}

TEST(VtWin32Fifo, MarksFollowTheLevel) {
    // Low mark 1 and high mark 3 over a size of 4: expected flags per level, worked by hand.
    struct Case {
        std::uint32_t level;
        bool low;
        bool high;
    };
    // The low flag holds at levels 0 and 1, at or below mark 1; the high flag holds at levels 3
    // and 4, at or above mark 3; level 2 is neither.
    constexpr Case kCases[] = {
        {0, true, false}, {1, true, false}, {2, false, false}, {3, false, true}, {4, false, true},
    };
    std::uint8_t buffer[4] = {};
    VtWin32Fifo fifo;
    VT_WIN32_FIFO_Initialize(&fifo, buffer, sizeof buffer, 1, 3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        while (VT_WIN32_FIFO_Level(&fifo) < c.level) {
            // Put raises the level one byte at a time and never meets a full FIFO, since the
            // highest level asked for is 4.
            VT_WIN32_FIFO_Put(&fifo, 0);
        }
        EXPECT_EQ(VT_WIN32_FIFO_IsLow(&fifo), c.low);
        EXPECT_EQ(VT_WIN32_FIFO_IsHigh(&fifo), c.high);
        EXPECT_EQ(VT_WIN32_FIFO_Free(&fifo), 4 - c.level);
    }
    // Clear empties the FIFO, so TryPut is accepted again.
    VT_WIN32_FIFO_Clear(&fifo);
    EXPECT_TRUE(VT_WIN32_FIFO_IsEmpty(&fifo));
    EXPECT_TRUE(VT_WIN32_FIFO_TryPut(&fifo, 1));
}

TEST(VtWin32Fifo, KeepsOrderAcrossManyWrapsAgainstAReferenceQueue) {
    // Property: any interleaving of puts and gets yields the bytes in the order of a std::deque
    // fed the same way, with the positions wrapping many times around a buffer of odd size.
    std::uint8_t buffer[7] = {};
    VtWin32Fifo fifo;
    VT_WIN32_FIFO_Initialize(&fifo, buffer, sizeof buffer, 2, 5);
    std::deque<std::uint8_t> reference;
    std::uint32_t state = 12345;
    for (int step = 0; step < 2000; ++step) {
        // A fixed linear congruential step, so that a failure repeats at the same step on every
        // run.
        state = state * 1103515245u + 12345u;
        // About two steps in three put a byte; a get is never tried while the reference is empty.
        const bool put = (state >> 16) % 3 != 0 || reference.empty();
        if (put) {
            const auto byte = static_cast<std::uint8_t>(state >> 8);
            const bool accepted = VT_WIN32_FIFO_TryPut(&fifo, byte);
            // TryPut must accept exactly while fewer than 7 bytes are held, which is the whole
            // buffer.
            ASSERT_EQ(accepted, reference.size() < 7) << "step " << step;
            if (accepted) {
                reference.push_back(byte);
            }
        } else {
            ASSERT_EQ(VT_WIN32_FIFO_Get(&fifo), reference.front()) << "step " << step;
            reference.pop_front();
        }
        ASSERT_EQ(VT_WIN32_FIFO_Level(&fifo), reference.size());
    }
}

TEST(VtWin32Fifo, NullBufferGivesAFifoThatTakesNothing) {
    VtWin32Fifo fifo;
    // With no buffer the size of 16 does not count: nothing is accepted and Free reports 0.
    VT_WIN32_FIFO_Initialize(&fifo, nullptr, 16, 0, 0);
    EXPECT_FALSE(VT_WIN32_FIFO_TryPut(&fifo, 1));
    EXPECT_TRUE(VT_WIN32_FIFO_IsEmpty(&fifo));
    EXPECT_EQ(VT_WIN32_FIFO_Free(&fifo), 0u);
}

}  // namespace
