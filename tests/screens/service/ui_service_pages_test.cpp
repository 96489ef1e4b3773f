// The service menu, the Set Aout pop-up and the memory test page drawn headless and compared with
// their reference images.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app_aout.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "service_screen_test_support.h"
#include "ui_screen_output_test.h"
#include "ui_screen_panel_test.h"
#include "ui_screen_service.h"

namespace {

// Draw renders the top screen's header under the display lock. Reset posts a back event to
// SCREEN_STARTUP, so each case opens its pages from the same start.
class ServicePages : public service_test::ServiceScreens {
  protected:
    static void Draw() {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    static void Reset() { Post({EVT_BACK, SCREEN_STARTUP, 5, 0}); }
};

TEST_F(ServicePages, MatchTheirReferences) {
    struct Case {
        const char* reference;
        std::function<void()> open;
        // The screen expected on top once open has run.
        std::uint32_t top;
    };
    const Case cases[] = {
        {"service_menu",
         [] {
             // Channel 0 is set to type 21 and mode 1 before the service menu opens.
             Channel(0, 21, 1, true);
             Open(SCREEN_SERVICE);
         },
         SCREEN_SERVICE},
        {"service_set_aout",
         [] {
             // Both analog outputs are written before the pop-up opens, so the reference shows 4.0
             // and 12.5.
             APP_AOUT_WriteCurrent(0, 4.0F);
             APP_AOUT_WriteCurrent(1, 12.5F);
             // The pop-up opens on top of the service menu, so the menu must open first.
             Open(SCREEN_SERVICE);
             Open(SCREEN_AOUT_TEST);
         },
         SCREEN_AOUT_TEST},
        {"service_memory_test",
         [] {
             Open(SCREEN_SERVICE);
             Open(SCREEN_MEMORY_TEST);
         },
         SCREEN_MEMORY_TEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        Reset();
        c.open();
        // Stops the case before a frame of the wrong screen is compared.
        ASSERT_EQ(Top(), c.top);
        Draw();
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace

namespace {

// Every other page of the service tests draws, and every key its screen created has a touch area
// on it (the touch id is the key's element).
TEST_F(ServicePages, KeysOfEveryTestPageAreTouchable) {
    // Argument is passed to Open with the screen, for example 3 for SCREEN_IO_READ.
    struct Case {
        std::uint32_t screen;
        std::uint32_t argument;
        std::vector<std::uint32_t> keys;
    };
    const Case cases[] = {
        {SCREEN_RELAY_TEST, 0, {WID_RELAY_TEST_PREVIOUS, WID_RELAY_TEST_NEXT + 6, ITEM_POPUP_BACK}},
        {SCREEN_IO_READ, 3, {ITEM_POPUP_BACK, ITEM_PAGE_DOWN}},
        {SCREEN_TOUCH_PAD_TEST, 0, {WID_PANEL_TOUCH}},
        {SCREEN_DISPLAY_TEST, 0, {WID_PANEL_TOUCH}},
        {SCREEN_KEY_PAD_TEST, 0, {}},
        {SCREEN_DIAG_TDL, 0, {ITEM_POPUP_BACK}},
        {SCREEN_TDL_SIGNAL, 0, {ITEM_POPUP_BACK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Reset();
        Open(SCREEN_SERVICE);
        Open(c.screen, c.argument);
        ASSERT_EQ(Top(), c.screen);
        Draw();
        for (std::uint32_t key : c.keys) {
            // The descriptor gives the element that a touch area must carry as its touch id.
            const ItemDescriptor* row = UI_Item_FindDescriptor(key);
            ASSERT_NE(row, nullptr);
            bool found = false;
            // Every touch area is scanned, and any one match is enough for the key to count as
            // touchable.
            for (std::uint32_t t = 0; t < GUI_TouchAreaCount(); ++t) {
                found = found || GUI_TouchAreas()[t].touch_id == row->element;
            }
            EXPECT_TRUE(found) << "item " << key;
        }
    }
}

}  // namespace
