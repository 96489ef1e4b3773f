/*
 * Decodes a sensor's "G124" identity reply and its "G500" version reply, and routes every command
 * reply to its handler. SENSOR_ID_RouteReply splits the request word into kind, argument and step,
 * checks the reply, then sends start-up step 0 to SENSOR_ID_StoreIdentity and step 1 to
 * SENSOR_ID_CheckVersion. StoreIdentity parses into a zeroed SensorMemIdentity through
 * SENSOR_CMD_ParseIdentity, which picks a layout by byte 51, and copies the result into the slot's
 * SensorRecord. CheckVersion rebuilds an identity from that record, so it relies on step 0 having
 * stored it first, and may then lower the stored sensor type.
 */
#include "sensor_id.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include "app_data.h"
#include "app_topology.h"
#include "sensor_field.h"
#include "sensor_param.h"

namespace {

// ChannelAndSlotAreValid accepts only channels 0 and 1.
constexpr std::uint8_t kChannels = 2;
constexpr std::size_t kTypeByte = 51;
constexpr std::size_t kVariantByte = 52;
// Bit 7 of the variant byte marks a TDL sensor carrying two gases.
constexpr std::uint8_t kTwoGases = 0x80;
// Each CO2 number below this gets it added, so every stored number has at least ten decimal
// digits.
constexpr std::uint32_t kCo2NumberBase = 1000000000;
// Both minimums are compared with "<", so a sensor reporting exactly the minimum keeps its type.
constexpr float kCondMinimumVersion = 2.1f;
constexpr float kO2MinimumVersion = 2.14f;

// Row 0 is requested by SENSOR_ID_RequestG124 and row 1 by SENSOR_ID_RequestG500, which select
// rows by index.
constexpr SensorCommandEntry kTable[SENSOR_ID_TABLE_ROWS] = {
    {0, "G124", 0, SENSOR_ID_G124_DATA, nullptr, nullptr},
    {1, "G500", 0, SENSOR_ID_G500_DATA, nullptr, nullptr},
};

// First gas text and flag a by the gas code (byte 52 with bit 7 clear); no text: the code is
// not known.
struct GasRow {
    std::uint8_t code;
    const char* text;
    std::uint8_t flag_a;
};
// Codes 6, 0 and any above 15 are absent and mark the identity invalid; codes 4 and 5 give the
// same text and differ only in flag_a.
constexpr GasRow kGases[] = {
    {1, "O2", 1},   {2, "CO", 0},   {3, "H2O", 0},  {4, "CO2", 0},  {5, "CO2", 1},
    {7, "CO", 1},   {8, "H2S", 0},  {9, "H2S", 1},  {10, "HCL", 0}, {11, "HCL", 1},
    {12, "CH4", 0}, {13, "CH4", 1}, {14, "NH3", 0}, {15, "NH3", 1},
};

// Models whose variant is fixed whatever byte 52 says.
struct ModelVariant {
    const char* model;
    std::uint8_t variant;
};
// Matched by exact strcmp against the model text after its trailing blanks were cut.
constexpr ModelVariant kModelVariants[] = {{"Vexon8587i", 5}, {"Vexon8037i", 2}};

template <std::size_t N>
void ReadText(const std::uint8_t* data, std::size_t data_size, std::size_t at, std::size_t length,
              char (&text)[N]);
template <std::size_t N, std::size_t M>
void CopyText(char (&to)[N], const char (&from)[M]);
void ReadCommonTexts(const std::uint8_t* data, std::size_t data_size, std::size_t serial_length,
                     SensorMemIdentity* identity);
std::uint8_t ParseTdlGas(const std::uint8_t* data, SensorMemIdentity* identity);
float ReadVersionText(const char* text, std::size_t size);
bool ChannelAndSlotAreValid(std::uint8_t channel, std::uint8_t slot);

}  // namespace

std::span<const SensorCommandEntry> SENSOR_ID_GetTable() {
    return kTable;
}

std::uint16_t SENSOR_ID_RequestG124(std::uint8_t channel, std::uint8_t* payload,
                                    std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, 0, channel, payload, payload_size);
}

std::uint16_t SENSOR_ID_RequestG500(std::uint8_t channel, std::uint8_t* payload,
                                    std::size_t payload_size) {
    return SENSOR_CMD_RequestRow(kTable, 1, channel, payload, payload_size);
}

