/*
 * Identifies the sensor on a channel and dispatches to the per-type memory readers.
 * SENSOR_MEM_ReadAll reads the checked identity and picks a sensor type from its class byte,
 * sub-range and variant. It sets the channel type before that type's data and log reads, and
 * finally fills the position record with the type and identity texts. LoadCalData, ReadDataByType
 * and ReadLogByType later take that type back and call the matching readers; the ozone paths rely
 * on the sub-kind read-all left in the record. Results are combined with bitwise &, so every
 * reader in a group runs even after one has failed.
 */
#include "sensor_mem_readall.h"

#include <algorithm>
#include <cstring>

#include "app_channel_machine.h"
#include "app_topology.h"
#include "sensor_id.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_identity.h"
#include "sensor_mem_read.h"
#include "sensor_type.h"

namespace {

constexpr std::uint8_t kClassPh = 1;
constexpr std::uint8_t kClassO2 = 3;
constexpr std::uint8_t kClassCond = 5;
constexpr std::uint8_t kClassPh16 = 9;
constexpr std::uint8_t kClassO3 = 14;
constexpr std::uint8_t kClassO3B = 18;
constexpr std::uint8_t kClassO2Gas = 16;
constexpr std::uint8_t kRangeUnsupported = 3;
constexpr std::uint8_t kVariantType14 = 13;
constexpr std::uint8_t kSubKindClass14 = 1;
constexpr std::uint8_t kSubKindClass18 = 2;

constexpr char kNoName[] = "No Name";

// The ozone class of the channel's sensor, by the sub-kind read-all left in its SensorRecord.
bool IsO3Class18(std::uint8_t channel) {
    // Only sub-kind 2 counts as class 18; any other value is treated as class 14.
    return APP_CHANNEL_GetSensorRecord(channel, nullptr)->sub_kind == kSubKindClass18;
}

// Installation block of the SensorRecord: {source, A, B, 0, C (2 bytes, low first), D (2 bytes),
// E1-E4}.
struct InstallBlock {
    std::uint8_t source;
    std::uint8_t a;
    std::uint8_t b;
    std::uint16_t c;
    bool e_bit;
};
// Bytes 3, 6 and 7 are not read. c is little-endian, e.g. bytes 4 and 5 of 0x02 and 0x01 give
// 0x0102; e_bit is bit 0 of byte 8.
InstallBlock ReadBlock(const std::uint8_t* block) {
    return {block[0], block[1], block[2], static_cast<std::uint16_t>(block[4] | (block[5] << 8)),
            (block[8] & 1) != 0};
}

// Copies up to max characters of text into field (field_size bytes), the rest zero.
void CopyText(char* field, std::size_t field_size, const char* text, std::size_t max) {
    // The field is cleared first and at most field_size - 1 bytes are copied, so the text always
    // ends in a zero byte. A 12-character text with max 9 copies 9 characters.
    std::memset(field, 0, field_size);
    const std::size_t length = std::min({std::strlen(text), max, field_size - 1});
    std::memcpy(field, text, length);
}

// The pH path of read-all: type 0 or SENSOR_TYPE_UNSUPPORTED by the installation block, then the
// version byte, the field-10 text and the three pH reads. *result the AND of the pH reads.
std::uint8_t ReadAllPh(std::uint8_t channel, SensorRecord* record, SensorMemIdentity* identity,
                       std::uint32_t* result) {
    const InstallBlock block = ReadBlock(record->installation);
    std::uint8_t text_ok = 1;
    // Source 0 passes unchanged. Source 1 needs a = 1, b = 4, c = 1 or the e bit. Source 2 needs a
    // = 1 and then reads the serial text, clears the source byte, or rejects.
    switch (block.source) {
        case 0:
            break;
        case 1:
            if (!((block.a == 1 && block.b == 4 && block.c == 1) || block.e_bit))
                return SENSOR_TYPE_UNSUPPORTED;
            break;
        case 2:
            if (block.a != 1)
                return SENSOR_TYPE_UNSUPPORTED;
            if ((block.b == 1 && block.c == 1) || (block.b == 4 && block.c == 2)) {
                text_ok =
                    SENSOR_MEM_ReadSerialText(channel, identity->serial, sizeof identity->serial);
            } else if (block.b != 1 && block.b != 4 && block.e_bit) {
                // Zeroing the source byte makes later ReadBlock calls on this record see source 0.
                record->installation[0] = 0;
            } else {
                return SENSOR_TYPE_UNSUPPORTED;
            }
            break;
        default:
            return SENSOR_TYPE_UNSUPPORTED;
    }
    std::uint8_t version = 0;
    const std::uint8_t version_ok =
        SENSOR_MEM_DecodeField(channel, SensorMapIdentity[5], &version, sizeof version, nullptr);
    // Field 10 is copied only from version 8 on and only when any serial-text read above
    // succeeded. A failed decode leaves identity->field10 as it was.
    if (version_ok != 0 && text_ok != 0 && version >= 8) {
        char text[SENSOR_VALUE_MAX_TEXT + 1] = {};
        if (SENSOR_MEM_DecodeField(channel, SensorMapIdentity[10], text, sizeof text, nullptr) !=
            0) {
            CopyText(identity->field10, sizeof identity->field10, text,
                     sizeof identity->field10 - 1);
        }
    }
    // The channel type is set before the three pH reads. All three run, and result is their
    // bitwise AND.
    SENSOR_MEM_SetChannelType(channel, SENSOR_TYPE_PH_ORP);
    *result = SENSOR_MEM_ReadPhData(channel) & SENSOR_MEM_ReadPhLog(channel, SENSOR_TYPE_PH_ORP) &
              SENSOR_MEM_ReadPhUserData(channel);
    return SENSOR_TYPE_PH_ORP;
}

void FillRecord(SensorRecord* record, std::uint8_t key, std::uint8_t type,
                const SensorMemIdentity& identity) {
    record->sensor_type = type;
    // An empty model gives the No Name text. The limits 16, 9 and 11 bound each text in addition
    // to its field size.
    CopyText(record->model, sizeof record->model,
             identity.model[0] != '\0' ? identity.model : kNoName, 16);
    APP_CHANNEL_SetSensorSerial(key, identity.serial);
    CopyText(record->text1, sizeof record->text1, identity.order, 9);
    CopyText(record->version1, sizeof record->version1, identity.version1, 11);
    CopyText(record->version2, sizeof record->version2, identity.version2, 11);
    std::uint8_t* variant = record->variant;
    // The variant layout is field7 low byte then high byte, memory variant, sub-range, option
    // byte, then 16 bytes of field10 from offset 5, and a zero at offset 21.
    variant[0] = static_cast<std::uint8_t>(identity.field7);
    variant[1] = static_cast<std::uint8_t>(identity.field7 >> 8);
    variant[2] = identity.mem_variant;
    variant[3] = identity.sub_range;
    variant[4] = identity.option_byte;
    std::memcpy(variant + 5, identity.field10, 16);
    variant[21] = 0;
}

}  // namespace

