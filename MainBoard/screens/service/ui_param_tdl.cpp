/*
 * Holds per-channel TDL process records and builds the parameter-setting rows and the two dialogs
 * that edit them. UI_ScreenParamSetting_LoadTdlProcess fills UiTdlProcess from the sensor data
 * items of accepted digital TDL channels. The rows and dialogs change the record of
 * UiParamValueChannel and the pressure unit bytes in UiEditCopies, and
 * UI_ScreenParamSetting_TdlParams turns a record back into the sensor's item set. Each value row
 * is a MenuItemWidget whose value is a TdlValueCode; the shared edit, store and refresh handlers
 * switch on it and reach storage through FieldOf and UnitByteOf. Pressures are kept in mbar and
 * converted for display and on store through the prefix that the unit byte selects.
 */
#include "ui_param_tdl.h"

#include <iterator>

#include "app_channel.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_keyboard_requests.h"
#include "ui_option_list.h"
#include "ui_param_page_rows.h"
#include "ui_param_value_rows.h"
#include "ui_param_values.h"
#include "ui_screen_helpers.h"
#include "ui_screen_param_setting.h"
#include "ui_setup_rows.h"

// One record per channel, zero-initialised; a channel that LoadTdlProcess skips keeps whatever its
// record already holds.
TdlProcessRecord UiTdlProcess[UI_CHANNELS] = {};

