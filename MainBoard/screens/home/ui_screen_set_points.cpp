/*
 * Edits the working copy of one set point, chosen on page 1 by set point, channel, measurement and
 * type, with one or two value rows. Everything changes UiEditCopies: only UI_ScreenSetPoints_Save
 * applies the copies to the set points and relays, and Discard reloads them. Each chooser's
 * handler receives EVT_SET_VALUE, updates UiSetPointScreen and the copy, then refreshes the
 * subtree, shows or hides the rows for the new Level, and redraws. The value rows' refresh
 * functions also rebuild the KeyboardRequest that the row's activation later posts by handle. A
 * page key posts an EVT_OPEN_SCREEN with SETPOINT_PAGE_SWITCH, and Build turns that into an
 * in-place rebuild of the other page.
 */
#include "ui_screen_set_points.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "app_relay.h"
#include "app_setpoint.h"
#include "app_settings_channel.h"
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
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_relay_users.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_screen_set_points_private.h"

namespace set_points {

// The channel list's "none" entry, which stands for channel 0.
constexpr std::uint16_t kTextNone = screens::RELAY_TEXT_NONE;
// Set point k is shown as kTextFirstNumber + k, and OnSetpointChosen subtracts this base again, so
// the ids must be consecutive.
constexpr std::uint16_t kTextFirstNumber = TEXT_ID_NUMBER_1;  // "#1" .. "#6"

// ShowMeasurementLabel looks up this list at the measurement index.
constexpr std::uint8_t kOptionListMeasurements = 20;  // "M1" .. "M4"
// The measurement list always offers this many entries, one per slot, including slots without a
// measurement.
constexpr std::uint8_t kMeasurements = APP_SETTINGS_SLOTS;
// The reset-amount entry takes this many characters instead of kRowChars.
constexpr std::uint8_t kResetChars = 8;
// ResetLimits gives the upper bound 1 and the lower bound 0, so a new range starts with its lower
// bound below its upper bound.
constexpr float kUpperDefault = 1.0f;
constexpr float kHysteresisPercentDefault = 5.0f;
constexpr std::uint8_t kDecimals = 3;
// These two bounds are passed to every FMT_ValueText call here.
constexpr float kShownMax = 9999999.0f;
constexpr float kShownMin = -999999.0f;

using screen_parts::ByteVar;
// Title in path form with the "Set Points" word, the field box size, the page indicator.
constexpr ByteVar kInitVariables[] = {{23, 1}, {808, 3}, {459, 80}, {460, 17}, {108, 1}, {406, 2}};
// Byte variables written by Init, ShowRows and HideRows to show the page number and the states of
// the page keys.
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageUpState = 180;
constexpr std::uint16_t kVarPageIndicator = 108;
constexpr std::uint16_t kVarPageDownState = 182;

// ---- Rules by unit code, as data --------------------------------------------------------------

enum class TypeList : std::uint8_t { kBasic, kConductivity, kTotalizer };
// Maps a unit code to the type list offered for it; TypeListOf searches it linearly.
struct TypeListRow {
    std::uint8_t unit;
    TypeList list;
};
// Every unit without a row (and every code beyond the unit table) offers the basic list.
constexpr TypeListRow kTypeLists[] = {
    {2, TypeList::kConductivity},  {3, TypeList::kConductivity},  {4, TypeList::kConductivity},
    {58, TypeList::kConductivity}, {59, TypeList::kConductivity}, {60, TypeList::kConductivity},
    {42, TypeList::kTotalizer},    {44, TypeList::kTotalizer},    {46, TypeList::kTotalizer},
    {70, TypeList::kTotalizer},
};
// Only the first count entries of types are valid; an option's position in the opened list indexes
// this array.
struct TypeListChoices {
    TypeList list;
    std::uint8_t count;
    std::uint8_t types[9];
};
// TypeChoices searches this table by list and falls back to the first row.
constexpr TypeListChoices kTypeChoices[] = {
    {TypeList::kBasic, 5, {0, 1, 2, 3, 4}},
    {TypeList::kConductivity, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {TypeList::kTotalizer, 6, {0, 1, 2, 3, 4, SETPOINT_TYPE_RESET_UVIV}},
};

// The hysteresis of these units (°C, °F, pH, Volts) is an absolute value in the unit, and their
// default hysteresis is 0; every other unit's is a percentage, 5 by default.
struct HysteresisRow {
    std::uint8_t unit;
    HysteresisRule rule;
};
// HysteresisRuleOf returns kPercent for any unit that has no row here.
constexpr HysteresisRow kHysteresisRules[] = {
    {7, HysteresisRule::kAbsolute},
    {8, HysteresisRule::kAbsolute},
    {21, HysteresisRule::kAbsolute},
    {22, HysteresisRule::kAbsolute},
};

// ---- State ------------------------------------------------------------------------------------

std::uint16_t g_setpoint_texts[APP_SETPOINT_MAX];
// One entry more than the channel count: index 0 holds the "none" text.
std::uint16_t g_channel_texts[APP_CHANNEL_CHANNEL_MAX + 1];
// The text arrays must outlive the open option list, because ChoiceList keeps only a pointer to
// them.
std::uint16_t g_measurement_texts[kMeasurements];
std::uint16_t g_type_texts[9];

// The keyboard requests travel as handles; one per request, made again only once released.
std::uint32_t g_request_handles[4] = {};

// The order matters: CurrentLevel tests the channel, then the unit, then the type, and only
// kValues shows the value rows.
enum class Level : std::uint8_t { kNoChannel, kNoUnit, kOff, kValues };

// ---- Helpers ----------------------------------------------------------------------------------

SetpointConfig& Current() {
    // The edit copy of the chosen set point, so every change made here stays unapplied until Save.
    return UiEditCopies.setpoints[UiSetPointScreen.setpoint];
}
std::uint16_t* RelayUser() {
    // Set points take consecutive entries of RelaySourceTable, starting at RELAY_SLOT_SETPOINT.
    return &RelaySourceTable[RELAY_SLOT_SETPOINT + UiSetPointScreen.setpoint];
}
std::uint8_t CurrentRelay() {
    return RelaySourceRelay(*RelayUser());
}
UiRelayRecord* CurrentRelayRecord() {
    const std::uint8_t relay = CurrentRelay();
    // Relays are numbered from 1; 0 or a number above APP_RELAY_COUNT gives nullptr.
    return relay >= 1 && relay <= APP_RELAY_COUNT ? &UiRelayRecords[relay - 1] : nullptr;
}
std::uint8_t SetpointCount() {
    // Capped at APP_SETPOINT_MAX, so the loop in OpenSetpointList cannot overrun g_setpoint_texts.
    return std::min(APP_CHANNEL_GetCounts().SetPointCount, APP_SETPOINT_MAX);
}
std::uint8_t ChannelCount() {
    // Capped at the channel maximum, so OpenChannelList's count + 1 entries fit in
    // g_channel_texts.
    return std::min(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
}
std::uint32_t UnitOf(std::uint8_t channel, std::uint8_t measurement) {
    // Channel numbers are 1-based and 0 means none; a measurement that does not exist also gives
    // UNIT_CODE_NONE.
    if (channel == 0) {
        return UNIT_CODE_NONE;
    }
    const MeasurementEntry* entry =
        APP_SETTINGS_GetActiveMeasurement(static_cast<std::uint8_t>(channel - 1), measurement);
    return entry != nullptr ? entry->unit_code : UNIT_CODE_NONE;
}
std::uint32_t CurrentUnit() {
    return UnitOf(UiSetPointScreen.channel, UiSetPointScreen.measurement);
}
TypeList TypeListOf(std::uint32_t unit) {
    for (const TypeListRow& row : kTypeLists) {
        if (row.unit == unit) {
            return row.list;
        }
    }
    return TypeList::kBasic;
}
HysteresisRule HysteresisRuleOf(std::uint32_t unit) {
    for (const HysteresisRow& row : kHysteresisRules) {
        if (row.unit == unit) {
            return row.rule;
        }
    }
    return HysteresisRule::kPercent;
}
// Relies on the percent types having consecutive codes from SETPOINT_TYPE_EP_PW to
// SETPOINT_TYPE_EP_2244.
bool IsPercentType(std::uint8_t type) {
    return type >= SETPOINT_TYPE_EP_PW && type <= SETPOINT_TYPE_EP_2244;
}
// Stored values are corrected when shown; a NaN counts as outside every range.
bool InRange(float value, float minimum, float maximum) {
    // Every comparison with NaN is false, so a NaN fails here and the caller resets the value.
    return value >= minimum && value <= maximum;
}
float ClampNumber(float value, float minimum, float maximum) {
    // A NaN fails both tests and becomes the minimum; for example, 150 with the range 0..100 gives
    // 100.
    return value > maximum ? maximum : value >= minimum ? value : minimum;
}
bool IsRangeType(std::uint8_t type) {
    return type == SETPOINT_TYPE_BETWEEN || type == SETPOINT_TYPE_OUTSIDE;
}

// The set point's channel and measurement from its source.
void DeriveChannel() {
    // The source packs both choices as (channel - 1) * 4 + measurement, so source 9 gives channel
    // 3 and measurement 1.
    const std::uint8_t source = Current().source;
    UiSetPointScreen.channel =
        source == APP_SETPOINT_SOURCE_NONE ? 0 : static_cast<std::uint8_t>(source / 4 + 1);
    UiSetPointScreen.measurement = source == APP_SETPOINT_SOURCE_NONE ? 0 : source % 4;
    // A source whose channel is above the current channel count is shown as no channel.
    if (UiSetPointScreen.channel > ChannelCount()) {
        UiSetPointScreen.channel = 0;
    }
}
Level CurrentLevel() {
    if (UiSetPointScreen.channel == 0) {
        return Level::kNoChannel;
    }
    if (CurrentUnit() == UNIT_CODE_NONE) {
        return Level::kNoUnit;
    }
    return Current().type == SETPOINT_TYPE_OFF ? Level::kOff : Level::kValues;
}

// Searches the whole screen that contains from, or from itself when it has no screen, and casts
// the result without checking its kind.
MenuItemWidget* Item(WidgetHeader* from, std::uint32_t id) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    return reinterpret_cast<MenuItemWidget*>(
        UI_Widget_FindById(screen != nullptr ? &screen->header : from, id));
}
ElementWidget* Label(WidgetHeader* from, std::uint32_t id) {
    return reinterpret_cast<ElementWidget*>(Item(from, id));
}
// Gives ITEM_TEXT_ID_UNSET when the item has no text id, so it never equals a chosen text.
std::uint16_t ShownText(const MenuItemWidget* item) {
    return item->text_id != nullptr ? *item->text_id : ITEM_TEXT_ID_UNSET;
}
// Posts nothing: it broadcasts EVT_REFRESH directly from widget through GUI_Broadcast, which runs
// the items' refresh functions.
void RefreshSubtree(WidgetHeader* widget) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(widget, &refresh);
}
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
}
std::uint32_t OpenList(MenuItemWidget* item, std::uint8_t count, const std::uint16_t* texts) {
    // ChoiceList is shared by every option list, so the one opened last decides which texts are
    // used.
    ChoiceList = {0, count, 0, texts};
    return UI_OptionList_OpenAtValue(item);
}
void OpenKeyboard(KeyboardRequest* request, std::uint8_t slot) {
    // A handle is made only when the old one no longer resolves, so repeated openings reuse it; if
    // the queue is full the post is dropped and the keyboard does not open.
    if (UI_Handle_Resolve(g_request_handles[slot]) == 0) {
        g_request_handles[slot] = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(request));
    }
    APP_QUEUE_TryPut(&GuiEventQueue,
                     {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_request_handles[slot]});
}

