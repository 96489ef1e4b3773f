/*
 * Edits the channel part of the edit copy (UiEditCopies.channels) for the channel in
 * ChannelSetupCursor: its label, interface (analog or digital), sensor type and the four
 * measurement lines of the current mode, each line opening the measurement set-up screen. Build
 * creates one item per row with an activate, an event handler and a refresh callback; every
 * refresh callback reads the edit copy through the cursor, so a broadcast EVT_REFRESH redraws all
 * rows after the cursor or the copy changes. The choose callbacks fill a choice block and open the
 * drop-down; its EVT_SET_VALUE answer reaches the matching chosen handler, which stores the text,
 * changes the edit copy and refreshes the screen. Leaving goes through the save question: Save
 * applies the copy (and in HART mode fixes the analog outputs), Discard loads the copy again.
 */
#include "ui_screen_channel_setup.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app_aout.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_save_wait.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

// The channel (0-based) and measurement line the screen works on. Init sets both to 0 on every
// open, and OpenLine writes the line before the measurement set-up screen opens.
ChannelSetupCursorRecord ChannelSetupCursor{0, 0};

namespace {

// Option list holding the sensor-type codes; TypeText and TypeCode convert between its codes and
// text ids.
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListMeasurements = UI_OPTION_LIST_UNITS_LONG;  // 16
// Values of config.sensor_mode; UI_ChannelSetup_Mode and the chosen handlers read any other value
// as analog.
constexpr std::uint8_t kModeAnalog = 0;
constexpr std::uint8_t kModeDigital = 1;
// Size of g_channel_texts, which Init fills with one text per channel.
constexpr std::uint8_t kMaxChannels = 6;
// Byte variables of the title path: Build sets the first element, Init the second and the level
// count of 2.
constexpr std::uint16_t kVarPathFirst = 809;
constexpr std::uint16_t kVarPathSecond = 810;
constexpr std::uint16_t kVarPathLevels = 63;
constexpr std::uint8_t kPathDots = 24;
constexpr std::uint8_t kPathFavourite = 12;
constexpr std::uint8_t kPathChannelSetup = 25;
// 20 ticks of 10 ms, so the wait text can appear after 200 ms.
constexpr std::uint16_t kSaveWaitTicks = 20;  // 10 ms ticks before "Please wait..."
// Passed as the label keyboard's prefix together with the layout without a prefix choice.
constexpr std::uint8_t kPrefixUnit = 3;
// range_type written to every output in HART mode.
constexpr std::uint8_t kAoutRangeNormal = 0;

// Row labels by element.
constexpr std::uint16_t kRowLabels[4] = {1075, 3137, 1077, 1078};

// Sensor-type choices by (mode, board variant), option-list-3 codes; "Auto" first in digital mode.
constexpr std::uint8_t A = UI_CHS_TYPE_AUTO;
// Only the first count entries of types are used; the rest stay zero.
struct TypeChoices {
    std::uint8_t count;
    std::array<std::uint8_t, 13> types;
};
constexpr TypeChoices kDigitalSmall{5, {A, 0, 14, 8, 5}};
constexpr TypeChoices kDigitalMid{10, {A, 0, 14, 1, 2, 13, 8, 5, 12, 16}};
constexpr TypeChoices kDigitalFull{13, {A, 0, 14, 1, 2, 3, 13, 8, 5, 12, 16, 17, 21}};
constexpr TypeChoices kAnalogSmall{3, {0, 7, 8}};
constexpr TypeChoices kAnalogMid{7, {0, 1, 2, 13, 7, 8, 16}};
constexpr TypeChoices kAnalogFull{8, {0, 1, 2, 3, 13, 7, 8, 16}};
// Index: board variant 0-4.
constexpr const TypeChoices* kDigitalByVariant[5] = {&kDigitalSmall, &kDigitalMid, &kDigitalFull,
                                                     &kDigitalSmall, &kDigitalMid};
constexpr const TypeChoices* kAnalogByVariant[5] = {&kAnalogSmall, &kAnalogMid, &kAnalogFull,
                                                    &kAnalogFull, &kAnalogFull};

// Choice blocks handed to the drop-down.
std::uint16_t g_channel_texts[kMaxChannels];
std::uint16_t g_interface_texts[2];
std::uint16_t g_type_texts[13];
// Second field is the choice count; Init, ChooseInterface and ChooseSensorType rewrite the blocks
// before each use.
ChoiceListRecord g_channel_block{0, 0, 0, g_channel_texts};
ChoiceListRecord g_interface_block{0, 0, 0, g_interface_texts};
ChoiceListRecord g_type_block{0, 0, 0, g_type_texts};

// The label keyboard's request; the text is the label row's buffer.
KeyboardRequest g_label_request{};
// Handle of g_label_request; EditLabel makes a new one only when this handle no longer resolves to
// the request's address.
std::uint32_t g_label_handle = 0;

using screen_parts::Post;

// Null for a channel past APP_SETTINGS_CHANNELS; the helpers below then do nothing or return 0.
ChannelSetupCopy* Copy(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? &UiEditCopies.channels[channel] : nullptr;
}
// Falls back to channel 0 so the reference is valid even when the cursor is out of range.
ChannelSetupCopy& CursorCopy() {
    return UiEditCopies
        .channels[ChannelSetupCursor.channel < APP_SETTINGS_CHANNELS ? ChannelSetupCursor.channel
                                                                     : 0];
}

// 0 when there is no item or it has no text id.
std::uint16_t ShownText(const MenuItemWidget* item) {
    return item != nullptr && item->text_id != nullptr ? *item->text_id : 0;
}
// Sends EVT_REFRESH to the whole screen of the item, so every row re-reads the edit copy.
void RefreshScreenOf(WidgetHeader* item) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(item)) {
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(&screen->header, &refresh);
    }
}

