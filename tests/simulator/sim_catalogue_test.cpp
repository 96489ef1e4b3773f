// The sensor model catalogue: image names by page and display name, the name lists by kind, the
// digital model table, and the model proposed from parameters set through the store. Expected
// names and counts are worked from the model lists by hand.
#include "sim_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "sensor_image_names.h"

namespace {

TEST(SimCatalogue, ImageNamesCarryThePageNumberAndOnlyExistingPagesHaveThem) {
    struct Case {
        std::uint32_t page;
        const char* name;
        const char* image;
    };
    // An empty expected image means no image is found. Letter case must match exactly, a prefix of
    // a name does not match, and the pages run from 0 to 5, so page 6 and anything larger find
    // nothing.
    const Case kCases[] = {
        {1, "Vexon8027i G", "DO_Vexon8027i_1.txt"},
        {3, "pH/ORP", "ANALOG_3.txt"},
        {0, "Vexon1927i", "PH_Vexon1927i_0.txt"},
        {5, "2CH_TDL", "TDL_2CH_5.txt"},
        {1, "vexon1927i", ""},     // letter case counts
        {1, "Vexon2777i-T1", ""},  // a table name without a row
        {1, "Vexon8027i", ""},     // a prefix of a name
        {6, "Vexon1927i", ""},     // no sixth page
        {300, "Vexon1927i", ""},   // far beyond the rows
        {0xFFFFFFFF, "Vexon1927i", ""},
    };
    for (const Case& c : kCases) {
        // The trace names the page and model of a failing case, since every case runs through the
        // same check.
        SCOPED_TRACE(std::to_string(c.page) + " " + c.name);
        EXPECT_EQ(SimGetModelImageName(c.page, c.name), c.image);
    }

    // A temporary catalogue of two pages.
    SensorModelCatalogue two;
    // With two blocks only pages 0 and 1 exist. Page 1 of "Kondrix" has an image, but page 2
    // returns an empty name.
    SimBuildSensorModelList(&two, 2);
    EXPECT_EQ(SimModelImageName(two, 1, "Kondrix"), "COND_RXLII_1.txt");
    EXPECT_EQ(SimModelImageName(two, 2, "Kondrix"), "");
    SensorModelCatalogue many;
    // A request for 200 blocks is capped at SIM_MODEL_BLOCK_MAX.
    SimBuildSensorModelList(&many, 200);
    EXPECT_EQ(many.block_count, SIM_MODEL_BLOCK_MAX);
}

TEST(SimCatalogue, NameListsFollowTheKindMask) {
    struct Case {
        std::uint32_t mask;
        std::uint32_t count;
        const char* first;
        const char* last;
    };
    // The count for both kinds is the sum of the single kinds: 23 digital plus 8 analog gives 31.
    // The list starts with the first digital name and ends with the last analog one. Mask 4
    // matches no kind, so it gives an empty list.
    const Case kCases[] = {
        {MODEL_KIND_DIGITAL, 23, "Vexon1927i", "2CH_TDL"},
        {MODEL_KIND_ANALOG, 8, "pH/ORP", "O3"},
        {MODEL_KIND_DIGITAL | MODEL_KIND_ANALOG, 31, "Vexon1927i", "O3"},
        {4, 0, nullptr, nullptr},
    };
    const SensorModelCatalogue& catalogue = SimProgramCatalogue();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mask);
        // Every block in range must give the same list for a mask.
        for (std::uint32_t block = 0; block < SIM_MODEL_BLOCK_MAX; ++block) {
            // Both outputs start with stale values ("stale", 99). This shows the call replaces the
            // list and the count rather than appending to them.
            std::vector<std::string_view> names{"stale"};
            std::uint32_t count = 99;
            ASSERT_EQ(SimListModelNames(catalogue, block, c.mask, &names, &count), 1);
            ASSERT_EQ(count, c.count);
            ASSERT_EQ(names.size(), c.count);
            if (c.count != 0) {
                EXPECT_EQ(names.front(), c.first);
                EXPECT_EQ(names.back(), c.last);
            }
        }
    }
    std::vector<std::string_view> names{"stale"};
    std::uint32_t count = 99;
    // A block beyond the range returns 0 and still clears both outputs.
    EXPECT_EQ(SimListModelNames(catalogue, 6, 3, &names, &count), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(count, 0u);
}