// Numbers: the set-up value text (up to three decimals in seven places), whole numbers without
// decimals, and entries read back from a keyboard buffer.
void ValueText(char16_t* text, float value) {
    // The number of decimals is chosen by FMT_DecimalsForSignedValue from the value, up to
    // kDecimals.
    FMT_ValueText(text, ITEM_TEXT_UNITS, value, FMT_DecimalsForSignedValue(kDecimals, value),
                  kShownMax, kShownMin);
}
void WholeText(char16_t* text, float value) {
    FMT_ValueText(text, ITEM_TEXT_UNITS, value, 0, kShownMax, kShownMin);
}
void Narrow(const char16_t* text, char* out, std::size_t size) {
    std::size_t n = 0;
    // Copies at most size - 1 units and puts '?' for any unit above 0x7F; a null text gives an
    // empty string. size must be at least 1.
    for (; text != nullptr && text[n] != 0 && n + 1 < size; ++n) {
        out[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
    }
    out[n] = 0;
}
float ReadNumber(const char16_t* text, std::uint32_t unit, std::uint8_t prefix) {
    char ascii[24];
    Narrow(text, ascii, sizeof ascii);
    // The value starts at 0 so that it has a defined value if FMT_ParseScaled does not set it.
    float value = 0.0f;
    FMT_ParseScaled(unit, prefix, ascii, &value);
    return value;
}
// value as the screen prints it with no decimals, read back.
float RoundWhole(float value) {
    // Prints the value without decimals and parses that text back, so the stored number equals the
    // whole number shown.
    char16_t text[24];
    FMT_ValueText(text, std::size(text), value, 0, kShownMax, kShownMin);
    return ReadNumber(text, kUnitPercent, UI_KEYBOARD_NO_PREFIX);
}
void SetTextVar(char16_t* var, std::size_t units, std::uint16_t text_id) {
    // Text id 0 empties the variable instead of looking up a text.
    if (text_id == 0) {
        var[0] = 0;
    } else {
        GUI_SetText(var, units, text_id);
    }
}
void EmptyValueUnits() {
    UiVar_row4_prefix_text[0] = 0;
    UiVar_row4_unit_symbol[0] = 0;
    UiVar_row5_prefix_text[0] = 0;
    UiVar_row5_unit_symbol[0] = 0;
}
// The arguments follow the field order of KeyboardRequest; the unit is narrowed to a byte, and the
// last field is null.
KeyboardRequest NumberRequest(std::uint32_t item, std::uint16_t title, std::uint8_t chars,
                              char16_t* value, std::uint32_t unit, std::uint8_t prefix,
                              std::uint8_t selector, float maximum, float minimum) {
    return {item,   UI_KEYBOARD_NUMBER, title,   chars,   value,  static_cast<std::uint8_t>(unit),
            prefix, selector,           maximum, minimum, nullptr};
}

// The set point loses its type and limits when its measurement changes.
void ResetLimits(SetpointConfig& setpoint) {
    setpoint.type = SETPOINT_TYPE_OFF;
    setpoint.high_limit = 0.0f;
    setpoint.low_limit = 0.0f;
    setpoint.upper_bound = kUpperDefault;
    setpoint.lower_bound = 0.0f;
    setpoint.margin_percent = 0.0f;
}
// The hysteresis default when the measurement's unit differs from the one last seen.
void ApplyHysteresisDefault() {
    // The unit is compared after narrowing to a byte against the unit remembered for this set
    // point, so the default overwrites the hysteresis only when the unit changes; moving from unit
    // 21 to unit 5, for example, sets 5 (percent).
    const std::uint32_t unit = CurrentUnit();
    std::uint8_t& remembered = UiEditCopies.setpoint_unit[UiSetPointScreen.setpoint];
    if (static_cast<std::uint8_t>(unit) == remembered) {
        return;
    }
    Current().hysteresis =
        HysteresisRuleOf(unit) == HysteresisRule::kAbsolute ? 0.0f : kHysteresisPercentDefault;
    remembered = static_cast<std::uint8_t>(unit);
}
void UpdateSource() {
    // The inverse of DeriveChannel: channel 2 with measurement 3 gives source 7.
    Current().source = UiSetPointScreen.channel == 0
                           ? APP_SETPOINT_SOURCE_NONE
                           : static_cast<std::uint8_t>((UiSetPointScreen.channel - 1) * 4 +
                                                       UiSetPointScreen.measurement);
}
void UpdateRows(ScreenWidget* screen) {
    if (CurrentLevel() == Level::kValues) {
        // UpdateRows runs after every choice, because each choice can change the Level.
        UI_ScreenSetPoints_ShowRows(screen);
    } else {
        UI_ScreenSetPoints_HideRows(screen);
    }
}

// ---- Page 1 -----------------------------------------------------------------------------------

std::uint32_t OpenSetpointList(MenuItemWidget* item) {
    const std::uint8_t count = SetpointCount();
    for (std::uint8_t k = 0; k < count; ++k) {
        // The set points are listed as "#1" to "#n", where n is SetpointCount.
        g_setpoint_texts[k] = static_cast<std::uint16_t>(kTextFirstNumber + k);
    }
    return OpenList(item, count, g_setpoint_texts);
}
std::uint32_t RefreshSetpoint(MenuItemWidget* item) {
    SetText(item, static_cast<std::uint16_t>(kTextFirstNumber + UiSetPointScreen.setpoint));
    return 1;
}
std::uint32_t OnSetpointChosen(WidgetHeader* widget, const AppEvent* event) {
    // Any other event goes to the default item handler.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // A text outside the offered numbers is ignored but counted as handled.
    if (text < kTextFirstNumber || text >= kTextFirstNumber + SetpointCount()) {
        return 1;
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    UiSetPointScreen.setpoint = static_cast<std::uint8_t>(text - kTextFirstNumber);
    // The new set point's channel and measurement come from its own source, so every row below
    // changes with it.
    DeriveChannel();
    SetText(item, text);
    RefreshSubtree(widget);
    UpdateRows(UI_Widget_ScreenOf(widget));
    Redraw(widget);
    return 1;
}

std::uint16_t ChannelText(std::uint8_t channel) {
    // Channel c is entry c - 1 of the channel label list.
    return channel == 0 ? kTextNone
                        : UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS,
                                               static_cast<std::uint8_t>(channel - 1));
}
std::uint32_t OpenChannelList(MenuItemWidget* item) {
    const std::uint8_t count = ChannelCount();
    // Runs up to count inclusive, because index 0 is "none", so the list has count + 1 entries.
    for (std::uint8_t channel = 0; channel <= count; ++channel) {
        g_channel_texts[channel] = ChannelText(channel);
    }
    return OpenList(item, static_cast<std::uint8_t>(count + 1), g_channel_texts);
}
std::uint32_t RefreshChannel(MenuItemWidget* item) {
    SetText(item, ChannelText(UiSetPointScreen.channel));
    return 1;
}
std::uint32_t OnChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    std::uint8_t channel = 0;
    if (text != kTextNone) {
        // The chosen text is mapped back to a 0-based channel index; one that is not below the
        // channel count is rejected.
        const std::uint16_t value = UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text);
        if (value >= ChannelCount()) {
            return 1;  // not one of the offered channels
        }
        channel = static_cast<std::uint8_t>(value + 1);
    }
    // Choosing the channel already shown keeps the measurement and limits; any other choice starts
    // at measurement 0 with reset limits.
    if (text != ShownText(item)) {
        UiSetPointScreen.measurement = 0;
        ResetLimits(Current());
    }
    UiSetPointScreen.channel = channel;
    SetText(item, text);
    if (channel != 0) {
        // A real channel loads that channel's O2 setting before the source and hysteresis default
        // are updated.
        UI_Channel_LoadO2Setting(static_cast<std::uint8_t>(channel - 1));
        UpdateSource();
        ApplyHysteresisDefault();
    } else {
        UpdateSource();
        // With no channel the remembered unit is cleared, so the next channel choice always
        // applies the hysteresis default.
        UiEditCopies.setpoint_unit[UiSetPointScreen.setpoint] = UI_EDIT_COPY_UNIT_NONE;
    }
    RefreshSubtree(widget);
    UpdateRows(UI_Widget_ScreenOf(widget));
    Redraw(widget);
    return 1;
}

