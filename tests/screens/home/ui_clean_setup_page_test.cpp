// The clean cycle set-up on its page (layout 114) against its reference images
// (scripts/update-references writes them): with a relay, whose polarity shows beside it, and
// without one.
#include <gtest/gtest.h>

#include <mutex>

#include "app_clean.h"
#include "app_relay.h"
#include "gui_display.h"
#include "screen_test.h"
#include "ui_edit_copy.h"
#include "ui_screen_clean_setup.h"
#include "ui_setup_test_support.h"

namespace {

class CleanSetupPage : public setup_test::SetupScreenFixture {};

TEST_F(CleanSetupPage, MatchesItsReferences) {
    struct Case {
        const char* reference;
        std::uint8_t relay;
    };
    const Case cases[] = {{"clean_setup_relay", 2}, {"clean_setup_no_relay", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const CleanConfig config{2.5F, 300, 0x01, 60};
        *APP_CLEAN_GetConfig() = config;
        // Normal polarity and no other user of the relay (the general alarm would invert it),
        // whatever an earlier test stored.
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            APP_RELAY_GetConfig(relay)->inverted = 0;
        }
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, c.relay);
        UI_EditCopy_LoadAll();
        UiEditCopies.clean = config;
        Open(SCREEN_CLEAN_SETUP);
        ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_DrawScreen(&UiTopScreen->header);
        }
        test_support::ExpectFrame(c.reference);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    }
}

}  // namespace
