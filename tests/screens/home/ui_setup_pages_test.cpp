// The set-up screens on their pages against reference images (scripts/update-references writes
// them): every screen of the home group's table opens by id and draws its layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>

#include "app_backlight.h"
#include "app_log.h"
#include "app_settings_channel.h"
#include "gui_display.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "ui_edit_copy.h"
#include "ui_screen_conc_curve.h"
#include "ui_screen_display_mode.h"
#include "ui_screen_display_setup.h"
#include "ui_screen_hart.h"
#include "ui_screen_system_setup.h"
#include "ui_screen_temp_source.h"
#include "ui_screen_usb_setup.h"
#include "ui_setup_test_support.h"

namespace {

// Prepares each set-up screen's data so the drawn pages stay stable: a running channel, a
// temperature source table, a five-by-five concentration curve, display settings and a five-line
// logger record. Each is written both to the edit copy and to the live settings, so a discard
// reloads the same values. The cases then open or move screens in order, each one acting on the
// screen the previous case left, and each drawn frame is compared with its named reference image.
// A separate test registers the home table beside another layer's table and checks each row's
// builder lookup.
class SetupPages : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        *APP_CLOCK_GetSettings() = APP_CLOCK_FACTORY_SETTINGS;
        Channel(0, 5, 0, CHANNEL_STATE_RUNNING);
        TempSourceTable sources{};
        sources.source[0] = 4;
        sources.fixed_temperature[0] = 25.0F;
        UiEditCopies.temp_sources = sources;
        *APP_SETTINGS_GetTempSources() = sources;  // leaving with discard reloads the copies
        ConcCurveTable table{};
        std::memcpy(table.name, "H2SO4", 6);
        table.temperature_points = 5;
        table.concentration_points = 5;
        // Fills 35 values: each value with k % 6 == 5 is 10 × its group number, and the others
        // rise in small steps; for example, k = 11 gives 10 × 2 = 20, and k = 6 gives 0.0005 × 7 =
        // 0.0035.
        for (std::uint8_t k = 0; k < 35; ++k) {
            table.values[k] = k % 6 == 5 ? 10.0F * static_cast<float>(k / 6 + 1)
                                         : 0.0005F * static_cast<float>(k + 1);
        }
        // The first five values are then overwritten with 1 to 5.
        for (std::uint8_t c = 0; c < 5; ++c) {
            table.values[c] = static_cast<float>(c + 1);
        }
        UiEditCopies.conc = table;
        *APP_SETTINGS_GetConcTable() = table;
        DisplaySettings display{};
        std::memcpy(display.tag, "PH-1", 5);
        display.dimming_minutes = 5;
        display.brightness = 32;
        display.dim_brightness = 16;
        UiEditCopies.display = display;
        *APP_BACKLIGHT_GetSettings() = display;
        LoggerSettings logger{};
        logger.count = 5;
        logger.print_interval_min = 60;
        logger.csv_interval = 30;
        for (std::uint8_t i = 0; i < APP_LOG_CODES; ++i) {
            logger.codes[i] = i;
        }
        UiEditCopies.logger = logger;
        *APP_LOG_GetSettings() = logger;
    }
    // Returns the screen stack to the start screen before a screen is opened afresh.
    static void Home() { Post({EVT_BACK, SCREEN_STARTUP, 5, 0}); }
    // The mode is set in the edit copy after going home, so the set-up screen draws that mode's
    // rows.
    static void OpenUsb(std::uint8_t mode) {
        Home();
        UiEditCopies.logger.mode = mode;
        Open(SCREEN_USB_SETUP);
    }
    // Drawing happens outside UI_Main_Process here, so it takes the display lock itself.
    static void Draw() {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
};

