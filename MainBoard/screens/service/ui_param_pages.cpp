/*
 * Maps a sensor type to its parameter pages through two tables, each searched in order over
 * inclusive type ranges. kPages gives a type's first page, and kPairs gives the two pages the page
 * key switches between.
 */
#include "ui_param_pages.h"

namespace {

struct PageRow {
    std::uint8_t first_type;
    std::uint8_t last_type;
    ParamPageKind kind;
};

// Types outside every range, such as 4 and 14, fall through to PARAM_PAGE_NONE.
constexpr PageRow kPages[] = {
    {1, 3, PARAM_PAGE_O2},
    {5, 8, PARAM_PAGE_COND},
    {9, 11, PARAM_PAGE_FLOW},
    {12, 12, PARAM_PAGE_O2},
    {13, 13, PARAM_PAGE_O3},
    {15, 15, PARAM_PAGE_O2},
    {16, 16, PARAM_PAGE_CO2},
    {17, 17, PARAM_PAGE_CO2HI},
    {18, 18, PARAM_PAGE_TURBIDITY_1},
    {19, 19, PARAM_PAGE_TURBIDITY_2},
    {20, 20, PARAM_PAGE_CURRENT_INPUT},
    {21, 21, PARAM_PAGE_TDL},
};

// The two pages of a type that has two.
struct PagePair {
    std::uint8_t first_type;
    std::uint8_t last_type;
    ParamPageKind first;
    ParamPageKind second;
};

constexpr PagePair kPairs[] = {
    {1, 3, PARAM_PAGE_O2, PARAM_PAGE_O2_SECOND},
    {15, 15, PARAM_PAGE_O2, PARAM_PAGE_O2_SECOND},
    {12, 12, PARAM_PAGE_O2, PARAM_PAGE_OPTICAL_O2_SECOND},
    {16, 16, PARAM_PAGE_CO2, PARAM_PAGE_CO2_SECOND},
};

}  // namespace

ParamPageKind UI_ScreenParamSetting_PageKind(std::uint8_t sensor_type) {
    for (const PageRow& row : kPages) {
        if (sensor_type >= row.first_type && sensor_type <= row.last_type) {
            return row.kind;
        }
    }
    return PARAM_PAGE_NONE;
}

ParamPageKind UI_ScreenParamSetting_OtherPage(std::uint8_t sensor_type, ParamPageKind kind) {
    for (const PagePair& pair : kPairs) {
        if (sensor_type < pair.first_type || sensor_type > pair.last_type) {
            continue;
        }
        // For example, type 12 on PARAM_PAGE_O2 gives PARAM_PAGE_OPTICAL_O2_SECOND and back again.
        // A kind outside the type's pair, or a type with no pair, is returned unchanged.
        if (kind == pair.first) {
            return pair.second;
        }
        if (kind == pair.second) {
            return pair.first;
        }
    }
    return kind;
}
