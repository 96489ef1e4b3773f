/*
 * Helpers for the QDx service screens: which channels qualify, and how a sensor's life and
 * operating-hours data become bars, colour stages, hour counts and day counts. The channel picker
 * fills QdxChannelChoices with the channels that are digitally configured, ready and not of a flow
 * type, each with its option-list label text. Life values are found through a table that maps
 * sensor types to block-1 float item numbers. The hours texts read from the sensor data block are
 * parsed into whole hours or days. The ...Of functions take plain text or numbers, and the
 * per-channel wrappers fetch that input first.
 */
#include "ui_qdx_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_format.h"
#include "app_topology.h"
#include "sensor_sync.h"
#include "sensor_type.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"

// Cleared and filled again on each collection, with channel numbers and label texts in channel
// order.
QdxChannelChoice QdxChannelChoices;

namespace {

// A model text shorter than 12 characters never counts as a gas sensor.
constexpr std::size_t kGasMarkIndex = 11;  // the model text's 12th character
// Detected types in this span are flow types and are left out of the channel choice.
constexpr std::uint8_t kFlowFirst = 9;
constexpr std::uint8_t kFlowLast = 11;

constexpr std::uint16_t kSensorOperatingHours = 9;  // block 1 float, hours
constexpr float kStartUpHours = 24.0f;
constexpr double kStartUpMargin = 1e-9;
// Percent-used thresholds: below 80 is stage 0, 80 to 89 is stage 1, and 90 or more is stage 2.
constexpr std::uint32_t kStageWarning = 80;
constexpr std::uint32_t kStageAlarm = 90;
constexpr std::uint32_t kHoursPerDay = 24;
// The hours texts: up to 7 characters, the seventh an 'h' after six digits.
constexpr std::size_t kHoursTextLength = 7;
constexpr std::size_t kHoursMarkIndex = 6;
constexpr DataItemId kOptO2HoursText = APP_DATA_StringId(DD_BLOCK_SENSOR, 6, 0);
constexpr DataItemId kTdlHoursText = APP_DATA_StringId(DD_BLOCK_SENSOR, 9, 0);

// Marks a life value that the type does not report; such an entry yields item id 0.
constexpr std::uint8_t kNoItem = 0xFF;
constexpr std::uint8_t kLifeItems = 6;
// Block 1 float items: DLI days, DLI %, TTM days, TTM %, ACT days, ACT %.
struct LifeItemRow {
    QdxTypeSet types;
    std::uint8_t items[kLifeItems];
};
// Rows are searched in order and the first row whose type set holds the type wins; a type that is
// in no row has no life items.
constexpr LifeItemRow kLifeItemTable[] = {
    {{0, 14, 16}, {59, 60, 61, 62, 63, 64}},    {{1, 2, 3, 15}, {39, 40, 41, 42, 43, 44}},
    {{12}, {30, 31, kNoItem, kNoItem, 34, 35}}, {{13}, {51, 52, 53, 54, 55, 56}},
    {{17}, {34, 33, kNoItem, kNoItem, 35, 32}}, {{21}, {28, 26, 29, 27, kNoItem, kNoItem}},
};

// Capped at the edit copy's channel count so that indexing UiEditCopies stays in range.
std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

bool IsDigital(std::uint8_t channel) {
    return UiEditCopies.channels[channel].config.sensor_mode == APP_SETTINGS_MODE_DIGITAL;
}

}  // namespace

// An out-of-range channel answers 0 without calling the channel layer.
std::uint8_t UI_Qdx_IsReady(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? APP_CHANNEL_IsReady(channel) : 0;
}

std::uint8_t UI_Qdx_FirmwareAbove7(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? SENSOR_SEQ_FirmwareAbove7(channel) : 0;
}

std::uint8_t UI_Qdx_IsGasSensor(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor == nullptr || strnlen(sensor->model, sizeof sensor->model) <= kGasMarkIndex) {
        return 0;
    }
    const char mark = sensor->model[kGasMarkIndex];
    return mark == 'G' || mark == 'g' ? 1 : 0;
}

std::uint8_t UI_Qdx_CollectChannels() {
    return UI_Qdx_CollectChannelsInto(&QdxChannelChoices);
}

std::uint8_t UI_Qdx_CollectChannelsInto(QdxChannelChoice* out) {
    if (out == nullptr) {
        return 0;
    }
    *out = QdxChannelChoice{};
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
        const bool flow = runtime != nullptr && runtime->detected_type >= kFlowFirst &&
                          runtime->detected_type <= kFlowLast;
        if (IsDigital(channel) && UI_Qdx_IsReady(channel) != 0 && !flow) {
            // Entries are packed from index 0 in channel order.
            const std::uint8_t n = out->count++;
            out->channels[n] = channel;
            out->text_ids[n] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
        }
    }
    return out->count;
}

// Example: type 12 with index 2 (TTM days) hits kNoItem and returns 0, as does any index of 6 or
// more.
DataItemId UI_QdxDiag_LifeItemId(std::uint8_t sensor_type, std::uint8_t index) {
    if (index >= kLifeItems) {
        return 0;
    }
    for (const LifeItemRow& row : kLifeItemTable) {
        if (row.types.Has(sensor_type)) {
            const std::uint8_t item = row.items[index];
            return item == kNoItem ? 0 : APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item);
        }
    }
    return 0;
}

