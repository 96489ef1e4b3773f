// Calculation strategy of the pH family: one-, two- and three-point pH calibrations, redox and
// temperature offsets, the process calibrations, the result check and the sensor's calibration
// history record.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app_confdata.h"
#include "cal_context.h"
#include "cal_items.h"
#include "cal_ph.h"
#include "cal_readers.h"
#include "chem_co2.h"
#include "chem_o2.h"
#include "chem_phcal.h"
#include "mea_private.h"
#include "sensor_param.h"
#include "sensor_type.h"

namespace {

using cal::CalB;
using cal::CalF;
using mea::GetB;
using mea::GetF;
using mea::SetB;
using mea::SetF;

// Ideal slope for converting a slope in mV/pH to a percentage and back: 100 % is -59.16 mV/pH, so
// 98 % gives about -57.98 and -56.8 gives about 96.0 %.
constexpr float kNominalSlope = -59.16f;  // mV per pH at 25 degC
constexpr float kKelvin = 273.15f;
// 25 degC in kelvin; a slope is scaled to a point's temperature by (t + 273.15) / 298.15, e.g. at
// 50 degC by about 1.084.
constexpr float kReferenceKelvin = 298.15f;
// Going outside ±819.1 mV rejects the calculation, whereas kMvClamp below only limits a value and
// lets the calculation go on.
constexpr float kPointMvLimit = 819.1f;  // every derived or stored point
constexpr float kMvClamp = 1500.0f;      // millivolts and offsets
constexpr float kPhLow = -2.0f;
constexpr float kPhHigh = 20.0f;
// Points less than 60 mV apart are rejected before the chemistry routines run, so nearly equal
// readings never produce a slope.
constexpr float kMinPointMv = 60.0f;  // between two points
// In a three-point calibration every pair of buffers must also differ by at least 1.5 pH.
constexpr float kMinThreePointPh = 1.5f;
// These four bounds are checked only when the sensor type is SENSOR_TYPE_CO2, inclusive at both
// ends, slope in mV/pH and offset in mV.
constexpr float kCo2SlopeLow = -62.96f;  // type-16 limits
constexpr float kCo2SlopeHigh = -22.0f;
constexpr float kCo2OffsetLow = -125.0f;
constexpr float kCo2OffsetHigh = 131.0f;
// Compared with a tolerance of 1e-9 in WriteResistances, and only for the PNA and CO2 types.
constexpr float kNotMeasured = 9999.0f;  // the sensor's mark for a resistance it did not measure

// Calibration-context items of the results.
constexpr DataItemId kSlopePercent = CalF(0);
constexpr DataItemId kZeroPoint = CalF(2);  // also the new temperature offset
constexpr DataItemId kProcessRedox = CalF(8);
constexpr DataItemId kRedoxOffset = CalF(9);
// CalF(11) is also kBuffer[1] and CalF(23) is also kTemperature[1], so a one-point or process
// calculation overwrites the second point's buffer and temperature with the generated point.
constexpr DataItemId kGeneratedPh = CalF(11);
constexpr DataItemId kOffset = CalF(16);
constexpr DataItemId kSlope = CalF(17);
constexpr DataItemId kTemperatureNow = CalF(21);
constexpr DataItemId kGeneratedTemperature = CalF(23);
constexpr DataItemId kLastMv = CalF(25);
constexpr DataItemId kLastPh = CalF(27);
constexpr DataItemId kGlass = CalF(28);
constexpr DataItemId kReferenceResistance = CalF(29);
constexpr DataItemId kRedoxRaw = CalF(30);
constexpr DataItemId kPoint1MvUsed = CalF(31);
constexpr DataItemId kSecondMv = CalF(32);
constexpr DataItemId kMethod = CalB(23);
constexpr DataItemId kBufferSet = CalB(20);
// Points as the measuring passes left them.
constexpr DataItemId kMv[3] = {CalF(19), CalF(20), CalF(37)};
constexpr DataItemId kTemperature[3] = {CalF(22), CalF(23), CalF(38)};
// Buffer pH of each point; index 0 is the only point that one-point and process calibrations use.
constexpr DataItemId kBuffer[3] = {CalF(10), CalF(11), CalF(34)};

// The pH at which the line's offset is given: LineMv returns exactly the offset at this pH.
constexpr DataItemId kIsoPh = mea::ConfigF(0);
// Sensor slope in percent of nominal; one-point and process calibrations use it as their slope and
// also store it as their slope percent.
constexpr DataItemId kSensorSlopePercent = mea::SensorF(58);

// Calibration unit chosen in the calibration context; it selects the calculation inside each
// Calculate method.
std::uint8_t Unit() {
    return GetB(CAL_ITEM_UNIT, 0);
}
// Both ends are inclusive; a NaN fails both comparisons, so it is never within range.
bool Within(float value, float low, float high) {
    return value >= low && value <= high;
}

// Starts a zeroed record holding only the channel's two configuration values and isothermal pH;
// the caller fills in the points and the slope.
PhCalRecord BaseRecord(std::uint8_t channel) {
    PhCalRecord record{};
    record.config_a = GetF(mea::ConfigF(1), channel);
    record.iso_ph = GetF(kIsoPh, channel);
    record.config_b = GetF(mea::ConfigF(2), channel);
    return record;
}
// Reads point 0, 1 or 2 of the calibration context into the fields passed; callers pass the
// record's own fields.
void LoadPoint(PhCalRecord& record, int point, float& mv, float& temperature, float& ph) {
    mv = GetF(kMv[point], 0);
    temperature = GetF(kTemperature[point], 0);
    ph = GetF(kBuffer[point], 0);
    static_cast<void>(record);
}

// A glass electrode's potential falls as the pH rises: a slope of 0 or above (0 % or less of the
// nominal) comes from swapped buffers or a reversed electrode and would mirror every later
// reading, so no calculation of the family stores it. A weak but rightly signed slope is stored
// and left to the slope alarm. Not a number fails too.
bool SlopeHasTheElectrodesSign(float slope) {
    return slope < 0.0f;
}

// Both limits are inclusive, so a NaN slope or offset fails.
bool WithinCo2Limits(float slope, float offset) {
    return Within(slope, kCo2SlopeLow, kCo2SlopeHigh) &&
           Within(offset, kCo2OffsetLow, kCo2OffsetHigh);
}
// pH where the line crosses 0 mV: with iso pH 7, offset 10 mV and slope -59.16, this gives 7 +
// 0.169 = 7.17; a zero slope gives 0 instead of dividing.
float ZeroPoint(const PhCalRecord& record) {
    return record.slope == 0.0f ? 0.0f : record.iso_ph - record.offset / record.slope;
}
// Millivolts of pH on the calibrated line at 25 degC.
float LineMv(const PhCalRecord& record, float ph) {
    // No temperature term: with iso pH 7, offset 10 and slope -59.16, pH 4 gives 10 + 3 × 59.16 =
    // 187.48 mV.
    return record.offset - (record.iso_ph - ph) * record.slope;
}

// Stores the method code in kMethod, where CAL_PhWriteHistory later reads it.
void WriteMethod() {
    SetB(kMethod, 0, CAL_PhMethod(Unit(), GetB(CAL_ITEM_POINTS_MODE, 0), GetB(kBufferSet, 0)));
}

// Membrane resistances at the calibration.
void WriteResistances(std::uint8_t channel, std::uint8_t type) {
    // Only PNA and CO2 sensors report the not-measured mark; for them the fixed 2047.0 and 204.7
    // take the place of the resistances, while other types always copy SensorF(41) and
    // SensorF(44).
    const bool marks = type == SENSOR_TYPE_PH_PNA || type == SENSOR_TYPE_CO2;
    auto unmeasured = [&](DataItemId raw) {
        return marks && std::fabs(GetF(raw, channel) - kNotMeasured) <= 1e-9f;
    };
    SetF(kGlass, 0, unmeasured(mea::SensorF(40)) ? 2047.0f : GetF(mea::SensorF(41), channel));
    SetF(kReferenceResistance, 0,
         unmeasured(mea::SensorF(43)) ? 204.7f : GetF(mea::SensorF(44), channel));
}

// The results every pH calculation writes.
struct PhResult {
    float slope;
    float slope_percent;
    float offset;
    float zero_point;
    float point1_mv;
    float second_mv;
    float last_mv;
    float last_ph;
};
// Called only after every check has passed, so a rejected calculation leaves all these items as
// they were; the date stamp and method code are written last.
void WriteResult(std::uint8_t channel, std::uint8_t type, const PhResult& result) {
    SetF(kSlopePercent, 0, result.slope_percent);
    SetF(kSlope, 0, result.slope);
    SetF(kOffset, 0, result.offset);
    SetF(kZeroPoint, 0, result.zero_point);
    SetF(kPoint1MvUsed, 0, result.point1_mv);
    SetF(kSecondMv, 0, result.second_mv);
    SetF(kLastMv, 0, result.last_mv);
    SetF(kLastPh, 0, result.last_ph);
    WriteResistances(channel, type);
    CAL_StampDateTime();
    WriteMethod();
}

// One-point calibration of point 1 with the slope the record holds (the sensor's): the offset,
// then the generated second point. check_limits applies the type-16 slope and offset limits.
// Nothing written on a rejection.
bool OnePointFromRecord(std::uint8_t channel, std::uint8_t type, PhCalRecord record,
                        bool check_limits) {
    CHEM_PHCal1Point(&record);
    if (!SlopeHasTheElectrodesSign(record.slope)) {
        return false;
    }
    // check_limits is false only on the process path through CalculateProcess, so a process
    // calibration of a CO2 sensor skips these limits here.
    if (check_limits && type == SENSOR_TYPE_CO2 && !WithinCo2Limits(record.slope, record.offset)) {
        return false;
    }
    const float zero = ZeroPoint(record);
    const float slope = record.slope;
    float offset = record.offset;
    float ph = record.ph1;
    float mv = record.mv1;
    float generated = 0.0f;
    // For PNA and CO2 the point is moved onto the line: offset and pH are clamped and the mV is
    // recomputed. With pH 4 at 187.48 mV and slope -59.16, the generated point is 187.48 - 118.32
    // = 69.16 mV at pH 6.
    if (type == SENSOR_TYPE_PH_PNA || type == SENSOR_TYPE_CO2) {
        offset = std::clamp(offset, -kMvClamp, kMvClamp);
        ph = std::clamp(ph, kPhLow, kPhHigh);
        record.offset = offset;
        mv = LineMv(record, ph);
        if (!Within(mv, -kPointMvLimit, kPointMvLimit)) {
            return false;
        }
        mv = std::clamp(mv, -kMvClamp, kMvClamp);
        generated = ph < 7.0f ? mv + 2.0f * slope : mv - 2.0f * slope;
    } else {
        // Other types keep the measured mV and scale the two-pH step to point 1's temperature: at
        // 50 degC d = 2 × -59.16 × 1.084, about -128.2 mV.
        mv = std::clamp(mv, -kMvClamp, kMvClamp);
        const float d = 2.0f * slope * (record.temp1 + kKelvin) / kReferenceKelvin;
        generated = ph < 7.0f ? mv + d : mv - d;
    }
    if (!Within(generated, -kPointMvLimit, kPointMvLimit)) {
        return false;
    }
    float generated_ph = 0.0f;
    // The generated pH lies two units towards 7 (4 gives 6, 10 gives 8); below -2, reachable only
    // for types whose pH was not clamped, it is 0.
    if (ph < 7.0f) {
        generated_ph = ph < kPhLow ? 0.0f : ph + 2.0f;
    } else {
        generated_ph = ph - 2.0f;
    }
    SetF(kGeneratedPh, 0, generated_ph);
    SetF(kGeneratedTemperature, 0, GetF(kTemperature[0], 0));
    // The slope percent comes from the sensor rather than from the slope; second and last point
    // are both the generated point.
    WriteResult(channel, type,
                PhResult{slope, GetF(kSensorSlopePercent, channel), offset, zero, mv, generated,
                         generated, generated_ph});
    return true;
}

PhCalRecord SensorSlopeRecord(std::uint8_t channel) {
    PhCalRecord record = BaseRecord(channel);
    // Percent times nominal: 98 % gives about -57.98 mV/pH.
    record.slope = GetF(kSensorSlopePercent, channel) * kNominalSlope / 100.0f;
    LoadPoint(record, 0, record.mv1, record.temp1, record.ph1);
    return record;
}

// Redox offset from the raw millivolts of the point and the reference.
bool RedoxOffset(std::uint8_t channel, std::uint8_t type) {
    // For example a reference of 220 mV and a raw reading of 205 mV give +15 mV. This always
    // succeeds; its range is judged later by CheckResult.
    const float raw = GetF(kRedoxRaw, 0);
    const float reference = GetF(kProcessRedox, 0);
    float offset = reference - raw;
    if (mea::IsDigitalPhClass1(mea::DigitalPhKind(channel))) {
        offset += GetF(mea::InfoF(48), channel);  // the sensor reports with its offset applied
    }
    SetF(kRedoxOffset, 0, offset);
    // Only ORP-type sensors copy their resistances; for other types kGlass and
    // kReferenceResistance keep their previous values.
    if (type == SENSOR_TYPE_PH_ORP) {
        SetF(kGlass, 0, GetF(mea::SensorF(41), channel));
        SetF(kReferenceResistance, 0, GetF(mea::SensorF(44), channel));
    }
    // Kept so that CAL_PhWriteHistory can store it for unit 2.
    SetF(kTemperatureNow, 0, CAL_AveragedInput(channel, 1));
    CAL_StampDateTime();
    WriteMethod();
    return true;
}

// Zero point of a type-16 electrode from a reference CO2 value in the calibration unit.
bool Co2Process(std::uint8_t channel, std::uint8_t type) {
    const std::uint8_t unit = Unit();
    const float reference = GetF(CAL_ITEM_REFERENCE_EDIT, 0);
    const float t = GetF(kTemperature[0], 0);
    const float mv = GetF(kMv[0], 0);
    // Accepts 0 to 60 degC; the small margin lets a rounded 60 pass, and a NaN fails.
    if (!(t >= 0.0f && t < 60.00001f)) {
        return false;
    }
    float solubility = 0.0f;
    if (!CHEM_CO2Solubility(t, &solubility)) {
        return false;
    }
    Co2Record record{};
    record.zero_ph = GetF(mea::SensorF(56), channel);
    record.slope = GetF(mea::SensorF(57), channel);
    record.pressure = GetF(mea::ConfigF(9), channel);
    record.temperature = t;
    record.bicarbonate = GetF(mea::SensorF(66), channel);
    record.salinity = GetF(mea::SensorF(65), channel);
    double bar = 0.0;
    // Each branch converts the reference to the same quantity before h is formed. Unit 40 takes
    // reference / 100 of the pressure left after the vapour pressure, with the temperature limited
    // to -10..80 for that call.
    switch (unit) {
        case 39:
            bar = reference * 1.3332237 / 1000.0;
            break;
        case 40:
            bar = (record.pressure - CHEM_O2VapourPressure(std::clamp(t, -10.0f, 80.0f))) *
                  static_cast<double>(reference) / 100.0 / 1000.0;
            break;
        case 41:
            bar = reference / (static_cast<double>(solubility) * 44.0) / 1000.0;
            break;
        default:
            bar = reference / 1000.0;
            break;
    }
    // A zero bicarbonate value would divide by zero, so 1e-9 replaces it.
    double c = record.bicarbonate;
    if (std::fabs(c) < 1e-9) {
        c = 1e-9;
    }
    const double h = CHEM_CarbonicPK1(&record) * static_cast<double>(solubility) * bar / c;
    double b = (t + kKelvin) * -static_cast<double>(record.slope) / kReferenceKelvin;
    if (std::fabs(b) < 1e-9) {
        b = 1e-9;
    }
    // b is the slope's magnitude scaled to t. A non-positive h makes log10 NaN or infinite, and
    // the isfinite check rejects it.
    const float g = static_cast<float>(mv / b - std::log10(h));
    if (!std::isfinite(g)) {
        return false;
    }
    PhCalRecord line = BaseRecord(channel);
    line.slope = GetF(kSensorSlopePercent, channel) * kNominalSlope / 100.0f;
    // Scales the zero point from 25 degC to t around pH 7: at 25 degC it equals g, and at 50 degC
    // a g of 6 gives 7 - 1.084 = 5.916.
    const float zero = 7.0f + (g - 7.0f) * (t + kKelvin) / kReferenceKelvin;
    line.offset = (7.0f - zero) * line.slope;
    if (!SlopeHasTheElectrodesSign(line.slope) || !WithinCo2Limits(line.slope, line.offset)) {
        return false;
    }
    line.offset = std::clamp(line.offset, -kMvClamp, kMvClamp);
    // From here on, the point is generated exactly as in OnePointFromRecord's PNA and CO2 branch.
    const float ph = std::clamp(g, kPhLow, kPhHigh);
    const float point_mv = LineMv(line, ph);
    if (!Within(point_mv, -kPointMvLimit, kPointMvLimit)) {
        return false;
    }
    const float used_mv = std::clamp(point_mv, -kMvClamp, kMvClamp);
    const float generated = ph < 7.0f ? used_mv + 2.0f * line.slope : used_mv - 2.0f * line.slope;
    if (!Within(generated, -kPointMvLimit, kPointMvLimit)) {
        return false;
    }
    const float generated_ph = ph < 7.0f ? ph + 2.0f : ph - 2.0f;
    // g is stored as the reference and as point 1's buffer, so history and results show the pH
    // derived from the CO2 value.
    SetF(CAL_ITEM_REFERENCE, 0, g);
    SetF(kBuffer[0], 0, g);
    SetF(kGeneratedPh, 0, generated_ph);
    SetF(kGeneratedTemperature, 0, t);
    WriteResult(channel, type,
                PhResult{line.slope, GetF(kSensorSlopePercent, channel), line.offset, zero, used_mv,
                         generated, generated, generated_ph});
    return true;
}

}  // namespace

