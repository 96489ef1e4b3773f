/*
 * Lets the user pick, for each offered channel, where its temperature comes from, and enter a
 * fixed temperature when that source is chosen. Build collects up to two channels and creates the
 * channel, source and fixed-value rows. Each row's refresh, choose and chosen callbacks read and
 * write the edit copy UiEditCopies.temp_sources at the channel selected by UiTempSource.position.
 * Choosing a channel or a source refreshes the whole screen, so the dependent rows follow. On
 * leaving, AskSave either applies the edit copy to live settings and the data dictionary, or
 * restores it from them.
 */
#include "ui_screen_temp_source.h"

#include "app_data.h"
#include "app_format.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

namespace {

constexpr std::uint32_t kLabelChannel = 12436;
constexpr std::uint32_t kLabelSource = 12437;
// Source codes index kSourceTexts. kSourceFixed is the only code that shows the fixed-value row,
// and kSourceOther is only ever appended as the last list entry.
constexpr std::uint8_t kSourceAuto = 0;
constexpr std::uint8_t kSourceFixed = 4;
constexpr std::uint8_t kSourceOther = 5;
constexpr std::uint8_t kUnitDegC = 7;
// Keyboard length of the fixed value; g_fixed_text holds one more unit for the terminator.
constexpr std::uint8_t kFixedChars = 7;
constexpr std::uint16_t kSensorElementClass = 10;  // sensor byte item: the element class found
constexpr std::uint16_t kConfigSource = 0;         // configuration byte item: the source
// "Auto", "Pt100", "Pt1000", "NTC22K", "Fixed", "Other Channel" by source code.
constexpr std::uint16_t kSourceTexts[UI_TEMP_SOURCES] = {
    TEXT_ID_TEMP_SOURCE_AUTO,    TEXT_ID_TEMP_ELEMENT_PT100, TEXT_ID_TEMP_ELEMENT_PT1000,
    TEXT_ID_TEMP_ELEMENT_NTC22K, TEXT_ID_TEMP_SOURCE_FIXED,  TEXT_ID_TEMP_SOURCE_OTHER_CHANNEL};

using screen_parts::ByteVar;
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {63, 2}, {809, 24}, {810, 51}};

// RefreshSource rebuilds this list and ChooseSource and OnSourceChosen read it, so RefreshSource
// must run before a choice is opened. The five element sources come first in code order and "Other
// Channel" can only be appended last, so a list index equals its source code.
std::uint16_t g_source_texts[UI_TEMP_SOURCES];
std::uint8_t g_source_count = 0;
// The keyboard buffer: EditFixed fills it with the current value and OnFixedEntered reads the
// typed text back from it.
char16_t g_fixed_text[kFixedChars + 1];
std::uint32_t g_fixed_handle = 0;

// Returns 0 when no channel is offered or the position is past the list, so callers can still
// index per-channel tables when count is 0.
std::uint8_t CurrentChannel() {
    const TempSourceScreenState& s = UiTempSource;
    return s.position < s.count ? s.channels[s.position] : 0;
}

// A reference into the edit copy, so writes through it change nothing live until Apply.
std::uint8_t& SourceOf(std::uint8_t channel) {
    return UiEditCopies.temp_sources.source[channel];
}

