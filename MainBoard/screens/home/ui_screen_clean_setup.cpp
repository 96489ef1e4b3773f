/*
 * Runs the clean-cycle set-up screen, with rows for the interval in hours, the clean time and hold
 * time in seconds, the channels to clean, and the relay with its polarity. Each row edits only
 * edit copies: UiEditCopies.clean, the clean slot of RelaySourceTable and UiRelayRecords. Number
 * rows open SCREEN_KEYBOARD and take its answer back in their Store handler. The channel row opens
 * SCREEN_CHECK_LIST and gets the marks back through ApplyChannelList. Interval and clean time
 * bound each other, because each keyboard's range is worked out from the other's current edit
 * value. Leaving goes through AskSave: Yes copies the edits to the live config and relay and
 * starts the save wait, and No reloads the copies from the live state.
 */
#include "ui_screen_clean_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "app_clean.h"
#include "app_format.h"
#include "app_relay.h"
#include "app_settings_output.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_checks.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

constexpr std::uint16_t kPolarityTexts[] = {TEXT_ID_RELAY_NORMAL, TEXT_ID_RELAY_INVERTED};
// Dynamic-text slot that OpenChannelList fills with the list's title path and also passes as the
// check list's title, so the two must stay the same id.
constexpr std::uint16_t kChannelListTitle = 0xFFFE;
constexpr std::uint8_t kUnitHours = 134;
constexpr std::uint8_t kUnitSeconds = 135;
// Character limits of the keyboard fields, sized to the widest allowed value: "999.9" is 5, "9999"
// is 4 and "480" is 3.
constexpr std::uint8_t kIntervalChars = 5;
constexpr std::uint8_t kCleanTimeChars = 4;
constexpr std::uint8_t kHoldTimeChars = 3;
constexpr double kIntervalMax = 999.9;
constexpr double kCleanTimeMax = 9999.0;
constexpr double kHoldTimeMin = 20.0;
constexpr double kHoldTimeMax = 480.0;
constexpr std::uint8_t kCleanSourceCode = 49;

using screen_parts::ByteVar;
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 19}};

// Keyboard text buffers, one unit longer than each limit for the terminator; they must outlive the
// keyboard screen, which writes its answer into them.
char16_t g_interval_text[kIntervalChars + 1];
char16_t g_clean_time_text[kCleanTimeChars + 1];
char16_t g_hold_time_text[kHoldTimeChars + 1];
// Handles of the open keyboard and check-list requests, kept between openings so the same request
// can be resolved again.
std::uint32_t g_interval_handle = 0;
std::uint32_t g_clean_time_handle = 0;
std::uint32_t g_hold_time_handle = 0;
std::uint32_t g_channel_handle = 0;

CleanConfig& Edit() {
    return UiEditCopies.clean;
}

std::uint16_t& CleanUser() {
    return RelaySourceTable[UI_CLEAN_RELAY_SLOT];
}

std::uint8_t CleanRelay() {
    return RelaySourceRelay(CleanUser());
}

// value printed with decimals (locale free) and read back: the value as the row shows it.
double Rounded(double value, std::uint8_t decimals, char* text, std::size_t size) {
    // On a formatter failure the text is left empty and the value comes back unrounded; otherwise
    // the printed digits are parsed again, so 12.34 with one decimal returns 12.3.
    if (APP_FORMAT_FixedDouble(value, decimals, text, size) == 0) {
        text[0] = '\0';
        return value;
    }
    return std::strtod(text, nullptr);
}

void ShowNumber(MenuItemWidget* item, double value, std::uint8_t decimals) {
    char text[24];
    Rounded(value, decimals, text, sizeof text);
    ShowPlain(item, text);
    // Number rows clear this flag, while the relay and polarity refreshes set it to 1.
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
}

// The keyboard's answer of a number row: its text into the row, the number read from it; false
// (the row's field kept) when the text holds none.
bool EnteredNumber(MenuItemWidget* item, const char16_t* entered, double* out) {
    // The row text is overwritten even when parsing then fails; the Store handlers call Refresh
    // afterwards, which rewrites the row from the unchanged edit copy.
    GUI_CopyText16(item->text, ITEM_TEXT_UNITS, entered);
    char narrow[ITEM_TEXT_UNITS];
    ReadPlain(item, narrow, sizeof narrow);
    char* end = nullptr;
    const double value = std::strtod(narrow, &end);
    // Rejects text with no leading number (end left at the start) as well as infinite or NaN
    // results, so the edit copy is never given a non-finite value.
    if (end == narrow || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// check: the row's own entry check, none: the keyboard's range check.
void OpenKeyboard(MenuItemWidget* item, KeyboardRequest* r, std::uint32_t* handle, char16_t* text,
                  std::size_t units, std::uint16_t title, std::uint8_t unit, double minimum,
                  double maximum, KeyboardCheckFn check) {
    // The row's current text becomes the keyboard's starting value.
    GUI_CopyText16(text, units, item->text);
    *r = KeyboardRequest{};
    r->item = item->header.id;
    r->kind = UI_KEYBOARD_NUMBER;
    r->title = title;
    // Leaves one unit for the terminator: the interval buffer holds 6 units and allows 5
    // characters.
    r->max_length = static_cast<std::uint8_t>(units - 1);
    r->value = text;
    r->unit = unit;
    r->selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    r->minimum = minimum;
    r->maximum = maximum;
    r->check = check;
    // The request is reached through a handle, so the request struct must stay in UiCleanSetup and
    // not on the stack.
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(r, handle)});
}

