/*
 * Builds the CO2 pages of the parameter setting screen and handles the drop-down and value events
 * of their rows, reading and writing the current channel's edit copy. Each page builder adds
 * labels and rows together with their open, chosen and refresh callbacks. A chosen handler stores
 * the picked entry into the edit copy, and a refresh handler shows the stored value again through
 * its option list text. Every accessor goes through UiParamValueChannel, so that channel must be
 * set before a page is built or an event arrives. On the CO2 hi page, the medium row's refresh
 * also shows or hides the solubility labels and refreshes the solubility value rows.
 */
#include "ui_param_co2.h"

#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_param_page_rows.h"
#include "ui_param_value_rows.h"
#include "ui_param_values.h"
#include "ui_screen_param_setting.h"
#include "ui_setup_rows.h"

namespace {

constexpr std::uint8_t kUnitList = 1;
constexpr std::uint8_t kUnitGramPerLitre = 157;
constexpr std::uint8_t kUnitMolePerLitre = 158;
constexpr std::uint8_t kListManualAuto = 24;
constexpr std::uint8_t kCo2HiStabilities = 2;
constexpr std::uint8_t kCo2HiMedia = 4;
constexpr std::uint16_t kDropDownX = 169;
constexpr std::uint16_t kDropDownY = 170;

constexpr std::uint32_t kLabel1 = 12436;
constexpr std::uint32_t kLabel2 = 12437;
constexpr std::uint32_t kLabel3 = 12438;
constexpr std::uint32_t kLabel4 = 12439;
constexpr std::uint32_t kLabel5 = 12440;
constexpr std::uint32_t kUnit1 = 12441;
constexpr std::uint32_t kUnitTotalPressure = 12447;
constexpr std::uint32_t kUnitSolubility = 12448;
constexpr std::uint32_t kUnitSalinity = 12450;

// Both accessors index the edit copies on every call, so a handler reaches the edit copy of
// whichever channel is current at that moment.
Group209Params& Co2() {
    return UiEditCopies.sensor[UiParamValueChannel].co2;
}

Group92Params& Co2Hi() {
    return UiEditCopies.sensor[UiParamValueChannel].co2_hi;
}

// A label whose text is TEXT_ID_EMPTY or 0 is added hidden. The CO2 hi page relies on this: its
// solubility labels stay hidden until the medium row's refresh shows them.
ElementWidget* AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text) {
    ElementWidget* label = UI_Widget_AddElement(parent, 0, id, nullptr, nullptr);
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(label);
    } else {
        setup_rows::ShowLabel(label, text);
    }
    return label;
}

// Value rows use the setting screen's shared edit, store and refresh handlers. The descriptor is
// found by widget id, and the parameter value code is passed as the item's code.
MenuItemWidget* AddValueRow(WidgetHeader* parent, std::uint32_t id, std::uint8_t code) {
    return GUI_CreateItem(parent, code, UI_Item_FindDescriptor(id), UI_ScreenParamSetting_EditValue,
                          UI_ScreenParamSetting_StoreValue, UI_ScreenParamSetting_RefreshValue);
}

// Buffer table, stability and total pressure: the rows both type 16 first pages share.
void BuildCommonRows(WidgetHeader* root) {
    AddLabel(root, kLabel2, TEXT_ID_PARAM_BUFFER_TAB);
    AddLabel(root, kLabel3, TEXT_ID_PARAM_STABILITY);
    AddLabel(root, kLabel4, TEXT_ID_PARAM_TOTAL_PRESSURE);
    setup_rows::AddRow(root, WID_CO2_BUFFER, UI_ParamCo2_OpenBufferList, UI_ParamCo2_BufferChosen,
                       UI_ParamCo2_RefreshBuffer);
    setup_rows::AddRow(root, WID_CO2_STABILITY, UI_ParamCo2_OpenStabilityList,
                       UI_ParamCo2_StabilityChosen, UI_ParamCo2_RefreshStability);
    MenuItemWidget* pressure =
        AddValueRow(root, WID_CO2_TOTAL_PRESSURE, PARAM_VALUE_CO2_TOTAL_PRESSURE);
    // The unit element is added as a child of the pressure row rather than of the page root, so it
    // belongs to that row.
    UI_Widget_AddElement(&pressure->header, 0, kUnitTotalPressure, nullptr, nullptr);
}

// Does nothing when no label with that id is found from the given widget. When hiding, the label's
// text id is also set to TEXT_ID_EMPTY, so the hidden label keeps no earlier text.
void ShowOrHide(WidgetHeader* from, std::uint32_t id, std::uint16_t text, bool shown) {
    if (ElementWidget* label = setup_rows::Label(from, id)) {
        if (shown) {
            setup_rows::ShowLabel(label, text);
        } else {
            if (label->text_id != nullptr) {
                *label->text_id = TEXT_ID_EMPTY;
            }
            setup_rows::HideLabel(label);
        }
    }
}

