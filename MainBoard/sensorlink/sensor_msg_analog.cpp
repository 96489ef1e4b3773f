// Messages 100-107: the board's analog input and the electrical calibration of its meter.
#include <cstring>

#include "app_channel.h"
#include "app_data.h"
#include "sensor_field.h"
#include "sensor_job.h"
#include "sensor_msg_private.h"
#include "sensor_param.h"
#include "sensor_type.h"

namespace {

// Block-1 items of the analog input.
constexpr DataItemId kValueFloat = 0x1000000;  // + value index
// Status byte of value index 0; value index i uses kValueStatus + i, matching kValueFloat + i for
// its float.
constexpr DataItemId kValueStatus = 0x1010000;
constexpr DataItemId kTypeOverride = 0x101000B;  // 1: item 12 names the sensor type
constexpr DataItemId kOverrideType = 0x101000C;
constexpr DataItemId kAnalogType = 0x101000D;
constexpr DataItemId kReadReference = 0x1000008;  // sent with each read
// Receives the last byte of the 101 reply.
constexpr DataItemId kReplyTail = 0x1010009;
// Both marks get status 3 after a 101 reply under the conditions tested in DecodeAnalogRead. B is
// also the status item that CopyByType fills from value 5 of a conductivity cell.
constexpr DataItemId kInvalidMarkA = 0x1010005;
constexpr DataItemId kInvalidMarkB = 0x1010018;
constexpr DataItemId kPhOffset = 0x3000030;  // block 3

// Block-2 items of the running calibration.
constexpr DataItemId kCalState = 0x2010009;
// Leading byte of requests 103 and 104; request 105 starts with kCalPoint instead.
constexpr DataItemId kCalMode = 0x2010005;
constexpr DataItemId kCalPoint = 0x2010011;
constexpr DataItemId kCalReference = 0x2000005;
// Six floats after the mode byte make the 25 request bytes of 103 (1 + 6 x 4).
constexpr DataItemId kCalSaved[] = {0x2000000, 0x2000002, 0x2000003,
                                    0x2000007, 0x2000008, 0x2000009};
// Three floats after the state byte make the 13-byte reply of 105.
constexpr DataItemId kCalPointResults[] = {0x2000000, 0x2000002, 0x2000003};
constexpr DataItemId kMeterReadFirst = 0x3000009;  // 23 floats from here
constexpr std::uint8_t kMeterReadCount = 23;

// State value that DecodeElcalState turns into LINK_DECODE_NOT_READY and that DecodeElcalPoint
// answers by skipping the results.
constexpr std::uint8_t kCalStateBusy = 2;
// Status byte that marks a value as invalid.
constexpr std::uint8_t kStatusInvalid = 3;
// An open temperature input reads above this resistance (ohms).
constexpr float kOpenInput = 350000.0F;
// Stored for value 1 in place of the first closed reading; it lies just above kOpenInput, so it
// compares as an open input.
constexpr float kOpenInputMark = 350001.0F;
// A stored value 1 below -9990 (stored - 10 < -10000) counts as a shorted reference and lets the
// first closed reading through.
constexpr float kShortedReference = -10000.0F;

// Input class of message 100 by sensor type.
struct InputClassRow {
    std::uint8_t sensor_type;
    std::uint8_t input_class;
};
// Searched in full, so the last match wins, and a type not listed leaves class 0. For example,
// type 13 gives class 1 and type 255 gives class 4.
constexpr InputClassRow kInputClasses[] = {
    {0, 0}, {16, 0}, {1, 1}, {2, 1}, {3, 1}, {13, 1}, {7, 2}, {8, 3}, {255, 4},
};

std::uint8_t GetByte(DataItemId id, std::uint8_t channel);
float GetFloat(DataItemId id, std::uint8_t channel);
void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value);
void SetFloat(DataItemId id, std::uint8_t channel, float value);
std::uint8_t ReadingType(std::uint8_t channel);
bool ReadValue(std::uint8_t channel, std::uint8_t index, const std::uint8_t* data,
               std::size_t data_size, std::uint16_t* offset, float* value, std::uint8_t* status);