std::uint8_t SENSOR_MEM_ReadAll(std::uint8_t channel, std::uint8_t key) {
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
    if (record == nullptr)
        return 0;
    SensorMemIdentity identity{};
    std::uint8_t type = SENSOR_TYPE_UNSUPPORTED;
    std::uint32_t result = 1;
    // A failed identity read keeps type unsupported and result 0. The record is still filled below
    // from the zeroed identity, so the model reads No Name.
    if (SENSOR_MEM_ReadCheckedIdentity(channel, &identity) == 0) {
        result = 0;
    } else if (identity.sub_range == kRangeUnsupported) {
        type = SENSOR_TYPE_UNSUPPORTED_RANGE;
    } else {
        // class_path marks branches whose failed reads turn the type into unreadable. pH variant
        // 13 and unknown classes keep their type with result 1.
        bool class_path = true;
        switch (identity.class_byte) {
            case kClassPh:
                if (identity.mem_variant == kVariantType14) {
                    type = SENSOR_TYPE_PH_PNA;
                    class_path = false;
                } else {
                    type = ReadAllPh(channel, record, &identity, &result);
                    // When ReadAllPh rejects the block it returns unsupported without reading, so
                    // result stays 1 and the type is not changed to unreadable.
                    class_path = type == SENSOR_TYPE_PH_ORP;
                }
                break;
            case kClassO2:
                // The type follows the sub-range, e.g. sub-range 1 gives type 2.
                type = static_cast<std::uint8_t>(1 + identity.sub_range);
                SENSOR_MEM_SetChannelType(channel, type);
                result = SENSOR_MEM_ReadO2Data(channel) & SENSOR_MEM_ReadO2Log(channel);
                break;
            case kClassCond:
                type = SENSOR_TYPE_COND_4E;
                SENSOR_MEM_SetChannelType(channel, type);
                result = SENSOR_MEM_ReadCondData(channel) & SENSOR_MEM_ReadCondLog(channel);
                break;
            case kClassPh16:
                type = SENSOR_TYPE_CO2;
                SENSOR_MEM_SetChannelType(channel, type);
                result =
                    SENSOR_MEM_ReadPhData(channel) & SENSOR_MEM_ReadPhLog(channel, SENSOR_TYPE_CO2);
                break;
            case kClassO3:
            case kClassO3B: {
                const bool class18 = identity.class_byte == kClassO3B;
                type = SENSOR_TYPE_O3;
                record->sub_kind = class18 ? kSubKindClass18 : kSubKindClass14;
                // The ozone readers take the class from the record: type and sub-kind go in
                // before they run (the fill below writes the same type, or the unreadable one).
                record->sensor_type = SENSOR_TYPE_O3;
                SENSOR_MEM_SetChannelType(channel, type);
                result = SENSOR_MEM_ReadO3Data(channel, key) & SENSOR_MEM_ReadO3Meas(channel, key) &
                         (class18 ? SENSOR_MEM_ReadO3LogB(channel) : SENSOR_MEM_ReadO3Log(channel));
                break;
            }
            case kClassO2Gas:
                type = SENSOR_TYPE_O2_GAS_PPM;
                SENSOR_MEM_SetChannelType(channel, type);
                result = SENSOR_MEM_ReadO2Data(channel) & SENSOR_MEM_ReadO2Log(channel) &
                         SENSOR_MEM_ReadO2GasData(channel);
                break;
            default:
                class_path = false;
                break;
        }
        // A class whose reads fail still gets its identity texts in the record, but its type
        // becomes unreadable.
        if (class_path && result == 0)
            type = SENSOR_TYPE_UNREADABLE;
    }
    // Set again because the type may have changed after the class-specific call, e.g. to
    // unreadable.
    SENSOR_MEM_SetChannelType(channel, type);
    FillRecord(record, key, type, identity);
    // Returns 1 in every case except a failed identity read or a failed class read.
    return static_cast<std::uint8_t>(result != 0);
}

