// Run-time texts: the settings publish channel labels and the TDL unit texts into the dynamic
// text buffers, widened from their 8-bit form.
#include "gui_dynamic_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app_settings_channel.h"
#include "settings_test_support.h"

namespace {

std::u16string Dynamic(std::uint16_t id) {
    const char16_t* text = GUI_GetDynamicText(id);
    return text != nullptr ? std::u16string(text) : u"<none>";
}

class GuiDynamicText : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        UI_Text_RegisterServices();
    }
};

// The factory settings name the channels "CHAN_1" and "CHAN_2": channel c's label is text
// 0xFFFD - c.
TEST_F(GuiDynamicText, FactoryChannelLabelsReachTheDynamicTexts) {
    ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    ASSERT_EQ(APP_SETTINGS_LoadChannelSetup(), 1);
    EXPECT_EQ(Dynamic(0xFFFD), u"CHAN_1");
    EXPECT_EQ(Dynamic(0xFFFC), u"CHAN_2");
}

// The table runs from 0xFFFE down to 0xFFE0; other ids have no buffer. Latin-1 bytes widen to
// their code points; texts for ids without a buffer and labels of channels past 5 are dropped.
TEST_F(GuiDynamicText, TableAndWidening) {
    ASSERT_EQ(DynamicTextTable[0].id, 0xFFFE);
    ASSERT_EQ(DynamicTextTable[GUI_DYNAMIC_TEXTS - 1].id, 0xFFE0);
    EXPECT_EQ(GUI_GetDynamicText(0xFFDF), nullptr);
    EXPECT_EQ(GUI_GetDynamicText(0xFFFF), nullptr);

    UI_Text_SetRuntimeText(0xFFE3, "ppm\xB5O\xB2");
    EXPECT_EQ(Dynamic(0xFFE3), u"ppm\u00B5O\u00B2");
    UI_Text_SetRuntimeText(0x1234, "lost");
    UI_Text_PublishChannelLabel(5, "LAST");
    EXPECT_EQ(Dynamic(0xFFF8), u"LAST");
    UI_Text_PublishChannelLabel(6, "NONE");
    EXPECT_NE(Dynamic(0xFFF7), u"NONE");
}

}  // namespace
