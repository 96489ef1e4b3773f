// The layouts of the measurement and trend screens: each touch area of a drawn layout reaches an
// item the screen has (the trend screen's back key through its soft key), the reference images,
// the builders' layout variables, the trend inits' line order and header text, and the set-up's
// drop-downs, limit rows and keyboard entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app_data.h"
#include "app_hold.h"
#include "app_pid.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "fmt_number.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "gui_item.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_touch.h"
#include "gui_trend_chart.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "settings_test_support.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_home.h"
#include "ui_screen_trend.h"
#include "ui_trend.h"
#include "ui_value_field.h"
#include "vt_rtc.h"

namespace {

constexpr std::uint32_t kSoftKeyFirst = 12508;
constexpr std::uint32_t kSoftKeyLast = 12511;
constexpr std::uint32_t kBackKey = 12332;

// 1 June 2024 10:00 UTC (the test run's time zone is UTC).
std::int64_t FixedWall() {
    return 1717236000000;
}

void FillTag(TagWidget* tag) {
    auto* text = static_cast<char16_t*>(tag->data);
    const char16_t* name = tag->header.id == WID_HOME_TAG_1 ? u"CH1" : u"CH2";
    std::copy_n(name, 4, text);
}

class HomeLayoutTest : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        GUI_Initialize();
        GUI_InitializePools();
        GUI_ResetIcons();
        GUI_TouchClearAreas();
        APP_HOLD_Initialize(2);
        APP_PID_Initialize();
        APP_PID_GetSettings()->source = 0xFF;
        APP_USBFS_GetStickSwitches().connected = 0;
        UiHomeIcons = HomeIconState{};
        UiHomeLines = HomeLineSelection{};
        TREND_Reset();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiHomeCallbacks callbacks{};
        callbacks.fill_channel_tag = FillTag;
        UI_ScreenHome_RegisterCallbacks(&callbacks);
        UI_DisplayLine_Initialize();
        SetLines();
        VT_RTC_SetWallClock_i(FixedWall);
        std::fill(std::begin(UiTrendTitle), std::end(UiTrendTitle), u'\0');
    }
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        UI_ScreenHome_RegisterCallbacks(nullptr);
        APP_USBFS_GetStickSwitches().connected = 1;
        if (topology_changed_) {
            APP_CHANNEL_SetupBoard();
        }
        UiTopScreen = nullptr;
        APP_QUEUE_Reset(&GuiEventQueue);
        GUI_InitializePools();
        GUI_ResetIcons();
        SettingsFixture::TearDown();
    }
    void TwoChannels() {
        BoardTopology two = BoardTopologyTable[BOARD_TYPE_SENSOR];
        two.counts.SensorChannelCount = 2;
        two.counts.ChannelCount = 2;
        two.counts.MeasurementCount = 8;
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&two, 0), 1);
        topology_changed_ = true;
        UI_DisplayLine_Initialize();
        SetLines();
    }
    // Measurement entry n (both modes) shows unit with value.
    static void SetLine(std::uint8_t n, std::uint32_t unit, float value) {
        const auto channel = static_cast<std::uint8_t>(n / 4);
        for (const std::uint8_t mode_slot : {n % 4, 4 + n % 4}) {
            // The whole entry, so that no earlier test's range or decimals stay.
            *APP_SETTINGS_GetMeasurementEntry(channel, static_cast<std::uint8_t>(mode_slot)) =
                MeasurementEntry{.unit_code = unit};
        }
        APP_SETTINGS_RefreshActiveRecords(channel);
        DisplayLineTable[n].entry = APP_SETTINGS_GetActiveMeasurement(channel, n % 4);
        const std::uint8_t status = 0;
        APP_DATA_Set(MEA_ITEM_STATUS | (n % 4u), channel, &status, sizeof status);
        APP_DATA_Set(MEA_ITEM_VALUE | (n % 4u), channel, &value, sizeof value);
    }
    // Lines 0-3: pH, °C, V ORP, % air; lines 4-7 the same with other values.
    static void SetLines() {
        const std::uint32_t units[4] = {21, 7, 23, 20};
        const float values[8] = {7.02f, 25.4f, 0.215f, 98.6f, 6.48f, 31.0f, -0.112f, 12.5f};
        for (std::uint8_t n = 0; n < UI_DisplayLine_Count() && n < 8; ++n) {
            SetLine(n, units[n % 4], values[n]);
        }
    }
    // The measurement screens' tick (bind the PID output, refresh the lines, update the icons,
    // then the default handler), then the screen drawn with its layout page.
    static void Draw(ScreenWidget* screen, std::uint32_t layout) {
        screen->layout = layout;
        UI_ScreenHome_ResetIcons();
        std::uint8_t skip = 255;
        UI_DisplayLine_BindPid(&skip);
        for (std::uint8_t n = 0; n < UI_DisplayLine_Count(); ++n) {
            UI_DisplayLine_Refresh(&skip, n);
        }
        UI_ScreenHome_UpdateIcons(screen);
        const AppEvent tick{EVT_TICK, 0, 0, 0};
        GUI_ScreenHandler(&screen->header, &tick);
        UiTopScreen = screen;
        screen->header.draw(&screen->header);
    }
    // The item a touch area of the screen's page reports: the screen's own item table first,
    // then the general items (as the touch key maps read them).
    static std::uint32_t ItemOfArea(const ScreenWidget* screen, std::uint16_t area) {
        for (const ItemDescriptor& row : UI_Item_ScreenTable(screen->header.id)) {
            if (row.element == area) {
                return row.id;
            }
        }
        for (const ItemDescriptor& row : ItemDescriptorTable) {
            if (row.element == area) {
                return row.id;
            }
        }
        return 0;
    }
    // Every touch area of the drawn page reaches an item the screen has; a soft key's area
    // reaches the item its bar cell acts as. Returns the items reached.
    static std::set<std::uint32_t> ReachedItems(ScreenWidget* screen) {
        std::set<std::uint32_t> reached;
        const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            const std::uint16_t area = GUI_TouchAreas()[k].touch_id;
            const std::uint32_t item = ItemOfArea(screen, area);
            if (item >= kSoftKeyFirst && item <= kSoftKeyLast) {
                // A soft key acts as its cell's item, when the screen has it (the lifetime key
                // only exists for a lifetime line).
                EXPECT_NE(bar, nullptr);
                const std::uint32_t acts_as =
                    bar != nullptr ? bar->cells[item - kSoftKeyFirst].item : 0xFF;
                if (acts_as != 0xFF && UI_Widget_FindById(&screen->header, acts_as) != nullptr) {
                    reached.insert(acts_as);
                }
                continue;
            }
            EXPECT_NE(UI_Widget_FindById(&screen->header, item), nullptr)
                << "screen " << std::hex << screen->header.id << std::dec << " area " << area
                << " reports item " << item << ", which the screen does not have";
            reached.insert(item);
        }
        return reached;
    }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    bool topology_changed_ = false;
};

