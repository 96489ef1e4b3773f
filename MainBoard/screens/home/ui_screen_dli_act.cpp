#include "ui_screen_dli_act.h"

#include <cmath>
#include <cstring>

#include "app_channel.h"
#include "app_data.h"
#include "app_format.h"
#include "app_topology.h"

namespace {

constexpr std::uint16_t kTextDays = 2598;
constexpr std::uint16_t kTextDay = 2741;
constexpr std::uint16_t kTextHours = 2742;
constexpr std::uint16_t kTextHour = 2743;
constexpr std::uint16_t kTextDliMessage = 3829;
constexpr std::uint16_t kTextActMessage = 3830;
constexpr std::uint16_t kTextInitializing = 3833;
constexpr std::uint16_t kTextCalibrate = 3834;
constexpr std::uint16_t kTextExchange = 3835;
constexpr char kNoValue[] = "----";
constexpr float kStartHours = 24.0F;
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kSensorTypePh = 0;
constexpr std::uint16_t kItemHours = 9;
constexpr std::uint16_t kItemDli = 59;
constexpr std::uint16_t kItemAct = 63;

void NoValue(DliActReading* r) {
    std::memcpy(r->value, kNoValue, sizeof kNoValue);
    r->unit = UI_DLI_ACT_TEXT_NONE;
}

// value printed with "%.0f" into the reading; true when the text reads back as exactly 1. A
// value whose text does not fit shows "----" with no unit.
bool PrintWhole(double value, DliActReading* r, std::uint16_t one, std::uint16_t many) {
    if (APP_FORMAT_FixedDouble(value, 0, r->value, sizeof r->value) == 0) {
        NoValue(r);
        return false;
    }
    const bool is_one = std::strcmp(r->value, "1") == 0;
    r->unit = is_one ? one : many;
    return is_one;
}

float SensorFloat(std::uint16_t item) {
    float value = NAN;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), kChannel, &value,
                 sizeof value);
    return value;
}

}  // namespace

DliActReading UI_DliAct_Reading(std::uint8_t indicator, bool sensor, float hours, float dli,
                                float act) {
    DliActReading r{};
    const bool is_act = indicator == UI_DLI_ACT_ACT;
    const std::uint16_t own_message = is_act ? kTextActMessage : kTextDliMessage;
    if (!sensor) {
        NoValue(&r);
        r.unit = kTextDays;
        r.message = own_message;
        return r;
    }
    if (hours < kStartHours && std::fabs(static_cast<double>(hours) - kStartHours) > 1e-9) {
        PrintWhole(std::trunc(static_cast<double>(kStartHours - hours)), &r, kTextHour, kTextHours);
        r.left = true;
        r.message = kTextInitializing;
        return r;
    }
    if (!(dli > 0.0F)) {
        r.message = kTextExchange;
        return r;
    }
    if (is_act && !(act > 0.0F)) {
        r.message = kTextCalibrate;
        return r;
    }
    PrintWhole(is_act ? act : dli, &r, kTextDay, kTextDays);
    r.message = own_message;
    return r;
}

DliActReading UI_DliAct_Read(std::uint8_t indicator) {
    ChannelConfig config{};
    const bool sensor =
        APP_CHANNEL_GetConfig(kChannel, &config) == 1 && config.sensor_mode == 1 &&
        config.sensor_type_digital == kSensorTypePh &&
        APP_CHANNEL_GetRuntime(kChannel) != nullptr &&
        APP_CHANNEL_GetRuntime(kChannel)->connection_state == CHANNEL_CONNECTION_ACCEPTED;
    if (!sensor) {
        return UI_DliAct_Reading(indicator, false, 0.0F, 0.0F, 0.0F);
    }
    return UI_DliAct_Reading(indicator, true, SensorFloat(kItemHours), SensorFloat(kItemDli),
                             SensorFloat(kItemAct));
}
