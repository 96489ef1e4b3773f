// What pages draw, against reference images: every item type with the colour codes and both
// transparent backgrounds, the memory error page (loaded directly and by the start-up when the
// parameter store's identity check fails), and the firmware's pictures, each through its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "app_main_test_support.h"
#include "app_settings.h"
#include "gui_page.h"
#include "gui_test_support.h"
#include "page_test_page_ids.h"
#include "page_test_variables.h"
#include "screen_test.h"
#include "ui_db_page_ids.h"
#include "ui_db_variables.h"
#include "ui_services.h"

namespace page_test {
extern const UiDatabase UiPageTestDatabase;
}

namespace {

class GuiPageReference : public gui_test::GuiFixture {
  protected:
    void TearDown() override { GUI_SetDatabase(nullptr); }
};

TEST_F(GuiPageReference, EveryItemTypeWithTheColourCodes) {
    GUI_SetDatabase(&page_test::UiPageTestDatabase);
    GUI_Initialize();
    const std::u16string label = u"Value";
    std::fill(std::begin(page_test::UiVar_label), std::end(page_test::UiVar_label), u'\0');
    std::copy(label.begin(), label.end(), page_test::UiVar_label);
    page_test::UiVar_number = -1234;
    page_test::UiVar_shade = 7;
    page_test::UiVar_key_value = 2;

    // Element 7 is highlighted with colour 4 transparent.
    GUI_LoadPage(page_test::PAGE_ID_ITEMS, 7);

    EXPECT_EQ(UiPageState.highlighted, 7);
    test_support::ExpectFrame("gui_page_items");
}

TEST_F(GuiPageReference, MemoryErrorPage) {
    GUI_LoadPage(APP_MAIN_MEMORY_ERROR_PAGE, GUI_FOCUS_NONE);

    EXPECT_EQ(PAGE_ID_MEMORY_ERROR, APP_MAIN_MEMORY_ERROR_PAGE);
    EXPECT_EQ(UiDisplayObjectList.count, 0);
    test_support::ExpectFrame("gui_page_memory_error");
}

// The picture pages laid out on sheets: each page is loaded on a white screen and its picture
// copied to its place on the sheet.
TEST_F(GuiPageReference, PicturePagesOnThreeSheets) {
    struct Place {
        std::uint16_t page;
        int x;
        int y;
    };
    // The soft-key pictures in picture order; their pages need not be contiguous (a text record
    // pinned among the free ids takes one of them).
    static constexpr std::uint16_t kSoftKeys[] = {
        PAGE_ID_PICTURE_KEY_UP,        PAGE_ID_PICTURE_KEY_DOWN,     PAGE_ID_PICTURE_KEY_LEFT,
        PAGE_ID_PICTURE_KEY_RIGHT,     PAGE_ID_PICTURE_KEY_PLUS,     PAGE_ID_PICTURE_KEY_MINUS,
        PAGE_ID_PICTURE_KEY_ACCEPT,    PAGE_ID_PICTURE_KEY_REJECT,   PAGE_ID_PICTURE_KEY_HOME,
        PAGE_ID_PICTURE_KEY_MENU,      PAGE_ID_PICTURE_KEY_BACK,     PAGE_ID_PICTURE_KEY_ENTER,
        PAGE_ID_PICTURE_KEY_INFO,      PAGE_ID_PICTURE_KEY_SETTINGS, PAGE_ID_PICTURE_KEY_UP_FAST,
        PAGE_ID_PICTURE_KEY_DOWN_FAST, PAGE_ID_PICTURE_KEY_FIRST,    PAGE_ID_PICTURE_KEY_LAST,
        PAGE_ID_PICTURE_KEY_START,     PAGE_ID_PICTURE_KEY_PAUSE,    PAGE_ID_PICTURE_KEY_STOP,
        PAGE_ID_PICTURE_KEY_SELECT};
    const auto soft_key = [](int index) { return kSoftKeys[index]; };
    std::vector<std::vector<Place>> sheets(3);
    for (int i = 0; i < 16; ++i) {
        sheets[0].push_back({soft_key(i), 80 * (i % 4), 44 * (i / 4)});
    }
    const std::uint16_t small[] = {PAGE_ID_PICTURE_STATUS_ALARM, PAGE_ID_PICTURE_STATUS_WARNING,
                                   PAGE_ID_PICTURE_STATUS_CHECK, PAGE_ID_PICTURE_BOX_CHECKED,
                                   PAGE_ID_PICTURE_BOX_EMPTY,    PAGE_ID_PICTURE_OPTION_ON,
                                   PAGE_ID_PICTURE_OPTION_OFF};
    for (std::size_t i = 0; i < std::size(small); ++i) {
        sheets[0].push_back({small[i], 2 + 40 * static_cast<int>(i), 190});
    }
    const std::uint16_t blanks[] = {
        PAGE_ID_PICTURE_BLANK_25, PAGE_ID_PICTURE_BLANK_26, PAGE_ID_PICTURE_BLANK_27,
        PAGE_ID_PICTURE_BLANK_28, PAGE_ID_PICTURE_BLANK_29, PAGE_ID_PICTURE_BLANK_30,
        PAGE_ID_PICTURE_BLANK_31, PAGE_ID_PICTURE_BLANK_32, PAGE_ID_PICTURE_BLANK_33,
        PAGE_ID_PICTURE_BLANK_34, PAGE_ID_PICTURE_BLANK_35, PAGE_ID_PICTURE_BLANK_40,
        PAGE_ID_PICTURE_BLANK_41};
    for (std::size_t i = 0; i < std::size(blanks); ++i) {
        sheets[0].push_back({blanks[i], 4 + 6 * static_cast<int>(i), 230});
    }
    for (int i = 16; i < 22; ++i) {
        sheets[1].push_back({soft_key(i), 82 * ((i - 16) % 3), 44 * ((i - 16) / 3)});
    }
    const std::uint16_t buttons[] = {PAGE_ID_PICTURE_BUTTON_PLAIN,  PAGE_ID_PICTURE_BUTTON_PRESSED,
                                     PAGE_ID_PICTURE_BUTTON_LEFT,   PAGE_ID_PICTURE_BUTTON_RIGHT,
                                     PAGE_ID_PICTURE_BUTTON_ACCEPT, PAGE_ID_PICTURE_BUTTON_REJECT};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        sheets[1].push_back(
            {buttons[i], 80 * static_cast<int>(i % 3), 100 + 30 * static_cast<int>(i / 3)});
    }
    sheets[2].push_back({PAGE_ID_PICTURE_START_UP, 0, 0});

