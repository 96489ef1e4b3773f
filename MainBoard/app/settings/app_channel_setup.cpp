/*
 * Implements the channel set-up operations: whether a channel is digital, switching its sensor
 * mode, setting its sensor type, and mapping measurement codes to slots. Mode and type changes
 * write the channel's ChannelConfig first. They then call the optional settings services, each
 * skipped when null, and the parameter store, and return the AND of the store results. A
 * sensor-type change re-derives the active mode's measurement entries and re-applies them. Optical
 * O2, pH and TDL sensors get extra handling in the helpers at the end of the file.
 */
#include "app_channel_setup.h"

#include <cstring>

#include "app_confdata.h"
#include "app_data.h"
#include "app_settings_channel.h"
#include "app_settings_private.h"
#include "app_settings_sensor.h"
#include "app_settings_services.h"
#include "app_topology.h"
#include "sensor_type.h"

namespace {

// Stored per channel: the element is the channel number.
constexpr std::uint16_t kParamMode = 77;
// The process calibration mode is kept twice, as parameter 117 and as configuration byte item 34.
// ApplyOptO2Unit writes both from the same value.
constexpr std::uint16_t kParamProcessCalMode = 117;
constexpr DataItemId kItemProcessCalMode = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 34);
// Width of one channel's range of measurement codes in APP_CHANNEL_MeasCodeToIndex.
constexpr std::uint8_t kCodesPerChannel = 8;

// Slot 0 of an optical O2 channel: %air or O2 with its second code, display byte and the
// process calibration mode that goes with it.
struct OptO2Unit {
    std::uint32_t unit_code;
    std::uint32_t second_code;
    std::uint8_t display;
    std::uint8_t process_cal_mode;
};
// Chosen for kind 1 (same model). Any other kind except 2 takes kOptO2Oxygen.
constexpr OptO2Unit kOptO2PercentAir = {
    .unit_code = 20, .second_code = 3, .display = 1, .process_cal_mode = 1};
constexpr OptO2Unit kOptO2Oxygen = {
    .unit_code = 29, .second_code = 7, .display = 1, .process_cal_mode = 0};

// Where a TDL sensor reports its gases: the first gas text after the variant (1 byte), the version
// value (4) and the extra text (12); the second gas text, the two flags and the two-gas marker at
// the start of the installation block.
constexpr std::size_t kGasTextSize = 5;
// 17 = 1 (variant) + 4 (version) + 12 (extra text). Only kGasTextSize - 1 = 4 bytes of each gas
// text are copied.
constexpr std::size_t kVariantGas1 = 17;
constexpr std::size_t kInstallGas2 = 0;
constexpr std::size_t kInstallFlagA = 5;
constexpr std::size_t kInstallFlagB = 6;
constexpr std::size_t kInstallTwoGases = 7;

// Declared here so the public functions above can call the helpers defined at the end of the file.
std::uint8_t ApplyOptO2Unit(std::uint8_t channel, std::uint8_t mode, std::uint8_t kind);
bool NeedsPhDefaults(const SensorRecord* sensor);
std::uint8_t TakeReportedGases(std::uint8_t channel);

}  // namespace

std::uint8_t APP_CHANNEL_IsDigital(std::uint8_t channel) {
    ChannelConfig config{};
    // A channel that GetConfig does not know reads as not digital.
    if (APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return 0;
    }
    return config.sensor_mode == APP_SETTINGS_MODE_DIGITAL ? 1 : 0;
}

