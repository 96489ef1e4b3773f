// The page rows of the calibration screens: the one page-row type that the sensor calibration
// procedure, the calibration wizard, the TDL calibration and the output calibrations build their
// pages from, and the kinds of page a row stands for.
//
// Threads: application task, inside the UI step (no lock).
#pragma once

#include <cstdint>

struct ScreenWidget;

// Kinds of page (the page key of a row).
inline constexpr std::uint32_t CAL_PAGE_PROMPT = 0x8002;   // a message and keys
inline constexpr std::uint32_t CAL_PAGE_MEASURE = 0x8003;  // reference and measured value
inline constexpr std::uint32_t CAL_PAGE_RESULT = 0x8005;   // computation result or failure
inline constexpr std::uint32_t CAL_PAGE_SAVE = 0x8007;     // outcome of a save
// Marks the board-communication-error page as shown for the running calibration.
inline constexpr std::uint32_t CAL_PAGE_COMM_ERROR_SHOWN = 0x8008;
inline constexpr std::uint32_t CAL_PAGE_NOTICE = 0x8009;  // message without keys (wizard)
inline constexpr std::uint32_t CAL_PAGE_CHOICE = 0x800B;  // four keys on layout 400 (wizard)
inline constexpr std::uint32_t CAL_PAGE_END = 0x800C;     // end page (wizard)

// build adds the page's children to the screen and stores the argument as the screen's user
// value; fill then sets texts, states and values. Both return 1. Rows with nothing to fill use
// CAL_Page_FillNothing.
struct CalPageRow {
    std::uint32_t page_key;
    std::uint32_t (*build)(ScreenWidget* screen, std::uint32_t argument);
    std::uint32_t (*fill)(ScreenWidget* screen);
};

// Replaces screen's children by row's page with argument: GUI_DestroyChildren, build, fill, draw.
// Result: that of GUI_DestroyChildren.
std::uint32_t CAL_Page_Show(ScreenWidget* screen, const CalPageRow& row, std::uint32_t argument);

// The shared empty fill: returns 1.
std::uint32_t CAL_Page_FillNothing(ScreenWidget* screen);
