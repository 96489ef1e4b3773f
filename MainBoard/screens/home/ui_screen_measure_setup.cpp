/*
 * Edits one measurement line of the channel setup, the one at ChannelSetupCursor, in a popup
 * showing four rows at a time out of a row set that UI_ScreenMeasureSetup_SelectRows picks from
 * the line's unit code and filter mode. Each row number indexes MeasureSetupRows, which binds a
 * label, a handler that applies a chosen value, an activate function that opens a drop-down or the
 * number keyboard, and a value text. Init fills file-scope buffers (measurement texts, channel and
 * source candidates) that the drop-down reads while open. Handlers write straight into the
 * MeasurementEntry that Line() returns and keep source link counts with Take/ReleaseSource. On a
 * pH channel, choosing DLI or ACT first opens SCREEN_UNIT_INFO, whose Done key re-posts the
 * choice.
 */
#include "ui_screen_measure_setup.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>

#include "app_queue.h"
#include "app_settings.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_text.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "mea_unit_lists.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

// 0 until the DLI/ACT note has been acknowledged; OnDone sets it to 1 so the re-posted choice is
// applied, and opening the measurement list on a pH channel sets it back to 0.
std::uint8_t UnitInfoShown = 0;

namespace {

constexpr std::uint8_t kListMeasurements = UI_OPTION_LIST_UNITS_LONG;  // 16
// Option-list numbers passed to UI_OptionList_TextOf and UI_OptionList_ValueOf for the matching
// rows.
constexpr std::uint8_t kListRangeFactors = 18;
constexpr std::uint8_t kListResolutions = 5;
constexpr std::uint8_t kListFilters = 10;
constexpr std::uint8_t kListLines = 20;
// Unit shown on the keyboard when the time row is edited.
constexpr std::uint8_t kUnitHours = 134;
// In this mode the unit list comes per channel (MEA_UnitCodesByChannel); any other mode goes by
// sensor type.
constexpr std::uint8_t kModeDigital = 1;
// Highest filter mode accepted (OnFilterChosen maps anything above it to 0); this mode alone adds
// the points row.
constexpr std::uint8_t kFilterCustom = 5;
// Codes whose choice on a pH channel goes through the note screen first.
constexpr std::uint8_t kCodeDli = 26;
constexpr std::uint8_t kCodeAct = 28;
// Value of p83 that marks a line as computed; such lines are never offered as sources.
constexpr std::uint8_t kLinkComputed = 1;
// Capacity of g_measurement_texts; BuildMeasurementList leaves the last three slots for the
// computed codes.
constexpr std::size_t kMaxMeasurements = 64;
constexpr std::uint8_t kMaxChannels = 6;

// Linear search; an empty list yields false.
bool IsOneOf(std::uint32_t value, std::initializer_list<std::uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}
// The three computed codes; BuildMeasurementList appends exactly these and SelectRows gives them
// the source rows 5 to 7.
bool IsComputed(std::uint32_t code) {
    return code >= 34 && code <= 36;
}
// Codes that get the other-channel row (row 4) in SelectRows.
bool IsTwoChannel(std::uint32_t code) {
    return IsOneOf(code, {9, 10, 19, 49});
}

// ---- Range factors as data
// ------------------------------------------------------------------------ Option-list-18 codes: 0
// Auto, 1 Mega, 2 Kilo, 3 Unit, 4 Milli, 5 Micro, 6 Nano, 7 ppm, 8 ppb, 9 ppk, 10 ppt. First
// matching row wins.

struct FactorRow {
    // A row of 11 codes, such as the second row of kDefaults, has no terminator; the scan then
    // ends at the array's end.
    std::array<std::uint8_t, 11> codes;  // 0-terminated (no row names code 0)
    // Factor list used when HART mode is off.
    RangeFactorList off;
    // Factor list used when HART mode is on; in every row of both tables it leaves out factor 0.
    RangeFactorList on;
};

// What the drop-down offers.
constexpr FactorRow kOffered[] = {
    {{29}, {4, {0, 7, 8, 10}}, {2, {7, 8}}},
    {{1, 66, 67}, {4, {0, 7, 8, 10}}, {3, {7, 8, 10}}},
    {{2, 5, 42, 44, 46, 47, 58, 80, 81, 82}, {4, {0, 3, 1, 2}}, {3, {3, 1, 2}}},
    {{3}, {5, {0, 3, 4, 5, 6}}, {2, {4, 5}}},
    {{4, 6, 40, 59, 60}, {5, {0, 3, 4, 5, 6}}, {4, {3, 4, 5, 6}}},
    {{11, 12}, {4, {0, 7, 8, 9}}, {3, {7, 8, 9}}},
    {{22, 23}, {3, {0, 3, 4}}, {1, {4}}},
    {{87}, {3, {0, 3, 4}}, {2, {3, 4}}},
    {{30}, {1, {7}}, {1, {7}}},
    {{32}, {3, {0, 5, 6}}, {1, {6}}},
    {{33}, {4, {0, 3, 4, 5}}, {2, {4, 5}}},
    {{34, 35, 36}, {2, {0, 3}}, {1, {3}}},
    {{53}, {3, {0, 7, 8}}, {2, {7, 8}}},
    {{54, 63, 68, 69}, {3, {0, 4, 5}}, {2, {4, 5}}},
};

// The default rule's sub-lists (151-153 are names of this table only, no unit codes).
constexpr FactorRow kDefaults[] = {
    {{1, 29, 66, 67}, {4, {0, 7, 8, 10}}, {3, {7, 8, 10}}},
    {{2, 5, 42, 44, 46, 47, 58, 80, 81, 82, 151}, {4, {0, 3, 1, 2}}, {3, {3, 1, 2}}},
    {{3, 4, 6, 40, 59, 60, 152, 153}, {5, {0, 3, 4, 5, 6}}, {2, {4, 5}}},
    {{33}, {4, {0, 3, 4, 5}}, {2, {4, 5}}},
    {{11, 12}, {4, {0, 7, 8, 9}}, {3, {7, 8, 9}}},
    {{22, 23}, {3, {0, 3, 4}}, {1, {4}}},
    {{87}, {3, {0, 3, 4}}, {2, {3, 4}}},
    {{32}, {3, {0, 5, 6}}, {1, {6}}},
    {{34, 35, 36}, {2, {0, 3}}, {1, {3}}},
    {{53}, {3, {0, 7, 8}}, {2, {7, 8}}},
    {{54, 63, 68, 69}, {3, {0, 4, 5}}, {2, {4, 5}}},
};

// Rows are scanned in table order and each row's codes up to its first 0; the first row naming
// code wins and nullptr means no row does. Code 0 never matches, because the scan breaks at 0
// before comparing.
template <std::size_t N>
const FactorRow* FindFactorRow(const FactorRow (&table)[N], std::uint32_t code) {
    for (const FactorRow& row : table) {
        for (const std::uint8_t c : row.codes) {
            if (c == 0) {
                break;
            }
            if (c == code) {
                return &row;
            }
        }
    }
    return nullptr;
}

// ---- State of the open popup --------------------------------------------------------------------

std::uint16_t g_measurement_texts[kMaxMeasurements];
// Number of valid entries in g_measurement_texts; ChooseMeasurement may lower it when it drops
// flow codes.
std::uint8_t g_measurement_count = 0;
// Sized for the longest factor list (5 entries).
std::uint16_t g_factor_texts[5];
std::uint16_t g_resolution_texts[4];
std::uint16_t g_filter_texts[6];
// Filled with g_channels in step, so the same index names the same channel in both.
std::uint16_t g_channel_texts[kMaxChannels];
std::uint8_t g_channels[kMaxChannels];
std::uint8_t g_channel_count = 0;
// Shared by the A and B source lists; each Choose*Source refills it before opening.
std::uint16_t g_source_texts[4];
// Entry indices (not line numbers) of the A candidates; at most 4, one per line of a channel.
std::uint8_t g_a_sources[4];
std::uint8_t g_a_count = 0;
std::uint8_t g_b_sources[4];
std::uint8_t g_b_count = 0;
// Row numbers of the current row set; Rebuild recomputes them after the unit code or filter mode
// changes.
MeasureSetupRowList g_rows{};
// Position of the first shown row: 0, 4 or 8, since paging moves it by 4 only.
std::uint8_t g_page_start = 0;
std::uint8_t g_note_code = 0;  // the code whose note SCREEN_UNIT_INFO shows
// Time text edited in place by the keyboard (g_time_request.value points here); up to 3 digits
// plus the terminator.
char16_t g_time_text[4];
KeyboardRequest g_points_request{};
KeyboardRequest g_time_request{};
// Cached handle of g_points_request; it is remade only when it no longer resolves to the request's
// address.
std::uint32_t g_points_handle = 0;
std::uint32_t g_time_handle = 0;

// The pager's keys are the navigation page keys; its page number and count the shared ones.
const PagerLayout* Pager() {
    // Built once, on the first call, so the descriptors are looked up only once.
    static const PagerLayout layout{WID_PAGER,
                                    UI_Item_FindDescriptor(WID_PAGE_DOWN),
                                    UI_Item_FindDescriptor(WID_PAGE_UP),
                                    &UiVar_nav_page_down_state,
                                    &UiVar_nav_page_up_state,
                                    &UiVar_pager_look,
                                    &UiVar_page_number,
                                    &UiVar_page_count,
                                    1,
                                    1};
    return &layout;
}

using screen_parts::Post;

std::uint8_t Channel() {
    return ChannelSetupCursor.channel;
}
std::uint8_t LineIndex() {
    return UI_ChannelSetup_Index(Channel(), ChannelSetupCursor.line);
}
// When the cursor index has no entry, a static zeroed entry is returned, so callers read and write
// without a null check.
MeasurementEntry& Line() {
    static MeasurementEntry none{};
    MeasurementEntry* entry = UI_ChannelSetup_Entry(LineIndex());
    return entry != nullptr ? *entry : none;
}
// ValueOf reports an unknown text as 0xFFFF, which becomes code 0; a text missing from the list
// therefore reads as code 0.
std::uint8_t CodeIn(std::uint8_t list, std::uint16_t text_id) {
    const std::uint16_t value = UI_OptionList_ValueOf(list, text_id);
    return value == 0xFFFF ? 0 : static_cast<std::uint8_t>(value);
}
std::uint16_t MeasurementText(std::uint32_t code) {
    return UI_OptionList_TextOf(kListMeasurements, static_cast<std::uint8_t>(code));
}
bool Hart() {
    return APP_SETTINGS_GetHartMode() != 0;
}
// The cursor channel carries a pH sensor in its edited mode.
bool PhChannel() {
    // Type 0 of the channel's edited mode counts as pH.
    const std::uint8_t ch = Channel();
    return UI_ChannelSetup_Type(ch, UI_ChannelSetup_Mode(ch)) == 0;
}

// The first line of channel (its edited mode) that is not computed; 255 when none.
std::uint8_t FirstPlainLine(std::uint8_t channel, std::uint8_t except = 0xFF) {
    // Returns an entry index, not a line number; except lets the caller skip the edited line.
    for (std::uint8_t line = 0; line < 4; ++line) {
        const std::uint8_t index = UI_ChannelSetup_Index(channel, line);
        const MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
        if (index != except && entry != nullptr && entry->p83 != kLinkComputed) {
            return index;
        }
    }
    return 0xFF;
}
// The first channel other than the cursor's with a line that is not computed; 0 when none.
std::uint8_t FirstOtherChannel() {
    // Uses the same test as BuildChannelCandidates, so it yields the first entry of that list
    // whenever the list is not empty.
    for (std::uint8_t c = 0; c < UI_ChannelSetup_ChannelCount(); ++c) {
        if (c != Channel() && FirstPlainLine(c) != 0xFF) {
            return c;
        }
    }
    return 0;
}

// Sources of channel's edited mode that a computed line may use: lines not computed, the
// edited line itself excluded.
std::uint8_t Candidates(std::uint8_t channel, std::uint8_t* out) {
    // out must hold four entries; the result counts them, from 0 to 4.
    std::uint8_t count = 0;
    for (std::uint8_t line = 0; line < 4; ++line) {
        const std::uint8_t index = UI_ChannelSetup_Index(channel, line);
        const MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
        if (index != LineIndex() && entry != nullptr && entry->p83 != kLinkComputed) {
            out[count++] = index;
        }
    }
    return count;
}
// Depends on the line's source_channel, so it must run again whenever that changes, as
// OnBChannelChosen does.
void BuildBCandidates() {
    g_b_count = Candidates(Line().source_channel, g_b_sources);
}

// Only channels other than the cursor's that have at least one line that is not computed become
// choices.
void BuildChannelCandidates() {
    g_channel_count = 0;
    for (std::uint8_t c = 0; c < UI_ChannelSetup_ChannelCount(); ++c) {
        if (c != Channel() && FirstPlainLine(c) != 0xFF) {
            g_channels[g_channel_count] = c;
            g_channel_texts[g_channel_count] = UI_OptionList_ChannelText(c);
            ++g_channel_count;
        }
    }
}

// The measurement list of the cursor channel: the engine's list copied at once (the engine's
// buffer is shared), then the computed lines where they are allowed.
void BuildMeasurementList() {
    // The codes are copied at once into g_measurement_texts, since the engine's buffer is shared.
    const std::uint8_t ch = Channel();
    const std::uint8_t mode = UI_ChannelSetup_Mode(ch);
    const UnitCode* codes = nullptr;
    std::uint8_t count = 0;
    if (mode == kModeDigital) {
        MEA_UnitCodesByChannel(ch, UI_ChannelSetup_Type(ch, mode), &codes, &count);
    } else {
        MEA_UnitCodesBySensorType(UI_ChannelSetup_Type(ch, mode), &codes, &count);
    }
    g_measurement_count = 0;
    // The i + 3 bound copies at most 61 codes, so the three computed texts always fit: with 70
    // codes, 61 are copied and 3 appended, giving 64.
    for (std::uint8_t i = 0; codes != nullptr && i < count && i + 3u < kMaxMeasurements; ++i) {
        g_measurement_texts[g_measurement_count++] = MeasurementText(codes[i]);
    }
    std::uint8_t computed = 0;
    // Counts the channel's other lines already marked computed.
    for (std::uint8_t line = 0; line < 4; ++line) {
        const std::uint8_t index = UI_ChannelSetup_Index(ch, line);
        const MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
        if (index != LineIndex() && entry != nullptr && entry->p83 == kLinkComputed) {
            ++computed;
        }
    }
    // Computed codes are offered only on board types other than 1, outside HART mode, when the
    // edited line's p83 is below 2 and fewer than three other lines are computed.
    if (APP_CHANNEL_GetBoardType() != 1 && !Hart() && Line().p83 < 2 && computed < 3) {
        for (const std::uint32_t code : {34u, 35u, 36u}) {
            g_measurement_texts[g_measurement_count++] = MeasurementText(code);
        }
    }
}

// Page start goes back to 0 when the new row set no longer reaches it: start 4 with a set shrunk
// from 5 rows to 4 gives 4 >= 4, so 0.
void Rebuild() {
    g_rows = UI_ScreenMeasureSetup_SelectRows(Line().unit_code, Line().avg_mode);
    if (g_page_start >= g_rows.count) {
        g_page_start = 0;
    }
}

// A refresh broadcast reaches every row's on_refresh, so all four rows refill from g_rows.
void RefreshScreenOf(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(&screen->header, &refresh);
    }
}

