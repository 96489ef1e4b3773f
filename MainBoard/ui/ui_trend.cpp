/*
 * Keeps the sample history of the measurement entries and the PID output at two sample rates, and
 * prepares the chart that shows one line of it. TREND_Tick checks each entry's unit on every call
 * and, every 15 or 360 calls, samples all lines into per-line rings; it then advances the view
 * when a trend screen is on top. TREND_SelectView fixes the shown line and rate, and the chart
 * reads samples through TREND_GetSample. UI_Trend_LoadLineSettings and UI_Trend_AxisSetup turn a
 * line's stored settings into the descriptor's range, resolution and unit text.
 */
#include "ui_trend.h"

#include <algorithm>
#include <cmath>

#include "app_data.h"
#include "app_pid.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_widget.h"
#include "ui_display_line.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_text_helpers.h"

TrendBuffer TrendBuffers{};
TrendLineSettings TrendLineSettingsTable[TREND_LINES]{};
TrendCurrent TrendCurrentSettings{};
std::uint8_t TrendCurrentLine = 0;
TrendViewState TrendView{};

namespace {

// A sample is taken when ticks reaches this value minus one, then ticks restarts at 0, giving one
// sample per 15 or 360 calls.
constexpr std::uint32_t kTicksPerSample[TREND_RATES] = {15, 360};
constexpr std::uint32_t kTrendChartId = 12424;
constexpr std::uint8_t kCodePercent = 144;
constexpr std::uint8_t kCodePid1 = static_cast<std::uint8_t>(UNIT_CODE_PID_OUTPUT_1);
constexpr std::uint8_t kCodePid2 = static_cast<std::uint8_t>(UNIT_CODE_PID_OUTPUT_2);
constexpr std::uint8_t kCodeDifference = 156;

constexpr TrendChartDescriptor kStartDescriptors[TREND_RATES] = {
    {TREND_GetSample,
     0,
     TREND_SAMPLES,
     40,
     190,
     6,
     4,
     240,
     118,
     u"mins",
     {},
     60.0f,
     20.0f,
     0.002f,
     1.0f,
     0.25f},
    {TREND_GetSample,
     0,
     TREND_SAMPLES,
     40,
     190,
     6,
     4,
     240,
     118,
     u"hrs",
     {},
     24.0f,
     20.0f,
     0.002f,
     1.0f,
     0.1f},
};

}  // namespace

TrendChartDescriptor TrendChartDescriptors[TREND_RATES] = {kStartDescriptors[0],
                                                           kStartDescriptors[1]};

namespace {

std::uint8_t EntryCount() {
    // The cap keeps every buffer indexed by entry within range.
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().MeasurementCount, TREND_ENTRIES);
}

std::uint8_t EntryUnit(std::uint8_t entry) {
    // Entries are numbered four per channel: entry 9 is channel 2, slot 1.
    const MeasurementEntry* m = APP_SETTINGS_GetActiveMeasurement(entry / 4, entry % 4);
    return m != nullptr ? static_cast<std::uint8_t>(m->unit_code) : 0;
}

// The unit of display line n as its screens show it (the PID output when the line shows it).
std::uint32_t DisplayUnit(std::uint8_t n) {
    const DisplayLine* line = UI_DisplayLine_Get(n);
    return line != nullptr && line->entry != nullptr ? line->entry->unit_code : 0;
}

void EmptyLine(TrendRateBuffer& buffer, std::uint8_t line) {
    buffer.headers[line] = {0, 0};
}

void ResetLineSettings(std::uint8_t line) {
    const std::uint32_t unit = DisplayUnit(line);
    const bool pid = unit == UNIT_CODE_PID_OUTPUT_1 || unit == UNIT_CODE_PID_OUTPUT_2;
    // A PID output line gets the limits 100 and 0; any other line gets its unit's entry range.
    // Every line starts at TREND_RATE_HOUR.
    TrendLineSettingsTable[line] = {TREND_RATE_HOUR,
                                    0,
                                    {0, 0},
                                    pid ? 100.0f : UNIT_ENTRY_UPPER(unit),
                                    pid ? 0.0f : UNIT_ENTRY_LOWER(unit)};
}

