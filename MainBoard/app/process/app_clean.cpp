/*
 * Runs the clean cycle as a table-driven state machine. In each main-loop pass it reads the
 * settings and the clean relay, then feeds events to Run, which looks up the action for the
 * current state and event in kTransitions and calls it from kActionTable. Actions switch the clean
 * condition on the relay, set or clear the HOLD_CLEAN hold on the cleaned channels, start or stop
 * the three one-shot timers and move to the next phase. Timer callbacks run in the tick and only
 * put their code in the atomic queue. The next pass turns those codes into events, so every action
 * runs in the application task.
 */
#include "app_clean.h"

#include <atomic>
#include <cmath>
#include <cstddef>

#include "app_channel.h"
#include "app_hold.h"
#include "app_relay.h"
#include "app_timer.h"

namespace {

constexpr std::uint32_t kSecondsPerHour = 3600;
// Smallest interval magnitude that Configured counts as set, so an interval of 0 h leaves the
// cycle unconfigured.
constexpr double kZeroInterval = 1e-12;

// Events in the order of kTransitions' columns; Count sizes the table.
enum class CleanEvent : std::uint8_t {
    kConfigured = 0,
    kCleanTimeOver = 1,
    kRecoveryOver = 2,
    kIntervalOver = 3,
    kNotConfigured = 4,
    kRelayChanged = 5,
    kHeld = 6,  // a cleaned channel held by a category other than the clean cycle
    kNotHeld = 7,
    kManualStart = 8,
    kManualStop = 9,
    Count = 10,
};
// One row per CleanPhase value 0-9, and Run indexes the row with g_state.state directly.
constexpr std::size_t kStates = 10;
constexpr std::size_t kEvents = static_cast<std::size_t>(CleanEvent::Count);
// Must equal the number of entries in kActionTable; TransitionsInRange checks every table value
// against it.
constexpr std::size_t kActions = 30;

// CleanState: the cycle's own record.
struct CleanState {
    // Copies of the settings, refreshed at the start of every pass so that timers started in that
    // pass use the current values.
    std::uint32_t clean_time_s = 0;
    float interval_hours = 0.0f;
    std::uint16_t recovery_s = 0;
    // The relay of the pass before. Actions switch this one off, so a relay that just changed to
    // another one or to 0 is still the one turned off.
    std::uint8_t previous_relay = 0;
    std::uint8_t relay = 0;
    std::uint8_t state = CLEAN_IDLE;
    std::uint8_t event = 0;  // the event run last
    std::uint8_t manual_command = CLEAN_MANUAL_NONE;
    std::uint8_t manual_flag = 0;
};

// CleanTransitionTable: action index per state (rows) and event (columns); 0 does nothing.
constexpr std::uint8_t kTransitions[kStates][kEvents] = {
    // events: 0  1  2  3  4  5  6  7  8  9
    {1, 0, 0, 0, 0, 0, 20, 0, 24, 0},    // 0 idle
    {0, 2, 0, 0, 3, 4, 14, 0, 0, 0},     // 1 cleaning
    {0, 0, 6, 7, 8, 0, 5, 0, 0, 0},      // 2 recovery
    {0, 0, 0, 9, 10, 0, 15, 0, 24, 0},   // 3 waiting
    {0, 16, 0, 0, 17, 18, 0, 19, 0, 0},  // 4 cleaning, held
    {0, 0, 11, 0, 12, 0, 0, 13, 0, 0},   // 5 recovery, held
    {0, 0, 0, 20, 22, 0, 0, 21, 0, 0},   // 6 waiting, held
    {0, 0, 0, 0, 0, 0, 0, 23, 0, 0},     // 7 due, held
    {0, 0, 0, 0, 28, 27, 0, 0, 0, 25},   // 8 manual cleaning
    {0, 0, 26, 0, 29, 0, 0, 0, 0, 0},    // 9 manual recovery
};

// Declared here so kActionTable can name them before their definitions; each number is the
// function's index in kActionTable and the value kTransitions uses for it.
void Nothing();
void StartCleaning();                  // 1
void EndCleanTime();                   // 2
void StopCleaning();                   // 3
void MoveRelay();                      // 4
void ToRecoveryHeld();                 // 5
void EndRecovery();                    // 6
void CleanAgainInRecovery();           // 7
void StopInRecovery();                 // 8
void StartCleaningAgain();             // 9
void StopWaiting();                    // 10
void EndRecoveryHeld();                // 11
void StopInRecoveryHeld();             // 12
void RecoveryNoLongerHeld();           // 13
void ToCleaningHeld();                 // 14
void ToWaitingHeld();                  // 15
void EndCleanTimeHeld();               // 16
void StopCleaningHeld();               // 17
void MoveRelayHeld();                  // 18
void ToCleaning();                     // 19
void ToDueHeld();                      // 20
void ToWaiting();                      // 21
void StopWaitingHeld();                // 22
void DueNoLongerHeld();                // 23
void StartManual();                    // 24
void StopManual();                     // 25
void EndManualRecovery();              // 26
void MoveRelayManual();                // 27
void EndManualUnconfigured();          // 28
void EndManualRecoveryUnconfigured();  // 29

// CleanActionTable, by action index.
constexpr void (*kActionTable[kActions])() = {
    Nothing,
    StartCleaning,
    EndCleanTime,
    StopCleaning,
    MoveRelay,
    ToRecoveryHeld,
    EndRecovery,
    CleanAgainInRecovery,
    StopInRecovery,
    StartCleaningAgain,
    StopWaiting,
    EndRecoveryHeld,
    StopInRecoveryHeld,
    RecoveryNoLongerHeld,
    ToCleaningHeld,
    ToWaitingHeld,
    EndCleanTimeHeld,
    StopCleaningHeld,
    MoveRelayHeld,
    ToCleaning,
    ToDueHeld,
    ToWaiting,
    StopWaitingHeld,
    DueNoLongerHeld,
    StartManual,
    StopManual,
    EndManualRecovery,
    MoveRelayManual,
    EndManualUnconfigured,
    EndManualRecoveryUnconfigured,
};

// Evaluated at compile time by the static_assert: a table value of kActions or more would index
// past kActionTable.
constexpr bool TransitionsInRange() {
    for (const auto& row : kTransitions) {
        for (std::uint8_t action : row) {
            if (action >= kActions) {
                return false;
            }
        }
    }
    return true;
}
static_assert(TransitionsInRange());

CleanConfig g_config;
CleanState g_state;
// The timer codes: the tick writes them, the pass takes them. 0 is a free entry.
std::atomic<std::uint32_t> g_queue[CLEAN_QUEUE_SIZE];
// Entry of the last code written: QueueCode starts its search there and TakeQueuedCodes walks
// backwards from it.
std::atomic<std::uint32_t> g_queue_index{0};

void Run(CleanEvent event);
void QueueCode(std::uint32_t code);
void TakeQueuedCodes();
bool Configured();
void RelayOn(std::uint8_t relay);
void RelayOff(std::uint8_t relay);
void Hold();
void Release();
void StartTimers();
void StopTimer(std::uint8_t slot);
bool IntervalTimerActive();

}  // namespace

