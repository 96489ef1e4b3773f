// The measurement controller: channel set-up on a configuration change, conversions on a trigger,
// averaged inputs and the second pass of the combined units.
#include <gtest/gtest.h>

#include <cstdint>

#include "mea_test_support.h"
#include "ui_codes.h"

namespace {

using mea_test::g_diag_requests;

// Each helper puts one event on a controller queue and runs a single Poll of a fresh
// Sensor_Controller. The queued event, not the controller object, carries the request, so a local
// controller per call is enough. ValidPhInputs sets the three items of a digital pH channel; only
// the temperature varies between calls.
class MeaController : public mea_test::MeaFixture {
  protected:
    // Inputs of a digital pH channel that give valid samples in all six rings.
    static void ValidPhInputs(std::uint8_t channel, float temperature) {
        // Item 10 takes the caller's temperature, so a test can set it differently before set-up
        // and before a trigger and read which sample an average used.
        SetSensorValue(10, temperature, channel);
        SetSensorValue(40, 100.0f, channel);  // glass, Mohm
        SetSensorValue(43, 100.0f, channel);  // reference, kohm
    }
    static void Trigger(std::uint32_t mask) {
        // In a void helper a failed ASSERT_EQ returns only from the helper, so Poll is skipped but
        // the calling test goes on; the check makes sure the event really reached the queue.
        ASSERT_EQ(APP_QUEUE_TryPut(&ControllerTriggerQueue, AppEvent{PERIODIC_TRIGGER, mask, 0, 0}),
                  1);
        Sensor_Controller controller;
        controller.Poll();
    }
    static void ConfigChanged() {
        ASSERT_EQ(APP_QUEUE_TryPut(&ControllerConfigQueue, AppEvent{CONFIG_CHANGED, 0, 0, 0}), 1);
        Sensor_Controller controller;
        controller.Poll();
    }
};

TEST_F(MeaController, SetUpRefillsTheRingsOnceForEachSlotAndAnnouncesAUnitChangeOnce) {
    ValidPhInputs(0, 25.0f);
    // Channel 1 is made a running flow channel (type 9) before set-up, so its four slots test a
    // family that gets neither a preprocessing row nor a converter.
    Channel(1, 9, 1, CHANNEL_STATE_RUNNING);  // flow: no preprocessing, no converters
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        // Units 41, 42, 43 and 44 land on slots 0 to 3 of the flow channel.
        Entry(1, slot, 41 + slot);
    }
    Entry(0, 0, 21);

    // One CONFIG_CHANGED event does the whole set-up: the rings, the unit and preprocessing rows
    // and the UI event checked below all come from this single poll.
    ConfigChanged();

    for (std::uint8_t ring = 0; ring < 6; ++ring) {
        SCOPED_TRACE(ring);
        // Set-up leaves four samples in both ring A and ring B of each of channel 0's six rings.
        EXPECT_EQ(APP_FILTER_GetRingA(0, ring)->count, 4u);
        EXPECT_EQ(APP_FILTER_GetRingB(0, ring)->count, 4u);
    }
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        // MEA_ITEM_UNIT_CHANGED ORed with a slot number addresses that slot's flag; set-up clears
        // every flag to 0.
        EXPECT_EQ(Read<std::uint8_t>(MEA_ITEM_UNIT_CHANGED | slot, 0), 0);
        EXPECT_EQ(SlotStatus(1, slot), MEA_STATUS_INVALID);
    }
    EXPECT_EQ(MeaPreprocessingRow[1], MEA_ROW_NONE);
    EXPECT_EQ(UnitCreatorTable[MeaUnitRow[0][0]].code, 21u);
    EXPECT_EQ(MeaUnitRow[1][0], 0) << "a flow unit has no converter";
    // ASSERT rather than EXPECT, because the next line reads the slot at the read index and needs
    // one event there.
    ASSERT_EQ(APP_QUEUE_Count(&GuiEventQueue), 1);
    EXPECT_EQ(GuiEventQueue.slots[GuiEventQueue.read].code, EVT_MEA_UNITS_CHANGED);

    // The same configuration again: a ring count of 8 would mean the rings were refilled without
    // being emptied, and a second units event would mean an unchanged unit was announced.
    ConfigChanged();
    EXPECT_EQ(APP_QUEUE_Count(&GuiEventQueue), 1) << "no unit changed the second time";
    EXPECT_EQ(APP_FILTER_GetRingA(0, 0)->count, 4u) << "emptied and refilled again";
}

