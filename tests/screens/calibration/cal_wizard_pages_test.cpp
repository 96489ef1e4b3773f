// The pages of the sensor calibration wizard: what each page shows for its build argument, the
// live value and reference of the measuring page, the result page, the save wait box and the
// process route's two screens; the pages against their reference images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_hold.h"
#include "app_queue.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_screen_test_support.h"
#include "cal_wizard.h"
#include "cal_wizard_pages.h"
#include "gui_icon.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_db_variables.h"
#include "vt_timer.h"
#include "wizard_pattern.h"

namespace {

using cal_screen_test::DrivenScreenFixture;

// Method and quantity codes that OpenWizard writes into context bytes 3 and 6 before the wizard
// opens.
constexpr std::uint8_t kOnePoint = 0;
constexpr std::uint8_t kTwoPoint = 1;
constexpr std::uint8_t kProcess = 2;
constexpr std::uint8_t kPh = 1;
constexpr std::uint8_t kOrp = 2;
constexpr std::uint8_t kDegC = 3;

constexpr DataItemId CtxB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
// Named context items that the wizard pages read and write; the ids below are only those the tests
// touch.
constexpr DataItemId kMethod = CtxB(3);
constexpr DataItemId kQuantity = CtxB(6);
constexpr DataItemId kValueStatus = CtxB(8);
constexpr DataItemId kStabilityMode = CtxB(0);
constexpr DataItemId kBufferSet = CtxB(20);
constexpr DataItemId kBufferResult = CtxB(21);
constexpr DataItemId kSlope = CtxF(0);
constexpr DataItemId kOffset = CtxF(2);
constexpr DataItemId kLive = CtxF(4);
constexpr DataItemId kReferenceTemp = CtxF(5);
constexpr DataItemId kReference = CtxF(6);
constexpr DataItemId kReferenceOrp = CtxF(8);
constexpr DataItemId kOrpOffset = CtxF(9);
constexpr DataItemId kOffsetMv = CtxF(16);
constexpr DataItemId kSlopeMv = CtxF(17);

class CalWizardPages : public DrivenScreenFixture {
  protected:
    // The wizard state is reset before each test. HistoryPh sets up the layout-B sensor that most
    // tests assume.
    void SetUp() override {
        DrivenScreenFixture::SetUp();
        UI_ScreenCalWizard_Reset_i();
        HistoryPh();  // layout B unless a test says otherwise
    }
    // Reset again on the way out so that wizard state does not carry into the next test.
    void TearDown() override {
        UI_ScreenCalWizard_Reset_i();
        DrivenScreenFixture::TearDown();
    }
    // Replaces the layout-B sensor for the cases that need a plain one; it is called before
    // OpenWizard so the page sees it.
    void NotLayoutB() { Kind(1, 1, 4, 1); }

