// The sensor board's identity in records 0-4 of its EEPROM image: the initialisation mark, the
// serial text, the product number, the firmware version and the hardware revision, checked and
// repaired at every start-up. Worker thread only.
#pragma once

#include <cstdint>

#include "slave_ee.h"

// The defaults a repair writes. The product number is a build setting (ten digits).
extern const char SLAVE_ID_DefaultSerial[];            // fifteen '0' and a '1'
extern const char SLAVE_ID_DefaultProductNumber[];     // CORVANE_FACTORY_BOARD_NUMBER
extern const char SLAVE_ID_FirmwareVersion[];          // "1.0.02"
extern const char SLAVE_ID_DefaultHardwareRevision[];  // "A   "

// SLAVE_ID_Check: reads records 0-4 from the image into RAM, each from bank A when its state
// there is 'F' and its check is good, else from bank B by the same test, else bank A's bytes as
// they are. Then repairs: a serial or product number or hardware revision whose first byte is not
// printable (0x20-0x7E) gets its default; in the product number (10 bytes) and revision (11 bytes)
// every non-printable byte after a printable first one becomes zero in RAM; a version other than
// "1.0.02" is rewritten. Each repaired record gets its check and goes to bank A and bank B, and
// its dirty flag is cleared. Result 1 when the records were read and every write succeeded.
std::uint8_t SLAVE_ID_Check(SlaveEeprom& ee);

// True when RAM record 0 carries the mark "TU" of an initialised image in bytes 6-7.
bool SLAVE_ID_HasMark(const SlaveEeprom& ee);
