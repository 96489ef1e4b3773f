/*
 * Binds every screen to a row of four soft-key action codes and runs those codes when keys are
 * used. UI_SoftKeyBar_Create looks up the screen id in SoftKeyLayoutTable, takes a bar from the
 * pool, points it at the shared tables and cells, links it in as the screen's first child, and
 * runs its labels. The default label pass copies the row's codes into SoftKeyCells and writes each
 * code's icon from SoftKeyActionTable into the key's icon page variable. A key press records the
 * key as current and sets its pressed variable; the release clears it and runs the bar's action,
 * which by default looks up the current cell's code and calls that code's function. All bars share
 * the one SoftKeyCells array, so the most recent label pass decides which codes any bar's keys
 * run.
 */
#include "gui_softkey.h"

#include <cstdio>

#include "gui_database.h"
#include "gui_page.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "vt_win32_exit.h"

// Codes without an action show their icon and do nothing.
const SoftKeyActionRow SoftKeyActionTable[GUI_SOFTKEY_ACTION_ROWS] = {
    {0xFF, 0xFF, nullptr},
    {0x00, 0x00, nullptr},
    {0x01, 0x01, nullptr},
    {0x02, 0x02, UI_SoftKey_FocusNext},
    {0x03, 0x03, nullptr},
    {0x04, 0x04, UI_SoftKey_Enter},
    {0x05, 0x05, UI_SoftKey_Back},
    {0x06, 0x06, UI_SoftKey_KeyboardBack},
    {0x07, 0x07, UI_SoftKey_Yes},
    {0x08, 0x08, UI_SoftKey_No},
    {0x09, 0x09, UI_SoftKey_Cancel},
    {0x0A, 0x0A, UI_SoftKey_PageDown},
    {0x0B, 0x0B, nullptr},
    {0x0C, 0x02, UI_SoftKey_DropDownNext},
    {0x0D, 0x03, UI_SoftKey_DropDownPrevious},
    {0x0F, 0x0F, UI_SoftKey_DropDownChoose},
    {0x10, 0x04, UI_SoftKey_DropDownEnter},
    {0x11, 0x02, UI_SoftKey_KeyboardNext},
    {0x12, 0x03, UI_SoftKey_KeyboardPrevious},
    {0x13, 0x02, UI_SoftKey_FocusNextButton},
    {0x14, 0x03, nullptr},
    {0x15, 0x11, UI_SoftKey_PostCell},
    {0x16, 0x12, UI_SoftKey_PostCell},
    {0x17, 0x13, UI_SoftKey_PostCell},
    {0x18, 0x14, UI_SoftKey_PostCell},
    {0x19, 0x15, UI_SoftKey_PostCell},
    {0x1A, 0x09, UI_SoftKey_PostCell},
    {0x1B, 0x16, UI_SoftKey_PostCell},
    {0x1C, 0x17, UI_SoftKey_PostCell},
    {0x1D, 0x18, UI_SoftKey_PostCell},
    {0x1E, 0x19, UI_SoftKey_PostCell},
    {0x1F, 0x13, UI_SoftKey_PostCell},
    {0x20, 0x0A, UI_SoftKey_MorePage},
    {0x21, 0x00, UI_SoftKey_ConcCurveNext},
    {0x22, 0x0A, UI_SoftKey_MorePageKeepFocus},
    {0x23, 0xFF, UI_SoftKey_PostCell},
    {0x24, 0xFF, UI_SoftKey_KeyPadTest},
    {0x25, 0x02, UI_SoftKey_PressCell},
    {0x26, 0x03, UI_SoftKey_PressCell},
    {0x27, 0x05, UI_SoftKey_PostCell},
    {0x28, 0x1A, UI_SoftKey_PostCell},
    {0x29, 0x04, UI_SoftKey_PostCell},
    {0x2A, 0x07, UI_SoftKey_PostCell},
    {0x2B, 0x08, UI_SoftKey_PostCell},
    {0x2C, 0x04, UI_SoftKey_NoteButton},
    {0x2D, 0x1B, UI_SoftKey_MorePage},
    {0x2E, 0x1C, UI_SoftKey_PostCell},
    {0x2F, 0x08, UI_SoftKey_Cancel},
};

