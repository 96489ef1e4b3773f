// The parameter setting screen's page kinds: which page a channel's sensor type shows, and the
// page key's swap between the two pages of the types that have two.
//
// Threads: application task (the UI step); pure functions.
#pragma once

#include <cstdint>

enum ParamPageKind : std::uint32_t {
    PARAM_PAGE_NONE = 0,
    PARAM_PAGE_O2 = 1,
    PARAM_PAGE_COND = 2,
    PARAM_PAGE_FLOW = 3,
    PARAM_PAGE_O3 = 4,
    PARAM_PAGE_CO2 = 5,
    PARAM_PAGE_CO2HI = 6,
    PARAM_PAGE_TURBIDITY_1 = 7,
    PARAM_PAGE_TURBIDITY_2 = 8,
    PARAM_PAGE_CURRENT_INPUT = 9,
    PARAM_PAGE_O2_SECOND = 10,          // amperometric O2, O2 in gas
    PARAM_PAGE_OPTICAL_O2_SECOND = 11,  // optical O2
    PARAM_PAGE_CO2_SECOND = 12,
    PARAM_PAGE_TDL = 13,
};

// The first page of sensor_type: 1-3, 12, 15 O2; 5-8 conductivity; 9-11 flow; 13 O3; 16 CO2;
// 17 CO2 hi; 18, 19 turbidity; 20 current input; 21 TDL; any other (0, 4, 14, unknown) none.
ParamPageKind UI_ScreenParamSetting_PageKind(std::uint8_t sensor_type);

// The page the page key turns kind into for sensor_type: types 1-3 and 15 swap O2 pages 1 and
// 10, type 12 swaps 1 and 11, type 16 swaps 5 and 12; any other kind stays.
ParamPageKind UI_ScreenParamSetting_OtherPage(std::uint8_t sensor_type, ParamPageKind kind);
