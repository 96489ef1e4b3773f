/*
 * Connects the parameter setting value rows to the on-screen keyboard and to the current channel's
 * edit copy. A refresh reads the value through UI_ParamValue_Shown and prints it with the rule's
 * decimals. For a pressure row it also writes the unit text onto a separate unit element, found by
 * id on the same screen. An edit fills the keyboard request of the row's code with the row's
 * current text and either a unit choice or a range, then posts an open-keyboard event that carries
 * a handle to that request. On EVT_SET_VALUE the store handler reads the entry back from the same
 * per-code buffer, stores it, and refreshes and redraws the row.
 */
#include "ui_param_value_rows.h"

#include <iterator>

#include "app_confdata.h"
#include "app_format.h"
#include "app_queue.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_param_values.h"

// Shared by every row here: each helper reads the channel from this variable and not from the
// widget, so it must already hold the wanted channel before any refresh, edit or store.
std::uint8_t UiParamValueChannel = 0;

namespace {

constexpr std::uint8_t kPrefixList = 0;  // option list 0: unit prefixes and pressure units
constexpr std::uint8_t kGroupPressures = 2;
constexpr std::uint8_t kGroupSiPressures = 4;
// Ids of the paired 4 mA and 20 mA value rows and of their unit elements; a refresh of one row of
// the pair also refreshes the other.
constexpr std::uint32_t kItem4mA = 12464;
constexpr std::uint32_t kItem20mA = 12465;
constexpr std::uint32_t kUnit4mA = 12481;
constexpr std::uint32_t kUnit20mA = 12482;
// Width handed to FMT_DecimalsForValue, which picks the decimals of the solubility row in place of
// the rule's fixed count.
constexpr std::uint8_t kCo2HiSolubilityWidth = 6;

// The text the keyboard edits, per request row: the row's text when the edit opens, the accepted
// entry when it closes (up to 12 characters and the terminator).
constexpr std::size_t kEditUnits = 16;
char16_t g_edit_text[UI_KEYBOARD_REQUEST_ROWS][kEditUnits];
// Per-code handle of the keyboard request, remade only when the cached handle no longer resolves
// to the request's address.
std::uint32_t g_handles[UI_KEYBOARD_REQUEST_ROWS];

// A row's value field carries its ParamValueCode; only the low byte is kept.
std::uint8_t Code(const MenuItemWidget* item) {
    return static_cast<std::uint8_t>(item->value);
}

std::uint8_t SensorType() {
    return APP_CHANNEL_GetConfiguredType(UiParamValueChannel);
}

// Searches from the owning screen when there is one, so a unit element or partner row outside the
// item's own subtree can be found; otherwise the search starts from the widget itself.
WidgetHeader* Find(WidgetHeader* from, std::uint32_t id) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    return UI_Widget_FindById(screen != nullptr ? &screen->header : from, id);
}

// Every state change also raises the global redraw flag, even when the widget has no state byte.
void SetState(std::uint8_t* state, std::uint8_t value) {
    if (state != nullptr) {
        *state = value;
    }
    UiRedrawRequest = 1;
}

// Maps a pressure code to the id of its unit element, with O2 process pressure sharing the 4 mA
// unit element; any non-pressure code gives 0.
std::uint32_t UnitElementOf(std::uint8_t code) {
    switch (code) {
        case PARAM_VALUE_O2_CAL_PRESSURE:
            return 12443;
        case PARAM_VALUE_CO2_TOTAL_PRESSURE:
            return 12447;
        case PARAM_VALUE_O2_PROCESS_PRESSURE:
        case PARAM_VALUE_PRESSURE_4MA:
            return kUnit4mA;
        case PARAM_VALUE_PRESSURE_20MA:
            return kUnit20mA;
        default:
            return 0;
    }
}

// The unit element shows the pressure unit of the stored unit byte, hidden without a text.
void ShowUnit(WidgetHeader* from, std::uint32_t id, std::uint8_t unit_byte) {
    auto* element = reinterpret_cast<ElementWidget*>(Find(from, id));
    if (element == nullptr) {
        return;
    }
    const std::uint16_t text =
        UI_OptionList_TextOf(kPrefixList, static_cast<std::uint8_t>(unit_byte + UNIT_PREFIX_MBAR));
    if (element->text_id != nullptr) {
        *element->text_id = text;
    }
    if (element->text != nullptr) {
        GUI_SetText(element->text, ITEM_TEXT_UNITS, text);
    }
    SetState(element->state, text == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN);
}