void CheckUnits(std::uint8_t rate) {
    TrendRateBuffer& buffer = TrendBuffers.rates[rate];
    const std::uint8_t count = EntryCount();
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t unit = EntryUnit(i);
        // A changed unit sets the line's count and next to 0, so the chart shows none of the old
        // samples, and resets the line's settings.
        if (unit != buffer.units[i]) {
            buffer.units[i] = unit;
            EmptyLine(buffer, i);
            ResetLineSettings(i);
        }
    }
}

// The PID output's sample: valid with a display line, a source and something to drive.
void SamplePid(std::uint8_t rate) {
    const PidSettings& s = *APP_PID_GetSettings();
    const auto relay = [](std::uint8_t r) { return r >= 1 && r <= 4; };
    bool first = true;
    bool second = true;
    bool drives = true;
    // For output types 0 and 1 a side is present when its relay number is 1 to 4; for type 2, when
    // its analog output is nonzero. Any other type leaves both sides present.
    if (s.output_type == 0 || s.output_type == 1) {
        first = relay(s.relay[0]);
        second = relay(s.relay[1]);
        drives = first || second;
    } else if (s.output_type == 2) {
        first = s.analog_output[0] != 0;
        second = s.analog_output[1] != 0;
        drives = first || second;
    }
    if (s.display_line == 0 || s.source == 0xFF || !drives) {
        TREND_AddSample(TREND_LINE_PID, rate, 0.0f, MEA_STATUS_INVALID);
        return;
    }
    bool negative = false;
    // With both sides present, the sign follows the record's output side (2 is negative). With one
    // side, the value is negative only on the second side: output 0.3 there gives -30.
    if (s.output_type <= 2) {
        if (first && second) {
            const PidRecord* record = APP_PID_GetRecord();
            negative = record != nullptr && record->output_side == 2;
        } else {
            negative = second;
        }
    }
    const float value = 100.0f * APP_PID_GetOutputValue(0);
    TREND_AddSample(TREND_LINE_PID, rate, negative ? -value : value, MEA_STATUS_OK);
}

void SampleEntry(std::uint8_t rate, std::uint8_t entry) {
    const auto channel = static_cast<std::uint8_t>(entry / 4);
    const std::uint32_t slot = entry % 4u;
    std::uint8_t status = MEA_STATUS_INVALID;
    APP_DATA_Get(MEA_ITEM_STATUS | slot, channel, &status, sizeof status);
    float value = 0.0f;
    // A status above MEA_STATUS_INVALID counts as invalid. The value is read only for an OK
    // status, so every other sample stores 0. NaN becomes invalid and infinity over range.
    if (status > MEA_STATUS_INVALID) {
        status = MEA_STATUS_INVALID;
    } else if (status == MEA_STATUS_OK) {
        APP_DATA_Get(MEA_ITEM_VALUE | slot, channel, &value, sizeof value);
        if (std::isnan(value)) {
            status = MEA_STATUS_INVALID;
        } else if (std::isinf(value)) {
            status = MEA_STATUS_OVER_RANGE;
        }
    }
    TREND_AddSample(entry, rate, value, status);
}

bool TrendScreenOnTop() {
    if (UiTopScreen == nullptr) {
        return false;
    }
    const std::uint32_t id = UiTopScreen->header.id;
    return id == SCREEN_TREND || id == SCREEN_TREND_VIEW;
}

void FollowView(std::uint8_t rate) {
    if (rate != TrendView.rate || !TrendScreenOnTop()) {
        return;
    }
    // The view's copy of count and next advances the same way TREND_AddSample advances a header.
    // The chart then gets EVT_TREND_SAMPLE to redraw.
    if (TrendView.count < TREND_SAMPLES) {
        ++TrendView.count;
    }
    TrendView.next = TrendView.next + 1 >= TREND_SAMPLES ? 0 : TrendView.next + 1;
    WidgetHeader* chart = UI_Widget_FindById(&UiTopScreen->header, kTrendChartId);
    if (chart != nullptr && chart->handler != nullptr) {
        const AppEvent event{EVT_TREND_SAMPLE, kTrendChartId, 0, 0};
        chart->handler(chart, &event);
    }
}

}  // namespace

