// Feeds arbitrary bytes to the reply router as the link's message-300 decoder would. The reply is
// copied into a buffer of exactly its size, so the address sanitizer catches any read or write
// past it. A libFuzzer build links this file with the sensor-link, application and runtime
// libraries and -fsanitize=fuzzer,address,undefined.
#include "sensor_reply_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app_topology.h"
#include "sensor_cmd.h"
#include "sensor_id.h"

namespace {

constexpr std::size_t kHeader = 3;
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kSlot = 0;
constexpr std::size_t kStatusFromEnd = 3;  // status byte, then two check bytes

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

bool KeepsStatus0x40(std::uint8_t kind, std::uint16_t step) {
    constexpr std::uint16_t kSteps[] = {0, 1, 10, 11, 20, 21, 73, 89};
    return kind == SENSOR_FRAME_KIND_JOB &&
           std::find(std::begin(kSteps), std::end(kSteps), step) != std::end(kSteps);
}

}  // namespace

int SensorReplyFuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) {
        return 0;
    }
    const std::uint8_t kind = kSensorReplyFuzzKinds[data[0] % std::size(kSensorReplyFuzzKinds)];
    const std::uint8_t type = kSensorReplyFuzzTypes[data[1] % std::size(kSensorReplyFuzzTypes)];
    const std::uint16_t step = data[2];
    const std::size_t count = size - kHeader;
    auto reply = std::make_unique<std::uint8_t[]>(count);
    std::copy(data + kHeader, data + size, reply.get());

    SensorRecord* record = APP_CHANNEL_GetPositionRecord(kSlot);
    *record = SensorRecord{};
    record->sensor_type = type;
    const SensorRecord before = *record;

    const std::uint8_t result = SENSOR_ID_RouteReply(
        kChannel, kSlot, SENSOR_CMD_RequestWord(kind, 0xFE, step), count, reply.get());
    const bool rewritten = !std::equal(reply.get(), reply.get() + count, data + kHeader);
    if (result == 0) {
        // A rejected reply may have been re-framed (the check passed, a later stage refused), but
        // changes no SensorRecord.
        Require(std::memcmp(record, &before, sizeof before) == 0);
    }
    if (rewritten) {
        // Only the status byte (now 0) and the check bytes change, and the check then holds.
        SensorFrameView view{};
        Require(SENSOR_FRAME_Parse(reply.get(), count, &view) == 1);
        const std::size_t end = 4 + view.payload.size() + 2;
        Require(end <= count && view.payload.back() == 0 && SENSOR_FRAME_CheckIsValid(view));
        Require(std::equal(reply.get(), reply.get() + end - kStatusFromEnd, data + kHeader));
        Require(std::equal(reply.get() + end, reply.get() + count, data + kHeader + end));
    }
    if (result == 1) {
        SensorFrameView view{};
        Require(SENSOR_FRAME_Parse(reply.get(), count, &view) == 1);
        const std::uint8_t status = view.payload.back();
        Require(status == 0 || (status == 0x40 && KeepsStatus0x40(kind, step)));
    }
    return result;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SensorReplyFuzzOne(data, size);
    return 0;
}
