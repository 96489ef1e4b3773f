// Sensor-health values: the three measurement units, the diagnostic classes and the health items
// MEA_SetupQdxDiagnostics fills; and the engine's registration reaching the main loop and the
// sensor link.
#include <gtest/gtest.h>

#include <cstdint>

#include "app_channel_sensor.h"
#include "app_main.h"
#include "mea_test_support.h"
#include "sensor_services.h"
#include "ui_codes.h"

namespace {

// Helpers for the health tests: Diag reads a diagnostic value as a slot of channel 0, and
// NameItems fills items so each one shows its own number.
class MeaHealth : public mea_test::MeaFixture {
  protected:
    static float Diag(std::uint8_t value) { return SlotValue(0, value); }
    // A value that names its own item, so that a wrong source shows which one was read.
    static void NameItems() {
        // Items 24 to 69 take their own number as value and that number mod 3 as status. Item 65,
        // for example, reads 65 with status 2, so an expected pair names its source items
        // directly.
        for (std::uint8_t item = 24; item < 70; ++item) {
            SetSensorValue(item, item);
            SetSensorStatus(item, static_cast<std::uint8_t>(item % 3));
        }
    }
};

// The CO2 hi preprocessing writes status 26 as 0 and the TDL preprocessing judges status 35 itself
// (its 16-bit item 10, 0 here), so those two statuses read 0.
TEST_F(MeaHealth, TheMeasurementUnitsCopyTheirFamilysValueAndStatus) {
    struct Case {
        std::uint8_t type;
        std::uint32_t unit;
        float value;
        std::uint8_t status;
    };
    // Type 0 unit 26 expects 59 with status 65 % 3 = 2: the unit copies item 59's value and item
    // 65's status. Type 12 unit 27 is expected as 0 with status 3.
    constexpr Case kCases[] = {
        {0, 26, 59, 65 % 3},  {0, 27, 61, 67 % 3},  {0, 28, 63, 69 % 3},  {1, 26, 39, 36 % 3},
        {15, 28, 43, 40 % 3}, {12, 26, 30, 46 % 3}, {12, 27, 0, 3},       {12, 28, 34, 50 % 3},
        {13, 27, 53, 35 % 3}, {17, 26, 34, 0},      {17, 27, 61, 67 % 3}, {21, 27, 29, 0},
        {21, 28, 63, 69 % 3}, {9, 26, 59, 65 % 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " unit " << c.unit);
        // The fixture set-up runs again for each case, so each case starts from the fixture's
        // initial state, not from the last case's channel and items.
        SetUp();
        Channel(0, c.type, 1, CHANNEL_STATE_RUNNING);
        Entry(0, 1, c.unit);
        MEA_SetupChannels();
        // The items are named after set-up, so the values checked come from the trigger's
        // conversion.
        NameItems();
        MEA_UpdateChannels(0x1);
        EXPECT_EQ(SlotValue(0, 1), c.value);
        EXPECT_EQ(SlotStatus(0, 1), c.status);
    }
}

// Diagnostic values 4-9: lifetime, maintenance and calibration timer in days and in %.
TEST_F(MeaHealth, DiagnosticClassesWorkDaysAndPercentagesFromTheRawValues) {
    struct Case {
        const char* name;
        std::uint8_t type;
        float items[5][2];  // {item, value}
        std::uint16_t interval;
        std::uint32_t operating;
        float values[6];
    };
    // First pH case: 480, 240 and 48 hours give 20, 10 and 2 days, and 48 of a 96 interval is 50
    // %. In the second, item 28 and the interval are 0, and its percentages come out 0. CO2: a
    // timer of 24 against 48 gives 1 day and 50 %. Ozone: 50 used of 40 gives 0 %, and a
    // maintenance value of -6 gives 100 %.
    const Case kCases[] = {
        {"pH: hours, initial lifetime in days",
         0,
         {{24, 480}, {26, 240}, {28, 20}, {30, 48}, {0, 0}},
         96,
         0x00010064,
         {20, 100 - 100 * 480.0f / 2400.0f, 10, 50, 2, 50}},
        {"pH: no initial lifetime, no interval",
         14,
         {{24, 480}, {26, 240}, {28, 0}, {30, 48}, {0, 0}},
         0,
         0,
         {20, 0, 10, 0, 2, 0}},
        {"CO2: days",
         16,
         {{24, 30}, {26, 5}, {28, 20}, {30, 24}, {0, 0}},
         48,
         120,
         {30, 75, 5, 75, 1, 50}},
        {"O2",
         2,
         {{30, 10}, {32, 40}, {33, 6}, {35, 12}, {37, 72}},
         144,
         0,
         {10, 75, 6, 50, 3, 50}},
        {"ozone, used beyond the total",
         13,
         {{42, 50}, {44, 40}, {45, -6}, {47, 12}, {49, 48}},
         24,
         0,
         {50, 0, -6, 100, 2, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& item : c.items) {
            // An item of 0 marks an unused pair in the five-entry table.
            if (item[0] != 0) {
                SetSensorValue(static_cast<std::uint8_t>(item[0]), item[1]);
            }
        }
        // The interval is the 16-bit item 9, and the operating time the 32-bit item 0.
        SetSensorWord(9, c.interval);
        Put<std::uint32_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U32, 0), 0, c.operating);
        EXPECT_EQ(MEA_SetupQdxDiagnostics(0, c.type), 1);
        for (std::uint8_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(4 + i);
            // A tolerance is needed because percentages like 100 - 100·480/2400 = 80 are worked in
            // single precision.
            EXPECT_NEAR(Diag(static_cast<std::uint8_t>(4 + i)), c.values[i], 1e-4f);
        }
    }
}

