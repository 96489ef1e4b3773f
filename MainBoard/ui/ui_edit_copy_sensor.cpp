// The sensor parameters of the edit copies: one record per channel, chosen by the channel's
// edited sensor type, loaded from and applied to the channel's data items (configuration block
// unless named) and the parameter store.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_queue.h"
#include "sensor_type.h"
#include "ui_edit_copy.h"
#include "ui_edit_copy_private.h"

namespace {

using namespace edit_copy;

// Groups the sensor types whose edit-copy records share one layout. LoadChannel and ApplyChannel
// both switch on it, so a family added here needs a case in both.
enum SensorFamily : std::uint8_t {
    FAMILY_NONE,
    FAMILY_PH,
    FAMILY_O2,
    FAMILY_COND,
    FAMILY_OPT_O2,
    FAMILY_O3,
    FAMILY_CO2,
    FAMILY_CO2_HI,
    FAMILY_TDL,
};

// Any type not listed, including an unknown one, gives FAMILY_NONE, and for it both loading and
// applying do nothing.
SensorFamily FamilyOf(std::uint8_t type) {
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
            return FAMILY_PH;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            return FAMILY_O2;
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            return FAMILY_COND;
        case SENSOR_TYPE_O2_OPT:
            return FAMILY_OPT_O2;
        case SENSOR_TYPE_O3:
            return FAMILY_O3;
        case SENSOR_TYPE_CO2:
            return FAMILY_CO2;
        case SENSOR_TYPE_CO2_HI:
            return FAMILY_CO2_HI;
        case SENSOR_TYPE_TDL:
            return FAMILY_TDL;
        default:
            return FAMILY_NONE;
    }
}

// A polarization that moved by more than this updates the amperometric delta.
constexpr float kPolarizationStep = 0.01f;
// A sensor float within this distance of the edited value counts as unchanged, so Co2SensorRule
// neither writes it nor asks for a parameter write.
constexpr double kSensorValueStep = 1.0e-9;

// The CO2 hi constants E and F of kinds 0-2.
struct Co2HiConstants {
    // Copied into the CO2 hi record's p94 on apply.
    float e;
    // Copied into the CO2 hi record's p95 on apply.
    float f;
};
// Indexed by the record's p93. With p93 equal to 1, apply stores 1.471 and 2491. With p93 at 3 or
// more, the edited p94 and p95 are kept.
constexpr Co2HiConstants kCo2HiConstants[] = {
    {1.4202f, 2485.0f}, {1.471f, 2491.0f}, {1.3454f, 2370.0f}};

// Items of the configuration (C), sensor (S) and sensor-information (I) blocks.
std::uint8_t CB(std::uint16_t index, std::uint8_t channel) {
    return Item<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, index, channel);
}
float CF(std::uint16_t index, std::uint8_t channel) {
    return Item<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, index, channel);
}
std::uint16_t CH(std::uint16_t index, std::uint8_t channel) {
    return Item<std::uint16_t>(DD_BLOCK_CONFIG, DD_TYPE_U16, index, channel);
}
float SF(std::uint16_t index, std::uint8_t channel) {
    return Item<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel);
}
void SetCB(std::uint16_t index, std::uint8_t channel, std::uint8_t value) {
    SetItem(DD_BLOCK_CONFIG, DD_TYPE_BYTE, index, channel, value);
}
void SetCF(std::uint16_t index, std::uint8_t channel, float value) {
    SetItem(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, index, channel, value);
}
void SetSB(std::uint16_t index, std::uint8_t channel, std::uint8_t value) {
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel, value);
}
void SetSH(std::uint16_t index, std::uint8_t channel, std::uint16_t value) {
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, index, channel, value);
}
void SetSF(std::uint16_t index, std::uint8_t channel, float value) {
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel, value);
}

std::uint16_t Integral(float value) {
    return static_cast<std::uint16_t>(value + 0.5f);
}

// Clamps the counted channels to the number of per-channel edit copies, so the loops below never
// index past UiEditCopies.sensor.
std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