namespace {

// The connection state of the channel's run-time record (the application task's own copy).
std::uint8_t Connection(std::uint8_t channel) {
    // A missing run-time record counts as CHANNEL_CONNECTION_NONE, so LoadTdlProcess skips that
    // channel.
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->connection_state
                              : static_cast<std::uint8_t>(CHANNEL_CONNECTION_NONE);
}

// Compared with ChannelConfig::sensor_mode; only channels in this mode are loaded.
constexpr std::uint8_t kModeDigital = 1;

// Option list codes: list 0 maps pressure prefix codes to texts, and list 1 holds the millimetre
// unit text shown beside the path length.
constexpr std::uint8_t kPrefixList = 0;  // option list 0: unit prefixes and pressure units
constexpr std::uint8_t kUnitList = 1;
constexpr std::uint8_t kUnitMillimetre = 164;
constexpr std::uint8_t kUnitDegC = 7;
constexpr std::uint8_t kGroupPressures = 2;
constexpr std::uint8_t kGroupSiPressures = 4;
constexpr std::uint8_t kDecimals = 1;
// Source values stored in TdlProcessRecord; they also index kSourceTexts, so only 0 and 1 are
// valid there.
constexpr std::uint8_t kSourceFixed = 0;
constexpr std::uint8_t kSourceExternal = 1;
constexpr std::uint16_t kDropDownX = 169;
constexpr std::uint16_t kDropDownY = 170;
constexpr std::uint32_t kTypePressure = 0;
constexpr std::uint32_t kTypeTemperature = 1;

// Element ids of the page's static labels and of the dialogs' three labels.
constexpr std::uint32_t kLabel2 = 12437;
constexpr std::uint32_t kLabel3 = 12438;
constexpr std::uint32_t kLabel4 = 12439;
constexpr std::uint32_t kDialogLabel1 = 12476;
constexpr std::uint32_t kDialogLabel2 = 12477;
constexpr std::uint32_t kDialogLabel3 = 12478;

// Indexed by the source byte: 0 shows the fixed text and 1 the external text.
constexpr std::uint16_t kSourceTexts[] = {TEXT_ID_CAL_SETTINGS_FIXED,
                                          TEXT_ID_PARAM_SOURCE_EXTERNAL};  // Fixed, External

// A UiParamValueChannel outside the array falls back to channel 0's record instead of indexing
// past the end.
TdlProcessRecord& Record() {
    return UiTdlProcess[UiParamValueChannel < UI_CHANNELS ? UiParamValueChannel : 0];
}

// Unlike Record, this indexes the edit copies with UiParamValueChannel as it is, without a range
// check.
Group124Params& Units() {
    return UiEditCopies.sensor[UiParamValueChannel].tdl;
}

// Rows carry their TdlValueCode in the item's value; only the low byte is used.
std::uint8_t Code(const MenuItemWidget* item) {
    return static_cast<std::uint8_t>(item->value);
}

bool IsPressure(std::uint8_t code) {
    return code == TDL_VALUE_PRESSURE_4MA || code == TDL_VALUE_PRESSURE_20MA ||
           code == TDL_VALUE_PRESSURE_FIXED;
}

// The dialogs' type row stores kTypePressure or kTypeTemperature as its item value; any value
// other than temperature selects the pressure source.
std::uint8_t& SourceOf(std::uint32_t type) {
    return type == kTypeTemperature ? Record().temperature_source : Record().pressure_source;
}

// The unit element of a pressure row and the unit byte it shows.
std::uint32_t UnitElementOf(std::uint8_t code) {
    return code == TDL_VALUE_PRESSURE_20MA ? WID_TDL_UNIT_20MA : WID_TDL_UNIT_VALUE;
}

// The fixed pressure row and any code that is not 4 mA or 20 mA use p124.
std::uint8_t& UnitByteOf(std::uint8_t code) {
    switch (code) {
        case TDL_VALUE_PRESSURE_4MA:
            return Units().p125;
        case TDL_VALUE_PRESSURE_20MA:
            return Units().p126;
        default:
            return Units().p124;
    }
}

// Codes in 173..181 with no field here, such as 177 and 178, give nullptr.
float* FieldOf(std::uint8_t code) {
    TdlProcessRecord& record = Record();
    switch (code) {
        case TDL_VALUE_TEMPERATURE_20MA:
            return &record.temperature_20ma;
        case TDL_VALUE_TEMPERATURE_4MA:
            return &record.temperature_4ma;
        case TDL_VALUE_TEMPERATURE_FIXED:
            return &record.fixed_temperature;
        case TDL_VALUE_PRESSURE_4MA:
            return &record.pressure_4ma;
        case TDL_VALUE_PRESSURE_20MA:
            return &record.pressure_20ma;
        case TDL_VALUE_PRESSURE_FIXED:
            return &record.fixed_pressure;
        default:
            return nullptr;
    }
}

// A unit byte is an offset from UNIT_PREFIX_MBAR in option list 0: unit byte 0 is UNIT_PREFIX_MBAR
// itself, and unit byte 2 is two codes after it.
std::uint8_t PressurePrefix(std::uint8_t unit_byte) {
    return static_cast<std::uint8_t>(unit_byte + UNIT_PREFIX_MBAR);
}

// Accepts only prefixes from UNIT_PREFIX_MBAR to UNIT_PREFIX_PSI, both included, so a keyboard
// prefix outside the pressure group is ignored on store.
bool IsPressurePrefix(std::uint8_t prefix) {
    return prefix >= UNIT_PREFIX_MBAR && prefix <= UNIT_PREFIX_PSI;
}

void ShowElement(WidgetHeader* from, std::uint32_t id, std::uint16_t text) {
    ElementWidget* element = setup_rows::Label(from, id);
    if (element == nullptr) {
        return;
    }
    // TEXT_ID_EMPTY and 0 both hide the label rather than showing an empty text.
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(element);
    } else {
        setup_rows::ShowLabel(element, text);
    }
}

// A pressure row: its unit element and its value in that unit.
void ShowPressure(MenuItemWidget* item, std::uint8_t code) {
    if (item == nullptr) {
        return;
    }
    // The unit element shows the prefix text, and the number is the stored mbar value divided by
    // that prefix's factor; for example, 1500 mbar under a prefix whose factor is 1000 shows 1.5.
    const std::uint8_t prefix = PressurePrefix(UnitByteOf(code));
    ShowElement(&item->header, UnitElementOf(code), UI_OptionList_TextOf(kPrefixList, prefix));
    UI_ParamRow_ShowNumber(item, *FieldOf(code) / UI_ParamValue_PressureFactor(prefix), kDecimals);
}

