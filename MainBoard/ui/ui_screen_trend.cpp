#include "ui_screen_trend.h"

#include "app_queue.h"
#include "fmt_number.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_trend_chart.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_home.h"
#include "ui_trend.h"
#include "ui_value_field.h"

UiLoginState UiLogin{0, UI_USER_ANONYMOUS, 0};
char16_t UiTrendEntryText[2][16]{};
std::uint8_t UiTrendEntryPrefix[2]{UNIT_PREFIX_NONE, UNIT_PREFIX_NONE};

namespace {

constexpr std::uint32_t kLayoutTrend = 2509;
constexpr std::uint32_t kLayoutTrendView = 2510;
constexpr std::uint32_t kLayoutTrendSetup = 617;
constexpr std::uint32_t kBackToScreen = 4;

struct ByteVar {
    std::uint16_t index;
    std::uint8_t value;
};
constexpr ByteVar kTrendVariables[] = {{459, 80},  {460, 17},  {707, 70}, {713, 0},
                                       {784, 0},   {709, 180}, {708, 50}, {884, 155},
                                       {825, 255}, {824, 255}, {715, 255}};
constexpr ByteVar kViewVariables[] = {{713, 255}, {784, 255}, {884, 155},
                                      {825, 255}, {824, 255}, {715, 255}};

void Post(const AppEvent& event) {
    APP_QUEUE_TryPut(&GuiEventQueue, event);  // dropped when full
}

const ItemDescriptor* Descriptor(const ItemDescriptor* table, std::size_t count, std::uint32_t id) {
    for (std::size_t k = 0; k < count; ++k) {
        if (table[k].id == id) {
            return &table[k];
        }
    }
    return nullptr;
}

MenuItemWidget* HomeItem(ScreenWidget* s, std::uint32_t id, ItemFn on_activate) {
    const ItemDescriptor* d = Descriptor(HomeItemTable, std::size(HomeItemTable), id);
    return d != nullptr ? GUI_CreateItem(&s->header, 0, d, on_activate, nullptr, nullptr) : nullptr;
}

MenuItemWidget* GeneralItem(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate,
                            WidgetHandlerFn handler = nullptr, ItemFn on_refresh = nullptr) {
    const ItemDescriptor* d = Descriptor(ItemDescriptorTable, std::size(ItemDescriptorTable), id);
    return d != nullptr ? GUI_CreateItem(parent, 0, d, on_activate, handler, on_refresh) : nullptr;
}

ValueFieldWidget* ShownField(WidgetHeader* screen) {
    return reinterpret_cast<ValueFieldWidget*>(UI_Widget_FindById(screen, WID_VALUE_FIELD_1));
}

WidgetHeader* Chart(WidgetHeader* screen) {
    return UI_Widget_FindById(screen, WID_TREND_CHART);
}

void Rescale(WidgetHeader* screen) {
    if (WidgetHeader* chart = Chart(screen); chart != nullptr) {
        const AppEvent rescale{EVT_TREND_RESCALE, WID_TREND_CHART, 0, TrendView.rate};
        chart->handler(chart, &rescale);
    }
}

void LoadShownLine(WidgetHeader* screen) {
    const ValueFieldWidget* field = ShownField(screen);
    const std::uint8_t unit =
        field != nullptr && field->vars != nullptr && field->vars->unit != nullptr
            ? *field->vars->unit
            : 0;
    UI_Trend_LoadLineSettings(UiHomeLines.trend_line, unit);
}

void RefreshLines() {
    std::uint8_t skip = 255;
    UI_DisplayLine_BindPid(&skip);
    for (std::uint8_t n = 0; n < UI_DisplayLine_Count(); ++n) {
        UI_DisplayLine_Refresh(&skip, n);
    }
}

void Populate(ScreenWidget* s, bool view) {
    if (!view) {
        HomeItem(s, 4115, UI_ScreenTrend_OnView);
        GeneralItem(&s->header, 12353, UI_Item_OnGoHomeMenu);
        HomeItem(s, 4146, UI_ScreenHome_Callbacks().open_messages);
    } else {
        HomeItem(s, 4120, UI_ScreenTrendView_OnMenu);
        HomeItem(s, 4146, UI_ScreenHome_Callbacks().open_messages);
    }
    GUI_CreateValueField(&s->header, WID_VALUE_FIELD_1,
                         static_cast<std::uint8_t>(UiHomeLines.trend_line % 4));
    LoadShownLine(&s->header);
    TREND_SelectView();
    GUI_TrendCreate(s, &TrendChartDescriptors[TrendView.rate]);
    if (!view) {
        HomeItem(s, 4120, UI_ScreenTrend_OnSetup);
        GeneralItem(&s->header, 12332, UI_Item_OnBack);
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
}

std::uint32_t DrawTrend(WidgetHeader* screen) {
    GUI_DrawScreen(screen);
    if (WidgetHeader* chart = Chart(screen); chart != nullptr) {
        chart->draw(chart);
    }
    return 1;
}

}  // namespace

void UI_ScreenLogin_ApplyRights(std::uint32_t user) {
    if (const auto apply = UI_Main_ApplyRightsHook(); apply != nullptr) {
        apply(user);
    }
}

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

std::uint32_t UI_ScreenTrend_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen->header.draw = DrawTrend;
    for (const ByteVar& v : kTrendVariables) {
        GUI_SetByteVariable(v.index, v.value);
    }
    RefreshLines();
    UI_ScreenHome_ResetIcons();
    UI_ScreenHome_UpdateIcons(screen);
    return 1;
}

