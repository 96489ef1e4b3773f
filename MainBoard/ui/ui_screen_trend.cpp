/*
 * Runs the two trend screens (trend and trend view) and the trend set-up dialog. Both trend
 * screens are built by Populate: its items, a value field for the trend line, and the chart whose
 * descriptor is indexed by TrendView.rate. Their inits write page byte variables and then run
 * InitCommon. The shared handler reloads the line when the field changes, copies the set-up's
 * TrendCurrentSettings into the line's stored settings on return from set-up, and rebuilds the
 * screen on EVT_MEA_UNITS_CHANGED. The set-up edits TrendCurrentSettings through a two-text
 * drop-down and a keyboard request (g_entry), and every screen change goes through posts to
 * GuiEventQueue.
 */
#include "ui_screen_trend.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app_format.h"
#include "app_queue.h"
#include "app_settings_users.h"
#include "fmt_number.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_trend_chart.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_home.h"
#include "ui_text_helpers.h"
#include "ui_trend.h"
#include "ui_value_field.h"

// Starts not logged in, as the anonymous user.
UiLoginState UiLogin{0, UI_USER_ANONYMOUS};
// Limit entry texts: index 0 is the maximum row, index 1 the minimum row. Each holds 16 units with
// the terminator, so RefreshLimit stores at most 15 characters.
char16_t UiTrendEntryText[2][16]{};
char16_t UiTrendTitle[UI_TREND_TITLE_UNITS]{};
// Unit prefix per limit row, as last chosen on the keyboard or as last shown by RefreshLimit.
std::uint8_t UiTrendEntryPrefix[2]{UNIT_PREFIX_NONE, UNIT_PREFIX_NONE};

