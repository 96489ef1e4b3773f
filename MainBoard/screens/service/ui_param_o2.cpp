/*
 * Builds the O2 pages of the parameter setting screen and the process pressure and process
 * calibration dialogs, and handles their rows. UI_ScreenParamSetting_BuildO2Pages picks a page
 * from UiParamSetting.page_kind and adds the labels and rows. A choice row's item value names its
 * choice: TextsOf maps that choice to a text list and ChoiceField maps it to a byte of the current
 * channel's edit copy, so the two must know the same choices. Picking an entry writes its index
 * into that byte, and refreshing reads it back. Options rows post EVT_OPEN_SCREEN with a dialog
 * id; the dialogs edit the same copy and post EVT_REFRESH to the page under them when they close.
 * Each call decides afresh, from the channel's configured type, whether the optical or the
 * amperometric record is used.
 */
#include "ui_param_o2.h"

#include <iterator>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_option_list.h"
#include "ui_param_page_rows.h"
#include "ui_param_value_rows.h"
#include "ui_param_values.h"
#include "ui_screen_helpers.h"
#include "ui_screen_param_setting.h"
#include "ui_setup_rows.h"

namespace {

// The value of ChannelConfig::sensor_mode that RunningOpticalSensor requires.
constexpr std::uint8_t kModeDigital = 1;
// The option list and its entries whose texts become the sample rate and Toff unit labels on the
// optical second page.
constexpr std::uint8_t kUnitList = 1;
constexpr std::uint8_t kUnitSeconds = 135;
constexpr std::uint8_t kUnitDegC = 7;
// The option list whose first two entries become the stability choice's texts.
constexpr std::uint8_t kListManualAuto = 24;
// Stored values of the process pressure source byte. 0 shows a fixed value row and 1 shows the 4
// mA and 20 mA rows.
constexpr std::uint8_t kSourceFixed = 0;
constexpr std::uint8_t kSourceInput = 1;
constexpr std::uint8_t kSourceInputScaled = 3;  // amperometric records only
// The byte variables set through GUI_SetByteVariable after each pick in a choice row, before the
// row's screen is redrawn.
constexpr std::uint16_t kDropDownX = 169;
constexpr std::uint16_t kDropDownY = 170;

// Page labels and units.
constexpr std::uint32_t kLabel1 = 12436;
// Label element ids. Both pages use the same ids with different texts, and only one page is built
// at a time.
constexpr std::uint32_t kLabel2 = 12437;
constexpr std::uint32_t kLabel3 = 12438;
constexpr std::uint32_t kLabel4 = 12439;
constexpr std::uint32_t kLabel5 = 12440;
constexpr std::uint32_t kUnit1 = 12441;
// A unit element added as a child of the calibration pressure row, not of the page.
constexpr std::uint32_t kUnitCalPressure = 12443;
constexpr std::uint32_t kUnit2 = 12444;
constexpr std::uint32_t kUnit3 = 12446;
constexpr std::uint32_t kUnit4 = 12448;
constexpr std::uint32_t kUnit5 = 12450;
// Dialog elements.
constexpr std::uint32_t kDialogLabel1 = 12476;
// Label ids of the dialog rows. kDialogLabel2 labels either the fixed value row or the 4 mA row.
constexpr std::uint32_t kDialogLabel2 = 12477;
constexpr std::uint32_t kDialogLabel3 = 12478;
// Unit elements added to the dialog's value rows. The fixed value row also takes kUnit4mA.
constexpr std::uint32_t kUnit4mA = 12481;
constexpr std::uint32_t kUnit20mA = 12482;

// Text lists for each choice. TextsOf returns their lengths as the counts, and a stored index is
// accepted only below that count.
constexpr std::uint16_t kCalPressureTexts[] = {TEXT_ID_PARAM_CAL_PRESS,
                                               TEXT_ID_PARAM_PROC_PRESS};  // CalPress, ProcPress
constexpr std::uint16_t kSourceTexts[] = {TEXT_ID_CAL_KEY_EDIT,
                                          TEXT_ID_PARAM_AIN_1};  // Edit, Ain_1
constexpr std::uint16_t kLedTexts[] = {TEXT_ID_SENSOR_TYPE_AUTO, TEXT_ID_HOLD_MODE_OFF,
                                       TEXT_ID_HOLD_MODE_ON};  // Auto, Off, On
constexpr std::uint16_t kCalModeTexts[] = {TEXT_ID_PARAM_MODE_CALIBRATION,
                                           TEXT_ID_PARAM_MODE_SCALING};  // Calibration, Scaling
// TextsOf refills this from option list kListManualAuto each time it is asked for the stability
// texts, so the pointer it returns still points at live storage after the call.
std::uint16_t g_stability_texts[2];

// A text list and its length, as handed to the drop-down.
struct ChoiceTexts {
    const std::uint16_t* texts;
    std::uint8_t count;
};

// Maps a choice to its texts. An unknown choice gives a null list and count 0, so the open handler
// does nothing and the refresh handler hides the row.
ChoiceTexts TextsOf(std::uint8_t choice) {
    switch (choice) {
        case PARAM_O2_CHOICE_CAL_PRESSURE:
            return {kCalPressureTexts, 2};
        case PARAM_O2_CHOICE_STABILITY:
            g_stability_texts[0] = UI_OptionList_TextOf(kListManualAuto, 0);
            g_stability_texts[1] = UI_OptionList_TextOf(kListManualAuto, 1);
            return {g_stability_texts, 2};
        case PARAM_O2_CHOICE_SOURCE:
            return {kSourceTexts, 2};
        case PARAM_O2_CHOICE_LED_MODE:
            return {kLedTexts, 3};
        case PARAM_O2_CHOICE_CAL_MODE:
            return {kCalModeTexts, 2};
        default:
            return {nullptr, 0};
    }
}

// True when the current channel's configured type is optical O2. This decides between the opt_o2
// record and the o2 record throughout the file.
bool Optical() {
    return APP_CHANNEL_GetConfiguredType(UiParamValueChannel) == SENSOR_TYPE_O2_OPT;
}

// The byte of choice on the current channel's O2 record; none for a choice the record has not.
std::uint8_t* ChoiceField(std::uint8_t choice) {
    // A reference into UiEditCopies, so writes through the returned pointer change the channel's
    // edit copy directly.
    SensorParamsCopy& copy = UiEditCopies.sensor[UiParamValueChannel];
    const bool optical = Optical();
    switch (choice) {
        case PARAM_O2_CHOICE_CAL_PRESSURE:
            return optical ? &copy.opt_o2.pressure_choice : &copy.o2.pressure_choice;
        case PARAM_O2_CHOICE_STABILITY:
            return optical ? &copy.opt_o2.stability : &copy.o2.stability;
        case PARAM_O2_CHOICE_SOURCE:
            return optical ? &copy.opt_o2.pressure_input : &copy.o2.pressure_input;
        case PARAM_O2_CHOICE_LED_MODE:
            // The amperometric record has no LED mode or calibration mode byte. These choices give
            // null there, and their rows hide on refresh.
            return optical ? &copy.opt_o2.p114 : nullptr;
        case PARAM_O2_CHOICE_CAL_MODE:
            return optical ? &copy.opt_o2.process_cal_mode : nullptr;
        default:
            return nullptr;
    }
}

// A choice row's item value holds its ParamO2Choice, set when AddChoiceRow creates it; the cast
// keeps the low byte.
std::uint8_t Choice(const MenuItemWidget* item) {
    return static_cast<std::uint8_t>(item->value);
}

// A digital optical channel whose sensor is connected and configured as optical O2.
bool RunningOpticalSensor() {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(UiParamValueChannel, &config);
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(UiParamValueChannel);
    // A missing runtime counts as not running, and the null check comes before the connection
    // state is read.
    return config.sensor_mode == kModeDigital && runtime != nullptr &&
           runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED &&
           config.sensor_type_digital == SENSOR_TYPE_O2_OPT;
}

ElementWidget* AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text) {
    ElementWidget* label = UI_Widget_AddElement(parent, 0, id, nullptr, nullptr);
    // A label whose text is TEXT_ID_EMPTY or 0 is still created but hidden, so its element id
    // exists on the page either way.
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(label);
    } else {
        setup_rows::ShowLabel(label, text);
    }
    return label;
}