    // Method and quantity must be in the context before Reopen, because the wizard reads them when
    // it opens.
    ScreenWidget* OpenWizard(std::uint8_t method, std::uint8_t quantity) {
        Put(kMethod, 0, method);
        Put(kQuantity, 0, quantity);
        return Reopen(SCREEN_CAL_WIZARD);
    }
    // A page of the table built and filled on the open wizard, as the engine shows a step.
    void ShowPage(CalWizardPage page, std::uint32_t argument) {
        // The header's children are removed first so that only the built page's widgets remain.
        // Build then fill, in that order, as the engine does for a step.
        GUI_DestroyChildren(&screen_->header);
        const CalPageRow* row = CAL_Wizard_PageRow(page);
        ASSERT_NE(row, nullptr);
        row->build(screen_, argument);
        row->fill(screen_);
    }
    std::u16string Message() const { return LabelText(WID_WIZ_MESSAGE); }
    std::u16string Label(std::uint32_t id) const { return LabelText(id); }
    // Returns 0 when the item is missing or has no text id, so a missing key fails the comparison
    // instead of crashing.
    std::uint16_t ItemTextId(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->text_id != nullptr ? *item->text_id : 0;
    }
    static std::uint8_t TemplateState(std::uint32_t id) {
        return *UI_Element_FindTemplate(id)->state;
    }
    // Resolves a text id into its string so that page labels can be compared with the text table.
    static std::u16string TextOf(std::uint16_t id) {
        char16_t text[ITEM_TEXT_UNITS] = {};
        GUI_SetText(text, ITEM_TEXT_UNITS, id);
        return text;
    }
    // A keyboard entry handed to field 12463, as SCREEN_KEYBOARD returns it.
    void Type(const char16_t* entry) {
        // The entry is copied into the field's text, and then EVT_SET_VALUE is sent to the field's
        // own handler, which parses and stores it.
        MenuItemWidget* field = Item(WID_WIZ_REFERENCE);
        ASSERT_NE(field, nullptr);
        GUI_CopyText16(field->text, ITEM_TEXT_UNITS, entry);
        const AppEvent set{EVT_SET_VALUE, WID_WIZ_REFERENCE, 0, 0};
        field->header.handler(&field->header, &set);
    }
    // 2-Point pH (variant 1) on its first measuring page.
    void ToFirstPoint() {
        // Next sends the start; EVT_CAL_STARTED moves to step 1; Commands drains what the step
        // issued so later checks see only new commands.
        OpenWizard(kTwoPoint, kPh);
        ASSERT_EQ(CalWizardVariant, 1);
        Press(WID_CAL_WIZARD_NEXT);
        Send(EVT_CAL_STARTED);
        ASSERT_EQ(CalStepIndex, 1);
        Commands();
    }
};

// ---- Messages and value texts ----------------------------------------------------------------

TEST(CalWizardPagesData, MessageTableByBuildArgument) {
    struct Case {
        std::uint32_t argument;
        std::uint16_t text;
    };
    constexpr Case kCases[] = {{0, 247},  {1, 1646},  {3, 1647}, {12, 351}, {13, 265}, {16, 270},
                               {17, 353}, {18, 1648}, {11, 0},   {14, 0},   {19, 0},   {256, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(CAL_WizardPages_MessageText(c.argument), c.text);
    }
}

// Expected texts worked by hand from the decimals rule (4 below 10, 3 below 100, 2 below 1000, 1
// below 10000, at most the quantity's) and the placeholders.
TEST(CalWizardPagesData, LiveValueText) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        std::uint8_t quantity;
        float value;
        std::uint8_t status;
        const char16_t* text;
    };
    const Case kCases[] = {
        {kPh, 9.87654f, 0, u"9.88"},   {kPh, -0.0f, 0, u"0.00"},
        {kPh, 7.0f, 0, u"7.00"},       {kOrp, 123.456f, 0, u"123.46"},
        {kOrp, 1234.5f, 0, u"1234.5"}, {kOrp, 5.4321f, 0, u"5.432"},
        {kOrp, 9999.5f, 0, u"*****"},  {kOrp, -9999.5f, 0, u"_____"},
        {kOrp, 9999.4f, 0, u"9999.4"}, {kPh, kNan, 0, u"-----"},
        {kPh, kInf, 0, u"-----"},      {kPh, -kInf, 0, u"-----"},
        {kDegC, 25.04f, 0, u"25.0"},   {kDegC, 3.0f, 0, u"3.0"},
        {kPh, 7.0f, 1, u"*****"},      {kPh, 7.0f, 2, u"_____"},
        {kPh, 7.0f, 3, u"-----"},      {29, 12.3456f, 0, u"12.346"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.quantity} << " " << c.value << " " << int{c.status});
        char16_t text[24] = {};
        CAL_WizardPages_ValueText(c.value, c.status, CAL_WizardPages_Quantity(c.quantity), text,
                                  std::size(text));
        EXPECT_EQ(std::u16string(text), c.text);
    }
}

