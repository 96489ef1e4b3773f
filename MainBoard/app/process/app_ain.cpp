/*
 * Turns the input current into a compensation value for each channel. APP_AIN_SetInputCurrent
 * stores the latest mA reading, and APP_AIN_Scale applies one calibration record to it and writes
 * the mapped result into each channel that is assigned to that input. The channel's sensor type
 * picks, through kTypes, which configuration items hold the input assignment and the 4 and 20 mA
 * endpoints, and which sensor items receive the result.
 */
#include "app_ain.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "app_channel.h"
#include "app_channel_mode.h"
#include "app_data.h"
#include "app_topology.h"

namespace {

constexpr float kMaxCurrent = 23.0f;  // mA
constexpr float kLowCurrent = 4.0f;   // mA
// The width of the 4-20 mA span that the difference between the two endpoint values is spread
// over.
constexpr float kSpanCurrent = 16.0f;
// Caps the channels scaled at two, whatever the channel count reports.
constexpr std::uint8_t kChannelMax = 2;

// Where a sensor type keeps its current input's use and receives the value.
struct CompensationItems {
    std::uint16_t input;      // block 0 byte: 0 none, else input index + 1
    std::uint16_t at_4ma;     // block 0 float
    std::uint16_t at_20ma;    // block 0 float
    std::uint16_t value;      // block 1 float
    std::uint16_t companion;  // block 1 byte, 0 once a value is written
};
constexpr CompensationItems kAmperometric = {18, 32, 33, 50, 42};
constexpr CompensationItems kOptical = {27, 50, 51, 53, 52};

struct TypeRow {
    std::uint8_t sensor_type;
    const CompensationItems* items;
};
// Searched linearly by ItemsOf. A sensor type not listed here yields no items, so its channel is
// left alone.
constexpr TypeRow kTypes[] = {
    {1, &kAmperometric},  {2, &kAmperometric}, {3, &kAmperometric},
    {15, &kAmperometric}, {12, &kOptical},
};

AinCalRecord g_calibration[APP_AIN_CAL_RECORDS];
// Atomic because another thread writes it. Relaxed order is enough because only the single float
// has to arrive whole, with nothing to order against it.
std::atomic<float> g_input_current{0.0f};

const CompensationItems* ItemsOf(std::uint8_t sensor_type);
void ScaleChannel(std::uint8_t input, std::uint8_t channel, const AinCalRecord& calibration);

}  // namespace

AinCalRecord* APP_AIN_GetCalibration(std::uint8_t index) {
    return index < APP_AIN_CAL_RECORDS ? &g_calibration[index] : nullptr;
}

void APP_AIN_SetInputCurrent(float milliamps) {
    g_input_current.store(milliamps, std::memory_order_relaxed);
}

float APP_AIN_GetInputCurrent() {
    return g_input_current.load(std::memory_order_relaxed);
}

void APP_AIN_Scale(std::uint8_t input) {
    const AinCalRecord* calibration = APP_AIN_GetCalibration(input);
    if (calibration == nullptr) {
        return;
    }
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < count && channel < kChannelMax; ++channel) {
        ScaleChannel(input, channel, *calibration);
    }
}

namespace {

const CompensationItems* ItemsOf(std::uint8_t sensor_type) {
    const auto row = std::find_if(std::begin(kTypes), std::end(kTypes),
                                  [&](const TypeRow& r) { return r.sensor_type == sensor_type; });
    return row != std::end(kTypes) ? row->items : nullptr;
}

void ScaleChannel(std::uint8_t input, std::uint8_t channel, const AinCalRecord& calibration) {
    if (APP_CHANNEL_IsDigital(channel) == 1 && APP_CHANNEL_IsReady(channel) == 0) {
        return;
    }
    const CompensationItems* items = ItemsOf(APP_CHANNEL_GetConfiguredType(channel));
    if (items == nullptr) {
        return;
    }
    std::uint8_t used = 0;
    float low = 0.0f;
    float high = 0.0f;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, items->input), channel, &used,
                 sizeof used);
    // The stored byte is the input index plus one, so input 0 matches a stored 1, and a stored 0
    // matches no input at all.
    if (used != input + 1) {
        return;
    }
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, items->at_4ma), channel, &low,
                 sizeof low);
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, items->at_20ma), channel, &high,
                 sizeof high);
    // Clamped both before and after calibration, so neither the raw reading nor a large gain or
    // offset can leave 0-23 mA.
    float current = std::clamp(APP_AIN_GetInputCurrent(), 0.0f, kMaxCurrent);
    current = std::clamp(current * calibration.gain + calibration.offset, 0.0f, kMaxCurrent);
    // For example, endpoints 0 and 10 with 12 mA give (12-4)*10/16+0 = 5, while 2 mA gives -1.25,
    // which is raised to 0. With endpoints 2 and 10, 2 mA gives 1, which lies below the 4 mA value
    // yet is kept.
    float value = (current - kLowCurrent) * (high - low) / kSpanCurrent + low;
    if (value < 0.0f) {
        value = 0.0f;
    }
    const std::uint8_t zero = 0;
    // The value is written first, and then the companion byte is cleared.
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, items->value), channel, &value,
                 sizeof value);
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, items->companion), channel, &zero,
                 sizeof zero);
}

}  // namespace
