/*
 * Keeps the four home menus as live row tables copied from constant templates, and turns them into
 * the row arrays the paged menu lists draw. Each record carries a rights mask, a visible word
 * whose low byte 1 means shown, and an entry code whose low byte is the row's kind, with the text
 * offset and row look above it. The login sets visibility from the user's rights, the instrument
 * check then hides rows the hardware lacks, and the kind updaters mark device-dependent rows
 * active or not from the channels. FillRows copies only the visible records and sets the list's
 * total; row actions post EVT_OPEN_SCREEN into GuiEventQueue.
 */
#include "ui_menus.h"

#include <algorithm>

#include "app_channel_machine.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_topology.h"
#include "gui_element.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_screen_login.h"

namespace {

// Low byte of an entry code: 1 marks the row active.
constexpr std::uint8_t kActive = 1;
constexpr std::uint8_t kByDevice = 0;  // the kind updater of the menu decides when it opens

// Kind in bits 0-7, the text's offset from UI_MENU_ENTRY_BASE from bit 8, the row look from bit
// 16. Example: kind 1 and a text 5 past UI_MENU_ENTRY_BASE give 0x0501 in the low 16 bits.
constexpr std::uint32_t Entry(std::uint16_t text, std::uint8_t kind) {
    return kind | static_cast<std::uint32_t>(text - UI_MENU_ENTRY_BASE) << 8 |
           static_cast<std::uint32_t>(UI_MENU_ROW_LOOK) << 16;
}

// One action function per screen, made from the template argument, so a row needs only a function
// pointer; a full queue drops the open event, and 1 is returned either way.
template <std::uint32_t Screen>
std::uint32_t OpenScreen(PagedListWidget*) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, Screen, 0, 0});
    return 1;
}

template <std::uint32_t Screen>
constexpr MenuItemRecord Row(std::uint16_t text, std::uint32_t mask, std::uint8_t kind,
                             std::uint32_t spare = 0) {
    return {1, mask, Entry(text, kind), spare, OpenScreen<Screen>};
}

constexpr MenuItemRecord ActionRow(std::uint16_t text, std::uint32_t mask, std::uint8_t kind,
                                   ListFn action, std::uint32_t spare = 0) {
    return {1, mask, Entry(text, kind), spare, action};
}

// The row order fixes the indices used below and in ui_menus.h. A nonzero mask is tested against
// the rights; a zero mask falls back to RIGHTS_CONFIG in UI_ScreenLogin_SetMenuVisibility.
constexpr MenuItemRecord kConfigRows[UI_CONFIG_MENU_ROWS] = {
    ActionRow(TEXT_ID_MENU_MEASUREMENT, 0x8000, kActive, UI_ScreenConfigMenu_OpenMeasurement, 1),
    Row<SCREEN_AOUT_SETUP>(TEXT_ID_MENU_ANALOG_OUTPUTS, 0, kActive),
    Row<SCREEN_SET_POINTS>(TEXT_ID_MENU_SET_POINTS, 0x10000, kActive),
    Row<SCREEN_QDX_SETUP>(TEXT_ID_MENU_QDX_SETUP, 0, kByDevice),
    Row<SCREEN_GENERAL_ALARM>(TEXT_ID_MENU_GENERAL_ALARM, 0, kActive),
    Row<SCREEN_SENSOR_ALARM>(TEXT_ID_MENU_QDX_SENSOR_ALARM, 0, kActive),
    Row<SCREEN_CLEAN_SETUP>(TEXT_ID_MENU_CLEAN, 0, kActive),
    Row<SCREEN_DISPLAY_SETUP>(TEXT_ID_MENU_DISPLAY_SETUP, 0, kActive),
    Row<SCREEN_DIGITAL_INPUTS>(TEXT_ID_MENU_DIGITAL_INPUTS, 0, kActive),
    Row<SCREEN_SYSTEM_SETUP>(TEXT_ID_MENU_SYSTEM, 0, kActive),
    Row<SCREEN_PID_SETUP>(TEXT_ID_MENU_PID_CONTROLLER, 0, kActive),
    Row<SCREEN_SERVICE>(TEXT_ID_MENU_SERVICE, 0x400, kActive),
    Row<SCREEN_TECH_SERVICE>(TEXT_ID_MENU_TECHNICAL_SERVICE, 0x800, kActive),
    Row<SCREEN_USER_MANAGEMENT>(TEXT_ID_MENU_USER_MANAGEMENT, 0x1000, kActive),
    Row<SCREEN_RESET>(TEXT_ID_MENU_RESET, 0x2000, kActive),
    Row<SCREEN_CUSTOM_KEY>(TEXT_ID_MENU_CUSTOM_KEY_SETUP, 0, kActive),
    Row<SCREEN_HART>(TEXT_ID_MENU_HART, 0, kActive),
    Row<SCREEN_USB_SETUP>(TEXT_ID_MENU_USB, 0x400000, kActive),
    Row<SCREEN_DATA_LOG>(TEXT_ID_MENU_USB_DATA_LOGGING, 0, kActive),
    Row<SCREEN_CONFIG_USB>(TEXT_ID_MENU_CONFIGURATION_USB, 0, kActive),
    Row<SCREEN_TDL_FILE_TRANSFER>(TEXT_ID_MENU_TDL_FILE_TRANSFER, 0, kByDevice),
};