// A digital pH sensor that keeps its own offset: kind bytes 1, 1, 4 with reported type 0 and
// kind word 1, or kind bytes 2, 1 and 1 or 4.
bool KeepsOwnOffset(std::uint8_t channel) {
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // A channel without a sensor record never keeps its own offset.
    if (sensor == nullptr) {
        return false;
    }
    const std::uint8_t* kind = sensor->installation;
    return (kind[0] == 1 && kind[1] == 1 && kind[2] == 4 &&
            sensor->sensor_type == SENSOR_TYPE_PH_ORP && kind[4] == 1) ||
           (kind[0] == 2 && kind[1] == 1 && (kind[2] == 1 || kind[2] == 4));
}

// Only a change larger than kPolarizationStep counts. Going from 0.700 to 0.705 leaves the delta
// alone. Going from 0.700 to 0.720 updates it and, for a digital sensor, also queues the channel's
// update job.
void PolarizationRule(std::uint8_t channel, float old_value, float new_value, bool digital) {
    if (std::fabs(new_value - old_value) > kPolarizationStep) {
        APP_CHANNEL_UpdateAmpDelta(channel);
        if (digital) {
            APP_CHANNEL_RequestUpdateJob(channel);
        }
    }
}

// Fills only the record of the type's family; the records of other families stay as they were. The
// ORP stability byte is read only for a digital pH/ORP sensor, and the sensor floats 65 and 66
// only for an analog CO2 one, which matches what ApplyChannel writes back.
void LoadChannel(std::uint8_t c, SensorParamsCopy& copy, std::uint8_t type, bool digital) {
    switch (FamilyOf(type)) {
        case FAMILY_PH:
            copy.ph.buffer_table = CB(1, c);
            copy.ph.stability = CB(2, c);
            copy.ph.zero_point = CF(0, c);
            copy.ph.p90 = CF(1, c);
            copy.ph.p91 = CF(2, c);
            if (type == SENSOR_TYPE_PH_ORP && digital) {
                copy.ph.orp_stability = CB(7, c);
            }
            break;
        case FAMILY_O2:
            APP_SETTINGS_GetO2CalConfig(&copy.o2, c);
            break;
        case FAMILY_COND:
            // Slot j uses byte 8+j, float 10+j for value_b and float 16+j for value_a, and
            // ApplyCond writes the same indices.
            for (std::uint8_t j = 0; j < UI_EDIT_COPY_COND_SLOTS; ++j) {
                copy.cond.setting[j] = CB(static_cast<std::uint16_t>(8 + j), c);
                copy.cond.value_b[j] = CF(static_cast<std::uint16_t>(10 + j), c);
                copy.cond.value_a[j] = CF(static_cast<std::uint16_t>(16 + j), c);
            }
            break;
        case FAMILY_OPT_O2:
            APP_SETTINGS_GetOptO2CalConfig(&copy.opt_o2, c);
            break;
        case FAMILY_O3:
            copy.o3.p287 = CB(24, c);
            copy.o3.p288 = CF(44, c);
            copy.o3.p289 = CF(45, c);
            break;
        case FAMILY_CO2:
            copy.co2.co2_buffer_table = CB(4, c);
            copy.co2.co2_stability = CB(5, c);
            copy.co2.p211 = CF(9, c);
            copy.co2.p212 = CB(6, c);
            if (!digital) {
                copy.co2.p213 = SF(65, c);
                copy.co2.p214 = SF(66, c);
            }
            break;
        case FAMILY_CO2_HI:
            copy.co2_hi.p92 = CB(35, c);
            copy.co2_hi.p93 = CB(36, c);
            copy.co2_hi.p94 = CF(56, c);
            copy.co2_hi.p95 = CF(57, c);
            break;
        case FAMILY_TDL:
            copy.tdl.p124 = CB(37, c);
            copy.tdl.p125 = CB(38, c);
            copy.tdl.p126 = CB(39, c);
            break;
        case FAMILY_NONE:
            break;
    }
}

void ApplyPh(std::uint8_t c, const PhParams& ph, std::uint8_t type, bool digital) {
    // The offset rule, the old zero point and the current offset are all read before the writes
    // below, because SetCF(0) overwrites the zero point they compare against.
    const bool offset_rule = KeepsOwnOffset(c);
    const float old_zero = CF(0, c);
    const float offset = Item<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 155, c);
    SetCB(1, c, ph.buffer_table);
    SetCB(2, c, ph.stability);
    SetCF(0, c, ph.zero_point);
    SetCF(1, c, ph.p90);
    SetCF(2, c, ph.p91);
    if (type == SENSOR_TYPE_PH_ORP && digital) {
        SetCB(7, c, ph.orp_stability);
    }
    APP_SETTINGS_SavePhParams(&ph, c, digital ? 1 : 0);
    // The offset moves with the zero point. For example, old zero 7.00, new zero 7.05 and offset
    // 0.20 store 0.25 back into item 155. The comparison is exact, so any change moves it.
    if (offset_rule && ph.zero_point != old_zero) {
        SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 155, c, offset + (ph.zero_point - old_zero));
    }
}