// 0 without an item or text id; PositionOf then falls to position 0 unless a list text is 0.
std::uint16_t ShownText(const MenuItemWidget* item) {
    return item != nullptr && item->text_id != nullptr ? *item->text_id : 0;
}

// Opens the drop-down on count texts at position selected.
std::uint32_t Open(MenuItemWidget* item, const std::uint16_t* texts, std::uint8_t count,
                   std::uint8_t selected) {
    // Fewer than two choices opens nothing and returns 0.
    if (count < 2) {
        return 0;
    }
    // ChoiceList keeps a pointer to texts, which is why every list lives in a file-scope buffer. A
    // selected value past the end becomes 0: ChooseASource passes g_a_count when operand_a is not
    // a candidate.
    ChoiceList = {static_cast<std::uint8_t>(selected < count ? selected : 0), count, 0, texts};
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    WidgetHeader* dropdown =
        screen != nullptr ? GUI_FindWidget(&screen->header, WID_DROPDOWN, GUI_MatchId) : nullptr;
    if (dropdown != nullptr && dropdown->handler != nullptr) {
        // The item's id goes as the second argument of the enable event.
        const AppEvent open{EVT_ENABLE, WID_DROPDOWN, item->header.id, 0};
        dropdown->handler(dropdown, &open);
    }
    return 1;
}
// First match wins; 0 when the text is absent.
std::uint8_t PositionOf(const std::uint16_t* texts, std::uint8_t count, std::uint16_t text) {
    for (std::uint8_t i = 0; i < count; ++i) {
        if (texts[i] == text) {
            return i;
        }
    }
    return 0;
}