// A typed text that is not a number reads 0; one beyond the float range the nearer limit.
TEST(CalWizardPagesData, TypedReference) {
    const CalWizardQuantityRow& ph = CAL_WizardPages_Quantity(kPh);
    struct Case {
        const char* text;
        float value;
    };
    const Case kCases[] = {{"4.01", 4.01f},  {" +7", 7.0f},    {"-1.5", -1.5f},
                           {"abc", 0.0f},    {"", 0.0f},       {"1e40", 16.0f},
                           {"-1e40", -2.0f}, {"1e999", 16.0f}, {"-1e999", -2.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CAL_WizardPages_ReadReference(c.text, ph), c.value);
    }
}

// ---- Pages ----------------------------------------------------------------------------------

TEST_F(CalWizardPages, PromptKeysByArgument) {
    OpenWizard(kTwoPoint, kPh);
    EXPECT_EQ(Message(), TextOf(247));
    EXPECT_TRUE(Has(WID_CAL_WIZARD_CANCEL));
    EXPECT_TRUE(Has(WID_CAL_WIZARD_NEXT));
    EXPECT_FALSE(Has(WID_CAL_WIZARD_BACK));
    EXPECT_EQ(LabelText(WID_WIZ_TITLE), u"Ch1 pH/ORP 2-Point");
    EXPECT_EQ(std::u16string(GUI_GetDynamicText(0xFFFE)), u"Ch1 pH/ORP 2-Point");
    EXPECT_EQ(TemplateState(WID_WIZ_MARKER), CAL_WIZARD_REFERENCE_NONE);
    for (const std::uint32_t argument : {0u, 2u, 10u, 17u}) {
        SCOPED_TRACE(argument);
        ShowPage(CAL_WIZARD_PAGE_PROMPT, argument);
        EXPECT_EQ(Has(WID_CAL_WIZARD_BACK), argument == 2 || argument == 17);
        EXPECT_EQ(Item(WID_CAL_WIZARD_NEXT)->value, argument);
        EXPECT_EQ(Message(), TextOf(CAL_WizardPages_MessageText(argument)));
        EXPECT_EQ(*Element(WID_WIZ_ICON)->state, CAL_WIZARD_ICON_PLAIN);
        EXPECT_EQ(screen_->value, argument);
    }
}

// Arguments 4 and 7 give the same text on both kinds, with key 13. Arguments 5 and 8 give 351 on
// layout B and their own texts otherwise, with key 12. Cancel always resets the channel.
TEST_F(CalWizardPages, SaveOutcomeByArgumentAndSensor) {
    struct Case {
        std::uint32_t argument;
        bool layout_b;
        std::uint16_t text;
        std::uint16_t key;
    };
    constexpr Case kCases[] = {
        {4, true, 249, 13}, {4, false, 249, 13}, {7, true, 254, 13}, {7, false, 254, 13},
        {5, true, 351, 12}, {5, false, 250, 12}, {8, true, 351, 12}, {8, false, 255, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.argument << " B " << c.layout_b);
        if (c.layout_b) {
            HistoryPh();
        } else {
            NotLayoutB();
        }
        OpenWizard(kTwoPoint, kPh);
        ShowPage(CAL_WIZARD_PAGE_SAVE, c.argument);
        EXPECT_EQ(Message(), TextOf(c.text));
        EXPECT_EQ(ItemTextId(WID_CAL_WIZARD_CANCEL), c.key);
        EXPECT_EQ(Item(WID_CAL_WIZARD_CANCEL)->on_activate, UI_ScreenCalWizard_ResetChannel);
    }
}

// Byte variable 224 is 105 for variant 10 and 100 otherwise; the loop covers both by running pH
// and degC.
TEST_F(CalWizardPages, OutOfLimitsPageChoosesItsMessage) {
    for (const std::uint8_t quantity : {kPh, kDegC}) {
        SCOPED_TRACE(int{quantity});
        OpenWizard(kOnePoint, quantity);
        ShowPage(CAL_WIZARD_PAGE_LIMITS, 3);
        EXPECT_EQ(GUI_GetByteVariable(224), CalWizardVariant == 10 ? 105 : 100);
        EXPECT_EQ(screen_->layout, PAGE_CAL_WIZARD_LIMITS);
        EXPECT_EQ(screen_->focused_element, 73);
        for (const std::uint32_t id : {WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_RECAL,
                                       WID_CAL_WIZARD_BACK, WID_CAL_WIZARD_NEXT}) {
            EXPECT_TRUE(Has(id)) << id;
        }
        EXPECT_EQ(ItemTextId(WID_CAL_WIZARD_RECAL), 27);
        EXPECT_EQ(Item(WID_CAL_WIZARD_NEXT)->value, 3U);
    }
}

