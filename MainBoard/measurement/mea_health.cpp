// Sensor-health units (lifetime indicator, time to maintenance, adaptive calibration timer) and the
// combined units A+B, A-B and A/B.
#include "app_settings_channel.h"
#include "app_topology.h"
#include "mea_private.h"
#include "sensor_type.h"

using namespace mea;

namespace {

// ---- Health measurement units -------------------------------------------------------------------

struct Source {
    std::uint8_t value;   // sensor float item; kNone: value 0, status 3
    std::uint8_t status;  // sensor byte item
};
// Marks an indicator that a sensor type does not provide. HealthUnit tests the value byte against
// it and then writes 0 with MEA_STATUS_INVALID instead of reading the sensor block.
constexpr std::uint8_t kNone = 0xFF;
// The enumerator values index HealthSourceRow::sources, so their order must match the DLI, TTM,
// ACT column order of every row.
enum Indicator : std::uint8_t { kDli = 0, kTtm = 1, kAct = 2 };
// Rows are tried in table order, and the first row whose mask holds the sensor type supplies the
// pair. A type present in two masks would take the earlier row.
struct HealthSourceRow {
    std::uint32_t type_mask;  // bit t: sensor type t; 0: every other type
    Source sources[3];        // DLI, TTM, ACT; {0, 0}: as every other type
};
// A pair whose value item is 0 means "use the fallback row", so sensor float item 0 can never be
// named as a real source.
constexpr Source kOther{0, 0};
// The fallback row must stay last, because HealthSource reads it by position. Example: type 17
// asking for TTM hits kOther and gets {61, 67}. Type 12 asking for TTM gets {kNone, kNone}, so its
// slot shows 0 and invalid.
constexpr HealthSourceRow kHealthSources[] = {
    {(1u << 1) | (1u << 2) | (1u << 3) | (1u << 15), {{39, 36}, {41, 38}, {43, 40}}},
    {1u << 12, {{30, 46}, {kNone, kNone}, {34, 50}}},
    {1u << 13, {{51, 33}, {53, 35}, {55, 37}}},
    {1u << 17, {{34, 26}, kOther, {35, 27}}},
    {1u << 21, {{28, 34}, {29, 35}, kOther}},
    {0, {{59, 65}, {61, 67}, {63, 69}}},
};

// Example: type 2 with kAct matches the first row and returns {43, 40}. A type in no mask row runs
// through the loop and ends at the last row.
Source HealthSource(std::uint8_t sensor_type, Indicator indicator) {
    const HealthSourceRow& fallback = kHealthSources[std::size(kHealthSources) - 1];
    for (const HealthSourceRow& row : kHealthSources) {
        if (SensorTypeMaskHas(row.type_mask, sensor_type)) {
            const Source source = row.sources[indicator];
            // kNone is 0xFF, not 0, so an unsupported indicator is passed back as it is rather
            // than replaced by the fallback.
            return source.value == 0 ? fallback.sources[indicator] : source;
        }
    }
    return fallback.sources[indicator];
}

// Copies one sensor-block float and its status byte into the slot unchanged, so the slot's status
// is whatever the sensor block holds.
class HealthUnit : public Sensor_UnitMeasurement {
  public:
    HealthUnit(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type,
               Indicator indicator)
        : channel_(channel), slot_(slot), sensor_type_(sensor_type), indicator_(indicator) {}
    void Process() override {
        const Source source = HealthSource(sensor_type_, indicator_);
        if (source.value == kNone) {
            WriteSlot(channel_, slot_, 0.0f, MEA_STATUS_INVALID);
            return;
        }
        WriteSlot(channel_, slot_,
                  GetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, source.value), channel_),
                  GetB(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, source.status), channel_));
    }

  private:
    std::uint8_t channel_;
    std::uint8_t slot_;
    std::uint8_t sensor_type_;
    Indicator indicator_;
};

// The three named units differ only in the indicator they fix, and that indicator selects the
// column of kHealthSources.
class UNIT_DLI_Mea final : public HealthUnit {
  public:
    UNIT_DLI_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : HealthUnit(channel, slot, sensor_type, kDli) {}
};
class UNIT_TTM_mea final : public HealthUnit {
  public:
    UNIT_TTM_mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : HealthUnit(channel, slot, sensor_type, kTtm) {}
};
class UNIT_ACT_Mea final : public HealthUnit {
  public:
    UNIT_ACT_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : HealthUnit(channel, slot, sensor_type, kAct) {}
};

// ---- Diagnostic classes -------------------------------------------------------------------------