bool ReadValueOne(std::uint8_t channel, std::uint8_t type, const std::uint8_t* data,
                  std::size_t data_size, std::uint16_t* offset);
void CopyByType(std::uint8_t channel, std::uint8_t type, std::uint8_t index, float value,
                std::uint8_t status);
std::uint16_t WriteItems(std::uint8_t channel, DataItemId byte_item, const DataItemId* floats,
                         std::size_t float_count, std::uint8_t* data, std::size_t data_size);

}  // namespace

namespace sensor_msg {

std::uint16_t EncodeAnalogSetup(std::uint8_t channel, const LinkJobItem&, std::uint8_t* data,
                                std::size_t data_size) {
    if (data_size < 1) {
        return 0;
    }
    // Uses the override type whenever item 11 is nonzero, otherwise the analog type item. The one
    // byte written matches the table's request length for 100.
    const std::uint8_t type = GetByte(kTypeOverride, channel) != 0 ? GetByte(kOverrideType, channel)
                                                                   : GetByte(kAnalogType, channel);
    data[0] = 0;
    for (const InputClassRow& row : kInputClasses) {
        if (row.sensor_type == type) {
            data[0] = row.input_class;
        }
    }
    return 1;
}

std::uint16_t EncodeAnalogRead(std::uint8_t channel, const LinkJobItem&, std::uint8_t* data,
                               std::size_t data_size) {
    std::uint16_t offset = 0;
    float value = 0;
    // Writes item kReadReference as a four-byte float field. Encode counts it only when exactly 4
    // bytes were written, so a failed write leaves a header-only request.
    SENSOR_WriteFieldFromParam(channel, kReadReference, SENSOR_FIELD_F32, &value, sizeof value,
                               data, data_size, &offset, 0);
    return offset;
}

// Reply: a byte not evaluated, six values {float, status} in the order 0, 5, 1, 4, 2, 3, and a
// byte for item 9. Always accepted.
std::uint16_t DecodeAnalogRead(std::uint8_t channel, const std::uint8_t* data,
                               std::size_t data_size, std::uint8_t* result) {
    // Layout: 1 skipped byte + 6 x (4-byte float + 1 status byte) + 1 tail byte = 32, the exact
    // reply length for 101.
    constexpr std::uint8_t kOrder[] = {0, 5, 1, 4, 2, 3};
    // Resolved once before the loop, so every copy made from this reply follows the same type.
    const std::uint8_t type = ReadingType(channel);
    std::uint16_t offset = 1;
    for (const std::uint8_t index : kOrder) {
        bool read = false;
        // Value 1 goes through ReadValueOne, which may hold a closing input's reading as open
        // instead of storing it.
        if (index == 1) {
            read = ReadValueOne(channel, type, data, data_size, &offset);
        } else {
            float value = 0;
            std::uint8_t status = 0;
            read = ReadValue(channel, index, data, data_size, &offset, &value, &status);
            if (read) {
                CopyByType(channel, type, index, value, status);
            }
        }
        // A short read stops the loop; the partial offset also fails Decode's exact-length check.
        if (!read) {
            *result = LINK_DECODE_FAILED;
            return offset;
        }
    }
    std::uint8_t tail = 0;
    // The tail's read result is not tested here; a missing byte leaves offset short of 32, and
    // Decode rejects the reply.
    SENSOR_ReadFieldToParam(channel, kReplyTail, SENSOR_FIELD_U8, &tail, sizeof tail, data,
                            data_size, &offset, 0);
    // Channel is below APP_CHANNEL_CHANNEL_MAX here, because ResolveTarget passed it. The marks
    // are set only when no calibration or verification is running, no type override is set, value
    // 1 ended with status 3 and the type is a conductivity cell. This runs after all six values,
    // so mark B overwrites the status CopyByType stored for value 5.
    const std::uint8_t* flags = ElecCalActiveFlags[channel];
    if (flags[SENSOR_ELCAL_FLAG_WIZARD] == 0 && flags[SENSOR_ELCAL_FLAG_METER] == 0 &&
        PharmaVerifyActive[channel] == 0 && GetByte(kTypeOverride, channel) == 0 &&
        GetByte(kValueStatus + 1, channel) == kStatusInvalid && IsCellConductivity(type)) {
        SetByte(kInvalidMarkA, channel, kStatusInvalid);
        SetByte(kInvalidMarkB, channel, kStatusInvalid);
    }
    return offset;
}

// 102 (and the state byte of 103 and 105): the calibration state; 2 means "still working".
std::uint16_t DecodeElcalState(std::uint8_t channel, const std::uint8_t* data,
                               std::size_t data_size, std::uint8_t* result) {
    std::uint16_t offset = 0;
    std::uint8_t state = 0;
    // Stores the state byte in kCalState. A read failure rejects, state 2 asks the master to poll
    // again, and any other state accepts.
    if (SENSOR_ReadFieldToParam(channel, kCalState, SENSOR_FIELD_U8, &state, sizeof state, data,
                                data_size, &offset, 0) == 0) {
        *result = LINK_DECODE_FAILED;
    } else if (state == kCalStateBusy) {
        *result = LINK_DECODE_NOT_READY;
    }
    return offset;
}

std::uint16_t DecodeElcalSave(std::uint8_t channel, const std::uint8_t* data, std::size_t data_size,
                              std::uint8_t* result) {
    std::uint16_t offset = 0;
    std::uint8_t state = 0;
    // Unlike 102, a busy state 2 is stored here but still accepted; only a missing byte rejects.
    if (SENSOR_ReadFieldToParam(channel, kCalState, SENSOR_FIELD_U8, &state, sizeof state, data,
                                data_size, &offset, 0) == 0) {
        *result = LINK_DECODE_FAILED;
    }
    return offset;
}

std::uint16_t EncodeElcalSave(std::uint8_t channel, const LinkJobItem&, std::uint8_t* data,
                              std::size_t data_size) {
    // Mode byte plus six floats gives 25 bytes, the exact request length of 103; any failed field
    // makes the count 0.
    return WriteItems(channel, kCalMode, kCalSaved, std::size(kCalSaved), data, data_size);
}

std::uint16_t EncodeElcalStart(std::uint8_t channel, const LinkJobItem&, std::uint8_t* data,
                               std::size_t data_size) {
    // The mode byte alone gives 1 byte for 104.
    return WriteItems(channel, kCalMode, nullptr, 0, data, data_size);
}

std::uint16_t EncodeElcalPoint(std::uint8_t channel, const LinkJobItem&, std::uint8_t* data,
                               std::size_t data_size) {
    // The point byte plus the reference float gives 5 bytes for 105.
    return WriteItems(channel, kCalPoint, &kCalReference, 1, data, data_size);
}

// State, then three results; a busy board's twelve value bytes are passed over.
std::uint16_t DecodeElcalPoint(std::uint8_t channel, const std::uint8_t* data,
                               std::size_t data_size, std::uint8_t* result) {
    std::uint16_t offset = 0;
    std::uint8_t state = 0;
    if (SENSOR_ReadFieldToParam(channel, kCalState, SENSOR_FIELD_U8, &state, sizeof state, data,
                                data_size, &offset, 0) == 0) {
        *result = LINK_DECODE_FAILED;
        return offset;
    }
    if (state == kCalStateBusy) {
        // A busy board still sends the 12 result bytes. Returning 1 + 12 = 13 satisfies Decode's
        // exact check without storing the results, and the result stays as preset.
        return static_cast<std::uint16_t>(offset + std::size(kCalPointResults) * sizeof(float));
    }
    for (const DataItemId item : kCalPointResults) {
        float value = 0;
        if (SENSOR_ReadFieldToParam(channel, item, SENSOR_FIELD_F32, &value, sizeof value, data,
                                    data_size, &offset, 0) == 0) {
            *result = LINK_DECODE_FAILED;
            break;
        }
    }
    return offset;
}

std::uint16_t EncodeElcalRead(std::uint8_t, const LinkJobItem&, std::uint8_t* data,
                              std::size_t data_size) {
    if (data_size < 1) {
        return 0;
    }
    // The single request byte of 106 is always 1, whatever the channel and item.
    data[0] = 1;
    return 1;
}

std::uint16_t DecodeElcalRead(std::uint8_t channel, const std::uint8_t* data, std::size_t data_size,
                              std::uint8_t* result) {
    std::uint16_t offset = 0;
    // Reads 23 floats into consecutive items starting at kMeterReadFirst: 23 x 4 = 92 bytes, the
    // exact reply length of 106.
    for (std::uint8_t i = 0; i < kMeterReadCount; ++i) {
        float value = 0;
        if (SENSOR_ReadFieldToParam(channel, kMeterReadFirst + i, SENSOR_FIELD_F32, &value,
                                    sizeof value, data, data_size, &offset, 0) == 0) {
            *result = LINK_DECODE_FAILED;
            break;
        }
    }
    return offset;
}

}  // namespace sensor_msg