CleanConfig* APP_CLEAN_GetConfig() {
    return &g_config;
}

void APP_CLEAN_Initialize() {
    g_state = CleanState{};
    for (auto& entry : g_queue) {
        entry.store(0, std::memory_order_relaxed);
    }
    g_queue_index.store(0, std::memory_order_relaxed);
    // Stopped so that no timer left running can put a code into the freshly emptied queue.
    StopTimer(APP_TIMER_SLOT_CLEAN_INTERVAL);
    StopTimer(APP_TIMER_SLOT_CLEAN_TIME);
    StopTimer(APP_TIMER_SLOT_CLEAN_RECOVERY);
}

std::uint8_t APP_CLEAN_GetPhase() {
    return g_state.state;
}

std::uint8_t APP_CLEAN_GetRelay() {
    return g_state.relay;
}

std::uint8_t APP_CLEAN_GetPreviousRelay() {
    return g_state.previous_relay;
}

void APP_CLEAN_SetManualCommand(std::uint8_t command) {
    // A value above CLEAN_MANUAL_STOP is dropped and leaves any pending command in place.
    if (command <= CLEAN_MANUAL_STOP) {
        g_state.manual_command = command;
    }
}

std::uint8_t APP_CLEAN_GetManualCommand() {
    return g_state.manual_command;
}