// Both CO2 hi chosen handlers end here. The drop-down position variables are set back to 80 and 15
// before the redraw.
void AfterChoice(WidgetHeader* widget) {
    GUI_SetByteVariable(kDropDownX, 80);
    GUI_SetByteVariable(kDropDownY, 15);
    UI_ParamRow_Redraw(widget);
}

}  // namespace

// ---- Pages ------------------------------------------------------------------------------------

void UI_ScreenParamSetting_BuildCo2Page(ScreenWidget* screen) {
    BuildCommonRows(&screen->header);
}

void UI_ScreenParamSetting_BuildCo2Pages(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    // The second page holds only the HCO3 value with its mol/L unit label and has no channel row.
    // Every other page kind gets the first page's rows.
    if (UiParamSetting.page_kind == PARAM_PAGE_CO2_SECOND) {
        AddLabel(root, kLabel1, TEXT_ID_PARAM_HCO3);
        AddLabel(root, kUnit1, UI_OptionList_TextOf(kUnitList, kUnitMolePerLitre));
        AddValueRow(root, WID_CO2_HCO3, PARAM_VALUE_CO2_HCO3);
        return;
    }
    UI_ScreenParamSetting_AddChannelRow(root);
    BuildCommonRows(root);
    AddLabel(root, kLabel5, TEXT_ID_PARAM_SALINITY);
    AddLabel(root, kUnitSalinity, UI_OptionList_TextOf(kUnitList, kUnitGramPerLitre));
    AddValueRow(root, WID_CO2_SALINITY, PARAM_VALUE_CO2_SALINITY);
}

void UI_ScreenParamSetting_BuildCo2HiPage(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    AddLabel(root, kLabel2, TEXT_ID_PARAM_STABILITY);
    AddLabel(root, kLabel3, TEXT_ID_PARAM_CO2_SOLUBILITY);
    // These three labels are added empty, so they start hidden. UI_ParamCo2Hi_RefreshMedium gives
    // them texts only for the individual medium.
    AddLabel(root, kLabel4, TEXT_ID_EMPTY);
    AddLabel(root, kLabel5, TEXT_ID_EMPTY);
    AddLabel(root, kUnitSolubility, TEXT_ID_EMPTY);
    setup_rows::AddRow(root, WID_CO2HI_STABILITY, UI_ParamCo2Hi_OpenChoice,
                       UI_ParamCo2Hi_StabilityChosen, UI_ParamCo2Hi_RefreshStability);
    setup_rows::AddRow(root, WID_CO2HI_MEDIUM, UI_ParamCo2Hi_OpenChoice, UI_ParamCo2Hi_MediumChosen,
                       UI_ParamCo2Hi_RefreshMedium);
    AddValueRow(root, WID_CO2HI_SOLUBILITY, PARAM_VALUE_CO2HI_SOLUBILITY);
    AddValueRow(root, WID_CO2HI_TEMP_FACTOR, PARAM_VALUE_CO2HI_TEMP_FACTOR);
}

// ---- CO2 rows ---------------------------------------------------------------------------------

std::uint32_t UI_ParamCo2_OpenBufferList(MenuItemWidget* item) {
    // The list shared with the pH page offers its first two tables here.
    return UI_ParamChoice_Open(item, PARAM_LIST_BUFFER_TABLES, PARAM_CO2_BUFFER_TABLES_OFFERED);
}

// GUI_ItemHandler sees every event first, the set-value event included, and the result is always
// 1. Only a set-value event changes the stored table; the text in argument2 is mapped back to its
// index among the offered entries.
std::uint32_t UI_ParamCo2_BufferChosen(WidgetHeader* widget, const AppEvent* event) {
    GUI_ItemHandler(widget, event);
    if (event->code == EVT_SET_VALUE) {
        Co2().co2_buffer_table =
            UI_ParamChoice_ValueOf(PARAM_LIST_BUFFER_TABLES, PARAM_CO2_BUFFER_TABLES_OFFERED,
                                   static_cast<std::uint16_t>(event->argument2));
    }
    return 1;
}

std::uint32_t UI_ParamCo2_RefreshBuffer(MenuItemWidget* item) {
    setup_rows::ShowText(item,
                         UI_OptionList_TextOf(PARAM_LIST_BUFFER_TABLES, Co2().co2_buffer_table), 1);
    return 1;
}

