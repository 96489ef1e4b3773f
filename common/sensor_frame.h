// Command frames of the command sensors, as the main board sends requests and the sensors (and
// the sensor board's recorded replies) answer:
//   first | second | L (2, big-endian) | payload (L - 2) | check (2, big-endian)
// A request starts 0x03 0x01, a reply 0x01 0x03. The payload is the 4-character command code and
// its data (a reply adds one status byte last); the check is LinkCrc16 over the payload only. A
// frame is payload + 6 bytes. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint8_t SENSOR_FRAME_REQUEST_FIRST = 0x03;
inline constexpr std::uint8_t SENSOR_FRAME_REQUEST_SECOND = 0x01;
inline constexpr std::uint8_t SENSOR_FRAME_REPLY_FIRST = 0x01;
inline constexpr std::uint8_t SENSOR_FRAME_REPLY_SECOND = 0x03;
inline constexpr std::size_t SENSOR_FRAME_OVERHEAD = 6;
inline constexpr std::size_t SENSOR_FRAME_CODE_SIZE = 4;
// Payloads of 650 bytes or more are refused; every payload buffer holds at least 649 bytes.
inline constexpr std::size_t SENSOR_FRAME_MAX_PAYLOAD = 649;

// A frame taken apart; payload refers to the caller's frame bytes.
struct SensorFrameView {
    std::uint8_t first;
    std::uint8_t second;
    std::span<const std::uint8_t> payload;
    std::uint16_t check;  // as carried, not verified
};

// Writes a frame of payload (payload_length bytes) led by first and second into frame
// (frame_size bytes, the caller's; payload and frame may not overlap). Result: the frame length
// (payload_length + 6), or 0 with nothing written for a missing pointer, an empty payload or one
// above 649 bytes, or a frame_size below the frame length.
std::size_t SENSOR_FRAME_Build(std::uint8_t first, std::uint8_t second, const std::uint8_t* payload,
                               std::size_t payload_length, std::uint8_t* frame,
                               std::size_t frame_size);

// Takes apart the frame_length bytes received in frame: the length field L must be above 2, the
// payload (L - 2 bytes) at most 649 bytes, and the whole frame (L + 4 bytes) within
// frame_length (trailing bytes are ignored). The leading bytes and the check are not judged.
// Never reads at or past frame[frame_length]. Result 1 with *view filled, or 0 with *view
// untouched.
std::uint8_t SENSOR_FRAME_Parse(const std::uint8_t* frame, std::size_t frame_length,
                                SensorFrameView* view);

// True when the check carried by view matches LinkCrc16 over its payload.
bool SENSOR_FRAME_CheckIsValid(const SensorFrameView& view);

// Rewrites the check bytes of a frame held in frame (frame_length bytes) from its payload, after
// a change of the payload. Result 1, or 0 (nothing written) when the frame does not parse.
std::uint8_t SENSOR_FRAME_Reseal(std::uint8_t* frame, std::size_t frame_length);