void APP_CLEAN_SetManualFlag(std::uint8_t flag) {
    g_state.manual_flag = flag;
}

std::uint8_t APP_CLEAN_GetManualFlag() {
    return g_state.manual_flag;
}

void APP_CLEAN_Process() {
    // No events at all until the channels have finished starting, so no timer starts and no relay
    // switches before then.
    if (APP_CHANNEL_GetStartupDone() == 0) {
        return;
    }
    g_state.clean_time_s = g_config.clean_time_s;
    g_state.interval_hours = g_config.interval_hours;
    g_state.recovery_s = g_config.recovery_s;
    // Shifting before reading makes previous_relay the relay of the last pass. For example, after
    // a change from relay 3 to 0, previous is 3 and relay is 0, and StopCleaning turns off relay
    // 3.
    g_state.previous_relay = g_state.relay;
    g_state.relay = APP_RELAY_GetAssignment(RELAY_SLOT_CLEAN);

    // The hold event runs first so a state can move to or from its held variant before this pass's
    // later events are looked up. Idle with a hold goes to due held and starts no cleaning until
    // the hold ends.
    Run(APP_HOLD_IsHeld(g_config.channel_mask) != 0 ? CleanEvent::kHeld : CleanEvent::kNotHeld);
    if (g_state.manual_command == CLEAN_MANUAL_START ||
        g_state.manual_command == CLEAN_MANUAL_STOP) {
        const CleanEvent manual = g_state.manual_command == CLEAN_MANUAL_START
                                      ? CleanEvent::kManualStart
                                      : CleanEvent::kManualStop;
        // Cleared before Run so each command is taken once, even when the state has no action for
        // it.
        g_state.manual_command = CLEAN_MANUAL_NONE;
        Run(manual);
    }
    // A manual cleaning needs only a relay, not an interval or a clean time. With a relay, the
    // event run last in this pass (held, not held or the manual command) is run again; without
    // one, kNotConfigured ends the manual cleaning.
    if (g_state.state == CLEAN_MANUAL || g_state.state == CLEAN_MANUAL_RECOVERY) {
        Run(g_state.relay != 0 ? static_cast<CleanEvent>(g_state.event)
                               : CleanEvent::kNotConfigured);
    } else {
        // Outside the manual phases the full check runs in every pass. Idle starts cleaning on the
        // first configured pass, and a running phase stops once the interval, clean time or relay
        // is cleared.
        Run(Configured() ? CleanEvent::kConfigured : CleanEvent::kNotConfigured);
    }
    // Timer codes come after the state events, so a timer that ended in the tick is looked up in
    // the state this pass has reached.
    TakeQueuedCodes();
    // A change to or from relay 0 is left to the configured check; only a move between two
    // assigned relays runs kRelayChanged.
    if (g_state.relay != g_state.previous_relay && g_state.relay != 0 &&
        g_state.previous_relay != 0) {
        Run(CleanEvent::kRelayChanged);
    }
}

void APP_CLEAN_OnIntervalTimer() {
    QueueCode(CLEAN_CODE_INTERVAL);
}

void APP_CLEAN_OnCleanTimer() {
    QueueCode(CLEAN_CODE_CLEAN_TIME);
}

void APP_CLEAN_OnRecoveryTimer() {
    QueueCode(CLEAN_CODE_RECOVERY);
}

