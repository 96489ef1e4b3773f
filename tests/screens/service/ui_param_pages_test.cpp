// Page kinds of the parameter setting screen by sensor type, and the page key's swaps.
#include "ui_param_pages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each case pairs a sensor type byte with the page kind UI_ScreenParamSetting_PageKind must
// return. Types 4, 14, 22 and 99 expect PARAM_PAGE_NONE, so those types open no page, while 1, 3,
// 12 and 15 all share the O2 page.
TEST(ParamPages, SensorTypeChoosesThePage) {
    struct Case {
        std::uint8_t type;
        ParamPageKind kind;
    } const cases[] = {
        {0, PARAM_PAGE_NONE},   {1, PARAM_PAGE_O2},           {3, PARAM_PAGE_O2},
        {4, PARAM_PAGE_NONE},   {5, PARAM_PAGE_COND},         {8, PARAM_PAGE_COND},
        {9, PARAM_PAGE_FLOW},   {12, PARAM_PAGE_O2},          {13, PARAM_PAGE_O3},
        {14, PARAM_PAGE_NONE},  {15, PARAM_PAGE_O2},          {16, PARAM_PAGE_CO2},
        {17, PARAM_PAGE_CO2HI}, {18, PARAM_PAGE_TURBIDITY_1}, {20, PARAM_PAGE_CURRENT_INPUT},
        {21, PARAM_PAGE_TDL},   {22, PARAM_PAGE_NONE},        {99, PARAM_PAGE_NONE},
    };
    for (const Case& c : cases) {
        // The type is streamed as int so that a failure prints its number and not a raw character.
        EXPECT_EQ(UI_ScreenParamSetting_PageKind(c.type), c.kind) << int(c.type);
    }
}

// A page key swaps a page for its partner in both directions, but only for types with two pages.
// Type 12's partner is the optical second page, not PARAM_PAGE_O2_SECOND, so handing it
// PARAM_PAGE_O2_SECOND returns that page unchanged. Single-page types such as 17 and 21 also come
// back as they went in.
TEST(ParamPages, PageKeySwapsOnlyTheTypesWithTwoPages) {
    struct Case {
        std::uint8_t type;
        ParamPageKind from;
        ParamPageKind to;
    } const cases[] = {
        {2, PARAM_PAGE_O2, PARAM_PAGE_O2_SECOND},
        {2, PARAM_PAGE_O2_SECOND, PARAM_PAGE_O2},
        {15, PARAM_PAGE_O2, PARAM_PAGE_O2_SECOND},
        {12, PARAM_PAGE_O2, PARAM_PAGE_OPTICAL_O2_SECOND},
        {12, PARAM_PAGE_OPTICAL_O2_SECOND, PARAM_PAGE_O2},
        {16, PARAM_PAGE_CO2, PARAM_PAGE_CO2_SECOND},
        {16, PARAM_PAGE_CO2_SECOND, PARAM_PAGE_CO2},
        {12, PARAM_PAGE_O2_SECOND, PARAM_PAGE_O2_SECOND},  // not a page of type 12
        {17, PARAM_PAGE_CO2HI, PARAM_PAGE_CO2HI},
        {21, PARAM_PAGE_TDL, PARAM_PAGE_TDL},
    };
    for (const Case& c : cases) {
        // Both the type and the starting page are streamed, because the same type appears in
        // several cases.
        EXPECT_EQ(UI_ScreenParamSetting_OtherPage(c.type, c.from), c.to)
            << int(c.type) << " " << c.from;
    }
}

}  // namespace