namespace {

constexpr std::uint32_t kLayoutTrend = 2509;
constexpr std::uint32_t kLayoutTrendView = 2510;
constexpr std::uint32_t kLayoutTrendSetup = 617;
// Passed as argument2 of the EVT_BACK events posted here.
constexpr std::uint32_t kBackToScreen = 4;

struct ByteVar {
    std::uint16_t index;
    std::uint8_t value;
};
// Index and value pairs, written in table order by the trend init. The view table sets 713 and 784
// to 255 where this one sets 0, and it leaves 459, 460 and 707-709 untouched.
constexpr ByteVar kTrendVariables[] = {{459, 80},  {460, 17},  {707, 70}, {713, 0},
                                       {784, 0},   {709, 180}, {708, 50}, {884, 155},
                                       {825, 255}, {824, 255}, {715, 255}};
constexpr ByteVar kViewVariables[] = {{713, 255}, {784, 255}, {884, 155},
                                      {825, 255}, {824, 255}, {715, 255}};

// Never blocks: when the queue is full the event is lost, and no caller learns of it.
void Post(const AppEvent& event) {
    APP_QUEUE_TryPut(&GuiEventQueue, event);  // dropped when full
}

// Linear search where the first matching id wins; nullptr when the id is absent.
const ItemDescriptor* Descriptor(const ItemDescriptor* table, std::size_t count, std::uint32_t id) {
    for (std::size_t k = 0; k < count; ++k) {
        if (table[k].id == id) {
            return &table[k];
        }
    }
    return nullptr;
}

// An id with no descriptor in HomeItemTable creates no item and returns nullptr. Items made here
// get neither a handler nor a refresh callback.
MenuItemWidget* HomeItem(ScreenWidget* s, std::uint32_t id, ItemFn on_activate) {
    const ItemDescriptor* d = Descriptor(HomeItemTable, std::size(HomeItemTable), id);
    return d != nullptr ? GUI_CreateItem(&s->header, 0, d, on_activate, nullptr, nullptr) : nullptr;
}

// Uses ItemDescriptorTable and takes an explicit parent, which lets the set-up nest the limit rows
// under the scale item.
MenuItemWidget* GeneralItem(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate,
                            WidgetHandlerFn handler = nullptr, ItemFn on_refresh = nullptr) {
    const ItemDescriptor* d = Descriptor(ItemDescriptorTable, std::size(ItemDescriptorTable), id);
    return d != nullptr ? GUI_CreateItem(parent, 0, d, on_activate, handler, on_refresh) : nullptr;
}

// nullptr when the screen has no widget with WID_VALUE_FIELD_1.
ValueFieldWidget* ShownField(WidgetHeader* screen) {
    return reinterpret_cast<ValueFieldWidget*>(UI_Widget_FindById(screen, WID_VALUE_FIELD_1));
}

WidgetHeader* Chart(WidgetHeader* screen) {
    return UI_Widget_FindById(screen, WID_TREND_CHART);
}

// Calls the chart's handler directly instead of posting, so the chart has rescaled to
// TrendView.rate (argument3) before any redraw in the same step. Does nothing without a chart.
void Rescale(WidgetHeader* screen) {
    if (WidgetHeader* chart = Chart(screen); chart != nullptr) {
        const AppEvent rescale{EVT_TREND_RESCALE, WID_TREND_CHART, 0, TrendView.rate};
        chart->handler(chart, &rescale);
    }
}

// The unit comes from the shown field's unit variable; it falls back to 0 when the field, its
// variables or the unit pointer is missing.
void LoadShownLine(WidgetHeader* screen) {
    const ValueFieldWidget* field = ShownField(screen);
    const std::uint8_t unit =
        field != nullptr && field->vars != nullptr && field->vars->unit != nullptr
            ? *field->vars->unit
            : 0;
    UI_Trend_LoadLineSettings(UiHomeLines.trend_line, unit);
}

// The same skip byte (255) goes to the PID binding and to each line's refresh.
// UI_DisplayLine_Count is read again on every pass of the loop.
void RefreshLines() {
    std::uint8_t skip = 255;
    UI_DisplayLine_BindPid(&skip);
    for (std::uint8_t n = 0; n < UI_DisplayLine_Count(); ++n) {
        UI_DisplayLine_Refresh(&skip, n);
    }
}

// Guarantees that the title copy in InitCommon fits the page variable.
static_assert(std::size(UiVar_trend_title) >= UI_TREND_TITLE_UNITS);

// The part both inits share after their own page variables: the lines, the line order, the
// header text and the icons.
void InitCommon(ScreenWidget* screen) {
    RefreshLines();
    UI_ScreenHome_RebuildLineOrder();
    // The last unit is forced to 0 after the copy, so even an unterminated UiTrendTitle leaves a
    // terminated header text.
    std::copy(std::begin(UiTrendTitle), std::end(UiTrendTitle), UiVar_trend_title);
    UiVar_trend_title[UI_TREND_TITLE_UNITS - 1] = 0;
    // The icon update only sends changes against the remembered shown values. Resetting first
    // makes this update send every icon again.
    UI_ScreenHome_ResetIcons();
    UI_ScreenHome_UpdateIcons(screen);
}

// Creation order sets item order. The trend screen gets view (4115), home key and messages, then
// the field and chart, then set-up (4120) and back. The view screen uses id 4120 for its menu
// callback instead. The field argument is trend_line % 4, so trend_line 6 gives 2.
void Populate(ScreenWidget* s, bool view) {
    if (!view) {
        HomeItem(s, 4115, UI_ScreenTrend_OnView);
        GeneralItem(&s->header, WID_HOME_KEY, UI_Item_OnGoHomeMenu);
        HomeItem(s, 4146, UI_ScreenHome_Callbacks().open_messages);
    } else {
        HomeItem(s, 4120, UI_ScreenTrendView_OnMenu);
        HomeItem(s, 4146, UI_ScreenHome_Callbacks().open_messages);
    }
    GUI_CreateValueField(&s->header, WID_VALUE_FIELD_1,
                         static_cast<std::uint8_t>(UiHomeLines.trend_line % 4));
    // Must follow the field's creation because it reads the field's unit. TREND_SelectView then
    // runs before the chart's descriptor is picked by TrendView.rate.
    LoadShownLine(&s->header);
    TREND_SelectView();
    GUI_TrendCreate(s, &TrendChartDescriptors[TrendView.rate]);
    if (!view) {
        HomeItem(s, 4120, UI_ScreenTrend_OnSetup);
        GeneralItem(&s->header, WID_BACK_KEY, UI_Item_OnBack);
    }
    // Lets every item fill its text before the first draw.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
}

// The screen's widgets are drawn first and the chart on top of them; the draw always reports 1.
std::uint32_t UI_ScreenTrend_Draw(WidgetHeader* screen) {
    GUI_DrawScreen(screen);
    if (WidgetHeader* chart = Chart(screen); chart != nullptr) {
        chart->draw(chart);
    }
    return 1;
}

}  // namespace

