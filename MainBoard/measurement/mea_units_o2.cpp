// Unit classes of the oxygen and ozone families: dissolved oxygen, saturation, partial pressure
// and oxygen in gas from an amperometric sensor's current (types 1, 2, 3 and 15), the values an
// optical sensor (type 12) computes itself, and dissolved ozone.
#include <cstdint>

#include "chem_o2.h"
#include "mea_private.h"
#include "sensor_type.h"

namespace mea {

namespace {

// kCurrentLow and kOzoneLimit name the same item, SensorF(29), so any change to one id changes the
// other too.
constexpr DataItemId kTemperature = SensorF(11);
constexpr DataItemId kTemperatureStatus = SensorB(19);
constexpr DataItemId kCurrent = SensorF(46);
constexpr DataItemId kCurrentStatus = SensorB(45);
constexpr DataItemId kCurrentLow = SensorF(29);
constexpr DataItemId kCurrentHigh = SensorF(28);
constexpr DataItemId kMeasuredPressure = SensorF(50);
constexpr DataItemId kOzoneCurrent = SensorF(58);
constexpr DataItemId kOzoneCurrentStatus = SensorB(40);
constexpr DataItemId kOzoneLimit = SensorF(29);
// Both values are multiplied by 1000 before use, to bring them into the scale of the compensated
// current.
constexpr DataItemId kZero = InfoF(0x26);
constexpr DataItemId kSensitivity = InfoF(0x27);
constexpr DataItemId kSalinity = ConfigF(30);
constexpr DataItemId kManualPressure = ConfigF(29);
constexpr DataItemId kPressureMeasured = ConfigB(18);

constexpr std::uint8_t kOptical = 12;
// Only the dissolved-oxygen formula uses this pressure; all other kinds use Pressure(), which is
// either measured or configured.
constexpr float kDissolvedPressure = 1013.0f;  // hPa: dissolved oxygen at a fixed pressure
// Analog channels use this fixed ozone over-range limit; other channels read kOzoneLimit from the
// sensor.
constexpr float kAnalogOzoneLimit = 5.0f;

// A value and its status, always written together to the unit's slot.
struct Reading {
    float value;
    std::uint8_t status;
};

// Holds the channel, slot and sensor type for one Process() call; Write hands the value and status
// to WriteSlot for that channel and slot.
class Unit : public Sensor_UnitMeasurement {
  public:
    Unit(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : channel_(channel), slot_(slot), sensor_type_(sensor_type) {}

  protected:
    void Write(Reading reading) const { WriteSlot(channel_, slot_, reading.value, reading.status); }

    std::uint8_t channel_;
    std::uint8_t slot_;
    std::uint8_t sensor_type_;
};

// The amperometric terms at the channel's averaged temperature.
struct Terms {
    float current;      // compensated, less the zero current (nA)
    float slope;        // air-calibrated slope
    float temperature;  // degC
    float vapour;       // hPa
};

// What each oxygen unit computes.
enum class O2 : std::uint8_t {
    Dissolved,
    PartialHpa,
    PartialMmHg,
    VolumePercent,
    GasPpm,
    PercentO2,
    Saturation,
};

// Optical source item and status of each unit; the partial pressures and volume % are computed
// for any type (the unit lists do not offer them for the optical sensor).
struct OpticalSource {
    bool copied;
    DataItemId value;
    DataItemId status;
};

// Kind selects, at compile time, both the optical source in Optical() and the formula in
// Compute(); Process() either copies the optical sensor's value or builds Terms and computes from
// them.
template <O2 Kind>
class OxygenUnit final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // On the optical type, only the four kinds whose source has copied set take the sensor's
        // own value; partial pressures and volume % fall through to the amperometric formula.
        if (sensor_type_ == kOptical && Optical().copied) {
            Write({GetF(Optical().value, channel_), GetB(Optical().status, channel_)});
            return;
        }
        const float temperature = GetF(kTemperature, channel_);
        // Any temperature that is not OK, not finite or outside -10 to 80 degC gives 0 with an
        // invalid status; for example, 85 degC fails this check before any current is read.
        if (GetB(kTemperatureStatus, channel_) != MEA_STATUS_OK || !IsFinite(temperature) ||
            temperature < -10.0f || temperature > 80.0f) {
            Write({0.0f, MEA_STATUS_INVALID});
            return;
        }
        // The slope is the sensitivity divided by CHEM_O2_AIR_PRESSURE, so current / slope is an
        // oxygen partial pressure in hPa, which is exactly what the PartialHpa case returns.
        const Terms terms{
            .current =
                CHEM_O2CompensatedCurrent(sensor_type_, GetF(kCurrent, channel_), temperature) -
                GetF(kZero, channel_) * 1000.0f,
            .slope = GetF(kSensitivity, channel_) * 1000.0f / CHEM_O2_AIR_PRESSURE,
            .temperature = temperature,
            .vapour = CHEM_O2VapourPressure(temperature),
        };
        Write(Compute(terms));
    }

