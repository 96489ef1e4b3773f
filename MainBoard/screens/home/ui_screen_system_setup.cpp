/*
 * Runs the System set-up screen and its date and time popups around one shared working record,
 * UiSystemSetup. Init fills that record from the clock and the live clock settings. The row
 * handlers change only the copies, except the language, which also goes to GUI_SetLanguage at
 * once. The AskSave callback then either makes the copies live through Save or restores them
 * through Discard. The date and daylight-saving rows store date_mode and date_row before posting
 * EVT_OPEN_SCREEN, and the date popup reads both back; the time row passes its id as the screen
 * argument instead. Each popup writes formatted text into the opener's row and posts
 * EVT_RETURN_RESULT; the row's EVT_SET_VALUE handler parses that text back into the record.
 */
#include "ui_screen_system_setup.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_settings_output.h"
#include "app_topology.h"
#include "gui_item.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

// RefreshLanguage adds the language index to this id, while the chooser lists kLanguageTexts. The
// two agree only if the ten language texts are consecutive in the text table in kLanguageTexts
// order.
constexpr std::uint16_t kTextLanguageFirst =
    TEXT_ID_LANGUAGE_ENGLISH;  // "English" .. "한국어" (TEXT_ID_LANGUAGE_KOREAN)
// RefreshDstShift adds the shift to this id, so the three shift texts must stay consecutive, in
// the same order as kShiftTexts.
constexpr std::uint16_t kTextShiftFirst = TEXT_ID_DST_SHIFT_0;  // "0-h", "1-h", "2-h"
// Language indexes run from 0 to 9. LanguageOf maps any other stored format to 0, and
// OnLanguageChosen passes larger choices on unchanged.
constexpr std::uint8_t kLanguages = 10;
constexpr std::uint8_t kShifts = 3;
constexpr std::uint8_t kIconNone = 0;
constexpr std::uint16_t kSensorTimeSet = 48;    // sensor byte item: the clock was set
constexpr std::uint16_t kSensorTimeState = 49;  // sensor byte item: its time-sync state
// Page variable that the date popup's Init sets to shown in mode 0 and to hidden in mode 1,
// together with the year label.
constexpr std::uint16_t kVarYearShown = 255;

using screen_parts::ByteVar;
// Full-window path "System": return page, title path form and its key.
constexpr ByteVar kSystemVariables[] = {{169, 85}, {459, 80}, {23, 1},
                                        {808, 7},  {170, 17}, {460, 17}};

// Choice list for the language popup. The chosen position is stored directly as edit.format, so
// entry k must be the text of language k.
constexpr std::uint16_t kLanguageTexts[kLanguages] = {
    TEXT_ID_LANGUAGE_ENGLISH,    TEXT_ID_LANGUAGE_CHINESE, TEXT_ID_LANGUAGE_FRENCH,
    TEXT_ID_LANGUAGE_GERMAN,     TEXT_ID_LANGUAGE_ITALIAN, TEXT_ID_LANGUAGE_SPANISH,
    TEXT_ID_LANGUAGE_PORTUGUESE, TEXT_ID_LANGUAGE_RUSSIAN, TEXT_ID_LANGUAGE_JAPANESE,
    TEXT_ID_LANGUAGE_KOREAN};
constexpr std::uint16_t kShiftTexts[kShifts] = {TEXT_ID_DST_SHIFT_0, TEXT_ID_DST_SHIFT_1,
                                                TEXT_ID_DST_SHIFT_2};

// Selector value bytes are the entry's index: year - 2009, month - 1, day - 1.
constexpr auto kIndices = [] {
    // Each value byte equals its index. The year, month and day tables share this array, each with
    // its own count (UI_DATE_YEARS, 12 and 31). For example, year 2024 is index 15.
    std::array<std::uint8_t, UI_DATE_YEARS> values{};
    for (std::uint8_t k = 0; k < UI_DATE_YEARS; ++k) {
        values[k] = k;
    }
    return values;
}();
enum SelectorKind : std::uint8_t { kKindYear = 0, kKindMonth = 1, kKindDay = 2 };
const OptionSelectorTable kYearTable{kIndices.data(), kKindYear, 0, UI_DATE_YEARS};
const OptionSelectorTable kMonthTable{kIndices.data(), kKindMonth, 0, 12};
// The day table starts with 31 entries. Build cuts the day selector's count to the month's length,
// and FollowMonthLength keeps it in step afterwards.
const OptionSelectorTable kDayTable{kIndices.data(), kKindDay, 0, 31};

