// The preprocessing classes: from the raw inputs of a channel's sensor block to range-tested
// primary values, the family's background services (process temperature of analog channels,
// temperature cycles, maximum temperature, ozone cycles, the optical-oxygen hold) and the ring
// feeds.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app_alarm_post.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_hold.h"
#include "app_temp.h"
#include "chem_ph.h"
#include "mea_private.h"
#include "sensor_type.h"

using namespace mea;

namespace {

// Temperature of the sensor block and its status byte. Preprocessing_Cond writes them for a cell
// sensor, pH and O3 read them, and each feed table's temperature row names the same items 10 and
// 18.
constexpr DataItemId kTemperature = SensorF(10);
constexpr DataItemId kTemperatureStatus = SensorB(18);
constexpr float kNotMeasured = 9999.0f;  // a membrane resistance the sensor did not measure

// Each table goes whole to FeedRings as the last step of its class's Process, so the rings take
// the values computed in the same pass.
constexpr FeedRow kPhFeeds[] = {
    {1, 10, 18, 11, 19, 20.0f},  {0, 31, 31, 32, 32, 180.0f}, {2, 33, 33, 34, 34, 180.0f},
    {3, 41, 48, 42, 49, 100.0f}, {4, 44, 50, 45, 51, 100.0f}, {5, 35, 35, 36, 36, 3.0f},
};
constexpr FeedRow kO2Feeds[] = {
    {1, 10, 18, 11, 19, 20.0f},
    {0, 45, 44, 46, 45, 1e-5f},
    {2, 50, 42, 51, 43, 10.0f},
};
constexpr FeedRow kO3Feeds[] = {
    {1, 10, 18, 11, 19, 20.0f},
    {0, 57, 39, 58, 40, 1e-5f},
};
constexpr FeedRow kCondFeeds[] = {
    {1, 10, 18, 11, 19, 20.0f},  {2, 24, 24, 25, 25, 100.0f}, {3, 26, 26, 27, 27, 100.0f},
    {0, 34, 35, 35, 36, 100.0f}, {4, 37, 38, 38, 39, 5e-6f},
};
constexpr FeedRow kO2OptFeeds[] = {
    {0, 37, 24, 38, 25, 10.0f}, {1, 39, 26, 40, 27, 10.0f}, {2, 41, 28, 42, 29, 10.0f},
    {3, 43, 30, 44, 31, 10.0f}, {4, 45, 32, 46, 33, 10.0f}, {5, 47, 34, 48, 35, 10.0f},
    {6, 10, 18, 11, 19, 20.0f}, {7, 53, 52, 56, 53, 10.0f},
};
constexpr FeedRow kCo2HiFeeds[] = {
    {2, 26, 24, 27, 25, 10.0f}, {3, 26, 24, 27, 25, 10.0f}, {0, 22, 20, 23, 21, 10.0f},
    {1, 24, 22, 25, 23, 10.0f}, {4, 10, 18, 11, 19, 20.0f},
};
constexpr FeedRow kTdlFeeds[] = {
    {0, 12, 20, 13, 21, 1e-5f}, {2, 16, 24, 17, 25, 1e-5f}, {1, 14, 22, 15, 23, 1e-5f},
    {3, 18, 26, 19, 27, 1e-5f}, {4, 22, 30, 23, 31, 1e-5f}, {5, 20, 28, 21, 29, 1e-5f},
    {7, 24, 32, 25, 33, 1e-5f}, {6, 10, 18, 11, 19, 20.0f},
};

// Configuration items of the temperature-cycle counting (TempCycleSettings) by family.
struct CycleItems {
    // The enable items go into cip_limit and sip_limit of TempCycleSettings, and the limit items
    // go into the thresholds.
    DataItemId enable1, enable2;
    DataItemId limit1, hysteresis1, limit2, hysteresis2;
    DataItemId minutes1, minutes2;  // 0: the fixed minutes below
    // Used for both durations when a minutes item is 0. Only the digital conductivity set has 0
    // items, and its fixed value is 5 minutes.
    std::uint16_t fixed_minutes;
};
constexpr CycleItems kPhCycles{ConfigW(0), ConfigW(1), ConfigF(3), ConfigF(4), ConfigF(5),
                               ConfigF(6), ConfigW(3), ConfigW(4), 0};
constexpr CycleItems kO2Cycles{ConfigW(12), ConfigW(13), ConfigF(35),
                               ConfigF(36), ConfigF(37), ConfigF(38),
                               ConfigW(15), ConfigW(16), 0};
// Used for a sensor that IsCommandConductivity names. It shares the thresholds of kCondCycles but
// has other enable items and fixed 5-minute durations.
constexpr CycleItems kCondDigitalCycles{
    ConfigW(6), ConfigW(8), ConfigF(22), ConfigF(23), ConfigF(24), ConfigF(25), 0, 0, 5};
constexpr CycleItems kCondCycles{ConfigW(5),  ConfigW(7),  ConfigF(22),
                                 ConfigF(23), ConfigF(24), ConfigF(25),
                                 ConfigW(10), ConfigW(11), 0};

// Reads the family's configuration on every pass, so a changed setting takes effect at the next
// conversion, then advances the cycle counting once.
void CountCycles(std::uint8_t channel, const CycleItems& items) {
    const auto minutes = [&](DataItemId id) {
        return id != 0 ? GetW(id, channel) : items.fixed_minutes;
    };
    const TempCycleSettings settings{
        .cip_threshold = GetF(items.limit1, channel),
        .sip_threshold = GetF(items.limit2, channel),
        .cip_hysteresis = GetF(items.hysteresis1, channel),
        .sip_hysteresis = GetF(items.hysteresis2, channel),
        .cip_limit = GetW(items.enable1, channel),
        .sip_limit = GetW(items.enable2, channel),
        .channel = channel,
        .cip_duration = minutes(items.minutes1),
        .sip_duration = minutes(items.minutes2),
    };
    APP_TEMP_CountCycle(&settings);
}

// A compensated membrane resistance.
struct Membrane {
    float value;
    std::uint8_t status;
};
constexpr Membrane kMembraneInvalid{0.0f, MEA_STATUS_INVALID};

// Runs the glass compensation on a record holding only the raw resistance and the temperature; the
// rest of the record stays zero.
Membrane GlassCompensated(float raw, float temperature) {
    PhChemRecord record{};
    record.glass_raw = raw;
    record.temperature = temperature;
    CHEM_GlassResTempComp(&record);
    return {record.glass, record.glass_status};
}
Membrane ReferenceCompensated(float raw, float temperature) {
    PhChemRecord record{};
    record.reference_raw = raw;
    record.temperature = temperature;
    CHEM_RefResTempComp(&record);
    return {record.reference, record.reference_status};
}
// A nonzero comparison result means the reading differs from kNotMeasured.
bool Measured(float resistance) {
    return APP_CHANNEL_CompareValues(resistance, kNotMeasured) != 0;
}
// A digital pH sensor that compensates its membrane resistances itself.
bool CompensatesItself(std::uint8_t channel) {
    return IsDigitalPhClass1(DigitalPhKind(channel));
}

// Coefficients c[0] to c[5] used for every analog ozone channel in place of the sensor's own items
// 30 to 35.
constexpr float kAnalogPermeability[6] = {1.0f, -0.0032f, 0.0002f, 8e-6f, -1.3e-6f, -3.3e-8f};

}  // namespace