MenuItemWidget* AddValueRow(WidgetHeader* parent, std::uint32_t id, std::uint8_t code) {
    // Value rows use the parameter setting screen's shared edit, store and refresh handlers. The
    // code argument becomes the item value and names the value being edited.
    return GUI_CreateItem(parent, code, UI_Item_FindDescriptor(id), UI_ScreenParamSetting_EditValue,
                          UI_ScreenParamSetting_StoreValue, UI_ScreenParamSetting_RefreshValue);
}

// Choice rows open through UI_ParamO2_OpenChoice. The process pressure dialog passes its own
// handlers for its source row instead of the defaults.
MenuItemWidget* AddChoiceRow(WidgetHeader* parent, std::uint32_t id, std::uint8_t choice,
                             WidgetHandlerFn handler = UI_ParamO2_Chosen,
                             ItemFn refresh = UI_ParamO2_RefreshChoice) {
    return GUI_CreateItem(parent, choice, UI_Item_FindDescriptor(id), UI_ParamO2_OpenChoice,
                          handler, refresh);
}

// The item value holds the dialog's screen id for UI_ParamO2_OpenDialog. No store handler is given
// because the row itself edits nothing.
MenuItemWidget* AddOptionsRow(WidgetHeader* parent, std::uint32_t id, std::uint32_t dialog) {
    return GUI_CreateItem(parent, dialog, UI_Item_FindDescriptor(id), UI_ParamO2_OpenDialog,
                          nullptr, UI_ParamO2_RefreshOptions);
}