// Cancel ends on the end page: 251, or 265 for process and temperature calibrations; a board
// communication error on 270. Each with Exit only.
TEST_F(CalWizardPages, EndPageTexts) {
    struct Case {
        std::uint8_t method;
        std::uint8_t quantity;
        std::uint16_t text;
    };
    constexpr Case kCases[] = {{kOnePoint, kPh, 251},
                               {kTwoPoint, kPh, 251},
                               {kOnePoint, kDegC, 265},
                               {kProcess, kPh, 265}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.method} << "/" << int{c.quantity});
        OpenWizard(c.method, c.quantity);
        Commands();
        // Cancel is queued; DeliverAll processes it so the wizard reaches the end step.
        Press(WID_CAL_WIZARD_CANCEL);
        DeliverAll();
        EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
        EXPECT_EQ(Message(), TextOf(c.text));
        EXPECT_EQ(ItemTextId(WID_CAL_WIZARD_CANCEL), 12);
        EXPECT_FALSE(Has(WID_CAL_WIZARD_NEXT));
    }
    OpenWizard(kTwoPoint, kPh);
    Send(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Message(), u"Board communication error!");
    EXPECT_EQ(ItemTextId(WID_CAL_WIZARD_CANCEL), 12);
}

// ---- Measuring page -------------------------------------------------------------------------

TEST_F(CalWizardPages, StoredReferenceIsClampedAndWrittenBack) {
    // Buffer set 0 selects typed entry, so the marker below is the typed one.
    Put(kBufferSet, 0, std::uint8_t{0});
    struct Case {
        float stored;
        float clamped;
        const char16_t* text;
    };
    // 20 is clamped to the pH maximum 16, and NaN and -5 to the minimum -2; each clamped value is
    // written back to the reference item.
    const Case kCases[] = {{20.0f, 16.0f, u"16.00"},
                           {std::numeric_limits<float>::quiet_NaN(), -2.0f, u"-2.000"},
                           {-5.0f, -2.0f, u"-2.000"},
                           {4.01f, 4.01f, u"4.010"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        Put(kReference, 0, c.stored);
        // ToFirstPoint reopens the wizard, so each case's stored value is read afresh.
        ToFirstPoint();
        EXPECT_EQ(Read<float>(kReference, 0), c.clamped);
        EXPECT_EQ(Text(WID_WIZ_REFERENCE), c.text);
        EXPECT_EQ(TemplateState(WID_WIZ_MARKER), CAL_WIZARD_REFERENCE_TYPED);
        EXPECT_EQ(Label(WID_WIZ_E76), u"Point1");
        EXPECT_EQ(Label(WID_WIZ_E78), u"pH");
    }
}

TEST_F(CalWizardPages, TypedReferenceGoesToTheQuantitysItem) {
    struct Case {
        std::uint8_t method;
        std::uint8_t quantity;
        const char16_t* entry;
        DataItemId item;
        float value;
    };
    // The item written depends on the quantity: pH goes to context float 6, ORP to 8 and degC to
    // 5. Text that is not a number stores 0.
    const Case kCases[] = {
        {kTwoPoint, kPh, u"4.01", kReference, 4.01f},
        {kOnePoint, kOrp, u"250", kReferenceOrp, 250.0f},
        {kOnePoint, kDegC, u"30.5", kReferenceTemp, 30.5f},
        {kTwoPoint, kPh, u"abc", kReference, 0.0f},
        {kTwoPoint, kPh, u"99", kReference, 16.0f},  // clamped by the fill
    };
    Put(kBufferSet, 0, std::uint8_t{0});
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.quantity} << " " << c.value);
        OpenWizard(c.method, c.quantity);
        ShowPage(CAL_WIZARD_PAGE_MEASURE, 1);
        Type(c.entry);
        EXPECT_EQ(Read<float>(c.item, 0), c.value);
    }
}

