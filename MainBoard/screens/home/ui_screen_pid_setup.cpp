/*
 * Edits the PID controller setup held in the edit copy UiEditCopies.pid and the controller's relay
 * users in RelaySourceTable, over up to three pages drawn from five page builders. UiPidSetup
 * holds the page number, the page_row into PidPageTable, and the channel and slot derived from the
 * record's source byte. Page 3 exists only with an assigned channel and a known unit. Choice rows
 * fill their PidChoiceListTable entry, open the shared drop-down and take its answer as
 * EVT_SET_VALUE in StoreChoice. Number rows post a PidNumberEntryTable request to the keyboard and
 * parse its answer in StoreNumber. OnLeave's save question either applies the copies, including
 * the relay condition bits, or reloads them.
 */
#include "ui_screen_pid_setup.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "app_format.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_pid_characteristic.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_screen_aout_conflict.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_screen_relay_conflict.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

namespace {

// ---- Texts ------------------------------------------------------------------------------------

constexpr std::uint16_t kTextNone = screens::RELAY_TEXT_NONE;
constexpr std::uint16_t kTextHash1 = screens::RELAY_TEXT_FIRST;  // "#1" .. "#4"
constexpr std::uint16_t kTextDigit1 = TEXT_ID_PLAIN_NUMBER_1;    // "1", "2"

constexpr std::uint8_t kListSlotLabels = 20;   // "M1" .. "M4"
constexpr std::uint8_t kListPidModes = 232;    // "Relay PL", "Relay PF", "Aout"
constexpr std::uint8_t kListAutoManual = 233;  // "Auto", "Manual"
constexpr std::uint8_t kListSides = 234;       // "1-sided", "2-sided"

constexpr std::uint8_t kUnitSeconds = 135;
constexpr std::uint8_t kUnitPulsesPerMinute = 127;
constexpr std::uint8_t kUnitPercent = 37;
// Source value meaning no channel and measurement are assigned. It is also the value written when
// the channel is set to None.
constexpr std::uint8_t kNoneAssigned = 0xFF;
constexpr std::uint8_t kSlots = APP_SETTINGS_SLOTS;
constexpr std::uint8_t kOutputs = APP_PID_OUTPUTS;
// Page-key state used for a key that cannot move further.
constexpr std::uint8_t kGreyed = 1;
// output_type values above this are shown and paged as mode 0.
constexpr std::uint8_t kModeAout = 2;
constexpr std::uint8_t kConditionSources = 4;  // slots 24-27; 26 and 27 carry no relay

// Choice rows.
enum ChoiceRow : std::uint8_t {
    // Each value is stored as the item's value and indexes PidChoiceListTable. kChoiceRange2
    // borrows kChoiceRange1's list through ListRowOf.
    kChoiceController = 0,
    kChoiceChannel = 1,
    kChoiceMeasurement = 2,
    kChoiceDisplayLine = 3,
    kChoiceHold = 4,
    kChoiceAutoManual = 5,
    kChoiceMode = 6,
    kChoicePlRelay1 = 7,
    kChoicePlRelay2 = 8,
    kChoicePfRelay1 = 9,
    kChoicePfRelay2 = 10,
    kChoiceAout1 = 11,
    kChoiceAout2 = 12,
    kChoiceSides = 13,
    kChoiceRange1 = 14,
    kChoiceRange2 = 15,
};
// Number rows 0-4 (5-12: pid_setup::kRow*).
enum NumberRow : std::uint8_t {
    // Indexes PidNumberEntryTable and NumberField. Rows 0 and 1 are whole numbers stored outside
    // the float fields.
    kNumberPulseLength = 0,
    kNumberPulseFreq = 1,
    kNumberGain = 2,
    kNumberTr = 3,
    kNumberTd = 4,
};

using screen_parts::ByteVar;
// Field boxes 80 x 17; title in path form ending in "PID Controller".
constexpr ByteVar kInitVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 30}};
// Written after every stored choice, including the mode change that rebuilds the rows.
constexpr ByteVar kChoiceVariables[] = {{169, 80}, {170, 15}};
// Set to 1 when there is more than one page and to ITEM_STATE_HIDDEN otherwise.
constexpr std::uint16_t kVarPageIndicator = 108;

// ---- Lists ------------------------------------------------------------------------------------

const std::uint16_t kControllerTexts[] = {kTextHash1};
const std::uint16_t kHoldTexts[] = {TEXT_ID_HOLD_MODE_OFF, TEXT_ID_HOLD_MODE_LAST_VALUE};
const std::uint16_t kRangeTexts[] = {TEXT_ID_AOUT_RANGE_0_20, TEXT_ID_AOUT_RANGE_4_20};
const std::uint16_t kNoYesTexts[] = {TEXT_ID_WIZARD_NO, TEXT_ID_WIZARD_YES};
// Pulse-length output 1 offers #1 or #3 and output 2 offers #2 or #4. Pulse-frequency outputs
// offer only #3 or #4.
const std::uint16_t kPlRelay1Texts[] = {kTextNone, kTextHash1, kTextHash1 + 2};
const std::uint16_t kPlRelay2Texts[] = {kTextNone, kTextHash1 + 1, kTextHash1 + 3};
const std::uint16_t kPfRelay1Texts[] = {kTextNone, kTextHash1 + 2};
const std::uint16_t kPfRelay2Texts[] = {kTextNone, kTextHash1 + 3};
// "None", "#1" .. "#4": the relay and analog output numbers the record may hold.
const std::uint16_t kNumberTexts[] = {kTextNone, kTextHash1, kTextHash1 + 1, kTextHash1 + 2,
                                      kTextHash1 + 3};

// These text arrays are filled just before their drop-down opens. The channel list holds "None"
// plus one text per channel.
std::uint16_t g_channel_texts[APP_CHANNEL_CHANNEL_MAX + 1];
std::uint16_t g_measurement_texts[kSlots];
std::uint16_t g_line_texts[kSlots + 1];
std::uint16_t g_auto_manual_texts[2];
std::uint16_t g_mode_texts[3];
std::uint16_t g_sides_texts[2];
// One list per output, rebuilt on open without the number the other output holds.
std::uint16_t g_aout_texts[kOutputs][std::size(kNumberTexts)];

// One UI handle for the drop-down request and one for the keyboard request: only one of each is
// open at a time, and the UI's 32 handle slots are shared by every screen.
std::uint32_t g_choice_handle = 0;
std::uint32_t g_number_handle = 0;

// ---- Record access ----------------------------------------------------------------------------

