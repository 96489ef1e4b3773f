/*
 * Loads the calibration set-up record from a channel's configuration items, and at each start
 * writes that record, the chosen unit and the Adjust choice into the calibration context items
 * (block 2, channel 0). CAL_Setup_LoadForType fills the record. CAL_Setup_PrepareContext then
 * dispatches on CalSetupRecord.sensorType to one Prepare function per sensor family and returns
 * the screen that runs the calibration. All Prepare functions share CalSetupRecord and CalChannel.
 * The defaultsPending flag lets a default reference value be written once, on the first start
 * after it is set; the step that spends it clears it. CAL_UnitConvertClamp turns stored sensor
 * values into the chosen unit within that unit's entry limits.
 */
#include "cal_setup.h"

#include <algorithm>
#include <cmath>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_settings_channel.h"
#include "app_temp.h"
#include "app_topology.h"
#include "cal_readers.h"
#include "cal_unit_table.h"
#include "sensor_type.h"
#include "ui_codes.h"

namespace {

// ORP starts write this reference when defaults are pending, instead of copying a value from
// sensor data.
constexpr float kMillivoltNone = 0.0F;

// Calibration-context items (block 2; the channel argument is ignored).
constexpr DataItemId CtxB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
constexpr DataItemId CtxW(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, n);
}
// These helpers build item ids only; the channel travels with each Get or Set. Sensor-info, config
// and sensor items go to a real channel, while context items always go to kContextChannel.
constexpr DataItemId InfoF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n);
}
constexpr DataItemId CfgB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, n);
}
constexpr DataItemId CfgF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, n);
}
constexpr DataItemId SensorB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n);
}
constexpr DataItemId SensorF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n);
}

constexpr std::uint8_t kContextChannel = 0;
constexpr std::uint8_t kTempSourceFixed = TEMP_SOURCE_FIXED;

// Exactly sizeof field bytes are read, so the field's type must match the item's data type (byte,
// float or u16).
template <typename T>
void Read(DataItemId id, std::uint8_t channel, T& field) {
    APP_DATA_Get(id, channel, &field, sizeof field);  // a refused read keeps the field
}
// Context items are always written to channel 0. The value parameter lets literals and record
// fields be passed alike.
template <typename T>
void Write(DataItemId id, T value) {
    APP_DATA_Set(id, kContextChannel, &value, sizeof value);
}
// Unlike Write, this targets a sensor item of CalChannel, not the context.
void WriteSensorByte(std::uint16_t n, std::uint8_t value) {
    APP_DATA_Set(SensorB(n), CalChannel, &value, sizeof value);
}
// Copies float item source of CalChannel into context item target; nothing when the read fails.
void Copy(DataItemId source, DataItemId target) {
    float value = 0.0F;
    if (APP_DATA_Get(source, CalChannel, &value, sizeof value) != 0) {
        Write(target, value);
    }
}

bool IsUnit(CalUnit unit, std::initializer_list<CalUnit> units) {
    return std::find(units.begin(), units.end(), unit) != units.end();
}
bool IsTemperature(CalUnit unit) {
    return unit == CalUnit::DegC || unit == CalUnit::DegF;
}
// This compares numeric codes, so every code between first and last counts. For example,
// Ppm..UgPerL covers codes 5 to 8: Ppm, Ppb, MgPerL and UgPerL.
bool InRange(CalUnit unit, CalUnit first, CalUnit last) {
    return CAL_UnitCode(unit) >= CAL_UnitCode(first) && CAL_UnitCode(unit) <= CAL_UnitCode(last);
}
// A reference value taken from sensor data, as a value of unit: a NaN becomes the unit's minimum.
float SensorReference(float value, CalUnit unit) {
    return std::isnan(value) ? CalEntryLimits(CAL_UnitCode(unit)).minimum : value;
}

