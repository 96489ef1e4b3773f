/*
 * Runs the two-page analog output set-up screen. Page 1 picks the output, its channel and
 * measurement, range, alarm current and hold mode; page 2 picks the curve type and the value rows
 * that the type table lays out. Every edit goes through Current() into UiEditCopies.aout[output],
 * and nothing reaches the live settings until the close question's Save applies the edit copies,
 * the pending conflict releases and the relays; Discard reloads them instead. Items hang under one
 * another, so a refresh broadcast from a changed item reaches the fields that depend on it. Option
 * lists and keyboards answer with EVT_SET_VALUE, and each handler rebuilds its offer and checks
 * the answer against it before storing; the page keys rebuild this same screen widget through a
 * posted open event.
 */
#include "ui_screen_aout_setup.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app_aout.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_settings_output.h"
#include "app_timer.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_relay_users.h"
#include "ui_screen_aout_conflict.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"

namespace {

// ---- Texts and option lists -------------------------------------------------------------------

constexpr std::uint16_t kTextNone = screens::RELAY_TEXT_NONE;
// The position in this array is the stored hold_mode value: OnHoldModeChosen stores the found
// position and RefreshHoldMode reads it back.
constexpr std::uint16_t kHoldModeTexts[] = {TEXT_ID_HOLD_MODE_OFF, TEXT_ID_HOLD_MODE_LAST_VALUE,
                                            TEXT_ID_HOLD_MODE_FIXED_VALUE};  // Off, Last, Fixed

// Option list ids for UI_OptionList_TextOf and UI_OptionList_ValueOf. A text's position in its
// list is the value the record stores, except in the decades list, whose codes start at 1.
constexpr std::uint8_t kListOutputs = 12;  // "#1" .. "#4"
constexpr std::uint8_t kListDecades = 26;  // "1" .. "4" by decades
constexpr std::uint8_t kListTypes = 27;    // "Normal" .. "Logarithmic"
constexpr std::uint8_t kListAlarms = 34;   // "Off", "3.6mA", "22.0mA"
// Alarm modes as stored in alarm_mode, which are also their positions in list kListAlarms.
constexpr std::uint8_t kAlarmOff = 0;
constexpr std::uint8_t kAlarmLow = 1;
constexpr std::uint8_t kAlarmHigh = 2;
// Position of "Fixed" in kHoldModeTexts; the fixed-current field and its mA label show only in
// this hold mode.
constexpr std::uint8_t kHoldFixed = 2;
// Stored decades run from 0 to 3 and stand for list codes 1 to 4, so a stored 0 means one decade.
constexpr std::uint8_t kDecadeChoices = 4;
// Also the row count of kTypePages; a type code at or above it is shown as the first type.
constexpr std::uint8_t kTypeChoices = 4;

// ---- Numbers ----------------------------------------------------------------------------------

constexpr std::uint8_t kSlots = 4;  // measurements per channel
// Value of UiAoutSetupScreen.channel when the output has no source or when its source's channel
// lies beyond the counted channels; ChannelText shows it as "None".
constexpr std::uint8_t kNoChannel = 0xFF;
constexpr std::uint8_t kUnitMa = 133;
// Character count allowed by every keyboard request on this screen.
constexpr std::uint8_t kValueChars = 8;
constexpr std::uint8_t kValueDecimals = 3;
// Display clamps passed to FMT_ValueText for every shown value.
constexpr float kShownMax = 9999999.0f;
constexpr float kShownMin = -999999.0f;
// Fixed hold current limits in mA; a HART output's entry uses kFixedMinHart as its lower bound
// instead of kFixedMin.
constexpr float kFixedMax = 22.0f;
constexpr float kFixedMin = 0.0f;
constexpr float kFixedMinHart = 3.6f;
// Starting text for a HART fixed-current entry whose stored value lies outside 3.6 to 22 mA.
constexpr float kFixedHartDefault = 4.0f;
// Upper end of the span given to an output whose source is "None", so its span is 0 to 1.
constexpr float kNoneUpper = 1.0f;

// ---- Page variables ---------------------------------------------------------------------------

constexpr std::uint8_t kShown = 0;
// States written to the page key variables and to element states; kGreyed marks the key of the
// page already shown.
constexpr std::uint8_t kGreyed = 1;
constexpr std::uint8_t kHidden = 255;
using screen_parts::ByteVar;
// Title in path form with the "Analog Outputs" word, field box size, page count 2.
constexpr ByteVar kInitVariables[] = {{23, 1}, {808, 2}, {459, 80}, {460, 17}, {406, 2}};
// Byte variables the layout reads: the page number 1 or 2, the two page key states, the page
// indicator, and the field box size that RestoreFieldBox sets.
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageUpState = 180;
constexpr std::uint16_t kVarPageIndicator = 108;
constexpr std::uint16_t kVarPageDownState = 182;
constexpr std::uint16_t kVarFieldBoxWidth = 169;
constexpr std::uint16_t kVarFieldBoxHeight = 170;

// The elements the layout draws; each screen build hides them all and shows the ones it adds.
constexpr std::uint32_t kElements[] = {12436, 12437, 12438, 12439, 12440, 12443,
                                       12444, 12445, 12446, 12447, 12448, 12450};
// Row labels of page 1, placed in this order on elements WID_AOUT_LABEL_ROW1 onward.
constexpr std::uint16_t kPage1Labels[] = {TEXT_ID_AOUT_LABEL_OUTPUT, TEXT_ID_CAL_LABEL_CHAN,
                                          TEXT_ID_AOUT_LABEL_RANGE, TEXT_ID_AOUT_LABEL_ALARM,
                                          TEXT_ID_AOUT_LABEL_HOLD_MODE};

// ---- Page 2 rows by type, as data -------------------------------------------------------------

struct TypeRow {
    // RowOf finds the row again by this id, so an id may appear only once on each type page.
    std::uint32_t item;
    std::uint32_t label;       // element
    // The unit symbol element is units + 1; both elements are added only when units is not 0.
    std::uint32_t units;       // prefix element (its unit symbol follows); 0 none
    std::uint16_t label_text;  // also the keyboard title of a value row
    // Chooses the row's kind. Relay and decades rows get option lists; the others get a number
    // keyboard, tied to one AoutConfig value through ValueOf and RequestOf.
    AoutRowCode code;
};
struct TypePage {
    // Number of used entries in row; the entries beyond it stay zero and are never read.
    std::uint8_t rows;
    TypeRow row[4];
};
// Indexed by type code, in the same order as list kListTypes, and row order is display order.
// Logarithmic has no minimum row because LogMinimum derives the minimum from the maximum.
constexpr TypePage kTypePages[] = {
    // Normal
    {2,
     {{ITEM_AOUT_ROW2, 12437, WID_AOUT_UNITS_ROW2, TEXT_ID_AOUT_MIN_VALUE, AOUT_ROW_MIN},
      {ITEM_AOUT_ROW3, 12438, WID_AOUT_UNITS_ROW3, TEXT_ID_AOUT_MAX_VALUE, AOUT_ROW_MAX}}},
    // Bi-Linear
    {3,
     {{ITEM_AOUT_ROW2, 12437, WID_AOUT_UNITS_ROW2, TEXT_ID_AOUT_MIN_VALUE, AOUT_ROW_MIN},
      {ITEM_AOUT_ROW3, 12438, WID_AOUT_UNITS_ROW3, TEXT_ID_AOUT_MID_VALUE, AOUT_ROW_MID},
      {ITEM_AOUT_ROW4, 12439, WID_AOUT_UNITS_ROW4, TEXT_ID_AOUT_MAX_VALUE, AOUT_ROW_MAX}}},
    // Auto Range
    {4,
     {{ITEM_AOUT_ROW2, 12437, WID_AOUT_UNITS_ROW2, TEXT_ID_AOUT_MIN_VALUE, AOUT_ROW_MIN},
      {ITEM_AOUT_ROW3, 12438, WID_AOUT_UNITS_ROW3, TEXT_ID_AOUT_MAX_VALUE, AOUT_ROW_MAX},
      {ITEM_AOUT_ROW4, 12439, WID_AOUT_UNITS_ROW4, TEXT_ID_AOUT_MAX1_VALUE, AOUT_ROW_MAX1},
      {ITEM_AOUT_ROW5, 12440, 0, TEXT_ID_AOUT_LABEL_RELAY, AOUT_ROW_RELAY}}},
    // Logarithmic
    {2,
     {{ITEM_AOUT_ROW2, 12437, WID_AOUT_UNITS_ROW2, TEXT_ID_AOUT_MAX_VALUE, AOUT_ROW_MAX},
      {ITEM_AOUT_ROW3, 12438, 0, TEXT_ID_AOUT_LABEL_DECADES, AOUT_ROW_DECADES}}},
};

// ---- State ------------------------------------------------------------------------------------

std::uint8_t g_requested_page = 0;
// Text id arrays handed to OpenList. They live at file scope because ChoiceList keeps the pointer
// after the opener returns, and the handlers rebuild and search them to check an answer.
std::uint16_t g_output_texts[APP_AOUT_COUNT];
// Entry 0 holds "None", followed by one entry per channel.
std::uint16_t g_channel_texts[APP_CHANNEL_CHANNEL_MAX + 1];
std::uint16_t g_measurement_texts[kSlots];
// Parallel to g_measurement_texts: the measurement slot behind each offered position.
std::uint8_t g_measurement_slots[kSlots];
std::uint16_t g_range_texts[2];
// Up to three texts: Off, then 3.6 mA (offered only for a 4-20 mA or HART output), then 22.0 mA.
std::uint16_t g_alarm_texts[3];
std::uint16_t g_type_texts[kTypeChoices];
std::uint16_t g_decade_texts[kDecadeChoices];
// The keyboard requests travel as handles; one per request, made again only once released.
std::uint32_t g_request_handles[5] = {};

// ---- Helpers ----------------------------------------------------------------------------------

AoutConfig& Current() {
    // Requires UiAoutSetupScreen.output to be below APP_AOUT_COUNT. OnOutputChosen rejects any
    // larger value, and Build starts at 0.
    return UiEditCopies.aout[UiAoutSetupScreen.output];
}
bool Hart() {
    return APP_SETTINGS_GetHartMode() != 0;
}
// Caps the reported channel count so that every channel index fits g_channel_texts.
std::uint8_t ChannelCount() {
    return std::min(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
}
std::uint16_t* RelayUser() {
    // The entry at RELAY_SLOT_AOUT + output is the one handed to RelayField for this output.
    return &RelaySourceTable[RELAY_SLOT_AOUT + UiAoutSetupScreen.output];
}
std::uint32_t UnitOfSource(std::uint8_t source) {
    // A source packs channel * kSlots + slot: source 6 is channel index 1, slot 2. A "None"
    // source, a channel beyond the count, or a missing measurement entry all give UNIT_CODE_NONE.
    if (source == APP_AOUT_SOURCE_NONE || source / kSlots >= ChannelCount()) {
        return UNIT_CODE_NONE;
    }
    const MeasurementEntry* entry = APP_SETTINGS_GetActiveMeasurement(
        static_cast<std::uint8_t>(source / kSlots), source % kSlots);
    return entry != nullptr ? entry->unit_code : UNIT_CODE_NONE;
}
// The unit the values are in: the output's measurement; in HART mode measurement n of channel 1.
std::uint32_t CurrentUnit() {
    // In HART mode output n reads source n, which is channel index 0, slot n: output index 2 uses
    // slot 2 of the first channel.
    return UnitOfSource(Hart() ? UiAoutSetupScreen.output : Current().source);
}
void DeriveChannel() {
    // Sets the shown channel from the stored source; it runs when the screen builds and when the
    // output changes, so the channel field matches the edit copy in use.
    const std::uint8_t source = Current().source;
    UiAoutSetupScreen.channel = source == APP_AOUT_SOURCE_NONE || source / kSlots >= ChannelCount()
                                    ? kNoChannel
                                    : static_cast<std::uint8_t>(source / kSlots);
}
// The type the screen works with: "Normal" in HART mode, whatever the record holds.
std::uint8_t CurrentType() {
    // Only the type the screen works with is forced; range_type in the edit copy keeps its value
    // in HART mode.
    return Hart() ? static_cast<std::uint8_t>(AOUT_RANGE_LINEAR) : Current().range_type;
}
bool InRange(float value, float minimum, float maximum) {
    // Both ends are inclusive, so 3.6 and 22 count as inside.
    return value >= minimum && value <= maximum;
}

MenuItemWidget* Item(WidgetHeader* from, std::uint32_t id) {
    // Searches from the screen root so that items in other branches are found; without a screen it
    // searches below from.
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    return reinterpret_cast<MenuItemWidget*>(
        UI_Widget_FindById(screen != nullptr ? &screen->header : from, id));
}
using screen_parts::SetState;
using screen_parts::SetText;
// An item shown and taking events, or hidden and left out of broadcasts.
void Show(MenuItemWidget* item, bool shown) {
    if (item != nullptr) {
        item->header.enabled = shown ? 1 : 0;
        SetState(item, shown ? kShown : kHidden);
    }
}
std::uint16_t ShownText(const MenuItemWidget* item) {
    return item->text_id != nullptr ? *item->text_id : ITEM_TEXT_ID_UNSET;
}
void ElementState(std::uint32_t id, std::uint8_t state) {
    const ElementTemplate* element = UI_Element_FindTemplate(id);
    // An element without a template or without a state slot is skipped, and no redraw is requested
    // for it.
    if (element != nullptr && element->state != nullptr) {
        *element->state = state;
        UiRedrawRequest = 1;
    }
}
void ElementText(std::uint32_t id, std::uint16_t text_id) {
    const ElementTemplate* element = UI_Element_FindTemplate(id);
    if (element == nullptr) {
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = text_id;
    }
    if (element->text != nullptr) {
        // Text id 0 empties the element's text buffer instead of looking up a text; HideElements
        // and BuildPage use this to blank elements.
        if (text_id == 0) {
            element->text[0] = 0;
        } else {
            GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
        }
    }
    // A redraw is requested for every element found, even one with neither a text id nor a text
    // buffer.
    UiRedrawRequest = 1;
}
void RefreshSubtree(WidgetHeader* widget) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(widget, &refresh);
}
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
}
void RestoreFieldBox() {
    // Sets the field box size again after an output change, since that path does not run Init.
    GUI_SetByteVariable(kVarFieldBoxWidth, 80);
    GUI_SetByteVariable(kVarFieldBoxHeight, 15);
}
std::uint32_t OpenList(MenuItemWidget* item, std::uint8_t count, const std::uint16_t* texts) {
    // The list takes its texts from ChoiceList, and count limits how many entries of texts it
    // offers.
    ChoiceList = {0, count, 0, texts};
    return UI_OptionList_OpenAtValue(item);
}
void OpenKeyboard(KeyboardRequest* request, std::uint8_t slot) {
    // A slot gets a new handle only when its current one no longer resolves, so reopening a
    // keyboard reuses the live handle. Slots: 0 fixed current, 1 minimum, 2 maximum, 3 middle, 4
    // max1 (see SlotOf).
    if (UI_Handle_Resolve(g_request_handles[slot]) == 0) {
        g_request_handles[slot] = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(request));
    }
    // The keyboard receives the request only as the handle in the event's last argument; with a
    // full GuiEventQueue no keyboard opens and nothing else changes.
    APP_QUEUE_TryPut(&GuiEventQueue,
                     {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_request_handles[slot]});
}
MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                        WidgetHandlerFn handler, ItemFn refresh) {
    // Each item takes its look from the descriptor found by id. In this file, activate opens the
    // list or keyboard, handler takes the answer, and refresh shows the field from the edit copy.
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
}
ElementWidget* AddLabel(WidgetHeader* parent, std::uint32_t id, std::uint16_t text_id) {
    ElementWidget* label = UI_Widget_AddElement(parent, 0, id, nullptr, nullptr);
    SetText(label, text_id);
    return label;
}
float ReadNumber(const char16_t* text, std::uint32_t unit, std::uint8_t prefix) {
    char ascii[24];
    std::size_t n = 0;
    // Copies at most 23 characters so that ascii stays terminated; characters beyond ASCII become
    // '?', and a null text reads as empty.
    for (; text != nullptr && text[n] != 0 && n + 1 < sizeof ascii; ++n) {
        ascii[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
    }
    ascii[n] = 0;
    // value starts at 0 and only FMT_ParseScaled writes it; prefix is the scale the text was
    // entered in.
    float value = 0.0f;
    FMT_ParseScaled(static_cast<UnitCode>(unit), prefix, ascii, &value);
    return value;
}
// The page keys and the page indicator, shown (the key of the page shown greyed) or hidden.
void ShowPageKeys(bool shown) {
    // On page 1 the up key is greyed and the down key is active; page 2 is the reverse. When
    // hidden, both keys and the indicator disappear.
    const bool first = UiAoutSetupScreen.page == 0;
    GUI_SetByteVariable(kVarPageUpState, !shown ? kHidden : first ? kGreyed : kShown);
    GUI_SetByteVariable(kVarPageIndicator, shown ? 1 : kHidden);
    GUI_SetByteVariable(kVarPageDownState, !shown ? kHidden : first ? kShown : kGreyed);
}

// A newly chosen measurement starts with its unit's default span; "None" with 0-1.
void DefaultSpan() {
    // Called where a channel or measurement choice changes the source, and it replaces any span
    // the user had entered.
    AoutConfig& output = Current();
    std::uint8_t& remembered = UiEditCopies.aout_unit[UiAoutSetupScreen.output];
    if (output.source == APP_AOUT_SOURCE_NONE) {
        output.min = output.mid = 0.0f;
        output.max = output.max1 = kNoneUpper;
        // aout_unit remembers which unit the span was set for; a "None" source stores
        // UI_EDIT_COPY_UNIT_NONE.
        remembered = UI_EDIT_COPY_UNIT_NONE;
        return;
    }
    const std::uint32_t unit = UnitOfSource(output.source);
    float lower = 0.0f;
    float upper = 0.0f;
    // The unit's default ends fill all four values: min and mid take the lower end, max and max1
    // the upper end.
    APP_SETTINGS_AoutDefaultRange(unit, &lower, &upper);
    output.min = output.mid = lower;
    output.max = output.max1 = upper;
    // The unit is narrowed to a byte to fit aout_unit.
    remembered = static_cast<std::uint8_t>(unit);
}
// With type "Logarithmic" the minimum follows the maximum: max / 10^(decades).
void LogMinimum() {
    AoutConfig& output = Current();
    if (CurrentType() == AOUT_RANGE_LOGARITHMIC) {
        // A stored decades value d gives d + 1 decades: max 100 with decades 1 gives 100 / 10^2 =
        // 1. It runs after each change to max or decades, which is why the Logarithmic page has no
        // minimum row.
        output.min = output.max / std::pow(10.0f, static_cast<float>(output.decades + 1));
    }
}

// ---- Page 1 -----------------------------------------------------------------------------------

std::uint16_t OutputText(std::uint8_t output) {
    return UI_OptionList_TextOf(kListOutputs, output);
}
std::uint32_t OpenOutputList(MenuItemWidget* item) {
    for (std::uint8_t k = 0; k < APP_AOUT_COUNT; ++k) {
        // The texts are rebuilt on each opening from list kListOutputs.
        g_output_texts[k] = OutputText(k);
    }
    return OpenList(item, APP_AOUT_COUNT, g_output_texts);
}
std::uint32_t RefreshOutput(MenuItemWidget* item) {
    SetText(item, OutputText(UiAoutSetupScreen.output));
    return 1;
}
std::uint32_t OnOutputChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const std::uint16_t value =
        UI_OptionList_ValueOf(kListOutputs, static_cast<std::uint16_t>(event->argument2));
    // An answer outside the outputs changes nothing.
    if (value >= APP_AOUT_COUNT) {
        return 1;
    }
    UiAoutSetupScreen.output = static_cast<std::uint8_t>(value);
    // The channel field must show the new output's edit copy, so the channel is derived before the
    // broadcast refreshes the fields.
    DeriveChannel();
    SetText(reinterpret_cast<MenuItemWidget*>(widget), OutputText(UiAoutSetupScreen.output));
    // The channel, range and hold mode items hang under the output item, so this refreshes all of
    // page 1 for the new output.
    RefreshSubtree(widget);
    RestoreFieldBox();
    Redraw(widget);
    return 1;
}

