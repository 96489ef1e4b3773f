/*
 * Constant ten-step sequences and Next/Back key tables of the sensor calibration procedure, with
 * the lookups over them. CAL_Proc_Sequence picks a sequence from the unit, the method and the
 * sensor's group. CAL_Page_ShowStep turns one step into a page through a row table indexed by the
 * CalProcRow minus one, and records the step in CalStepIndex. The key lookups index flat
 * method-by-step tables; separate one-row ORP tables are used only with method 0.
 */
#include "cal_proc_sequence.h"

#include "app_queue.h"
#include "cal_state.h"
#include "sensor_type.h"
#include "ui_codes.h"

namespace {

constexpr CalProcRow PR = CAL_PROC_ROW_PROMPT;
constexpr CalProcRow ME = CAL_PROC_ROW_MEASURE;
constexpr CalProcRow RE = CAL_PROC_ROW_RESULT;
constexpr CalProcRow SA = CAL_PROC_ROW_SAVE;
constexpr CalProcRow NO = CAL_PROC_ROW_NONE;

// first: the prompt of point 1; second: the prompt of point 2; limit: with the out-of-limit
// prompt on step 6.
constexpr CalProcStepSequence OnePoint(std::uint32_t first, bool limit) {
    // One point uses steps 0-3: a prompt, the measure of point key 6, the result and the save.
    // Steps 4, 5, 7 and 8 stay empty. Step 6 holds the out-of-limit prompt only when limit is set,
    // and step 9 is always the RESULT failure page.
    return {{PR, ME, RE, SA, NO, NO, limit ? PR : NO, NO, NO, RE},
            {first, 6, 0, CAL_TEXT_SAVED, 0, 0, limit ? CAL_TEXT_OUT_OF_LIMIT : 0, 0, 0, 0}};
}
constexpr CalProcStepSequence TwoPoint(std::uint32_t first, std::uint32_t second, bool limit) {
    // Prompt and measure alternate for points 6 and 7, which pushes the result and the save to
    // steps 4 and 5.
    return {{PR, ME, PR, ME, RE, SA, limit ? PR : NO, NO, NO, RE},
            {first, 6, second, 7, 0, CAL_TEXT_SAVED, limit ? CAL_TEXT_OUT_OF_LIMIT : 0, 0, 0, 0}};
}
constexpr CalProcStepSequence Background(bool limit) {
    // There is no prompt, so measuring starts at step 0, and the save message is the background
    // variant.
    return {{ME, RE, SA, NO, NO, NO, limit ? PR : NO, NO, NO, RE},
            {6, 0, CAL_TEXT_SAVED_BACKGROUND, 0, 0, 0, limit ? CAL_TEXT_OUT_OF_LIMIT : 0, 0, 0, 0}};
}

// The enum values index the first dimension of Sequences, so their order must match its rows.
// GROUPS sizes the array.
enum Group : std::uint8_t { PH, AMP_O2, OPT_O2, OZONE, CO2_HI, OTHER, GROUPS };

// Per group: 1-Point, 2-Point, Process.
constexpr CalProcStepSequence Sequences[GROUPS][3] = {
    {OnePoint(247, false), TwoPoint(247, 248, false), Background(false)},
    {OnePoint(256, false), TwoPoint(256, 257, false), Background(false)},
    {OnePoint(256, true), TwoPoint(256, 257, true), Background(true)},
    {OnePoint(272, false), TwoPoint(272, 257, false), Background(false)},
    {OnePoint(325, true), TwoPoint(325, 257, true), Background(true)},
    {OnePoint(258, false), TwoPoint(258, 259, false), Background(false)},
};
// ORP has only a measure, a result and a save. It has no out-of-limit prompt, even on sensors
// whose group has one.
constexpr CalProcStepSequence OrpSequence = {{ME, RE, SA, NO, NO, NO, NO, NO, NO, RE},
                                             {6, 0, CAL_TEXT_SAVED, 0, 0, 0, 0, 0, 0, 0}};
// This array is indexed directly by method, so only methods 0 and 1 are valid; CAL_Proc_Sequence
// checks that before using it.
constexpr CalProcStepSequence TemperatureSequences[2] = {OnePoint(258, false),
                                                         TwoPoint(258, 259, false)};

// Types not listed fall into OTHER, so any sensor type still gets the generic sequences rather
// than none.
Group GroupOf(std::uint8_t sensor_type) {
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
        case SENSOR_TYPE_CO2:
            return PH;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            return AMP_O2;
        case SENSOR_TYPE_O2_OPT:
            return OPT_O2;
        case SENSOR_TYPE_O3:
            return OZONE;
        case SENSOR_TYPE_CO2_HI:
            return CO2_HI;
        default:
            return OTHER;
    }
}

constexpr CalKeyAction NoAction{0, 0};
constexpr CalKeyAction Start{0, CAL_CMD_START};
// The start command plus one is what CAL_Proc_TimeLimit recognises as the start of point 2.
constexpr CalKeyAction StartPoint2{0, CAL_CMD_START + 1};
constexpr CalKeyAction DoCal{0, CAL_CMD_DOCAL};
constexpr CalKeyAction RecordPoint{0, CAL_CMD_RECORDPOINT};
constexpr CalKeyAction Computed{EVT_CAL_COMPUTED, 0};
constexpr CalKeyAction WizardBack{EVT_WIZARD_BACK, 0};

// NextTable covers steps 0-6 and BackTable steps 0-4, so steps 7-9 never have key pairs.
constexpr std::int32_t kNextSteps = 7;
constexpr std::int32_t kBackSteps = 5;
constexpr std::uint8_t kTableMethods = 3;