TEST_F(MeaController, AFullUiRingDropsTheNewEventAndTheSlotsAreStillConverted) {
    // Put events until TryPut stops returning 1, so the UI queue has no room left for the set-up's
    // unit-change event.
    while (APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{1, 0, 0, 0}) == 1) {
    }
    SetSensorValue(59, 12.0f);
    Entry(0, 1, 26);
    // The set-up still returns 1 with the UI queue full: losing the event does not fail it, and
    // slot 1 is still converted from item 59.
    EXPECT_EQ(MEA_SetupChannels(), 1);
    EXPECT_EQ(Count(GuiEventQueue, EVT_MEA_UNITS_CHANGED), 0u);
    EXPECT_FLOAT_EQ(SlotValue(0, 1), 12.0f);
}

TEST_F(MeaController, ATriggerConvertsOnlyTheReadyChannelsItNamesAndClearsThePendingMask) {
    Entry(0, 0, 26);
    Entry(1, 0, 26);
    MEA_SetupChannels();
    // Channel 1 is set to starting after its set-up, so the trigger names it but it is not ready.
    Channel(1, 0, 1, CHANNEL_STATE_STARTING);
    SetSensorValue(59, 5.0f, 0);
    SetSensorValue(59, 6.0f, 1);
    // Both bits are pending. The trigger must clear them whether or not each channel was
    // converted.
    PendingChannelMask = 0x3;

    Trigger(0x3);

    EXPECT_FLOAT_EQ(SlotValue(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(SlotValue(1, 0), 0.0f) << "channel 1 is starting: its set-up value stays";
    // Only channel 0, the one converted, gives a diagnostic update request.
    EXPECT_EQ(g_diag_requests, (decltype(g_diag_requests){{DIAG_KIND_UPDATE, 0}}));
    EXPECT_EQ(PendingChannelMask, 0);

    SetSensorValue(59, 7.0f, 0);
    // Bit 5 names no channel set up here. Its pending bit is still cleared, and the request count
    // stays at 1.
    PendingChannelMask = 0x20;
    Trigger(0x20);
    EXPECT_FLOAT_EQ(SlotValue(0, 0), 5.0f) << "no such channel: nothing converted";
    EXPECT_EQ(PendingChannelMask, 0);
    EXPECT_EQ(g_diag_requests.size(), 1u);
}

TEST_F(MeaController, PollDropsOtherCodesAndTakesOneEventOfEachRingPerPass) {
    Entry(0, 0, 26);
    // A PERIODIC_TRIGGER on the configuration queue is not that queue's code. Queued first, it is
    // what the first poll takes, and the poll must drop it.
    ASSERT_EQ(APP_QUEUE_TryPut(&ControllerConfigQueue, AppEvent{PERIODIC_TRIGGER, 1, 0, 0}), 1);
    ASSERT_EQ(APP_QUEUE_TryPut(&ControllerConfigQueue, AppEvent{CONFIG_CHANGED, 0, 0, 0}), 1);
    Sensor_Controller controller;
    controller.Poll();
    // Still 1 after the first pass: it took only the dropped trigger, one event from this queue.
    EXPECT_EQ(Read<std::uint8_t>(MEA_ITEM_UNIT_CHANGED, 0), 1) << "the wrong code was dropped";
    controller.Poll();
    EXPECT_EQ(Read<std::uint8_t>(MEA_ITEM_UNIT_CHANGED, 0), 0);
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ControllerConfigQueue));
}

