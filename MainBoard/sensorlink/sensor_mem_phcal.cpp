// pH calibration records: layouts A and B of the sensor's pages, the packed block the sensor board
// sends, and their store into the data dictionary.
#include <cmath>
#include <cstring>

#include "app_channel.h"
#include "app_data.h"
#include "app_format.h"
#include "app_topology.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"
#include "sensor_type.h"

namespace {

// Upper bound for type 16's value 7; values at or above it get status 1.
constexpr float kValue7High = 6553.6f;
constexpr double kValue7Tolerance = 1e-9;

// Layout A rows 0-7 -> calibration values; layout B rows 0-5 -> values, 6-14 -> bytes 1-9.
constexpr std::uint8_t kLayoutAValue[8] = {6, 4, 3, 5, 1, 2, 7, 8};
// Index i gives the calibration value index for layout B row i; rows 6 and up are bytes, not
// values.
constexpr std::uint8_t kLayoutBValue[6] = {1, 3, 8, 2, 4, 5};
// Packed block rows 0-6 -> values (0: the tail), 7-15 -> bytes 1-9.
constexpr std::uint8_t kBlockValue[7] = {1, 3, 8, 0, 2, 4, 5};

// Writes a float item of the sensor block; the SetByte item with the same index holds that value's
// status.
void SetFloat(std::uint8_t channel, std::uint16_t index, float value) {
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index), channel, &value,
                 sizeof value);
}
void SetByte(std::uint8_t channel, std::uint16_t index, std::uint8_t value) {
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index), channel, &value,
                 sizeof value);
}

// A kind-8 field holds a float's bit pattern.
float PatternFloat(std::uint32_t pattern) {
    // Copies the bits rather than converting, so the stored pattern comes back unchanged as a
    // float.
    float value = 0.0f;
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}

// Decodes layout B rows first..last: rows 0-5 as float bit patterns, and rows 6-14 into bytes 1-9
// (row - 5). A value is written only when its decode succeeds, and the result is the AND of all
// decodes.
std::uint32_t DecodeLayoutB(std::uint8_t channel, std::uint8_t first, std::uint8_t last,
                            SensorMemPhCal* record) {
    std::uint32_t ok = 1;
    for (std::uint8_t row = first; row <= last; ++row) {
        const SensorFieldDescriptor& field = SensorMapPhCalB[row];
        if (row < 6) {
            std::uint32_t pattern = 0;
            const std::uint32_t read =
                SENSOR_MEM_DecodeField(channel, field, &pattern, sizeof pattern, nullptr);
            if (read != 0)
                record->value[kLayoutBValue[row]] = PatternFloat(pattern);
            ok &= read;
        } else {
            ok &= SENSOR_MEM_DecodeField(channel, field, &record->bytes[row - 5], 1, nullptr);
        }
    }
    return ok;
}

// Narrows a block row to the bit-field view that SENSOR_VALUE_Decode and Encode take.
SensorBitField BlockField(const SensorBlockFieldDescriptor& row) {
    return {row.kind, row.bit_position, row.bit_length, row.scale, row.offset};
}

// Status of type 16's value 7: equal within the tolerance counts as at the bound.
std::uint8_t Value7Status(float value) {
    // For example 6553.6 gives 1, 0 or any negative value gives 2, and 100 gives 0.
    if (value >= kValue7High ||
        std::fabs(static_cast<double>(value) - kValue7High) < kValue7Tolerance) {
        return 1;
    }
    if (value <= 0.0f || std::fabs(static_cast<double>(value)) < kValue7Tolerance)
        return 2;
    return 0;
}

}  // namespace

std::uint32_t SENSOR_MEM_ReadPhCal(std::uint8_t channel, SensorMemPhCal* record) {
    if (record == nullptr)
        return 0;
    // Only a CO2-type channel has value 7 (layout A row 6), so the other types skip that row.
    const bool type16 = SENSOR_MEM_GetChannelType(channel) == SENSOR_TYPE_CO2;
    std::uint32_t ok = 1;
    for (std::uint8_t row = 0; row < 8; ++row) {
        if (row == 6 && !type16)
            continue;
        float value = 0.0f;
        const std::uint32_t read =
            SENSOR_MEM_DecodeField(channel, SensorMapPhCalA[row], &value, sizeof value, nullptr);
        // A failed row leaves the record's old value in place, but it still clears ok.
        if (read != 0)
            record->value[kLayoutAValue[row]] = value;
        ok &= read;
    }
    record->valid = ok;
    return ok;
}

