/*
 * Gives the sensor channels their sensor-level operations: link job requests for the sensor record
 * the channel holds, the job picked by that record's protocol kind, and the keeping in step of
 * configured values and sensor values in the data dictionary. Values flow one way in
 * CopySensorValues (configuration into sensor items), the other way in StoreSensorSettings (sensor
 * items into configuration and stored parameters), and both ways in the Sync functions, which ask
 * for a parameter write when the sensor must change. Per-channel sensor states and pH poll records
 * sit in fixed arrays indexed by channel; a one-second calibration counter ends the file.
 */
#include "app_channel_sensor.h"

#include <cmath>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_link.h"
#include "app_settings_sensor.h"
#include "sensor_type.h"

namespace {

using namespace dd;

// Jobs per link kind: memory-page sensor, command sensor, analog (0: none).
struct KindJobs {
    std::uint16_t memory;
    std::uint16_t command;
    std::uint16_t analog;
};
// A 0 means that kind gets no job, and Request then returns 1 without queueing anything.
constexpr KindJobs kUpdateJobs{41, 59, 10};
constexpr KindJobs kParamsWriteJobs{34, 51, 0};
constexpr KindJobs kStatisticsJobs{40, 58, 0};
// Only a command sensor gets job 56 (and job 57 below); memory-page and analog records are
// refused.
constexpr KindJobs kJob56{0, 56, 0};
constexpr KindJobs kJob57{0, 57, 0};
constexpr KindJobs kMarkerJobs{42, 60, 20};

ChannelSensorState g_state[APP_CHANNEL_CHANNEL_MAX] = {};
PhPollRecord g_ph_poll[APP_CHANNEL_CHANNEL_MAX] = {};

// Returns 1 for every refusal (channel out of range, no sensor record, digital_only on a channel
// that is not connected digitally, or no job for the kind); otherwise the result of
// APP_LINK_QueueRequest. Example: an analog record with kParamsWriteJobs and digital_only set
// stops at the digital_only check; with kUpdateJobs it queues job 10.
std::uint8_t Request(std::uint8_t channel, const KindJobs& jobs, bool digital_only) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 1;
    }
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, &key);
    // The index is none when the connection state is not 1; the key is none when only the empty
    // record matched.
    if (APP_CHANNEL_GetSensorIndex(channel) == APP_CHANNEL_RECORD_KEY_NONE ||
        key == APP_CHANNEL_RECORD_KEY_NONE) {
        return 1;
    }
    const bool digital = APP_CHANNEL_IsSensorConnected(channel) != 0;
    if (digital_only && !digital) {
        return 1;
    }
    std::uint16_t job = 0;
    switch (sensor->protocol_kind) {
        case LINK_KIND_MEMORY_SENSOR:
            // A memory-page or command record gets no job unless the configured mode is digital
            // and the connection state is 1.
            job = digital ? jobs.memory : 0;
            break;
        case LINK_KIND_COMMAND_SENSOR:
            job = digital ? jobs.command : 0;
            break;
        case LINK_KIND_ANALOG:
            // The analog job does not depend on the digital flag.
            job = jobs.analog;
            break;
        default:
            break;
    }
    if (job == 0) {
        return 1;
    }
    return APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, sensor->protocol_kind, key));
}

// No channel check; every caller has checked the channel first.
std::uint8_t DetectedType(std::uint8_t channel) {
    return APP_CHANNEL_GetRuntime(channel)->detected_type;
}
void StoreParam(std::uint32_t id, std::uint32_t element, float value) {
    APP_CONFDATA_SetParam(id, element, &value, sizeof value);
}

}  // namespace

// Null for a channel at or above APP_CHANNEL_CHANNEL_MAX, as in the next getter.
PhPollRecord* APP_CHANNEL_GetPhPollRecord(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? &g_ph_poll[channel] : nullptr;
}

ChannelSensorState* APP_CHANNEL_GetSensorState(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? &g_state[channel] : nullptr;
}

// Differences within 1e-9 count as equal, computed in double. Example: a 2.0, b 1.5 gives 0.5, so
// 1; a 1e-10, b 0 gives 0.
int APP_CHANNEL_CompareValues(float a, float b) {
    const double difference = static_cast<double>(a) - static_cast<double>(b);
    if (std::fabs(difference) <= 1e-9) {
        return 0;
    }
    return difference < 0 ? -1 : 1;
}

std::uint8_t APP_CHANNEL_RequestUpdateJob(std::uint8_t channel) {
    return Request(channel, kUpdateJobs, false);
}
std::uint8_t APP_CHANNEL_RequestParamsWrite(std::uint8_t channel) {
    return Request(channel, kParamsWriteJobs, true);
}
std::uint8_t APP_CHANNEL_RequestStatisticsJob(std::uint8_t channel) {
    return Request(channel, kStatisticsJobs, true);
}
std::uint8_t APP_CHANNEL_RequestJob56(std::uint8_t channel) {
    return Request(channel, kJob56, true);
}
std::uint8_t APP_CHANNEL_RequestJob57(std::uint8_t channel) {
    return Request(channel, kJob57, true);
}
std::uint8_t APP_CHANNEL_RequestMarkerJob(std::uint8_t channel) {
    return Request(channel, kMarkerJobs, false);
}

