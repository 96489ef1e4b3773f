#include "app_main.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "app_ain.h"
#include "app_alarm.h"
#include "app_aout.h"
#include "app_backlight.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_clean.h"
#include "app_clock.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_digin.h"
#include "app_eeprom.h"
#include "app_filter.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_log.h"
#include "app_main_private.h"
#include "app_main_trigger.h"
#include "app_pid.h"
#include "app_pulse.h"
#include "app_relay.h"
#include "app_services.h"
#include "app_setpoint.h"
#include "app_settings.h"
#include "app_settings_output.h"
#include "app_temp.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "app_usblog.h"
#include "plat_file.h"
#include "vt_application.h"
#include "vt_os.h"
#include "vt_win32_debug.h"
#include "vt_win32_exit.h"
#include "vt_win32_main.h"
#include "vt_win32_stdio.h"
#include "vt_win32_value.h"

namespace {

// The factory identity written into a store without one; build settings (see CMakeLists.txt).
constexpr char kFactorySerial[] = CORVANE_FACTORY_SERIAL;
constexpr char kFactoryOrderNumber[] = CORVANE_FACTORY_ORDER_NUMBER;
constexpr char kFactoryBoardNumber[] = CORVANE_FACTORY_BOARD_NUMBER;
constexpr char kFactoryBoardIdentity[] = "0000000000000001";

constexpr std::uint8_t kMainTaskPriority = 100;
constexpr std::uint16_t kMainQueueDepth = 6;
constexpr std::uint32_t kPassDelayTicks = 10;
constexpr std::uint32_t kHeartbeatPort = 4;
constexpr std::uint32_t kHeartbeatPin = 7;
constexpr std::uint32_t kHeartbeatPeriod = 100;  // passes
constexpr std::uint32_t kHeartbeatHigh = 50;

constexpr std::uint8_t kGuiTaskPriority = 154;
constexpr std::uint32_t kGuiTaskStack = 4096;
constexpr std::uint32_t kGuiTaskSlice = 10;
constexpr std::uint16_t kGuiMailboxDepth = 2;
constexpr std::uint8_t kGuiMessageSize = 12;
constexpr std::uint32_t kGuiTaskWaitTicks = 1000;  // 1 s

// Default touch calibration: screen point, raw point.
struct TouchCorner {
    std::int32_t screen_x;
    std::int32_t screen_y;
    std::int32_t raw_x;
    std::int32_t raw_y;
};
constexpr TouchCorner kDefaultTouchCorners[] = {
    {.screen_x = 30, .screen_y = 20, .raw_x = 184, .raw_y = 192},
    {.screen_x = 290, .screen_y = 20, .raw_x = 444, .raw_y = 192},
    {.screen_x = 290, .screen_y = 220, .raw_x = 444, .raw_y = 392},
    {.screen_x = 30, .screen_y = 220, .raw_x = 184, .raw_y = 392},
};

constexpr std::uint32_t kIdentityAttempts = 3;
constexpr AinCalRecord kDefaultAinCal = APP_AIN_FACTORY_CAL;
constexpr AoutCalRecord kDefaultAoutCal = APP_AOUT_FACTORY_CAL;
constexpr std::uint16_t kParamAinCalFirst = 22;  // 22-25 and 26-29, element 0
constexpr std::uint16_t kParamAinCalLast = 29;
constexpr char kCalInitMark[] = "AA";
constexpr std::uint8_t kBacklightFull = 32;

// Pages that the configuration reset writes straight into both banks (the rest go through the
// commit of the defaults).
struct PageRange {
    std::uint8_t first;
    std::uint8_t last;
};
constexpr PageRange kDefaultPageRanges[] = {{.first = 24, .last = 63}, {.first = 70, .last = 103}};

constexpr std::uint8_t kIdentificationRetryEnable = 10;
constexpr std::uint32_t kLinkTimerPeriod = 2;  // 20 ms

// What the start-up carries from step to step.
struct StartUp {
    std::uint8_t commit_result = 3;  // of the last commit; the settings load only after success
    std::uint8_t start_state = APP_START_STATE_LOADED;
    bool identity_damaged = false;  // page 0 fails in both banks: the start-up writes nothing
};

AppMainServices g_services{};
VtOsTask g_main_task;
VtQueue g_main_queue;
std::uint32_t g_main_queue_buffer[kMainQueueDepth];
std::atomic<bool> g_application_running{false};
std::atomic<std::uint32_t> g_passes{0};
std::atomic<AppMemoryError> g_memory_error{AppMemoryError::kNone};
std::atomic<std::uint32_t> g_repaired_pages{0};
std::uint32_t g_heartbeat = 0;

RtosTaskControlBlock g_gui_task;
RtosMailbox g_gui_mailbox;
std::uint8_t g_gui_mailbox_buffer[kGuiMailboxDepth * kGuiMessageSize];

void CreateGuiTask();
void GuiTaskFunction(void* argument);
void SetDefaultTouchCalibration();
void ReportStartState();
void LoadMemoryErrorPage(AppMemoryError error);
void SetMemoryError(AppMemoryError error);
bool RepairBanks();
void OpenParameterImage();
void PublishParameterImage();
void SetDefaultIoValues();
void CheckIdentity(StartUp& start);
void WriteFactoryIdentity(const StartUp& start);
void ClearBoards();
void SetUpBoards();
void WriteCalibrationDefaults(StartUp& start);
void CheckConfiguration(StartUp& start);
bool StoreDefaultPages();
void SetUpRings();
void ArmIdentificationRetry();
void ClearMeasurementData();
void SetUpHolds();
void VerifyBanks(StartUp& start);
void StartMessageList();
void LoadSettings(const StartUp& start);
void ArmPeriodicTrigger();
void SetModuleStartValues();
bool Page0TextIs(std::uint16_t id, const char* text, std::size_t size);
void SetText(std::uint16_t id, const char* text, std::size_t size);

}  // namespace

