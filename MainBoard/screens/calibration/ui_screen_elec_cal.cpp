/*
 * Builds the full-screen electronics calibration screen for conductivity and TOC channels: a
 * channel field, a kind field (resistance, or also temperature), and Verify and Cal keys. Init
 * gathers the eligible channels into ElecCalContextRecord and choice list 0. The fields' refresh,
 * open and choice callbacks keep the context's channelIndex and kind in step with the shown texts.
 * Verify and Calibrate read that context: Verify opens the live-value page and switches the sensor
 * into measuring, while Calibrate writes the calibration context, queues calibration commands and
 * opens the next screen. Every calibration-context item is read and written on channel 0.
 */
#include "ui_screen_elec_cal.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_topology.h"
#include "cal_choice_screen.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_elec_cal_step.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

namespace {

// Index into ElecCalKindTexts and the value written as the electronic method.
constexpr std::uint8_t kKindResistance = 0;
constexpr std::uint8_t kKindTemperature = 1;
// Unit code written to the calibration context for both kinds.
constexpr std::uint8_t kUnitOhm = 32;

using screen_parts::ByteVar;
constexpr ByteVar kInitVariables[] = {{459, 80}, {23, 1}, {808, 37}, {460, 17}};

constexpr DataItemId CtxB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId SensorB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n);
}
constexpr DataItemId kCtxMethod = CtxB(0x03);
constexpr DataItemId kCtxElecMethod = CtxB(0x05);
constexpr DataItemId kCtxUnit = CtxB(0x06);
constexpr DataItemId kCtxRange = CtxB(0x0A);
constexpr DataItemId kSensorOffers = SensorB(0x2E);  // bit 0: temperature calibration offered
constexpr DataItemId kSensorSwitch47 = SensorB(0x2F);
constexpr DataItemId kSensorSwitch48 = SensorB(0x30);

// The value starts at zero, so a get that writes nothing yields 0.
template <typename T>
T Get(DataItemId id, std::uint8_t channel) {
    T value{};
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}
void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

// Resistance calibration and eligibility accept both types; the temperature calibration needs
// command conductivity.
bool IsElectrical(std::uint8_t type) {
    return type == SENSOR_TYPE_TOC || IsCommandConductivity(type);
}
// A conductivity sensor that reports the temperature calibration in bit 0 of item 0x101002E.
bool OffersTemperature(std::uint8_t channel) {
    return IsCommandConductivity(APP_CHANNEL_GetConfiguredType(channel)) &&
           (Get<std::uint8_t>(kSensorOffers, channel) & 0x01) != 0;
}

void ShowTypeName(WidgetHeader* from, std::uint8_t channel) {
    cal_choice::ShowTypeName(from, WID_ELEC_CAL_TYPE_NAME, channel);
}

using screen_parts::Post;

}  // namespace

// Entry 1 is rewritten by each kind-field refresh; it only counts when list 1 has two choices.
std::uint16_t ElecCalKindTexts[2] = {TEXT_ID_ELEC_CAL_KIND_RESISTANCE,
                                     TEXT_ID_CAL_TITLE_TEMPERATURE};
// List 0's count is set by Init; list 1's count is set to 1 or 2 by each refresh of the kind
// field.
ChoiceListRecord ElecCalChoiceLists[2] = {
    {0, 0, 0, ElecCalContextRecord.channelTexts},
    {0, 1, 0, ElecCalKindTexts},
};

// Init and Verify use this full test; Calibrate checks only that the channel is digital.
bool UI_ScreenElecCal_Eligible(std::uint8_t channel) {
    if (!CAL_IsDigitalChannel(channel)) {
        return false;
    }
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr && runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED &&
           IsElectrical(APP_CHANNEL_GetConfiguredType(channel));
}