PidSettings& Pid() {
    // Every edit goes to the edit copy. Nothing here writes the live settings until ApplyChanges.
    return UiEditCopies.pid;
}
std::uint16_t& RelayUser(std::uint8_t output) {
    // Outputs 0 and 1 own the two relay-user entries starting at PID_RELAY_SLOT.
    return RelaySourceTable[PID_RELAY_SLOT + output];
}
std::uint8_t ChannelCount() {
    // Caps the topology's count at APP_CHANNEL_CHANNEL_MAX, the size the channel text list is
    // built for.
    return std::min(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
}
// The unit code of channel (1-based) slot's measurement; 0 without one.
std::uint32_t UnitOf(std::uint8_t channel, std::uint8_t slot) {
    // Channel 0 means none. A channel beyond the count also gives UNIT_CODE_NONE.
    if (channel == 0 || channel > ChannelCount()) {
        return UNIT_CODE_NONE;
    }
    const MeasurementEntry* entry =
        APP_SETTINGS_GetActiveMeasurement(static_cast<std::uint8_t>(channel - 1), slot);
    return entry != nullptr ? entry->unit_code : UNIT_CODE_NONE;
}
// The text of value in list (count entries); a value beyond the list shows its first entry.
std::uint16_t Listed(const std::uint16_t* list, std::size_t count, std::uint32_t value) {
    return value < count ? list[value] : list[0];
}
// Position of text in list, 0 when absent.
std::uint8_t PositionOf(const std::uint16_t* list, std::size_t count, std::uint16_t text) {
    for (std::size_t k = 0; k < count; ++k) {
        if (list[k] == text) {
            return static_cast<std::uint8_t>(k);
        }
    }
    // An absent text maps to position 0, the same as the first entry, which is "None" in the text
    // lists this screen keeps.
    return 0;
}
// Counts the outputs holding a number from 1 to APP_AOUT_COUNT. 0 means none. The sides row is
// shown only when the count is exactly 1.
std::uint8_t AssignedOutputs() {
    std::uint8_t assigned = 0;
    for (const std::uint8_t output : Pid().analog_output) {
        assigned = static_cast<std::uint8_t>(assigned + (output >= 1 && output <= APP_AOUT_COUNT));
    }
    return assigned;
}
bool HartOn() {
    return APP_SETTINGS_GetHartMode() != 0;
}
void FillFromList(std::uint16_t* texts, std::size_t count, std::uint8_t list) {
    for (std::size_t k = 0; k < count; ++k) {
        texts[k] = UI_OptionList_TextOf(list, static_cast<std::uint8_t>(k));
    }
}

// ---- Screen state -----------------------------------------------------------------------------

// Channel and slot from the edit copy's assignment; an assignment beyond the topology's
// measurements counts as none (it is not written back).
void DeriveAssignment() {
    // The source byte packs channel and slot as (channel - 1) * kSlots + slot. For example, if
    // kSlots were 4, a = 6 would give channel 2, slot 2.
    const std::uint8_t a = Pid().source;
    const std::uint8_t channels = ChannelCount();
    if (a == kNoneAssigned || a >= channels * kSlots) {
        UiPidSetup.channel = 0;
        UiPidSetup.slot = 0;
        return;
    }
    UiPidSetup.channel = static_cast<std::uint8_t>(a / kSlots + 1);
    UiPidSetup.slot = a % kSlots;
}
void UpdatePageCount() {
    // The curve page needs both a unit and a channel, so without them the screen has two pages.
    UiPidSetup.page_count =
        UiEditCopies.pid_unit != UNIT_CODE_NONE && UiPidSetup.channel != 0 ? 3 : 2;
    UiVar_page_count = UiPidSetup.page_count;
}
void WriteDefaults(std::uint32_t unit) {
    // Only the pH unit selects different characteristic defaults. Every other unit, including
    // none, gets the same ones.
    pid_setup::SetCharacteristicDefaults(Pid(), unit == pid_setup::kUnitPh);
}

ScreenWidget* PidScreen(WidgetHeader* from) {
    return UI_Widget_ScreenOf(from);
}
void Redraw(ScreenWidget* screen) {
    if (screen != nullptr) {
        screen->header.draw(&screen->header);
    }
}
void RefreshAll(WidgetHeader* from) {
    if (ScreenWidget* screen = PidScreen(from)) {
        // The refresh broadcast reaches every row, so each row's refresh callback re-reads the
        // record.
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(&screen->header, &refresh);
    }
}
void HideSlotLabel(WidgetHeader* from) {
    // Clears the label's text as well as hiding it.
    if (ElementWidget* label = Label(from, WID_PID_SLOT_LABEL)) {
        if (label->text != nullptr) {
            label->text[0] = 0;
        }
        HideLabel(label);
    }
}
// The slot label "M1" .. "M4" (hidden when the list has no text for the slot).
void ShowSlotLabel(WidgetHeader* from) {
    const std::uint16_t text = UI_OptionList_TextOf(kListSlotLabels, UiPidSetup.slot);
    // A slot with no text in the list hides the label instead of showing an empty one.
    if (text == 0 || text == TEXT_ID_EMPTY) {
        HideSlotLabel(from);
        return;
    }
    ShowLabel(Label(from, WID_PID_SLOT_LABEL), text);
}
void HideRow(WidgetHeader* from, std::uint32_t id) {
    if (MenuItemWidget* row = Row(from, id)) {
        if (row->text != nullptr) {
            row->text[0] = 0;
        }
        Hide(row);
    }
}

// ---- Pages ------------------------------------------------------------------------------------

MenuItemWidget* AddChoice(ScreenWidget* screen, std::uint32_t id, std::uint8_t row) {
    // The row number becomes the item's value. The three callbacks open, store and refresh it.
    return GUI_CreateItem(&screen->header, row, UI_Item_FindDescriptor(id),
                          UI_ScreenPidSetup_OpenChoice, UI_ScreenPidSetup_StoreChoice,
                          UI_ScreenPidSetup_RefreshChoice);
}
MenuItemWidget* AddNumber(ScreenWidget* screen, std::uint32_t id, std::uint8_t row) {
    return GUI_CreateItem(&screen->header, row, UI_Item_FindDescriptor(id),
                          UI_ScreenPidSetup_EditNumber, UI_ScreenPidSetup_StoreNumber,
                          UI_ScreenPidSetup_RefreshNumber);
}
void AddLabel(ScreenWidget* screen, std::uint32_t id, std::uint16_t text) {
    ShowLabel(UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr), text);
}
void AddTuningRows(ScreenWidget* screen) {
    AddNumber(screen, ITEM_PID_ROW_5, kNumberGain);
    AddNumber(screen, ITEM_PID_ROW_6, kNumberTr);
    AddNumber(screen, ITEM_PID_TD, kNumberTd);
}
void RebuildPage(ScreenWidget* screen) {
    // The old rows are destroyed with the children, and the focus is cleared because the focused
    // element no longer exists.
    GUI_DestroyChildren(&screen->header);
    UI_Widget_ResetTemplates();
    UI_ScreenPidSetup_BuildPage(screen);
    screen->focused_element = GUI_ELEMENT_NONE;
}