void BuildFirstPage(WidgetHeader* root) {
    UI_ScreenParamSetting_AddChannelRow(root);
    AddLabel(root, kLabel2, TEXT_ID_PARAM_CAL_PRESSURE);
    MenuItemWidget* cal = AddValueRow(root, WID_O2_CAL_PRESSURE, PARAM_VALUE_O2_CAL_PRESSURE);
    UI_Widget_AddElement(&cal->header, 0, kUnitCalPressure, nullptr, nullptr);
    AddLabel(root, kLabel3, TEXT_ID_PARAM_PROC_PRESS);
    AddOptionsRow(root, WID_O2_PROC_PRESSURE, SCREEN_PROC_PRESSURE);
    // Optical sensors get an options row that opens SCREEN_PROC_CAL_PRESSURE. Amperometric sensors
    // choose the calibration pressure directly in a choice row.
    if (Optical()) {
        AddLabel(root, kLabel4, TEXT_ID_PARAM_PROC_CAL);
        AddOptionsRow(root, WID_O2_PROC_CAL, SCREEN_PROC_CAL_PRESSURE);
    } else {
        AddLabel(root, kLabel4, TEXT_ID_PARAM_PROC_CAL_PRESS);
        AddChoiceRow(root, WID_O2_PROC_CAL, PARAM_O2_CHOICE_CAL_PRESSURE);
    }
    AddLabel(root, kLabel5, TEXT_ID_PARAM_STABILITY);
    AddChoiceRow(root, WID_O2_STABILITY, PARAM_O2_CHOICE_STABILITY);
}

// Salinity and humidity, the first two rows of both second pages.
void BuildCorrections(WidgetHeader* root) {
    AddLabel(root, kLabel1, TEXT_ID_PARAM_SALINITY);
    AddLabel(root, kUnit1, TEXT_ID_UNIT_G_PER_KG);
    AddLabel(root, kLabel2, TEXT_ID_PARAM_REL_HUMIDITY);
    AddLabel(root, kUnit2, TEXT_ID_UNIT_PERCENT);
    // These value rows reuse element ids from page 1's rows; the code argument alone decides which
    // value each row edits.
    AddValueRow(root, WID_PARAM_CHANNEL, PARAM_VALUE_O2_SALINITY);
    AddValueRow(root, WID_O2_CAL_PRESSURE, PARAM_VALUE_O2_HUMIDITY);
}

// The second page of amperometric O2 and O2 in gas: the corrections, then the measuring and
// calibration polarization voltages in mV.
void BuildSecondPage(WidgetHeader* root) {
    BuildCorrections(root);
    AddLabel(root, kLabel3, TEXT_ID_PARAM_UPOL_MEAS);
    AddLabel(root, kLabel4, TEXT_ID_PARAM_UPOL_CAL);
    AddLabel(root, kUnit3, TEXT_ID_UNIT_MV);
    AddLabel(root, kUnit4, TEXT_ID_UNIT_MV);
    AddValueRow(root, WID_O2_PROC_PRESSURE, PARAM_VALUE_UPOL_MEAS);
    AddValueRow(root, WID_O2_PROC_CAL, PARAM_VALUE_UPOL_CAL);
}