// Each layout ties a selector to the page variables it writes. The *_value variables hold the
// chosen index, and ShowSelectorTexts, FollowMonthLength and Confirm read them directly instead of
// asking the widgets.
const OptionSelectorLayout kYearLayout{WID_DATE_YEAR, UI_Item_FindDescriptor(12336),
                                       UI_Item_FindDescriptor(12337), &UiVar_date_year_kind,
                                       &UiVar_date_year_value};
const OptionSelectorLayout kMonthLayout{WID_DATE_MONTH, UI_Item_FindDescriptor(12338),
                                        UI_Item_FindDescriptor(12339), &UiVar_date_month_kind,
                                        &UiVar_date_month_value};
const OptionSelectorLayout kDayLayout{WID_DATE_DAY, UI_Item_FindDescriptor(12340),
                                      UI_Item_FindDescriptor(12341), &UiVar_date_day_kind,
                                      &UiVar_date_day_value};

// The item descriptors are looked up when these namespace-scope constants are initialised, not
// each time the popup opens.
const NumberEditLayout kHourLayout{WID_TIME_HOUR, &UiVar_time_hour_mode,
                                   UI_Item_FindDescriptor(12344), UI_Item_FindDescriptor(12345)};
const NumberEditLayout kMinuteLayout{WID_TIME_MINUTE, &UiVar_time_minute_mode,
                                     UI_Item_FindDescriptor(12346), UI_Item_FindDescriptor(12347)};
// These are kept at file scope because the editors keep pointers to them after Build returns.
// Build clears and refills both each time the time popup opens.
NumberEditDisplay g_hour_display{};
NumberEditDisplay g_minute_display{};

bool IsSetValue(const AppEvent* event) {
    return event->code == EVT_SET_VALUE;
}

// First the row refreshes itself from the working record, then the whole screen that holds it is
// drawn. A row with no screen gets only the refresh.
void Redraw(MenuItemWidget* item) {
    if (item->on_refresh != nullptr) {
        item->on_refresh(item);
    }
    if (ScreenWidget* screen = UI_Widget_ScreenOf(&item->header)) {
        screen->header.draw(&screen->header);
    }
}

// Used both for the main rows and for the popups' results, so a row's text always comes from the
// clock's own formatter.
void ShowFormatted(MenuItemWidget* item, std::uint8_t format, const DateTime& value) {
    char text[APP_CLOCK_TEXT_SIZE];
    APP_CLOCK_FormatDateTime(format, text, sizeof text, &value);
    ShowPlain(item, text);
}

// The row's text read as format into fields (the format's order).
void ParseRow(WidgetHeader* widget, std::uint8_t format,
              std::int32_t (&fields)[APP_CLOCK_FIELD_COUNT]) {
    char text[ITEM_TEXT_UNITS];
    ReadPlain(reinterpret_cast<MenuItemWidget*>(widget), text, sizeof text);
    // fields[0] is the format's first field: the day for dd/Mmm/yyyy and dd/Mmm, the hour for
    // hh:mm. Callers pass zeroed arrays.
    APP_CLOCK_ParseFields(format, text, fields);
}

// Clamps before narrowing, so -1 gives 0 and 300 gives 255 instead of wrapping to 44.
std::uint8_t Byte(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 255));
}

// The stored format doubles as the language index. Any value from 10 up falls back to index 0.
std::uint8_t LanguageOf(std::uint8_t format) {
    return format < kLanguages ? format : 0;
}

// Save sets the clock only when this returns false. Seconds are left out because Init and the row
// handlers set them to 0 in both records.
bool SameMinute(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute;
}
// Equal hour and minute mean the time row holds what was read at opening, so only the date can
// have changed.
bool SameTimeOfDay(const DateTime& a, const DateTime& b) {
    return a.hour == b.hour && a.minute == b.minute;
}