void ApplyCond(std::uint8_t c, const CondSettingsCopy& cond, bool digital) {
    const std::uint8_t mode = digital ? 1 : 0;
    Group205Params* stored = APP_SETTINGS_GetGroup205(c);
    for (std::uint8_t j = 0; j < UI_EDIT_COPY_COND_SLOTS; ++j) {
        SetCB(static_cast<std::uint16_t>(8 + j), c, cond.setting[j]);
        SetCF(static_cast<std::uint16_t>(10 + j), c, cond.value_b[j]);
        SetCF(static_cast<std::uint16_t>(16 + j), c, cond.value_a[j]);
        // Analog slots come first and digital slots follow them, and each channel adds
        // APP_SETTINGS_GROUP205_POINTS. For example, if UI_EDIT_COPY_COND_SLOTS were 3, digital
        // slot 1 would be point 4.
        const std::uint8_t point = static_cast<std::uint8_t>(UI_EDIT_COPY_COND_SLOTS * mode + j);
        const std::uint32_t element = APP_SETTINGS_GROUP205_POINTS * c + point;
        SetParam(kParamCondSetting, element, cond.setting[j]);
        SetParam(kParamCondValueA, element, cond.value_a[j]);
        SetParam(kParamCondValueB, element, cond.value_b[j]);
        // Without a stored group the configuration items and the parameter store are still
        // written.
        if (stored != nullptr) {
            stored->p205[point] = cond.setting[j];
            stored->p206[point] = cond.value_a[j];
            stored->p207[point] = cond.value_b[j];
        }
    }
}

// The optical O2 sensor takes the edited settings: its measuring mode (unless a calibration
// runs) and its configuration values, then a parameter write.
void SensorWriteRule(std::uint8_t c, const OptO2Params& record) {
    // The measuring mode is written only while no calibration runs on the channel: p114 of 1 gives
    // 6, 2 gives 7 and any other value gives 5, followed by an update job. Everything after this
    // block is written in every case.
    if (CalRunningFlags[c] == 0) {
        const std::uint16_t mode = record.p114 == 1 ? 6 : record.p114 == 2 ? 7 : 5;
        SetSH(17, c, mode);
        APP_CHANNEL_RequestUpdateJob(c);
    }
    SetSB(57, c, 1);
    SetSB(62, c, 1);
    for (std::uint16_t index = 58; index <= 61; ++index) {
        SetSB(index, c, 0);
    }
    // Configuration floats 47 and 48 reach the sensor as rounded words. The other items are copied
    // unchanged, and a single parameter-write request follows all of them.
    SetSH(10, c, Integral(CF(47, c)));
    SetSH(14, c, Integral(CF(48, c)));
    SetSH(3, c, CH(20, c));
    SetSH(4, c, CH(21, c));
    SetSH(5, c, CH(22, c));
    SetSB(63, c, CB(32, c));
    SetSF(54, c, CF(53, c));
    APP_CHANNEL_RequestParamsWrite(c);
}

void Co2SensorRule(std::uint8_t c, const Group209Params& co2, bool digital) {
    // Only a connected digital channel whose current digital type is CO2 gets here. For analog
    // channels ApplyChannel has already written floats 65 and 66 directly.
    if (!digital || APP_CHANNEL_IsSensorConnected(c) == 0 ||
        CurrentConfig(c).sensor_type_digital != SENSOR_TYPE_CO2) {
        return;
    }
    SetSB(21, c, 0);
    SetSB(72, c, 0);
    bool written = false;
    // Writes a sensor float only when it moved by more than kSensorValueStep and notes that it
    // did, so an unchanged pair asks for no parameter write.
    const auto update = [&](std::uint16_t index, float value) {
        if (std::fabs(static_cast<double>(value) - static_cast<double>(SF(index, c))) >
            kSensorValueStep) {
            SetSF(index, c, value);
            written = true;
        }
    };
    update(65, co2.p213);
    update(66, co2.p214);
    if (written) {
        APP_CHANNEL_RequestParamsWrite(c);
    }
}

