// Unit classes of the temperature and the pH family: temperature in degC and degF (every family),
// pH, redox potential, electrode voltage and the two membrane resistances of the pH sensor.
#include <cstdint>

#include "app_channel_machine.h"
#include "app_topology.h"
#include "chem_ph.h"
#include "mea_private.h"
#include "sensor_type.h"

namespace mea {

namespace {

constexpr DataItemId kTemperature = SensorF(11);
constexpr DataItemId kTemperatureStatus = SensorB(19);
constexpr DataItemId kTemperatureRawStatus = SensorB(18);
constexpr DataItemId kPotential = SensorF(32);
constexpr DataItemId kPotentialStatus = SensorB(32);
constexpr DataItemId kRedox = SensorF(34);
constexpr DataItemId kRedoxStatus = SensorB(34);
constexpr DataItemId kSensorPh = SensorF(36);
constexpr DataItemId kSensorPhStatus = SensorB(36);
constexpr DataItemId kGlass = SensorF(42);
constexpr DataItemId kGlassStatus = SensorB(49);
constexpr DataItemId kReference = SensorF(45);
constexpr DataItemId kReferenceStatus = SensorB(51);
// One status byte holds three range fields, masked by the RangeFlags below.
constexpr DataItemId kSensorRangeFlags = SensorB(45);
constexpr DataItemId kCalOffset = SensorF(55);
constexpr DataItemId kCalSlope = SensorF(57);
constexpr DataItemId kZeroPh = ConfigF(0);
constexpr DataItemId kSolutionCoefficient = ConfigF(1);
constexpr DataItemId kSolutionReference = ConfigF(2);
constexpr DataItemId kSensorPhOffset = InfoF(155);
constexpr DataItemId kRedoxOffset = InfoF(48);

constexpr float kPotentialLimit = 1500.0f;  // mV, either sign

// The sensor's own range flags in its status byte: the field's bits, and the patterns meaning
// above and below range.
struct RangeFlags {
    std::uint8_t mask;
    std::uint8_t over;
    std::uint8_t under;
};
// Temperature uses bits 7-6, pH bits 2-0 and redox bits 5-3; for example, a byte of 0x84 reads as
// temperature over range and pH over range.
constexpr RangeFlags kTemperatureFlags{0xC0, 0x80, 0x40};
constexpr RangeFlags kPhFlags{0x07, 0x04, 0x03};
constexpr RangeFlags kRedoxFlags{0x38, 0x20, 0x18};

// Raises a status 0 to the range the sensor reports in its flags; never clears a status.
std::uint8_t SensorRange(std::uint8_t channel, std::uint8_t status, const RangeFlags& flags) {
    if (status != MEA_STATUS_OK) {
        return status;
    }
    // The whole field is compared, so any pattern other than over or under, such as 0xC0 for
    // temperature, leaves the status at OK.
    const std::uint8_t field = GetB(kSensorRangeFlags, channel) & flags.mask;
    if (field == flags.over) {
        return MEA_STATUS_OVER_RANGE;
    }
    if (field == flags.under) {
        return MEA_STATUS_UNDER_RANGE;
    }
    return status;
}

// Holds the channel, slot and sensor type for one Process() call; Write sends the value and status
// to WriteSlot.
class Unit : public Sensor_UnitMeasurement {
  public:
    Unit(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : channel_(channel), slot_(slot), sensor_type_(sensor_type) {}

  protected:
    void Write(float value, std::uint8_t status) const {
        WriteSlot(channel_, slot_, value, status);
    }
    // A type-0 channel whose digital pH sensor reports ranges of its own.
    bool OwnRanges(bool redox) const {
        // Only SENSOR_TYPE_PH_ORP channels use the sensor's flags; redox flags need a class-1
        // redox sensor, while the other flags apply to any digital kind.
        if (sensor_type_ != SENSOR_TYPE_PH_ORP) {
            return false;
        }
        const DigitalPh kind = DigitalPhKind(channel_);
        return redox ? kind == DigitalPh::Class1Redox : kind != DigitalPh::None;
    }

    std::uint8_t channel_;
    std::uint8_t slot_;
    std::uint8_t sensor_type_;
};

class UNIT_oC_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // The averaged temperature status; the sensor's flags can only turn an OK status into
        // under or over range.
        std::uint8_t status = GetB(kTemperatureStatus, channel_);
        if (OwnRanges(false)) {
            status = SensorRange(channel_, status, kTemperatureFlags);
        }
        Write(GetF(kTemperature, channel_), status);
    }
};

// Reads the raw temperature status, not the averaged one the degC unit reads.
class UNIT_oF_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        const double celsius = GetF(kTemperature, channel_);
        std::uint8_t status = GetB(kTemperatureRawStatus, channel_);
        if (OwnRanges(false)) {
            status = SensorRange(channel_, status, kTemperatureFlags);
        }
        // Converted in double: 25 degC becomes 77 degF.
        Write(static_cast<float>(celsius * 1.8 + 32.0), status);
    }
};