void APP_MAIN_SetServices(const AppMainServices* services) {
    g_services = services != nullptr ? *services : AppMainServices{};
}

const AppMainServices& APP_MAIN_GetServices() {
    return g_services;
}

void APP_MAIN_Initialize() {
    // 1-2: the cooperative main task and its queue; the task runs once the start-up is over.
    VT_OS_TaskCreate(&g_main_task, APP_MAIN_TaskFunction, 0, kMainTaskPriority, "T_ApplMain");
    VT_OS_MsgQueueCreate(&g_main_queue, g_main_queue_buffer, kMainQueueDepth, "Q_App_Main");
    g_application_running.store(true);          // 3
    CreateGuiTask();                            // 4
    app_main::Call(g_services.gui_initialize);  // 5
    SetDefaultTouchCalibration();               // 6
    APP_MAIN_InitApplication();                 // 7
    ReportStartState();
    APP_CONFDATA_CreateTask();  // 8
    APP_USBFS_CreateTask();     // 9
}

void APP_MAIN_Shutdown() {
    g_application_running.store(false);
}

bool APP_MAIN_IsRunning() {
    return g_application_running.load();
}

void APP_MAIN_SetRunning_i(bool running) {
    g_application_running.store(running);
}

AppMemoryError APP_MAIN_GetMemoryError() {
    return g_memory_error.load(std::memory_order_acquire);
}

std::uint32_t APP_MAIN_GetRepairedPages() {
    return g_repaired_pages.load(std::memory_order_acquire);
}

std::string APP_MAIN_GetMemoryErrorText() {
    const std::string image = APP_EEPROM_GetImagePath();
    // A short image is damaged even where the store finds nothing to load in it and starts
    // afresh (one cut to 0 or 1 byte): said first, with what became of its bytes; when it could
    // not be used, that line says why.
    const AppEepromShortImage cut = APP_EEPROM_GetShortImage();
    std::string text = plat::DescribeShortImage("parameter image", image, cut);
    const auto add = [&text](const std::string& more) {
        text += (text.empty() ? "" : "; ") + more;
    };
    switch (APP_MAIN_GetMemoryError()) {
        case AppMemoryError::kNone:
            break;
        case AppMemoryError::kImageUnusable:
            add((cut.size >= 0 ? std::string()
                               : "Memory error: parameter image " + image + " " +
                                     APP_EEPROM_GetOpenFailure() + "; ") +
                "settings will not be kept");
            break;
        case AppMemoryError::kIdentity:
            add("Memory error: the identity page of parameter image " + image +
                " could not be read and stored; settings may be damaged");
            break;
        case AppMemoryError::kIdentityDamaged:
            add("Memory error: the identity page of parameter image " + image +
                " is damaged in both banks; settings may be damaged");
            break;
        case AppMemoryError::kCommit:
            add("Memory error: settings could not be written to parameter image " + image +
                "; settings may not be kept");
            break;
        case AppMemoryError::kBanks:
            add("Memory error: neither bank of parameter image " + image +
                " verifies; settings may be damaged");
            break;
    }
    if (const std::uint32_t repaired = APP_MAIN_GetRepairedPages(); repaired != 0) {
        add("Parameter image " + image + ": repaired " + std::to_string(repaired) +
            " pages from the other bank");
    }
    return text;
}