// Does nothing when no rights hook is registered.
void UI_ScreenLogin_ApplyRights(std::uint32_t user) {
    if (const auto apply = UI_Main_ApplyRightsHook(); apply != nullptr) {
        apply(user);
    }
}

// The argument is ignored; the same build serves the rebuild in UI_ScreenTrend_Handler.
ScreenWidget* UI_ScreenTrend_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TREND, kLayoutTrend, UI_ScreenTrend_Handler, opener,
                                       0, UI_ScreenTrend_Init, nullptr);
    Populate(s, false);
    return s;
}

ScreenWidget* UI_ScreenTrendView_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TREND_VIEW, kLayoutTrendView, UI_ScreenTrend_Handler,
                                       opener, 0, UI_ScreenTrendView_Init, nullptr);
    Populate(s, true);
    return s;
}

// The full window and the custom draw are set before the variables and InitCommon. The init always
// returns 1.
std::uint32_t UI_ScreenTrend_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen->header.draw = UI_ScreenTrend_Draw;
    for (const ByteVar& v : kTrendVariables) {
        GUI_SetByteVariable(v.index, v.value);
    }
    InitCommon(screen);
    return 1;
}

std::uint32_t UI_ScreenTrendView_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen->header.draw = UI_ScreenTrend_Draw;
    for (const ByteVar& v : kViewVariables) {
        GUI_SetByteVariable(v.index, v.value);
    }
    InitCommon(screen);
    // Three more page variables, written after the common part.
    GUI_SetByteVariable(882, 101);
    GUI_SetByteVariable(884, 155);
    GUI_SetByteVariable(746, 255);
    return 1;
}

std::uint32_t UI_ScreenTrend_Handler(WidgetHeader* screen, const AppEvent* event) {
    auto* s = GUI_AsScreen(screen);
    switch (event->code) {
        // When the shown field reports a change, the line, view and scale are reloaded and the
        // screen is redrawn at once. On every tick the lines and icons are then refreshed. The
        // tick is passed on with argument3 cleared.
        case EVT_TICK: {
            const ValueFieldWidget* field = ShownField(screen);
            if (field != nullptr && field->change != 0) {
                LoadShownLine(screen);
                TREND_SelectView();
                Rescale(screen);
                screen->draw(screen);
            }
            RefreshLines();
            UI_ScreenHome_UpdateIcons(s);
            const AppEvent tick{EVT_TICK, event->argument1, event->argument2, 0};
            return GUI_ScreenHandler(screen, &tick);
        }
        case EVT_BACK:
            // argument3 names the screen the back came from. SCREEN_TREND, as posted by the view's
            // menu in protection mode 0, is answered with a posted rebuild and skips the generic
            // handler.
            if (event->argument3 == SCREEN_TREND) {
                Post({EVT_MEA_UNITS_CHANGED, 0, 0, 0});
                return 1;
            }
            if (event->argument3 == SCREEN_TREND_SETUP) {
                // The guard keeps an out-of-range current line from indexing the table. The limits
                // are copied only with a manual scale, so saving a default scale keeps the line's
                // stored limits.
                if (TrendCurrentLine < TREND_LINES) {
                    TrendLineSettings& line = TrendLineSettingsTable[TrendCurrentLine];
                    line.rate = TrendCurrentSettings.rate;
                    line.manual = TrendCurrentSettings.manual;
                    if (TrendCurrentSettings.manual != 0) {
                        line.maximum = TrendCurrentSettings.maximum;
                        line.minimum = TrendCurrentSettings.minimum;
                    }
                }
                UI_Trend_AxisSetup();
            } else {
                // A back from any other screen reloads the shown line's settings before the view
                // is reselected.
                LoadShownLine(screen);
            }
            TREND_SelectView();
            Rescale(screen);
            return GUI_ScreenHandler(screen, event);
        case EVT_MEA_UNITS_CHANGED: {
            // The id and parent are read before the old tree is destroyed. The same kind of screen
            // is then rebuilt under the same opener, made top and drawn.
            const bool view = screen->id == SCREEN_TREND_VIEW;
            ScreenWidget* opener = GUI_AsScreen(screen->parent);
            GUI_DestroyChildren(screen);
            GUI_ReleaseTree(screen);
            ScreenWidget* rebuilt =
                view ? UI_ScreenTrendView_Build(opener, 0) : UI_ScreenTrend_Build(opener, 0);
            UI_Main_SetTopScreen(rebuilt);
            rebuilt->header.draw(&rebuilt->header);
            return 1;
        }
        default:
            return GUI_ScreenHandler(screen, event);
    }
}

