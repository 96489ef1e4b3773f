// The vocabulary that the measurement engine, the display toolkit and the screens share: the UI
// event codes that travel through GuiEventQueue and GuiNotifyQueue, the screen ids, and UnitCode.
//
// An event is an AppEvent (app_queue.h) {code, a, b, c}: a, b and c are argument1-3, each a
// 32-bit word. A record or callback travels as an index or a handle, never as a pointer. The
// comment beside a code names its fields; a code without one carries none.
//
// Codes defined by the application core are included here, never defined twice: CONFIG_CHANGED
// (app_queue.h), BOARD_CHECK_MISMATCH and BOARD_CHECK_OK (app_board.h), the screen ids that the
// backlight and the touch-to-key mapping compare (app_screen.h), and the channel state
// machine's own events APP_CHANNEL_EVENT_FIRST..LAST (app_channel.h), which never enter the UI
// rings. Other names of a code are aliases of the name given here.
//
// Constant data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app_board.h"
#include "app_channel.h"
#include "app_queue.h"
#include "app_screen.h"

// Code of a measurement unit: 0 none, 1-123 the selectable units, 148 and 149 the PID outputs,
// 200-205 the sensor-health units. MeasurementEntry::unit_code holds one.
using UnitCode = std::uint32_t;
inline constexpr UnitCode UNIT_CODE_NONE = 0;
inline constexpr UnitCode UNIT_CODE_SELECTABLE_LAST = 123;
inline constexpr UnitCode UNIT_CODE_PID_OUTPUT_1 = 148;
inline constexpr UnitCode UNIT_CODE_PID_OUTPUT_2 = 149;
// Units by name (their rows of data/uidb/units.csv): measurement units, then units that only
// number entries and fields show.
inline constexpr UnitCode UNIT_CODE_TOC = 1;
inline constexpr UnitCode UNIT_CODE_S_PER_CM = 3;
inline constexpr UnitCode UNIT_CODE_S_PER_CM_UNCOMPENSATED = 6;
inline constexpr UnitCode UNIT_CODE_CELSIUS = 7;
inline constexpr UnitCode UNIT_CODE_VOLT = 22;
inline constexpr UnitCode UNIT_CODE_DLI = 26;
inline constexpr UnitCode UNIT_CODE_ACT = 28;
inline constexpr UnitCode UNIT_CODE_OHM = 130;
inline constexpr UnitCode UNIT_CODE_PH_PER_CELSIUS = 131;
inline constexpr UnitCode UNIT_CODE_MILLIAMPERE = 133;
inline constexpr UnitCode UNIT_CODE_HOURS = 134;
inline constexpr UnitCode UNIT_CODE_SECONDS = 135;
inline constexpr UnitCode UNIT_CODE_PERCENT_PER_CELSIUS = 136;
inline constexpr UnitCode UNIT_CODE_MINUTES = 137;
inline constexpr UnitCode UNIT_CODE_MILLIMETRE = 164;

// ---- UI event codes -------------------------------------------------------------------------

inline constexpr std::uint32_t UI_EVENT_FIRST = 0x1000001;
inline constexpr std::uint32_t UI_EVENT_LAST = 0x100008D;

