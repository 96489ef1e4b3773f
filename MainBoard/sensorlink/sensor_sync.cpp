/*
 * Brings a digital sensor's own settings and the channel's stored configuration into line during
 * start-up step 1 and when the screens apply a set-up. Each per-type set-up first asks IsKnown.
 * For a new sensor, the sensor's values are copied into both the configuration item and the
 * parameter element (StoreF/H/B). For a known sensor, the configured values are written into the
 * sensor items through the Overwrite helpers, and their true results raise the type's write flag.
 * The values reach the sensor only later, in the parameter-write job requested with
 * APP_CHANNEL_RequestParamsWrite. That job reads the flags set here when it is built, so flags set
 * after the request in the same call still count.
 */
#include "sensor_sync.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_topology.h"
#include "sensor_type.h"

namespace {

using namespace dd;

// Firmware 7.0 and later (the float of "6.999999" counts).
constexpr double kFirmware7 = 6.999999;

// A value stored both as configuration item and as the channel's parameter.
void StoreF(std::uint16_t config, std::uint32_t param, std::uint8_t channel, float value) {
    // The same value goes to the configuration item and the channel's parameter element. The
    // parameter is passed as the raw bytes of the value, 4 for a float, 2 and 1 for the StoreH and
    // StoreB forms.
    APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, config, channel, value);
    APP_CONFDATA_SetParam(param, channel, &value, sizeof value);
}
void StoreH(std::uint16_t config, std::uint32_t param, std::uint8_t channel, std::uint16_t value) {
    APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_U16, config, channel, value);
    APP_CONFDATA_SetParam(param, channel, &value, sizeof value);
}
void StoreB(std::uint16_t config, std::uint32_t param, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_BYTE, config, channel, value);
    APP_CONFDATA_SetParam(param, channel, &value, sizeof value);
}

bool Differ(float a, float b) {
    // Goes through APP_CHANNEL_CompareValues, so two floats within its tolerance count as equal
    // instead of being compared with ==.
    return APP_CHANNEL_CompareValues(a, b) != 0;
}

// The sensor the channel already knew (same sensor, or same model with another serial).
bool IsKnown(std::uint8_t channel) {
    // Results 2 and 3 of the comparison stand for a new sensor; only 0 and 1 count as known.
    const std::uint8_t comparison = APP_CHANNEL_GetRuntime(channel)->comparison;
    return comparison == 0 || comparison == 1;
}

// The whole part of value + 0.5, held to the 16-bit range.
std::uint16_t Rounded(float value) {
    const float shifted = value + 0.5f;
    // Written as a negated >= so that NaN returns 0 as well as negatives. Examples: -0.7 gives
    // -0.2 and returns 0; 12.5 gives 13.0 and returns 13; 70000 returns 65535.
    if (!(shifted >= 0.0f)) {
        return 0;
    }
    if (shifted >= 65535.0f) {
        return 65535;
    }
    return static_cast<std::uint16_t>(shifted);
}

// A configured 16-bit value that differs from its sensor item is written into it.
bool OverwriteH(std::uint16_t sensor, std::uint16_t configured, std::uint8_t channel) {
    // Returns whether it wrote, so callers can OR several results together and raise a single
    // write flag.
    if (configured == SensorH(sensor, channel)) {
        return false;
    }
    SetSensorH(sensor, channel, configured);
    return true;
}
bool OverwriteF(std::uint16_t sensor, float configured, std::uint8_t channel) {
    if (!Differ(configured, SensorF(sensor, channel))) {
        return false;
    }
    SetSensorF(sensor, channel, configured);
    return true;
}
bool OverwriteB(std::uint16_t sensor, std::uint8_t configured, std::uint8_t channel) {
    if (configured == SensorB(sensor, channel)) {
        return false;
    }
    SetSensorB(sensor, channel, configured);
    return true;
}

void ClearFlags(std::uint8_t channel, std::uint16_t first, std::uint16_t last) {
    // Both ends are inclusive: 57 to 60 clears four bytes.
    for (std::uint16_t flag = first; flag <= last; ++flag) {
        SetSensorB(flag, channel, 0);
    }
}