// ---- Build ------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenElecCal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_ELEC_CAL, PAGE_ELEC_CAL, nullptr, opener, 0, nullptr, nullptr);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    const auto item = cal_choice::AddItem;
    item(screen, 0, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    setup_rows::ShowLabel(
        UI_Widget_AddElement(screen, 0, WID_ELEC_CAL_LABEL_CHAN, nullptr, nullptr),
        TEXT_ID_CAL_LABEL_CHAN);
    MenuItemWidget* channel =
        item(screen, 0, WID_ELEC_CAL_CHANNEL_FIELD, UI_ScreenElecCal_OpenChoice,
             UI_ScreenElecCal_OnChoice, UI_ScreenElecCal_RefreshChoice);
    // The type name and the kind field are children of the channel field, so a refresh broadcast
    // from the channel field also reaches the kind field.
    UI_Widget_AddElement(&channel->header, 0, WID_ELEC_CAL_TYPE_NAME, nullptr, nullptr);
    item(&channel->header, 1, WID_ELEC_CAL_KIND_FIELD, UI_ScreenElecCal_OpenChoice,
         UI_ScreenElecCal_OnChoice, UI_ScreenElecCal_RefreshChoice);
    item(screen, ELEC_CAL_BUTTON_VERIFY, WID_ELEC_CAL_VERIFY_KEY, UI_ScreenElecCal_OnButton,
         nullptr, nullptr);
    item(screen, ELEC_CAL_BUTTON_CALIBRATE, WID_ELEC_CAL_CAL_KEY, UI_ScreenElecCal_OnButton,
         nullptr, nullptr);
    item(screen, 0, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);

    // GUI_CreateScreen was given no init, so Init runs here, before the refresh that fills the
    // fields from the channel list.
    UI_ScreenElecCal_Init(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenElecCal_Init(ScreenWidget* screen) {
    screen->value = 0;
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    for (const auto& [id, text] : {std::pair{WID_ELEC_CAL_CAL_KEY, TEXT_ID_CAL_KEY_CAL},
                                   std::pair{WID_ELEC_CAL_VERIFY_KEY, TEXT_ID_CAL_KEY_VERIFY}}) {
        setup_rows::ShowText(setup_rows::Row(&screen->header, id), text, 0);
    }

    ElecCalContext& context = ElecCalContextRecord;
    context = ElecCalContext{};
    // "None" stays only when no channel is eligible; the first eligible channel overwrites entry
    // 0.
    context.channelTexts[0] = TEXT_ID_CHOICE_NONE;
    context.choiceScreen = screen;
    const std::uint8_t count =
        std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
    // Example: with four channels where 1 and 3 are eligible, channels = {1, 3}, channelTexts =
    // {label 1, label 3} and channelCount = 2. The loop stops early once the channels array is
    // full.
    for (std::uint8_t channel = 0;
         channel < count && context.channelCount < std::size(context.channels); ++channel) {
        if (UI_ScreenElecCal_Eligible(channel)) {
            context.channels[context.channelCount] = channel;
            context.channelTexts[context.channelCount] =
                UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
            ++context.channelCount;
        }
    }
    // With no eligible channel the list has count 0.
    ElecCalChoiceLists[0] = {0, context.channelCount, 0, context.channelTexts};
    return 1;
}

// ---- Fields -----------------------------------------------------------------------------------

std::uint32_t UI_ScreenElecCal_RefreshChoice(MenuItemWidget* field) {
    const ElecCalContext& context = ElecCalContextRecord;
    const std::uint8_t channel = ElecCal_ContextChannel(context);
    // The field's value tells the fields apart: 0 is the channel field, 1 the kind field.
    if (field->value == 0) {
        UI_Item_SetChoices(field, ElecCalChoiceLists[0].count);
        ShowTypeName(&field->header, channel);
        setup_rows::ShowText(field, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel),
                             1);
        return 1;
    }
    // The kind list is rebuilt for the current channel on each refresh: one choice, plus
    // temperature only when the sensor offers it.
    ElecCalKindTexts[0] = TEXT_ID_ELEC_CAL_KIND_RESISTANCE;
    ElecCalChoiceLists[1].count = 1;
    if (OffersTemperature(channel)) {
        ElecCalKindTexts[1] = TEXT_ID_CAL_TITLE_TEMPERATURE;
        ElecCalChoiceLists[1].count = 2;
    }
    // The kinds the channel now offers: counted after the list is made for it.
    UI_Item_SetChoices(field, ElecCalChoiceLists[1].count);
    // Example: kind 1 on a channel without the offer gives count 1, so resistance is shown.
    // context.kind itself stays 1.
    const std::uint8_t kind = context.kind < ElecCalChoiceLists[1].count ? context.kind : 0;
    setup_rows::ShowText(field, ElecCalKindTexts[kind], 1);
    return 1;
}

std::uint32_t UI_ScreenElecCal_OpenChoice(MenuItemWidget* field) {
    const ElecCalContext& context = ElecCalContextRecord;
    // The list opens with the context's current index marked as the selection.
    return cal_choice::OpenChoice(field, ElecCalChoiceLists[field->value == 0 ? 0 : 1],
                                  field->value == 0 ? context.channelIndex : context.kind);
}

std::uint32_t UI_ScreenElecCal_OnChoice(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* field = reinterpret_cast<MenuItemWidget*>(widget);
    ElecCalContext& context = ElecCalContextRecord;
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const auto index = static_cast<std::uint8_t>(event->argument3);
    // Picking the text already shown changes nothing, but the choice still ends.
    if (text != setup_rows::ShownText(field)) {
        setup_rows::ShowText(field, text, 1);
        if (field->value == 0) {
            // A new channel clamps its index, resets the kind to resistance and broadcasts a
            // refresh, so the kind field recounts its choices for that channel.
            context.channelIndex = index < context.channelCount ? index : 0;
            ShowTypeName(widget, ElecCal_ContextChannel(context));
            context.kind = kKindResistance;
            const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
            GUI_Broadcast(widget, &refresh);
        } else {
            context.kind = index < ElecCalChoiceLists[1].count ? index : kKindResistance;
        }
    }
    cal_choice::EndChoice(context.choiceScreen, widget);
    return 1;
}

// ---- Keys -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenElecCal_Verify(ElecCalContext& context) {
    const std::uint8_t channel = ElecCal_ContextChannel(context);
    // Without a channel or an eligible one, the key does nothing and still reports 1.
    if (context.channelCount == 0 || !UI_ScreenElecCal_Eligible(channel)) {
        return 1;
    }
    SetByte(kCtxElecMethod, 0, context.kind);
    // Tells the verify page it was opened from here, so its conductivity page shows resistance and
    // its back key restores the switches.
    CalVerifyFromElecCal = 1;
    const std::uint8_t put =
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_CAL_VERIFY, 0, channel});
    // Without the page no back key would ever take the sensor out of verification mode.
    if (put == 1 && OffersTemperature(channel)) {
        SetByte(kSensorSwitch47, channel, 1);
        SetByte(kSensorSwitch48, channel, 1);
        APP_CHANNEL_RequestUpdateJob(channel);
    }
    // The put's result is returned, so a full queue reports 0 and leaves the sensor untouched.
    return put;
}