void ShowNumber(MenuItemWidget* item, double value, std::uint8_t decimals) {
    if (item == nullptr) {
        return;
    }
    char text[32];
    // A failed format leaves an empty text, so the row is still shown but blank.
    if (APP_FORMAT_FixedDouble(value, decimals, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    // Marks the row as carrying literal text and not a text id.
    if (item->text_id != nullptr) {
        *item->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (item->text != nullptr) {
        GUI_WidenText(item->text, ITEM_TEXT_UNITS, text);
    }
    SetState(item->state, ITEM_STATE_SHOWN);
}

// Shows code's value on item (and a pressure's unit on its unit element).
void ShowValue(MenuItemWidget* item, std::uint8_t code) {
    const ParamValueRule* rule = UI_ParamValue_Rule(code);
    double value = 0.0;
    std::uint8_t unit_byte = 0;
    // When the row has no rule or its code has no field for this channel's type, the row keeps its
    // old text and state.
    if (item == nullptr || rule == nullptr ||
        !UI_ParamValue_Shown(UiParamValueChannel, SensorType(), code, &value, &unit_byte)) {
        return;
    }
    std::uint8_t decimals = rule->decimals;
    if (code == PARAM_VALUE_CO2HI_SOLUBILITY) {
        decimals =
            FMT_DecimalsForValue(rule->decimals, kCo2HiSolubilityWidth, static_cast<float>(value));
    }
    ShowNumber(item, value, decimals);
    if (rule->pressure != 0) {
        ShowUnit(&item->header, UnitElementOf(code), unit_byte);
    }
}

// The CO2 hi solubility and temperature factor rows apply only while the edit copy's medium
// selection is the individual one.
bool Co2HiRowShown() {
    return UiEditCopies.sensor[UiParamValueChannel].co2_hi.p93 == PARAM_CO2HI_MEDIUM_INDIVIDUAL;
}

// The option list 0 code whose text the unit element shows; 0 when none.
std::uint8_t PrefixShownBy(WidgetHeader* from, std::uint32_t id) {
    auto* element = reinterpret_cast<ElementWidget*>(Find(from, id));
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

// The low two bits of the variant byte of the sensor that carries the current channel.
std::uint8_t VariantOfChannel() {
    const std::uint8_t mode = APP_CHANNEL_GetSensorMode(UiParamValueChannel);
    // Takes the first channel record for this channel whose sensor record's mode matches the
    // channel's sensor mode; 0 when none matches.
    for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
        const SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(record.key);
        if (record.channel == UiParamValueChannel && sensor != nullptr && sensor->mode == mode) {
            return sensor->variant[0];
        }
    }
    return 0;
}

}  // namespace

// Hidden CO2 hi rows return before any value is read. For either current-loop pressure row the
// partner row is refreshed first, because storing one of them writes the unit byte of both.
std::uint32_t UI_ScreenParamSetting_RefreshValue(MenuItemWidget* item) {
    const std::uint8_t code = Code(item);
    if (code == PARAM_VALUE_CO2HI_SOLUBILITY || code == PARAM_VALUE_CO2HI_TEMP_FACTOR) {
        if (!Co2HiRowShown()) {
            SetState(item->state, ITEM_STATE_HIDDEN);
            return 1;
        }
    }
    if (code == PARAM_VALUE_PRESSURE_4MA) {
        ShowValue(reinterpret_cast<MenuItemWidget*>(Find(&item->header, kItem20mA)),
                  PARAM_VALUE_PRESSURE_20MA);
    } else if (code == PARAM_VALUE_PRESSURE_20MA) {
        ShowValue(reinterpret_cast<MenuItemWidget*>(Find(&item->header, kItem4mA)),
                  PARAM_VALUE_PRESSURE_4MA);
    }
    ShowValue(item, code);
    return 1;
}

std::uint32_t UI_ScreenParamSetting_EditValue(MenuItemWidget* item) {
    const std::uint8_t code = Code(item);
    const ParamValueRule* rule = UI_ParamValue_Rule(code);
    if (rule == nullptr) {
        return 1;
    }
    // The request and the text buffer are both indexed by the value code, so the keyboard edits
    // the same buffer the store handler reads afterwards.
    KeyboardRequest& request = KeyboardRequestTable[code];
    char16_t* text = g_edit_text[code];
    // A row without text starts the keyboard from an empty string.
    GUI_CopyText16(text, kEditUnits, item->text != nullptr ? item->text : u"");
    request.item = item->header.id;
    request.value = text;
    // A pressure row is entered with a unit choice instead of a range: the prefix starts at the
    // unit the row currently shows, and PARAM_SI_UNITS_MODE picks the SI group or the full
    // pressure group.
    if (rule->pressure != 0) {
        std::uint8_t si = 0;
        APP_CONFDATA_GetParam(PARAM_SI_UNITS_MODE, 0, &si, sizeof si);
        request.unit = UI_KEYBOARD_NO_UNIT;
        request.prefix = PrefixShownBy(&item->header, UnitElementOf(code));
        request.selector = si != 0 ? kGroupSiPressures : kGroupPressures;
    } else {
        // Codes that PrepareRange does not handle keep whatever range the request held before.
        UI_ParamValue_PrepareRange(code, SensorType(),
                                   APP_CHANNEL_GetSensorMode(UiParamValueChannel),
                                   VariantOfChannel(), &request);
    }
    // The request's address travels in the event as a handle.
    const auto address = reinterpret_cast<std::uintptr_t>(&request);
    if (UI_Handle_Resolve(g_handles[code]) != address) {
        g_handles[code] = UI_Handle_Make(address);
    }
    // When the queue is full the keyboard does not open, although the request has already been
    // rewritten.
    APP_QUEUE_TryPut(&GuiEventQueue,
                     AppEvent{EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_handles[code]});
    return 1;
}

std::uint32_t UI_ScreenParamSetting_StoreValue(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const std::uint8_t code = Code(item);
    // Events other than EVT_SET_VALUE, and rows without a rule, get the default item handling.
    if (UI_ParamValue_Rule(code) == nullptr) {
        return GUI_ItemHandler(widget, event);
    }
    const char16_t* typed = g_edit_text[code];
    if (item->text != nullptr) {
        // The refresh that follows replaces this text with the value read back from the edit copy,
        // so the row shows the stored, rounded number and not the raw entry.
        GUI_CopyText16(item->text, ITEM_TEXT_UNITS, typed);
    }
    // The unit the user picked comes from the keyboard's shared prefix variable and not from the
    // request.
    UI_ParamValue_Store(UiParamValueChannel, SensorType(), code, typed, UiVar_keyboard_prefix);
    UI_ScreenParamSetting_RefreshValue(item);
    // Redraws the whole screen so that the partner pressure row and the unit elements changed by
    // the refresh are drawn as well.
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
    return 1;
}
