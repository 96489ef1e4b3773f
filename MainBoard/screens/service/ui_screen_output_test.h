// The service menu's output and input tests, pop-ups over SCREEN_SERVICE:
// - "Set Aout" SCREEN_AOUT_TEST (layout 119): two pages of two current outputs, each with a
//   number edit (one decimal, 0.0 or, with HART on at the opening, 3.6 .. 22.0 mA) that drives
//   the output at once; while the screen exists AoutTestActive is 1 and the application core
//   leaves the outputs alone.
// - "Set Relay" SCREEN_RELAY_TEST (layout 120): relays 1-4 switched off or on by hand; the opening
//   saves each relay's state and raises its hold count, the closing restores both, and
//   RelayTestActive is 1 in between.
// - SCREEN_IO_READ (layout 117), argument 0 "Read Aout", 1 "Read Relay", 2 "Digital Inputs",
//   3 "Read Ain": four rows a page read again on every EVT_TICK.
// The page offsets stay within 0 .. rows - page size, so a page key beyond the last page does
// nothing.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_screen.h"
#include "gui_toolkit.h"

inline constexpr std::uint16_t PAGE_AOUT_TEST = 119;
inline constexpr std::uint16_t PAGE_RELAY_TEST = 120;
inline constexpr std::uint16_t PAGE_IO_READ = 117;

inline constexpr std::uint32_t WID_AOUT_TEST_EDIT_1 = 12364;  // number edits of the two rows
inline constexpr std::uint32_t WID_AOUT_TEST_EDIT_2 = 12365;
inline constexpr std::uint32_t WID_AOUT_TEST_MINUS_1 = 12344;  // their minus and plus keys
inline constexpr std::uint32_t WID_AOUT_TEST_PLUS_1 = 12345;
inline constexpr std::uint32_t WID_AOUT_TEST_MINUS_2 = 12346;
inline constexpr std::uint32_t WID_AOUT_TEST_PLUS_2 = 12347;
inline constexpr std::uint32_t WID_OUTPUT_TEST_LABEL = 12476;  // + row: "#1" ..
inline constexpr std::uint32_t WID_OUTPUT_TEST_UNIT = 12480;   // + row (Set Aout: "mA")
inline constexpr std::uint32_t WID_OUTPUT_TEST_VALUE = 12482;  // + row: the value shown
inline constexpr std::uint32_t WID_IO_READ_UNIT = 12486;       // + row (Read pages: "mA")
inline constexpr std::uint32_t WID_RELAY_TEST_CHOICE = 12360;  // + row: off/on selectors
// The selectors' keys are the push buttons 12336-12343, the ones the front keys step through
// on this layout.
inline constexpr std::uint32_t WID_RELAY_TEST_PREVIOUS = 12336;  // + 2 x row
inline constexpr std::uint32_t WID_RELAY_TEST_NEXT = 12337;      // + 2 x row

inline constexpr std::uint8_t UI_AOUT_TEST_ROWS = 4;
inline constexpr std::uint8_t UI_AOUT_TEST_PAGE = 2;
inline constexpr std::uint8_t UI_RELAY_TEST_ROWS = 8;
inline constexpr std::uint8_t UI_RELAY_TEST_PAGE = 4;
inline constexpr std::uint8_t UI_IO_READ_PAGE = 4;
inline constexpr float UI_AOUT_TEST_MAX_MA = 22.0F;
inline constexpr float UI_AOUT_TEST_MIN_MA = 0.0F;
inline constexpr float UI_AOUT_TEST_MIN_HART_MA = 3.6F;
// Analog input readings are clamped to 0..23 mA before and after the calibration.
inline constexpr float UI_AIN_READ_MAX_MA = 23.0F;

enum IoReadKind : std::uint8_t {
    IO_READ_AOUT = 0,
    IO_READ_RELAY = 1,
    IO_READ_DIGITAL_IN = 2,
    IO_READ_AIN = 3,
    IO_READ_KINDS = 4,
};

