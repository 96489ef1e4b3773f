// The sensor set-up's pages of a digital pH sensor by touch: the list row opens its page with its
// rows, a number typed into the first row, the page closed and the set-up saved: the channel's
// stored monitoring record holds it, and the page shows it again when the set-up is opened anew
// (and after a restart from "MAIN.bin").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_settings_sensor.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "ui_codes.h"
#include "ui_screen_qdx_setup.h"
#include "ui_screen_qdx_setup_page.h"
#include "ui_screen_sensor_monitor.h"

namespace {

enum class Stored : std::uint8_t { kU16, kFloat };

struct QdxPage {
    const char* what;
    std::uint32_t list_row;
    std::vector<std::u16string> labels;
    const char16_t* typed;  // into the first row
    const char16_t* shown;  // by the row afterwards
    double value;           // stored
    std::uint16_t param;
    Stored kind;
    std::function<double(const SensorMonitorRecord&)> stored;
};

// Test names and failures show the page, not its bytes.
void PrintTo(const QdxPage& page, std::ostream* out) {
    *out << page.what;
}

double StoredParam(std::uint16_t param, Stored kind) {
    if (kind == Stored::kFloat) {
        float value = NAN;
        EXPECT_EQ(APP_CONFDATA_GetParam(param, 0, &value, sizeof value), 1);
        return value;
    }
    std::uint16_t value = 0;
    EXPECT_EQ(APP_CONFDATA_GetParam(param, 0, &value, sizeof value), 1);
    return value;
}

class QdxPagesE2e : public e2e::PhTwoPointE2e, public ::testing::WithParamInterface<QdxPage> {
  protected:
    // The set-up screen, its list row: the page on top.
    void OpenPage(const QdxPage& page) {
        Post({EVT_OPEN_SCREEN, SCREEN_QDX_SETUP, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
        ASSERT_TRUE(Touch(page.list_row));
        ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE);
    }
};

const QdxPage kPages[] = {
    // TTM reset between the two numbers: a No/Yes row.
    {"PhMonitor",
     WID_QDX_LIST_FIRST + 0,
     {u"TTM Initial", u"TTM Reset", u"ACT Initial"},
     u"200",
     u"200.0",
     200.0,
     134,
     Stored::kFloat,
     [](const SensorMonitorRecord& r) { return r.p134; }},
    {"PhCip",
     WID_QDX_LIST_FIRST + 1,
     {u"Max Cycles", u"Temp", u"Duration"},
     u"88",
     u"88",
     88.0,
     129,
     Stored::kU16,
     [](const SensorMonitorRecord& r) { return r.p129; }},
    {"PhSip",
     WID_QDX_LIST_FIRST + 2,
     {u"Max Cycles", u"Temp", u"Duration"},
     u"77",
     u"77",
     77.0,
     131,
     Stored::kU16,
     [](const SensorMonitorRecord& r) { return r.p131; }},
    {"PhAutoclave",
     WID_QDX_LIST_FIRST + 3,
     {u"Max Cycles"},
     u"55",
     u"55",
     55.0,
     133,
     Stored::kU16,
     [](const SensorMonitorRecord& r) { return r.p133; }},
};

TEST_P(QdxPagesE2e, PageRowIsStoredWithTheSetUp) {
    const QdxPage& page = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    ASSERT_NO_FATAL_FAILURE(OpenPage(page));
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
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST), page.shown);
    ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 500)) << "the save waits";

    EXPECT_DOUBLE_EQ(page.stored(*APP_SETTINGS_GetSensorMonitorSaved(0)), page.value);
    EXPECT_DOUBLE_EQ(StoredParam(page.param, page.kind), page.value);
    ASSERT_NO_FATAL_FAILURE(OpenPage(page));
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST), page.shown) << "the set-up opened again";

    Restart();
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
    EXPECT_DOUBLE_EQ(StoredParam(page.param, page.kind), page.value) << "after a restart";
    ASSERT_NO_FATAL_FAILURE(OpenPage(page));
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST), page.shown) << "after a restart";
}

// The monitor page's three rows, saved: the sensor is written with the initial time to
// maintenance (200 days), the time to maintenance started anew from it (TTM Reset "Yes": 200 x 24
// = 4800 h) and the adaptive calibration timer's initial 150 days (3600 h). After a restart the
// instrument reads them back from the sensor's memory.
TEST_F(QdxPagesE2e, MonitorPageIsWrittenIntoTheSensor) {
    const QdxPage& monitor = kPages[0];
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    ASSERT_NO_FATAL_FAILURE(OpenPage(monitor));
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST));
    ASSERT_TRUE(TypeNumber(u"200"));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 1), u"No");
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST + 1));
    ASSERT_TRUE(Choose(u"Yes"));
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 1), u"Yes");
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST + 2));
    ASSERT_TRUE(TypeNumber(u"150"));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 2), u"150.0");
    const Image before = Sensor().GetImage();
    ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 500)) << "the save waits";
    RunMs(2000);
    EXPECT_NE(Sensor().GetImage(), before) << "nothing written into the sensor";

    Restart();
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
    RunMs(2000);
    const auto field = [](std::size_t row) {
        float value = NAN;
        EXPECT_EQ(SENSOR_MEM_DecodeField(0, SensorMapPhCalData[row], &value, sizeof value, nullptr),
                  1U)
            << "field " << row;
        return value;
    };
    EXPECT_FLOAT_EQ(field(5), 200.0F) << "TTM initial (days)";
    EXPECT_FLOAT_EQ(field(3), 4800.0F) << "TTM (hours) started anew";
    std::uint32_t act_hours = 0;
    EXPECT_EQ(
        SENSOR_MEM_DecodeField(0, SensorMapPhCalData[8], &act_hours, sizeof act_hours, nullptr),
        1U);
    EXPECT_EQ(act_hours, 3600U) << "ACT initial (hours)";
}

// The CIP page's cycle limit in use: without a limit the sensor monitor shows no CIP counter; with
// 88 typed and saved it counts the sensor's CIP cycles against it ("0" cycles, within the limit),
// and so after a restart.
TEST_F(QdxPagesE2e, CipLimitTurnsTheMonitorsCounterOn) {
    const auto cip_row = [this] {
        Post({EVT_OPEN_SCREEN, SCREEN_SENSOR_MONITOR, 0, 0});
        RunMs(1000);
        EXPECT_EQ(Top(), SCREEN_SENSOR_MONITOR);
        const SensorMonitorRow row = UI_ScreenSensorMonitor_Row(MONITOR_KIND_CIP);
        EXPECT_TRUE(Touch(WID_BACK_KEY));
        RunMs(100);
        return row;
    };
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    SensorMonitorRow row = cip_row();
    EXPECT_STREQ(row.value, "");
    EXPECT_STREQ(row.unit, "") << "a CIP counter without a limit";
    ASSERT_NO_FATAL_FAILURE(OpenPage(kPages[1]));
    ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST));
    ASSERT_TRUE(TypeNumber(u"88"));
    RunMs(100);
    ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 500)) << "the save waits";
    RunMs(2000);
    row = cip_row();
    EXPECT_STREQ(row.value, "0");
    EXPECT_STREQ(row.unit, "cycles");
    EXPECT_EQ(row.symbol, MONITOR_SYMBOL_OK);

    Restart();
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
    RunMs(2000);
    row = cip_row();
    EXPECT_STREQ(row.unit, "cycles") << "after a restart";
}

INSTANTIATE_TEST_SUITE_P(Pages, QdxPagesE2e, ::testing::ValuesIn(kPages),
                         [](const auto& page_info) { return std::string(page_info.param.what); });

}  // namespace