class UNIT_PH_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Zero-initialised, so an analog sensor passes digital = 0 and zero sensor-pH fields to
        // CHEM_PHFromMV.
        PhChemRecord record{};
        record.potential = GetF(kPotential, channel_);
        record.potential_status = GetB(kPotentialStatus, channel_);
        // The local range checks run only on an OK status: potential within ±1500 mV, temperature
        // within -30.001 to 130.01 degC.
        if (record.potential_status == MEA_STATUS_OK) {
            record.potential_status =
                RangeStatus(record.potential, -kPotentialLimit, kPotentialLimit);
        }
        record.temperature = GetF(kTemperature, channel_);
        record.temperature_status = GetB(kTemperatureStatus, channel_);
        if (record.temperature_status == MEA_STATUS_OK) {
            record.temperature_status = RangeStatus(record.temperature, -30.001f, 130.01f);
        }
        record.temp_coefficient = GetF(kSolutionCoefficient, channel_);
        record.zero_ph = GetF(kZeroPh, channel_);
        record.reference_temperature = GetF(kSolutionReference, channel_);
        record.offset = GetF(kCalOffset, channel_);
        record.slope = GetF(kCalSlope, channel_);
        if (DigitalPhKind(channel_) != DigitalPh::None) {
            record.sensor_ph = GetF(kSensorPh, channel_);
            record.sensor_ph_offset = GetF(kSensorPhOffset, channel_);
            record.sensor_ph_status = GetB(kSensorPhStatus, channel_);
            record.digital = 1;
        }
        // Fills record.ph and record.ph_status from the potential, the temperature and the
        // calibration fields set above.
        CHEM_PHFromMV(&record);
        std::uint8_t status = record.ph_status;
        if (OwnRanges(false)) {
            status = SensorRange(channel_, status, kPhFlags);
        }
        Write(record.ph, status);
    }
};

// A class-1 digital sensor applies its redox offset itself.
class UNIT_ORP_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        std::uint8_t status = GetB(kRedoxStatus, channel_);
        float potential = 0.0f;
        // A redox status that is not OK writes 0 with that status; otherwise the mV value, offset
        // for non-class-1 sensors, is range-checked and written in volts, so 250 mV becomes 0.25.
        if (status == MEA_STATUS_OK) {
            potential = GetF(kRedox, channel_);
            if (!IsDigitalPhClass1(DigitalPhKind(channel_))) {
                potential += GetF(kRedoxOffset, channel_);
            }
            status = RangeStatus(potential, -kPotentialLimit, kPotentialLimit);
        }
        // The sensor's redox flags are applied after the local ±1500 mV check and can only refine
        // an OK result.
        if (OwnRanges(true)) {
            status = SensorRange(channel_, status, kRedoxFlags);
        }
        Write(potential * 0.001f, status);
    }
};

class UNIT_Volts_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        const float potential = GetF(kPotential, channel_);
        std::uint8_t status = GetB(kPotentialStatus, channel_);
        // Only analog channels recheck ±1500 mV; digital channels keep the sensor's own status.
        // The output is in volts.
        if (IsAnalog(channel_)) {
            if (potential > kPotentialLimit) {
                status = MEA_STATUS_OVER_RANGE;
            } else if (potential < -kPotentialLimit) {
                status = MEA_STATUS_UNDER_RANGE;
            }
        }
        Write(potential * 0.001f, status);
    }
};

// The membrane resistances, already compensated by the pH preprocessing.
template <DataItemId Value, DataItemId Status>
class CopyUnit final : public Unit {
  public:
    using Unit::Unit;
    // Copies the value and its status unchanged.
    void Process() override { Write(GetF(Value, channel_), GetB(Status, channel_)); }
};
using UNIT_Rg_Mea = CopyUnit<kGlass, kGlassStatus>;
using UNIT_Rr_Mea = CopyUnit<kReference, kReferenceStatus>;
using UNIT_pHRg_Mea = UNIT_Rr_Mea;

template <typename Class>
void Create(std::uint32_t slot) {
    Class object(MeaCurrentChannel, static_cast<std::uint8_t>(slot & 0xFFu), MeaCurrentSensorType);
    object.Process();
}

}  // namespace

DigitalPh DigitalPhKind(std::uint8_t channel) {
    // The result is dereferenced directly, so this relies on a record being returned for the
    // channel.
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    const std::uint8_t* kind = sensor->installation;
    // Installation bytes 2,1,1 or 2,1,4 mark class 1, which becomes Class1Redox when the feature
    // bit is set; 1,1,4 on a PH_ORP type with kind word 1 marks class 2; any other pattern is
    // None.
    if (kind[0] == 2 && kind[1] == 1 && (kind[2] == 1 || kind[2] == 4)) {
        return (kind[kFeatureByte] & kRedoxFeature) != 0 ? DigitalPh::Class1Redox
                                                         : DigitalPh::Class1;
    }
    if (kind[0] == 1 && kind[1] == 1 && kind[2] == 4 && sensor->sensor_type == SENSOR_TYPE_PH_ORP &&
        kind[kKindWordByte] == 1) {
        return DigitalPh::Class2;
    }
    return DigitalPh::None;
}

void CreateCelsius(std::uint32_t slot) {
    Create<UNIT_oC_Mea>(slot);
}
void CreateFahrenheit(std::uint32_t slot) {
    Create<UNIT_oF_Mea>(slot);
}
void CreatePh(std::uint32_t slot) {
    Create<UNIT_PH_Mea>(slot);
}
void CreateOrp(std::uint32_t slot) {
    Create<UNIT_ORP_Mea>(slot);
}
void CreateVolts(std::uint32_t slot) {
    Create<UNIT_Volts_Mea>(slot);
}
void CreateGlassResistance(std::uint32_t slot) {
    Create<UNIT_Rg_Mea>(slot);
}
void CreateReferenceResistance(std::uint32_t slot) {
    Create<UNIT_Rr_Mea>(slot);
}
// Resolves to the same unit as CreateReferenceResistance and reads the reference resistance item.
void CreatePhReferenceResistance(std::uint32_t slot) {
    Create<UNIT_pHRg_Mea>(slot);
}

}  // namespace mea
