/*
 * Moves calibration log entries between SensorMemLogEntry and the sensor-information items of the
 * data dictionary. StoreEntry walks every field of one entry through its LogItems map and then
 * sets the entry's valid flag. LoadEntryField reads a single field back through the same map, so
 * the readers and writers share one layout. Float fields are multiplied by a per-field scale on
 * store and divided on load, and values at or above SENSOR_VALUE_INVALID_FROM pass unscaled.
 * PhLogReads and PhLogWrites choose which pH log fields exist for each sensor type.
 */
#include "sensor_mem_log_items.h"

#include <cstring>

#include "app_data_items.h"
#include "sensor_type.h"

namespace sensor_mem_log {

namespace {

// A string information item: table << 8 | string.
DataItemId StringId(std::uint16_t item) {
    // The high byte of item picks the string table and the low byte the string; for example 0x401
    // gives table 4, string 1.
    return APP_DATA_StringId(DD_BLOCK_SENSORINFO, static_cast<std::uint8_t>(item >> 8),
                             static_cast<std::uint8_t>(item));
}

}  // namespace

// Fields with no case are read by every type; PH_PNA reads field 24 in place of 18.
bool PhLogReads(std::uint8_t sensor_type, std::uint8_t k) {
    switch (k) {
        case 18:
            return sensor_type != SENSOR_TYPE_PH_PNA;
        case 24:
            return sensor_type == SENSOR_TYPE_PH_PNA;
        case 25:
        case 26:
            return sensor_type == SENSOR_TYPE_CO2;
        case 27:
            return sensor_type == SENSOR_TYPE_PH_ORP;
        default:
            return true;
    }
}

bool PhLogWrites(std::uint8_t sensor_type, std::uint8_t k) {
    // Field 16 is encoded only for PH_ORP; every other field follows the read rule.
    if (k == 16)
        return sensor_type == SENSOR_TYPE_PH_ORP;
    return PhLogReads(sensor_type, k);
}

void StoreEntry(std::uint8_t channel, const SensorMemLogEntry& entry, std::uint8_t e,
                const LogItems* items, std::size_t fields, const float* scale) {
    using namespace dd;
    for (std::size_t k = 0; k < fields; ++k) {
        const LogItems& map = items[k];
        const std::uint16_t index = map.items[e];
        switch (map.type) {
            case DD_TYPE_FLOAT: {
                float value = entry.value[k];
                // Only valid values are scaled, so invalid markers keep their exact value and
                // still test as invalid after a load.
                if (scale != nullptr && value < SENSOR_VALUE_INVALID_FROM)
                    value *= scale[k];
                SetInfoF(index, channel, value);
                break;
            }
            case DD_TYPE_BYTE:
                SetInfoB(index, channel, static_cast<std::uint8_t>(entry.integer[k]));
                break;
            case DD_TYPE_U16:
                // U16 field 0 is the entry's date and field 1 its time; any other U16 field takes
                // integer[k] cut to 16 bits.
                SetInfoH(index, channel,
                         static_cast<std::uint16_t>(k == 0   ? entry.date
                                                    : k == 1 ? entry.time
                                                             : entry.integer[k]));
                break;
            case DD_TYPE_U32:
                SetInfoU32(index, channel, entry.integer[k]);
                break;
            case DD_TYPE_STRING:
                APP_DATA_SetString(StringId(index), channel, entry.text);
                break;
            default:
                break;
        }
    }
    // Written after all fields; the flag depends only on date and time, not on the other fields'
    // values.
    SetInfoB(kValidFlagItems[e], channel, SENSOR_MEM_IsValidLogEntry(entry.date, entry.time));
}

void LoadEntryField(std::uint8_t channel, const LogItems& map, std::uint8_t e, std::uint8_t k,
                    SensorMemLogEntry* slot, float scale) {
    using namespace dd;
    const std::uint16_t index = map.items[e];
    switch (map.type) {
        case DD_TYPE_FLOAT: {
            float value = InfoF(index, channel);
            // A scale of 1 skips the division; a stored 2500 with scale 1000 loads as 2.5.
            if (scale != 1.0f && value < SENSOR_VALUE_INVALID_FROM)
                value /= scale;
            slot->value[k] = value;
            break;
        }
        case DD_TYPE_BYTE:
            slot->integer[k] = InfoB(index, channel);
            break;
        case DD_TYPE_U16: {
            const std::uint16_t word = InfoH(index, channel);
            if (k == 0)
                slot->date = word;
            else if (k == 1)
                slot->time = word;
            else
                slot->integer[k] = word;
            break;
        }
        case DD_TYPE_U32:
            slot->integer[k] = InfoU32(index, channel);
            break;
        case DD_TYPE_STRING: {
            // The buffer is zeroed so that a short string leaves zeros behind it; index 8 is then
            // forced to a terminator, keeping at most 8 characters.
            char text[9] = {};
            APP_DATA_GetString(StringId(index), channel, text, sizeof text);
            std::memcpy(slot->text, text, sizeof slot->text);
            slot->text[8] = '\0';
            break;
        }
        default:
            break;
    }
}

}  // namespace sensor_mem_log