  private:
    // Kinds that have no optical source return copied false, so Process() never reads item 0.
    static constexpr OpticalSource Optical() {
        switch (Kind) {
            case O2::Dissolved:
                return {true, SensorF(42), SensorB(29)};
            case O2::GasPpm:
                return {true, SensorF(46), SensorB(33)};
            case O2::PercentO2:
                return {true, SensorF(40), SensorB(27)};
            case O2::Saturation:
                return {true, SensorF(38), SensorB(25)};
            default:
                return {false, 0, 0};
        }
    }
    // A nonzero config flag selects the sensor's measured pressure; otherwise the manually
    // configured pressure is used.
    float Pressure() const {
        return GetB(kPressureMeasured, channel_) != 0 ? GetF(kMeasuredPressure, channel_)
                                                      : GetF(kManualPressure, channel_);
    }
    Reading Compute(const Terms& x) const {
        // The SENSOR_TYPE_O2_HI type raises the upper range limit for dissolved oxygen from 20 to
        // 50 and for saturation from 200 to 500.
        const bool type1 = sensor_type_ == SENSOR_TYPE_O2_HI;
        switch (Kind) {
            case O2::Dissolved: {
                // Salinity lowers the solubility in proportion to the configured salinity; when
                // the current equals (1013 - vapour) * slope * air fraction, the result is exactly
                // this solubility.
                const float solubility =
                    CHEM_O2Solubility(x.temperature) -
                    CHEM_O2SalinityFactor(x.temperature) * GetF(kSalinity, channel_);
                const float value =
                    solubility * x.current /
                    ((kDissolvedPressure - x.vapour) * (x.slope * CHEM_O2_AIR_FRACTION));
                return {value, RangeStatus(value, 0.0f, type1 ? 50.0f : 20.0f)};
            }
            case O2::PartialHpa:
            case O2::PartialMmHg: {
                // Written as a negated comparison so that a NaN slope, for which both comparisons
                // are false, also gives an invalid status.
                if (!(x.slope >= 1e-9f || x.slope <= -1e-9f)) {
                    return {0.0f, MEA_STATUS_INVALID};
                }
                const bool hpa = Kind == O2::PartialHpa;
                // For example, current / slope = 200 hPa gives 200 hPa, or 200 *
                // CHEM_O2_HPA_TO_MMHG in mmHg; the upper limits are 2000 hPa and 1500 mmHg.
                const float value = x.current / x.slope * (hpa ? 1.0f : CHEM_O2_HPA_TO_MMHG);
                return {value, RangeStatus(value, 0.0f, hpa ? 2000.0f : 1500.0f)};
            }
            case O2::VolumePercent: {
                // The oxygen partial pressure as a percentage of the total pressure: 200 hPa at
                // 1000 hPa total gives 20 %.
                const float value = x.current * 100.0f / (x.slope * Pressure());
                return {value, RangeStatus(value, 0.0f, 100.0f)};
            }
            case O2::GasPpm: {
                // The same ratio times 10^6: 20 % by volume becomes 200000 ppm.
                const float value = x.current * 100.0f / (x.slope * Pressure()) * 10000.0f;
                return {value, RangeStatus(value, 0.0f, 1000000.0f)};
            }
            case O2::PercentO2: {
                // The partial pressure is taken relative to the dry pressure, that is, the total
                // pressure less the water vapour.
                const float value = x.current / ((Pressure() - x.vapour) * x.slope) * 100.0f;
                return {value, RangeStatus(value, 0.0f, 200.0f)};
            }
            case O2::Saturation:
            default: {
                // An exactly zero slope returns over range with 0 rather than dividing; Saturation
                // is also the default case.
                if (x.slope == 0.0f) {
                    return {0.0f, MEA_STATUS_OVER_RANGE};
                }
                // Gives 100 when the oxygen partial pressure equals the air fraction of the dry
                // pressure.
                const float value = x.current /
                                    ((Pressure() - x.vapour) * (x.slope * CHEM_O2_AIR_FRACTION)) *
                                    100.0f;
                return {value, RangeStatus(value, 0.0f, type1 ? 500.0f : 200.0f)};
            }
        }
    }
};
using UNIT_O2_Mea = OxygenUnit<O2::Dissolved>;
using UNIT_O2gas_Mea = OxygenUnit<O2::GasPpm>;
using UNIT_VolcentiO2_Mea = OxygenUnit<O2::VolumePercent>;
using UNIT_CentiSat_Mea = OxygenUnit<O2::Saturation>;
using UNIT_PERO2_Mea = OxygenUnit<O2::PercentO2>;
using UNIT_O2hPa_mbarMea = OxygenUnit<O2::PartialHpa>;
using UNIT_O2mmHgMea = OxygenUnit<O2::PartialMmHg>;

// % O2 in gas: only the optical sensor measures it.
class UNIT_PERO2GAS_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Other sensor types write 0 with an OK status, not an invalid one.
        if (sensor_type_ == kOptical) {
            Write({GetF(SensorF(48), channel_), GetB(SensorB(35), channel_)});
        } else {
            Write({0.0f, MEA_STATUS_OK});
        }
    }
};

