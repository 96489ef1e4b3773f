/*
 * Lets the user choose channel, unit, method, adjustment and options for a sensor calibration and
 * then start it. The rows form a tree: the unit row and the edit key sit under the channel row,
 * the method row, temperature element label and verify key under the unit row, and the adjust and
 * options rows under the method row. Each refresh rebuilds its choice list in a RAM array from the
 * constant rule tables, shows the first entry, stores it in CalSetupRecord or the calibration
 * context, and hides the row when no channel is offered. A choice handler stores the new value and
 * broadcasts EVT_REFRESH to its own subtree, so only the rows below it recompute. The Cal key
 * reads the shown texts back and opens the screen CAL_Setup_PrepareContext names.
 */
#include "ui_screen_cal_sensor.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "app_board.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "cal_items.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

namespace {

constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListMethods = 9;
constexpr std::uint8_t kMaxChannels = 6;
constexpr std::uint8_t kDetectedUnusable = 11;
constexpr std::uint8_t kTdlPercent = 1;
constexpr std::uint8_t kUnitOrp = 2;

constexpr DataItemId kContextTempElement = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 23);
constexpr DataItemId kConfigOrpStability = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 7);

using screen_parts::ByteVar;
// Passed to SetByteVariables by Init each time the screen opens.
constexpr ByteVar kInitVariables[] = {{23, 1},   {808, 10}, {251, 86}, {169, 80},
                                      {170, 15}, {459, 80}, {460, 17}};

// ---- List rules as data ---------------------------------------------------------------------

constexpr SensorTypeMask kEveryType = (1u << SENSOR_TYPE_COUNT) - 1;  // types 0-21

// Any matches both kinds of channel; Analog and Digital are tested against CAL_IsDigitalChannel of
// CalChannel.
enum class ChannelKind : std::uint8_t { Any, Analog, Digital };
// Sensor conditions of the list rows (identity fields of the channel's SensorRecord, the
// temperature element written into the context, the variant bits).
enum class Condition : std::uint8_t {
    Any,
    PlainPh,          // class 1, reported type 0, group 1, model 4, word 1
    HistoryPhOrp,     // class 2, group 1, model 1 or 4, feature bit 2 set
    HistoryPhNoOrp,   // the same with the bit clear
    HistoryPh,        // class 2, group 1, model 1 or 4
    PlatinumElement,  // context temperature element 1 or 2
    Variant2,         // low two variant bits 2
};

// A unit entry offered only with board variant 2, or only on an analog channel.
enum UnitOnly : std::uint8_t { kAll = 0, kVariant2 = 1, kAnalogOnly = 2 };
// code is a unit code of UI_OPTION_LIST_CAL_UNITS; only holds a UnitOnly value that drops the
// entry on other boards or channel kinds.
struct UnitEntry {
    std::uint8_t code;
    std::uint8_t only;
};
inline constexpr std::size_t kMaxUnits = 14;
// count says how many entries are used; the unused tail of the array stays zero.
struct UnitListRow {
    std::uint32_t types;
    ChannelKind kind;
    Condition condition;
    std::uint8_t count;
    std::array<UnitEntry, kMaxUnits> entries;
};

// First matching row wins; the SI units mode then takes out degF, mbar and mmHg (SiRemoved).
constexpr UnitListRow kUnitLists[] = {
    {SensorTypes({0, 14}), ChannelKind::Analog, Condition::Any, 4, {{{1}, {29}, {3}, {4}}}},
    {SensorTypes({0}), ChannelKind::Digital, Condition::PlainPh, 1, {{{1}}}},
    {SensorTypes({0}), ChannelKind::Digital, Condition::HistoryPhOrp, 4, {{{1}, {2}, {3}, {4}}}},
    {SensorTypes({0}), ChannelKind::Digital, Condition::HistoryPhNoOrp, 3, {{{1}, {3}, {4}}}},
    {SensorTypes({0, 14}), ChannelKind::Digital, Condition::Any, 2, {{{1}, {2}}}},
    {SensorTypes({1}),
     ChannelKind::Any,
     Condition::Any,
     13,
     {{{10},
       {5},
       {6},
       {7},
       {8},
       {9},
       {11, kVariant2},
       {12, kVariant2},
       {3, kAnalogOnly},
       {4, kAnalogOnly},
       {80},
       {81},
       {82}}}},
    {SensorTypes({2, 3, 15}),
     ChannelKind::Any,
     Condition::Any,
     12,
     {{{10},
       {5},
       {6},
       {7},
       {8},
       {11, kVariant2},
       {12, kVariant2},
       {3, kAnalogOnly},
       {4, kAnalogOnly},
       {80},
       {81},
       {82}}}},
    {SensorTypes({5, 6}), ChannelKind::Any, Condition::Any, 4, {{{27}, {28}, {3}, {4}}}},
    {SensorTypes({7, 8}), ChannelKind::Digital, Condition::Any, 2, {{{27}, {28}}}},
    {SensorTypes({7, 8}), ChannelKind::Analog, Condition::Any, 4, {{{27}, {28}, {3}, {4}}}},
    {SensorTypes({12}),
     ChannelKind::Any,
     Condition::Any,
     11,
     {{{10}, {5}, {6}, {7}, {8}, {9}, {34}, {12}, {35}, {36}, {79}}}},
    {SensorTypes({13}), ChannelKind::Digital, Condition::Any, 4, {{{5}, {6}, {7}, {8}}}},
    {SensorTypes({13}), ChannelKind::Analog, Condition::Any, 6, {{{5}, {6}, {7}, {8}, {3}, {4}}}},
    {SensorTypes({16}),
     ChannelKind::Digital,
     Condition::Any,
     6,
     {{{1}, {37}, {38}, {39}, {40}, {41}}}},
    {SensorTypes({16}),
     ChannelKind::Analog,
     Condition::Any,
     8,
     {{{1}, {37}, {38}, {39}, {40}, {41}, {3}, {4}}}},
    {SensorTypes({17}),
     ChannelKind::Any,
     Condition::Any,
     6,
     {{{35}, {36}, {79}, {42}, {74}, {43}}}},
};