// Entry k of a row's codes goes to cell k. A code of 0xFF matches the first action row, so that
// key gets icon 0xFF and no action. For example, SCREEN_QUESTION {0x07, 0x08, 0xFF, 0x09} gives
// key 0 Yes, key 1 No, key 2 nothing and key 3 Cancel. Lookup takes the first row whose owner
// matches, so a second row for the same owner would never be used. An id with no row stops the
// program in UI_SoftKeyBar_Create.
const SoftKeyLayoutRow SoftKeyLayoutTable[GUI_SOFTKEY_LAYOUT_ROWS] = {
    {SCREEN_METER_CAL_STEP,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_AIN_CAL_STEP, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_AOUT_CAL_STEP,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_CAL_SETTINGS, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_MEASURE_SETUP,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_QDX_DIAG_VALUES,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_MESSAGE_BOX, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CAL_DATA_DETAIL,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_QDX_SETUP_PAGE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_PROC_PRESSURE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_AOUT_TEST, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_ELEC_CAL_STEP,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_CAL_RESULT, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_PHARMA_VERIFY_STEP,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_RELAY_CONFLICT,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_RELAY_CONFLICT_DETAILS,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_CHECK_LIST, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_IO_READ, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TOUCH_PAD_RESULT,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_MEMORY_TEST, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_RELAY_TEST, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_MESSAGE_INFO, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CLEAR_MESSAGE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_PID_SETUP_PAGE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_PASSWORD_CHANGE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_DATE_SETUP, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TIME_SETUP, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TECH_SERVICE_PAGE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_AOUT_CONFLICT,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_RESET_CONFIRM,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_USB_OUTPUT_CONFIG,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_MANUAL_CLEAN, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_LOGIN, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_PASSWORD_RECOVERY,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_SERVICE_INFO, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_SERIAL_CHANGE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_SERVICE_LOGIN,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_TREND_SETUP, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DIAG_OPT_O2, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DIAG_CO2, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DIAG_TDL, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_PROC_CAL_PRESSURE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_CONFIG_USB_RUN,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_TDL_TEMPERATURE,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_TDL_PRESSURE, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TDL_SIGNAL, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DATA_LOG_HINT,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_CAL_PROCEDURE, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kWizard},
    {SCREEN_SENSOR_IDENT, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kWizard},
    {SCREEN_CAL_DATA_EDIT, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kWizard},
    {SCREEN_TDL_CAL, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kWizard},
    {SCREEN_DIG_IN_CONFLICT,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kWizard},
    {SCREEN_CAP_CHANGE_QUESTION,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kWizard},
    {SCREEN_CAL_WIZARD, {0x13, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kWizard},
    {SCREEN_TDL_FILE_TRANSFER_RUN,
     {0x13, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kFileTransfer},
    {SCREEN_CAL_VERIFY, {0x13, 0xFF, 0xFF, 0x05}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_METER_CAL, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_AIN_CAL, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CAL_SENSOR, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_AOUT_CAL, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_MEASURE_MENU, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CHANNEL_SETUP,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_TEMP_SOURCE, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_QDX_DIAG, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CAL_DATA, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_SERVICE, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DISPLAY_MODE, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DEVICE_INFO, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_ELEC_CAL, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_PHARMA_VERIFY,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_GENERAL_ALARM,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_SENSOR_ALARM, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CLEAN_SETUP, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DIGITAL_INPUTS,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_USER_MANAGEMENT,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_SYSTEM_SETUP, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DISPLAY_SETUP,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_RESET, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_USB_SETUP, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_MAINTENANCE, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_FAVORITES, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CONFIG_USB, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TDL_QUICK_SETUP,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_HART, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_DATA_LOG, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_CUSTOM_KEY, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TREND_CHOICE, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_TDL_FILE_TRANSFER,
     {0x02, 0xFF, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_DLI_ACT_INFO, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_SENSOR_MONITOR, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_FAVORITES_SETUP, {0x02, 0xFF, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMenu},
    {SCREEN_CAL_MENU, {0x02, 0x0A, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMenu},
    {SCREEN_CONFIG_MENU, {0x02, 0x0A, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMenu},
    {SCREEN_INFO_MENU, {0x02, 0x0A, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMenu},
    {SCREEN_FAVORITES_CAL, {0x02, 0x0A, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMenu},
    {SCREEN_FAVORITES_CONFIG,
     {0x02, 0x0A, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kMenu},
    {SCREEN_FAVORITES_QDX, {0x02, 0x0A, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMenu},
    {SCREEN_FAVORITES_CONFIRM,
     {0x02, 0x0A, 0x05, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_PARAM_SETTING, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_SENSOR_INFO, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_QDX_SETUP, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_AOUT_SETUP, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_PID_SETUP, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_TECH_SERVICE, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_SET_POINTS, {0x02, 0x20, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kPaged},
    {SCREEN_MESSAGES, {0x02, 0x2D, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kMessages},
    {SCREEN_TOUCH_PAD_TEST,
     {0x02, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_DISPLAY_TEST, {0x02, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_METER_VERIFY, {0xFF, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_KEY_PAD_RESULT,
     {0xFF, 0xFF, 0xFF, 0x04},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_DLI_ACT, {0xFF, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_UNIT_INFO, {0xFF, 0xFF, 0xFF, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_STARTUP, {0xFF, 0xFF, 0xFF, 0xFF}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_HOME, {0x23, 0x23, 0x23, 0x23}, SoftKeyKeys::kHome, SoftKeyLabels::kHome},
    {SCREEN_HOME_MENU, {0x25, 0x26, 0x27, 0x23}, SoftKeyKeys::kHomeMenu, SoftKeyLabels::kHome},
    {SCREEN_TREND_VIEW, {0xFF, 0x28, 0xFF, 0xFF}, SoftKeyKeys::kDefault, SoftKeyLabels::kHome},
    {SCREEN_TREND, {0xFF, 0x28, 0x05, 0x29}, SoftKeyKeys::kDefault, SoftKeyLabels::kHome},
    {SCREEN_KEYBOARD, {0x11, 0x12, 0x06, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_QUESTION, {0x07, 0x08, 0xFF, 0x09}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {SCREEN_ACCESS_QUESTION,
     {0x07, 0xFF, 0xFF, 0x2F},
     SoftKeyKeys::kDefault,
     SoftKeyLabels::kDefault},
    {SCREEN_CONC_CURVE, {0x21, 0x22, 0x05, 0x04}, SoftKeyKeys::kDefault, SoftKeyLabels::kConcCurve},
    {SCREEN_KEY_PAD_TEST, {0x24, 0x24, 0x24, 0x24}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {WID_DROPDOWN, {0x0C, 0x0D, 0xFF, 0x10}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
    {WID_NOTE_POPUP, {0xFF, 0xFF, 0xFF, 0x2C}, SoftKeyKeys::kDefault, SoftKeyLabels::kDefault},
};

// Counts of both tables, taken from the same constants that size the arrays above; every bar's
// tables field points here.
const SoftKeyTableHeader SoftKeyTables{GUI_SOFTKEY_LAYOUT_ROWS, GUI_SOFTKEY_ACTION_ROWS};

// One cell per key. Every bar's cells field points at this array. Each action starts at 0xFF and
// is overwritten by each label pass. Key k uses icon variable 998+k and pressed variable 800+k,
// element 91+k and item 255.
SoftKeyCell SoftKeyCells[GUI_SOFTKEY_COUNT] = {
    {0xFF, 91, 1, 99, GUI_SOFTKEY_ICON_VARIABLE + 0, GUI_SOFTKEY_PRESSED_VARIABLE + 0, 0, 255},
    {0xFF, 92, 1, 99, GUI_SOFTKEY_ICON_VARIABLE + 1, GUI_SOFTKEY_PRESSED_VARIABLE + 1, 0, 255},
    {0xFF, 93, 1, 99, GUI_SOFTKEY_ICON_VARIABLE + 2, GUI_SOFTKEY_PRESSED_VARIABLE + 2, 0, 255},
    {0xFF, 94, 1, 99, GUI_SOFTKEY_ICON_VARIABLE + 3, GUI_SOFTKEY_PRESSED_VARIABLE + 3, 0, 255},
};

// Starts at 0; nothing in this file reads or changes it after that.
std::uint8_t UiSoftKeyCycleIndex = 0;

namespace {

// Declared ahead so the handler and the byte-variable accessors above their definitions can use
// them.
void SetPressed(SoftKeyBarWidget* bar, std::uint32_t key, std::uint8_t pressed);
bool IsByteVariable(const UiVariable& variable);

}  // namespace

// Linear scan over all 124 rows, first match wins. The result points into the static table, so it
// stays valid for the whole run. nullptr means the owner has no row.
const SoftKeyLayoutRow* UI_SoftKey_FindLayout(std::uint32_t owner) {
    for (const SoftKeyLayoutRow& row : SoftKeyLayoutTable) {
        if (row.owner == owner) {
            return &row;
        }
    }
    return nullptr;
}

// Linear scan over the action table, first match wins. Any code not listed, such as 0x0E, gives
// nullptr. Callers treat that as icon 0 and no action.
const SoftKeyActionRow* UI_SoftKey_FindAction(std::uint8_t code) {
    for (const SoftKeyActionRow& row : SoftKeyActionTable) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// Needs a screen whose header id is already set, because the layout row is chosen by that id.
SoftKeyBarWidget* UI_SoftKeyBar_Create(ScreenWidget* screen) {
    const SoftKeyLayoutRow* row = UI_SoftKey_FindLayout(screen->header.id);
    if (row == nullptr) {
        // The id is printed in hex, and stderr is flushed before the exit so the message is not
        // lost when the process ends.
        std::fprintf(stderr, "UI: no soft-key layout for screen 0x%04X\n",
                     static_cast<unsigned>(screen->header.id));
        std::fflush(stderr);
        VT_WIN32_ExitWithoutStop_i(VT_WIN32_EXIT_ERROR_RUNTIME);
    }
    SoftKeyBarWidget* bar = GUI_TakeWidget<SoftKeyBarWidget>(GUI_POOL_SOFTKEY_BARS);
    bar->header.id = WID_SOFTKEY_BAR;
    bar->header.enabled = 1;
    bar->header.draw = UI_SoftKeyBar_Draw;
    bar->header.handler = UI_SoftKeyBar_Handler;
    bar->header.release = UI_SoftKeyBar_Release;
    bar->value = screen->value;
    // This replaces the handler set a few lines up with the one the row's key kind names. Code
    // that needs the generic handler must call it through that function, not through the header.
    bar->header.handler = UI_SoftKey_KeyHandler(row->keys);
    // Resolved once here. UI_SoftKeyBar_UseRow later changes only the row, not this label
    // function.
    bar->labels = UI_SoftKey_LabelFunction(row->labels);
    bar->action = UI_SoftKeyBar_DefaultAction;
    bar->cells = SoftKeyCells;
    bar->actions = SoftKeyActionTable;
    // Kept so label passes and UseRow can swap in a popup's row while the screen's label function
    // stays bound.
    bar->row = row;
    bar->tables = &SoftKeyTables;
    // The bar is the screen's first child whatever the screen's init callback added before it:
    // UI_SoftKeyBar_Of and GUI_DestroyChildren find it there.
    GUI_PrependChild(&screen->header, &bar->header);
    // Depth is set after linking, so the bar ends at depth 0 even if linking assigned another
    // value.
    bar->header.depth = 0;
    // Fills the shared cells and icon variables from this row before the first draw, so they no
    // longer show the previous screen's keys.
    UI_SoftKeyBar_RunLabels(bar);
    return bar;
}

// Only the first child is checked. A bar that is not first is not found, and neither is a screen
// with no children. A null screen also gives nullptr.
SoftKeyBarWidget* UI_SoftKeyBar_Of(ScreenWidget* screen) {
    WidgetHeader* child = screen != nullptr ? screen->header.child : nullptr;
    if (child == nullptr || child->id != WID_SOFTKEY_BAR) {
        return nullptr;
    }
    // The cast is valid because the header is the first member of SoftKeyBarWidget.
    return reinterpret_cast<SoftKeyBarWidget*>(child);
}

// Used to switch the keys to a popup's row and back to the screen's own id. If the bar or the row
// is missing, nothing changes, including the labels on display.
void UI_SoftKeyBar_UseRow(ScreenWidget* screen, std::uint32_t owner) {
    SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
    const SoftKeyLayoutRow* row = UI_SoftKey_FindLayout(owner);
    if (bar != nullptr && row != nullptr) {
        bar->row = row;
        UI_SoftKeyBar_RunLabels(bar);
    }
}

// A null bar does nothing. A null row skips the popup check and goes to the label function.
void UI_SoftKeyBar_RunLabels(SoftKeyBarWidget* bar) {
    if (bar == nullptr) {
        return;
    }
    // A popup's row takes the default labels: the screen's label function is for its own row.
    const bool popup_row = bar->row != nullptr &&
                           (bar->row->owner == WID_DROPDOWN || bar->row->owner == WID_NOTE_POPUP);
    if (popup_row) {
        UI_SoftKeyBar_DefaultLabels(bar);
    } else if (bar->labels != nullptr) {
        bar->labels(bar);
    }
}

// Needs bar->row to be non-null, since its codes are read without a check.
void UI_SoftKeyBar_DefaultLabels(SoftKeyBarWidget* bar) {
    // Each default pass clears the frozen flag before it writes the keys.
    GUI_SetByteVariable(GUI_SOFTKEY_FROZEN_VARIABLE, 0);
    for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        SoftKeyCell& cell = bar->cells[k];
        // The code is written into the shared cell. A later action lookup reads this stored code,
        // not bar->row.
        cell.action = bar->row->codes[k];
        const SoftKeyActionRow* action = UI_SoftKey_FindAction(cell.action);
        // An unlisted code gets icon 0, while 0xFF gets icon 0xFF from the first action row. So a
        // hidden key and an unknown code show different icons.
        GUI_SetByteVariable(cell.icon_variable, action != nullptr ? action->icon : 0);
        // All pressed looks are cleared, so a key held across a label pass no longer looks
        // pressed.
        GUI_SetByteVariable(cell.pressed_variable, 0);
    }
}

// The lookup happens at run time from the cell's stored code. Whatever the last label pass wrote,
// from this bar's row or a popup's, decides the action. Codes with a null function, such as 0x00,
// do nothing.
void UI_SoftKeyBar_DefaultAction(SoftKeyBarWidget* bar) {
    const SoftKeyActionRow* row = UI_SoftKey_FindAction(bar->cells[bar->current_key].action);
    if (row != nullptr && row->action != nullptr) {
        row->action(bar);
    }
}

// Every event, handled or not, gives result 1. The key number arrives in argument2.
std::uint32_t UI_SoftKeyBar_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* bar = reinterpret_cast<SoftKeyBarWidget*>(widget);
    switch (event->code) {
        case EVT_ENABLE:
            widget->enabled = 1;
            // The labels are refreshed before the redraw request, so the enabled bar shows icons
            // for the current row.
            UI_SoftKeyBar_RunLabels(bar);
            UI_SoftKeyBar_Draw(widget);
            break;
        case EVT_DISABLE:
            // Disabling only clears the flag and requests a redraw. The cells and icon variables
            // keep their values.
            widget->enabled = 0;
            UI_SoftKeyBar_Draw(widget);
            break;
        case EVT_DESTROY:
            // The redraw is requested before the release, while the widget is still valid. After
            // GUI_UnlinkAndRelease the widget is not touched again.
            UiRedrawRequest = 1;
            GUI_UnlinkAndRelease(widget);
            break;
        case EVT_REFRESH:
        // Refresh and uncover only rerun the labels. The redraw is left to whatever else the
        // labels or the page trigger.
        case EVT_UNCOVER:
            UI_SoftKeyBar_RunLabels(bar);
            break;
        case EVT_SOFTKEY_PRESS:
        case EVT_SOFTKEY_REPEAT:
            // A repeat marks the key the same way as a press, keeping it pressed and current.
            SetPressed(bar, event->argument2, 1);
            break;
        case EVT_SOFTKEY_LONG_RELEASE:
            // A long release clears the pressed look but runs no action.
            SetPressed(bar, event->argument2, 0);
            break;
        case EVT_SOFTKEY_RELEASE:
            // The pressed look is cleared first, so it is gone even if the action opens another
            // screen.
            SetPressed(bar, event->argument2, 0);
            // The range check is repeated because SetPressed ignores an out-of-range key and
            // leaves current_key at its old value. Without this check a bad key number would run
            // the previous key's action.
            if (bar->action != nullptr && event->argument2 < GUI_SOFTKEY_COUNT) {
                bar->action(bar);
            }
            break;
        default:
            break;
    }
    return 1;
}

// Draws nothing itself. It only raises the global redraw request.
std::uint32_t UI_SoftKeyBar_Draw(WidgetHeader*) {
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_SoftKeyBar_Release(WidgetHeader* bar) {
    // Returns the widget to its pool. The widget must already be unlinked, as the EVT_DESTROY path
    // does first.
    GUI_PoolRelease(bar);
    return 1;
}

// The write goes through only for a byte-sized variable with storage. Any other variable drops the
// value without a report.
void GUI_SetByteVariable(std::uint16_t index, std::uint8_t value) {
    const UiVariable& variable = GUI_GetVariable(index);
    if (IsByteVariable(variable)) {
        *static_cast<std::uint8_t*>(variable.address) = value;
    }
}

std::uint8_t GUI_GetByteVariable(std::uint16_t index) {
    const UiVariable& variable = GUI_GetVariable(index);
    // A variable that is not a byte or has no storage reads as 0, which cannot be told apart from
    // a stored 0.
    return IsByteVariable(variable) ? *static_cast<const std::uint8_t*>(variable.address) : 0;
}

namespace {

// A key number outside 0-3 changes nothing.
void SetPressed(SoftKeyBarWidget* bar, std::uint32_t key, std::uint8_t pressed) {
    // Key numbers run 0-3. Anything else leaves current_key and every variable unchanged.
    if (key >= GUI_SOFTKEY_COUNT) {
        return;
    }
    // Recorded on press as well as release, so the default action on release finds the cell of the
    // key just pressed.
    bar->current_key = static_cast<std::uint8_t>(key);
    GUI_SetByteVariable(bar->cells[key].pressed_variable, pressed);
    // The page objects are redrawn at once, so the pressed look changes without waiting for the
    // next redraw request.
    GUI_RedrawObjects();
}

// Four variable types count as one byte. Storage is also required, so a declared byte variable
// with a null address is rejected.
bool IsByteVariable(const UiVariable& variable) {
    const bool byte_type = variable.type == UI_VAR_BOOL || variable.type == UI_VAR_U8 ||
                           variable.type == UI_VAR_S8 || variable.type == UI_VAR_U8_B;
    return byte_type && variable.address != nullptr;
}

}  // namespace
