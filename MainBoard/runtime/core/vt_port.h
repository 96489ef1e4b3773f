// The portable pin functions of the runtime library: ports 0..16 of 32 pins each, forwarded to the
// simulated ports of the desktop port (vt_win32_value.h). Pin operations on other ports do nothing.
// VT_PORT_Initialize (vt_main.h) has nothing to do on the desktop.
#pragma once

#include <cstdint>

// Sets the pin's value (non-zero: 1), then its direction (non-zero: output). Returns true. Any
// thread outside interrupt context.
bool VT_PORT_InitializePin(std::uint32_t port, std::uint32_t pin, std::uint32_t direction,
                           std::uint32_t value);
// Sets the pin's direction (non-zero: output) / value (non-zero: 1). Any thread outside interrupt
// context.
void VT_PORT_SetPinDirection(std::uint32_t port, std::uint32_t pin, std::uint32_t direction);
void VT_PORT_SetPin(std::uint32_t port, std::uint32_t pin, std::uint32_t value);
// The pin's value (0 or 1); 0 for a port above 16 (a pin above 31 reads as the desktop port
// gives it: 1). Any thread.
std::uint32_t VT_PORT_GetPin(std::uint32_t port, std::uint32_t pin);