// A zero mask here leaves the row visible to every user.
constexpr MenuItemRecord kCalRows[UI_CAL_MENU_ROWS] = {
    Row<SCREEN_CAL_SENSOR>(TEXT_ID_PATH_CALIBRATE_SENSOR, 0x8, kByDevice),
    Row<SCREEN_ELEC_CAL>(TEXT_ID_MENU_CALIBRATE_ELECTRONICS, 0x10, kByDevice),
    Row<SCREEN_METER_CAL>(TEXT_ID_MENU_CALIBRATE_METER, 0x20, kByDevice),
    Row<SCREEN_AOUT_CAL>(TEXT_ID_MENU_CALIBRATE_ANALOG_OUTPUTS, 0x40, kActive),
    Row<SCREEN_AIN_CAL>(TEXT_ID_MENU_CALIBRATE_ANALOG_INPUTS, 0x80, kActive),
    Row<SCREEN_MAINTENANCE>(TEXT_ID_MENU_MAINTENANCE, 0x200, kActive),
    Row<SCREEN_PHARMA_VERIFY>(TEXT_ID_MENU_PHARMA_VERIFY, 0x200000, kByDevice),
};

// A zero mask here needs rights bit 0.
constexpr MenuItemRecord kInfoRows[UI_INFO_MENU_ROWS] = {
    Row<SCREEN_SENSOR_MONITOR>(TEXT_ID_MENU_TESSARIM, 0, kByDevice),
    Row<SCREEN_MESSAGES>(TEXT_ID_MENU_MESSAGES, 0, kActive),
    Row<SCREEN_QDX_DIAG>(TEXT_ID_MENU_QDX_DIAGNOSTICS, 0, kByDevice),
    Row<SCREEN_CAL_DATA>(TEXT_ID_MENU_CALIBRATION_DATA, 0, kByDevice),
    Row<SCREEN_SENSOR_INFO>(TEXT_ID_MENU_SENSOR_INFO, 0, kByDevice),
    Row<SCREEN_DEVICE_INFO>(TEXT_ID_MENU_HW_SW_VERSION, 0, kActive),
    ActionRow(TEXT_ID_MENU_DLI_ACT_INFO, 0, kActive, UI_ScreenInfoMenu_OpenDliActInfo),
};

// Rights never touch these rows; only UI_Menus_HideByInstrument and UI_Menus_Reset change their
// visibility.
constexpr MenuItemRecord kMeasureRows[UI_MEASURE_MENU_ROWS] = {
    Row<SCREEN_CHANNEL_SETUP>(TEXT_ID_MENU_CHANNEL_SETUP, 0, kActive),
    Row<SCREEN_PARAM_SETTING>(TEXT_ID_MENU_PARAMETER_SETTING, 0, kByDevice),
    Row<SCREEN_TEMP_SOURCE>(TEXT_ID_MENU_TEMPERATURE_SOURCE, 0, kByDevice),
    Row<SCREEN_CONC_CURVE>(TEXT_ID_MENU_CONCENTRATION_CURVE, 0, kActive),
    Row<SCREEN_TDL_QUICK_SETUP>(TEXT_ID_MENU_TDL_QUICK_SETUP, 0, kByDevice),
};

