// The UI step of the main loop. UI_Main_Initialize prepares the UI once during the application
// start-up; UI_Main_Process runs once per main-loop pass: key codes become UI events, at most one
// channel notification and at most one UI event are taken, and the event goes to the screen on
// top. Screens open by EVT_OPEN_SCREEN with a screen id looked up in the screen table; the
// builders belong to the screen layers, which hand them over with UI_Main_RegisterScreens before
// the firmware starts (this library never links them). All drawing happens in this step.
//
// Events carry no pointers: where a screen's argument is a record or callback, the c word is a
// handle of the UI handle table (UI_Handle_*); a handle whose entry was released since resolves
// to none and the event is ignored.
//
// Threads: application task; each pass (and the start-up) holds the display lock.
// UiCurrentScreenId is atomic and readable from any thread. GUI_TaskFunction is the body of
// "GUI_Task".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app_queue.h"
#include "gui_screen.h"

// ---- Keys -----------------------------------------------------------------------------------

// Phase flags of a key word (none: press).
inline constexpr std::uint32_t UI_KEY_SHORT_RELEASE = 0x10000000;
inline constexpr std::uint32_t UI_KEY_REPEAT = 0x80000000;
inline constexpr std::uint32_t UI_KEY_LONG_RELEASE = 0x40000000;
inline constexpr std::uint32_t UI_KEY_PHASE_FLAGS =
    UI_KEY_SHORT_RELEASE | UI_KEY_REPEAT | UI_KEY_LONG_RELEASE;
// Phases in b of EVT_KEY.
enum UiKeyPhase : std::uint32_t {
    UI_PHASE_SHORT_RELEASE = 0,
    UI_PHASE_PRESS = 1,
    UI_PHASE_REPEAT = 2,
    UI_PHASE_LONG_RELEASE = 3,
};
// Pseudo key codes (below 100).
inline constexpr std::uint32_t KEY_PSEUDO_TICK = 90;
inline constexpr std::uint32_t KEY_PSEUDO_RETURNED = 91;
inline constexpr std::uint32_t KEY_PSEUDO_KEYBOARD = 92;
inline constexpr std::uint32_t KEY_PSEUDO_TIMER3 = 94;
inline constexpr std::uint32_t KEY_PSEUDO_TIMER2 = 95;

inline constexpr std::uint8_t UI_KEY_FIFO_SLOTS = 6;
struct KeyFifo {
    std::uint32_t codes[UI_KEY_FIFO_SLOTS];
    std::uint8_t pending;
    std::uint8_t write;
    std::uint8_t read;
};
extern KeyFifo KeyInputFifo;
// Appends code; a code that finds six pending is dropped (indices unchanged). 1 stored, 0 dropped.
std::uint8_t UI_KeyFifo_Put(std::uint32_t code);

// Rewrites an EVT_KEY on one of the toolkit's built-in items (list rows, drop-down keys, keyboard
// keys, the note button, the soft keys) into the event of the widget that owns it; other events
// stay as they are.
void UI_Event_RouteWidgetKey(AppEvent* event);
// The low byte of the highlight element of an item on the top screen (its own item table, then
// the general one); 0 when no row has the item.
std::uint8_t UI_Item_ElementForKey(std::uint32_t item);

// ---- Screens --------------------------------------------------------------------------------

// builder(opener, argument) -> the new screen.
using ScreenBuilderFn = ScreenWidget* (*)(ScreenWidget* opener, std::uint32_t argument);
struct ScreenBuilderRow {
    std::uint32_t id;
    ScreenBuilderFn builder;
};

// The calibration state the calibration screens keep and the UI step reads and clears on a
// sensor change (owned by the calibration screens).
inline constexpr std::uint8_t UI_CHANNELS = 2;
struct UiCalibrationState {
    std::uint8_t channel;  // channel of the calibration screens (0-1)
    std::uint8_t elec_cal_running[UI_CHANNELS];
    // Per channel (UI_CHANNELS bytes): 1 while a pharma waters verification runs; the screens
    // point it at the sensor link's flags. None: nothing to clear.
    std::uint8_t* verification_running;
    std::uint32_t sensor_state;  // running sensor calibration: 2 and 4 in progress
    std::uint8_t procedure;      // its procedure byte (8: the procedure with an icon of its own)
};
// The registered calibration state, none before a registration gives one.
UiCalibrationState* UI_Main_Calibration();
// The registered rights callback of the login screens, none before a registration gives one.
using UiApplyRightsFn = void (*)(std::uint32_t user);
UiApplyRightsFn UI_Main_ApplyRightsHook();

// What the screen layers hand to the toolkit: builder tables (one per layer, constant) and the
// callbacks the toolkit calls. A missing callback does nothing; without a start-screen init the
// start screen gets the full window, without its handler GUI_ScreenHandler.
inline constexpr std::uint8_t UI_SCREEN_BUILDER_TABLES = 4;
struct UiScreenRegistration {
    const ScreenBuilderRow* builders[UI_SCREEN_BUILDER_TABLES];
    std::size_t builder_counts[UI_SCREEN_BUILDER_TABLES];
    ScreenInitFn startup_init;
    WidgetHandlerFn startup_handler;
    void (*sensor_ident_apply_sensor)();
    void (*cal_procedure_end_on_sensor_change)();
    void (*login_apply_rights)(std::uint32_t user);
    UiCalibrationState* calibration;
};
// Registers the screen layers' tables (copied; none clears them). Before the firmware starts.
void UI_Main_RegisterScreens(const UiScreenRegistration* registration);
// A copy of the registration in force (all empty before the first): each screen layer reads it,
// sets its own entries and registers it again. Before the firmware starts.
UiScreenRegistration UI_Main_GetScreenRegistration();