// An analog channel takes the fixed coefficients, and a digital one reads sensor floats 30 to 35.
// Only a digital O3 sensor of sub-kind 2 is marked as referenced to 25 degrees.
mea::OzoneMembrane mea::OzoneMembraneOf(std::uint8_t channel, bool analog) {
    OzoneMembrane membrane{};
    for (std::uint8_t i = 0; i < 6; ++i) {
        membrane.c[i] = analog ? kAnalogPermeability[i]
                               : GetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT,
                                                      static_cast<std::uint16_t>(30 + i)),
                                      channel);
    }
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    membrane.referenced_to_25 =
        !analog && sensor.sensor_type == SENSOR_TYPE_O3 && sensor.sub_kind == 2;
    return membrane;
}

// Horner form of c0 + c1 x + ... + c5 x^5. With the analog coefficients, x = 0 gives 1.
float mea::OzoneMembrane::Permeability(float x) const {
    return ((((c[5] * x + c[4]) * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0];
}

float mea::OzoneFactor(float temperature) {
    return (8.735832f - 0.035575948f * temperature) /
           (1.0f + 0.0283339f * temperature + 0.00029447f * temperature * temperature);
}

// Returns false for a non-finite temperature or one outside 5 to 50, leaving concentration
// untouched, and the caller then keeps its invalid status.
bool mea::OzoneConcentration(std::uint8_t channel, bool analog, float current, float temperature,
                             float* concentration) {
    float sensitivity = GetF(InfoF(0x27), channel);
    const float zero = GetF(InfoF(0x26), channel);
    // A sensitivity that is zero, positive or NaN is replaced by -1e-6, so the divisions below
    // never divide by zero.
    if (!(sensitivity < 0.0f)) {
        sensitivity = -1e-6f;
    }
    if (!IsFinite(temperature) || temperature < 5.0f || temperature > 50.0f) {
        return false;
    }
    const OzoneMembrane membrane = OzoneMembraneOf(channel, analog);
    float x = 0.0f;
    // A referenced membrane subtracts the zero first, then scales by the permeability ratio of 25
    // degrees to the process temperature. Otherwise the polynomial is evaluated at temperature -
    // 25 and the zero is subtracted afterwards. Example: analog at 25 degrees has permeability 1,
    // so x = (current - zero) / sensitivity.
    if (membrane.referenced_to_25) {
        x = (current - zero) * membrane.Permeability(25.0f) / membrane.Permeability(temperature) /
            sensitivity;
    } else {
        x = (current / membrane.Permeability(temperature - 25.0f) - zero) / sensitivity;
    }
    *concentration = OzoneFactor(temperature) * x / 4.146306f * 0.001f;
    return true;
}

namespace {

// Common base holding the channel and sensor type. The creators build each subclass from the
// current-channel globals.
class Preprocessing : public Sensor_UnitMeasurement {
  public:
    Preprocessing(std::uint8_t channel, std::uint8_t sensor_type)
        : channel_(channel), sensor_type_(sensor_type) {}

  protected:
    std::uint8_t channel_;
    std::uint8_t sensor_type_;
};

class Preprocessing_PH final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    // The order matters. An analog channel refreshes its temperature first so Membranes reads this
    // pass's value, and FeedRings runs last so the rings get the membranes written here.
    void Process() override {
        if (IsAnalog(channel_)) {
            APP_TEMP_UpdateChannel(channel_);
        }
        Membranes();
        CountCycles(channel_, kPhCycles);
        APP_TEMP_TrackMaximum(channel_);
        FeedRings(channel_, kPhFeeds);
    }

  private:
    void Membranes() {
        const float temperature = GetF(kTemperature, channel_);
        std::uint8_t temperature_status = 0;
        // A pH/PNA sensor, or a stored status of 0, gets a fresh range test of -30.001 to 130.01.
        // Any other stored status is kept.
        if (sensor_type_ == SENSOR_TYPE_PH_PNA || GetB(kTemperatureStatus, channel_) == 0) {
            temperature_status = RangeStatus(temperature, -30.001f, 130.01f);
        } else {
            temperature_status = GetB(kTemperatureStatus, channel_);
        }
        const float glass_raw = GetF(SensorF(40), channel_);
        const float reference_raw = GetF(SensorF(43), channel_);
        // Without a usable temperature, both membranes are written as 0 and invalid. PNA and CO2
        // also leave a raw reading of 9999 invalid.
        const bool usable = temperature_status == MEA_STATUS_OK;
        Membrane glass = kMembraneInvalid;
        Membrane reference = kMembraneInvalid;
        if (sensor_type_ == SENSOR_TYPE_PH_PNA) {
            if (usable && Measured(glass_raw)) {
                glass = GlassCompensated(glass_raw, temperature);
            }
            if (usable && Measured(reference_raw)) {
                reference = GlassCompensated(reference_raw, temperature);
            }
        } else if (sensor_type_ == SENSOR_TYPE_CO2) {
            if (usable && Measured(glass_raw)) {
                glass = GlassCompensated(glass_raw, temperature);
            }
            if (usable && Measured(reference_raw)) {
                reference = ReferenceCompensated(reference_raw, temperature);
            }
        } else if (usable && CompensatesItself(channel_)) {
            glass = {glass_raw, RangeStatus(glass_raw, 5.0f, 2000.0f)};
            reference = {reference_raw, RangeStatus(reference_raw, 1.0f, 150.0f)};
        } else if (usable) {
            glass = GlassCompensated(glass_raw, temperature);
            reference = ReferenceCompensated(reference_raw, temperature);
        }
        // Always written, so a failed pass replaces the last good values with 0 and invalid.
        SetF(SensorF(41), channel_, glass.value);
        SetB(SensorB(48), channel_, glass.status);
        SetF(SensorF(44), channel_, reference.value);
        SetB(SensorB(50), channel_, reference.status);
    }
};

class Preprocessing_O2 final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    // Same order as pH, without the membranes.
    void Process() override {
        if (IsAnalog(channel_)) {
            APP_TEMP_UpdateChannel(channel_);
        }
        CountCycles(channel_, kO2Cycles);
        APP_TEMP_TrackMaximum(channel_);
        FeedRings(channel_, kO2Feeds);
    }
};

class Preprocessing_O3 final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    void Process() override {
        const bool analog = IsAnalog(channel_);
        if (analog) {
            APP_TEMP_UpdateChannel(channel_);
        }
        float concentration = 0.0f;
        std::uint8_t status = MEA_STATUS_INVALID;
        // A false result leaves 0 with MEA_STATUS_INVALID. Otherwise the status is a range test
        // from 0 up to 5 for analog, or up to sensor float 29.
        if (Concentration(analog, &concentration)) {
            const float limit = analog ? kAnalogLimit : GetF(SensorF(29), channel_);
            status = RangeStatus(concentration, 0.0f, limit);
        }
        SetF(SensorF(36), channel_, concentration);
        SetB(SensorB(41), channel_, status);
        // Out-of-range results still count cycles; only an invalid one is skipped.
        if (status != MEA_STATUS_INVALID) {
            CountOzoneCycle(concentration);
        }
        APP_TEMP_TrackMaximum(channel_);
        FeedRings(channel_, kO3Feeds);
    }

  private:
    static constexpr float kAnalogLimit = 5.0f;

    bool Concentration(bool analog, float* concentration) const {
        return OzoneConcentration(channel_, analog, GetF(SensorF(57), channel_),
                                  GetF(kTemperature, channel_), concentration);
    }

    // The detector works on a local copy of counter item 11, so the dictionary write and the
    // statistics job happen only when a cycle was added. The lock and step counter live per
    // channel in TempStatistics and persist between passes.
    void CountOzoneCycle(float concentration) {
        TempStatistics& statistics = *APP_TEMP_GetStatistics();
        std::uint16_t count = GetW(SensorW(11), channel_);
        const std::uint16_t before = count;
        // No duration is configured for ozone cycles: a cycle counts on its first step above the
        // start level, and the lock-out keeps the same exposure from being counted again.
        const CycleDetector detector{
            .value = concentration * 1000.0f,
            .enabled = GetW(SensorW(12), channel_),
            .maximum = APP_TEMP_CYCLE_COUNT_MAX,
            .count = &count,
            .threshold = static_cast<float>(GetW(SensorW(13), channel_)),
            .low_threshold = static_cast<float>(GetW(SensorW(14), channel_)),
            .lockout = GetW(SensorW(15), channel_),
            .duration = 0,
            .locked = &statistics.ozone_locked[channel_],
            .step_counter = &statistics.ozone_step_counter[channel_],
        };
        APP_TEMP_CycleStep(&detector);
        if (count > before) {
            Set<std::uint16_t>(SensorW(11), channel_, count);
            APP_CHANNEL_RequestStatisticsJob(channel_);
        }
    }
};