// The user table's header byte. UI_ScreenTrendView_OnMenu acts on 0, 1 and 2.
std::uint8_t UI_Login_ProtectionMode() {
    return APP_SETTINGS_GetUserTable()->header;
}

// Opening the plain view logs out to the anonymous user.
std::uint32_t UI_ScreenTrend_OnView(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_TREND_VIEW, 0, 0});
    UiLogin.user = UI_USER_ANONYMOUS;
    UiLogin.logged_in = 0;
    UI_ScreenHome_ResetIcons();
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenTrend_OnSetup(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_TREND_SETUP, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenTrendView_OnMenu(MenuItemWidget* /*item*/) {
    // Mode 0 logs in anonymously, applies that user's rights, and posts a back with argument3
    // SCREEN_TREND. A trend screen turns that into a rebuild. Mode 1 asks for access, mode 2 opens
    // the login, and any other mode opens nothing.
    switch (UI_Login_ProtectionMode()) {
        case 0:
            UiLogin.user = UI_USER_ANONYMOUS;
            UiLogin.logged_in = 1;
            UI_ScreenLogin_ApplyRights(UI_USER_ANONYMOUS);
            Post({EVT_BACK, SCREEN_TREND, kBackToScreen, SCREEN_TREND});
            break;
        case 1:
            Post({EVT_OPEN_SCREEN, SCREEN_ACCESS_QUESTION, 0, 0});
            break;
        case 2:
            Post({EVT_OPEN_SCREEN, SCREEN_LOGIN, 0, 0});
            break;
        default:
            break;
    }
    UI_ScreenHome_ResetIcons();
    return 1;
}

// ---- Set-up -------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenTrendSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The screen gets no handler of its own, and the drop-down is added before the items that open
    // it.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TREND_SETUP, kLayoutTrendSetup, nullptr, opener, 0,
                                       UI_ScreenTrendSetup_Init, nullptr);
    UI_Widget_AddDropDown(s);
    if (MenuItemWidget* period =
            GeneralItem(&s->header, WID_TREND_PERIOD, UI_ScreenTrendSetup_OnPeriod,
                        UI_ScreenTrendSetup_PeriodHandler);
        period != nullptr) {
        // Rate 1 shows the day text; any other rate shows the hour text.
        const std::uint16_t text =
            TrendCurrentSettings.rate == 1 ? TEXT_TREND_DAY : TEXT_TREND_HOUR;
        if (period->text_id != nullptr) {
            *period->text_id = text;
        }
        GUI_SetText(period->text, ITEM_TEXT_UNITS, text);
    }
    MenuItemWidget* scale =
        GeneralItem(&s->header, WID_TREND_SCALE, UI_ScreenTrendSetup_OnScale,
                    UI_ScreenTrendSetup_ScaleHandler, UI_ScreenTrendSetup_ScaleRefresh);
    // The limit rows become children of the scale item when it exists, otherwise of the screen.
    WidgetHeader* parent = scale != nullptr ? &scale->header : &s->header;
    GeneralItem(parent, WID_TREND_MAXIMUM, UI_ScreenTrendSetup_OnMax,
                UI_ScreenTrendSetup_MaxHandler, UI_ScreenTrendSetup_MaxRefresh);
    GeneralItem(parent, WID_TREND_MINIMUM, UI_ScreenTrendSetup_OnMin,
                UI_ScreenTrendSetup_MinHandler, UI_ScreenTrendSetup_MinRefresh);
    GeneralItem(&s->header, WID_TREND_SETUP_BACK, UI_ScreenTrendSetup_OnBack);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenTrendSetup_Init(ScreenWidget* screen) {
    // A fixed window, unlike the full-screen trend screens.
    screen->window[0] = GUI_PackPoint(47, 27);
    screen->window[1] = GUI_PackPoint(268, 212);
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);
    // A rate outside the descriptor table falls back to descriptor 0. Each init overwrites the
    // working maximum, minimum and resolution with that descriptor's values.
    const TrendChartDescriptor& d =
        TrendChartDescriptors[TrendCurrentSettings.rate < TREND_RATES ? TrendCurrentSettings.rate
                                                                      : 0];
    TrendCurrentSettings.maximum = d.maximum;
    TrendCurrentSettings.minimum = d.minimum;
    TrendCurrentSettings.resolution = d.resolution;
    return 1;
}