// Rows whose kind the updaters set (besides those ui_menus.h names).
constexpr std::size_t kConfigRowQdxSetup = 3;
// Each index must match the row's place in its table; 20 is the last of the 21 configuration rows.
constexpr std::size_t kConfigRowTdlFileTransfer = 20;
constexpr std::size_t kCalRowSensor = 0;
constexpr std::size_t kCalRowElectronics = 1;
constexpr std::size_t kCalRowPharmaVerify = 6;
constexpr std::size_t kInfoRowSensorMonitor = 0;
constexpr std::size_t kInfoRowQdxDiagnostics = 2;
constexpr std::size_t kInfoRowCalData = 3;
constexpr std::size_t kInfoRowSensorInfo = 4;
constexpr std::size_t kMeasureRowParameters = 1;

constexpr std::uint8_t kModeDigital = 1;
constexpr std::size_t kGasOptionByte = 8;  // of a TDL sensor's installation block
// Sensor byte 46 (data block 1): bit 0 set when the sensor can be verified.
constexpr std::uint8_t kBlockSensor = 1;
constexpr std::uint8_t kTypeByte = 1;
constexpr std::uint16_t kSensorItemVerify = 46;

void SetKind(MenuItemRecord& row, bool active);
std::uint32_t CopyVisibleRows(const MenuItemRecord* table, std::size_t count, MenuRowRecord* rows);
bool AnyChannel(bool (*test)(std::uint8_t channel));
bool EveryChannel(bool (*test)(std::uint8_t channel));
bool IsDigital(std::uint8_t channel);
bool Connected(std::uint8_t channel);
bool ConnectedConductivity(std::uint8_t channel);
bool TdlWithFileTransfer(std::uint8_t channel);
bool PharmaVerifiable(std::uint8_t channel);
std::uint32_t NoAccessHandle();

// Only the low byte is replaced and the higher bits of visible are kept; shown means a low byte of
// exactly 1, as UI_Menus_VisibleCount and CopyVisibleRows test.
void SetVisible(MenuItemRecord& row, bool visible) {
    row.visible = (row.visible & ~0xFFu) | (visible ? 1u : 0u);
}

}  // namespace

// The live tables the login and the updaters change; each rows array has room for every record and
// holds the visible ones in list order.
MenuItemRecord ConfigMenuItems[UI_CONFIG_MENU_ROWS];
MenuItemRecord CalMenuItems[UI_CAL_MENU_ROWS];
MenuItemRecord InfoMenuItems[UI_INFO_MENU_ROWS];
MenuItemRecord MeasureMenuItems[UI_MEASURE_MENU_ROWS];
MenuRowRecord ConfigMenuRows[UI_CONFIG_MENU_ROWS];
MenuRowRecord CalMenuRows[UI_CAL_MENU_ROWS];
MenuRowRecord InfoMenuRows[UI_INFO_MENU_ROWS];
MenuRowRecord MeasureMenuRows[UI_MEASURE_MENU_ROWS];

namespace {

// The tables start as their constant rows.
[[maybe_unused]] const bool kTablesFilled = [] {
    // Runs UI_Menus_Reset during static initialisation, so the live tables hold their templates
    // before the login first sets visibility.
    UI_Menus_Reset();
    return true;
}();

}  // namespace

void UI_Menus_Reset() {
    // Undoes every SetVisible and SetKind; rights and kinds must be applied again afterwards.
    std::copy(std::begin(kConfigRows), std::end(kConfigRows), ConfigMenuItems);
    std::copy(std::begin(kCalRows), std::end(kCalRows), CalMenuItems);
    std::copy(std::begin(kInfoRows), std::end(kInfoRows), InfoMenuItems);
    std::copy(std::begin(kMeasureRows), std::end(kMeasureRows), MeasureMenuItems);
}