void APP_MAIN_InitApplication() {
    StartUp start;
    APP_CONFDATA_SetStartState(APP_START_STATE_STARTING);
    g_memory_error.store(AppMemoryError::kNone, std::memory_order_release);
    g_repaired_pages.store(0, std::memory_order_release);
    OpenParameterImage();                           // 1
    APP_CLOCK_CheckAtStartup();                     // 2
    APP_TIMER_Initialize();                         // 3
    SetDefaultIoValues();                           // 4
    APP_CONFDATA_InitImage();                       // 5
    CheckIdentity(start);                           // 6
    WriteFactoryIdentity(start);                    // 7
    ClearBoards();                                  // 8
    APP_CHANNEL_LoadBoardConfig();                  // 9
    SetUpBoards();                                  // 10
    app_main::Call(g_services.ui_main_initialize);  // 11
    APP_BACKLIGHT_SetOutput(kBacklightFull);        // 12
    WriteCalibrationDefaults(start);                // 13
    CheckConfiguration(start);                      // 14
    SetUpRings();                                   // 15
    ArmIdentificationRetry();                       // 16
    ClearMeasurementData();                         // 17
    SetUpHolds();                                   // 18
    VerifyBanks(start);                             // 19
    StartMessageList();
    LoadSettings(start);     // 20
    ArmPeriodicTrigger();    // 21
    APP_LINK_Initialize();   // 22
    SetModuleStartValues();  // 23
    PublishParameterImage();
    APP_CONFDATA_SetStartState(start.start_state);  // 24
}

void APP_MAIN_TaskFunction(std::uint32_t) {
    std::uint32_t message = 0;
    VT_OS_MsgQueueAccept(&g_main_queue, &message);
    APP_MAIN_Cycle();
    if (g_heartbeat == 0) {
        VT_WIN32_PORT_SetPinValue(kHeartbeatPort, kHeartbeatPin, false);
    } else if (g_heartbeat == kHeartbeatHigh) {
        VT_WIN32_PORT_SetPinValue(kHeartbeatPort, kHeartbeatPin, true);
    }
    g_heartbeat = (g_heartbeat + 1) % kHeartbeatPeriod;
    g_passes.fetch_add(1, std::memory_order_relaxed);
    VT_OS_TaskDelay(&g_main_task, kPassDelayTicks);
}

std::uint32_t APP_MAIN_GetPassCount_i() {
    return g_passes.load(std::memory_order_relaxed);
}