// Used only when the SI units mode is on. Example: type 1 on a digital channel of a board other
// than variant 2 lists 10, 5, 6, 7, 8, 9, 80, 81 and 82; with SI on, 80 and 82 go and seven
// entries remain.
bool SiRemoved(std::uint8_t code) {
    constexpr std::uint8_t kRemoved[] = {4, 35, 38, 39, 79, 80, 82};  // degF, mbar, mmHg
    return std::find(std::begin(kRemoved), std::end(kRemoved), code) != std::end(kRemoved);
}

inline constexpr std::size_t kMaxMethods = 4;
inline constexpr std::size_t kMaxRowUnits = 5;
// A row applies when the type is in its mask, analog_only and the condition hold, and the unit is
// in its units or the units list is empty.
struct MethodListRow {
    std::uint32_t types;
    bool analog_only;
    std::array<std::uint8_t, kMaxRowUnits> units;  // 0-terminated; none: every measurement
    Condition condition;
    std::uint8_t count;
    std::array<std::uint16_t, kMaxMethods> methods;
};
constexpr std::uint16_t k1P = CAL_TEXT_ONE_POINT;
constexpr std::uint16_t k2P = CAL_TEXT_TWO_POINT;
constexpr std::uint16_t k3P = CAL_TEXT_THREE_POINT;
constexpr std::uint16_t kPr = CAL_TEXT_PROCESS;

// Row order matters. The two analog-only rows for units 3 and 4 come before any type-specific row
// and apply to every type. Example: an analog channel on unit 3 with context element 1 or 2 gets
// one and two point, any other element only one point. A type 0 channel on unit 1 gets four
// methods when its sensor passes HistoryPh and three otherwise.
constexpr MethodListRow kMethodLists[] = {
    {kEveryType, true, {3, 4}, Condition::PlatinumElement, 2, {k1P, k2P}},
    {kEveryType, true, {3, 4}, Condition::Any, 1, {k1P}},
    {SensorTypes({0, 14}), false, {1}, Condition::HistoryPh, 4, {k1P, k2P, k3P, kPr}},
    {SensorTypes({0, 14}), false, {1}, Condition::Any, 3, {k1P, k2P, kPr}},
    {SensorTypes({0, 14}), false, {29}, Condition::Any, 1, {k1P}},
    {SensorTypes({0, 14}), false, {}, Condition::Any, 2, {k1P, kPr}},
    {SensorTypes({1, 2, 3, 15}), false, {}, Condition::Any, 2, {k1P, kPr}},
    {SensorTypes({5, 6, 7, 8}), false, {3, 4}, Condition::Any, 2, {k1P, k2P}},
    {SensorTypes({5, 6, 7, 8}), false, {}, Condition::Any, 3, {k1P, k2P, kPr}},
    {SensorTypes({12}), false, {12}, Condition::Any, 1, {kPr}},
    {SensorTypes({12}), false, {}, Condition::Variant2, 2, {k2P, kPr}},
    {SensorTypes({12}), false, {}, Condition::Any, 3, {k1P, k2P, kPr}},
    {SensorTypes({13}), false, {}, Condition::Any, 2, {k1P, kPr}},
    {SensorTypes({16}), false, {1}, Condition::Any, 2, {k1P, k2P}},
    {SensorTypes({16}), false, {37, 38, 39, 40, 41}, Condition::Any, 1, {kPr}},
    {SensorTypes({17}), false, {35, 36, 79}, Condition::Any, 2, {k1P, kPr}},
    {SensorTypes({17}), false, {42, 43, 74}, Condition::Any, 1, {kPr}},
    {SensorTypes({21}), false, {}, Condition::Any, 2, {k1P, kPr}},
};

// ---- RAM lists ------------------------------------------------------------------------------

std::uint16_t g_channel_texts[kMaxChannels];
// Sized by kMaxUnits, the longest row of kUnitLists; a build writes at most the row's count of
// entries.
std::uint16_t g_unit_texts[kMaxUnits];
std::uint16_t g_method_texts[kMaxMethods];
// Two entries at most: BuildAdjustList offers slope and offset in either order, or just one of
// them.
std::uint16_t g_adjust_texts[2];
// The Cal key's handle in the cap-change question's event: one at a time, so that questions
// that were never answered do not use up the handle table.
std::uint32_t g_cal_key_handle = 0;

// ---- Helpers --------------------------------------------------------------------------------

using screen_parts::Post;
bool IsOneOf(std::uint32_t value, std::initializer_list<std::uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}
bool IsTemperature(std::uint8_t unit) {
    return unit == CAL_UNIT_DEGC || unit == CAL_UNIT_DEGF;
}
// Every analog test on this screen is about CalChannel, not about the row being refreshed.
bool Analog() {
    return !CAL_IsDigitalChannel(CalChannel);
}
std::uint8_t TypeOf(std::uint8_t channel) {
    return APP_CHANNEL_GetConfiguredType(channel);
}

// Falls back to the widget itself when it belongs to no screen, so a search by id still has a
// root.
WidgetHeader* Root(WidgetHeader* widget) {
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    return screen != nullptr ? &screen->header : widget;
}
using setup_rows::Hide;
using setup_rows::HideLabel;
using setup_rows::Label;
using setup_rows::Row;
using setup_rows::SetState;
using setup_rows::ShowLabel;
using setup_rows::ShownText;
using setup_rows::ShowText;
// A row that another row enables: enabled, shown, then its own refresh decides what it shows.
// (The toolkit's EVT_ENABLE would draw the row again after its refresh and so show a row that
// the refresh hid.)
void EnableRow(MenuItemWidget* item) {
    if (item == nullptr) {
        return;
    }
    item->header.enabled = 1;
    SetState(item->state, ITEM_STATE_SHOWN);
    if (item->on_refresh != nullptr) {
        item->on_refresh(item);
    }
}
// Reaches the row and everything nested under it, but not the rows beside it.
void RefreshSubtree(MenuItemWidget* row) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&row->header, &refresh);
}

