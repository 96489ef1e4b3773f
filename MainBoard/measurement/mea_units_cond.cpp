// Unit classes of the conductivity family on one channel: resistivity and conductivity,
// compensated by the slot's compensation mode or not, total dissolved solids and the
// concentrations of six chemicals and of the user's curve.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app_settings_sensor.h"
#include "chem_conc.h"
#include "chem_cond.h"
#include "mea_private.h"

namespace mea {

namespace {

// Turns one channel's conductivity readings into the value and status of one display slot, with
// one class per unit. Each public Create function builds its class for the current channel, slot
// and sensor type and runs Process once; Process reads sensor and per-slot configuration items and
// ends in a single WriteSlot. Unit holds the shared path: the resistivity may be compensated to a
// reference temperature by CHEM_CondTempComp, and conductivity is its inverse. TDS, percent NaCl
// and the chemical concentration classes build on that. ConcentrationUnit fixes the order of
// status checks for the chemicals and leaves the curve itself to Compute and Finish.
constexpr DataItemId kTemperature = SensorF(11);
constexpr DataItemId kTemperatureStatus = SensorB(19);
constexpr DataItemId kResistivity = SensorF(35);
constexpr DataItemId kResistivityStatus = SensorB(36);
constexpr DataItemId kConductivityRaw = SensorF(37);
constexpr DataItemId kConductivityRawStatus = SensorB(38);
constexpr DataItemId kConductivity = SensorF(38);
constexpr DataItemId kConductivityStatus = SensorB(39);

// Sensor type whose channel has no resistivity input.
constexpr std::uint8_t kTypeWithoutResistivity = 4;
// Inverse returns kHuge for magnitudes below kTiny, so a zero resistivity never divides by zero.
// 1e29 lies above kConductivityHigh, the top bound the conductivity is rated against.
constexpr float kTiny = 1e-29f;
constexpr float kHuge = 1e29f;
constexpr float kConductivityHigh = 9.999e19f;
// Compute paths clamp to this instead of 0, so a valid reading keeps a positive value; NaOH's
// Finish still shows it as 0.
constexpr float kLeast = 1e-8f;  // lowest concentration shown

// A value with its MEA status byte, the pair every unit writes to its slot.
struct Reading {
    float value;
    std::uint8_t status;
};

// No NaN check: a NaN fails both comparisons and is returned unchanged.
float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}
float Inverse(float value) {
    return std::fabs(value) < kTiny ? kHuge : 1.0f / value;
}

class Unit : public Sensor_UnitMeasurement {
  public:
    Unit(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : channel_(channel), slot_(slot), sensor_type_(sensor_type) {}

  protected:
    void Write(Reading reading) const { WriteSlot(channel_, slot_, reading.value, reading.status); }
    Reading Temperature() const {
        return {GetF(kTemperature, channel_), GetB(kTemperatureStatus, channel_)};
    }
    // The compensation mode is the byte item at ConfigB(8) offset by the slot number, so each slot
    // of the channel keeps its own.
    std::uint8_t Mode() const { return Get<std::uint8_t>(ConfigB(8) + slot_, channel_); }
    // Linear-25 mode takes its coefficient from the float item ConfigF(10) plus slot; every other
    // mode uses ConfigF(16) plus slot.
    float Coefficient(std::uint8_t mode) const {
        return mode == CHEM_COMP_LINEAR25 ? Get<float>(ConfigF(10) + slot_, channel_)
                                          : Get<float>(ConfigF(16) + slot_, channel_);
    }
    // Resistivity compensated to the reference temperature with mode (the slot's by default).
    Reading Resistivity(std::uint8_t mode) const {
        // This is checked first, so this sensor type reports invalid even with compensation off.
        if (sensor_type_ == kTypeWithoutResistivity) {
            return {0.0f, MEA_STATUS_INVALID};
        }
        const Reading r{GetF(kResistivity, channel_), GetB(kResistivityStatus, channel_)};
        // With no compensation, the averaged reading passes through with its own status and the
        // temperature is not read.
        if (mode == CHEM_COMP_NONE) {
            return r;
        }
        const Reading t = Temperature();
        // The temperature is tested before the resistivity status, so a bad temperature masks
        // whatever status the resistivity has and shows as invalid.
        if (t.status != MEA_STATUS_OK) {
            return {0.0f, MEA_STATUS_INVALID};
        }
        if (r.status != MEA_STATUS_OK) {
            return {0.0f, r.status};
        }
        // The record carries the reading and the temperature, each with its status;
        // CHEM_CondTempComp fills result and result_status.
        CondCompRecord record{};
        record.direction = 1;
        record.value = r.value;
        record.value_status = r.status;
        record.temperature = t.value;
        record.temperature_status = t.status;
        record.coefficient = Coefficient(mode);
        record.mode = mode;
        CHEM_CondTempComp(&record);
        // A compensated result that is under range and below 1e-9 becomes 0 with status OK.
        // Conductivity then inverts it to kHuge, and percent NaCl reports the zero as over range.
        if (record.result < 1e-9f && record.result_status == MEA_STATUS_UNDER_RANGE) {
            return {0.0f, MEA_STATUS_OK};
        }
        return {record.result, record.result_status};
    }
    Reading Resistivity() const { return Resistivity(Mode()); }
    // Conductivity in S/cm from the compensated resistivity; a resistivity out of range shows 0
    // with the opposite direction. A natural-water value computed outside its fit is a real value
    // with a warning: its conductivity is shown with the same mark, never as a clean 0.
    Reading Conductivity() const {
        // Mode is read once, so the natural-water test and the compensation use the same setting.
        const std::uint8_t mode = Mode();
        const Reading r = Resistivity(mode);
        // The window leaves out 0 and values above kConductivityHigh; those fall through to the
        // status switch below.
        if (mode == CHEM_COMP_NATURAL_WATER && r.value > 0.0f && r.value <= kConductivityHigh &&
            (r.status == MEA_STATUS_OVER_RANGE || r.status == MEA_STATUS_UNDER_RANGE)) {
            return {Inverse(r.value), r.status};
        }
        if (r.status == MEA_STATUS_OK) {
            // Example: a compensated 1e6 ohm cm gives 1e-6 S/cm, which RangeStatus rates between
            // kTiny and kConductivityHigh.
            const float c = Inverse(r.value);
            return {c, RangeStatus(c, kTiny, kConductivityHigh)};
        }
        switch (r.status) {
            case MEA_STATUS_OVER_RANGE:
                // A resistivity over range means conductivity at the bottom, so 0 is written as a
                // valid value.
                return {0.0f, MEA_STATUS_OK};
            case MEA_STATUS_UNDER_RANGE:
                return {0.0f, MEA_STATUS_OVER_RANGE};
            default:
                return {0.0f, MEA_STATUS_INVALID};
        }
    }

    std::uint8_t channel_;
    std::uint8_t slot_;
    // Within Unit, only Resistivity reads the sensor type. Every item read in this file is indexed
    // by channel_.
    std::uint8_t sensor_type_;
};

// NaCl dissolved solids of conductivity c (S/cm).
float TdsNaCl(float c) {
    // k is the conductivity in mS/cm. Both curves are evaluated and the larger is kept: at c =
    // 1e-4 S/cm the cubic gives 43.65 and the line gives 46.18, so 46.18 is returned.
    const float k = 1000.0f * c;
    const float low = (((4.5024e-4f - 4.4225e-6f * k) * k + 0.050306f) * k - 6.7043e-4f) * 10000.0f;
    // At very low c both curves go negative; TdsUnit and Percent guard against that.
    return std::max(c * 462060.0f - 0.025416f, low);
}

class UNIT_OHMcm_Mea final : public Unit {
  public:
    using Unit::Unit;
    // Writes the slot's compensated resistivity, including the invalid and range statuses that
    // Resistivity produces.
    void Process() override { Write(Resistivity()); }
};
class UNIT_SPERcm_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override { Write(Conductivity()); }
};
class UNIT_SPERm_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        const Reading c = Conductivity();
        // S/cm times 100 is S/m, so 1e-6 S/cm shows 1e-4. A non-OK conductivity writes 0 with its
        // status.
        Write({c.status == MEA_STATUS_OK ? c.value * 100.0f : 0.0f, c.status});
    }
};