TEST_F(SetupPages, EveryScreenOpensByIdAndMatchesItsReference) {
    struct Case {
        const char* reference;
        std::function<void()> open;
        std::uint32_t top;
    };
    // Order matters: date, summer and time are reached from the system screen, the second curve
    // page and the warning from the first curve page, and the config pages from the Data Log
    // screen.
    const Case cases[] = {
        {"setup_system", [] { Open(SCREEN_SYSTEM_SETUP); }, SCREEN_SYSTEM_SETUP},
        {"setup_date", [] { Tap(WID_SYSTEM_DATE); }, SCREEN_DATE_SETUP},
        {"setup_summer",
         [] {
             Post({EVT_BACK, 1, 3, 0});
             Tap(WID_SYSTEM_DST_START);
         },
         SCREEN_DATE_SETUP},
        {"setup_time",
         [] {
             Post({EVT_BACK, 1, 3, 0});
             Tap(WID_SYSTEM_TIME);
         },
         SCREEN_TIME_SETUP},
        {"setup_temp_source",
         [] {
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             Open(SCREEN_TEMP_SOURCE);
         },
         SCREEN_TEMP_SOURCE},
        {"setup_display_mode",
         [] {
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             Open(SCREEN_DISPLAY_MODE);
         },
         SCREEN_DISPLAY_MODE},
        {"setup_conc_curve_1",
         [] {
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             Open(SCREEN_CONC_CURVE);
         },
         SCREEN_CONC_CURVE},
        {"setup_conc_curve_2", [] { Tap(WID_PAGE_DOWN); }, SCREEN_CONC_CURVE},
        {"setup_conc_warning",
         [] {
             // With the first two values equal, Back from the curve page ends in a message box
             // instead of leaving.
             UiEditCopies.conc.values[1] = UiEditCopies.conc.values[0];
             Post({EVT_BACK, 1, 3, 0});
         },
         SCREEN_MESSAGE_BOX},
        {"setup_display",
         [] {
             Home();
             Open(SCREEN_DISPLAY_SETUP);
         },
         SCREEN_DISPLAY_SETUP},
        {"setup_hart_off",
         [] {
             Home();
             // The HART mode parameter is set before opening, so the screen reads it when it is
             // built.
             SetParam<std::uint8_t>(PARAM_HART_MODE, 0);
             Open(SCREEN_HART);
         },
         SCREEN_HART},
        {"setup_hart_on",
         [] {
             Home();
             SetParam<std::uint8_t>(PARAM_HART_MODE, 1);
             Open(SCREEN_HART);
         },
         SCREEN_HART},
        {"setup_usb_off", [] { OpenUsb(0); }, SCREEN_USB_SETUP},
        {"setup_usb_printer", [] { OpenUsb(1); }, SCREEN_USB_SETUP},
        {"setup_usb_data_log", [] { OpenUsb(2); }, SCREEN_USB_SETUP},
        {"setup_usb_config_1", [] { Tap(WID_USB_CONFIGURE); }, SCREEN_USB_OUTPUT_CONFIG},
        {"setup_usb_config_2", [] { Tap(ITEM_PAGE_DOWN); }, SCREEN_USB_OUTPUT_CONFIG},
        {"setup_usb_config_4_lines",
         [] {
             OpenUsb(2);
             // The count is cut to 4 after the set-up screen opened, so only the popup sees it.
             UiEditCopies.logger.count = 4;
             Tap(WID_USB_CONFIGURE);
         },
         SCREEN_USB_OUTPUT_CONFIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        c.open();
        ASSERT_EQ(Top(), c.top);
        Draw();
        // The drawn frame is compared with the reference image of the case's name.
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace

namespace {

// The home table takes the first free builder slot once, beside the other layers' tables, and
// every row's screen id finds its builder.
TEST(ScreensHomeTable, RegistersOnceBesideOtherTables) {
    // Another layer's one-row table, registered first in slot 0.
    static const ScreenBuilderRow kOther[] = {{0xAFFF, nullptr}};
    UiScreenRegistration other{};
    other.builders[0] = kOther;
    other.builder_counts[0] = 1;
    UI_Main_RegisterScreens(&other);
    UI_ScreensHome_Register();
    // A second call must not take another slot.
    UI_ScreensHome_Register();
    const UiScreenRegistration now = UI_Main_GetScreenRegistration();
    EXPECT_EQ(now.builders[0], kOther);
    EXPECT_EQ(now.builders[1], UiHomeScreens);
    EXPECT_EQ(now.builder_counts[1], UI_SCREENS_HOME_ROWS);
    // Slot 2 stays empty, so the second registration added nothing.
    EXPECT_EQ(now.builders[2], nullptr);
    // Each home row's id must lead back to its own builder through the table lookup.
    for (const ScreenBuilderRow& row : std::span(UiHomeScreens, UI_SCREENS_HOME_ROWS)) {
        EXPECT_EQ(UI_ScreenTable_Builder(row.id), row.builder) << std::hex << row.id;
    }
    // Registration is cleared so later tests start with none.
    UI_Main_RegisterScreens(nullptr);
}

}  // namespace
