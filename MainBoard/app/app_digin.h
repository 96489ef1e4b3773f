// Digital inputs: two inputs that hold chosen channels or switch an optical O2 sensor's mode. So
// far the settings that the settings loaders fill (app_settings_output.h); the input handling
// builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_DIGIN_INPUTS = 2;
inline constexpr std::uint8_t APP_DIGIN_CHANNEL_MAX = 2;

// DigitalInputAssignment: the inputs (0 none, 1, 2) a channel uses (parameters 345-348,
// element = channel).
struct DigitalInputAssignment {
    std::uint8_t hold_input;         // 345: the input that holds the channel
    std::uint8_t p346;               // 346
    std::uint8_t mode_switch_input;  // 347: the input that switches an optical O2 sensor's mode
    std::uint8_t p348;               // 348
};

// Polarity of input 1-2 (parameter 344): 1 active when the input reads 1, 0 when it reads 0.
struct DigitalInputSettings {
    std::uint8_t polarity[APP_DIGIN_INPUTS];
    DigitalInputAssignment channels[APP_DIGIN_CHANNEL_MAX];
};

// The digital-input settings; the record lives for the program. Application task.
DigitalInputSettings* APP_DIGIN_GetSettings();

// One digital-input step, in every main-loop pass: an input whose level changed activates or
// releases the action of its registered channels (hold, or the optical O2 mode switch).
void APP_DIGIN_Process();