// Averaged items as they stand, scaled.
template <DataItemId Value, DataItemId Status, int Scale>
class UncompensatedUnit final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // No compensation or range check: the averaged item and its status are written, and the
        // value is scaled even when the status is not OK. Scale 100 turns S/cm into S/m.
        Write({GetF(Value, channel_) * static_cast<float>(Scale), GetB(Status, channel_)});
    }
};
using UNIT_OHMcmU_Mea = UncompensatedUnit<kResistivity, kResistivityStatus, 1>;
using UNIT_SPERcmU_Mea = UncompensatedUnit<kConductivity, kConductivityStatus, 1>;
using UNIT_SPERmU_Mea = UncompensatedUnit<kConductivity, kConductivityStatus, 100>;

// A non-zero CaCO3 selects the calcium carbonate scale, which is the NaCl result times 0.8407.
template <int CaCO3>
class TdsUnit final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        const Reading c = Conductivity();
        // Any non-OK conductivity, including a range status, writes 0 with that status.
        if (c.status != MEA_STATUS_OK) {
            Write({0.0f, c.status});
            return;
        }
        float tds = TdsNaCl(c.value);
        if (CaCO3 != 0) {
            // Example: the NaCl figure 46.18 at 1e-4 S/cm becomes 38.82 on the CaCO3 scale.
            tds *= 0.8407f;
        }
        // Water purer than about 0.055 uS/cm falls below the solids line's offset: it holds no
        // solids, 0, not a negative amount.
        if (tds < 0.0f) {
            tds = 0.0f;
        }
        // IsFinite decides only the status; the value is written either way.
        Write({tds, IsFinite(tds) ? MEA_STATUS_OK : MEA_STATUS_INVALID});
    }
};
using UNIT_TDSCaCO3_Mea = TdsUnit<1>;
using UNIT_TDSNaCl_Mea = TdsUnit<0>;