// AoutTestRows and RelayTestRows: the setter of each output or relay row.
using AoutTestSetter = void (*)(NumberEditWidget* editor);
using RelayTestSetter = void (*)(OptionSelectorWidget* selector);
struct AoutTestRow {
    std::uint8_t output;  // 0-3
    AoutTestSetter set;
};
struct RelayTestRow {
    std::uint8_t relay;  // 1-8; the device has relays 1-4
    RelayTestSetter set;
};
extern const AoutTestRow AoutTestRows[UI_AOUT_TEST_ROWS];
extern const RelayTestRow RelayTestRows[UI_RELAY_TEST_ROWS];

// State of the open test screens.
struct OutputTestState {
    std::uint8_t aout_offset;
    std::uint8_t relay_offset;
    std::uint8_t io_offset;
    std::uint8_t io_kind;
    float aout_minimum;  // 3.6 with HART on at the opening, else 0.0
};
extern OutputTestState UiOutputTest;

// ---- Set Aout ---------------------------------------------------------------------------------

// ScreenTable builder of SCREEN_AOUT_TEST. Init: dialog pop-up, offset 0, AoutTestActive 1 and the
// minimum from the HART flag; the release callback clears AoutTestActive and the outputs' test
// flags.
ScreenWidget* UI_ScreenAoutTest_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_PAGE_DOWN / EVT_PAGE_UP: offset + 2 / - 2 within 0..2; a changed offset shows the outputs
// offset + 1 and offset + 2 and runs each row's setter once with its shown value. Others:
// GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenAoutTest_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// Sets output (0-3) to milliamps: the output's test flag (APP_AOUT_SetTestFlag, cleared for all
// four when the screen closes), the current and the PWM duty from the output's calibration
// (APP_AOUT_WriteCurrent). Returns 1, or 0 with nothing changed for a value outside
// UiOutputTest.aout_minimum .. 22.0 mA (a value that is not a number included) or another output.
std::uint8_t UI_ScreenAoutTest_SetCurrent(std::uint8_t output, float milliamps);
// The rows' setters (output 1-4): the editor's value through UI_ScreenAoutTest_SetCurrent.
void UI_ScreenAoutTest_SetOutput1(NumberEditWidget* editor);
void UI_ScreenAoutTest_SetOutput2(NumberEditWidget* editor);
void UI_ScreenAoutTest_SetOutput3(NumberEditWidget* editor);
void UI_ScreenAoutTest_SetOutput4(NumberEditWidget* editor);

// ---- Set Relay --------------------------------------------------------------------------------

// ScreenTable builder of SCREEN_RELAY_TEST. Init: dialog pop-up, offset 0, hold_enter(0, relay)
// for relays 1-4, RelayTestActive 1; the release callback runs hold_leave(0, relay) for relays
// 1-4 and clears RelayTestActive.
ScreenWidget* UI_ScreenRelayTest_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_PAGE_DOWN / EVT_PAGE_UP: offset + 4 / - 4 within 0 .. relays - 4 (one page of four relays:
// always 0). Others: GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenRelayTest_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The rows' setters: set_state(relay, chosen value) through the relay driver (relays 1-4; rows
// 5-8 have no relay and change nothing).
void UI_ScreenRelayTest_SetRelay1(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay2(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay3(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay4(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay5(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay6(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay7(OptionSelectorWidget* selector);
void UI_ScreenRelayTest_SetRelay8(OptionSelectorWidget* selector);

// ---- Read pages -------------------------------------------------------------------------------

// ScreenTable builder of SCREEN_IO_READ (argument IoReadKind; another value counts as 0).
ScreenWidget* UI_ScreenIoRead_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_TICK: the rows read again and redrawn; EVT_PAGE_DOWN / UP: row offset +- 4 within the
// rows; others GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenIoRead_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The rows of kind: 4, 4, 2 or the analog input count.
std::uint8_t UI_ScreenIoRead_RowCount(std::uint8_t kind);
// The analog input reading of input (0-based): the input current clamped to 0..23 mA, times the
// gain plus the offset of its calibration record, clamped to 0..23 mA.
float UI_ScreenIoRead_AinValue(std::uint8_t input);
