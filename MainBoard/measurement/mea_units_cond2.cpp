// Unit classes that combine this conductivity channel with a second one: percent rejection, pH
// and CO2 calculated from the two conductivities.
//
// The second channel is the source channel of this slot's active measurement entry. Its values
// are the averages of its resistivity and temperature rings, with the averaging it holds for the
// same slot, and its raw resistivity status.
#include <cmath>
#include <cstdint>

#include "app_channel.h"
#include "app_settings_channel.h"
#include "chem_cond.h"
#include "mea_private.h"
#include "sensor_type.h"

namespace mea {

namespace {

// Computes a slot's value from two conductivity channels: this one, A, and B, the source channel
// of the slot's active measurement entry. TwoChannelUnit::Process first gathers B through Second
// and writes an invalid 0 if B is unusable. It then reads A from this channel's sensor items and
// hands both Sides to the subclass's Compute. Rejection compensates both resistivities with the
// slot's own mode. Calculated pH and CO2 share the Usable refusals and PureWaterConductivity, and
// CO2 turns its conductivity difference into ppm through the interpolated table in
// MEA_Co2FromConductivity.
constexpr std::uint8_t kResistivityRing = 0;
constexpr std::uint8_t kTemperatureRing = 1;
// Below this magnitude, Conductance treats a resistivity as zero; it is also the lower bound of
// the pure-water range check.
constexpr float kTiny = 1e-29f;

struct Reading {
    float value;
    std::uint8_t status;
};

// One channel's resistivity and temperature.
struct Side {
    float resistivity;
    std::uint8_t resistivity_status;
    float temperature;
    std::uint8_t temperature_status;
};

// CO2 (ppm) by the conductivity it adds to pure water (uS/cm).
struct Co2Row {
    float conductivity;
    float ppm;
};
// Rows must rise in conductivity, because MEA_Co2FromConductivity interpolates between neighbours
// and stops at the first row above its input.
constexpr Co2Row kCo2Table[] = {
    {0.0548f, 0.0f}, {0.09f, 0.01f}, {0.12f, 0.02f}, {0.16f, 0.03f}, {0.19f, 0.04f}, {0.21f, 0.05f},
    {0.24f, 0.06f},  {0.26f, 0.07f}, {0.28f, 0.08f}, {0.30f, 0.09f}, {0.32f, 0.10f}, {0.48f, 0.20f},
    {0.61f, 0.30f},  {0.71f, 0.40f}, {0.81f, 0.50f}, {0.89f, 0.60f}, {0.97f, 0.70f}, {1.04f, 0.80f},
    {1.11f, 0.90f},  {1.17f, 1.00f}, {1.69f, 2.0f},  {2.09f, 3.0f},  {2.42f, 4.0f},  {2.72f, 5.0f},
    {2.98f, 6.0f},   {3.23f, 7.0f},  {3.46f, 8.0f},  {3.67f, 9.0f},  {3.88f, 10.0f}, {5.46f, 20.0f},
};
static_assert(std::size(kCo2Table) == 30);

class TwoChannelUnit : public Sensor_UnitMeasurement {
  public:
    TwoChannelUnit(std::uint8_t channel, std::uint8_t slot, std::uint8_t sensor_type)
        : channel_(channel), slot_(slot), sensor_type_(sensor_type) {}
    void Process() final {
        Side b{};
        // Checked before A is read, so an unusable B writes invalid whatever A holds.
        if (!Second(&b)) {
            Write({0.0f, MEA_STATUS_INVALID});
            return;
        }
        // A comes from this channel's items, B from the second channel's averaging rings. A's
        // resistivity status is read from SensorB(36), B's from SensorB(35).
        const Side a{GetF(SensorF(35), channel_), GetB(SensorB(36), channel_),
                     GetF(SensorF(11), channel_), GetB(SensorB(19), channel_)};
        Write(Compute(a, b));
    }

  protected:
    virtual Reading Compute(const Side& a, const Side& b) const = 0;
    std::uint8_t Mode() const { return Get<std::uint8_t>(ConfigB(8) + slot_, channel_); }
    float Coefficient(std::uint8_t mode) const {
        return mode == CHEM_COMP_LINEAR25 ? Get<float>(ConfigF(10) + slot_, channel_)
                                          : Get<float>(ConfigF(16) + slot_, channel_);
    }

    std::uint8_t channel_;
    std::uint8_t slot_;
    std::uint8_t sensor_type_;

