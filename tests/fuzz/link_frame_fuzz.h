// Fuzz entry of the board-link frame decoder, shared by the libFuzzer build and the GoogleTest
// run over seeded inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// Input layout: byte 0 options (bit 0: check as the slave, bit 1: expect the frame's own
// addresses), byte 1 the stored sequence, byte 2 the link flags, bytes 3-4 expected destination
// and source, then the received bytes. Checks the codec's promises and aborts on a broken one.
// Result: 1 when the check accepted the frame, else 0.
int LinkFrameFuzzOne(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
