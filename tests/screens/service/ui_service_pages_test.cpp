// The service menu, the Set Aout pop-up and the memory test page drawn headless and compared with
// their reference images.
#include <gtest/gtest.h>

#include <functional>

#include "app_aout.h"
#include "screen_test.h"
#include "service_screen_test_support.h"
#include "ui_screen_service.h"

namespace {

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
        std::uint32_t top;
    };
    const Case cases[] = {
        {"service_menu",
         [] {
             Channel(0, 21, 1, true);
             Open(SCREEN_SERVICE);
         },
         SCREEN_SERVICE},
        {"service_set_aout",
         [] {
             APP_AOUT_WriteCurrent(0, 4.0F);
             APP_AOUT_WriteCurrent(1, 12.5F);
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
        ASSERT_EQ(Top(), c.top);
        Draw();
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace
