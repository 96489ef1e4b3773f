#include <cstdint>

#include "app_ain.h"
#include "app_alarm_post.h"
#include "app_aout.h"
#include "app_backlight.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_clean.h"
#include "app_clock.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_digin.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_log.h"
#include "app_main.h"
#include "app_main_private.h"
#include "app_pid.h"
#include "app_relay.h"
#include "app_setpoint.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_touch.h"

namespace {

constexpr std::uint8_t kLinkPort = 0;
constexpr std::uint16_t kJobIdentifyBoard = 2;
constexpr std::uint8_t kTimerIdPeriodicTrigger = 48;  // slot 49
constexpr std::uint8_t kTimerIdElecCalStep = 47;      // slot 48
constexpr std::uint16_t kClockValidFromYear = 2019;
constexpr std::uint8_t kPrintPort = 0;
constexpr std::uint32_t kPrintPacingPeriod = 100;  // 10 ms steps
constexpr std::uint8_t kPidController = 0;
constexpr std::uint8_t kPidSourceNone = 0xFF;
constexpr std::uint8_t kPidModeManual = 1;
constexpr std::uint8_t kPidKeepLastOutput = 1;
constexpr std::uint8_t kSlotsPerChannel = 4;

// The main loop's own state; the start-up resets it.
struct LoopState {
    std::uint8_t identification_retry = 0;
    std::uint32_t clock_alarm = 0;                         // 1 while the clock alarm is raised
    std::uint32_t logging_latch = 0;                       // 1 for ever once slot 32 has expired
    std::uint32_t hold_relay_masks[APP_RELAY_COUNT] = {};  // per relay, bit c = channel c
};

LoopState g_loop;

bool AcceptBoardIdentity();
void RetryBoardIdentification();
void StepBoardLink();
void RunMainLoopTimers();
void RunCalibrationCommand();
void RequestCommit();
void ReapplyHolds();
void UpdateHoldRelays();
void RunPeriodicControl();
void UpdateAnalogOutputs();
void UpdateRelays();
void CheckClockPlausibility();
void HandleInactivity();
void StepLogging();
void ClaimPrintPort();
bool PollExpired(std::uint8_t slot);
template <typename Result>
Result Ask(Result (*service)());

}  // namespace

void APP_MAIN_Cycle() {
    const AppMainServices& services = APP_MAIN_GetServices();
    if (!AcceptBoardIdentity()) {    // 1
        RetryBoardIdentification();  // 2
    }
    StepBoardLink();                                  // 3
    APP_CHANNEL_Dispatch();                           // 4
    RunMainLoopTimers();                              // 5
    RunCalibrationCommand();                          // 6
    app_main::Call(services.sensor_controller_poll);  // 7
    app_main::Call(services.ui_main_process);         // 8
    RequestCommit();                                  // 9
    APP_DIGIN_Process();                              // 10
    APP_BACKLIGHT_Process();                          // 11
    APP_CLEAN_Process();                              // 12
    APP_SETPOINT_Process();                           // 13
    ReapplyHolds();                                   // 14
    UpdateHoldRelays();                               // 15
    APP_CHANNEL_PeriodicChecks();                     // 16
    RunPeriodicControl();                             // 17
    UpdateAnalogOutputs();                            // 18
    UpdateRelays();                                   // 19
    APP_CLOCK_DaylightSaving();                       // 20
    CheckClockPlausibility();                         // 21
    HandleInactivity();                               // 22
    StepLogging();                                    // 23
}

namespace app_main {

void SetIdentificationRetry(std::uint8_t enable) {
    g_loop.identification_retry = enable;
}

void ResetLoopState() {
    const std::uint8_t retry = g_loop.identification_retry;
    g_loop = LoopState{};
    g_loop.identification_retry = retry;
}

}  // namespace app_main

namespace {

// The user's acceptance of new board identity texts. False when the pass goes on with the
// identification retry: no event, or one of another code or in another board phase (dropped).
bool AcceptBoardIdentity() {
    AppEvent event{};
    if (APP_QUEUE_Take(&BoardIdentityQueue, &event) == 0 || event.code != BOARD_ACCEPT_IDENTITY) {
        return false;
    }
    return APP_BOARD_AcceptIdentities() == 1;
}

// Asks every board that has not reported its identity again, once a second while identifying.
void RetryBoardIdentification() {
    if (APP_BOARD_GetCheckState() != BOARD_CHECK_IDENTIFYING ||
        !PollExpired(APP_TIMER_SLOT_BOARD_IDENT) || g_loop.identification_retry == 0) {
        return;
    }
    APP_TIMER_Start(APP_TIMER_SLOT_BOARD_IDENT, 1, 0, nullptr, 0);
    for (std::uint8_t board = 0; board < APP_BOARD_COUNT; ++board) {
        if (APP_BOARD_GetRecord(board)->state == 0) {
            APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobIdentifyBoard, LINK_KIND_BOARD,
                                                       APP_CHANNEL_GetBoardEndpointKey(board)));
        }
    }
}

