/*
 * Command handlers of the slave's analog interface, each taking its SlaveData through the void*
 * context and answering with a byte count. Measured values come in through SLAVE_ANALOG_SetValues,
 * often from a host block converted by SLAVE_ANALOG_FromHostBlock, and ReadValues packs them under
 * the mode the write handlers set. The calibration handlers read one of two sets, and WriteStore
 * copies set 0 into set 1 and queues the save. ReadStore, ReadCalibrate and ReadSaveStatus then
 * follow eeprom.pending until the save ends.
 */
#include "slave_analog.h"

#include <cmath>
#include <cstring>

#include "sensor_field.h"
#include "sensor_type.h"
#include "slave_cal.h"
#include "slave_main.h"

namespace {

constexpr float kRangeA0 = 1500.0f;
constexpr float kRangeA5 = 100000000.0f;
constexpr float kResistanceMax = 350000.0f;
constexpr float kNearZero = 1e-9f;
constexpr float kMainValueLimit = 1000.0f;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusOver = 1;
constexpr std::uint8_t kStatusUnder = 2;
constexpr std::uint8_t kStatusInvalid = 3;
// WriteCalibrate returns this count while setting *done to 0.
constexpr std::uint16_t kCalibrateRequest = 25;
// Each host value takes an 8-byte slot, of which only the first four bytes are read as a float.
constexpr std::size_t kHostStride = 8;
constexpr std::size_t kSets = 2;
constexpr std::size_t kStoreFirstRecord = 17;
constexpr std::size_t kStoreLastRecord = 28;

// 105's answers, as bit patterns (1.23, 0.123, 0.456).
constexpr std::uint32_t kSelectorConstants[] = {0x3F9D70A4, 0x3DFBE76D, 0x3EE978D5};
// Status byte of ReadSelector: 2 when the selector is below the sensor type's limit, 1 otherwise.
constexpr std::uint8_t kSelectorBelow = 2;
constexpr std::uint8_t kSelectorAtOrAbove = 1;

struct ModeRow {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t mode;
};
// 104: sensor types that set a measurement mode; the others keep it.
constexpr ModeRow kModeOfSensorType[] = {
    {1, 1, 0}, {4, 4, 0}, {14, 15, 0}, {2, 3, 1}, {8, 12, 2},
};

// 106: how each of the 23 answered values comes from the selected set.
struct CalAnswerRow {
    std::uint8_t value;  // index into the set
    double divisor;      // 1: unchanged
    float minus;
};
// Each answer is set[value] / divisor - minus, computed in double and rounded to float before
// minus. For example row {23, 1.0, 1.0} with set[23] = 3.5 answers 2.5, and row {1, 1000.0} with
// set[1] = 2500 answers 2.5.
constexpr CalAnswerRow kCalAnswer[] = {
    {18, 1.0, 0.0f},          {23, 1.0, 1.0f},          {19, 1.0, 0.0f},         {24, 1.0, 0.0f},
    {20, 1.0, 0.0f},          {25, 1.0, 0.0f},          {21, 1.0, 0.0f},         {26, 1.0, 0.0f},
    {22, 1.0, 0.0f},          {27, 1.0, 0.0f},          {0, 0.0002980232, 0.0f}, {1, 1000.0, 0.0f},
    {4, 0.00010955882, 0.0f}, {6, -750.0, 0.0f},        {5, 0.0017529412, 0.0f}, {7, -7500.0, 0.0f},
    {12, 1938570.0, 0.0f},    {13, 6260928000.0, 0.0f}, {14, 990.54162, 0.0f},   {38, 1.0, 0.0f},
    {39, 1.0, 0.0f},          {42, 1.0, 0.0f},          {43, 1.0, 0.0f},
};
// 23 rows of 4 bytes each make the 92-byte answer of ReadCalibration.
static_assert(std::size(kCalAnswer) * 4 == 92);

// The context of every handler must point at a SlaveData.
SlaveData& Data(void* context) {
    return *static_cast<SlaveData*>(context);
}

// Big-endian float at *offset of out; the caller checked the room.
void PutFloat(std::span<std::uint8_t> out, std::uint16_t* offset, float value) {
    SENSOR_WriteField(SENSOR_FIELD_F32, &value, sizeof(value), out.data(), out.size(), offset, 0);
}

// One slot is 5 bytes: the float, then its status byte, with the offset moved past both.
void PutSlot(std::span<std::uint8_t> out, std::uint16_t* offset, float value, std::uint8_t status) {
    PutFloat(out, offset, value);
    out[(*offset)++] = status;
}

float FromBits(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The status reads of 102 and 103 once nothing is pending: 0 saved, 1 not.
std::uint8_t SaveStatus(SlaveData& data) {
    // Clearing the request here lets a later WriteStore run again.
    data.analog.commands.store_requested = 0;
    return data.eeprom.save_complete != 0 ? 0 : 1;
}

}  // namespace

void SLAVE_ANALOG_SetValues(SlaveAnalog& analog, const SlaveAnalogValues& values) {
    // The mutex keeps a reader from seeing half of a new value set.
    const std::lock_guard lock(analog.mutex);
    analog.values = values;
}

SlaveAnalogValues SLAVE_ANALOG_Values(SlaveAnalog& analog) {
    const std::lock_guard lock(analog.mutex);
    return analog.values;
}

// Values 2 and 3 are scaled in double by 1e6 and 1e3, and ReadValues divides them back. For
// example host[2] = 0.5 is stored as 500000 and read out as 0.5 again.
SlaveAnalogValues SLAVE_ANALOG_FromHostBlock(const void* block) {
    SlaveAnalogValues host{};
    for (std::size_t k = 0; k < host.size(); ++k) {
        std::memcpy(&host[k], static_cast<const std::uint8_t*>(block) + k * kHostStride,
                    sizeof(float));
    }
    SlaveAnalogValues values = host;
    values[2] = static_cast<float>(static_cast<double>(host[2]) * 1000000.0);
    values[3] = static_cast<float>(static_cast<double>(host[3]) * 1000.0);
    return values;
}

// Zero, a negative value or anything above 350000 gives status 3. For example 0 gives 3 and 1000
// gives 0.
std::uint8_t SLAVE_ANALOG_ResistanceStatus(float resistance) {
    return resistance > kResistanceMax || resistance < 0.0f || std::fabs(resistance) < kNearZero
               ? kStatusInvalid
               : kStatusOk;
}

namespace slave_analog {

std::uint16_t WriteMode(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                        std::uint8_t*) {
    // The byte is taken unchecked, and a mode other than 0-3 makes ReadValues answer the mode byte
    // alone.
    Data(context).analog.commands.mode = data[0];
    return 1;
}

std::uint16_t WriteValue(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                         std::uint8_t*) {
    float value = 0.0f;
    std::uint16_t offset = 0;
    SENSOR_ReadField(SENSOR_FIELD_F32, &value, sizeof(value), data.data(), data.size(), &offset, 0);
    // The value is negated, then clamped to -1000..1000, so a written 1200 is stored as -1000.
    value = std::fmin(std::fmax(-value, -kMainValueLimit), kMainValueLimit);
    float& stored = Data(context).analog.commands.main_value;
    // The stored value is replaced only when the clamped value differs from it by at least 1e-9.
    if (std::fabs(value - stored) >= kNearZero) {
        stored = value;
    }
    return offset;
}

// The answer is the mode byte, six 5-byte slots and a closing 0, 32 bytes in all for modes 0-3.
// Slots with no meaning in the mode carry 0.0 with status 3.
std::uint16_t ReadValues(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                         std::uint8_t*) {
    SlaveData& data = Data(context);
    const std::uint8_t mode = data.analog.commands.mode;
    const SlaveAnalogValues a = SLAVE_ANALOG_Values(data.analog);
    out[0] = mode;
    std::uint16_t at = 1;
    switch (mode) {
        case 0:
            // Status 1 above 1500, 2 below -1500, else 0. For example 1600 gives 1.
            PutSlot(out, &at, a[0],
                    a[0] > kRangeA0    ? kStatusOver
                    : a[0] < -kRangeA0 ? kStatusUnder
                                       : kStatusOk);
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, a[1], SLAVE_ANALOG_ResistanceStatus(a[1]));
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, a[2] / 1000000.0f, kStatusOk);
            PutSlot(out, &at, a[3] / 1000.0f, kStatusOk);
            break;
        case 1:
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, a[1], SLAVE_ANALOG_ResistanceStatus(a[1]));
            // Value 4 is sent multiplied by 1000.
            PutSlot(out, &at, a[4] * 1000.0f, kStatusOk);
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            break;
        case 2:
        case 3:
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, a[5], a[5] > kRangeA5 ? kStatusOver : kStatusOk);
            PutSlot(out, &at, a[1], SLAVE_ANALOG_ResistanceStatus(a[1]));
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            PutSlot(out, &at, 0.0f, kStatusInvalid);
            break;
        default:
            return 1;  // the mode byte alone: the answer carries its header only
    }
    out[at++] = 0;
    return at;
}