// One channel: the measurement screen reaches its menu key, message key and channel keys; the
// menu layout its value lines and the four menu keys through the soft keys. The images show the
// tag, the four values, the hold and USB icons.
TEST_F(HomeLayoutTest, OneChannelLayouts) {
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x01), 0);
    APP_USBFS_GetStickSwitches().connected = 1;
    ScreenWidget* home = UI_ScreenHome_Build(nullptr, 0);
    EXPECT_EQ(GUI_GetByteVariable(UI_VAR_HOME_LAYOUT_MODE), 3);
    EXPECT_EQ(UiVar_home_layout_1, 3);
    EXPECT_EQ(UiVar_home_layout_7, 3);
    Draw(home, 2520);
    EXPECT_EQ((ReachedItems(home)), (std::set<std::uint32_t>{4113, 4114, 4118, 4119, 4120, 4145}));
    test_support::ExpectFrame("home_one_channel");
    GUI_ReleaseTree(&home->header);

    ScreenWidget* menu = UI_ScreenHomeMenu_Build(nullptr, 0);
    EXPECT_EQ(GUI_GetByteVariable(UI_VAR_HOME_LAYOUT_MODE), 1);
    EXPECT_EQ(UiVar_home_layout_4, 3);
    Draw(menu, menu->layout);
    EXPECT_EQ(menu->layout, 2521u);
    EXPECT_EQ((ReachedItems(menu)), (std::set<std::uint32_t>{4113, 4114, 4116, 4117, 4118, 4119,
                                                             4145, 4153, 4154, 4155, 4156}));
    test_support::ExpectFrame("home_menu_one_channel");
    GUI_ReleaseTree(&menu->header);
}

// In Korean the hold icon's caption stands whole inside its badge (its top strokes were cut by
// the badge's edge while the CJK glyphs were taller than the badge's row).
TEST_F(HomeLayoutTest, HoldIconInKorean) {
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x01), 0);
    UiLanguage = 9;
    ScreenWidget* home = UI_ScreenHome_Build(nullptr, 0);
    Draw(home, 2520);
    test_support::ExpectFrame("home_hold_ko");
    GUI_ReleaseTree(&home->header);
    UiLanguage = 0;
}