// ---- Choices ----------------------------------------------------------------------------------

// The drop-down row of a choice row (the range of output 2 shares the list of output 1).
std::uint8_t ListRowOf(std::uint8_t row) {
    return row == kChoiceRange2 ? static_cast<std::uint8_t>(kChoiceRange1) : row;
}
std::uint16_t ChannelText(std::uint8_t channel) {
    // Channel 0 shows "None". Channel n shows entry n - 1 of the channel label list.
    return channel == 0 ? kTextNone
                        : UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS,
                                               static_cast<std::uint8_t>(channel - 1));
}
std::uint16_t UnitName(std::uint32_t unit) {
    return UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, static_cast<std::uint8_t>(unit));
}
std::uint16_t LineText(std::uint8_t line) {
    return line >= 1 && line <= kSlots
               ? UI_OptionList_TextOf(kListSlotLabels, static_cast<std::uint8_t>(line - 1))
               : kTextNone;
}
void BuildLineTexts() {
    g_line_texts[0] = kTextNone;
    for (std::uint8_t k = 1; k <= kSlots; ++k) {
        g_line_texts[k] = LineText(k);
    }
}
// "None", "#1" .. "#4" without the output the other controller output uses; the count.
std::uint8_t BuildAoutTexts(std::uint8_t output) {
    // For example, if output 1 holds #2 (value 2), output 0's list becomes None, #1, #3, #4 with a
    // count of 4. If the other output holds 0, all five entries stay.
    const std::uint8_t other = Pid().analog_output[1 - output];
    std::uint8_t count = 0;
    for (std::uint8_t v = 0; v < std::size(kNumberTexts); ++v) {
        if (v == 0 || v != other) {
            g_aout_texts[output][count++] = kNumberTexts[v];
        }
    }
    return count;
}
// The handle of address in *handle: kept while it still names address, else the old one freed
// (when it is still this screen's) and a new one made.
std::uint32_t HandleOf(const void* record, std::uint32_t* handle) {
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    const std::uintptr_t current = UI_Handle_Resolve(*handle);
    if (current != address) {
        if (current != 0) {
            UI_Handle_Release(*handle);
        }
        *handle = UI_Handle_Make(address);
    }
    return *handle;
}

void TakeRelay(MenuItemWidget* item, const AppEvent* event, std::uint8_t output) {
    // Only an answer reporting the relay as taken copies the relay into the record. A conflict
    // leaves the record as it was.
    const screens::RelayFieldAnswer answer =
        screens::RelayField{&RelayUser(output), false}.OnChoice(item, event);
    if (answer == screens::RelayFieldAnswer::kTaken) {
        Pid().relay[output] = RelaySourceRelay(RelayUser(output));
    }
}
// Both controller outputs lose their relays (they leave the relays' user lists).
void DropRelays() {
    // Each output's user leaves the user lists under its old relay code, is set to relay 0, and is
    // added back, and the record's relay is zeroed to match.
    for (std::uint8_t output = 0; output < kOutputs; ++output) {
        std::uint16_t* user = &RelayUser(output);
        UI_ScreenRelayConflict_FindConflicts(0, RelaySourceCode(*user));
        UI_ScreenRelayConflict_RemoveUser(user);
        RelaySourceSetRelay(user, 0);
        UI_ScreenRelayConflict_AddUser(user);
        Pid().relay[output] = 0;
    }
}

void StoreChannel(MenuItemWidget* item, std::uint8_t channel) {
    UiPidSetup.channel = channel;
    WidgetHeader* from = &item->header;
    // No channel: the source becomes none, the unit none, the measurement row and slot label are
    // hidden, and the defaults are written for no unit.
    if (channel == 0) {
        Pid().source = kNoneAssigned;
        UiEditCopies.pid_unit = UNIT_CODE_NONE;
        HideSlotLabel(from);
        HideRow(from, ITEM_PID_ROW_3);
        WriteDefaults(UNIT_CODE_NONE);
    } else {
        UI_Channel_LoadO2Setting(static_cast<std::uint8_t>(channel - 1));
        // The new channel keeps the previously chosen slot.
        Pid().source = static_cast<std::uint8_t>((channel - 1) * kSlots + UiPidSetup.slot);
        const std::uint32_t unit = UnitOf(channel, UiPidSetup.slot);
        UiEditCopies.pid_unit = static_cast<std::uint8_t>(unit);
        if (MenuItemWidget* measurement = Row(from, ITEM_PID_ROW_3)) {
            SetState(measurement->state, ITEM_STATE_SHOWN);
        }
        ShowSlotLabel(from);
        WriteDefaults(unit);
    }
    // The page count can change with the channel, so it is updated before the refresh.
    UpdatePageCount();
    RefreshAll(from);
}

void StoreMeasurement(MenuItemWidget* item, std::uint16_t text, std::uint8_t slot) {
    UiPidSetup.slot = slot;
    // StoreChoice calls this only with a channel, so channel - 1 does not wrap.
    Pid().source = static_cast<std::uint8_t>((UiPidSetup.channel - 1) * kSlots + slot);
    const std::uint32_t unit = UnitOf(UiPidSetup.channel, slot);
    WriteDefaults(unit);
    // Choosing a slot whose text is the no-unit name writes the defaults and source but leaves
    // pid_unit as it was, with no refresh.
    if (text != UnitName(UNIT_CODE_NONE)) {
        UiEditCopies.pid_unit = static_cast<std::uint8_t>(unit);
        RefreshAll(&item->header);
    }
    UpdatePageCount();
}

void StoreMode(ScreenWidget* screen, std::uint8_t mode) {
    // A mode change clears both analog outputs and both relays. SelectPage then picks the page row
    // for the new mode, and the rows are rebuilt.
    Pid().output_type = mode;
    Pid().analog_output[0] = 0;
    Pid().analog_output[1] = 0;
    DropRelays();
    UI_ScreenPidSetup_SelectPage(screen, UiPidSetup.page);
    RebuildPage(screen);
}

// Output 0 or 1's analog output from the chosen text; false when the conflict popup decides.
bool StoreAout(MenuItemWidget* item, const AppEvent* event, std::uint8_t output) {
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // Position 0 is "None". Positions 1 to 4 are output numbers, and the popup gets the zero-based
    // number v - 1.
    const std::uint8_t v = PositionOf(kNumberTexts, std::size(kNumberTexts), text);
    // When the popup answers 1, the record is not written and the caller does not show the choice.
    if (v != 0 && UI_ScreenAoutConflict_Open(
                      item->header.id, AOUT_OWNER_PID, static_cast<std::uint16_t>(event->argument3),
                      static_cast<std::uint8_t>(v - 1), g_aout_texts[output]) == 1) {
        return false;
    }
    Pid().analog_output[output] = v;
    if (MenuItemWidget* sides = Row(&item->header, ITEM_PID_SIDES)) {
        // The sides row is visible only while exactly one analog output is assigned.
        SetState(sides->state, AssignedOutputs() == 1 ? ITEM_STATE_SHOWN : ITEM_STATE_HIDDEN);
    }
    return true;
}

