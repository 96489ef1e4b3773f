// The firmware's compiled database: its tables, the first texts, and the language the settings
// load sets through the registered services.
#include <gtest/gtest.h>

#include <string>

#include "app_confdata.h"
#include "app_confdata_private.h"
#include "gui_database.h"
#include "gui_item.h"
#include "settings_test_support.h"
#include "ui_db_page_ids.h"
#include "ui_db_services.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"

namespace {

std::u16string EnglishText(std::uint16_t id) {
    // The decoder works through the globals UiReadPointer and UiItemState, so each lookup starts
    // from a reset state rather than from what the last decode left.
    GUI_ResetItemState();
    const std::uint8_t* record = GUI_GetRecord(id);
    // A record's first byte is its item count, as the walk in EveryTextIsFilledInEveryLanguage
    // reads it; record 0 has a count of 0.
    if (record == nullptr || record[0] == 0) {
        return u"<none>";
    }
    // Items start right after the count byte; the decoder reads from UiReadPointer and moves it
    // forward.
    UiReadPointer = record + 1;
    GUI_DecodeItem(0);
    std::u16string text;
    // text_length counts UTF-16 units and GUI_TextUnit yields the unit at position i, so "Cancel"
    // takes six calls.
    for (std::uint16_t i = 0; i < UiItemState.text_length[0]; ++i) {
        text += GUI_TextUnit(UiItemState.text[0], i);
    }
    return text;
}

// Pins the compiled tables' sizes so that a source change adding or dropping records, keys,
// variables, pictures or fonts shows up here.
TEST(UiDbTables, CountsAndTableContent) {
    // A null database selects the compiled main one, as the address check against UiMainDatabase
    // confirms; each test sets it so none depends on what an earlier test left.
    GUI_SetDatabase(nullptr);
    const UiDatabase& db = GUI_GetDatabase();
    EXPECT_EQ(&db, &UiMainDatabase);
    EXPECT_EQ(db.record_count, UI_RECORD_COUNT);
    EXPECT_EQ(db.record_count, 4125);
    EXPECT_EQ(db.key_count, 4136);
    EXPECT_EQ(db.variable_count, 1109);
    // Slot 0 has no type and no address; the compiler accepts variable indices only from 1 to
    // 1108, so the 1109 variables include this empty slot.
    EXPECT_EQ(db.variables[0].type, 0);
    EXPECT_EQ(db.variables[0].address, nullptr);
    EXPECT_EQ(db.picture_count, 49);
    EXPECT_EQ(db.font_count, 41);
    // Fonts 0 and 19 are one font, the rule the compiler enforces; GUI_GetFont(41), one past the
    // 41 fonts, gives the same font as 0.
    EXPECT_EQ(db.fonts[0], db.fonts[19]);
    EXPECT_EQ(GUI_GetFont(0), GUI_GetFont(41));
    // Every picture in the size its index stands for.
    for (int i = 0; i < UI_PICTURE_COUNT; ++i) {
        // Indices 25 to 35, 40 and 41 fall in no branch below and are expected as 1 x 1 pictures.
        int width = 1;
        int height = 1;
        // Pictures 0 to 21 are 42 rows high and 79 wide, except 17, 18, 20 and 21 at 80 and 19 at
        // 81.
        if (i <= 21) {
            width = i == 19 ? 81 : (i == 17 || i == 18 || i == 20 || i == 21 ? 80 : 79);
            height = 42;
        } else if (i <= 24) {
            // Pictures 22 to 24 are 20 x 20, the size the compiler demands of picture 22 in its
            // wrong-size case.
            width = height = 20;
        } else if (i == 36 || i == 37) {
            width = height = 32;
        } else if (i == 38 || i == 39) {
            width = height = 25;
        } else if (i == 42) {
            width = 320;
            height = 240;
        } else if (i >= 43) {
            width = 79;
            height = 26;
        }
        const std::uint8_t* picture = db.pictures[i];
        ASSERT_NE(picture, nullptr) << i;
        // The first four bytes are width, then height, each low byte first: bytes 20, 0, 20, 0
        // read as 20 x 20, the same header the compiler writes for a packed picture.
        EXPECT_EQ(picture[0] | picture[1] << 8, width) << i;
        EXPECT_EQ(picture[2] | picture[3] << 8, height) << i;
    }
    for (int language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        EXPECT_EQ(db.decimal_comma[language], 0) << language;
        EXPECT_EQ(db.right_to_left[language], 0) << language;
    }
    // Every record exists; ids no source names hold no items.
    for (std::uint16_t id = 0; id < UI_RECORD_COUNT; ++id) {
        // ASSERT stops at the first missing record instead of logging one failure per id.
        ASSERT_NE(GUI_GetRecord(id), nullptr) << id;
    }
    EXPECT_EQ(GUI_GetRecord(UI_RECORD_COUNT), nullptr);
    EXPECT_EQ(GUI_GetRecord(0)[0], 0);
    // A variable's entry holds the address of its storage, so code reading it through the table
    // and code using UiVar_wizard_button_mode directly see the same object.
    EXPECT_EQ(GUI_GetVariable(UI_VAR_WIZARD_BUTTON_MODE).address,
              static_cast<void*>(&UiVar_wizard_button_mode));
    EXPECT_EQ(UI_VAR_WIZARD_BUTTON_MODE, 155);
}

TEST(UiDbTables, FirstTexts) {
    GUI_SetDatabase(nullptr);
    struct Case {
        std::uint16_t id;
        const char16_t* text;
    };
    // The texts as the screens quote them.
    const Case cases[] = {
        {TEXT_ID_WIZARD_CANCEL, u"Cancel"},
        {7, u"SaveCal"},
        {8, u"Adjust"},
        {9, u"Calibrate"},
        {10, u"Save"},
        {TEXT_ID_EXIT, u"Exit"},
        {TEXT_ID_DONE, u"Done"},
        {14, u"Yes"},
        {15, u"No"},
        {19, u"Back"},
        {20, u"Next"},
        {27, u"Re-Cal"},
        {TEXT_ID_PLEASE_WAIT, u"Please wait..."},
        {TEXT_ID_EMPTY, u""},
        {TEXT_ID_SEPARATOR, u" "},
        {674, u"Yes"},
        {676, u"No"},
        {677, u"Cancel"},
        {1246, u"Clean"},
        {1304, u"Note"},
        {1305, u"Error"},
        {1306, u"Warning"},
        {1434, u"Save Changes"},
        {1658, u"GeneralAlarm"},
        {1664, u"Channel6Alarm"},
        {1668, u"SetPoint1"},
        {1675, u"SetPoint8"},
        {1677, u"Aout1"},
        {1684, u"Aout8"},
        {1685, u"PID1 Out1"},
        {1688, u"PID2 Out2"},
        {1689, u"Channel1Hold"},
        {1690, u"Channel2Hold"},
        {1850, u"individual"},
        {1851, u"default"},
        {1852, u"1 h"},
        {1853, u"1 day"},
        {TEXT_ID_NO_ACCESS, u"Sorry, you can't access this menu."},
        {3773, u"Invalid Entry.  Value is too high."},
        {3774, u"Invalid Entry.  Value is too low."},
        {3776, u"Please enter a value. Blank entries are not permitted."},
        {3778, u"Wrong password. Please re-enter password."},
        {3779, u"Wrong password. Please re-enter admin. password."},
        {3794, u"No Sensor Connected."},
        {3795, u"No parameter settings available."},
        {3796, u"Current sensor has no alarm."},
        {3797, u"Current sensor has no QDX Setup."},
        {3798, u"Only available for Analog channel."},
    };
    // Each case must decode to its English text, and its record must hold exactly one item, so
    // even the empty text 601 is a present item with no units rather than an empty record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(EnglishText(c.id), c.text);
        EXPECT_EQ(GUI_GetRecord(c.id)[0], 1);
    }
    // The named ids are pinned to their numbers, so renumbering the sources breaks here and not on
    // a screen that uses the constant.
    EXPECT_EQ(TEXT_ID_NO_ACCESS, 3177);
    EXPECT_EQ(TEXT_ID_EMPTY, 601);
    EXPECT_EQ(TEXT_ID_SEPARATOR, 602);
}