std::uint16_t UnitName(std::uint32_t unit) {
    return UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, static_cast<std::uint8_t>(unit));
}
std::uint32_t OpenMeasurementList(MenuItemWidget* item) {
    for (std::uint8_t k = 0; k < kMeasurements; ++k) {
        // Each slot shows the long name of its unit; a slot without a measurement shows the name
        // of UNIT_CODE_NONE.
        g_measurement_texts[k] = UnitName(UnitOf(UiSetPointScreen.channel, k));
    }
    return OpenList(item, kMeasurements, g_measurement_texts);
}
void ShowMeasurementLabel(WidgetHeader* from) {
    ElementWidget* label = Label(from, WID_SP_MEASUREMENT_LABEL);
    const std::uint16_t text =
        UI_OptionList_TextOf(kOptionListMeasurements, UiSetPointScreen.measurement);
    SetText(label, text);
    // The label is hidden when there is no channel or the list has no text for this measurement.
    SetState(label, UiSetPointScreen.channel == 0 || text == 0 || text == TEXT_ID_EMPTY ? kHidden
                                                                                        : kShown);
}
std::uint32_t RefreshMeasurement(MenuItemWidget* item) {
    SetText(item, UnitName(CurrentUnit()));
    ShowMeasurementLabel(&item->header);
    return 1;
}
std::uint32_t OnMeasurementChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    // argument3 is the option's position, which is the measurement index; positions past the last
    // slot, or a choice made with no channel, are ignored.
    if (event->argument3 >= kMeasurements || UiSetPointScreen.channel == 0) {
        return 1;
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const auto measurement = static_cast<std::uint8_t>(event->argument3);
    // The limits are reset when either the text or the position differs from the current one, so
    // choosing the same entry again keeps them.
    if (text != ShownText(item) || measurement != UiSetPointScreen.measurement) {
        ResetLimits(Current());
    }
    UiSetPointScreen.measurement = measurement;
    UpdateSource();
    SetText(item, text);
    ShowMeasurementLabel(widget);
    // A slot without a unit leaves the hysteresis and the remembered unit as they are.
    if (CurrentUnit() != UNIT_CODE_NONE) {
        ApplyHysteresisDefault();
    }
    RefreshSubtree(widget);
    UpdateRows(UI_Widget_ScreenOf(widget));
    Redraw(widget);
    return 1;
}