// Index c of the row's list beyond its count: an answer this row never offered. The relay rows
// and the display line go by the chosen text (the relay conflict question answers with the relay
// number).
bool Offered(std::uint8_t row, std::uint32_t index) {
    if (row == kChoiceDisplayLine || (row >= kChoicePlRelay1 && row <= kChoicePfRelay2)) {
        return true;
    }
    // Compared with the count OpenChoice set when this list was last opened.
    return index < PidChoiceListTable[ListRowOf(row)].count;
}

// ---- Numbers ----------------------------------------------------------------------------------

float* NumberField(std::uint8_t row) {
    PidSettings& p = Pid();
    // Position k holds the field of number row k, so this order must follow NumberRow and the
    // pid_setup row constants.
    float* const fields[] = {nullptr,
                             nullptr,
                             &p.gain,
                             &p.tn_min,
                             &p.tv_min,
                             &p.set_point,
                             &p.dead_band,
                             &p.low_limit,
                             &p.high_limit,
                             &p.low_corner,
                             &p.high_corner,
                             &p.low_output_percent,
                             &p.high_output_percent};
    // Rows past the table return null.
    return row < std::size(fields) ? fields[row] : nullptr;
}
bool IsCharacteristicValue(std::uint8_t row) {
    // The rows edited with the record's unit and a prefix. The output-percent rows are not among
    // them.
    return row >= pid_setup::kRowSetPoint && row <= pid_setup::kRowCornerHigh;
}
void ShowNumberText(MenuItemWidget* item, float value, std::uint8_t decimals) {
    char text[32];
    // A formatting failure shows an empty text.
    if (APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, value, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    ShowPlain(item, text);
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
}
// The prefix and unit page variables beside a characteristic row of the popup.
void ShowUnitTexts(const MenuItemWidget* item, std::uint8_t prefix) {
    // The value-1 row uses the row-4 prefix and unit variables. Every other row uses the row-5
    // ones.
    const bool first = item->header.id == ITEM_PID_VALUE_1;
    char16_t* prefix_var = first ? UiVar_row4_prefix_text : UiVar_row5_prefix_text;
    char16_t* unit_var = first ? UiVar_row4_unit_symbol : UiVar_row5_unit_symbol;
    const std::size_t prefix_units =
        first ? std::size(UiVar_row4_prefix_text) : std::size(UiVar_row5_prefix_text);
    const std::size_t unit_units =
        first ? std::size(UiVar_row4_unit_symbol) : std::size(UiVar_row5_unit_symbol);
    GUI_SetText(prefix_var, prefix_units, UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix));
    GUI_SetText(unit_var, unit_units,
                UI_OptionList_TextOf(UI_OPTION_LIST_UNITS,
                                     static_cast<std::uint8_t>(UiEditCopies.pid_unit)));
}
// The number "%.0f" prints for value, read back.
float Whole(float value) {
    // Formats with 0 decimals and parses back. For example, 12.6 prints "13" and returns 13. If
    // parsing fails, the unrounded value is returned.
    char text[32];
    const std::size_t length =
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 0, value, text, sizeof text);
    float whole = value;
    std::from_chars(text, text + length, whole);
    return whole;
}
void StoreWhole(std::uint8_t row, float value) {
    const KeyboardRequest& r = PidNumberEntryTable[row];
    // Rounded, clamped to the request's bounds, then narrowed. For example, a pulse length of 0.4
    // rounds to 0 and is clamped to 1.
    const auto clamped = static_cast<std::uint16_t>(
        std::clamp(Whole(value), static_cast<float>(r.minimum), static_cast<float>(r.maximum)));
    // Row 0 is the pulse length. Any other row given here is the pulse frequency.
    if (row == kNumberPulseLength) {
        Pid().pulse_period_s = clamped;
    } else {
        Pid().max_pulse_frequency = clamped;
    }
}
void StoreCharacteristic(MenuItemWidget* item, std::uint8_t row) {
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    // The keyboard's prefix is kept even when parsing fails, so the next edit opens with it.
    UiPidSetupPage.prefix[row - pid_setup::kRowSetPoint] = prefix;
    char ascii[32];
    ReadPlain(item, ascii, sizeof ascii);
    float value = 0.0f;
    // A text that does not parse with the unit and prefix leaves the record unchanged.
    if (!FMT_ParseScaled(UiEditCopies.pid_unit, prefix, ascii, &value)) {
        return;
    }
    *NumberField(row) = value;
    pid_setup::FollowEntry(Pid(), row);
    // A corner edit also refreshes the value-2 row, whose percent is tied to the corner.
    if (row == pid_setup::kRowCornerLow || row == pid_setup::kRowCornerHigh) {
        if (MenuItemWidget* percent = Row(&item->header, ITEM_PID_VALUE_2)) {
            UI_ScreenPidSetup_RefreshNumber(percent);
        }
    }
}

constexpr KeyboardRequest NumberRequest(std::uint32_t item, std::uint16_t title, std::uint8_t chars,
                                        std::uint8_t unit, double minimum, double maximum) {
    // In this initializer the maximum comes before the minimum.
    return {item,
            UI_KEYBOARD_NUMBER,
            title,
            chars,
            nullptr,
            unit,
            UI_KEYBOARD_NO_PREFIX,
            UI_KEYBOARD_NO_PREFIX_LAYOUT,
            maximum,
            minimum,
            nullptr};
}

}  // namespace

// ---- Tables and state -------------------------------------------------------------------------

PidSetupScreenState UiPidSetup{};

// Indexed by page_row: 0 is the general page, 1 to 3 are the output page for modes 0 to 2, and 4
// is the curve page.
const PidPageRow PidPageTable[PID_PAGE_ROWS] = {
    {PAGE_PID_GENERAL, UI_ScreenPidSetup_BuildGeneralPage},
    {PAGE_PID_OUTPUTS, UI_ScreenPidSetup_BuildPulseLengthPage},
    {PAGE_PID_OUTPUTS, UI_ScreenPidSetup_BuildPulseFreqPage},
    {PAGE_PID_OUTPUTS, UI_ScreenPidSetup_BuildAoutPage},
    {PAGE_PID_CURVE, UI_ScreenPidSetup_BuildCurvePage},
};