// The code of a shown text in option list `list`; 0 for a text that is not in it.
std::uint8_t CodeOf(std::uint8_t list, std::uint16_t text_id) {
    // The lookup's not-found value 0xFFFF is mapped to code 0.
    const std::uint16_t value = UI_OptionList_ValueOf(list, text_id);
    return value == 0xFFFF ? 0 : static_cast<std::uint8_t>(value);
}
// The unit is taken from the unit row's shown text, not from a stored field, so it follows what
// the user sees.
std::uint8_t ShownUnit(WidgetHeader* from) {
    return CodeOf(UI_OPTION_LIST_CAL_UNITS, ShownText(Row(from, WID_CAL_UNIT_ROW)));
}
// Byte 23 of the calibration context, written by the unit row on analog channels; stays 0 if the
// read fills nothing.
std::uint8_t ContextTempElement() {
    std::uint8_t element = 0;
    APP_DATA_Get(kContextTempElement, 0, &element, sizeof element);
    return element;
}
// Writes byte n of the calibration context at index 0; 3 holds the method code, 6 the unit and 23
// the temperature element.
void WriteContextByte(std::uint16_t n, std::uint8_t value) {
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), 0, &value, sizeof value);
}
// ChannelChoices.count is set by RefreshChannel; every other row checks it to hide itself.
bool NoChannel() {
    return ChannelChoices.count == 0;
}

// A digital channel is offered only when its connection is accepted, it is running, its event ring
// is empty and it is not detected as kDetectedUnusable. An analog channel is offered only when it
// maps to a board that reports connected.
bool ChannelOffered(std::uint8_t channel) {
    if (CAL_IsDigitalChannel(channel)) {
        const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
        return runtime != nullptr && runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED &&
               CHANNEL_STATE[channel] == CHANNEL_STATE_RUNNING &&
               APP_QUEUE_IsEmpty(&ChannelEventRing[channel]) &&
               runtime->detected_type != kDetectedUnusable;
    }
    const std::uint8_t board = APP_CHANNEL_GetBoardIndex(channel);
    return board != APP_CHANNEL_BOARD_NONE && APP_BOARD_GetConnected(board) != 0;
}

// Hides the label when the type has no name in the sensor type list, either 0 or the empty text.
void ShowTypeName(WidgetHeader* from, std::uint8_t type) {
    ElementWidget* label = Label(from, WID_CAL_TYPE_NAME);
    const std::uint16_t name = UI_OptionList_TextOf(kOptionListSensorTypes, type);
    if (name == 0 || name == TEXT_ID_EMPTY) {
        HideLabel(label);
    } else {
        ShowLabel(label, name);
    }
}

// The identity of CalChannel is read on each call, so a condition always follows the channel now
// in use.
bool Matches(Condition condition) {
    const CalSensorIdentity id = CAL_SensorIdentity(CalChannel);
    const bool history = CAL_IsHistoryPh(id);
    switch (condition) {
        case Condition::Any:
            return true;
        case Condition::PlainPh:
            return id.id_class == 1 && id.reported_type == SENSOR_TYPE_PH_ORP && id.id_group == 1 &&
                   id.id_model == 4 && id.id_word == 1;
        case Condition::HistoryPhOrp:
            return history && (id.feature_flags & 0x04) != 0;
        case Condition::HistoryPhNoOrp:
            return history && (id.feature_flags & 0x04) == 0;
        case Condition::HistoryPh:
            return history;
        case Condition::PlatinumElement:
            return IsOneOf(ContextTempElement(), {1, 2});
        case Condition::Variant2:
            return id.variant == 2;
    }
    // Reached only for a value outside the enum.
    return false;
}
// Example: Digital on an analog channel gives false; Any gives true on both kinds.
bool KindMatches(ChannelKind kind) {
    return kind == ChannelKind::Any || (kind == ChannelKind::Analog) == Analog();
}

// The option list works on the single global ChoiceList, so the row's record is copied there just
// before the list opens.
std::uint32_t OpenList(MenuItemWidget* item, const ChoiceListRecord& record) {
    ChoiceList = record;
    return UI_OptionList_OpenAtValue(item);
}

}  // namespace

// Each record points at its RAM text array; the builders replace the whole record when the count
// changes.
ChoiceListRecord ChannelChoices{0, 0, 0, g_channel_texts};
ChoiceListRecord UnitChoices{0, 0, 0, g_unit_texts};
ChoiceListRecord MethodChoices{0, 0, 0, g_method_texts};
ChoiceListRecord AdjustChoices{0, 0, 0, g_adjust_texts};
// Cleared by OpenVerify when verification is opened from this screen.
std::uint8_t CalVerifyFromElecCal = 0;

// ---- Build ------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalSensor_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CAL_SENSOR, PAGE_CAL_SENSOR, nullptr, opener, 0,
                                       UI_ScreenCalSensor_Init, nullptr);
    UI_Widget_AddDropDown(s);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    // Every row is created with value 0 and the descriptor found for its id.
    auto item = [](WidgetHeader* parent, std::uint32_t id, ItemFn activate, WidgetHandlerFn handler,
                   ItemFn refresh) {
        return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
    };
    item(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    for (std::uint32_t id : {WID_CAL_LABEL_CHAN, WID_CAL_LABEL_UNIT, WID_CAL_LABEL_METHOD}) {
        UI_Widget_AddElement(screen, 0, id, nullptr, UI_ScreenCalSensor_RefreshLabel);
    }
    UI_Widget_AddElement(screen, 0, WID_CAL_TYPE_NAME, nullptr, nullptr);
    // Rows are nested by parent, so a subtree refresh from the channel, unit or method row reaches
    // only the rows that depend on that choice.
    MenuItemWidget* channel =
        item(screen, WID_CAL_CHANNEL_ROW, UI_ScreenCalSensor_OpenChannelList,
             UI_ScreenCalSensor_OnChannelChosen, UI_ScreenCalSensor_RefreshChannel);
    MenuItemWidget* unit = item(&channel->header, WID_CAL_UNIT_ROW, UI_ScreenCalSensor_OpenUnitList,
                                UI_ScreenCalSensor_OnUnitChosen, UI_ScreenCalSensor_RefreshUnit);
    UI_Widget_AddElement(&unit->header, 0, WID_CAL_TEMP_ELEMENT, nullptr, nullptr);
    MenuItemWidget* method =
        item(&unit->header, WID_CAL_METHOD_ROW, UI_ScreenCalSensor_OpenMethodList,
             UI_ScreenCalSensor_OnMethodChosen, UI_ScreenCalSensor_RefreshMethod);
    item(&method->header, WID_CAL_ADJUST_ROW, UI_ScreenCalSensor_OpenAdjustList,
         UI_ScreenCalSensor_OnAdjustChosen, UI_ScreenCalSensor_RefreshAdjust);
    MenuItemWidget* options =
        item(&method->header, WID_CAL_OPTIONS_ROW, UI_ScreenCalSensor_OpenOptions,
             UI_ScreenCalSensor_OptionsHandler, UI_ScreenCalSensor_RefreshOptions);
    item(&unit->header, WID_CAL_VERIFY_KEY, UI_ScreenCalSensor_OpenVerify, nullptr,
         UI_ScreenCalSensor_RefreshVerifyKey);
    item(&channel->header, WID_CAL_EDIT_KEY, UI_ScreenCalSensor_OpenEdit, GUI_ItemHandler,
         UI_ScreenCalSensor_RefreshEditKey);
    item(screen, WID_CAL_CAL_KEY, UI_ScreenCalSensor_Start, nullptr,
         UI_ScreenCalSensor_RefreshCalKey);
    UI_Widget_AddElement(&options->header, 0, WID_CAL_LABEL_OPTIONS, nullptr, nullptr);
    item(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);

    // The first broadcast refreshes every row from the top and fills all lists; defaultsPending is
    // set after it, whatever the refreshes left there.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    CalSetupRecord.defaultsPending = 1;
    return s;
}