std::uint16_t ChannelText(std::uint8_t channel) {
    return channel == kNoChannel ? kTextNone
                                 : UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
}
// The offered channels: "None" and every channel; in HART mode channel 1 only.
std::uint8_t ChannelChoices() {
    if (Hart()) {
        // In HART mode the only offer is the first channel, with no "None".
        g_channel_texts[0] = ChannelText(0);
        return 1;
    }
    g_channel_texts[0] = kTextNone;
    const std::uint8_t count = ChannelCount();
    for (std::uint8_t c = 0; c < count; ++c) {
        g_channel_texts[c + 1] = ChannelText(c);
    }
    // Returns one more than the channel count: three channels give four offers, None, 1, 2 and 3.
    return static_cast<std::uint8_t>(count + 1);
}
std::uint32_t OpenChannelList(MenuItemWidget* item) {
    return OpenList(item, ChannelChoices(), g_channel_texts);
}
std::uint32_t RefreshChannel(MenuItemWidget* item) {
    const bool none = UiAoutSetupScreen.channel == kNoChannel;
    SetText(item, ChannelText(UiAoutSetupScreen.channel));
    // The measurement field is hidden when no channel is chosen; the page keys show only with a
    // channel whose measurement has a unit.
    Show(Item(&item->header, ITEM_AOUT_MEASUREMENT), !none);
    ShowPageKeys(!none && CurrentUnit() != UNIT_CODE_NONE);
    return 1;
}
std::uint32_t OnChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // The offer is rebuilt to check the answer, and a text the list no longer offers is ignored.
    const std::uint8_t count = ChannelChoices();
    const auto* found = std::find(g_channel_texts, g_channel_texts + count, text);
    if (found == g_channel_texts + count) {
        return 1;  // not one of the offered channels
    }
    // Choosing the shown channel again only redraws, so the span already set for it stays.
    if (text == ShownText(item)) {
        Redraw(widget);
        return 1;
    }
    // option is the position in g_channel_texts, which the conflict popup keeps as the asking
    // item's texts so it can send the choice back.
    const auto option = static_cast<std::uint16_t>(found - g_channel_texts);
    // When the other owner kind holds this output, the popup asks first; after "Yes" this handler
    // receives the same choice again, now with the output free, and carries on below.
    if (UI_ScreenAoutConflict_Open(ITEM_AOUT_CHANNEL, AOUT_OWNER_MEASUREMENT, option,
                                   UiAoutSetupScreen.output, g_channel_texts) == 1) {
        return 1;  // the popup answers later
    }
    AoutConfig& output = Current();
    // "None" drops the source, so the output has neither a channel nor a unit.
    if (text == kTextNone) {
        UiAoutSetupScreen.channel = kNoChannel;
        output.source = APP_AOUT_SOURCE_NONE;
    } else {
        const std::uint8_t channel =
            static_cast<std::uint8_t>(UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text));
        UiAoutSetupScreen.channel = channel;
        UI_Channel_LoadO2Setting(channel);
        // A new channel starts at its first measurement, and in HART mode output n takes
        // measurement n. For example, channel index 1 outside HART gives source 4.
        const std::uint8_t slot = Hart() ? UiAoutSetupScreen.output : 0;
        output.source = static_cast<std::uint8_t>(channel * kSlots + slot);
    }
    // The span resets to the new measurement's default even when the unit matches the old one.
    DefaultSpan();
    SetText(item, text);
    RefreshChannel(item);  // the measurement field shown or hidden before the broadcast
    RefreshSubtree(widget);
    Redraw(widget);
    return 1;
}

