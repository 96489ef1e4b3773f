/*
 * Builds the Display Setup screen. Its three rows and two brightness editors all write into
 * UiEditCopies.display through Edit until the leave prompt applies or discards the changes. The
 * tag and light-time rows fill a KeyboardRequest kept in UiDisplaySetup and post EVT_OPEN_SCREEN
 * for the keyboard. The keyboard edits the file's wide buffers, and the row's store handler reads
 * them back on EVT_SET_VALUE. The brightness editors work in per cent, and their change callbacks
 * turn the value back into a level with LevelOf. The maximum level is also passed to
 * APP_SCREEN_SetEditedBrightness. ApplyChanges copies the edit record into the backlight settings
 * and saves it; DiscardChanges copies the stored record back.
 */
#include "ui_screen_display_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "app_backlight.h"
#include "app_queue.h"
#include "app_screen.h"
#include "app_settings_output.h"
#include "gui_dynamic_text.h"
#include "gui_item.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

// The requests live here rather than on the stack because their address is posted with
// EVT_OPEN_SCREEN and read after EditTag or EditLightTime has returned.
DisplaySetupState UiDisplaySetup{};

namespace {

constexpr std::uint8_t kUnitMinutes = 137;
// Room for a decimal entry such as "12.6", which is rounded to whole minutes.
constexpr std::uint8_t kLightTimeChars = 4;
constexpr std::uint16_t kBacklightTexts[] = {TEXT_ID_BACKLIGHT_AUTO_OFF,
                                             TEXT_ID_BACKLIGHT_AUTO_DIM};

using screen_parts::ByteVar;
// Full-window path ending in "Display Setup".
constexpr ByteVar kDisplayVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 22}};

// Wide buffers that the keyboard edits in place, each with one extra unit for the terminator.
// StoreTag and StoreLightTime read the result back from them.
char16_t g_tag_text[UI_DISPLAY_TAG_CHARS + 1] = {};
char16_t g_time_text[kLightTimeChars + 1] = {};
// Passed to RequestHandle together with the matching request.
std::uint32_t g_tag_handle = 0;
std::uint32_t g_time_handle = 0;

// Per-cent readouts of the two editors. Build clears them and points them at the page bytes each
// time the screen is built.
NumberEditDisplay g_max_display{};
NumberEditDisplay g_dim_display{};

DisplaySettings& Edit() {
    return UiEditCopies.display;
}

// The per-cent value a stored level starts its editor on (levels outside 1-32 are clamped).
float PercentOf(std::uint32_t level) {
    // Worked examples: level 0 becomes 1, which gives 3.125 %. Level 16 gives 50 %. Level 40
    // becomes 32, which gives 100 %.
    const std::uint32_t clamped = std::clamp<std::uint32_t>(level, 1, UI_DISPLAY_LEVEL_MAX);
    return static_cast<float>(clamped) * UI_DISPLAY_PERCENT_PER_LEVEL;
}

void ShowLightTime(MenuItemWidget* item, double minutes) {
    char text[16];
    // Only whole minutes reach this point, so "%.0f" prints the value without losing digits, and
    // 16 bytes hold any uint32 count.
    std::snprintf(text, sizeof text, "%.0f", minutes);
    ShowPlain(item, text);
}

void ShowTag(MenuItemWidget* item) {
    // Copies exactly UI_DISPLAY_TAG_CHARS bytes and terminates at index 12. A stored tag without
    // its own zero therefore still prints as at most 12 characters.
    char tag[APP_BACKLIGHT_TAG_SIZE] = {};
    std::copy_n(Edit().tag, UI_DISPLAY_TAG_CHARS, tag);
    tag[UI_DISPLAY_TAG_CHARS] = '\0';
    ShowPlain(item, tag);
}

void Redraw(WidgetHeader* widget) {
    // Redraws the whole screen that owns the widget; nothing is drawn if the widget belongs to no
    // screen.
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

}  // namespace