// pH with a buffer table: no entry, the recognised buffer shown; "-----" while none is.
TEST_F(CalWizardPages, BufferRecognition) {
    // Buffer set 1, stability mode 0 and buffer result 0 put the page in buffer recognition with
    // Next enabled.
    Put(kBufferSet, 0, std::uint8_t{1});
    Put(kStabilityMode, 0, std::uint8_t{0});
    Put(kBufferResult, 0, std::uint8_t{0});
    Put(kReference, 0, 7.0f);
    ToFirstPoint();
    EXPECT_EQ(TemplateState(WID_WIZ_MARKER), CAL_WIZARD_REFERENCE_BUFFER);
    EXPECT_EQ(Text(WID_WIZ_REFERENCE), u"");
    EXPECT_EQ(Label(WID_WIZ_E83), u"7.00");
    EXPECT_NE(Item(WID_CAL_WIZARD_NEXT)->header.enabled, 0);
    Put(kReference, 0, 4.01f);
    // Each measure request refreshes the shown buffer from the reference item.
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(Label(WID_WIZ_E83), u"4.01");
    Put(kBufferResult, 0, std::uint8_t{1});
    // Result 1 means no buffer is recognised: the label shows dashes and Next is disabled.
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(Label(WID_WIZ_E83), u"-----");
    EXPECT_EQ(Item(WID_CAL_WIZARD_NEXT)->header.enabled, 0);
}

TEST_F(CalWizardPages, LiveValueOnTheMeasuringPage) {
    Put(kBufferSet, 0, std::uint8_t{0});
    ToFirstPoint();
    Put(kLive, 0, 6.98765f);
    Put(kValueStatus, 0, std::uint8_t{0});
    Send(EVT_CAL_MEASURE_REQUESTED);
    // 6.98765 is shown with pH's 2 decimals; status 2 then replaces it with the underscore
    // placeholder.
    EXPECT_EQ(Label(WID_WIZ_E82), u"6.99");
    Put(kValueStatus, 0, std::uint8_t{2});
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(Label(WID_WIZ_E82), u"_____");
}

// ---- Result ---------------------------------------------------------------------------------

TEST_F(CalWizardPages, ResultPages) {
    // The pH result page shows slope and offset each with its mV value; -58.75 prints as "-58.8"
    // at one decimal.
    Put(kSlope, 0, 99.3f);
    Put(kSlopeMv, 0, -58.75f);
    Put(kOffset, 0, 7.08f);
    Put(kOffsetMv, 0, -4.7f);
    Put(kOrpOffset, 0, 12.6f);
    OpenWizard(kTwoPoint, kPh);
    ShowPage(CAL_WIZARD_PAGE_RESULT, 5);
    EXPECT_EQ(screen_->layout, PAGE_CAL_WIZARD_RESULT_PH);
    EXPECT_EQ(Label(WID_WIZ_E76), u"Slope");
    EXPECT_EQ(Label(WID_WIZ_E77), u"99.3");
    EXPECT_EQ(Label(WID_WIZ_E78), u"%");
    EXPECT_EQ(Label(WID_WIZ_E79), u"-58.8");
    EXPECT_EQ(Label(WID_WIZ_E80), u"mV/pH");
    EXPECT_EQ(Label(WID_WIZ_E81), u"Offset");
    EXPECT_EQ(Label(WID_WIZ_E82), u"7.08");
    EXPECT_EQ(Label(WID_WIZ_E83), u"pH");
    EXPECT_EQ(Label(12484), u"-4.7");
    EXPECT_EQ(Label(12485), u"mV");
    for (const std::uint32_t id : {WID_CAL_WIZARD_ADJUST, WID_CAL_WIZARD_CALIBRATE,
                                   WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_BACK}) {
        EXPECT_TRUE(Has(id)) << id;
    }

    Put(kOffset, 0, -1.25f);
    // Temperature shows only the offset, hides the slope labels and offers Adjust without
    // Calibrate.
    OpenWizard(kOnePoint, kDegC);
    ShowPage(CAL_WIZARD_PAGE_RESULT, 5);
    EXPECT_EQ(screen_->layout, PAGE_CAL_WIZARD_RESULT);
    EXPECT_FALSE(LabelShown(WID_WIZ_E76));
    EXPECT_FALSE(LabelShown(WID_WIZ_E77));
    EXPECT_EQ(Label(WID_WIZ_E79), u"Offset");
    EXPECT_EQ(Label(WID_WIZ_E80), u"-1.2");  // -1.25 rounds to the even digit
    EXPECT_TRUE(Has(WID_CAL_WIZARD_ADJUST));
    EXPECT_FALSE(Has(WID_CAL_WIZARD_CALIBRATE));

    // For ORP the offset 12.6 prints with no decimals as "13", and Calibrate is offered.
    OpenWizard(kOnePoint, kOrp);
    ShowPage(CAL_WIZARD_PAGE_RESULT, 5);
    EXPECT_EQ(Label(WID_WIZ_E77), u"100.0");
    EXPECT_EQ(Label(WID_WIZ_E80), u"13");
    EXPECT_EQ(Label(WID_WIZ_E81), u"mV ORP");
    EXPECT_TRUE(Has(WID_CAL_WIZARD_CALIBRATE));
}