std::uint8_t SENSOR_CMD_ParseIdentity(std::uint8_t channel, const std::uint8_t* data,
                                      std::size_t data_size, SensorMemIdentity* identity) {
    // Every layout indexes up to byte 78 of the data, so shorter data is refused before any field
    // is touched.
    if (data == nullptr || identity == nullptr || data_size < SENSOR_ID_G124_DATA) {
        return 0;
    }
    // Only the TDL layout may later overwrite type, with SENSOR_ID_TYPE_INVALID; type_copy keeps
    // the received byte for sub_kind and the electrode count.
    identity->type = data[kTypeByte];
    identity->type_copy = data[kTypeByte];
    identity->variant = data[kVariantByte];
    switch (identity->type) {
        case 3:
        case 19:
            return SENSOR_ID_ParseLayoutO2(channel, data, data_size, identity);
        case 6:
            return SENSOR_ID_ParseLayoutCond(channel, data, data_size, identity);
        case 11:
            return SENSOR_ID_ParseLayoutCo2(channel, data, data_size, identity);
        case 12:
            return SENSOR_ID_ParseLayoutTdl(channel, data, data_size, identity);
        // An unknown type fills only type, type_copy and variant, and still reports success;
        // SENSOR_ID_MapReportedType then gives SENSOR_TYPE_UNSUPPORTED.
        default:
            return 1;
    }
}

std::uint8_t SENSOR_ID_ParseLayoutO2(std::uint8_t, const std::uint8_t* data, std::size_t data_size,
                                     SensorMemIdentity* identity) {
    if (data == nullptr || identity == nullptr || data_size < SENSOR_ID_G124_DATA) {
        return 0;
    }
    // A serial length of 7 reads bytes 13 to 19.
    ReadCommonTexts(data, data_size, 7, identity);
    return 1;
}

std::uint8_t SENSOR_ID_ParseLayoutCond(std::uint8_t channel, const std::uint8_t* data,
                                       std::size_t data_size, SensorMemIdentity* identity) {
    if (data == nullptr || identity == nullptr || data_size < SENSOR_ID_G124_DATA) {
        return 0;
    }
    // A serial length of 14 reads bytes 13 to 26, ending just before the version text at 27.
    ReadCommonTexts(data, data_size, 14, identity);
    // Each iteration binds its own copy of at, so SENSOR_ReadFieldToParam may move the offset it
    // is given without touching the list.
    for (auto [at, item] : {std::pair<std::uint16_t, DataItemId>{53, SENSOR_ID_ITEM_COND_53},
                            {78, SENSOR_ID_ITEM_COND_78}}) {
        std::uint8_t value = 0;
        SENSOR_ReadFieldToParam(channel, item, SENSOR_FIELD_U8, &value, 1, data, data_size, &at, 0);
    }
    return 1;
}

std::uint8_t SENSOR_ID_ParseLayoutCo2(std::uint8_t, const std::uint8_t* data, std::size_t data_size,
                                      SensorMemIdentity* identity) {
    if (data == nullptr || identity == nullptr || data_size < SENSOR_ID_G124_DATA) {
        return 0;
    }
    // The CO2 layout has its own offsets: the order number sits at 35, and bytes 43 to 50 hold the
    // two numbers instead.
    ReadText(data, data_size, 0, 13, identity->model);
    ReadText(data, data_size, 13, 7, identity->serial);
    ReadText(data, data_size, 35, 8, identity->order);
    ReadText(data, data_size, 53, 4, identity->version2);
    // Two numbers, each stored as its 4 bytes, most significant first.
    std::uint8_t numbers[2][4];
    for (std::size_t i = 0; i < 2; ++i) {
        // Offsets 43 and 47.
        std::uint16_t at = static_cast<std::uint16_t>(43 + 4 * i);
        std::uint32_t number = 0;
        SENSOR_ReadField(SENSOR_FIELD_U32, &number, sizeof number, data, data_size, &at, 0);
        // Example: a stored 5 becomes 1000000005, which is 0x3B9ACA05, and is written back as the
        // bytes 3B 9A CA 05.
        if (number < kCo2NumberBase) {
            number += kCo2NumberBase;
        }
        std::uint16_t out = 0;
        SENSOR_WriteField(SENSOR_FIELD_U32, &number, sizeof number, numbers[i], 4, &out, 0);
    }
    // The four raw bytes of each rewritten number become the text, with trailing blanks and zeros
    // cut by ReadText.
    ReadText(numbers[0], 4, 0, 4, identity->version1);
    ReadText(numbers[1], 4, 0, 4, identity->extra);
    return 1;
}

