// Fuzz entry of the board-link master: a scripted board whose answers, and the requests, time and
// faults around them, come from the input. Shared by the libFuzzer build and the GoogleTest run
// over seeded inputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Runs one conversation and checks the master's promises, aborting on a broken one: no item
// completes twice, no completion arrives while no item is in flight, every outcome is 0..3.
// Returns 1.
int LinkMasterFuzzOne(const std::uint8_t* data, std::size_t size);

// Completions seen since the process started, by outcome; the seeded run checks that each was
// reached.
std::array<std::size_t, 4> LinkMasterFuzzOutcomes();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
