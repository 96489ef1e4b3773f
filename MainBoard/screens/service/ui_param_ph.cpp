/*
 * Builds the pH page, analog or digital, and handles its rows, all of which edit the current
 * channel's pH record in UiEditCopies. The buffer table and stability rows open option list
 * drop-downs and store the value whose text was picked. The STC and reference temperature rows go
 * through keyboard request rows and store rounded numbers. The reference temperature row is a
 * child of the STC row and follows it: an STC below PARAM_PH_STC_ZERO in magnitude blanks and
 * disables it, and a larger STC shows its unit and re-enables it with EVT_ENABLE. The digital page
 * adds the pH label and, when allowed, an ORP stability row that shares the stability handlers.
 */
#include "ui_param_ph.h"

#include <cmath>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "gui_widget.h"
#include "mea_private.h"
#include "sensor_type.h"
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

constexpr std::uint8_t kOptionListPrefixes = 0;
constexpr std::uint8_t kPrefixPh = 22;  // "pH" of option list 0
// The decimals the STC and the reference temperature are rounded to when stored, and shown with.
constexpr std::uint8_t kStcDecimals = 2;
constexpr std::uint8_t kRefTemperatureDecimals = 1;

constexpr std::uint32_t kLabelBuffer = 12437;
constexpr std::uint32_t kLabelStability = 12438;
constexpr std::uint32_t kLabelIp = 12439;
constexpr std::uint32_t kLabelStc = 12440;
constexpr std::uint32_t kLabelPh = 12451;
constexpr std::uint32_t kLabelOrp = 12452;

// A reference, so assignments through it change the edit copy directly. The channel is read afresh
// on each call.
PhParams& Record() {
    return UiEditCopies.sensor[UiParamValueChannel].ph;
}

bool StcZero() {
    // The STC counts as zero whenever its magnitude is below PARAM_PH_STC_ZERO, not only when it
    // is exactly 0.
    return std::fabs(static_cast<double>(Record().p90)) < PARAM_PH_STC_ZERO;
}

std::uint8_t& StabilityOf(const MenuItemWidget* item) {
    // The ORP and pH stability rows share handlers; the row's element id picks which byte they
    // read and write.
    return item->header.id == WID_PH_ORP_STABILITY ? Record().orp_stability : Record().stability;
}

void AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text) {
    setup_rows::ShowLabel(UI_Widget_AddElement(parent, 0, id, nullptr, nullptr), text);
}

// Shows the stored byte of an option list row (the text of the value, visible).
void ShowChoice(MenuItemWidget* item, std::uint8_t list, std::uint8_t value) {
    setup_rows::ShowText(item, UI_OptionList_TextOf(list, value), 1);
}

// EVT_ENABLE to the row: enabled again and refreshed.
void Enable(std::uint32_t id, WidgetHeader* from) {
    // Sending EVT_ENABLE through the row's own handler undoes the enabled = 0 set by
    // UI_ParamPh_RefreshRefTemperature. A row that is not found is skipped.
    if (MenuItemWidget* row = setup_rows::Row(from, id)) {
        const AppEvent event{EVT_ENABLE, id, 0, 0};
        row->header.handler(&row->header, &event);
    }
}

// The reference temperature's unit and row follow the STC: zero blanks and disables them.
void FollowStc(MenuItemWidget* stc_row) {
    ElementWidget* unit = setup_rows::Label(&stc_row->header, WID_PH_REF_UNIT);
    // For a zero STC, the unit is hidden and the reference row's refresh blanks and disables it.
    // The search starts at the STC row because the reference row is its child.
    if (StcZero()) {
        setup_rows::HideLabel(unit);
        if (MenuItemWidget* ref = setup_rows::Row(&stc_row->header, WID_PH_REF_TEMPERATURE)) {
            UI_ParamPh_RefreshRefTemperature(ref);
        }
    } else {
        setup_rows::ShowLabel(unit, TEXT_ID_UNIT_DEGC);
        Enable(WID_PH_REF_TEMPERATURE, &stc_row->header);
    }
}