std::uint32_t UI_ScreenCalSensor_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Channel 0 stays selected until RefreshChannel picks the first offered channel.
    CalChannel = 0;
    screen_parts::SetByteVariables(kInitVariables);
    return 1;
}

// Only the three static labels get text here; any other element keeps its own.
std::uint32_t UI_ScreenCalSensor_RefreshLabel(ElementWidget* label) {
    switch (label->header.id) {
        case WID_CAL_LABEL_CHAN:
            ShowLabel(label, TEXT_ID_CAL_LABEL_CHAN);
            break;
        case WID_CAL_LABEL_UNIT:
            ShowLabel(label, TEXT_ID_CAL_LABEL_UNIT);
            break;
        case WID_CAL_LABEL_METHOD:
            ShowLabel(label, TEXT_ID_CAL_LABEL_METHOD);
            break;
        default:
            break;
    }
    return 1;
}

// ---- Channel row ------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_RefreshChannel(MenuItemWidget* item) {
    // The loop bound is the smallest of the configured count, APP_CHANNEL_CHANNEL_MAX and
    // kMaxChannels, so g_channel_texts cannot overflow.
    const std::uint8_t count = std::min<std::uint8_t>(
        {APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX, kMaxChannels});
    std::uint8_t offered = 0;
    std::uint8_t first = 0;
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        if (ChannelOffered(channel)) {
            // Offered channels are packed in order. Example: if of channels 0 to 3 only 1 and 3
            // are offered, two texts are stored, first is 1 and CalChannel becomes 1.
            first = offered == 0 ? channel : first;
            g_channel_texts[offered++] =
                UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
        }
    }
    ChannelChoices = {0, offered, 0, g_channel_texts};
    UI_Item_SetChoices(item, offered);
    if (offered == 0) {
        // Nothing to calibrate: the rows below and the keys hide themselves in their refresh.
        ShowText(item, TEXT_ID_EMPTY);
        HideLabel(Label(&item->header, WID_CAL_TYPE_NAME));
        HideLabel(Label(&item->header, WID_CAL_LABEL_UNIT));
        HideLabel(Label(&item->header, WID_CAL_LABEL_METHOD));
        return 1;
    }
    // After a refresh the first offered channel is shown and selected, and its type and setup are
    // loaded.
    ShowText(item, g_channel_texts[0]);
    CalChannel = first;
    CalSetupRecord.sensorType = TypeOf(first);
    ShowTypeName(&item->header, CalSetupRecord.sensorType);
    CAL_Setup_LoadForType(CalSetupRecord.sensorType, first);
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenChannelList(MenuItemWidget* item) {
    return OpenList(item, ChannelChoices);
}

std::uint32_t UI_ScreenCalSensor_OnChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // Any other event, or a choice of the text already shown, goes straight to the default
    // handler.
    if (event->code != EVT_SET_VALUE || text == ShownText(item)) {
        return GUI_ItemHandler(widget, event);
    }
    ShowText(item, text);
    // The channel number is recovered from the chosen text through the channel label list.
    const std::uint8_t channel = CodeOf(UI_OPTION_LIST_CHANNEL_LABELS, text);
    CalChannel = channel;
    const std::uint8_t type = TypeOf(channel);
    // A change of sensor type marks the defaults as pending; choosing a channel of the same type
    // keeps them.
    if (type != CalSetupRecord.sensorType) {
        CalSetupRecord.defaultsPending = 1;
        CalSetupRecord.sensorType = type;
        ShowTypeName(widget, type);
    }
    // If loading the setup fails, 0 is returned before the edit key is enabled, the subtree
    // refreshed or the default handler run.
    if (CAL_Setup_LoadForType(type, channel) == 0) {
        return 0;
    }
    // The edit key is enabled first so that the subtree refresh can then decide whether it shows.
    EnableRow(Row(widget, WID_CAL_EDIT_KEY));
    RefreshSubtree(item);
    return GUI_ItemHandler(widget, event);
}

// ---- Unit row ---------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_BuildUnitList(std::uint8_t sensor_type) {
    // A TDL list comes from a fixed code set instead of the tables: the first two codes, or all
    // four when a second gas is configured.
    if (sensor_type == SENSOR_TYPE_TDL) {
        const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(CalChannel);
        const bool two = gas != nullptr && gas->second_gas != 0;
        constexpr std::uint8_t kCodes[] = {75, 77, 76, 78};
        const std::uint8_t count = two ? 4 : 2;
        for (std::uint8_t k = 0; k < count; ++k) {
            g_unit_texts[k] = UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNITS, kCodes[k]);
        }
        UnitChoices = {0, count, 0, g_unit_texts};
        return 1;
    }
    // Board variant, SI mode and channel kind are read once and applied to each entry of the
    // matching row.
    const bool si = APP_SETTINGS_GetUnitVariant() != 0;
    const bool variant2 = APP_CHANNEL_GetBoardVariant() == 2;
    const bool analog = Analog();
    for (const UnitListRow& row : kUnitLists) {
        if (!SensorTypeMaskHas(row.types, sensor_type) || !KindMatches(row.kind) ||
            !Matches(row.condition)) {
            continue;
        }
        std::uint8_t count = 0;
        for (std::uint8_t k = 0; k < row.count; ++k) {
            const UnitEntry entry = row.entries[k];
            if ((entry.only == kVariant2 && !variant2) || (entry.only == kAnalogOnly && !analog) ||
                (si && SiRemoved(entry.code))) {
                continue;
            }
            g_unit_texts[count++] = UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNITS, entry.code);
        }
        UnitChoices = {0, count, 0, g_unit_texts};
        return 1;
    }
    return 1;  // no list for the type: the previous entries stay
}

