// The home group's set-up screens on the real UI step, data dictionary, channel records and
// parameter store: two running digital channels of one sensor board, the UI started with the
// home screens registered, and a wall clock the test sets (milliseconds since 1970, TZ=UTC).
// Events go through GuiEventQueue and UI_Main_Process, as the firmware runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app_clock.h"
#include "app_confdata.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_item.h"
#include "mea_test_support.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screens_home.h"
#include "vt_rtc.h"

namespace setup_test {

// Milliseconds since 1970-01-01 of a UTC date and time (days from the civil calendar).
constexpr std::int64_t UtcMs(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0) {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
}

inline std::int64_t g_wall_ms = 0;

class SetupScreenFixture : public mea_test::MeaFixture {
  protected:
    void SetUp() override {
        MeaFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        g_wall_ms = UtcMs(2024, 5, 1, 10, 0, 30);
        VT_RTC_SetWallClock_i([] { return g_wall_ms; });
        SetClock(2024, 5, 1, 10, 0, 30);
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensHome_Register();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UiHomeMenuOverlay = nullptr;
        UI_Main_Initialize();
        UiNotifyHold = 0;
        GUI_SetLanguage(0);
        const char16_t* labels[] = {u"CH1", u"CH2"};
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            GUI_CopyText16(GUI_GetDynamicText(static_cast<std::uint16_t>(0xFFFD - channel)), 64,
                           labels[channel]);
        }
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        VT_RTC_SetWallClock_i(nullptr);
        UiNotifyHold = 0;
        GUI_SetLanguage(0);
        APP_TIMER_Stop(UI_WaitTimer);
        MeaFixture::TearDown();
    }

    // The instrument's clock set to a UTC date and time (the wall clock stays).
    static void SetClock(int year, int month, int day, int hour, int minute, int second = 0) {
        DateTime t{};
        t.year = static_cast<std::uint16_t>(year);
        t.month = static_cast<std::uint8_t>(month);
        t.day = static_cast<std::uint8_t>(day);
        t.hour = static_cast<std::uint8_t>(hour);
        t.minute = static_cast<std::uint8_t>(minute);
        t.second = static_cast<std::uint8_t>(second);
        ASSERT_EQ(APP_CLOCK_SetRtc(&t), 1);
    }
    static DateTime Now() {
        DateTime t{};
        APP_CLOCK_GetNow(&t);
        return t;
    }

    // UI passes until the event ring is empty (bounded).
    static void Run() {
        for (int k = 0; k < 50 && APP_QUEUE_IsEmpty(&GuiEventQueue) == 0; ++k) {
            UI_Main_Process();
        }
    }
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        Run();
    }
    static void Open(std::uint32_t id, std::uint32_t argument = 0) {
        Post({EVT_OPEN_SCREEN, id, 0, argument});
    }
    // A short tap on an item of the top screen.
    static void Tap(std::uint32_t item) {
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_KEY, item, UI_PHASE_PRESS, 0});
        Post({EVT_KEY, item, UI_PHASE_SHORT_RELEASE, 0});
    }
    // The drop-down's answer for a row: entry index with its text.
    static void Choose(std::uint32_t row, std::uint16_t text_id, std::uint32_t index) {
        Post({EVT_SET_VALUE, row, text_id, index});
    }
    static void Back() { Post({EVT_BACK, 1, 3, 0}); }
    static std::uint32_t Top() { return UiTopScreen != nullptr ? UiTopScreen->header.id : 0; }

    template <typename W = MenuItemWidget>
    static W* Find(std::uint32_t id) {
        return reinterpret_cast<W*>(UI_Widget_FindById(&UiTopScreen->header, id));
    }
    static std::string Narrow(const char16_t* text) {
        std::string out;
        for (; text != nullptr && *text != 0; ++text) {
            out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
        }
        return out;
    }
    static std::string Text(std::uint32_t id) {
        MenuItemWidget* item = Find(id);
        return item != nullptr ? Narrow(item->text) : "<none>";
    }
    static std::uint8_t State(std::uint32_t id) {
        MenuItemWidget* item = Find(id);
        return item != nullptr && item->state != nullptr ? *item->state : 254;
    }
    template <typename T>
    static T Param(std::uint32_t id, std::uint32_t element = APP_CONFDATA_ELEMENT_SINGLE) {
        T value{};
        APP_CONFDATA_GetParam(id, element, &value, sizeof value);
        return value;
    }
    template <typename T>
    static void SetParam(std::uint32_t id, T value,
                         std::uint32_t element = APP_CONFDATA_ELEMENT_SINGLE) {
        ASSERT_EQ(APP_CONFDATA_SetParam(id, element, &value, sizeof value), 1) << id;
    }
};

}  // namespace setup_test