void BuildRows(ScreenWidget* screen, bool digital) {
    WidgetHeader* root = &screen->header;
    AddLabel(root, kLabelBuffer, TEXT_ID_PARAM_BUFFER_TAB);
    AddLabel(root, kLabelStability, TEXT_ID_PARAM_STABILITY);
    if (digital) {
        AddLabel(root, kLabelPh, UI_OptionList_TextOf(kOptionListPrefixes, kPrefixPh));
    }
    AddLabel(root, kLabelIp, TEXT_ID_PARAM_PH_IP_LABEL);
    AddLabel(root, kLabelStc, TEXT_ID_PARAM_PH_STC_LABEL);
    setup_rows::AddRow(root, WID_PH_BUFFER, UI_ParamPh_OpenBufferList, UI_ParamPh_BufferChosen,
                       UI_ParamPh_RefreshBuffer);
    setup_rows::AddRow(root, WID_PH_STABILITY, UI_ParamPh_OpenStabilityList,
                       UI_ParamPh_StabilityChosen, UI_ParamPh_RefreshStability);
    // The ORP stability row exists only on the digital page, and only when UI_ParamPh_ShowsOrpRow
    // allows it.
    if (digital && UI_ParamPh_ShowsOrpRow(UiParamValueChannel)) {
        AddLabel(root, kLabelOrp, TEXT_ID_PARAM_ORP);
        setup_rows::AddRow(root, WID_PH_ORP_STABILITY, UI_ParamPh_OpenStabilityList,
                           UI_ParamPh_StabilityChosen, UI_ParamPh_RefreshStability);
    }
    GUI_CreateItem(root, PARAM_VALUE_PH_IP, UI_Item_FindDescriptor(WID_PH_IP),
                   UI_ScreenParamSetting_EditValue, UI_ScreenParamSetting_StoreValue,
                   UI_ScreenParamSetting_RefreshValue);
    // The STC row holds the reference unit and the reference temperature row as its children,
    // which is how FollowStc finds them.
    MenuItemWidget* stc =
        GUI_CreateItem(root, PARAM_VALUE_PH_STC, UI_Item_FindDescriptor(WID_PH_STC),
                       UI_ParamPh_EditStc, UI_ParamPh_StoreStc, UI_ParamPh_RefreshStc);
    UI_Widget_AddElement(&stc->header, 0, WID_PH_REF_UNIT, nullptr, nullptr);
    GUI_CreateItem(&stc->header, 0, UI_Item_FindDescriptor(WID_PH_REF_TEMPERATURE),
                   UI_ParamPh_EditRefTemperature, UI_ParamPh_StoreRefTemperature,
                   UI_ParamPh_RefreshRefTemperature);
}

}  // namespace

void UI_ScreenParamSetting_BuildPhPage(ScreenWidget* screen) {
    BuildRows(screen, false);
}

void UI_ScreenParamSetting_BuildDigitalPhPage(ScreenWidget* screen) {
    BuildRows(screen, true);
}

bool UI_ParamPh_ShowsOrpRow(std::uint8_t channel) {
    // Before the channel is ready, the ORP row is shown whatever the sensor class.
    if (APP_CHANNEL_IsReady(channel) == 0) {
        return true;
    }
    // Class 1 with the redox feature measures ORP; class 1 without it and class 2 do not.
    const mea::DigitalPh kind = mea::DigitalPhKind(channel);
    return kind != mea::DigitalPh::Class1 && kind != mea::DigitalPh::Class2;
}

// ---- Buffer table and stability ---------------------------------------------------------------

namespace {

// The buffer tables the channel's sensor offers: the pH/pNa sensor's table is fixed (one entry, its
// row opens nothing).
std::uint8_t BufferTablesOffered() {
    // The pH/pNa sensor offers one table. Its row then opens nothing, and its choice count is 1.
    return APP_CHANNEL_GetConfiguredType(UiParamValueChannel) == SENSOR_TYPE_PH_PNA
               ? 1
               : PARAM_BUFFER_TABLES_OFFERED;
}

}  // namespace

std::uint32_t UI_ParamPh_OpenBufferList(MenuItemWidget* item) {
    // Returns 0 without opening when fewer than two tables are offered.
    if (BufferTablesOffered() < 2) {
        return 0;
    }
    return UI_ParamChoice_Open(item, PARAM_LIST_BUFFER_TABLES, PARAM_BUFFER_TABLES_OFFERED);
}

