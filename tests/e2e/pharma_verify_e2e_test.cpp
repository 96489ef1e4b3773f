// Pharma Waters Verify on the analog Cond4e channel by touch (CAL menu, the row, the kind chosen
// in its list, Start, the reference resistor typed, Next): the kind chosen is the input checked.
// "Conductivity" takes the resistance (typed in kohm, the keyboard's first prefix) for the cell (K
// = 0.1 per cm: 100 ohm stands for 1000 uS/cm, the limits +-0.1 uS/cm) and compares the channel's
// reading, which the page's 100.00 ohm makes exactly 1000 uS/cm; "Temperature" takes a Pt1000
// resistance (1000 ohm stands for 0 degC, the limits +-2 degC) and compares the channel's
// temperature (25 degC on the page).
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app_channel.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "sensor_catalogue_e2e.h"
#include "ui_codes.h"
#include "ui_menus.h"
#include "ui_screen_pharma_verify.h"

namespace {

using e2e::kChannel;

constexpr int kCalKey = 3;                // front key of the home menu's CAL
constexpr std::size_t kCalRowPharma = 6;  // CalMenuItems
constexpr std::uint16_t kFirstRowArea = 6;
constexpr std::uint16_t kPagerDownArea = 11;
constexpr std::size_t kMenuRows = 5;
constexpr std::uint8_t kTypeCond4e = 8;
constexpr std::uint32_t kCaption = 12476;  // entry prompt; check page: the input's label

struct PharmaCase {
    const char* what;
    const char16_t* kind;
    const char16_t* prompt;
    const char16_t* reference;  // kohm for the conductivity, ohm for the temperature
    const char16_t* label;      // of the check page
    const char16_t* upper;
    const char16_t* lower;
    const char16_t* result;
};

void PrintTo(const PharmaCase& c, std::ostream* out) {
    *out << c.what;
}

const PharmaCase kCases[] = {
    {"ConductivityPasses", u"Conductivity", u"Enter Conductivity Resistance", u"0.1", u"Cond:",
     u"1000.1", u"999.90", u"Pass"},
    {"ConductivityFails", u"Conductivity", u"Enter Conductivity Resistance", u"0.2", u"Cond:",
     u"500.10", u"499.90", u"Fail"},
    {"TemperatureFails", u"Temperature", u"Enter Temperature Resistance", u"1000", u"Temp:", u"2.0",
     u"-2.0", u"Fail"},
    {"TemperaturePasses", u"Temperature", u"Enter Temperature Resistance", u"1097.35", u"Temp:",
     u"27.0", u"23.0", u"Pass"},
};

class PharmaVerifyE2e : public e2e::SensorCatalogueE2e,
                        public ::testing::WithParamInterface<PharmaCase> {
  protected:
    // The CAL menu's row of CalMenuItems record, as the CONFIG menu's rows are touched.
    void TouchCalRow(std::size_t record) {
        ASSERT_NE(CalMenuItems[record].visible & 0xFF, 0U) << "the row is hidden";
        std::size_t shown = 0;
        for (std::size_t k = 0; k < record; ++k) {
            shown += (CalMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        for (std::size_t page = 0; page < shown / kMenuRows; ++page) {
            ASSERT_TRUE(TouchAt(kPagerDownArea));
        }
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstRowArea + shown % kMenuRows)));
        RunTicking([] { return false; }, 10);
    }
};

TEST_P(PharmaVerifyE2e, ChosenKindIsTheInputChecked) {
    const PharmaCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"Cond4e", kTypeCond4e));
    ASSERT_TRUE(RunTicking(
        [this] {
            const std::optional<float> value = LineValue(e2e::kUnitSiemensPerCm);
            return Top() == SCREEN_HOME && value && std::fabs(*value - 1000e-6F) < 0.5e-6F;
        },
        1500))
        << Lines();

    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kCalKey));
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    ASSERT_NO_FATAL_FAILURE(TouchCalRow(kCalRowPharma));
    ASSERT_EQ(Top(), SCREEN_PHARMA_VERIFY);
    EXPECT_EQ(ItemText(WID_PHARMA_CHANNEL_ROW), u"CHAN_1");
    EXPECT_EQ(ItemText(WID_PHARMA_KIND_ROW), u"Conductivity");
    ASSERT_TRUE(Touch(WID_PHARMA_KIND_ROW));
    ASSERT_TRUE(e2e::E2eSystem::Choose(c.kind));
    EXPECT_EQ(ItemText(WID_PHARMA_KIND_ROW), c.kind);
    ASSERT_TRUE(Touch(WID_PHARMA_START));
    ASSERT_EQ(Top(), SCREEN_PHARMA_VERIFY_STEP);
    EXPECT_EQ(ElementText(kCaption), c.prompt);
    ASSERT_TRUE(Touch(WID_PHARMA_REFERENCE));
    ASSERT_TRUE(TypeNumber(c.reference));
    RunTicking([] { return false; }, 10);
    ASSERT_TRUE(Touch(WID_PHARMA_NEXT_DONE));
    EXPECT_EQ(ElementText(kCaption), c.label);
    EXPECT_TRUE(RunTicking([this, &c] { return ElementText(WID_PHARMA_RESULT) == c.result; }, 300))
        << "shows " << Narrow(ElementText(WID_PHARMA_RESULT)) << " for "
        << Narrow(ElementText(WID_PHARMA_MEASURED));
    EXPECT_EQ(ElementText(WID_PHARMA_UPPER), c.upper);
    EXPECT_EQ(ElementText(WID_PHARMA_LOWER), c.lower);
    ASSERT_TRUE(Touch(WID_PHARMA_NEXT_DONE));  // Done
    EXPECT_EQ(Top(), SCREEN_PHARMA_VERIFY);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PharmaVerifyE2e, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

}  // namespace