std::uint32_t SENSOR_MEM_ReadPhCalB(std::uint8_t channel, SensorMemPhCal* record) {
    if (record == nullptr)
        return 0;
    // Layout B has no tail row, so the tail is cleared and StorePhCalTail stores 0 for it.
    record->tail = 0.0f;
    const std::uint32_t ok = DecodeLayoutB(channel, 0, 9, record);
    record->valid = ok;
    return ok;
}

// Rows 10-14 fill bytes 5-9; valid is left as ReadPhCalB set it.
std::uint32_t SENSOR_MEM_ReadPhCalBTail(std::uint8_t channel, SensorMemPhCal* record) {
    if (record == nullptr)
        return 0;
    return DecodeLayoutB(channel, 10, 14, record);
}

// Stores values 1-6 (or 7 for CO2 types) with their status bytes and clears items 73, 74 and 52.
// The result is 1, except for CO2 types, where it is the float class of value 7.
std::uint8_t SENSOR_MEM_StorePhCal(std::uint8_t channel, std::uint8_t sensor_type,
                                   const SensorMemPhCal& record) {
    SetFloat(channel, 31, record.value[1]);
    SetByte(channel, 31, SENSOR_MEM_ValueStatus(record.value[1], -1500.0f, 1500.0f));
    std::uint8_t result = 1;
    if (sensor_type == SENSOR_TYPE_CO2) {
        const float value7 = record.value[7];
        const int value_class = FMT_FloatClass(value7);
        result = static_cast<std::uint8_t>(value_class);
        SetFloat(channel, 33, value7);
        // Status 3 marks a value 7 that is neither normal nor zero; the others are graded by
        // Value7Status.
        SetByte(channel, 33,
                value_class == FMT_FLOAT_NORMAL || value_class == FMT_FLOAT_ZERO
                    ? Value7Status(value7)
                    : 3);
    } else {
        SetFloat(channel, 33, record.value[3]);
        SetByte(channel, 33, SENSOR_MEM_ValueStatus(record.value[3], -1500.0f, 1500.0f));
    }
    // Temperature value 2 goes to float item 10, but its status goes to byte item 18.
    SetFloat(channel, 10, record.value[2]);
    SetByte(channel, 18, SENSOR_MEM_ValueStatus(record.value[2], -40.0f, 200.0f));
    SetFloat(channel, 40, record.value[4]);
    SetFloat(channel, 43, record.value[5]);
    SetFloat(channel, 46, record.value[6]);
    SetByte(channel, 73, 0);
    SetByte(channel, 74, 0);
    SetByte(channel, 52, 0);
    return result;
}

void SENSOR_MEM_StorePhCalTail(std::uint8_t channel, const SensorMemPhCal& record) {
    SetFloat(channel, 35, record.value[8]);
    SetByte(channel, 35, 0);
    // An extended pH channel keeps only bytes 1-4 and no tail; otherwise the tail and bytes 1-9 go
    // to byte items 39-47.
    const bool extended = SENSOR_MEM_IsExtendedPh(channel) != 0;
    if (!extended) {
        SetFloat(channel, 37, record.tail);
        SetByte(channel, 37, 0);
    }
    const std::uint8_t bytes = extended ? 4 : 9;
    for (std::uint8_t b = 1; b <= bytes; ++b) {
        SetByte(channel, static_cast<std::uint16_t>(38 + b), record.bytes[b]);
    }
}