// Only O3 (items 44, 59, 60) and amperometric O2 (34, 47, 48) types are handled. Delta =
// configured minus sensor value, e.g. configured 20.0 and sensor 18.5 give 1.5.
void APP_CHANNEL_UpdateAmpDelta(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t type = APP_CHANNEL_GetRuntime(channel)->configured_type;
    std::uint16_t config_item = 34;
    std::uint16_t sensor_item = 47;
    std::uint16_t delta_item = 48;
    if (type == SENSOR_TYPE_O3) {
        config_item = 44;
        sensor_item = 59;
        delta_item = 60;
    } else if (!IsAmperometricO2(type)) {
        return;
    }
    const float configured = ConfigF(config_item, channel);
    SetSensorF(delta_item, channel, configured - SensorF(sensor_item, channel));
    // The empty record that stands for no matching position is zeroed, so its mode 0 also leads to
    // this write.
    if (APP_CHANNEL_GetSensorRecord(channel, nullptr)->mode == 0) {
        SetSensorF(8, channel, configured);
    }
}

// A configured value at or below about 0 (negative too) counts as unset and takes the sensor's
// value (result 0). Equal values give 0. Otherwise the sensor item takes the configured value, a
// parameter write is requested and the result is 1. Example: configured 4.0, sensor 7.0 sets
// sensor 4.0 and returns 1.
std::uint8_t APP_CHANNEL_SyncSensorPair(std::uint8_t channel, std::uint16_t configured_item,
                                        std::uint16_t sensor_item) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return 0;
    }
    const float configured = SensorF(configured_item, channel);
    const float sensor = SensorF(sensor_item, channel);
    if (APP_CHANNEL_CompareValues(configured, 0.0f) <= 0) {  // below 1e-9
        SetSensorF(configured_item, channel, sensor);
        return 0;
    }
    if (APP_CHANNEL_CompareValues(configured, sensor) == 0) {
        return 0;
    }
    SetSensorF(sensor_item, channel, configured);
    APP_CHANNEL_RequestParamsWrite(channel);
    return 1;
}

// Configuration words 17-19 pair with sensor words 13-15. A zero configured word adopts the
// sensor's value with no write; a differing nonzero one overrides the sensor. Configuration byte
// 23 must match sensor word 12. At most one parameter write is requested, after all four checks.
void APP_CHANNEL_SyncO3Params(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    bool write = false;
    for (std::uint16_t i = 0; i < 3; ++i) {
        const std::uint16_t configured = ConfigH(static_cast<std::uint16_t>(17 + i), channel);
        const std::uint16_t sensor_item = static_cast<std::uint16_t>(13 + i);
        const std::uint16_t sensor = SensorH(sensor_item, channel);
        if (configured == 0) {
            APP_DATA_SetItem(DD_BLOCK_CONFIG, DD_TYPE_U16, static_cast<std::uint16_t>(17 + i),
                             channel, sensor);
        } else if (configured != sensor) {
            SetSensorH(sensor_item, channel, configured);
            write = true;
        }
    }
    const std::uint8_t mode =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 23, channel);
    if (SensorH(12, channel) != mode) {
        SetSensorH(12, channel, mode);
        write = true;
    }
    if (write) {
        APP_CHANNEL_RequestParamsWrite(channel);
    }
}