// Sensor current in microamperes.
class UNIT_AmpsO2_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Scaled by 0.001; any range check below replaces whatever status the sensor reported.
        const float value = GetF(kCurrent, channel_) * 0.001f;
        std::uint8_t status = GetB(kCurrentStatus, channel_);
        // Analog channels only check a floor of -9999; the ppm gas type checks the per-sensor low
        // and high bounds; every other type keeps the sensor's own status.
        if (IsAnalog(channel_)) {
            if (value < -9999.0f) {
                status = MEA_STATUS_UNDER_RANGE;
            }
        } else if (sensor_type_ == SENSOR_TYPE_O2_GAS_PPM) {
            if (value < GetF(kCurrentLow, channel_)) {
                status = MEA_STATUS_UNDER_RANGE;
            } else if (value > GetF(kCurrentHigh, channel_)) {
                status = MEA_STATUS_OVER_RANGE;
            }
        }
        Write({value, status});
    }
};

// Dissolved ozone from the averaged current and temperature; a negative result shows as 0.
class UNIT_O3_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        const bool analog = IsAnalog(channel_);
        float value = 0.0f;
        // A false return from OzoneConcentration writes invalid before the limit is read.
        if (!OzoneConcentration(channel_, analog, GetF(kOzoneCurrent, channel_),
                                GetF(kTemperature, channel_), &value)) {
            Write({0.0f, MEA_STATUS_INVALID});
            return;
        }
        const float limit = analog ? kAnalogOzoneLimit : GetF(kOzoneLimit, channel_);
        if (!IsFinite(value)) {
            Write({0.0f, MEA_STATUS_INVALID});
        } else if (value < 0.0f) {
            Write({0.0f, MEA_STATUS_OK});
        } else {
            // A value above the limit is still written, with an over-range status.
            Write({value, value > limit ? MEA_STATUS_OVER_RANGE : MEA_STATUS_OK});
        }
    }
};

class UNIT_AmpsO3_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Copies the ozone current and its status unscaled, unlike the oxygen current unit, which
        // multiplies by 0.001.
        Write({GetF(kOzoneCurrent, channel_), GetB(kOzoneCurrentStatus, channel_)});
    }
};

template <typename Class>
void Create(std::uint32_t slot) {
    // Only the low byte of slot is used, so 0x1203 addresses slot 3; the unit lives only for this
    // one Process() call, on the current channel and sensor type.
    Class object(MeaCurrentChannel, static_cast<std::uint8_t>(slot & 0xFFu), MeaCurrentSensorType);
    object.Process();
}

}  // namespace

// Each entry point builds one unit kind for the current channel and processes it once.
void CreateDissolvedO2(std::uint32_t slot) {
    Create<UNIT_O2_Mea>(slot);
}
void CreateO2GasPpm(std::uint32_t slot) {
    Create<UNIT_O2gas_Mea>(slot);
}
void CreateO2VolumePercent(std::uint32_t slot) {
    Create<UNIT_VolcentiO2_Mea>(slot);
}
void CreateO2Current(std::uint32_t slot) {
    Create<UNIT_AmpsO2_Mea>(slot);
}
void CreateO2Saturation(std::uint32_t slot) {
    Create<UNIT_CentiSat_Mea>(slot);
}
void CreatePercentO2(std::uint32_t slot) {
    Create<UNIT_PERO2_Mea>(slot);
}
void CreateO2Hpa(std::uint32_t slot) {
    Create<UNIT_O2hPa_mbarMea>(slot);
}
void CreateO2MmHg(std::uint32_t slot) {
    Create<UNIT_O2mmHgMea>(slot);
}
void CreatePercentO2Gas(std::uint32_t slot) {
    Create<UNIT_PERO2GAS_Mea>(slot);
}
void CreateDissolvedO3(std::uint32_t slot) {
    Create<UNIT_O3_Mea>(slot);
}
void CreateO3Current(std::uint32_t slot) {
    Create<UNIT_AmpsO3_Mea>(slot);
}

}  // namespace mea