// The decimal count comes from FMT_DecimalsForValue. If formatting returns 0, the text is emptied
// rather than left partial, and the narrow text is then widened into out, bounded by units.
void FormatFixed(float value, char16_t* out, std::size_t units) {
    char text[24];
    const std::uint8_t decimals = FMT_DecimalsForValue(4, 6, value);
    if (APP_FORMAT_FixedDouble(value, decimals, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    GUI_WidenText(out, units, text);
}

}  // namespace

TempSourceScreenState UiTempSource{};

ScreenWidget* UI_ScreenTempSource_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    TempSourceScreenState& s = UiTempSource;
    // The list is rebuilt on every build. It holds at most two channels whose sensor mode is not
    // 1, in channel order, and is also bounded by APP_SETTINGS_CHANNELS.
    s.count = 0;
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t c = 0; c < channels && c < APP_SETTINGS_CHANNELS && s.count < 2; ++c) {
        if (APP_CHANNEL_GetSensorMode(c) != 1) {
            s.channels[s.count] = c;
            s.texts[s.count] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, c);
            ++s.count;
        }
    }
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_TEMP_SOURCE, PAGE_TEMP_SOURCE, nullptr, opener, 0,
                         UI_ScreenTempSource_Init, UI_ScreenTempSource_AskSave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    WidgetHeader* root = &screen->header;
    ShowLabel(UI_Widget_AddElement(root, 0, kLabelChannel, nullptr, nullptr),
              TEXT_ID_LABEL_CHANNEL);
    ShowLabel(UI_Widget_AddElement(root, 0, kLabelSource, nullptr, nullptr), TEXT_ID_LABEL_SOURCE);
    AddRow(root, WID_TEMP_CHANNEL, UI_ScreenTempSource_ChooseChannel,
           UI_ScreenTempSource_OnChannelChosen, UI_ScreenTempSource_RefreshChannel);
    AddRow(root, WID_TEMP_SOURCE, UI_ScreenTempSource_ChooseSource,
           UI_ScreenTempSource_OnSourceChosen, UI_ScreenTempSource_RefreshSource);
    AddRow(root, WID_TEMP_FIXED, UI_ScreenTempSource_EditFixed, UI_ScreenTempSource_OnFixedEntered,
           UI_ScreenTempSource_RefreshFixed);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_TEMP_UNIT, nullptr, nullptr), TEXT_ID_UNIT_DEGC);
    UI_Widget_AddDropDown(screen);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    // One EVT_REFRESH broadcast lets each row's refresh callback set its text and visibility
    // before the screen is first drawn.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenTempSource_Init(ScreenWidget* screen) {
    // Every opening starts on the first offered channel.
    UiTempSource.position = 0;
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

std::uint32_t UI_ScreenTempSource_AskSave(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenTempSource_Apply, UI_ScreenTempSource_Discard);
}

std::uint32_t UI_ScreenTempSource_Apply(MenuItemWidget* /*item*/) {
    TempSourceTable* live = APP_SETTINGS_GetTempSources();
    *live = UiEditCopies.temp_sources;
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    const DataItemId config_source = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, kConfigSource);
    for (std::uint8_t c = 0; c < channels && c < APP_SETTINGS_CHANNELS; ++c) {
        std::uint8_t current = 0;
        APP_DATA_Get(config_source, c, &current, sizeof current);
        const std::uint8_t source = live->source[c];
        // Only a change to Auto clears the found element class. For example, a stored 1 changed to
        // 0 clears it, while 0 kept as 0, or any change to another code, leaves it untouched.
        if (source != current && source == kSourceAuto) {
            const std::uint8_t zero = 0;
            APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorElementClass), c,
                         &zero, sizeof zero);
        }
        // The source is written for every channel, changed or not.
        APP_DATA_Set(config_source, c, &source, sizeof source);
    }
    APP_SETTINGS_SaveChannelSource(live);
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenTempSource_Discard(MenuItemWidget* item) {
    // Restoring from live means the next opening starts from the saved values; the closing event
    // is then passed on.
    UiEditCopies.temp_sources = *APP_SETTINGS_GetTempSources();
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenTempSource_RefreshChannel(MenuItemWidget* item) {
    const TempSourceScreenState& s = UiTempSource;
    // The choice count is the number of offered channels; with none, text id 0 is shown.
    UI_Item_SetChoices(item, s.count);
    ShowText(item, s.position < s.count ? s.texts[s.position] : 0);
    return 1;
}

std::uint32_t UI_ScreenTempSource_ChooseChannel(MenuItemWidget* item) {
    return OpenChoices(item, UiTempSource.texts, UiTempSource.count);
}

std::uint32_t UI_ScreenTempSource_OnChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    // argument3 is the chosen index and argument2 its text id. An index outside the offered
    // channels falls through to the default item handler unchanged.
    if (event->code != EVT_SET_VALUE || event->argument3 >= UiTempSource.count) {
        return GUI_ItemHandler(widget, event);
    }
    UiTempSource.position = static_cast<std::uint8_t>(event->argument3);
    ShowText(reinterpret_cast<MenuItemWidget*>(widget),
             static_cast<std::uint16_t>(event->argument2));
    // A full refresh makes the source and fixed rows show the newly selected channel.
    RefreshScreen(widget);
    return 1;
}

