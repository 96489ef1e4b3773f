// The step sequences of the sensor calibration wizard (SCREEN_CAL_WIZARD): which variant a
// calibration runs, and per variant and step the page to show with its build argument and what
// the keys Next and Back post. Constant data; every lookup is bounded.
//
// Threads: application task, inside the UI step (no lock); the data itself is constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cal_proc_sequence.h"

inline constexpr std::size_t CAL_WIZARD_VARIANTS = 12;
inline constexpr std::size_t CAL_WIZARD_STEPS = 12;
// Step 10 of every variant is the end page.
inline constexpr std::int32_t CAL_WIZARD_END_STEP = 10;
// Build argument of the end page after a board communication error (text 270).
inline constexpr std::uint32_t CAL_WIZARD_BOARD_ERROR_ARGUMENT = 16;

// The pages a step can show: rows of CalWizardPageTable (cal_wizard.h); CAL_WIZARD_PAGE_NONE
// marks a step without a page.
enum CalWizardPage : std::uint8_t {
    CAL_WIZARD_PAGE_NONE = 0,
    CAL_WIZARD_PAGE_PROMPT,   // key 0x8002, prompt before a point
    CAL_WIZARD_PAGE_MEASURE,  // key 0x8003, live value and reference
    CAL_WIZARD_PAGE_RESULT,   // key 0x8005, slope and offset, Adjust / Calibrate
    CAL_WIZARD_PAGE_SAVE,     // key 0x8007, outcome of the save
    CAL_WIZARD_PAGE_WAIT,     // key 0x8009, "Please wait..." (no sequence uses it)
    CAL_WIZARD_PAGE_LIMITS,   // key 0x800B, the computation is out of limits
    CAL_WIZARD_PAGE_END,      // key 0x800C, end page
    CAL_WIZARD_PAGE_COUNT,
};

// One step: page and build argument, the pairs of Next (forward) and Back. A 0 event or command
// posts nothing.
struct CalWizardStep {
    CalWizardPage page;
    std::uint32_t argument;
    CalKeyAction forward;
    CalKeyAction back;
};
struct CalWizardSequence {
    CalWizardStep steps[CAL_WIZARD_STEPS];
};
extern const CalWizardSequence CalWizardStepSequences[CAL_WIZARD_VARIANTS];

// The step of variant, none for a variant above 11, a step outside 0-11 or a step without a
// page. Keys act through this lookup only, so a step that has no page posts nothing.
std::optional<CalWizardStep> CAL_Wizard_Step(std::uint8_t variant, std::int32_t step);

// How the wizard opens a variant.
enum class CalWizardFirst : std::uint8_t {
    Prompt,   // the step-0 prompt
    Process,  // the capture or reference-entry screen of a process calibration
};
struct CalWizardChoice {
    std::uint8_t variant;
    CalWizardFirst first;
    bool temperature;  // the sensor-type title reads "Temperature" (text 1498)
};
// The variant of a calibration by method (context byte 3, option list 9), quantity (context byte
// 6, option list 17) and whether the channel's sensor is a layout-B sensor; none for a
// combination without a variant (for instance Process with mV).
std::optional<CalWizardChoice> CAL_Wizard_ChooseVariant(std::uint8_t method, std::uint8_t quantity,
                                                        bool layout_b);

// Variants whose save the sensor confirms (0, 1, 2, 6, 7, 10, 11) and the process calibrations
// (2, 5, 7, 9). False for a variant above 11.
bool CAL_Wizard_IsSaveGroup(std::uint8_t variant);
bool CAL_Wizard_IsProcessGroup(std::uint8_t variant);
