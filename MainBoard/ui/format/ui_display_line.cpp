/*
 * Holds the display line records. Each record is built with start values during static
 * initialization, set back to them by UI_DisplayLine_Initialize, and reached through
 * UI_DisplayLine_Get only below the topology's measurement count. ReadLineForLog is installed as
 * the logger's read_line hook. It ranges a line through FMT_AutoRangeLine and copies the record
 * and the ranging result into the logger's reading.
 */
#include "ui_display_line.h"

#include "app_log_hooks.h"
#include "app_topology.h"
#include "fmt_number.h"

namespace {

// Arbitrary numbers shown until the first refresh.
constexpr float kDemonstrationValues[UI_DISPLAY_LINE_MAX] = {-98.76f, 98.0f,   99.0f, 90.5f,
                                                             508.76f, 888.76f, 98.0f, 23.5f};
// The initializers of kDemonstrationValues and DisplayLineTable each name exactly eight lines, so
// a different line count needs both changed.
static_assert(UI_DISPLAY_LINE_MAX == 8);

DisplayLine StartValue(std::uint8_t n);
std::uint8_t ReadLineForLog(std::uint8_t code, LogLineReading* reading);

}  // namespace

// Valid from the program's start, as constant data would be: the entries' addresses are fixed.
DisplayLine DisplayLineTable[UI_DISPLAY_LINE_MAX] = {StartValue(0), StartValue(1), StartValue(2),
                                                     StartValue(3), StartValue(4), StartValue(5),
                                                     StartValue(6), StartValue(7)};

// Resets every record, including those beyond UI_DisplayLine_Count(), and fetches each slot's
// active entry again.
void UI_DisplayLine_Initialize() {
    for (std::uint8_t n = 0; n < UI_DISPLAY_LINE_MAX; ++n) {
        DisplayLineTable[n] = StartValue(n);
    }
}

std::uint8_t UI_DisplayLine_Count() {
    // Takes the measurement count of the topology and caps it, so no index reaches past the table.
    const std::uint8_t count = APP_CHANNEL_GetCounts().MeasurementCount;
    return count < UI_DISPLAY_LINE_MAX ? count : UI_DISPLAY_LINE_MAX;
}

// Lines below UI_DISPLAY_LINE_MAX but beyond the count in use also give null.
DisplayLine* UI_DisplayLine_Get(std::uint32_t n) {
    return n < UI_DisplayLine_Count() ? &DisplayLineTable[n] : nullptr;
}

void UI_DisplayLine_RegisterServices() {
    LogDisplayLineHooks hooks = APP_LOG_GetDisplayLineHooks();
    hooks.read_line = ReadLineForLog;
    APP_LOG_SetDisplayLineHooks(&hooks);
}

namespace {

// With APP_SETTINGS_SLOTS at 4, n = 5 gives channel 1, slot 1 and the name Ch2_M2. Name bytes 6
// and 7 stay zero from the value initialization.
DisplayLine StartValue(std::uint8_t n) {
    const std::uint8_t channel = n / APP_SETTINGS_SLOTS;
    const std::uint8_t slot = n % APP_SETTINGS_SLOTS;
    DisplayLine line{};
    line.line = n;
    line.name[0] = 'C';
    line.name[1] = 'h';
    line.name[2] = static_cast<char>('1' + channel);
    line.name[3] = '_';
    line.name[4] = 'M';
    line.name[5] = static_cast<char>('1' + slot);
    line.entry = APP_SETTINGS_GetActiveMeasurement(channel, slot);
    // The line stays invalid until a refresh sets its real status.
    line.status = FMT_STATUS_INVALID;
    line.value = kDemonstrationValues[n];
    line.display_value = kDemonstrationValues[n];
    return line;
}

// code is the line number. Returns 1 with the reading filled, or 0 for a line not in use or a null
// reading. The ranging here rewrites the line's display value and may set its status.
std::uint8_t ReadLineForLog(std::uint8_t code, LogLineReading* reading) {
    DisplayLine* line = UI_DisplayLine_Get(code);
    if (line == nullptr || reading == nullptr) {
        return 0;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    const std::uint8_t decimals = FMT_AutoRangeLine(line, &prefix);
    *reading = LogLineReading{
        .value = line->value,
        .display_value = line->display_value,
        .unit_code = line->entry != nullptr ? line->entry->unit_code : UNIT_CODE_NONE,
        .decimals = decimals,
        .status = line->status,
        .prefix = prefix,
    };
    return 1;
}

}  // namespace
