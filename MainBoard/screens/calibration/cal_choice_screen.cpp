/*
 * Builds and answers the parts shared by the calibration choice screens: menu items created
 * through the item descriptor lookup, the sensor-type name label beside the channel field, the
 * opening of a choice list at a given entry, and the common ending that sets the page's header
 * variables, draws the screen and asks for a redraw.
 */
#include "cal_choice_screen.h"

#include "app_channel_sensor.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "wizard_pattern.h"

namespace cal_choice {

namespace {

constexpr std::uint8_t kOptionListSensorTypes = 3;

using screen_parts::ByteVar;
constexpr ByteVar kChoiceVariables[] = {{169, 80}, {170, 15}};

}  // namespace

MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t value, std::uint32_t id,
                        ItemFn activate, WidgetHandlerFn handler, ItemFn refresh) {
    return GUI_CreateItem(parent, value, UI_Item_FindDescriptor(id), activate, handler, refresh);
}

void ShowTypeName(WidgetHeader* from, std::uint32_t label_id, std::uint8_t channel) {
    ElementWidget* label = setup_rows::Label(from, label_id);
    const std::uint16_t name =
        UI_OptionList_TextOf(kOptionListSensorTypes, APP_CHANNEL_GetConfiguredType(channel));
    // A name of 0 or the empty text hides the label, so no blank entry is shown beside the channel
    // field.
    if (name == 0 || name == TEXT_ID_EMPTY) {
        setup_rows::HideLabel(label);
    } else {
        setup_rows::ShowLabel(label, name);
    }
}

std::uint32_t OpenChoice(MenuItemWidget* field, ChoiceListRecord& list, std::uint8_t selected) {
    list.selected = selected;
    // The field's list, with its selection set, becomes the shared ChoiceList that
    // UI_OptionList_OpenAtValue then opens.
    ChoiceList = list;
    return UI_OptionList_OpenAtValue(field);
}

void EndChoice(ScreenWidget* choice_screen, WidgetHeader* from) {
    screen_parts::SetByteVariables(kChoiceVariables);
    // When no choice screen is given, the screen is found from the widget tree above from; if
    // neither exists, no draw is done, but the redraw is still requested.
    ScreenWidget* screen = choice_screen != nullptr ? choice_screen : UI_Widget_ScreenOf(from);
    if (screen != nullptr) {
        WIZARD_Draw(screen);
    }
    UiRedrawRequest = 1;
}

}  // namespace cal_choice