TEST(SimCatalogue, DigitalImagesOfTheFirstPageAreShippedTextsButTheThirdLacksTheQdx97Pair) {
    std::vector<std::string_view> digital;
    // A null count pointer is accepted when only the names are wanted.
    SimListModelNames(SimProgramCatalogue(), 1, MODEL_KIND_DIGITAL, &digital, nullptr);
    ASSERT_EQ(digital.size(), 23u);
    for (const std::string_view name : digital) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SENSOR_IMAGE_FindNumber(SimGetModelImageName(1, name)).has_value());
    }
    // The page-3 images that the image table does not know are collected. Exactly the two QDX97
    // names must be missing.
    std::set<std::string> missing;
    for (const std::string_view name : digital) {
        const std::string image = SimGetModelImageName(3, name);
        if (!SENSOR_IMAGE_FindNumber(image).has_value()) {
            missing.insert(image);
        }
    }
    EXPECT_EQ(missing, (std::set<std::string>{"PH_QDX97_3.txt", "PHORP_QDX97_3.txt"}));
}

TEST(SimCatalogue, PageSelectionsAreKeptPerPage) {
    EXPECT_EQ(SimGetPageSelection(0), "");
    // Page 50 is out of range: setting it is ignored and reading it gives an empty name, while
    // page 49 keeps its value.
    SimSetPageSelection(1, "Lumbra");
    SimSetPageSelection(49, "O2 Hi");
    SimSetPageSelection(50, "nowhere");
    EXPECT_EQ(SimGetPageSelection(1), "Lumbra");
    EXPECT_EQ(SimGetPageSelection(3), "");
    EXPECT_EQ(SimGetPageSelection(49), "O2 Hi");
    EXPECT_EQ(SimGetPageSelection(50), "");
    // Selections are process-wide state, so they are cleared again for later tests.
    SimSetPageSelection(1, "");
    SimSetPageSelection(49, "");
}

TEST(SimCatalogue, DigitalModelsMapToTheirSensorTypes) {
    struct Case {
        const char* name;
        bool found;
        std::uint8_t type;
        bool qdx97;
    };
    // Lookup is exact. "kondrix" and the analog "pH/ORP" are not found, and an empty name is not
    // found either. Only the QDX97-style models carry qdx97_mark.
    const Case kCases[] = {
        {"zOVOVIDI97", true, 0, true},     {"zOZOR97", true, 0, true},
        {"Lumbra", true, 0, false},        {"Kondrix-P1", true, 5, false},
        {"Vexon8022i G", true, 15, false}, {"Vexon3477i", true, 8, false},
        {"2CH_TDL", true, 21, false},      {"2777TOCi", false, 0, false},
        {"Vadar Ared", false, 0, false},   {"kondrix", false, 0, false},
        {"pH/ORP", false, 0, false},       {"", false, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto entry = SimFindDigitalModel(c.name);
        ASSERT_EQ(entry.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(entry->sensor_type, c.type);
            EXPECT_EQ(entry->qdx97_mark, c.qdx97);
        }
    }
    // Every digital row of the catalogue connects something.
    for (const SensorModelRow& row : SensorModelRows) {
        // Only rows whose mask is exactly the digital bit are checked. Rows with more bits set are
        // skipped.
        if (row.kind_mask == MODEL_KIND_DIGITAL) {
            EXPECT_TRUE(SimFindDigitalModel(row.display_name).has_value()) << row.display_name;
        }
    }
}

class SimDefaultModel : public ::testing::Test {
  protected:
    // Each test starts from a freshly initialised configuration image, so no value stored by an
    // earlier test carries over.
    void SetUp() override { APP_CONFDATA_InitImage(); }
    static void Store(std::uint8_t channel, std::uint8_t type, const std::string& model,
                      std::uint8_t tdl_mode) {
        // The sensor type sits at index channel * 2 + 1, so channel 0 uses index 1 and channel 1
        // uses index 3.
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SENSOR_TYPE, channel * 2u + 1, &type, 1), 1);
        std::array<char, SIM_MODEL_TEXT_SIZE> text{};
        // The text buffer is zero-filled and gets at most its own size in bytes, so a model that
        // fills the buffer has no terminating zero.
        std::copy_n(model.begin(), std::min(model.size(), text.size()), text.begin());
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SENSOR_MODEL_TEXT, channel, text.data(), text.size()),
                  1);
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_TDL_CHANNEL_MODE, channel, &tdl_mode, 1), 1);
    }
};

