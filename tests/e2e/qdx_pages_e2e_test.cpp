// The sensor set-up's cleaning-cycle pages of a digital pH sensor by touch: the list row opens its
// page with its rows, a number typed into the first row, the page closed and the set-up saved:
// the channel's stored monitoring record holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_confdata.h"
#include "app_settings_sensor.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_screen_qdx_setup.h"
#include "ui_screen_qdx_setup_page.h"

namespace {

struct QdxPage {
    const char* what;
    std::uint32_t list_row;
    std::vector<std::u16string> labels;
    const char16_t* typed;
    std::uint16_t param;
    std::function<std::uint32_t(const SensorMonitorRecord&)> stored;
};

// Test names and failures show the page, not its bytes.
void PrintTo(const QdxPage& page, std::ostream* out) {
    *out << page.what;
}

class QdxPagesE2e : public e2e::PhTwoPointE2e, public ::testing::WithParamInterface<QdxPage> {};

const QdxPage kPages[] = {
    {"PhSip",
     WID_QDX_LIST_FIRST + 2,
     {u"Max Cycles", u"Temp", u"Duration"},
     u"77",
     131,
     [](const SensorMonitorRecord& r) { return r.p131; }},
    {"PhAutoclave",
     WID_QDX_LIST_FIRST + 3,
     {u"Max Cycles"},
     u"55",
     133,
     [](const SensorMonitorRecord& r) { return r.p133; }},
};

TEST_P(QdxPagesE2e, PageRowIsStoredWithTheSetUp) {
    const QdxPage& page = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    Post({EVT_OPEN_SCREEN, SCREEN_QDX_SETUP, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    ASSERT_TRUE(Touch(page.list_row));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE);
    for (std::size_t k = 0; k < 4; ++k) {
        const auto label = static_cast<std::uint32_t>(WID_QDX_PAGE_LABEL_FIRST + k);
        const auto row = static_cast<std::uint32_t>(WID_QDX_PAGE_ROW_FIRST + k);
        SCOPED_TRACE(k);
        if (k < page.labels.size()) {
            EXPECT_EQ(ElementText(label), page.labels[k]);
            EXPECT_TRUE(Touchable(row));
        } else {
            EXPECT_FALSE(ItemShown(row));
        }
    }
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST));
    ASSERT_TRUE(TypeNumber(page.typed));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST), page.typed);
    ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 500)) << "the save waits";

    const std::uint32_t typed = static_cast<std::uint32_t>(std::stoul(std::string(
        std::u16string_view(page.typed).begin(), std::u16string_view(page.typed).end())));
    EXPECT_EQ(page.stored(*APP_SETTINGS_GetSensorMonitorSaved(0)), typed);
    std::uint16_t param = 0;
    ASSERT_EQ(APP_CONFDATA_GetParam(page.param, 0, &param, sizeof param), 1);
    EXPECT_EQ(param, typed);
}

INSTANTIATE_TEST_SUITE_P(Pages, QdxPagesE2e, ::testing::ValuesIn(kPages),
                         [](const auto& page_info) { return std::string(page_info.param.what); });

}  // namespace
