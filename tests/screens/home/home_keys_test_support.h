// The home group's screens in the real UI step: two channels of one sensor board, the parameter
// store and data dictionary fresh, the toolkit started (UI_Main_Initialize builds the start
// screen with this group's init and handler), the soft timers cleared and stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_settings_users.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "settings_test_support.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_home.h"
#include "ui_screen_startup.h"
#include "ui_screen_trend.h"
#include "ui_screens_home.h"
#include "ui_value_field.h"

namespace home_test {

inline std::vector<std::uint32_t> g_waits;

class HomeScreenFixture : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensHome_Register();
        UI_ScreenStartup_SetDelay_i([](std::uint32_t ms) { g_waits.push_back(ms); });
        g_waits.clear();
        UiHomeLines = HomeLineSelection{};
        UiLogin = UiLoginState{0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = 0;
        UiHomeMenuOverlay = nullptr;
        APP_CHANNEL_SetStartupDone(0);
        for (EventRing& ring : ChannelEventRing) {
            APP_QUEUE_Reset(&ring);
        }
        APP_QUEUE_Reset(&ControllerConfigQueue);
        Units();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UI_Main_Initialize();
        APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_PROMPT);
    }
    void TearDown() override {
        UI_ScreenStartup_SetDelay_i(nullptr);
        UI_ScreenHome_RegisterCallbacks(nullptr);
        UI_Main_RegisterScreens(nullptr);
        UiHomeMenuOverlay = nullptr;
        APP_SETTINGS_GetUserTable()->header = 0;
        APP_CHANNEL_SetStartupDone(0);
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 0), 1);
        SettingsFixture::TearDown();
    }

    // n main-loop passes of the UI step.
    static void Pass(int n = 1) {
        for (int k = 0; k < n; ++k) {
            UI_Main_Process();
        }
    }
    // event into GuiEventQueue, then one pass.
    static void Post(const AppEvent& event) {
        ASSERT_EQ(APP_QUEUE_TryPut(&GuiEventQueue, event), 1);
        Pass();
    }
    static void Open(std::uint32_t id, std::uint32_t argument = 0) {
        Post({EVT_OPEN_SCREEN, id, 0, argument});
    }
    // f run with the display lock held, as the UI step holds it for the screens.
    template <typename F>
    static auto Locked(F f) {
        std::lock_guard lock(GUI_DisplayLock());
        return f();
    }
    // The item's on_activate, called as its key would (lock held). Result its result, 0 when
    // the top screen has no such item.
    static std::uint32_t Activate(std::uint32_t id) {
        auto* item = Find<MenuItemWidget>(id);
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr ? Locked([item] { return item->on_activate(item); }) : 0;
    }
    // A touch on the item of the top screen: press, then short release, one pass each.
    static void Press(std::uint32_t item) {
        Post({EVT_KEY, item, UI_PHASE_PRESS, 0});
        Post({EVT_KEY, item, UI_PHASE_SHORT_RELEASE, 0});
    }
    // Takes every waiting event of ring.
    static std::vector<AppEvent> Taken(EventRing* ring) {
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(ring, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }
    // The waiting UI events but the focus changes that a touched item posts.
    static std::vector<AppEvent> UiEvents() {
        std::vector<AppEvent> events = Taken(&GuiEventQueue);
        std::erase_if(events, [](const AppEvent& e) { return e.code == EVT_FOCUS_CHANGED; });
        return events;
    }
    static std::uint32_t Top() { return UiTopScreen != nullptr ? UiTopScreen->header.id : 0; }
    template <typename T = WidgetHeader>
    static T* Find(std::uint32_t id) {
        return reinterpret_cast<T*>(UI_Widget_FindById(&UiTopScreen->header, id));
    }
    static std::u16string ElementText(std::uint32_t id) {
        auto* element = Find<ElementWidget>(id);
        return element != nullptr && element->text != nullptr ? std::u16string(element->text)
                                                              : u"<none>";
    }
    static std::uint8_t ElementState(std::uint32_t id) {
        auto* element = Find<ElementWidget>(id);
        return element != nullptr && element->state != nullptr ? *element->state : 0xEE;
    }
    // A topology of count (0-2) channels on one sensor board; the display lines follow.
    static void Channels(std::uint8_t count) {
        BoardTopology topology = settings_test::TwoChannels();
        topology.counts.SensorChannelCount = count;
        topology.counts.ChannelCount = count;
        topology.counts.MeasurementCount = static_cast<std::uint8_t>(4 * count);
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 1);
        Units();
    }
    // Every measurement of both channels shows pH (unit 21), in both modes; the display lines
    // take the entries.
    static void Units() {
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            for (std::uint8_t slot = 0; slot < 8; ++slot) {
                *APP_SETTINGS_GetMeasurementEntry(channel, slot) =
                    MeasurementEntry{.unit_code = 21};
            }
            APP_SETTINGS_RefreshActiveRecords(channel);
        }
        UI_DisplayLine_Initialize();
    }
};

}  // namespace home_test

// Events compare and print field by field.
inline bool operator==(const AppEvent& a, const AppEvent& b) {
    return a.code == b.code && a.argument1 == b.argument1 && a.argument2 == b.argument2 &&
           a.argument3 == b.argument3;
}
inline std::ostream& operator<<(std::ostream& out, const AppEvent& e) {
    return out << std::hex << "{0x" << e.code << ", 0x" << e.argument1 << ", " << e.argument2
               << ", 0x" << e.argument3 << "}" << std::dec;
}