// EVT_KEY: a item id, b phase (1 press, 0 short release, 2 repeat, 3 long release), c page
// element of the item
inline constexpr std::uint32_t EVT_KEY = 0x1000001;
inline constexpr std::uint32_t EVT_TICK = 0x1000002;
inline constexpr std::uint32_t EVT_SET_VALUE = 0x1000004;  // a item id, b text id, c argument
// EVT_OPEN_SCREEN: a screen id, c argument handed to the builder
inline constexpr std::uint32_t EVT_OPEN_SCREEN = 0x1000005;
// EVT_BACK: a levels or screen id, b mode 3-6, c value, callback or screen id
inline constexpr std::uint32_t EVT_BACK = 0x1000006;
inline constexpr std::uint32_t EVT_ENABLE = 0x1000007;   // a widget id, b and c widget-specific
inline constexpr std::uint32_t EVT_DISABLE = 0x1000008;  // a widget id
inline constexpr std::uint32_t EVT_DESTROY = 0x1000009;
inline constexpr std::uint32_t EVT_TAG_REFRESH = 0x100000B;
inline constexpr std::uint32_t EVT_RETURNED = 0x100000C;  // c item id or callback
// EVT_TAG_BLINK: b 0 = stop and hide, else blink with state value b
inline constexpr std::uint32_t EVT_TAG_BLINK = 0x100000D;
inline constexpr std::uint32_t EVT_DROPDOWN_PAGE_UP = 0x100000E;     // a WID_DROPDOWN
inline constexpr std::uint32_t EVT_DROPDOWN_PAGE_DOWN = 0x100000F;   // a WID_DROPDOWN
inline constexpr std::uint32_t EVT_LIST_ROW_ACTIVATE = 0x1000010;    // a WID_PAGED_LIST, b row 0-4
inline constexpr std::uint32_t EVT_DROPDOWN_CHOOSE = 0x1000011;      // a 0, b row 0-3
inline constexpr std::uint32_t EVT_LIST_ROW_PRESS = 0x1000012;       // a WID_PAGED_LIST, b row
inline constexpr std::uint32_t EVT_DROPDOWN_ROW_PRESS = 0x1000013;   // a 0, b row
inline constexpr std::uint32_t EVT_DROPDOWN_DOWN_PRESS = 0x1000014;  // a WID_DROPDOWN
inline constexpr std::uint32_t EVT_DROPDOWN_UP_PRESS = 0x1000015;    // a WID_DROPDOWN
inline constexpr std::uint32_t EVT_KEYBOARD_TIMEOUT = 0x1000016;     // a WID_KEYBOARD_EDITOR
// EVT_KEYBOARD_CHAR: a WID_KEYBOARD_EDITOR, b key index 0-14
inline constexpr std::uint32_t EVT_KEYBOARD_CHAR = 0x1000017;
// EVT_KEYBOARD_PRESS: a WID_KEYBOARD_EDITOR, b key index or 100
inline constexpr std::uint32_t EVT_KEYBOARD_PRESS = 0x1000018;
// EVT_KEYBOARD_DELETE: a WID_KEYBOARD_EDITOR, b 0 short or 3 long release
inline constexpr std::uint32_t EVT_KEYBOARD_DELETE = 0x1000019;
inline constexpr std::uint32_t EVT_KEYBOARD_MODE = 0x100001B;  // a WID_KEYBOARD_EDITOR, b 4
inline constexpr std::uint32_t EVT_REFRESH = 0x100001C;
inline constexpr std::uint32_t EVT_RETURN_RESULT = 0x100001D;   // a item id, b value, c argument
inline constexpr std::uint32_t EVT_KEYBOARD_ENTER = 0x100001E;  // a WID_KEYBOARD_EDITOR, b 14
// EVT_KEYBOARD_LONG_RELEASE: a WID_KEYBOARD_EDITOR, b key index or 100
inline constexpr std::uint32_t EVT_KEYBOARD_LONG_RELEASE = 0x100001F;
inline constexpr std::uint32_t EVT_PAGE_DOWN = 0x1000020;
inline constexpr std::uint32_t EVT_PAGE_UP = 0x1000021;
inline constexpr std::uint32_t EVT_NOTE_CLOSE = 0x1000022;         // a WID_NOTE_POPUP
inline constexpr std::uint32_t EVT_NOTE_PRESS = 0x1000023;         // a WID_NOTE_POPUP
inline constexpr std::uint32_t EVT_NOTE_LONG_RELEASE = 0x1000024;  // a WID_NOTE_POPUP
inline constexpr std::uint32_t EVT_KEYBOARD_BACK = 0x1000025;      // a WID_KEYBOARD_EDITOR, b 100
inline constexpr std::uint32_t EVT_WIZARD_NEXT = 0x1000026;
inline constexpr std::uint32_t EVT_WIZARD_BACK = 0x1000027;
inline constexpr std::uint32_t EVT_WIZARD_PREVIOUS = 0x1000028;
inline constexpr std::uint32_t EVT_WIZARD_FINISH = 0x1000029;
inline constexpr std::uint32_t EVT_CAL_STARTED = 0x100002A;         // a channel where given
inline constexpr std::uint32_t EVT_CAL_START_FAILED = 0x100002B;    // a channel where given
inline constexpr std::uint32_t EVT_CAL_COMPUTED = 0x100002C;        // a channel where given
inline constexpr std::uint32_t EVT_CAL_NOT_PERFORMED = 0x100002D;   // a channel where given
inline constexpr std::uint32_t EVT_CAL_SAVED = 0x100002E;           // a channel where given
inline constexpr std::uint32_t EVT_CAL_SAVE_FAILED = 0x100002F;     // a channel where given
inline constexpr std::uint32_t EVT_CAL_POINT_RECORDED = 0x1000030;  // a channel where given
inline constexpr std::uint32_t EVT_CAL_POINT_FAILED = 0x1000031;    // a channel where given
inline constexpr std::uint32_t EVT_WAIT_TIMEOUT = 0x1000032;
inline constexpr std::uint32_t EVT_CAL_MEASURE_REQUESTED = 0x1000033;
inline constexpr std::uint32_t EVT_PROMPT_ANSWER = 0x1000034;
inline constexpr std::uint32_t EVT_PROMPT_QUEUED = 0x1000035;  // c UiPromptRecord
inline constexpr std::uint32_t EVT_CLOSE_OVERLAY = 0x1000036;
inline constexpr std::uint32_t EVT_OPTION_SET = 0x1000037;        // a value, b entry count or 0
inline constexpr std::uint32_t EVT_CHECKLIST_TOGGLE = 0x1000038;  // a 12368, b row 0-3
inline constexpr std::uint32_t EVT_TIMER3_TIMEOUT = 0x100003A;
inline constexpr std::uint32_t EVT_SENSOR_JOB_DONE = 0x100003B;
inline constexpr std::uint32_t EVT_TIMER2_TIMEOUT = 0x100003D;
inline constexpr std::uint32_t EVT_TREND_SAMPLE = 0x1000043;                         // a 12424
inline constexpr std::uint32_t EVT_BOARD_COMM_ERROR = APP_CHANNEL_BOARD_COMM_ERROR;  // a channel
inline constexpr std::uint32_t EVT_MEA_UNITS_CHANGED = 0x100004B;
inline constexpr std::uint32_t CHANNEL_PROMPT_FIRST = APP_CHANNEL_PROMPT_FIRST;  // b channel
inline constexpr std::uint32_t EVT_DROPDOWN_RESET = 0x1000085;                   // a WID_DROPDOWN
inline constexpr std::uint32_t EVT_FOCUS_CHANGED = 0x1000087;    // b screen, c page element
inline constexpr std::uint32_t EVT_SOFTKEY_RELEASE = 0x1000088;  // a WID_SOFTKEY_BAR, b key 0-3
inline constexpr std::uint32_t EVT_SOFTKEY_PRESS = 0x1000089;    // a WID_SOFTKEY_BAR, b key 0-3
// EVT_SOFTKEY_LONG_RELEASE: a WID_SOFTKEY_BAR, b key 0-3
inline constexpr std::uint32_t EVT_SOFTKEY_LONG_RELEASE = 0x100008A;
inline constexpr std::uint32_t EVT_SOFTKEY_REPEAT = 0x100008B;  // a WID_SOFTKEY_BAR, b key 0-3
inline constexpr std::uint32_t EVT_UNCOVER = 0x100008C;
inline constexpr std::uint32_t EVT_SENSOR_CHANGED = APP_CHANNEL_PROMPT_CLOSE;  // b channel

