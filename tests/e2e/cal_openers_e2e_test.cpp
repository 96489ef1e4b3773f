// Calibrate Sensor's Options row and Verify key, touched on the screen of a running digital pH
// channel: each opens its page over Calibrate Sensor (its title names the channel and the sensor
// type), and its closing key returns there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e_system.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_cal_verify.h"

namespace {

class CalOpenersE2e : public e2e::PhTwoPointE2e {
  protected:
    static std::string Ascii(const std::u16string& text) { return {text.begin(), text.end()}; }
};

TEST_F(CalOpenersE2e, OptionsAndVerifyOpenTheirPages) {
    struct Case {
        const char* what;
        std::uint32_t item;
        std::uint32_t screen;
        std::uint32_t title;
        std::u16string shows;  // the title begins with it
        std::uint32_t close;
    };
    const Case cases[] = {
        {"Options", WID_CAL_OPTIONS_ROW, SCREEN_CAL_SETTINGS, WID_CALSET_TITLE,
         u"Ch1 pH/ORP 1-Point", WID_CALSET_ACCEPT},
        {"Verify", WID_CAL_VERIFY_KEY, SCREEN_CAL_VERIFY, WID_CAL_VERIFY_TITLE,
         u"Ch1 pH/ORP Verify", WID_CAL_VERIFY_BACK},
    };
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touchable(c.item));
        ASSERT_TRUE(Touch(c.item));
        RunMs(300);
        ASSERT_EQ(Top(), c.screen);
        EXPECT_EQ(ElementText(c.title).rfind(c.shows, 0), 0U)
            << "title: " << Ascii(ElementText(c.title));
        ASSERT_TRUE(Touch(c.close));
        RunMs(300);
    }
    EXPECT_EQ(Top(), SCREEN_CAL_SENSOR);
}

}  // namespace
