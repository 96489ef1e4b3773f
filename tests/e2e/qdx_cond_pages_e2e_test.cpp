// The sensor set-up's cleaning-cycle pages of the command conductivity sensor Kondrix by touch
// (CONFIG menu, the sensor set-up row, the list row): the page's rows, the maximum cycle count
// typed and the counter reset answered "Yes", the page closed and the set-up saved. The channel's
// stored monitoring record holds the count, the page shows it again, and the sensor is sent its
// statistics with the counter reset ("S134").
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_channel.h"
#include "app_confdata.h"
#include "app_settings_sensor.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "sensor_catalogue_e2e.h"
#include "ui_codes.h"
#include "ui_screen_qdx_setup.h"
#include "ui_screen_qdx_setup_page.h"
#include "ui_screen_sensor_ident.h"

namespace {

using e2e::kChannel;

constexpr int kConfigKey = 4;                  // front key of the home menu's CONFIG
constexpr std::size_t kConfigRowQdxSetup = 3;  // ConfigMenuItems

struct CondPage {
    const char* what;
    std::uint32_t list_row;
    const char16_t* typed;  // the maximum cycle count
    std::uint16_t param;
    std::function<std::uint16_t(const SensorMonitorRecord&)> stored;
};

void PrintTo(const CondPage& page, std::ostream* out) {
    *out << page.what;
}

const CondPage kCondPages[] = {
    {"Cip", WID_QDX_LIST_FIRST + 0, u"1234", 215,
     [](const SensorMonitorRecord& r) { return r.p215; }},
    {"Sip", WID_QDX_LIST_FIRST + 1, u"4321", 217,
     [](const SensorMonitorRecord& r) { return r.p217; }},
};

class QdxCondPagesE2e : public e2e::SensorCatalogueE2e,
                        public ::testing::WithParamInterface<CondPage> {
  protected:
    // Kondrix identified, accepted and running on channel 0.
    void StartKondrix() {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        Choose("Kondrix");
        ASSERT_TRUE(RunTicking(
            [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); }, 3000))
            << Message();
        ASSERT_TRUE(Touch(ITEM_PROMPT_YES));
        ASSERT_TRUE(
            RunTicking([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; }, 3000));
        RunTicking([] { return false; }, 300);
    }
    // From the measurement screen: CONFIG, the sensor set-up, the page's list row.
    void OpenPage(std::uint32_t list_row) {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowQdxSetup));
        ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
        ASSERT_TRUE(Touch(list_row));
        ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE);
    }
    // Whether a request holding command went to the sensor from request index from on.
    bool Sent(std::string_view command, std::size_t from) const {
        const std::vector<e2e::E2eSensorBoard::Bytes> requests = board_->Requests();
        return std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end(),
                           [command](const auto& bytes) {
                               return std::search(bytes.begin(), bytes.end(), command.begin(),
                                                  command.end()) != bytes.end();
                           });
    }
};

TEST_P(QdxCondPagesE2e, CycleLimitIsStoredAndTheCounterResetSent) {
    const CondPage& page = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartKondrix());
    ASSERT_NO_FATAL_FAILURE(OpenPage(page.list_row));
    const std::vector<std::u16string> labels = {u"Max Cycles", u"Temp", u"Reset"};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto label = static_cast<std::uint32_t>(WID_QDX_PAGE_LABEL_FIRST + k);
        const auto row = static_cast<std::uint32_t>(WID_QDX_PAGE_ROW_FIRST + k);
        SCOPED_TRACE(k);
        if (k < labels.size()) {
            EXPECT_EQ(ElementText(label), labels[k]);
            EXPECT_TRUE(Touchable(row));
        } else {
            EXPECT_FALSE(ItemShown(row));
        }
    }
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST));
    ASSERT_TRUE(TypeNumber(page.typed));
    RunTicking([] { return false; }, 10);
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST), page.typed);
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 2), u"No");
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST + 2));
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"Yes"));
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 2), u"Yes");
    ASSERT_FALSE(Sent("S134", 0));
    const std::size_t before = board_->Requests().size();
    ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_CONFIG_MENU; }, 500))
        << "the save waits";

    const std::uint16_t typed = static_cast<std::uint16_t>(std::stoul(
        std::string(page.typed, page.typed + std::char_traits<char16_t>::length(page.typed))));
    EXPECT_EQ(page.stored(*APP_SETTINGS_GetSensorMonitorSaved(kChannel)), typed);
    std::uint16_t param = 0;
    ASSERT_EQ(APP_CONFDATA_GetParam(page.param, kChannel, &param, sizeof param), 1);
    EXPECT_EQ(param, typed);
    EXPECT_TRUE(RunTicking([&] { return Sent("S134", before); }, 500))
        << "the sensor's counter was not reset";

    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowQdxSetup));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    ASSERT_TRUE(Touch(page.list_row));
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST), page.typed) << "the set-up opened again";
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 2), u"No") << "a reset is asked for once";
}

INSTANTIATE_TEST_SUITE_P(Pages, QdxCondPagesE2e, ::testing::ValuesIn(kCondPages),
                         [](const auto& page_info) { return std::string(page_info.param.what); });

}  // namespace