// The channel prompts 0-21 (code CHANNEL_PROMPT_FIRST + prompt) and the end of the prompts
// (EVT_SENSOR_CHANGED), b channel: from the channel state machine through GuiNotifyQueue.
inline constexpr std::uint32_t CHANNEL_PROMPT_LAST =
    APP_CHANNEL_PROMPT_FIRST + APP_CHANNEL_PROMPT_COUNT - 1;
inline constexpr std::uint32_t CHANNEL_PROMPT_COUNT =
    CHANNEL_PROMPT_LAST - CHANNEL_PROMPT_FIRST + 1;

// The chart's rescale request: sent straight to the trend chart, never through a ring. A code of
// its own that no other event uses.
inline constexpr std::uint32_t EVT_TREND_RESCALE = 0x1000042;

// Other names of the same codes.
inline constexpr std::uint32_t EVT_COND_G098_DONE = EVT_SENSOR_JOB_DONE;
inline constexpr std::uint32_t EVT_SERVICE_CODE_READ = EVT_SENSOR_JOB_DONE;
inline constexpr std::uint32_t EVT_TIMER1_TIMEOUT = EVT_TIMER3_TIMEOUT;
inline constexpr std::uint32_t EVT_BIND_LINES = EVT_TAG_REFRESH;
inline constexpr std::uint32_t EVT_PROMPT_TIMEOUT = EVT_PROMPT_ANSWER;
inline constexpr std::uint32_t EVT_PROMPT_UPDATE = EVT_PROMPT_QUEUED;
inline constexpr std::uint32_t EVT_WIZARD_RECAL = EVT_WIZARD_PREVIOUS;
inline constexpr std::uint32_t EVT_WIZARD_END = EVT_WIZARD_FINISH;
inline constexpr std::uint32_t CHANNEL_PROMPT_CLOSE = EVT_SENSOR_CHANGED;

// ---- Screen ids -----------------------------------------------------------------------------