std::uint32_t UI_ScreenElecCal_Calibrate(ElecCalContext& context) {
    const std::uint8_t channel = ElecCal_ContextChannel(context);
    // Only the digital interface is checked here; each kind then checks the channel's type.
    if (context.channelCount == 0 || !CAL_IsDigitalChannel(channel)) {
        return 1;
    }
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    // Both kinds queue the same prepare command.
    const AppEvent prepare{CAL_CMD_PREPARECAL, channel, 0, CAL_CLASS_COND_ELECTRICAL};
    if (context.kind == kKindResistance && IsElectrical(type)) {
        CalChannel = channel;
        ElecCalRunning[channel] = 1;
        SetByte(kCtxRange, 0, 0);
        SetByte(kCtxUnit, 0, kUnitOhm);
        SetByte(kCtxElecMethod, 0, kKindResistance);
        APP_QUEUE_Put(&CalCommandQueue, prepare);
        Post({EVT_OPEN_SCREEN, SCREEN_ELEC_CAL_STEP, 0, 0});
    } else if (context.kind == kKindTemperature && IsCommandConductivity(type)) {
        CalChannel = channel;
        ElecCalRunning[channel] = 1;
        SetByte(kCtxRange, 0, 1);
        SetByte(kSensorSwitch47, channel, 0);
        APP_CHANNEL_RequestUpdateJob(channel);
        SetByte(kCtxUnit, 0, kUnitOhm);
        SetByte(kCtxElecMethod, 0, kKindTemperature);
        SetByte(kCtxMethod, 0, 1);
        APP_QUEUE_Put(&CalCommandQueue, prepare);
        APP_QUEUE_Put(&CalCommandQueue, {CAL_CMD_START, channel, 0, CAL_CLASS_COND_ELECTRICAL});
        // Any other pairing, such as temperature on a TOC channel, writes and queues nothing and
        // still returns 1.
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_RESULT, 0, channel});
    }
    return 1;
}