// Counts are start values. OpenChoice overwrites the count for the channel, display-line, mode,
// relay and analog-output rows before each open.
ChoiceListRecord PidChoiceListTable[PID_CHOICE_ROWS] = {
    {0, 1, 0, kControllerTexts},
    {0, 1, 0, g_channel_texts},
    {0, kSlots, 0, g_measurement_texts},
    {0, kSlots + 1, 0, g_line_texts},
    {0, 2, 0, kHoldTexts},
    {0, 2, 0, g_auto_manual_texts},
    {0, 3, 0, g_mode_texts},
    {0, 3, 0, kPlRelay1Texts},
    {0, 3, 0, kPlRelay2Texts},
    {0, 2, 0, kPfRelay1Texts},
    {0, 2, 0, kPfRelay2Texts},
    {0, 5, 0, g_aout_texts[0]},
    {0, 5, 0, g_aout_texts[1]},
    {0, 2, 0, g_sides_texts},
    {0, 2, 0, kRangeTexts},
    {0, 2, 0, kNoYesTexts},
};

// The characteristic rows start with no unit and zero bounds, and EditNumber fills both before
// each open. The percent rows keep fixed ranges: 0 to 100 and -100 to 0.
KeyboardRequest PidNumberEntryTable[PID_NUMBER_ROWS] = {
    NumberRequest(ITEM_PID_ROW_4, TEXT_ID_PID_PULSE_LENGTH, 3, kUnitSeconds, 1, 600),
    NumberRequest(ITEM_PID_ROW_4, TEXT_ID_PID_PULSE_FREQ, 3, kUnitPulsesPerMinute, 1, 180),
    NumberRequest(ITEM_PID_ROW_5, TEXT_ID_PID_GAIN, 5, UI_KEYBOARD_NO_UNIT, 0, 20),
    NumberRequest(ITEM_PID_ROW_6, TEXT_ID_PID_TR, 5, UI_KEYBOARD_NO_UNIT, 0, 99999),
    NumberRequest(ITEM_PID_TD, TEXT_ID_PID_TD, 5, UI_KEYBOARD_NO_UNIT, 0, 99999),
    NumberRequest(ITEM_PID_VALUE_1, TEXT_ID_PID_SET_POINT, 7, UNIT_CODE_NONE, 0, 0),
    NumberRequest(ITEM_PID_VALUE_2, TEXT_ID_PID_DEAD_BAND, 7, UNIT_CODE_NONE, 0, 0),
    NumberRequest(ITEM_PID_VALUE_1, TEXT_ID_PID_PROP_LIMIT_LOW, 7, UNIT_CODE_NONE, 0, 0),
    NumberRequest(ITEM_PID_VALUE_2, TEXT_ID_PID_PROP_LIMIT_HIGH, 7, UNIT_CODE_NONE, 0, 0),
    NumberRequest(ITEM_PID_VALUE_1, TEXT_ID_PID_CORNER_LOW, 7, UNIT_CODE_NONE, 0, 0),
    NumberRequest(ITEM_PID_VALUE_1, TEXT_ID_PID_CORNER_HIGH, 7, UNIT_CODE_NONE, 0, 0),
    NumberRequest(ITEM_PID_VALUE_2, TEXT_ID_PID_CORNER_LOW, 7, kUnitPercent, 0, 100),
    NumberRequest(ITEM_PID_VALUE_2, TEXT_ID_PID_CORNER_HIGH, 7, kUnitPercent, -100, 0),
};

// ---- Screen -----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenPidSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The screen value is always 0, and the argument is ignored.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_PID_SETUP, PAGE_PID_GENERAL, UI_ScreenPidSetup_HandleEvent, opener,
                         0, UI_ScreenPidSetup_Init, UI_ScreenPidSetup_OnLeave);
    // Templates are reset before the first build, as RebuildPage does before each rebuild.
    UI_Widget_ResetTemplates();
    UI_ScreenPidSetup_BuildPage(screen);
    return screen;
}

std::uint32_t UI_ScreenPidSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Every opening starts on page 1 with controller 0. The assignment is derived before the page
    // count because the count depends on the channel.
    screen_parts::SetByteVariables(kInitVariables);
    UiPidSetup.page = 1;
    UiPidSetup.page_row = 0;
    UiPidSetup.controller = 0;
    UiVar_page_number = 1;
    DeriveAssignment();
    UpdatePageCount();
    return 1;
}

void UI_ScreenPidSetup_SelectPage(ScreenWidget* screen, std::uint8_t page) {
    switch (page) {
        case 1:
            UiPidSetup.page_row = 0;
            break;
        case 2: {
            // A mode beyond the list shows its first entry, so its page is the Relay PL page.
            const std::uint8_t mode = Pid().output_type;
            // For example, mode 1 selects page row 2 (pulse frequency), mode 2 selects row 3
            // (analog outputs), and mode 5 selects row 1.
            UiPidSetup.page_row = static_cast<std::uint8_t>(1 + (mode <= kModeAout ? mode : 0));
            break;
        }
        case 3:
            UiPidSetup.page_row = 4;
            break;
        default:
            break;
    }
    // An unknown page keeps the previous page_row, and its layout is applied again.
    screen->layout = PidPageTable[UiPidSetup.page_row].layout;
}