// start screen while the boards are checked:
inline constexpr std::uint32_t SCREEN_STARTUP = 0xA000;
// question before the menus (protection mode 1):
inline constexpr std::uint32_t SCREEN_ACCESS_QUESTION = 0xA004;
inline constexpr std::uint32_t SCREEN_LOGIN = 0xA005;              // user login (protection mode 2)
inline constexpr std::uint32_t SCREEN_PASSWORD_RECOVERY = 0xA006;  // password recovery page
inline constexpr std::uint32_t SCREEN_INFO_MENU = 0xA007;          // "INFO" menu
inline constexpr std::uint32_t SCREEN_CAL_DATA = 0xA008;           // calibration data of a channel
inline constexpr std::uint32_t SCREEN_CAL_DATA_DETAIL = 0xA009;    // calibration data detail page
inline constexpr std::uint32_t SCREEN_SENSOR_INFO = 0xA00B;        // sensor information
inline constexpr std::uint32_t SCREEN_DEVICE_INFO = 0xA00C;        // hardware and software versions
// digital-sensor diagnostics, channel choice:
inline constexpr std::uint32_t SCREEN_QDX_DIAG = 0xA00D;
// digital-sensor diagnostics values:
inline constexpr std::uint32_t SCREEN_QDX_DIAG_VALUES = 0xA00E;
inline constexpr std::uint32_t SCREEN_MESSAGES = 0xA010;         // message list
inline constexpr std::uint32_t SCREEN_MESSAGE_INFO = 0xA011;     // one message
inline constexpr std::uint32_t SCREEN_CLEAR_MESSAGE = 0xA012;    // clear-message confirmation
inline constexpr std::uint32_t SCREEN_SENSOR_MONITOR = 0xA014;   // sensor monitor bars
inline constexpr std::uint32_t SCREEN_FAVORITES = 0xA018;        // favourites page
inline constexpr std::uint32_t SCREEN_FAVORITES_SETUP = 0xA019;  // favourites set-up menu
inline constexpr std::uint32_t SCREEN_FAVORITES_CAL = 0xA01A;    // CAL-menu favourite candidates
// digital-sensor favourite candidates:
inline constexpr std::uint32_t SCREEN_FAVORITES_QDX = 0xA01C;
// CONFIG-menu favourite candidates:
inline constexpr std::uint32_t SCREEN_FAVORITES_CONFIG = 0xA01D;
inline constexpr std::uint32_t SCREEN_FAVORITES_CONFIRM = 0xA01E;  // favourites confirmation
inline constexpr std::uint32_t SCREEN_CAL_MENU = 0xA01F;           // "CAL" menu
inline constexpr std::uint32_t SCREEN_CAL_SENSOR = 0xA020;         // sensor calibration choice
inline constexpr std::uint32_t SCREEN_CAL_SETTINGS = 0xA021;       // calibration settings
inline constexpr std::uint32_t SCREEN_CAL_PROCEDURE = 0xA022;      // sensor calibration procedure
inline constexpr std::uint32_t SCREEN_CAL_DATA_EDIT = 0xA023;      // calibration data edit
inline constexpr std::uint32_t SCREEN_CAL_VERIFY = 0xA024;         // calibration verify
// analog output calibration, output choice:
inline constexpr std::uint32_t SCREEN_AOUT_CAL = 0xA025;
inline constexpr std::uint32_t SCREEN_AOUT_CAL_STEP = 0xA026;  // analog output calibration pages
inline constexpr std::uint32_t SCREEN_MAINTENANCE = 0xA027;    // maintenance
inline constexpr std::uint32_t SCREEN_MANUAL_CLEAN = 0xA028;   // manual clean start
inline constexpr std::uint32_t SCREEN_AIN_CAL = 0xA02D;  // analog input calibration, input choice
inline constexpr std::uint32_t SCREEN_AIN_CAL_STEP = 0xA02E;    // analog input calibration step
inline constexpr std::uint32_t SCREEN_METER_CAL = 0xA02F;       // meter calibration
inline constexpr std::uint32_t SCREEN_METER_CAL_STEP = 0xA030;  // meter calibration step
inline constexpr std::uint32_t SCREEN_ELEC_CAL = 0xA031;  // electronics calibration, channel choice
inline constexpr std::uint32_t SCREEN_ELEC_CAL_STEP = 0xA032;  // electronics calibration step
inline constexpr std::uint32_t SCREEN_CAL_RESULT = 0xA033;     // calibration result
// conductivity/temperature input verification:
inline constexpr std::uint32_t SCREEN_PHARMA_VERIFY = 0xA036;
inline constexpr std::uint32_t SCREEN_PHARMA_VERIFY_STEP = 0xA037;      // verification step
inline constexpr std::uint32_t SCREEN_CONFIG_MENU = 0xA039;             // "CONFIG" menu
inline constexpr std::uint32_t SCREEN_MEASURE_MENU = 0xA03A;            // measurement menu
inline constexpr std::uint32_t SCREEN_CHANNEL_SETUP = 0xA03B;           // channel set-up
inline constexpr std::uint32_t SCREEN_MEASURE_SETUP = 0xA03C;           // one measurement line
inline constexpr std::uint32_t SCREEN_PARAM_SETTING = 0xA03E;           // sensor parameter pages
inline constexpr std::uint32_t SCREEN_DISPLAY_MODE = 0xA03F;            // display mode
inline constexpr std::uint32_t SCREEN_SYSTEM_SETUP = 0xA040;            // language, date and time
inline constexpr std::uint32_t SCREEN_DATE_SETUP = 0xA041;              // date entry
inline constexpr std::uint32_t SCREEN_TIME_SETUP = 0xA042;              // time entry
inline constexpr std::uint32_t SCREEN_AOUT_SETUP = 0xA043;              // analog outputs
inline constexpr std::uint32_t SCREEN_PASSWORD_CHANGE = 0xA044;         // password change
inline constexpr std::uint32_t SCREEN_RELAY_CONFLICT = 0xA045;          // relay conflict question
inline constexpr std::uint32_t SCREEN_RELAY_CONFLICT_DETAILS = 0xA046;  // relay conflict details
inline constexpr std::uint32_t SCREEN_GENERAL_ALARM = 0xA047;           // general alarm set-up
inline constexpr std::uint32_t SCREEN_SENSOR_ALARM = 0xA048;            // sensor alarm set-up
inline constexpr std::uint32_t SCREEN_CLEAN_SETUP = 0xA049;             // clean set-up
inline constexpr std::uint32_t SCREEN_USB_SETUP = 0xA04A;               // USB output set-up
inline constexpr std::uint32_t SCREEN_USB_OUTPUT_CONFIG = 0xA04B;       // USB output configuration
inline constexpr std::uint32_t SCREEN_DIGITAL_INPUTS = 0xA04C;          // digital inputs
inline constexpr std::uint32_t SCREEN_DIG_IN_CONFLICT = 0xA04D;  // digital-input conflict question
inline constexpr std::uint32_t SCREEN_SERVICE = 0xA04E;          // service
inline constexpr std::uint32_t SCREEN_DIAG_OPT_O2 = 0xA04F;      // optical O2 diagnostics
inline constexpr std::uint32_t SCREEN_DIAG_CO2 = 0xA050;         // CO2 diagnostics
inline constexpr std::uint32_t SCREEN_AOUT_TEST = 0xA052;        // analog output test
inline constexpr std::uint32_t SCREEN_RELAY_TEST = 0xA053;       // relay test
inline constexpr std::uint32_t SCREEN_SET_POINTS = 0xA056;       // set points
inline constexpr std::uint32_t SCREEN_PROC_PRESSURE = 0xA058;    // process pressure source
inline constexpr std::uint32_t SCREEN_PROC_CAL_PRESSURE = 0xA059;  // process calibration pressure
inline constexpr std::uint32_t SCREEN_QDX_SETUP = 0xA05C;          // digital-sensor set-up
inline constexpr std::uint32_t SCREEN_QDX_SETUP_PAGE = 0xA05D;     // digital-sensor set-up sub-page
inline constexpr std::uint32_t SCREEN_PID_SETUP = 0xA061;          // PID controller
inline constexpr std::uint32_t SCREEN_PID_SETUP_PAGE = 0xA062;     // PID sub-page
inline constexpr std::uint32_t SCREEN_AOUT_CONFLICT = 0xA063;      // analog output conflict
inline constexpr std::uint32_t SCREEN_IO_READ = 0xA064;  // read-back page of the service tests
inline constexpr std::uint32_t SCREEN_TOUCH_PAD_TEST = 0xA065;     // touch pad calibration
inline constexpr std::uint32_t SCREEN_TOUCH_PAD_RESULT = 0xA066;   // touch pad calibration result
inline constexpr std::uint32_t SCREEN_DISPLAY_TEST = 0xA067;       // display test
inline constexpr std::uint32_t SCREEN_MEMORY_TEST = 0xA068;        // memory test
inline constexpr std::uint32_t SCREEN_TECH_SERVICE = 0xA06A;       // technical service
inline constexpr std::uint32_t SCREEN_TECH_SERVICE_PAGE = 0xA06B;  // technical service sub-page
inline constexpr std::uint32_t SCREEN_USER_MANAGEMENT = 0xA071;    // user management
inline constexpr std::uint32_t SCREEN_RESET = 0xA072;              // reset
inline constexpr std::uint32_t SCREEN_RESET_CONFIRM = 0xA073;      // reset confirmation
inline constexpr std::uint32_t SCREEN_TREND_SETUP = 0xA076;        // trend set-up
inline constexpr std::uint32_t SCREEN_SERVICE_INFO = 0xA07B;       // service contact page
inline constexpr std::uint32_t SCREEN_SERVICE_LOGIN = 0xA07C;      // service code entry
inline constexpr std::uint32_t SCREEN_SERIAL_CHANGE = 0xA07D;  // serial number change confirmation
// Yes/No/Cancel question, created directly, no ScreenTable row:
inline constexpr std::uint32_t SCREEN_QUESTION = 0xA080;
inline constexpr std::uint32_t SCREEN_CHECK_LIST = 0xA081;       // check-list popup
inline constexpr std::uint32_t SCREEN_MESSAGE_BOX = 0xA082;      // message box
inline constexpr std::uint32_t SCREEN_TEMP_SOURCE = 0xA084;      // temperature source
inline constexpr std::uint32_t SCREEN_METER_VERIFY = 0xA085;     // meter verification
inline constexpr std::uint32_t SCREEN_CONFIG_USB = 0xA086;       // configuration via USB
inline constexpr std::uint32_t SCREEN_CONFIG_USB_RUN = 0xA087;   // configuration via USB, step page
inline constexpr std::uint32_t SCREEN_TDL_PRESSURE = 0xA088;     // TDL pressure source
inline constexpr std::uint32_t SCREEN_TDL_TEMPERATURE = 0xA089;  // TDL temperature source
inline constexpr std::uint32_t SCREEN_DIAG_TDL = 0xA08A;         // TDL diagnostics
inline constexpr std::uint32_t SCREEN_TDL_SIGNAL = 0xA08B;       // TDL signal page
inline constexpr std::uint32_t SCREEN_TDL_QUICK_SETUP = 0xA08C;  // TDL quick set-up
inline constexpr std::uint32_t SCREEN_TDL_CAL = 0xA08D;          // TDL calibration
// cap-change question before an optical O2 calibration:
inline constexpr std::uint32_t SCREEN_CAP_CHANGE_QUESTION = 0xA08E;
inline constexpr std::uint32_t SCREEN_HART = 0xA08F;                   // HART switch
inline constexpr std::uint32_t SCREEN_DATA_LOG = 0xA090;               // USB data logging
inline constexpr std::uint32_t SCREEN_KEY_PAD_TEST = 0xA091;           // key pad test
inline constexpr std::uint32_t SCREEN_KEY_PAD_RESULT = 0xA092;         // key pad test result
inline constexpr std::uint32_t SCREEN_CUSTOM_KEY = 0xA093;             // custom key set-up
inline constexpr std::uint32_t SCREEN_TREND_CHOICE = 0xA094;           // trend line choice
inline constexpr std::uint32_t SCREEN_DATA_LOG_HINT = 0xA095;          // data logging hint
inline constexpr std::uint32_t SCREEN_TDL_FILE_TRANSFER = 0xA096;      // TDL file transfer
inline constexpr std::uint32_t SCREEN_TDL_FILE_TRANSFER_RUN = 0xA097;  // TDL file transfer progress
// lifetime and calibration advice, channel choice:
inline constexpr std::uint32_t SCREEN_DLI_ACT_INFO = 0xA098;
// lifetime and calibration advice of one channel:
inline constexpr std::uint32_t SCREEN_DLI_ACT = 0xA099;
inline constexpr std::uint32_t SCREEN_UNIT_INFO = 0xA09A;   // unit explanation popup
inline constexpr std::uint32_t SCREEN_CAL_WIZARD = 0xA09B;  // sensor calibration wizard

