// What the result page of a sensor calibration shows: the layout of the sensor type's group and
// its cells (row labels, values with their decimals and range, units), from the engine's results.
// The page code (ui_screen_cal_procedure.cpp) reads the items, asks for the page and writes the
// cells into the layout's elements.
//
// Threads: pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The engine's results as the page reads them (calibration-context f32 items).
struct CalResultInputs {
    std::uint8_t sensor_type;
    std::uint8_t unit;   // calibration unit code (context byte 6)
    bool digital;        // the channel is a digital sensor channel
    float first;         // item 0 (usually the slope); CO2 hi: the sensor's item 0x1E
    float second;        // item 2 (usually the offset); CO2 hi: the sensor's item 0x1F
    float orp_offset;    // item 9
    float ph_offset_mv;  // item 0x10
    float ph_slope_mv;   // item 0x11
    float temp_slope;    // item 0x14
    float temp_offset;   // item 0x15
};

// One element of the page: a fixed text (label or unit name; TEXT_ID_EMPTY hides it), or a value
// (text_id 0) shown with decimals and the range ±range.
struct CalResultCell {
    std::uint32_t element;
    std::uint16_t text_id;
    float value;
    std::uint8_t decimals;
    float range;
};

inline constexpr std::size_t CAL_RESULT_CELLS = 11;

struct CalResultPage {
    std::uint32_t layout;        // 0: the group shows no results
    std::uint32_t save_element;  // the "Save" element the analog channels hide; 0 none
    std::uint8_t save_keys;      // CalResultSaveKeys
    std::size_t count;
    CalResultCell cells[CAL_RESULT_CELLS];
};

enum CalResultSaveKeys : std::uint8_t {
    CAL_RESULT_SAVE_NONE = 0,
    CAL_RESULT_SAVE_ADJUST_CALIBRATE = 1,  // digital: Adjust and Calibrate
    CAL_RESULT_SAVE_CAL_ADJUST = 2,        // SaveCal storing as Adjust (analog pH class etc.)
    CAL_RESULT_SAVE_CAL_CALIBRATE = 3,     // SaveCal storing as Calibrate (layout 366)
};

// The page of the inputs (unit names from option list 2).
CalResultPage CalResultPageFor(const CalResultInputs& in);

// x rounded to one decimal as its text with one decimal reads back (ties to even on the exact
// binary value): 1233.46 gives 1233.5.
float CalRoundToOneDecimal(float x);