void SetRtcFromEdits() {
    const SystemSetupState& s = UiSystemSetup;
    DateTime target = s.edited;
    // An entered time starts at second 0; for example, 14:30 sets 14:30:00.
    target.second = 0;
    if (SameTimeOfDay(s.edited, s.clock)) {
        // Only the date was changed: the rows hold the time read at opening, so the clock's
        // own time of day now is kept.
        DateTime now{};
        APP_CLOCK_GetNow(&now);
        target.hour = now.hour;
        target.minute = now.minute;
        target.second = now.second;
    }
    // On result 0 nothing further happens, so TDL channels are told only after the clock call has
    // returned non-zero.
    if (APP_CLOCK_SetRtc(&target) == 0) {
        return;
    }
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    // Bounded both by the configured channel count and by APP_CHANNEL_CHANNEL_MAX, whichever is
    // smaller.
    for (std::uint8_t c = 0; c < channels && c < APP_CHANNEL_CHANNEL_MAX; ++c) {
        if (APP_CHANNEL_GetConfiguredType(c) != SENSOR_TYPE_TDL) {
            continue;
        }
        const std::uint8_t zero = 0;
        const std::uint8_t one = 1;
        // For each TDL channel both sensor bytes are written before that channel's update job is
        // requested. Channels of other types are left alone.
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorTimeState), c, &zero,
                     sizeof zero);
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorTimeSet), c, &one,
                     sizeof one);
        APP_CHANNEL_RequestUpdateJob(c);
    }
}

// One switch's bit of parameter 395: clear while hour of the resolved day is still to come.
void ReconcileDstBit(std::uint8_t* flags, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                     std::uint8_t bit) {
    std::uint8_t m = 0;
    std::uint8_t d = 0;
    // On result 0 this switch's bit keeps the value it had.
    if (APP_CLOCK_ResolveDstDate(month, day, &m, &d) == 0) {
        return;
    }
    // Any result other than 1 sets the bit, so each Save recomputes the bit in both directions
    // rather than only setting or only clearing it.
    if (APP_CLOCK_IsNotBefore(m, d, hour) == 1) {
        *flags = static_cast<std::uint8_t>(*flags & ~bit);
    } else {
        *flags = static_cast<std::uint8_t>(*flags | bit);
    }
}

void ReconcileDstFlags() {
    // Called after Save has copied the edit settings into the live ones, so this reads the rule
    // just saved. Start is checked against hour 2 and end against hour 3. Flags are read once and
    // written once; bits other than the two switch bits pass through unchanged.
    const DST_RULE& rule = APP_CLOCK_GetSettings()->dst;
    std::uint8_t flags = 0;
    APP_CONFDATA_GetParam(PARAM_DST_FLAGS, APP_CONFDATA_ELEMENT_SINGLE, &flags, sizeof flags);
    ReconcileDstBit(&flags, rule.start_month, rule.start_day, 2, APP_CLOCK_DST_START_APPLIED);
    ReconcileDstBit(&flags, rule.end_month, rule.end_day, 3, APP_CLOCK_DST_END_APPLIED);
    APP_CONFDATA_SetParam(PARAM_DST_FLAGS, APP_CONFDATA_ELEMENT_SINGLE, &flags, sizeof flags);
}

void DstEntered(WidgetHeader* widget, std::uint8_t* month, std::uint8_t* day) {
    std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {};
    // Writes the parsed day and month straight into the edit rule, then redraws the row from it.
    // The rule's shift is not touched.
    ParseRow(widget, APP_CLOCK_FORMAT_DD_MMM, fields);
    *day = Byte(fields[0]);
    *month = Byte(fields[1]);
    Redraw(reinterpret_cast<MenuItemWidget*>(widget));
}

void ShowDst(MenuItemWidget* item, std::uint8_t month, std::uint8_t day) {
    // Copies the edited date so the formatter gets a whole record; only the day and month appear
    // in dd/Mmm.
    DateTime value = UiSystemSetup.edited;
    value.month = month;
    value.day = day;
    ShowFormatted(item, APP_CLOCK_FORMAT_DD_MMM, value);
}

// ---- Popups -------------------------------------------------------------------------------

OptionSelectorWidget* Selector(WidgetHeader* from, std::uint32_t id) {
    return reinterpret_cast<OptionSelectorWidget*>(Row(from, id));
}

