/*
 * Edits the USB output settings in the edit copy UiEditCopies.logger across two screens. The
 * set-up screen holds a mode row (off, printer, data log), a line-count row, an output-time row
 * and a key that opens the configuration popup. The popup pages through the output lines, showing
 * each as a channel row and a measurement row; the choices are encoded as codes[j] = channel *
 * APP_SETTINGS_SLOTS + line. Both screens share one set of refresh, open and store callbacks,
 * which tell rows apart by item value. UiUsbSetup keeps the current page and the channel and line
 * decoded for each visible row. On leaving the set-up screen, a yes/no/cancel question either
 * copies the edit copy into the logger settings and saves it, or restores the edit copy from those
 * settings.
 */
#include "ui_screen_usb_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app_log.h"
#include "app_settings_output.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

UsbSetupState UiUsbSetup{};

namespace {

constexpr std::uint16_t kModeTexts[] = {TEXT_ID_HOLD_MODE_OFF, TEXT_ID_USB_MODE_PRINTER,
                                        TEXT_ID_USB_MODE_DATA_LOG};
constexpr std::uint8_t kListMeasurementNames = 16;
constexpr std::uint8_t kUnitMinutes = 137;

// Row values: the popup's line rows are 0-7, the set-up's number rows 0 and 1, its mode row 8.
constexpr std::uintptr_t kValueLineCount = 0;
// The set-up number rows reuse values 0 and 1, but they have their own callbacks, so they never
// meet the popup's line rows.
constexpr std::uintptr_t kValueOutputTime = 1;
constexpr std::uintptr_t kValueMode = 8;
// Popup row values run from 0 to kLineRows - 1; RowItemId maps any higher value to 0.
constexpr std::uint8_t kLineRows = 2 * UI_USB_LINES_PER_PAGE;

constexpr std::uint8_t kCountChars = 2;
constexpr std::uint8_t kTimeChars = 4;
// A typed output time below this is refused before it is scaled.
constexpr float kTimeTypedMinimum = 0.51F;
// Converts an output time typed in hours to minutes before it is checked against the request
// limits.
constexpr float kMinutesPerHour = 60.0F;

// The shared field-box size the drop-down returns to (page variables 169, 170).
constexpr std::uint8_t kFieldBoxX = 80;
constexpr std::uint8_t kFieldBoxY = 15;
// Written to UiVar_usb_note_shown by RefreshModeRow; only data-log mode shows the note.
constexpr std::uint8_t kNoteShown = 0;
constexpr std::uint8_t kNoteHidden = 255;

using screen_parts::ByteVar;
// Full-window path ending in "USB".
constexpr ByteVar kUsbVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 50}};

// One line-number text per popup line slot on the page, filled by FillRows.
char16_t* const kLineNumbers[UI_USB_LINES_PER_PAGE] = {UiVar_page_text_128, UiVar_page_text_129,
                                                       UiVar_page_text_130, UiVar_page_text_131};

// Keyboard buffers with room for the terminator. EditNumber fills them and StoreNumber parses them
// back.
char16_t g_count_text[kCountChars + 1] = {};
char16_t g_time_text[kTimeChars + 1] = {};
std::uint32_t g_count_handle = 0;
std::uint32_t g_time_handle = 0;
// Choice lists rebuilt each time a popup row's list is opened.
std::uint16_t g_channel_texts[APP_SETTINGS_CHANNELS] = {};
std::uint16_t g_measurement_texts[APP_SETTINGS_SLOTS] = {};

LoggerSettings& Edit() {
    return UiEditCopies.logger;
}

// At least 1, even when the channel set-up reports no channels, so the channel list and the code
// decoding always have channel 0.
std::uint8_t ChannelCount() {
    return std::max<std::uint8_t>(UI_ChannelSetup_ChannelCount(), 1);
}

// The number of distinct codes, capped by the size of the codes array. For example, with 2
// channels and 4 slots this gives 8, unless APP_LOG_CODES is smaller.
std::uint8_t MaxLines() {
    return static_cast<std::uint8_t>(
        std::min<unsigned>(ChannelCount() * APP_SETTINGS_SLOTS, APP_LOG_CODES));
}