// Opens the drop-down of the item's screen on block, at the row's current text.
std::uint32_t OpenBlock(MenuItemWidget* item, const ChoiceListRecord& block) {
    // The drop-down reads the global ChoiceList, so the block is copied there before it opens.
    ChoiceList = block;
    return UI_OptionList_OpenAtValue(item);
}

// The drop-down's answer to this row with a text other than the one shown; the text is stored.
bool NewChoice(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // argument1 is the answering item's id and argument2 the chosen text id; choosing the text
    // already shown counts as no change, and the caller only passes the event on.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id ||
        event->argument2 == ShownText(item)) {
        return false;
    }
    // The new text is stored in the row at once, before the edit copy changes.
    setup_rows::ShowText(item, static_cast<std::uint16_t>(event->argument2), 1);
    return true;
}

// 0 for any other mode; RefreshInterface then leaves the row as it is.
std::uint16_t InterfaceText(std::uint8_t mode) {
    return mode == kModeAnalog ? TEXT_CHS_ANALOG : mode == kModeDigital ? TEXT_CHS_DIGITAL : 0;
}
// "Auto" has its own text and is not part of the option list.
std::uint16_t TypeText(std::uint8_t type) {
    return type == UI_CHS_TYPE_AUTO ? TEXT_CHS_AUTO
                                    : UI_OptionList_TextOf(kOptionListSensorTypes, type);
}
// A text id not in the list (0xFFFF from ValueOf) becomes type 0.
std::uint8_t TypeCode(std::uint16_t text_id) {
    const std::uint16_t value = UI_OptionList_ValueOf(kOptionListSensorTypes, text_id);
    return value == 0xFFFF ? 0 : static_cast<std::uint8_t>(value);
}

// Variants of 5 and more are treated as variant 0, as in TypeChoices.
std::uint8_t BoardVariant() {
    const std::uint8_t variant = APP_CHANNEL_GetBoardVariant();
    return variant < 5 ? variant : 0;
}

}  // namespace

// ---- Edit-copy helpers --------------------------------------------------------------------------

MeasurementEntry* UI_ChannelSetup_Entry(std::uint8_t index) {
    // Eight entries per channel: index / 8 picks the channel, index % 8 the entry. Example: index
    // 13 is entry 5 of channel 1.
    ChannelSetupCopy* copy = Copy(static_cast<std::uint8_t>(index / 8));
    return copy != nullptr ? &copy->entries[index % 8] : nullptr;
}