void UI_ScreenPidSetup_BuildPage(ScreenWidget* screen) {
    if (ScreenWidget* opener = GUI_AsScreen(screen->header.parent)) {
        UI_Item_InheritNavItems(opener, screen);
    }
    AddRow(&screen->header, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    // The page's own rows go between the path key and the page keys.
    PidPageTable[UiPidSetup.page_row].build(screen);
    MenuItemWidget* up =
        AddRow(&screen->header, WID_PAGE_UP, UI_Event_PostPageUp, nullptr, nullptr);
    MenuItemWidget* down =
        AddRow(&screen->header, WID_PAGE_DOWN, UI_Event_PostPageDown, nullptr, nullptr);
    // With several pages, the up key is greyed on page 1 and the down key on the last page.
    if (UiPidSetup.page_count > 1) {
        GUI_SetByteVariable(kVarPageIndicator, 1);
        SetState(up->state, UiPidSetup.page == 1 ? kGreyed : ITEM_STATE_SHOWN);
        SetState(down->state,
                 UiPidSetup.page >= UiPidSetup.page_count ? kGreyed : ITEM_STATE_SHOWN);
    } else {
        GUI_SetByteVariable(kVarPageIndicator, ITEM_STATE_HIDDEN);
        SetState(up->state, ITEM_STATE_HIDDEN);
        SetState(down->state, ITEM_STATE_HIDDEN);
    }
    AddRow(&screen->header, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    // The drop-down is added last. OpenChoice finds it by WID_DROPDOWN.
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // Broadcasting a refresh fills every new row from the edit copy.
    GUI_Broadcast(&screen->header, &refresh);
}

void UI_ScreenPidSetup_BuildGeneralPage(ScreenWidget* screen) {
    AddChoice(screen, ITEM_PID_ROW_1, kChoiceController);
    AddChoice(screen, ITEM_PID_ROW_2, kChoiceChannel);
    UI_Widget_AddElement(&screen->header, 0, WID_PID_SLOT_LABEL, nullptr, nullptr);
    AddChoice(screen, ITEM_PID_ROW_3, kChoiceMeasurement);
    AddChoice(screen, ITEM_PID_ROW_4, kChoiceDisplayLine);
    AddChoice(screen, ITEM_PID_ROW_5, kChoiceHold);
    AddChoice(screen, ITEM_PID_ROW_6, kChoiceAutoManual);
}

void UI_ScreenPidSetup_BuildPulseLengthPage(ScreenWidget* screen) {
    AddChoice(screen, ITEM_PID_ROW_1, kChoiceMode);
    AddChoice(screen, ITEM_PID_ROW_2, kChoicePlRelay1);
    AddChoice(screen, ITEM_PID_ROW_3, kChoicePlRelay2);
    AddNumber(screen, ITEM_PID_ROW_4, kNumberPulseLength);
    AddTuningRows(screen);
    AddLabel(screen, WID_PID_SLOT_LABEL, TEXT_ID_PID_PULSE_LENGTH);
    AddLabel(screen, WID_PID_UNIT_LABEL, UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, kUnitSeconds));
}

void UI_ScreenPidSetup_BuildPulseFreqPage(ScreenWidget* screen) {
    AddChoice(screen, ITEM_PID_ROW_1, kChoiceMode);
    AddChoice(screen, ITEM_PID_ROW_2, kChoicePfRelay1);
    AddChoice(screen, ITEM_PID_ROW_3, kChoicePfRelay2);
    AddNumber(screen, ITEM_PID_ROW_4, kNumberPulseFreq);
    AddTuningRows(screen);
    AddLabel(screen, WID_PID_SLOT_LABEL, TEXT_ID_PID_PULSE_FREQ);
    AddLabel(screen, WID_PID_UNIT_LABEL,
             UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, kUnitPulsesPerMinute));
}

void UI_ScreenPidSetup_BuildAoutPage(ScreenWidget* screen) {
    AddChoice(screen, ITEM_PID_ROW_1, kChoiceMode);
    AddChoice(screen, ITEM_PID_SIDES, kChoiceSides);
    AddChoice(screen, ITEM_PID_ROW_2, kChoiceAout1);
    AddChoice(screen, ITEM_PID_ROW_3, kChoiceAout2);
    AddChoice(screen, ITEM_PID_ROW_4, kChoiceRange1);
    AddChoice(screen, ITEM_PID_RANGE_2, kChoiceRange2);
    AddTuningRows(screen);
    AddLabel(screen, WID_PID_SLOT_LABEL, TEXT_ID_AOUT_LABEL_RANGE);
    AddLabel(screen, WID_PID_OUT_1, kTextDigit1);
    AddLabel(screen, WID_PID_OUT_2, kTextDigit1 + 1);
}

void UI_ScreenPidSetup_BuildCurvePage(ScreenWidget* screen) {
    GUI_SetText(UiVar_pid_unit_name, std::size(UiVar_pid_unit_name),
                UI_OptionList_TextOf(UI_OPTION_LIST_UNITS,
                                     static_cast<std::uint8_t>(UiEditCopies.pid_unit)));
    const std::uint32_t buttons[] = {ITEM_PID_CP, ITEM_PID_SP, ITEM_PID_LIM};
    for (std::uint8_t k = 0; k < std::size(buttons); ++k) {
        GUI_CreateItem(&screen->header, k, UI_Item_FindDescriptor(buttons[k]),
                       UI_ScreenPidSetup_OpenSubPage, nullptr, nullptr);
    }
}

std::uint32_t UI_ScreenPidSetup_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    // Only page up and page down are handled here. Every other event goes to the generic screen
    // handler.
    if (event->code != EVT_PAGE_UP && event->code != EVT_PAGE_DOWN) {
        return GUI_ScreenHandler(widget, event);
    }
    ScreenWidget* screen = GUI_AsScreen(widget);
    std::uint8_t page = UiPidSetup.page;
    // Page up works only from pages 2 and 3, and page down only below page_count. At the ends the
    // event is consumed with no change.
    if (event->code == EVT_PAGE_UP && (page == 2 || page == 3)) {
        --page;
    } else if (event->code == EVT_PAGE_DOWN && page < UiPidSetup.page_count) {
        ++page;
    } else {
        return 1;
    }
    UiPidSetup.page = page;
    UiVar_page_number = page;
    UI_ScreenPidSetup_SelectPage(screen, page);
    RebuildPage(screen);
    // The rows are rebuilt before the redraw, so the new page is drawn.
    Redraw(screen);
    return 1;
}

// ---- Choice rows ------------------------------------------------------------------------------

std::uint32_t UI_ScreenPidSetup_OpenChoice(MenuItemWidget* item) {
    const auto row = static_cast<std::uint8_t>(item->value);
    if (row >= PID_CHOICE_ROWS) {
        return 0;
    }
    const std::uint8_t c = ListRowOf(row);
    ChoiceListRecord& list = PidChoiceListTable[c];
    const PidSettings& p = Pid();
    // The displayed text is the index source for rows whose value is not a plain list position.
    const std::uint16_t shown = ShownText(item);
    std::uint32_t index = 0;
    switch (row) {
        case kChoiceController:
            index = UiPidSetup.controller;
            break;
        case kChoiceChannel:
            // "None" plus one entry per channel.
            list.count = static_cast<std::uint8_t>(ChannelCount() + 1);
            for (std::uint8_t channel = 0; channel < list.count; ++channel) {
                g_channel_texts[channel] = ChannelText(channel);
            }
            index = UiPidSetup.channel;
            break;
        case kChoiceMeasurement:
            for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
                // Every slot gets a text. A slot without a measurement shows the no-unit name.
                g_measurement_texts[slot] = UnitName(UnitOf(UiPidSetup.channel, slot));
            }
            index = UiPidSetup.slot;
            break;
        case kChoiceDisplayLine:
            BuildLineTexts();
            list.count = kSlots + 1;
            index = PositionOf(g_line_texts, list.count, shown);
            break;
        case kChoiceHold:
            index = p.hold_behaviour;
            break;
        case kChoiceAutoManual:
            FillFromList(g_auto_manual_texts, std::size(g_auto_manual_texts), kListAutoManual);
            index = p.mode;
            break;
        case kChoiceMode:
            FillFromList(g_mode_texts, std::size(g_mode_texts), kListPidModes);
            // With HART on, only the first two modes are offered, so the analog-output mode cannot
            // be chosen.
            list.count = HartOn() ? 2 : 3;
            index = p.output_type;
            break;
        case kChoicePlRelay1:
        case kChoicePlRelay2:
        case kChoicePfRelay1:
        case kChoicePfRelay2:
            // Pulse-length rows have three entries and pulse-frequency rows two, matching their
            // text arrays.
            list.count = row <= kChoicePlRelay2 ? 3 : 2;
            index = PositionOf(list.text_ids, list.count, shown);
            break;
        case kChoiceAout1:
        case kChoiceAout2:
            list.count = BuildAoutTexts(static_cast<std::uint8_t>(row - kChoiceAout1));
            index = PositionOf(list.text_ids, list.count, shown);
            break;
        case kChoiceSides:
            FillFromList(g_sides_texts, std::size(g_sides_texts), kListSides);
            index = p.split;
            break;
        case kChoiceRange1:
        case kChoiceRange2:
            index = p.analog_range[row - kChoiceRange1];
            break;
        default:
            break;
    }
    // An index outside the list selects the first entry.
    list.selected = static_cast<std::uint8_t>(index < list.count ? index : 0);
    ScreenWidget* screen = PidScreen(&item->header);
    WidgetHeader* dropdown =
        screen != nullptr ? GUI_FindWidget(&screen->header, WID_DROPDOWN, GUI_MatchId) : nullptr;
    // Without the drop-down widget the row does not open and returns 0.
    if (dropdown == nullptr || dropdown->handler == nullptr) {
        return 0;
    }
    // Carries the row's id and a handle for the list record. g_choice_handle is rebound whenever a
    // different row's record is opened.
    const AppEvent open{EVT_ENABLE, WID_DROPDOWN, item->header.id,
                        HandleOf(&PidChoiceListTable[c], &g_choice_handle)};
    dropdown->handler(dropdown, &open);
    return 1;
}