std::uint32_t UI_ScreenTrendSetup_PeriodHandler(WidgetHeader* item, const AppEvent* event) {
    // Only values aimed at this item count. The hour text sets rate 0 and any other text sets rate
    // 1.
    if (event->code == EVT_SET_VALUE && event->argument1 == item->id) {
        TrendCurrentSettings.rate = event->argument2 == TEXT_TREND_HOUR ? 0 : 1;
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenTrendSetup_ScaleHandler(WidgetHeader* item, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE && event->argument1 == item->id) {
        // The default text clears manual and any other text sets it. A refresh broadcast and a
        // redraw follow, so the limit rows' hidden state tracks the new scale.
        TrendCurrentSettings.manual = event->argument2 == TEXT_TREND_DEFAULT ? 0 : 1;
        GUI_ItemHandler(item, event);
        if (ScreenWidget* s = UI_Widget_ScreenOf(item); s != nullptr) {
            const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
            GUI_Broadcast(&s->header, &refresh);
            // The limit rows appear or go with the scale.
            s->header.draw(&s->header);
        }
        return 1;
    }
    return GUI_ItemHandler(item, event);
}

namespace {

// Unit codes whose entry range is fixed here instead of coming from the unit tables.
constexpr std::uint8_t kCodePid1 = 148;
constexpr std::uint8_t kCodePid2 = 149;
constexpr std::uint8_t kCodeDifference = 156;
// Maximum length of the keyboard entry.
constexpr std::uint8_t kEntryDigits = 9;

// A limit row (0 maximum, 1 minimum): its label's state and the limit itself.
struct LimitRow {
    std::uint8_t* label_state;
    float* limit;
};
// 0 selects the maximum row; any other value selects the minimum row.
LimitRow RowOf(std::uint8_t which) {
    return which == 0 ? LimitRow{&UiVar_element_12476_state, &TrendCurrentSettings.maximum}
                      : LimitRow{&UiVar_element_12477_state, &TrendCurrentSettings.minimum};
}

// The limit in the prefix that shows it (none for the units the trend shows without one).
float Shown(float value, std::uint8_t* prefix) {
    *prefix = UNIT_PREFIX_NONE;
    const std::uint8_t code = TrendCurrentSettings.code;
    // Units shown without a prefix return the value unchanged, with the prefix left as none.
    if (UI_Trend_WithoutPrefix(code)) {
        return value;
    }
    float shown = value;
    // FMT_AutoRangeUnit writes the scaled value and its prefix.
    FMT_AutoRangeUnit(code, &shown, value, prefix);
    return shown;
}

// Decimals by magnitude: a magnitude reaches a decade d when m / d + 0.0000052 is at least 1.
std::uint8_t DecimalsFor(float value) {
    // Examples: 5 gives 4 decimals, 250 gives 2, 9999.9 gives 1 (0.99999 + 0.0000052 < 1), and
    // 9999.96 gives 0. Values of 10000 and above stay at 0 because there are only four decades.
    const double m = std::fabs(static_cast<double>(value));
    std::uint8_t decimals = 4;
    for (const double decade : {10.0, 100.0, 1000.0, 10000.0}) {
        if (m / decade + 0.0000052 < 1.0) {
            break;
        }
        --decimals;
    }
    return decimals;
}

std::uint32_t RefreshLimit(MenuItemWidget* item, std::uint8_t which) {
    const LimitRow row = RowOf(which);
    // With a default scale, the label and the item are hidden and the item text is emptied, so
    // nothing stale shows.
    if (TrendCurrentSettings.manual == 0) {
        *row.label_state = ITEM_STATE_HIDDEN;
        if (item->state != nullptr) {
            *item->state = ITEM_STATE_HIDDEN;
        }
        if (item->text != nullptr) {
            item->text[0] = 0;
        }
        return 1;
    }
    *row.label_state = ITEM_STATE_SHOWN;
    // Only a hidden item is switched to shown; any other state it has is kept.
    if (item->state != nullptr && *item->state == ITEM_STATE_HIDDEN) {
        *item->state = ITEM_STATE_SHOWN;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    const float shown = Shown(*row.limit, &prefix);
    char number[24]{};
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, DecimalsFor(shown), shown, number, sizeof number);
    char16_t* entry = UiTrendEntryText[which];
    std::size_t n = 0;
    // The number is truncated to 15 characters so the 16-unit entry text stays terminated.
    for (; n + 1 < std::size(UiTrendEntryText[which]) && number[n] != 0; ++n) {
        entry[n] = static_cast<char16_t>(number[n]);
    }
    entry[n] = 0;
    UiTrendEntryPrefix[which] = prefix;
    if (item->text != nullptr) {
        std::size_t k = 0;
        for (; k < n; ++k) {
            item->text[k] = entry[k];
        }
        // The item text is the number, a space, then the prefix text and the unit text, appended
        // as a text path.
        item->text[k++] = u' ';
        item->text[k] = 0;
        const std::uint16_t ids[2] = {
            UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix),
            UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, TrendCurrentSettings.code)};
        GUI_AppendTextPath(item->text, ITEM_TEXT_UNITS, 2, ids);
    }
    return 1;
}

