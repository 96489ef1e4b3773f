/*
 * Runs the digital-input set-up: four chained rows edit one channel's input-to-action assignment
 * in UiEditCopies, while UiDigitalInputs holds the current channel and action and the rows' lists.
 * Each Store callback updates that state or an edit copy, then broadcasts EVT_REFRESH to the rows
 * below it, whose Refresh callbacks read the edit copies again. Choosing an input that another
 * action holds fills UiDigitalInputs.conflict and opens the conflict popup, whose Yes and No
 * callbacks consume and reset it. On leaving, a Yes to the save question writes the copies to the
 * live settings and parameters; a No reloads the copies from the settings.
 */
#include "ui_screen_digital_inputs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app_confdata.h"
#include "app_queue.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

constexpr std::uint8_t kListChannels = 13;
constexpr std::uint8_t kListLevels = 30;  // 0 "Low", 1 "High"
constexpr std::uint8_t kListInputs = 31;
constexpr std::uint8_t kListActions = 32;
constexpr std::uint8_t kIconQuestion = 9;
constexpr std::uint8_t kInputs = 3;  // "None", "#1", "#2"
constexpr std::uint8_t kLevelHigh = 1;
constexpr std::uint8_t kLevelLow = 0;
constexpr std::uint8_t kSensorOpticalO2 = 12;
constexpr std::uint8_t kSensorCalSets = 18;
constexpr std::uint32_t kParamLevel = 344;
constexpr std::uint32_t kParamHold = 345;
constexpr std::uint32_t kParamReset = 346;
constexpr std::uint32_t kParamLed = 347;
constexpr std::uint32_t kParamDisplay = 348;

using screen_parts::ByteVar;
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 20}};
constexpr ByteVar kFieldBox[] = {{169, 80}, {170, 15}};

// The mode list of a sensor type: the first row whose type matches, else the last row.
struct ModeRow {
    std::uint8_t sensor_type;  // 0xFF: every other type
    std::uint8_t count;
    std::uint8_t codes[UI_DIGIN_MODES_MAX];
};
// The last row is the fallback; RefreshMode searches only the rows before it.
constexpr ModeRow kModeRows[] = {
    {kSensorOpticalO2, 2, {DIGIN_CODE_HOLD, DIGIN_CODE_LED}},
    {kSensorCalSets, 4, {DIGIN_CODE_HOLD, DIGIN_CODE_CAL_SET_A, 5, 6}},
    {0xFF, 1, {DIGIN_CODE_HOLD}},
};

// Fields in the order the conflict search takes them, with their parameters.
struct FieldRow {
    std::uint8_t action;
    std::uint32_t param;
};
// This order also fixes which parameter each field is written to in ApplyChanges, and which action
// FindConflicts reports first.
constexpr FieldRow kFieldRows[] = {{DIGIN_CODE_HOLD, kParamHold},
                                   {DIGIN_CODE_RESET, kParamReset},
                                   {DIGIN_CODE_LED, kParamLed},
                                   {DIGIN_CODE_DISPLAY, kParamDisplay}};

DigitalInputsScreenState& S() {
    return UiDigitalInputs;
}

DigitalInputAssignment* Assignment(std::uint8_t channel) {
    // An out-of-range channel gives nullptr, and UI_DigitalInputs_Field then returns nullptr too.
    return channel < APP_DIGIN_CHANNEL_MAX ? &UiEditCopies.digin_actions[channel] : nullptr;
}

// Null for action codes 4-6, which have no stored field; the input and state rows test for this.
std::uint8_t* CurrentField() {
    DigitalInputAssignment* assignment = Assignment(S().channel);
    return assignment != nullptr ? UI_DigitalInputs_Field(assignment, S().action) : nullptr;
}

std::uint8_t ChannelCount() {
    // The topology's channel count is capped at APP_DIGIN_CHANNEL_MAX, so indexes into channels[]
    // and digin_actions stay in range.
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, APP_DIGIN_CHANNEL_MAX);
}