void BuildOpticalSecondPage(WidgetHeader* root) {
    BuildCorrections(root);
    // Unless the sensor is connected, accepted and digital optical O2, the page ends after the
    // correction rows.
    if (!RunningOpticalSensor()) {
        return;  // the LED settings need the running sensor
    }
    AddLabel(root, kLabel3, TEXT_ID_PARAM_SAMPLE_RATE);
    AddLabel(root, kUnit3, UI_OptionList_TextOf(kUnitList, kUnitSeconds));
    AddLabel(root, kLabel4, TEXT_ID_PARAM_LED_MODE);
    AddLabel(root, kLabel5, TEXT_ID_PARAM_TOFF);
    AddLabel(root, kUnit5, UI_OptionList_TextOf(kUnitList, kUnitDegC));
    // The sample rate row has its own handlers because it is stored as a whole-second byte in
    // opt_o2.p116, not through the shared value handlers. Its item value is 0.
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_O2_SAMPLE_RATE), UI_ParamO2_EditSampleRate,
                   UI_ParamO2_StoreSampleRate, UI_ParamO2_RefreshSampleRate);
    AddChoiceRow(root, WID_O2_LED_MODE, PARAM_O2_CHOICE_LED_MODE);
    AddValueRow(root, WID_O2_TOFF, PARAM_VALUE_OPT_O2_TOFF);
}

// The dialogs refresh and redraw the page under them when they close.
std::uint32_t RefreshOpenerOnClose(ScreenWidget** /*top*/, const AppEvent* /*event*/) {
    // The posted EVT_REFRESH makes the page under the dialog re-read the edit copy, so changes
    // made in the dialog show there.
    setup_rows::Post({EVT_REFRESH, 0, 0, 0});
    return 1;
}

// Both dialog builders call this last. It adds the drop-down and the back item after all rows,
// then broadcasts EVT_REFRESH to the dialog's widgets before the dialog is first drawn.
void FinishDialog(ScreenWidget* dialog) {
    WidgetHeader* root = &dialog->header;
    UI_Widget_AddDropDown(dialog);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK), UI_Item_OnBack, nullptr,
                   nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

// Each dialog starts with the message icon in state 0, followed by its title label.
void AddDialogHead(WidgetHeader* root, std::uint16_t title) {
    ElementWidget* icon = UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr);
    setup_rows::SetState(icon->state, 0);
    AddLabel(root, WID_MSG_TITLE, title);
}

}  // namespace

// Entry point for the O2 pages. Any page kind other than the two second pages builds the first
// page.
void UI_ScreenParamSetting_BuildO2Pages(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    switch (UiParamSetting.page_kind) {
        case PARAM_PAGE_O2_SECOND:
            BuildSecondPage(root);
            break;
        case PARAM_PAGE_OPTICAL_O2_SECOND:
            BuildOpticalSecondPage(root);
            break;
        default:
            BuildFirstPage(root);
            break;
    }
}

// ---- Choice, options and sample rate rows -----------------------------------------------------

std::uint32_t UI_ParamO2_OpenChoice(MenuItemWidget* item) {
    // Opens the drop-down on the choice's texts, or returns 0 when the choice has none.
    const ChoiceTexts choice = TextsOf(Choice(item));
    if (choice.texts == nullptr) {
        return 0;
    }
    return setup_rows::OpenChoices(item, choice.texts, choice.count);
}

std::uint32_t UI_ParamO2_Chosen(WidgetHeader* widget, const AppEvent* event) {
    // Only EVT_SET_VALUE, the pick from the drop-down, is handled here; every other event goes to
    // the generic item handler.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // argument2 carries the picked text and argument3 its index in the list.
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (text != setup_rows::ShownText(item)) {
        setup_rows::ShowText(item, text, 1);
    }
    std::uint8_t* field = ChoiceField(Choice(item));
    // The index is stored only when the record has the byte and the index lies inside the choice's
    // list. For example, LED mode accepts 0 to 2, and an index of 3 leaves the byte unchanged.
    if (field != nullptr && event->argument3 < TextsOf(Choice(item)).count) {
        *field = static_cast<std::uint8_t>(event->argument3);
    }
    // Done on every pick, whether or not anything was stored, and before the whole screen is
    // redrawn.
    GUI_SetByteVariable(kDropDownX, 80);
    GUI_SetByteVariable(kDropDownY, 15);
    UI_ParamRow_Redraw(widget);
    return 1;
}

