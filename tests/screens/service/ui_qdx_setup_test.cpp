// The digital-sensor set-up rows on a bare screen carrying the rows 12463-12466 and a drop-down:
// the keyboard request a number row prepares (ranges of the temperature pairs and the SAN
// concentrations), what its store keeps, the refresh of a float field, and the No/Yes and DLI
// rows.
#include "ui_qdx_setup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_confdata.h"
#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_test_support.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"

namespace {

// Text ids of the drop-down entries: No and Yes are the two answers of the No/Yes rows, while High
// and On are the entries the DLI rows are chosen with and then show.
constexpr std::uint16_t kNo = 1317;
constexpr std::uint16_t kYes = 1316;
constexpr std::uint16_t kHigh = 1484;
constexpr std::uint16_t kOn = 1486;

// Narrows UTF-16 text by casting each code unit to char. It stops at the first zero, and a null
// pointer gives an empty string. Only ASCII survives the cast intact.
std::string Text(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// Each test gets a fresh screen of field rows for channel 1, with that channel's edit record and
// reset requests zeroed.
class QdxSetupRows : public gui_test::GuiFixture {
  protected:
    // The queue is emptied so that Open takes only the event posted by the row under test. Both
    // channel records are zeroed, but only channel 1 is selected, so a write to channel 0 would
    // show up as a non-zero value.
    void SetUp() override {
        GuiFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        GUI_InitializePools();
        UI_Widget_ResetTemplates();
        APP_QUEUE_Reset(&GuiEventQueue);
        UI_KeyboardRequests_Reset();
        QdxSetupChannel = 1;
        UiEditCopies.qdx_setup[0] = UiEditCopies.qdx_setup[1] = QdxSetupRecord{};
        for (auto& request : QdxResetFlags[1]) {
            request = 0;
        }
        screen_ =
            GUI_CreateScreen(SCREEN_QDX_SETUP_PAGE, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(screen_, nullptr);
        ASSERT_NE(UI_Widget_AddDropDown(screen_), nullptr);
    }
    // The screen is not freed here; the next SetUp reinitialises the pools instead.
    void TearDown() override {
        UiTopScreen = nullptr;
        QdxSetupChannel = 0;
    }

    // Channel 1's edit copy, matching QdxSetupChannel = 1 in SetUp. The rows read and write this
    // copy.
    static QdxSetupRecord& Record() { return UiEditCopies.qdx_setup[1]; }
    // The code picks the record field the row edits. The id picks the row's descriptor and is the
    // item a keyboard request must name.
    MenuItemWidget* NumberRow(std::uint32_t id, std::uint8_t code) {
        return GUI_CreateItem(&screen_->header, code, UI_Item_FindDescriptor(id), UI_QdxField_Edit,
                              UI_QdxField_Store, UI_QdxField_Refresh);
    }
    // Choice rows share the descriptors but use the No/Yes open, store and refresh handlers.
    MenuItemWidget* ChoiceRow(std::uint32_t id, std::uint8_t code) {
        return GUI_CreateItem(&screen_->header, code, UI_Item_FindDescriptor(id), UI_QdxChoice_Open,
                              UI_QdxChoice_Store, UI_QdxChoice_Refresh);
    }
    // DLI rows take the row number where the other builders take a code, and they use their own
    // drop-down handlers.
    MenuItemWidget* DliRow(std::uint32_t id, std::uint8_t row) {
        return GUI_CreateItem(&screen_->header, row, UI_Item_FindDescriptor(id),
                              UI_QdxDliChoice_Open, UI_QdxDliChoice_Store, UI_QdxDliChoice_Refresh);
    }
    // Opens the row's keyboard and returns its request.
    static KeyboardRequest* Open(MenuItemWidget* row) {
        // A row with a field answers activation with 1 and posts an open-screen event.
        EXPECT_EQ(row->on_activate(row), 1);
        AppEvent open{};
        // Only the first queued event is inspected. It must open the keyboard screen, and its
        // third argument is the handle of the request.
        if (APP_QUEUE_Take(&GuiEventQueue, &open) != 1 || open.code != EVT_OPEN_SCREEN ||
            open.argument1 != SCREEN_KEYBOARD) {
            ADD_FAILURE() << "no keyboard opened";
            return nullptr;
        }
        return reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(open.argument3));
    }
    // Types text on the row's keyboard and accepts it.
    static void Enter(MenuItemWidget* row, const char16_t* text) {
        KeyboardRequest* request = Open(row);
        ASSERT_NE(request, nullptr);
        // A request naming another item would be stored by the wrong row.
        ASSERT_EQ(request->item, row->header.id);
        // The store's rounding is checked beyond the row's own width; the keyboard's entry
        // buffer holds up to 12 characters.
        GUI_CopyText16(request->value, 13, text);
        // Acceptance goes straight to the row's handler rather than through the queue. The handler
        // then reads the typed text from the request it opened.
        const AppEvent accepted{EVT_SET_VALUE, row->header.id, 0, 0};
        row->header.handler(&row->header, &accepted);
    }
    // The drop-down's choice of entry index with text.
    static void Choose(MenuItemWidget* row, std::uint16_t text, std::uint32_t index) {
        // The chosen entry's text id travels in the second argument and its index in the third.
        const AppEvent chosen{EVT_SET_VALUE, row->header.id, text, index};
        row->header.handler(&row->header, &chosen);
    }

    ScreenWidget* screen_ = nullptr;
};

TEST_F(QdxSetupRows, KeyboardRangesFollowThePairedFieldsAndTheFixedLimits) {
    struct Case {
        const char* what;
        std::uint8_t code;
        std::uint32_t row;
        float cip;  // written into both CIP temperatures of the pH and digital cond pairs
        float sip;
        std::uint16_t conc_max;
        std::uint16_t conc_min;
        double minimum;
        double maximum;
        std::uint8_t characters;
    };
    // Codes 3 and 5 form the pH CIP/SIP pair and 23 and 25 the digital cond pair. Codes 42 and 43
    // bound each other's concentration. The last four cases have fixed ranges and entry widths.
    const Case cases[] = {
        {"SIP 95 caps CIP", 3, 12464, 0.0f, 95.0f, 0, 0, 30.0, 95.0 - 0.01, 3},
        {"CIP 95 lifts SIP", 5, 12464, 95.0f, 0.0f, 0, 0, 95.0 + 0.01, 150.0, 3},
        {"CIP 80 SIP 120: CIP", 3, 12464, 80.0f, 120.0f, 0, 0, 30.0, 100.0, 3},
        {"CIP 80 SIP 120: SIP", 5, 12464, 80.0f, 120.0f, 0, 0, 90.0, 150.0, 3},
        {"CIP 80 SIP 120: cond SIP", 25, 12464, 80.0f, 120.0f, 0, 0, 90.0, 130.0, 3},
        {"SIP 100 still caps", 23, 12464, 0.0f, 100.0f, 0, 0, 30.0, 100.0 - 0.01, 3},
        {"Conc. Max bounds Conc. Min", 43, 12465, 0.0f, 0.0f, 600, 0, 0.0, 600.0, 4},
        {"Conc. Min bounds Conc. Max", 42, 12464, 0.0f, 0.0f, 0, 100, 100.0, 1020.0, 4},
        {"cond cycles", 22, 12463, 0.0f, 0.0f, 0, 0, 0.0, 65535.0, 5},
        {"pH cycles", 2, 12463, 0.0f, 0.0f, 0, 0, 0.0, 254.0, 3},
        {"duration", 7, 12465, 0.0f, 0.0f, 0, 0, 5.0, 120.0, 3},
        {"TDL TTM", 50, 12463, 0.0f, 0.0f, 0, 0, 0.0, 1825.0, 6},
    };
    // The record is rebuilt for every case so that pair values from an earlier case cannot shift
    // the limits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record() = QdxSetupRecord{};
        Record().p130 = Record().p216 = c.cip;
        Record().p132 = Record().p218 = c.sip;
        Record().p290 = c.conc_max;
        Record().p291 = c.conc_min;
        // Each case adds a new row to the same screen.
        KeyboardRequest* request = Open(NumberRow(c.row, c.code));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->item, c.row);
        EXPECT_EQ(request->kind, UI_KEYBOARD_NUMBER);
        EXPECT_DOUBLE_EQ(request->minimum, c.minimum);
        EXPECT_DOUBLE_EQ(request->maximum, c.maximum);
        EXPECT_EQ(request->max_length, c.characters);
    }
    double minimum = 0.0;
    double maximum = 0.0;
    // Code 51, the next after TDL TTM's 50, has no field either.
    EXPECT_FALSE(UI_QdxField_Range(20, &minimum, &maximum)) << "codes 19-21 have no field";
    EXPECT_FALSE(UI_QdxField_Range(51, &minimum, &maximum));
}