// "Write default v": only while defaultsPending is set, then cleared.
void WriteDefault(float value) {
    if (CalSetupRecord.defaultsPending == 1) {
        Write(CAL_ITEM_REFERENCE, value);
        CalSetupRecord.defaultsPending = 0;
    }
}

// These are the start's choices, fixed once per call. slope is true when the Adjust row shows
// Slope; process is true when the record's method is Process.
struct StartChoice {
    CalUnit unit;
    bool slope;
    bool process;
};

std::uint32_t PrepareAnalogTemperature(const StartChoice& c);
std::uint32_t PreparePh(const StartChoice& c);
void PrepareAmperometricO2(const StartChoice& c);
void PrepareConductivity(const StartChoice& c, std::uint8_t type);
void PrepareOpticalO2(const StartChoice& c);
void PrepareOzone(const StartChoice& c);
void PreparePhPna(const StartChoice& c);
void PrepareCo2(const StartChoice& c);
void PrepareCo2Hi(const StartChoice& c);
std::uint32_t PrepareTdl(const StartChoice& c);
std::uint8_t PhSensorCode(CalUnit unit, std::uint16_t method, std::uint8_t stability);

}  // namespace

// With no sensor record, a zero-initialised identity is returned. CAL_IsHistoryPh is then false,
// because the class is 0.
CalSensorIdentity CAL_SensorIdentity(std::uint8_t channel) {
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor == nullptr) {
        return {};
    }
    const std::uint8_t* block = sensor->installation;
    // The word is little-endian: bytes 0x34 and 0x12 at offsets 4 and 5 give 0x1234.
    return {.id_class = block[0],
            .id_group = block[1],
            .id_model = block[2],
            .id_word = static_cast<std::uint16_t>(block[4] | block[5] << 8),
            .feature_flags = block[8],
            .reported_type = sensor->sensor_type,
            .variant = static_cast<std::uint8_t>(sensor->variant[0] & 0x03)};
}

bool CAL_IsHistoryPh(const CalSensorIdentity& identity) {
    return identity.id_class == 2 && identity.id_group == 1 &&
           (identity.id_model == 1 || identity.id_model == 4);
}

bool CAL_IsDigitalChannel(std::uint8_t channel) {
    ChannelConfig config{};
    // A refused config read counts as an analog channel.
    return APP_CHANNEL_GetConfig(channel, &config) != 0 && config.sensor_mode == 1;
}