// Redraws the whole screen that holds the widget, if one is found.
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// The decimal value is written into the row's own text buffer.
void ShowNumber(MenuItemWidget* item, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", value);
    ShowPlain(item, text);
    if (item->text_id != nullptr) {
        *item->text_id = 601;  // the empty text id: the row shows its buffer
    }
}

void ShowLabelText(WidgetHeader* from, std::uint32_t id, std::uint16_t text_id) {
    ShowLabel(Label(from, id), text_id);
}
// The label's text is blanked before it is hidden, so nothing stale remains if it is shown again.
void HideLabelText(WidgetHeader* from, std::uint32_t id) {
    if (ElementWidget* label = Label(from, id)) {
        GUI_SetText(label->text, ITEM_TEXT_UNITS, TEXT_ID_EMPTY);
        HideLabel(label);
    }
}

// The typed text of a request's buffer, narrowed; false when it holds no number.
bool ParseEntry(const char16_t* text, float* value) {
    // Both number rows and the output-time check go through this one parser.
    return ParseNumber(text, value);
}

// The whole number a stored entry becomes: printed with "%.0f", read again and truncated.
unsigned WholeOf(float value) {
    // "%.0f" rounds to the nearest whole number, so 2.6 gives 3 and 0.51 gives 1, while 0.4 gives
    // 0. Zero and negative results return 0, which the callers clamp up to 1.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    const long whole = std::strtol(text, nullptr, 10);
    return whole > 0 ? static_cast<unsigned>(whole) : 0;
}

void SetFieldBoxSize() {
    // Called after every popup choice or mode choice is stored.
    UiVar_return_page_x = kFieldBoxX;
    UiVar_return_page_y = kFieldBoxY;
}

// ---- Popup lines --------------------------------------------------------------------------------

std::uint8_t LineOfValue(std::uintptr_t value) {
    // Line rows come in pairs: the values 2k and 2k+1 both belong to line k on the page.
    return static_cast<std::uint8_t>(value / 2);
}
bool IsChannelRow(std::uintptr_t value) {
    return value % 2 == 0;
}
std::uint8_t SelectionIndex(std::uint8_t k) {
    // Turns a slot on the 1-based page into an index in codes. For example, with 4 lines per page,
    // page 2 slot 1 gives 5.
    return static_cast<std::uint8_t>((UiUsbSetup.page - 1) * UI_USB_LINES_PER_PAGE + k);
}
std::uint8_t LinesOnPage() {
    // The lines still left from this page onward, clamped to 1 through a full page. For example, a
    // line count of 6 with 4 lines per page gives 4 rows on page 1 and 2 on page 2.
    const int n = UI_ScreenUsbSetup_LineCount() - (UiUsbSetup.page - 1) * UI_USB_LINES_PER_PAGE;
    return static_cast<std::uint8_t>(std::clamp(n, 1, static_cast<int>(UI_USB_LINES_PER_PAGE)));
}

const MeasurementEntry* EntryOf(std::uint8_t channel, std::uint8_t line) {
    const std::uint8_t mode = UI_ChannelSetup_Mode(channel);
    // Each channel owns UI_EDIT_COPY_ENTRIES entries, and within them the channel's current mode
    // selects a group of APP_SETTINGS_SLOTS entries, in which line picks one.
    return UI_ChannelSetup_Entry(static_cast<std::uint8_t>(channel * UI_EDIT_COPY_ENTRIES +
                                                           mode * APP_SETTINGS_SLOTS + line));
}
std::uint16_t MeasurementName(std::uint8_t channel, std::uint8_t line) {
    const MeasurementEntry* entry = EntryOf(channel, line);
    // The name comes from option list 16 by the entry's unit code; text id 0 is used when there is
    // no entry.
    return entry != nullptr ? UI_OptionList_TextOf(kListMeasurementNames,
                                                   static_cast<std::uint8_t>(entry->unit_code))
                            : 0;
}