std::uint8_t SENSOR_ID_ParseLayoutTdl(std::uint8_t, const std::uint8_t* data, std::size_t data_size,
                                      SensorMemIdentity* identity) {
    if (data == nullptr || identity == nullptr || data_size < SENSOR_ID_G124_DATA) {
        return 0;
    }
    ReadCommonTexts(data, data_size, 7, identity);
    // The TDL result always reports success; an unknown gas code shows up only as type set to
    // SENSOR_ID_TYPE_INVALID.
    return ParseTdlGas(data, identity);
}

std::uint8_t SENSOR_ID_ParseG500(std::uint8_t, const std::uint8_t* data, std::size_t data_size,
                                 SensorMemIdentity* identity) {
    if (data == nullptr || identity == nullptr || data_size < SENSOR_ID_G500_DATA) {
        return 0;
    }
    // Only the first 4 bytes are copied; any further reply data is ignored.
    std::memcpy(identity->version_value, data, SENSOR_ID_G500_DATA);
    return 1;
}

std::uint8_t SENSOR_ID_MapReportedType(std::uint8_t reported) {
    switch (reported) {
        case 3:
        case 19:
            return SENSOR_TYPE_O2_OPT;
        case 6:
            return SENSOR_TYPE_COND_DIG_2E;
        case 11:
            return SENSOR_TYPE_CO2_HI;
        case 12:
            return SENSOR_TYPE_TDL;
        default:
            return SENSOR_TYPE_UNSUPPORTED;
    }
}

// Nothing is written to the record unless both the validity check and the reply handling succeed.
std::uint8_t SENSOR_ID_StoreIdentity(std::uint8_t channel, std::uint8_t slot,
                                     const std::uint8_t* frame, std::size_t frame_length) {
    if (!ChannelAndSlotAreValid(channel, slot)) {
        return SENSOR_STATUS_FAILED;
    }
    // Value-initialised, so every field that the chosen layout does not fill is zero; for example,
    // gas texts stay empty for non-TDL sensors.
    SensorMemIdentity identity{};
    const std::uint8_t result = SENSOR_CMD_HandleIdentReply(
        channel, &identity, SENSOR_CMD_ParseIdentity, frame, frame_length);
    if (result != SENSOR_STATUS_OK) {
        return result;
    }
    SensorRecord& record = *APP_CHANNEL_GetPositionRecord(slot);
    // A TDL reply with an unknown gas code carries type 0xFF here and maps to
    // SENSOR_TYPE_UNSUPPORTED, while sub_kind still gets 12.
    record.sensor_type = SENSOR_ID_MapReportedType(identity.type);
    CopyText(record.model, identity.model);
    APP_CHANNEL_SetSensorSerial(slot, identity.serial);
    CopyText(record.text1, identity.order);
    CopyText(record.version1, identity.version1);
    CopyText(record.version2, identity.version2);
    record.sub_kind = identity.type_copy;

    std::uint8_t variant = identity.variant;
    // The two model names differ, so at most one row can replace the variant taken from byte 52.
    for (const ModelVariant& row : kModelVariants) {
        if (std::strcmp(identity.model, row.model) == 0) {
            variant = row.variant;
        }
    }
    // Variant and option bytes: variant, version value (zero until "G500"), extra text, first
    // gas text; installation block: second gas text, flag a, flag b, two-gas marker, option.
    std::memset(record.variant, 0, sizeof record.variant);
    // Bytes 1 to 4, the version value, stay zero from the memset until SENSOR_ID_CheckVersion
    // fills them.
    record.variant[0] = variant;
    // Copies 11 characters into bytes 5 to 15 and 4 characters into bytes 17 to 20; byte 16 stays
    // zero between them.
    std::memcpy(record.variant + 5, identity.extra, sizeof identity.extra - 1);
    std::memcpy(record.variant + 17, identity.gas1, sizeof identity.gas1 - 1);
    // The second gas text fills bytes 0 to 3, and byte 4 stays zero.
    std::memset(record.installation, 0, 9);
    std::memcpy(record.installation, identity.gas2, sizeof identity.gas2 - 1);
    record.installation[5] = identity.flag_a;
    record.installation[6] = identity.flag_b;
    record.installation[7] = identity.two_gas;
    record.installation[8] = identity.gas_option;

    // The electrode count is written only for reported types 6 and 5; for any other type the item
    // keeps its earlier value.
    const std::uint8_t electrodes = identity.type_copy == 6 ? 1 : identity.type_copy == 5 ? 2 : 0;
    if (electrodes != 0) {
        APP_DATA_Set(SENSOR_ID_ITEM_ELECTRODES, channel, &electrodes, sizeof electrodes);
    }
    return SENSOR_STATUS_OK;
}

