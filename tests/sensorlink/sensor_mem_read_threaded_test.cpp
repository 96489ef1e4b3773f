// The front end reads the records of its simulated sensor on its own thread, with its image flag
// set, while the application task runs read-all on the firmware's cache of the same channel: each
// thread must see only its own memory, the front end's log reads must leave the cache clean, and
// the sensor type that read-all sets may be read by the front end's record readers meanwhile.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "app_data.h"
#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"
#include "sensor_mem_readall.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kKey = 2;
constexpr int kRounds = 2000;

using Image = std::array<std::uint8_t, SENSOR_IMAGE_BYTES>;

void Put(Image* image, const SensorFieldDescriptor& row, float value) {
    ASSERT_EQ(SENSOR_IMAGE_PutFloat(image->data(), image->size(), row, value), 1);
}
void PutInteger(Image* image, const SensorFieldDescriptor& row, std::uint64_t value) {
    ASSERT_EQ(SENSOR_IMAGE_PutInteger(image->data(), image->size(), row, value), 1);
}

// An oxygen sensor (class 3) whose calibration record, pH layout-A value and ozone measurement
// row carry the given values; its conductivity log's entry 2 has no key value.
void BuildSensor(Image* image, float slope, float temperature, float ph_value1, float o3_row15) {
    PutInteger(image, SensorMapIdentity[0], 3);
    PutInteger(image, SensorMapIdentity[2], 77);
    PutInteger(image, SensorMapO2Cal[10], 1);
    Put(image, SensorMapO2Cal[0], slope);
    Put(image, SensorMapO2Cal[5], temperature);
    Put(image, SensorMapPhCalA[4], ph_value1);
    Put(image, SensorMapO3Meas[15], o3_row15);
    PutInteger(image, SensorMapCondLog[3 + 16 * 2], 7000);
    Put(image, SensorMapCondLog[3 + 16 * 2 + 3], 1e20f);
}

TEST(SensorMemReadThreaded, FrontEndRecordReadersSeeOnlyTheirImage) {
    APP_DATA_Initialize();
    SENSOR_MEM_Initialize();
    ASSERT_NE(APP_CHANNEL_GetPositionRecord(kKey), nullptr);
    *APP_CHANNEL_GetPositionRecord(kKey) = SensorRecord{};

    // The firmware's cache: slope -400000 (raw 14480), 30.0 degrees, pH value 1 = -50.
    static Image cache_source{};
    BuildSensor(&cache_source, -400000.0f, 30.0f, -50.0f, 5.0f);
    for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
        ASSERT_EQ(
            SENSOR_MEM_StorePage(kChannel, page, cache_source.data() + page * SENSOR_MEM_PAGE_SIZE,
                                 SENSOR_MEM_PAGE_SIZE),
            1);
    }
    // Conductivity entry 2 is cleared in the cache once, by the application task: start clean.
    SensorMemLogRecord cleared{};
    ASSERT_EQ(SENSOR_MEM_ReadCondLogInto(kChannel, &cleared), 1u);
    SENSOR_MEM_ClearDirty(kChannel);

    // The front end's image: slope -200000 (raw 13480), 20.0 degrees, pH value 1 = 50.
    static Image image{};
    BuildSensor(&image, -200000.0f, 20.0f, 50.0f, 35.0f);
    const Image image_before = image;
    ASSERT_EQ(SENSOR_MEM_RegisterImageSlot(kChannel, image.data(), image.size()), 1);

    std::atomic<bool> done{false};
    int front_end_wrong = 0;
    std::thread front_end([&] {
        for (int round = 0; round < kRounds; ++round) {
            SENSOR_MEM_SetUseSimImage(1);
            SensorMemO2Cal o2{};
            SensorMemPhCal ph{};
            SensorMemO3Meas o3{};
            SensorMemLogRecord log{};
            const bool read = SENSOR_MEM_ReadO2Cal(kChannel, &o2) == 1 &&
                              SENSOR_MEM_ReadPhCal(kChannel, &ph) == 1 &&
                              SENSOR_MEM_ReadO3MeasData(kChannel, &o3, 0) == 1 &&
                              SENSOR_MEM_ReadCondLogInto(kChannel, &log) == 1;
            SENSOR_MEM_SetUseSimImage(0);
            if (!read || o2.slope != -200000.0f || o2.temperature != 20.0f ||
                ph.value[1] != 50.0f || o3.value[15] != 35.0f || log.entry[2].date != 0) {
                ++front_end_wrong;
            }
        }
        done.store(true, std::memory_order_release);
    });

    int task_wrong = 0;
    int task_rounds = 0;
    while (!done.load(std::memory_order_acquire) || task_rounds == 0) {
        const std::uint8_t all = SENSOR_MEM_ReadAll(kChannel, kKey);
        SensorMemO2Cal o2{};
        SensorMemPhCal ph{};
        SensorMemO3Meas o3{};
        const bool read = SENSOR_MEM_ReadO2Cal(kChannel, &o2) == 1 &&
                          SENSOR_MEM_ReadPhCal(kChannel, &ph) == 1 &&
                          SENSOR_MEM_ReadO3MeasData(kChannel, &o3, 0) == 1;
        if (all != 1 || !read || o2.slope != -400000.0f || o2.temperature != 30.0f ||
            ph.value[1] != -50.0f || o3.value[15] != 5.0f || SENSOR_MEM_GetUseSimImage() != 0) {
            ++task_wrong;
        }
        ++task_rounds;
    }
    front_end.join();
    SENSOR_MEM_RegisterImageSlot(kChannel, nullptr, 0);

    EXPECT_EQ(front_end_wrong, 0) << "of " << kRounds << " rounds";
    EXPECT_EQ(task_wrong, 0) << "of " << task_rounds << " rounds";
    EXPECT_EQ(SENSOR_MEM_GetChannelType(kChannel), 1);
    EXPECT_EQ(image, image_before) << "the front end's reads change nothing in its image";
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    SENSOR_MEM_ListDirtyPages(kChannel, &count, pages, std::size(pages));
    EXPECT_EQ(count, 0) << "the front end's cleared entries never reach the cache";
}

}  // namespace