// Every text item of the compiled database, text records and page items alike, decoded in each
// of the ten languages: a text whose English is not empty is filled in every language (a
// translation, or the English where a text serves all languages).
TEST(UiDbTables, EveryTextIsFilledInEveryLanguage) {
    GUI_SetDatabase(nullptr);
    int english = 0;
    int filled[UI_LANGUAGE_COUNT] = {};
    int translated[UI_LANGUAGE_COUNT] = {};
    for (std::uint16_t id = 0; id < UI_RECORD_COUNT; ++id) {
        const std::uint8_t* record = GUI_GetRecord(id);
        // The first item begins after the count byte; each later item begins where the decoder
        // stopped on the one before.
        const std::uint8_t* item = record + 1;
        for (int k = 0; k < record[0]; ++k) {
            // Up to three groups per language are kept; any beyond the third are neither collected
            // nor checked.
            std::u16string texts[UI_LANGUAGE_COUNT][3];
            std::uint8_t groups = 0;
            const std::uint8_t* next = item;
            // The same item is decoded once per language from the same start, so
            // texts[language][g] holds group g of every language side by side.
            for (std::uint16_t language = 0; language < UI_LANGUAGE_COUNT; ++language) {
                GUI_ResetItemState();
                UiReadPointer = item;
                GUI_DecodeItem(language);
                // The value from the last language decoded is the one used to step to the next
                // item.
                next = UiReadPointer;
                // Only item types 0, 11 and 38 are read for text; every other type counts zero
                // groups and is skipped.
                const bool has_text =
                    UiItemState.type == 0 || UiItemState.type == 11 || UiItemState.type == 38;
                groups = has_text ? UiItemState.group_count : 0;
                for (std::uint8_t g = 0; g < groups && g < 3; ++g) {
                    for (std::uint16_t i = 0; i < UiItemState.text_length[g]; ++i) {
                        texts[language][g] += GUI_TextUnit(UiItemState.text[g], i);
                    }
                }
            }
            for (std::uint8_t g = 0; g < groups && g < 3; ++g) {
                // A group with empty English is neither counted nor checked, so empty texts such
                // as TEXT_ID_EMPTY need nothing in the other languages.
                if (texts[0][g].empty()) {
                    continue;
                }
                ++english;
                for (int language = 0; language < UI_LANGUAGE_COUNT; ++language) {
                    const bool is_filled = !texts[language][g].empty();
                    EXPECT_TRUE(is_filled)
                        << "record " << id << " item " << k << " language " << language;
                    filled[language] += is_filled ? 1 : 0;
                    // This count is only reported, never asserted, since a text may serve all
                    // languages as its English.
                    translated[language] += texts[language][g] != texts[0][g] ? 1 : 0;
                }
            }
            item = next;
        }
    }
    // The floor proves the walk reached the texts; a decoder that returned no groups would
    // otherwise pass with both counts at 0.
    EXPECT_GT(english, 2000);
    for (int language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(language);
        EXPECT_EQ(filled[language], english);
        // RecordProperty writes the count into the test report under translated_<language>.
        RecordProperty("translated_" + std::to_string(language), translated[language]);
    }
}

