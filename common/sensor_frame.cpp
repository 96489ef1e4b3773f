/*
 * Lays out and takes apart frames of two lead bytes, a big-endian length L at offset 2, the
 * payload at offset 4 and a big-endian check after it. Build writes all parts in that order. Parse
 * only bounds the fields against the buffer and points a view into it. CheckIsValid and Reseal
 * then recompute LinkCrc16 over the viewed payload, either to compare it with the carried check or
 * to overwrite that check.
 */
#include "sensor_frame.h"

#include <cstring>

#include "app_crc.h"

namespace {

constexpr std::size_t kLengthAt = 2;
constexpr std::size_t kPayloadAt = 4;

void PutBigEndian16(std::uint16_t value, std::uint8_t* at);

}  // namespace

std::size_t SENSOR_FRAME_Build(std::uint8_t first, std::uint8_t second, const std::uint8_t* payload,
                               std::size_t payload_length, std::uint8_t* frame,
                               std::size_t frame_size) {
    if (payload == nullptr || frame == nullptr || payload_length == 0 ||
        payload_length > SENSOR_FRAME_MAX_PAYLOAD ||
        frame_size < payload_length + SENSOR_FRAME_OVERHEAD) {
        return 0;
    }
    frame[0] = first;
    frame[1] = second;
    // L counts the payload plus the two check bytes: a 5-byte payload gives L 7 and an 11-byte
    // frame, with the check at bytes 9 and 10.
    PutBigEndian16(static_cast<std::uint16_t>(payload_length + 2), frame + kLengthAt);
    std::memcpy(frame + kPayloadAt, payload, payload_length);
    PutBigEndian16(LinkCrc16(payload, payload_length), frame + kPayloadAt + payload_length);
    return payload_length + SENSOR_FRAME_OVERHEAD;
}

std::uint8_t SENSOR_FRAME_Parse(const std::uint8_t* frame, std::size_t frame_length,
                                SensorFrameView* view) {
    if (frame == nullptr || view == nullptr || frame_length < SENSOR_FRAME_OVERHEAD) {
        return 0;
    }
    const std::size_t length =
        static_cast<std::size_t>(frame[kLengthAt]) << 8 | frame[kLengthAt + 1];
    // An L of 2 or less leaves no payload, and subtracting 2 from 0 or 1 would wrap the unsigned
    // size.
    if (length <= 2) {
        return 0;
    }
    const std::size_t payload_length = length - 2;
    if (payload_length > SENSOR_FRAME_MAX_PAYLOAD ||
        payload_length + SENSOR_FRAME_OVERHEAD > frame_length) {
        return 0;
    }
    const std::uint8_t* check = frame + kPayloadAt + payload_length;
    *view = SensorFrameView{
        .first = frame[0],
        .second = frame[1],
        .payload = {frame + kPayloadAt, payload_length},
        .check = static_cast<std::uint16_t>(check[0] << 8 | check[1]),
    };
    return 1;
}

bool SENSOR_FRAME_CheckIsValid(const SensorFrameView& view) {
    return LinkCrc16(view.payload.data(), view.payload.size()) == view.check;
}

std::uint8_t SENSOR_FRAME_Reseal(std::uint8_t* frame, std::size_t frame_length) {
    SensorFrameView view{};
    if (SENSOR_FRAME_Parse(frame, frame_length, &view) == 0) {
        return 0;
    }
    // Parse has already shown that the check bytes lie within frame_length, so this write stays
    // inside the frame.
    PutBigEndian16(LinkCrc16(view.payload.data(), view.payload.size()),
                   frame + kPayloadAt + view.payload.size());
    return 1;
}

namespace {

void PutBigEndian16(std::uint16_t value, std::uint8_t* at) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

}  // namespace