// The option list 0 code whose text the unit element shows; 0 when none.
std::uint8_t PrefixShownBy(WidgetHeader* from, std::uint32_t id) {
    // Reverse lookup: the unit element's current text is matched against every option list 0 text.
    // No element, no text or no match returns 0, which cannot be told apart from code 0.
    ElementWidget* element = setup_rows::Label(from, id);
    if (element == nullptr || element->text_id == nullptr) {
        return 0;
    }
    for (std::uint8_t code = 0; code < UNIT_PREFIX_COUNT; ++code) {
        if (UI_OptionList_TextOf(kPrefixList, code) == *element->text_id) {
            return code;
        }
    }
    return 0;
}

// The element is added without a text pointer; ShowLabel then sets the given text.
ElementWidget* AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text) {
    ElementWidget* label = UI_Widget_AddElement(parent, 0, id, nullptr, nullptr);
    setup_rows::ShowLabel(label, text);
    return label;
}

// Every TDL value row shares the same three handlers, which tell the rows apart by the code stored
// as the item's value.
MenuItemWidget* AddTdlRow(WidgetHeader* parent, std::uint32_t id, std::uint8_t code) {
    return GUI_CreateItem(parent, code, UI_Item_FindDescriptor(id),
                          UI_ScreenParamSetting_EditTdlValue, UI_ScreenParamSetting_StoreTdlValue,
                          UI_ScreenParamSetting_RefreshTdlValue);
}

// The dialogs refresh and redraw the screen under them when they close.
std::uint32_t RefreshOpenerOnClose(ScreenWidget** /*top*/, const AppEvent* /*event*/) {
    // Asks the screen beneath to refresh once the dialog closes, so the page shows the values the
    // dialog changed.
    setup_rows::Post({EVT_REFRESH, 0, 0, 0});
    return 1;
}

// Describes one dialog: the screen id it builds, the type row's item value, its title, and the
// value codes of the fixed, 4 mA and 20 mA rows.
struct DialogKind {
    std::uint32_t screen_id;
    std::uint32_t type;
    std::uint16_t title;
    std::uint8_t fixed_code;
    std::uint8_t low_code;
    std::uint8_t high_code;
};

constexpr DialogKind kPressureDialog{SCREEN_TDL_PRESSURE,    kTypePressure,
                                     TEXT_ID_PARAM_PRESSURE, TDL_VALUE_PRESSURE_FIXED,
                                     TDL_VALUE_PRESSURE_4MA, TDL_VALUE_PRESSURE_20MA};
constexpr DialogKind kTemperatureDialog{SCREEN_TDL_TEMPERATURE,        kTypeTemperature,
                                        TEXT_ID_CAL_TITLE_TEMPERATURE, TDL_VALUE_TEMPERATURE_FIXED,
                                        TDL_VALUE_TEMPERATURE_4MA,     TDL_VALUE_TEMPERATURE_20MA};