// At most one new frame a pass: the first board whose engine is busy ends the step.
void StepBoardLink() {
    LinkPortSchedule* schedule = APP_LINK_GetSchedule(kLinkPort);
    for (std::uint8_t call = 0; call < schedule->count; ++call) {
        if (APP_LINK_ProcessPort(kLinkPort) == 1) {
            return;
        }
    }
    schedule->cursor = 0;
    APP_LINK_SetCurrentBoard(kLinkPort, schedule->boards[0]);
}

// The periodic trigger (id 48, slot 49), then the electrical calibration step timer (id 47).
void RunMainLoopTimers() {
    APP_TIMER_RunExpired(kTimerIdPeriodicTrigger, kTimerIdPeriodicTrigger);
    APP_TIMER_RunExpired(kTimerIdElecCalStep, kTimerIdElecCalStep);
}

void RunCalibrationCommand() {
    AppEvent command{};
    if (APP_QUEUE_Take(&CalCommandQueue, &command) == 0) {
        return;
    }
    const AppMainServices& services = APP_MAIN_GetServices();
    switch (command.argument3) {
        case CAL_CLASS_SENSOR:
            if (services.sensor_controller_run != nullptr) {
                services.sensor_controller_run(&command);
            }
            break;
        case CAL_CLASS_COND_ELECTRICAL:
        case CAL_CLASS_METER_ELECTRICAL:
            if (services.elec_calibration_handle != nullptr) {
                services.elec_calibration_handle(&command);
            }
            break;
        default:
            break;  // no such class: dropped
    }
}

// SettingsDirty stays set until a commit finds no dirty page, so every pass asks again until then;
// a full mailbox makes the pass wait, which lets "ConfData_Task" run.
void RequestCommit() {
    if (APP_CONFDATA_GetSettingsDirty() != 0) {
        APP_CONFDATA_RequestCommit();
    }
}

void ReapplyHolds() {
    AppEvent event{};
    if (APP_QUEUE_Take(&HoldUpdateQueue, &event) == 1 && event.code == HOLD_UPDATE_REAPPLY_ALL) {
        APP_HOLD_ReapplyAll();
    }
}

// A channel held by any category switches its hold relay on; the relay goes off again when none
// of its channels is held.
void UpdateHoldRelays() {
    std::uint32_t masks[APP_RELAY_COUNT] = {};
    const std::uint16_t summary = APP_HOLD_GetSummary();
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < channels && channel < APP_RELAY_CHANNEL_MAX;
         ++channel) {
        const std::uint8_t relay = APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_HOLD + channel);
        if (relay == 0) {
            continue;
        }
        for (std::uint8_t category = 0; category < HOLD_CATEGORY_COUNT; ++category) {
            if ((summary >> category & 1u) != 0 &&
                (APP_HOLD_GetCategoryMask(category) >> channel & 1u) != 0) {
                masks[relay - 1] |= 1u << channel;
                break;
            }
        }
    }
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        const std::uint32_t mask = masks[relay - 1];
        std::uint32_t& previous = g_loop.hold_relay_masks[relay - 1];
        if (mask != 0 && previous == 0) {
            ops->set_condition(relay, RELAY_COND_HOLD, APP_RELAY_GetRecords());
        } else if (mask == 0 && previous != 0) {
            ops->clear_condition(relay, RELAY_COND_HOLD, APP_RELAY_GetRecords());
        }
        previous = mask;
    }
}

// Once a second, on the periodic trigger: the controller's input, the pulse outputs and the
// current inputs.
void RunPeriodicControl() {
    AppEvent event{};
    if (APP_QUEUE_Take(&OutputUpdateQueue, &event) == 0 || event.code != PERIODIC_TRIGGER) {
        return;
    }
    const PidSettings* pid = APP_PID_GetSettings();
    if (pid->source == kPidSourceNone) {
        APP_PID_SetOutputValue(kPidController, 0.0f);
    } else {
        const auto channel = static_cast<std::uint8_t>(pid->source / kSlotsPerChannel);
        const std::uint32_t slot = pid->source % kSlotsPerChannel;
        std::uint8_t status = MEA_STATUS_INVALID;
        APP_DATA_Get(MEA_ITEM_STATUS | slot, channel, &status, sizeof status);
        if (status == MEA_STATUS_OK || pid->mode == kPidModeManual) {
            float value = 0.0f;
            APP_DATA_Get(MEA_ITEM_VALUE | slot, channel, &value, sizeof value);
            APP_PID_Run(kPidController, value);
        } else if (pid->hold_behaviour != kPidKeepLastOutput) {
            APP_PID_SetOutputValue(kPidController, 0.0f);
        }
    }
    APP_PID_PulseOutputs();
    for (std::uint8_t input = 0; input < APP_CHANNEL_GetCounts().CurrentInputCount; ++input) {
        APP_AIN_Scale(input);
    }
}