class Preprocessing_Cond final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    // Resistivity runs first on every channel. An analog channel then refreshes its temperature. A
    // digital one may compute its own temperature, counts cycles and, for a cell sensor, tracks
    // the maximum.
    void Process() override {
        const bool analog = IsAnalog(channel_);
        Resistivity(analog);
        if (analog) {
            APP_TEMP_UpdateChannel(channel_);
        } else {
            const bool cell_sensor = IsCommandConductivity(sensor_type_);
            if (cell_sensor) {
                Temperature();
            }
            CountCycles(channel_, cell_sensor ? kCondDigitalCycles : kCondCycles);
            if (IsCellConductivity(sensor_type_)) {
                APP_TEMP_TrackMaximum(channel_);
            }
        }
        FeedRings(channel_, kCondFeeds);
    }

  private:
    static constexpr float kTiny = 1e-29f;
    static constexpr float kHuge = 9.999e19f;

    // Resistance comes from float and byte item 5 on an analog channel and item 24 on a digital
    // one. Example: 1000 over a cell of 0.1 with offset 0 gives a resistivity of 10000 and a
    // conductivity of 0.0001.
    void Resistivity(bool analog) {
        const float resistance = GetF(analog ? SensorF(5) : SensorF(24), channel_);
        const std::uint8_t raw_status = GetB(analog ? SensorB(5) : SensorB(24), channel_);
        float resistivity = 0.0f;
        float conductivity = 0.0f;
        std::uint8_t resistivity_status = MEA_STATUS_OK;
        std::uint8_t conductivity_status = MEA_STATUS_OK;
        const float cell = GetF(InfoF(0x27), channel_);
        const float offset = GetF(InfoF(0x26), channel_);
        // A raw fault leaves both values 0. The raw status is copied into both, except that
        // conductivity turns over-range into OK and under-range into over-range.
        if (raw_status != MEA_STATUS_OK) {
            resistivity_status = raw_status;
            // A resistance below range is a conductivity above range; one above range leaves the
            // conductivity status 0.
            conductivity_status = raw_status;
            if (raw_status == MEA_STATUS_OVER_RANGE) {
                conductivity_status = MEA_STATUS_OK;
            } else if (raw_status == MEA_STATUS_UNDER_RANGE) {
                conductivity_status = MEA_STATUS_OVER_RANGE;
            }
        } else if (cell < kTiny) {
            resistivity_status = MEA_STATUS_OVER_RANGE;
            conductivity_status = MEA_STATUS_OVER_RANGE;
        } else if (resistance < 1e-9f) {
            conductivity_status = MEA_STATUS_OVER_RANGE;
        } else {
            // The cell is capped at 9.999e19, and a negative result caused by the offset is raised
            // to 0.
            resistivity = resistance / std::min(cell, kHuge) + offset;
            if (resistivity < 0.0f) {
                resistivity = 0.0f;
            }
            if (!IsFinite(resistivity)) {
                resistivity_status = MEA_STATUS_INVALID;
                conductivity_status = MEA_STATUS_INVALID;
            } else if (resistivity < 1e-9f) {
                conductivity_status = MEA_STATUS_OVER_RANGE;
            } else if (resistivity > kHuge) {
                resistivity_status = MEA_STATUS_OVER_RANGE;
            } else {
                conductivity = std::fabs(resistivity) < kTiny ? 1e29f : 1.0f / resistivity;
                conductivity_status = RangeStatus(conductivity, kTiny, kHuge);
            }
        }
        // Written on every pass, so a failure replaces the previous values.
        SetF(SensorF(37), channel_, conductivity);
        SetB(SensorB(38), channel_, conductivity_status);
        SetF(SensorF(34), channel_, resistivity);
        SetB(SensorB(35), channel_, resistivity_status);
    }

    // The cell sensor's temperature element (a Pt1000 behind the sensor's own slope and offset).
    void Temperature() {
        // The info items scale and shift the reading, x is that result minus 1000, and the cubic
        // turns x into degrees, so x = 0 gives 0. A raw fault writes 0 with the raw status.
        const std::uint8_t raw_status = GetB(SensorB(26), channel_);
        float temperature = 0.0f;
        std::uint8_t status = raw_status;
        if (raw_status == MEA_STATUS_OK) {
            const float x = GetF(InfoF(0x4F), channel_) * GetF(SensorF(26), channel_) +
                            GetF(InfoF(0x4E), channel_) - 1000.0f;
            temperature = ((7.8947e-10f * x + 9.6795e-6f) * x + 0.2558993f) * x;
            status = RangeStatus(temperature, -40.0f, 200.0f);
        }
        SetF(kTemperature, channel_, temperature);
        SetB(kTemperatureStatus, channel_, status);
    }
};