// Only set-value events whose first argument is this item's id are applied; anything else goes to
// GUI_ItemHandler.
bool IsSetValue(WidgetHeader* item, const AppEvent* event) {
    return event->code == EVT_SET_VALUE && event->argument1 == item->id;
}

// The whole number a number entry left in text (digits only; 0 when none).
std::uint32_t ParseNumber(const char16_t* text) {
    // Stops at the first non-digit and takes no further digit once the value reaches 100000, so
    // the result stays below 1000000: "12a" gives 12, "" gives 0.
    std::uint32_t value = 0;
    for (; text != nullptr && *text >= u'0' && *text <= u'9' && value < 100000; ++text) {
        value = value * 10 + static_cast<std::uint32_t>(*text - u'0');
    }
    return value;
}
// units counts the terminator, so at most units - 1 digits are kept: units 4 with 1234 writes
// "123", with 180 writes "180".
void WriteNumber(char16_t* text, std::size_t units, std::uint32_t value) {
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    std::size_t n = 0;
    for (const char* c = digits; c != end && n + 1 < units; ++c) {
        text[n++] = static_cast<char16_t>(*c);
    }
    text[n] = 0;
}

// Value texts of the rows.
std::uint16_t MeasurementValue() {
    // These value functions fill the value_text column of MeasureSetupRows; FillRow calls them for
    // the drop-down rows.
    return MeasurementText(Line().unit_code);
}
std::uint16_t RangeFactorValue() {
    return UI_OptionList_TextOf(kListRangeFactors, static_cast<std::uint8_t>(Line().second_code));
}
std::uint16_t ResolutionValue() {
    return UI_OptionList_TextOf(kListResolutions, Line().display);
}
std::uint16_t FilterValue() {
    return UI_OptionList_TextOf(kListFilters, Line().avg_mode);
}
std::uint16_t ChannelValue() {
    return UI_OptionList_ChannelText(Line().source_channel);
}
std::uint16_t SourceValue(std::uint8_t index) {
    // A missing entry shows the text of code 0.
    const MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
    return MeasurementText(entry != nullptr ? entry->unit_code : 0);
}
std::uint16_t ASourceValue() {
    return SourceValue(Line().operand_a);
}
std::uint16_t BSourceValue() {
    return SourceValue(Line().operand_b);
}
std::uint16_t NoValue() {
    return 0;
}

