// Unit classes of the CO2, gas-analyser and pressure families: dissolved CO2 of a pH-type CO2
// electrode (type 16), the values the CO2 hi sensor (17), the gas analyser (21) and the optical
// oxygen sensor (12) compute themselves, and the process pressure.
#include <cstdint>

#include "chem_co2.h"
#include "chem_o2.h"
#include "mea_private.h"

namespace mea {

namespace {

// Turns readings of CO2 electrodes, CO2 hi sensors, gas analysers and optical oxygen sensors into
// slot values. Co2Unit computes dissolved CO2 from the electrode potential and calibration through
// the CHEM CO2 functions and clamps it to a limit set per unit. PassUnit copies a value the sensor
// computed itself, choosing the sensor items with SourceOf from the unit kind and the channel's
// sensor type. The pressure classes convert a pressure in hPa into another unit. Each public
// Create function builds its class for the current channel, slot and sensor type and runs Process
// once, ending in one WriteSlot.
constexpr DataItemId kTemperature = SensorF(11);
constexpr DataItemId kTemperatureStatus = SensorB(19);
constexpr DataItemId kPotential = SensorF(32);
constexpr DataItemId kPotentialStatus = SensorB(32);
constexpr DataItemId kSensorCo2Status = SensorB(33);

constexpr std::uint8_t kOptical = 12;
constexpr std::uint8_t kCo2Hi = 17;
constexpr std::uint8_t kAnalyser = 21;
// 1 psi is 68.946 hPa, so dividing a value in hPa by this constant gives psi.
constexpr float kPsiPerHpa = 68.946f;  // hPa per psi

struct Reading {
    float value;
    std::uint8_t status;
};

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

// ---- Dissolved CO2 from the electrode ---------------------------------------------------------

enum class Co2 : std::uint8_t { Hpa, MmHg, Saturation, MgPerL };

template <Co2 Kind>
class Co2Unit final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // A bad temperature status replaces the potential status with invalid.
        const bool temperature_valid = GetB(kTemperatureStatus, channel_) == MEA_STATUS_OK;
        std::uint8_t status = temperature_valid ? GetB(kPotentialStatus, channel_)
                                                : static_cast<std::uint8_t>(MEA_STATUS_INVALID);
        const float temperature = GetF(kTemperature, channel_);
        // Only 0..60 is accepted for the temperature, whatever its status.
        if (temperature < 0.0f || temperature > 60.0f) {
            status = MEA_STATUS_INVALID;
        }
        // Digital sensors report their own CO2 range state, which overrides the computation only
        // while everything else is OK.
        if (status == MEA_STATUS_OK && !IsAnalog(channel_)) {
            switch (GetB(kSensorCo2Status, channel_)) {
                case MEA_STATUS_UNDER_RANGE:
                    Write({0.0f, MEA_STATUS_UNDER_RANGE});
                    return;
                case MEA_STATUS_OVER_RANGE:
                    // Over range shows the unit's limit, not 0.
                    Write({kLimit, MEA_STATUS_OVER_RANGE});
                    return;
                default:
                    break;
            }
        }
        if (status != MEA_STATUS_OK || !temperature_valid) {
            Write({0.0f, status});
            return;
        }
        Co2Record record{};
        // The record gathers the sensor's zero point and slope items, the potential, the
        // configured pressure ConfigF(9), the temperature, bicarbonate and salinity.
        record.zero_ph = GetF(SensorF(56), channel_);
        record.slope = GetF(SensorF(57), channel_);
        record.potential = GetF(kPotential, channel_);
        record.pressure = GetF(ConfigF(9), channel_);
        record.temperature = temperature;
        record.bicarbonate = GetF(SensorF(66), channel_);
        record.salinity = GetF(SensorF(65), channel_);
        std::uint32_t result_status = MEA_STATUS_INVALID;
        const float value = Compute(record, &result_status);
        // A failed computation writes its value and status as returned. A good one is kept inside
        // 0..kLimit: negative values become an under-range 0 and larger ones become kLimit with
        // over range.
        if (result_status != MEA_STATUS_OK) {
            Write({value, static_cast<std::uint8_t>(result_status)});
        } else if (value < 0.0f) {
            Write({0.0f, MEA_STATUS_UNDER_RANGE});
        } else if (value > kLimit) {
            Write({kLimit, MEA_STATUS_OVER_RANGE});
        } else {
            Write({value, MEA_STATUS_OK});
        }
    }