std::uint16_t UnitName(std::uint32_t unit) {
    return UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, static_cast<std::uint8_t>(unit));
}
// The offered measurements of the channel: its four; in HART mode measurement n of output n.
std::uint8_t MeasurementChoices() {
    const std::uint8_t channel = UiAoutSetupScreen.channel;
    if (Hart()) {
        // In HART mode there is a single offer, and its slot is the output index.
        g_measurement_slots[0] = UiAoutSetupScreen.output;
        g_measurement_texts[0] = UnitName(
            UnitOfSource(static_cast<std::uint8_t>(channel * kSlots + g_measurement_slots[0])));
        return 1;
    }
    for (std::uint8_t k = 0; k < kSlots; ++k) {
        g_measurement_slots[k] = k;
        g_measurement_texts[k] =
            UnitName(UnitOfSource(static_cast<std::uint8_t>(channel * kSlots + k)));
    }
    return kSlots;
}
std::uint32_t OpenMeasurementList(MenuItemWidget* item) {
    if (UiAoutSetupScreen.channel == kNoChannel) {
        return 1;
    }
    return OpenList(item, MeasurementChoices(), g_measurement_texts);
}
std::uint32_t RefreshMeasurement(MenuItemWidget* item) {
    if (UiAoutSetupScreen.channel == kNoChannel) {
        return 1;
    }
    const std::uint32_t unit = UnitOfSource(Current().source);
    SetText(item, UnitName(unit));
    ShowPageKeys(unit != UNIT_CODE_NONE);
    return 1;
}
std::uint32_t OnMeasurementChosen(WidgetHeader* widget, const AppEvent* event) {
    // Without a channel the field is hidden and any answer is dropped; other events go to the
    // default item handler.
    if (event->code != EVT_SET_VALUE || UiAoutSetupScreen.channel == kNoChannel) {
        return event->code != EVT_SET_VALUE ? GUI_ItemHandler(widget, event) : 1;
    }
    const std::uint8_t count = MeasurementChoices();
    // argument3 carries the chosen position and argument2 its text, and both must match the
    // rebuilt offer.
    if (event->argument3 >= count ||
        g_measurement_texts[event->argument3] != static_cast<std::uint16_t>(event->argument2)) {
        return 1;
    }
    const auto source = static_cast<std::uint8_t>(UiAoutSetupScreen.channel * kSlots +
                                                  g_measurement_slots[event->argument3]);
    // Choosing the current measurement again keeps the span; a different one resets it through
    // DefaultSpan.
    if (source != Current().source) {
        Current().source = source;
        DefaultSpan();
    }
    RefreshMeasurement(reinterpret_cast<MenuItemWidget*>(widget));
    Redraw(widget);
    return 1;
}