std::uint8_t UI_ChannelSetup_Mode(std::uint8_t channel) {
    const ChannelSetupCopy* copy = Copy(channel);
    return copy != nullptr && copy->config.sensor_mode <= kModeDigital ? copy->config.sensor_mode
                                                                       : kModeAnalog;
}

// The stored type of the mode given, not of the channel's current mode.
std::uint8_t UI_ChannelSetup_Type(std::uint8_t channel, std::uint8_t mode) {
    const ChannelSetupCopy* copy = Copy(channel);
    if (copy == nullptr) {
        return 0;
    }
    return mode == kModeDigital ? copy->config.sensor_type_digital
                                : copy->config.sensor_type_analog;
}

std::uint8_t UI_ChannelSetup_Index(std::uint8_t channel, std::uint8_t line) {
    return static_cast<std::uint8_t>(channel * 8 + UI_ChannelSetup_Mode(channel) * 4 + (line & 3));
}

// Overwrites the four entries of the given mode with the defaults of sensor_type; a line whose
// default lookup returns 0 keeps its entry.
void UI_ChannelSetup_ResetLines(std::uint8_t channel, std::uint8_t mode, std::uint8_t sensor_type) {
    ChannelSetupCopy* copy = Copy(channel);
    if (copy == nullptr || mode > kModeDigital) {
        return;
    }
    const bool hart = APP_SETTINGS_GetHartMode() != 0;
    for (std::uint8_t line = 0; line < 4; ++line) {
        MeasurementEntry entry{};
        if (APP_SETTINGS_DefaultEntry(sensor_type, mode, line, hart, hart, &entry) == 0) {
            continue;
        }
        // For digital TDL sensors the measurement kind of this channel and line replaces the
        // default unit code.
        if (sensor_type == SENSOR_TYPE_TDL && mode == kModeDigital) {
            APP_SETTINGS_DefaultMeasurementKind(channel, line, &entry.unit_code);
        }
        // The unit-variant mapping comes last, so it also maps the TDL kind.
        if (APP_SETTINGS_GetUnitVariant() != 0) {
            entry.unit_code = APP_SETTINGS_UnitVariantCode(entry.unit_code);
        }
        copy->entries[mode * 4 + line] = entry;
    }
}

// p83 works as a use count that skips 1: 0 unused, 2 one user, each further user one more. Entries
// with p83 of 1 are left alone; release turns 2 into 0 and n above 2 into n - 1.
void UI_ChannelSetup_ReleaseSource(std::uint8_t index) {
    MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
    if (entry == nullptr || entry->p83 == 1) {
        return;
    }
    entry->p83 = entry->p83 > 2 ? static_cast<std::uint8_t>(entry->p83 - 1) : 0;
}

// Counterpart of ReleaseSource: 0 becomes 2, any other count except 1 grows by one.
void UI_ChannelSetup_TakeSource(std::uint8_t index) {
    MeasurementEntry* entry = UI_ChannelSetup_Entry(index);
    if (entry == nullptr || entry->p83 == 1) {
        return;
    }
    entry->p83 = entry->p83 == 0 ? 2 : static_cast<std::uint8_t>(entry->p83 + 1);
}

// Clamped so loops over channels never index past the edit copy.
std::uint8_t UI_ChannelSetup_ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return std::min<std::uint8_t>(count, APP_SETTINGS_CHANNELS);
}

// Writes the number of valid entries to count and returns the static list, valid for the program's
// life.
const std::uint8_t* UI_ScreenChannelSetup_TypeChoices(std::uint8_t mode, std::uint8_t variant,
                                                      std::uint8_t* count) {
    const std::uint8_t v = variant < 5 ? variant : 0;
    const TypeChoices* choices = mode == kModeDigital ? kDigitalByVariant[v] : kAnalogByVariant[v];
    *count = choices->count;
    return choices->types.data();
}