const TypeListChoices& TypeChoices() {
    // The list depends on the unit: for example, unit 42 gets the totalizer list of six types.
    const TypeList list = TypeListOf(CurrentUnit());
    for (const TypeListChoices& choices : kTypeChoices) {
        if (choices.list == list) {
            return choices;
        }
    }
    return kTypeChoices[0];
}
std::uint32_t OpenTypeList(MenuItemWidget* item) {
    const TypeListChoices& choices = TypeChoices();
    for (std::uint8_t k = 0; k < choices.count; ++k) {
        g_type_texts[k] = UI_OptionList_TextOf(UI_OPTION_LIST_SETPOINT_TYPES, choices.types[k]);
    }
    return OpenList(item, choices.count, g_type_texts);
}
std::uint32_t RefreshType(MenuItemWidget* item) {
    SetText(item, UI_OptionList_TextOf(UI_OPTION_LIST_SETPOINT_TYPES, Current().type));
    return 1;
}
std::uint32_t OnTypeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const TypeListChoices& choices = TypeChoices();
    // A position beyond the offered list is ignored, because it would index past types.
    if (event->argument3 >= choices.count) {
        return 1;
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The option's position names the type; the totalizer list's sixth option is type 12.
    Current().type = choices.types[event->argument3];
    SetText(item, static_cast<std::uint16_t>(event->argument2));
    RefreshSubtree(widget);
    UpdateRows(UI_Widget_ScreenOf(widget));
    Redraw(widget);
    return 1;
}