std::uint8_t SENSOR_ID_CheckVersion(std::uint8_t channel, std::uint8_t slot,
                                    const std::uint8_t* frame, std::size_t frame_length) {
    if (!ChannelAndSlotAreValid(channel, slot)) {
        return SENSOR_STATUS_FAILED;
    }
    SensorRecord& record = *APP_CHANNEL_GetPositionRecord(slot);
    SensorMemIdentity identity{};
    // Rebuilt from the stored record, so the reply handling sees the type, variant, version value
    // and first version text saved at step 0.
    identity.sensor_type = record.sensor_type;
    identity.type = record.sub_kind;
    identity.type_copy = record.sub_kind;
    identity.variant = record.variant[0];
    std::memcpy(identity.version_value, record.variant + 1, sizeof identity.version_value);
    CopyText(identity.version1, record.version1);
    const std::uint8_t result =
        SENSOR_CMD_HandleIdentReply(channel, &identity, SENSOR_ID_ParseG500, frame, frame_length);
    if (result != SENSOR_STATUS_OK) {
        return result;
    }
    std::uint8_t sensor_type = identity.sensor_type;
    // Example: a conductivity sensor whose 4 version bytes read as the float 2.0 drops to
    // SENSOR_TYPE_UNSUPPORTED.
    if (sensor_type == SENSOR_TYPE_COND_DIG_2E || sensor_type == SENSOR_TYPE_COND_DIG_4E) {
        float version = 0;
        std::uint16_t at = 0;
        SENSOR_ReadField(SENSOR_FIELD_F32, &version, sizeof version, identity.version_value,
                         sizeof identity.version_value, &at, 0);
        if (version < kCondMinimumVersion) {
            sensor_type = SENSOR_TYPE_UNSUPPORTED;
        }
    } else if (sensor_type == SENSOR_TYPE_O2_OPT &&
               ReadVersionText(identity.version1, sizeof identity.version1) < kO2MinimumVersion) {
        // Example: a version text "2.13" reads as 2.13, which is below 2.14, so the type becomes
        // SENSOR_TYPE_O2_OPT_OLD; an empty text reads as 0 and is lowered as well.
        sensor_type = SENSOR_TYPE_O2_OPT_OLD;
    }
    record.sensor_type = sensor_type;
    // The version bytes are kept in variant bytes 1 to 4, where the next CheckVersion reloads
    // them.
    std::memcpy(record.variant + 1, identity.version_value, sizeof identity.version_value);
    return SENSOR_STATUS_OK;
}

std::uint8_t SENSOR_ID_RouteReply(std::uint8_t channel, std::uint8_t slot,
                                  std::uint32_t request_word, std::size_t reply_length,
                                  std::uint8_t* reply) {
    if (!ChannelAndSlotAreValid(channel, slot)) {
        return 0;
    }
    // Example: 0x01000001 gives kind 1, argument 0 and step 1, which on a start-up frame runs
    // SENSOR_ID_CheckVersion.
    const auto frame_kind = static_cast<std::uint8_t>(request_word >> 24);
    const auto argument = static_cast<std::uint8_t>(request_word >> 16);
    const auto step = static_cast<std::uint16_t>(request_word);
    // Read before the step runs, so a step-0 reply records the old type in the context even though
    // StoreIdentity replaces it.
    const std::uint8_t sensor_type = APP_CHANNEL_GetPositionRecord(slot)->sensor_type;
    // A reply that fails the check returns before the context is set or any handler runs.
    if (SENSOR_CMD_CheckReply(frame_kind, sensor_type, step, reply_length, reply) != 0) {
        return 0;
    }
    SENSOR_CMD_SetContext(channel, {sensor_type, argument, step});
    switch (frame_kind) {
        case SENSOR_FRAME_KIND_STARTUP: {
            std::uint8_t result = 0;
            if (step == 0) {
                result = SENSOR_ID_StoreIdentity(channel, slot, reply, reply_length);
            } else if (step == 1) {
                result = SENSOR_ID_CheckVersion(channel, slot, reply, reply_length);
            } else {
                result = SENSOR_CMD_HandleDataReply(channel, sensor_type, reply, reply_length);
            }
            return result == SENSOR_STATUS_OK ? 1 : 0;
        }
        case SENSOR_FRAME_KIND_PERIODIC:
            return SENSOR_CMD_HandleDataReply(channel, sensor_type, reply, reply_length) ==
                           SENSOR_STATUS_OK
                       ? 1
                       : 0;
        case SENSOR_FRAME_KIND_JOB: {
            const std::uint8_t status =
                SENSOR_CMD_HandleDataReply(channel, sensor_type, reply, reply_length);
            return status == SENSOR_STATUS_OK || status == SENSOR_STATUS_ACCEPTED ? 1 : 0;
        }
        // Any other kind is accepted without handling.
        default:
            return 1;
    }
}