// The screen ids with a row, in row order (121 rows; SCREEN_QUESTION has none).
inline constexpr std::size_t UI_SCREEN_TABLE_ROWS = 121;
extern const std::uint32_t ScreenTableIds[UI_SCREEN_TABLE_ROWS];
// The one writable field: the overlay builder of SCREEN_HOME_MENU's row (the access screen the
// home screen chooses by the protection mode); none: no overlay.
extern ScreenBuilderFn UiHomeMenuOverlay;
// The builder of id: the registered tables first, then the toolkit's own screens (message box,
// check list); none for an id without a row or without a builder.
ScreenBuilderFn UI_ScreenTable_Builder(std::uint32_t id);
ScreenBuilderFn UI_ScreenTable_Overlay(std::uint32_t id);

// ---- Handles ----------------------------------------------------------------------------------

// A record or callback that travels in an event's c word: slot (low 8 bits) and generation
// (upper 24 bits, never 0). 0 is no handle.
//
// Ownership: a handle that an EVT_OPEN_SCREEN event carries belongs to the screens built with it
// (their value): GUI_CreateScreen counts each, GUI_ReleaseScreen gives the handle back when the
// last of them closes, and the UI step gives it back at once when the builder builds no screen
// and no open screen holds it. So an opener may make a fresh handle for every opening, one that
// keeps its handle in a static finds it released after the screen closed and makes a new one
// (UI_Handle_Resolve gives 0), and a screen that hands its own handle on (to the keyboard, to an
// overlay) keeps it while it stays open. The UI start-up gives back the handles that only screens
// held. A kept handle (UI_Handle_MakeKept) is the exception, for a record that many events carry
// at once. Handles sent to widgets (EVT_ENABLE) go back through UI_Handle_Release by their maker.
inline constexpr std::uint8_t UI_HANDLE_SLOTS = 32;
// A free slot's handle for value (a record's address or a callback); 0 when all are taken.
std::uint32_t UI_Handle_Make(std::uintptr_t value);
// As UI_Handle_Make, but a screen opened with the handle does not give it back: only
// UI_Handle_Release frees it.
std::uint32_t UI_Handle_MakeKept(std::uintptr_t value);
// The value of a live handle, 0 for 0, a released or an unknown handle.
std::uintptr_t UI_Handle_Resolve(std::uint32_t handle);
// Frees the slot; later resolves of the handle give 0.
void UI_Handle_Release(std::uint32_t handle);
// Counts a screen created with value (GUI_CreateScreen): nothing for a value that is no live
// handle or for a kept handle.
void UI_Handle_HoldScreenValue(std::uint32_t value);
// Gives back the handle a closing screen was created with once no other open screen holds it:
// nothing for a value that is no live handle (a record index, a plain value, a handle released
// already) or for a kept handle.
void UI_Handle_ReleaseScreenValue(std::uint32_t value);
// The slots in use (for tests and diagnostics).
std::uint8_t UI_Handle_InUse();

// ---- State ------------------------------------------------------------------------------------

extern ScreenWidget* UiTopScreen;
// The SCREEN_* id of the top screen (0 before the first); any thread.
extern std::atomic<std::uint32_t> UiCurrentScreenId;
extern std::uint8_t UiNotifyHold;
// Other names of UiNotifyHold: set while a save is running (Cancel of the question does nothing).
inline std::uint8_t& UiBusyFlag = UiNotifyHold;
inline std::uint8_t& UiSaveWaitFlag = UiNotifyHold;
extern std::uint8_t UiRedrawRequest;
struct PromptRecord {
    std::uint32_t channel;
    std::uint32_t prompt;  // row of the prompt table (prompt number 0-21)
};
extern PromptRecord UiPromptRecord;
extern std::uint16_t UiPromptCount;
// The handle of UiPromptRecord that prompts carry in c.
std::uint32_t UI_Main_PromptHandle();

// Makes screen the top screen and publishes its id.
void UI_Main_SetTopScreen(ScreenWidget* screen);

// Start-up, in order: start-page variables, soft-timer slot 0 (UI tick, 1 s), the inactivity
// timer (IdleHooks.restart), slot 2 (icon blink, 500 ms, in the tick), the key scanner reset, the
// UI rings emptied, every widget pool emptied and the relay-user node pool linked,
// UiShadeRect the full screen, UiPromptCount 0, then SCREEN_STARTUP (layout 3326) built, refreshed,
// made the top screen and drawn. Takes the display lock. Result 1.
std::uint32_t UI_Main_Initialize();
// One pass: icon blink, redraw request, main-loop timers of the UI (ids 1, 6, 27-28, 37-38), key
// codes into KeyInputFifo, one key code to one event, one channel notification (unless
// UiNotifyHold), one UI event to the top screen, then the frame to the mirror. Takes the display
// lock. Result 1.
std::uint32_t UI_Main_Process();

// Body of "GUI_Task": argument is the task's mailbox (RtosMailbox*). Waits at most 1 s at a time
// for a message {redraw only, focus element, page id} and serves it under the display lock; ends
// when the application running flag is cleared. Nothing posts to it.
void GUI_TaskFunction(void* argument);

// Fills AppMainServices::ui_main_initialize, ui_main_process and gui_task, keeping the other
// entries. Before the firmware starts.
void UI_Main_RegisterServices();