// ---- Save wait box --------------------------------------------------------------------------

// The box of a layout-B sensor counts from "0%" on layout 399; variant 10 (temperature) and other
// sensors get the plain box (381), the result page's labels left as they were.
TEST_F(CalWizardPages, SaveWaitBoxByLayout) {
    struct Case {
        std::uint8_t method;
        std::uint8_t quantity;
        bool layout_b;
        const char16_t* percent;
        const char16_t* title;
        const char* reference;
    };
    const Case kCases[] = {
        {kTwoPoint, kPh, true, u"0%", u"Ch1 pH/ORP 2-Point", "cal_wizard_save_box_b"},
        {kTwoPoint, kPh, false, u"Slope", u"Ch1 pH/ORP 2-Point", "cal_wizard_save_box"},
        {kOnePoint, kDegC, true, u"", u"Ch1 Temperature 1-Point", nullptr},
    };
    // The degC case has no reference image, so only its texts are checked.
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.method} << "/" << int{c.quantity} << " B " << c.layout_b);
        if (c.layout_b) {
            HistoryPh();
        } else {
            NotLayoutB();
        }
        OpenWizard(c.method, c.quantity);
        ShowPage(CAL_WIZARD_PAGE_RESULT, 5);
        // Adjust and then the wait timeout bring up the save box. Its texts are read from the
        // templates because the box is drawn from them.
        Press(WID_CAL_WIZARD_ADJUST);
        Commands();
        Send(EVT_WAIT_TIMEOUT);
        const std::u16string percent(UI_Element_FindTemplate(WID_CAL_WIZARD_PROGRESS)->text);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(std::u16string(UI_Element_FindTemplate(WID_WIZ_TITLE)->text), c.title);
        EXPECT_EQ(std::u16string(GUI_GetDynamicText(0xFFFE)), c.title);
        EXPECT_EQ(*UI_Element_FindTemplate(WID_WIZ_ICON)->state, CAL_WIZARD_ICON_WAIT);
        EXPECT_EQ(std::u16string(UI_Element_FindTemplate(WID_WIZ_MESSAGE)->text),
                  u"Please wait...");
        if (c.reference != nullptr) {
            test_support::ExpectFrame(c.reference);
        }
    }
}

// ---- Process route --------------------------------------------------------------------------