// Two channels: both panels with their tags and channel keys; the second panel's hold icon.
TEST_F(HomeLayoutTest, TwoChannelLayouts) {
    TwoChannels();
    UiHomeLines = {0, 4, 0, 1};
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x02), 0);
    ScreenWidget* home = UI_ScreenHome_Build(nullptr, 0);
    EXPECT_EQ(GUI_GetByteVariable(UI_VAR_HOME_LAYOUT_MODE), 7);
    EXPECT_EQ(UiVar_home_layout_2, 7);
    Draw(home, 2522);
    EXPECT_EQ(GUI_GetByteVariable(468), 1) << "panel 2 shows the hold";
    EXPECT_EQ((ReachedItems(home)),
              (std::set<std::uint32_t>{4113, 4114, 4118, 4119, 4120, 4143, 4144, 4145}));
    test_support::ExpectFrame("home_two_channels");
    GUI_ReleaseTree(&home->header);

    ScreenWidget* menu = UI_ScreenHomeMenu_Build(nullptr, 0);
    EXPECT_EQ(GUI_GetByteVariable(UI_VAR_HOME_LAYOUT_MODE), 5);
    EXPECT_EQ(UiVar_home_layout_6, 7);
    EXPECT_EQ(menu->layout, 2523u);
    Draw(menu, menu->layout);
    EXPECT_TRUE(ReachedItems(menu).contains(4144));
    GUI_ReleaseTree(&menu->header);
}

// The trend screen: no area of its page reads as a PID key (the home items' areas 10-25); its back
// key is the third soft key. The view reaches its menu key. The image: a pH line's ramp of 2-16.75
// under the line's value, the header text and the key row.
TEST_F(HomeLayoutTest, TrendLayouts) {
    std::copy_n(u"Ch1_M1", 7, UiTrendTitle);
    UiHomeLines.trend_line = 0;
    for (int k = 0; k < 180; ++k) {
        TREND_AddSample(0, TREND_RATE_HOUR, 2.0f + static_cast<float>(k % 60) * 0.25f, 0);
    }
    ScreenWidget* trend = UI_ScreenTrend_Build(nullptr, 0);
    Draw(trend, trend->layout);
    EXPECT_EQ(trend->layout, 2509u);
    EXPECT_EQ(std::u16string(UiVar_trend_title), u"Ch1_M1");
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        const std::uint16_t area = GUI_TouchAreas()[k].touch_id;
        EXPECT_FALSE(area >= 10 && area <= 25) << "area " << area << " reads as a PID key";
    }
    const std::set<std::uint32_t> reached = ReachedItems(trend);
    EXPECT_TRUE(reached.contains(kBackKey));
    EXPECT_EQ(reached, (std::set<std::uint32_t>{12353, 4146, 4115, kBackKey, 4120}));
    test_support::ExpectFrame("trend_screen");
    GUI_ReleaseTree(&trend->header);

    ScreenWidget* view = UI_ScreenTrendView_Build(nullptr, 0);
    Draw(view, view->layout);
    EXPECT_EQ(ReachedItems(view), (std::set<std::uint32_t>{4146, 4120}));
    GUI_ReleaseTree(&view->header);
}

// The trend inits rebuild the line order from the display layout's order bytes; a byte naming a
// line not in use leaves its position empty.
TEST_F(HomeLayoutTest, TrendInitRebuildsTheLineOrder) {
    DisplayLayout* layout = APP_SETTINGS_GetDisplayLayout();
    const DisplayLayout saved = *layout;
    const std::uint8_t order[APP_SETTINGS_MEASUREMENTS] = {3, 1, 200, 0, 2, 2, 2, 2};
    std::copy(std::begin(order), std::end(order), layout->lines);
    ScreenWidget* trend = UI_ScreenTrend_Build(nullptr, 0);
    const std::uint8_t count = UI_DisplayLine_Count();
    ASSERT_GE(count, 4);
    EXPECT_EQ(UiLineOrder[0], &DisplayLineTable[3]);
    EXPECT_EQ(UiLineOrder[1], &DisplayLineTable[1]);
    EXPECT_EQ(UiLineOrder[2], nullptr) << "line 200 is not in use";
    EXPECT_EQ(UiLineOrder[3], &DisplayLineTable[0]);
    for (std::uint8_t i = count; i < UI_DISPLAY_LINE_MAX; ++i) {
        EXPECT_EQ(UiLineOrder[i], nullptr) << "position " << int(i) << " is past the line count";
    }
    GUI_ReleaseTree(&trend->header);
    *layout = saved;
}