const PagerLayout* Pager() {
    // Built once, on the first call, then shared by CreatePager, UpdatePager and HidePager.
    static const PagerLayout layout{WID_PAGER,
                                    UI_Item_FindDescriptor(ITEM_PAGE_DOWN),
                                    UI_Item_FindDescriptor(ITEM_PAGE_UP),
                                    &UiVar_msg_page_down_state,
                                    &UiVar_msg_page_up_state,
                                    &UiVar_page_indicator_look,
                                    &UiVar_page_number,
                                    &UiVar_page_count,
                                    1,
                                    1};
    return &layout;
}

std::uint32_t UI_ScreenUsbOutputConfig_UpdatePager(PagerWidget* pager) {
    // Reports the first code index on this page, the page size and the total number of lines.
    UI_Pager_Update(pager, (UiUsbSetup.page - 1U) * UI_USB_LINES_PER_PAGE, UI_USB_LINES_PER_PAGE,
                    UI_ScreenUsbSetup_LineCount());
    return 1;
}

// Used when all lines fit on one page and no pager widget is created.
void HidePager() {
    *Pager()->up_state = ITEM_STATE_HIDDEN;
    *Pager()->down_state = ITEM_STATE_HIDDEN;
    *Pager()->look = ITEM_STATE_HIDDEN;
}

std::uint32_t RefreshLineRow(MenuItemWidget* item) {
    const std::uint8_t k = LineOfValue(item->value);
    const std::uint8_t channel = UiUsbSetup.channel[k];
    // An even row shows the channel's text, and an odd row shows the name of that channel's
    // selected measurement.
    ShowText(item,
             IsChannelRow(item->value) ? UI_OptionList_ChannelText(channel)
                                       : MeasurementName(channel, UiUsbSetup.line[k]),
             1);
    return 1;
}

std::uint32_t OpenLineChoice(MenuItemWidget* item) {
    const std::uint8_t k = LineOfValue(item->value);
    const std::uint8_t channel = UiUsbSetup.channel[k];
    if (IsChannelRow(item->value)) {
        // The lists are refilled on each opening, so they follow the current channel count and the
        // channel already chosen for this line.
        const std::uint8_t count = ChannelCount();
        for (std::uint8_t c = 0; c < count; ++c) {
            g_channel_texts[c] = UI_OptionList_ChannelText(c);
        }
        return OpenChoices(item, g_channel_texts, count);
    }
    for (std::uint8_t line = 0; line < APP_SETTINGS_SLOTS; ++line) {
        g_measurement_texts[line] = MeasurementName(channel, line);
    }
    return OpenChoices(item, g_measurement_texts, APP_SETTINGS_SLOTS);
}

std::uint32_t StoreLineChoice(MenuItemWidget* item, const AppEvent* event) {
    const std::uint8_t k = LineOfValue(item->value);
    const std::uint8_t j = SelectionIndex(k);
    // A slot off the page or an index past the codes array changes nothing; only the stored text
    // id is written.
    if (k >= UI_USB_LINES_PER_PAGE || j >= APP_LOG_CODES) {
        return 1;
    }
    const auto c = static_cast<std::uint8_t>(event->argument3);
    if (IsChannelRow(item->value)) {
        if (c >= ChannelCount()) {
            return 1;
        }
        // A new channel resets the line to its first measurement, so the code becomes c *
        // APP_SETTINGS_SLOTS.
        UiUsbSetup.channel[k] = c;
        UiUsbSetup.line[k] = 0;
        Edit().codes[j] = static_cast<std::uint8_t>(c * APP_SETTINGS_SLOTS);
    } else {
        if (c >= APP_SETTINGS_SLOTS) {
            return 1;
        }
        UiUsbSetup.line[k] = c;
        // The code keeps the line's channel. For example, with 4 slots, channel 1 and measurement
        // 2 give code 6, which FillRows decodes with / and %.
        Edit().codes[j] = static_cast<std::uint8_t>(UiUsbSetup.channel[k] * APP_SETTINGS_SLOTS + c);
    }
    SetFieldBoxSize();
    RefreshScreen(&item->header);
    return 1;
}