std::uint8_t APP_CHANNEL_SetMode(std::uint8_t channel, std::uint8_t mode) {
    ChannelConfig config{};
    // A mode above digital is rejected before anything is written.
    if (mode > APP_SETTINGS_MODE_DIGITAL || APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return 0;
    }
    // RAM takes the new mode before the save below. A failed save still leaves the new mode in
    // ChannelConfig, and the return is then 0.
    config.sensor_mode = mode;
    APP_CHANNEL_SetConfig(channel, config);
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    // One bit per channel for the hold categories; channel 1 gives 0x02.
    const auto mask = static_cast<std::uint8_t>(1u << channel);
    if (services.hold_clear != nullptr) {
        // Clearing a category that does not hold the channel changes nothing.
        services.hold_clear(APP_CHANNEL_HOLD_SENSOR_CHANGE, mask);
        services.hold_clear(APP_CHANNEL_HOLD_OPTO2_STATUS, mask);
    }
    if (services.clear_manual_hold_flag != nullptr) {
        services.clear_manual_hold_flag(channel);
    }
    if (services.hold_clear != nullptr) {
        services.hold_clear(APP_CHANNEL_HOLD_MANUAL, mask);
    }
    if (services.setpoint_release != nullptr) {
        services.setpoint_release(channel);
    }
    if (services.diag_request != nullptr) {
        services.diag_request(APP_CHANNEL_DIAG_MODE_CHANGED, channel);
    }
    // The mode is saved only after every service has run. The sensor-parameter reload then reads
    // with the new mode in place.
    std::uint8_t result = settings::Set(kParamMode, channel, mode);
    result &= APP_SETTINGS_LoadSensorParams();
    return result;
}

std::uint8_t APP_CHANNEL_SetSensorType(std::uint8_t channel, std::uint8_t sensor_type,
                                       std::uint8_t force, std::uint8_t kind) {
    ChannelConfig config{};
    if (sensor_type >= APP_SETTINGS_SENSOR_TYPES || APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return 0;
    }
    const std::uint8_t mode = config.sensor_mode;
    std::uint8_t stored = 0;
    // The stored type's element is channel x 2 + mode, so channel 1 in digital mode reads element
    // 3. The read's result seeds the return value even though the work goes ahead.
    std::uint8_t result = settings::Get(PARAM_SENSOR_TYPE, channel * 2u + mode, &stored);
    if (stored != sensor_type || force != 0) {
        (mode == APP_SETTINGS_MODE_DIGITAL ? config.sensor_type_digital
                                           : config.sensor_type_analog) = sensor_type;
        APP_CHANNEL_SetConfig(channel, config);
        APP_SETTINGS_SetMeasurementDefaults(channel, sensor_type);
        if (sensor_type == SENSOR_TYPE_O2_OPT) {
            // Runs after the type's defaults, so its slot-0 unit and calibration mode are the
            // values that get re-applied.
            result &= ApplyOptO2Unit(channel, mode, kind);
        }
        result &= APP_SETTINGS_ReapplyMeasurements(channel);
        // Every other channel's active records are refreshed; the channel itself was just
        // re-applied.
        for (std::uint8_t other = 0; other < APP_CHANNEL_GetCounts().ChannelCount; ++other) {
            if (other != channel) {
                APP_SETTINGS_RefreshActiveRecords(other);
            }
        }
        return result;
    }
    // Same type without force: only kind 2 (another sensor) does anything more.
    if (kind != 2) {
        return result;
    }
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    if (sensor_type == SENSOR_TYPE_O2_OPT) {
        result &= ApplyOptO2Unit(channel, mode, kind);
        result &= APP_SETTINGS_ReapplyMeasurements(channel);
    } else if (sensor_type == SENSOR_TYPE_PH_ORP) {
        // Without a sensor_record service the pH defaults are never refilled.
        if (services.sensor_record != nullptr && NeedsPhDefaults(services.sensor_record(channel))) {
            APP_SETTINGS_SetMeasurementDefaults(channel, SENSOR_TYPE_PH_ORP);
            result &= APP_SETTINGS_ReapplyMeasurements(channel);
        }
    } else if (sensor_type == SENSOR_TYPE_TDL && services.is_connected != nullptr &&
               services.is_connected(channel) != 0) {
        result &= TakeReportedGases(channel);
    }
    return result;
}

std::uint8_t APP_CHANNEL_MeasCodeToIndex(std::uint8_t code) {
    std::uint8_t slot = APP_SETTINGS_SLOT_NONE;
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < channels; ++channel) {
        const unsigned first = channel * kCodesPerChannel;
        // The loop does not stop at a match, and each range includes first + 8, so the last
        // matching channel wins. With 4 slots and two channels, code 8 matches channel 0 and then
        // channel 1, giving slot 1 x 4 + 0 = 4. Code 13 gives 4 + 1 = 5.
        if (code >= first && code <= first + kCodesPerChannel) {
            slot =
                static_cast<std::uint8_t>(channel * APP_SETTINGS_SLOTS + code % APP_SETTINGS_SLOTS);
        }
    }
    return slot;
}