std::uint32_t UI_ParamO2_RefreshChoice(MenuItemWidget* item) {
    const ChoiceTexts choice = TextsOf(Choice(item));
    // Both the text list and the byte must exist, or the row is hidden. This is what happens to
    // LED mode and calibration mode on an amperometric record.
    const std::uint8_t* field = ChoiceField(Choice(item));
    if (choice.texts == nullptr || field == nullptr) {
        setup_rows::Hide(item);
        return 1;
    }
    // A stored byte outside the list shows the first text and leaves the byte unchanged. For
    // example, stability 5 with two texts shows entry 0.
    const std::uint8_t index = *field < choice.count ? *field : 0;
    setup_rows::ShowText(item, choice.texts[index], 1);
    return 1;
}

std::uint32_t UI_ParamO2_OpenDialog(MenuItemWidget* item) {
    // The item value is the dialog's screen id. Argument 0 asks UI_ScreenProcPressure_Build for a
    // new dialog rather than a rebuild; the process calibration builder ignores it.
    setup_rows::Post({EVT_OPEN_SCREEN, static_cast<std::uint32_t>(item->value), 0, 0});
    return 1;
}

std::uint32_t UI_ParamO2_RefreshOptions(MenuItemWidget* item) {
    // Options rows always show the same text, because their values are edited in the dialog.
    setup_rows::ShowText(item, TEXT_ID_CAL_LABEL_OPTIONS, 1);
    return 1;
}

std::uint32_t UI_ParamO2_EditSampleRate(MenuItemWidget* item) {
    // Opens the keyboard on request row PARAM_VALUE_O2_SAMPLE_RATE, with the row's current text as
    // the entry.
    return UI_ParamKeyboard_Open(item, PARAM_VALUE_O2_SAMPLE_RATE);
}

std::uint32_t UI_ParamO2_StoreSampleRate(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    float value = 0.0F;
    // Stores only for an optical record, only when the entry parses as a number rounded to whole
    // units, and only when that number is not negative, because converting a negative float to an
    // unsigned integer is undefined. Only the low byte is kept; for example, 30 stores 30.
    if (Optical() && UI_ParamKeyboard_Number(PARAM_VALUE_O2_SAMPLE_RATE, 0, &value) &&
        value >= 0.0F) {
        UiEditCopies.sensor[UiParamValueChannel].opt_o2.p116 =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
    }
    // Refreshes from the stored byte whether or not the entry was stored, so a rejected entry
    // shows the previous rate again.
    UI_ParamO2_RefreshSampleRate(reinterpret_cast<MenuItemWidget*>(widget));
    UI_ParamRow_Redraw(widget);
    return 1;
}

std::uint32_t UI_ParamO2_RefreshSampleRate(MenuItemWidget* item) {
    // Reads opt_o2.p116 whatever the record type, and shows it with no decimals.
    UI_ParamRow_ShowNumber(item, UiEditCopies.sensor[UiParamValueChannel].opt_o2.p116, 0);
    return 1;
}

