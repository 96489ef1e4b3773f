// Simulation values: the instrument's electrical periphery on the desktop (supply voltages, ADC
// channels, PWM outputs, 17 ports of 32 pins, 50 GPIO lines) as a table of 136 value records that
// the runtime's hardware modules write and read instead of registers. The table is mirrored to an
// outside front end over the VT2UI link (vt_win32_vt2ui.h): a writer thread sends every changed
// linked value as a text packet, a reader thread applies the front end's commands (pin levels,
// ADC inputs, the supply voltage, a reset). The link end is the auto socket "VT2UI" on the
// command line's -sa/-sp address and port (default 127.0.0.1 and 44000 plus the instance number).
//
// Locks: every write and the writer's pass hold the value lock; numbers are stored as atomic
// 8-byte words, so the lock-free reads (Vcc, ADC inputs, pin values) never see a torn value. A
// kernel task takes the lock with task switching held and gives up the run token while it waits.
// Misuse of the table (a record number outside 0..135, a record without children) ends the
// process with VT_WIN32_EXIT_ERROR_VALUE (-5).
#pragma once

#include <cstddef>
#include <cstdint>

// Type letters of a value record.
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_NONE = 0;
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_FLAG = 'b';  // 0 or 1
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_DOUBLE = 'd';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_INT16 = 'i';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_INT8 = 'j';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_UINT8 = 'k';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_INT32 = 'l';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_UINT32 = 'm';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_UINT16 = 'n';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_TEXT = 's';
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_ARRAY = 'A';   // children
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_STRUCT = 'S';  // children
inline constexpr std::uint32_t VT_WIN32_VALUE_TYPE_BYTES = 'B';   // count bytes

// One simulation value. Numbers of every width live in value.bits (a double as its IEEE-754
// pattern, signed integers sign-extended); read and write them with the accessors below.
struct VtSimValue {
    std::uint32_t id;     // group << 16 | item; 0 for elements and for records not sent themselves
    std::uint32_t type;   // VT_WIN32_VALUE_TYPE_*
    std::uint32_t count;  // children (A, S) or bytes (B)
    union {
        std::uint64_t bits;
        char* text;            // s
        VtSimValue* children;  // A, S
        std::uint8_t* bytes;   // B
    } value;
    std::uint8_t changed;           // must be sent
    std::uint8_t linked;            // takes part in the link
    std::uint8_t frontEndWritable;  // set by front-end commands
};

// Record numbers and value ids of the table.
inline constexpr std::uint32_t VT_WIN32_VALUE_RECORDS = 136;
inline constexpr std::uint32_t VT_WIN32_RECORD_BUILD_TEXT = 0;
inline constexpr std::uint32_t VT_WIN32_RECORD_PACKAGE_CODE = 1;
inline constexpr std::uint32_t VT_WIN32_RECORD_PACKAGE_NAME = 2;
inline constexpr std::uint32_t VT_WIN32_RECORD_VERSION = 3;
inline constexpr std::uint32_t VT_WIN32_RECORD_SUPPLY_1 = 4;
inline constexpr std::uint32_t VT_WIN32_RECORD_VCC = 5;
inline constexpr std::uint32_t VT_WIN32_RECORD_SUPPLY_3 = 6;
inline constexpr std::uint32_t VT_WIN32_RECORD_SUPPLY_4 = 7;
inline constexpr std::uint32_t VT_WIN32_RECORD_GPIO_GROUP = 34;
inline constexpr std::uint32_t VT_WIN32_RECORD_GPIO_LINES = 35;  // A of 50 S {k line, b level}
inline constexpr std::uint32_t VT_WIN32_RECORD_ADC_GROUP = 121;
inline constexpr std::uint32_t VT_WIN32_RECORD_ADC_MINIMUM = 122;  // A of 2 S {k channel, d}
inline constexpr std::uint32_t VT_WIN32_RECORD_ADC_MAXIMUM = 123;
inline constexpr std::uint32_t VT_WIN32_RECORD_ADC_VALUE = 124;
inline constexpr std::uint32_t VT_WIN32_RECORD_ADC_UNLINKED = 125;
inline constexpr std::uint32_t VT_WIN32_RECORD_PWM_GROUP = 130;
inline constexpr std::uint32_t VT_WIN32_RECORD_PWM_FREQUENCY = 131;  // A of 4 S {k channel, d}
inline constexpr std::uint32_t VT_WIN32_RECORD_PWM_RESOLUTION = 132;
inline constexpr std::uint32_t VT_WIN32_RECORD_PWM_DUTY_CYCLE = 133;
inline constexpr std::uint32_t VT_WIN32_RECORD_PORT_DIRECTIONS = 134;  // A of 17 S {k port, m}
inline constexpr std::uint32_t VT_WIN32_RECORD_PORT_VALUES = 135;