namespace {

// The mode-byte reset runs for every kind. With kind 2 the stored calibration mode is only written
// back unchanged to the data item and the store.
std::uint8_t ApplyOptO2Unit(std::uint8_t channel, std::uint8_t mode, std::uint8_t kind) {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    if (services.reset_opt_o2_mode != nullptr) {
        services.reset_opt_o2_mode(channel);
    }
    std::uint8_t cal_mode = 0;
    std::uint8_t result = settings::Get(kParamProcessCalMode, channel, &cal_mode);
    if (kind != 2) {
        const OptO2Unit& unit = kind == 1 ? kOptO2PercentAir : kOptO2Oxygen;
        MeasurementEntry* entry =
            APP_SETTINGS_GetMeasurementEntry(channel, mode * APP_SETTINGS_SLOTS);
        entry->unit_code = unit.unit_code;
        entry->second_code = unit.second_code;
        entry->display = unit.display;
        cal_mode = unit.process_cal_mode;
    }
    // The data item is updated before the store. The result is the AND of the read and the save.
    APP_DATA_Set(kItemProcessCalMode, channel, &cal_mode, sizeof cal_mode);
    result &= settings::Set(kParamProcessCalMode, channel, cal_mode);
    return result;
}

// A memory-page pH sensor whose installation block asks for the type's default measurements.
bool NeedsPhDefaults(const SensorRecord* sensor) {
    if (sensor == nullptr) {
        return false;
    }
    const std::uint8_t* block = sensor->installation;
    // The first form also needs the record's own type to be pH. The second form needs bit 0x04 of
    // byte 8 to be clear and does not check the type.
    const bool first_form = block[0] == 1 && sensor->sensor_type == SENSOR_TYPE_PH_ORP &&
                            block[1] == 1 && block[2] == 4 && block[4] == 1;
    const bool second_form = block[0] == 2 && block[1] == 1 && (block[2] == 1 || block[2] == 4) &&
                             (block[8] & 0x04) == 0;
    return first_form || second_form;
}

// A TDL sensor that reports other gases than the channel's: its gases become the channel's and
// the digital mode's units follow them.
std::uint8_t TakeReportedGases(std::uint8_t channel) {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    const SensorRecord* sensor =
        services.sensor_record != nullptr ? services.sensor_record(channel) : nullptr;
    // No sensor record counts as success with nothing changed.
    if (sensor == nullptr) {
        return 1;
    }
    // Value-initialised, so bytes not copied below are zero and the byte-wise comparison sees only
    // reported data.
    TdlGasRecord reported{};
    std::memcpy(reported.gas1_name, sensor->variant + kVariantGas1, kGasTextSize - 1);
    std::memcpy(reported.gas2_name, sensor->installation + kInstallGas2, kGasTextSize - 1);
    reported.gas1_unit = sensor->installation[kInstallFlagA];
    reported.gas2_unit = sensor->installation[kInstallFlagB];
    reported.second_gas = sensor->installation[kInstallTwoGases];
    TdlGasRecord* gases = APP_SETTINGS_GetTdlGas(channel);
    // Gases already stored: returns 1 without touching units or texts.
    if (std::memcmp(gases, &reported, sizeof reported) == 0) {
        return 1;
    }
    *gases = reported;
    // Every slot of the digital mode gets its default unit kind, whichever mode is active. This
    // happens before the re-apply and the text rebuild.
    for (std::uint8_t slot = 0; slot < APP_SETTINGS_SLOTS; ++slot) {
        MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(
            channel, APP_SETTINGS_MODE_DIGITAL * APP_SETTINGS_SLOTS + slot);
        APP_SETTINGS_DefaultMeasurementKind(channel, slot, &entry->unit_code);
    }
    const std::uint8_t result = APP_SETTINGS_ReapplyMeasurements(channel);
    APP_SETTINGS_BuildGasTexts(channel);
    return result;
}

}  // namespace