void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// A broadcast on a row reaches the rows chained below it; for example, a new channel refreshes the
// mode, input and state rows.
void RefreshBelow(WidgetHeader* row) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(row, &refresh);
}

void ClearConflict() {
    S().conflict = DigInConflict{};
}

// Each of the template's pointers is optional. A literal text marks the text id unset, so the
// copied text is what shows.
void SetTemplate(std::uint32_t id, std::uint16_t text_id, const char16_t* text) {
    const ElementTemplate* element = UI_Element_FindTemplate(id);
    if (element == nullptr) {
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = text != nullptr ? ITEM_TEXT_ID_UNSET : text_id;
    }
    if (element->text != nullptr) {
        if (text != nullptr) {
            GUI_CopyText16(element->text, ITEM_TEXT_UNITS, text);
        } else {
            GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
        }
    }
    if (element->state != nullptr) {
        *element->state = ITEM_STATE_SHOWN;
    }
}

MenuItemWidget* AddButton(ScreenWidget* screen, std::uint32_t id, ItemFn activate,
                          std::uint16_t text_id) {
    MenuItemWidget* item = AddRow(&screen->header, id, activate, nullptr, nullptr);
    ShowText(item, text_id);
    return item;
}

// The message: "Stop Digital Inputs #n <action> On <channel labels>?".
void BuildConflictMessage(char16_t* text, std::size_t capacity) {
    const DigInConflict& c = S().conflict;
    GUI_BuildTextPath(
        text, capacity,
        {TEXT_ID_KEY_STOP, TEXT_ID_SEPARATOR, TEXT_ID_MENU_DIGITAL_INPUTS, TEXT_ID_SEPARATOR,
         UI_OptionList_TextOf(kListInputs, c.input), TEXT_ID_SEPARATOR,
         UI_OptionList_TextOf(kListActions, c.action), TEXT_ID_SEPARATOR, TEXT_ID_HOLD_MODE_ON});
    // Both count and APP_DIGIN_CHANNEL_MAX bound the channel list.
    for (std::uint8_t k = 0; k < c.count && k < APP_DIGIN_CHANNEL_MAX; ++k) {
        GUI_AppendTextPath(text, capacity,
                           {TEXT_ID_SEPARATOR, UI_OptionList_TextOf(kListChannels, c.channels[k])});
    }
    GUI_AppendTextPath(text, capacity, {TEXT_ID_PROMPT_QUESTION_MARK});
}

}  // namespace

DigitalInputsScreenState UiDigitalInputs{};

std::uint8_t* UI_DigitalInputs_Field(DigitalInputAssignment* assignment, std::uint8_t action) {
    if (assignment == nullptr) {
        return nullptr;
    }
    switch (action) {
        case DIGIN_CODE_HOLD:
            return &assignment->hold_input;
        case DIGIN_CODE_RESET:
            return &assignment->p346;
        case DIGIN_CODE_LED:
            return &assignment->mode_switch_input;
        case DIGIN_CODE_DISPLAY:
            return &assignment->p348;
        default:
            return nullptr;
    }
}

std::uint8_t UI_DigitalInputs_FindConflicts(std::uint8_t input, std::uint8_t action,
                                            std::uint32_t item, DigInConflict* conflict) {
    *conflict = DigInConflict{};
    if (input == 0) {
        return 0;
    }
    // The first match (channels in order, per channel hold, reset, LED, display) names the
    // action; every channel whose field of that action holds the input is listed.
    for (std::uint8_t channel = 0; channel < ChannelCount() && conflict->count == 0; ++channel) {
        for (const FieldRow& row : kFieldRows) {
            // The requested action's own field is skipped, so giving an input to the same action
            // on another channel is no conflict.
            if (row.action != action &&
                *UI_DigitalInputs_Field(Assignment(channel), row.action) == input) {
                conflict->action = row.action;
                conflict->count = 1;
                break;
            }
        }
    }
    if (conflict->count == 0) {
        return 0;
    }
    // Up to here count only flagged a match; it is reset before the channels are listed. Example:
    // input 2 is asked for LED, and Hold holds 2 on channels 0 and 1: the action is Hold, the
    // channels are {0, 1}, and the result is 2.
    conflict->count = 0;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (*UI_DigitalInputs_Field(Assignment(channel), conflict->action) == input) {
            conflict->channels[conflict->count++] = channel;
        }
    }
    conflict->input = input;
    conflict->requester = action;
    conflict->item = item;
    return conflict->count;
}