// Null is ignored; otherwise the widget is hidden, its text emptied and a redraw requested.
template <typename W>
void HideWidget(W* widget) {
    if (widget == nullptr) {
        return;
    }
    if (widget->state != nullptr) {
        *widget->state = ITEM_STATE_HIDDEN;
    }
    if (widget->text != nullptr) {
        widget->text[0] = 0;
    }
    UiRedrawRequest = 1;
}
// Looks the id up on the screen that holds from; null when there is no screen.
ElementWidget* Element(WidgetHeader* from, std::uint32_t id) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    return screen != nullptr
               ? reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id))
               : nullptr;
}
// TEXT_ID_EMPTY hides the element; any other text shows it.
void ShowElement(ElementWidget* element, std::uint16_t text_id) {
    if (element == nullptr) {
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = text_id;
    }
    if (element->text != nullptr) {
        GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
    }
    if (element->state != nullptr) {
        *element->state = text_id == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN;
    }
}

// Position of the item among the four row widgets; an unknown id reads as 0.
std::uint8_t RowIndexOf(const MenuItemWidget* item) {
    const auto* at = std::find(std::begin(WID_MSS_ROWS), std::end(WID_MSS_ROWS), item->header.id);
    return static_cast<std::uint8_t>(at != std::end(WID_MSS_ROWS) ? at - std::begin(WID_MSS_ROWS)
                                                                  : 0);
}

// A source changes from old to index: the link counts follow.
void MoveSource(std::uint8_t& source, std::uint8_t index) {
    // Release comes before take, so the old source's count drops and the new one's rises; choosing
    // the same source changes no count.
    if (source == index) {
        return;
    }
    UI_ChannelSetup_ReleaseSource(source);
    source = index;
    UI_ChannelSetup_TakeSource(source);
}

}  // namespace

// Indexed by the row numbers in g_rows.rows. Rows 4 and 6 share ChooseChannel and ChannelValue and
// both show source_channel; the entry at index 9 is the time row, which SelectRows gives codes 66
// to 69.
const MeasureSetupRowDef MeasureSetupRows[MSS_ROW_COUNT] = {
    {1468, UI_ScreenMeasureSetup_OnMeasurementChosen, UI_ScreenMeasureSetup_ChooseMeasurement,
     MeasurementValue},
    {1469, UI_ScreenMeasureSetup_OnRangeFactorChosen, UI_ScreenMeasureSetup_ChooseRangeFactor,
     RangeFactorValue},
    {1470, UI_ScreenMeasureSetup_OnResolutionChosen, UI_ScreenMeasureSetup_ChooseResolution,
     ResolutionValue},
    {1471, UI_ScreenMeasureSetup_OnFilterChosen, UI_ScreenMeasureSetup_ChooseFilter, FilterValue},
    {1472, UI_ScreenMeasureSetup_OnOtherChannelChosen, UI_ScreenMeasureSetup_ChooseChannel,
     ChannelValue},
    {1473, UI_ScreenMeasureSetup_OnASourceChosen, UI_ScreenMeasureSetup_ChooseASource,
     ASourceValue},
    {1474, UI_ScreenMeasureSetup_OnBChannelChosen, UI_ScreenMeasureSetup_ChooseChannel,
     ChannelValue},
    {1475, UI_ScreenMeasureSetup_OnBSourceChosen, UI_ScreenMeasureSetup_ChooseBSource,
     BSourceValue},
    {1519, UI_ScreenMeasureSetup_OnPointsEntered, UI_ScreenMeasureSetup_EditPoints, NoValue},
    {1527, UI_ScreenMeasureSetup_OnTimeEntered, UI_ScreenMeasureSetup_EditTime, NoValue},
};

// Code 9 gives rows {0, 4, 1, 2, 3}. Computed code 35 with filter 5 gives {0, 5, 6, 7, 1, 2, 3}
// plus the points row: eight rows, two pages.
MeasureSetupRowList UI_ScreenMeasureSetup_SelectRows(std::uint32_t code, std::uint8_t filter) {
    MeasureSetupRowList list{};
    auto add = [&list](std::initializer_list<std::uint8_t> rows) {
        for (const std::uint8_t row : rows) {
            list.rows[list.count++] = row;
        }
    };
    if (IsTwoChannel(code)) {
        add({0, 4, 1, 2, 3});
    } else if (IsComputed(code)) {
        add({0, 5, 6, 7, 1, 2, 3});
    } else if (code >= 66 && code <= 69) {
        add({0, 9, 1, 2});
    } else {
        add({0, 1, 2, 3});
    }
    if (filter == kFilterCustom) {
        add({MSS_ROW_POINTS});
    }
    return list;
}

RangeFactorList UI_ScreenMeasureSetup_RangeFactors(std::uint32_t code, bool hart) {
    // Codes not in kOffered get an empty list, so ChooseRangeFactor opens nothing; code 29 in HART
    // mode gets {7, 8}.
    const FactorRow* row = FindFactorRow(kOffered, code);
    return row == nullptr ? RangeFactorList{} : hart ? row->on : row->off;
}

std::uint8_t UI_ScreenMeasureSetup_DefaultRangeFactor(std::uint32_t code, bool hart,
                                                      std::uint8_t factor) {
    // Codes 10 and 30 always get 7 and code 55 always 6, before any table lookup.
    if (code == 10 || code == 30) {
        return 7;
    }
    if (code == 55) {
        return 6;
    }
    // kDefaults groups codes differently from kOffered: code 4 in HART mode defaults within {4, 5}
    // though {3, 4, 5, 6} is offered.
    const FactorRow* row = FindFactorRow(kDefaults, code);
    if (row == nullptr) {
        return 3;
    }
    const RangeFactorList& list = hart ? row->on : row->off;
    const auto* end = list.factors + list.count;
    // The current factor is kept when the list allows it, else the list's first one: code 3
    // without HART and factor 1 gives list {0, 3, 4, 5, 6}, so 0.
    return std::find(list.factors, end, factor) != end ? factor : list.factors[0];
}