void UI_ScreenLogin_SetMenuVisibility(std::uint32_t rights) {
    // A row with its own mask needs one of its bits in rights; a row without one needs
    // RIGHTS_CONFIG. Example: mask 0x400 and rights 0x401 show the row.
    for (MenuItemRecord& row : ConfigMenuItems) {
        SetVisible(row, row.rights_mask != 0 ? (rights & row.rights_mask) != 0
                                             : (rights & RIGHTS_CONFIG) != 0);
    }
    for (MenuItemRecord& row : CalMenuItems) {
        // Rows without a mask show for every user.
        SetVisible(row, row.rights_mask == 0 || (rights & row.rights_mask) != 0);
    }
    for (MenuItemRecord& row : InfoMenuItems) {
        // Rows without a mask need rights bit 0.
        SetVisible(row, row.rights_mask != 0 ? (rights & row.rights_mask) != 0 : (rights & 1) != 0);
    }
}

void UI_Menus_HideByInstrument() {
    // Only hides, so it must run after UI_ScreenLogin_SetMenuVisibility, which rewrites the
    // configuration, calibration and information visibility and would show these rows again.
    // Measurement rows hidden here stay hidden until UI_Menus_Reset.
    const std::uint8_t variant = APP_CHANNEL_GetBoardVariant();
    if (variant == 3 || variant == 4) {
        SetVisible(CalMenuItems[UI_CAL_ROW_METER], false);
        SetVisible(MeasureMenuItems[UI_MEASURE_ROW_TEMP_SOURCE], false);
    }
    if (APP_CHANNEL_GetCounts().CurrentInputCount == 0) {
        SetVisible(CalMenuItems[UI_CAL_ROW_ANALOG_INPUTS], false);
    }
    if (variant != 2) {
        SetVisible(MeasureMenuItems[UI_MEASURE_ROW_TDL_QUICK_SETUP], false);
    }
}

void UI_ScreensHome_ApplyRights(std::uint32_t user) {
    // User numbers above 255 get rights 0, which leaves only the calibration rows without a mask
    // visible.
    const std::uint32_t rights =
        user <= 0xFF ? UI_ScreenLogin_RightsOf(static_cast<std::uint8_t>(user)) : 0;
    UI_ScreenLogin_SetMenuVisibility(rights);
    UI_Menus_HideByInstrument();
}

std::size_t UI_Menus_VisibleCount(const MenuItemRecord* table, std::size_t rows) {
    // Only a low byte of exactly 1 counts; any other value counts as hidden.
    return static_cast<std::size_t>(std::count_if(
        table, table + rows, [](const MenuItemRecord& row) { return (row.visible & 0xFF) == 1; }));
}

std::uint32_t UI_Menus_FillRows(PagedListWidget* list, const MenuItemRecord* table,
                                std::size_t count, MenuRowRecord* rows) {
    // total is the visible count, so the paged list pages only over the rows copied.
    list->total = CopyVisibleRows(table, count, rows);
    return UI_Widget_FillPagedList(list);
}

std::uint32_t UI_ScreenConfigMenu_FillRows(PagedListWidget* list) {
    return UI_Menus_FillRows(list, ConfigMenuItems, UI_CONFIG_MENU_ROWS, ConfigMenuRows);
}

std::uint32_t UI_ScreenCalMenu_FillRows(PagedListWidget* list) {
    return UI_Menus_FillRows(list, CalMenuItems, UI_CAL_MENU_ROWS, CalMenuRows);
}

std::uint32_t UI_ScreenInfoMenu_FillRows(PagedListWidget* list) {
    return UI_Menus_FillRows(list, InfoMenuItems, UI_INFO_MENU_ROWS, InfoMenuRows);
}

std::uint32_t UI_ScreenMeasureMenu_FillRows(PagedListWidget* list) {
    return UI_Menus_FillRows(list, MeasureMenuItems, UI_MEASURE_MENU_ROWS, MeasureMenuRows);
}

// ---- Row kinds ----------------------------------------------------------------------------------