// Each test starts from the settings fixture's store, registers the database's services and loads
// the defaults, which must report 1 before the test runs.
class UiDbLanguage : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        UI_DB_RegisterServices();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    }
    void TearDown() override {
        // UiLanguage is a global that the settings load writes; it goes back to 0 before the base
        // tear-down so later tests decode English.
        UiLanguage = 0;
        SettingsFixture::TearDown();
    }
};

TEST_F(UiDbLanguage, SettingsLoadSetsTheLanguageFromParameter335) {
    // The registration keeps the entries other layers filled.
    EXPECT_NE(APP_SETTINGS_GetServices().edit_copy_load_all, nullptr);
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    // Finds the store page and offset of parameter 335, the place where the cases write raw bytes.
    ASSERT_EQ(APP_CONFDATA_LocateElement(335, APP_CONFDATA_ELEMENT_SINGLE, &page, &offset), 1);
    struct Case {
        int stored;  // -1: factory settings
        std::uint16_t language;
    };
    // The cases run in order on one store. With -1 nothing is written and the defaults give
    // language 0. Stored 3 and 9 load as themselves, while 12 and 255 load as 0. Each write stays
    // in the store for the cases after it.
    const Case cases[] = {{-1, 0}, {3, 3}, {9, 9}, {12, 0}, {255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored >= 0) {
            // Written into the store as a byte, past the range check (a foreign or older store).
            confdata::StoreByte(page, offset, static_cast<std::uint8_t>(c.stored));
        }
        // Set to 7, a value no case expects, so each check shows what the load wrote rather than
        // what was already there.
        UiLanguage = 7;
        APP_SETTINGS_LoadAll();
        EXPECT_EQ(UiLanguage, c.language);
    }
}

}  // namespace