// The process temperature's average (item 11) after set-up at 20 degC (four samples) and one
// trigger at 22 degC.
TEST_F(MeaController, TheAveragingModeChoosesHowManyNewestSamplesAreAveraged) {
    // mode and depth go to Entry's sixth and seventh arguments. average is the expected item 11
    // after one trigger.
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t depth;
        float average;
    };
    // The ring holds 20, 20, 20, 20 and 22. Low mode averages the three newest, 62/3 ≈ 20.667.
    // Depth 2 averages 20 and 22 to 21. Depth 0 averages nothing and gives 0.
    constexpr Case kCases[] = {
        {"none: the newest", 0, 0, 22.0f},
        {"low: three", 1, 0, (20.0f + 20.0f + 22.0f) / 3.0f},
        {"custom depth 2", 5, 2, 21.0f},
        {"custom depth 0", 5, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The fixture is not reset between cases. The set-up below empties and refills the rings,
        // so an earlier case's samples do not reach this one.
        Entry(0, 0, 26, 0, 0, c.mode, c.depth);
        ValidPhInputs(0, 20.0f);
        MEA_SetupChannels();
        ValidPhInputs(0, 22.0f);
        MEA_UpdateChannels(0x1);
        EXPECT_FLOAT_EQ(SensorValue(11), c.average);
    }
}

TEST_F(MeaController, ACombinedSlotTakesThisTriggersValuesOfHigherSlots) {
    Entry(0, 2, 26);
    Entry(0, 3, 26);
    // Slot 0 is A plus B over slots 2 and 3. Its operands are higher slots, so the sum can only
    // see their new values if combined units are worked out after the ordinary slots.
    Entry(0, 0, UNIT_CODE_A_PLUS_B, 2, 3);
    SetSensorValue(59, 10.0f);
    // Status item 65 goes with item 59 (unit 26 on type 0 copies both), so setting it to 0 lets
    // the sum come out OK.
    SetSensorStatus(65, 0);
    MEA_SetupChannels();
    MEA_UpdateChannels(0x1);
    EXPECT_FLOAT_EQ(SlotValue(0, 0), 20.0f);
    SetSensorValue(59, 20.0f);
    MEA_UpdateChannels(0x1);
    // 40, not 30: both operands already held this trigger's 20 when the sum was formed.
    EXPECT_FLOAT_EQ(SlotValue(0, 0), 40.0f);
    EXPECT_EQ(SlotStatus(0, 0), MEA_STATUS_OK);
}