enum class Family : std::uint8_t { None, Ph, Co2, O2, O3 };
// Only these eight types have a family. For any other type, every diagnostic class leaves its
// value untouched.
Family FamilyOf(std::uint8_t sensor_type) {
    switch (sensor_type) {
        case SENSOR_TYPE_PH_ORP:
        case SENSOR_TYPE_PH_PNA:
            return Family::Ph;
        case SENSOR_TYPE_CO2:
            return Family::Co2;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            return Family::O2;
        case SENSOR_TYPE_O3:
            return Family::O3;
        default:
            return Family::None;
    }
}

// pH lifetimes and every calibration timer are kept in hours and divided by this to show days.
constexpr float kHoursPerDay = 24.0f;

// 100 - 100 x used / total, limited to 0..100; 0 for a total not above 1e-9.
float Remaining(float used, float total) {
    // The negated test also returns 0 for a NaN total, and a zero total never divides. Example: 30
    // used of 120 gives 75, and 150 used of 120 gives -25, which is limited to 0.
    if (!(total > 1e-9f)) {
        return 0.0f;
    }
    const float percent = 100.0f - 100.0f * used / total;
    return percent < 0.0f ? 0.0f : (percent > 100.0f ? 100.0f : percent);
}

// Base of the six diagnostic classes. Compute picks the items for the sensor's family, and Process
// stores the result in the measurement block's value 4 + slot, where slot is the diagnostic table
// row. A type without a family, or a false Compute, leaves the stored value as it was.
class DiagUnit : public Sensor_UnitMeasurement {
  public:
    DiagUnit(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t slot)
        : channel_(channel), sensor_type_(sensor_type), slot_(slot) {}
    void Process() override {
        float value = 0.0f;
        if (FamilyOf(sensor_type_) != Family::None && Compute(FamilyOf(sensor_type_), &value)) {
            // Example: row 0 writes diagnostic value 4, and row 5 writes value 9.
            SetF(MeaValueId(static_cast<std::uint8_t>(MEA_DIAG_VALUE_FIRST + slot_)), channel_,
                 value);
        }
    }

  protected:
    virtual bool Compute(Family family, float* value) = 0;
    // Float item n of this channel's sensor block. Every Compute override reads its inputs through
    // it.
    float F(std::uint8_t n) const {
        return GetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n), channel_);
    }
    // The sensor's 16-bit item 9: the calibration interval in hours.
    float Interval() const { return static_cast<float>(GetW(SensorW(9), channel_)); }

    std::uint8_t channel_;
    std::uint8_t sensor_type_;
    std::uint8_t slot_;
};

// The lifetime item in days. The pH family keeps hours in item 24, so 4800 becomes 200. CO2, O2
// and O3 items are shown as stored.
class UNIT_DLI_DigMea final : public DiagUnit {
  public:
    using DiagUnit::DiagUnit;

  private:
    bool Compute(Family family, float* value) override {
        switch (family) {
            case Family::Ph:
                *value = F(24) / kHoursPerDay;
                return true;
            case Family::Co2:
                *value = F(24);
                return true;
            case Family::O2:
                *value = F(30);
                return true;
            case Family::O3:
                *value = F(42);
                return true;
            default:
                return false;
        }
    }
};
// Remaining lifetime as a percent of the total. Example for pH: a low half of 365 in item 0 gives
// 8760 hours, and 2190 used hours give 75. CO2 takes the whole 32-bit item 0 as its total; O2 and
// O3 take floats 32 and 44.
class UNIT_DLI_PERCENT_Mea final : public DiagUnit {
  public:
    using DiagUnit::DiagUnit;

  private:
    bool Compute(Family family, float* value) override {
        // Read once ahead of the switch; only the pH and CO2 cases use it.
        const std::uint32_t operating = GetD(SensorD(0), channel_);
        switch (family) {
            case Family::Ph: {
                // Initial lifetime in days in the low half of the sensor's 32-bit item 0.
                const auto days = static_cast<float>(operating & 0xFFFFu);
                *value = Remaining(F(24), kHoursPerDay * days);
                return true;
            }
            case Family::Co2:
                *value = Remaining(F(24), static_cast<float>(operating));
                return true;
            case Family::O2:
                *value = Remaining(F(30), F(32));
                return true;
            case Family::O3:
                *value = Remaining(F(42), F(44));
                return true;
            default:
                return false;
        }
    }
};
// Time to maintenance in days. It comes from item 26 in hours for pH and is shown as stored for
// the other families.
class UNIT_TTM_DigMea final : public DiagUnit {
  public:
    using DiagUnit::DiagUnit;

  private:
    bool Compute(Family family, float* value) override {
        switch (family) {
            case Family::Ph:
                *value = F(26) / kHoursPerDay;
                return true;
            case Family::Co2:
                *value = F(26);
                return true;
            case Family::O2:
                *value = F(33);
                return true;
            case Family::O3:
                *value = F(45);
                return true;
            default:
                return false;
        }
    }
};
// The pH total in item 28 is in days, so it is scaled to hours to match item 26. The other
// families compare their items as stored.
class UNIT_TTM_PERCENT_Mea final : public DiagUnit {
  public:
    using DiagUnit::DiagUnit;

