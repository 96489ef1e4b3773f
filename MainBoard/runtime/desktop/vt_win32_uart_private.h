// The COM-port module's pure mappings, seen by the module and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat_serial.h"
#include "vt_win32_uart.h"

namespace vantor {

// The host line settings of a port's settings: parity above 4 counts as none; stop bits 0 give
// one and a half, 2 two, any other one; flow control 2 RTS/CTS, 3 DSR/DTR, any other none.
plat::SerialLineSettings ComLineSettingsOf(const VtComSettings& settings);

// The events a change of the modem lines from before to now raises, in this order: ring (4) when
// the ring indicator came on, carrier on (5) or off (6) when the carrier changed. Writes them to
// events and returns how many (0..2).
std::size_t ComModemEvents(const plat::ModemLines& before, const plat::ModemLines& now,
                           std::uint32_t (&events)[2]);

}  // namespace vantor