// ---- Build
// ----------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenChannelSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Init runs as the screen's init callback and AskSave as its result callback for leaving.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CHANNEL_SETUP, PAGE_CHANNEL_SETUP, GUI_ScreenHandler, opener, 0,
                         UI_ScreenChannelSetup_Init, UI_ScreenChannelSetup_AskSave);
    // An InheritNavItems result of 2 starts the path with dots; opened from the favourites, the
    // path starts with the favourite element and gets a path key that goes back.
    const std::uint32_t inherited = opener != nullptr ? UI_Item_InheritNavItems(opener, screen) : 0;
    // Templates are reset before the screen's elements and items are added.
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    if (inherited == 2) {
        GUI_SetByteVariable(kVarPathFirst, kPathDots);
    } else if (opener != nullptr && opener->header.id == SCREEN_FAVORITES) {
        GUI_SetByteVariable(kVarPathFirst, kPathFavourite);
        GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack, nullptr,
                       nullptr);
    }
    // Row labels take their text and state from their position in WID_CHS_ROW_LABELS.
    for (const std::uint32_t id : WID_CHS_ROW_LABELS) {
        UI_Widget_AddElement(root, 0, id, nullptr, UI_ScreenChannelSetup_RefreshRowLabel);
    }
    // Every row item is created on the screen root from its descriptor.
    auto item = [root](std::uint32_t id, ItemFn activate, WidgetHandlerFn handler, ItemFn refresh) {
        return GUI_CreateItem(root, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
    };
    item(WID_CHS_CHANNEL, UI_ScreenChannelSetup_ChooseChannel,
         UI_ScreenChannelSetup_OnChannelChosen, UI_ScreenChannelSetup_RefreshChannel);
    item(WID_CHS_LABEL, UI_ScreenChannelSetup_EditLabel, UI_ScreenChannelSetup_OnLabelEntered,
         UI_ScreenChannelSetup_RefreshLabel);
    item(WID_CHS_INTERFACE, UI_ScreenChannelSetup_ChooseInterface,
         UI_ScreenChannelSetup_OnInterfaceChosen, UI_ScreenChannelSetup_RefreshInterface);
    item(WID_CHS_SENSOR_TYPE, UI_ScreenChannelSetup_ChooseSensorType,
         UI_ScreenChannelSetup_OnSensorTypeChosen, UI_ScreenChannelSetup_RefreshSensorType);
    // Line items have no handler: they only open the measurement set-up screen.
    for (const std::uint32_t id : WID_CHS_LINES) {
        item(id, UI_ScreenChannelSetup_OpenLine, nullptr, UI_ScreenChannelSetup_RefreshLine);
    }
    item(WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    // The first refresh fills every row from the edit copy.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenChannelSetup_Init(ScreenWidget* screen) {
    // Each open starts on the first channel and line.
    ChannelSetupCursor = {0, 0};
    // Full-screen window of 320 x 240 pixels.
    screen->window[0] = GUI_PackPoint(0, 0);
    screen->window[1] = GUI_PackPoint(319, 239);
    screen->full_screen = 1;
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);
    GUI_SetByteVariable(kVarPathLevels, 2);
    GUI_SetByteVariable(kVarPathSecond, kPathChannelSetup);
    const std::uint8_t count = UI_ChannelSetup_ChannelCount();
    // Channel texts are consecutive from TEXT_CHS_CHANNEL_FIRST, so the drop-down index equals the
    // channel number.
    for (std::uint8_t c = 0; c < count; ++c) {
        g_channel_texts[c] = static_cast<std::uint16_t>(TEXT_CHS_CHANNEL_FIRST + c);
    }
    g_channel_block = {0, count, 0, g_channel_texts};
    return 1;
}

// ---- Rows
// -------------------------------------------------------------------------------------------

std::uint32_t UI_ScreenChannelSetup_RefreshChannel(MenuItemWidget* item) {
    // The row offers as many choices as Init put in the channel block.
    UI_Item_SetChoices(item, g_channel_block.count);
    setup_rows::ShowText(
        item, static_cast<std::uint16_t>(TEXT_CHS_CHANNEL_FIRST + ChannelSetupCursor.channel), 1);
    return 1;
}

