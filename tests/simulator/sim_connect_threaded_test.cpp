// The sensor pages' 500 ms tick, run every 10 ms for three seconds, while the real sensor-board
// library's worker answers the main board's link: a memory-page sensor and the analog input are
// connected, their values change now and then, and the board is asked for the sensor's page
// meanwhile. Under TSan: the library copies what it keeps, so no buffer of the front end is
// shared with its worker.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app_topology.h"
#include "sensor_mem.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sondrix_harness.h"

namespace {

TEST(SimConnectThreaded, TicksWhileTheLibraryWorkerRuns) {
    SimResetEditorsForTest();
    SimResetConnectionForTest();
    SENSOR_MEM_Initialize();
    SimRegisterImageSlots();
    ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
    ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);

    sondrix_test::BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const auto& api = board.Api();
    api.set_sfx_flag(1);
    SimLibraryEntries entries{};
    entries.start_handle = api.start;
    entries.connect_sensor = api.connect_sensor;
    entries.set_input_data = api.set_input;
    SimSetLibraryEntries(&entries);
    SimRegisterSensorConnection();
    api.set_edit_ctrl(&SimOnLibraryEditCtrl);

    // Page 0 the analog input, page 1 a conductivity sensor from a built-in text.
    SimPageSensorType[0] = SIM_SENSOR_TYPE_ANALOG;
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 0));
    SimPageSensorType[1] = 7;
    ASSERT_TRUE(SimBuildEditors(7, "", 1));
    ASSERT_EQ(SimConnectSensor(0, SIM_SENSOR_TYPE_ANALOG, 1, "", 0), 1);
    ASSERT_EQ(SimConnectSensor(0, 7, 1, "PH_Selvane3_1.txt", 1), 1);
    CTabSheet sheet;
    sheet.SetPlace(sheet.AddPage("Ch1 Analog", 0, 0), 0, SIM_PAGE_KIND_ANALOG);
    sheet.SetPlace(sheet.AddPage("Ch1 QDX", 1, 0), 0, SIM_PAGE_KIND_DIGITAL);

    std::atomic<bool> stop{false};
    std::thread link([&] {
        while (!stop.load()) {
            board.Transact(2, 202, {0, 16});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int tick = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (tick % 10 == 0) {
            ASSERT_TRUE(SimSetEditorText(1, 1, std::to_string(1000 + tick)));
            ASSERT_TRUE(SimSetEditorText(0, 1, std::to_string(tick)));
        }
        SimPushAllPages(sheet);
        ++tick;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop.store(true);
    link.join();
    EXPECT_GT(tick, 10);

    api.set_edit_ctrl(&sondrix_test::IgnoreEditCtrl);
    SimSetLibraryEntries(nullptr);
    SimSetEditCtrlHandler(nullptr);
    SimResetEditorsForTest();
    for (const std::uint8_t channel : {0, 1})
        SENSOR_MEM_RegisterImageSlot(channel, nullptr, 0);
}

// Loading a sensor's image into a slot while another thread encodes values into the same slot
// (as the firmware's writers do through the sensor link): both go through the page-cache lock,
// so under TSan nothing races, and the last load leaves the text's bytes whole.
TEST(SimConnectThreaded, ImageLoadsAndEncodersShareThePageCacheLock) {
    SENSOR_MEM_Initialize();
    SimRegisterImageSlots();
    SimSetTextLookup([](std::uint16_t, std::size_t* size) -> const unsigned char* {
        static const std::string image = "01 02 03 04 05 06 07 08";
        *size = image.size();
        return reinterpret_cast<const unsigned char*>(image.data());
    });
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::array<std::uint8_t, 16> record{};
        for (std::uint8_t n = 0; !stop.load(); ++n) {
            record[0] = n;
            SimEncodeSensorImage(0, 7, record, 0);
        }
    });
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ(SimLoadSensorImageFrom(0, "PH_Selvane3_1.txt", SimImageSource::kResource), 1);
    stop.store(true);
    writer.join();
    ASSERT_EQ(SimLoadSensorImageFrom(0, "PH_Selvane3_1.txt", SimImageSource::kResource), 1);
    EXPECT_EQ(SimImageSlot(0)[7], 8);
    EXPECT_EQ(SimImageSlot(0)[8], 0);
    SimSetTextLookup(nullptr);
    for (const std::uint8_t channel : {0, 1})
        SENSOR_MEM_RegisterImageSlot(channel, nullptr, 0);
}

}  // namespace