void UpdateAnalogOutputs() {
    if (Ask(APP_MAIN_GetServices().aout_test_is_active) != 1) {
        APP_AOUT_Update();
    }
}

void UpdateRelays() {
    APP_RELAY_GetDriverOps()->update(APP_RELAY_GetRecords());
}

// An unset clock (before 2019; an invalid one reads as 2009) raises the clock alarm once, a set
// one clears it once.
void CheckClockPlausibility() {
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    if (now.year < kClockValidFromYear && g_loop.clock_alarm == 0) {
        AlarmPostHook(ALARM_CLOCK_INVALID, 0);
        g_loop.clock_alarm = 1;
    } else if (now.year >= kClockValidFromYear && g_loop.clock_alarm == 1) {
        AlarmPostHook(ALARM_CLOCK_INVALID_CLEAR, 0);
        g_loop.clock_alarm = 0;
    }
}

void HandleInactivity() {
    const AppMainServices& services = APP_MAIN_GetServices();
    if (Ask(services.ui_idle_expired) == 1 && Ask(services.ui_idle_return_allowed) == 1 &&
        services.ui_idle_return_home != nullptr) {
        services.ui_idle_return_home();
    }
    const TouchKeyState& keys = *APP_TOUCH_GetKeyState();
    bool active = keys.touch_flag.load(std::memory_order_relaxed) != 0;
    for (const auto& key : keys.keys) {
        const std::uint8_t state = key.load(std::memory_order_relaxed);
        active = active || (state >= 1 && state <= 3);
    }
    if (active && services.ui_idle_restart_timer != nullptr) {
        services.ui_idle_restart_timer();
    }
}

void StepLogging() {
    if (g_loop.logging_latch == 0 && PollExpired(APP_TIMER_SLOT_LOG_GATE)) {
        g_loop.logging_latch = 1;
    }
    if (g_loop.logging_latch == 0 || APP_BOARD_GetCheckState() != BOARD_CHECK_CONFIRMED) {
        return;
    }
    const LoggerSettings* settings = APP_LOG_GetSettings();
    if (settings->mode == APP_LOG_MODE_CSV && settings->csv_state == 1) {
        APP_LOG_CsvHeader();
    } else {
        APP_LOG_SyncSettings();
    }
    APP_LOG_UsbStep();
    ClaimPrintPort();
    LogPrintState* print = APP_LOG_GetPrintState();
    if (print->idle != print->idle_at_change) {
        APP_TIMER_Start(APP_TIMER_SLOT_PRINT_LOG, kPrintPacingPeriod, 0, nullptr, 0);
        print->idle_at_change = print->idle;
    }
    if (print->idle == 0 && settings->mode == APP_LOG_MODE_PRINT) {
        APP_LOG_PrintLog();
    }
}

// The logger claims print port 0 while it logs, unless the port already reports itself ready to
// print for someone else, and frees it when logging is switched off.
void ClaimPrintPort() {
    const std::uint8_t mode = APP_LOG_GetSettings()->mode;
    LogPrintPort* port = APP_LOG_GetPrintPort(kPrintPort);
    LogPrintState* print = APP_LOG_GetPrintState();
    if (mode != APP_LOG_MODE_OFF && port->claim == 0) {
        const LogPrintHooks& hooks = APP_LOG_GetPrintHooks();
        const bool taken = hooks.port_ready != nullptr && hooks.port_check != nullptr &&
                           hooks.port_ready(kPrintPort) == 1 && hooks.port_check(0, 0) == 1;
        if (!taken) {
            port->claim = 1;
            print->idle = 0;
        }
    } else if (mode == APP_LOG_MODE_OFF && port->claim == 1) {
        port->claim = 0;
        port->busy = 0;
        print->idle = 1;
    }
}

// A polled slot: an active slot's expiry flag is consumed; an inactive slot's set flag counts and
// stays set.
bool PollExpired(std::uint8_t slot) {
    if (APP_TIMER_IsActive(slot) != 0) {
        return APP_TIMER_ConsumeExpired(slot) == 1;
    }
    return APP_TIMER_IsExpired(slot) != 0;
}

// The answer of an optional service; 0 when it is missing.
template <typename Result>
Result Ask(Result (*service)()) {
    return service != nullptr ? service() : Result{};
}

}  // namespace