void UI_ScreenConfigMenu_UpdateRowKinds() {
    // SetKind changes only the entry code's low byte; a row hidden by rights or instrument stays
    // hidden.
    SetKind(ConfigMenuItems[kConfigRowQdxSetup], UI_Channel_AnyQdxIdle(0) != 0);
    SetKind(ConfigMenuItems[kConfigRowTdlFileTransfer],
            UI_Channel_AnyTdl() != 0 && AnyChannel(TdlWithFileTransfer));
}

void UI_ScreenConfigMenu_RefreshAfterSetup(std::uint8_t digital_setup) {
    // Digital set-up makes QDX set-up active; without it both device rows turn inactive. The
    // visible rows are copied again so a list already filled shows the new kinds; the count and
    // the list's total stay as they are, since visibility is unchanged.
    if (digital_setup != 0) {
        SetKind(ConfigMenuItems[kConfigRowQdxSetup], true);
    } else {
        SetKind(ConfigMenuItems[kConfigRowQdxSetup], false);
        SetKind(ConfigMenuItems[kConfigRowTdlFileTransfer], false);
    }
    CopyVisibleRows(ConfigMenuItems, UI_CONFIG_MENU_ROWS, ConfigMenuRows);
}

void UI_ScreenCalMenu_UpdateRowKinds() {
    // Each kind is worked out again from the channels on every call, so a row turns inactive once
    // no channel passes its test.
    SetKind(CalMenuItems[kCalRowSensor], UI_Channel_AnyReady() != 0);
    SetKind(CalMenuItems[kCalRowElectronics], AnyChannel(ConnectedConductivity));
    SetKind(CalMenuItems[UI_CAL_ROW_METER], UI_Channel_AnyAnalog() != 0);
    SetKind(CalMenuItems[kCalRowPharmaVerify], AnyChannel(PharmaVerifiable));
}

void UI_ScreenInfoMenu_UpdateRowKinds() {
    const bool qdx = UI_Channel_AnyQdxIdle(0) != 0;
    SetKind(InfoMenuItems[kInfoRowSensorMonitor], qdx);
    SetKind(InfoMenuItems[kInfoRowQdxDiagnostics], qdx);
    SetKind(InfoMenuItems[kInfoRowCalData], UI_Channel_AnyReady() != 0);
    SetKind(InfoMenuItems[kInfoRowSensorInfo], UI_Channel_AnyQdxIdle(1) != 0);
}

void UI_ScreenMeasureMenu_UpdateRowKinds() {
    // The parameter row is inactive when every channel is O3, or every channel is TDL without a
    // connected digital sensor; with no channels both tests hold and the row is inactive. Example:
    // channels O3 and pH fail the first test at pH and the second at O3, so the row stays active.
    const bool no_parameters = EveryChannel([](std::uint8_t c) {
                                   return APP_CHANNEL_GetConfiguredType(c) == SENSOR_TYPE_O3;
                               }) ||
                               EveryChannel([](std::uint8_t c) {
                                   return APP_CHANNEL_GetConfiguredType(c) == SENSOR_TYPE_TDL &&
                                          !(IsDigital(c) && Connected(c));
                               });
    SetKind(MeasureMenuItems[kMeasureRowParameters], !no_parameters);
    SetKind(MeasureMenuItems[UI_MEASURE_ROW_TEMP_SOURCE], UI_Channel_AnyAnalog() != 0);
    SetKind(MeasureMenuItems[UI_MEASURE_ROW_TDL_QUICK_SETUP], UI_Channel_AnyTdl() != 0);
}

// ---- Row actions --------------------------------------------------------------------------------

std::uint32_t UI_ScreenConfigMenu_OpenMeasurement(PagedListWidget* /*list*/) {
    // Both title variables are set before the open event is posted, so they are in place when the
    // measurement menu opens.
    UiVar_title_path_form = 1;
    UiVar_title_path_key_2 = 0;
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_MEASURE_MENU, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenInfoMenu_OpenDliActInfo(PagedListWidget* /*list*/) {
    // Only index 0 is checked: a digital pH/ORP sensor there opens the info screen; anything else
    // opens the message box with the no-access fill callback.
    if (UI_EditCopy_SensorType(0) == SENSOR_TYPE_PH_ORP && IsDigital(0)) {
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_DLI_ACT_INFO, 0, 0});
    } else {
        APP_QUEUE_TryPut(&GuiEventQueue,
                         {EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, NoAccessHandle()});
    }
    return 1;
}