// ---- Set-up rows --------------------------------------------------------------------------------

std::uint32_t RefreshModeRow(MenuItemWidget* item) {
    // Refreshing the mode row also updates the data-log note.
    const std::uint8_t mode = UI_ScreenUsbSetup_Mode();
    ShowText(item, kModeTexts[mode], 1);
    UiVar_usb_note_shown = mode == UI_USB_MODE_DATA_LOG ? kNoteShown : kNoteHidden;
    return 1;
}

std::uint32_t OpenModeChoice(MenuItemWidget* item) {
    return OpenChoices(item, kModeTexts, static_cast<std::uint8_t>(std::size(kModeTexts)));
}

std::uint32_t StoreModeChoice(MenuItemWidget* item, const AppEvent* event) {
    const auto c = static_cast<std::uint8_t>(event->argument3);
    // An out-of-range index leaves the mode unchanged, but the screen is still refreshed.
    if (c < std::size(kModeTexts)) {
        Edit().mode = c;
    }
    SetFieldBoxSize();
    RefreshScreen(&item->header);
    return 1;
}

void FillRequest(KeyboardRequest& r, MenuItemWidget* item, std::uint16_t title, std::uint8_t chars,
                 char16_t* text) {
    // The reset clears any fields left by an earlier request, such as check. Every number entry
    // defaults to no unit and no prefix with a minimum of 1; callers then set the maximum and the
    // mode-specific fields.
    r = KeyboardRequest{};
    r.item = item->header.id;
    r.kind = UI_KEYBOARD_NUMBER;
    r.title = title;
    r.max_length = chars;
    r.value = text;
    r.unit = UI_KEYBOARD_NO_UNIT;
    r.prefix = UI_KEYBOARD_NO_PREFIX;
    r.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    r.minimum = 1.0;
}

}  // namespace

std::uint8_t UI_ScreenUsbSetup_Mode() {
    const std::uint8_t mode = Edit().mode;
    // Any stored value above data log is treated as off.
    return mode <= UI_USB_MODE_DATA_LOG ? mode : UI_USB_MODE_OFF;
}

std::uint8_t UI_ScreenUsbSetup_LineCount() {
    // A stored count of 0, or one above MaxLines, is shown and used as the nearest bound.
    return std::clamp<std::uint8_t>(Edit().count, 1, MaxLines());
}

// ---- SCREEN_USB_SETUP ---------------------------------------------------------------------------

ScreenWidget* UI_ScreenUsbSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_USB_SETUP, PAGE_USB_SETUP, nullptr, opener, 0,
                                       UI_ScreenUsbSetup_Init, UI_ScreenUsbSetup_OnLeave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    const ItemFn no_refresh = nullptr;
    GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack, nullptr,
                   no_refresh);
    // The mode row shares the popup row callbacks, which dispatch on kValueMode.
    GUI_CreateItem(screen, kValueMode, UI_Item_FindDescriptor(WID_USB_MODE),
                   UI_ScreenUsbOutput_OpenChoice, UI_ScreenUsbOutput_StoreChoice,
                   UI_ScreenUsbOutput_RefreshRow);
    GUI_CreateItem(screen, kValueLineCount, UI_Item_FindDescriptor(WID_USB_LINE_COUNT),
                   UI_ScreenUsbSetup_EditNumber, UI_ScreenUsbSetup_StoreNumber,
                   UI_ScreenUsbSetup_RefreshNumber);
    GUI_CreateItem(screen, kValueOutputTime, UI_Item_FindDescriptor(WID_USB_OUTPUT_TIME),
                   UI_ScreenUsbSetup_EditNumber, UI_ScreenUsbSetup_StoreNumber,
                   UI_ScreenUsbSetup_RefreshNumber);
    GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(WID_USB_CONFIGURE),
                   UI_ScreenUsbSetup_OpenConfig, nullptr, UI_ScreenUsbSetup_RefreshConfig);
    GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr,
                   no_refresh);
    UI_Widget_AddDropDown(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenUsbSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // The edit copy's csv_state starts at 0 on each opening; ApplyChanges keeps a stored 1 in
    // place.
    Edit().csv_state = 0;
    screen_parts::SetByteVariables(kUsbVariables);
    UiUsbSetup.setup = screen;
    // These labels start without text; RefreshNumber fills or hides them according to the mode.
    for (const std::uint32_t id : {WID_USB_COUNT_LABEL, WID_USB_TIME_LABEL, WID_USB_UNIT_LABEL}) {
        UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
    }
    return 1;
}