class TrendSetupLayoutTest : public HomeLayoutTest {
  protected:
    void SetUp() override {
        HomeLayoutTest::SetUp();
        // Line 1 shows pH.
        const auto channel = std::uint8_t{0};
        APP_SETTINGS_GetMeasurementEntry(channel, 1)->unit_code = kUnit;
        APP_SETTINGS_GetMeasurementEntry(channel, 5)->unit_code = kUnit;
        APP_SETTINGS_RefreshActiveRecords(channel);
        DisplayLineTable[1].entry = APP_SETTINGS_GetActiveMeasurement(channel, 1);
        TREND_Tick();
        UiHomeLines.trend_line = 1;
        std::copy_n(u"Ch1_M2", 7, UiTrendTitle);
        trend_ = UI_ScreenTrend_Build(nullptr, 0);
    }
    void TearDown() override {
        GUI_ReleaseTree(&trend_->header);
        HomeLayoutTest::TearDown();
    }
    ScreenWidget* OpenSetup() {
        ScreenWidget* setup = UI_ScreenTrendSetup_Build(trend_, 0);
        UiTopScreen = setup;
        return setup;
    }
    static MenuItemWidget* Item(ScreenWidget* s, std::uint32_t id) {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&s->header, id));
    }
    static std::u16string Text(ScreenWidget* s, std::uint32_t id) { return Item(s, id)->text; }
    static constexpr std::uint8_t kUnit = 21;  // pH: -2 to 20, no prefix
    ScreenWidget* trend_ = nullptr;
};

// Period and scale open the drop-down with their two texts, preselected on the shown one.
TEST_F(TrendSetupLayoutTest, PeriodAndScaleOpenTheirDropDown) {
    ScreenWidget* setup = OpenSetup();
    EXPECT_EQ(Text(setup, WID_TREND_PERIOD), u"1 h");
    EXPECT_EQ(Text(setup, WID_TREND_SCALE), u"default");
    struct Case {
        std::uint32_t item;
        std::uint16_t first, second, selected;
    };
    const Case cases[] = {{WID_TREND_PERIOD, TEXT_TREND_HOUR, TEXT_TREND_DAY, 0},
                          {WID_TREND_SCALE, TEXT_TREND_DEFAULT, TEXT_TREND_INDIVIDUAL, 0}};
    auto* dropdown =
        reinterpret_cast<DropDownWidget*>(UI_Widget_FindById(&setup->header, WID_DROPDOWN));
    ASSERT_NE(dropdown, nullptr);
    for (const Case& c : cases) {
        MenuItemWidget* item = Item(setup, c.item);
        ASSERT_EQ(item->on_activate(item), 1u) << c.item;
        EXPECT_EQ(dropdown->target, c.item);
        EXPECT_EQ(dropdown->count, 2);
        EXPECT_EQ(dropdown->text_ids[0], c.first);
        EXPECT_EQ(dropdown->text_ids[1], c.second);
        EXPECT_EQ(dropdown->selected, c.selected);
    }
    // The day period shown preselects the second entry.
    const AppEvent day{EVT_SET_VALUE, WID_TREND_PERIOD, TEXT_TREND_DAY, 0};
    Item(setup, WID_TREND_PERIOD)->header.handler(&Item(setup, WID_TREND_PERIOD)->header, &day);
    Item(setup, WID_TREND_PERIOD)->on_activate(Item(setup, WID_TREND_PERIOD));
    EXPECT_EQ(dropdown->selected, 1);
    GUI_ReleaseTree(&setup->header);
}