std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    // Never more channels than channel_rows holds, so the loops over rows stay in bounds whatever
    // the topology reports.
    return std::min<std::uint8_t>(count, std::size(UiCleanSetup.channel_rows));
}

}  // namespace

CleanSetupScreenState UiCleanSetup{};

double UI_ScreenCleanSetup_IntervalMinimum(std::uint32_t clean_time_s) {
    // With no clean time there is no lower bound on the interval.
    if (clean_time_s == 0) {
        return 0.0;
    }
    // Whole tenths of an hour (360 s) that cover clean time + 1 s.
    const std::uint64_t tenths = (static_cast<std::uint64_t>(clean_time_s) + 1 + 359) / 360;
    return static_cast<double>(tenths) / 10.0;
}

double UI_ScreenCleanSetup_CleanTimeMaximum(float interval_hours) {
    // The negated comparison also sends NaN to 0, along with zero and negative intervals.
    if (!(interval_hours > 0.0F)) {
        return 0.0;
    }
    // The inverse of IntervalMinimum: 0.3 h gives 3 tenths, 1080 s, so a maximum of 1079 s, and
    // IntervalMinimum(1079) is again 0.3 h. An interval of 0.04 h rounds to 0 tenths and gives 0.
    const double tenths = std::round(static_cast<double>(interval_hours) * 10.0);
    const double seconds = tenths * 360.0;
    if (seconds < 1.0) {
        return seconds;
    }
    // Long intervals are capped by the field: 999.9 h would allow far more than 9999 s.
    return std::min(kCleanTimeMax, seconds - 1.0);
}

ScreenWidget* UI_ScreenCleanSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CLEAN_SETUP, PAGE_CLEAN_SETUP, nullptr, opener, 0,
                         UI_ScreenCleanSetup_Init, UI_ScreenCleanSetup_OnLeave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    WidgetHeader* root = &screen->header;
    AddRow(root, WID_CLEAN_INTERVAL, UI_ScreenCleanSetup_EditInterval,
           UI_ScreenCleanSetup_StoreInterval, UI_ScreenCleanSetup_RefreshInterval);
    AddRow(root, WID_CLEAN_TIME, UI_ScreenCleanSetup_EditCleanTime,
           UI_ScreenCleanSetup_StoreCleanTime, UI_ScreenCleanSetup_RefreshCleanTime);
    ShowText(
        AddRow(root, WID_CLEAN_CHANNELS, UI_ScreenCleanSetup_OpenChannelList, nullptr, nullptr),
        TEXT_ID_ROW_CHANNELS);
    MenuItemWidget* relay =
        AddRow(root, WID_CLEAN_RELAY, UI_ScreenCleanSetup_OpenRelayChoice,
               UI_ScreenCleanSetup_StoreRelay, UI_ScreenCleanSetup_RefreshRelay);
    // Polarity and the back key are added under the relay row's header, not under the screen root.
    AddRow(&relay->header, WID_CLEAN_POLARITY, UI_ScreenCleanSetup_OpenPolarityChoice,
           UI_ScreenCleanSetup_StorePolarity, UI_ScreenCleanSetup_RefreshPolarity);
    AddRow(root, WID_CLEAN_HOLD_TIME, UI_ScreenCleanSetup_EditHoldTime,
           UI_ScreenCleanSetup_StoreHoldTime, UI_ScreenCleanSetup_RefreshHoldTime);
    AddRow(&relay->header, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_CLEAN_ASSIGN, nullptr, nullptr),
              TEXT_ID_LABEL_ASSIGN);
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // Runs every row's refresh once, so the rows show the edit copies before the first draw.
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenCleanSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Byte-variable pairs from kVariables, set on every opening of the screen.
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_OnLeave(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenCleanSetup_ApplyChanges,
                   UI_ScreenCleanSetup_DiscardChanges);
}