std::uint32_t UI_ScreenUsbSetup_OnLeave(ScreenWidget** top, const AppEvent* event) {
    // With no question, leaving returns 1 and closes; otherwise the question becomes the top
    // screen and the result is 2.
    ScreenWidget* question = UI_ScreenUsbSetup_AskSave(*top, event);
    if (question == nullptr) {
        return 1;
    }
    *top = question;
    return 2;
}

ScreenWidget* UI_ScreenUsbSetup_AskSave(ScreenWidget* parent, const AppEvent* event) {
    ScreenWidget* question =
        UI_Dialog_AskYesNoCancel(event, parent, UI_ScreenUsbSetup_ApplyChanges,
                                 UI_ScreenUsbSetup_DiscardChanges, UI_Item_PostValueEvent);
    if (question != nullptr) {
        // The dialog's handler is replaced so that its ticks can update the logger's busy flag.
        question->header.handler = UI_ScreenUsbSetup_HandleQuestion;
    }
    return question;
}

std::uint32_t UI_ScreenUsbSetup_HandleQuestion(WidgetHeader* screen, const AppEvent* event) {
    if (event->code == EVT_TICK && UiNotifyHold != 0) {
        LoggerState* logger = APP_LOG_GetState();
        // While a notification is held, the logger is marked busy exactly while its request result
        // equals 255.
        logger->busy = logger->request_result == 255 ? 1 : 0;
    }
    return UI_Question_Handler(screen, event);
}