std::uint32_t UI_ScreenTrendView_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen->header.draw = DrawTrend;
    for (const ByteVar& v : kViewVariables) {
        GUI_SetByteVariable(v.index, v.value);
    }
    RefreshLines();
    UI_ScreenHome_ResetIcons();
    UI_ScreenHome_UpdateIcons(screen);
    GUI_SetByteVariable(882, 101);
    GUI_SetByteVariable(884, 155);
    GUI_SetByteVariable(746, 255);
    return 1;
}

std::uint32_t UI_ScreenTrend_Handler(WidgetHeader* screen, const AppEvent* event) {
    auto* s = GUI_AsScreen(screen);
    switch (event->code) {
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
            if (event->argument3 == SCREEN_TREND) {
                Post({EVT_MEA_UNITS_CHANGED, 0, 0, 0});
                return 1;
            }
            if (event->argument3 == SCREEN_TREND_SETUP) {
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
                LoadShownLine(screen);
            }
            TREND_SelectView();
            Rescale(screen);
            return GUI_ScreenHandler(screen, event);
        case EVT_MEA_UNITS_CHANGED: {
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
    switch (UiLogin.protection) {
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
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TREND_SETUP, kLayoutTrendSetup, nullptr, opener, 0,
                                       UI_ScreenTrendSetup_Init, nullptr);
    if (MenuItemWidget* period =
            GeneralItem(&s->header, WID_TREND_PERIOD, nullptr, UI_ScreenTrendSetup_PeriodHandler);
        period != nullptr && period->text_id != nullptr) {
        *period->text_id = TrendCurrentSettings.rate == 1 ? TEXT_TREND_DAY : TEXT_TREND_HOUR;
    }
    MenuItemWidget* scale =
        GeneralItem(&s->header, WID_TREND_SCALE, nullptr, UI_ScreenTrendSetup_ScaleHandler);
    WidgetHeader* parent = scale != nullptr ? &scale->header : &s->header;
    GeneralItem(parent, WID_TREND_MAXIMUM, nullptr, UI_ScreenTrendSetup_MaxHandler);
    GeneralItem(parent, WID_TREND_MINIMUM, nullptr, UI_ScreenTrendSetup_MinHandler);
    GeneralItem(&s->header, WID_TREND_SETUP_BACK, UI_ScreenTrendSetup_OnBack);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenTrendSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_PackPoint(47, 27);
    screen->window[1] = GUI_PackPoint(268, 212);
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);
    const TrendChartDescriptor& d =
        TrendChartDescriptors[TrendCurrentSettings.rate < TREND_RATES ? TrendCurrentSettings.rate
                                                                      : 0];
    TrendCurrentSettings.maximum = d.maximum;
    TrendCurrentSettings.minimum = d.minimum;
    TrendCurrentSettings.resolution = d.resolution;
    return 1;
}

std::uint32_t UI_ScreenTrendSetup_PeriodHandler(WidgetHeader* item, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE && event->argument1 == item->id) {
        TrendCurrentSettings.rate = event->argument2 == TEXT_TREND_HOUR ? 0 : 1;
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenTrendSetup_ScaleHandler(WidgetHeader* item, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE && event->argument1 == item->id) {
        TrendCurrentSettings.manual = event->argument2 == TEXT_TREND_DEFAULT ? 0 : 1;
        GUI_ItemHandler(item, event);
        if (ScreenWidget* s = UI_Widget_ScreenOf(item); s != nullptr) {
            const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
            GUI_Broadcast(&s->header, &refresh);
        }
        return 1;
    }
    return GUI_ItemHandler(item, event);
}

namespace {

std::uint32_t TakeLimit(WidgetHeader* item, const AppEvent* event, std::uint8_t which,
                        float* limit) {
    if (event->code != EVT_SET_VALUE || event->argument1 != item->id) {
        return GUI_ItemHandler(item, event);
    }
    char text[16]{};
    for (std::size_t i = 0; i + 1 < sizeof text && UiTrendEntryText[which][i] != 0; ++i) {
        text[i] = static_cast<char>(UiTrendEntryText[which][i]);
    }
    float value = 0.0f;
    if (FMT_ParseScaled(TrendCurrentSettings.code, UiTrendEntryPrefix[which], text, &value)) {
        *limit = value;
    }
    return 1;
}

}  // namespace

std::uint32_t UI_ScreenTrendSetup_MaxHandler(WidgetHeader* item, const AppEvent* event) {
    return TakeLimit(item, event, 0, &TrendCurrentSettings.maximum);
}

std::uint32_t UI_ScreenTrendSetup_MinHandler(WidgetHeader* item, const AppEvent* event) {
    return TakeLimit(item, event, 1, &TrendCurrentSettings.minimum);
}

std::uint32_t UI_ScreenTrendSetup_OnBack(MenuItemWidget* /*item*/) {
    GUI_SetByteVariable(169, 80);
    GUI_SetByteVariable(170, 15);
    Post({EVT_BACK, SCREEN_TREND, kBackToScreen, SCREEN_TREND_SETUP});
    return 1;
}