// Each case reads only the fields its family uses. Fields of other families keep whatever an
// earlier call or edit left in the record.
std::uint8_t CAL_Setup_LoadForType(std::uint8_t sensor_type, std::uint8_t channel) {
    CalSetup& r = CalSetupRecord;
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA: {
            Read(CfgB(1), channel, r.bufferTable);
            Read(CfgB(2), channel, r.stability);
            const TempSourceTable* sources = APP_SETTINGS_GetTempSources();
            // Only analog pH/ORP channels (not PNA, not digital) whose temperature source is Fixed
            // take the fixed temperature. Otherwise fixedTemperature is left as it was.
            if (sensor_type == SENSOR_TYPE_PH_ORP && !CAL_IsDigitalChannel(channel) &&
                sources != nullptr && channel < APP_SETTINGS_CHANNELS &&
                sources->source[channel] == kTempSourceFixed) {
                r.fixedTemperature = sources->fixed_temperature[channel];
            }
            return 1;
        }
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            // Amperometric oxygen uses config items 16-20 and 28-31. The optical case below reads
            // the same fields from different item numbers and has no salinity.
            Read(CfgF(28), channel, r.calPressure);
            Read(CfgB(19), channel, r.calPressureUnit);
            Read(CfgF(29), channel, r.procPressure);
            Read(CfgB(20), channel, r.procPressureUnit);
            Read(CfgF(31), channel, r.relHumidity);
            Read(CfgF(30), channel, r.salinity);
            Read(CfgB(16), channel, r.pressureChoice);
            Read(CfgB(18), channel, r.procPressureSource);
            Read(CfgB(17), channel, r.stability);
            return 1;
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            r.compMode = 1;  // "Standard", whatever the channel's own compensation
            // The coefficient 2.0 %/degC goes with the Standard mode; neither value is read from
            // the channel.
            r.compCoefficient = 2.0F;
            return 1;
        case SENSOR_TYPE_O2_OPT:
            Read(CfgF(46), channel, r.calPressure);
            Read(CfgB(28), channel, r.calPressureUnit);
            Read(CfgF(47), channel, r.procPressure);
            Read(CfgB(29), channel, r.procPressureUnit);
            Read(CfgF(49), channel, r.relHumidity);
            Read(CfgB(25), channel, r.pressureChoice);
            Read(CfgB(27), channel, r.procPressureSource);
            Read(CfgB(26), channel, r.stability);
            Read(CfgB(34), channel, r.procCalMode);
            return 1;
        case SENSOR_TYPE_O3:
            Read(CfgB(24), channel, r.stability);
            return 1;
        case SENSOR_TYPE_CO2:
            Read(CfgB(4), channel, r.bufferTable);
            Read(CfgB(5), channel, r.stability);
            return 1;
        case SENSOR_TYPE_CO2_HI:
            Read(CfgB(35), channel, r.stability);
            return 1;
        case SENSOR_TYPE_TDL:
            // TDL takes fixed start values (1013 mbar, a 1000 mm path, 23 degC) and reads no
            // config item.
            r.procPressure = 1013.0F;
            r.pathLength = 1000;
            r.tdlTemperature = 23.0F;
            r.calPressureUnit = 3;  // hPa
            return 1;
        default:
            return 0;
    }
}

// On an analog channel, a temperature unit goes to the analog temperature set-up whatever the
// sensor type. Otherwise the record's sensor type chooses. Only the pH and TDL paths pick their
// own screen; an unknown type writes nothing and still gets the procedure screen.
std::uint32_t CAL_Setup_PrepareContext(CalUnit unit, std::uint16_t adjust_text) {
    const StartChoice c{.unit = unit,
                        .slope = adjust_text == CAL_TEXT_SLOPE,
                        .process = CalSetupRecord.method == CAL_TEXT_PROCESS};
    if (!CAL_IsDigitalChannel(CalChannel) && IsTemperature(unit)) {
        return PrepareAnalogTemperature(c);
    }
    const std::uint8_t type = CalSetupRecord.sensorType;
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
            return PreparePh(c);
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            PrepareAmperometricO2(c);
            break;
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            PrepareConductivity(c, type);
            break;
        case SENSOR_TYPE_O2_OPT:
            PrepareOpticalO2(c);
            break;
        case SENSOR_TYPE_O3:
            PrepareOzone(c);
            break;
        case SENSOR_TYPE_PH_PNA:
            PreparePhPna(c);
            break;
        case SENSOR_TYPE_CO2:
            PrepareCo2(c);
            break;
        case SENSOR_TYPE_CO2_HI:
            PrepareCo2Hi(c);
            break;
        case SENSOR_TYPE_TDL:
            return PrepareTdl(c);
        default:
            break;
    }
    return SCREEN_CAL_PROCEDURE;
}

void CAL_UnitConvertClamp(DataItemId source, CalUnit unit, DataItemId target) {
    float value = 0.0F;
    // A refused read returns before anything is written, so the target keeps its old value.
    if (APP_DATA_Get(source, CalChannel, &value, sizeof value) == 0) {
        return;
    }
    switch (unit) {
        case CalUnit::DegF:
            // Example: 25 degC gives 25 x 1.8 + 32 = 77 degF.
            value = value * 1.8F + 32.0F;
            break;
        case CalUnit::Siemens:
            value = value * 1e-6F;
            break;
        case CalUnit::OhmCm:
            // Example: 2 gives 1 / 2e-6 = 500000. A zero of either sign gives 1000 instead of a
            // division by zero.
            value = value == 0.0F ? 1000.0F : 1.0F / (value * 1e-6F);
            break;
        default:
            break;
    }
    // Limits are looked up for the chosen unit, so the clamp applies to the converted value.
    const CalLimits limits = CalEntryLimits(CAL_UnitCode(unit));
    // Written as "not at least the minimum" so that a NaN takes the minimum too.
    if (!(value >= limits.minimum)) {
        value = limits.minimum;
    } else if (value > limits.maximum) {
        value = limits.maximum;
    }
    Write(target, value);
}