std::uint32_t UI_ScreenTempSource_RefreshSource(MenuItemWidget* item) {
    if (UiTempSource.count == 0) {
        Hide(item);
        return 1;
    }
    const std::uint8_t channel = CurrentChannel();
    g_source_count = 0;
    // The five element sources, codes 0 to 4, are always listed.
    for (std::uint8_t k = 0; k < kSourceOther; ++k) {
        g_source_texts[g_source_count++] = kSourceTexts[k];
    }
    // The other channel's index, which is meaningful only on a two-channel instrument.
    const std::uint8_t other = channel == 0 ? 1 : 0;
    // "Other Channel" is offered only with exactly two channels and only while the other channel
    // is not itself set to Other, so the two channels cannot take their temperature from each
    // other.
    if (APP_CHANNEL_GetCounts().ChannelCount == 2 && SourceOf(other) != kSourceOther) {
        g_source_texts[g_source_count++] = kSourceTexts[kSourceOther];
    }
    const std::uint8_t source = SourceOf(channel);
    // A stored code of 6 or more is shown as "Auto".
    ShowText(item, kSourceTexts[source < UI_TEMP_SOURCES ? source : kSourceAuto]);
    return 1;
}

std::uint32_t UI_ScreenTempSource_ChooseSource(MenuItemWidget* item) {
    return OpenChoices(item, g_source_texts, g_source_count);
}

std::uint32_t UI_ScreenTempSource_OnSourceChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE || event->argument3 >= g_source_count ||
        UiTempSource.count == 0) {
        return GUI_ItemHandler(widget, event);
    }
    // The list index is stored directly as the source code, which holds because of the list's
    // order.
    SourceOf(CurrentChannel()) = static_cast<std::uint8_t>(event->argument3);
    ShowText(reinterpret_cast<MenuItemWidget*>(widget),
             static_cast<std::uint16_t>(event->argument2));
    RefreshScreen(widget);
    return 1;
}

std::uint32_t UI_ScreenTempSource_RefreshFixed(MenuItemWidget* item) {
    ElementWidget* unit = Label(&item->header, WID_TEMP_UNIT);
    const std::uint8_t channel = CurrentChannel();
    // With no channel, or a source other than Fixed, both the row and its °C unit label are
    // hidden.
    if (UiTempSource.count == 0 || SourceOf(channel) != kSourceFixed) {
        Hide(item);
        HideLabel(unit);
        return 1;
    }
    ShowLabel(unit, TEXT_ID_UNIT_DEGC);
    // The text is cleared through ShowPlain first, then FormatFixed writes the number straight
    // into item->text.
    ShowPlain(item, "");
    FormatFixed(UiEditCopies.temp_sources.fixed_temperature[channel], item->text, ITEM_TEXT_UNITS);
    return 1;
}

std::uint32_t UI_ScreenTempSource_EditFixed(MenuItemWidget* item) {
    FormatFixed(UiEditCopies.temp_sources.fixed_temperature[CurrentChannel()], g_fixed_text,
                std::size(g_fixed_text));
    KeyboardRequest& r = UiTempSource.fixed_request;
    // The request lives in UiTempSource rather than on the stack because its address travels in
    // the posted event after this function returns.
    r = KeyboardRequest{};
    r.item = item->header.id;
    r.kind = UI_KEYBOARD_NUMBER;
    r.title = TEXT_ID_CAL_TITLE_TEMPERATURE;
    r.max_length = kFixedChars;
    r.value = g_fixed_text;
    r.unit = kUnitDegC;
    r.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    r.maximum = 200.0;
    r.minimum = -40.0;
    // The keyboard opens through a posted event, and the typed text comes back to OnFixedEntered
    // as EVT_SET_VALUE.
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&r, &g_fixed_handle)});
    return 1;
}

std::uint32_t UI_ScreenTempSource_OnFixedEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The row shows the typed text even if it does not parse.
    GUI_CopyText16(item->text, ITEM_TEXT_UNITS, g_fixed_text);
    float value = 0.0F;
    // The value is stored only if it parses and a channel is offered; otherwise the previous fixed
    // temperature stays.
    if (ParseNumber(g_fixed_text, &value) && UiTempSource.count != 0) {
        UiEditCopies.temp_sources.fixed_temperature[CurrentChannel()] = value;
    }
    // RefreshFixed reformats the stored value over the raw typed text, then the whole screen is
    // redrawn.
    UI_ScreenTempSource_RefreshFixed(item);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
    return 1;
}