void TREND_Reset() {
    TrendBuffers = {};
    for (TrendRateBuffer& buffer : TrendBuffers.rates) {
        for (std::uint8_t i = 0; i < TREND_ENTRIES; ++i) {
            // Units are read for all TREND_ENTRIES here, so the first CheckUnits resets no line
            // whose unit is unchanged.
            buffer.units[i] = EntryUnit(i);
        }
    }
    std::fill(std::begin(TrendLineSettingsTable), std::end(TrendLineSettingsTable),
              TrendLineSettings{});
    TrendCurrentSettings = {};
    TrendCurrentLine = 0;
    TrendView = {};
    std::copy(std::begin(kStartDescriptors), std::end(kStartDescriptors), TrendChartDescriptors);
}

void TREND_Tick() {
    for (std::uint8_t rate = 0; rate < TREND_RATES; ++rate) {
        CheckUnits(rate);
        TrendRateBuffer& buffer = TrendBuffers.rates[rate];
        if (buffer.ticks >= kTicksPerSample[rate] - 1) {
            buffer.ticks = 0;
            TREND_SampleAll(rate);
            FollowView(rate);
        } else {
            ++buffer.ticks;
        }
    }
}

void TREND_SampleAll(std::uint8_t rate) {
    SamplePid(rate);
    const std::uint8_t count = EntryCount();
    for (std::uint8_t i = 0; i < count; ++i) {
        SampleEntry(rate, i);
    }
}

std::uint8_t TREND_AddSample(std::uint8_t line, std::uint8_t rate, float value,
                             std::uint8_t status) {
    // Out-of-range input returns 0. Otherwise count saturates at TREND_SAMPLES and next wraps to
    // 0, so each new sample overwrites the oldest one.
    if (line >= TREND_LINES || rate >= TREND_RATES) {
        return 0;
    }
    TrendRateBuffer& buffer = TrendBuffers.rates[rate];
    TrendLineHeader& header = buffer.headers[line];
    TrendRing& ring = buffer.rings[line];
    ring.values[header.next] = value;
    ring.status[header.next] = status;
    if (header.count < TREND_SAMPLES) {
        ++header.count;
    }
    header.next = header.next + 1 >= TREND_SAMPLES ? 0 : header.next + 1;
    return 1;
}

void TREND_SelectView() {
    if (TrendCurrentLine < TREND_LINES) {
        TrendView.line = TrendCurrentLine;
    }
    // An out-of-range rate falls back to 0, and an out-of-range current line keeps the previous
    // view line. shown never exceeds the descriptor's capacity.
    TrendView.rate = TrendCurrentSettings.rate < TREND_RATES ? TrendCurrentSettings.rate : 0;
    const TrendLineHeader& header = TrendBuffers.rates[TrendView.rate].headers[TrendView.line];
    TrendView.next = header.next;
    TrendView.count = header.count;
    TrendChartDescriptor& d = TrendChartDescriptors[TrendView.rate];
    d.shown = std::min(d.capacity, TrendView.count);
}

float TREND_GetSample(std::uint32_t index) {
    const std::uint32_t capacity = TrendChartDescriptors[TrendView.rate].capacity;
    // When more samples are held than the chart shows, index 0 moves to the oldest shown sample:
    // with capacity 100 and count 150, index 0 reads stored index 50.
    if (TrendView.count > capacity) {
        index += TrendView.count - capacity;
    }
    return TREND_GetSampleAt(index);
}

float TREND_GetSampleAt(std::uint32_t index) {
    const TrendRing& ring = TrendBuffers.rates[TrendView.rate].rings[TrendView.line];
    std::uint32_t slot = index;
    // Until the ring has wrapped, the index is the slot itself; after that, slots count from next,
    // the oldest sample. Any nonzero status reads as TREND_INVALID_SAMPLE.
    if (TrendView.count >= TREND_SAMPLES) {
        slot = (TrendView.next + index) % TREND_SAMPLES;
    }
    if (slot >= TREND_SAMPLES) {
        return TREND_INVALID_SAMPLE;  // past the ring: nothing stored there
    }
    return ring.status[slot] != 0 ? TREND_INVALID_SAMPLE : ring.values[slot];
}

