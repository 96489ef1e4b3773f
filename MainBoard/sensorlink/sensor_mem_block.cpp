// Data blocks of messages 203 and 204.
#include <algorithm>
#include <cstring>

#include "app_topology.h"
#include "sensor_field.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"

namespace {

// Each table row and each received block carries this code and length as its first two bytes.
constexpr std::uint8_t kInstallCode = 208;
constexpr std::uint8_t kInstallLength = 10;
constexpr std::uint8_t kPhCalCode = 194;
constexpr std::uint8_t kPhCalLength = 32;
// Source byte stored in installation[0]: 0 when all ten bytes of the board's block are 0xFF, 1
// otherwise.
constexpr std::uint8_t kSourceNone = 0;
constexpr std::uint8_t kSourceBoardBlock = 1;

}  // namespace

// Indexed by SENSOR_MEM_BLOCK_INSTALL and SENSOR_MEM_BLOCK_PH_CAL. Neither row has an encoder, so
// a request for either carries only its two header bytes.
const SensorMemDataBlockRow SensorMemDataBlockTable[SENSOR_MEM_DATA_BLOCKS] = {
    {.code = kInstallCode,
     .length = kInstallLength,
     .encoder = nullptr,
     .decoder = SENSOR_MEM_DecodeInstallBlock},
    {.code = kPhCalCode,
     .length = kPhCalLength,
     .encoder = nullptr,
     .decoder = SENSOR_MEM_DecodePackedPhCal},
};

std::uint8_t SENSOR_MEM_EncodeDataBlock(std::uint32_t index, std::uint8_t key, std::uint8_t* data,
                                        std::size_t data_size, std::uint16_t* offset) {
    // Only the two header bytes are checked here; an encoder must check its own room against
    // data_size.
    if (index >= SENSOR_MEM_DATA_BLOCKS || data == nullptr || offset == nullptr ||
        static_cast<std::size_t>(*offset) + 2 > data_size) {
        return 0;
    }
    const SensorMemDataBlockRow& row = SensorMemDataBlockTable[index];
    std::uint16_t at = *offset;
    // The header is written before the encoder runs. On failure *offset is not advanced, so the
    // caller's next block overwrites it.
    data[at++] = row.code;
    data[at++] = row.length;
    if (row.encoder != nullptr) {
        const std::uint16_t start = at;
        // at - start counts what the encoder wrote: for length 10 starting at 2, at must end at
        // 12; 11 or 13 fails.
        if (row.encoder(key, data, data_size, &at) == 0 || at - start != row.length) {
            return 0;
        }
    }
    *offset = at;
    return 1;
}

std::uint8_t SENSOR_MEM_DecodeDataBlock(std::uint32_t index, std::uint8_t key,
                                        const std::uint8_t* data, std::size_t data_size,
                                        std::uint16_t* offset) {
    if (index >= SENSOR_MEM_DATA_BLOCKS || data == nullptr || offset == nullptr ||
        static_cast<std::size_t>(*offset) + 2 > data_size) {
        return 0;
    }
    const SensorMemDataBlockRow& row = SensorMemDataBlockTable[index];
    std::uint16_t at = *offset;
    // For the install block the header must be exactly 208 then 10; any other code or length is
    // refused before the data is looked at.
    if (data[at] != row.code || data[at + 1] != row.length || row.decoder == nullptr) {
        return 0;
    }
    at = static_cast<std::uint16_t>(at + 2);
    const std::uint16_t start = at;
    // Bounds are checked before the decoder runs, so it always has length bytes from at. Offset 0,
    // data_size 11 and length 10 fail because 2 + 10 > 11.
    if (static_cast<std::size_t>(at) + row.length > data_size ||
        row.decoder(key, data, data_size, &at) == 0 || at - start != row.length) {
        return 0;
    }
    *offset = at;
    return 1;
}

std::uint8_t SENSOR_MEM_DecodeInstallBlock(std::uint8_t key, const std::uint8_t* data,
                                           std::size_t data_size, std::uint16_t* offset) {
    // The key picks the position. Without a record nothing is read and *offset stays put.
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(key);
    if (record == nullptr || data == nullptr || offset == nullptr ||
        static_cast<std::size_t>(*offset) + kInstallLength > data_size) {
        return 0;
    }
    std::uint16_t at = *offset;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t d = 0;
    std::uint8_t e[4] = {};
    // Judged on the raw bytes before decoding. An all-0xFF block still has its fields copied, only
    // its source becomes 0.
    const bool erased = std::all_of(data + at, data + at + kInstallLength,
                                    [](std::uint8_t byte) { return byte == 0xFF; });
    // A at +0, B at +1, C at +2, D at +4, E at +6: ten bytes, as kInstallLength, all covered by
    // the size check above.
    SENSOR_ReadField(SENSOR_FIELD_U8, &a, sizeof a, data, data_size, &at, 0);
    SENSOR_ReadField(SENSOR_FIELD_U8, &b, sizeof b, data, data_size, &at, 0);
    SENSOR_ReadField(SENSOR_FIELD_U16, &c, sizeof c, data, data_size, &at, 0);
    SENSOR_ReadField(SENSOR_FIELD_U16, &d, sizeof d, data, data_size, &at, 0);
    SENSOR_ReadField(SENSOR_FIELD_BYTES, e, sizeof e, data, data_size, &at, sizeof e);
    std::uint8_t* block = record->installation;
    // 12-byte layout: byte 3 is always 0, C and D go low byte first into 4-7, and E goes into
    // 8-11.
    block[0] = erased ? kSourceNone : kSourceBoardBlock;
    block[1] = a;
    block[2] = b;
    block[3] = 0;
    block[4] = static_cast<std::uint8_t>(c);
    block[5] = static_cast<std::uint8_t>(c >> 8);
    block[6] = static_cast<std::uint8_t>(d);
    block[7] = static_cast<std::uint8_t>(d >> 8);
    std::memcpy(block + 8, e, sizeof e);
    *offset = at;
    return 1;
}