TEST_F(QdxSetupRows, StoreRoundsIntegerFieldsThroughTheirTextAndCutsToTheirWidth) {
    struct Case {
        std::uint8_t code;
        std::uint32_t row;
        const char16_t* typed;
        std::uint32_t stored;
        const char* shown;
    };
    // Ties go to the even neighbour, as printf's "%.0f" does.
    const Case cases[] = {
        {7, 12465, u"7.6", 8, "8"},
        {7, 12465, u"7.4", 7, "7"},
        {2, 12463, u"12.5", 12, "12"},
        {2, 12463, u"13.5", 14, "14"},
        {26, 12463, u"65535", 65535, "65535"},
        {2, 12463, u"abc", 0, "0"},
        {41, 12463, u"254", 254, "254"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + Text(c.typed));
        Record() = QdxSetupRecord{};
        // The preset 99 makes the "abc" case prove that 0 is actually written into p129, the field
        // of code 2.
        Record().p129 = 99;
        MenuItemWidget* row = NumberRow(c.row, c.code);
        Enter(row, c.typed);
        // Each code writes its own member: 7 writes p142, 26 writes p225, 41 writes p284, and 2
        // writes p129.
        const std::uint32_t stored = c.code == 7    ? Record().p142
                                     : c.code == 26 ? Record().p225
                                     : c.code == 41 ? Record().p284
                                                    : Record().p129;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(Text(row->text), c.shown);
    }
    // Channel 0's copy stayed at its SetUp value of 0.
    EXPECT_EQ(UiEditCopies.qdx_setup[0].p129, 0) << "only the selected channel's record";
}