std::uint32_t OpenRangeList(MenuItemWidget* item) {
    // A HART output is 4-20 mA only, whatever four_to_20 holds, and RefreshRange shows 4-20 for it
    // too.
    if (Hart()) {
        g_range_texts[0] = TEXT_ID_AOUT_RANGE_4_20;
        return OpenList(item, 1, g_range_texts);
    }
    g_range_texts[0] = TEXT_ID_AOUT_RANGE_0_20;
    g_range_texts[1] = TEXT_ID_AOUT_RANGE_4_20;
    return OpenList(item, 2, g_range_texts);
}
std::uint32_t RefreshRange(MenuItemWidget* item) {
    SetText(item, Hart() || Current().four_to_20 != 0 ? TEXT_ID_AOUT_RANGE_4_20
                                                      : TEXT_ID_AOUT_RANGE_0_20);
    return 1;
}
std::uint32_t OnRangeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // 4-20 mA is always accepted; 0-20 mA is accepted only outside HART mode.
    if (text != TEXT_ID_AOUT_RANGE_4_20 && (text != TEXT_ID_AOUT_RANGE_0_20 || Hart())) {
        return 1;
    }
    AoutConfig& output = Current();
    output.four_to_20 = text == TEXT_ID_AOUT_RANGE_4_20 ? 1 : 0;
    // 3.6 mA lies below a 0-20 mA output's range end: no alarm current there.
    if (output.four_to_20 == 0 && output.alarm_mode == kAlarmLow) {
        // A 22.0 mA alarm is kept.
        output.alarm_mode = kAlarmOff;
    }
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    // The alarm item hangs under the range item, so this refresh updates it after the alarm mode
    // may have changed.
    RefreshSubtree(widget);
    Redraw(widget);
    return 1;
}