// The unit takes precedence over the points mode, and the buffer set matters only for non-process
// pH calibrations: set 0 gives 1 and any other set gives 0.
std::uint8_t CAL_PhMethod(std::uint8_t unit, std::uint8_t points_mode, std::uint8_t buffer_set) {
    const bool process = points_mode == CAL_MODE_PROCESS;
    if (unit == 2) {
        return process ? 6 : 4;
    }
    if (unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF) {
        return 5;
    }
    if (process) {
        return 3;
    }
    return buffer_set == 0 ? 1 : 0;
}

// Returns the first character's distance from 'A' times 1e9 plus the signed number that follows
// the spaces; parsing stops at the first non-digit, so "C 123" gives 2000000123. Null or empty
// input gives 0.
std::int64_t CAL_SerialValue(const char* serial, std::size_t length) {
    if (serial == nullptr || length == 0) {
        return 0;
    }
    const auto letter = static_cast<std::uint8_t>(static_cast<unsigned char>(serial[0]) - 65u);
    std::size_t i = 1;
    while (i < length && serial[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < length && (serial[i] == '+' || serial[i] == '-')) {
        negative = serial[i] == '-';
        ++i;
    }
    std::int64_t number = 0;
    for (; i < length && serial[i] >= '0' && serial[i] <= '9'; ++i) {
        number = number * 10 + (serial[i] - '0');
    }
    return static_cast<std::int64_t>(letter) * 1000000000 + (negative ? -number : number);
}

// Only digital class-1 sensors get a history record; for other channels nothing is written.
void CAL_PhWriteHistory(std::uint8_t channel) {
    if (!mea::IsDigitalPhClass1(mea::DigitalPhKind(channel))) {
        return;
    }
    const std::uint8_t unit = Unit();
    const std::uint8_t mode = GetB(CAL_ITEM_POINTS_MODE, 0);
    mea::Set<std::uint16_t>(cal::InfoW(32), channel, mea::GetW(CAL_ITEM_DATE, 0));
    mea::Set<std::uint16_t>(cal::InfoW(33), channel, mea::GetW(CAL_ITEM_TIME, 0));
    // 0 for redox, temperature, one-point and process calibrations, 2 for three-point, otherwise
    // 1.
    std::uint8_t points = 1;
    if (unit == 2 || unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF || mode == CAL_MODE_ONE_POINT ||
        mode == CAL_MODE_PROCESS) {
        points = 0;
    } else if (mode == CAL_MODE_THREE_POINT) {
        points = 2;
    }
    SetB(cal::InfoB(25), channel, SENSOR_PhCalMethodCode(GetB(kMethod, 0), points));
    // The serial text need not end in a zero: only its 11 bytes are read.
    char serial[11] = {};
    APP_CONFDATA_GetParam(PARAM_DEVICE_SERIAL, APP_CONFDATA_ELEMENT_SINGLE, serial, sizeof serial);
    // Converted modulo 2^64 and split into two 32-bit words, low word first.
    const auto value = static_cast<std::uint64_t>(CAL_SerialValue(serial, sizeof serial));
    constexpr DataItemId kSerialLow = mea::Checked(DD_BLOCK_SENSORINFO, DD_TYPE_U32, 5, 7);
    constexpr DataItemId kSerialHigh = mea::Checked(DD_BLOCK_SENSORINFO, DD_TYPE_U32, 6, 7);
    mea::Set<std::uint32_t>(kSerialLow, channel, static_cast<std::uint32_t>(value));
    mea::Set<std::uint32_t>(kSerialHigh, channel, static_cast<std::uint32_t>(value >> 32));
    // The version of this calibration procedure, "2.2.00", field by field.
    SetB(cal::InfoB(26), channel, 2);
    SetB(cal::InfoB(27), channel, 2);
    SetB(cal::InfoB(28), channel, 0);
    // Temperature values are stored in degC: a reference of 77 degF gives 25 and an offset of 1.8
    // gives 1.0.
    if (unit == 2) {
        SetF(mea::InfoF(154), channel, GetF(kProcessRedox, 0));
        SetF(mea::InfoF(151), channel, GetF(kTemperatureNow, 0));
    } else if (unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF) {
        const bool f = unit == CAL_UNIT_DEGF;
        const float reference = GetF(CAL_ITEM_REFERENCE, 0);
        const float offset = GetF(kZeroPoint, 0);
        SetF(mea::InfoF(152), channel, f ? (reference - 32.0f) / 1.8f : reference);
        SetF(mea::InfoF(153), channel, f ? offset / 1.8f : offset);
    }
}

// ---- Calculations -----------------------------------------------------------------------------

bool DoCal_Sensor_PH::CalculateOnePoint(std::uint8_t channel) {
    const std::uint8_t type = CAL_SensorType(channel);
    bool done = true;
    // An unknown unit does nothing and still returns true.
    switch (Unit()) {
        case CAL_UNIT_PH:
            done = OnePointFromRecord(channel, type, SensorSlopeRecord(channel), true);
            break;
        case 2:
        case CAL_UNIT_MV:
            done = RedoxOffset(channel, type);
            break;
        case CAL_UNIT_DEGC:
        case CAL_UNIT_DEGF: {
            // For example a stored 0.5 degC becomes 0.9 in degF; with reference 77.0 and edit 76.0
            // the new offset is 1.9.
            float stored = GetF(mea::InfoF(148), channel);
            if (Unit() == CAL_UNIT_DEGF) {
                stored *= 1.8f;
            }
            SetF(kZeroPoint, 0,
                 stored + GetF(CAL_ITEM_REFERENCE, 0) - GetF(CAL_ITEM_REFERENCE_EDIT, 0));
            CAL_StampDateTime();
            WriteMethod();
            break;
        }
        default:
            break;
    }
    // The history is written even when the one-point calculation was rejected, unlike
    // CalculateProcess.
    CAL_PhWriteHistory(channel);
    return done;
}

bool DoCal_Sensor_PH::CalculateTwoPoint(std::uint8_t channel) {
    const std::uint8_t type = CAL_SensorType(channel);
    PhCalRecord record = BaseRecord(channel);
    LoadPoint(record, 0, record.mv1, record.temp1, record.ph1);
    LoadPoint(record, 1, record.mv2, record.temp2, record.ph2);
    // Written as a negated >= so that NaN readings are rejected too; equal buffers would give no
    // slope.
    if (!(std::fabs(record.mv1 - record.mv2) >= kMinPointMv) || record.ph1 == record.ph2) {
        return false;
    }
    // Same call order as CAL_PhRecompute uses for stored entries.
    CHEM_PHCal2Point(&record);
    CHEM_PHCal1Point(&record);
    if (!SlopeHasTheElectrodesSign(record.slope)) {
        return false;
    }
    if (type == SENSOR_TYPE_CO2 && !WithinCo2Limits(record.slope, record.offset)) {
        return false;
    }
    float mv1 = record.mv1;
    float mv2 = record.mv2;
    float ph2 = record.ph2;
    // For PNA and CO2 the reported point millivolts come from the line at the clamped pH; other
    // types report the measured ones.
    if (type == SENSOR_TYPE_PH_PNA || type == SENSOR_TYPE_CO2) {
        const float ph1 = std::clamp(record.ph1, kPhLow, kPhHigh);
        ph2 = std::clamp(ph2, kPhLow, kPhHigh);
        mv1 = LineMv(record, ph1);
        mv2 = LineMv(record, ph2);
        if (!Within(mv1, -kPointMvLimit, kPointMvLimit) ||
            !Within(mv2, -kPointMvLimit, kPointMvLimit)) {
            return false;
        }
    }
    WriteResult(channel, type,
                PhResult{record.slope, record.slope / kNominalSlope * 100.0f, record.offset,
                         ZeroPoint(record), mv1, mv2, mv2, ph2});
    CAL_PhWriteHistory(channel);
    return true;
}

bool DoCal_Sensor_PH::CalculateThreePoint(std::uint8_t channel) {
    const std::uint8_t type = CAL_SensorType(channel);
    PhCalRecord record = BaseRecord(channel);
    LoadPoint(record, 0, record.mv1, record.temp1, record.ph1);
    LoadPoint(record, 1, record.mv2, record.temp2, record.ph2);
    LoadPoint(record, 2, record.mv3, record.temp3, record.ph3);
    const float mv[3] = {record.mv1, record.mv2, record.mv3};
    const float ph[3] = {record.ph1, record.ph2, record.ph3};
    // All three pairs must pass both gaps: buffers 4, 7 and 9.21 pass the pH test, since the
    // smallest gap is 2.21.
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            if (!(std::fabs(mv[a] - mv[b]) >= kMinPointMv) ||
                !(std::fabs(ph[a] - ph[b]) >= kMinThreePointPh)) {
                return false;
            }
        }
    }
    CHEM_PHCal3Point(&record);
    // The offset is the mean residual of the three points; a zero slope gives 0. CAL_PhRecompute
    // uses the same formula.
    record.offset =
        record.slope == 0.0f ? 0.0f : (record.sum_mv - record.slope * record.sum_x) / 3.0f;
    if (!SlopeHasTheElectrodesSign(record.slope)) {
        return false;
    }
    if (type == SENSOR_TYPE_CO2 && !WithinCo2Limits(record.slope, record.offset)) {
        return false;
    }
    WriteResult(channel, type,
                PhResult{record.slope, record.slope / kNominalSlope * 100.0f, record.offset,
                         ZeroPoint(record), record.mv1, record.mv2, record.mv3, record.ph3});
    CAL_PhWriteHistory(channel);
    return true;
}