std::uint32_t OpenRow4Keyboard(MenuItemWidget* /*item*/) {
    // For a range type, row 4 edits the upper bound, so its minimum follows the current lower
    // bound; the rest of the request was built by RefreshValue.
    if (IsRangeType(Current().type)) {
        SetPointRow4Request.minimum = Current().lower_bound;
    }
    OpenKeyboard(&SetPointRow4Request, 0);
    return 1;
}
// The keyboard has written the entry into item->text; the prefix chosen on the keyboard is read
// from UiVar_keyboard_prefix, except for percent types.
std::uint32_t OnRow4Entered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    SetpointConfig& setpoint = Current();
    const std::uint32_t unit = CurrentUnit();
    // Percent types and the reset type both store into margin_percent, but only the reset amount
    // is parsed in the measurement's unit.
    if (IsPercentType(setpoint.type)) {
        setpoint.margin_percent = ReadNumber(item->text, kUnitPercent, UI_KEYBOARD_NO_PREFIX);
    } else {
        const float value = ReadNumber(item->text, unit, UiVar_keyboard_prefix);
        switch (setpoint.type) {
            case SETPOINT_TYPE_HIGH:
                setpoint.high_limit = value;
                break;
            case SETPOINT_TYPE_LOW:
                setpoint.low_limit = value;
                break;
            case SETPOINT_TYPE_BETWEEN:
            case SETPOINT_TYPE_OUTSIDE:
                setpoint.upper_bound = value;
                break;
            case SETPOINT_TYPE_RESET_UVIV:
                setpoint.margin_percent = value;
                break;
            // The off type has no row-4 value, so nothing is stored.
            default:
                break;
        }
    }
    // RefreshValue clamps what was stored and rebuilds the request from it.
    UI_ScreenSetPoints_RefreshValue(item);
    Redraw(widget);
    return 1;
}