// argument 0 opens a new dialog over screen. Any other argument rebuilds screen in place, and only
// when screen already is this dialog; otherwise it returns nullptr.
ScreenWidget* BuildDialog(const DialogKind& kind, ScreenWidget* screen, std::uint32_t argument) {
    ScreenWidget* dialog = nullptr;
    if (argument == 0) {
        dialog = GUI_CreateScreen(kind.screen_id, PAGE_TDL_SOURCE, GUI_ScreenHandler, screen, 0,
                                  UI_ScreenDialog_Init, RefreshOpenerOnClose);
    } else {
        if (screen == nullptr || screen->header.id != kind.screen_id) {
            return nullptr;
        }
        // On a rebuild the old rows are destroyed first, so the rows of the new source replace
        // them instead of being added next to them.
        GUI_DestroyChildren(&screen->header);
        dialog = screen;
    }
    if (dialog == nullptr) {
        return nullptr;
    }
    WidgetHeader* root = &dialog->header;
    ElementWidget* icon = UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr);
    setup_rows::SetState(icon->state, 0);
    AddLabel(root, WID_MSG_TITLE, kind.title);
    AddLabel(root, kDialogLabel1, TEXT_ID_SETPOINT_TYPE);
    // The type row's value is kind.type, which SourceOf and TypeChosen use to pick the pressure or
    // temperature source.
    GUI_CreateItem(root, kind.type, UI_Item_FindDescriptor(WID_TDL_TYPE),
                   UI_ScreenTdlSource_OpenTypeList, UI_ScreenTdlSource_TypeChosen,
                   UI_ScreenTdlSource_RefreshType);
    const bool temperature = kind.type == kTypeTemperature;
    // The rows depend on the source stored when the dialog is built. A source above 1 adds no
    // value rows; the type row's refresh during the broadcast below then stores 1.
    const std::uint8_t source = SourceOf(kind.type);
    // External source: two rows, the 4 mA row at WID_TDL_VALUE and the 20 mA row at WID_TDL_20MA,
    // each with its own unit element.
    if (source == kSourceExternal) {
        AddLabel(root, kDialogLabel2, TEXT_ID_PARAM_PRESSURE_4MA);
        MenuItemWidget* low = AddTdlRow(root, WID_TDL_VALUE, kind.low_code);
        ElementWidget* low_unit =
            UI_Widget_AddElement(&low->header, 0, WID_TDL_UNIT_VALUE, nullptr, nullptr);
        AddLabel(root, kDialogLabel3, TEXT_ID_PARAM_PRESSURE_20MA);
        MenuItemWidget* high = AddTdlRow(root, WID_TDL_20MA, kind.high_code);
        ElementWidget* high_unit =
            UI_Widget_AddElement(&high->header, 0, WID_TDL_UNIT_20MA, nullptr, nullptr);
        // Temperature units are fixed to °C here. Pressure unit elements stay empty until the
        // refresh broadcast fills them through ShowPressure.
        if (temperature) {
            setup_rows::ShowLabel(low_unit, TEXT_ID_UNIT_DEGC);
            setup_rows::ShowLabel(high_unit, TEXT_ID_UNIT_DEGC);
        }
    } else if (source == kSourceFixed) {
        AddLabel(root, kDialogLabel2, TEXT_ID_PARAM_PRESSURE_VALUE);
        MenuItemWidget* value = AddTdlRow(root, WID_TDL_VALUE, kind.fixed_code);
        ElementWidget* unit =
            UI_Widget_AddElement(&value->header, 0, WID_TDL_UNIT_VALUE, nullptr, nullptr);
        if (temperature) {
            setup_rows::ShowLabel(unit, TEXT_ID_UNIT_DEGC);
        }
    }
    // The drop-down is added before the broadcast, so the type row can use it when opened.
    UI_Widget_AddDropDown(dialog);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK), UI_Item_OnBack, nullptr,
                   nullptr);
    // One EVT_REFRESH to all children makes every row show its stored value and the type row its
    // source text.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return dialog;
}

}  // namespace

// Reads sensor data items only for channels whose configuration read succeeds, whose mode is
// digital, whose connection is accepted and whose digital type is TDL.
void UI_ScreenParamSetting_LoadTdlProcess() {
    for (std::uint8_t c = 0; c < UI_CHANNELS; ++c) {
        ChannelConfig config{};
        if (APP_CHANNEL_GetConfig(c, &config) == 0 || config.sensor_mode != kModeDigital ||
            Connection(c) != CHANNEL_CONNECTION_ACCEPTED ||
            config.sensor_type_digital != SENSOR_TYPE_TDL) {
            continue;
        }
        TdlProcessRecord& record = UiTdlProcess[c];
        record.pressure_source =
            APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 41, c);
        record.temperature_source =
            APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 42, c);
        record.fixed_pressure = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 32, c);
        // The sensor keeps one item, 32, for both the fixed and the 4 mA pressure, so both fields
        // start equal; TdlParams writes back whichever one the source selects.
        record.pressure_4ma = record.fixed_pressure;
        record.pressure_20ma = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 33, c);
        record.fixed_temperature = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 34, c);
        // Likewise item 34 serves both as the fixed and as the 4 mA temperature.
        record.temperature_4ma = record.fixed_temperature;
        record.temperature_20ma = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 35, c);
        record.path_length = APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, c);
    }
}