std::uint32_t UI_ScreenUsbSetup_ApplyChanges(MenuItemWidget* /*item*/) {
    LoggerSettings* stored = APP_LOG_GetSettings();
    // Init zeroes the edit copy's csv_state, so this keeps a stored 1 from being overwritten by
    // that reset.
    if (stored->csv_state == 1 && Edit().csv_state == 0) {
        Edit().csv_state = 1;
    }
    *stored = Edit();
    APP_SETTINGS_SavePrintOutput(stored);
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenUsbSetup_DiscardChanges(MenuItemWidget* item) {
    // The edit copy is restored from the stored settings before the closing event is passed on.
    Edit() = *APP_LOG_GetSettings();
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenUsbOutput_RefreshRow(MenuItemWidget* item) {
    return item->value == kValueMode ? RefreshModeRow(item) : RefreshLineRow(item);
}

std::uint32_t UI_ScreenUsbOutput_OpenChoice(MenuItemWidget* item) {
    return item->value == kValueMode ? OpenModeChoice(item) : OpenLineChoice(item);
}

std::uint32_t UI_ScreenUsbOutput_StoreChoice(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The chosen text id is stored before dispatch, so the row shows the choice even when the
    // index is rejected.
    if (item->text_id != nullptr) {
        *item->text_id = static_cast<std::uint16_t>(event->argument2);
    }
    return item->value == kValueMode ? StoreModeChoice(item, event) : StoreLineChoice(item, event);
}

std::uint32_t UI_ScreenUsbSetup_RefreshNumber(MenuItemWidget* item) {
    WidgetHeader* from = &item->header;
    const std::uint8_t mode = UI_ScreenUsbSetup_Mode();
    // In off mode both number rows hide, and each hides all three labels.
    if (mode == UI_USB_MODE_OFF) {
        Hide(item);
        for (const std::uint32_t id :
             {WID_USB_COUNT_LABEL, WID_USB_TIME_LABEL, WID_USB_UNIT_LABEL}) {
            HideLabelText(from, id);
        }
        return 1;
    }
    const LoggerSettings& edit = Edit();
    if (item->value == kValueLineCount) {
        ShowLabelText(from, WID_USB_COUNT_LABEL,
                      mode == UI_USB_MODE_PRINTER ? TEXT_ID_USB_LINES_TO_PRINT
                                                  : TEXT_ID_USB_MEASURES_TO_SEND);
        ShowNumber(item, UI_ScreenUsbSetup_LineCount());
    } else {
        ShowLabelText(from, WID_USB_TIME_LABEL, TEXT_ID_USB_OUTPUT_TIME);
        const bool print = mode == UI_USB_MODE_PRINTER;
        ShowLabelText(
            from, WID_USB_UNIT_LABEL,
            print || edit.csv_interval_unit == 0 ? TEXT_ID_LABEL_MINUTES : TEXT_ID_UNIT_HOURS);
        ShowNumber(item, print ? edit.print_interval_min : edit.csv_interval);
    }
    // Shown explicitly, because an earlier off-mode refresh may have hidden the row.
    SetState(item->state, ITEM_STATE_SHOWN);
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
    return 1;
}

std::uint32_t UI_ScreenUsbSetup_EditNumber(MenuItemWidget* item) {
    const std::uint8_t mode = UI_ScreenUsbSetup_Mode();
    const LoggerSettings& edit = Edit();
    char text[12];
    if (item->value == kValueLineCount) {
        KeyboardRequest& r = UiUsbSetup.count_request;
        FillRequest(
            r, item,
            mode == UI_USB_MODE_PRINTER ? TEXT_ID_USB_LINES_TO_PRINT : TEXT_ID_USB_MEASURES_TO_SEND,
            kCountChars, g_count_text);
        // The count cannot exceed the number of distinct codes. The current count is the
        // keyboard's starting text.
        r.maximum = MaxLines();
        std::snprintf(text, sizeof text, "%u",
                      static_cast<unsigned>(UI_ScreenUsbSetup_LineCount()));
        GUI_WidenText(g_count_text, std::size(g_count_text), text);
        Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&r, &g_count_handle)});
        return 1;
    }
    KeyboardRequest& r = UiUsbSetup.time_request;
    FillRequest(r, item, TEXT_ID_USB_OUTPUT_TIME, kTimeChars, g_time_text);
    r.check = UI_ScreenUsbSetup_CheckOutputTime;
    unsigned shown = 0;
    if (mode == UI_USB_MODE_PRINTER) {
        r.unit = kUnitMinutes;
        r.maximum = UI_USB_PRINT_TIME_MAX;
        shown = edit.print_interval_min;
    } else {
        // In data log, the keyboard starts on the minute or hour prefix that matches the stored
        // unit.
        r.prefix =
            static_cast<std::uint8_t>(UI_USB_PREFIX_MIN + (edit.csv_interval_unit != 0 ? 1 : 0));
        r.selector = UI_USB_PREFIX_CLASS;
        r.maximum = UI_USB_LOG_TIME_MAX;
        shown = edit.csv_interval;
    }
    std::snprintf(text, sizeof text, "%u", shown);
    GUI_WidenText(g_time_text, std::size(g_time_text), text);
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&r, &g_time_handle)});
    return 1;
}

std::uint16_t UI_ScreenUsbSetup_CheckOutputTime(KeyboardEditorWidget* editor) {
    char16_t text[UI_KEYBOARD_BOXES + 1] = {};
    UI_Keyboard_ReadEntry(editor, text, static_cast<std::uint8_t>(std::size(text)));
    float typed = 0.0F;
    // Anything unparsable or below 0.51 is refused, so an accepted value rounds to at least 1 in
    // WholeOf.
    if (!ParseEntry(text, &typed) || typed < kTimeTypedMinimum) {
        return KEYBOARD_NOTE_TOO_LOW;
    }
    const KeyboardRequest* r = editor->request;
    const bool hours =
        r->selector == UI_USB_PREFIX_CLASS && UiVar_keyboard_prefix == UI_USB_PREFIX_HOUR;
    // For example, typing 2 with the hour prefix gives 120 minutes, which is then checked against
    // the request's maximum and minimum.
    const double minutes = static_cast<double>(typed) * (hours ? kMinutesPerHour : 1.0F);
    if (minutes > r->maximum) {
        return KEYBOARD_NOTE_TOO_HIGH;
    }
    if (minutes < r->minimum) {
        return KEYBOARD_NOTE_TOO_LOW;
    }
    return UI_KEYBOARD_ACCEPT;
}