    std::size_t pages = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        std::vector<std::uint8_t> sheet(GUI_FRAME_BYTES, 0xFF);
        for (const Place& place : sheets[s]) {
            GUI_Initialize();
            GUI_LoadPage(place.page, GUI_FOCUS_NONE);
            const std::int16_t* box = UiItemState.drawn_box;
            ASSERT_EQ(box[0], 0) << place.page;
            for (int y = 0; y <= box[3]; ++y) {
                for (int x = 0; x <= box[2]; ++x) {
                    const int value = gui_test::Pixel(x, y);
                    const int tx = place.x + x;
                    const int ty = place.y + y;
                    ASSERT_TRUE(tx < GUI_WIDTH && ty < GUI_HEIGHT) << place.page;
                    std::uint8_t& byte = sheet[static_cast<std::size_t>(ty * GUI_STRIDE + tx / 2)];
                    byte = (tx & 1) == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | value << 4)
                                         : static_cast<std::uint8_t>((byte & 0xF0) | value);
                }
            }
            ++pages;
        }
        std::memcpy(GUI_GetFrameBuffer(), sheet.data(), GUI_FRAME_BYTES);
        test_support::ExpectFrame("gui_page_pictures_" + std::to_string(s + 1));
    }
    EXPECT_EQ(pages, 49u);
}

// The start-up with only the UI's page entry: page 0 of the store fails its check in both banks
// and cannot be written back, so the identity check fails three times and the start-up shows the
// memory error page. (A page 0 that only fails its check is rewritten by the identity check.)
class GuiPageStartUp : public app_main_test::StartUpFolder {
  protected:
    void TearDown() override {
        APP_SETTINGS_SetServices(nullptr);
        StartUpFolder::TearDown();
    }
};

TEST_F(GuiPageStartUp, IdentityCheckFailureShowsTheMemoryErrorPage) {
    APP_MAIN_InitApplication();
    APP_EEPROM_CloseImage();
    std::vector<std::uint8_t> image = File();
    for (const std::uint8_t bank : {APP_CONFDATA_BANK_A, APP_CONFDATA_BANK_B}) {
        image[confdata_test::PageOffset(bank, 0) + 17] ^= 0xA5;
    }
    confdata_test::PatchFile(ImagePath(), 0, image);

    UI_RegisterServices();
    AppMainServices services{};
    services.gui_load_page = APP_MAIN_GetServices().gui_load_page;
    APP_MAIN_SetServices(&services);
    APP_SETTINGS_SetServices(nullptr);
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    APP_EEPROM_FailWritesAfter_i(0);

    APP_MAIN_InitApplication();

    EXPECT_NE(APP_MAIN_GetMemoryError(), AppMemoryError::kNone);
    std::lock_guard lock(GUI_DisplayLock());
    test_support::ExpectFrame("gui_page_memory_error");
}

}  // namespace

namespace {

// The pager's "n / m" of the measurement line popup: the count left-aligned after the separator
// shows its digits as the number right-aligned before it does.
TEST_F(GuiPageReference, PageCounterDrawsBothNumbers) {
    UiVar_pager_look = 1;  // the counter is shown
    UiVar_page_number = 1;
    UiVar_page_count = 2;
    GUI_LoadPage(PAGE_ID_MEASURE_SETUP, GUI_FOCUS_NONE);
    const auto ink = [](int x0, int x1) {
        int count = 0;
        for (int y = 186; y <= 200; ++y) {
            for (int x = x0; x <= x1; ++x) {
                count += gui_test::Pixel(x, y) == 0 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(ink(100, 110), 0) << "the page number";
    EXPECT_GT(ink(122, 135), 0) << "the page count";
}

}  // namespace