// Does nothing unless the value rows are shown for a between or outside type; it rewrites row 5's
// label, text, prefix and keyboard request.
std::uint32_t RefreshLower(MenuItemWidget* item) {
    const SetpointConfig& setpoint = Current();
    if (CurrentLevel() != Level::kValues || !IsRangeType(setpoint.type)) {
        return 1;
    }
    const std::uint32_t unit = CurrentUnit();
    SetText(Label(&item->header, WID_SP_ROW5_LABEL), setpoint.type == SETPOINT_TYPE_BETWEEN
                                                         ? TEXT_ID_SETPOINT_BETWEEN_LOW
                                                         : TEXT_ID_SETPOINT_OUTSIDE_LOW);
    SetpointConfig& record = Current();
    // A lower bound outside the unit's entry range, NaN included, is reset to 0 before it is
    // shown.
    if (!InRange(record.lower_bound, UNIT_ENTRY_LOWER(unit), UNIT_ENTRY_UPPER(unit))) {
        record.lower_bound = 0.0f;
    }
    const std::uint8_t prefix = ShowScaled(item->text, record.lower_bound, unit,
                                           UiVar_row5_prefix_text, UiVar_row5_unit_symbol);
    SetPointRow5Request =
        NumberRequest(ITEM_SP_ROW5, TEXT_ID_SETPOINT_BETWEEN_LOW, kRowChars, item->text, unit,
                      prefix, UNIT_PREFIX_CLASS(unit), record.upper_bound, UNIT_ENTRY_LOWER(unit));
    if (setpoint.type == SETPOINT_TYPE_OUTSIDE) {
        SetPointRow5Request.title = TEXT_ID_SETPOINT_OUTSIDE_LOW;
    }
    UiRedrawRequest = 1;
    return 1;
}
std::uint32_t OpenRow5Keyboard(MenuItemWidget* /*item*/) {
    // The maximum is read again here because the upper bound can have changed since RefreshLower
    // built the request.
    SetPointRow5Request.maximum = Current().upper_bound;
    OpenKeyboard(&SetPointRow5Request, 1);
    return 1;
}
std::uint32_t OnRow5Entered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // RefreshLower then corrects the bound, shows it and rebuilds the request.
    Current().lower_bound = ReadNumber(item->text, CurrentUnit(), UiVar_keyboard_prefix);
    RefreshLower(item);
    Redraw(widget);
    return 1;
}

// ---- Building ---------------------------------------------------------------------------------

MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                        WidgetHandlerFn handler, ItemFn refresh) {
    // Every item takes its geometry from the descriptor registered for its id.
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
}

void BuildPage1(ScreenWidget* s) {
    WidgetHeader* screen = &s->header;
    // Each chooser is added under the one before it (set point, channel, measurement, type); rows
    // 4 and 5 are both added under the type.
    MenuItemWidget* setpoint =
        AddItem(screen, ITEM_SP_SETPOINT, OpenSetpointList, OnSetpointChosen, RefreshSetpoint);
    UI_Widget_AddElement(screen, 0, WID_SP_MEASUREMENT_LABEL, nullptr, nullptr);
    ElementWidget* type_label =
        UI_Widget_AddElement(screen, 0, WID_SP_TYPE_LABEL, nullptr, nullptr);
    SetText(type_label, TEXT_ID_SETPOINT_TYPE);
    MenuItemWidget* channel = AddItem(&setpoint->header, ITEM_SP_CHANNEL, OpenChannelList,
                                      OnChannelChosen, RefreshChannel);
    MenuItemWidget* measurement =
        AddItem(&channel->header, ITEM_SP_MEASUREMENT, OpenMeasurementList, OnMeasurementChosen,
                RefreshMeasurement);
    MenuItemWidget* type =
        AddItem(&measurement->header, ITEM_SP_TYPE, OpenTypeList, OnTypeChosen, RefreshType);
    MenuItemWidget* row4 = AddItem(&type->header, ITEM_SP_ROW4, OpenRow4Keyboard, OnRow4Entered,
                                   UI_ScreenSetPoints_RefreshValue);
    MenuItemWidget* row5 =
        AddItem(&type->header, ITEM_SP_ROW5, OpenRow5Keyboard, OnRow5Entered, RefreshLower);
    UI_Widget_AddElement(&row4->header, 0, WID_SP_ROW4_LABEL, nullptr, nullptr);
    UI_Widget_AddElement(&row5->header, 0, WID_SP_ROW5_LABEL, nullptr, nullptr);
}