ScreenWidget* UI_ScreenDisplaySetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_DISPLAY_SETUP, PAGE_DISPLAY_SETUP, nullptr, opener, 0,
                                       UI_ScreenDisplaySetup_Init, UI_ScreenDisplaySetup_OnLeave);
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    // Unlike the Display Mode screen, this screen adds its path key whoever opened it.
    AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    // AddRow returns the new row, so each row's text is set from the edit copy as soon as the row
    // is created.
    ShowTag(AddRow(screen, WID_DISPLAY_TAG, UI_ScreenDisplaySetup_EditTag,
                   UI_ScreenDisplaySetup_StoreTag, nullptr));
    // dimming_mode 1 shows Auto Dim, and any other value shows Auto Off.
    ShowText(AddRow(screen, WID_DISPLAY_BACKLIGHT, UI_ScreenDisplaySetup_OpenBacklightChoice,
                    UI_ScreenDisplaySetup_StoreBacklight, nullptr),
             Edit().dimming_mode == 1 ? TEXT_ID_BACKLIGHT_AUTO_DIM : TEXT_ID_BACKLIGHT_AUTO_OFF, 1);
    ShowLightTime(AddRow(screen, WID_DISPLAY_LIGHT_TIME, UI_ScreenDisplaySetup_EditLightTime,
                         UI_ScreenDisplaySetup_StoreLightTime, nullptr),
                  Edit().dimming_minutes);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);

    // Both editors start on the per-cent value of the stored level. The 8-bit page variables get
    // the truncated per cent, for example level 5 gives 15.625, stored as 15.
    const float max_value = PercentOf(Edit().brightness);
    const float dim_value = PercentOf(Edit().dim_brightness);
    UiVar_display_max_percent = static_cast<std::uint8_t>(max_value);
    UiVar_display_dim_percent = static_cast<std::uint8_t>(dim_value);
    g_max_display = NumberEditDisplay{};
    g_max_display.percentage = &UiVar_display_max_percent;
    g_dim_display = NumberEditDisplay{};
    g_dim_display.percentage = &UiVar_display_dim_percent;
    const NumberEditLayout max_layout{WID_DISPLAY_MAX, &UiVar_display_max_mode,
                                      UI_Item_FindDescriptor(WID_DISPLAY_MAX_MINUS),
                                      UI_Item_FindDescriptor(WID_DISPLAY_MAX_PLUS)};
    const NumberEditLayout dim_layout{WID_DISPLAY_DIM, &UiVar_display_dim_mode,
                                      UI_Item_FindDescriptor(WID_DISPLAY_DIM_MINUS),
                                      UI_Item_FindDescriptor(WID_DISPLAY_DIM_PLUS)};
    // Both editors share the bar style, the per-level quantities and the 100 % limit. The copy for
    // the dim editor only swaps the display and the change callback.
    const NumberEditConfig max_config{NUMBER_EDIT_BAR, UI_DISPLAY_PERCENT_PER_LEVEL,       0,
                                      &g_max_display,  UI_ScreenDisplaySetup_OnMaxChanged, nullptr,
                                      100.0F,          UI_DISPLAY_PERCENT_PER_LEVEL};
    NumberEditConfig dim_config = max_config;
    dim_config.display = &g_dim_display;
    dim_config.on_change = UI_ScreenDisplaySetup_OnDimChanged;
    UI_Widget_CreateNumberEdit(screen, max_value, &max_layout, &max_config);
    UI_Widget_CreateNumberEdit(screen, dim_value, &dim_layout, &dim_config);
    // Drives the backlight from the edited maximum as soon as the screen opens, before either
    // editor changes.
    APP_SCREEN_SetEditedBrightness(UI_ScreenDisplaySetup_LevelOf(max_value));

    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenDisplaySetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kDisplayVariables);
    return 1;
}

std::uint32_t UI_ScreenDisplaySetup_OnLeave(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenDisplaySetup_ApplyChanges,
                   UI_ScreenDisplaySetup_DiscardChanges);
}

std::uint32_t UI_ScreenDisplaySetup_ApplyChanges(MenuItemWidget* /*item*/) {
    DisplaySettings* stored = APP_BACKLIGHT_GetSettings();
    *stored = Edit();
    APP_SETTINGS_SaveDisplay(stored);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenDisplaySetup_DiscardChanges(MenuItemWidget* item) {
    Edit() = *APP_BACKLIGHT_GetSettings();
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenDisplaySetup_EditTag(MenuItemWidget* item) {
    char tag[APP_BACKLIGHT_TAG_SIZE] = {};
    std::copy_n(Edit().tag, UI_DISPLAY_TAG_CHARS, tag);
    // The keyboard works on the wide copy. max_length below keeps the entry to 12 characters.
    GUI_WidenText(g_tag_text, std::size(g_tag_text), tag);
    KeyboardRequest& r = UiDisplaySetup.tag_request;
    // Cleared first so that no field from an earlier request on this row carries over.
    r = KeyboardRequest{};
    r.item = item->header.id;
    r.kind = UI_KEYBOARD_TEXT;
    r.title = TEXT_ID_INSTRUMENT_TAG;
    r.max_length = UI_DISPLAY_TAG_CHARS;
    r.value = g_tag_text;
    r.unit = UI_KEYBOARD_NO_UNIT;
    r.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&r, &g_tag_handle)});
    return 1;
}