void NewOptO2(std::uint8_t channel) {
    // For a new optical O2 sensor, flags 62 and 61 are cleared and no parameter write is requested
    // here. Only the store takes the sensor's values.
    SetSensorB(62, channel, 0);
    StoreF(53, 115, channel, SensorF(54, channel));
    SetSensorB(61, channel, 0);
    StoreH(23, 123, channel, SensorH(12, channel));
    // Sensor 16-bit items 10 and 14 are stored as floats; KnownOptO2 turns them back with Rounded
    // before comparing.
    StoreF(47, 103, channel, static_cast<float>(SensorH(10, channel)));
    StoreF(48, 105, channel, static_cast<float>(SensorH(14, channel)));
    StoreH(20, 118, channel, SensorH(3, channel));
    StoreH(21, 119, channel, SensorH(4, channel));
    StoreH(22, 122, channel, SensorH(5, channel));
    StoreB(32, 116, channel, SensorB(63, channel));
    StoreF(54, 120, channel, SensorF(16, channel));
    StoreF(55, 121, channel, SensorF(17, channel));
}

void KnownOptO2(std::uint8_t channel) {
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // Only when the low two bits of variant[0] equal 2 and configured float 53 is above 50 is the
    // sensor's float 54 taken into configuration 53. Otherwise the configured value stays.
    if ((sensor->variant[0] & 0x03) == 2 && ConfigF(53, channel) > 50.0f) {
        StoreF(53, 115, channel, SensorF(54, channel));
    }
    // Flag 62 and the write request are set for every known sensor, whether or not anything below
    // differs.
    SetSensorB(62, channel, 1);
    APP_CHANNEL_RequestParamsWrite(channel);
    SetSensorB(61, channel, 0);
    // A configured value of 0 counts as unset: the sensor's item 12 is adopted into the store and
    // flag 61 stays 0. A non-zero value is written into the sensor with flag 61, even when the two
    // are already equal.
    const std::uint16_t cycles = ConfigH(23, channel);
    if (cycles != 0) {
        SetSensorH(12, channel, cycles);
        SetSensorB(61, channel, 1);
    } else {
        StoreH(23, 123, channel, SensorH(12, channel));
        APP_CONFDATA_SetSettingsDirty(1);
    }
    bool changed = false;
    // The |= operator, unlike ||, lets every overwrite run after an earlier one has already
    // changed something. Example: configuration 47 = 12.4 rounds to 12, and if sensor item 10
    // already holds 12 nothing is written.
    changed |= OverwriteH(10, Rounded(ConfigF(47, channel)), channel);
    changed |= OverwriteH(14, Rounded(ConfigF(48, channel)), channel);
    changed |= OverwriteH(3, ConfigH(20, channel), channel);
    changed |= OverwriteH(4, ConfigH(21, channel), channel);
    changed |= OverwriteH(5, ConfigH(22, channel), channel);
    changed |= OverwriteB(63, ConfigB(32, channel), channel);
    changed |= OverwriteF(16, ConfigF(54, channel), channel);
    changed |= OverwriteF(17, ConfigF(55, channel), channel);
    if (changed) {
        SetSensorB(57, channel, 1);
    }
}

}  // namespace

std::uint8_t SENSOR_SEQ_InitOptO2Params(std::uint8_t channel) {
    // The result is 1 even for an out-of-range channel, although nothing is done.
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 1;
    }
    ClearFlags(channel, 57, 60);
    if (IsKnown(channel)) {
        KnownOptO2(channel);
    } else {
        NewOptO2(channel);
    }
    // Runs for new and known sensors alike; a humidity byte of 45 is stored as 0.45.
    StoreF(46, 101, channel, static_cast<float>(SensorH(11, channel)));
    const std::uint8_t humidity =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 4, channel);
    StoreF(49, 106, channel, static_cast<float>(humidity) / 100.0f);
    APP_CONFDATA_SetSettingsDirty(1);
    return 1;
}

float SENSOR_SEQ_VersionNumber(const char* text, std::size_t size) {
    if (text == nullptr) {
        return 0.0f;
    }
    // strnlen caps the scan at size, so a version field without a terminator is read only within
    // its bounds.
    const char* end = text + strnlen(text, size);
    while (text < end && *text == ' ') {
        ++text;
    }
    if (text < end && *text == '+') {
        ++text;
    }
    float value = 0.0f;
    // Only the error code is checked, so text after the number is ignored. Examples: "7.02 build"
    // reads 7.02, " +6.5" reads 6.5, and "V7" reads 0.
    if (std::from_chars(text, end, value, std::chars_format::fixed).ec != std::errc{}) {
        return 0.0f;
    }
    return value;
}