std::uint8_t AlarmChoices() {
    std::uint8_t count = 0;
    g_alarm_texts[count++] = UI_OptionList_TextOf(kListAlarms, kAlarmOff);
    if (Hart() || Current().four_to_20 != 0) {
        g_alarm_texts[count++] = UI_OptionList_TextOf(kListAlarms, kAlarmLow);
    }
    g_alarm_texts[count++] = UI_OptionList_TextOf(kListAlarms, kAlarmHigh);
    return count;
}
std::uint32_t OpenAlarmList(MenuItemWidget* item) {
    return OpenList(item, AlarmChoices(), g_alarm_texts);
}
std::uint32_t RefreshAlarm(MenuItemWidget* item) {
    // A stored mode above kAlarmHigh is shown as Off, and the record keeps its value.
    const std::uint8_t mode = Current().alarm_mode <= kAlarmHigh ? Current().alarm_mode : kAlarmOff;
    SetText(item, UI_OptionList_TextOf(kListAlarms, mode));
    return 1;
}
std::uint32_t OnAlarmChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const std::uint8_t count = AlarmChoices();
    if (std::find(g_alarm_texts, g_alarm_texts + count, text) == g_alarm_texts + count) {
        return 1;
    }
    // The stored mode is the text's list position: Off 0, 3.6 mA 1, 22.0 mA 2.
    Current().alarm_mode = static_cast<std::uint8_t>(UI_OptionList_ValueOf(kListAlarms, text));
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    Redraw(widget);
    return 1;
}

std::uint32_t OpenHoldModeList(MenuItemWidget* item) {
    return OpenList(item, static_cast<std::uint8_t>(std::size(kHoldModeTexts)), kHoldModeTexts);
}
void ShowFixedValue(WidgetHeader* from) {
    // Both the fixed field and its mA label follow the hold mode.
    const bool shown = Current().hold_mode == kHoldFixed;
    Show(Item(from, ITEM_AOUT_FIXED), shown);
    ElementState(WID_AOUT_FIXED_UNIT, shown ? kShown : kHidden);
}
std::uint32_t RefreshHoldMode(MenuItemWidget* item) {
    const std::uint8_t mode = Current().hold_mode;
    // A stored mode outside the table is shown as the second entry, and the record keeps its
    // value.
    SetText(item, mode < std::size(kHoldModeTexts) ? kHoldModeTexts[mode] : kHoldModeTexts[1]);
    ShowFixedValue(&item->header);
    return 1;
}
std::uint32_t OnHoldModeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const auto* found = std::find(std::begin(kHoldModeTexts), std::end(kHoldModeTexts), text);
    if (found == std::end(kHoldModeTexts)) {
        return 1;
    }
    // The found position in kHoldModeTexts becomes the stored mode.
    Current().hold_mode = static_cast<std::uint8_t>(found - std::begin(kHoldModeTexts));
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    ShowFixedValue(widget);  // enabled first, so that the broadcast reaches it
    RefreshSubtree(widget);
    Redraw(widget);
    return 1;
}

float FixedMinimum() {
    return Hart() ? kFixedMinHart : kFixedMin;
}
std::uint32_t RefreshFixed(MenuItemWidget* item) {
    // The current is shown with one decimal in the item's text buffer, and that buffer is also the
    // text the keyboard edits.
    FMT_ValueText(item->text, ITEM_TEXT_UNITS, Current().hold_current, 1, kShownMax, kShownMin);
    // The request is filled on every refresh so that it points at this item's text and carries the
    // current limits; maximum comes before minimum.
    AoutFixedRequest = {ITEM_AOUT_FIXED,
                        UI_KEYBOARD_NUMBER,
                        TEXT_ID_HOLD_MODE_FIXED_VALUE,
                        kValueChars,
                        item->text,
                        kUnitMa,
                        UI_KEYBOARD_NO_PREFIX,
                        UI_KEYBOARD_NO_PREFIX_LAYOUT,
                        kFixedMax,
                        FixedMinimum(),
                        nullptr};
    ShowFixedValue(&item->header);
    UiRedrawRequest = 1;
    return 1;
}
std::uint32_t OpenFixedKeyboard(MenuItemWidget* item) {
    // Outside the Fixed hold mode the field is hidden and does not open.
    if (Current().hold_mode != kHoldFixed) {
        return 1;
    }
    // HART mode is read again here rather than taken from the last refresh.
    AoutFixedRequest.minimum = FixedMinimum();
    // A HART output never leaves 3.6-22 mA: a value outside starts the entry at 4 mA.
    if (Hart() && !InRange(Current().hold_current, kFixedMinHart, kFixedMax)) {
        // Only the shown text changes, to 4 mA with four decimals; hold_current stays as it is
        // until an entry is confirmed.
        FMT_ValueText(item->text, ITEM_TEXT_UNITS, kFixedHartDefault, 4, kShownMax, kShownMin);
    }
    // Slot 0 holds the handle of the fixed-current request.
    OpenKeyboard(&AoutFixedRequest, 0);
    return 1;
}
std::uint32_t OnFixedEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The request's value pointer is item->text, so the entry is parsed from there in mA with no
    // prefix; the refresh then formats it back with one decimal.
    Current().hold_current = ReadNumber(item->text, kUnitMa, UI_KEYBOARD_NO_PREFIX);
    RefreshFixed(item);
    Redraw(widget);
    return 1;
}