std::uint32_t UI_ScreenUsbSetup_StoreNumber(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const bool count_row = item->value == kValueLineCount;
    float value = 0.0F;
    // A failed parse stores nothing, but the row is still refreshed and redrawn.
    if (ParseEntry(count_row ? g_count_text : g_time_text, &value)) {
        const unsigned whole = WholeOf(value);
        LoggerSettings& edit = Edit();
        if (count_row) {
            edit.count = static_cast<std::uint8_t>(std::clamp<unsigned>(whole, 1, MaxLines()));
        } else if (UI_ScreenUsbSetup_Mode() == UI_USB_MODE_DATA_LOG) {
            // The data-log unit follows the prefix left selected on the keyboard.
            edit.csv_interval_unit = UiVar_keyboard_prefix == UI_USB_PREFIX_HOUR ? 1 : 0;
            edit.csv_interval = static_cast<std::uint16_t>(
                std::clamp<unsigned>(whole, 1, static_cast<unsigned>(UI_USB_LOG_TIME_MAX)));
        } else {
            edit.print_interval_min = static_cast<std::uint16_t>(
                std::clamp<unsigned>(whole, 1, static_cast<unsigned>(UI_USB_PRINT_TIME_MAX)));
        }
    }
    UI_ScreenUsbSetup_RefreshNumber(item);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenUsbSetup_RefreshConfig(MenuItemWidget* item) {
    ShowText(item, TEXT_ID_KEY_CONFIGURE, 0);
    // The configure key is hidden in off mode, since there are no lines to set.
    if (UI_ScreenUsbSetup_Mode() == UI_USB_MODE_OFF) {
        Hide(item);
    }
    return 1;
}

std::uint32_t UI_ScreenUsbSetup_OpenConfig(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_USB_OUTPUT_CONFIG, 0, 0});
    return 1;
}

// ---- SCREEN_USB_OUTPUT_CONFIG -------------------------------------------------------------------

ScreenWidget* UI_ScreenUsbOutputConfig_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_USB_OUTPUT_CONFIG, PAGE_USB_OUTPUT_CONFIG,
                                       UI_ScreenUsbOutputConfig_HandleEvent, opener, argument,
                                       UI_ScreenUsbOutputConfig_Init, nullptr);
    UI_ScreenUsbOutputConfig_AddRows(s);
    // The rows are created first, then FillRows decodes the codes into them and shows the ones
    // used.
    UI_ScreenUsbOutputConfig_FillRows(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenUsbOutputConfig_Init(ScreenWidget* screen) {
    // A partial window, so the popup is not drawn full-screen.
    screen->window[0] = GUI_PackPoint(47, 27);
    screen->window[1] = GUI_PackPoint(268, 212);
    screen->full_screen = 0;
    UiUsbSetup.config = screen;
    UiUsbSetup.page = 1;
    return 1;
}

std::uint32_t UI_ScreenUsbOutputConfig_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(screen, event);
    }
    // The page count is the line count rounded up to whole pages. For example, 6 lines with 4 per
    // page gives 2 pages.
    const int pages = (UI_ScreenUsbSetup_LineCount() - 1) / UI_USB_LINES_PER_PAGE + 1;
    const int page = UiUsbSetup.page + (event->code == EVT_PAGE_DOWN ? 1 : -1);
    UiUsbSetup.page = static_cast<std::uint8_t>(std::clamp(page, 1, pages));
    auto* s = reinterpret_cast<ScreenWidget*>(screen);
    // The rows are rebuilt because the number on the page can change; for example, the last page
    // may hold fewer lines.
    GUI_DestroyChildren(screen);
    UI_ScreenUsbOutputConfig_AddRows(s);
    UI_ScreenUsbOutputConfig_FillRows(s);
    RefreshScreen(screen);
    return 1;
}