void FollowMonthLength(WidgetHeader* from) {
    // Works from the year and month page variables, not from the selector passed in, so the
    // changed selector must already have written its value.
    OptionSelectorWidget* day = Selector(from, WID_DATE_DAY);
    if (day == nullptr) {
        return;
    }
    // The year comes from its index; value 15 gives 2024.
    const auto year = static_cast<std::uint16_t>(UI_DATE_FIRST_YEAR + UiVar_date_year_value);
    // The month is passed as the 0-based index, the same way Build passes month - 1.
    const std::uint8_t days = APP_CLOCK_DaysInMonth(UiVar_date_month_value, year);
    // Nothing changes when the length is 0 or the list already has that many entries.
    if (days == 0 || days == day->count) {
        return;
    }
    // Keeps the chosen day if it still exists, otherwise moves to the last day. For example, index
    // 30 (the 31st) in a 30-day month becomes index 29.
    const std::uint8_t index = std::min<std::uint8_t>(*day->layout->value, days - 1);
    // Goes through the selector's own handler as one event carrying both the new position and the
    // new count.
    const AppEvent set{EVT_OPTION_SET, index, days, 0};
    day->header.handler(&day->header, &set);
}

// The selectors' values as the popup's page shows them: "2024", "Feb", "29".
void ShowSelectorTexts() {
    // Eight characters hold a four-digit year or a two-digit day plus the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%u", UI_DATE_FIRST_YEAR + UiVar_date_year_value);
    GUI_WidenText(UiVar_date_year_text, std::size(UiVar_date_year_text), text);
    // The month name comes from a dd/Mmm rendering of day 1 of that month with its first three
    // characters skipped; for example, "01/Feb" gives "Feb".
    DateTime month{};
    month.month = static_cast<std::uint8_t>(UiVar_date_month_value + 1);
    month.day = 1;
    char day_month[APP_CLOCK_TEXT_SIZE];
    APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_DD_MMM, day_month, sizeof day_month, &month);
    GUI_WidenText(UiVar_date_month_text, std::size(UiVar_date_month_text), day_month + 3);
    // The day is shown with two digits; index 0 gives "01".
    std::snprintf(text, sizeof text, "%02u", UiVar_date_day_value + 1U);
    GUI_WidenText(UiVar_date_day_text, std::size(UiVar_date_day_text), text);
    // Only requests a redraw, so several text changes in one step lead to a single draw.
    UiRedrawRequest = 1;
}

void OnDayChanged(OptionSelectorWidget* /*selector*/) {
    // A day change alters only the page texts, never the month length.
    ShowSelectorTexts();
}

void ShowTwoDigits(NumberEditWidget* editor) {
    if (editor->display == nullptr || editor->display->text == nullptr) {
        return;
    }
    char text[8];
    // Rounds the float value to the nearest integer, so 7.6 shows as "08".
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(editor->value + 0.5F));
    GUI_WidenText(editor->display->text, 3, text);
    UiRedrawRequest = 1;
}

NumberEditWidget* Editor(WidgetHeader* from, std::uint32_t id) {
    return reinterpret_cast<NumberEditWidget*>(Row(from, id));
}

void InitPopupWindow(ScreenWidget* screen, std::uint16_t what) {
    // Both popups share this: the dialog window and a title built from a path of text ids that
    // ends with what.
    UI_ScreenDialog_InitPopup(screen);
    ElementWidget* title =
        UI_Widget_AddElement(&screen->header, 0, WID_MSG_TITLE, nullptr, nullptr);
    GUI_BuildTextPath(
        title->text, ITEM_TEXT_UNITS,
        {TEXT_ID_CAL_KEY_EDIT, TEXT_ID_SEPARATOR, TEXT_ID_TITLE_DASHES, TEXT_ID_SEPARATOR, what});
    if (title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
}

}  // namespace

// The one working record for the main screen and both popups. Init overwrites it each time the
// main screen opens.
SystemSetupState UiSystemSetup{};

// ---- SCREEN_SYSTEM_SETUP ------------------------------------------------------------------

