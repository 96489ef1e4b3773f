// Feeds arbitrary replies to the sensor link's family decoders as the link master would. The
// payload is copied into a buffer of exactly its size, so the address sanitizer catches any read
// past it. A libFuzzer build links this file with the sensor-link, application and runtime
// libraries and -fsanitize=fuzzer,address,undefined; the topology is set up on the first call.
#include "board_message_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app_board.h"
#include "app_data.h"
#include "app_topology.h"
#include "sensor_msg.h"

namespace {

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

void SetUpOnce() {
    static const bool done = [] {
        APP_DATA_Initialize();
        APP_BOARD_ClearRecords();
        return APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 0) == 1;
    }();
    Require(done);
}

}  // namespace

int BoardMessageFuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    SetUpOnce();
    const std::uint8_t kind = data[0] & 3;
    const std::uint8_t key = static_cast<std::uint8_t>(data[0] >> 2 & 7);
    const std::size_t count = std::min<std::size_t>(size - 1, APP_LINK_MESSAGE_MAX);
    auto payload = std::make_unique<std::uint8_t[]>(count);
    std::copy_n(data + 1, count, payload.get());

    const std::uint8_t result = SensorMessageFamilyTable.kinds[kind].decode(
        key, static_cast<std::uint16_t>(count), payload.get());
    Require(result <= LINK_DECODE_NOT_READY);
    if (result != LINK_DECODE_FAILED) {
        // Only a well-formed reply of the family is taken: header status 0, an id of the family
        // and a length the table allows.
        Require(count >= SENSOR_MSG_HEADER_SIZE && payload[3] == 0);
        const auto id = static_cast<std::uint16_t>(payload[1] << 8 | payload[2]);
        const LinkMessageLength* lengths = SENSOR_MSG_FindLength(id);
        Require(lengths != nullptr);
        const std::size_t data_size = count - SENSOR_MSG_HEADER_SIZE;
        if (kind == LINK_KIND_ANALOG || kind == LINK_KIND_BOARD) {
            Require(data_size == lengths->reply_length);
        } else {
            Require(data_size <= lengths->reply_length);
        }
        if (kind != LINK_KIND_BOARD) {
            // A sensor position without a channel never gets a reply taken.
            Require(APP_CHANNEL_GetPositionChannel(key) < APP_CHANNEL_CHANNEL_MAX);
        }
    }
    return result;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BoardMessageFuzzOne(data, size);
    return 0;
}
