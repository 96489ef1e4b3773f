// The panel scenarios' common steps (front keys and panel answers): a plain digital pH sensor
// measuring, a row of the CONFIG menu opened as a user opens it, what is open over the top screen
// (a note, a choice list) and a stored byte setting.
//
// Threads: the test's thread only (the display lock is taken where the UI takes it).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "app_confdata.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"

namespace e2e {

class PanelE2e : public PhTwoPointE2e {
  protected:
    static constexpr int kConfigKey = 4;  // front key of SCREEN_HOME_MENU

    // The measurement screen up.
    void StartMeasuring() {
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(PlainPhImage(250.0F, 10.0F)));
        RunMs(2000);
        ASSERT_EQ(Top(), SCREEN_HOME);
    }
    // From the measurement screen or its menu screen: CONFIG, then the row (ConfigMenuItems).
    void OpenConfigRow(std::size_t row, std::uint32_t screen) {
        if (Top() == SCREEN_HOME) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        }
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(row));
        ASSERT_EQ(Top(), screen);
    }
    static bool NoteOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        WidgetHeader* note = UiTopScreen != nullptr
                                 ? UI_Widget_FindById(&UiTopScreen->header, WID_NOTE_POPUP)
                                 : nullptr;
        return note != nullptr && note->enabled != 0;
    }
    // The open drop-down of the top screen, none when closed (display lock held).
    static const DropDownWidget* OpenList() {
        auto* list = UiTopScreen != nullptr
                         ? reinterpret_cast<const DropDownWidget*>(
                               UI_Widget_FindById(&UiTopScreen->header, WID_DROPDOWN))
                         : nullptr;
        return list != nullptr && list->target != 0 ? list : nullptr;
    }
    static bool ListOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        return OpenList() != nullptr;
    }
    static std::uint8_t StoredByte(std::uint16_t param) {
        std::uint8_t value = 0xFF;
        APP_CONFDATA_GetParam(param, APP_CONFDATA_ELEMENT_SINGLE, &value, 1);
        return value;
    }
};

}  // namespace e2e