// ---- SCREEN_DIGITAL_INPUTS ----------------------------------------------------------------------

ScreenWidget* UI_ScreenDigitalInputs_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_DIGITAL_INPUTS, PAGE_DIGITAL_INPUTS, nullptr, opener, 0,
                         UI_ScreenDigitalInputs_Init, UI_ScreenDigitalInputs_OnLeave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    WidgetHeader* root = &screen->header;
    ElementWidget* state_label =
        UI_Widget_AddElement(root, 0, WID_DIGIN_STATE_LABEL, nullptr, nullptr);
    // The state label starts hidden; RefreshState shows it only for Hold with an input.
    HideLabel(state_label);
    MenuItemWidget* channel =
        AddRow(root, WID_DIGIN_CHANNEL, UI_ScreenDigitalInputs_OpenChannel,
               UI_ScreenDigitalInputs_StoreChannel, UI_ScreenDigitalInputs_RefreshChannel);
    // Each row is added under the one before it, which is what lets RefreshBelow reach the whole
    // chain.
    MenuItemWidget* mode =
        AddRow(&channel->header, WID_DIGIN_MODE, UI_ScreenDigitalInputs_OpenMode,
               UI_ScreenDigitalInputs_StoreMode, UI_ScreenDigitalInputs_RefreshMode);
    MenuItemWidget* input =
        AddRow(&mode->header, WID_DIGIN_INPUT, UI_ScreenDigitalInputs_OpenInput,
               UI_ScreenDigitalInputs_StoreInput, UI_ScreenDigitalInputs_RefreshInput);
    AddRow(&input->header, WID_DIGIN_STATE, UI_ScreenDigitalInputs_OpenState,
           UI_ScreenDigitalInputs_StoreState, UI_ScreenDigitalInputs_RefreshState);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The refresh fills every row from the edit copies.
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenDigitalInputs_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kVariables);
    DigitalInputsScreenState& s = S();
    // Every entry to the screen starts on channel 0 and Hold.
    s.channel = 0;
    s.action = DIGIN_CODE_HOLD;
    s.channel_count = ChannelCount();
    s.input_count = kInputs;
    for (std::uint8_t c = 0; c < APP_DIGIN_CHANNEL_MAX; ++c) {
        s.channel_texts[c] = UI_OptionList_TextOf(kListChannels, c);
    }
    for (std::uint8_t n = 0; n < kInputs; ++n) {
        s.input_texts[n] = UI_OptionList_TextOf(kListInputs, n);
    }
    // Index 0 is High and index 1 is Low; StoreState maps the index back in the same order.
    s.state_texts[0] = UI_OptionList_TextOf(kListLevels, kLevelHigh);
    s.state_texts[1] = UI_OptionList_TextOf(kListLevels, kLevelLow);
    ClearConflict();
    return 1;
}

std::uint32_t UI_ScreenDigitalInputs_OnLeave(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenDigitalInputs_ApplyChanges,
                   UI_ScreenDigitalInputs_DiscardChanges);
}