std::uint16_t ReadSaveStatus(void* context, std::uint8_t, std::uint32_t,
                             std::span<std::uint8_t> out, std::uint8_t*) {
    SlaveData& data = Data(context);
    // Status 2 while the EEPROM save is pending, otherwise the result of SaveStatus.
    out[0] = data.eeprom.pending != 0 ? 2 : SaveStatus(data);
    return 1;
}

std::uint16_t WriteCalibrate(void*, std::uint8_t, std::span<const std::uint8_t>,
                             std::uint8_t* done) {
    *done = 0;
    return kCalibrateRequest;
}

std::uint16_t ReadCalibrate(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                            std::uint8_t* done) {
    SlaveData& data = Data(context);
    // While the save is pending, the handler sets *done to 0 and answers no bytes.
    if (data.eeprom.pending != 0) {
        *done = 0;
        return 0;
    }
    out[0] = SaveStatus(data);
    return 1;
}

std::uint16_t WriteSensorType(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                              std::uint8_t*) {
    SlaveAnalogCommandState& state = Data(context).analog.commands;
    state.sensor_type = data[0];
    // Every row is tested and the last match wins. The ranges do not overlap, so at most one row
    // applies: type 9 sets mode 2, while type 5 leaves the mode as it was.
    for (const ModeRow& row : kModeOfSensorType) {
        if (state.sensor_type >= row.first && state.sensor_type <= row.last) {
            state.mode = row.mode;
        }
    }
    return 1;
}