namespace {

void CreateGuiTask() {
    RTOS_OSAL_WIN32_CreateMailbox(&g_gui_mailbox, kGuiMessageSize, kGuiMailboxDepth,
                                  g_gui_mailbox_buffer);
    RtosTaskFunction body = g_services.gui_task != nullptr ? g_services.gui_task : GuiTaskFunction;
    RTOS_OSAL_WIN32_CreateTask(&g_gui_task, "GUI_Task", kGuiTaskPriority, body, nullptr,
                               kGuiTaskStack, kGuiTaskSlice, &g_gui_mailbox);
}

// Nothing posts to the display task: all drawing happens in the main loop. The wait is bounded so
// that a cleared running flag ends the task within a second.
void GuiTaskFunction(void* mailbox) {
    while (g_application_running.load()) {
        RTOS_OSAL_WIN32_GetMailbox(static_cast<RtosMailbox*>(mailbox), nullptr, kGuiTaskWaitTicks);
    }
}

void SetDefaultTouchCalibration() {
    if (g_services.gui_touch_set_calibration_point == nullptr) {
        return;
    }
    for (const TouchCorner& corner : kDefaultTouchCorners) {
        g_services.gui_touch_set_calibration_point(corner.screen_x, corner.screen_y, corner.raw_x,
                                                   corner.raw_y);
    }
}

// The start state on the console, for whoever watches the program start (tests among them), and
// after it what the start-up found wrong with the parameter store.
void ReportStartState() {
    const std::uint8_t state = APP_CONFDATA_GetStartState();
    const std::string detail = APP_MAIN_GetMemoryErrorText();
    VT_WIN32_DEBUG_Status(state == APP_START_STATE_INITIALISED
                              ? "Start state 2: parameter store newly initialised"
                              : "Start state 1: parameter store loaded",
                          detail.empty());
    if (!detail.empty()) {
        VT_WIN32_DEBUG_Status(detail.c_str(), true);
    }
}

// The first memory error of a start stays: later steps often fail because of it.
void SetMemoryError(AppMemoryError error) {
    AppMemoryError none = AppMemoryError::kNone;
    g_memory_error.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

void LoadMemoryErrorPage(AppMemoryError error) {
    SetMemoryError(error);
    if (g_services.gui_load_page != nullptr) {
        g_services.gui_load_page(APP_MAIN_MEMORY_ERROR_PAGE);
    }
}

void OpenParameterImage() {
    // The headless program keeps "MAIN.bin" beside itself unless a front end chose a folder.
    const char* program_folder = VT_WIN32_MAIN_GetExePath();
    APP_EEPROM_SetInstance(VT_WIN32_MAIN_GetInstanceId());
    if (!std::filesystem::path(APP_EEPROM_GetImagePath()).has_parent_path() &&
        program_folder[0] != '\0') {
        APP_EEPROM_SetFolder(program_folder);
    }
    // A new image is staged and published whole once the start-up has written it: a start cut
    // before then leaves no image, and the next start is a first start again.
    const AppEepromOpenResult opened = APP_EEPROM_OpenImageStaged();
    if (opened == AppEepromOpenResult::kLocked) {
        // Two programs committing into one image would mix their settings page by page.
        const std::string message = "\r\nParameter image " + APP_EEPROM_GetImagePath() + " " +
                                    APP_EEPROM_GetOpenFailure() +
                                    ": this program does not start\r\n";
        VT_WIN32_STDOUT_PutString(message.c_str());
        VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_PROCESS);
    }
    if (opened == AppEepromOpenResult::kFailed) {
        // Step 6 fails on the closed image and loads the memory error page.
        SetMemoryError(AppMemoryError::kImageUnusable);
    }
}

void PublishParameterImage() {
    if (APP_EEPROM_IsImageStaged() && APP_EEPROM_PublishImage() == 0) {
        SetMemoryError(AppMemoryError::kCommit);
    }
}

void SetDefaultIoValues() {
    for (std::uint8_t index = 0; index < APP_AIN_CAL_RECORDS; ++index) {
        *APP_AIN_GetCalibration(index) = kDefaultAinCal;
    }
    APP_AIN_SetInputCurrent(0.0f);
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        for (std::uint8_t range = 0; range < APP_AOUT_RANGE_COUNT; ++range) {
            *APP_AOUT_GetCalibration(output, range) = kDefaultAoutCal;
        }
        APP_AOUT_SetCurrent(output, 0.0f);
    }
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        APP_RELAY_SetWord(relay, 0);
    }
}

// A page 0 damaged in both banks is left as it is in the image: the steps that would write the
// store from it (7, 13, 14) are skipped, and bank verification finds no good twin for it.
void CheckIdentity(StartUp& start) {
    for (std::uint32_t attempt = 0; attempt < kIdentityAttempts; ++attempt) {
        const std::uint8_t checked = APP_CONFDATA_CheckIdentity();
        if (checked == 1) {
            return;
        }
        if (checked == 2) {
            start.identity_damaged = true;
            LoadMemoryErrorPage(AppMemoryError::kIdentityDamaged);
            return;
        }
    }
    LoadMemoryErrorPage(AppMemoryError::kIdentity);
}