std::uint32_t UI_ScreenChannelSetup_RefreshLabel(MenuItemWidget* item) {
    // Copies at most ITEM_TEXT_UNITS - 1 units and no more than the label's size, so the
    // terminator always fits even when the label fills all its bytes.
    const char* label = CursorCopy().config.label;
    if (item->text != nullptr) {
        std::size_t n = 0;
        for (; n + 1 < ITEM_TEXT_UNITS && n < sizeof CursorCopy().config.label && label[n] != '\0';
             ++n) {
            item->text[n] = static_cast<unsigned char>(label[n]);
        }
        item->text[n] = 0;
    }
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_SHOWN;
    }
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    // Marks the display for redraw after the text changed directly.
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_ScreenChannelSetup_RefreshInterface(MenuItemWidget* item) {
    const std::uint16_t text = InterfaceText(CursorCopy().config.sensor_mode);
    if (text != 0) {
        setup_rows::ShowText(item, text, 1);
    }
    return 1;
}

// Analog shows the analog type, digital shows "Auto" when option is 1 and the digital type
// otherwise; any other mode leaves the row unchanged.
std::uint32_t UI_ScreenChannelSetup_RefreshSensorType(MenuItemWidget* item) {
    const ChannelConfig& config = CursorCopy().config;
    if (config.sensor_mode == kModeAnalog) {
        setup_rows::ShowText(item, TypeText(config.sensor_type_analog), 1);
    } else if (config.sensor_mode == kModeDigital) {
        setup_rows::ShowText(
            item, config.option == 1 ? TEXT_CHS_AUTO : TypeText(config.sensor_type_digital), 1);
    }
    return 1;
}

std::uint32_t UI_ScreenChannelSetup_RefreshLine(MenuItemWidget* item) {
    const auto* line =
        std::find(std::begin(WID_CHS_LINES), std::end(WID_CHS_LINES), item->header.id);
    const auto n = static_cast<std::uint8_t>(
        line != std::end(WID_CHS_LINES) ? line - std::begin(WID_CHS_LINES) : 0);
    // The entry of the channel's current mode, so lines change with the interface.
    const MeasurementEntry* entry =
        UI_ChannelSetup_Entry(UI_ChannelSetup_Index(ChannelSetupCursor.channel, n));
    const auto code = static_cast<std::uint8_t>(entry != nullptr ? entry->unit_code : 0);
    setup_rows::ShowText(item, UI_OptionList_TextOf(kOptionListMeasurements, code), 0);
    return 1;
}

std::uint32_t UI_ScreenChannelSetup_RefreshRowLabel(ElementWidget* element) {
    // A label id not in WID_CHS_ROW_LABELS is hidden with the empty text.
    const auto* id =
        std::find(std::begin(WID_CHS_ROW_LABELS), std::end(WID_CHS_ROW_LABELS), element->header.id);
    std::uint16_t text = TEXT_ID_EMPTY;
    std::uint8_t state = ITEM_STATE_HIDDEN;
    if (id != std::end(WID_CHS_ROW_LABELS)) {
        text = kRowLabels[id - std::begin(WID_CHS_ROW_LABELS)];
        state = ITEM_STATE_SHOWN;
    }
    if (element->text_id != nullptr) {
        *element->text_id = text;
    }
    if (element->text != nullptr) {
        GUI_SetText(element->text, ITEM_TEXT_UNITS, text);
    }
    if (element->state != nullptr) {
        *element->state = state;
    }
    return 1;
}

// ---- Choices
// ---------------------------------------------------------------------------------------

std::uint32_t UI_ScreenChannelSetup_ChooseChannel(MenuItemWidget* item) {
    return OpenBlock(item, g_channel_block);
}