void BuildPage1(ScreenWidget* s) {
    WidgetHeader* screen = &s->header;
    for (std::size_t k = 0; k < std::size(kPage1Labels); ++k) {
        AddLabel(screen, WID_AOUT_LABEL_ROW1 + static_cast<std::uint32_t>(k), kPage1Labels[k]);
    }
    MenuItemWidget* output =
        AddItem(screen, ITEM_AOUT_OUTPUT, OpenOutputList, OnOutputChosen, RefreshOutput);
    // Channel, range and hold mode hang under the output item; measurement hangs under channel,
    // alarm under range, and the fixed value under hold mode. A parent's refresh broadcast reaches
    // these children.
    MenuItemWidget* channel = AddItem(&output->header, ITEM_AOUT_CHANNEL, OpenChannelList,
                                      OnChannelChosen, RefreshChannel);
    MenuItemWidget* range =
        AddItem(&output->header, ITEM_AOUT_RANGE, OpenRangeList, OnRangeChosen, RefreshRange);
    MenuItemWidget* hold = AddItem(&output->header, ITEM_AOUT_HOLD_MODE, OpenHoldModeList,
                                   OnHoldModeChosen, RefreshHoldMode);
    AddItem(&channel->header, ITEM_AOUT_MEASUREMENT, OpenMeasurementList, OnMeasurementChosen,
            RefreshMeasurement);
    AddItem(&range->header, ITEM_AOUT_ALARM, OpenAlarmList, OnAlarmChosen, RefreshAlarm);
    MenuItemWidget* fixed =
        AddItem(&hold->header, ITEM_AOUT_FIXED, OpenFixedKeyboard, OnFixedEntered, RefreshFixed);
    AddLabel(&fixed->header, WID_AOUT_FIXED_UNIT, TEXT_ID_UNIT_LABEL_MA);
}

// ---- Page 2 -----------------------------------------------------------------------------------

const TypePage& PageOfType() {
    const std::uint8_t type = CurrentType();
    // A type code beyond the table uses the first page.
    return kTypePages[type < std::size(kTypePages) ? type : 0];
}
const TypeRow* RowOf(std::uint32_t item) {
    const TypePage& page = PageOfType();
    for (std::uint8_t k = 0; k < page.rows; ++k) {
        // Only rows on the current type's page are searched, so an item id that this type does not
        // use gives null and its callbacks do nothing.
        if (page.row[k].item == item) {
            return &page.row[k];
        }
    }
    return nullptr;
}
float* ValueOf(AoutRowCode code) {
    AoutConfig& output = Current();
    switch (code) {
        case AOUT_ROW_MIN:
            return &output.min;
        case AOUT_ROW_MAX:
            return &output.max;
        case AOUT_ROW_MID:
            return &output.mid;
        case AOUT_ROW_MAX1:
            return &output.max1;
        default:
            return nullptr;
    }
}
KeyboardRequest* RequestOf(AoutRowCode code) {
    // Relay and decades rows have no keyboard request and get null.
    switch (code) {
        case AOUT_ROW_MIN:
            return &AoutMinRequest;
        case AOUT_ROW_MAX:
            return &AoutMaxRequest;
        case AOUT_ROW_MID:
            return &AoutMidRequest;
        case AOUT_ROW_MAX1:
            return &AoutMax1Request;
        default:
            return nullptr;
    }
}
std::uint8_t SlotOf(AoutRowCode code) {
    // Gives slots 1 to 4 of g_request_handles. Only value rows reach this, so the last case is
    // AOUT_ROW_MAX1.
    return code == AOUT_ROW_MIN ? 1 : code == AOUT_ROW_MAX ? 2 : code == AOUT_ROW_MID ? 3 : 4;
}
// The limits of a value row, by its code and the output's type.
void Limits(AoutRowCode code, float* minimum, float* maximum) {
    const AoutConfig& output = Current();
    const std::uint32_t unit = CurrentUnit();
    const std::uint8_t type = CurrentType();
    switch (code) {
        // Each value stays between its neighbours. For Bi-Linear with min 0, mid 5 and max 10, the
        // minimum runs from the unit's entry lower bound to 5. For AOUT_RANGE_TWO_RANGES with max
        // 100 and max1 20, the minimum is capped at 20.
        case AOUT_ROW_MIN:
            *minimum = UNIT_ENTRY_LOWER(unit);
            *maximum = type == AOUT_RANGE_BILINEAR     ? output.mid
                       : type == AOUT_RANGE_TWO_RANGES ? std::min(output.max, output.max1)
                                                       : output.max;
            break;
        // Continuing that Bi-Linear example, the maximum runs from 5 to the unit's entry upper
        // bound. For Logarithmic the minimum follows the maximum, so the maximum's lower bound is
        // the unit's entry lower bound instead of min.
        case AOUT_ROW_MAX:
            *minimum = type == AOUT_RANGE_BILINEAR      ? output.mid
                       : type == AOUT_RANGE_LOGARITHMIC ? UNIT_ENTRY_LOWER(unit)
                                                        : output.min;
            *maximum = UNIT_ENTRY_UPPER(unit);
            break;
        case AOUT_ROW_MID:
            *minimum = output.min;
            *maximum = output.max;
            break;
        // max1 only has to stay at or above min.
        default:  // maximum of the first range
            *minimum = output.min;
            *maximum = UNIT_ENTRY_UPPER(unit);
            break;
    }
}

std::uint32_t RefreshValueRow(MenuItemWidget* item) {
    const TypeRow* row = RowOf(item->header.id);
    float* value = row != nullptr ? ValueOf(row->code) : nullptr;
    if (value == nullptr) {
        return 1;
    }
    AoutConfig& output = Current();
    // mid is pulled between min and max only here. Using max(min, max) keeps std::clamp's lower
    // bound from exceeding its upper bound when max lies below min.
    if (row->code == AOUT_ROW_MID) {
        output.mid = std::clamp(output.mid, output.min, std::max(output.min, output.max));
    }
    const std::uint32_t unit = CurrentUnit();
    float shown = *value;
    std::uint8_t prefix = UI_KEYBOARD_NO_PREFIX;
    // shown and prefix receive the value scaled into a prefixed unit; the keyboard request carries
    // the same prefix, so entry and display use one scale.
    FMT_AutoRangeUnit(static_cast<UnitCode>(unit), &shown, *value, &prefix);
    FMT_ValueText(item->text, ITEM_TEXT_UNITS, shown,
                  FMT_DecimalsForSignedValue(kValueDecimals, shown), kShownMax, kShownMin);
    ElementText(row->units, UI_OptionList_TextOf(UI_OPTION_LIST_PREFIX_LETTERS, prefix));
    ElementText(row->units + 1,
                UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, static_cast<std::uint8_t>(unit)));
    float minimum = 0.0f;
    float maximum = 0.0f;
    // maximum comes before minimum in the request, and OpenValueKeyboard sets both again at
    // opening.
    Limits(row->code, &minimum, &maximum);
    *RequestOf(row->code) = {item->header.id, UI_KEYBOARD_NUMBER,
                             row->label_text, kValueChars,
                             item->text,      static_cast<std::uint8_t>(unit),
                             prefix,          UNIT_PREFIX_CLASS(unit),
                             maximum,         minimum,
                             nullptr};
    UiRedrawRequest = 1;
    return 1;
}
std::uint32_t OpenValueKeyboard(MenuItemWidget* item) {
    const TypeRow* row = RowOf(item->header.id);
    KeyboardRequest* request = row != nullptr ? RequestOf(row->code) : nullptr;
    if (request == nullptr) {
        return 1;
    }
    float minimum = 0.0f;
    float maximum = 0.0f;
    // Each row code's request serves whichever item shows that code on the current type's page
    // (AOUT_ROW_MAX is row 3 for Normal and row 2 for Logarithmic), so item, text pointer and
    // limits are set again before opening.
    Limits(row->code, &minimum, &maximum);
    request->minimum = minimum;
    request->maximum = maximum;
    request->item = item->header.id;
    request->value = item->text;
    OpenKeyboard(request, SlotOf(row->code));
    return 1;
}
std::uint32_t OnValueEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const TypeRow* row = RowOf(widget->id);
    float* value = row != nullptr ? ValueOf(row->code) : nullptr;
    if (value == nullptr) {
        return 1;
    }
    // The text is read in the current unit, scaled by UiVar_keyboard_prefix, the prefix the value
    // was entered with.
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    *value = ReadNumber(item->text, CurrentUnit(), UiVar_keyboard_prefix);
    // After a change to max, the Logarithmic minimum is derived again before the rows refresh.
    LogMinimum();
    // The parent is the type item, so every row of the page refreshes and picks up the new limits
    // and the derived minimum.
    RefreshSubtree(widget->parent);
    Redraw(widget);
    return 1;
}