void WriteFactoryIdentity(const StartUp& start) {
    if (start.identity_damaged ||
        Page0TextIs(PARAM_BOARD_CONFIG, APP_CHANNEL_FACTORY_BOARD_CONFIG, 2)) {
        return;
    }
    SetText(PARAM_BOARD_CONFIG, APP_CHANNEL_FACTORY_BOARD_CONFIG, 2);
    SetText(PARAM_DEVICE_SERIAL, kFactorySerial, sizeof kFactorySerial);
    SetText(PARAM_ORDER_NUMBER, kFactoryOrderNumber, sizeof kFactoryOrderNumber);
    for (std::uint16_t board = 0; board < 2; ++board) {
        SetText(static_cast<std::uint16_t>(PARAM_BOARD_IDENTITY + 2 * board), kFactoryBoardIdentity,
                sizeof kFactoryBoardIdentity);
        SetText(static_cast<std::uint16_t>(PARAM_BOARD_IDENTITY + 2 * board + 1),
                kFactoryBoardNumber, sizeof kFactoryBoardNumber);
    }
    APP_CONFDATA_StorePageDirect(0);
}

void ClearBoards() {
    APP_BOARD_ClearRecords();
    APP_QUEUE_Reset(&BoardIdentityQueue);
}

void SetUpBoards() {
    APP_BOARD_LoadAcceptedIdentities();
    APP_CHANNEL_SetupBoard();
    APP_BOARD_SetCheckState(BOARD_CHECK_IDENTIFYING);
}

// The calibration defaults of a first start. Their mark goes in only once the values are in both
// banks: a mark that landed first would keep a start that ended half-way from writing them again.
void WriteCalibrationDefaults(StartUp& start) {
    if (start.identity_damaged || Page0TextIs(PARAM_CAL_INIT_MARK, kCalInitMark, 2)) {
        return;
    }
    APP_SETTINGS_DefaultTouchCal();
    const float defaults[] = {kDefaultAinCal.gain, kDefaultAinCal.offset,
                              kDefaultAinCal.current_low, kDefaultAinCal.current_high};
    for (std::uint16_t id = kParamAinCalFirst; id <= kParamAinCalLast; ++id) {
        float value = defaults[(id - kParamAinCalFirst) % 4];
        APP_CONFDATA_SetParam(id, 0, &value, sizeof value);
    }
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        for (std::uint8_t range = 0; range < APP_AOUT_RANGE_COUNT; ++range) {
            APP_SETTINGS_SaveAoutCal(&kDefaultAoutCal, output, range);
        }
    }
    APP_CONFDATA_SetSettingsDirty(1);
    start.commit_result = APP_CONFDATA_CommitRetry();
    if (start.commit_result == 0) {
        LoadMemoryErrorPage(AppMemoryError::kCommit);
        return;
    }
    SetText(PARAM_CAL_INIT_MARK, kCalInitMark, 2);
    APP_CONFDATA_StorePageDirect(0);
}

// A store written for another board configuration gets every default. Its configuration code is
// the mark that the rewrite finished, so it goes in last, together with the store version: a
// start that ends half-way rewrites again. The pages are marked valid only once both banks hold
// all of them.
void CheckConfiguration(StartUp& start) {
    char derived[2] = {};
    APP_CHANNEL_GetConfigCode(derived, sizeof derived);
    if (start.identity_damaged || Page0TextIs(PARAM_CONFIG_CODE, derived, sizeof derived)) {
        return;
    }
    APP_SETTINGS_InitDefaults();
    start.commit_result = APP_CONFDATA_CommitRetry();
    bool rewritten = start.commit_result != 0;
    rewritten = StoreDefaultPages() && rewritten;
    rewritten = rewritten && APP_CONFDATA_MarkAllPagesValid() == 1;
    if (rewritten) {
        SetText(PARAM_CONFIG_CODE, derived, sizeof derived);
    } else {
        LoadMemoryErrorPage(AppMemoryError::kCommit);
    }
    if (!Page0TextIs(PARAM_STORE_VERSION, APP_CONFDATA_STORE_VERSION, 4)) {
        SetText(PARAM_STORE_VERSION, APP_CONFDATA_STORE_VERSION, 4);
    }
    APP_CONFDATA_StorePageDirect(0);
    start.start_state = APP_START_STATE_INITIALISED;
}

bool StoreDefaultPages() {
    bool stored = true;
    for (const PageRange& range : kDefaultPageRanges) {
        for (std::uint32_t page = range.first; page <= range.last; ++page) {
            stored = APP_CONFDATA_StorePageDirect(page) == 1 && stored;
        }
    }
    return stored;
}