TEST_F(SimDefaultModel, TypeAndStoredTextProposeAModel) {
    struct Case {
        std::uint8_t type;
        const char* stored;
        std::uint8_t tdl_mode;
        const char* proposed;
    };
    // A stored text that names a model of the given type is proposed as it is; otherwise the
    // type's default is proposed. For example, "lumbra" with type 0 fails the case-sensitive match
    // and gives "Vexon1927i". For type 21 the TDL mode decides: a nonzero mode (1 or 7) gives
    // "2CH_TDL" and mode 0 gives "1CH_TDL", whatever the text says.
    const Case kCases[] = {
        {0, "Vexon1927i-P1", 0, "Vexon1927i"},
        {0, "Lumbra", 0, "Lumbra"},
        {0, "zOVOVIDI97", 0, "zOVOVIDI97"},
        {0, "lumbra", 0, "Vexon1927i"},
        {1, "KWV", 0, "Vexon8527i"},
        {2, "Vexon8077i", 0, "Vexon8077i"},
        {2, "", 0, "QRD947"},
        {4, "", 0, "2777TOCi"},
        {6, "Kondrix-P1", 0, "Kondrix-P1"},
        {6, "Kondrix", 0, "Kondrix"},
        {7, "", 0, "Vexon3477i"},
        {9, "", 0, ""},
        {11, "Vadar Ared", 0, "Vadar Ared"},
        {10, "Vadar", 0, ""},
        {12, "KWV", 0, "KWV"},
        {12, "Lumbra", 0, "Vexon8037i"},
        {13, "clarO3", 0, "clarO3"},
        {16, "Vexon2777i-T2", 0, "Vexon2777i-T2"},
        {17, "", 0, "Vexon2277i"},
        {18, "Lumbra", 0, "Vexon1927i"},
        {19, "Vexon5877/D3", 0, "Vexon5877/D3"},
        {19, "Vexon5877/D2", 0, ""},
        {20, "", 0, "Vexon1927i"},
        {21, "1CH_TDL", 1, "2CH_TDL"},
        {21, "2CH_TDL", 0, "1CH_TDL"},
        {21, "", 7, "2CH_TDL"},
    };
    // Both channels run the whole table. Each Store overwrites the channel's last values, so the
    // proposal must come only from the current case.
    for (const std::uint8_t channel : {0, 1}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::to_string(channel) + ": " + std::to_string(c.type) + " " + c.stored);
            Store(channel, c.type, c.stored, c.tdl_mode);
            EXPECT_EQ(SimDefaultDigitalModel(channel), c.proposed);
        }
    }
}

TEST_F(SimDefaultModel, AModelTextWithoutZeroIsSeventeenCharacters) {
    // The 20-character text is kept as its first 17 characters. That unknown model falls back to
    // the type-0 default.
    Store(1, 0, "Vexon6987i-T1ABCDEFG", 0);  // cut to 17 bytes by the store
    EXPECT_EQ(SimStoredModelText(1), "Vexon6987i-T1ABCD");
    EXPECT_EQ(SimDefaultDigitalModel(1), "Vexon1927i");
    Store(1, 0, "Vexon6987i-T1", 0);
    EXPECT_EQ(SimStoredModelText(1), "Vexon6987i-T1");
    EXPECT_EQ(SimDefaultDigitalModel(1), "Vexon6987i-T1");
    // Only channels 0 and 1 exist, so channel 2 reads as empty.
    EXPECT_EQ(SimStoredModelText(2), "") << "no third channel";
}

}  // namespace