// Per method 0-2, steps 0-6; nullptr: the step has no pair.
constexpr const CalKeyAction* NextTable[kTableMethods * kNextSteps] = {
    &Start, &DoCal,       &NoAction,    &NoAction, &NoAction, nullptr, &Computed,  // 1-Point
    &Start, &RecordPoint, &StartPoint2, &DoCal,    &NoAction, nullptr, &Computed,  // 2-Point
    &DoCal, &DoCal,       &NoAction,    &NoAction, &NoAction, nullptr, &Computed,  // Process
};
// ORP Next pairs exist only for steps 0-2; every later entry is null.
constexpr const CalKeyAction* NextTableOrp[kNextSteps] = {&DoCal,  &DoCal,  &NoAction, nullptr,
                                                          nullptr, nullptr, nullptr};

constexpr const CalKeyAction* BackTable[kTableMethods * kBackSteps] = {
    &WizardBack, &WizardBack, &Start,       &StartPoint2, &StartPoint2,  // 1-Point
    &WizardBack, &WizardBack, &Start,       &WizardBack,  &StartPoint2,  // 2-Point
    &WizardBack, &WizardBack, &StartPoint2, &StartPoint2, &StartPoint2,  // Process
};
constexpr const CalKeyAction* BackTableOrp[kBackSteps] = {&WizardBack, &Start, &StartPoint2,
                                                          nullptr, nullptr};

const CalKeyAction* Lookup(const CalKeyAction* const* table, const CalKeyAction* const* orp_table,
                           std::int32_t steps, std::uint8_t method, std::int32_t step, bool orp) {
    // The ORP tables have a single row. Method 0 maps to row 0, and any other method gets no pair.
    if (orp) {
        return method == CAL_METHOD_ONE_POINT ? CAL_KeyPairAt(orp_table, 1, steps, 0, step)
                                              : nullptr;
    }
    return CAL_KeyPairAt(table, kTableMethods, steps, method, step);
}

}  // namespace

const CalKeyAction* CAL_KeyPairAt(const CalKeyAction* const* table, std::size_t methods,
                                  std::size_t steps, std::uint8_t method, std::int32_t step) {
    // step is tested as signed before the cast, so a negative step cannot wrap into a huge index.
    // Example: method 1, step 2 with 7 steps reads entry 1*7+2 = 9, which is StartPoint2.
    if (table == nullptr || step < 0 || static_cast<std::size_t>(step) >= steps ||
        method >= methods) {
        return nullptr;
    }
    return table[method * steps + static_cast<std::size_t>(step)];
}

std::uint32_t CAL_Page_ShowStep(ScreenWidget* screen, const CalPageRow* table,
                                const CalProcStepSequence& sequence, std::int32_t step) {
    // Bounds are checked before rows is read, so an out-of-range step or an empty step leaves
    // CalStepIndex as it was.
    if (screen == nullptr || table == nullptr || step < 0 ||
        step >= static_cast<std::int32_t>(CAL_PROC_STEPS)) {
        return 0;
    }
    const CalProcRow row = sequence.rows[step];
    if (row == CAL_PROC_ROW_NONE) {
        return 0;
    }
    // CalStepIndex is set before the page is built, so it already holds the new step while the
    // row's build and fill run.
    CalStepIndex = step;
    // PROMPT starts at 1, so row - 1 indexes the table. The table therefore needs at least four
    // rows, for PROMPT through SAVE.
    CAL_Page_Show(screen, table[row - 1], sequence.arguments[step]);
    return 1;
}

bool CAL_Proc_IsOrp(std::uint8_t method, std::uint8_t unit) {
    return method == CAL_METHOD_ONE_POINT && (unit == 2 || unit == 29);
}

const CalProcStepSequence* CAL_Proc_Sequence(std::uint8_t sensor_type, std::uint8_t method,
                                             std::uint8_t unit, bool digital) {
    // The temperature rule comes first: a non-digital channel with unit 3 or 4 ignores the sensor
    // type completely.
    if (!digital && (unit == 3 || unit == 4)) {
        return method <= CAL_METHOD_TWO_POINT ? &TemperatureSequences[method] : nullptr;
    }
    if (CAL_Proc_IsOrp(method, unit)) {
        return &OrpSequence;
    }
    const Group group = GroupOf(sensor_type);
    // In-Situ reuses the Process column, but only for ozone and CO2 hi.
    if (method == CAL_METHOD_IN_SITU) {
        return group == OZONE || group == CO2_HI ? &Sequences[group][CAL_METHOD_PROCESS] : nullptr;
    }
    // Method 8 is handled above; methods 3-7 and anything above 8 get no sequence.
    return method < kTableMethods ? &Sequences[group][method] : nullptr;
}

const CalKeyAction* CAL_Proc_NextPair(std::uint8_t method, std::int32_t step, bool orp) {
    return Lookup(NextTable, NextTableOrp, kNextSteps, method, step, orp);
}

const CalKeyAction* CAL_Proc_BackPair(std::uint8_t method, std::int32_t step, bool orp) {
    return Lookup(BackTable, BackTableOrp, kBackSteps, method, step, orp);
}

const CalKeyAction* CAL_Proc_OutOfLimitPair() {
    return &Computed;
}

std::uint16_t CAL_Proc_TimeLimit(std::uint8_t sensor_type, std::uint32_t command) {
    if (sensor_type == SENSOR_TYPE_O2_OPT) {
        // Example: optical oxygen gives 600 with CAL_CMD_START, 3600 with StartPoint2's command
        // and 0 with DoCal.
        return command == CAL_CMD_START ? 600 : command == CAL_CMD_START + 1 ? 3600 : 0;
    }
    if (sensor_type == SENSOR_TYPE_CO2_HI && command == CAL_CMD_START) {
        return 300;
    }
    return 0;
}