std::uint32_t OpenRelayList(MenuItemWidget* item) {
    return screens::RelayField::Open(item);
}
std::uint32_t RefreshRelay(MenuItemWidget* item) {
    screens::RelayField{RelayUser(), false}.Show(item);
    return 1;
}
std::uint32_t OnRelayChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    screens::RelayField{RelayUser(), false}.OnChoice(reinterpret_cast<MenuItemWidget*>(widget),
                                                     event);
    return 1;
}

std::uint32_t OpenDecadesList(MenuItemWidget* item) {
    for (std::uint8_t k = 0; k < kDecadeChoices; ++k) {
        // List codes 1 to 4 are offered, one per decade count.
        g_decade_texts[k] = UI_OptionList_TextOf(kListDecades, static_cast<std::uint8_t>(k + 1));
    }
    return OpenList(item, kDecadeChoices, g_decade_texts);
}
std::uint32_t RefreshDecades(MenuItemWidget* item) {
    const std::uint8_t decades = std::min<std::uint8_t>(Current().decades, kDecadeChoices - 1);
    SetText(item, UI_OptionList_TextOf(kListDecades, static_cast<std::uint8_t>(decades + 1)));
    return 1;
}
std::uint32_t OnDecadesChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const std::uint16_t code = UI_OptionList_ValueOf(kListDecades, text);
    // Codes outside 1 to 4 change nothing. Code 3 stores 2, and LogMinimum then gives max / 1000.
    if (code < 1 || code > kDecadeChoices) {
        return 1;
    }
    Current().decades = static_cast<std::uint8_t>(code - 1);
    LogMinimum();
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    RefreshSubtree(widget->parent);
    Redraw(widget);
    return 1;
}

std::uint8_t TypeChoices() {
    // In HART mode only the first type is offered.
    const std::uint8_t count = Hart() ? 1 : kTypeChoices;
    for (std::uint8_t k = 0; k < count; ++k) {
        g_type_texts[k] = UI_OptionList_TextOf(kListTypes, k);
    }
    return count;
}
std::uint32_t OpenTypeList(MenuItemWidget* item) {
    return OpenList(item, TypeChoices(), g_type_texts);
}
std::uint32_t RefreshType(MenuItemWidget* item) {
    const std::uint8_t type = CurrentType();
    SetText(item, UI_OptionList_TextOf(kListTypes, type < kTypeChoices ? type : 0));
    return 1;
}
std::uint32_t OnTypeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const std::uint8_t count = TypeChoices();
    if (std::find(g_type_texts, g_type_texts + count, text) == g_type_texts + count) {
        return 1;
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The text's list value is the type code, which is also the index into kTypePages.
    Current().range_type = static_cast<std::uint8_t>(UI_OptionList_ValueOf(kListTypes, text));
    SetText(item, text);
    // Only the rows under the type go; the type item itself runs this handler.
    GUI_DestroyChildren(widget);
    // Rebuilds the rows for the new type under the type item; the old row widgets are gone, so
    // this must run before the refresh.
    UI_ScreenAoutSetup_BuildPage(item);
    RefreshSubtree(widget);
    Redraw(widget);
    return 1;
}

void HideElements() {
    // Blanks every listed element so a page build starts with none shown; the labels the builders
    // add set their own texts.
    for (std::uint32_t id : kElements) {
        ElementState(id, kHidden);
        ElementText(id, 0);
    }
}

void BuildPage2(ScreenWidget* s) {
    WidgetHeader* screen = &s->header;
    AddLabel(screen, WID_AOUT_LABEL_ROW1, TEXT_ID_AOUT_LABEL_TYPE);
    MenuItemWidget* type = AddItem(screen, ITEM_AOUT_TYPE, OpenTypeList, OnTypeChosen, RefreshType);
    UI_ScreenAoutSetup_BuildPage(type);
}