void SetUpRings() {
    APP_QUEUE_Reset(&CalCommandQueue);
    APP_QUEUE_Initialize();
}

void ArmIdentificationRetry() {
    APP_TIMER_Start(APP_TIMER_SLOT_BOARD_IDENT, 1, 0, nullptr, 0);
    app_main::SetIdentificationRetry(kIdentificationRetryEnable);
}

void ClearMeasurementData() {
    app_main::Call(g_services.clear_reported_identities);
    APP_DATA_Initialize();
    APP_FILTER_Initialize();
}

// The digital inputs hold through the holds, so they start together.
void SetUpHolds() {
    APP_HOLD_Initialize(APP_CHANNEL_GetCounts().ChannelCount);
    APP_DIGIN_Initialize();
}

void VerifyBanks(StartUp& start) {
    if (start.identity_damaged) {
        // Page 0 has no good twin, so no repair can hold; the other pages are loaded from
        // whichever bank holds them good, so the settings keep their values.
        APP_CONFDATA_LoadGoodPages();
        return;
    }
    if (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0 &&
        APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 0 && !RepairBanks()) {
        LoadMemoryErrorPage(AppMemoryError::kBanks);
        return;
    }
    const std::uint8_t upgraded = APP_CONFDATA_UpgradeLayout();
    if (upgraded == 2) {
        return;  // nothing changed, nothing committed
    }
    start.commit_result = upgraded;
    if (upgraded == 0) {
        LoadMemoryErrorPage(AppMemoryError::kCommit);
    }
}

// Neither bank verifies: banks that hold one round with a good twin for every failing page are
// mended and bank A is loaded again. False when they cannot be (then nothing was written) or the
// repair failed.
bool RepairBanks() {
    std::uint32_t repaired = 0;
    if (APP_CONFDATA_RepairBanks(&repaired) != ConfDataRepair::kRepaired ||
        APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0) {
        return false;
    }
    g_repaired_pages.store(repaired, std::memory_order_release);
    return true;
}

// The message list starts empty, with its posting entry installed and its restore registered for
// the settings load; it stays empty when the load is skipped.
void StartMessageList() {
    APP_SERVICES_RegisterSettings();
    APP_ALARM_ResetList();
    APP_ALARM_SetPostHook(APP_ALARM_Post);
}

// The settings are loaded unless the last commit of the start-up failed.
void LoadSettings(const StartUp& start) {
    if (start.commit_result != 0) {
        APP_SETTINGS_LoadAll();
    }
}

void ArmPeriodicTrigger() {
    APP_TIMER_Start(APP_TIMER_SLOT_PERIODIC_TRIGGER, 1, 1, APP_MAIN_PeriodicTrigger, 0);
}

void SetModuleStartValues() {
    app_main::Call(g_services.reset_message_decoders);
    APP_TIMER_Start(APP_TIMER_SLOT_LINK_TIMERS, kLinkTimerPeriod, 1, APP_LINK_TickTimers, 1);
    APP_CHANNEL_InitStartupState();
    APP_CHANNEL_InitMachine();
    APP_USBLOG_Initialize();
    APP_CLEAN_Initialize();
    APP_SETPOINT_Initialize();
    APP_BACKLIGHT_Initialize();
    APP_LOG_Initialize();
    app_main::ResetLoopState();
    APP_AOUT_Initialize();
    APP_DIAG_Initialize();
    APP_TEMP_Initialize();
    APP_PID_Initialize();
    APP_PULSE_Initialize();
}

// True when the first size bytes of parameter id (element 0) are text.
bool Page0TextIs(std::uint16_t id, const char* text, std::size_t size) {
    char stored[APP_CONFDATA_PAGE_SIZE] = {};
    APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, stored, sizeof stored);
    return std::memcmp(stored, text, size) == 0;
}

// Stores size bytes of text as parameter id (element 0); the rest of the element is zeroed.
void SetText(std::uint16_t id, const char* text, std::size_t size) {
    char value[APP_CONFDATA_PAGE_SIZE] = {};
    std::memcpy(value, text, size);
    APP_CONFDATA_SetParam(id, APP_CONFDATA_ELEMENT_SINGLE, value, sizeof value);
}

}  // namespace