// With source 0, item 32 gets the fixed value and item 33 gets 0; for example, fixed 1013 mbar
// gives 1013 and 0. Any other source sends the 4 mA and 20 mA values instead.
SensorTdlParams UI_ScreenParamSetting_TdlParams(const TdlProcessRecord& record) {
    SensorTdlParams params{};
    params.item41 = record.pressure_source;
    params.item32 = record.pressure_source == 0 ? record.fixed_pressure : record.pressure_4ma;
    params.item33 = record.pressure_source == 0 ? 0.0f : record.pressure_20ma;
    params.item42 = record.temperature_source;
    params.item34 =
        record.temperature_source == 0 ? record.fixed_temperature : record.temperature_4ma;
    params.item35 = record.temperature_source == 0 ? 0.0f : record.temperature_20ma;
    params.item12 = record.path_length;
    return params;
}

// ---- Page -------------------------------------------------------------------------------------

void UI_ScreenParamSetting_BuildTdlPage(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    AddLabel(root, kLabel2, TEXT_ID_PARAM_PRESSURE);
    AddLabel(root, kLabel3, TEXT_ID_CAL_TITLE_TEMPERATURE);
    AddLabel(root, kLabel4, TEXT_ID_CAL_SETTINGS_PATHLENGTH);
    // The "Options" rows have no store handler: opening them posts the dialog screen, and their
    // refresh only shows the "Options" text.
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TDL_PRESSURE),
                   UI_ScreenParamSetting_OpenTdlPressure, nullptr,
                   UI_ScreenParamSetting_RefreshOptions);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TDL_TEMPERATURE),
                   UI_ScreenParamSetting_OpenTdlTemperature, nullptr,
                   UI_ScreenParamSetting_RefreshOptions);
    // The path length row carries its unit as a child element, which RefreshTdlValue fills with
    // the millimetre text.
    MenuItemWidget* path = AddTdlRow(root, WID_TDL_PATH_LENGTH, TDL_VALUE_PATH_LENGTH);
    UI_Widget_AddElement(&path->header, 0, WID_TDL_PATH_UNIT, nullptr, nullptr);
}