// ---- Name tables ----------------------------------------------------------------------------

// One named code, for traces and checks.
struct UiCodeName {
    std::uint32_t code;
    std::string_view name;
};

// Every UI event code under its name, in code order (aliases and EVT_TREND_RESCALE not listed;
// the channel prompts by their first code).
inline constexpr UiCodeName UiEventNameTable[] = {
    {EVT_KEY, "EVT_KEY"},
    {EVT_TICK, "EVT_TICK"},
    {EVT_SET_VALUE, "EVT_SET_VALUE"},
    {EVT_OPEN_SCREEN, "EVT_OPEN_SCREEN"},
    {EVT_BACK, "EVT_BACK"},
    {EVT_ENABLE, "EVT_ENABLE"},
    {EVT_DISABLE, "EVT_DISABLE"},
    {EVT_DESTROY, "EVT_DESTROY"},
    {EVT_TAG_REFRESH, "EVT_TAG_REFRESH"},
    {EVT_RETURNED, "EVT_RETURNED"},
    {EVT_TAG_BLINK, "EVT_TAG_BLINK"},
    {EVT_DROPDOWN_PAGE_UP, "EVT_DROPDOWN_PAGE_UP"},
    {EVT_DROPDOWN_PAGE_DOWN, "EVT_DROPDOWN_PAGE_DOWN"},
    {EVT_LIST_ROW_ACTIVATE, "EVT_LIST_ROW_ACTIVATE"},
    {EVT_DROPDOWN_CHOOSE, "EVT_DROPDOWN_CHOOSE"},
    {EVT_LIST_ROW_PRESS, "EVT_LIST_ROW_PRESS"},
    {EVT_DROPDOWN_ROW_PRESS, "EVT_DROPDOWN_ROW_PRESS"},
    {EVT_DROPDOWN_DOWN_PRESS, "EVT_DROPDOWN_DOWN_PRESS"},
    {EVT_DROPDOWN_UP_PRESS, "EVT_DROPDOWN_UP_PRESS"},
    {EVT_KEYBOARD_TIMEOUT, "EVT_KEYBOARD_TIMEOUT"},
    {EVT_KEYBOARD_CHAR, "EVT_KEYBOARD_CHAR"},
    {EVT_KEYBOARD_PRESS, "EVT_KEYBOARD_PRESS"},
    {EVT_KEYBOARD_DELETE, "EVT_KEYBOARD_DELETE"},
    {EVT_KEYBOARD_MODE, "EVT_KEYBOARD_MODE"},
    {EVT_REFRESH, "EVT_REFRESH"},
    {EVT_RETURN_RESULT, "EVT_RETURN_RESULT"},
    {EVT_KEYBOARD_ENTER, "EVT_KEYBOARD_ENTER"},
    {EVT_KEYBOARD_LONG_RELEASE, "EVT_KEYBOARD_LONG_RELEASE"},
    {EVT_PAGE_DOWN, "EVT_PAGE_DOWN"},
    {EVT_PAGE_UP, "EVT_PAGE_UP"},
    {EVT_NOTE_CLOSE, "EVT_NOTE_CLOSE"},
    {EVT_NOTE_PRESS, "EVT_NOTE_PRESS"},
    {EVT_NOTE_LONG_RELEASE, "EVT_NOTE_LONG_RELEASE"},
    {EVT_KEYBOARD_BACK, "EVT_KEYBOARD_BACK"},
    {EVT_WIZARD_NEXT, "EVT_WIZARD_NEXT"},
    {EVT_WIZARD_BACK, "EVT_WIZARD_BACK"},
    {EVT_WIZARD_PREVIOUS, "EVT_WIZARD_PREVIOUS"},
    {EVT_WIZARD_FINISH, "EVT_WIZARD_FINISH"},
    {EVT_CAL_STARTED, "EVT_CAL_STARTED"},
    {EVT_CAL_START_FAILED, "EVT_CAL_START_FAILED"},
    {EVT_CAL_COMPUTED, "EVT_CAL_COMPUTED"},
    {EVT_CAL_NOT_PERFORMED, "EVT_CAL_NOT_PERFORMED"},
    {EVT_CAL_SAVED, "EVT_CAL_SAVED"},
    {EVT_CAL_SAVE_FAILED, "EVT_CAL_SAVE_FAILED"},
    {EVT_CAL_POINT_RECORDED, "EVT_CAL_POINT_RECORDED"},
    {EVT_CAL_POINT_FAILED, "EVT_CAL_POINT_FAILED"},
    {EVT_WAIT_TIMEOUT, "EVT_WAIT_TIMEOUT"},
    {EVT_CAL_MEASURE_REQUESTED, "EVT_CAL_MEASURE_REQUESTED"},
    {EVT_PROMPT_ANSWER, "EVT_PROMPT_ANSWER"},
    {EVT_PROMPT_QUEUED, "EVT_PROMPT_QUEUED"},
    {EVT_CLOSE_OVERLAY, "EVT_CLOSE_OVERLAY"},
    {EVT_OPTION_SET, "EVT_OPTION_SET"},
    {EVT_CHECKLIST_TOGGLE, "EVT_CHECKLIST_TOGGLE"},
    {EVT_TIMER3_TIMEOUT, "EVT_TIMER3_TIMEOUT"},
    {EVT_SENSOR_JOB_DONE, "EVT_SENSOR_JOB_DONE"},
    {EVT_TIMER2_TIMEOUT, "EVT_TIMER2_TIMEOUT"},
    {EVT_TREND_SAMPLE, "EVT_TREND_SAMPLE"},
    {EVT_BOARD_COMM_ERROR, "EVT_BOARD_COMM_ERROR"},
    {CONFIG_CHANGED, "CONFIG_CHANGED"},
    {EVT_MEA_UNITS_CHANGED, "EVT_MEA_UNITS_CHANGED"},
    {BOARD_CHECK_MISMATCH, "BOARD_CHECK_MISMATCH"},
    {BOARD_CHECK_OK, "BOARD_CHECK_OK"},
    {CHANNEL_PROMPT_FIRST, "CHANNEL_PROMPT_FIRST"},
    {EVT_DROPDOWN_RESET, "EVT_DROPDOWN_RESET"},
    {EVT_FOCUS_CHANGED, "EVT_FOCUS_CHANGED"},
    {EVT_SOFTKEY_RELEASE, "EVT_SOFTKEY_RELEASE"},
    {EVT_SOFTKEY_PRESS, "EVT_SOFTKEY_PRESS"},
    {EVT_SOFTKEY_LONG_RELEASE, "EVT_SOFTKEY_LONG_RELEASE"},
    {EVT_SOFTKEY_REPEAT, "EVT_SOFTKEY_REPEAT"},
    {EVT_UNCOVER, "EVT_UNCOVER"},
    {EVT_SENSOR_CHANGED, "EVT_SENSOR_CHANGED"},
};