  private:
    bool Compute(Family family, float* value) override {
        switch (family) {
            case Family::Ph:
                *value = Remaining(F(26), kHoursPerDay * F(28));
                return true;
            case Family::Co2:
                *value = Remaining(F(26), F(28));
                return true;
            case Family::O2:
                *value = Remaining(F(33), F(35));
                return true;
            case Family::O3:
                *value = Remaining(F(45), F(47));
                return true;
            default:
                return false;
        }
    }
};
class UNIT_ACT_DigMea final : public DiagUnit {
  public:
    using DiagUnit::DiagUnit;

  private:
    bool Compute(Family family, float* value) override {
        switch (family) {
            case Family::Ph:
            case Family::Co2:
                // The limit is written back into the sensor block, so any later reader of item 30
                // also sees the limited value.
                if (sensor_type_ == SENSOR_TYPE_PH_ORP && F(30) > F(24)) {
                    // The calibration timer never exceeds the remaining lifetime.
                    SetF(SensorF(30), channel_, F(24));
                }
                *value = F(30) / kHoursPerDay;
                return true;
            case Family::O2:
                *value = F(37) / kHoursPerDay;
                return true;
            case Family::O3:
                *value = F(49) / kHoursPerDay;
                return true;
            default:
                return false;
        }
    }
};
// Every family compares its timer against the same 16-bit calibration interval. An interval of 0
// makes Remaining return 0.
class UNIT_ACT_PERCENT_Mea final : public DiagUnit {
  public:
    using DiagUnit::DiagUnit;

  private:
    bool Compute(Family family, float* value) override {
        switch (family) {
            case Family::Ph:
            case Family::Co2:
                *value = Remaining(F(30), Interval());
                return true;
            case Family::O2:
                *value = Remaining(F(37), Interval());
                return true;
            case Family::O3:
                *value = Remaining(F(49), Interval());
                return true;
            default:
                return false;
        }
    }
};

// ---- Combined units -----------------------------------------------------------------------------

enum class Operation : std::uint8_t { Plus, Minus, Divide };

// Operands carrying one of these codes are refused, so a combined slot never builds on another
// combined result.
bool IsCombinedCode(UnitCode code) {
    return code == UNIT_CODE_A_PLUS_B || code == UNIT_CODE_A_MINUS_B ||
           code == UNIT_CODE_A_DIVIDE_B;
}

// A measurement operand (channel x 4 + slot) of the channels in use; none for
// APP_SETTINGS_SLOT_NONE or a channel outside the topology.
const MeasurementEntry* Operand(std::uint8_t code) {
    // An operand code packs channel x 4 + slot, so code 9 is channel 2, slot 1. The channel must
    // be below both the topology's ChannelCount and MEA_CHANNELS.
    const std::uint8_t channel = code / MEA_SLOTS;
    if (code == APP_SETTINGS_SLOT_NONE || channel >= APP_CHANNEL_GetCounts().ChannelCount ||
        channel >= MEA_CHANNELS) {
        return nullptr;
    }
    return APP_SETTINGS_GetActiveMeasurement(channel, code % MEA_SLOTS);
}

// Value 0 with MEA_STATUS_INVALID is written unless Combine passes every check. A failed
// combination therefore always overwrites the slot's previous result.
class CombinedUnit : public Sensor_UnitMeasurement {
  public:
    CombinedUnit(std::uint8_t channel, std::uint8_t slot, Operation operation)
        : channel_(channel), slot_(slot), operation_(operation) {}
    void Process() override {
        float value = 0.0f;
        std::uint8_t status = MEA_STATUS_INVALID;
        Combine(&value, &status);
        WriteSlot(channel_, slot_, value, status);
    }