std::uint32_t UI_ScreenCalSensor_RefreshUnit(MenuItemWidget* item) {
    if (NoChannel()) {
        Hide(item);
        HideLabel(Label(&item->header, WID_CAL_TEMP_ELEMENT));
        return 1;
    }
    const std::uint8_t type = CalSetupRecord.sensorType;
    UI_ScreenCalSensor_BuildUnitList(type);
    const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(CalChannel);
    std::uint8_t entry = 0;
    // A TDL whose first gas is set to percent starts on the second entry. Every other case starts
    // on the first entry, or on the empty text when the list is too short.
    if (type == SENSOR_TYPE_TDL && gas != nullptr && gas->gas1_unit == kTdlPercent) {
        entry = 1;
    }
    ShowText(item, entry < UnitChoices.count ? g_unit_texts[entry] : TEXT_ID_EMPTY);
    HideLabel(Label(&item->header, WID_CAL_TEMP_ELEMENT));
    // Analog channels store their temperature element in context byte 23 on each refresh;
    // PlatinumElement and BuildAdjustList read it back.
    if (Analog()) {
        WriteContextByte(23, UI_Channel_TempElement(CalChannel));
    }
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenUnitList(MenuItemWidget* item) {
    return OpenList(item, UnitChoices);
}

std::uint32_t UI_ScreenCalSensor_OnUnitChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (event->code != EVT_SET_VALUE || text == ShownText(item)) {
        return GUI_ItemHandler(widget, event);
    }
    ShowText(item, text);
    const std::uint8_t type = CalSetupRecord.sensorType;
    CAL_Setup_LoadForType(type, CalChannel);  // drops the Options popup's edits of this visit
    const std::uint8_t unit = CodeOf(UI_OPTION_LIST_CAL_UNITS, text);
    // For a digital pH/ORP channel switched to kUnitOrp, the stability is read from the channel's
    // config after the reload, so the reload does not overwrite it.
    if (type == SENSOR_TYPE_PH_ORP && !Analog() && unit == kUnitOrp) {
        APP_DATA_Get(kConfigOrpStability, CalChannel, &CalSetupRecord.stability,
                     sizeof CalSetupRecord.stability);
    }
    CalSetupRecord.defaultsPending = 1;
    ElementWidget* element_label = Label(widget, WID_CAL_TEMP_ELEMENT);
    HideLabel(element_label);
    if (Analog()) {
        const std::uint8_t element = UI_Channel_TempElement(CalChannel);
        WriteContextByte(23, element);
        if (IsTemperature(unit)) {
            // Only temperature units show the element label: 1 gives PT100, 2 gives PT1000, any
            // other value NTC 22k.
            ShowLabel(element_label, element == 1   ? TEXT_ID_TEMP_ELEMENT_PT100
                                     : element == 2 ? TEXT_ID_TEMP_ELEMENT_PT1000
                                                    : TEXT_ID_TEMP_ELEMENT_NTC22K);
        }
    }
    RefreshSubtree(item);
    return GUI_ItemHandler(widget, event);
}

// ---- Method row -------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_BuildMethodList(std::uint8_t sensor_type, std::uint8_t unit) {
    const bool analog = Analog();
    for (const MethodListRow& row : kMethodLists) {
        if (!SensorTypeMaskHas(row.types, sensor_type) || (row.analog_only && !analog) ||
            !Matches(row.condition)) {
            continue;
        }
        // An empty units list in the table matches any unit; otherwise the unit must be one of the
        // listed codes.
        const bool any_unit = row.units[0] == 0;
        if (!any_unit && std::find(row.units.begin(), row.units.end(), unit) == row.units.end()) {
            continue;
        }
        // Only count methods are copied; older entries past count stay in the array but are not
        // offered.
        std::copy_n(row.methods.begin(), row.count, g_method_texts);
        MethodChoices = {0, row.count, 0, g_method_texts};
        return 1;
    }
    return 1;  // no rule: the previous entries stay
}