std::uint16_t WriteSelector(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                            std::uint8_t*) {
    Data(context).analog.commands.selector = data[0];
    // The answer counts every byte written, though only the first is kept.
    return static_cast<std::uint16_t>(data.size());  // the float is not used
}

std::uint16_t ReadSelector(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t> out,
                           std::uint8_t*) {
    const SlaveAnalogCommandState& state = Data(context).analog.commands;
    // TOC sensors need selector 2 or more, other types 1 or more. With TOC and selector 1 the
    // answer is status 2 and three zero floats, 13 bytes.
    const std::uint8_t limit = state.sensor_type == SENSOR_TYPE_TOC ? 2 : 1;
    const bool below = state.selector < limit;
    out[0] = below ? kSelectorBelow : kSelectorAtOrAbove;
    std::uint16_t at = 1;
    for (const std::uint32_t bits : kSelectorConstants) {
        PutFloat(out, &at, below ? 0.0f : FromBits(bits));
    }
    return at;
}

std::uint16_t WriteSetIndex(void* context, std::uint8_t, std::span<const std::uint8_t> data,
                            std::uint8_t*) {
    // Only the two sets exist; another index keeps the selection.
    if (data[0] < kSets) {
        Data(context).analog.commands.set_index = data[0];
    }
    return 1;
}

std::uint16_t ReadCalibration(void* context, std::uint8_t, std::uint32_t,
                              std::span<std::uint8_t> out, std::uint8_t*) {
    SlaveData& data = Data(context);
    // set_index is 0 or 1, because WriteSetIndex keeps any other index out.
    const SlaveCalSet& set = data.calibration.sets[data.analog.commands.set_index];
    std::uint16_t at = 0;
    for (const CalAnswerRow& row : kCalAnswer) {
        const double value = static_cast<double>(set[row.value]) / row.divisor;
        PutFloat(out, &at, static_cast<float>(value) - row.minus);
    }
    return at;
}

std::uint16_t WriteStore(void* context, std::uint8_t, std::span<const std::uint8_t>,
                         std::uint8_t* done) {
    SlaveData& data = Data(context);
    *done = 0;
    // A store already requested and not yet finished by ReadStore or SaveStatus does nothing.
    if (data.analog.commands.store_requested != 0) {
        return 0;
    }
    // The copy must come before the group saves so that they write the copied data into set 1.
    data.calibration.sets[1] = data.calibration.sets[0];
    for (std::size_t group = 0; group < SLAVE_CAL_GROUPS; ++group) {
        SLAVE_CAL_SaveGroup(data.eeprom, data.calibration, 1, group);
    }
    // Records 17 to 28, both ends included, are marked dirty for the EEPROM save.
    for (std::size_t r = kStoreFirstRecord; r <= kStoreLastRecord; ++r) {
        SLAVE_EE_MarkDirty(data.eeprom, r);
    }
    data.eeprom.pending = 1;
    data.analog.commands.store_requested = 1;
    return 0;
}

std::uint16_t ReadStore(void* context, std::uint8_t, std::uint32_t, std::span<std::uint8_t>,
                        std::uint8_t* done) {
    SlaveData& data = Data(context);
    // While the save is pending, the handler sets *done to 0. Once it ends, the store request is
    // cleared, so a new WriteStore is accepted.
    if (data.eeprom.pending != 0) {
        *done = 0;
        return 0;
    }
    data.analog.commands.store_requested = 0;
    return 0;
}

}  // namespace slave_analog