ScreenWidget* UI_ScreenSystemSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Init and AskSave are passed as the screen's init and result callbacks; the opener also
    // passes its navigation items on to the new screen.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_SYSTEM_SETUP, PAGE_SYSTEM_SETUP, nullptr, opener, 0,
                                       UI_ScreenSystemSetup_Init, UI_ScreenSystemSetup_AskSave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    // Each row takes an activation callback, an event handler and a refresh callback. The two
    // daylight-saving day rows share EditDstDate and differ only in the handler and refresh, which
    // choose start or end.
    AddRow(screen, WID_SYSTEM_LANGUAGE, UI_ScreenSystemSetup_ChooseLanguage,
           UI_ScreenSystemSetup_OnLanguageChosen, UI_ScreenSystemSetup_RefreshLanguage);
    AddRow(screen, WID_SYSTEM_DATE, UI_ScreenSystemSetup_EditDate,
           UI_ScreenSystemSetup_OnDateEntered, UI_ScreenSystemSetup_RefreshDate);
    AddRow(screen, WID_SYSTEM_TIME, UI_ScreenSystemSetup_EditTime,
           UI_ScreenSystemSetup_OnTimeEntered, UI_ScreenSystemSetup_RefreshTime);
    AddRow(screen, WID_SYSTEM_DST_START, UI_ScreenSystemSetup_EditDstDate,
           UI_ScreenSystemSetup_OnDstStartEntered, UI_ScreenSystemSetup_RefreshDstStart);
    AddRow(screen, WID_SYSTEM_DST_END, UI_ScreenSystemSetup_EditDstDate,
           UI_ScreenSystemSetup_OnDstEndEntered, UI_ScreenSystemSetup_RefreshDstEnd);
    AddRow(screen, WID_SYSTEM_DST_SHIFT, UI_ScreenSystemSetup_ChooseDstShift,
           UI_ScreenSystemSetup_OnDstShiftChosen, UI_ScreenSystemSetup_RefreshDstShift);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    // A single EVT_REFRESH to all widgets fills every row from the working record.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenSystemSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kSystemVariables);
    SystemSetupState& s = UiSystemSetup;
    APP_CLOCK_GetNow(&s.clock);  // an invalid clock reads as the default record
    // Seconds are set to 0 so that the minute comparison in Save and the rows' hh:mm both work on
    // whole minutes.
    s.clock.second = 0;
    // Both records start equal, so a Save with untouched date and time rows leaves the clock
    // alone.
    s.edited = s.clock;
    s.edit = *APP_CLOCK_GetSettings();
    // Defaults for the date popup's mode and row, in case the popup is built before a row has
    // stored its own.
    s.date_mode = 0;
    s.date_row = WID_SYSTEM_DATE;
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_AskSave(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenSystemSetup_Save, UI_ScreenSystemSetup_Discard);
}