namespace {

void Run(CleanEvent event) {
    // Stored before the action so the manual branch of APP_CLEAN_Process can run the same event
    // again; action 0 is Nothing.
    g_state.event = static_cast<std::uint8_t>(event);
    kActionTable[kTransitions[g_state.state][static_cast<std::size_t>(event)]]();
}

// The tick: the entry at the index, or the next free one after it. Three one-shot timers never
// fill the four entries, so a full queue (which would drop the code) does not occur.
void QueueCode(std::uint32_t code) {
    // Compare-exchange from 0 takes only a free entry, so two codes never share one. The release
    // order pairs with the acquire exchange in TakeQueuedCodes.
    std::uint32_t index = g_queue_index.load(std::memory_order_relaxed);
    for (std::uint8_t tried = 0; tried < CLEAN_QUEUE_SIZE; ++tried) {
        std::uint32_t expected = 0;
        if (g_queue[index].compare_exchange_strong(expected, code, std::memory_order_release)) {
            g_queue_index.store(index, std::memory_order_relaxed);
            return;
        }
        index = (index + 1) % CLEAN_QUEUE_SIZE;
    }
}

// Newest first: backwards from the index.
void TakeQueuedCodes() {
    // With newest 1 the entries are read in the order 1, 0, 3, 2. The exchange empties each entry
    // so a code runs once, and a free entry (0) falls to default.
    const std::uint32_t newest = g_queue_index.load(std::memory_order_relaxed);
    for (std::uint32_t k = 0; k < CLEAN_QUEUE_SIZE; ++k) {
        const std::uint32_t index = (newest + CLEAN_QUEUE_SIZE - k) % CLEAN_QUEUE_SIZE;
        switch (g_queue[index].exchange(0, std::memory_order_acquire)) {
            case CLEAN_CODE_INTERVAL:
                Run(CleanEvent::kIntervalOver);
                break;
            case CLEAN_CODE_CLEAN_TIME:
                Run(CleanEvent::kCleanTimeOver);
                break;
            case CLEAN_CODE_RECOVERY:
                Run(CleanEvent::kRecoveryOver);
                break;
            default:
                break;
        }
    }
}

bool Configured() {
    // The interval must lie beyond ±1e-12 h, and both a clean time and a relay must be set; with
    // any one missing, the state machine gets kNotConfigured.
    return std::fabs(g_state.interval_hours) > kZeroInterval && g_state.clean_time_s != 0 &&
           g_state.relay != 0;
}

void RelayOn(std::uint8_t relay) {
    // Only the clean condition of the relay is set or cleared, through the driver ops with the
    // relay records.
    APP_RELAY_GetDriverOps()->set_condition(relay, RELAY_COND_CLEAN, APP_RELAY_GetRecords());
}

void RelayOff(std::uint8_t relay) {
    APP_RELAY_GetDriverOps()->clear_condition(relay, RELAY_COND_CLEAN, APP_RELAY_GetRecords());
}

void Hold() {
    APP_HOLD_Set(HOLD_CLEAN, g_config.channel_mask);
}

void Release() {
    // Clears with the mask HOLD_CLEAN holds now rather than the settings' mask, so channels held
    // before a change of channel_mask are released too.
    APP_HOLD_Clear(HOLD_CLEAN, APP_HOLD_GetCategoryMask(HOLD_CLEAN));
}

void StartTimer(std::uint8_t slot, std::uint32_t seconds, SoftTimerCallback callback) {
    APP_TIMER_Start(slot, seconds, 0, callback, 1);
}

// The interval and the clean time.
void StartTimers() {
    // Rounded: 0.1 h is 360 s although the float holds a little less.
    StartTimer(APP_TIMER_SLOT_CLEAN_INTERVAL,
               static_cast<std::uint32_t>(std::lround(g_state.interval_hours * kSecondsPerHour)),
               APP_CLEAN_OnIntervalTimer);
    StartTimer(APP_TIMER_SLOT_CLEAN_TIME, g_state.clean_time_s, APP_CLEAN_OnCleanTimer);
}

void StartRecoveryTimer() {
    StartTimer(APP_TIMER_SLOT_CLEAN_RECOVERY, g_state.recovery_s, APP_CLEAN_OnRecoveryTimer);
}

void StopTimer(std::uint8_t slot) {
    APP_TIMER_Stop(slot);
}

void StopIntervalAndCleanTimers() {
    StopTimer(APP_TIMER_SLOT_CLEAN_INTERVAL);
    StopTimer(APP_TIMER_SLOT_CLEAN_TIME);
}

void StopRecoveryAndIntervalTimers() {
    StopTimer(APP_TIMER_SLOT_CLEAN_RECOVERY);
    StopTimer(APP_TIMER_SLOT_CLEAN_INTERVAL);
}

bool IntervalTimerActive() {
    return APP_TIMER_IsActive(APP_TIMER_SLOT_CLEAN_INTERVAL) != 0;
}

void To(CleanPhase phase) {
    g_state.state = phase;
}

// Held by another category: the due state and a re-apply; else idle.
void EndManualCleaning() {
    // Cleared on both ways a manual cleaning ends without a relay, so the clean menu sees the end.
    g_state.manual_flag = 0;
    // Still held by another category: due held waits for the release, and the holds are re-applied
    // after this cycle's Release.
    if (APP_HOLD_IsHeld(g_config.channel_mask) != 0) {
        To(CLEAN_DUE_HELD);
        APP_HOLD_ReapplyAll();
    } else {
        To(CLEAN_IDLE);
    }
}

void Nothing() {}

void StartCleaning() {
    // Relay, hold and both timers start in one action. previous_relay is set to the relay switched
    // on, so later actions turn off that same relay.
    RelayOn(g_state.relay);
    Hold();
    StartTimers();
    g_state.previous_relay = g_state.relay;
    To(CLEAN_CLEANING);
}

void EndCleanTime() {
    // The hold stays on through recovery; only the relay goes off and the recovery timer starts.
    RelayOff(g_state.previous_relay);
    StartRecoveryTimer();
    To(CLEAN_RECOVERY);
}

void StopCleaning() {
    RelayOff(g_state.previous_relay);
    // The recovery timer is not running while cleaning, so only the interval and clean-time timers
    // are stopped.
    Release();
    StopIntervalAndCleanTimers();
    To(CLEAN_IDLE);
}

void MoveRelayTo(CleanPhase phase) {
    // The old relay goes off and the new one on. Both timers restart, so the cleaning on the new
    // relay gets its full clean time, and the hold is kept.
    RelayOff(g_state.previous_relay);
    StopIntervalAndCleanTimers();
    RelayOn(g_state.relay);
    StartTimers();
    To(phase);
}

void MoveRelay() {
    MoveRelayTo(CLEAN_CLEANING);
}

void ToRecoveryHeld() {
    To(CLEAN_RECOVERY_HELD);
}

void EndRecovery() {
    // The interval timer keeps running, and its code starts the next cleaning from waiting.
    Release();
    To(CLEAN_WAITING);
}

void CleanAgainInRecovery() {
    // The interval ended during recovery. The recovery timer stops and a new cleaning starts, with
    // the hold still set from the last one.
    StopTimer(APP_TIMER_SLOT_CLEAN_RECOVERY);
    RelayOn(g_state.relay);
    StartTimers();
    To(CLEAN_CLEANING);
}

void StopInRecovery() {
    // The relay is already off since the clean time ended; this releases the hold and stops the
    // two timers that can still run.
    Release();
    StopRecoveryAndIntervalTimers();
    To(CLEAN_IDLE);
}

void StartCleaningAgain() {
    RelayOn(g_state.relay);
    Hold();
    StartTimers();
    To(CLEAN_CLEANING);
}

void StopWaiting() {
    // In waiting only the interval timer runs and nothing is held.
    StopTimer(APP_TIMER_SLOT_CLEAN_INTERVAL);
    To(CLEAN_IDLE);
}

void EndRecoveryHeld() {
    Release();
    To(CLEAN_WAITING_HELD);
    APP_HOLD_ReapplyAll();
}

void StopInRecoveryHeld() {
    Release();
    StopRecoveryAndIntervalTimers();
    To(CLEAN_DUE_HELD);
    APP_HOLD_ReapplyAll();
}

void RecoveryNoLongerHeld() {
    // An interval that ends in recovery held has no action, and its code is dropped. So an
    // interval timer no longer running means the cleaning is due: it starts now, with the hold
    // still set from the last cleaning.
    if (IntervalTimerActive()) {
        To(CLEAN_RECOVERY);
        return;
    }
    RelayOn(g_state.relay);
    StartTimers();
    To(CLEAN_CLEANING);
}

void ToCleaningHeld() {
    To(CLEAN_CLEANING_HELD);
}

void ToWaitingHeld() {
    To(CLEAN_WAITING_HELD);
}

void EndCleanTimeHeld() {
    RelayOff(g_state.previous_relay);
    StartRecoveryTimer();
    To(CLEAN_RECOVERY_HELD);
}

void StopCleaningHeld() {
    RelayOff(g_state.previous_relay);
    Release();
    StopIntervalAndCleanTimers();
    To(CLEAN_DUE_HELD);
    APP_HOLD_ReapplyAll();
}

void MoveRelayHeld() {
    MoveRelayTo(CLEAN_CLEANING_HELD);
}

void ToCleaning() {
    To(CLEAN_CLEANING);
}

void ToDueHeld() {
    To(CLEAN_DUE_HELD);
}

void ToWaiting() {
    To(CLEAN_WAITING);
}

void StopWaitingHeld() {
    StopTimer(APP_TIMER_SLOT_CLEAN_INTERVAL);
    To(CLEAN_DUE_HELD);
}

void DueNoLongerHeld() {
    // Every way into due held has released HOLD_CLEAN or never set it, so the hold is set again
    // along with the relay and timers.
    if (!Configured()) {
        To(CLEAN_IDLE);
        return;
    }
    RelayOn(g_state.relay);
    Hold();
    StartTimers();
    To(CLEAN_CLEANING);
}

// The interval timer keeps running.
void StartManual() {
    // No clean timer starts, so the cleaning lasts until a manual stop or until the relay
    // assignment is removed.
    RelayOn(g_state.relay);
    Hold();
    g_state.previous_relay = g_state.relay;
    To(CLEAN_MANUAL);
}

void StopManual() {
    RelayOff(g_state.previous_relay);
    StartRecoveryTimer();
    To(CLEAN_MANUAL_RECOVERY);
}

void EndManualRecovery() {
    Release();
    // An interval timer still running means an automatic cycle is going, so the cycle returns to
    // waiting (or waiting held); otherwise it goes to idle or due held.
    const bool interval = IntervalTimerActive();
    if (APP_HOLD_IsHeld(g_config.channel_mask) != 0) {
        To(interval ? CLEAN_WAITING_HELD : CLEAN_DUE_HELD);
        APP_HOLD_ReapplyAll();
    } else {
        To(interval ? CLEAN_WAITING : CLEAN_IDLE);
    }
}

void MoveRelayManual() {
    // Unlike MoveRelay, no timers restart, because a manual cleaning has no clean time.
    RelayOff(g_state.previous_relay);
    RelayOn(g_state.relay);
    To(CLEAN_MANUAL);
}

void EndManualUnconfigured() {
    // The relay was removed during a manual cleaning. The old relay goes off, the hold is released
    // and the interval stops before EndManualCleaning picks idle or due held.
    RelayOff(g_state.previous_relay);
    Release();
    StopTimer(APP_TIMER_SLOT_CLEAN_INTERVAL);
    EndManualCleaning();
}

void EndManualRecoveryUnconfigured() {
    // The relay is already off since the manual stop; the hold is released and the recovery and
    // interval timers stop.
    Release();
    StopRecoveryAndIntervalTimers();
    EndManualCleaning();
}

}  // namespace