std::uint32_t UI_ScreenDisplaySetup_StoreTag(WidgetHeader* widget, const AppEvent* event) {
    // Events other than a value set go to the default item handler. A value set is handled here
    // and returns 1.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The keyboard result becomes the row's text first and is then read back as narrow text, so
    // the stored tag comes from the string the row shows.
    GUI_CopyText16(item->text, ITEM_TEXT_UNITS, g_tag_text);
    char tag[ITEM_TEXT_UNITS];
    ReadPlain(item, tag, sizeof tag);
    DisplaySettings& edit = Edit();
    // The whole array is cleared first, so a shorter new tag leaves none of the old characters and
    // always ends in zeros.
    std::fill(std::begin(edit.tag), std::end(edit.tag), '\0');
    for (std::size_t k = 0; k < UI_DISPLAY_TAG_CHARS && tag[k] != '\0'; ++k) {
        const auto c = static_cast<unsigned char>(tag[k]);
        // Any byte of 128 or more is stored as '?', which keeps the tag 7-bit ASCII.
        edit.tag[k] = c < 128 ? static_cast<char>(c) : '?';
    }
    ShowTag(item);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenDisplaySetup_OpenBacklightChoice(MenuItemWidget* item) {
    return OpenChoices(item, kBacklightTexts,
                       static_cast<std::uint8_t>(std::size(kBacklightTexts)));
}

std::uint32_t UI_ScreenDisplaySetup_StoreBacklight(WidgetHeader* widget, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE) {
        // The choice is matched on the text id in argument2, not on an index. Any other id leaves
        // the mode as it was. The event always goes on to GUI_ItemHandler.
        if (event->argument2 == TEXT_ID_BACKLIGHT_AUTO_DIM) {
            Edit().dimming_mode = 1;
        } else if (event->argument2 == TEXT_ID_BACKLIGHT_AUTO_OFF) {
            Edit().dimming_mode = 0;
        }
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenDisplaySetup_EditLightTime(MenuItemWidget* item) {
    char text[16];
    // The keyboard starts on the current whole-minute value.
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(Edit().dimming_minutes));
    GUI_WidenText(g_time_text, std::size(g_time_text), text);
    KeyboardRequest& r = UiDisplaySetup.time_request;
    r = KeyboardRequest{};
    r.item = item->header.id;
    r.kind = UI_KEYBOARD_NUMBER;
    r.title = TEXT_ID_LIGHT_TIME;
    r.max_length = kLightTimeChars;
    r.value = g_time_text;
    r.unit = kUnitMinutes;
    r.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    r.maximum = UI_DISPLAY_LIGHT_TIME_MAX;
    r.minimum = 0.0;
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&r, &g_time_handle)});
    return 1;
}

std::uint32_t UI_ScreenDisplaySetup_StoreLightTime(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    float value = 0.0F;
    // If the text does not parse, the old value stays and is shown again. A parsed value is
    // clamped to 0-60 and rounded half up: 12.6 becomes 13, 12.4 becomes 12, 75 becomes 60 and -3
    // becomes 0.
    if (ParseNumber(g_time_text, &value)) {
        const float minutes =
            std::clamp(value, 0.0F, static_cast<float>(UI_DISPLAY_LIGHT_TIME_MAX));
        Edit().dimming_minutes = static_cast<std::uint32_t>(minutes + 0.5F);
    }
    ShowLightTime(item, Edit().dimming_minutes);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenDisplaySetup_LevelOf(float percent) {
    // lround rounds halves away from zero, and the level is then clamped. Examples: 50 % gives 16;
    // 4.7 % gives 1.504, rounded to 2; 0 % gives 0, raised to 1; 120 % gives 38.4, rounded to 38
    // and clamped to 32.
    const long level = std::lround(percent / UI_DISPLAY_PERCENT_PER_LEVEL);
    return static_cast<std::uint32_t>(std::clamp<long>(level, 1, UI_DISPLAY_LEVEL_MAX));
}

void UI_ScreenDisplaySetup_OnMaxChanged(NumberEditWidget* editor) {
    // Only the maximum level is pushed to the screen right away; the dim level takes effect only
    // through the saved record.
    Edit().brightness = UI_ScreenDisplaySetup_LevelOf(editor->value);
    APP_SCREEN_SetEditedBrightness(Edit().brightness);
}

void UI_ScreenDisplaySetup_OnDimChanged(NumberEditWidget* editor) {
    Edit().dim_brightness = UI_ScreenDisplaySetup_LevelOf(editor->value);
}