// ---- Build
// ----------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenMeasureSetup_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Row items get no handler here; FillRow assigns handler and activate per shown row, so an
    // item's behaviour follows the page.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_MEASURE_SETUP, PAGE_MEASURE_SETUP,
                         UI_ScreenMeasureSetup_HandleEvent, opener, argument, nullptr, nullptr);
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    WidgetHeader* root = &screen->header;
    UI_Widget_AddDropDown(screen);
    UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr);
    UI_Widget_AddElement(root, 0, WID_MSG_TITLE, nullptr, nullptr);
    constexpr ItemFn kRefresh[4] = {
        UI_ScreenMeasureSetup_RefreshRow0, UI_ScreenMeasureSetup_RefreshRow1,
        UI_ScreenMeasureSetup_RefreshRow2, UI_ScreenMeasureSetup_RefreshRow3};
    for (std::uint8_t r = 0; r < 4; ++r) {
        GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_MSS_ROWS[r]), nullptr, nullptr,
                       kRefresh[r]);
        UI_Widget_AddElement(root, 0, WID_MSS_LABELS[r], nullptr, nullptr);
        // The unit label is created with row 1 because only RefreshRow1 shows it.
        if (r == 1) {
            UI_Widget_AddElement(root, 0, WID_MSS_UNIT_LABEL, nullptr, nullptr);
        }
    }
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK), UI_ScreenMeasureSetup_Return,
                   nullptr, nullptr);
    UI_Widget_CreatePager(root, Pager(), 1, UI_ScreenMeasureSetup_RefreshPager);
    // Init must run before the refresh broadcast, because the row refreshes read g_rows and the
    // buffers that Init rebuilds.
    UI_ScreenMeasureSetup_Init(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenMeasureSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_PackPoint(47, 27);
    screen->window[1] = GUI_PackPoint(268, 212);
    screen->full_screen = 0;
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);
    const ElementTemplate* title = UI_Element_FindTemplate(WID_MSG_TITLE);
    // The title is the channel label and the line label, joined by the path separator texts.
    GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                      {UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, Channel()),
                       TEXT_ID_SEPARATOR, TEXT_ID_PATH_DASHES, TEXT_ID_SEPARATOR,
                       UI_OptionList_TextOf(kListLines, ChannelSetupCursor.line)});
    *title->state = ITEM_STATE_SHOWN;
    *UI_Element_FindTemplate(WID_MSG_ICON)->state = 1;
    // Every list is rebuilt on each init, so choices made on other screens are reflected when the
    // popup opens.
    BuildMeasurementList();
    BuildChannelCandidates();
    g_a_count = Candidates(Channel(), g_a_sources);
    g_b_count = 0;
    // B candidates are built only for a computed line, since only such a line shows the B rows.
    if (IsComputed(Line().unit_code)) {
        BuildBCandidates();
    }
    g_page_start = 0;
    Rebuild();
    return 1;
}

std::uint32_t UI_ScreenMeasureSetup_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    // Events other than paging go to the generic screen handler.
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(widget, event);
    }
    if (event->code == EVT_PAGE_DOWN) {
        // Pages only while another page exists: with 8 rows, start 0 moves to 4, and from 4 page
        // down stays put.
        if (g_page_start + 4 < g_rows.count) {
            g_page_start = static_cast<std::uint8_t>(g_page_start + 4);
        }
    } else if (g_page_start >= 4) {
        g_page_start = static_cast<std::uint8_t>(g_page_start - 4);
    }
    // Rows are refreshed directly instead of by broadcast; focus is then cleared and the screen
    // drawn.
    for (const std::uint32_t id : WID_MSS_ROWS) {
        auto* item = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(widget, id));
        if (item != nullptr && item->on_refresh != nullptr) {
            item->on_refresh(item);
        }
    }
    ScreenWidget* screen = GUI_AsScreen(widget);
    screen->focused_element = GUI_ELEMENT_NONE;
    GUI_DrawScreen(widget);
    return 1;
}

void UI_ScreenMeasureSetup_FillRow(MenuItemWidget* item, std::uint8_t position) {
    const std::uint8_t index = RowIndexOf(item);
    ElementWidget* label = Element(&item->header, WID_MSS_LABELS[index]);
    // A position past the row set hides the item and its label and disables the item.
    if (position >= g_rows.count) {
        HideWidget(item);
        HideWidget(label);
        item->header.enabled = 0;
        return;
    }
    const std::uint8_t row = g_rows.rows[position];
    const MeasureSetupRowDef& def = MeasureSetupRows[row];
    ShowElement(label, def.label);
    item->header.enabled = 1;
    item->header.handler = def.handler;
    item->on_activate = def.activate;
    if (row == MSS_ROW_POINTS) {
        // The points row shows avg_depth through the shared dynamic text that EditPoints hands to
        // the keyboard.
        WriteNumber(GUI_GetDynamicText(TEXT_MSS_POINTS), ITEM_TEXT_UNITS, Line().avg_depth);
        g_points_request.item = item->header.id;
        setup_rows::ShowText(item, TEXT_MSS_POINTS, 0);
    } else if (row == MSS_ROW_TIME) {
        // The time row shows p85 through g_time_text, the buffer EditTime hands to the keyboard.
        WriteNumber(g_time_text, std::size(g_time_text), Line().p85);
        g_time_request.item = item->header.id;
        if (item->text != nullptr) {
            GUI_CopyText16(item->text, ITEM_TEXT_UNITS, g_time_text);
        }
        if (item->state != nullptr) {
            *item->state = ITEM_STATE_SHOWN;
        }
        if (item->flag != nullptr) {
            *item->flag = 0;
        }
    } else {
        setup_rows::ShowText(item, def.value_text(), 1);
    }
}

std::uint32_t UI_ScreenMeasureSetup_RefreshPager(PagerWidget* pager) {
    // Four rows per page.
    UI_Pager_Update(pager, g_page_start, 4, g_rows.count);
    return 1;
}