inline constexpr std::uint32_t VT_WIN32_ID_BUILD_TEXT = 0x360001;
inline constexpr std::uint32_t VT_WIN32_ID_PACKAGE_CODE = 0x360002;
inline constexpr std::uint32_t VT_WIN32_ID_PACKAGE_NAME = 0x360003;
inline constexpr std::uint32_t VT_WIN32_ID_VERSION = 0x360004;
inline constexpr std::uint32_t VT_WIN32_ID_SUPPLY_1 = 0x370001;
inline constexpr std::uint32_t VT_WIN32_ID_VCC = 0x370002;
inline constexpr std::uint32_t VT_WIN32_ID_SUPPLY_3 = 0x370003;
inline constexpr std::uint32_t VT_WIN32_ID_SUPPLY_4 = 0x370004;
inline constexpr std::uint32_t VT_WIN32_ID_GPIO_GROUP = 0x1D0000;
inline constexpr std::uint32_t VT_WIN32_ID_GPIO_LINE = 0x1D0001;
inline constexpr std::uint32_t VT_WIN32_ID_ADC_GROUP = 0x450000;
inline constexpr std::uint32_t VT_WIN32_ID_ADC_MINIMUM = 0x450001;
inline constexpr std::uint32_t VT_WIN32_ID_ADC_MAXIMUM = 0x450002;
inline constexpr std::uint32_t VT_WIN32_ID_ADC_VALUE = 0x450003;
inline constexpr std::uint32_t VT_WIN32_ID_PWM_GROUP = 0x470000;
inline constexpr std::uint32_t VT_WIN32_ID_PWM_FREQUENCY = 0x470001;
inline constexpr std::uint32_t VT_WIN32_ID_PWM_RESOLUTION = 0x470002;
inline constexpr std::uint32_t VT_WIN32_ID_PWM_DUTY_CYCLE = 0x470003;
inline constexpr std::uint32_t VT_WIN32_ID_PORT_DIRECTIONS = 0x3C0001;
inline constexpr std::uint32_t VT_WIN32_ID_PORT_VALUES = 0x3C0002;

// Commands of the front end (packet types front end to firmware) and their payloads.
inline constexpr std::uint32_t VT_WIN32_COMMAND_RESEND_ALL = 1;          // none
inline constexpr std::uint32_t VT_WIN32_COMMAND_GPIO_LEVEL = 0x1D0001;   // "%2X %1X" line, level
inline constexpr std::uint32_t VT_WIN32_COMMAND_VCC = 0x370002;          // "%e" volts
inline constexpr std::uint32_t VT_WIN32_COMMAND_PORT_VALUES = 0x3C0002;  // "%2X %8X" port, bits
inline constexpr std::uint32_t VT_WIN32_COMMAND_PIN_VALUE = 0x3C0003;    // "%2X %2X %1X"
inline constexpr std::uint32_t VT_WIN32_COMMAND_ADC_VALUE = 0x450003;    // "%2X %e" channel, value
inline constexpr std::uint32_t VT_WIN32_COMMAND_RESET = 0x4F0001;        // none

inline constexpr std::uint32_t VT_WIN32_PORTS = 17;
inline constexpr std::uint32_t VT_WIN32_PINS_PER_PORT = 32;
inline constexpr std::uint32_t VT_WIN32_ADC_CHANNELS = 2;
inline constexpr std::uint32_t VT_WIN32_PWM_CHANNELS = 4;
inline constexpr std::uint16_t VT_WIN32_VT2UI_DEFAULT_PORT = 44000;  // plus the instance number
// The supply voltage below which the instrument is held in reset (volts).
inline constexpr double VT_WIN32_POWER_RESET_THRESHOLD = 2.2;

// ---- Life cycle (start-up thread, run by the environment) ------------------------------------

// Creates the link socket (-sa/-sp, else 127.0.0.1 and 44000 plus the instance number; an address
// outside the loopback range is used, with a warning on the console, since its peer can reset the
// instrument), fills the table, starts the threads "VT_Win32::Value::Update",
// "VT_Win32::VT2UI::Read" and "VT_Win32::VT2UI::Write" and sets ready. The update thread only
// waits for the stop; the writer sleeps until a value is marked changed while the link is up, or
// the link connects, and then sends at its next pass (passes 53 ms apart); the reader sleeps until
// the link reports a connect or waiting bytes (a stream without events: both look every 53 ms).
// Returns true; a socket or thread that cannot be started ends the process with -4.
bool VT_WIN32_InitializeModule();
// Clears ready, stops the threads, empties the table and disposes the link socket. Not from the
// link's threads.
void VT_WIN32_FinalizeModule();
// Set at the end of start-up, cleared first in finalisation. Any thread.
bool VT_WIN32_IsReady();