  private:
    void Write(Reading reading) const { WriteSlot(channel_, slot_, reading.value, reading.status); }
    // False when the source channel is outside the topology or not set up for conductivity.
    bool Second(Side* side) const {
        const MeasurementEntry* entry = APP_SETTINGS_GetActiveMeasurement(channel_, slot_);
        if (entry == nullptr) {
            return false;
        }
        const std::uint8_t second = entry->source_channel;
        // The index must fit both the configured channel count and the MEA_CHANNELS arrays.
        if (second >= APP_CHANNEL_GetCounts().ChannelCount || second >= MEA_CHANNELS) {
            return false;
        }
        ChannelConfig config{};
        // A zero return from APP_CHANNEL_GetConfig refuses B.
        if (APP_CHANNEL_GetConfig(second, &config) == 0) {
            return false;
        }
        const std::uint8_t type =
            config.sensor_mode == 1 ? config.sensor_type_digital : config.sensor_type_analog;
        if (!IsConductivity(type)) {
            return false;
        }
        // Mode and depth are the second channel's averaging items for this slot number, which is
        // ORed into the item id.
        const std::uint8_t mode = GetB(MEA_ITEM_AVG_MODE | slot_, second);
        const std::uint8_t depth = GetB(MEA_ITEM_AVG_DEPTH | slot_, second);
        side->resistivity =
            APP_FILTER_GetAverage(APP_FILTER_GetRingA(second, kResistivityRing), mode, depth);
        side->resistivity_status = GetB(SensorB(35), second);
        side->temperature =
            APP_FILTER_GetAverage(APP_FILTER_GetRingA(second, kTemperatureRing), mode, depth);
        side->temperature_status = GetB(SensorB(19), second);
        return true;
    }
};

// Share of the feed's conductivity that the second stage rejects.
class UNIT_CentiRej_Mea final : public TwoChannelUnit {
  public:
    using TwoChannelUnit::TwoChannelUnit;

  private:
    Reading Compute(const Side& a, const Side& b) const override {
        const std::uint8_t mode = Mode();
        // The temperatures matter only when compensation is on; with CHEM_COMP_NONE both
        // resistivities must still be OK.
        const bool temperatures_valid =
            a.temperature_status == MEA_STATUS_OK && b.temperature_status == MEA_STATUS_OK;
        if ((mode != CHEM_COMP_NONE && !temperatures_valid) ||
            a.resistivity_status != MEA_STATUS_OK || b.resistivity_status != MEA_STATUS_OK) {
            return {0.0f, MEA_STATUS_INVALID};
        }
        // Both sides use this slot's mode and the coefficient from this channel's configuration,
        // and CHEM_CondTempComp runs even with mode NONE.
        const Reading ra = Compensated(a, mode);
        const Reading rb = Compensated(b, mode);
        if (ra.status != MEA_STATUS_OK || rb.status != MEA_STATUS_OK) {
            return {0.0f, MEA_STATUS_INVALID};
        }
        // With G = 1/R, value = (1 - Ga/Gb) * 100: Ra = 1e6 and Rb = 1e5 ohm cm give 1 - 0.1, that
        // is 90 %. An A more conductive than B goes negative, and RangeStatus rates the value
        // against 0..100.
        const float value = (1.0f - Conductance(ra.value) / Conductance(rb.value)) * 100.0f;
        return {value, RangeStatus(value, 0.0f, 100.0f)};
    }
    Reading Compensated(const Side& side, std::uint8_t mode) const {
        CondCompRecord record{};
        record.direction = 1;
        record.value = side.resistivity;
        record.value_status = side.resistivity_status;
        record.temperature = side.temperature;
        record.temperature_status = side.temperature_status;
        record.coefficient = Coefficient(mode);
        record.mode = mode;
        CHEM_CondTempComp(&record);
        return {record.result, record.result_status};
    }
    static float Conductance(float resistivity) {
        // A near-zero resistivity maps to 1e29 instead of being divided.
        return std::fabs(resistivity) < kTiny ? 1e29f : 1.0f / resistivity;
    }
};

// Conductivity in uS/cm of one side compensated to 25 degC by a pure-water model; a resistivity
// above range counts as no conductivity.
Reading PureWaterConductivity(const Side& side, std::uint32_t pure_water_mode) {
    // A resistivity over range is taken as contributing no conductivity, as a valid 0.
    if (side.resistivity_status == MEA_STATUS_OVER_RANGE) {
        return {0.0f, MEA_STATUS_OK};
    }
    // The status is rated on the inverse in S/cm before scaling to uS/cm: a compensated 18.2e6 ohm
    // cm gives 5.49e-8 S/cm, shown as 0.0549 uS/cm.
    const float inverse =
        1.0f / CHEM_PureWaterTempComp(1, side.resistivity, side.temperature, pure_water_mode);
    const std::uint8_t status = RangeStatus(inverse, kTiny, 9.999e19f);
    return {inverse * 1e6f, status};
}

// Shared refusals of the calculated pH and CO2; true when the computation goes on.
bool Usable(const Side& a, const Side& b, Reading* refusal) {
    // Over range still counts, since PureWaterConductivity turns it into 0.
    const auto resistivity_usable = [](std::uint8_t status) {
        return status == MEA_STATUS_OK || status == MEA_STATUS_OVER_RANGE;
    };
    if (a.temperature_status != MEA_STATUS_OK || b.temperature_status != MEA_STATUS_OK ||
        !resistivity_usable(a.resistivity_status) || !resistivity_usable(b.resistivity_status)) {
        *refusal = {0.0f, MEA_STATUS_INVALID};
        return false;
    }
    for (const Side* side : {&b, &a}) {
        // A zero resistivity with status OK would divide by zero in PureWaterConductivity, so it
        // is refused as over range.
        if (side->resistivity == 0.0f && side->resistivity_status == MEA_STATUS_OK) {
            *refusal = {0.0f, MEA_STATUS_OVER_RANGE};
            return false;
        }
    }
    return true;
}

// pH of ammoniated water from the specific (after the cation exchanger, B) and the direct (A)
// conductivity.
class UNIT_PHCAL_Mea final : public TwoChannelUnit {
  public:
    using TwoChannelUnit::TwoChannelUnit;