std::uint32_t UI_ParamCo2_OpenStabilityList(MenuItemWidget* item) {
    return UI_ParamChoice_Open(item, PARAM_LIST_STABILITY, PARAM_STABILITIES_OFFERED);
}

std::uint32_t UI_ParamCo2_StabilityChosen(WidgetHeader* widget, const AppEvent* event) {
    GUI_ItemHandler(widget, event);
    if (event->code == EVT_SET_VALUE) {
        Co2().co2_stability =
            UI_ParamChoice_ValueOf(PARAM_LIST_STABILITY, PARAM_STABILITIES_OFFERED,
                                   static_cast<std::uint16_t>(event->argument2));
    }
    return 1;
}

std::uint32_t UI_ParamCo2_RefreshStability(MenuItemWidget* item) {
    setup_rows::ShowText(item, UI_OptionList_TextOf(PARAM_LIST_STABILITY, Co2().co2_stability), 1);
    return 1;
}

// ---- CO2 hi rows ------------------------------------------------------------------------------

std::uint32_t UI_ParamCo2Hi_OpenChoice(MenuItemWidget* item) {
    // The row is told apart by its widget id alone. WID_CO2HI_MEDIUM has the same value as
    // WID_CO2_STABILITY, so this opener fits only the rows of the CO2 hi page.
    if (item->header.id == WID_CO2HI_MEDIUM) {
        return UI_ParamChoice_Open(item, PARAM_LIST_CO2HI_MEDIA, kCo2HiMedia);
    }
    return UI_ParamChoice_Open(item, kListManualAuto, kCo2HiStabilities);
}

std::uint32_t UI_ParamCo2Hi_StabilityChosen(WidgetHeader* widget, const AppEvent* event) {
    // Unlike the type 16 handlers, events other than set-value go only to the item handler, and
    // its result is returned.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (text != setup_rows::ShownText(item)) {
        setup_rows::ShowText(item, text, 1);
    }
    // argument3 is stored only when it is below the two stability entries. A larger index leaves
    // p92 as it was, even though the shown text has already changed.
    if (event->argument3 < kCo2HiStabilities) {
        Co2Hi().p92 = static_cast<std::uint8_t>(event->argument3);
    }
    AfterChoice(widget);
    return 1;
}

std::uint32_t UI_ParamCo2Hi_RefreshStability(MenuItemWidget* item) {
    // A stored value outside the list, for example p92 = 5, is shown as entry 0 and is not written
    // back.
    const std::uint8_t value = Co2Hi().p92 < kCo2HiStabilities ? Co2Hi().p92 : 0;
    setup_rows::ShowText(item, UI_OptionList_TextOf(kListManualAuto, value), 1);
    return 1;
}

std::uint32_t UI_ParamCo2Hi_MediumChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    if (event->argument3 < kCo2HiMedia) {
        Co2Hi().p93 = static_cast<std::uint8_t>(event->argument3);
    }
    // Calling the refresh directly makes the solubility labels and rows follow the new medium
    // before AfterChoice redraws the screen.
    UI_ParamCo2Hi_RefreshMedium(reinterpret_cast<MenuItemWidget*>(widget));
    AfterChoice(widget);
    return 1;
}

std::uint32_t UI_ParamCo2Hi_RefreshMedium(MenuItemWidget* item) {
    WidgetHeader* from = &item->header;
    const bool individual = Co2Hi().p93 == PARAM_CO2HI_MEDIUM_INDIVIDUAL;
    ShowOrHide(from, kLabel4, TEXT_ID_PARAM_CO2_SOLUBILITY, individual);
    ShowOrHide(from, kLabel5, TEXT_ID_PARAM_TEMP_FACTOR, individual);
    ShowOrHide(from, kUnitSolubility, TEXT_ID_PARAM_UNIT_G_PER_L, individual);
    // The value rows hide themselves for a preset medium.
    for (const std::uint32_t id : {WID_CO2HI_SOLUBILITY, WID_CO2HI_TEMP_FACTOR}) {
        // The medium item itself is skipped, so it is never refreshed as a value row; a row that
        // is not found is skipped as well.
        if (MenuItemWidget* row = setup_rows::Row(from, id); row != nullptr && row != item) {
            UI_ScreenParamSetting_RefreshValue(row);
        }
    }
    // Same display clamp as the stability row: a stored medium of 4 or more reads as entry 0.
    const std::uint8_t medium = Co2Hi().p93 < kCo2HiMedia ? Co2Hi().p93 : 0;
    setup_rows::ShowText(item, UI_OptionList_TextOf(PARAM_LIST_CO2HI_MEDIA, medium), 1);
    return 1;
}