std::uint32_t UI_ScreenChannelSetup_OnChannelChosen(WidgetHeader* item, const AppEvent* event) {
    // argument3 is the chosen index; it becomes the channel only when it is below the channel
    // count.
    if (NewChoice(item, event) && event->argument3 < UI_ChannelSetup_ChannelCount()) {
        ChannelSetupCursor.channel = static_cast<std::uint8_t>(event->argument3);
        RefreshScreenOf(item);
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenChannelSetup_ChooseInterface(MenuItemWidget* item) {
    // Variants 3 and 4 offer only "Digital".
    const std::uint8_t variant = BoardVariant();
    std::uint8_t count = 0;
    if (variant != 3 && variant != 4) {
        g_interface_texts[count++] = TEXT_CHS_ANALOG;
    }
    g_interface_texts[count++] = TEXT_CHS_DIGITAL;
    g_interface_block = {0, count, 0, g_interface_texts};
    return OpenBlock(item, g_interface_block);
}

std::uint32_t UI_ScreenChannelSetup_OnInterfaceChosen(WidgetHeader* item, const AppEvent* event) {
    if (!NewChoice(item, event)) {
        return GUI_ItemHandler(item, event);
    }
    const std::uint8_t ch = ChannelSetupCursor.channel;
    ChannelConfig& config = CursorCopy().config;
    const std::uint8_t m0 = config.sensor_mode <= kModeDigital ? config.sensor_mode : kModeAnalog;
    // The lines of the mode being left are reset to the defaults of that mode's type before the
    // new mode's lines are reset.
    UI_ChannelSetup_ResetLines(ch, m0, UI_ChannelSetup_Type(ch, m0));
    // Any text other than "Digital" selects analog.
    const std::uint8_t m1 = event->argument2 == TEXT_CHS_DIGITAL ? kModeDigital : kModeAnalog;
    config.sensor_mode = m1;
    UI_ChannelSetup_ResetLines(ch, m1, UI_ChannelSetup_Type(ch, m1));
    // Computed lines of the other channels that take their B source from this channel follow it
    // to the same line of the new mode.
    for (std::uint8_t j = 0; j < UI_ChannelSetup_ChannelCount(); ++j) {
        if (j == ch) {
            continue;
        }
        for (std::uint8_t line = 0; line < 4; ++line) {
            MeasurementEntry* entry = UI_ChannelSetup_Entry(UI_ChannelSetup_Index(j, line));
            // Only entries with p83 of 1 carry a source channel and operand B.
            if (entry == nullptr || entry->p83 != 1 || entry->source_channel != ch) {
                continue;
            }
            UI_ChannelSetup_ReleaseSource(entry->operand_b);
            entry->operand_b = static_cast<std::uint8_t>(entry->operand_b + (m1 - m0) * 4);
            // The use count moves with the operand: released on the old entry, taken on the new.
            UI_ChannelSetup_TakeSource(entry->operand_b);
        }
    }
    RefreshScreenOf(item);
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenChannelSetup_ChooseSensorType(MenuItemWidget* item) {
    // The list depends on the current interface and the board variant.
    std::uint8_t count = 0;
    const std::uint8_t* types =
        UI_ScreenChannelSetup_TypeChoices(CursorCopy().config.sensor_mode, BoardVariant(), &count);
    for (std::uint8_t i = 0; i < count; ++i) {
        g_type_texts[i] = TypeText(types[i]);
    }
    g_type_block = {0, count, 0, g_type_texts};
    return OpenBlock(item, g_type_block);
}

std::uint32_t UI_ScreenChannelSetup_OnSensorTypeChosen(WidgetHeader* item, const AppEvent* event) {
    if (!NewChoice(item, event)) {
        return GUI_ItemHandler(item, event);
    }
    const std::uint8_t ch = ChannelSetupCursor.channel;
    ChannelConfig& config = CursorCopy().config;
    // "Auto" only sets option; the stored type and the lines stay as they are.
    if (event->argument2 == TEXT_CHS_AUTO) {
        config.option = 1;
    } else {
        // An unknown text gives type 0.
        const std::uint8_t type = TypeCode(static_cast<std::uint16_t>(event->argument2));
        // Choosing a real digital type turns "Auto" off.
        if (config.sensor_mode == kModeDigital) {
            config.option = 0;
            config.sensor_type_digital = type;
        } else {
            config.sensor_type_analog = type;
        }
        // The lines of the current mode take the defaults of the new type.
        UI_ChannelSetup_ResetLines(ch, UI_ChannelSetup_Mode(ch), type);
    }
    RefreshScreenOf(item);
    return GUI_ItemHandler(item, event);
}

// ---- Label and lines --------------------------------------------------------------------------

std::uint32_t UI_ScreenChannelSetup_EditLabel(MenuItemWidget* item) {
    // The request is cleared and refilled on each edit; value points at the row's text buffer,
    // which the keyboard edits in place.
    g_label_request = {};
    g_label_request.item = WID_CHS_LABEL;
    g_label_request.kind = UI_KEYBOARD_TEXT;
    g_label_request.title = TEXT_CHS_LABEL_TITLE;
    g_label_request.max_length = UI_CHS_LABEL_CHARS;
    g_label_request.value = item->text;
    g_label_request.unit = 0;
    g_label_request.prefix = kPrefixUnit;
    g_label_request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    const auto address = reinterpret_cast<std::uintptr_t>(&g_label_request);
    if (UI_Handle_Resolve(g_label_handle) != address) {
        g_label_handle = UI_Handle_Make(address);
    }
    // The keyboard screen gets the request through its handle in argument3.
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_label_handle});
    return 1;
}

std::uint32_t UI_ScreenChannelSetup_OnLabelEntered(WidgetHeader* widget, const AppEvent* event) {
    // Only the value event for this item is taken; everything else goes to the normal item
    // handler.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // The label copy is eight bytes and is zeroed before the copy.
    char(&label)[8] = CursorCopy().config.label;
    std::memset(label, 0, sizeof label);
    // The keyboard allows six characters; the copy stays terminated whatever the buffer holds.
    for (std::size_t n = 0; item->text != nullptr && n < UI_CHS_LABEL_CHARS && item->text[n] != 0;
         ++n) {
        // Only the low byte of each text unit is kept.
        label[n] = static_cast<char>(item->text[n] & 0xFF);
    }
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        // The whole screen is drawn again instead of a refresh broadcast.
        GUI_DrawScreen(&screen->header);
    }
    return 1;
}