std::uint32_t UI_ScreenCalSensor_RefreshMethod(MenuItemWidget* item) {
    ElementWidget* label = Label(&item->header, WID_CAL_LABEL_METHOD);
    if (NoChannel()) {
        Hide(item);
        HideLabel(label);
        return 1;
    }
    const std::uint8_t type = CalSetupRecord.sensorType;
    const std::uint8_t unit = ShownUnit(&item->header);
    UI_ScreenCalSensor_BuildMethodList(type, unit);
    // An empty method list shows the empty text and also stores it as the method.
    const std::uint16_t first = MethodChoices.count != 0 ? g_method_texts[0] : TEXT_ID_EMPTY;
    ShowText(item, first);
    CalSetupRecord.method = first;
    // Digital pH/ORP on a temperature unit hides the method row, but the method is still set to
    // the list's first entry.
    if (type == SENSOR_TYPE_PH_ORP && !Analog() && IsTemperature(unit)) {
        Hide(item);  // the method stays the list's first entry
        HideLabel(label);
    } else {
        ShowLabel(label, TEXT_ID_CAL_LABEL_METHOD);
    }
    const bool one_point = first == CAL_TEXT_ONE_POINT;
    // The adjust row is needed for analog temperature units, current input, amperometric O2 and O3
    // with process, and with one point for TOC on units 13 to 16 or conductivity on a temperature
    // unit. It is enabled only while it is disabled.
    const bool adjust = (Analog() && IsTemperature(unit)) || type == SENSOR_TYPE_CURRENT_INPUT ||
                        IsAmperometricO2(type) ||
                        (type == SENSOR_TYPE_O3 && first == CAL_TEXT_PROCESS) ||
                        (one_point && ((type == SENSOR_TYPE_TOC && unit >= 13 && unit <= 16) ||
                                       (IsCommandConductivity(type) && IsTemperature(unit))));
    MenuItemWidget* adjust_row = Row(&item->header, WID_CAL_ADJUST_ROW);
    if (adjust && adjust_row != nullptr && adjust_row->header.enabled == 0) {
        EnableRow(adjust_row);
    }
    // The options row is enabled unless the type is a flow type or the method is process; its own
    // refresh may still hide it.
    if (!IsFlow(type) && first != CAL_TEXT_PROCESS) {
        EnableRow(Row(&item->header, WID_CAL_OPTIONS_ROW));
    }
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenMethodList(MenuItemWidget* item) {
    return OpenList(item, MethodChoices);
}

std::uint32_t UI_ScreenCalSensor_OnMethodChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (event->code != EVT_SET_VALUE || text == ShownText(item)) {
        return GUI_ItemHandler(widget, event);
    }
    // d is the unit currently shown, read before the method text changes.
    const std::uint8_t d = ShownUnit(widget);
    const std::uint8_t type = CalSetupRecord.sensorType;
    ShowText(item, text);
    CalSetupRecord.method = text;
    if (type == SENSOR_TYPE_O3) {
        CalSetupRecord.defaultsPending = 1;
    }
    const bool process = text == CAL_TEXT_PROCESS;
    const bool one_point = text == CAL_TEXT_ONE_POINT;
    // When this holds, the options row is left as it is; otherwise it is enabled and its refresh
    // decides. Example: process on O3 gives no_options, one point on O3 does not.
    const bool no_options =
        (process && IsOneOf(type, {SENSOR_TYPE_PH_ORP, SENSOR_TYPE_O3, SENSOR_TYPE_PH_PNA,
                                   SENSOR_TYPE_CO2, SENSOR_TYPE_TURBIDITY_A})) ||
        IsFlow(type) || (type == SENSOR_TYPE_TOC && !IsOneOf(d, {3, 4, 17, 18})) ||
        (text == CAL_TEXT_MULTI_POINT && type == SENSOR_TYPE_TURBIDITY_A);
    if (!no_options) {
        EnableRow(Row(widget, WID_CAL_OPTIONS_ROW));
    }
    // Unlike RefreshMethod, this asks for the adjust row for every turbidity type, whatever the
    // method.
    const bool adjust = (one_point && type == SENSOR_TYPE_CURRENT_INPUT) ||
                        (process && type == SENSOR_TYPE_O3) ||
                        (one_point && ((IsCommandConductivity(type) && IsTemperature(d)) ||
                                       (type == SENSOR_TYPE_TOC && d >= 13 && d <= 16) ||
                                       (Analog() && IsTemperature(d)))) ||
                        IsTurbidity(type);
    if (adjust) {
        EnableRow(Row(widget, WID_CAL_ADJUST_ROW));
    }
    // The rows under the method refresh with the new method already stored.
    RefreshSubtree(item);
    return GUI_ItemHandler(widget, event);
}

// ---- Adjust row -------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_BuildAdjustList(std::uint8_t unit) {
    // Example: unit 11 gives slope only, unit 12 offset only, units 13 to 16 offset then slope, an
    // analog temperature unit with element 3 offset only, and any other unit slope then offset.
    std::uint8_t count = 2;
    if (unit == 11) {
        g_adjust_texts[0] = CAL_TEXT_SLOPE;
        count = 1;
    } else if (unit == 12) {
        g_adjust_texts[0] = CAL_TEXT_OFFSET;
        count = 1;
    } else if (unit >= 13 && unit <= 16) {
        g_adjust_texts[0] = CAL_TEXT_OFFSET;
        g_adjust_texts[1] = CAL_TEXT_SLOPE;
    } else if (Analog() && IsTemperature(unit) && ContextTempElement() == 3) {
        g_adjust_texts[0] = CAL_TEXT_OFFSET;  // an NTC is only offset-adjusted
        count = 1;
    } else {
        g_adjust_texts[0] = CAL_TEXT_SLOPE;
        g_adjust_texts[1] = CAL_TEXT_OFFSET;
    }
    AdjustChoices = {0, count, 0, g_adjust_texts};
    return 1;
}