  private:
    void Combine(float* value, std::uint8_t* status) const {
        const MeasurementEntry* self = APP_SETTINGS_GetActiveMeasurement(channel_, slot_);
        if (self == nullptr) {
            return;
        }
        // Both operands must exist, be ordinary units and share one unit code, so only like
        // quantities are combined.
        const MeasurementEntry* a = Operand(self->operand_a);
        const MeasurementEntry* b = Operand(self->operand_b);
        if (a == nullptr || b == nullptr || IsCombinedCode(a->unit_code) ||
            IsCombinedCode(b->unit_code) || a->unit_code != b->unit_code) {
            return;
        }
        const auto ch_a = static_cast<std::uint8_t>(self->operand_a / MEA_SLOTS);
        const auto ch_b = static_cast<std::uint8_t>(self->operand_b / MEA_SLOTS);
        const auto slot_a = static_cast<std::uint8_t>(self->operand_a % MEA_SLOTS);
        const auto slot_b = static_cast<std::uint8_t>(self->operand_b % MEA_SLOTS);
        // Reads the operand slots' stored results; MEA_UpdateChannels runs combined slots in a
        // second pass, after the ordinary slots. Either operand status other than OK leaves this
        // slot invalid.
        if (GetB(MeaStatusId(slot_a), ch_a) != MEA_STATUS_OK ||
            GetB(MeaStatusId(slot_b), ch_b) != MEA_STATUS_OK) {
            return;
        }
        const float va = GetF(MeaValueId(slot_a), ch_a);
        const float vb = GetF(MeaValueId(slot_b), ch_b);
        *status = MEA_STATUS_OK;
        switch (operation_) {
            case Operation::Plus:
                *value = va + vb;
                break;
            case Operation::Minus:
                *value = va - vb;
                break;
            case Operation::Divide:
                if (vb == 0.0f) {
                    *status = MEA_STATUS_OVER_RANGE;
                } else {
                    *value = va / vb;
                }
                break;
        }
    }

    std::uint8_t channel_;
    std::uint8_t slot_;
    Operation operation_;
};

class UNIT_APlusB_Mea final : public CombinedUnit {
  public:
    UNIT_APlusB_Mea(std::uint8_t channel, std::uint8_t slot)
        : CombinedUnit(channel, slot, Operation::Plus) {}
};
class UNIT_AMinusB_Mea final : public CombinedUnit {
  public:
    UNIT_AMinusB_Mea(std::uint8_t channel, std::uint8_t slot)
        : CombinedUnit(channel, slot, Operation::Minus) {}
};
class UNIT_ADivideB_Mea final : public CombinedUnit {
  public:
    UNIT_ADivideB_Mea(std::uint8_t channel, std::uint8_t slot)
        : CombinedUnit(channel, slot, Operation::Divide) {}
};

// Creators receive the slot as 32 bits and only the low byte is kept, so 0x104 becomes slot 4.
std::uint8_t SlotOf(std::uint32_t slot) {
    return static_cast<std::uint8_t>(slot & 0xFFu);
}
// {channel, slot, sensor type} units.
template <typename Class>
void CreateUnit(std::uint32_t slot) {
    // Built and run on the stack from the current-channel globals, which must be set before any
    // creator is called.
    Class object(MeaCurrentChannel, SlotOf(slot), MeaCurrentSensorType);
    object.Process();
}
// {channel, sensor type, slot} diagnostic classes.
template <typename Class>
void CreateDiag(std::uint32_t slot) {
    // The diagnostic classes take the sensor type before the slot, which is why they need their
    // own template.
    Class object(MeaCurrentChannel, MeaCurrentSensorType, SlotOf(slot));
    object.Process();
}
// {channel, slot} combined units.
template <typename Class>
void CreateCombined(std::uint32_t slot) {
    Class object(MeaCurrentChannel, SlotOf(slot));
    object.Process();
}

}  // namespace

namespace mea {

// Entry points named by the creator tables. Each builds one object for the current channel,
// processes it and discards it.
void CreateDli(std::uint32_t slot) {
    CreateUnit<UNIT_DLI_Mea>(slot);
}
void CreateTtm(std::uint32_t slot) {
    CreateUnit<UNIT_TTM_mea>(slot);
}
void CreateAct(std::uint32_t slot) {
    CreateUnit<UNIT_ACT_Mea>(slot);
}
void CreateDliDays(std::uint32_t slot) {
    CreateDiag<UNIT_DLI_DigMea>(slot);
}
void CreateDliPercent(std::uint32_t slot) {
    CreateDiag<UNIT_DLI_PERCENT_Mea>(slot);
}
void CreateTtmDays(std::uint32_t slot) {
    CreateDiag<UNIT_TTM_DigMea>(slot);
}
void CreateTtmPercent(std::uint32_t slot) {
    CreateDiag<UNIT_TTM_PERCENT_Mea>(slot);
}
void CreateActDays(std::uint32_t slot) {
    CreateDiag<UNIT_ACT_DigMea>(slot);
}
void CreateActPercent(std::uint32_t slot) {
    CreateDiag<UNIT_ACT_PERCENT_Mea>(slot);
}
void CreateAPlusB(std::uint32_t slot) {
    CreateCombined<UNIT_APlusB_Mea>(slot);
}
void CreateAMinusB(std::uint32_t slot) {
    CreateCombined<UNIT_AMinusB_Mea>(slot);
}
void CreateADivideB(std::uint32_t slot) {
    CreateCombined<UNIT_ADivideB_Mea>(slot);
}

}  // namespace mea