// Every screen id under its name, in id order.
inline constexpr UiCodeName UiScreenNameTable[] = {
    {SCREEN_STARTUP, "SCREEN_STARTUP"},
    {SCREEN_HOME_MENU, "SCREEN_HOME_MENU"},
    {SCREEN_HOME, "SCREEN_HOME"},
    {SCREEN_ACCESS_QUESTION, "SCREEN_ACCESS_QUESTION"},
    {SCREEN_LOGIN, "SCREEN_LOGIN"},
    {SCREEN_PASSWORD_RECOVERY, "SCREEN_PASSWORD_RECOVERY"},
    {SCREEN_INFO_MENU, "SCREEN_INFO_MENU"},
    {SCREEN_CAL_DATA, "SCREEN_CAL_DATA"},
    {SCREEN_CAL_DATA_DETAIL, "SCREEN_CAL_DATA_DETAIL"},
    {SCREEN_SENSOR_INFO, "SCREEN_SENSOR_INFO"},
    {SCREEN_DEVICE_INFO, "SCREEN_DEVICE_INFO"},
    {SCREEN_QDX_DIAG, "SCREEN_QDX_DIAG"},
    {SCREEN_QDX_DIAG_VALUES, "SCREEN_QDX_DIAG_VALUES"},
    {SCREEN_MESSAGES, "SCREEN_MESSAGES"},
    {SCREEN_MESSAGE_INFO, "SCREEN_MESSAGE_INFO"},
    {SCREEN_CLEAR_MESSAGE, "SCREEN_CLEAR_MESSAGE"},
    {SCREEN_SENSOR_MONITOR, "SCREEN_SENSOR_MONITOR"},
    {SCREEN_FAVORITES, "SCREEN_FAVORITES"},
    {SCREEN_FAVORITES_SETUP, "SCREEN_FAVORITES_SETUP"},
    {SCREEN_FAVORITES_CAL, "SCREEN_FAVORITES_CAL"},
    {SCREEN_FAVORITES_QDX, "SCREEN_FAVORITES_QDX"},
    {SCREEN_FAVORITES_CONFIG, "SCREEN_FAVORITES_CONFIG"},
    {SCREEN_FAVORITES_CONFIRM, "SCREEN_FAVORITES_CONFIRM"},
    {SCREEN_CAL_MENU, "SCREEN_CAL_MENU"},
    {SCREEN_CAL_SENSOR, "SCREEN_CAL_SENSOR"},
    {SCREEN_CAL_SETTINGS, "SCREEN_CAL_SETTINGS"},
    {SCREEN_CAL_PROCEDURE, "SCREEN_CAL_PROCEDURE"},
    {SCREEN_CAL_DATA_EDIT, "SCREEN_CAL_DATA_EDIT"},
    {SCREEN_CAL_VERIFY, "SCREEN_CAL_VERIFY"},
    {SCREEN_AOUT_CAL, "SCREEN_AOUT_CAL"},
    {SCREEN_AOUT_CAL_STEP, "SCREEN_AOUT_CAL_STEP"},
    {SCREEN_MAINTENANCE, "SCREEN_MAINTENANCE"},
    {SCREEN_MANUAL_CLEAN, "SCREEN_MANUAL_CLEAN"},
    {SCREEN_AIN_CAL, "SCREEN_AIN_CAL"},
    {SCREEN_AIN_CAL_STEP, "SCREEN_AIN_CAL_STEP"},
    {SCREEN_METER_CAL, "SCREEN_METER_CAL"},
    {SCREEN_METER_CAL_STEP, "SCREEN_METER_CAL_STEP"},
    {SCREEN_ELEC_CAL, "SCREEN_ELEC_CAL"},
    {SCREEN_ELEC_CAL_STEP, "SCREEN_ELEC_CAL_STEP"},
    {SCREEN_CAL_RESULT, "SCREEN_CAL_RESULT"},
    {SCREEN_PHARMA_VERIFY, "SCREEN_PHARMA_VERIFY"},
    {SCREEN_PHARMA_VERIFY_STEP, "SCREEN_PHARMA_VERIFY_STEP"},
    {SCREEN_CONFIG_MENU, "SCREEN_CONFIG_MENU"},
    {SCREEN_MEASURE_MENU, "SCREEN_MEASURE_MENU"},
    {SCREEN_CHANNEL_SETUP, "SCREEN_CHANNEL_SETUP"},
    {SCREEN_MEASURE_SETUP, "SCREEN_MEASURE_SETUP"},
    {SCREEN_PARAM_SETTING, "SCREEN_PARAM_SETTING"},
    {SCREEN_DISPLAY_MODE, "SCREEN_DISPLAY_MODE"},
    {SCREEN_SYSTEM_SETUP, "SCREEN_SYSTEM_SETUP"},
    {SCREEN_DATE_SETUP, "SCREEN_DATE_SETUP"},
    {SCREEN_TIME_SETUP, "SCREEN_TIME_SETUP"},
    {SCREEN_AOUT_SETUP, "SCREEN_AOUT_SETUP"},
    {SCREEN_PASSWORD_CHANGE, "SCREEN_PASSWORD_CHANGE"},
    {SCREEN_RELAY_CONFLICT, "SCREEN_RELAY_CONFLICT"},
    {SCREEN_RELAY_CONFLICT_DETAILS, "SCREEN_RELAY_CONFLICT_DETAILS"},
    {SCREEN_GENERAL_ALARM, "SCREEN_GENERAL_ALARM"},
    {SCREEN_SENSOR_ALARM, "SCREEN_SENSOR_ALARM"},
    {SCREEN_CLEAN_SETUP, "SCREEN_CLEAN_SETUP"},
    {SCREEN_USB_SETUP, "SCREEN_USB_SETUP"},
    {SCREEN_USB_OUTPUT_CONFIG, "SCREEN_USB_OUTPUT_CONFIG"},
    {SCREEN_DIGITAL_INPUTS, "SCREEN_DIGITAL_INPUTS"},
    {SCREEN_DIG_IN_CONFLICT, "SCREEN_DIG_IN_CONFLICT"},
    {SCREEN_SERVICE, "SCREEN_SERVICE"},
    {SCREEN_DIAG_OPT_O2, "SCREEN_DIAG_OPT_O2"},
    {SCREEN_DIAG_CO2, "SCREEN_DIAG_CO2"},
    {SCREEN_AOUT_TEST, "SCREEN_AOUT_TEST"},
    {SCREEN_RELAY_TEST, "SCREEN_RELAY_TEST"},
    {SCREEN_DISPLAY_SETUP, "SCREEN_DISPLAY_SETUP"},
    {SCREEN_SET_POINTS, "SCREEN_SET_POINTS"},
    {SCREEN_PROC_PRESSURE, "SCREEN_PROC_PRESSURE"},
    {SCREEN_PROC_CAL_PRESSURE, "SCREEN_PROC_CAL_PRESSURE"},
    {SCREEN_QDX_SETUP, "SCREEN_QDX_SETUP"},
    {SCREEN_QDX_SETUP_PAGE, "SCREEN_QDX_SETUP_PAGE"},
    {SCREEN_PID_SETUP, "SCREEN_PID_SETUP"},
    {SCREEN_PID_SETUP_PAGE, "SCREEN_PID_SETUP_PAGE"},
    {SCREEN_AOUT_CONFLICT, "SCREEN_AOUT_CONFLICT"},
    {SCREEN_IO_READ, "SCREEN_IO_READ"},
    {SCREEN_TOUCH_PAD_TEST, "SCREEN_TOUCH_PAD_TEST"},
    {SCREEN_TOUCH_PAD_RESULT, "SCREEN_TOUCH_PAD_RESULT"},
    {SCREEN_DISPLAY_TEST, "SCREEN_DISPLAY_TEST"},
    {SCREEN_MEMORY_TEST, "SCREEN_MEMORY_TEST"},
    {SCREEN_TECH_SERVICE, "SCREEN_TECH_SERVICE"},
    {SCREEN_TECH_SERVICE_PAGE, "SCREEN_TECH_SERVICE_PAGE"},
    {SCREEN_USER_MANAGEMENT, "SCREEN_USER_MANAGEMENT"},
    {SCREEN_RESET, "SCREEN_RESET"},
    {SCREEN_RESET_CONFIRM, "SCREEN_RESET_CONFIRM"},
    {SCREEN_CONC_CURVE, "SCREEN_CONC_CURVE"},
    {SCREEN_TREND, "SCREEN_TREND"},
    {SCREEN_TREND_SETUP, "SCREEN_TREND_SETUP"},
    {SCREEN_SERVICE_INFO, "SCREEN_SERVICE_INFO"},
    {SCREEN_SERVICE_LOGIN, "SCREEN_SERVICE_LOGIN"},
    {SCREEN_SERIAL_CHANGE, "SCREEN_SERIAL_CHANGE"},
    {SCREEN_SENSOR_IDENT, "SCREEN_SENSOR_IDENT"},
    {SCREEN_KEYBOARD, "SCREEN_KEYBOARD"},
    {SCREEN_QUESTION, "SCREEN_QUESTION"},
    {SCREEN_CHECK_LIST, "SCREEN_CHECK_LIST"},
    {SCREEN_MESSAGE_BOX, "SCREEN_MESSAGE_BOX"},
    {SCREEN_TREND_VIEW, "SCREEN_TREND_VIEW"},
    {SCREEN_TEMP_SOURCE, "SCREEN_TEMP_SOURCE"},
    {SCREEN_METER_VERIFY, "SCREEN_METER_VERIFY"},
    {SCREEN_CONFIG_USB, "SCREEN_CONFIG_USB"},
    {SCREEN_CONFIG_USB_RUN, "SCREEN_CONFIG_USB_RUN"},
    {SCREEN_TDL_PRESSURE, "SCREEN_TDL_PRESSURE"},
    {SCREEN_TDL_TEMPERATURE, "SCREEN_TDL_TEMPERATURE"},
    {SCREEN_DIAG_TDL, "SCREEN_DIAG_TDL"},
    {SCREEN_TDL_SIGNAL, "SCREEN_TDL_SIGNAL"},
    {SCREEN_TDL_QUICK_SETUP, "SCREEN_TDL_QUICK_SETUP"},
    {SCREEN_TDL_CAL, "SCREEN_TDL_CAL"},
    {SCREEN_CAP_CHANGE_QUESTION, "SCREEN_CAP_CHANGE_QUESTION"},
    {SCREEN_HART, "SCREEN_HART"},
    {SCREEN_DATA_LOG, "SCREEN_DATA_LOG"},
    {SCREEN_KEY_PAD_TEST, "SCREEN_KEY_PAD_TEST"},
    {SCREEN_KEY_PAD_RESULT, "SCREEN_KEY_PAD_RESULT"},
    {SCREEN_CUSTOM_KEY, "SCREEN_CUSTOM_KEY"},
    {SCREEN_TREND_CHOICE, "SCREEN_TREND_CHOICE"},
    {SCREEN_DATA_LOG_HINT, "SCREEN_DATA_LOG_HINT"},
    {SCREEN_TDL_FILE_TRANSFER, "SCREEN_TDL_FILE_TRANSFER"},
    {SCREEN_TDL_FILE_TRANSFER_RUN, "SCREEN_TDL_FILE_TRANSFER_RUN"},
    {SCREEN_DLI_ACT_INFO, "SCREEN_DLI_ACT_INFO"},
    {SCREEN_DLI_ACT, "SCREEN_DLI_ACT"},
    {SCREEN_UNIT_INFO, "SCREEN_UNIT_INFO"},
    {SCREEN_CAL_WIZARD, "SCREEN_CAL_WIZARD"},
};