// The concentration classes: conductivity c and temperature t checked against the class's
// temperature limits; Compute runs only with both valid and t in range.
class ConcentrationUnit : public Unit {
  public:
    using Unit::Unit;
    // Status precedence: a temperature fault, or a temperature outside the limits, writes 0 with
    // the conductivity's status if that is bad too, otherwise with the temperature's. A good
    // temperature with a bad conductivity writes 0 with the conductivity status. Only both good
    // reach Compute, and Finish sees the reading from every path.
    void Process() final {
        const Reading c = Input();
        const Reading t = Temperature();
        const std::uint8_t t_status =
            t.status != MEA_STATUS_OK ? t.status : RangeStatus(t.value, low_, high_);
        if (t_status != MEA_STATUS_OK) {
            Write(Finish({0.0f, c.status != MEA_STATUS_OK ? c.status : t_status}));
        } else if (c.status != MEA_STATUS_OK) {
            Write(Finish({0.0f, c.status}));
        } else {
            Write(Finish(Compute(c.value, t.value)));
        }
    }

  protected:
    // low and high are the temperature limits handed to RangeStatus. The subclasses pass bounds a
    // little past round numbers, such as 100.0001.
    ConcentrationUnit(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type, float low,
                      float high)
        : Unit(channel, slot, sensor_type), low_(low), high_(high) {}
    // Reads the averaged conductivity by default; HCl overrides this with the raw item.
    virtual Reading Input() const {
        return {GetF(kConductivity, channel_), GetB(kConductivityStatus, channel_)};
    }
    virtual Reading Compute(float c, float t) const = 0;
    // Leaves the reading unchanged by default; NaOH overrides it to round small values.
    virtual Reading Finish(Reading reading) const { return reading; }

  private:
    float low_;
    float high_;
};

class UNIT_CentiNaOH_Mea final : public ConcentrationUnit {
  public:
    UNIT_CentiNaOH_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : ConcentrationUnit(channel, slot, sensor_type, 0.0f, 100.0001f) {}

  private:
    Reading Compute(float c, float t) const override {
        // CHEM_ConcNaOH's result is clamped to 1e-8..16.001 %. A value clamped at the low end is
        // then shown as 0 by Finish.
        return {Clamp(CHEM_ConcNaOH(c, t), kLeast, 16.001f), MEA_STATUS_OK};
    }
    // Below 0.1 % the value is shown as 0, whatever the path.
    Reading Finish(Reading reading) const override {
        // The error paths already carry 0, so only Compute results change: 0.05 % shows 0, while
        // 0.1 % stays.
        if (reading.value >= 0.0f && reading.value < 0.1f) {
            reading.value = 0.0f;
        }
        return reading;
    }
};

class UNIT_CentiH2SO4_Mea final : public ConcentrationUnit {
  public:
    UNIT_CentiH2SO4_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : ConcentrationUnit(channel, slot, sensor_type, -12.0001f, 100.0001f) {}