  private:
    // The limits are 2000 hPa, 1500 mmHg, 5000 mg/L and 200 for saturation.
    static constexpr float kLimit = Kind == Co2::Hpa      ? 2000.0f
                                    : Kind == Co2::MmHg   ? 1500.0f
                                    : Kind == Co2::MgPerL ? 5000.0f
                                                          : 200.0f;
    static float Compute(const Co2Record& record, std::uint32_t* status) {
        switch (Kind) {
            case Co2::Hpa:
                // hPa and mmHg scale the same partial pressure; 750.06168 / 1000 gives 0.75006
                // mmHg per hPa.
                return CHEM_CO2PartialPressure(&record, status) * 1000.0f;
            case Co2::MmHg:
                return CHEM_CO2PartialPressure(&record, status) * 750.06168f;
            case Co2::MgPerL:
                return CHEM_CO2FromPH(&record, status) * 44000.0f;
            case Co2::Saturation:
            default:
                return CHEM_CO2Saturation(&record, status);
        }
    }
};
using UNIT_CO2hPa_mbarMea = Co2Unit<Co2::Hpa>;
using UNIT_CO2mmHgMea = Co2Unit<Co2::MmHg>;
using UNIT_CO2SatMea = Co2Unit<Co2::Saturation>;
using UNIT_CO2mgPerLMea = Co2Unit<Co2::MgPerL>;

// ---- Values the sensor computes itself --------------------------------------------------------

// Where a pass-through unit finds its value for a sensor type (none: 0 with status 0).
struct Source {
    // value and status are item indexes in the sensor block. PassUnit::Process turns them into
    // float and byte item ids, and scale multiplies the value.
    bool present;
    std::uint8_t value;
    std::uint8_t status;
    float scale;
};
constexpr Source kNone{false, 0, 0, 1.0f};

enum class Pass : std::uint8_t {
    GramsPerLitre,
    VolumesPerVolume,
    Mbar,
    MmHg,
    Gas1Ppm,
    Gas2Ppm,
    Gas1Percent,
    Gas2Percent,
    Transmission,
    Nsl,
    CapLife,
};

// Kind is fixed per class at compile time, but type comes from the channel at run time, so the
// lookup runs on each Process. Example: Mbar on an optical sensor reads float 44 and byte 31; on
// the analyser it reads float 25 and byte 33.
constexpr Source SourceOf(Pass kind, std::uint8_t type) {
    switch (kind) {
        case Pass::GramsPerLitre:
            return type == kCo2Hi ? Source{true, 23, 21, 1.0f} : kNone;
        case Pass::VolumesPerVolume:
            return type == kCo2Hi ? Source{true, 25, 23, 1.0f} : kNone;
        case Pass::Mbar:
            return type == kOptical    ? Source{true, 44, 31, 1.0f}
                   : type == kCo2Hi    ? Source{true, 27, 25, 1.0f}
                   : type == kAnalyser ? Source{true, 25, 33, 1.0f}
                                       : kNone;
        case Pass::MmHg:
            // mmHg reuses the Mbar items of the optical and CO2 hi sensors, scaled by
            // CHEM_O2_HPA_TO_MMHG; the analyser has no mmHg source.
            return type == kOptical ? Source{true, 44, 31, CHEM_O2_HPA_TO_MMHG}
                   : type == kCo2Hi ? Source{true, 27, 25, CHEM_O2_HPA_TO_MMHG}
                                    : kNone;
        case Pass::Gas1Ppm:
            return type == kAnalyser ? Source{true, 13, 21, 1.0f} : kNone;
        case Pass::Gas2Ppm:
            return type == kAnalyser ? Source{true, 15, 23, 1.0f} : kNone;
        case Pass::Gas1Percent:
            return type == kAnalyser ? Source{true, 17, 25, 1.0f} : kNone;
        case Pass::Gas2Percent:
            return type == kAnalyser ? Source{true, 19, 27, 1.0f} : kNone;
        case Pass::Transmission:
            return type == kAnalyser ? Source{true, 21, 29, 1.0f} : kNone;
        case Pass::Nsl:
            return type == kAnalyser ? Source{true, 23, 31, 1.0f} : kNone;
        // CapLife is also the default, so an unlisted kind resolves to the optical sensor's items.
        case Pass::CapLife:
        default:
            return type == kOptical ? Source{true, 57, 68, 1.0f} : kNone;
    }
}