TEST_F(CalWizardPages, ProcessCaptureThenReferenceEntry) {
    // The calibration hold is set before opening; the process route must clear bit 0 when it sends
    // the start.
    APP_HOLD_Set(HOLD_CALIBRATION, 1);
    Put(kLive, 0, 6.98765f);
    OpenWizard(kProcess, kPh);
    // The value the Done key captures is on the page, with the empty prefix before the unit.
    EXPECT_EQ(Label(WID_WIZ_E82), u"6.99");
    EXPECT_EQ(Label(WID_WIZ_E80), u"");
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & 1u, 0u);
    EXPECT_EQ(*Element(WID_WIZ_ICON)->state, CAL_WIZARD_ICON_CAPTURE);
    EXPECT_EQ(Message(), TextOf(253));
    EXPECT_EQ(Label(WID_WIZ_E81), u"pH");
    EXPECT_EQ(screen_->value, 1U);
    ExpectPage("cal_wizard_capture", {WID_CAL_WIZARD_CANCEL});
    // Capture records the point and moves the run state to 2. Once the point is recorded, one back
    // event to the home menu is queued.
    Press(WID_CAL_WIZARD_CAPTURE);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    EXPECT_EQ(CalRunState, 2U);
    Send(EVT_CAL_POINT_RECORDED);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    EXPECT_EQ(events[0].argument1, SCREEN_HOME_MENU);

    // After the point is recorded, reopening shows the reference entry on the measuring layout
    // instead of the capture page; 6.5 is shown with 3 decimals.
    Put(kReference, 0, 6.5f);
    OpenWizard(kProcess, kPh);
    EXPECT_EQ(screen_->layout, PAGE_CAL_WIZARD_MEASURE);
    EXPECT_EQ(*Element(WID_WIZ_ICON)->state, CAL_WIZARD_ICON_ENTRY);
    EXPECT_FALSE(Shown(WID_CAL_WIZARD_BACK));
    EXPECT_EQ(Text(WID_WIZ_REFERENCE), u"6.500");
    // The value-entry icon is drawn on the measuring layout.
    ExpectPage("cal_wizard_reference_entry", {WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_NEXT});
    // Pending events are delivered first, so that Next is what sends DOCAL.
    DeliverAll();
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
}

// ---- Reference images -----------------------------------------------------------------------

TEST_F(CalWizardPages, PagesMatchTheirReferences) {
    // Same buffer setup as BufferRecognition, so the measuring image shows recognised buffer 7.00
    // with Next enabled.
    Put(kBufferSet, 0, std::uint8_t{1});
    Put(kStabilityMode, 0, std::uint8_t{0});
    Put(kBufferResult, 0, std::uint8_t{0});
    Put(kReference, 0, 7.0f);
    Put(kLive, 0, 7.01f);
    OpenWizard(kTwoPoint, kPh);
    ExpectPage("cal_wizard_prompt", {WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_NEXT});
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    ExpectPage("cal_wizard_measure_buffer",
               {WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_BACK, WID_CAL_WIZARD_NEXT});
    ShowPage(CAL_WIZARD_PAGE_LIMITS, 4);
    ExpectPage("cal_wizard_limits", {WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_RECAL,
                                     WID_CAL_WIZARD_BACK, WID_CAL_WIZARD_NEXT});
    Put(kSlope, 0, 99.3f);
    Put(kSlopeMv, 0, -58.75f);
    Put(kOffset, 0, 7.08f);
    Put(kOffsetMv, 0, -4.7f);
    ShowPage(CAL_WIZARD_PAGE_RESULT, 5);
    ExpectPage("cal_wizard_result_ph", {WID_CAL_WIZARD_ADJUST, WID_CAL_WIZARD_CALIBRATE,
                                        WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_BACK});
    ShowPage(CAL_WIZARD_PAGE_SAVE, 4);
    ExpectPage("cal_wizard_saved", {WID_CAL_WIZARD_CANCEL});
    // The temperature result image is taken on a fresh wizard, with Adjust and without Calibrate.
    OpenWizard(kOnePoint, kDegC);
    ShowPage(CAL_WIZARD_PAGE_RESULT, 5);
    ExpectPage("cal_wizard_result_temperature",
               {WID_CAL_WIZARD_ADJUST, WID_CAL_WIZARD_CANCEL, WID_CAL_WIZARD_BACK});
}

}  // namespace