  private:
    Reading Compute(float c, float t) const override {
        float value = 0.0f;
        // There are three regimes, set by c against limits that depend on temperature. At t = 25
        // the linear branch covers c up to 0.1346 S/cm with a slope of 21.34, so 0.1 S/cm gives
        // 2.13 %; above 0.8108 S/cm the result is over range.
        if (c <= (2.12e-5f * t + 9.71e-4f) * t + 0.0971f) {
            value = ((((2.23e-7f * t - 7.204e-5f) * t + 0.008861f) * t - 0.5472f) * t + 30.52f) * c;
        } else if (c > 0.0111f * t + 0.5333f) {
            // Over range writes 0, not the top value, and skips the clamp.
            return {0.0f, MEA_STATUS_OVER_RANGE};
        } else {
            float k[5] = {};
            // CHEM_H2SO4Coefficients fills k[0..4] for t, and the quartic in c is evaluated by
            // Horner's rule.
            CHEM_H2SO4Coefficients(t, k);
            value = (((k[4] * c + k[3]) * c + k[2]) * c + k[1]) * c + k[0];
        }
        // Both computed branches end clamped to 1e-8..26.0001 %.
        return {Clamp(value, kLeast, 26.0001f), MEA_STATUS_OK};
    }
};

// Reads the raw conductivity: the slot's averaging does not apply to it.
class UNIT_CentiHCl_Mea final : public ConcentrationUnit {
  public:
    UNIT_CentiHCl_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : ConcentrationUnit(channel, slot, sensor_type, -20.001f, 50.0001f) {}

  private:
    Reading Input() const override {
        return {GetF(kConductivityRaw, channel_), GetB(kConductivityRawStatus, channel_)};
    }
    Reading Compute(float c, float t) const override {
        constexpr float kTop = 18.0001f;
        // From 1.132 S/cm up, the top value is returned directly and neither fit is evaluated.
        if (c >= 1.1320001f) {
            return {kTop, MEA_STATUS_OK};
        }
        // n divides c by a temperature factor that is 1.00027 at t = 25, so there n is almost c. c
        // = 0.1 then gives v = 0.971 %.
        const float n = c / (((1.2651e-7f - 1.3581e-7f * t) * t + 0.015123f) * t + 0.62424f);
        float v = ((5.8484f * n + 2.4321f) * n + 9.4449f) * n - 0.0035856f;
        // Above 10 % the cubic gives way to a quintic in g, which is linear in c with a slope and
        // offset that depend on t.
        if (v > 10.0f) {
            const float g =
                ((((5.2244e-8f * t - 8.2117e-6f) * t + 6.0729e-4f) * t - 0.031883f) * t + 1.5211f) *
                    c +
                ((((((9.028e-12f * t - 8.721e-10f) * t + 1.329e-8f) * t + 8.407e-7f) * t -
                   2.055e-5f) *
                      t -
                  2.025e-4f) *
                     t +
                 0.006706f);
            v = ((((425.589f * g - 814.433f) * g + 565.515f) * g - 159.215f) * g + 25.6469f) * g -
                0.00758389f;
        }
        return {Clamp(v, kLeast, kTop), MEA_STATUS_OK};
    }
};

class UNIT_CentiHNO3_Mea final : public ConcentrationUnit {
  public:
    UNIT_CentiHNO3_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : ConcentrationUnit(channel, slot, sensor_type, -20.001f, 50.0001f) {}

  private:
    Reading Compute(float c, float t) const override {
        constexpr float kTop = 30.0001f;
        // At or above 1.1 S/cm the top value is returned without evaluating the fit.
        if (c >= 1.1000001f) {
            return {kTop, MEA_STATUS_OK};
        }
        // g is linear in c, with a slope and offset that depend on temperature; v is a quintic in
        // g and is then clamped to 1e-8..30.0001 %.
        const float g =
            ((((4.60208e-8f * t - 7.3817e-6f) * t + 5.55743e-4f) * t - 0.0288649f) * t + 1.46778f) *
                c +
            (((((2.8343e-8f - 3.9953e-10f * t) * t - 1.0868e-7f) * t - 2.1401e-5f) * t +
              1.2952e-4f) *
                 t +
             0.0047671f);
        const float v =
            ((((860.0047f * g - 1692.9032f) * g + 1190.9524f) * g - 338.42798f) * g + 50.39333f) *
                g -
            0.03188f;
        return {Clamp(v, kLeast, kTop), MEA_STATUS_OK};
    }
};