// The entry range of the line's unit: the PID outputs 0-100, the channel difference +-9999.
float EntryUpper(std::uint8_t code) {
    // Both PID codes allow 0 to 100, the difference code -9999 to 9999, and other codes the unit
    // table's range.
    if (code == kCodePid1 || code == kCodePid2) {
        return 100.0f;
    }
    return code == kCodeDifference ? 9999.0f : UNIT_ENTRY_UPPER(code);
}
float EntryLower(std::uint8_t code) {
    if (code == kCodePid1 || code == kCodePid2) {
        return 0.0f;
    }
    return code == kCodeDifference ? -9999.0f : UNIT_ENTRY_LOWER(code);
}
std::uint8_t EntrySelector(std::uint8_t code) {
    // These three codes get the keyboard layout without prefixes; others get their unit's prefix
    // class.
    return code == kCodePid1 || code == kCodePid2 || code == kCodeDifference
               ? UI_KEYBOARD_NO_PREFIX_LAYOUT
               : UNIT_PREFIX_CLASS(code);
}

// A single request shared by both limit rows; the keyboard reaches it through the handle or
// UI_ScreenTrendSetup_EntryRequest.
KeyboardRequest g_entry{};
// Set when the keyboard is opened for a row and cleared when that row takes a value. It keeps a
// value that arrives by another route from taking the keyboard's prefix.
std::uint8_t g_entry_open[2]{};  // the keyboard was opened for the limit: take its prefix

std::uint32_t OpenEntry(MenuItemWidget* item, std::uint8_t which) {
    const std::uint8_t code = TrendCurrentSettings.code;
    std::uint8_t max_prefix = UNIT_PREFIX_NONE;
    std::uint8_t min_prefix = UNIT_PREFIX_NONE;
    // Both prefixes are needed because each row's bound is derived from the other row's limit, in
    // that limit's prefix.
    Shown(TrendCurrentSettings.maximum, &max_prefix);
    Shown(TrendCurrentSettings.minimum, &min_prefix);
    g_entry = KeyboardRequest{};
    g_entry.item = item->descriptor->id;
    g_entry.kind = UI_KEYBOARD_NUMBER;
    g_entry.max_length = kEntryDigits;
    g_entry.value = UiTrendEntryText[which];
    g_entry.unit = code;
    g_entry.selector = EntrySelector(code);
    // The bounds keep the maximum at least one scale step above the current minimum, and the
    // minimum at least one step below the current maximum.
    if (which == 0) {
        g_entry.prefix = max_prefix;
        g_entry.maximum = EntryUpper(code);
        g_entry.minimum = TrendCurrentSettings.minimum +
                          UI_Trend_ScaleStep(code, min_prefix, TrendCurrentSettings.minimum);
    } else {
        g_entry.prefix = min_prefix;
        g_entry.maximum = TrendCurrentSettings.maximum -
                          UI_Trend_ScaleStep(code, max_prefix, TrendCurrentSettings.maximum);
        g_entry.minimum = EntryLower(code);
    }
    static std::uint32_t handle = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(&g_entry);
    // The handle is reused while it still resolves to g_entry; otherwise a new one is made. It
    // reaches the keyboard in argument3.
    if (UI_Handle_Resolve(handle) != address) {
        handle = UI_Handle_Make(address);
    }
    g_entry_open[which] = 1;
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
    return 1;
}