std::uint32_t UI_ScreenCalSensor_RefreshAdjust(MenuItemWidget* item) {
    if (NoChannel()) {
        Hide(item);
        return 1;
    }
    const std::uint8_t type = CalSetupRecord.sensorType;
    const std::uint16_t g = CalSetupRecord.method;
    const std::uint8_t u = ShownUnit(&item->header);
    UI_ScreenCalSensor_BuildAdjustList(u);
    ShowText(item, g_adjust_texts[0]);
    const std::uint16_t before = CalSetupRecord.adjust;
    // Each refresh resets adjust to the first entry, stored as its text id minus CAL_TEXT_SLOPE,
    // so slope first stores 0.
    CalSetupRecord.adjust = static_cast<std::uint16_t>(g_adjust_texts[0] - CAL_TEXT_SLOPE);
    const bool one_point = g == CAL_TEXT_ONE_POINT;
    const bool offset = CalSetupRecord.adjust == 1;
    // For amperometric O2 on units 80 to 82, a change of adjust enables options again unless the
    // method is process or it is one point with adjust 1.
    if (CalSetupRecord.adjust != before && IsAmperometricO2(type) && u >= 80 && u <= 82 &&
        g != CAL_TEXT_PROCESS && !(one_point && offset)) {
        EnableRow(Row(&item->header, WID_CAL_OPTIONS_ROW));
    }
    const bool analog_temperature = Analog() && IsTemperature(u);
    bool visible =
        IsAmperometricO2(type) || (type == SENSOR_TYPE_O3 && g == CAL_TEXT_PROCESS) ||
        (one_point && ((type == SENSOR_TYPE_TOC && u >= 13 && u <= 16) ||
                       (IsCommandConductivity(type) && IsTemperature(u)) || analog_temperature)) ||
        IsTurbidity(type) || type == SENSOR_TYPE_CURRENT_INPUT;
    // For these types on an analog temperature unit, and for current input, the row stays visible
    // only with one point.
    if ((IsOneOf(type,
                 {SENSOR_TYPE_PH_ORP, SENSOR_TYPE_O2_HI, SENSOR_TYPE_O2_LO, SENSOR_TYPE_O2_TRACE,
                  SENSOR_TYPE_COND_2E, SENSOR_TYPE_COND_4E, SENSOR_TYPE_CO2}) &&
         analog_temperature) ||
        type == SENSOR_TYPE_CURRENT_INPUT) {
        visible = visible && one_point;
    }
    // A row that should not show is first disabled through the default handler and then hidden.
    if (!visible) {
        const AppEvent disable{EVT_DISABLE, item->header.id, 0, 0};
        GUI_ItemHandler(&item->header, &disable);
        Hide(item);
    }
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenAdjustList(MenuItemWidget* item) {
    UI_ScreenCalSensor_BuildAdjustList(ShownUnit(&item->header));
    // With fewer than two choices there is nothing to pick: the screen's drop-down is disabled
    // instead and the list is not opened.
    if (AdjustChoices.count < 2) {
        WidgetHeader* dropdown = UI_Widget_FindById(Root(&item->header), WID_DROPDOWN);
        if (dropdown != nullptr && dropdown->handler != nullptr) {
            const AppEvent disable{EVT_DISABLE, WID_DROPDOWN, 0, 0};
            dropdown->handler(dropdown, &disable);
        }
        return 1;
    }
    return OpenList(item, AdjustChoices);
}

std::uint32_t UI_ScreenCalSensor_OnAdjustChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // defaultsPending is raised only for a different text, but adjust is stored on every choice.
    if (text != ShownText(item)) {
        ShowText(item, text);
        CalSetupRecord.defaultsPending = 1;
    }
    CalSetupRecord.adjust = static_cast<std::uint16_t>(text - CAL_TEXT_SLOPE);
    // For amperometric O2 the options row depends on adjust, so it is refreshed at once.
    if (IsAmperometricO2(CalSetupRecord.sensorType)) {
        UI_ScreenCalSensor_RefreshOptions(Row(widget, WID_CAL_OPTIONS_ROW));
    }
    return GUI_ItemHandler(widget, event);
}

// ---- Options row ------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_RefreshOptions(MenuItemWidget* item) {
    // Null is accepted because OnAdjustChosen passes the looked-up row without checking it.
    if (item == nullptr) {
        return 1;
    }
    ElementWidget* label = Label(&item->header, WID_CAL_LABEL_OPTIONS);
    if (NoChannel()) {
        Hide(item);
        HideLabel(label);
        return 1;
    }
    // The row is first shown with its label; the rules below can only hide it again.
    ShowText(item, TEXT_ID_CAL_LABEL_OPTIONS);
    ShowLabel(label, TEXT_ID_CAL_LABEL_OPTIONS);
    const std::uint16_t b = CalSetupRecord.method;
    const std::uint8_t type = CalSetupRecord.sensorType;
    const std::uint8_t u = ShownUnit(&item->header);
    const bool process = b == CAL_TEXT_PROCESS;
    bool hidden =
        (process &&
         IsOneOf(type, {SENSOR_TYPE_PH_ORP, SENSOR_TYPE_PH_PNA, SENSOR_TYPE_CO2, SENSOR_TYPE_CO2_HI,
                        SENSOR_TYPE_TURBIDITY_A, SENSOR_TYPE_TURBIDITY_B, SENSOR_TYPE_TDL})) ||
        IsFlow(type) || type == SENSOR_TYPE_O3 || type == SENSOR_TYPE_CURRENT_INPUT ||
        (Analog() && IsTemperature(u));
    if (IsOneOf(type, {SENSOR_TYPE_PH_PNA, SENSOR_TYPE_CO2})) {
        hidden = hidden || u == kUnitOrp || u == CAL_UNIT_MV;
    }
    if (type == SENSOR_TYPE_PH_ORP) {
        hidden = hidden || IsTemperature(u) || u == CAL_UNIT_MV;
    } else if (IsCommandConductivity(type)) {
        hidden = hidden || IsTemperature(u);
    } else if (IsAmperometricO2(type)) {
        hidden = hidden || (u >= 80 && u <= 82 &&
                            (process || (b == CAL_TEXT_ONE_POINT && CalSetupRecord.adjust == 1)));
    } else if (type == SENSOR_TYPE_TOC) {
        // For TOC this replaces every earlier result: the row shows only on units 3, 4, 17 and 18,
        // whatever the method.
        hidden = !IsOneOf(u, {3, 4, 17, 18});
    }
    // Multi-point on turbidity A always hides the row.
    if (b == CAL_TEXT_MULTI_POINT && type == SENSOR_TYPE_TURBIDITY_A) {
        hidden = true;
    }
    if (hidden) {
        Hide(item);
        HideLabel(label);
    }
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenOptions(MenuItemWidget* /*item*/) {
    const std::uint8_t type = CalSetupRecord.sensorType;
    // These types, and any type from SENSOR_TYPE_COUNT up, open nothing.
    if (type == SENSOR_TYPE_TOC || IsFlow(type) || type == SENSOR_TYPE_O3 || IsTurbidity(type) ||
        type == SENSOR_TYPE_CURRENT_INPUT || type >= SENSOR_TYPE_COUNT) {
        return 1;
    }
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SETTINGS, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OptionsHandler(WidgetHeader* item, const AppEvent* event) {
    // A value set on this row is swallowed; the row only opens the settings screen.
    if (event->code == EVT_SET_VALUE) {
        return 1;
    }
    return GUI_ItemHandler(item, event);
}

// ---- Keys -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_RefreshVerifyKey(MenuItemWidget* item) {
    // The key is hidden only when no channel is offered and it sits on the calibration sensor
    // screen itself.
    if (NoChannel() && UI_Widget_ScreenOf(&item->header) != nullptr &&
        UI_Widget_ScreenOf(&item->header)->header.id == SCREEN_CAL_SENSOR) {
        Hide(item);
        return 1;
    }
    ShowText(item, TEXT_ID_CAL_KEY_VERIFY);
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenVerify(MenuItemWidget* item) {
    CalVerifyFromElecCal = 0;
    // The channel comes from the channel row's shown text, not from CalChannel.
    const std::uint8_t channel =
        CodeOf(UI_OPTION_LIST_CHANNEL_LABELS, ShownText(Row(&item->header, WID_CAL_CHANNEL_ROW)));
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_VERIFY, 0, channel});
    return 1;
}

