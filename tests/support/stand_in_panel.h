// A stand-in for the firmware behind the front panel window: a display that never changes, no
// relays or outputs, every point off the keys, and key and USB-stick state of its own. For window
// tests that act on controls without a firmware running.
#pragma once

#include "sim_panel.h"

namespace test_support {

inline TouchKeyState g_stand_in_keys;
inline UsbStickSwitches g_stand_in_usb;

inline const FrontPanelFirmware kStandInPanel{
    [](std::uint8_t*) { return false; },
    [] { return std::uint8_t{32}; },
    [](std::uint8_t) { return 0.0f; },
    [](std::uint8_t) { return std::uint32_t{0}; },
    [](float) {},
    [](std::int32_t, std::int32_t) { return std::uint32_t{170}; },
    [] { return &g_stand_in_keys; },
    [](std::uint8_t, std::uint8_t) {},
    [] { return &g_stand_in_usb; },
};

}  // namespace test_support