std::uint8_t SENSOR_MEM_LoadCalData(std::uint8_t channel, std::uint8_t sensor_type) {
    if (IsPhClass(sensor_type)) {
        const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, nullptr);
        const InstallBlock block = ReadBlock(record->installation);
        // Board-calibrated pH sensors skip the memory calibration record. For every pH class, only
        // the calibration-data read below decides the result.
        const bool board_cal = block.source == 1 && block.a == 1 && block.b == 4 && block.c == 1 &&
                               record->sensor_type == SENSOR_TYPE_PH_ORP;
        if (!board_cal) {
            SensorMemPhCal cal{};
            if (SENSOR_MEM_IsExtendedPh(channel) != 0) {
                // Extended pH stores only when both parts read; & runs the tail read even when the
                // first part fails.
                if ((SENSOR_MEM_ReadPhCalB(channel, &cal) &
                     SENSOR_MEM_ReadPhCalBTail(channel, &cal)) != 0) {
                    SENSOR_MEM_StorePhCal(channel, sensor_type, cal);
                    SENSOR_MEM_StorePhCalTail(channel, cal);
                }
            } else if (SENSOR_MEM_ReadPhCal(channel, &cal) != 0) {
                SENSOR_MEM_StorePhCal(channel, sensor_type, cal);
            }
        }
        return static_cast<std::uint8_t>(SENSOR_MEM_ReadStorePhCalData(channel, sensor_type, 1) !=
                                         0);
    }
    if (IsAmperometricO2(sensor_type))
        return static_cast<std::uint8_t>(SENSOR_MEM_LoadO2Cal(channel, sensor_type) != 0);
    if (IsCellConductivity(sensor_type))
        return static_cast<std::uint8_t>(SENSOR_MEM_LoadCondCal(channel) != 0);
    if (sensor_type == SENSOR_TYPE_O3) {
        // The class comes from the record's sub-kind, so this relies on read-all having run for
        // the channel.
        return static_cast<std::uint8_t>((IsO3Class18(channel)
                                              ? SENSOR_MEM_LoadO3CalB(channel)
                                              : SENSOR_MEM_LoadO3Cal(channel)) != 0);
    }
    // Types in the range from unsupported to unreadable have no calibration and report success;
    // any other unmatched type gives 0.
    if (sensor_type >= SENSOR_TYPE_UNSUPPORTED && sensor_type <= SENSOR_TYPE_UNREADABLE)
        return 1;
    return 0;
}

