// The engine's start-up as the item reader sees it: the language back to the first one, and colour
// amounts of page items applied through the drawing's lighten and darken.
#include <gtest/gtest.h>

#include <mutex>

#include "app_settings.h"
#include "gui_display.h"
#include "gui_item.h"
#include "ui_services.h"

namespace {

TEST(GuiItemColour, InitializeResetsTheLanguageAndAdjustsItemColours) {
    UiLanguage = 4;
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    EXPECT_EQ(UiLanguage, 0);
    GUI_ResetItemState();
    // Frame: colour 1 code 6 (colour 8) lightened by 500, colour 3 code 2 (colour 15) darkened by
    // 500 (adjust flag bits 0 and 1), line width 1.
    const std::uint8_t bytes[] = {ITEM_FRAME, 0,    0,    6 | 2 << 3, 0,    0, 0, 0x20,
                                  0x03,       0xF4, 0x01, 0x0C,       0xFE, 8, 1};
    UiReadPointer = bytes;
    GUI_DecodeItem(0);
    // Worked by hand: grey 136 lightened by 500 is 196, 196 * 15 / 255 = 11; grey 255 darkened by
    // 500 is 127, 127 * 15 / 255 = 7.
    EXPECT_EQ(UiItemState.colour[0], 11);
    EXPECT_EQ(UiItemState.colour[2], 7);
    EXPECT_EQ(UiReadPointer, bytes + sizeof bytes);
}

TEST(GuiItemColour, RegistrationSetsTheLanguageService) {
    APP_SETTINGS_SetServices(nullptr);
    UI_RegisterServices();
    EXPECT_EQ(APP_SETTINGS_GetServices().set_language, &GUI_SetLanguage);
    EXPECT_EQ(APP_SETTINGS_GetServices().apply_touch_calibration, nullptr)
        << "the application core's entry";
    APP_SETTINGS_SetServices(nullptr);
}

}  // namespace