// The items of the page being shown, the page keys, the back key, the drop-down, then the refresh.
void BuildItems(ScreenWidget* screen) {
    // The opener's navigation items are carried over only when the parent is a screen.
    ScreenWidget* opener = GUI_AsScreen(screen->header.parent);
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    AddItem(&screen->header, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    if (UiSetPointScreen.page == 0) {
        BuildPage1(screen);
    } else {
        BuildPage2(screen);
    }
    MenuItemWidget* up =
        AddItem(&screen->header, WID_PAGE_UP, UI_ScreenSetPoints_OnPageKey, nullptr, nullptr);
    MenuItemWidget* down =
        AddItem(&screen->header, WID_PAGE_DOWN, UI_ScreenSetPoints_OnPageKey, nullptr, nullptr);
    // Page 1 greys and disables its up key and page 2 its down key.
    MenuItemWidget* greyed = UiSetPointScreen.page == 0 ? up : down;
    greyed->header.enabled = 0;
    SetState(greyed, kGreyed);
    AddItem(&screen->header, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    RefreshSubtree(&screen->header);
    // Only page 1 has the rows that UpdateRows shows or hides.
    if (UiSetPointScreen.page == 0) {
        UpdateRows(screen);
    }
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
}

void SwitchPage(ScreenWidget* screen) {
    // The old page's widgets are released before the templates are reset and the other page is
    // built on the same screen.
    GUI_DestroyChildren(&screen->header);
    UI_Widget_ResetTemplates();
    UiSetPointScreen.page = UiSetPointScreen.page == 0 ? 1 : 0;
    screen->layout = UiSetPointScreen.page == 0 ? PAGE_SET_POINTS_1 : PAGE_SET_POINTS_2;
    BuildItems(screen);
    // Init sets the page number and the page key states to match the new layout.
    UI_ScreenSetPoints_Init(screen);
    // The key that switched is greyed now: the new page's first field takes the focus.
    screen->focused_item = 0;
    screen->focused_element = GUI_ELEMENT_NONE;
    GUI_DrawScreen(&screen->header);
}

}  // namespace set_points

using namespace set_points;

// The keyboard gets only handles of these requests and reads them after the activation has
// returned, so the requests are kept in statics.
SetPointScreenState UiSetPointScreen{};
KeyboardRequest SetPointRow4Request{};
KeyboardRequest SetPointRow5Request{};
KeyboardRequest SetPointDelayRequest{};
KeyboardRequest SetPointHysteresisRequest{};

ScreenWidget* UI_ScreenSetPoints_Build(ScreenWidget* opener, std::uint32_t argument) {
    // A page switch rebuilds the set-points screen that posted it and returns that same screen
    // instead of opening a new one.
    if (argument == SETPOINT_PAGE_SWITCH && opener != nullptr &&
        opener->header.id == SCREEN_SET_POINTS) {
        SwitchPage(opener);
        return opener;
    }
    // A new screen always starts at the first set point on page 1.
    UiSetPointScreen = {0, 0, 0, 0};
    DeriveChannel();
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_SET_POINTS, PAGE_SET_POINTS_1, nullptr, opener,
                                            0, UI_ScreenSetPoints_Init, UI_ScreenSetPoints_OnClose);
    UI_Widget_ResetTemplates();
    BuildItems(screen);
    return screen;
}

std::uint32_t UI_ScreenSetPoints_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    // Any layout other than page 2 counts as page 1.
    const bool first = screen->layout != PAGE_SET_POINTS_2;
    GUI_SetByteVariable(kVarPageNumber, first ? 1 : 2);
    GUI_SetByteVariable(kVarPageUpState, first ? kGreyed : kShown);
    GUI_SetByteVariable(kVarPageDownState, first ? kShown : kGreyed);
    return 1;
}

std::uint32_t UI_ScreenSetPoints_OnPageKey(MenuItemWidget* /*item*/) {
    // Build receives this post as a page switch; when the queue is full the key does nothing.
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_SET_POINTS, 0, SETPOINT_PAGE_SWITCH});
    return 1;
}

void UI_ScreenSetPoints_ShowRows(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    // ShowMeasurementLabel can hide the measurement label again even though its item is shown.
    SetState(Item(root, ITEM_SP_MEASUREMENT), kShown);
    ShowMeasurementLabel(root);
    SetState(Item(root, ITEM_SP_TYPE), kShown);
    SetState(Label(root, WID_SP_TYPE_LABEL), kShown);
    SetState(Item(root, ITEM_SP_ROW4), kShown);
    SetState(Label(root, WID_SP_ROW4_LABEL), kShown);
    const bool range = IsRangeType(Current().type);
    // Row 5 exists only for between and outside types; otherwise its prefix and unit texts are
    // emptied so they leave nothing on the display.
    SetState(Item(root, ITEM_SP_ROW5), range ? kShown : kHidden);
    SetState(Label(root, WID_SP_ROW5_LABEL), range ? kShown : kHidden);
    if (!range) {
        UiVar_row5_prefix_text[0] = 0;
        UiVar_row5_unit_symbol[0] = 0;
    }
    GUI_SetByteVariable(kVarPageUpState, kGreyed);
    GUI_SetByteVariable(kVarPageIndicator, 1);
    GUI_SetByteVariable(kVarPageDownState, kShown);
    // Both rows are refreshed so their texts and keyboard requests match the current type.
    if (MenuItemWidget* row4 = Item(root, ITEM_SP_ROW4)) {
        UI_ScreenSetPoints_RefreshValue(row4);
    }
    if (MenuItemWidget* row5 = Item(root, ITEM_SP_ROW5)) {
        RefreshLower(row5);
    }
}