std::uint32_t UI_ScreenChannelSetup_OpenLine(MenuItemWidget* item) {
    const auto* line =
        std::find(std::begin(WID_CHS_LINES), std::end(WID_CHS_LINES), item->header.id);
    // The measurement set-up screen reads the line from the cursor; it also gets the item id as
    // argument.
    ChannelSetupCursor.line = static_cast<std::uint8_t>(
        line != std::end(WID_CHS_LINES) ? line - std::begin(WID_CHS_LINES) : 0);
    Post({EVT_OPEN_SCREEN, SCREEN_MEASURE_SETUP, 0, item->header.id});
    return 1;
}

// ---- Leaving
// ----------------------------------------------------------------------------------------

std::uint32_t UI_ScreenChannelSetup_AskSave(ScreenWidget** top, const AppEvent* event) {
    // The shared save question calls Save on "Yes" and Discard on "No".
    return setup_rows::AskSave(top, event, UI_ScreenChannelSetup_Save,
                               UI_ScreenChannelSetup_Discard);
}

std::uint32_t UI_ScreenChannelSetup_Discard(MenuItemWidget* item) {
    // Loading the channels again drops every edit made on the screen.
    UI_EditCopy_LoadChannels();
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenChannelSetup_Save(MenuItemWidget* /*item*/) {
    // Marked before the apply: a channel whose interface changes lets its sensor go there (its
    // mark cleared, its queued jobs dropped), so the question never waits for a sensor that is no
    // longer the channel's.
    UI_SaveWait_MarkReadyChannels();
    UI_EditCopy_ApplyMeasurementSetup();
    if (APP_SETTINGS_GetHartMode() != 0) {
        // Output n follows measurement n (channel 1's lines), mode "Normal", 4-20 mA, with the
        // default range of that measurement's unit in the edit copy.
        for (std::uint8_t n = 0; n < APP_AOUT_COUNT; ++n) {
            // HART settings go both to the live output configuration (skipped when null) and to
            // the output edit copy.
            for (AoutConfig* record : {APP_AOUT_GetConfig(n), &UiEditCopies.aout[n]}) {
                if (record == nullptr) {
                    continue;
                }
                record->source = n;
                record->range_type = kAoutRangeNormal;
                record->four_to_20 = 1;
            }
            // The output's unit is set to none before its default range is recomputed.
            UiEditCopies.aout_unit[n] = UI_EDIT_COPY_UNIT_NONE;
            UI_EditCopy_SetAoutDefaultRange(n);
        }
    }
    // Busy flag and wait timer arm the save wait of the question.
    UiBusyFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, kSaveWaitTicks, 0, nullptr, 0);
    return 1;
}
