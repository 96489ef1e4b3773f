// The display lock where the front end's thread meets the application task: copies and touch
// lookups on one thread while another redraws the frame and registers a page's areas again.
#include "gui_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "gui_touch.h"

namespace {

constexpr int kPages = 2000;

// Page p fills the screen with colour 3 or 9 and covers it with the touch areas of id 1 or 2
// (several areas, so that a half-registered page could be seen).
void DrawPage(int page) {
    std::lock_guard lock(GUI_DisplayLock());
    const auto colour = static_cast<std::uint8_t>(page % 2 == 0 ? 3 : 9);
    const auto id = static_cast<std::uint16_t>(page % 2 == 0 ? 1 : 2);
    GUI_TouchClearAreas();
    GUI_FillRect(0, 0, 319, 239, colour);
    for (std::int16_t row = 0; row < 240; row += 40) {
        GUI_TouchAddArea(0, row, 319, static_cast<std::int16_t>(row + 39),
                         static_cast<std::uint16_t>(id + 10 * (row / 40)));
    }
}

TEST(GuiDisplayThreads, LookupsAndCopiesSeeAWholePageBeforeOrAfterARedraw) {
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    DrawPage(0);
    std::atomic<bool> done{false};
    std::thread application([&done] {
        for (int page = 1; page <= kPages; ++page) {
            DrawPage(page);
        }
        done.store(true, std::memory_order_release);
    });

    std::vector<std::uint8_t> copy(GUI_FRAME_BYTES);
    int lookups = 0;
    int copies = 0;
    bool mixed_frame = false;
    bool partial_table = false;
    while (!done.load(std::memory_order_acquire) || lookups == 0) {
        // Without calibration raw points are screen points: (5, 5) lies in the first area.
        const std::int32_t id = GUI_TouchFindArea(5, 5);
        partial_table = partial_table || (id != 1 && id != 2);
        ++lookups;
        if (GUI_CopyFrame(copy.data())) {
            ++copies;
            const std::uint8_t first = copy[0];
            mixed_frame = mixed_frame || (first != 0x33 && first != 0x99) ||
                          std::any_of(copy.begin(), copy.end(),
                                      [first](std::uint8_t b) { return b != first; });
        }
    }
    application.join();
    EXPECT_FALSE(partial_table) << "a lookup saw a page half registered";
    EXPECT_FALSE(mixed_frame) << "a copy saw a page half drawn";
    EXPECT_GT(lookups, 0);
    ASSERT_TRUE(GUI_CopyFrame(copy.data()));
    EXPECT_EQ(copy[0], kPages % 2 == 0 ? 0x33 : 0x99);
}

TEST(GuiDisplayThreads, ACopyWhileTheApplicationDrawsReturnsAtOnceAndKeepsTheLastOne) {
    std::vector<std::uint8_t> copy(GUI_FRAME_BYTES, 0x5A);
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread application([&] {
        std::lock_guard lock(GUI_DisplayLock());
        holding.store(true);
        while (!release.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (!holding.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(GUI_CopyFrame(copy.data()));
    EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](std::uint8_t b) { return b == 0x5A; }));
    release.store(true);
    application.join();
    EXPECT_TRUE(GUI_CopyFrame(copy.data()));
}

}  // namespace