// NaN gives an empty bar at stage 0. Example: 85.7 % used truncates to 85, which gives a 15 % bar
// at stage 1.
QdxLifeBar UI_Qdx_LifeBar(float percent_used) {
    if (std::isnan(percent_used)) {
        return {0, 0};
    }
    const float clamped = std::clamp(percent_used, 0.0f, 100.0f);
    const auto used = static_cast<std::uint32_t>(clamped);
    return {static_cast<std::uint8_t>(100 - used), UI_Qdx_ColourStage(used)};
}

std::uint8_t UI_Qdx_ColourStage(std::uint32_t percent_used) {
    return percent_used < kStageWarning ? 0 : percent_used < kStageAlarm ? 1 : 2;
}

std::uint8_t UI_Qdx_IsInitialising(float operating_hours) {
    // A NaN fails both comparisons and so counts as started up.
    return operating_hours < kStartUpHours && !(std::fabs(static_cast<double>(operating_hours) -
                                                          kStartUpHours) < kStartUpMargin)
               ? 1
               : 0;
}

float UI_Qdx_OperatingHours(std::uint8_t channel) {
    return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSensorOperatingHours, channel);
}

std::uint32_t UI_Qdx_HoursLeft(float operating_hours) {
    char text[24] = {};
    // Returns 0 for NaN, for more than 24 hours or when printing fails.
    if (std::isnan(operating_hours) || operating_hours > kStartUpHours ||
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 0, operating_hours, text, sizeof text) == 0) {
        return 0;
    }
    // The hours as printed: "%.0f" rounds 23.6 up to 24, leaving 0.
    long printed = std::strtol(text, nullptr, 10);
    // A printed negative reading clamps to 0 and so gives the full 24 hours.
    printed = std::clamp(printed, 0L, static_cast<long>(kStartUpHours));
    return static_cast<std::uint32_t>(static_cast<long>(kStartUpHours) - printed);
}

std::uint32_t UI_Qdx_OptO2HoursOf(const char* text) {
    char digits[kHoursTextLength + 1] = {};
    if (text != nullptr) {
        // Copies at most 7 characters; the zeroed buffer keeps the copy terminated.
        std::memcpy(digits, text, strnlen(text, kHoursTextLength));
    }
    // An 'h' in the seventh place is cut off. from_chars then reads the leading digits and stops
    // at the first other character, so "001234h" gives 1234 and a text that starts with a
    // non-digit gives 0.
    if (digits[kHoursMarkIndex] == 'h') {
        digits[kHoursMarkIndex] = 0;
    }
    std::uint32_t hours = 0;
    const char* end = digits + std::strlen(digits);
    return std::from_chars(digits, end, hours).ec == std::errc{} ? hours : 0;
}

std::uint32_t UI_Qdx_OptO2Hours(std::uint8_t channel) {
    char text[kHoursTextLength + 1] = {};
    APP_DATA_GetString(kOptO2HoursText, channel, text, sizeof text);
    return UI_Qdx_OptO2HoursOf(text);
}

std::uint32_t UI_Qdx_TdlDaysOf(const char* text) {
    // Needs at least 7 characters with 'h' in the seventh place and six digits before it.
    if (text == nullptr || strnlen(text, kHoursTextLength) < kHoursTextLength ||
        text[kHoursMarkIndex] != 'h') {
        return 0;
    }
    std::uint32_t hours = 0;
    for (std::size_t k = 0; k < kHoursMarkIndex; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return 0;  // the sensor's text is outside input: anything else is no number
        }
        hours = hours * 10 + static_cast<std::uint32_t>(text[k] - '0');
    }
    // Rounds to the nearest day with halves going up: 36 hours gives (36 + 12) / 24 = 2 days, and
    // 35 hours gives 1.
    return (hours + kHoursPerDay / 2) / kHoursPerDay;
}

std::uint32_t UI_Qdx_TdlDays(std::uint8_t channel) {
    char text[kHoursTextLength + 1] = {};
    APP_DATA_GetString(kTdlHoursText, channel, text, sizeof text);
    return UI_Qdx_TdlDaysOf(text);
}

std::uint8_t UI_ScreenTdlQuickSetup_ListChannels(std::uint16_t* text_ids, std::uint8_t* channels) {
    return UI_Qdx_ListTdlChannels(ChannelCount(), APP_CHANNEL_GetConfiguredType, text_ids,
                                  channels);
}

// Writes the matching channels packed from index 0, so both arrays need room for up to
// channel_count entries.
std::uint8_t UI_Qdx_ListTdlChannels(std::uint8_t channel_count, QdxChannelTypeFn type_of,
                                    std::uint16_t* text_ids, std::uint8_t* channels) {
    std::uint8_t count = 0;
    for (std::uint8_t channel = 0; channel < channel_count; ++channel) {
        if (type_of(channel) != SENSOR_TYPE_TDL) {
            continue;
        }
        text_ids[count] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
        channels[count] = channel;
        ++count;
    }
    return count;
}