class Preprocessing_O2Opt final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    void Process() override {
        // Bit 0x1000 of status word 7 marks a sensor fault. While it is set, the six values are
        // zeroed, the hold bit is set if not yet held, and the raise message is posted on every
        // pass. Once the bit clears, negatives are raised to 0 and a held channel is released with
        // one clear message.
        const std::uint16_t status_word = GetW(SensorW(7), channel_);
        const auto mask = static_cast<std::uint8_t>(1u << channel_);
        const bool held = (APP_HOLD_GetCategoryMask(HOLD_OPTO2_STATUS) & mask) != 0;
        if ((status_word & kSensorFault) != 0) {
            for (std::uint8_t item : kValues) {
                SetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), channel_, 0.0f);
            }
            if (!held) {
                APP_HOLD_Set(HOLD_OPTO2_STATUS, mask);
            }
            AlarmPostHook(kMessageRaise, channel_);
        } else {
            for (std::uint8_t item : kValues) {
                const DataItemId id = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item);
                if (GetF(id, channel_) < 0.0f) {
                    SetF(id, channel_, 0.0f);
                }
            }
            if (held) {
                APP_HOLD_Clear(HOLD_OPTO2_STATUS, mask);
                AlarmPostHook(kMessageClear, channel_);
            }
        }
        FeedRings(channel_, kO2OptFeeds);
    }

  private:
    static constexpr std::uint16_t kSensorFault = 0x1000;
    static constexpr std::uint32_t kMessageRaise = 79;
    static constexpr std::uint32_t kMessageClear = 80;
    // The same item numbers that the first six rows of kO2OptFeeds carry in their second field.
    static constexpr std::uint8_t kValues[] = {37, 39, 41, 43, 45, 47};
};

