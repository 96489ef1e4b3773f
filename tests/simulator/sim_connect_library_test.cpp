// The sensor pages against the real sensor-board library: connecting the analog input makes the
// library write its start values into the page's editors through the edit callback, and a push
// of the page's values is accepted.
#include <gtest/gtest.h>

#include <string>

#include "app_topology.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_library.h"
#include "sondrix_harness.h"

namespace {

TEST(SimConnectLibrary, AnalogInputGetsTheLibrarysStartValues) {
    SimResetEditorsForTest();
    SimResetConnectionForTest();
    ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
    ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);

    sondrix_test::BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    const auto& api = board.Api();
    SimLibraryEntries entries{};
    entries.start_handle = api.start;
    entries.connect_sensor = api.connect_sensor;
    entries.set_input_data = api.set_input;
    SimSetLibraryEntries(&entries);
    SimRegisterSensorConnection();
    api.set_edit_ctrl(&SimOnLibraryEditCtrl);

    constexpr int kPage = 0;
    SimPageSensorType[kPage] = SIM_SENSOR_TYPE_ANALOG;
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", kPage));
    EXPECT_EQ(SimConnectSensor(0, SIM_SENSOR_TYPE_ANALOG, 1, "", kPage), 1);
    const char* kExpected[] = {"200.00", "1.10K", "1.00", "1.00", "-100.00", "100.00"};
    for (int editor = 1; editor <= 6; ++editor)
        EXPECT_EQ(SimGetEditorText(kPage, editor), kExpected[editor - 1]) << editor;

    // The page's values go back to the library on the next tick.
    SensorRawValueBlock block{};
    EXPECT_EQ(SimPushSensorInputs(block, SIM_SENSOR_TYPE_ANALOG, 0, SIM_PAGE_KIND_ANALOG, kPage),
              1);

    api.set_edit_ctrl(&sondrix_test::IgnoreEditCtrl);
    SimSetLibraryEntries(nullptr);
    SimSetEditCtrlHandler(nullptr);
    SimResetEditorsForTest();
}

}  // namespace
