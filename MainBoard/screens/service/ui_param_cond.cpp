/*
 * Builds the conductivity page of the parameter setting screen and handles its Measure,
 * Compensation and Coefficient rows for the current channel's conductivity edit copy.
 * UiParamCondSlot selects which measurement slot the lower rows read and write. Choosing a slot or
 * a compensation broadcasts a refresh from that row, so each row below shows the slot again. The
 * slot's unit, taken from the channel's active measurement, decides whether the compensation and
 * coefficient rows are shown. The slot's compensation code decides which coefficient field, if
 * any, the coefficient row edits.
 */
#include "ui_param_cond.h"

#include "app_settings_channel.h"
#include "gui_element.h"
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

// All handlers here share this index; it selects the entry of setting, value_a and value_b in the
// edit copy.
std::uint8_t UiParamCondSlot = 0;

namespace {

constexpr std::uint8_t kUnitList = 1;
constexpr std::uint8_t kCoefficientDecimals = 2;
constexpr std::uint32_t kLabelMeasure = 12437;
constexpr std::uint16_t kDropDownX = 169;
constexpr std::uint16_t kDropDownY = 170;

// Unit names: the uncompensated unit a slot of unit u shows without a compensation (first), and
// the calculated units that always show their uncompensated name (second).
struct UnitNameRow {
    std::uint8_t unit;
    std::uint8_t name;
    // When set, the row's name applies whatever the compensation code is; otherwise it applies
    // only with compensation 0.
    bool always;
};
constexpr UnitNameRow kUnitNames[] = {
    {2, 5, false}, {3, 6, false}, {4, 40, false}, {10, 147, true}, {11, 145, true}, {12, 146, true},
};

constexpr std::uint8_t kCompensableUnits[] = {2, 3, 4, 11, 12, 19};

CondSettingsCopy& Record() {
    return UiEditCopies.sensor[UiParamValueChannel].cond;
}

// A slot without an active measurement entry reads as unit 0. Unit 0 is not compensable, so the
// compensation and coefficient rows hide for that slot.
std::uint8_t SlotUnit(std::uint8_t slot) {
    const MeasurementEntry* entry = APP_SETTINGS_GetActiveMeasurement(UiParamValueChannel, slot);
    return entry != nullptr ? static_cast<std::uint8_t>(entry->unit_code) : 0;
}

std::uint8_t SlotCode() {
    return Record().setting[UiParamCondSlot];
}

// The coefficient field of the slot's method; none for a method without one.
float* Coefficient() {
    // Linear 25 °C keeps its coefficient in value_b and Linear 20 °C keeps it in value_a, both at
    // the current slot. The pointer leads into the edit copy, so a write through it changes the
    // setting directly.
    switch (SlotCode()) {
        case PARAM_COND_LINEAR_25:
            return &Record().value_b[UiParamCondSlot];
        case PARAM_COND_LINEAR_20:
            return &Record().value_a[UiParamCondSlot];
        default:
            return nullptr;
    }
}

void ShowUnitName(WidgetHeader* from) {
    ElementWidget* element = setup_rows::Label(from, WID_COND_SLOT_UNIT);
    const std::uint16_t text = UI_OptionList_TextOf(
        kUnitList, UI_ParamCond_UnitName(SlotUnit(UiParamCondSlot), SlotCode()));
    // The unit element hides when the option list has no text for the derived unit code.
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(element);
    } else {
        setup_rows::ShowLabel(element, text);
    }
}

// EVT_REFRESH to the rows below item, the drop-down's place put back, the screen drawn.
void RefreshBelow(MenuItemWidget* item) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The broadcast starts at this item, so the chain of child rows built under it refreshes. The
    // drop-down position variables are then set back to 80 and 15 before the redraw.
    GUI_Broadcast(&item->header, &refresh);
    GUI_SetByteVariable(kDropDownX, 80);
    GUI_SetByteVariable(kDropDownY, 15);
    UI_ParamRow_Redraw(&item->header);
}

ElementWidget* AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text) {
    ElementWidget* label = UI_Widget_AddElement(parent, 0, id, nullptr, nullptr);
    // Unlike the CO2 page's helper, this one shows the text even when it is empty.
    setup_rows::ShowLabel(label, text);
    return label;
}

}  // namespace

std::uint8_t UI_ParamCond_UnitName(std::uint8_t unit, std::uint8_t compensation) {
    // The first row that matches wins. (2, 0) gives 5. (2, 4) matches no row, because the unit 2
    // row is not always, so it falls through to 2. (11, 4) gives 145.
    for (const UnitNameRow& row : kUnitNames) {
        if (row.unit == unit && (row.always || compensation == 0)) {
            return row.name;
        }
    }
    return unit;
}

bool UI_ParamCond_Compensable(std::uint8_t unit) {
    for (const std::uint8_t u : kCompensableUnits) {
        if (u == unit) {
            return true;
        }
    }
    return false;
}