std::uint32_t UI_ScreenPidSetup_StoreChoice(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = PidScreen(widget);
    const auto row = static_cast<std::uint8_t>(item->value);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const std::uint32_t c = event->argument3;
    // An unchanged text, or an index this row never offered, only redraws.
    if (row >= PID_CHOICE_ROWS || text == ShownText(item) || !Offered(row, c)) {
        Redraw(screen);
        return 1;
    }
    PidSettings& p = Pid();
    bool show_choice = true;
    switch (row) {
        case kChoiceController:
            // The controller index is stored, then channel, slot and page count are derived again
            // from the edit copy.
            UiPidSetup.controller = static_cast<std::uint8_t>(c);
            DeriveAssignment();
            UpdatePageCount();
            RefreshAll(widget);
            break;
        case kChoiceChannel:
            StoreChannel(item, static_cast<std::uint8_t>(c));
            break;
        case kChoiceMeasurement:
            if (UiPidSetup.channel == 0) {
                return 1;  // the row is hidden without a channel
            }
            StoreMeasurement(item, text, static_cast<std::uint8_t>(c));
            break;
        case kChoiceDisplayLine:
            BuildLineTexts();
            // Stored as the position in the full line list. "None" is 0 and "M1" is 1.
            p.display_line = PositionOf(g_line_texts, std::size(g_line_texts), text);
            break;
        case kChoiceHold:
            p.hold_behaviour = static_cast<std::uint8_t>(c);
            break;
        case kChoiceAutoManual:
            p.mode = static_cast<std::uint8_t>(c);
            break;
        case kChoiceMode:
            StoreMode(screen, static_cast<std::uint8_t>(c));
            // The rows were rebuilt: the item that received the answer is gone.
            screen_parts::SetByteVariables(kChoiceVariables);
            Redraw(screen);
            return 1;
        case kChoicePlRelay1:
        case kChoicePfRelay1:
        case kChoicePlRelay2:
        case kChoicePfRelay2:
            // The relay field shows the choice itself once the relay is taken; a conflict leaves
            // the row as it is until the question is answered.
            TakeRelay(item, event, row == kChoicePlRelay1 || row == kChoicePfRelay1 ? 0 : 1);
            show_choice = false;
            break;
        case kChoiceAout1:
        case kChoiceAout2:
            show_choice = StoreAout(item, event, static_cast<std::uint8_t>(row - kChoiceAout1));
            break;
        case kChoiceSides:
            p.split = static_cast<std::uint8_t>(c);
            break;
        case kChoiceRange1:
        case kChoiceRange2:
            p.analog_range[row - kChoiceRange1] = static_cast<std::uint8_t>(c);
            break;
        default:
            break;
    }
    if (show_choice) {
        // Rows that keep show_choice true display the chosen text.
        ShowText(item, text, 1);
    }
    screen_parts::SetByteVariables(kChoiceVariables);
    Redraw(screen);
    return 1;
}

std::uint32_t UI_ScreenPidSetup_RefreshChoice(MenuItemWidget* item) {
    const auto row = static_cast<std::uint8_t>(item->value);
    const PidSettings& p = Pid();
    WidgetHeader* from = &item->header;
    std::uint16_t text = kTextNone;
    switch (row) {
        case kChoiceController:
            // Always "#1". With a single list entry the row cannot open.
            text = kTextHash1;
            // One controller: its list never opens.
            UI_Item_SetChoices(item, PidChoiceListTable[ListRowOf(row)].count);
            break;
        case kChoiceChannel:
            text = ChannelText(UiPidSetup.channel);
            // The refresh applies the same row visibility StoreChannel applies, without touching
            // the record.
            if (UiPidSetup.channel == 0) {
                HideSlotLabel(from);
                HideRow(from, ITEM_PID_ROW_3);
            } else {
                UI_Channel_LoadO2Setting(static_cast<std::uint8_t>(UiPidSetup.channel - 1));
                ShowSlotLabel(from);
                if (MenuItemWidget* measurement = Row(from, ITEM_PID_ROW_3)) {
                    SetState(measurement->state, ITEM_STATE_SHOWN);
                }
            }
            break;
        case kChoiceMeasurement:
            // Without a channel, or while the row is hidden, the row's text is left as it is.
            if (UiPidSetup.channel == 0 ||
                (item->state != nullptr && *item->state == ITEM_STATE_HIDDEN)) {
                return 1;
            }
            ShowSlotLabel(from);
            text = UnitName(UnitOf(UiPidSetup.channel, UiPidSetup.slot));
            break;
        case kChoiceDisplayLine:
            text = LineText(p.display_line);
            break;
        case kChoiceHold:
            text = Listed(kHoldTexts, std::size(kHoldTexts), p.hold_behaviour);
            break;
        case kChoiceAutoManual:
            // Modes above 1 show the first entry.
            text = UI_OptionList_TextOf(kListAutoManual, p.mode <= 1 ? p.mode : 0);
            break;
        case kChoiceMode:
            text =
                UI_OptionList_TextOf(kListPidModes, p.output_type <= kModeAout ? p.output_type : 0);
            break;
        case kChoicePlRelay1:
        case kChoicePfRelay1:
            text = screens::RelayField::TextOf(RelaySourceRelay(RelayUser(0)));
            break;
        case kChoicePlRelay2:
        case kChoicePfRelay2:
            text = screens::RelayField::TextOf(RelaySourceRelay(RelayUser(1)));
            break;
        case kChoiceAout1:
        case kChoiceAout2:
            text =
                Listed(kNumberTexts, std::size(kNumberTexts), p.analog_output[row - kChoiceAout1]);
            break;
        case kChoiceSides:
            // Unless exactly one output is assigned, the row shows the first sides text and is
            // hidden. The record's split is left unchanged.
            if (AssignedOutputs() != 1) {
                ShowText(item, UI_OptionList_TextOf(kListSides, 0), 1);
                Hide(item);
                return 1;
            }
            text = UI_OptionList_TextOf(kListSides, p.split <= 1 ? p.split : 0);
            break;
        case kChoiceRange1:
        case kChoiceRange2:
            text = Listed(kRangeTexts, std::size(kRangeTexts), p.analog_range[row - kChoiceRange1]);
            break;
        default:
            return 1;
    }
    ShowText(item, text, 1);
    return 1;
}