// Automatic scale: the limit rows are empty and hidden. Individual: the popup shows the limits by
// magnitude with the unit; the keyboard opens with the unit's range kept one scale step from the
// other limit; the typed value comes back in the prefix chosen on the keyboard.
TEST_F(TrendSetupLayoutTest, LimitRowsAndTheirKeyboardEntry) {
    ScreenWidget* setup = OpenSetup();
    EXPECT_EQ(UiVar_element_12476_state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(*Item(setup, WID_TREND_MAXIMUM)->state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(Text(setup, WID_TREND_MAXIMUM), u"");

    trend_->header.draw(&trend_->header);
    const AppEvent individual{EVT_SET_VALUE, WID_TREND_SCALE, TEXT_TREND_INDIVIDUAL, 0};
    Item(setup, WID_TREND_SCALE)
        ->header.handler(&Item(setup, WID_TREND_SCALE)->header, &individual);
    EXPECT_EQ(UiVar_element_12476_state, ITEM_STATE_SHOWN);
    EXPECT_EQ(UiVar_element_12477_state, ITEM_STATE_SHOWN);
    EXPECT_EQ(Text(setup, WID_TREND_MAXIMUM), u"20.000 pH");
    EXPECT_EQ(Text(setup, WID_TREND_MINIMUM), u"-2.0000 pH");
    EXPECT_EQ(std::u16string(UiTrendEntryText[0]), u"20.000");
    test_support::ExpectFrame("trend_setup_popup");  // drawn again by the scale's choice

    struct Case {
        std::uint32_t item;
        double maximum, minimum;
    };
    // pH: entry range -2 to 20; a scale step of 0.0005 (20 -> 0.001 x 0.5) and 0.00005.
    const Case cases[] = {{WID_TREND_MAXIMUM, 20.0, -2.0 + 0.00005},
                          {WID_TREND_MINIMUM, 20.0 - 0.0005, -2.0}};
    for (const Case& c : cases) {
        MenuItemWidget* item = Item(setup, c.item);
        APP_QUEUE_Reset(&GuiEventQueue);
        ASSERT_EQ(item->on_activate(item), 1u);
        AppEvent open{};
        ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &open), 1);
        EXPECT_EQ(open.code, EVT_OPEN_SCREEN);
        EXPECT_EQ(open.argument1, SCREEN_KEYBOARD);
        const auto* request =
            reinterpret_cast<const KeyboardRequest*>(UI_Handle_Resolve(open.argument3));
        ASSERT_EQ(request, &UI_ScreenTrendSetup_EntryRequest());
        EXPECT_EQ(request->item, c.item);
        EXPECT_EQ(request->kind, UI_KEYBOARD_NUMBER);
        EXPECT_EQ(request->unit, kUnit);
        EXPECT_EQ(request->prefix, UNIT_PREFIX_NONE);
        EXPECT_NEAR(request->maximum, c.maximum, 1e-6) << c.item;
        EXPECT_NEAR(request->minimum, c.minimum, 1e-6) << c.item;
    }

    // Decimals by magnitude: a value reaches a decade within 0.0000052 of it; a prefix scales the
    // shown value.
    struct Shown {
        std::uint8_t code;
        float maximum;
        const char16_t* text;
    };
    const Shown shown[] = {
        {kUnit, 9.99994f, u"9.9999 pH"}, {kUnit, 9.99995f, u"10.000 pH"},
        {kUnit, 999.9f, u"999.90 pH"},   {kUnit, 12345.0f, u"12345 pH"},
        {3, 0.002f, u"2.0000 mS/cm"},
    };
    const std::uint8_t code = TrendCurrentSettings.code;
    const float maximum = TrendCurrentSettings.maximum;
    for (const Shown& c : shown) {
        TrendCurrentSettings.code = c.code;
        TrendCurrentSettings.maximum = c.maximum;
        UI_ScreenTrendSetup_MaxRefresh(Item(setup, WID_TREND_MAXIMUM));
        EXPECT_EQ(Text(setup, WID_TREND_MAXIMUM), c.text) << c.maximum;
    }
    TrendCurrentSettings.code = code;
    TrendCurrentSettings.maximum = maximum;
    UI_ScreenTrendSetup_MaxRefresh(Item(setup, WID_TREND_MAXIMUM));

    // The keyboard (opened last for the minimum) wrote "1.5" with the milli prefix chosen on it:
    // the minimum becomes 0.0015, whatever prefix the row showed before.
    std::copy_n(u"1.5", 4, UiTrendEntryText[1]);
    UiTrendEntryPrefix[1] = UNIT_PREFIX_NONE;
    UiVar_keyboard_prefix = UNIT_PREFIX_MILLI;
    TrendCurrentSettings.code = 3;  // S/cm takes prefixes
    const AppEvent typed{EVT_SET_VALUE, WID_TREND_MINIMUM, 0, 0};
    Item(setup, WID_TREND_MINIMUM)->header.handler(&Item(setup, WID_TREND_MINIMUM)->header, &typed);
    EXPECT_FLOAT_EQ(TrendCurrentSettings.minimum, 0.0015f);
    EXPECT_EQ(Text(setup, WID_TREND_MINIMUM), u"1.5000 mS/cm");
    GUI_ReleaseTree(&setup->header);
}

}  // namespace
