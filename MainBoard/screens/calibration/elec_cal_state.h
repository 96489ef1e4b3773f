// The state both electronics calibration screens share: the channel screen (SCREEN_ELEC_CAL)
// fills the channel choice and clears the record when it is built; the step screen
// (SCREEN_ELEC_CAL_STEP) keeps its page, state machine state, range and answer flags in it.
//
// The electronics calibration calibrates a digital TOC or conductivity sensor's resistance
// measurement against reference resistors in three ranges ("Resistance1" to "Resistance3"); the
// last range takes two points, the others three.
//
// Threads: application task, inside the UI step (no lock).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct ScreenWidget;

// Pages of the step screen (ElecCalContext::pageKind).
enum ElecCalPageKind : std::uint8_t {
    ELEC_CAL_PAGE_START = 0,  // range choice
    ELEC_CAL_PAGE_POINT1 = 1,
    ELEC_CAL_PAGE_POINT2 = 2,
    ELEC_CAL_PAGE_POINT3 = 3,
    ELEC_CAL_PAGE_RESULT_2POINT = 4,
    ELEC_CAL_PAGE_RESULT_3POINT = 5,
    ELEC_CAL_PAGE_FAILED = 6,
    ELEC_CAL_PAGE_SAVED = 7,
    ELEC_CAL_PAGE_SAVE_FAILED = 8,
    ELEC_CAL_PAGE_WAIT = 9,
    ELEC_CAL_PAGE_COMM_ERROR = 10,
    ELEC_CAL_PAGE_COUNT = 11,
};

// States of the step screen's state machine (ElecCalContext::state).
enum ElecCalStateId : std::uint8_t {
    ELEC_CAL_STATE_IDLE = 0,  // start page, or waiting for the start of point 1
    ELEC_CAL_STATE_POINT1 = 1,
    ELEC_CAL_STATE_POINT2 = 2,
    ELEC_CAL_STATE_POINT3 = 3,
    ELEC_CAL_STATE_RESULT = 4,  // result page: waiting for the user or the save's answer
    ELEC_CAL_STATE_COUNT = 5,
};

// Resistance ranges (ElecCalContext::range); the last one is the two-point calibration.
inline constexpr std::uint8_t ELEC_CAL_RANGE_COUNT = 3;
inline constexpr std::uint8_t ELEC_CAL_RANGE_TWO_POINT = 2;
// The range item's value while no range is being calibrated.
inline constexpr std::uint8_t ELEC_CAL_RANGE_NONE = 3;
// ElecCalContext::eventRow of an event the state machine has no row for.
inline constexpr std::uint8_t ELEC_CAL_NO_ROW = 15;

struct ElecCalContext {
    std::uint8_t channelIndex;      // index of the chosen entry in channels
    std::uint8_t channels[2];       // channel numbers of the eligible channels
    std::uint8_t channelCount;      // number of eligible channels
    std::uint8_t pageKind;          // ElecCalPageKind shown by the step screen
    std::uint8_t state;             // ElecCalStateId
    std::uint8_t eventRow;          // row of the event being handled; ELEC_CAL_NO_ROW for none
    std::uint8_t range;             // 0-2
    std::uint8_t startAnswered;     // 1 once the start of the next point was answered
    std::uint8_t startRequested;    // 1 while the screen waits for a start it posted itself
    std::uint8_t kind;              // 0 resistance, 1 temperature (channel screen's choice)
    ScreenWidget* choiceScreen;     // the channel screen
    ScreenWidget* stepScreen;       // the step screen; none until its init callback ran
    std::uint16_t channelTexts[2];  // text ids of the eligible channels' labels
};

// The one record.
extern ElecCalContext ElecCalContextRecord;

// The channel the calibration runs on: channels[channelIndex] (an index past the list reads
// entry 0, so a stale index never reads outside the record).
std::uint8_t ElecCal_ContextChannel(const ElecCalContext& context);

// Layout page of each page kind.
inline constexpr std::uint32_t PAGE_ELEC_CAL_START = 384;
inline constexpr std::uint32_t PAGE_ELEC_CAL_POINT = 377;
inline constexpr std::uint32_t PAGE_ELEC_CAL_RESULT = 366;
inline constexpr std::uint32_t PAGE_ELEC_CAL_MESSAGE = 381;
inline constexpr std::array<std::uint32_t, ELEC_CAL_PAGE_COUNT> ElecCalPageLayouts{
    PAGE_ELEC_CAL_START,   PAGE_ELEC_CAL_POINT,   PAGE_ELEC_CAL_POINT,   PAGE_ELEC_CAL_POINT,
    PAGE_ELEC_CAL_RESULT,  PAGE_ELEC_CAL_RESULT,  PAGE_ELEC_CAL_MESSAGE, PAGE_ELEC_CAL_MESSAGE,
    PAGE_ELEC_CAL_MESSAGE, PAGE_ELEC_CAL_MESSAGE, PAGE_ELEC_CAL_MESSAGE,
};

// Text ids of the range names, by range: "Resistance1", "Resistance2", "Resistance3".
inline constexpr std::array<std::uint16_t, ELEC_CAL_RANGE_COUNT> ElecCalRangeNames{1502, 1503,
                                                                                   1504};

// Test back door: the record cleared.
void ElecCal_State_Reset_i();
