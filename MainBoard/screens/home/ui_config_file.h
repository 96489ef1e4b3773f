// The configuration set file on the USB stick ("HV_CFG-k.cfg", k = set 1-8) and the operations
// behind the wait page of SCREEN_CONFIG_USB_RUN.
//
// The file is text, one line per element, lines ending in '\n':
//   CORVANE-CFG,1,V003
//   P,<id>,<element>,<bytes as upper-case hex, two digits each>     (every element of the set)
//   CHECK,<LinkCrc16 of every byte before this line, four hex digits>
// The set is the process-control and display settings the factory reset returns (analog outputs
// and their relays, set points, clean cycle, relays, print and data-log output, display, clock,
// digital inputs, PID, relay sources and sensor-event masks); users, passwords, identities,
// calibrations, counters and the sensor and channel set-up are not in it.
//
// A file read from the stick is outside input: it is checked whole (header, check, every line's
// id in the set, element inside the room, byte count equal to the element size, each value
// passing the store's own rules) before anything is set, and a file with any fault changes
// nothing.
//
// Threads: application task (the UI step); the USB-stick task fills the read buffer and the
// result byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui_screen_config_usb.h"

inline constexpr char UI_CONFIG_FILE_HEADER[] = "CORVANE-CFG,1,V003";

enum class ConfigFileFault : std::uint8_t {
    None,
    Header,   // first line missing or not the header
    Check,    // the CHECK line missing, malformed, not last, or the check differs
    Line,     // a line that is neither "P,..." nor the check
    Id,       // an id not in the set
    Element,  // an element outside the parameter's room, or given twice
    Size,     // a byte count other than the element size, or malformed hex
    Value,    // a value the store would not take as it stands
};

struct ConfigFileEntry {
    std::uint16_t id;
    std::uint8_t element;
    std::uint8_t size;
    std::uint8_t bytes[255];
};

// Whether parameter id belongs to the configuration set.
bool UI_ConfigFile_InSet(std::uint32_t id);
// The stick path of set (0-7): ".\USBStick\HV_CFG-<set + 1>.cfg"; built from the number only.
std::string UI_ConfigFile_Path(std::uint8_t set);
// The file of the store as it stands.
std::string UI_ConfigFile_Build();
// Checks data (size bytes) whole; entries (cleared first) holds every value only when the result
// is None.
ConfigFileFault UI_ConfigFile_Parse(const std::uint8_t* data, std::size_t size,
                                    std::vector<ConfigFileEntry>* entries);
// Sets every entry and SettingsDirty. Returns the AND of the writes.
std::uint8_t UI_ConfigFile_Apply(const std::vector<ConfigFileEntry>& entries);

// The wizard's operations. Start: save queues the file's write; load queues the read. Poll: the
// stick task's answer; a good read is checked, set, and then waits for the store's commit, after
// which the restart is requested (Loaded). Abandon: the wait page gave up; a later answer is
// ignored (the buffers stay owned by this module).
ConfigUsbOutcome UI_ConfigFile_Start(std::uint32_t direction, std::uint8_t set);
ConfigUsbOutcome UI_ConfigFile_Poll();
void UI_ConfigFile_Abandon();
// Test back door: forgets a request the stick task never answered.
void UI_ConfigFile_Reset_i();