std::uint32_t UI_ParamPh_BufferChosen(WidgetHeader* widget, const AppEvent* event) {
    // The generic handler sees every event first, including the pick. The value is then looked up
    // from the picked text in argument2, and a text outside the offered tables stores 0.
    GUI_ItemHandler(widget, event);
    if (event->code == EVT_SET_VALUE) {
        Record().buffer_table =
            UI_ParamChoice_ValueOf(PARAM_LIST_BUFFER_TABLES, PARAM_BUFFER_TABLES_OFFERED,
                                   static_cast<std::uint16_t>(event->argument2));
    }
    return 1;
}

std::uint32_t UI_ParamPh_RefreshBuffer(MenuItemWidget* item) {
    // Sets the row's choice count before showing the stored table.
    UI_Item_SetChoices(item, BufferTablesOffered());
    ShowChoice(item, PARAM_LIST_BUFFER_TABLES, Record().buffer_table);
    return 1;
}

std::uint32_t UI_ParamPh_OpenStabilityList(MenuItemWidget* item) {
    return UI_ParamChoice_Open(item, PARAM_LIST_STABILITY, PARAM_STABILITIES_OFFERED);
}

std::uint32_t UI_ParamPh_StabilityChosen(WidgetHeader* widget, const AppEvent* event) {
    GUI_ItemHandler(widget, event);
    if (event->code == EVT_SET_VALUE) {
        // As with the buffer table, the value is looked up from the picked text; the row's id
        // decides whether the pH or the ORP stability byte is written.
        StabilityOf(reinterpret_cast<MenuItemWidget*>(widget)) =
            UI_ParamChoice_ValueOf(PARAM_LIST_STABILITY, PARAM_STABILITIES_OFFERED,
                                   static_cast<std::uint16_t>(event->argument2));
    }
    return 1;
}

std::uint32_t UI_ParamPh_RefreshStability(MenuItemWidget* item) {
    ShowChoice(item, PARAM_LIST_STABILITY, StabilityOf(item));
    return 1;
}

// ---- STC and reference temperature ------------------------------------------------------------

std::uint32_t UI_ParamPh_EditStc(MenuItemWidget* item) {
    return UI_ParamKeyboard_Open(item, PARAM_VALUE_PH_STC);
}

std::uint32_t UI_ParamPh_StoreStc(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    float value = 0.0F;
    // An entry that holds no number leaves p90 unchanged. The refresh below shows the stored value
    // again and updates the reference row to match it.
    if (UI_ParamKeyboard_Number(PARAM_VALUE_PH_STC, kStcDecimals, &value)) {
        Record().p90 = value;
    }
    UI_ParamPh_RefreshStc(item);
    UI_ParamRow_Redraw(widget);
    return 1;
}

std::uint32_t UI_ParamPh_RefreshStc(MenuItemWidget* item) {
    UI_ParamRow_ShowNumber(item, Record().p90, kStcDecimals);
    FollowStc(item);
    return 1;
}

std::uint32_t UI_ParamPh_EditRefTemperature(MenuItemWidget* item) {
    // With a zero STC the row opens no keyboard and returns 0.
    if (StcZero()) {
        return 0;
    }
    return UI_ParamKeyboard_Open(item, PARAM_VALUE_PH_REF_TEMPERATURE);
}

std::uint32_t UI_ParamPh_StoreRefTemperature(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    float value = 0.0F;
    // Checked again on store, so p91 is never changed while the STC counts as zero.
    if (!StcZero() &&
        UI_ParamKeyboard_Number(PARAM_VALUE_PH_REF_TEMPERATURE, kRefTemperatureDecimals, &value)) {
        Record().p91 = value;
    }
    UI_ParamPh_RefreshRefTemperature(item);
    UI_ParamRow_Redraw(widget);
    return 1;
}

std::uint32_t UI_ParamPh_RefreshRefTemperature(MenuItemWidget* item) {
    if (StcZero()) {
        // A single space blanks the shown value. The row stays disabled until FollowStc sends
        // EVT_ENABLE.
        setup_rows::ShowPlain(item, " ");
        item->header.enabled = 0;  // nothing to edit without a compensation
        return 1;
    }
    UI_ParamRow_ShowNumber(item, Record().p91, kRefTemperatureDecimals);
    return 1;
}