std::uint32_t UI_ScreenParamSetting_OpenTdlPressure(MenuItemWidget* /*item*/) {
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_TDL_PRESSURE, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenParamSetting_OpenTdlTemperature(MenuItemWidget* /*item*/) {
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_TDL_TEMPERATURE, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenParamSetting_RefreshOptions(MenuItemWidget* item) {
    setup_rows::ShowText(item, TEXT_ID_CAL_LABEL_OPTIONS, 1);
    return 1;
}

// ---- Value rows -------------------------------------------------------------------------------

std::uint32_t UI_ScreenParamSetting_RefreshTdlValue(MenuItemWidget* item) {
    // Codes not handled below return without marking the row as shown.
    const std::uint8_t code = Code(item);
    WidgetHeader* from = &item->header;
    switch (code) {
        case TDL_VALUE_PATH_LENGTH:
            UI_ParamRow_ShowNumber(item, Record().path_length, 0);
            ShowElement(from, WID_TDL_PATH_UNIT, UI_OptionList_TextOf(kUnitList, kUnitMillimetre));
            break;
        case TDL_VALUE_TEMPERATURE_20MA:
        case TDL_VALUE_TEMPERATURE_4MA:
        case TDL_VALUE_TEMPERATURE_FIXED:
            UI_ParamRow_ShowNumber(item, *FieldOf(code), kDecimals);
            break;
        case TDL_VALUE_PRESSURE_FIXED:
            ShowPressure(item, code);
            break;
        case TDL_VALUE_PRESSURE_4MA:
            // The 4 mA and 20 mA pressures share their unit bytes after a store, so each row also
            // refreshes its sibling. setup_rows::Row may find no sibling, such as outside the
            // dialog, and ShowPressure ignores nullptr.
            ShowPressure(setup_rows::Row(from, WID_TDL_20MA), TDL_VALUE_PRESSURE_20MA);
            ShowPressure(item, code);
            break;
        case TDL_VALUE_PRESSURE_20MA:
            ShowPressure(setup_rows::Row(from, WID_TDL_VALUE), TDL_VALUE_PRESSURE_4MA);
            ShowPressure(item, code);
            break;
        default:
            return 1;
    }
    // Only rows with a recognised code become visible.
    setup_rows::SetState(item->state, ITEM_STATE_SHOWN);
    return 1;
}

std::uint32_t UI_ScreenParamSetting_EditTdlValue(MenuItemWidget* item) {
    const std::uint8_t code = Code(item);
    // Codes outside 173..181 open no keyboard; the code also indexes KeyboardRequestTable
    // directly.
    if (code < TDL_VALUE_PATH_LENGTH || code > TDL_VALUE_PRESSURE_FIXED) {
        return 1;
    }
    // The request row is rewritten before each opening, so the keyboard reflects the unit
    // currently shown.
    KeyboardRequest& request = KeyboardRequestTable[code];
    if (code == TDL_VALUE_PATH_LENGTH) {
        request.unit = kUnitMillimetre;
        request.prefix = UI_KEYBOARD_NO_PREFIX;
        request.selector = UI_KEYBOARD_NO_UNIT;
    } else if (IsPressure(code)) {
        std::uint8_t si = 0;
        APP_CONFDATA_GetParam(PARAM_SI_UNITS_MODE, 0, &si, sizeof si);
        request.unit = UI_KEYBOARD_NO_UNIT;
        // The keyboard starts on the prefix the row's unit element shows, so the typed number is
        // read in the unit the user sees.
        request.prefix = PrefixShownBy(&item->header, UnitElementOf(code));
        // Reads the SI units mode setting; when it is nonzero, the keyboard offers the SI pressure
        // unit group instead of the full pressure group.
        request.selector = si != 0 ? kGroupSiPressures : kGroupPressures;
    } else {
        request.unit = kUnitDegC;
        request.prefix = UI_KEYBOARD_NO_PREFIX;
        request.selector = UI_KEYBOARD_NO_UNIT;
    }
    return UI_ParamKeyboard_Open(item, code);
}

std::uint32_t UI_ScreenParamSetting_StoreTdlValue(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const std::uint8_t code = Code(item);
    // Events other than EVT_SET_VALUE, and codes outside the TDL range, go to the default item
    // handler.
    if (event->code != EVT_SET_VALUE || code < TDL_VALUE_PATH_LENGTH ||
        code > TDL_VALUE_PRESSURE_FIXED) {
        return GUI_ItemHandler(widget, event);
    }
    const char16_t* typed = UI_ParamKeyboard_Entry(code);
    // The typed text is shown at once. When parsing fails, nothing is stored, and the refresh
    // below replaces the text with the stored value.
    if (item->text != nullptr) {
        GUI_CopyText16(item->text, ITEM_TEXT_UNITS, typed);
    }
    double number = 0.0;
    if (UI_ParamValue_Parse(typed, &number)) {
        if (code == TDL_VALUE_PATH_LENGTH) {
            const float whole = UI_ParamValue_Round(number, 0);
            // Rounded to a whole number, then clamped to the uint16 range: -5 stores 0 and 70000
            // stores 65535.
            Record().path_length =
                whole <= 0.0f       ? 0
                : whole >= 65535.0f ? 65535
                                    : static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole));
        } else if (IsPressure(code)) {
            // The prefix chosen on the keyboard wins when it is a pressure prefix; otherwise the
            // row's current unit byte applies.
            const std::uint8_t chosen = UiVar_keyboard_prefix;
            const std::uint8_t prefix =
                IsPressurePrefix(chosen) ? chosen : PressurePrefix(UnitByteOf(code));
            // The value is rounded to 1 decimal in the chosen unit and then converted to mbar; for
            // example, 1.5 under a factor of 1000 stores 1500.
            double mbar = static_cast<double>(UI_ParamValue_Round(number, kDecimals)) *
                          UI_ParamValue_PressureFactor(prefix);
            // Only an upper limit applies; negative pressures are stored as entered.
            if (mbar > TDL_PRESSURE_MAX_MBAR) {
                mbar = TDL_PRESSURE_MAX_MBAR;
            }
            *FieldOf(code) = static_cast<float>(mbar);
            // Stores the chosen unit as an offset from UNIT_PREFIX_MBAR, the inverse of
            // PressurePrefix.
            const auto unit = static_cast<std::uint8_t>(prefix - UNIT_PREFIX_MBAR);
            if (code == TDL_VALUE_PRESSURE_FIXED) {
                Units().p124 = unit;
            } else {
                Units().p125 = unit;  // the 4 mA and 20 mA pressures share their unit
                Units().p126 = unit;
            }
        } else {
            *FieldOf(code) = UI_ParamValue_Round(number, kDecimals);
        }
    }
    // The refresh redraws the value in its stored unit, overwriting the raw entry copied above,
    // and updates the sibling row's unit as well.
    UI_ScreenParamSetting_RefreshTdlValue(item);
    UI_ParamRow_Redraw(widget);
    return 1;
}

