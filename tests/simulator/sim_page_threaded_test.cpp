// The digital page shows a slot's values on the dialog thread while a firmware task decodes the
// same page of the same channel from its cache. The redirection to the slot and the read context
// belong to the dialog thread alone: the task always reads its cache, the page always its slot,
// and (under TSan) nothing is shared without synchronisation.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"

namespace {

constexpr int kPage = 1;
constexpr auto kRunTime = std::chrono::seconds(2);

// An oxygen sensor's page 16 with range bit 1 and the given slope (1/1000 nA) at 25 °C.
void PutO2Page(std::uint8_t* image, float slope) {
    ASSERT_EQ(SENSOR_IMAGE_PutInteger(image, SENSOR_IMAGE_BYTES, SensorMapO2Cal[10], 1), 1);
    ASSERT_EQ(SENSOR_IMAGE_PutFloat(image, SENSOR_IMAGE_BYTES, SensorMapO2Cal[0], slope), 1);
    ASSERT_EQ(SENSOR_IMAGE_PutFloat(image, SENSOR_IMAGE_BYTES, SensorMapO2Cal[5], 25.0f), 1);
}

TEST(SimPageThreaded, ShownValuesComeFromTheSlotWhileTheFirmwareReadsItsCache) {
    SimResetEditorsForTest();
    SimResetConnectionForTest();
    SENSOR_MEM_Initialize();
    SimRegisterImageSlots();
    ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
    ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
    SimSetLibraryEntries(nullptr);
    SimRegisterSensorConnection();

    std::fill(SimImageSlot(0).begin(), SimImageSlot(0).end(), 0);
    PutO2Page(SimImageSlot(0).data(), 50000.0f);
    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> sensor{};
    PutO2Page(sensor.data(), 80000.0f);
    ASSERT_EQ(SENSOR_MEM_StorePage(0, 16, sensor.data() + 16 * SENSOR_MEM_PAGE_SIZE,
                                   SENSOR_MEM_PAGE_SIZE),
              1);
    SimPageSensorType[kPage] = 1;
    ASSERT_TRUE(SimBuildEditors(1, "", kPage));

    std::atomic<bool> stop{false};
    std::atomic<int> task_reads{0};
    std::atomic<int> task_misses{0};
    std::thread task([&] {
        // The firmware's own type of the channel says oxygen in gas, whose slope lies in another
        // row; the page shows type 1 all the same, and the task never sees the page's type.
        SENSOR_MEM_SetChannelType(0, 15);
        while (!stop.load(std::memory_order_acquire)) {
            float slope = 0.0f;
            const bool decoded =
                SENSOR_MEM_DecodeField(0, SensorMapO2Cal[0], &slope, sizeof slope, nullptr) == 1;
            if (!decoded || slope != 80000.0f || SENSOR_MEM_GetChannelType(0) != 15)
                task_misses.fetch_add(1, std::memory_order_relaxed);
            task_reads.fetch_add(1, std::memory_order_relaxed);
        }
    });

    int shown = 0;
    int page_misses = 0;
    const auto end = std::chrono::steady_clock::now() + kRunTime;
    while (std::chrono::steady_clock::now() < end) {
        SimSetEditorText(kPage, 1, "");
        if (SimShowSensorValues(0, 1, kPage) != 1 || SimGetEditorText(kPage, 1) != "50.00" ||
            SENSOR_MEM_GetUseSimImage() != 0)
            ++page_misses;
        ++shown;
    }
    stop.store(true, std::memory_order_release);
    task.join();

    EXPECT_GT(shown, 0);
    EXPECT_GT(task_reads.load(), 0);
    EXPECT_EQ(page_misses, 0);
    EXPECT_EQ(task_misses.load(), 0);
    SimSetEditCtrlHandler(nullptr);
    SimResetEditorsForTest();
}

}  // namespace
