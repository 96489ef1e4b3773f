// The fixture of the screens-all tests: every screen of the three screen groups' builder tables,
// how the screens that do not open bare are opened, and the UI passes that settle an opening.
// Test support; application task stand-in (the test's thread), display lock taken where drawn.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_settings.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "gui_text.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "mea_units_test_support.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_screen_aout_conflict.h"
#include "ui_screen_clear_message.h"
#include "ui_screen_digital_inputs.h"
#include "ui_screen_relay_conflict.h"
#include "ui_screen_system_setup.h"
#include "ui_screens_calibration.h"
#include "ui_screens_home.h"
#include "ui_screens_service.h"

namespace screens_all {

struct ScreenGroup {
    const char* name;
    std::span<const ScreenBuilderRow> (*rows)();
};

inline const ScreenGroup kGroups[] = {
    {"home", [] { return std::span(UiHomeScreens, UI_SCREENS_HOME_ROWS); }},
    {"calibration", [] { return std::span(UiCalibrationScreens, UI_SCREENS_CALIBRATION_ROWS); }},
    {"service", [] { return std::span(UiServiceScreens, UI_SCREENS_SERVICE_ROWS); }},
};

// Screens that do not open bare and how their openers open them. Every other screen opens with
// {EVT_OPEN_SCREEN, id, 0, 0} over the start screen.
struct Opening {
    std::uint32_t id;
    const char* why;  // what the builder needs
    void (*open)();   // posts the opening (after its opener, if any)
};

inline void OpenWith(std::uint32_t id, std::uint32_t argument) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, id, 0, argument});
}
inline void OpenOver(std::uint32_t opener, std::uint32_t id, std::uint32_t argument) {
    OpenWith(opener, 0);
    OpenWith(id, argument);
}

inline const Opening kOpenings[] = {
    {SCREEN_RELAY_CONFLICT, "the relay field's conflict request (its handle)",
     [] {
         UiRelayConflictRequest = {};
         UI_ScreenRelayConflict_Open(12320, 1);
     }},
    {SCREEN_DATE_SETUP, "the date row of its opener, the system set-up",
     [] { OpenOver(SCREEN_SYSTEM_SETUP, SCREEN_DATE_SETUP, 0); }},
    {SCREEN_TIME_SETUP, "the time row of its opener, the system set-up, named by the argument",
     [] { OpenOver(SCREEN_SYSTEM_SETUP, SCREEN_TIME_SETUP, WID_SYSTEM_TIME); }},
    {SCREEN_SENSOR_IDENT, "a channel prompt (the UI step's kept prompt record handle)",
     [] {
         UiPromptRecord = {0, 0};
         OpenWith(SCREEN_SENSOR_IDENT, UI_Main_PromptHandle());
     }},
    {SCREEN_AOUT_CONFLICT, "a request whose output another owner holds (PID 1 on output 2)",
     [] {
         UiEditCopies.pid.analog_output[0] = 2;
         UI_ScreenAoutConflict_Open(12320, 1, 1, 1, nullptr);
     }},
    {SCREEN_DIG_IN_CONFLICT, "a pending digital-input conflict of the digital inputs screen",
     [] {
         UiDigitalInputs.conflict = DigInConflict{};
         UiDigitalInputs.conflict.input = 1;
         UiDigitalInputs.conflict.action = 1;
         UiDigitalInputs.conflict.requester = 2;
         UiDigitalInputs.conflict.count = 1;
         OpenWith(SCREEN_DIG_IN_CONFLICT, 0);
     }},
    {SCREEN_CLEAR_MESSAGE, "the message list's clear request (its handle)",
     [] {
         MessageClearRequest = {MSG_CLEAR_ONE, 0};
         OpenWith(SCREEN_CLEAR_MESSAGE, UI_Messages_ClearRequestHandle());
     }},
};

inline void Open(std::uint32_t id) {
    for (const Opening& o : kOpenings) {
        if (o.id == id) {
            SCOPED_TRACE(o.why);
            o.open();
            return;
        }
    }
    OpenWith(id, 0);
}

inline constexpr int kRounds = 3;
inline constexpr int kMaxPasses = 40;  // UI passes that settle an opening or a closing

// The free slots of every widget pool.
using PoolCounts = std::array<std::uint32_t, GUI_POOL_COUNT>;
inline PoolCounts FreeSlots() {
    PoolCounts counts{};
    for (std::uint8_t pool = 0; pool < GUI_POOL_COUNT; ++pool) {
        counts[pool] = GUI_PoolFreeCount(static_cast<GuiPool>(pool));
    }
    return counts;
}

class ScreensOpenAll : public mea_test::UnitFixture,
                       public testing::WithParamInterface<ScreenGroup> {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        // Channel 1 a digital pH sensor (the fixture's), channel 2 an analog conductivity sensor;
        // both boards answer.
        Channel(1, 5, 0, CHANNEL_STATE_RUNNING);
        sensor_->protocol_kind = 2;
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
        }
        APP_MAIN_SetServices(nullptr);
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensHome_Register();
        UI_ScreensCalibration_Register();
        UI_ScreensService_Register();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UiHomeMenuOverlay = nullptr;
        UI_Main_Initialize();
        UiNotifyHold = 0;
        {
            std::lock_guard lock(GUI_DisplayLock());
            const char16_t* labels[] = {u"CH1", u"CH2"};
            for (std::uint8_t channel = 0; channel < 2; ++channel) {
                GUI_CopyText16(GUI_GetDynamicText(static_cast<std::uint16_t>(0xFFFD - channel)), 64,
                               labels[channel]);
            }
            UI_EditCopy_LoadAll();
        }
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_TIMER_Stop(UI_WaitTimer);
        UiNotifyHold = 0;
        UiTopScreen = nullptr;
        UnitFixture::TearDown();
    }

    // UI passes until the event ring is empty (bounded).
    static void Settle() {
        for (int k = 0; k < kMaxPasses && APP_QUEUE_IsEmpty(&GuiEventQueue) == 0; ++k) {
            UI_Main_Process();
        }
    }
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        Settle();
    }
    static std::uint32_t Top() { return UiTopScreen != nullptr ? UiTopScreen->header.id : 0; }
    // The chain from the top screen down, as hexadecimal ids.
    static std::string Chain() {
        std::string text;
        for (WidgetHeader* s = UiTopScreen != nullptr ? &UiTopScreen->header : nullptr;
             s != nullptr; s = s->parent) {
            char id[12];
            std::snprintf(id, sizeof id, "%s%X", text.empty() ? "" : " ", s->id);
            text += id;
        }
        return text;
    }
};

using Frame = std::vector<std::uint8_t>;
inline Frame CurrentFrame() {
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    return Frame(frame, frame + GUI_FRAME_BYTES);
}

inline std::string FrameName(const char* check, std::uint32_t id) {
    char name[48];
    std::snprintf(name, sizeof name, "screens_all_%s_%X", check, id);
    return name;
}

// UI passes until the ring is empty and a redraw the last one asked for has run.
inline void Quiet() {
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < kMaxPasses && APP_QUEUE_IsEmpty(&GuiEventQueue) == 0; ++k) {
            UI_Main_Process();
        }
        UI_Main_Process();
    }
}

}  // namespace screens_all