// Only row 0 resets its state and flag before filling.
std::uint32_t UI_ScreenMeasureSetup_RefreshRow0(MenuItemWidget* item) {
    if (item->state != nullptr) {
        *item->state = 0;
    }
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
    UI_ScreenMeasureSetup_FillRow(item, g_page_start);
    return 1;
}
std::uint32_t UI_ScreenMeasureSetup_RefreshRow1(MenuItemWidget* item) {
    UI_ScreenMeasureSetup_FillRow(item, static_cast<std::uint8_t>(g_page_start + 1));
    ElementWidget* unit = Element(&item->header, WID_MSS_UNIT_LABEL);
    const std::uint32_t code = Line().unit_code;
    // On the first page, codes 66 to 69 put the time row at position 1 ({0, 9, 1, 2}), so the hour
    // unit label sits beside it.
    if (g_page_start == 0 && code >= 66 && code <= 69) {
        ShowElement(unit, TEXT_ID_UNIT_HOUR);
    } else {
        HideWidget(unit);
    }
    return 1;
}
std::uint32_t UI_ScreenMeasureSetup_RefreshRow2(MenuItemWidget* item) {
    UI_ScreenMeasureSetup_FillRow(item, static_cast<std::uint8_t>(g_page_start + 2));
    return 1;
}
std::uint32_t UI_ScreenMeasureSetup_RefreshRow3(MenuItemWidget* item) {
    UI_ScreenMeasureSetup_FillRow(item, static_cast<std::uint8_t>(g_page_start + 3));
    return 1;
}

std::uint32_t UI_ScreenMeasureSetup_Return(MenuItemWidget* item) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    // screen->value holds the build argument; it goes back with the line's measurement text.
    const std::uint32_t line_item = screen != nullptr ? screen->value : 0;
    Post({EVT_RETURN_RESULT, line_item, MeasurementText(Line().unit_code), 0});
    return 1;
}

// ---- Opening the choices
// --------------------------------------------------------------------------

std::uint32_t UI_ScreenMeasureSetup_ChooseMeasurement(MenuItemWidget* item) {
    // count may shrink below g_measurement_count's old value when flow codes are dropped.
    std::uint8_t count = g_measurement_count;
    const std::uint8_t ch = Channel();
    const std::uint8_t mode = UI_ChannelSetup_Mode(ch);
    const std::uint8_t type = UI_ChannelSetup_Type(ch, mode);
    // A flow channel measures flow on one line only.
    if (mode == 3 || (mode == kModeDigital && IsFlow(type))) {
        bool flow_elsewhere = false;
        for (std::uint8_t line = 0; line < 4; ++line) {
            const std::uint8_t index = UI_ChannelSetup_Index(ch, line);
            const MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
            flow_elsewhere |=
                index != LineIndex() && entry != nullptr && IsOneOf(entry->unit_code, {80, 81, 82});
        }
        if (flow_elsewhere) {
            const auto* end = std::remove_if(
                g_measurement_texts, g_measurement_texts + count, [](std::uint16_t text) {
                    return IsOneOf(CodeIn(kListMeasurements, text), {80, 81, 82});
                });
            count = static_cast<std::uint8_t>(end - g_measurement_texts);
            g_measurement_count = count;
        }
    }
    std::uint16_t shown = ShownText(item);
    // On a pH channel the DLI and ACT texts are swapped for their info variants in the buffer, and
    // the shown text is mapped the same way so the selected position still matches.
    if (PhChannel()) {
        const std::uint16_t dli = MeasurementText(kCodeDli);
        const std::uint16_t act = MeasurementText(kCodeAct);
        for (std::uint8_t i = 0; i < count; ++i) {
            if (g_measurement_texts[i] == dli) {
                g_measurement_texts[i] = TEXT_MSS_DLI_INFO;
            } else if (g_measurement_texts[i] == act) {
                g_measurement_texts[i] = TEXT_MSS_ACT_INFO;
            }
        }
        shown = shown == dli ? TEXT_MSS_DLI_INFO : shown == act ? TEXT_MSS_ACT_INFO : shown;
        UnitInfoShown = 0;
    }
    return Open(item, g_measurement_texts, count, PositionOf(g_measurement_texts, count, shown));
}

std::uint32_t UI_ScreenMeasureSetup_ChooseRangeFactor(MenuItemWidget* item) {
    // At most five factors, the size of g_factor_texts.
    const RangeFactorList list = UI_ScreenMeasureSetup_RangeFactors(Line().unit_code, Hart());
    for (std::uint8_t i = 0; i < list.count; ++i) {
        g_factor_texts[i] = UI_OptionList_TextOf(kListRangeFactors, list.factors[i]);
    }
    return Open(item, g_factor_texts, list.count,
                PositionOf(g_factor_texts, list.count, ShownText(item)));
}

std::uint32_t UI_ScreenMeasureSetup_ChooseResolution(MenuItemWidget* item) {
    const std::uint32_t code = Line().unit_code;
    // Codes 26 and 38 have no resolution choice; OnMeasurementChosen sets their display to 0.
    if (code == 26 || code == 38) {
        return 0;
    }
    // Codes 27 and 28 offer two resolutions, which is why OnMeasurementChosen sets a display above
    // 1 back to 0 for them.
    const std::uint8_t count = code == 27 || code == 28 ? 2 : 4;
    for (std::uint8_t i = 0; i < count; ++i) {
        g_resolution_texts[i] = UI_OptionList_TextOf(kListResolutions, i);
    }
    return Open(item, g_resolution_texts, count,
                PositionOf(g_resolution_texts, count, ShownText(item)));
}

std::uint32_t UI_ScreenMeasureSetup_ChooseFilter(MenuItemWidget* item) {
    // All six filter modes 0 to 5; a text's position equals its mode, which OnFilterChosen relies
    // on.
    for (std::uint8_t i = 0; i < 6; ++i) {
        g_filter_texts[i] = UI_OptionList_TextOf(kListFilters, i);
    }
    return Open(item, g_filter_texts, 6, PositionOf(g_filter_texts, 6, ShownText(item)));
}

std::uint32_t UI_ScreenMeasureSetup_ChooseChannel(MenuItemWidget* item) {
    return Open(item, g_channel_texts, g_channel_count,
                PositionOf(g_channel_texts, g_channel_count, ShownText(item)));
}

