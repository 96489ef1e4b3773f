// The pharma waters verification: the inputs of a conductivity channel are checked against
// reference resistors. SCREEN_PHARMA_VERIFY (0xA036) chooses the channel and the kind
// (conductivity or temperature input) and starts; SCREEN_PHARMA_VERIFY_STEP (0xA037), a dialog,
// takes the reference resistance (entry pages, layout 398) and then compares the channel's live
// reading with the value the resistor stands for (check pages, layout 362): "Pass" or "Fail".
// Nothing is calibrated or stored.
//
// While a verification runs the channel's sensor is in its verification state (switches 47 and
// 48 of the sensor block with an update job) and the sensor link's PharmaVerifyActive is 1.
// Start switches the sensor and sets the flag only once the step screen's open event was
// accepted, and does nothing while no channel can be verified; Cancel and Done switch back.
//
// Callbacks return 1 unless stated. Threads: application task, inside the UI step, display lock
// held.
#pragma once

#include <array>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint32_t PAGE_PHARMA_VERIFY = 80;
inline constexpr std::uint32_t PAGE_PHARMA_VERIFY_ENTRY = 398;
inline constexpr std::uint32_t PAGE_PHARMA_VERIFY_CHECK = 362;

// Widgets of the choice screen (the electronics calibration channel screen's layout).
inline constexpr std::uint32_t WID_PHARMA_CHANNEL_ROW = 12317;  // value 0
inline constexpr std::uint32_t WID_PHARMA_TYPE_NAME = 12437;
inline constexpr std::uint32_t WID_PHARMA_KIND_ROW = 12320;  // value 1
inline constexpr std::uint32_t WID_PHARMA_START = 12330;     // key value 0
// Widgets of the step screen.
inline constexpr std::uint32_t WID_PHARMA_REFERENCE = 12463;  // value = kind
inline constexpr std::uint32_t WID_PHARMA_CANCEL = 12469;     // key value 1
inline constexpr std::uint32_t WID_PHARMA_NEXT_DONE = 12472;  // key value 2 (entry), 3 (check)
inline constexpr std::uint32_t WID_PHARMA_MESSAGE = 12502;
inline constexpr std::uint32_t WID_PHARMA_MEASURED = 12480;  // check page; entry page: prefix
inline constexpr std::uint32_t WID_PHARMA_UPPER = 12481;     // check page; entry page: unit
inline constexpr std::uint32_t WID_PHARMA_LOWER = 12482;
inline constexpr std::uint32_t WID_PHARMA_RESULT = 12483;
inline constexpr std::uint32_t WID_PHARMA_UNIT_PREFIX = 12484;
inline constexpr std::uint32_t WID_PHARMA_UNIT = 12485;

// Keys by item value (UI_ScreenPharmaVerify_OnKey).
enum PharmaVerifyKey : std::uint8_t {
    PHARMA_KEY_START = 0,
    PHARMA_KEY_CANCEL = 1,
    PHARMA_KEY_NEXT = 2,
    PHARMA_KEY_DONE = 3,
};
// Steps of the step screen.
enum PharmaVerifyStep : std::uint8_t {
    PHARMA_STEP_COND_ENTRY = 0,
    PHARMA_STEP_TEMP_ENTRY = 1,
    PHARMA_STEP_COND_CHECK = 2,
    PHARMA_STEP_TEMP_CHECK = 3,
};

struct PharmaVerifyRecord {
    std::uint8_t channel;        // channel being verified (option list 13 value)
    std::uint8_t channelCount;   // entries of the channel list
    std::uint8_t step;           // PharmaVerifyStep
    std::uint8_t kind;           // 0 conductivity, 1 temperature
    ScreenWidget* choiceScreen;  // SCREEN_PHARMA_VERIFY
    ScreenWidget* stepScreen;    // SCREEN_PHARMA_VERIFY_STEP
    float condReference;         // ohm
    float tempReference;         // ohm
    float measuredCond;          // uS/cm
    float measuredTemp;          // degC
    float upperLimit;            // of the check in progress
    float lowerLimit;
    std::array<std::uint16_t, 2> channelTexts;  // option list 13 texts; [0] 1718 "None" when empty
};
extern PharmaVerifyRecord PharmaVerifyState;
// [0] the channel row's list, [1] the kind row's list ("Conductivity", "Temperature").
extern ChoiceListRecord PharmaVerifyChoices[2];
inline constexpr std::array<std::uint32_t, 4> PharmaVerifyStepLayouts{
    PAGE_PHARMA_VERIFY_ENTRY, PAGE_PHARMA_VERIFY_ENTRY, PAGE_PHARMA_VERIFY_CHECK,
    PAGE_PHARMA_VERIFY_CHECK};
extern KeyboardRequest PharmaVerifyKeyboardRequest;

// A channel that can be verified: analog interface with type 7 or 8; or digital, connected,
// type 5 or 6 with bit 0 of sensor item 0x101002E.
bool UI_ScreenPharmaVerify_Eligible(std::uint8_t channel);
// The Pt1000 characteristic of the check: degC of a resistance in ohm (below 1e-19 counts as 0).
float UI_PharmaVerify_Temperature(float ohm);

// ---- SCREEN_PHARMA_VERIFY ----
ScreenWidget* UI_ScreenPharmaVerify_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, page variables 459 = 80, 460 = 17, 23 = 1, 808 = 48; the record cleared and the
// channel list filled.
std::uint32_t UI_ScreenPharmaVerify_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenPharmaVerify_RefreshRow(MenuItemWidget* row);
std::uint32_t UI_ScreenPharmaVerify_OpenList(MenuItemWidget* row);
// EVT_SET_VALUE {row, text id, index}: a new channel resets the kind; the screen drawn always.
std::uint32_t UI_ScreenPharmaVerify_OnListChoice(WidgetHeader* row, const AppEvent* event);
// Start, Cancel, Next and Done by item value (PharmaVerifyKey).
std::uint32_t UI_ScreenPharmaVerify_OnKey(MenuItemWidget* key);

// ---- SCREEN_PHARMA_VERIFY_STEP ----
// The dialog on the entry page of the chosen kind (the argument, a channel, is not used).
ScreenWidget* UI_ScreenPharmaVerifyStep_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenPharmaVerifyStep_Init(ScreenWidget* screen);
// EVT_TICK refreshes a check page (and asks for a redraw); other events GUI_ScreenHandler.
std::uint32_t UI_ScreenPharmaVerifyStep_HandleEvent(WidgetHeader* screen, const AppEvent* event);
std::uint32_t UI_ScreenPharmaVerifyStep_BuildPage(ScreenWidget* screen);
std::uint32_t UI_ScreenPharmaVerifyStep_FillPage(ScreenWidget* screen);
// The page of step rebuilt and drawn.
std::uint32_t UI_ScreenPharmaVerifyStep_ShowStep(std::uint8_t step);
// The reference of the key's kind in the key, with its prefix and "Ω".
std::uint32_t UI_ScreenPharmaVerifyStep_ShowReference(ScreenWidget* screen);
std::uint32_t UI_ScreenPharmaVerifyStep_OpenKeyboard(MenuItemWidget* key);
std::uint32_t UI_ScreenPharmaVerifyStep_OnReferenceEntered(WidgetHeader* key,
                                                           const AppEvent* event);
// The live reading, the limits and "Pass" or "Fail" of the check page.
std::uint32_t UI_ScreenPharmaVerifyStep_UpdateCheck(ScreenWidget* screen);