std::uint32_t UI_ScreenCalSensor_RefreshEditKey(MenuItemWidget* item) {
    const std::uint8_t type = CalSetupRecord.sensorType;
    // On a digital channel the edit key shows only for TOC, both flow types and O3.
    if (NoChannel() || (!Analog() && !IsOneOf(type, {SENSOR_TYPE_TOC, SENSOR_TYPE_FLOW_A,
                                                     SENSOR_TYPE_FLOW_B, SENSOR_TYPE_O3}))) {
        Hide(item);
        return 1;
    }
    ShowText(item, TEXT_ID_CAL_KEY_EDIT);
    return 1;
}

std::uint32_t UI_ScreenCalSensor_OpenEdit(MenuItemWidget* item) {
    const std::uint16_t method = CalSetupRecord.method;
    // Method texts map to context codes: one point 0, two point 1, process 2, standard 3, anything
    // else 5.
    const std::uint8_t method_code = method == CAL_TEXT_ONE_POINT   ? 0
                                     : method == CAL_TEXT_TWO_POINT ? 1
                                     : method == CAL_TEXT_STANDARD  ? 3
                                     : method == CAL_TEXT_PROCESS   ? 2
                                                                    : 5;
    const std::uint8_t unit = ShownUnit(&item->header);
    WriteContextByte(3, method_code);
    WriteContextByte(6, unit);
    const std::uint8_t channel = CalChannel;
    const std::uint8_t type = TypeOf(channel);
    const auto info = [](std::uint16_t n) {
        return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n);
    };
    const auto context = [](std::uint16_t n) {
        return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
    };
    // A value is copied only when it could be read; otherwise the context keeps what it held.
    const auto copy = [channel](DataItemId from, DataItemId to) {
        float value = 0.0F;
        if (APP_DATA_Get(from, channel, &value, sizeof value) != 0) {
            APP_DATA_Set(to, 0, &value, sizeof value);
        }
    };
    if (IsOneOf(type,
                {SENSOR_TYPE_PH_ORP, SENSOR_TYPE_O2_HI, SENSOR_TYPE_O2_LO, SENSOR_TYPE_O2_TRACE,
                 SENSOR_TYPE_COND_2E, SENSOR_TYPE_COND_4E, SENSOR_TYPE_CO2})) {
        // For the listed types a digital channel opens nothing, although the method and unit are
        // already written.
        if (CAL_IsDigitalChannel(channel)) {
            return 1;
        }
        if (type == SENSOR_TYPE_PH_ORP && unit == CAL_UNIT_MV) {
            copy(info(0), context(8));
        }
        if (IsOneOf(type, {SENSOR_TYPE_PH_ORP, SENSOR_TYPE_CO2}) && unit == CAL_UNIT_PH) {
            copy(info(42), context(10));
            copy(info(45), context(11));
        }
        // Conductivity cell types get two values converted into the shown unit and clamped instead
        // of a plain copy.
        if (IsCellConductivity(type)) {
            CAL_UnitConvertClamp(info(40), static_cast<CalUnit>(unit), context(8));
            CAL_UnitConvertClamp(info(43), static_cast<CalUnit>(unit), context(9));
        }
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_DATA_EDIT, 0, channel});
    } else if (type == SENSOR_TYPE_O3) {
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_DATA_EDIT, 0, channel});
    }
    return 1;
}

std::uint32_t UI_ScreenCalSensor_RefreshCalKey(MenuItemWidget* item) {
    if (NoChannel() && UI_Widget_ScreenOf(&item->header) != nullptr &&
        UI_Widget_ScreenOf(&item->header)->header.id == SCREEN_CAL_SENSOR) {
        Hide(item);
        return 1;
    }
    ShowText(item, TEXT_ID_CAL_KEY_CAL);
    return 1;
}

// ---- Start ------------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSensor_Start(MenuItemWidget* cal_key) {
    if (cal_key == nullptr || NoChannel()) {
        return 1;
    }
    WidgetHeader* key = &cal_key->header;
    // Channel, unit, method and adjust are read from the rows' shown texts, so the calibration
    // started matches what is on screen.
    CalChannel = CodeOf(UI_OPTION_LIST_CHANNEL_LABELS, ShownText(Row(key, WID_CAL_CHANNEL_ROW)));
    const std::uint8_t unit = ShownUnit(key);
    const std::uint16_t method = ShownText(Row(key, WID_CAL_METHOD_ROW));
    const std::uint16_t adjust = ShownText(Row(key, WID_CAL_ADJUST_ROW));
    WriteContextByte(6, unit);
    // The method is stored as its code in option list kOptionListMethods.
    WriteContextByte(3, CodeOf(kOptionListMethods, method));

    CalSetup& r = CalSetupRecord;
    if (r.sensorType == SENSOR_TYPE_O2_OPT) {
        // While capChangeAsked is 0, two point on optical O2 opens the cap-change question with a
        // handle to this key and returns without starting.
        if (method == CAL_TEXT_TWO_POINT && r.capChangeAsked == 0) {
            UI_Handle_Release(g_cal_key_handle);
            g_cal_key_handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(cal_key));
            Post({EVT_OPEN_SCREEN, SCREEN_CAP_CHANGE_QUESTION, 0, g_cal_key_handle});
            return 1;
        }
        // Any start that gets past the question clears the flag, so the question is asked again
        // the next time.
        r.capChangeAsked = 0;
    }
    // PrepareContext returns the screen to open, and the channel's sensor type goes with it as the
    // argument.
    const std::uint32_t target = CAL_Setup_PrepareContext(static_cast<CalUnit>(unit), adjust);
    Post({EVT_OPEN_SCREEN, target, 0, TypeOf(CalChannel)});
    // A process calibration marks the defaults pending again after its screen has been requested.
    if (method == CAL_TEXT_PROCESS) {
        r.defaultsPending = 1;
    }
    return 1;
}