template <Pass Kind>
class PassUnit final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        const Source source = SourceOf(Kind, sensor_type_);
        // A unit that does not apply to this sensor type writes 0 as valid, not invalid.
        if (!source.present) {
            Write({0.0f, MEA_STATUS_OK});
            return;
        }
        const DataItemId value = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, source.value);
        const DataItemId status = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, source.status);
        // There is no range check: the sensor's value and status pass through, with only the value
        // scaled.
        Write({GetF(value, channel_) * source.scale, GetB(status, channel_)});
    }
};
using UNIT_GPERL_Mea = PassUnit<Pass::GramsPerLitre>;
using UNIT_VPERV_Mea = PassUnit<Pass::VolumesPerVolume>;
using UNIT_MBAR_Mea = PassUnit<Pass::Mbar>;
using UNIT_mmHg_Mea = PassUnit<Pass::MmHg>;
using UNIT_PercentTrm_Mea = PassUnit<Pass::Transmission>;
using UNIT_NSL_Mea = PassUnit<Pass::Nsl>;
using UNIT_TARVEL_Mea = PassUnit<Pass::CapLife>;

// A sensor value with the range checks applied over a status 0.
Reading Checked(float value, std::uint8_t status, float high) {
    // An existing fault status is kept; only an OK status is rated again by RangeStatus against
    // 0..high.
    return {value, status == MEA_STATUS_OK ? RangeStatus(value, 0.0f, high) : status};
}

// CO2 hi in g/100 mL, on any type.
class UNIT_GPER100mL_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Reads the same items as CO2 hi's g/L source, times 0.1: 5 g/L shows 0.5 g/100 mL, within
        // the 9.99 limit.
        Write(Checked(GetF(SensorF(23), channel_) * 0.1f, GetB(SensorB(21), channel_), 9.990001f));
    }
};

// The analyser's process pressure in kPa or psi.
template <bool Psi>
class AnalyserPressureUnit final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Any other sensor type writes 0 with status OK.
        if (sensor_type_ != kAnalyser) {
            Write({0.0f, MEA_STATUS_OK});
            return;
        }
        const float hpa = GetF(SensorF(25), channel_);
        const std::uint8_t status = GetB(SensorB(33), channel_);
        // Example: 1013.25 hPa gives 101.3 kPa (limit 2000) or 14.70 psi (limit 290).
        Write(Psi ? Checked(hpa / kPsiPerHpa, status, 290.0f)
                  : Checked(hpa * 0.1f, status, 2000.0f));
    }
};
using UNIT_kPa_Mea = AnalyserPressureUnit<false>;
using UNIT_Psi_Mea = AnalyserPressureUnit<true>;

