// A channel's sensor mode as its set-up holds it, for the modules that only ask (the set-up
// operations that change it are in app_channel_setup.h).
//
// Threads: application task; no lock.
#pragma once

#include <cstdint>

// 1 when channel's sensor mode is digital (1); 0 otherwise and for a channel above 1.
std::uint8_t APP_CHANNEL_IsDigital(std::uint8_t channel);