// Written unclamped; inside its own range the conductivity decides the status.
class UNIT_CentiH3PO4_Mea final : public ConcentrationUnit {
  public:
    UNIT_CentiH3PO4_Mea(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : ConcentrationUnit(channel, slot, sensor_type, 5.0f, 80.001f) {}

  private:
    Reading Compute(float c, float t) const override {
        // The conductivity enters f as 1000 * c, that is in mS/cm.
        const float f =
            ((((1.164111e-8f * t - 1.4088159e-6f) * t + 1.115502e-4f) * t - 0.01411164f) * t +
             1.2735213f) *
                1000.0f * c +
            ((((4.270169e-7f - 2.8859e-9f * t) * t - 2.0681033e-5f) * t + 6.6567824e-4f) * t -
             0.00919308f);
        const float v =
            ((((4.60398e-10f * f - 2.2809233e-7f) * f + 4.0304873e-5f) * f - 0.0029481295f) * f +
             0.23549311f) *
                f -
            0.37443066f;
        std::uint8_t status = RangeStatus(v, 0.0f, 35.0f);
        if (status == MEA_STATUS_OK) {
            status = RangeStatus(c, 0.00135f, 0.316f);
        }
        return {v, status};
    }
};

// Percent NaCl from the resistivity compensated with the standard model; its range ends show
// as clamped values with status 0.
class UNIT_CentiNaCl_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Always compensated with the standard model, whatever mode the slot holds.
        const Reading r = Resistivity(CHEM_COMP_STANDARD);
        const Reading t = Temperature();
        const std::uint8_t t_status =
            t.status != MEA_STATUS_OK ? t.status : RangeStatus(t.value, -40.0001f, 100.0001f);
        if (t_status != MEA_STATUS_OK) {
            // With a bad temperature, a non-OK resistivity status wins over the temperature's
            // status.
            Write({0.0f, r.status != MEA_STATUS_OK ? r.status : t_status});
        } else if (r.status == MEA_STATUS_OVER_RANGE) {
            // A resistivity over range means water with no salt, so 0 is written as a valid value.
            Write({0.0f, MEA_STATUS_OK});
        } else if (r.status != MEA_STATUS_OK) {
            Write({0.0f, MEA_STATUS_INVALID});
        } else if (r.value == 0.0f) {
            Write({0.0f, MEA_STATUS_OVER_RANGE});
        } else {
            // 1000 times S/cm gives mS/cm; 1000 ohm cm, for example, is 1 mS/cm.
            Write({Percent(1000.0f * Inverse(r.value)), MEA_STATUS_OK});
        }
    }

  private:
    // Per cent NaCl of conductivity k in mS/cm.
    static float Percent(float k) {
        constexpr float kTop = 28.0001f;
        // NaN, infinity and near-zero input read as 0, and the early returns bypass the final
        // clamp.
        if (!IsFinite(k) || k < kTiny) {
            return 0.0f;
        }
        if (k >= 256.1f) {
            return kTop;
        }
        // Below 0.055 mS/cm the smallest positive percentage is shown, not the negative fit.
        if (k < 0.055f) {
            return kLeast;
        }
        float v = 0.0f;
        if (k <= 20.0f) {
            // Up to 20 mS/cm the TDS curve is used in per cent: k = 1 gives TdsNaCl(0.001) =
            // 500.8, hence 0.0501 %.
            v = TdsNaCl(k / 1000.0f) / 10000.0f;
        } else {
            // Above 20 mS/cm a sixth-degree polynomial in k is evaluated by Horner's rule.
            v = (((((5.841322e-13f * k - 3.607366e-10f) * k + 8.645971e-8f) * k - 9.743178e-6f) *
                      k +
                  6.134835e-4f) *
                     k +
                 0.04718483f) *
                    k +
                0.02347476f;
        }
        return Clamp(v, kLeast, kTop);
    }
};

// The user's concentration curve, conductivities as the curve holds them.
class UNIT_CentiConc_Mea final : public Unit {
  public:
    using Unit::Unit;
    void Process() override {
        // Reads the averaged conductivity directly, uncompensated, because the curve carries one
        // set of conductivities per temperature.
        const Reading c{GetF(kConductivity, channel_), GetB(kConductivityStatus, channel_)};
        const Reading t = Temperature();
        const std::uint8_t t_status =
            t.status != MEA_STATUS_OK ? t.status : RangeStatus(t.value, -40.0001f, 200.0001f);
        if (t_status != MEA_STATUS_OK) {
            Write({0.0f, t_status});
        } else if (c.status != MEA_STATUS_OK || !(c.value < 9999.0f)) {
            Write({0.0f, MEA_STATUS_INVALID});
        } else {
            const ConcCurveRecord record = Curve();
            // The status starts as invalid before CHEM_ConcCurve sets it, and it is narrowed to
            // one byte when written.
            std::uint32_t status = MEA_STATUS_INVALID;
            const float value = CHEM_ConcCurve(&record, c.value, t.value, &status);
            Write({value, static_cast<std::uint8_t>(status)});
        }
    }

