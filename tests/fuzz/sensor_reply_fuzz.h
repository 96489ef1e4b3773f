// Fuzz entry of the command-sensor reply pipeline, shared by a libFuzzer build and the
// GoogleTest run over seeded inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// Input layout: byte 0 picks the frame kind (1, 3, 4 or 2), byte 1 the sensor type of the slot
// (0, 5, 6, 12, 17, 21, 0xE0, 0xF1), byte 2 the request step, then the received reply. Routes the
// reply and checks the pipeline's promises; aborts on a broken one. Result: 1 accepted, 0
// rejected.
int SensorReplyFuzzOne(const std::uint8_t* data, std::size_t size);

// Frame kinds and sensor types that the selector bytes pick.
inline constexpr std::uint8_t kSensorReplyFuzzKinds[] = {1, 3, 4, 2};
inline constexpr std::uint8_t kSensorReplyFuzzTypes[] = {0, 5, 6, 12, 17, 21, 0xE0, 0xF1};