// Writes the family's record back to the items and the settings store, then runs that family's
// follow-up rule. The O2 and O3 cases read the old polarization before writing, so that
// PolarizationRule can compare old and new.
void ApplyChannel(std::uint8_t c, SensorParamsCopy& copy, std::uint8_t type, bool digital) {
    const std::uint8_t mode = digital ? 1 : 0;
    switch (FamilyOf(type)) {
        case FAMILY_PH:
            ApplyPh(c, copy.ph, type, digital);
            break;
        case FAMILY_O2: {
            const float old_value = CF(34, c);
            APP_SETTINGS_SetO2CalConfig(&copy.o2, c);
            APP_SETTINGS_SaveO2Params(&copy.o2, c, mode);
            PolarizationRule(c, old_value, copy.o2.polarization_measuring, digital);
            break;
        }
        case FAMILY_COND:
            ApplyCond(c, copy.cond, digital);
            break;
        case FAMILY_OPT_O2:
            APP_SETTINGS_SetOptO2CalConfig(&copy.opt_o2, c);
            APP_SETTINGS_SaveOptO2Params(&copy.opt_o2, c);
            SensorWriteRule(c, copy.opt_o2);
            break;
        case FAMILY_O3: {
            const float old_value = CF(44, c);
            SetCB(24, c, copy.o3.p287);
            SetCF(44, c, copy.o3.p288);
            SetCF(45, c, copy.o3.p289);
            APP_SETTINGS_SaveGroup287(&copy.o3, c, mode);
            PolarizationRule(c, old_value, copy.o3.p288, digital);
            break;
        }
        case FAMILY_CO2:
            SetCB(4, c, copy.co2.co2_buffer_table);
            SetCB(5, c, copy.co2.co2_stability);
            SetCF(9, c, copy.co2.p211);
            SetCB(6, c, copy.co2.p212);
            if (!digital) {
                SetSF(65, c, copy.co2.p213);
                SetSF(66, c, copy.co2.p214);
            }
            APP_SETTINGS_SaveGroup209(&copy.co2, c, mode);
            Co2SensorRule(c, copy.co2, digital);
            break;
        case FAMILY_CO2_HI:
            // A p93 outside the table keeps the edited constants as they are.
            if (copy.co2_hi.p93 < std::size(kCo2HiConstants)) {
                copy.co2_hi.p94 = kCo2HiConstants[copy.co2_hi.p93].e;
                copy.co2_hi.p95 = kCo2HiConstants[copy.co2_hi.p93].f;
            }
            SetCB(35, c, copy.co2_hi.p92);
            SetCB(36, c, copy.co2_hi.p93);
            SetCF(56, c, copy.co2_hi.p94);
            SetCF(57, c, copy.co2_hi.p95);
            APP_SETTINGS_SaveGroup92(&copy.co2_hi, c);
            break;
        case FAMILY_TDL:
            SetCB(37, c, copy.tdl.p124);
            SetCB(38, c, copy.tdl.p125);
            SetCB(39, c, copy.tdl.p126);
            APP_SETTINGS_SaveGroup124(&copy.tdl, c);
            break;
        case FAMILY_NONE:
            break;
    }
}

}  // namespace

// The record is chosen by UI_EditCopy_SensorType and the digital flag by the current sensor mode.
// Apply derives both the same way, so it writes the same record that was loaded here.
void UI_EditCopy_LoadSensorParams() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        const bool digital = CurrentConfig(c).sensor_mode == APP_SETTINGS_MODE_DIGITAL;
        LoadChannel(c, UiEditCopies.sensor[c], UI_EditCopy_SensorType(c), digital);
    }
}

void UI_EditCopy_ApplySensorParams() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        const bool digital = CurrentConfig(c).sensor_mode == APP_SETTINGS_MODE_DIGITAL;
        ApplyChannel(c, UiEditCopies.sensor[c], UI_EditCopy_SensorType(c), digital);
    }
    // After all channels are applied, the settings are marked dirty once and one empty event goes
    // into the hold update queue.
    APP_CONFDATA_SetSettingsDirty(1);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
}