namespace {

// Thin typed wrappers over the data dictionary, each passing the size of its local as the item
// width.
std::uint8_t GetByte(DataItemId id, std::uint8_t channel) {
    std::uint8_t value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

float GetFloat(DataItemId id, std::uint8_t channel) {
    float value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

void SetFloat(DataItemId id, std::uint8_t channel, float value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

// The type whose copies a reading feeds: the override's, else the one detected on the channel.
std::uint8_t ReadingType(std::uint8_t channel) {
    // The override type wins whenever item 11 is nonzero; a channel without a runtime record reads
    // as type 0.
    if (GetByte(kTypeOverride, channel) != 0) {
        return GetByte(kOverrideType, channel);
    }
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->detected_type : 0;
}

// One {float, status} of the reply into items index of blocks 1's float and byte types.
bool ReadValue(std::uint8_t channel, std::uint8_t index, const std::uint8_t* data,
               std::size_t data_size, std::uint16_t* offset, float* value, std::uint8_t* status) {
    // Reads the float, then the status, 5 bytes in all. The && skips the status read when the
    // float read fails.
    return SENSOR_ReadFieldToParam(channel, kValueFloat + index, SENSOR_FIELD_F32, value,
                                   sizeof *value, data, data_size, offset, 0) != 0 &&
           SENSOR_ReadFieldToParam(channel, kValueStatus + index, SENSOR_FIELD_U8, status,
                                   sizeof *status, data, data_size, offset, 0) != 0;
}

// Value 1, the temperature input's resistance: when it drops from an open input (above 350000)
// to a closed one, the first reading is held as open (350001, status 3) unless the value stored
// before lies far below zero (a shorted reference), so that one reading taken while the input
// settles does not count.
bool ReadValueOne(std::uint8_t channel, std::uint8_t type, const std::uint8_t* data,
                  std::size_t data_size, std::uint16_t* offset) {
    // Follower items of value 1 that conductivity cells also receive.
    constexpr DataItemId kFollowFloat = 0x100001A;
    constexpr DataItemId kFollowStatus = 0x101001A;
    sensor_msg::ChannelMemory* memory = sensor_msg::Memory(channel);
    float raw = 0;
    // Reads the float on a copy of the offset without storing it, so the held case can skip the
    // whole field.
    std::uint16_t peek = *offset;
    if (memory == nullptr ||
        SENSOR_ReadField(SENSOR_FIELD_F32, &raw, sizeof raw, data, data_size, &peek, 0) == 0 ||
        peek >= data_size) {
        return false;
    }
    // Closing is a transition: the previous raw value is above 350000 and the new one at or below
    // it, for example 400000 then 1200. raw_value_1 is 0 after a reset, so the first reading never
    // counts as closing.
    const bool closing = memory->raw_value_1 > kOpenInput && raw <= kOpenInput;
    // The raw value is remembered even when the reading is held. The next reading is then compared
    // with 1200, not with the mark, and passes normally.
    memory->raw_value_1 = raw;
    if (closing) {
        const float stored = GetFloat(kValueFloat + 1, channel);
        if (IsCellConductivity(type)) {
            SetFloat(kFollowFloat, channel, stored);
        }
        // Example: a stored -10000 gives -10010 < -10000, a shorted reference, so the reading
        // passes through; a stored 0 does not, so the reading is held.
        if (!(stored - 10.0F < kShortedReference)) {
            *offset = static_cast<std::uint16_t>(peek + 1);  // the received status is passed over
            SetFloat(kValueFloat + 1, channel, kOpenInputMark);
            SetByte(kValueStatus + 1, channel, kStatusInvalid);
            if (IsCellConductivity(type)) {
                SetFloat(kFollowFloat, channel, kOpenInputMark);
                SetByte(kFollowStatus, channel, kStatusInvalid);
            }
            return true;
        }
    }
    float value = 0;
    std::uint8_t status = 0;
    // Normal path: store the received value and status, then mirror them to the followers for
    // conductivity cells.
    if (!ReadValue(channel, 1, data, data_size, offset, &value, &status)) {
        return false;
    }
    if (IsCellConductivity(type)) {
        SetFloat(kFollowFloat, channel, value);
        SetByte(kFollowStatus, channel, status);
    }
    return true;
}

// The copies the sensor type takes from value index right after it was stored.
void CopyByType(std::uint8_t channel, std::uint8_t type, std::uint8_t index, float value,
                std::uint8_t status) {
    // pH/ORP and CO2 take values 0, 2 and 3; value 0 also feeds 0x100001F with the block-3 offset
    // added.
    if (type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_CO2) {
        if (index == 0) {
            SetFloat(0x1000021, channel, value);
            SetByte(0x1010021, channel, status);
            SetByte(0x101001F, channel, status);
            SetFloat(0x100001F, channel, value + GetFloat(kPhOffset, channel));
        } else if (index == 2) {
            SetFloat(0x1000028, channel, value);
            SetByte(0x1010049, channel, status);
        } else if (index == 3) {
            SetFloat(0x100002B, channel, value);
            SetByte(0x101004A, channel, status);
        }
    } else if (IsCellConductivity(type)) {
        if (index == 5) {
            SetFloat(0x1000018, channel, value);
            SetByte(0x1010018, channel, status);
        }
    } else if (IsAmperometricO2Dissolved(type)) {
        if (index == 4) {
            SetFloat(0x100002D, channel, value);
            SetByte(0x101002C, channel, status);
        }
    } else if (type == SENSOR_TYPE_O3 && index == 4) {
        SetFloat(0x1000039, channel, value * 0.001F);
        SetByte(0x1010027, channel, status);
    }
}

// A byte item, then float items, as request data.
std::uint16_t WriteItems(std::uint8_t channel, DataItemId byte_item, const DataItemId* floats,
                         std::size_t float_count, std::uint8_t* data, std::size_t data_size) {
    // Any failed field returns 0 instead of a partial count, so Encode sends only the header for
    // these exact-length messages.
    std::uint16_t offset = 0;
    std::uint8_t byte = 0;
    if (SENSOR_WriteFieldFromParam(channel, byte_item, SENSOR_FIELD_U8, &byte, sizeof byte, data,
                                   data_size, &offset, 0) == 0) {
        return 0;
    }
    for (std::size_t i = 0; i < float_count; ++i) {
        float value = 0;
        if (SENSOR_WriteFieldFromParam(channel, floats[i], SENSOR_FIELD_F32, &value, sizeof value,
                                       data, data_size, &offset, 0) == 0) {
            return 0;
        }
    }
    return offset;
}

}  // namespace