  private:
    // The settings hold the five concentrations, then per temperature the temperature and its
    // five conductivities.
    static ConcCurveRecord Curve() {
        ConcCurveRecord record{};
        const ConcCurveTable* table = APP_SETTINGS_GetConcTable();
        // The counts are copied as the table holds them, while the loops below copy all
        // CHEM_CONC_CURVE_MAX rows regardless.
        record.temperature_count = table->temperature_points;
        record.point_count = table->concentration_points;
        constexpr std::size_t kRow = CHEM_CONC_CURVE_MAX + 1;
        for (std::size_t i = 0; i < CHEM_CONC_CURVE_MAX; ++i) {
            record.concentrations[i] = table->values[i];
            // Row i begins at CHEM_CONC_CURVE_MAX + i * kRow. With a maximum of 5, row 2 starts at
            // 17 with its temperature and holds its conductivities at 18..22.
            record.temperatures[i] = table->values[CHEM_CONC_CURVE_MAX + i * kRow];
            for (std::size_t j = 0; j < CHEM_CONC_CURVE_MAX; ++j) {
                record.conductivities[i][j] = table->values[CHEM_CONC_CURVE_MAX + i * kRow + 1 + j];
            }
        }
        return record;
    }
};
// Concentrations plus one row of temperature and conductivities per temperature come to MAX + MAX
// * (MAX + 1) = MAX * (MAX + 2) values, 35 for a maximum of 5.
static_assert(CHEM_CONC_CURVE_MAX * (CHEM_CONC_CURVE_MAX + 2) == APP_SETTINGS_CONC_VALUES);

template <typename Class>
void Create(std::uint32_t slot) {
    // Only the low byte of slot is kept. The unit lives on the stack for one Process call, so
    // nothing carries over between calls.
    Class object(MeaCurrentChannel, static_cast<std::uint8_t>(slot & 0xFFu), MeaCurrentSensorType);
    object.Process();
}

}  // namespace

// Each public entry point builds one unit class for the current channel and runs it once.
void CreateResistivity(std::uint32_t slot) {
    Create<UNIT_OHMcm_Mea>(slot);
}
void CreateConductivity(std::uint32_t slot) {
    Create<UNIT_SPERcm_Mea>(slot);
}
void CreateConductivityPerMetre(std::uint32_t slot) {
    Create<UNIT_SPERm_Mea>(slot);
}
void CreateResistivityUncompensated(std::uint32_t slot) {
    Create<UNIT_OHMcmU_Mea>(slot);
}
void CreateConductivityUncompensated(std::uint32_t slot) {
    Create<UNIT_SPERcmU_Mea>(slot);
}
void CreateConductivityPerMetreUncompensated(std::uint32_t slot) {
    Create<UNIT_SPERmU_Mea>(slot);
}
void CreateTdsCaCO3(std::uint32_t slot) {
    Create<UNIT_TDSCaCO3_Mea>(slot);
}
void CreateTdsNaCl(std::uint32_t slot) {
    Create<UNIT_TDSNaCl_Mea>(slot);
}
void CreateH2SO4(std::uint32_t slot) {
    Create<UNIT_CentiH2SO4_Mea>(slot);
}
void CreateHCl(std::uint32_t slot) {
    Create<UNIT_CentiHCl_Mea>(slot);
}
void CreateNaOH(std::uint32_t slot) {
    Create<UNIT_CentiNaOH_Mea>(slot);
}
void CreateNaCl(std::uint32_t slot) {
    Create<UNIT_CentiNaCl_Mea>(slot);
}
void CreateHNO3(std::uint32_t slot) {
    Create<UNIT_CentiHNO3_Mea>(slot);
}
void CreateH3PO4(std::uint32_t slot) {
    Create<UNIT_CentiH3PO4_Mea>(slot);
}
void CreateConcCurve(std::uint32_t slot) {
    Create<UNIT_CentiConc_Mea>(slot);
}

}  // namespace mea