std::uint32_t UI_ScreenMeasureSetup_ChooseASource(MenuItemWidget* item) {
    for (std::uint8_t i = 0; i < g_a_count; ++i) {
        g_source_texts[i] = SourceValue(g_a_sources[i]);
    }
    // The selected position is the index of the current operand among the candidates; when it is
    // absent, the end index is passed and Open turns it into 0.
    const auto* at = std::find(g_a_sources, g_a_sources + g_a_count, Line().operand_a);
    return Open(item, g_source_texts, g_a_count, static_cast<std::uint8_t>(at - g_a_sources));
}

std::uint32_t UI_ScreenMeasureSetup_ChooseBSource(MenuItemWidget* item) {
    for (std::uint8_t i = 0; i < g_b_count; ++i) {
        g_source_texts[i] = SourceValue(g_b_sources[i]);
    }
    const auto* at = std::find(g_b_sources, g_b_sources + g_b_count, Line().operand_b);
    return Open(item, g_source_texts, g_b_count, static_cast<std::uint8_t>(at - g_b_sources));
}

std::uint32_t UI_ScreenMeasureSetup_EditPoints(MenuItemWidget* item) {
    // Number entry from 1 to 180 with three digits, edited in place in the shared dynamic text.
    g_points_request.item = item->header.id;
    g_points_request.kind = UI_KEYBOARD_NUMBER;
    g_points_request.title = TEXT_ID_ROW_FILTER;
    g_points_request.max_length = 3;
    g_points_request.value = GUI_GetDynamicText(TEXT_MSS_POINTS);
    g_points_request.unit = UI_KEYBOARD_NO_UNIT;
    g_points_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    g_points_request.maximum = 180;
    g_points_request.minimum = 1;
    const auto address = reinterpret_cast<std::uintptr_t>(&g_points_request);
    // The handle is reused while it still resolves to this request; the keyboard screen receives
    // it as the last event argument.
    if (UI_Handle_Resolve(g_points_handle) != address) {
        g_points_handle = UI_Handle_Make(address);
    }
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_points_handle});
    return 1;
}

std::uint32_t UI_ScreenMeasureSetup_EditTime(MenuItemWidget* item) {
    // Number entry from 1 to 24 with two digits and the hour unit, edited in g_time_text.
    g_time_request.item = item->header.id;
    g_time_request.kind = UI_KEYBOARD_NUMBER;
    g_time_request.title = TEXT_ID_TITLE_TIME;
    g_time_request.max_length = 2;
    g_time_request.value = g_time_text;
    g_time_request.unit = kUnitHours;
    g_time_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    g_time_request.maximum = 24;
    g_time_request.minimum = 1;
    const auto address = reinterpret_cast<std::uintptr_t>(&g_time_request);
    if (UI_Handle_Resolve(g_time_handle) != address) {
        g_time_handle = UI_Handle_Make(address);
    }
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_time_handle});
    return 1;
}

// ---- Choosing
// -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenMeasureSetup_OnMeasurementChosen(WidgetHeader* item, const AppEvent* event) {
    if (!IsSetValue(item, event)) {
        return GUI_ItemHandler(item, event);
    }
    // A copy, so the info text can be mapped back before the item shows it.
    AppEvent shown = *event;
    // The list of a pH channel names DLI and ACT with the information mark: the note first. The
    // edited channel decides, whichever channel it is.
    if (PhChannel()) {
        if (shown.argument2 == TEXT_MSS_DLI_INFO) {
            shown.argument2 = MeasurementText(kCodeDli);
        } else if (shown.argument2 == TEXT_MSS_ACT_INFO) {
            shown.argument2 = MeasurementText(kCodeAct);
        }
    }
    MeasurementEntry& line = Line();
    const std::uint32_t o = line.unit_code;
    const std::uint32_t n = CodeIn(kListMeasurements, static_cast<std::uint16_t>(shown.argument2));
    // The first DLI or ACT choice on a pH channel, when it differs from the current code, only
    // stores the code and opens the note with this item's id as its argument. Nothing is applied
    // until Done re-posts the choice with UnitInfoShown set.
    if (PhChannel() && UnitInfoShown == 0 && (n == kCodeDli || n == kCodeAct) && n != o) {
        g_note_code = static_cast<std::uint8_t>(n);
        Post({EVT_OPEN_SCREEN, SCREEN_UNIT_INFO, 0, item->id});
        return 1;
    }
    const bool hart = Hart();
    // The default factor is computed from the new code n while the old factor is still stored, so
    // a factor the new code allows is kept.
    line.second_code = UI_ScreenMeasureSetup_DefaultRangeFactor(
        n, hart, static_cast<std::uint8_t>(line.second_code));
    if (n == 26 || n == 38) {
        line.display = 0;
    } else if ((n == 27 || n == 28) && line.display > 1) {
        line.display = 0;
    }
    line.unit_code = n;
    // Rebuild runs after unit_code is set because the row set follows it.
    Rebuild();
    // Entering a computed code marks the line and takes the first plain line of this channel as A
    // and of the first other channel as B, each with a link count. Moving between computed codes
    // keeps the operands.
    if (IsComputed(n) && !IsComputed(o)) {
        line.p83 = kLinkComputed;
        line.operand_a = FirstPlainLine(Channel(), LineIndex());
        line.source_channel = FirstOtherChannel();
        line.operand_b = FirstPlainLine(line.source_channel, LineIndex());
        UI_ChannelSetup_TakeSource(line.operand_a);
        UI_ChannelSetup_TakeSource(line.operand_b);
        g_a_count = Candidates(Channel(), g_a_sources);
        BuildBCandidates();
    } else if (IsComputed(o) && !IsComputed(n)) {
        UI_ChannelSetup_ReleaseSource(line.operand_a);
        UI_ChannelSetup_ReleaseSource(line.operand_b);
        line.p83 = 0;
        line.operand_a = 0;
        line.operand_b = 0;
    } else if (IsTwoChannel(n) && !IsTwoChannel(o)) {
        line.source_channel = FirstOtherChannel();
    }
    // The mapped event makes the item show the plain DLI or ACT text; the refresh then refills
    // every row for the new row set.
    GUI_ItemHandler(item, &shown);
    RefreshScreenOf(item);
    return 1;
}