bool DoCal_Sensor_PH::CalculateProcess(std::uint8_t channel) {
    const std::uint8_t type = CAL_SensorType(channel);
    const std::uint8_t unit = Unit();
    bool done = false;
    // Units 37 to 41 go through the CO2 path. Any other unit except 2 uses the edited reference as
    // point 1's buffer pH, and the history is written only on success.
    if (unit == 2) {
        done = RedoxOffset(channel, type);
    } else if (unit >= 37 && unit <= 41) {
        done = Co2Process(channel, type);
    } else {
        const float reference = GetF(CAL_ITEM_REFERENCE_EDIT, 0);
        SetF(CAL_ITEM_REFERENCE, 0, reference);
        SetF(kBuffer[0], 0, reference);
        done = OnePointFromRecord(channel, type, SensorSlopeRecord(channel), false);
    }
    if (done) {
        CAL_PhWriteHistory(channel);
    }
    return done;
}

// Reads only the redox offset: unit 2 allows ±200 mV, the mV unit ±1000 mV, and every other unit
// passes.
bool DoCal_Sensor_PH::CheckResult(std::uint8_t) {
    const float offset = GetF(kRedoxOffset, 0);
    switch (Unit()) {
        case 2:
            return Within(offset, -200.0f, 200.0f);
        case CAL_UNIT_MV:
            return Within(offset, -1000.0f, 1000.0f);
        default:
            return true;
    }
}