TEST_F(MeaHealth, ATypeZeroTimerNeverExceedsTheRemainingLifetime) {
    // The timer (item 30, 500) exceeds the remaining lifetime (item 24, 400).
    SetSensorValue(30, 500.0f);
    SetSensorValue(24, 400.0f);
    MEA_SetupQdxDiagnostics(0, 0);
    EXPECT_EQ(SensorValue(30), 400.0f);
    // The cut timer of 400 hours is 400/24 ≈ 16.667 days.
    EXPECT_NEAR(Diag(8), 16.667f, 1e-3f);
}

TEST_F(MeaHealth, ATypeZeroSensorTakesNewValuesOnlyWhenItsRefreshFlagsSaySo) {
    PhPollRecord& poll = *APP_CHANNEL_GetPhPollRecord(0);
    // Both refresh flags start at 0, so the first call must leave items 59 and 63 at 7.
    poll.refresh[0] = poll.refresh[1] = 0;
    SetSensorValue(9, 30.0f);  // a full day has run
    SetSensorValue(24, 240.0f);
    SetSensorValue(30, 48.0f);
    SetSensorValue(59, 7.0f);
    SetSensorValue(63, 7.0f);
    MEA_SetupQdxDiagnostics(0, 0);
    EXPECT_EQ(SensorValue(59), 7.0f);
    EXPECT_EQ(SensorValue(63), 7.0f);
    EXPECT_EQ(SensorStatus(65), 0);

    poll.refresh[0] = poll.refresh[1] = 1;
    MEA_SetupQdxDiagnostics(0, 0);
    // Once the flags are set, 240 and 48 hours become 10 and 2 days.
    EXPECT_EQ(SensorValue(59), 10.0f);
    EXPECT_EQ(SensorValue(63), 2.0f);
    EXPECT_EQ(poll.refresh[0], 0);
    EXPECT_EQ(poll.refresh[1], 0);

    // Below 24 the running time (low half of 32-bit item 0) and item 15 stand in.
    SetSensorValue(9, 10.0f);
    SetSensorValue(15, 3.5f);
    // The low half 0x0064 is 100, which item 59 then shows. The flags are 0 again here, yet the
    // values still change.
    Put<std::uint32_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U32, 0), 0, 0x00010064);
    MEA_SetupQdxDiagnostics(0, 0);
    EXPECT_EQ(SensorValue(59), 100.0f);
    EXPECT_EQ(SensorValue(60), 0.0f);
    EXPECT_EQ(SensorValue(63), 3.5f);
    EXPECT_EQ(SensorValue(64), 0.0f);
}

TEST_F(MeaHealth, TheMaintenancePercentageStaysWithinZeroToHundred) {
    SetSensorValue(33, -50.0f);
    SetSensorValue(35, 10.0f);
    // Type 1 reads its maintenance inputs from items 33 and 35 and writes the percentage to item
    // 42 with status item 38.
    MEA_SetupQdxDiagnostics(0, 1);
    // -50 against 10 is held at 100, and below 50 against 10 is held at 0.
    EXPECT_EQ(SensorValue(42), 100.0f);
    EXPECT_EQ(SensorStatus(38), 0);
    SetSensorValue(33, 50.0f);
    MEA_SetupQdxDiagnostics(0, 1);
    EXPECT_EQ(SensorValue(42), 0.0f);
}

TEST_F(MeaHealth, RegistrationFillsTheEnginesEntriesAndKeepsTheOthers) {
    // Static, so the capture-less lambda can change it and still convert to a plain function
    // pointer.
    static int ui_steps = 0;
    AppMainServices main{};
    main.ui_main_process = [] { ++ui_steps; };
    APP_MAIN_SetServices(&main);
    // The link services start null, so registration itself must put in what the diagnostics call
    // below reaches.
    SENSOR_LINK_SetServices(nullptr);
    MEA_RegisterServices();
    EXPECT_NE(APP_MAIN_GetServices().ui_main_process, nullptr);
    ASSERT_NE(APP_MAIN_GetServices().sensor_controller_poll, nullptr);
    ASSERT_NE(APP_MAIN_GetServices().sensor_controller_run, nullptr);

    SetSensorValue(30, 10.0f);
    SetSensorValue(32, 40.0f);
    // The same inputs as the O2 row of the class table give 10 days and 75 %.
    SENSOR_LINK_SetupDiagnostics(0, 1);
    EXPECT_EQ(SensorValue(39), 10.0f) << "the sensor link reaches the diagnostics set-up";
    EXPECT_EQ(SensorValue(40), 75.0f);

    Entry(0, 0, 26);
    ASSERT_EQ(APP_QUEUE_TryPut(&ControllerConfigQueue, AppEvent{CONFIG_CHANGED, 0, 0, 0}), 1);
    // One main cycle runs the registered poll, which takes the configuration event.
    APP_MAIN_Cycle();
    EXPECT_EQ(ui_steps, 1) << "the UI entry set before stays";
    EXPECT_EQ(Read<std::uint8_t>(MEA_ITEM_UNIT_CHANGED, 0), 0);
    EXPECT_EQ(Count(GuiEventQueue, EVT_MEA_UNITS_CHANGED), 1u);
    // main is a local of this test, so the services are cleared before it goes out of scope.
    APP_MAIN_SetServices(nullptr);
    SENSOR_LINK_SetServices(nullptr);
}

}  // namespace
