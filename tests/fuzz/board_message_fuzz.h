// Fuzz entry of the board-message decoders (the link master's kind decoders of the sensor link),
// shared by a libFuzzer build and the GoogleTest run over seeded inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// Input layout: byte 0 picks the family (bits 0-1: LinkKind 0-3) and the position or endpoint key
// (bits 2-4, 0-7: keys 3 and above have no position in board type 1); then the reply payload as
// the board sent it (header first). Decodes it and checks the decoders' promises; aborts on a
// broken one. Result: the decoder's result (0, 1 or 2).
int BoardMessageFuzzOne(const std::uint8_t* data, std::size_t size);