// ---- Number rows ------------------------------------------------------------------------------

std::uint32_t UI_ScreenPidSetup_EditNumber(MenuItemWidget* item) {
    const auto row = static_cast<std::uint8_t>(item->value);
    if (row >= PID_NUMBER_ROWS) {
        return 0;
    }
    KeyboardRequest& request = PidNumberEntryTable[row];
    // The request's value points at this row's text.
    request.value = item->text;
    // Characteristic rows get the edit copy's unit, the prefix last shown, and bounds worked out
    // from the record and the unit's own bounds.
    if (IsCharacteristicValue(row)) {
        const std::uint32_t unit = UiEditCopies.pid_unit;
        const pid_setup::Bounds bounds =
            pid_setup::CharacteristicBounds(Pid(), row, pid_setup::UnitBounds(unit));
        request.unit = static_cast<std::uint8_t>(unit);
        request.prefix = UiPidSetupPage.prefix[row - pid_setup::kRowSetPoint];
        request.selector = UNIT_PREFIX_CLASS(unit);
        request.minimum = bounds.minimum;
        request.maximum = bounds.maximum;
    }
    // g_number_handle is rebound when a different row's request is opened.
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, HandleOf(&request, &g_number_handle)});
    return 1;
}

std::uint32_t UI_ScreenPidSetup_StoreNumber(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto row = static_cast<std::uint8_t>(item->value);
    if (row >= PID_NUMBER_ROWS) {
        return 1;
    }
    // Characteristic rows parse with the unit and prefix. Other rows go through ParseNumber, and
    // text that fails to parse leaves the record unchanged.
    if (IsCharacteristicValue(row)) {
        StoreCharacteristic(item, row);
    } else {
        float value = 0.0f;
        if (ParseNumber(item->text, &value)) {
            // The pulse rows are stored as rounded, clamped whole numbers.
            if (row == kNumberPulseLength || row == kNumberPulseFreq) {
                StoreWhole(row, value);
            } else {
                *NumberField(row) = value;
            }
        }
    }
    // The row is redrawn from the record, so a rejected or clamped entry shows the stored value.
    UI_ScreenPidSetup_RefreshNumber(item);
    Redraw(PidScreen(widget));
    return 1;
}

std::uint32_t UI_ScreenPidSetup_RefreshNumber(MenuItemWidget* item) {
    const auto row = static_cast<std::uint8_t>(item->value);
    const PidSettings& p = Pid();
    switch (row) {
        case kNumberPulseLength:
            ShowNumberText(item, p.pulse_period_s, 0);
            break;
        case kNumberPulseFreq:
            ShowNumberText(item, p.max_pulse_frequency, 0);
            break;
        case kNumberGain:
            ShowNumberText(item, p.gain, 2);
            break;
        case kNumberTr:
        // Tr and Td take their decimals from the value itself.
        case kNumberTd: {
            const float value = *NumberField(row);
            ShowNumberText(item, value, pid_setup::TuningDecimals(value));
            break;
        }
        case pid_setup::kRowOutputLow:
        case pid_setup::kRowOutputHigh:
            ShowNumberText(item, *NumberField(row), 1);
            break;
        default:
            if (IsCharacteristicValue(row)) {
                float shown = *NumberField(row);
                std::uint8_t prefix = UI_KEYBOARD_NO_PREFIX;
                // The auto-ranged prefix is saved so the next keyboard opens with the prefix the
                // row shows.
                FMT_AutoRangeUnit(UiEditCopies.pid_unit, &shown, *NumberField(row), &prefix);
                UiPidSetupPage.prefix[row - pid_setup::kRowSetPoint] = prefix;
                ShowNumberText(item, shown, pid_setup::CharacteristicDecimals(shown));
                ShowUnitTexts(item, prefix);
            }
            break;
    }
    return 1;
}

// ---- Leaving ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenPidSetup_OnLeave(ScreenWidget** top, const AppEvent* event) {
    // The save question offers apply or discard.
    return AskSave(top, event, UI_ScreenPidSetup_ApplyChanges, UI_ScreenPidSetup_DiscardChanges);
}

std::uint32_t UI_ScreenPidSetup_ApplyChanges(MenuItemWidget* /*item*/) {
    UI_EditCopy_ApplyPid();
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_PID);
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    RelayRecord* records = APP_RELAY_GetRecords();
    // Each of the four condition bits is set on the relay assigned to its source and cleared on
    // every other relay. Sources from kOutputs on get relay 0, which matches no relay numbered
    // from 1, so their bits are cleared everywhere.
    for (std::uint8_t k = 0; k < kConditionSources; ++k) {
        const std::uint8_t relay =
            k < kOutputs ? APP_RELAY_GetAssignment(static_cast<std::uint8_t>(PID_RELAY_SLOT + k))
                         : 0;
        const std::uint32_t bit = PID_RELAY_CONDITION << k;
        for (std::uint8_t r = 1; r <= APP_RELAY_COUNT; ++r) {
            if (r == relay) {
                ops->set_condition(r, bit, records);
            } else {
                ops->clear_condition(r, bit, records);
            }
        }
    }
    // Pending analog-output changes are applied before the save wait starts.
    UI_ScreenAoutConflict_ApplyPending();
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenPidSetup_DiscardChanges(MenuItemWidget* item) {
    // Reloads the PID and relay copies and the pending analog-output changes, then posts the
    // item's value event.
    UI_EditCopy_LoadPid();
    UI_EditCopy_LoadRelays();
    UI_ScreenAoutConflict_ReloadPending();
    return UI_Item_PostValueEvent(item);
}