std::uint8_t SENSOR_MEM_ReadDataByType(std::uint8_t channel, std::uint8_t sensor_type,
                                       std::uint8_t key) {
    std::uint32_t result = 1;
    // Unmatched types read nothing and report 1.
    if (IsPhClass(sensor_type)) {
        result = SENSOR_MEM_ReadPhData(channel);
    } else if (IsAmperometricO2Dissolved(sensor_type)) {
        result = SENSOR_MEM_ReadO2Data(channel);
    } else if (sensor_type == SENSOR_TYPE_COND_4E) {
        result = SENSOR_MEM_ReadCondData(channel);
    } else if (sensor_type == SENSOR_TYPE_O3) {
        // Ozone reads data and measurements here but not the log, unlike read-all.
        result = SENSOR_MEM_ReadO3Data(channel, key) & SENSOR_MEM_ReadO3Meas(channel, key);
    } else if (sensor_type == SENSOR_TYPE_O2_GAS_PPM) {
        result = SENSOR_MEM_ReadO2Data(channel) & SENSOR_MEM_ReadO2GasData(channel);
    }
    return static_cast<std::uint8_t>(result != 0);
}

std::uint8_t SENSOR_MEM_ReadLogByType(std::uint8_t channel, std::uint8_t sensor_type) {
    std::uint32_t result = 1;
    if (IsPhClass(sensor_type)) {
        result = SENSOR_MEM_ReadPhLog(channel, sensor_type);
    } else if (IsAmperometricO2(sensor_type)) {
        result = SENSOR_MEM_ReadO2Log(channel);
    } else if (sensor_type == SENSOR_TYPE_COND_4E) {
        result = SENSOR_MEM_ReadCondLog(channel);
    } else if (sensor_type == SENSOR_TYPE_O3) {
        // Class 18 uses the grouped log B reader, which also stores the first active group.
        result =
            IsO3Class18(channel) ? SENSOR_MEM_ReadO3LogB(channel) : SENSOR_MEM_ReadO3Log(channel);
    }
    return static_cast<std::uint8_t>(result != 0);
}
