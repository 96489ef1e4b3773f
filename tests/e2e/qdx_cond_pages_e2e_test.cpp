// The sensor set-up's cleaning-cycle pages of the command conductivity sensor Kondrix by touch
// (CONFIG menu, the sensor set-up row, the list row): the page's rows, the maximum cycle count
// typed and the counter reset answered "Yes", the page closed and the set-up saved. The channel's
// stored monitoring record holds the count, the page shows it again, and the sensor is sent its
// statistics with the counter reset ("S134"). The memory-page conductivity sensor Vexon3477i gets
// the longer pages with temperature and duration; its counters are reset in its memory.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_settings_sensor.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "sensor_catalogue_e2e.h"
#include "sensor_map.h"
#include "sensor_value.h"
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

class QdxCondE2e : public e2e::SensorCatalogueE2e {
  protected:
    // The sensor model identified, accepted and running on channel 0.
    void StartSensor(std::string_view model) {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        ASSERT_NO_FATAL_FAILURE(AttachSensor(model));
    }
    void StartKondrix() { StartSensor("Kondrix"); }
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

class QdxCondPagesE2e : public QdxCondE2e, public ::testing::WithParamInterface<CondPage> {};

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

// The memory-page conductivity sensor Vexon3477i (a 4-electrode conductivity sensor with its data
// in memory pages) has the longer cleaning-cycle pages: Max Cycles, Temp, Duration and Reset. The
// SIP page first (its temperature bounds the CIP temperature from above: with none set the CIP
// temperature takes no value), then the CIP page; each typed row is shown, both counter resets
// answered "Yes", the set-up saved. The monitoring record and the parameters hold the values, the
// measurement configuration gets them, the sensor's CIP and SIP counters in its memory are
// written 0, and both pages show the values again when the set-up is opened anew.
struct MemoryCondPage {
    const char* what;
    std::uint32_t list_row;
    const char16_t* typed[3];  // Max Cycles, Temp, Duration
};

// The sensor's cycle counters: items of the sensor data and rows of its memory's data page.
constexpr std::uint16_t kCipCounter = 0;
constexpr std::uint16_t kSipCounter = 1;
constexpr std::size_t kCipRow = 3;
constexpr std::size_t kSipRow = 2;

constexpr MemoryCondPage kMemorySip{"SIP", WID_QDX_LIST_FIRST + 1, {u"45", u"121", u"75"}};
constexpr MemoryCondPage kMemoryCip{"CIP", WID_QDX_LIST_FIRST + 0, {u"123", u"85", u"40"}};

class QdxMemoryCondPagesE2e : public QdxCondE2e {
  protected:
    // On the set-up screen: the page's rows, the three numbers typed and the reset answered Yes,
    // back to the set-up screen.
    void FillPage(const MemoryCondPage& page) {
        SCOPED_TRACE(page.what);
        ASSERT_TRUE(Touch(page.list_row));
        ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE);
        const std::vector<std::u16string> labels = {u"Max Cycles", u"Temp", u"Duration", u"Reset"};
        for (std::size_t k = 0; k < labels.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(ElementText(static_cast<std::uint32_t>(WID_QDX_PAGE_LABEL_FIRST + k)),
                      labels[k]);
            EXPECT_TRUE(Touchable(static_cast<std::uint32_t>(WID_QDX_PAGE_ROW_FIRST + k)));
        }
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const auto row = static_cast<std::uint32_t>(WID_QDX_PAGE_ROW_FIRST + k);
            ASSERT_TRUE(Touch(row));
            ASSERT_TRUE(TypeNumber(page.typed[k]));
            RunTicking([] { return false; }, 10);
            ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE) << "the number was refused";
            EXPECT_EQ(ItemText(row), page.typed[k]);
        }
        EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 3), u"No");
        ASSERT_TRUE(Touch(WID_QDX_PAGE_ROW_FIRST + 3));
        ASSERT_TRUE(e2e::E2eSystem::Choose(u"Yes"));
        EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 3), u"Yes");
        ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
        ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    }
    // The sensor's counter of row (2 SIP, 3 CIP) as its memory holds it: the library keeps the
    // memory of the connected sensor in its image text (bytes in hex, page p at byte 32 p) and
    // saves every write there.
    std::uint16_t SensorCounter(std::size_t row) const {
        std::ifstream file(board_->Folder() / "COND_Vexon3477i_1.txt", std::ios::binary);
        std::vector<std::uint8_t> image;
        std::string token;
        while (file >> token) {
            image.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
        }
        const SensorFieldDescriptor& field = SensorMapCondData[row];
        std::uint8_t bytes[SENSOR_MEM_PAGE_SIZE] = {};
        const std::size_t at = std::size_t{field.page} * SENSOR_MEM_PAGE_SIZE;
        if (image.size() < at + SENSOR_MEM_PAGE_SIZE) {
            ADD_FAILURE() << "the sensor's image holds " << image.size() << " bytes";
            return 0xFFFF;
        }
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), SENSOR_MEM_PAGE_SIZE, bytes);
        std::uint16_t value = 0xFFFF;
        EXPECT_EQ(SENSOR_VALUE_DecodePage(field, bytes, &value, sizeof value, nullptr), 1);
        return value;
    }
};