void UI_ScreenUsbOutputConfig_AddRows(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    const std::uint8_t lines = LinesOnPage();
    for (std::uint8_t k = 0; k < lines; ++k) {
        // Each line slot k gets a channel row and a measurement row with values 2k and 2k+1, and
        // descriptors offset by k.
        GUI_CreateItem(root, 2U * k, UI_Item_FindDescriptor(WID_USB_CHANNEL_ROW + k),
                       UI_ScreenUsbOutput_OpenChoice, UI_ScreenUsbOutput_StoreChoice,
                       UI_ScreenUsbOutput_RefreshRow);
        GUI_CreateItem(root, 2U * k + 1, UI_Item_FindDescriptor(WID_USB_MEASUREMENT_ROW + k),
                       UI_ScreenUsbOutput_OpenChoice, UI_ScreenUsbOutput_StoreChoice,
                       UI_ScreenUsbOutput_RefreshRow);
    }
    UI_Widget_AddDropDown(screen);
    const std::uint8_t total = UI_ScreenUsbSetup_LineCount();
    // A pager is created only when the lines need more than one page; otherwise the pager states
    // are set to hidden.
    if (total <= UI_USB_LINES_PER_PAGE) {
        UI_MessageBox_SetIcon(0);
        HidePager();
    } else {
        UI_MessageBox_SetIcon(1);
        UI_Widget_CreatePager(root, Pager(),
                              static_cast<std::uint8_t>((total - 1) / UI_USB_LINES_PER_PAGE + 1),
                              UI_ScreenUsbOutputConfig_UpdatePager);
    }
    // The back key is added after the rows and the pager.
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_USB_POPUP_BACK), UI_Item_OnBack, nullptr,
                   nullptr);
}

void UI_ScreenUsbOutputConfig_FillRows(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    const std::uint8_t lines = LinesOnPage();
    // Every slot is hidden and its number cleared first, so slots beyond this page's lines stay
    // blank.
    for (std::uint8_t k = 0; k < UI_USB_LINES_PER_PAGE; ++k) {
        Hide(Row(root, WID_USB_CHANNEL_ROW + k));
        Hide(Row(root, WID_USB_MEASUREMENT_ROW + k));
        kLineNumbers[k][0] = 0;
    }
    for (std::uint8_t k = 0; k < lines; ++k) {
        const std::uint8_t j = SelectionIndex(k);
        const std::uint8_t selection = j < APP_LOG_CODES ? Edit().codes[j] : 0;
        std::uint8_t channel = static_cast<std::uint8_t>(selection / APP_SETTINGS_SLOTS);
        std::uint8_t line = static_cast<std::uint8_t>(selection % APP_SETTINGS_SLOTS);
        if (channel >= ChannelCount()) {
            channel = 0;
            line = 0;
        }
        UiUsbSetup.channel[k] = channel;
        UiUsbSetup.line[k] = line;
        char text[8];
        // Line numbers are 1-based across pages, widened into at most 4 units.
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(j + 1));
        GUI_WidenText(kLineNumbers[k], 4, text);
        for (const std::uint32_t id : {WID_USB_CHANNEL_ROW + k, WID_USB_MEASUREMENT_ROW + k}) {
            if (MenuItemWidget* row = Row(root, id)) {
                SetState(row->state, ITEM_STATE_SHOWN);
            }
        }
    }
}

std::uint32_t UI_ScreenUsbOutputConfig_RowItemId(std::uint32_t value) {
    // Values outside the popup's line rows, such as the mode row's 8, have no row id.
    if (value >= kLineRows) {
        return 0;
    }
    const std::uint32_t k = value / 2;
    return value % 2 == 0 ? WID_USB_CHANNEL_ROW + k : WID_USB_MEASUREMENT_ROW + k;
}