// ---- Table access ---------------------------------------------------------------------------

// The value lock (recursive). Any thread outside interrupt context; see the top of this file.
void VT_WIN32_LockValues();
void VT_WIN32_ReleaseValues();
// Record 0..135; any other number ends the process with -5. Any thread.
VtSimValue* VT_WIN32_GetValuePtr(std::uint32_t record);
// The index-th child of an array or structure; a record without children (or none, or an index
// beyond its children) ends the process with -5. Any thread.
VtSimValue* VT_WIN32_GetValueChildElementPtr(VtSimValue* record, std::uint32_t index);
// A record's number, as an 8-byte word / as a double, read atomically; 0 for none. Any thread.
std::uint64_t VT_WIN32_GetValueBits_i(const VtSimValue* value);
double VT_WIN32_GetValueNumber_i(const VtSimValue* value);

// ---- Device values (any thread; writes outside interrupt context) ------------------------------

// Vcc (record 5) while ready, else 0. Lock-free.
double VT_WIN32_POWER_GetVccValue();
// While ready: when the value is not almost equal to the stored one (VT_WIN32_MATH_), stores it
// and marks element, structure and array changed. Channels other than 0 and 1 are ignored.
void VT_WIN32_ADC_SetChannelMinimum(std::uint32_t channel, double value);
void VT_WIN32_ADC_SetChannelMaximum(std::uint32_t channel, double value);
void VT_WIN32_ADC_SetChannelValue(std::uint32_t channel, double value);
// The ADC input value; 0 when not ready or the channel is above 1. Lock-free.
double VT_WIN32_ADC_GetChannelValue(std::uint32_t channel);
// Called on the writer's thread after VT_WIN32_ADC_SetChannelValue stored a new input value,
// outside the value lock (a task or a link thread, never interrupt context). One hook; nullptr
// removes it. Any thread.
using VtWin32AdcChangeHook = void (*)(std::uint32_t channel);
void VT_WIN32_ADC_SetValueChangeHook(VtWin32AdcChangeHook hook);
// While ready: when the number differs from the stored one, stores it (as the element's double)
// and marks it changed. Channels other than 0..3 are ignored.
void VT_WIN32_PWM_SetChannelFrequency(std::uint32_t channel, std::uint32_t value);
void VT_WIN32_PWM_SetChannelResolution(std::uint32_t channel, std::uint32_t value);
void VT_WIN32_PWM_SetChannelDutycycle(std::uint32_t channel, std::uint32_t value);
// While ready: when different, stores all 32 pin bits of port 0..16, marks them changed and sets
// the GPIO output lines of that port to their pins. Other ports are ignored.
void VT_WIN32_PORT_SetPortPinDirections(std::uint32_t port, std::uint32_t bits);
void VT_WIN32_PORT_SetPortPinValues(std::uint32_t port, std::uint32_t bits);
// While ready: when the pin's bit differs from the flag, sets or clears it, marks it changed and
// updates the port's GPIO output lines. Port above 16 or pin above 31: nothing. Returns 0.
std::uint32_t VT_WIN32_PORT_SetPinDirection(std::uint32_t port, std::uint32_t pin, bool output);
std::uint32_t VT_WIN32_PORT_SetPinValue(std::uint32_t port, std::uint32_t pin, bool value);
// The pin's value bit; true when not ready or the port or pin is out of range. Lock-free.
bool VT_WIN32_PORT_GetPinValue(std::uint32_t port, std::uint32_t pin);
// The pin's direction bit (1 output); false when not ready or out of range. Lock-free.
bool VT_WIN32_PORT_GetPinDirection_i(std::uint32_t port, std::uint32_t pin);

// ---- Simulated power (any thread)
// ----------------------------------------------------------------

// True when the module is ready and Vcc is at least VT_WIN32_POWER_RESET_THRESHOLD.
bool VT_WIN32_POWER_IsSupplyGood_i();
// The simulated reset flag, set by the reset supervision when the supply fails.
bool VT_WIN32_POWER_GetResetFlag_i();
void VT_WIN32_POWER_SetResetFlag_i(bool set);
// The reset state as the reset supervision and the system module report it: while the supply is
// good, clears the flag and returns false; otherwise returns the flag.
bool VT_WIN32_POWER_IsHeldInReset_i();
// Before a restart after a power-related shut-down: while the port is ready, returns once the
// supply is good (clearing the flag) or the flag is clear, else looks again every step_ms. The
// front end raises the supply through the link meanwhile. Entry thread, after the kernel stopped.
void VT_WIN32_POWER_WaitForSupply_i(std::uint32_t step_ms = 1000);