TEST_F(QdxMemoryCondPagesE2e, CleaningLimitsAreStoredAndTheCountersReset) {
    ASSERT_NO_FATAL_FAILURE(StartSensor("Vexon3477i"));
    // Cycles the instrument has counted (CIP 9, SIP 7) and written into the sensor.
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, kCipCounter, kChannel, std::uint16_t{9});
    APP_DATA_SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, kSipCounter, kChannel, std::uint16_t{7});
    APP_CHANNEL_RequestStatisticsJob(kChannel);
    ASSERT_TRUE(RunTicking(
        [this] { return SensorCounter(kCipRow) == 9 && SensorCounter(kSipRow) == 7; }, 1000));
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunTicking([] { return false; }, 10);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowQdxSetup));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    ASSERT_NO_FATAL_FAILURE(FillPage(kMemorySip));
    ASSERT_NO_FATAL_FAILURE(FillPage(kMemoryCip));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_CONFIG_MENU; }, 500))
        << "the save waits";
    EXPECT_TRUE(RunTicking(
        [this] { return SensorCounter(kCipRow) == 0 && SensorCounter(kSipRow) == 0; }, 1000))
        << "the sensor keeps CIP " << SensorCounter(kCipRow) << " and SIP "
        << SensorCounter(kSipRow);

    const SensorMonitorRecord& saved = *APP_SETTINGS_GetSensorMonitorSaved(kChannel);
    EXPECT_EQ(saved.p228, 45);
    EXPECT_FLOAT_EQ(saved.p229, 121.0F);
    EXPECT_EQ(saved.p231, 75);
    EXPECT_EQ(saved.p226, 123);
    EXPECT_FLOAT_EQ(saved.p227, 85.0F);
    EXPECT_EQ(saved.p230, 40);
    std::uint16_t cycles = 0;
    ASSERT_EQ(APP_CONFDATA_GetParam(226, kChannel, &cycles, sizeof cycles), 1);
    EXPECT_EQ(cycles, 123);
    float temperature = 0.0F;
    ASSERT_EQ(APP_CONFDATA_GetParam(229, kChannel, &temperature, sizeof temperature), 1);
    EXPECT_FLOAT_EQ(temperature, 121.0F);
    // The measurement's cycle counting uses the configuration items.
    const auto config_u16 = [](std::uint16_t item) {
        return APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_CONFIG, DD_TYPE_U16, item, kChannel);
    };
    const auto config_float = [](std::uint16_t item) {
        return APP_DATA_GetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, item, kChannel);
    };
    EXPECT_EQ(config_u16(5), 123);
    EXPECT_FLOAT_EQ(config_float(22), 85.0F);
    EXPECT_EQ(config_u16(7), 45);
    EXPECT_FLOAT_EQ(config_float(24), 121.0F);
    EXPECT_EQ(config_u16(10), 40);
    EXPECT_EQ(config_u16(11), 75);

    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowQdxSetup));
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    for (const MemoryCondPage* page : {&kMemorySip, &kMemoryCip}) {
        ASSERT_TRUE(Touch(page->list_row));
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(ItemText(static_cast<std::uint32_t>(WID_QDX_PAGE_ROW_FIRST + k)),
                      page->typed[k])
                << page->what << " row " << k << " when the set-up opened again";
        }
        EXPECT_EQ(ItemText(WID_QDX_PAGE_ROW_FIRST + 3), u"No") << "a reset is asked for once";
        ASSERT_TRUE(Touch(WID_QDX_PAGE_BACK));
    }
}

}  // namespace