// A float field is rounded to its shown precision, and that rounded value is written back into the
// record. For example, 12.34 is shown as "12.3" and 12.3 is stored.
TEST_F(QdxSetupRows, FloatFieldHoldsTheValueItShows) {
    Record().p134 = 12.34f;
    MenuItemWidget* row = NumberRow(12463, 0);
    *row->flag = 1;
    row->on_refresh(row);
    EXPECT_EQ(Text(row->text), "12.3");
    EXPECT_EQ(Record().p134, 12.3f);
    EXPECT_EQ(*row->flag, 0);

    // The keyboard starts on the shown text; a float entry is kept as typed until shown.
    Enter(row, u"7.25");
    // 7.25 rounds to 7.2, the tie going to the even digit as in the integer cases.
    EXPECT_EQ(Text(row->text), "7.2");
    EXPECT_EQ(Record().p134, 7.2f);

    // Optical O2 ACT initial: a float shown without decimals.
    Record().p123 = 12.6f;
    // Code 33 has no decimals, so 12.6 is shown as "13" and stored as 13.0.
    MenuItemWidget* act = NumberRow(12464, 33);
    act->on_refresh(act);
    EXPECT_EQ(Text(act->text), "13");
    EXPECT_EQ(Record().p123, 13.0f);
}

// Code 20 has no field: the refresh leaves the text empty and activation posts nothing, so the
// queue stays empty.
TEST_F(QdxSetupRows, RowWithoutAFieldDoesNothing) {
    MenuItemWidget* row = NumberRow(12463, 20);
    row->on_refresh(row);
    EXPECT_EQ(Text(row->text), "");
    row->on_activate(row);
    AppEvent open{};
    EXPECT_EQ(APP_QUEUE_Take(&GuiEventQueue, &open), 0);
}

// Code 0 writes the answer into request 0 of channel 1, code 10 writes it into record byte p222,
// and code 27 writes it into request 22.
TEST_F(QdxSetupRows, NoYesRowsStoreTheAnswerInTheirRequestOrRecordByte) {
    MenuItemWidget* ttm = ChoiceRow(12463, 0);
    ttm->on_refresh(ttm);
    EXPECT_EQ(*ttm->text_id, kNo);
    EXPECT_EQ(*ttm->flag, 1);
    Choose(ttm, kYes, 1);
    EXPECT_EQ(QdxResetFlags[1][0], 1);
    Choose(ttm, kNo, 0);
    EXPECT_EQ(QdxResetFlags[1][0], 0) << "Yes then No";

    MenuItemWidget* high_temperature = ChoiceRow(12464, 10);
    Choose(high_temperature, kYes, 1);
    EXPECT_EQ(Record().p222, 1);
    high_temperature->on_activate(high_temperature);
    // Reopening starts the two-entry list on the stored Yes.
    EXPECT_EQ(ChoiceList.selected, 1);
    EXPECT_EQ(ChoiceList.count, 2);

    // Code 27 is the CO2 hi CIP counter reset, request 22; code 11 has no row.
    MenuItemWidget* co2_hi = ChoiceRow(12465, 27);
    Choose(co2_hi, kYes, 1);
    EXPECT_EQ(QdxResetFlags[1][22], 1);
    // Code 11 has no target, so neither the refresh nor a Yes changes p224.
    MenuItemWidget* none = ChoiceRow(12466, 11);
    none->on_refresh(none);
    Choose(none, kYes, 1);
    EXPECT_EQ(Record().p224, 0);
}

// Choosing High (index 2) on the stress row writes 2 into both request 1 and p136. The learning
// row stores its On/Off index in p141.
TEST_F(QdxSetupRows, DliRowsMirrorTheStressRequestAndStoreLearningDli) {
    MenuItemWidget* stress = DliRow(12463, 1);
    MenuItemWidget* learning = DliRow(12464, 2);
    Choose(stress, kHigh, 2);
    EXPECT_EQ(QdxResetFlags[1][1], 2);
    EXPECT_EQ(Record().p136, 2);
    EXPECT_EQ(*stress->text_id, kHigh);
    stress->on_activate(stress);
    EXPECT_EQ(ChoiceList.selected, 2) << "reopened at High";
    EXPECT_EQ(ChoiceList.count, 3);

    // The refresh takes the request as the record's level.
    Record().p136 = 0;
    stress->on_refresh(stress);
    EXPECT_EQ(Record().p136, 2);

    // The learning list has two entries, while the stress list has three.
    Choose(learning, kOn, 1);
    EXPECT_EQ(Record().p141, 1);
    EXPECT_EQ(*learning->text_id, kOn);
    learning->on_activate(learning);
    EXPECT_EQ(ChoiceList.selected, 1);
    EXPECT_EQ(ChoiceList.count, 2);
}

}  // namespace
