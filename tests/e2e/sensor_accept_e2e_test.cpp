// The answer to the first start's sensor question on the next start from the same MAIN.bin: a
// sensor accepted ("Yes") is the channel's known sensor from then on, so the next start does not
// ask again and the channel measures as soon as it has started; a sensor refused ("No") is not
// stored, so the next start asks again.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app_channel_machine.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_screen_sensor_ident.h"

namespace {

struct AnswerCase {
    const char* name;
    std::uint32_t answer;  // the question's key touched at the first start
    bool asked_again;      // what the next start does
};
constexpr AnswerCase kAnswers[] = {
    {"Yes", ITEM_PROMPT_YES, false},
    {"No", ITEM_PROMPT_NO, true},
};
void PrintTo(const AnswerCase& param, std::ostream* out) {
    *out << param.name;
}

class SensorAnswerKeptE2e : public e2e::PhTwoPointE2e,
                            public ::testing::WithParamInterface<AnswerCase> {
  protected:
    bool Asked() const { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); }
    bool Measuring() const {
        return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING && Top() == SCREEN_HOME;
    }
};

TEST_P(SensorAnswerKeptE2e, NextStartFollowsTheAnswer) {
    const AnswerCase& c = GetParam();
    Sensor().SetImage(e2e::PlainPhImage(250.0F, 10.0F));
    Start();
    ASSERT_TRUE(RunUntil([this] { return Asked(); }, 3000)) << "top 0x" << std::hex << Top();
    ASSERT_TRUE(Touch(c.answer));
    ASSERT_TRUE(RunUntil([this] { return !Asked(); }, 100));
    RunMs(3000);

    Restart();
    ASSERT_FALSE(Asked());
    if (c.asked_again) {
        EXPECT_TRUE(RunUntil([this] { return Asked(); }, 3000)) << "not asked again";
        return;
    }
    // Until the channel measures on the home screen the question never comes up.
    bool asked = false;
    EXPECT_TRUE(RunUntil(
        [this, &asked] {
            asked = asked || Asked();
            return Measuring();
        },
        3000))
        << "top 0x" << std::hex << Top() << " state " << int(CHANNEL_STATE[0]);
    EXPECT_FALSE(asked) << "the accepted sensor was asked about again";
}

INSTANTIATE_TEST_SUITE_P(Answers, SensorAnswerKeptE2e, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<AnswerCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