std::uint8_t UI_Channel_TempElement(std::uint8_t channel) {
    const TempSourceTable* sources = APP_SETTINGS_GetTempSources();
    // A missing source table, or a channel at or beyond APP_SETTINGS_CHANNELS, acts as source 0
    // and falls through to the reported element.
    const std::uint8_t source =
        sources != nullptr && channel < APP_SETTINGS_CHANNELS ? sources->source[channel] : 0;
    if (source >= TEMP_SOURCE_PT100 && source <= TEMP_SOURCE_NTC22K) {
        return source;
    }
    if (source > TEMP_SOURCE_OTHER_CHANNEL) {
        return TEMP_SOURCE_NTC22K;
    }
    std::uint8_t reported = 0;
    APP_DATA_Get(SensorB(10), channel, &reported, sizeof reported);
    // A refused read leaves reported at 0, which also yields TEMP_ELEMENT_PT1000.
    return reported != 0 ? reported : std::uint8_t{TEMP_ELEMENT_PT1000};
}

namespace {

std::uint32_t PrepareAnalogTemperature(const StartChoice& c) {
    Write(CtxB(14), static_cast<std::uint8_t>(!c.slope));
    Write(CtxB(0), std::uint8_t{0});
    std::uint8_t element = 0;
    // The element is read from the context, not from the channel. A refused read leaves 0, which
    // selects items 3 and 4.
    APP_DATA_Get(CtxB(23), kContextChannel, &element, sizeof element);
    const bool platinum = element == 1 || element == 2;
    // Elements 1 and 2 use sensor-info items 7 and 8; any other element uses items 3 and 4. Each
    // value is converted and clamped for the chosen unit.
    CAL_UnitConvertClamp(InfoF(platinum ? 7 : 3), c.unit, CtxF(7));
    CAL_UnitConvertClamp(InfoF(platinum ? 8 : 4), c.unit, CtxF(8));
    // A new start judges stability from its own samples only.
    std::fill(std::begin(CalStabilityRing), std::end(CalStabilityRing), 0.0F);
    return SCREEN_CAL_PROCEDURE;
}

std::uint32_t PreparePh(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    const std::uint8_t channel = CalChannel;
    const bool digital = CAL_IsDigitalChannel(channel);
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    // The wizard is used only for a digital channel whose sensor was accepted and detected as
    // pH/ORP. Every other case gets the procedure screen.
    const bool wizard = digital && runtime != nullptr &&
                        runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED &&
                        runtime->detected_type == SENSOR_TYPE_PH_ORP;

    Write(CtxB(20), r.bufferTable);
    // A temperature unit overwrites the record's stability with 4. The next line sends it to
    // context byte 0 unless the method is Process, and the record keeps 4 for later starts.
    if (IsTemperature(c.unit)) {
        r.stability = 4;
    }
    Write(CtxB(0), c.process ? std::uint8_t{0} : r.stability);
    Write(CtxB(15), std::uint8_t{0});
    const TempSourceTable* sources = APP_SETTINGS_GetTempSources();
    // The fixed temperature goes to context float 33 only for analog, non-Process starts on a
    // Fixed source. The value is the one CAL_Setup_LoadForType copied.
    if (!digital && !c.process && sources != nullptr && channel < APP_SETTINGS_CHANNELS &&
        sources->source[channel] == kTempSourceFixed) {
        Write(CtxF(33), r.fixedTemperature);
    }
    if (r.defaultsPending == 1) {
        switch (c.unit) {
            case CalUnit::Orp:
                Write(CtxF(8), kMillivoltNone);
                break;
            case CalUnit::Millivolt:
                Copy(InfoF(0), CtxF(8));
                break;
            case CalUnit::Ph:
                Copy(InfoF(42), CtxF(10));
                Copy(InfoF(45), CtxF(11));
                break;
            case CalUnit::DegC:
            case CalUnit::DegF: {
                float value = 0.0F;
                // If this read is refused, no reference is written. defaultsPending is still
                // cleared below, so this start's default is spent.
                if (APP_DATA_Get(InfoF(147), channel, &value, sizeof value) != 0) {
                    if (c.unit == CalUnit::DegF) {
                        value = value * 1.8F + 32.0F;
                    }
                    // Example: a reading of 20 degC gives 68 for DegF, and a NaN reading becomes
                    // the unit's entry minimum.
                    Write(CAL_ITEM_REFERENCE, SensorReference(value, c.unit));
                }
                break;
            }
            default:
                break;
        }
        // The flag is cleared for every unit, including those that write nothing.
        r.defaultsPending = 0;
    }
    // Only history-kind pH sensors are told of the calibration. Sensor byte 77 is set to 1, and
    // byte 75 gets 0x20 with the code in its low bits; then the channel's update job is requested.
    // Example: 2-Point with stability 0 gives code 4, so 0x24.
    if (CAL_IsHistoryPh(CAL_SensorIdentity(channel))) {
        WriteSensorByte(77, 1);
        WriteSensorByte(
            75, static_cast<std::uint8_t>(0x20 | PhSensorCode(c.unit, r.method, r.stability)));
        APP_CHANNEL_RequestUpdateJob(channel);
    }
    return wizard ? SCREEN_CAL_WIZARD : SCREEN_CAL_PROCEDURE;
}

// The calibration the sensor itself is told of (sensor byte item 75, low five bits).
std::uint8_t PhSensorCode(CalUnit unit, std::uint16_t method, std::uint8_t stability) {
    constexpr std::uint8_t kOther = 16;
    const bool stable = stability != 0;
    switch (unit) {
        case CalUnit::Ph:
            switch (method) {
                case CAL_TEXT_ONE_POINT:
                    // Stable (stability non-zero) and manual codes differ by 3: 1-point is 0 or 3,
                    // 2-point 1 or 4, and 3-point 2 or 5. Multi-point shares code 2 when stable
                    // and has no manual code, so it gives kOther.
                    return stable ? 0 : 3;
                case CAL_TEXT_TWO_POINT:
                    return stable ? 1 : 4;
                case CAL_TEXT_THREE_POINT:
                    return stable ? 2 : 5;
                case CAL_TEXT_MULTI_POINT:
                    return stable ? 2 : kOther;
                case CAL_TEXT_PROCESS:
                    // Process gives 6 whatever the stability.
                    return 6;
                default:
                    return kOther;
            }
        case CalUnit::Orp:
            return method == CAL_TEXT_ONE_POINT ? 7 : method == CAL_TEXT_PROCESS ? 8 : kOther;
        case CalUnit::DegC:
        case CalUnit::DegF:
            return 9;
        default:
            return kOther;
    }
}

void PrepareAmperometricO2(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    Write(CtxB(14), static_cast<std::uint8_t>(!c.slope));
    Write(CtxB(17), r.pressureChoice);
    // Process takes the pressure chosen by pressureChoice and a relative humidity of 1.0. Salinity
    // is re-read from config item 30, so a salinity edited in the record is replaced.
    if (c.process) {
        Write(CtxF(14), r.pressureChoice == 0 ? r.calPressure : r.procPressure);
        Write(CtxF(15), 1.0F);
        Read(CfgF(30), CalChannel, r.salinity);
        Write(CtxF(16), r.salinity);
    } else {
        Write(CtxF(14), r.calPressure);
        // Salinity is written only for units Ppm to UgPerL (codes 5-8); other units leave context
        // float 16 as it was.
        if (InRange(c.unit, CalUnit::Ppm, CalUnit::UgPerL)) {
            Write(CtxF(16), r.salinity);
        }
        Write(CtxF(15), r.relHumidity);
    }
    // The stability check runs only for a slope calibration outside Process.
    Write(CtxB(0), c.slope && !c.process ? r.stability : std::uint8_t{0});
    float value = 0.0F;
    // Defaults exist only for slope. An offset start, or a unit not listed, gives 0, which
    // WriteDefault still writes while defaults are pending.
    if (c.slope) {
        if (InRange(c.unit, CalUnit::Ppm, CalUnit::UgPerL)) {
            value = 8.24F;
        } else if (c.unit == CalUnit::PercentO2) {
            value = 20.95F;
        } else if (c.unit == CalUnit::PercentAir) {
            value = 100.0F;
        } else if (c.unit == CalUnit::PercentO2Gas) {
            value = 20.29F;
        } else if (IsUnit(c.unit, {CalUnit::O2Mbar, CalUnit::O2Hpa})) {
            value = 212.22F;
        } else if (c.unit == CalUnit::O2Mmhg) {
            value = 159.17808F;
        }
    }
    WriteDefault(value);
}

void PrepareConductivity(const StartChoice& c, std::uint8_t type) {
    CalSetup& r = CalSetupRecord;
    Write(CtxB(14), static_cast<std::uint8_t>(!c.slope));
    Write(CtxB(0), std::uint8_t{0});
    // Compensation mode and coefficient go to the context on every start; reference defaults go
    // only when pending.
    Write(CtxB(17), r.compMode);
    Write(CtxF(7), r.compCoefficient);
    if (r.defaultsPending != 1) {
        return;
    }
    // When IsCommandConductivity holds for the type, a temperature unit takes items 80 and 82.
    // Otherwise items 40 and 42 (IsCommandConductivity) or 40 and 43 feed context floats 8 and 9,
    // each converted and clamped for the unit.
    const bool two_electrode = IsCommandConductivity(type);
    if (two_electrode && IsTemperature(c.unit)) {
        CAL_UnitConvertClamp(InfoF(80), c.unit, CtxF(8));
        CAL_UnitConvertClamp(InfoF(82), c.unit, CtxF(9));
    } else {
        CAL_UnitConvertClamp(InfoF(40), c.unit, CtxF(8));
        CAL_UnitConvertClamp(InfoF(two_electrode ? 42 : 43), c.unit, CtxF(9));
    }
    r.defaultsPending = 0;
}

void PrepareOpticalO2(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    Write(CtxB(14), static_cast<std::uint8_t>(!c.slope));
    Write(CtxB(17), r.pressureChoice);
    Write(CtxB(25), r.procCalMode);
    if (c.process) {
        Write(CtxF(24), r.pressureChoice == 0 ? r.calPressure : r.procPressure);
        Write(CtxF(25), 1.0F);
    } else {
        Write(CtxF(24), r.calPressure);
        Write(CtxF(25), r.relHumidity);
    }
    Write(CtxB(0), c.slope && !c.process ? r.stability : std::uint8_t{0});
    if (r.defaultsPending != 1) {
        return;
    }
    // A Process start spends the pending defaults without writing any reference.
    if (c.process) {
        r.defaultsPending = 0;
        return;
    }
    float value = 0.0F;
    // Pressure units get their default whether or not the Adjust row says Slope. The other listed
    // units get one only with slope, and anything else gets 0.
    if (IsUnit(c.unit, {CalUnit::OptMbar, CalUnit::OptHpa})) {
        value = 206.0F;
    } else if (c.unit == CalUnit::OptMmhg) {
        value = 154.51271F;
    } else if (c.slope) {
        if (InRange(c.unit, CalUnit::Ppm, CalUnit::UgPerL)) {
            value = 8.24F;
        } else if (c.unit == CalUnit::PercentO2) {
            value = 20.95F;
        } else if (c.unit == CalUnit::PercentAir) {
            value = 100.0F;
        } else if (c.unit == CalUnit::OptPercentO2Gas) {
            value = 20.29F;
        }
    }
    WriteDefault(value);
}

// x 0.001 in double precision, rounded once: 100000 gives exactly 100.
float Thousandth(float value) {
    return static_cast<float>(static_cast<double>(value) * 0.001);
}

void PrepareOzone(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    // A 1-Point method or a non-slope Adjust counts as offset. Context byte 14 then becomes 1, the
    // stability check is off, and the default reference is 0.
    const bool offset_like = r.method == CAL_TEXT_ONE_POINT || !c.slope;
    Write(CtxB(14), static_cast<std::uint8_t>(offset_like));
    Write(CtxB(0), !offset_like && !c.process ? r.stability : std::uint8_t{0});
    if (r.defaultsPending != 1) {
        return;
    }
    float value = 0.0F;
    if (!offset_like) {
        if (CAL_IsDigitalChannel(CalChannel)) {
            float stored = 0.0F;
            APP_DATA_Get(InfoF(40), CalChannel, &stored, sizeof stored);
            // A stored value above 9.9e19 is not used; sensor float item 39 is read instead. A
            // refused read of either item leaves the earlier value in stored.
            if (stored > 9.9e19F) {
                APP_DATA_Get(SensorF(39), CalChannel, &stored, sizeof stored);
            }
            // Example: stored 250000 gives 250, and NaN becomes the unit's entry minimum.
            value = SensorReference(Thousandth(stored), c.unit);
        } else {
            // Analog channels always get exactly 100.
            value = Thousandth(100000.0F);
        }
    }
    WriteDefault(value);
}

void PreparePhPna(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    Write(CtxB(20), r.bufferTable);
    // ORP, millivolt and Process starts run without the stability check.
    const bool no_stability = c.unit == CalUnit::Orp || c.unit == CalUnit::Millivolt || c.process;
    Write(CtxB(0), no_stability ? std::uint8_t{0} : r.stability);
    if (r.defaultsPending != 1) {
        return;
    }
    if (c.unit == CalUnit::Orp) {
        Write(CtxF(8), kMillivoltNone);
    } else if (c.unit == CalUnit::Millivolt) {
        Copy(InfoF(0), CtxF(8));
    } else if (c.unit == CalUnit::Ph) {
        Copy(InfoF(42), CtxF(10));
        Copy(InfoF(45), CtxF(11));
    }
    // Defaults are spent even for units that write nothing, such as a temperature unit on a
    // digital channel.
    r.defaultsPending = 0;
}

void PrepareCo2(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    Write(CtxB(20), r.bufferTable);
    Write(CtxB(0), c.process ? std::uint8_t{0} : r.stability);
    if (r.defaultsPending != 1) {
        return;
    }
    // Only a pH unit copies the two sensor-info values; any other unit just clears
    // defaultsPending.
    if (c.unit == CalUnit::Ph) {
        Copy(InfoF(42), CtxF(10));
        Copy(InfoF(45), CtxF(11));
    }
    r.defaultsPending = 0;
}

// Measurement class of a CO2 hi measurement (context byte item 20).
std::uint8_t Co2HiClass(CalUnit unit) {
    switch (unit) {
        case CalUnit::OptMbar:
        case CalUnit::OptHpa:
        case CalUnit::OptMmhg:
            return 3;
        case CalUnit::GramPerL:
            return 0;
        case CalUnit::VolumePerVolume:
            return 2;
        case CalUnit::GramPer100ml:
            return 5;
        default:
            // Any unit not listed, including the Co2 pressure and percent codes, gives class 1.
            return 1;
    }
}

void PrepareCo2Hi(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    Write(CtxB(0), c.process ? std::uint8_t{0} : r.stability);
    // A Process start stops here: no reference, no context bytes 11, 16, 17 or 20, and no sensor
    // item. defaultsPending stays set for the next start.
    if (c.process) {
        return;
    }
    float value = 0.0F;
    if (IsUnit(c.unit, {CalUnit::OptMbar, CalUnit::OptHpa})) {
        value = 1013.0F;
    } else if (c.unit == CalUnit::OptMmhg) {
        value = 759.8125F;
    }
    WriteDefault(value);
    // These context and sensor writes happen on every non-Process start, whether or not defaults
    // were pending.
    Write(CtxB(17), std::uint8_t{3});
    Write(CtxB(11), std::uint8_t{1});
    Write(CtxB(20), Co2HiClass(c.unit));
    APP_CHANNEL_RequestUpdateJob(CalChannel);
    WriteSensorByte(29, 1);
    Write(CtxB(16), std::uint8_t{20});
}

std::uint32_t PrepareTdl(const StartChoice& c) {
    CalSetup& r = CalSetupRecord;
    // Temperature, pressure and path length from the record go to the context on every start,
    // Process included.
    Write(CtxF(8), r.tdlTemperature);
    Write(CtxF(9), r.procPressure);
    Write(CtxW(5), r.pathLength);
    if (c.process) {
        Write(CtxB(0), std::uint8_t{0});
        return SCREEN_TDL_CAL;
    }
    // A non-Process TDL start forces stability 1 into both the record and the context.
    r.stability = 1;
    Write(CtxB(0), std::uint8_t{1});
    // This is captured before WriteDefault clears defaultsPending, so context byte 7 is zeroed
    // only on the start that writes the default.
    const bool writes_default = r.defaultsPending == 1;
    float value = 0.0F;
    if (IsUnit(c.unit, {CalUnit::TdlPpmGas1, CalUnit::TdlPpmGas2})) {
        value = 5000.0F;
    } else if (IsUnit(c.unit, {CalUnit::TdlPercentGas1, CalUnit::TdlPercentGas2})) {
        value = 20.9F;
    }
    WriteDefault(value);
    if (writes_default) {
        Write(CtxB(7), std::uint8_t{0});
    }
    Write(CtxB(11), std::uint8_t{1});
    // Concentration kind (1 ppm, 2 %V) and gas (3 first, 19 second) of the measurement.
    struct GasRow {
        CalUnit unit;
        std::uint8_t kind;
        std::uint8_t gas;
    };
    constexpr GasRow kGases[] = {{CalUnit::TdlPpmGas1, 1, 3},
                                 {CalUnit::TdlPpmGas2, 1, 19},
                                 {CalUnit::TdlPercentGas1, 2, 3},
                                 {CalUnit::TdlPercentGas2, 2, 19}};
    // Example: TdlPercentGas2 writes kind 2 and gas 19. A unit not in the table leaves context
    // bytes 18 and 19 unchanged.
    for (const GasRow& row : kGases) {
        if (row.unit == c.unit) {
            Write(CtxB(19), row.kind);
            Write(CtxB(18), row.gas);
        }
    }
    // Sensor bytes 48 and 49 are written before the update-job request and byte 39 after it.
    // Context byte 16 gets 20 last, as in PrepareCo2Hi.
    WriteSensorByte(48, 0);
    WriteSensorByte(49, 1);
    APP_CHANNEL_RequestUpdateJob(CalChannel);
    WriteSensorByte(39, 1);
    Write(CtxB(16), std::uint8_t{20});
    return SCREEN_TDL_CAL;
}

}  // namespace