// Each pair is {configuration item, sensor item}, copied for the class of the detected type; a
// type outside every branch copies nothing.
void APP_CHANNEL_CopySensorValues(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    struct Copy {
        std::uint16_t from;
        std::uint16_t to;
    };
    auto floats = [channel](std::initializer_list<Copy> copies) {
        for (const Copy& copy : copies) {
            SetSensorF(copy.to, channel, ConfigF(copy.from, channel));
        }
    };
    auto words = [channel](std::initializer_list<Copy> copies) {
        for (const Copy& copy : copies) {
            SetSensorH(copy.to, channel, ConfigH(copy.from, channel));
        }
    };
    if (IsPhClass(type)) {
        floats({{3, 16}, {5, 17}, {4, 18}, {6, 19}, {7, 12}, {8, 14}});
        words({{0, 3}, {1, 4}, {2, 5}});
    } else if (IsAmperometricO2(type)) {
        floats({{35, 16}, {37, 17}, {36, 18}, {38, 19}, {39, 12}, {40, 14}});
        words({{12, 3}, {13, 4}, {14, 5}});
    } else if (IsCommandConductivity(type)) {
        floats({{22, 16}, {24, 17}, {23, 18}, {25, 19}, {26, 22}, {27, 23}});
        words({{6, 3}, {8, 4}});
    } else if (IsCellConductivity(type)) {
        floats({{22, 16}, {24, 17}, {23, 18}, {25, 19}});
        words({{5, 3}, {7, 4}});
    } else if (type == SENSOR_TYPE_O2_OPT) {
        // Optical O2 keeps configuration word 23 as a float in sensor item 15.
        SetSensorF(15, channel, static_cast<float>(ConfigH(23, channel)));
        words({{20, 3}, {21, 4}, {22, 5}});
        floats({{54, 16}, {55, 17}});
    } else if (type == SENSOR_TYPE_O3) {
        floats({{42, 12}, {43, 14}});
        SetSensorH(12, channel,
                   APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 23, channel));
        // Unlike APP_CHANNEL_SyncO3Params, a zero configured word is skipped here and the sensor
        // word stays as it is.
        for (std::uint16_t i = 0; i < 3; ++i) {
            const std::uint16_t value = ConfigH(static_cast<std::uint16_t>(17 + i), channel);
            if (value != 0) {
                SetSensorH(static_cast<std::uint16_t>(13 + i), channel, value);
            }
        }
    }
}

// Sensor floats 12 and 14 go into two configuration items and two stored parameters whose element
// is the channel. Conductivity writes only configuration, not parameters. Settings are marked
// dirty for any valid channel, even for a type with no branch.
void APP_CHANNEL_StoreSensorSettings(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    auto store = [channel](std::uint16_t config_a, std::uint16_t config_b, std::uint32_t param_a,
                           std::uint32_t param_b) {
        const float a = SensorF(12, channel);
        const float b = SensorF(14, channel);
        SetConfigF(config_a, channel, a);
        SetConfigF(config_b, channel, b);
        StoreParam(param_a, channel, a);
        StoreParam(param_b, channel, b);
    };
    if (IsPhClass(type)) {
        store(7, 8, 134, 135);
    } else if (IsAmperometricO2(type)) {
        store(39, 40, 280, 281);
    } else if (type == SENSOR_TYPE_O3) {
        store(42, 43, 285, 286);
        // O3 also stores configuration words 17-19 as parameters 290-292.
        for (std::uint16_t i = 0; i < 3; ++i) {
            std::uint16_t value = ConfigH(static_cast<std::uint16_t>(17 + i), channel);
            APP_CONFDATA_SetParam(290 + i, channel, &value, sizeof value);
        }
    } else if (IsConductivity(type)) {
        SetConfigF(26, channel, SensorF(22, channel));
        SetConfigF(27, channel, SensorF(23, channel));
    }
    APP_CONFDATA_SetSettingsDirty(1);
}

// Fills only the fields of the type's class; the other fields, and the whole record for other
// types, stay as the caller left them.
void APP_CHANNEL_MonitorFromSensor(std::uint8_t channel, SensorMonitorRecord* record) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX || record == nullptr) {
        return;
    }
    const std::uint8_t type = DetectedType(channel);
    const float a = SensorF(12, channel);
    const float b = SensorF(14, channel);
    if (IsPhClass(type)) {
        record->p134 = a;
        record->p135 = b;
    } else if (IsAmperometricO2(type)) {
        record->p280 = a;
        record->p281 = b;
    } else if (type == SENSOR_TYPE_O3) {
        record->p285 = a;
        record->p286 = b;
        record->p290 = ConfigH(17, channel);
        record->p291 = ConfigH(18, channel);
        record->p292 = ConfigH(19, channel);
    }
}

// True for the gas ppm type; a dissolved amperometric O2 sensor counts as gas when byte 11 of its
// model is 'G' or 'g'.
bool APP_CHANNEL_IsGasO2Sensor(std::uint8_t channel) {
    if (channel >= APP_CHANNEL_CHANNEL_MAX) {
        return false;
    }
    const std::uint8_t type = DetectedType(channel);
    if (type == SENSOR_TYPE_O2_GAS_PPM) {
        return true;
    }
    if (!IsAmperometricO2Dissolved(type)) {
        return false;
    }
    // With no matching position the empty record is zeroed, so the mark is 0 and the result is
    // false.
    const char mark = APP_CHANNEL_GetSensorRecord(channel, nullptr)->model[11];
    return mark == 'G' || mark == 'g';
}

std::uint8_t CalRunningFlags[APP_CHANNEL_CHANNEL_MAX];

std::uint16_t CalElapsedSeconds = 0;

void APP_CAL_CountTick() {
    // After 65535 the next tick gives 0.
    ++CalElapsedSeconds;  // wraps at 16 bits
}

// Widened only; callers still see a count that wraps at 65535.
std::uint32_t APP_CAL_GetTickCount() {
    return CalElapsedSeconds;
}