void UI_ScreenSetPoints_HideRows(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    const Level level = CurrentLevel();
    // Without a channel the measurement is hidden too; with a channel but no unit the measurement
    // stays and the type is hidden.
    if (level == Level::kNoChannel) {
        SetState(Item(root, ITEM_SP_MEASUREMENT), kHidden);
        SetState(Label(root, WID_SP_MEASUREMENT_LABEL), kHidden);
    }
    if (level == Level::kNoChannel || level == Level::kNoUnit) {
        SetState(Item(root, ITEM_SP_TYPE), kHidden);
        SetState(Label(root, WID_SP_TYPE_LABEL), kHidden);
    } else {
        SetState(Item(root, ITEM_SP_MEASUREMENT), kShown);
        SetState(Item(root, ITEM_SP_TYPE), kShown);
        SetState(Label(root, WID_SP_TYPE_LABEL), kShown);
    }
    for (std::uint32_t id : {ITEM_SP_ROW4, ITEM_SP_ROW5}) {
        SetState(Item(root, id), kHidden);
    }
    for (std::uint32_t id : {WID_SP_ROW4_LABEL, WID_SP_ROW5_LABEL}) {
        SetState(Label(root, id), kHidden);
    }
    // The value rows and the page indicators are hidden in every non-value level.
    EmptyValueUnits();
    GUI_SetByteVariable(kVarPageUpState, kHidden);
    GUI_SetByteVariable(kVarPageIndicator, kHidden);
    GUI_SetByteVariable(kVarPageDownState, kHidden);
}

std::uint32_t UI_ScreenSetPoints_RefreshValue(MenuItemWidget* item) {
    if (CurrentLevel() != Level::kValues) {
        return 1;
    }
    SetpointConfig& setpoint = Current();
    const std::uint32_t unit = CurrentUnit();
    // The row-4 label is the type's entry in the row-4 label list.
    const std::uint16_t label =
        UI_OptionList_TextOf(UI_OPTION_LIST_SETPOINT_ROW4_LABELS, setpoint.type);
    SetText(Label(&item->header, WID_SP_ROW4_LABEL), label);
    KeyboardRequest& request = SetPointRow4Request;
    if (IsPercentType(setpoint.type)) {
        // The percent is clamped to 0..kPercentMax and rounded to a whole number, so a NaN becomes
        // 0.
        setpoint.margin_percent =
            RoundWhole(ClampNumber(setpoint.margin_percent, 0.0f, kPercentMax));
        ShowPercent(item->text, setpoint.margin_percent, UiVar_row4_prefix_text,
                    UiVar_row4_unit_symbol);
        request =
            NumberRequest(ITEM_SP_ROW4, label, kRowChars, item->text, kUnitPercent,
                          UI_KEYBOARD_NO_PREFIX, UI_KEYBOARD_NO_PREFIX_LAYOUT, kPercentMax, 0.0f);
    } else if (setpoint.type == SETPOINT_TYPE_RESET_UVIV) {
        // The reset amount is clamped to its own range and is entered with kResetChars characters.
        setpoint.margin_percent = ClampNumber(setpoint.margin_percent, SETPOINT_RESET_AMOUNT_MIN,
                                              SETPOINT_RESET_AMOUNT_MAX);
        const std::uint8_t prefix = ShowScaled(item->text, setpoint.margin_percent, unit,
                                               UiVar_row4_prefix_text, UiVar_row4_unit_symbol);
        request = NumberRequest(ITEM_SP_ROW4, TEXT_ID_SETPOINT_RESET_AMOUNT, kResetChars,
                                item->text, unit, prefix, UNIT_PREFIX_CLASS(unit),
                                SETPOINT_RESET_AMOUNT_MAX, SETPOINT_RESET_AMOUNT_MIN);
    } else {
        // The between and outside types show their upper bound in row 4.
        const float value = setpoint.type == SETPOINT_TYPE_HIGH  ? setpoint.high_limit
                            : setpoint.type == SETPOINT_TYPE_LOW ? setpoint.low_limit
                                                                 : setpoint.upper_bound;
        const std::uint8_t prefix =
            ShowScaled(item->text, value, unit, UiVar_row4_prefix_text, UiVar_row4_unit_symbol);
        request =
            NumberRequest(ITEM_SP_ROW4, label, kRowChars, item->text, unit, prefix,
                          UNIT_PREFIX_CLASS(unit), UNIT_ENTRY_UPPER(unit), UNIT_ENTRY_LOWER(unit));
    }
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_ScreenSetPoints_OnClose(ScreenWidget** top, const AppEvent* event) {
    // Only EVT_BACK asks the question; any other close event returns 1.
    if (event->code != EVT_BACK) {
        return 1;
    }
    ScreenWidget* question = UI_Dialog_AskYesNoCancel(
        event, *top, UI_ScreenSetPoints_Save, UI_ScreenSetPoints_Discard, UI_Item_PostValueEvent);
    // If no question could be opened, 1 is returned and the top screen stays.
    if (question == nullptr) {
        return 1;
    }
    *top = question;
    return 2;
}

std::uint32_t UI_ScreenSetPoints_Save(MenuItemWidget* /*item*/) {
    // The set points are applied first, then their relay sources, then the relays are set up again
    // from their records.
    UI_EditCopy_ApplySetpoints();
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_SETPOINT);
    APP_RELAY_Initialize(APP_RELAY_GetRecords());
    // The question waits for the commit; its wait timer bounds how long the user sees nothing.
    UiSaveWaitFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, 20, 0, nullptr, 0);
    return 1;
}

std::uint32_t UI_ScreenSetPoints_Discard(MenuItemWidget* item) {
    // Both copies are reloaded from the current settings, then the value event is posted as in the
    // cancel case.
    UI_EditCopy_LoadSetpoints();
    UI_EditCopy_LoadRelays();
    return UI_Item_PostValueEvent(item);
}
