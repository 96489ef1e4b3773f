// Trend buffers: the recent history of every measurement for the trend screens. Two rate buffers,
// one sampled every 15 UI ticks (241 samples = 1 hour) and one every 360 ticks (241 samples = 24
// hours), each with a ring per trend line, fed from the data dictionary on the UI tick. Also the
// per-line trend settings (period, automatic or manual scale, scale limits), the view through
// which the trend chart reads the line on screen, the chart descriptors of the two periods and the
// axis set-up of the shown line.
//
// Trend line i (0-7) is measurement entry i: slot i mod 4 of channel i div 4, the same index as
// display line i. Line 12 is the PID output; lines 8-11 are never sampled. A line restarts empty
// whenever the unit of its measurement changes.
//
// Threads: application task, inside the UI step (display lock held); no locking of its own.
#pragma once

#include <cstdint>

#include "ui_codes.h"

inline constexpr std::uint8_t TREND_LINES = 13;
inline constexpr std::uint8_t TREND_LINE_PID = 12;
inline constexpr std::uint16_t TREND_SAMPLES = 241;
inline constexpr std::uint8_t TREND_ENTRIES = 8;  // measurement entries sampled at most
inline constexpr std::uint8_t TREND_RATES = 2;
inline constexpr std::uint8_t TREND_RATE_HOUR = 0;  // a sample every 15 ticks
inline constexpr std::uint8_t TREND_RATE_DAY = 1;   // a sample every 360 ticks
// The value every sample whose status is not 0 reads back as: 2^126, above every scale.
inline constexpr float TREND_INVALID_SAMPLE = 8.50705917e37f;

// Value and status of each sample (status: 0 valid, 1 above range, 2 below range, 3 invalid).
struct TrendRing {
    float values[TREND_SAMPLES];
    std::uint8_t status[TREND_SAMPLES];
    std::uint8_t spare[3];
};
struct TrendLineHeader {
    std::uint32_t next;   // slot written next, 0-240
    std::uint32_t count;  // samples stored, 0-241
};
struct TrendRateBuffer {
    TrendLineHeader headers[TREND_LINES];
    TrendRing rings[TREND_LINES];
    std::uint32_t ticks;
    std::uint8_t units[TREND_ENTRIES];  // UnitCode of each entry when its line was last reset
};
struct TrendBuffer {
    TrendRateBuffer rates[TREND_RATES];
};
extern TrendBuffer TrendBuffers;

// The settings of one line; RAM only, zero at start, reset when the line's unit changes.
struct TrendLineSettings {
    std::uint8_t rate;    // TREND_RATE_*
    std::uint8_t manual;  // 0 automatic scale, 1 the limits below
    std::uint8_t spare[2];
    float maximum;
    float minimum;
};
extern TrendLineSettings TrendLineSettingsTable[TREND_LINES];

// The settings of the line being shown or set up.
struct TrendCurrent {
    std::uint8_t rate;
    std::uint8_t manual;
    float maximum;
    float minimum;
    float resolution;   // the prefix's factor: a stored value / resolution is the shown one
    std::uint8_t code;  // UnitCode of the line, 148 / 149 for the PID outputs, 156
};
extern TrendCurrent TrendCurrentSettings;

// The trend screens' state: the current trend line (0-12; 13 and above keeps the selected one).
extern std::uint8_t TrendCurrentLine;

// A copy of the header of the ring being shown, advanced in step with the ring while a trend
// screen is open.
struct TrendViewState {
    std::uint8_t line;
    std::uint8_t rate;
    std::uint32_t next;
    std::uint32_t count;
};
extern TrendViewState TrendView;

// The chart layout of one period (index: rate); the scale fields are rewritten by
// UI_Trend_AxisSetup, the shown count by TREND_SelectView.
inline constexpr std::uint8_t TREND_UNIT_TEXT_UNITS = 24;
struct TrendChartDescriptor {
    float (*sample)(std::uint32_t index);
    std::uint32_t shown;
    std::uint32_t capacity;
    std::uint32_t left;
    std::uint32_t bottom;
    std::uint32_t time_divisions;
    std::uint32_t value_divisions;
    std::uint32_t width;
    std::uint32_t height;
    const char16_t* time_unit;
    char16_t value_unit[TREND_UNIT_TEXT_UNITS];
    float span;  // in time units
    float maximum;
    float minimum;
    float resolution;
    float interval;  // one sample in time units
};
extern TrendChartDescriptor TrendChartDescriptors[TREND_RATES];

// Empties every line of both buffers, clears the tick counters and remembers each entry's
// current UnitCode; the line settings, the view and the descriptors take their start values.
// UI_Main_Initialize.
void TREND_Reset();
// One UI tick (EVT_TICK, once a second): for the hour and then the day buffer the unit check, the
// tick count and, on the period's last tick, TREND_SampleAll; after a sample of the viewed rate
// while a trend screen is on top, the view follows and the chart gets EVT_TREND_SAMPLE.
void TREND_Tick();
// One sample of every line into the rate's buffer: line 12 the PID output, lines 0 to the
// measurement count - 1 from the data dictionary.
void TREND_SampleAll(std::uint8_t rate);
// Writes a sample at the line's write slot. 1 stored; 0 for a line of 13 or more or a rate of 2
// or more.
std::uint8_t TREND_AddSample(std::uint8_t line, std::uint8_t rate, float value,
                             std::uint8_t status);
// Points the view at the ring of TrendCurrentLine (13 or more keeps the line selected before) and
// TrendCurrentSettings' rate; the rate's descriptor shows min(241, stored) samples.
void TREND_SelectView();
// The chart's sample callback: index of the shown samples (newest last).
float TREND_GetSample(std::uint32_t index);
// Sample index of the view, 0 the oldest; TREND_INVALID_SAMPLE for a sample whose status is not 0.
float TREND_GetSampleAt(std::uint32_t index);

// The code of a trend: the UnitCode of the display line's measurement entry (148 / 149 for the
// PID outputs), 156 when the field's unit byte is 156. Then the current line (the display line;
// line 12 for both PID outputs: the sign of its samples shows the output that acts, and output 2
// has no ring of its own), TrendCurrentSettings from the line's settings and the axis
// set-up. display_line: the line the value field shows; field_unit: the field's unit byte.
void UI_Trend_LoadLineSettings(std::uint8_t display_line, std::uint8_t field_unit);
// The scale, prefix, resolution factor and value unit text of the current rate's descriptor from
// TrendCurrentSettings.
void UI_Trend_AxisSetup();
// The smallest allowed distance between the two scale limits of a unit shown in prefix.
float UI_Trend_ScaleStep(std::uint8_t code, std::uint8_t prefix, float value);
// The resolution factor of a unit shown in prefix (the prefix factor, times 1000 for the gram
// per litre units, times 1e9 for amperes of oxygen).
float UI_Trend_Resolution(std::uint8_t code, std::uint8_t prefix);
// Whether code is shown without a prefix on the trend screens (percent, PID outputs, rinse,
// channel difference, polarisation).
bool UI_Trend_WithoutPrefix(std::uint8_t code);
