// Selectable unit lists: the exclusion sets of the filter, and the lists by sensor type and by
// channel with the channel's own exclusions (redox, second gas).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app_settings_channel.h"
#include "mea_unit_lists.h"
#include "mea_units_test_support.h"

namespace {

std::vector<UnitCode> Codes(const UnitCode* list, std::uint8_t count) {
    // Copies the first count codes of the list. A count of 0 gives an empty vector.
    return {list, list + count};
}
bool Has(const std::vector<UnitCode>& codes, UnitCode code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Every code 0-123 once.
struct AllCodes {
    // Each entry holds its own index, so the filter's output can be checked both by value and by
    // order.
    UnitCode codes[124];
    AllCodes() {
        for (UnitCode code = 0; code < 124; ++code) {
            codes[code] = code;
        }
    }
};

// Only variant_is_2 is set. The first test shows that this combination excludes nothing, while
// clearing the flag drops 30, 31 and 51.
constexpr UnitFilterFlags kNone{.variant_is_2 = true};

TEST(MeaUnitFilter, NoExclusionReturnsTheInputItself) {
    const AllCodes all;
    const UnitCode* out = nullptr;
    std::uint8_t count = 0;
    MEA_FilterUnitCodes(&out, &count, all.codes, 124, kNone);
    // With nothing excluded the filter hands back the input array itself with the full count, not
    // a copy.
    EXPECT_EQ(out, all.codes);
    EXPECT_EQ(count, 124);
}

TEST(MeaUnitFilter, EachSetDropsItsCodesInInputOrder) {
    const AllCodes all;
    struct Case {
        UnitFilterFlags flags;
        std::vector<UnitCode> dropped;
    };
    // Each case changes exactly one flag from kNone, so the codes dropped in that case belong to
    // that flag alone.
    UnitFilterFlags unit_set = kNone;
    unit_set.unit_set = true;
    UnitFilterFlags variant = kNone;
    variant.variant_is_2 = false;
    UnitFilterFlags one_channel = kNone;
    one_channel.one_channel = true;
    UnitFilterFlags no_redox = kNone;
    no_redox.no_redox = true;
    UnitFilterFlags one_gas = kNone;
    one_gas.one_gas = true;
    UnitFilterFlags hart = kNone;
    hart.hart = true;
    // Nine single codes plus three ranges of 11 codes each give 9 + 33 = 42, which the last check
    // confirms.
    std::vector<UnitCode> hart_codes = {4, 6, 9, 10, 19, 37, 38, 65, 70};
    for (UnitCode code = 40; code <= 50; ++code)
        hart_codes.push_back(code);
    for (UnitCode code = 80; code <= 90; ++code)
        hart_codes.push_back(code);
    for (UnitCode code = 99; code <= 109; ++code)
        hart_codes.push_back(code);
    const Case kCases[] = {
        {unit_set, {8, 41, 42, 48, 52, 74, 75, 80, 81, 109, 116, 119, 121, 122}},
        {variant, {30, 31, 51}},
        {one_channel, {9, 10, 19, 49}},
        {no_redox, {23}},
        {one_gas, {112, 114}},
        {hart, hart_codes},
    };
    for (const Case& c : kCases) {
        const UnitCode* out = nullptr;
        std::uint8_t count = 0;
        MEA_FilterUnitCodes(&out, &count, all.codes, 124, c.flags);
        // Any exclusion yields a separate buffer, so the input is never filtered in place.
        ASSERT_NE(out, all.codes);
        const std::vector<UnitCode> kept = Codes(out, count);
        // The kept size equals 124 minus the listed drops (for example 122 for one gas), so no
        // other code is lost. Because the input is ascending, being sorted means input order is
        // kept.
        EXPECT_EQ(kept.size(), 124 - c.dropped.size());
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        for (const UnitCode code : c.dropped) {
            EXPECT_FALSE(Has(kept, code)) << code;
        }
    }
    EXPECT_EQ(hart_codes.size(), 42u);
}

class MeaUnitLists : public mea_test::UnitFixture {
  protected:
    static std::vector<UnitCode> ByChannel(std::uint8_t type) {
        const UnitCode* out = nullptr;
        std::uint8_t count = 0;
        MEA_UnitCodesByChannel(0, type, &out, &count);
        // A type without a list leaves out as nullptr, which is returned here as an empty vector.
        return out == nullptr ? std::vector<UnitCode>{} : Codes(out, count);
    }
};

TEST_F(MeaUnitLists, RedoxOnlyForSensorsThatMeasureIt) {
    Kind(0, 0, 0);
    EXPECT_TRUE(Has(ByChannel(0), 23));
    Class1();
    EXPECT_FALSE(Has(ByChannel(0), 23));
    Class2();
    EXPECT_FALSE(Has(ByChannel(0), 23));
    Class1(0x04);
    EXPECT_TRUE(Has(ByChannel(0), 23));
    // Not running yet: offered.
    Class1();
    // While the channel is in reset state, code 23 is offered even after Class1().
    CHANNEL_STATE[0] = CHANNEL_STATE_RESET;
    EXPECT_TRUE(Has(ByChannel(0), 23));
}

TEST_F(MeaUnitLists, AnalyserWithOneGas) {
    TdlGasRecord* gases = APP_SETTINGS_GetTdlGas(0);
    ASSERT_NE(gases, nullptr);
    // With channel 0's second gas set to 0, codes 112 and 114 are dropped while 111 and 113 stay;
    // setting it to 1 brings both back.
    gases->second_gas = 0;
    std::vector<UnitCode> codes = ByChannel(21);
    EXPECT_TRUE(Has(codes, 111));
    EXPECT_TRUE(Has(codes, 113));
    EXPECT_FALSE(Has(codes, 112));
    EXPECT_FALSE(Has(codes, 114));
    gases->second_gas = 1;
    codes = ByChannel(21);
    EXPECT_TRUE(Has(codes, 112));
    EXPECT_TRUE(Has(codes, 114));
}

TEST_F(MeaUnitLists, ATypeWithoutAListLeavesTheOutputsAlone) {
    // The marker pointer and the count 77 reveal any write. Types 4 and 14 must leave both
    // untouched.
    const UnitCode marker[] = {99};
    const UnitCode* out = marker;
    std::uint8_t count = 77;
    MEA_UnitCodesByChannel(0, 4, &out, &count);
    MEA_UnitCodesBySensorType(4, &out, &count);
    MEA_UnitCodesBySensorType(14, &out, &count);
    EXPECT_EQ(out, marker);
    EXPECT_EQ(count, 77);
    MEA_UnitCodesBySensorType(13, &out, &count);
    // Type 13 does have a list, and the list keeps its own order, which is not ascending.
    EXPECT_EQ(Codes(out, count), (std::vector<UnitCode>{0, 53, 54, 55, 7, 8}));
}

// Every code a list offers that has a converter row resolves to one.
TEST_F(MeaUnitLists, OfferedCodesHaveConverters) {
    for (const std::uint8_t type : {0, 1, 2, 3, 5, 12, 13, 14, 15, 16, 17, 21}) {
        for (const UnitCode code : ByChannel(type)) {
            if (code == 0 || (code >= 41 && code <= 50) || (code >= 80 && code <= 82)) {
                continue;  // no unit, or flow units without a converter
            }
            const auto row =
                std::find_if(std::begin(UnitCreatorTable), std::end(UnitCreatorTable),
                             [code](const UnitCreatorRow& r) { return r.code == code; });
            // The assertion must come before row is dereferenced, because end() would be read
            // otherwise.
            ASSERT_NE(row, std::end(UnitCreatorTable)) << code;
            EXPECT_NE(row->create, nullptr) << "type " << int{type} << " code " << code;
        }
    }
}

}  // namespace