std::uint32_t UI_ScreenSystemSetup_Save(MenuItemWidget* /*item*/) {
    // Order matters: the settings go live and are stored first, then the clock may be set, then
    // the daylight-saving flags are computed from the rule that is now live.
    SystemSetupState& s = UiSystemSetup;
    ClockSettings* live = APP_CLOCK_GetSettings();
    *live = s.edit;
    APP_SETTINGS_SaveClock(live);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    // The display language follows the saved format, with values from 10 up falling back to 0.
    GUI_SetLanguage(LanguageOf(live->format));
    if (!SameMinute(s.edited, s.clock)) {
        SetRtcFromEdits();
    }
    ReconcileDstFlags();
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_Discard(MenuItemWidget* item) {
    // Undoes the language change that OnLanguageChosen made at once. The clock was never set
    // during editing, so only the settings copy needs restoring.
    UiSystemSetup.edit = *APP_CLOCK_GetSettings();
    GUI_SetLanguage(LanguageOf(UiSystemSetup.edit.format));
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenSystemSetup_RefreshLanguage(MenuItemWidget* item) {
    // Shows the edit language; for example, format 2 shows the text kTextLanguageFirst + 2.
    ShowText(item, kTextLanguageFirst + LanguageOf(UiSystemSetup.edit.format));
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_ChooseLanguage(MenuItemWidget* item) {
    return OpenChoices(item, kLanguageTexts, kLanguages);
}

std::uint32_t UI_ScreenSystemSetup_OnLanguageChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // Left to the default handler: any other event, a choice whose text id (argument2) matches the
    // text already shown, and an index out of range.
    if (!IsSetValue(event) || event->argument2 == ShownText(item) ||
        event->argument3 >= kLanguages) {
        return GUI_ItemHandler(widget, event);
    }
    // The language applies before Save so the whole screen is shown again in it at once.
    UiSystemSetup.edit.format = static_cast<std::uint8_t>(event->argument3);
    GUI_SetLanguage(UiSystemSetup.edit.format);
    RefreshScreen(widget);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_RefreshDate(MenuItemWidget* item) {
    ShowFormatted(item, APP_CLOCK_FORMAT_DD_MMM_YYYY, UiSystemSetup.edited);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_EditDate(MenuItemWidget* item) {
    // Mode 0 and this row's id are stored in the working record for the popup's Build and Confirm.
    // The event's own arguments stay 0.
    UiSystemSetup.date_mode = 0;
    UiSystemSetup.date_row = item->header.id;
    Post({EVT_OPEN_SCREEN, SCREEN_DATE_SETUP, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_OnDateEntered(WidgetHeader* widget, const AppEvent* event) {
    if (!IsSetValue(event)) {
        return GUI_ItemHandler(widget, event);
    }
    std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {};
    // Confirm has already written dd/Mmm/yyyy text into the row; that text is parsed back here
    // rather than read from the popup's variables.
    ParseRow(widget, APP_CLOCK_FORMAT_DD_MMM_YYYY, fields);
    DateTime& edited = UiSystemSetup.edited;
    edited.day = Byte(fields[0]);
    edited.month = Byte(fields[1]);
    // The year is clamped into 16 bits, so a parsed 70000 becomes 65535.
    edited.year = static_cast<std::uint16_t>(std::clamp<std::int32_t>(fields[2], 0, 0xFFFF));
    edited.second = 0;
    Redraw(reinterpret_cast<MenuItemWidget*>(widget));
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_RefreshTime(MenuItemWidget* item) {
    ShowFormatted(item, APP_CLOCK_FORMAT_HHMM, UiSystemSetup.edited);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_EditTime(MenuItemWidget* item) {
    // The time row passes its own id in the event. It becomes the popup's screen value and names
    // the row Confirm writes back to.
    Post({EVT_OPEN_SCREEN, SCREEN_TIME_SETUP, 0, item->header.id});
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_OnTimeEntered(WidgetHeader* widget, const AppEvent* event) {
    if (!IsSetValue(event)) {
        return GUI_ItemHandler(widget, event);
    }
    std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {};
    ParseRow(widget, APP_CLOCK_FORMAT_HHMM, fields);
    // Byte clamps only to 0-255; the popup's editors are what keep the values to 0-23 and 0-59.
    UiSystemSetup.edited.hour = Byte(fields[0]);
    UiSystemSetup.edited.minute = Byte(fields[1]);
    UiSystemSetup.edited.second = 0;
    Redraw(reinterpret_cast<MenuItemWidget*>(widget));
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_RefreshDstStart(MenuItemWidget* item) {
    ShowDst(item, UiSystemSetup.edit.dst.start_month, UiSystemSetup.edit.dst.start_day);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_RefreshDstEnd(MenuItemWidget* item) {
    ShowDst(item, UiSystemSetup.edit.dst.end_month, UiSystemSetup.edit.dst.end_day);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_EditDstDate(MenuItemWidget* item) {
    // Opens the same popup as the date row, but in mode 1: no year, and the row text is dd/Mmm.
    UiSystemSetup.date_mode = 1;
    UiSystemSetup.date_row = item->header.id;
    Post({EVT_OPEN_SCREEN, SCREEN_DATE_SETUP, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_OnDstStartEntered(WidgetHeader* widget, const AppEvent* event) {
    if (!IsSetValue(event)) {
        return GUI_ItemHandler(widget, event);
    }
    DST_RULE& rule = UiSystemSetup.edit.dst;
    DstEntered(widget, &rule.start_month, &rule.start_day);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_OnDstEndEntered(WidgetHeader* widget, const AppEvent* event) {
    if (!IsSetValue(event)) {
        return GUI_ItemHandler(widget, event);
    }
    DST_RULE& rule = UiSystemSetup.edit.dst;
    DstEntered(widget, &rule.end_month, &rule.end_day);
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_RefreshDstShift(MenuItemWidget* item) {
    const std::uint8_t shift = UiSystemSetup.edit.dst.shift_hours;
    // Shifts 0-2 show their own text; any other stored value shows the text for shift 0.
    ShowText(item, kTextShiftFirst + (shift < kShifts ? shift : 0));
    return 1;
}

std::uint32_t UI_ScreenSystemSetup_ChooseDstShift(MenuItemWidget* item) {
    return OpenChoices(item, kShiftTexts, kShifts);
}

std::uint32_t UI_ScreenSystemSetup_OnDstShiftChosen(WidgetHeader* widget, const AppEvent* event) {
    // A valid choice updates the edit rule. Unlike the other set-value handlers, this one always
    // passes the event on to the default handler as well.
    if (IsSetValue(event) && event->argument3 < kShifts) {
        UiSystemSetup.edit.dst.shift_hours = static_cast<std::uint8_t>(event->argument3);
    }
    return GUI_ItemHandler(widget, event);
}

// ---- SCREEN_DATE_SETUP ----------------------------------------------------------------------

ScreenWidget* UI_ScreenDateSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    const SystemSetupState& s = UiSystemSetup;
    // Returns null when there is no opener or the remembered row is not among its rows.
    MenuItemWidget* row = opener != nullptr ? Row(&opener->header, s.date_row) : nullptr;
    if (row == nullptr) {
        return nullptr;
    }
    char text[ITEM_TEXT_UNITS];
    ReadPlain(row, text, sizeof text);
    DateTime date = s.edited;
    // In mode 1 the text has no year, so the edited date's year stays in date.
    APP_CLOCK_ParseDateTime(
        s.date_mode == 0 ? APP_CLOCK_FORMAT_DD_MMM_YYYY : APP_CLOCK_FORMAT_DD_MMM, text, &date);
    // Clamps to a real date within the selectors' range. For example, year 2100 becomes 2099, day
    // 31 in April becomes 30, and 29 February in a non-leap year becomes 28.
    const std::uint16_t year = std::clamp<std::uint16_t>(date.year, UI_DATE_FIRST_YEAR,
                                                         UI_DATE_FIRST_YEAR + UI_DATE_YEARS - 1);
    const std::uint8_t month = std::clamp<std::uint8_t>(date.month, 1, 12);
    const std::uint8_t days = APP_CLOCK_DaysInMonth(month - 1, year);
    const std::uint8_t day = std::clamp<std::uint8_t>(date.day, 1, days);

    ScreenWidget* screen = GUI_CreateScreen(SCREEN_DATE_SETUP, PAGE_DATE_SETUP, nullptr, opener,
                                            s.date_mode, UI_ScreenDateSetup_Init, nullptr);
    UI_MessageBox_SetIcon(kIconNone);
    AddRow(&screen->header, ITEM_POPUP_BACK, UI_ScreenDateSetup_Confirm, nullptr, nullptr);
    const OptionSelectorConfig year_config{&kYearTable, UI_ScreenDateSetup_OnYearChanged, nullptr};
    const OptionSelectorConfig month_config{&kMonthTable, UI_ScreenDateSetup_OnMonthChanged,
                                            nullptr};
    const OptionSelectorConfig day_config{&kDayTable, OnDayChanged, nullptr};
    // The selectors start at the clamped values as indexes; for example, 07 Mar 2024 gives 15, 2
    // and 6.
    UI_Widget_CreateOptionList(&screen->header,
                               static_cast<std::uint8_t>(year - UI_DATE_FIRST_YEAR), &kYearLayout,
                               &year_config);
    UI_Widget_CreateOptionList(&screen->header, month - 1, &kMonthLayout, &month_config);
    OptionSelectorWidget* day_selector =
        UI_Widget_CreateOptionList(&screen->header, day - 1, &kDayLayout, &day_config);
    // The day list is cut to the month's length so that impossible days cannot be chosen.
    day_selector->count = days;
    // Fills the page texts for the starting position.
    ShowSelectorTexts();
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenDateSetup_Init(ScreenWidget* screen) {
    InitPopupWindow(screen, TEXT_ID_TITLE_DATE);
    ElementWidget* label =
        UI_Widget_AddElement(&screen->header, 0, WID_DATE_YEAR_LABEL, nullptr, nullptr);
    // Mode 1 hides the year label and sets page variable 255 to hidden.
    if (screen->value == 0) {
        ShowLabel(label, TEXT_ID_LABEL_YEAR);
        GUI_SetByteVariable(kVarYearShown, ITEM_STATE_SHOWN);
    } else {
        HideLabel(label);
        GUI_SetByteVariable(kVarYearShown, ITEM_STATE_HIDDEN);
    }
    return 1;
}

void UI_ScreenDateSetup_OnYearChanged(OptionSelectorWidget* selector) {
    constexpr std::uint8_t kFebruary = 1;
    // Only February's length depends on the year, so other months skip the day-list check.
    if (UiVar_date_month_value == kFebruary) {
        FollowMonthLength(&selector->header);
    }
    ShowSelectorTexts();
}

void UI_ScreenDateSetup_OnMonthChanged(OptionSelectorWidget* selector) {
    // A month change can move the day count either way. For example, January to February 2023 cuts
    // 31 to 28, and a chosen 31st becomes the 28th.
    FollowMonthLength(&selector->header);
    ShowSelectorTexts();
}

std::uint32_t UI_ScreenDateSetup_Confirm(MenuItemWidget* item) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    // Without a parent screen there is no row to write to, so nothing is written or posted.
    if (screen == nullptr || screen->header.parent == nullptr) {
        return 1;
    }
    const std::uint32_t row_id = UiSystemSetup.date_row;
    MenuItemWidget* row = Row(screen->header.parent, row_id);
    // Starts from the edited record so that the fields not set here still give the formatter a
    // whole record.
    DateTime date = UiSystemSetup.edited;
    date.year = static_cast<std::uint16_t>(UI_DATE_FIRST_YEAR + UiVar_date_year_value);
    date.month = static_cast<std::uint8_t>(UiVar_date_month_value + 1);
    date.day = static_cast<std::uint8_t>(UiVar_date_day_value + 1);
    // screen->value is the date mode: dd/Mmm/yyyy for the date row and dd/Mmm for a
    // daylight-saving row.
    ShowFormatted(row, screen->value == 0 ? APP_CLOCK_FORMAT_DD_MMM_YYYY : APP_CLOCK_FORMAT_DD_MMM,
                  date);
    Post({EVT_RETURN_RESULT, row_id, 0, 0});
    return 1;
}

// ---- SCREEN_TIME_SETUP ----------------------------------------------------------------------

ScreenWidget* UI_ScreenTimeSetup_Build(ScreenWidget* opener, std::uint32_t argument) {
    MenuItemWidget* row = opener != nullptr ? Row(&opener->header, argument) : nullptr;
    if (row == nullptr) {
        return nullptr;
    }
    std::int32_t fields[APP_CLOCK_FIELD_COUNT] = {};
    // The editors start from the row's current text, clamped below to 0-23 and 0-59.
    ParseRow(&row->header, APP_CLOCK_FORMAT_HHMM, fields);
    ScreenWidget* screen = GUI_CreateScreen(
        SCREEN_TIME_SETUP, PAGE_TIME_SETUP, nullptr, opener, argument,
        [](ScreenWidget* s) -> std::uint32_t {
            InitPopupWindow(s, TEXT_ID_TITLE_TIME);
            return 1;
        },
        nullptr);
    UI_MessageBox_SetIcon(kIconNone);
    AddRow(&screen->header, ITEM_POPUP_BACK, UI_ScreenTimeSetup_Confirm, nullptr, nullptr);
    // The displays are cleared each time. Minute copies hour's settings and then swaps in its own
    // text variable.
    g_hour_display = {};
    g_hour_display.text = UiVar_time_hour_text;
    g_hour_display.width = 2;
    g_minute_display = g_hour_display;
    g_minute_display.text = UiVar_time_minute_text;
    // The 23 and 59 here match the bounds used to clamp the starting values below. ShowTwoDigits
    // serves as both display callbacks.
    const NumberEditConfig hour{NUMBER_EDIT_TEXT, 1,  0, &g_hour_display, ShowTwoDigits,
                                ShowTwoDigits,    23, 0};
    const NumberEditConfig minute{NUMBER_EDIT_TEXT, 1,  0, &g_minute_display, ShowTwoDigits,
                                  ShowTwoDigits,    59, 0};
    UI_Widget_CreateNumberEdit(&screen->header,
                               static_cast<float>(std::clamp<std::int32_t>(fields[0], 0, 23)),
                               &kHourLayout, &hour);
    UI_Widget_CreateNumberEdit(&screen->header,
                               static_cast<float>(std::clamp<std::int32_t>(fields[1], 0, 59)),
                               &kMinuteLayout, &minute);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenTimeSetup_Confirm(MenuItemWidget* item) {
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    if (screen == nullptr || screen->header.parent == nullptr) {
        return 1;
    }
    NumberEditWidget* hour = Editor(&screen->header, WID_TIME_HOUR);
    NumberEditWidget* minute = Editor(&screen->header, WID_TIME_MINUTE);
    DateTime time = UiSystemSetup.edited;
    // Editor values are floats and are rounded to the nearest whole number; a missing editor gives
    // 0.
    time.hour = hour != nullptr ? static_cast<std::uint8_t>(hour->value + 0.5F) : 0;
    time.minute = minute != nullptr ? static_cast<std::uint8_t>(minute->value + 0.5F) : 0;
    // screen->value is the row id that Build received as its argument.
    ShowFormatted(Row(screen->header.parent, screen->value), APP_CLOCK_FORMAT_HHMM, time);
    Post({EVT_RETURN_RESULT, screen->value, 0, 0});
    return 1;
}