std::uint8_t SENSOR_MEM_UnpackPhCalBlock(const std::uint8_t* data, std::size_t data_size,
                                         std::uint16_t* offset, SensorMemPhCal* record) {
    // The whole block must fit between offset and data_size; for example, offset 10 with a 20-byte
    // block needs at least 30 bytes.
    if (data == nullptr || offset == nullptr || record == nullptr ||
        static_cast<std::size_t>(*offset) + SENSOR_MAP_PH_CAL_BLOCK_SIZE > data_size) {
        return 0;
    }
    const std::uint8_t* block = data + *offset;
    // Decoding into a copy leaves the record and the offset untouched when any row fails.
    SensorMemPhCal unpacked = *record;
    for (std::size_t row = 0; row < SensorMapPhCalBlock.size(); ++row) {
        const SensorBitField field = BlockField(SensorMapPhCalBlock[row]);
        // Rows 0-6 are values, with row 3 holding the tail; rows 7-15 go to bytes[row - 6], which
        // are bytes 1-9.
        if (row < 7) {
            float value = 0.0f;
            if (field.kind == SENSOR_KIND_PATTERN) {
                std::uint32_t pattern = 0;
                if (SENSOR_VALUE_Decode(field, block, SENSOR_MAP_PH_CAL_BLOCK_SIZE, &pattern,
                                        sizeof pattern, nullptr) == 0) {
                    return 0;
                }
                value = PatternFloat(pattern);
            } else if (SENSOR_VALUE_Decode(field, block, SENSOR_MAP_PH_CAL_BLOCK_SIZE, &value,
                                           sizeof value, nullptr) == 0) {
                return 0;
            }
            if (kBlockValue[row] == 0) {
                unpacked.tail = value;
            } else {
                unpacked.value[kBlockValue[row]] = value;
            }
        } else if (SENSOR_VALUE_Decode(field, block, SENSOR_MAP_PH_CAL_BLOCK_SIZE,
                                       &unpacked.bytes[row - 6], 1, nullptr) == 0) {
            return 0;
        }
    }
    *record = unpacked;
    *offset = static_cast<std::uint16_t>(*offset + SENSOR_MAP_PH_CAL_BLOCK_SIZE);
    return 1;
}

std::uint8_t SENSOR_MEM_PackPhCalBlock(std::uint8_t sensor_type, SensorMemPhCal* record) {
    if (record == nullptr)
        return 0;
    // Only PH_ORP sensors get a packed block; the other types return 1 with the block untouched.
    if (sensor_type != SENSOR_TYPE_PH_ORP)
        return 1;
    // Zeroing first leaves the bits of the skipped tail row at 0.
    std::memset(record->block, 0, sizeof record->block);
    for (std::size_t row = 0; row < SensorMapPhCalBlock.size(); ++row) {
        if (row == 3)
            continue;  // the tail is not sent
        const SensorBitField field = BlockField(SensorMapPhCalBlock[row]);
        if (row < 7) {
            const float value = record->value[kBlockValue[row]];
            if (field.kind == SENSOR_KIND_PATTERN) {
                std::uint32_t pattern = 0;
                std::memcpy(&pattern, &value, sizeof pattern);
                SENSOR_VALUE_Encode(field, record->block, sizeof record->block, &pattern,
                                    sizeof pattern);
            } else {
                SENSOR_VALUE_Encode(field, record->block, sizeof record->block, &value,
                                    sizeof value);
            }
        } else {
            SENSOR_VALUE_Encode(field, record->block, sizeof record->block, &record->bytes[row - 6],
                                1);
        }
    }
    return 1;
}

std::uint8_t SENSOR_MEM_DecodePackedPhCal(std::uint8_t key, const std::uint8_t* data,
                                          std::size_t data_size, std::uint16_t* offset) {
    // The key is resolved through its position to a channel; without that channel's runtime
    // nothing is decoded.
    const std::uint8_t channel = APP_CHANNEL_GetPositionChannel(key);
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    SensorMemPhCal record{};
    if (runtime == nullptr || SENSOR_MEM_UnpackPhCalBlock(data, data_size, offset, &record) == 0) {
        return 0;
    }
    // Stores with the detected type and returns 1 whatever StorePhCal returns, because a
    // successful unpack alone decides the result.
    SENSOR_MEM_StorePhCal(channel, runtime->detected_type, record);
    SENSOR_MEM_StorePhCalTail(channel, record);
    return 1;
}