namespace {

// Reads length bytes at data[at] into text (zeroed first); trailing blanks become zeros.
template <std::size_t N>
void ReadText(const std::uint8_t* data, std::size_t data_size, std::size_t at, std::size_t length,
              char (&text)[N]) {
    // At least one byte is needed for the terminator.
    static_assert(N > 1);
    std::memset(text, 0, N);
    std::uint16_t offset = static_cast<std::uint16_t>(at);
    // The count is capped at N - 1, so the last byte always stays the zero terminator.
    SENSOR_ReadField(SENSOR_FIELD_BYTES, text, N - 1, data, data_size, &offset,
                     static_cast<std::uint8_t>(std::min(length, N - 1)));
    // Starts at N - 2 and stops at the first character that is neither blank nor zero, so inner
    // blanks stay; for example, "AB  " becomes "AB".
    for (std::size_t i = N - 1; i-- > 0 && (text[i] == ' ' || text[i] == '\0');) {
        text[i] = '\0';
    }
}

// Copies a text into a field cleared first, cut to the field's room, so it is always terminated.
template <std::size_t N, std::size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
    std::memset(to, 0, N);
    std::size_t length = 0;
    // Stops at the source's end, its terminator, or one short of the target's size, whichever
    // comes first.
    while (length < M && length < N - 1 && from[length] != '\0') {
        ++length;
    }
    std::memcpy(to, from, length);
}

// Model, serial number, version texts and order number of the O2, conductivity and TDL layouts.
void ReadCommonTexts(const std::uint8_t* data, std::size_t data_size, std::size_t serial_length,
                     SensorMemIdentity* identity) {
    // Model at bytes 0 to 12, serial from 13, first version 27 to 30, second 31 to 34, order 43 to
    // 50.
    ReadText(data, data_size, 0, 13, identity->model);
    ReadText(data, data_size, 13, serial_length, identity->serial);
    ReadText(data, data_size, 27, 4, identity->version1);
    ReadText(data, data_size, 31, 4, identity->version2);
    ReadText(data, data_size, 43, 8, identity->order);
}

std::uint8_t ParseTdlGas(const std::uint8_t* data, SensorMemIdentity* identity) {
    const std::uint8_t code = data[kVariantByte];
    // Byte 72 is stored whether or not the sensor carries two gases.
    identity->gas_option = data[72];
    if ((code & kTwoGases) != 0) {
        identity->two_gas = 1;
        ReadText(data, SENSOR_ID_G124_DATA, 64, 4, identity->gas1);
        ReadText(data, SENSOR_ID_G124_DATA, 68, 4, identity->gas2);
        // 0x85 sets only flag_b, 0x81 to 0x87 otherwise set both flags, and 0x80 or anything from
        // 0x88 up is invalid; the gas texts are read in every case.
        if (code == 0x85) {
            identity->flag_b = 1;
        } else if (code >= 0x81 && code <= 0x87) {
            identity->flag_a = 1;
            identity->flag_b = 1;
        } else {
            identity->type = SENSOR_ID_TYPE_INVALID;
        }
        return 1;
    }
    for (const GasRow& row : kGases) {
        if (row.code == code) {
            // Copies at most 4 characters; gas1's last byte is never written here and stays zero
            // from the caller's initialisation.
            std::strncpy(identity->gas1, row.text, sizeof identity->gas1 - 1);
            identity->flag_a = row.flag_a;
            return 1;
        }
    }
    identity->type = SENSOR_ID_TYPE_INVALID;
    return 1;
}

// A decimal number text, read in single precision without the locale; 0 when it holds none.
float ReadVersionText(const char* text, std::size_t size) {
    std::size_t begin = 0;
    // Leading blanks are skipped and reading stops at the terminator or at size, so "  2.14" reads
    // as 2.14.
    while (begin < size && text[begin] == ' ') {
        ++begin;
    }
    std::size_t end = begin;
    while (end < size && text[end] != '\0') {
        ++end;
    }
    float value = 0;
    const std::from_chars_result result = std::from_chars(text + begin, text + end, value);
    // Any text without a leading number, including an empty one, gives 0.
    return result.ec == std::errc{} ? value : 0.0f;
}

bool ChannelAndSlotAreValid(std::uint8_t channel, std::uint8_t slot) {
    // A slot is valid only when APP_CHANNEL_GetPositionRecord returns a record for it.
    return channel < kChannels && APP_CHANNEL_GetPositionRecord(slot) != nullptr;
}

}  // namespace
