/*
 * Forwards pin calls to the desktop port's simulated ports after checking the port number against
 * VT_WIN32_PORTS. Pin numbers are passed on unchecked.
 */
#include "vt_port.h"

#include "vt_win32_value.h"

bool VT_PORT_InitializePin(std::uint32_t port, std::uint32_t pin, std::uint32_t direction,
                           std::uint32_t value) {
    // The value is set before the direction, so a pin switched to output drives the requested
    // level from the start.
    VT_PORT_SetPin(port, pin, value);
    VT_PORT_SetPinDirection(port, pin, direction);
    return true;
}

void VT_PORT_SetPinDirection(std::uint32_t port, std::uint32_t pin, std::uint32_t direction) {
    if (port < VT_WIN32_PORTS) {
        VT_WIN32_PORT_SetPinDirection(port, pin, direction != 0);
    }
}

void VT_PORT_SetPin(std::uint32_t port, std::uint32_t pin, std::uint32_t value) {
    if (port < VT_WIN32_PORTS) {
        VT_WIN32_PORT_SetPinValue(port, pin, value != 0);
    }
}

std::uint32_t VT_PORT_GetPin(std::uint32_t port, std::uint32_t pin) {
    if (port >= VT_WIN32_PORTS) {
        return 0;
    }
    return VT_WIN32_PORT_GetPinValue(port, pin) ? 1 : 0;
}