// The items of the page being shown, the page keys, the back key, the drop-down, the refresh.
void BuildItems(ScreenWidget* screen) {
    HideElements();
    // The parent is the screen that opened this one, and its navigation items are carried over.
    ScreenWidget* opener = GUI_AsScreen(screen->header.parent);
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    AddItem(&screen->header, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    if (UiAoutSetupScreen.page == 0) {
        BuildPage1(screen);
    } else {
        BuildPage2(screen);
    }
    MenuItemWidget* page1 =
        AddItem(&screen->header, ITEM_AOUT_PAGE_1, UI_ScreenAoutSetup_OnPage1, nullptr, nullptr);
    MenuItemWidget* page2 =
        AddItem(&screen->header, ITEM_AOUT_PAGE_2, UI_ScreenAoutSetup_OnPage2, nullptr, nullptr);
    // The key of the page being shown is disabled so it takes no events, and ShowPageKeys greys it
    // in the layout.
    MenuItemWidget* greyed = UiAoutSetupScreen.page == 0 ? page1 : page2;
    greyed->header.enabled = 0;
    AddItem(&screen->header, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    // The keys are shown first; the refresh that follows lets page 1's channel and measurement
    // fields hide them again when there is no channel or no unit.
    ShowPageKeys(true);
    RefreshSubtree(&screen->header);
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
}

void SwitchPage(ScreenWidget* screen) {
    // Destroys the whole item tree and rebuilds it on the same screen widget for the requested
    // page.
    GUI_DestroyChildren(&screen->header);
    UI_Widget_ResetTemplates();
    UiAoutSetupScreen.page = g_requested_page;
    BuildItems(screen);
    // Init is called directly here because the screen widget is reused rather than created.
    UI_ScreenAoutSetup_Init(screen);
    // The key that switched is greyed now: the new page's first field takes the focus.
    screen->focused_item = 0;
    screen->focused_element = GUI_ELEMENT_NONE;
    GUI_DrawScreen(&screen->header);
}

std::uint32_t PostPageSwitch(std::uint8_t page) {
    // The switch goes through the queue because SwitchPage destroys the page key item whose
    // callback is running here.
    if (APP_QUEUE_TryPut(&GuiEventQueue,
                         {EVT_OPEN_SCREEN, SCREEN_AOUT_SETUP, 0, AOUT_SETUP_PAGE_SWITCH}) == 1) {
        // The page is stored only when the event was queued; with a full queue nothing changes.
        g_requested_page = page;
    }
    return 1;
}

}  // namespace

AoutSetupScreenState UiAoutSetupScreen{};
KeyboardRequest AoutFixedRequest{};
KeyboardRequest AoutMinRequest{};
KeyboardRequest AoutMaxRequest{};
KeyboardRequest AoutMidRequest{};
KeyboardRequest AoutMax1Request{};

ScreenWidget* UI_ScreenAoutSetup_Build(ScreenWidget* opener, std::uint32_t argument) {
    // A page switch reuses the opener only when the opener is itself this set-up screen; every
    // other call builds a new screen.
    if (argument == AOUT_SETUP_PAGE_SWITCH && opener != nullptr &&
        opener->header.id == SCREEN_AOUT_SETUP) {
        SwitchPage(opener);
        return opener;
    }
    // Every state member becomes 0, giving the first output and page 1; DeriveChannel then sets
    // the channel from that output's edit copy.
    UiAoutSetupScreen = {0, 0, 0};
    g_requested_page = 0;
    DeriveChannel();
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_AOUT_SETUP, PAGE_AOUT_SETUP, nullptr, opener, 0,
                                            UI_ScreenAoutSetup_Init, UI_ScreenAoutSetup_OnClose);
    UI_Widget_ResetTemplates();
    BuildItems(screen);
    return screen;
}

std::uint32_t UI_ScreenAoutSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    GUI_SetByteVariable(kVarPageNumber, UiAoutSetupScreen.page == 0 ? 1 : 2);
    // Page 2 always shows the page keys. Page 1 shows them only with a channel whose measurement
    // has a unit, and hides them when there is no channel.
    if (UiAoutSetupScreen.page != 0 || UiAoutSetupScreen.channel != kNoChannel) {
        ShowPageKeys(UiAoutSetupScreen.page != 0 || CurrentUnit() != UNIT_CODE_NONE);
    } else {
        ShowPageKeys(false);
    }
    return 1;
}

std::uint32_t UI_ScreenAoutSetup_OnPage1(MenuItemWidget* /*item*/) {
    return PostPageSwitch(0);
}

std::uint32_t UI_ScreenAoutSetup_OnPage2(MenuItemWidget* /*item*/) {
    return PostPageSwitch(1);
}

void UI_ScreenAoutSetup_BuildPage(MenuItemWidget* type_item) {
    if (type_item == nullptr) {
        return;
    }
    for (std::uint32_t id : kElements) {
        // The row-1 label is kept because on page 2 it is the type item's label, and the type item
        // is not rebuilt.
        if (id != WID_AOUT_LABEL_ROW1) {
            ElementState(id, kHidden);
            ElementText(id, 0);
        }
    }
    const TypePage& page = PageOfType();
    WidgetHeader* parent = &type_item->header;
    // Every row hangs under the type item, so OnTypeChosen can replace them all by destroying its
    // children.
    for (std::uint8_t k = 0; k < page.rows; ++k) {
        const TypeRow& row = page.row[k];
        MenuItemWidget* item = nullptr;
        switch (row.code) {
            case AOUT_ROW_RELAY:
                item = AddItem(parent, row.item, OpenRelayList, OnRelayChosen, RefreshRelay);
                break;
            case AOUT_ROW_DECADES:
                item = AddItem(parent, row.item, OpenDecadesList, OnDecadesChosen, RefreshDecades);
                break;
            default:
                item =
                    AddItem(parent, row.item, OpenValueKeyboard, OnValueEntered, RefreshValueRow);
                break;
        }
        AddLabel(&item->header, row.label, row.label_text);
        if (row.units != 0) {
            UI_Widget_AddElement(&item->header, 0, row.units, nullptr, nullptr);
            UI_Widget_AddElement(&item->header, 0, row.units + 1, nullptr, nullptr);
        }
    }
}

std::uint32_t UI_ScreenAoutSetup_OnClose(ScreenWidget** top, const AppEvent* event) {
    // Only the back event asks the question; other events return 1 without one.
    if (event->code != EVT_BACK) {
        return 1;
    }
    // Save and Discard are handed to the question as its answers; when no question opens (null),
    // the screen returns 1.
    ScreenWidget* question = UI_Dialog_AskYesNoCancel(
        event, *top, UI_ScreenAoutSetup_Save, UI_ScreenAoutSetup_Discard, UI_Item_PostValueEvent);
    if (question == nullptr) {
        return 1;
    }
    *top = question;
    return 2;
}

std::uint32_t UI_ScreenAoutSetup_Save(MenuItemWidget* /*item*/) {
    // The output records are applied first, then the releases the conflict popup left pending on
    // other owner kinds, then the relay assignments.
    UI_EditCopy_ApplyAout();
    UI_ScreenAoutConflict_ApplyPending();
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_AOUT);
    const RelayDriverOps* driver = APP_RELAY_GetDriverOps();
    RelayRecord* records = APP_RELAY_GetRecords();
    // Each output's bit RELAY_COND_AOUT << output is set on its assigned relay and cleared on all
    // others. For example, output index 2 assigned to relay 3 sets bit RELAY_COND_AOUT << 2 on
    // relay 3 and clears it on the rest; an assignment outside 1..APP_RELAY_COUNT clears it
    // everywhere.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        const std::uint8_t own = APP_RELAY_GetAssignment(RELAY_SLOT_AOUT + output);
        const std::uint32_t bit = RELAY_COND_AOUT << output;
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            if (relay == own) {
                driver->set_condition(relay, bit, records);
            } else {
                driver->clear_condition(relay, bit, records);
            }
        }
    }
    // The question waits for the commit; its wait timer bounds how long the user sees nothing.
    UiSaveWaitFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, 20, 0, nullptr, 0);
    return 1;
}

std::uint32_t UI_ScreenAoutSetup_Discard(MenuItemWidget* item) {
    // Mirrors Save: the output records, the conflict popup's pending owner kinds and the relays
    // are reloaded, and then the item's value event is posted.
    UI_EditCopy_LoadAout();
    UI_ScreenAoutConflict_ReloadPending();
    UI_EditCopy_LoadRelays();
    return UI_Item_PostValueEvent(item);
}