// ---- Dialogs ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenProcPressure_Build(ScreenWidget* screen, std::uint32_t argument) {
    // Argument 0 creates a new dialog over screen, which is then the opener. Any other argument
    // rebuilds screen in place, as UI_ScreenProcPressure_SourceChosen requests.
    ScreenWidget* dialog = nullptr;
    if (argument == 0) {
        dialog = GUI_CreateScreen(SCREEN_PROC_PRESSURE, PAGE_PROC_PRESSURE, GUI_ScreenHandler,
                                  screen, 0, UI_ScreenDialog_Init, RefreshOpenerOnClose);
    } else {
        // A rebuild request for a screen that is not this dialog builds nothing and returns null.
        if (screen == nullptr || screen->header.id != SCREEN_PROC_PRESSURE) {
            return nullptr;
        }
        // Removes all rows, so the rows for the new source are added from scratch.
        GUI_DestroyChildren(&screen->header);
        dialog = screen;
    }
    WidgetHeader* root = &dialog->header;
    AddDialogHead(root, TEXT_ID_TITLE_PROCESS_PRESSURE);
    AddLabel(root, kDialogLabel1, TEXT_ID_SETPOINT_TYPE);
    AddChoiceRow(root, WID_PROC_SOURCE, PARAM_O2_CHOICE_SOURCE, UI_ScreenProcPressure_SourceChosen,
                 UI_ScreenProcPressure_RefreshSource);
    // The rows below follow the source byte as stored at build time. ChoiceField always gives a
    // byte for the source choice on both records.
    const std::uint8_t* source = ChoiceField(PARAM_O2_CHOICE_SOURCE);
    const std::uint8_t stored = source != nullptr ? *source : kSourceFixed;
    // Source 0 shows one fixed pressure row. Source 1, or 3 on an amperometric record, shows the
    // analog input's 4 mA and 20 mA pressures. Any other value, such as 3 on an optical record,
    // adds no value rows.
    if (stored == kSourceFixed) {
        AddLabel(root, kDialogLabel2, TEXT_ID_PARAM_PRESSURE_VALUE);
        MenuItemWidget* value = AddValueRow(root, WID_PROC_VALUE, PARAM_VALUE_O2_PROCESS_PRESSURE);
        UI_Widget_AddElement(&value->header, 0, kUnit4mA, nullptr, nullptr);
    } else if (stored == kSourceInput || (stored == kSourceInputScaled && !Optical())) {
        AddLabel(root, kDialogLabel2, TEXT_ID_PARAM_PRESSURE_4MA);
        MenuItemWidget* low = AddValueRow(root, WID_PROC_VALUE, PARAM_VALUE_PRESSURE_4MA);
        UI_Widget_AddElement(&low->header, 0, kUnit4mA, nullptr, nullptr);
        AddLabel(root, kDialogLabel3, TEXT_ID_PARAM_PRESSURE_20MA);
        MenuItemWidget* high = AddValueRow(root, WID_PROC_20MA, PARAM_VALUE_PRESSURE_20MA);
        UI_Widget_AddElement(&high->header, 0, kUnit20mA, nullptr, nullptr);
    }
    FinishDialog(dialog);
    return dialog;
}

std::uint32_t UI_ScreenProcPressure_RefreshSource(MenuItemWidget* item) {
    // Lowers a stored source above 1 to 1 before showing it, so the two-entry list can display it.
    // For example, 3 becomes 1 (Ain_1).
    std::uint8_t* source = ChoiceField(PARAM_O2_CHOICE_SOURCE);
    if (source != nullptr && *source > kSourceInput) {
        *source = kSourceInput;
    }
    return UI_ParamO2_RefreshChoice(item);
}

std::uint32_t UI_ScreenProcPressure_SourceChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    std::uint8_t* source = ChoiceField(PARAM_O2_CHOICE_SOURCE);
    // A pick is applied only when it changes the shown text and its index is 0 or 1. Repeating the
    // current pick only redraws.
    if (text != setup_rows::ShownText(item) && source != nullptr &&
        event->argument3 < std::size(kSourceTexts)) {
        setup_rows::ShowText(item, text, 1);
        *source = static_cast<std::uint8_t>(event->argument3);
        // Argument 1 asks UI_ScreenProcPressure_Build to rebuild this dialog, so its value rows
        // match the new source.
        setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_PROC_PRESSURE, 0, 1});
    }
    GUI_SetByteVariable(kDropDownX, 80);
    GUI_SetByteVariable(kDropDownY, 15);
    UI_ParamRow_Redraw(widget);
    return 1;
}

ScreenWidget* UI_ScreenProcCalPressure_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The argument is ignored; every open creates a new dialog over opener.
    ScreenWidget* dialog =
        GUI_CreateScreen(SCREEN_PROC_CAL_PRESSURE, PAGE_PROC_CAL_PRESSURE, GUI_ScreenHandler,
                         opener, 0, UI_ScreenDialog_Init, RefreshOpenerOnClose);
    WidgetHeader* root = &dialog->header;
    AddDialogHead(root, TEXT_ID_PARAM_PROC_CAL);
    // Both rows are choice rows with the default handlers. The calibration mode row hides on an
    // amperometric record.
    AddChoiceRow(root, WID_PROC_SOURCE, PARAM_O2_CHOICE_CAL_PRESSURE);
    AddChoiceRow(root, WID_PROC_VALUE, PARAM_O2_CHOICE_CAL_MODE);
    FinishDialog(dialog);
    return dialog;
}