class Preprocessing_CO2HI final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    // Each Check writes a range status for one value. Both 16-bit counters wrap to 0 above 9999,
    // and status bytes 26 and 27 are set OK on every pass without a test.
    void Process() override {
        Check(26, 24, 0.0f, 9999.0f);
        Check(22, 20, 0.0f, 99.99f);
        Check(24, 22, 0.0f, 99.99f);
        Check(10, 18, -18.0f, 150.0f);
        for (const DataItemId counter : {SensorW(9), SensorW(10)}) {
            if (GetW(counter, channel_) > 9999) {
                Set<std::uint16_t>(counter, channel_, 0);
            }
        }
        SetB(SensorB(27), channel_, MEA_STATUS_OK);
        SetB(SensorB(26), channel_, MEA_STATUS_OK);
        FeedRings(channel_, kCo2HiFeeds);
    }

  private:
    void Check(std::uint8_t value, std::uint8_t status, float low, float high) {
        const float v = GetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, value), channel_);
        SetB(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, status), channel_,
             RangeStatus(v, low, high));
    }
};

class Preprocessing_TDL final : public Preprocessing {
  public:
    using Preprocessing::Preprocessing;
    void Process() override {
        // Counter rows read a 16-bit item instead of a float. An infinite high bound leaves only
        // the lower limit of 0.
        for (const Range& range : kRanges) {
            const float v =
                range.counter
                    ? static_cast<float>(GetW(
                          APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, range.value), channel_))
                    : GetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, range.value), channel_);
            SetB(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, range.status), channel_,
                 RangeStatus(v, range.low, range.high));
        }
        FeedRings(channel_, kTdlFeeds);
    }

  private:
    static constexpr float kNoLimit = std::numeric_limits<float>::infinity();
    struct Range {
        std::uint8_t value;
        std::uint8_t status;
        float low;
        float high;
        bool counter;  // a 16-bit sensor item
    };
    static constexpr Range kRanges[] = {
        {12, 20, 0.0f, kNoLimit, false},  {16, 24, 0.0f, 100.0f, false},
        {14, 22, 0.0f, kNoLimit, false},  {18, 26, 0.0f, 100.0f, false},
        {22, 30, 0.0f, 999.9f, false},    {20, 28, 0.0f, 110.0f, false},
        {10, 18, -50.0f, 2000.0f, false}, {24, 32, 0.0f, 20000.0f, false},
        {9, 34, 0.0f, 9999.0f, true},     {10, 35, 0.0f, 1825.0f, true},
    };
};

// Builds the class from the current-channel globals and runs it once; nothing outlives the call.
template <typename Class>
void Create() {
    Class object(MeaCurrentChannel, MeaCurrentSensorType);
    object.Process();
}

}  // namespace

namespace mea {

// Entry points for the preprocessing creator table, one for each preprocessing class.
void CreatePreprocessingPh() {
    Create<Preprocessing_PH>();
}
void CreatePreprocessingO2() {
    Create<Preprocessing_O2>();
}
void CreatePreprocessingO3() {
    Create<Preprocessing_O3>();
}
void CreatePreprocessingCond() {
    Create<Preprocessing_Cond>();
}
void CreatePreprocessingO2Opt() {
    Create<Preprocessing_O2Opt>();
}
void CreatePreprocessingCo2Hi() {
    Create<Preprocessing_CO2HI>();
}
void CreatePreprocessingTdl() {
    Create<Preprocessing_TDL>();
}

}  // namespace mea