// ---- Line settings and axes ---------------------------------------------------------------------

bool UI_Trend_WithoutPrefix(std::uint8_t code) {
    switch (code) {
        case kCodePercent:
        case kCodePid1:
        case kCodePid2:
        case 155:
        case kCodeDifference:
        case 161:
        case 162:
            return true;
        default:
            return false;
    }
}

float UI_Trend_Resolution(std::uint8_t code, std::uint8_t prefix) {
    float f =
        prefix < UNIT_PREFIX_COUNT ? static_cast<float>(PrefixFactorTable[prefix].factor) : 1.0f;
    // These five codes multiply the prefix factor by 1000 and code 32 by 1e9. A prefix out of
    // range counts as factor 1.
    if (code == 33 || code == 54 || code == 63 || code == 68 || code == 69) {
        f *= 1000.0f;
    } else if (code == 32) {
        f *= 1.0e9f;
    }
    return f;
}

void UI_Trend_LoadLineSettings(std::uint8_t display_line, std::uint8_t field_unit) {
    std::uint8_t code = static_cast<std::uint8_t>(DisplayUnit(display_line));
    // The difference unit given by the field replaces the line's unit. Both PID codes share
    // TREND_LINE_PID. An out-of-range line keeps the previous settings and only changes the code.
    if (field_unit == kCodeDifference) {
        code = kCodeDifference;
    }
    TrendCurrentLine = code == kCodePid1 || code == kCodePid2 ? TREND_LINE_PID : display_line;
    TrendCurrentSettings.code = code;
    if (TrendCurrentLine < TREND_LINES) {
        const TrendLineSettings& s = TrendLineSettingsTable[TrendCurrentLine];
        TrendCurrentSettings.rate = s.rate;
        TrendCurrentSettings.manual = s.manual;
        TrendCurrentSettings.maximum = s.maximum;
        TrendCurrentSettings.minimum = s.minimum;
    }
    UI_Trend_AxisSetup();
}

void UI_Trend_AxisSetup() {
    const std::uint8_t rate =
        TrendCurrentSettings.rate < TREND_RATES ? TrendCurrentSettings.rate : 0;
    TrendChartDescriptor& d = TrendChartDescriptors[rate];
    const std::uint8_t code = TrendCurrentSettings.code;
    // Manual limits take precedence. After them come 0 to 100 for percent and PID, ±9999 for the
    // difference, and otherwise the unit's entry range. The prefix is auto-ranged from the
    // maximum.
    if (TrendCurrentSettings.manual != 0) {
        d.maximum = TrendCurrentSettings.maximum;
        d.minimum = TrendCurrentSettings.minimum;
    } else if (code == kCodePercent || code == kCodePid1 || code == kCodePid2) {
        d.maximum = 100.0f;
        d.minimum = 0.0f;
    } else if (code == kCodeDifference) {
        d.maximum = 9999.0f;
        d.minimum = -9999.0f;
    } else {
        d.maximum = UNIT_ENTRY_UPPER(code);
        d.minimum = UNIT_ENTRY_LOWER(code);
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    if (!UI_Trend_WithoutPrefix(code)) {
        float shown = 0.0f;
        FMT_AutoRangeUnit(code, &shown, d.maximum, &prefix);
    }
    d.resolution = UI_Trend_Resolution(code, prefix);
    TrendCurrentSettings.resolution = d.resolution;
    GUI_BuildTextPath(d.value_unit, TREND_UNIT_TEXT_UNITS,
                      {UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix),
                       UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, code)});
}

float UI_Trend_ScaleStep(std::uint8_t code, std::uint8_t prefix, float value) {
    const float f = UI_Trend_Resolution(code, prefix);
    // q is the magnitude in resolution units, and d grows tenfold for each tenfold of q above 10,
    // at most three times. Example: f 1, value 500 gives q 5, d 0.01 and a step of 0.005.
    float q = std::fabs(value) / f;
    float d = 0.0001f;
    for (int k = 0; k < 3 && q > 10.0f; ++k) {
        q /= 10.0f;
        d *= 10.0f;
    }
    return f * d * 0.5f;
}