  private:
    Reading Compute(const Side& a, const Side& b) const override {
        Reading refusal{};
        if (!Usable(a, b, &refusal)) {
            return refusal;
        }
        // B is evaluated first, so its failure wins over A's.
        const Reading kb = PureWaterConductivity(b, CHEM_PW_CATION);
        if (kb.status != MEA_STATUS_OK) {
            return {0.0f, kb.status};
        }
        const Reading ka = PureWaterConductivity(a, CHEM_PW_AMMONIA);
        if (ka.status != MEA_STATUS_OK) {
            return {0.0f, ka.status};
        }
        // h takes 0.3 of B's conductivity away from A's. h = 1 uS/cm gives pH 8.57 and h = 10
        // gives 9.57; the negated test also catches NaN.
        const float h = ka.value - 0.3f * kb.value;
        if (!(h > 0.0f)) {
            return {0.0f, MEA_STATUS_UNDER_RANGE};
        }
        const float ph = std::log10(h) + 8.57f;
        return {ph, RangeStatus(ph, 6.5f, 12.0f)};
    }
};

// CO2 from the conductivity that degassing removes (A direct, B after degassing).
class UNIT_CO2CAL_Mea final : public TwoChannelUnit {
  public:
    using TwoChannelUnit::TwoChannelUnit;

  private:
    Reading Compute(const Side& a, const Side& b) const override {
        Reading refusal{};
        if (!Usable(a, b, &refusal)) {
            return refusal;
        }
        // Both sides use the cation model here, unlike the pH unit.
        const Reading kb = PureWaterConductivity(b, CHEM_PW_CATION);
        if (kb.status != MEA_STATUS_OK) {
            return {0.0f, kb.status};
        }
        const Reading ka = PureWaterConductivity(a, CHEM_PW_CATION);
        // The difference removes only B's conductivity above 0.055 uS/cm: ka = 1.0 and kb = 0.5
        // give 0.555.
        float difference = ka.value - (kb.value - 0.055f);
        // If B is over range, all of A's conductivity counts; if A is over range, nothing does.
        // The A test comes second, so it wins when both apply.
        if (b.resistivity_status == MEA_STATUS_OVER_RANGE) {
            difference = ka.value;
        }
        if (a.resistivity_status == MEA_STATUS_OVER_RANGE) {
            difference = 0.0f;
        }
        // A failed A reading writes the difference itself with ka's status, without the table
        // conversion.
        if (ka.status != MEA_STATUS_OK) {
            return {difference, ka.status};
        }
        return {MEA_Co2FromConductivity(difference), MEA_STATUS_OK};
    }
};

template <typename Class>
void Create(std::uint32_t slot) {
    // The unit lives on the stack for one Process call; only the low byte of slot is kept.
    Class object(MeaCurrentChannel, static_cast<std::uint8_t>(slot & 0xFFu), MeaCurrentSensorType);
    object.Process();
}

}  // namespace

float MEA_Co2FromConductivity(float conductivity) {
    // Values below the first row, and NaN, which fails the comparison, yield 0 ppm.
    if (!(conductivity >= kCo2Table[0].conductivity)) {
        return 0.0f;
    }
    // From 5.46 uS/cm up, the last row's 20 ppm is returned.
    if (conductivity >= kCo2Table[std::size(kCo2Table) - 1].conductivity) {
        return kCo2Table[std::size(kCo2Table) - 1].ppm;
    }
    std::size_t row = 0;
    // Stops at the row whose next entry is above the input; the check above guarantees such an
    // entry exists.
    while (conductivity >= kCo2Table[row + 1].conductivity) {
        ++row;
    }
    const Co2Row& low = kCo2Table[row];
    const Co2Row& high = kCo2Table[row + 1];
    // Example: 0.5 uS/cm lies between 0.48 (0.20 ppm) and 0.61 (0.30 ppm), giving 0.20 + 0.02 *
    // 0.10 / 0.13 = 0.215 ppm.
    return low.ppm + (conductivity - low.conductivity) * (high.ppm - low.ppm) /
                         (high.conductivity - low.conductivity);
}

void CreateRejection(std::uint32_t slot) {
    Create<UNIT_CentiRej_Mea>(slot);
}
void CreateCalculatedPh(std::uint32_t slot) {
    Create<UNIT_PHCAL_Mea>(slot);
}
void CreateCalculatedCo2(std::uint32_t slot) {
    Create<UNIT_CO2CAL_Mea>(slot);
}

}  // namespace mea