std::uint8_t SENSOR_SEQ_FirmwareAbove7(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 0;
    }
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor == nullptr) {
        return 0;
    }
    const float version = SENSOR_SEQ_VersionNumber(sensor->version1, sizeof sensor->version1);
    // The comparison is in double: the text "6.999999" parses to the float 6.99999905, which lies
    // above the double constant and so counts as version 7.
    return static_cast<double>(version) > kFirmware7 ? 1 : 0;
}

std::uint8_t SENSOR_SEQ_InitPhParams(std::uint8_t channel) {
    // Old firmware or a bad channel leaves everything untouched, with result 0.
    if (channel >= APP_CHANNEL_CHANNEL_MAX || SENSOR_SEQ_FirmwareAbove7(channel) == 0) {
        return 0;
    }
    if (!IsKnown(channel)) {
        // Sensor kinds 4, 8 and 12 map to 0, 1 and 2; any other kind is stored as 1.
        std::uint8_t kind = 1;
        switch (SensorB(71, channel)) {
            case 4:
                kind = 0;
                break;
            case 8:
                kind = 1;
                break;
            case 12:
                kind = 2;
                break;
            default:
                break;
        }
        StoreB(3, 136, channel, kind);
        APP_CONFDATA_SetSettingsDirty(1);
        return 0;
    }
    // A configured kind of 0 to 2 becomes 4, 8 or 12 (for example 2 becomes 12). A value above 2
    // is compared and written as it stands.
    std::uint8_t wanted = ConfigB(3, channel);
    if (wanted <= 2) {
        wanted = static_cast<std::uint8_t>(4 * (wanted + 1));
    }
    // The result is 1 only when a write was requested; an equal kind gives 0.
    if (wanted == SensorB(71, channel)) {
        return 0;
    }
    SetSensorB(71, channel, wanted);
    SetSensorB(72, channel, 1);
    SetSensorB(21, channel, 0);
    APP_CHANNEL_RequestParamsWrite(channel);
    return 1;
}

std::uint8_t SENSOR_SEQ_InitCo2HiParams(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 0;
    }
    float low = 0.0f;
    float high = 0.0f;
    // low and high start at 0 and are written to the items whatever the reads return. The result
    // is the AND of the two read results.
    std::uint8_t result = APP_CONFDATA_GetParam(94, channel, &low, sizeof low);
    result &= APP_CONFDATA_GetParam(95, channel, &high, sizeof high);
    APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 56, channel, low);
    SetSensorF(43, channel, low);
    APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 57, channel, high);
    SetSensorF(44, channel, high);
    // Flag 30 is set and flags 31 and 36 are cleared before the branch. The write request is
    // therefore made for new and known sensors alike.
    SetSensorB(30, channel, 1);
    SetSensorB(31, channel, 0);
    SetSensorB(36, channel, 0);
    APP_CHANNEL_RequestParamsWrite(channel);
    if (!IsKnown(channel)) {
        StoreH(24, 96, channel, SensorH(11, channel));
        StoreH(25, 97, channel, SensorH(3, channel));
        StoreH(26, 98, channel, SensorH(4, channel));
        StoreF(58, 99, channel, SensorF(36, channel));
        StoreF(59, 100, channel, SensorF(37, channel));
        APP_CONFDATA_SetSettingsDirty(1);
        return result;
    }
    // Clears 31 to 36 again, so the known branch starts from clear flags; flag 30 stays 1.
    ClearFlags(channel, 31, 36);
    const std::uint16_t interval = ConfigH(24, channel);
    // Same rule as the optical O2 count: a non-zero configured interval is written into the sensor
    // with flags 31 and 35, and a zero one adopts the sensor's value.
    if (interval != 0) {
        SetSensorB(31, channel, 1);
        SetSensorB(35, channel, 1);
        SetSensorH(11, channel, interval);
    } else {
        StoreH(24, 96, channel, SensorH(11, channel));
        APP_CONFDATA_SetSettingsDirty(1);
    }
    bool changed = false;
    changed |= OverwriteH(3, ConfigH(25, channel), channel);
    changed |= OverwriteH(4, ConfigH(26, channel), channel);
    changed |= OverwriteF(36, ConfigF(58, channel), channel);
    changed |= OverwriteF(37, ConfigF(59, channel), channel);
    if (changed) {
        SetSensorB(31, channel, 1);
    }
    return result;
}