void UI_ScreenParamSetting_BuildCondPage(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    AddLabel(root, kLabelMeasure, TEXT_ID_PARAM_MEASURE);
    MenuItemWidget* measure =
        setup_rows::AddRow(root, WID_COND_MEASURE, UI_ParamCond_OpenSlotList,
                           UI_ParamCond_SlotChosen, UI_ParamCond_RefreshMeasure);
    // Each lower row is a child of the row above it, and each label is a child of its row. This
    // way the refresh broadcast and the label lookups made from a row reach them.
    UI_Widget_AddElement(&measure->header, 0, WID_COND_SLOT_UNIT, nullptr, nullptr);
    MenuItemWidget* compensation = setup_rows::AddRow(
        &measure->header, WID_COND_COMPENSATION, UI_ParamCond_OpenCompensationList,
        UI_ParamCond_CompensationChosen, UI_ParamCond_RefreshCompensation);
    AddLabel(&compensation->header, WID_COND_COMPENSATION_LABEL, TEXT_ID_PARAM_COMPENSATION);
    MenuItemWidget* coefficient = setup_rows::AddRow(
        &compensation->header, WID_COND_COEFFICIENT, UI_ParamCond_EditCoefficient,
        UI_ParamCond_StoreCoefficient, UI_ParamCond_RefreshCoefficient);
    AddLabel(&coefficient->header, WID_COND_COEFFICIENT_LABEL, TEXT_ID_PARAM_COEFFICIENT);
    AddLabel(&coefficient->header, WID_COND_COEFFICIENT_UNIT, TEXT_ID_UNIT_PERCENT_PER_DEGC);
}

// ---- Measure ----------------------------------------------------------------------------------

std::uint32_t UI_ParamCond_OpenSlotList(MenuItemWidget* item) {
    return UI_ParamChoice_Open(item, PARAM_LIST_SLOTS, PARAM_SLOTS_OFFERED);
}

std::uint32_t UI_ParamCond_SlotChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (text != setup_rows::ShownText(item)) {
        setup_rows::ShowText(item, text, 1);
    }
    // The slot changes only when argument3 is within the offered slots. The unit name and the
    // lower rows are refreshed either way.
    if (event->argument3 < PARAM_SLOTS_OFFERED) {
        UiParamCondSlot = static_cast<std::uint8_t>(event->argument3);
    }
    ShowUnitName(widget);
    RefreshBelow(item);
    return 1;
}

std::uint32_t UI_ParamCond_RefreshMeasure(MenuItemWidget* item) {
    UiParamCondSlot = 0;
    setup_rows::ShowText(item, UI_OptionList_TextOf(PARAM_LIST_SLOTS, 0), 1);
    ShowUnitName(&item->header);
    return 1;
}

// ---- Compensation -----------------------------------------------------------------------------

std::uint32_t UI_ParamCond_OpenCompensationList(MenuItemWidget* item) {
    return UI_ParamChoice_Open(item, PARAM_LIST_COMPENSATION, PARAM_COMPENSATIONS_OFFERED);
}

std::uint32_t UI_ParamCond_CompensationChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // The method is stored only when the chosen text differs from the shown one. Picking the same
    // entry again stores nothing but still refreshes the rows below.
    if (text != setup_rows::ShownText(item)) {
        setup_rows::ShowText(item, text, 1);
        Record().setting[UiParamCondSlot] =
            UI_ParamChoice_ValueOf(PARAM_LIST_COMPENSATION, PARAM_COMPENSATIONS_OFFERED, text);
        ShowUnitName(widget);
    }
    RefreshBelow(item);
    return 1;
}

std::uint32_t UI_ParamCond_RefreshCompensation(MenuItemWidget* item) {
    ElementWidget* label = setup_rows::Label(&item->header, WID_COND_COMPENSATION_LABEL);
    ShowUnitName(&item->header);
    // The row and its label hide together for a slot whose unit is not compensable, for example
    // unit 0 when the slot has no active measurement.
    if (!UI_ParamCond_Compensable(SlotUnit(UiParamCondSlot))) {
        setup_rows::Hide(item);
        setup_rows::HideLabel(label);
        return 1;
    }
    setup_rows::ShowText(item, UI_OptionList_TextOf(PARAM_LIST_COMPENSATION, SlotCode()), 1);
    setup_rows::ShowLabel(label, TEXT_ID_PARAM_COMPENSATION);
    return 1;
}

// ---- Coefficient ------------------------------------------------------------------------------

std::uint32_t UI_ParamCond_EditCoefficient(MenuItemWidget* item) {
    return UI_ParamKeyboard_Open(item, PARAM_VALUE_COND_COEFFICIENT);
}

std::uint32_t UI_ParamCond_StoreCoefficient(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    float value = 0.0F;
    float* field = Coefficient();
    // Nothing is stored when the slot's method has no coefficient or the keyboard gives no number.
    // In that case the refresh shows the field as it stands.
    if (field != nullptr &&
        UI_ParamKeyboard_Number(PARAM_VALUE_COND_COEFFICIENT, kCoefficientDecimals, &value)) {
        *field = value;
    }
    UI_ParamCond_RefreshCoefficient(reinterpret_cast<MenuItemWidget*>(widget));
    UI_ParamRow_Redraw(widget);
    return 1;
}

std::uint32_t UI_ParamCond_RefreshCoefficient(MenuItemWidget* item) {
    ElementWidget* label = setup_rows::Label(&item->header, WID_COND_COEFFICIENT_LABEL);
    ElementWidget* unit = setup_rows::Label(&item->header, WID_COND_COEFFICIENT_UNIT);
    float* field = Coefficient();
    if (field == nullptr || !UI_ParamCond_Compensable(SlotUnit(UiParamCondSlot))) {
        // The shown text is cleared before the row hides, and the label and unit hide with it.
        setup_rows::ShowPlain(item, "");
        setup_rows::Hide(item);
        setup_rows::HideLabel(label);
        setup_rows::HideLabel(unit);
        return 1;
    }
    *field = UI_ParamValue_Round(*field, kCoefficientDecimals);
    UI_ParamRow_ShowNumber(item, *field, kCoefficientDecimals);
    setup_rows::ShowLabel(label, TEXT_ID_PARAM_COEFFICIENT);
    setup_rows::ShowLabel(unit, TEXT_ID_UNIT_PERCENT_PER_DEGC);
    return 1;
}
