// A memory-page sensor on the sensor board's topology (board 0, port 2, position key 1, channel
// 0), connected and running with a detected type, and an 8192-byte sensor image built through the
// memory map that Load() copies into the channel's page cache.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_job.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_services.h"
#include "vt_timer.h"

namespace sensor_mem_fixture {

// Only kChannel and kKey are used in this header: every data item and cache call goes to channel
// 0, and Record() reads the position record of key 1.
inline constexpr std::uint8_t kChannel = 0;
inline constexpr std::uint8_t kBoard = 0;
inline constexpr std::uint8_t kMemoryPort = 2;
inline constexpr std::uint8_t kKey = 1;

// The value starts zeroed and the result of APP_DATA_Get is not checked, so a caller sees 0
// wherever Get leaves the value untouched.
template <typename T>
T Item(std::uint8_t block, std::uint8_t type, std::uint16_t index) {
    T value{};
    APP_DATA_Get(APP_DATA_ItemId(block, type, index), kChannel, &value, sizeof value);
    return value;
}
template <typename T>
void SetItem(std::uint8_t block, std::uint8_t type, std::uint16_t index, T value) {
    APP_DATA_Set(APP_DATA_ItemId(block, type, index), kChannel, &value, sizeof value);
}
// These shortcuts pick the block and item type, so a test names only the index.
inline float SensorF(std::uint16_t i) {
    return Item<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, i);
}
inline float InfoF(std::uint16_t i) {
    return Item<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, i);
}
inline std::uint8_t InfoB(std::uint16_t i) {
    return Item<std::uint8_t>(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, i);
}
inline std::uint16_t InfoW(std::uint16_t i) {
    return Item<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, i);
}
// The size written comes from the deduced type of value, so the caller must pass the exact width:
// Context(t, i, 5) writes four bytes of int, while std::uint8_t{5} writes one.
inline void Context(std::uint8_t type, std::uint16_t index, auto value) {
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, type, index), 0, &value, sizeof value);
}

// count starts at 0 and only the first count entries are returned, so the vector is empty when the
// listing reports nothing.
inline std::vector<std::uint16_t> DirtyPages() {
    std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
    std::uint8_t count = 0;
    SENSOR_MEM_ListDirtyPages(kChannel, &count, pages, std::size(pages));
    return {pages, pages + count};
}

// Each test starts with sensor type 0 through SetUp; a test can call Start again to rebuild the
// whole system with another type.
class MemSensorTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(0); }
    // Resets the link services to null after each test, so services one test installs do not reach
    // the next.
    void TearDown() override { SENSOR_LINK_SetServices(nullptr); }

    // A fresh system: channel 0 digital, connected to a memory-page sensor of type at key 1.
    void Start(std::uint8_t type) {
        // ASSERT_EQ in a helper returns only from Start, so a failed step leaves the later steps
        // undone while the test goes on with a failure recorded.
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_HOLD_Initialize(1);
        SENSOR_MEM_Initialize();
        SENSOR_JOB_Initialize();
        ChannelConfig config{.label = "CH1",
                             .sensor_type_analog = type,
                             .sensor_type_digital = type,
                             .sensor_mode = 1,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(kChannel);
        APP_CHANNEL_InitStartupState();
        // The queues are emptied after the machine reset and startup state, so anything those
        // steps queued is discarded before the test begins.
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        APP_QUEUE_Reset(&CalCommandQueue);
        APP_LINK_Initialize();
        // The channel is set straight to running with no pending channels, instead of reaching
        // that state through the machine.
        PendingChannelMask = 0;
        CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
        SetType(type);
        // Zeroing the image here means a Start within a test also discards fields written earlier.
        image_.fill(0);
    }
    // Writes one type into the runtime's detected and configured types, the position record and
    // the cache's channel type, and marks the connection accepted, so a test can change the type
    // without a full Start.
    static void SetType(std::uint8_t type) {
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(kChannel);
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = type;
        runtime.configured_type = type;
        Record().sensor_type = type;
        SENSOR_MEM_SetChannelType(kChannel, type);
    }
    static SensorRecord& Record() { return *APP_CHANNEL_GetPositionRecord(kKey); }
    // Clears the 12-byte installation block, then copies the given bytes from its start:
    // Install({2, 1}) leaves bytes 2 to 11 at 0.
    static void Install(std::initializer_list<std::uint8_t> bytes) {
        std::uint8_t* block = Record().installation;
        std::fill(block, block + 12, 0);
        std::copy(bytes.begin(), bytes.end(), block);
    }

    // The image into the cache (every held page), all pages clean.
    void Load() {
        // Stores the main pages, then pages 33, 34 and 64 to 66, each from offset page times the
        // page size in image_. Clearing the dirty flags afterwards keeps these stores out of
        // DirtyPages, so only changes made by the code under test show up.
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page)
            ASSERT_EQ(StorePage(page), 1);
        for (std::uint16_t page : {33, 34, 64, 65, 66})
            ASSERT_EQ(StorePage(page), 1);
        SENSOR_MEM_ClearDirty(kChannel);
    }
    std::uint8_t StorePage(std::uint16_t page) {
        return SENSOR_MEM_StorePage(kChannel, page, image_.data() + page * SENSOR_MEM_PAGE_SIZE,
                                    SENSOR_MEM_PAGE_SIZE);
    }
    // The Put helpers change only image_, so they must run before Load to reach the cache.
    void PutF(const SensorFieldDescriptor& row, float value) {
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image_.data(), image_.size(), row, value), 1);
    }
    void PutI(const SensorFieldDescriptor& row, std::uint64_t value) {
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), row, value), 1);
    }
    void PutT(const SensorFieldDescriptor& row, const char* text) {
        ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), row, text), 1);
    }
    // A checked page whose check byte no longer fits.
    void Break(std::uint16_t page) { image_[page * SENSOR_MEM_PAGE_SIZE + 5] ^= 0x01; }

    // A field as the cache holds it now.
    static float CachedF(const SensorFieldDescriptor& row, std::uint32_t* valid = nullptr) {
        // Reads from the page cache, not from image_; EXPECT_EQ records a failed decode but still
        // returns the value, 0.0f if decoding left it untouched.
        float value = 0.0f;
        EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, row, &value, sizeof value, valid), 1u);
        return value;
    }
    static std::uint64_t CachedI(const SensorFieldDescriptor& row) {
        std::uint64_t value = 0;
        EXPECT_EQ(SENSOR_MEM_DecodeField(kChannel, row, &value, sizeof value, nullptr), 1u);
        return value;
    }

    // Page p of the image starts at offset p times SENSOR_MEM_PAGE_SIZE.
    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> image_{};
};

}  // namespace sensor_mem_fixture