// Process pressure in the configured pressure unit; an index without a unit shows an invalid 0.
class UNIT_ProcPress_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        float pressure = 0.0f;
        std::uint8_t index = 0;
        // The optical sensor and the other types keep the measured-or-fixed flag, the pressure and
        // the unit index in different items. A non-zero flag selects the measured value together
        // with its own unit index.
        if (sensor_type_ == kOptical) {
            const bool measured = GetB(ConfigB(27), channel_) != 0;
            pressure = measured ? GetF(SensorF(56), channel_) : GetF(ConfigF(47), channel_);
            index = GetB(measured ? ConfigB(30) : ConfigB(29), channel_);
        } else {
            const bool measured = GetB(ConfigB(18), channel_) != 0;
            pressure = measured ? GetF(SensorF(51), channel_) : GetF(ConfigF(29), channel_);
            index = GetB(measured ? ConfigB(21) : ConfigB(20), channel_);
        }
        // Indexes 0..4 select a divisor; anything larger writes an invalid 0.
        if (index >= std::size(kDivisors)) {
            Write({0.0f, MEA_STATUS_INVALID});
            return;
        }
        // The status is OK whenever the index is valid. Example: 1013.25 hPa shows 759.9 at index
        // 1 (mmHg) and 101.3 at index 2 (kPa).
        Write({pressure / kDivisors[index], MEA_STATUS_OK});
    }

  private:
    // From hPa to: hPa, mmHg, kPa, mbar, psi.
    static constexpr float kDivisors[] = {1.0f, 1.3333334f, 10.0f, 1.0f, kPsiPerHpa};
};

// The analyser's gas 1 or 2.
template <std::uint8_t Gas, bool Percent>
using GasUnit = PassUnit<Percent ? (Gas == 0 ? Pass::Gas1Percent : Pass::Gas2Percent)
                                 : (Gas == 0 ? Pass::Gas1Ppm : Pass::Gas2Ppm)>;

template <typename Class>
void Create(std::uint32_t slot) {
    // The unit lives on the stack for one Process call; only the low byte of slot is kept.
    Class object(MeaCurrentChannel, static_cast<std::uint8_t>(slot & 0xFFu), MeaCurrentSensorType);
    object.Process();
}

}  // namespace

void CreateCo2Hpa(std::uint32_t slot) {
    Create<UNIT_CO2hPa_mbarMea>(slot);
}
void CreateCo2MmHg(std::uint32_t slot) {
    Create<UNIT_CO2mmHgMea>(slot);
}
void CreateCo2Saturation(std::uint32_t slot) {
    Create<UNIT_CO2SatMea>(slot);
}
void CreateCo2MgPerL(std::uint32_t slot) {
    Create<UNIT_CO2mgPerLMea>(slot);
}
void CreateCo2GramsPerLitre(std::uint32_t slot) {
    Create<UNIT_GPERL_Mea>(slot);
}
void CreateCo2GramsPer100Ml(std::uint32_t slot) {
    Create<UNIT_GPER100mL_Mea>(slot);
}
void CreateCo2VolumesPerVolume(std::uint32_t slot) {
    Create<UNIT_VPERV_Mea>(slot);
}
// Gas 0 selects gas 1; any other value selects gas 2.
void CreateGas1Ppm(std::uint32_t slot) {
    Create<GasUnit<0, false>>(slot);
}
void CreateGas2Ppm(std::uint32_t slot) {
    Create<GasUnit<1, false>>(slot);
}
void CreateGas1Percent(std::uint32_t slot) {
    Create<GasUnit<0, true>>(slot);
}
void CreateGas2Percent(std::uint32_t slot) {
    Create<GasUnit<1, true>>(slot);
}
void CreateTransmission(std::uint32_t slot) {
    Create<UNIT_PercentTrm_Mea>(slot);
}
void CreateNsl(std::uint32_t slot) {
    Create<UNIT_NSL_Mea>(slot);
}
void CreateAnalyserKpa(std::uint32_t slot) {
    Create<UNIT_kPa_Mea>(slot);
}
void CreateAnalyserPsi(std::uint32_t slot) {
    Create<UNIT_Psi_Mea>(slot);
}
void CreatePressureMbar(std::uint32_t slot) {
    Create<UNIT_MBAR_Mea>(slot);
}
void CreatePressureMmHg(std::uint32_t slot) {
    Create<UNIT_mmHg_Mea>(slot);
}
void CreateProcessPressure(std::uint32_t slot) {
    Create<UNIT_ProcPress_Mea>(slot);
}
void CreateCapLife(std::uint32_t slot) {
    Create<UNIT_TARVEL_Mea>(slot);
}

}  // namespace mea