namespace {

void SetKind(MenuItemRecord& row, bool active) {
    // Only the low byte; the text offset and row look in the higher bytes are kept.
    row.entry_code = (row.entry_code & ~0xFFu) | (active ? kActive : 0u);
}

// The visible records of table into rows (entry code, spare word, action); returns their number.
std::uint32_t CopyVisibleRows(const MenuItemRecord* table, std::size_t count, MenuRowRecord* rows) {
    // The entry code goes into bytes 0-3 and spare into bytes 4-7, low byte first. Example: an
    // entry code of 0x00010501 writes 01 05 01 00. rows must have room for count records.
    std::uint32_t shown = 0;
    for (std::size_t r = 0; r < count; ++r) {
        if ((table[r].visible & 0xFF) != 1) {
            continue;
        }
        MenuRowRecord& row = rows[shown++];
        for (std::uint8_t b = 0; b < 4; ++b) {
            row.bytes[b] = static_cast<std::uint8_t>(table[r].entry_code >> (8 * b));
            row.bytes[4 + b] = static_cast<std::uint8_t>(table[r].spare >> (8 * b));
        }
        row.function = table[r].action;
    }
    return shown;
}

std::uint8_t ChannelCount() {
    // Clamped to APP_CHANNEL_CHANNEL_MAX, so the channel tests never ask for a channel past it,
    // even when the reported count is larger.
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
}

bool AnyChannel(bool (*test)(std::uint8_t channel)) {
    // Stops at the first channel that passes; false with no channels.
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        if (test(c)) {
            return true;
        }
    }
    return false;
}

// True also for an instrument without channels, as the firmware counts it.
bool EveryChannel(bool (*test)(std::uint8_t channel)) {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        if (!test(c)) {
            return false;
        }
    }
    return true;
}

bool IsDigital(std::uint8_t channel) {
    return APP_CHANNEL_GetSensorMode(channel) == kModeDigital;
}

// The channel's sensor-connected flag.
bool Connected(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    // A channel without runtime data counts as not connected.
    return runtime != nullptr && runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED;
}

bool ConnectedConductivity(std::uint8_t channel) {
    return IsDigital(channel) && Connected(channel) &&
           IsCommandConductivity(APP_CHANNEL_GetConfiguredType(channel));
}

bool TdlWithFileTransfer(std::uint8_t channel) {
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // Bit 0 of the installation block's gas option byte; a channel without a sensor record gives
    // false.
    return sensor != nullptr && sensor->sensor_type == SENSOR_TYPE_TDL &&
           (sensor->installation[kGasOptionByte] & 0x01) != 0;
}

bool PharmaVerifiable(std::uint8_t channel) {
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    // Digital channels need a connected command-conductivity sensor with bit 0 of the verify byte
    // set; other channels need a connected cell-conductivity sensor.
    if (IsDigital(channel)) {
        std::uint8_t flags = 0;
        APP_DATA_Get(APP_DATA_ItemId(kBlockSensor, kTypeByte, kSensorItemVerify), channel, &flags,
                     sizeof flags);
        return Connected(channel) && IsCommandConductivity(type) && (flags & 0x01) != 0;
    }
    return Connected(channel) && IsCellConductivity(type);
}

// The message box's fill callback travels as a handle that the box releases; one handle is kept
// while it is live, so a dropped open event does not use up the handle slots.
std::uint32_t NoAccessHandle() {
    static std::uint32_t handle = 0;
    const auto fill = reinterpret_cast<std::uintptr_t>(UI_MessageBox_InitNoAccess);
    // A new handle is made only when the kept one no longer resolves to the fill callback, as
    // after the box has released it.
    if (UI_Handle_Resolve(handle) != fill) {
        handle = UI_Handle_Make(fill);
    }
    return handle;
}

}  // namespace