std::uint32_t UI_ScreenCleanSetup_ApplyChanges(MenuItemWidget* /*item*/) {
    // The live config is overwritten first, so SaveCleanCycle stores the new values together with
    // the newly chosen relay.
    CleanConfig* live = APP_CLEAN_GetConfig();
    *live = Edit();
    const std::uint8_t relay = CleanRelay();
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, relay);
    APP_SETTINGS_SaveCleanCycle(live, relay);
    // The relay apply posts the all-zero event into HoldUpdateQueue that makes the holds follow
    // the new channel mask; a second one would only repeat the same re-apply.
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_CLEAN);
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_DiscardChanges(MenuItemWidget* item) {
    // Throws away all edits: the clean config, the clean relay source (rebuilt from the live
    // assignment) and the relay records.
    Edit() = *APP_CLEAN_GetConfig();
    CleanUser() = RelaySourceEntry(kCleanSourceCode, APP_RELAY_GetAssignment(RELAY_SLOT_CLEAN));
    UI_EditCopy_LoadRelays();
    return UI_Item_PostValueEvent(item);
}

// ---- Number rows --------------------------------------------------------------------------------

std::uint32_t UI_ScreenCleanSetup_EditInterval(MenuItemWidget* item) {
    // The minimum comes from the current edited clean time, so an interval shorter than that clean
    // time plus 1 s is refused by UI_Keyboard_CheckCleanTime.
    OpenKeyboard(item, &UiCleanSetup.interval_request, &g_interval_handle, g_interval_text,
                 std::size(g_interval_text), TEXT_ID_LABEL_INTERVAL, kUnitHours,
                 UI_ScreenCleanSetup_IntervalMinimum(Edit().clean_time_s), kIntervalMax,
                 UI_Keyboard_CheckCleanTime);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_StoreInterval(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    double value = 0.0;
    if (EnteredNumber(item, g_interval_text, &value)) {
        char text[24];
        // The lower bound here is only 0; the clean-time minimum is left to the keyboard check.
        // The value is then kept exactly as the row will show it, e.g. 12.34 becomes 12.3.
        value = std::clamp(value, 0.0, kIntervalMax);
        Edit().interval_hours = static_cast<float>(Rounded(value, 1, text, sizeof text));
    }
    UI_ScreenCleanSetup_RefreshInterval(item);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_RefreshInterval(MenuItemWidget* item) {
    char text[24];
    // Also normalises an interval loaded from elsewhere to one decimal, so the stored value
    // matches the shown text.
    Edit().interval_hours =
        static_cast<float>(Rounded(Edit().interval_hours, 1, text, sizeof text));
    ShowNumber(item, Edit().interval_hours, 1);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_EditCleanTime(MenuItemWidget* item) {
    // The maximum follows the current edited interval, e.g. 1079 s for 0.3 h.
    OpenKeyboard(item, &UiCleanSetup.clean_time_request, &g_clean_time_handle, g_clean_time_text,
                 std::size(g_clean_time_text), TEXT_ID_LABEL_CLEAN_TIME, kUnitSeconds, 0.0,
                 UI_ScreenCleanSetup_CleanTimeMaximum(Edit().interval_hours),
                 UI_Keyboard_CheckCleanTime);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_StoreCleanTime(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    double value = 0.0;
    if (EnteredNumber(item, g_clean_time_text, &value)) {
        char text[24];
        // Clamped to 0..9999, so 10000 becomes 9999, then reduced to the whole number the
        // formatter prints before it is stored as seconds.
        value = Rounded(std::clamp(value, 0.0, kCleanTimeMax), 0, text, sizeof text);
        Edit().clean_time_s = static_cast<std::uint32_t>(value);
    }
    UI_ScreenCleanSetup_RefreshCleanTime(item);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_RefreshCleanTime(MenuItemWidget* item) {
    ShowNumber(item, Edit().clean_time_s, 0);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_EditHoldTime(MenuItemWidget* item) {
    OpenKeyboard(item, &UiCleanSetup.hold_time_request, &g_hold_time_handle, g_hold_time_text,
                 std::size(g_hold_time_text), TEXT_ID_LABEL_HOLD_TIME, kUnitSeconds, kHoldTimeMin,
                 kHoldTimeMax, nullptr);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_StoreHoldTime(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    double value = 0.0;
    if (EnteredNumber(item, g_hold_time_text, &value)) {
        char text[24];
        // The clamp also guards the stored value: 10 becomes 20 and 500 becomes 480, both within
        // uint16.
        value = Rounded(std::clamp(value, kHoldTimeMin, kHoldTimeMax), 0, text, sizeof text);
        Edit().recovery_s = static_cast<std::uint16_t>(value);
    }
    UI_ScreenCleanSetup_RefreshHoldTime(item);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_RefreshHoldTime(MenuItemWidget* item) {
    ShowNumber(item, Edit().recovery_s, 0);
    return 1;
}

// ---- Channels -----------------------------------------------------------------------------------

std::uint32_t UI_ScreenCleanSetup_OpenChannelList(MenuItemWidget* /*item*/) {
    CleanSetupScreenState& s = UiCleanSetup;
    const std::uint8_t count = ChannelCount();
    // One row per channel: its code is UI_CLEAN_CHECK_CODE plus the channel, and its mark is bit c
    // of the edited channel mask.
    for (std::uint8_t c = 0; c < count; ++c) {
        s.channel_rows[c] = {static_cast<std::uint8_t>(UI_CLEAN_CHECK_CODE + c),
                             static_cast<std::uint8_t>((Edit().channel_mask >> c) & 1U)};
    }
    GUI_BuildTextPath(GUI_GetDynamicText(kChannelListTitle), GUI_DYNAMIC_TEXT_UNITS,
                      {TEXT_ID_RELAY_CLEAN, TEXT_ID_SEPARATOR, TEXT_ID_TITLE_DASHES,
                       TEXT_ID_SEPARATOR, TEXT_ID_LABEL_ASSIGN});
    s.channel_request = {kChannelListTitle, count, s.channel_rows,
                         UI_ScreenCleanSetup_ApplyChannelList};
    // Reuses the stored handle while it still resolves to this request; otherwise a new one is
    // made.
    if (UI_Handle_Resolve(g_channel_handle) !=
        reinterpret_cast<std::uintptr_t>(&s.channel_request)) {
        g_channel_handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&s.channel_request));
    }
    Post({EVT_OPEN_SCREEN, SCREEN_CHECK_LIST, 0, g_channel_handle});
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_ApplyChannelList(ScreenWidget** /*top*/,
                                                   const AppEvent* /*event*/) {
    const std::uint8_t count = ChannelCount();
    std::uint8_t mask = Edit().channel_mask;
    for (std::uint8_t c = 0; c < count; ++c) {
        const auto bit = static_cast<std::uint8_t>(1U << c);
        // Only bits below the channel count are rewritten, and higher bits are kept: mask 0b101
        // with count 2 and marks 0, 1 becomes 0b110.
        mask = UiCleanSetup.channel_rows[c].mark == 1 ? (mask | bit) : (mask & ~bit);
    }
    Edit().channel_mask = mask;
    return 1;
}

// ---- Relay and polarity -------------------------------------------------------------------------

std::uint32_t UI_ScreenCleanSetup_OpenRelayChoice(MenuItemWidget* item) {
    return screens::RelayField::Open(item);
}

std::uint32_t UI_ScreenCleanSetup_StoreRelay(WidgetHeader* widget, const AppEvent* event) {
    // Set-value events the relay field does not answer with kAsked, and every other event, fall
    // through to the default item handler.
    if (event->code == EVT_SET_VALUE && screens::RelayField{&CleanUser(), false}.OnChoice(
                                            reinterpret_cast<MenuItemWidget*>(widget), event) ==
                                            screens::RelayFieldAnswer::kAsked) {
        return 1;
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenCleanSetup_RefreshRelay(MenuItemWidget* item) {
    screens::RelayField{&CleanUser(), false}.Show(item);
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_SHOWN;
    }
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_OpenPolarityChoice(MenuItemWidget* item) {
    // Relay 0 opens no choice list and returns 0.
    if (CleanRelay() == 0) {
        return 0;
    }
    return OpenChoices(item, kPolarityTexts, std::size(kPolarityTexts));
}

std::uint32_t UI_ScreenCleanSetup_StorePolarity(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const std::uint8_t relay = CleanRelay();
    // The record is changed only for a relay in 1..APP_RELAY_COUNT, a text different from the one
    // shown, and one of the two polarity texts; anything else just redraws.
    if (relay >= 1 && relay <= APP_RELAY_COUNT && text != ShownText(item) &&
        (text == TEXT_ID_RELAY_NORMAL || text == TEXT_ID_RELAY_INVERTED)) {
        ShowText(item, text);
        // Relays are numbered from 1, so relay n is record n - 1; only the edit record changes,
        // and it reaches the relays when ApplyChanges applies them.
        UiRelayRecords[relay - 1].settings.inverted = text == TEXT_ID_RELAY_INVERTED ? 1 : 0;
    }
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenCleanSetup_RefreshPolarity(MenuItemWidget* item) {
    const std::uint8_t relay = CleanRelay();
    // With no valid relay, the polarity row is emptied and hidden.
    if (relay < 1 || relay > APP_RELAY_COUNT) {
        ShowText(item, TEXT_ID_EMPTY);
        Hide(item);
        return 1;
    }
    ShowText(item, kPolarityTexts[UiRelayRecords[relay - 1].settings.inverted != 0 ? 1 : 0]);
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    return 1;
}