std::uint8_t SENSOR_SEQ_InitTdlParams(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 1;
    }
    ClearFlags(channel, 44, 47);
    const std::uint16_t configured = ConfigH(27, channel);
    // A new sensor or a zero configuration adopts the sensor's item 14. A known sensor with a
    // different configured value gets it written with flag 45 and a request. An equal value does
    // nothing.
    if (!IsKnown(channel) || configured == 0) {
        StoreH(27, 127, channel, SensorH(14, channel));
        APP_CONFDATA_SetSettingsDirty(1);
    } else if (configured != SensorH(14, channel)) {
        SetSensorH(14, channel, configured);
        SetSensorB(45, channel, 1);
        APP_CHANNEL_RequestParamsWrite(channel);
    }
    return 1;
}

std::uint8_t SENSOR_SEQ_InitStep1Params(std::uint8_t channel, std::uint8_t type) {
    // pH/ORP and pH share one set-up; types without an entry return 1 with nothing done.
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
            return SENSOR_SEQ_InitPhParams(channel);
        case SENSOR_TYPE_O2_OPT:
            return SENSOR_SEQ_InitOptO2Params(channel);
        case SENSOR_TYPE_CO2_HI:
            return SENSOR_SEQ_InitCo2HiParams(channel);
        case SENSOR_TYPE_TDL:
            return SENSOR_SEQ_InitTdlParams(channel);
        default:
            return 1;
    }
}

void SENSOR_SEQ_ApplyCo2HiSetup(std::uint8_t channel, const SensorCo2HiSetup* setup) {
    if (setup == nullptr || channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    // Flags 30 and 36 are cleared. Flags 32 to 34 are copied from the set-up as they are, and any
    // of them equal to 1 counts as a change.
    SetSensorB(30, channel, 0);
    SetSensorB(36, channel, 0);
    bool changed = false;
    changed |= OverwriteF(36, setup->item36, channel);
    changed |= OverwriteF(37, setup->item37, channel);
    changed |= OverwriteH(3, setup->item3, channel);
    changed |= OverwriteH(4, setup->item4, channel);
    SetSensorB(32, channel, setup->flag_a);
    SetSensorB(33, channel, setup->flag_b);
    SetSensorB(34, channel, setup->flag_c);
    changed |= setup->flag_a == 1 || setup->flag_b == 1 || setup->flag_c == 1;
    // An item11 of 0 keeps the sensor's value. Only a differing non-zero value sets flag 35;
    // otherwise flag 35 is cleared.
    if (setup->item11 != 0 && setup->item11 != SensorH(11, channel)) {
        SetSensorB(35, channel, 1);
        SetSensorH(11, channel, setup->item11);
        changed = true;
    } else {
        SetSensorB(35, channel, 0);
    }
    if (changed) {
        SetSensorB(31, channel, 1);
        APP_CHANNEL_RequestParamsWrite(channel);
    }
}

void SENSOR_SEQ_ApplyTdlParams(std::uint8_t channel, const SensorTdlParams* params) {
    if (params == nullptr || channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    // Both TDL applies clear all of flags 44 to 47 first, so only the flags from this call are set
    // afterwards.
    ClearFlags(channel, 44, 47);
    bool changed = false;
    changed |= OverwriteB(41, params->item41, channel);
    changed |= OverwriteF(32, params->item32, channel);
    changed |= OverwriteF(33, params->item33, channel);
    changed |= OverwriteB(42, params->item42, channel);
    changed |= OverwriteF(34, params->item34, channel);
    changed |= OverwriteF(35, params->item35, channel);
    changed |= OverwriteH(12, params->item12, channel);
    if (changed) {
        SetSensorB(44, channel, 1);
        APP_CHANNEL_RequestParamsWrite(channel);
    }
}

void SENSOR_SEQ_ApplyTdlSetup(std::uint8_t channel, const SensorTdlSetup* setup) {
    if (setup == nullptr || channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    ClearFlags(channel, 44, 47);
    bool any = false;
    // An item14 of 0 keeps the sensor's value; an equal value raises no flag.
    if (setup->item14 != 0 && setup->item14 != SensorH(14, channel)) {
        SetSensorH(14, channel, setup->item14);
        SetSensorB(45, channel, 1);
        any = true;
    }
    if (setup->flag_a == 1) {
        SetSensorB(46, channel, 1);
        any = true;
    }
    if (setup->flag_b == 1) {
        SetSensorB(47, channel, 1);
        any = true;
    }
    if (any) {
        APP_CHANNEL_RequestParamsWrite(channel);
    }
}