std::uint32_t TakeLimit(WidgetHeader* item, const AppEvent* event, std::uint8_t which) {
    // Anything other than a value aimed at this item goes to the generic item handler.
    if (event->code != EVT_SET_VALUE || event->argument1 != item->id) {
        return GUI_ItemHandler(item, event);
    }
    if (g_entry_open[which] != 0) {
        UiTrendEntryPrefix[which] = UiVar_keyboard_prefix;
        g_entry_open[which] = 0;
    }
    char text[16]{};
    // The entry text is narrowed to char, at most 15 characters, for the parser.
    for (std::size_t i = 0; i + 1 < sizeof text && UiTrendEntryText[which][i] != 0; ++i) {
        text[i] = static_cast<char>(UiTrendEntryText[which][i]);
    }
    float value = 0.0f;
    // If parsing fails the limit stays as it was. The refresh below then rewrites the entry text
    // from that limit, discarding what was typed.
    if (FMT_ParseScaled(TrendCurrentSettings.code, UiTrendEntryPrefix[which], text, &value)) {
        *RowOf(which).limit = value;
    }
    auto* widget = reinterpret_cast<MenuItemWidget*>(item);
    RefreshLimit(widget, which);
    if (ScreenWidget* s = UI_Widget_ScreenOf(item); s != nullptr) {
        s->header.draw(&s->header);
    }
    return 1;
}

// Opens the set-up's drop-down with the two texts, preselected on the item's current text.
std::uint32_t OpenChoice(MenuItemWidget* item, const std::uint16_t (&texts)[2]) {
    // ChoiceList keeps a pointer to the caller's array, so the texts must outlive the drop-down.
    // Both callers pass namespace constants.
    ChoiceList.count = 2;
    ChoiceList.selected = 0;
    ChoiceList.text_ids = texts;
    return UI_OptionList_OpenAtValue(item);
}

constexpr std::uint16_t kPeriodTexts[2] = {TEXT_TREND_HOUR, TEXT_TREND_DAY};
constexpr std::uint16_t kScaleTexts[2] = {TEXT_TREND_DEFAULT, TEXT_TREND_INDIVIDUAL};

}  // namespace

std::uint32_t UI_ScreenTrendSetup_OnPeriod(MenuItemWidget* item) {
    return OpenChoice(item, kPeriodTexts);
}

std::uint32_t UI_ScreenTrendSetup_OnScale(MenuItemWidget* item) {
    return OpenChoice(item, kScaleTexts);
}

std::uint32_t UI_ScreenTrendSetup_ScaleRefresh(MenuItemWidget* item) {
    const std::uint16_t text =
        TrendCurrentSettings.manual != 0 ? TEXT_TREND_INDIVIDUAL : TEXT_TREND_DEFAULT;
    if (item->text_id != nullptr) {
        *item->text_id = text;
    }
    GUI_SetText(item->text, ITEM_TEXT_UNITS, text);
    return 1;
}

std::uint32_t UI_ScreenTrendSetup_MaxRefresh(MenuItemWidget* item) {
    return RefreshLimit(item, 0);
}

std::uint32_t UI_ScreenTrendSetup_MinRefresh(MenuItemWidget* item) {
    return RefreshLimit(item, 1);
}

std::uint32_t UI_ScreenTrendSetup_OnMax(MenuItemWidget* item) {
    return OpenEntry(item, 0);
}

std::uint32_t UI_ScreenTrendSetup_OnMin(MenuItemWidget* item) {
    return OpenEntry(item, 1);
}

const KeyboardRequest& UI_ScreenTrendSetup_EntryRequest() {
    return g_entry;
}

std::uint32_t UI_ScreenTrendSetup_MaxHandler(WidgetHeader* item, const AppEvent* event) {
    return TakeLimit(item, event, 0);
}

std::uint32_t UI_ScreenTrendSetup_MinHandler(WidgetHeader* item, const AppEvent* event) {
    return TakeLimit(item, event, 1);
}

std::uint32_t UI_ScreenTrendSetup_OnBack(MenuItemWidget* /*item*/) {
    // Two page variables are written before the back is posted. Its argument3 of
    // SCREEN_TREND_SETUP makes the trend handler store TrendCurrentSettings into the current line.
    GUI_SetByteVariable(169, 80);
    GUI_SetByteVariable(170, 15);
    Post({EVT_BACK, SCREEN_TREND, kBackToScreen, SCREEN_TREND_SETUP});
    return 1;
}