std::uint32_t UI_ScreenMeasureSetup_OnRangeFactorChosen(WidgetHeader* item, const AppEvent* event) {
    if (IsSetValue(item, event)) {
        // A text missing from the list stores code 0.
        Line().second_code =
            CodeIn(kListRangeFactors, static_cast<std::uint16_t>(event->argument2));
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenMeasureSetup_OnResolutionChosen(WidgetHeader* item, const AppEvent* event) {
    if (IsSetValue(item, event)) {
        Line().display = CodeIn(kListResolutions, static_cast<std::uint16_t>(event->argument2));
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenMeasureSetup_OnFilterChosen(WidgetHeader* item, const AppEvent* event) {
    if (!IsSetValue(item, event)) {
        return GUI_ItemHandler(item, event);
    }
    // argument3 is the chosen position, which equals the mode; positions above 5 store 0. Rebuild
    // adds or drops the points row.
    Line().avg_mode =
        static_cast<std::uint8_t>(event->argument3 <= kFilterCustom ? event->argument3 : 0);
    Rebuild();
    GUI_ItemHandler(item, event);
    RefreshScreenOf(item);
    return 1;
}

std::uint32_t UI_ScreenMeasureSetup_OnOtherChannelChosen(WidgetHeader* item,
                                                         const AppEvent* event) {
    if (IsSetValue(item, event)) {
        // The chosen channel text is mapped back through the channel list.
        Line().source_channel =
            CodeIn(UI_OPTION_LIST_CHANNELS, static_cast<std::uint16_t>(event->argument2));
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenMeasureSetup_OnBChannelChosen(WidgetHeader* item, const AppEvent* event) {
    if (!IsSetValue(item, event)) {
        return GUI_ItemHandler(item, event);
    }
    MeasurementEntry& line = Line();
    const std::uint8_t channel =
        CodeIn(UI_OPTION_LIST_CHANNELS, static_cast<std::uint16_t>(event->argument2));
    // Only a different channel within range is applied. operand_b moves to that channel's first
    // plain line, or stays as it was when the channel has none.
    if (channel != line.source_channel && channel < UI_ChannelSetup_ChannelCount()) {
        line.source_channel = channel;
        const std::uint8_t first = FirstPlainLine(channel);
        if (first != 0xFF) {
            MoveSource(line.operand_b, first);
        }
        BuildBCandidates();
        GUI_ItemHandler(item, event);
        RefreshScreenOf(item);
        return 1;
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenMeasureSetup_OnASourceChosen(WidgetHeader* item, const AppEvent* event) {
    // argument3 is a position in the list and is mapped through g_a_sources; positions past the
    // list are ignored.
    if (IsSetValue(item, event) && event->argument3 < g_a_count) {
        MoveSource(Line().operand_a, g_a_sources[event->argument3]);
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenMeasureSetup_OnBSourceChosen(WidgetHeader* item, const AppEvent* event) {
    if (IsSetValue(item, event) && event->argument3 < g_b_count) {
        MoveSource(Line().operand_b, g_b_sources[event->argument3]);
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenMeasureSetup_OnPointsEntered(WidgetHeader* widget, const AppEvent* event) {
    if (!IsSetValue(widget, event)) {
        return GUI_ItemHandler(widget, event);
    }
    char16_t* text = GUI_GetDynamicText(TEXT_MSS_POINTS);
    // The typed value is capped at 180 and written back, so the row shows the stored number: "007"
    // becomes 7 and "7".
    const std::uint32_t points = ParseNumber(text);
    Line().avg_depth = static_cast<std::uint8_t>(std::min<std::uint32_t>(points, 180));
    WriteNumber(text, ITEM_TEXT_UNITS, Line().avg_depth);
    setup_rows::ShowText(reinterpret_cast<MenuItemWidget*>(widget), TEXT_MSS_POINTS, 0);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
    return 1;
}

std::uint32_t UI_ScreenMeasureSetup_OnTimeEntered(WidgetHeader* widget, const AppEvent* event) {
    if (!IsSetValue(widget, event)) {
        return GUI_ItemHandler(widget, event);
    }
    // Capped at 24 and written back in the same way, then copied into the item's text.
    const std::uint32_t time = ParseNumber(g_time_text);
    Line().p85 = static_cast<std::uint8_t>(std::min<std::uint32_t>(time, 24));
    WriteNumber(g_time_text, std::size(g_time_text), Line().p85);
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (item->text != nullptr) {
        GUI_CopyText16(item->text, ITEM_TEXT_UNITS, g_time_text);
    }
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
    return 1;
}

// ---- The DLI / ACT note -------------------------------------------------------------------------

ScreenWidget* UI_ScreenUnitInfo_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Uses the same window as the setup popup.
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_UNIT_INFO, PAGE_UNIT_INFO, GUI_ScreenHandler,
                                            opener, 0, nullptr, nullptr);
    screen->full_screen = 0;
    screen->window[0] = GUI_PackPoint(47, 27);
    screen->window[1] = GUI_PackPoint(268, 212);
    MenuItemWidget* done =
        GUI_CreateItem(&screen->header, argument, UI_Item_FindDescriptor(WID_UNIT_INFO_DONE),
                       UI_ScreenUnitInfo_OnDone, nullptr, nullptr);
    if (done->text_id != nullptr) {
        *done->text_id = TEXT_ID_DONE;
    }
    if (done->text != nullptr) {
        GUI_SetText(done->text, ITEM_TEXT_UNITS, TEXT_ID_DONE);
    }
    // One set of three texts for ACT, the other for any other code.
    const bool act = g_note_code == kCodeAct;
    GUI_SetText(UiVar_unit_info_title, std::size(UiVar_unit_info_title),
                static_cast<std::uint16_t>(act ? 1904 : 1903));
    GUI_SetText(UiVar_unit_info_name, std::size(UiVar_unit_info_name),
                static_cast<std::uint16_t>(act ? 3837 : 3836));
    GUI_SetText(UiVar_unit_info_text, std::size(UiVar_unit_info_text),
                static_cast<std::uint16_t>(act ? 3832 : 3831));
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenUnitInfo_OnDone(MenuItemWidget* item) {
    // With UnitInfoShown set, the re-posted info text passes the note check in
    // OnMeasurementChosen, which maps it back to DLI or ACT and applies it.
    UnitInfoShown = 1;
    Post({EVT_RETURN_RESULT, static_cast<std::uint32_t>(item->value),
          g_note_code == kCodeAct ? TEXT_MSS_ACT_INFO : TEXT_MSS_DLI_INFO, 0});
    return 1;
}