// ---- Dialogs ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenTdlPressure_Build(ScreenWidget* screen, std::uint32_t argument) {
    return BuildDialog(kPressureDialog, screen, argument);
}

ScreenWidget* UI_ScreenTdlTemperature_Build(ScreenWidget* screen, std::uint32_t argument) {
    return BuildDialog(kTemperatureDialog, screen, argument);
}

std::uint32_t UI_ScreenTdlSource_RefreshType(MenuItemWidget* item) {
    // SourceOf returns a reference, so the clamp below writes 1 back into the record.
    std::uint8_t& source = SourceOf(item->value);
    // Clamping keeps the kSourceTexts index in range; any stored value above 1 becomes external.
    if (source > kSourceExternal) {
        source = kSourceExternal;
    }
    setup_rows::ShowText(item, kSourceTexts[source], 1);
    return 1;
}

std::uint32_t UI_ScreenTdlSource_OpenTypeList(MenuItemWidget* item) {
    // Offers the two source texts; their order matches the source values 0 and 1.
    return setup_rows::OpenChoices(item, kSourceTexts, std::size(kSourceTexts));
}

std::uint32_t UI_ScreenTdlSource_TypeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // argument2 carries the chosen text and argument3 its index. The source is stored only when
    // the text differs from the one shown and the index is valid.
    if (text != setup_rows::ShownText(item) && event->argument3 < std::size(kSourceTexts)) {
        setup_rows::ShowText(item, text, 1);
        SourceOf(item->value) = static_cast<std::uint8_t>(event->argument3);
        // The rows change with the source: the dialog is built again through the UI step.
        const std::uint32_t dialog =
            item->value == kTypeTemperature ? SCREEN_TDL_TEMPERATURE : SCREEN_TDL_PRESSURE;
        // Argument 1 sends the post through BuildDialog's rebuild branch, which replaces the rows
        // with those of the new source.
        setup_rows::Post({EVT_OPEN_SCREEN, dialog, 0, 1});
    }
    // Both drop-down byte variables are set on every EVT_SET_VALUE, whether or not the source
    // changed.
    GUI_SetByteVariable(kDropDownX, 80);
    GUI_SetByteVariable(kDropDownY, 15);
    UI_ParamRow_Redraw(widget);
    return 1;
}