// A = slot 2 of channel 0 (its item 59), B = slot 0 of channel 1 (measurement code 12), both DLI
// unless a case says otherwise.
TEST_F(MeaController, CombinedUnitsRefuseMixedUnitsNestingMissingOperandsAndZeroDivisors) {
    struct Case {
        const char* name;
        std::uint32_t unit;
        std::uint32_t unit_a;
        std::uint32_t unit_b;
        std::uint8_t operand_b;
        float a;
        float b;
        std::uint8_t status_b;
        float value;
        std::uint8_t status;
    };
    constexpr std::uint8_t kB = 12;
    // Status 1 appears only for a zero divisor, of either sign. Mixed units 7 and 8, a combined
    // operand, operand 200 and a source status of 1 all give value 0 with status 3. A divisor of
    // 1e-30 is not zero and gives 3e30 with status 0.
    constexpr Case kCases[] = {
        {"sum", UNIT_CODE_A_PLUS_B, 26, 26, kB, 3.0f, 4.0f, 0, 7.0f, 0},
        {"difference", UNIT_CODE_A_MINUS_B, 26, 26, kB, 3.0f, 4.0f, 0, -1.0f, 0},
        {"quotient by zero", UNIT_CODE_A_DIVIDE_B, 26, 26, kB, 3.0f, 0.0f, 0, 0.0f, 1},
        {"quotient by minus zero", UNIT_CODE_A_DIVIDE_B, 26, 26, kB, 3.0f, -0.0f, 0, 0.0f, 1},
        {"quotient by 1e-30", UNIT_CODE_A_DIVIDE_B, 26, 26, kB, 3.0f, 1e-30f, 0, 3.0f / 1e-30f, 0},
        {"degC plus degF", UNIT_CODE_A_PLUS_B, 7, 8, kB, 3.0f, 4.0f, 0, 0.0f, 3},
        {"sum over a difference", UNIT_CODE_A_PLUS_B, UNIT_CODE_A_MINUS_B, 26, kB, 3.0f, 4.0f, 0,
         0.0f, 3},
        {"operand without a slot", UNIT_CODE_A_PLUS_B, 26, 26, 200, 3.0f, 4.0f, 0, 0.0f, 3},
        {"source out of range", UNIT_CODE_A_PLUS_B, 26, 26, kB, 3.0f, 4.0f, 1, 0.0f, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Entry(0, 2, c.unit_a);
        Entry(1, 0, c.unit_b);
        // Slot 0 of channel 0 combines operand 2 with the case's operand B.
        Entry(0, 0, c.unit, 2, c.operand_b);
        MEA_SetupChannels();
        SetSensorValue(59, c.a, 0);
        SetSensorValue(59, c.b, 1);
        // Status item 65 of channel 1 is B's source status; 1 is the out-of-range case.
        SetSensorStatus(65, c.status_b, 1);
        // Channel 0 first: its combined slot still runs after channel 1's slots.
        MEA_UpdateChannels(0x3);
        EXPECT_FLOAT_EQ(SlotValue(0, 0), c.value);
        EXPECT_EQ(SlotStatus(0, 0), c.status);
    }
}

TEST_F(MeaController, AnOperandBeyondTheChannelsInUseIsInvalidNotAnotherChannelsData) {
    Entry(0, 2, 26);
    Entry(1, 0, 26);
    Entry(0, 0, UNIT_CODE_A_PLUS_B, 2, 12);
    SetSensorValue(59, 3.0f, 1);
    MEA_SetupChannels();
    MEA_UpdateChannels(0x3);
    ASSERT_EQ(SlotStatus(0, 0), MEA_STATUS_OK);

    // A copy of the single-sensor board's topology row. Static storage keeps it alive for the rest
    // of the program, whatever the set-up call keeps of its address.
    static const BoardTopology kOneChannel = BoardTopologyTable[BOARD_TYPE_SENSOR];
    // Channel 1 now lies beyond the channels in use. Operand 12 must stop resolving even though
    // that slot last held 3.
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&kOneChannel, 0), 1);
    MEA_UpdateChannels(0x1);
    EXPECT_EQ(SlotStatus(0, 0), MEA_STATUS_INVALID);
    EXPECT_EQ(SlotValue(0, 0), 0.0f);
}

}  // namespace

namespace {

// Every selectable unit and every family with preprocessing has a creator; the spare rows none.
TEST(MeaCreatorTables, SelectableRowsHaveCreatorsAndSpareRowsNone) {
    // Rows 1 to 68 inclusive have a create function; row 0 and every row from 69 up to
    // MEA_UNIT_ROWS have none.
    for (std::size_t row = 0; row < MEA_UNIT_ROWS; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(UnitCreatorTable[row].create != nullptr, row >= 1 && row <= 68);
    }
    for (std::size_t row = 0; row < MEA_PREPROCESSING_ROWS; ++row) {
        SCOPED_TRACE(row);
        // Preprocessing rows 0 to 14 have creators; every higher row has none.
        EXPECT_EQ(PreprocessingCreatorTable[row].create != nullptr, row <= 14);
    }
    // Every row of the diagnostic table must have a creator; no spare rows are allowed there.
    for (const UnitCreatorRow& row : DiagUnitCreatorTable) {
        EXPECT_NE(row.create, nullptr);
    }
}

}  // namespace