std::uint32_t UI_ScreenDigitalInputs_ApplyChanges(MenuItemWidget* /*item*/) {
    DigitalInputSettings* live = APP_DIGIN_GetSettings();
    // Levels come first: one parameter 344 write per input, then an event into the queue.
    std::memcpy(live->polarity, UiEditCopies.digin_levels, sizeof live->polarity);
    for (std::uint32_t input = 0; input < APP_DIGIN_INPUTS; ++input) {
        std::uint8_t level = live->polarity[input];
        APP_CONFDATA_SetParam(kParamLevel, input, &level, sizeof level);
    }
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    // Each channel's four fields are written to parameters 345-348 in kFieldRows order, indexed by
    // channel.
    std::memcpy(live->channels, UiEditCopies.digin_actions, sizeof live->channels);
    for (std::uint8_t channel = 0; channel < APP_DIGIN_CHANNEL_MAX; ++channel) {
        for (const FieldRow& row : kFieldRows) {
            std::uint8_t input = *UI_DigitalInputs_Field(&live->channels[channel], row.action);
            APP_CONFDATA_SetParam(row.param, channel, &input, sizeof input);
        }
    }
    APP_CONFDATA_SetSettingsDirty(1);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    APP_DIGIN_Reconfigure();
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenDigitalInputs_DiscardChanges(MenuItemWidget* item) {
    const DigitalInputSettings& stored = *APP_DIGIN_GetSettings();
    std::memcpy(UiEditCopies.digin_levels, stored.polarity, sizeof UiEditCopies.digin_levels);
    std::memcpy(UiEditCopies.digin_actions, stored.channels, sizeof UiEditCopies.digin_actions);
    // A pending conflict is dropped together with the edits.
    ClearConflict();
    return UI_Item_PostValueEvent(item);
}

// ---- Opening the rows ---------------------------------------------------------------------------

std::uint32_t UI_ScreenDigitalInputs_OpenChoice(MenuItemWidget* item) {
    DigitalInputsScreenState& s = S();
    switch (item->header.id) {
        case WID_DIGIN_CHANNEL:
            // With only one channel, no list opens.
            return s.channel_count < 2 ? 0 : OpenChoices(item, s.channel_texts, s.channel_count);
        case WID_DIGIN_MODE:
            return s.mode_count < 2 ? 0 : OpenChoices(item, s.mode_texts, s.mode_count);
        case WID_DIGIN_INPUT:
            // Recomputed here because the action may have changed since the last refresh; with no
            // field the list has one entry, so nothing opens.
            s.input_count = CurrentField() != nullptr ? kInputs : 1;
            return s.input_count < 2 ? 0 : OpenChoices(item, s.input_texts, s.input_count);
        case WID_DIGIN_STATE:
            // A hidden state row (no Hold input) does not open.
            if (item->state != nullptr && *item->state == ITEM_STATE_HIDDEN) {
                return 0;
            }
            return OpenChoices(item, s.state_texts, std::size(s.state_texts));
        default:
            return 0;
    }
}

std::uint32_t UI_ScreenDigitalInputs_OpenChannel(MenuItemWidget* item) {
    return UI_ScreenDigitalInputs_OpenChoice(item);
}
std::uint32_t UI_ScreenDigitalInputs_OpenMode(MenuItemWidget* item) {
    return UI_ScreenDigitalInputs_OpenChoice(item);
}
std::uint32_t UI_ScreenDigitalInputs_OpenInput(MenuItemWidget* item) {
    return UI_ScreenDigitalInputs_OpenChoice(item);
}
std::uint32_t UI_ScreenDigitalInputs_OpenState(MenuItemWidget* item) {
    return UI_ScreenDigitalInputs_OpenChoice(item);
}

// ---- Storing the choices ------------------------------------------------------------------------

namespace {

// The drop-down's answer when it is new: its index, else none (the default handler only).
bool NewChoice(WidgetHeader* widget, const AppEvent* event, std::uint32_t count,
               std::uint8_t* index) {
    // argument3 is the index, checked against the row's current count; argument2 is the chosen
    // text id.
    if (event->code != EVT_SET_VALUE || event->argument3 >= count) {
        return false;
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // If the chosen text is the one already shown, nothing is stored or refreshed; only
    // GUI_ItemHandler runs.
    if (text == ShownText(reinterpret_cast<MenuItemWidget*>(widget))) {
        return false;
    }
    *index = static_cast<std::uint8_t>(event->argument3);
    return true;
}

}  // namespace

std::uint32_t UI_ScreenDigitalInputs_StoreChannel(WidgetHeader* widget, const AppEvent* event) {
    std::uint8_t index = 0;
    if (NewChoice(widget, event, S().channel_count, &index)) {
        S().channel = index;
        RefreshBelow(widget);
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenDigitalInputs_StoreMode(WidgetHeader* widget, const AppEvent* event) {
    std::uint8_t index = 0;
    if (NewChoice(widget, event, S().mode_count, &index)) {
        // The index maps through mode_codes, which RefreshMode filled for the channel's sensor
        // type.
        S().action = S().mode_codes[index];
        RefreshBelow(widget);
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenDigitalInputs_StoreInput(WidgetHeader* widget, const AppEvent* event) {
    std::uint8_t input = 0;
    // The list index equals the stored value: 0 is None, 1 and 2 are the inputs.
    if (!NewChoice(widget, event, kInputs, &input)) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    std::uint8_t* field = CurrentField();
    if (field == nullptr) {
        // An action without storage keeps "None".
        UI_ScreenDigitalInputs_RefreshInput(item);
        Redraw(widget);
        return 1;
    }
    // On a conflict the event does not reach GUI_ItemHandler, so the row keeps showing its old
    // input while the question is open.
    if (UI_DigitalInputs_FindConflicts(input, S().action, widget->id, &S().conflict) != 0) {
        Post({EVT_OPEN_SCREEN, SCREEN_DIG_IN_CONFLICT, 0, 0});
        return 1;
    }
    *field = input;
    RefreshBelow(widget);
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenDigitalInputs_StoreState(WidgetHeader* widget, const AppEvent* event) {
    std::uint8_t index = 0;
    const std::uint8_t* field = CurrentField();
    // The level is editable only for Hold with an input from 1 to APP_DIGIN_INPUTS; the input
    // number indexes digin_levels from 0.
    if (S().action == DIGIN_CODE_HOLD && field != nullptr && *field >= 1 &&
        *field <= APP_DIGIN_INPUTS && NewChoice(widget, event, 2, &index)) {
        // Index 0 is High, in state_texts order. For example, input 2 with Low chosen (index 1)
        // sets digin_levels[1] to kLevelLow.
        UiEditCopies.digin_levels[*field - 1] = index == 0 ? kLevelHigh : kLevelLow;
    }
    return GUI_ItemHandler(widget, event);
}

// ---- Refresh ------------------------------------------------------------------------------------

std::uint32_t UI_ScreenDigitalInputs_RefreshChannel(MenuItemWidget* item) {
    UI_Item_SetChoices(item, S().channel_count);
    ShowText(item, UI_OptionList_TextOf(kListChannels, S().channel), 1);
    return 1;
}

std::uint32_t UI_ScreenDigitalInputs_RefreshMode(MenuItemWidget* item) {
    DigitalInputsScreenState& s = S();
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(s.channel);
    // The search covers all rows but the last, so end()-1 (the fallback) is the result when no
    // type matches; type 18 gives Hold plus codes 4-6.
    const ModeRow* row = std::find_if(std::begin(kModeRows), std::end(kModeRows) - 1,
                                      [type](const ModeRow& r) { return r.sensor_type == type; });
    s.mode_count = row->count;
    for (std::uint8_t k = 0; k < row->count; ++k) {
        s.mode_codes[k] = row->codes[k];
        s.mode_texts[k] = UI_OptionList_TextOf(kListActions, row->codes[k]);
    }
    // Every refresh of the mode row puts the action back to Hold, so a channel change always shows
    // Hold.
    s.action = DIGIN_CODE_HOLD;
    UI_Item_SetChoices(item, s.mode_count);
    ShowText(item, UI_OptionList_TextOf(kListActions, DIGIN_CODE_HOLD), 1);
    return 1;
}

std::uint32_t UI_ScreenDigitalInputs_RefreshInput(MenuItemWidget* item) {
    const std::uint8_t* field = CurrentField();
    // A stored value outside the list shows None.
    const std::uint8_t input = field != nullptr && *field < kInputs ? *field : 0;
    S().input_count = field != nullptr ? kInputs : 1;
    UI_Item_SetChoices(item, S().input_count);
    ShowText(item, UI_OptionList_TextOf(kListInputs, input), 1);
    return 1;
}

std::uint32_t UI_ScreenDigitalInputs_RefreshState(MenuItemWidget* item) {
    const std::uint8_t* field = CurrentField();
    ElementWidget* label = Label(&item->header, WID_DIGIN_STATE_LABEL);
    if (S().action == DIGIN_CODE_HOLD && field != nullptr && *field >= 1 &&
        *field <= APP_DIGIN_INPUTS) {
        ShowLabel(label, TEXT_ID_LABEL_STATE);
        // Any value other than kLevelLow shows as High.
        const bool high = UiEditCopies.digin_levels[*field - 1] != kLevelLow;
        ShowText(item, UI_OptionList_TextOf(kListLevels, high ? kLevelHigh : kLevelLow), 1);
        return 1;
    }
    // Otherwise the label and the row are emptied and hidden, which also keeps OpenChoice from
    // opening the row.
    ShowLabel(label, TEXT_ID_EMPTY);
    HideLabel(label);
    ShowText(item, TEXT_ID_EMPTY, 1);
    Hide(item);
    return 1;
}

// ---- SCREEN_DIG_IN_CONFLICT ---------------------------------------------------------------------

ScreenWidget* UI_ScreenDigInConflict_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // With no pending input, no popup is built.
    if (S().conflict.input == 0) {
        return nullptr;
    }
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_DIG_IN_CONFLICT, PAGE_DIG_IN_CONFLICT, nullptr,
                                            opener, 0, UI_ScreenDigInConflict_Init, nullptr);
    UI_MessageBox_SetIcon(kIconQuestion);
    AddButton(screen, ITEM_DIG_IN_CONFLICT_YES, UI_ScreenDigInConflict_OnYes, TEXT_ID_WIZARD_YES);
    AddButton(screen, ITEM_DIG_IN_CONFLICT_NO, UI_ScreenDigInConflict_OnNo, TEXT_ID_WIZARD_NO);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenDigInConflict_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    SetTemplate(WID_MSG_TITLE, TEXT_ID_TITLE_DIN_CONFLICT, nullptr);
    // The message is built on the stack; SetTemplate copies it into the template's text.
    char16_t message[ITEM_TEXT_UNITS];
    BuildConflictMessage(message, std::size(message));
    SetTemplate(WID_MSG_TEXT, TEXT_ID_EMPTY, message);
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_ScreenDigInConflict_OnYes(MenuItemWidget* /*item*/) {
    // A copy is taken before the fields change and the conflict is cleared.
    const DigInConflict c = S().conflict;
    // The full-queue check keeps the fields from being cleared when the result event cannot be
    // queued.
    if (c.input == 0 || APP_QUEUE_IsFull(&GuiEventQueue)) {
        return 1;  // the input row would never hear of it: keep the assignments
    }
    // The result is only queued here. The conflicting action's fields are zeroed in each listed
    // channel before it is handled, so the input row's later store finds no conflict for them.
    Post({EVT_RETURN_RESULT, c.item, UI_OptionList_TextOf(kListInputs, c.input), c.input});
    for (std::uint8_t k = 0; k < c.count && k < APP_DIGIN_CHANNEL_MAX; ++k) {
        if (std::uint8_t* field = UI_DigitalInputs_Field(Assignment(c.channels[k]), c.action);
            field != nullptr) {
            *field = 0;
        }
    }
    ClearConflict();
    return 1;
}

std::uint32_t UI_ScreenDigInConflict_OnNo(MenuItemWidget* /*item*/) {
    ClearConflict();
    screen_parts::SetByteVariables(kFieldBox);
    Post({EVT_BACK, 1, 3, 0});
    return 1;
}
