// The Reset screen (SCREEN_RESET) and its confirmation (SCREEN_RESET_CONFIRM): the reset items,
// which targets they apply to, the working list the check list edits, and the confirmation's
// wait for the parameter store and the channels' marker jobs.
//
// One reset is one commit: every action of a confirmation runs inside the same UI step, none of
// them blocks or commits on its own (they set parameters and SettingsDirty, or queue sensor
// jobs), so the store's next commit takes all of their writes together, and a power cut leaves
// either the old or the new store whole.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t UI_RESET_ITEMS = 18;
inline constexpr std::size_t UI_RESET_TARGET_TYPES = 12;
inline constexpr std::uint8_t UI_RESET_TARGET_SYSTEM = 255;
inline constexpr std::uint32_t UI_RESET_MASK_SYSTEM = 0x1;
inline constexpr std::uint32_t UI_RESET_MASK_ANALOG = 0x2000;

// Item ids with a listing condition or an action.
inline constexpr std::uint8_t UI_RESET_ID_CONFIGURATION = 0x29;
inline constexpr std::uint8_t UI_RESET_ID_AOUT_CAL = 0x2A;
inline constexpr std::uint8_t UI_RESET_ID_AIN_CAL = 0x2B;
inline constexpr std::uint8_t UI_RESET_ID_METER_CAL = 0x2C;
inline constexpr std::uint8_t UI_RESET_ID_PASSWORD = 0x38;

// An action gets the target byte (255 "System", else the channel index); the result is not used.
using ResetActionFn = std::uint8_t (*)(std::uint8_t target);

struct ResetCommandRow {
    std::uint8_t id;        // item id; the check list shows text 460 + id
    std::uint8_t selected;  // 1 ticked
    std::uint32_t mask;     // targets whose mask shares a bit with it list the row
    ResetActionFn action;   // none: nothing to do
};

struct ResetTargetMask {
    std::uint32_t sensor_type;
    std::uint32_t mask;
};

// The rows in list and execution order. Only the selected flags change.
extern ResetCommandRow ResetCommandTable[UI_RESET_ITEMS];
extern const ResetTargetMask ResetTargetMasks[UI_RESET_TARGET_TYPES];

struct ResetPair {
    std::uint8_t id;
    std::uint8_t selected;
};

// What decides whether a row with a listing condition is offered.
struct ResetListConditions {
    std::uint8_t analog_inputs;  // number of analog inputs of the topology
    std::uint8_t any_analog;     // some channel not in digital mode
    std::uint8_t user;           // current user (0 administrator, 4 nobody)
};

struct ResetContext {
    std::uint8_t target;  // UI_RESET_TARGET_SYSTEM or a channel index
    std::uint32_t mask;
    std::uint8_t count;  // pairs in list
    ResetPair list[UI_RESET_ITEMS];
};
extern ResetContext UiResetContext;

void UI_ScreenReset_ClearSelection(ResetCommandRow* table, std::size_t n);
std::uint8_t UI_ScreenReset_AnySelected(const ResetCommandRow* table, std::size_t n);
// Copies each pair's flag into the row with its id; ids not in the table are ignored.
void UI_ScreenReset_ApplySelection(ResetCommandRow* table, const ResetPair* pairs, std::size_t n);

// A channel is ready when its sensor is connected, it runs (CHANNEL_STATE 5) and no channel event
// waits.
bool UI_ScreenReset_IsReady(std::uint8_t channel);

// The mask of a digital channel by its configured sensor type; 0 when the type has no row.
std::uint32_t UI_ScreenReset_DigitalMask(std::uint32_t sensor_type);
// The mask of a target as the channels stand now: System 0x1, an analog-mode channel 0x2000, a
// digital channel by its type. A target above 5 other than System yields keep.
std::uint32_t UI_ScreenReset_TargetMask(std::uint8_t target, std::uint32_t keep);

// Clears every selection, stores the target and its mask.
void UI_ScreenReset_SetTarget(ResetContext* context, ResetCommandRow* table, std::uint8_t target);
// The context's list: the rows sharing a mask bit whose condition holds, in table order.
void UI_ScreenReset_BuildListFor(ResetContext* context, const ResetCommandRow* table,
                                 const ResetListConditions& conditions);
// The same with the conditions read from the topology, the channels and the login.
void UI_ScreenReset_BuildList(ResetContext* context, const ResetCommandRow* table);
// Clears every selection, then applies the list's flags.
void UI_ScreenReset_ApplyList(ResetContext* context, ResetCommandRow* table);
// Each selected row in table order: flag cleared, action called with the target. Nothing here
// waits or commits; the actions' writes go to the store's next commit together.
void UI_ScreenReset_RunSelected(ResetContext* context, ResetCommandRow* table);

// ---- The confirmation's wait ------------------------------------------------------------------

// The confirmation's wait ends at the latest on this EVT_TICK after Yes (one tick a second).
inline constexpr std::uint32_t UI_RESET_WAIT_TICKS = 30;

enum class ResetWaitOutcome : std::uint8_t {
    Waiting,     // keep the "Please wait..." box
    Done,        // committed and every marker reached: close
    NotSaved,    // the commit finished with result 0: error box
    BoardError,  // the limit passed, or a board reported an error for a pending channel
};

struct ResetWaitState {
    std::uint8_t busy;    // 1 from Yes until the outcome
    std::uint32_t ticks;  // EVT_TICKs seen since Yes
};

// One step of the wait: committed tells whether the store has finished its commit, result its
// commit result, pending whether some channel still waits for its marker job; tick is true for
// an EVT_TICK. Sets busy to 0 on every outcome but Waiting.
ResetWaitOutcome UI_ScreenReset_WaitStep(ResetWaitState* state, bool committed,
                                         std::uint32_t result, bool pending, bool tick);

// ---- The screens ------------------------------------------------------------------------------

struct ScreenWidget;
struct MenuItemWidget;
struct WidgetHeader;
struct AppEvent;

inline constexpr std::uint16_t PAGE_RESET = 183;
inline constexpr std::uint16_t PAGE_RESET_CONFIRM = 2225;
inline constexpr std::uint32_t WID_RESET_TARGET = 12317;
inline constexpr std::uint32_t WID_RESET_CONFIGURE = 12320;
inline constexpr std::uint32_t WID_RESET_START = 12323;
inline constexpr std::uint32_t WID_RESET_ACTION_LABEL = 12436;
inline constexpr std::uint32_t WID_RESET_YES = 12469;
inline constexpr std::uint32_t WID_RESET_NO = 12472;

// The ScreenTable builders. Every build of SCREEN_RESET starts at "System" with nothing ticked;
// the confirmation takes the target as its argument.
ScreenWidget* UI_ScreenReset_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenResetConfirm_Build(ScreenWidget* opener, std::uint32_t argument);
// Yes: the selected actions in one go, the ready channels marked (UI_SaveWait_MarkReadyChannels),
// "Please wait...", the wait begins. Result 1.
std::uint32_t UI_ScreenResetConfirm_OnYes(MenuItemWidget* item);
// While the wait runs: closes once the store has committed and no channel is pending; a commit
// with result 0 closes and opens the error box "Settings could not be saved."; at the limit, or
// on EVT_BOARD_COMM_ERROR for a pending channel, the popup becomes the board-error box ("Exit").
std::uint32_t UI_ScreenResetConfirm_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The confirmation's wait as it stands (for tests and the popup).
extern ResetWaitState UiResetWait;