inline constexpr std::uint32_t UI_SCREEN_FIRST = 0xA000;
inline constexpr std::uint32_t UI_SCREEN_LAST = 0xA09B;
inline constexpr std::size_t UI_SCREEN_COUNT = std::size(UiScreenNameTable);

// The name of an event code or screen id; empty for a code without one.
constexpr std::string_view UI_EVENT_Name(std::uint32_t code) {
    for (const UiCodeName& row : UiEventNameTable) {
        if (row.code == code) {
            return row.name;
        }
    }
    return {};
}
constexpr std::string_view UI_SCREEN_Name(std::uint32_t id) {
    for (const UiCodeName& row : UiScreenNameTable) {
        if (row.code == id) {
            return row.name;
        }
    }
    return {};
}

namespace ui_codes_detail {

// Strictly rising codes within [first, last]: each code once, none outside its range.
template <std::size_t N>
constexpr bool RisingWithin(const UiCodeName (&table)[N], std::uint32_t first, std::uint32_t last) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].code < first || table[i].code > last) {
            return false;
        }
        if (i > 0 && table[i].code <= table[i - 1].code) {
            return false;
        }
    }
    return true;
}

}  // namespace ui_codes_detail

static_assert(ui_codes_detail::RisingWithin(UiEventNameTable, UI_EVENT_FIRST, UI_EVENT_LAST));
static_assert(ui_codes_detail::RisingWithin(UiScreenNameTable, UI_SCREEN_FIRST, UI_SCREEN_LAST));
static_assert(UI_SCREEN_COUNT == 122);
static_assert(CHANNEL_PROMPT_COUNT == 22);
static_assert(UI_EVENT_Name(EVT_TREND_RESCALE).empty());
static_assert(APP_CHANNEL_EVENT_LAST < CHANNEL_PROMPT_FIRST);
