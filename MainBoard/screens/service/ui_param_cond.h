// The conductivity page of the parameter setting screen (sensor types 5-8): per measurement slot
// M1-M4 of the channel the temperature compensation method and, for the two linear methods, the
// coefficient in %/°C. The rows form one chain (Measure -> Compensation -> Coefficient, each the
// child of the row above) so that refreshing a row reaches every row below it. The rows edit the
// current channel's conductivity edit copy (UiEditCopies.sensor[UiParamValueChannel].cond).
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"

inline constexpr std::uint32_t WID_COND_MEASURE = 12320;
inline constexpr std::uint32_t WID_COND_COMPENSATION = 12323;
inline constexpr std::uint32_t WID_COND_COEFFICIENT = 12326;
inline constexpr std::uint32_t WID_COND_SLOT_UNIT = 12444;
inline constexpr std::uint32_t WID_COND_COMPENSATION_LABEL = 12438;
inline constexpr std::uint32_t WID_COND_COEFFICIENT_LABEL = 12439;
inline constexpr std::uint32_t WID_COND_COEFFICIENT_UNIT = 12448;

// Keyboard request row of the coefficient (0..9.99 %/°C, 2 decimals, 4 characters).
inline constexpr std::uint8_t PARAM_VALUE_COND_COEFFICIENT = 24;

// Compensation codes (option list 23) with a coefficient of their own.
inline constexpr std::uint8_t PARAM_COND_LINEAR_25 = 4;
inline constexpr std::uint8_t PARAM_COND_LINEAR_20 = 5;

// The measurement slot the page shows (0..3); every refresh of the Measure row, and so every
// build of the page, goes back to M1.
extern std::uint8_t UiParamCondSlot;

// The unit (option list 1 code) element 12444 names for a slot of unit code unit under
// compensation: without compensation the conductivity units read as uncompensated ("S/cmU"),
// the calculated CO2 and the TDS units always as their uncompensated forms; other units as they
// are.
std::uint8_t UI_ParamCond_UnitName(std::uint8_t unit, std::uint8_t compensation);
// Slots of these unit codes can be compensated: resistivity, conductivity (S/cm, S/m), TDS and
// rejection.
bool UI_ParamCond_Compensable(std::uint8_t unit);

// Measure row: slot drop-down (M1-M4); the chosen slot becomes current and the rows below show it.
std::uint32_t UI_ParamCond_OpenSlotList(MenuItemWidget* item);
std::uint32_t UI_ParamCond_SlotChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCond_RefreshMeasure(MenuItemWidget* item);
// Compensation row: the slot's method (option list 23, twelve entries); hidden with its label on
// a slot that cannot be compensated.
std::uint32_t UI_ParamCond_OpenCompensationList(MenuItemWidget* item);
std::uint32_t UI_ParamCond_CompensationChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCond_RefreshCompensation(MenuItemWidget* item);
// Coefficient row: the slot's Linear 25 °C or Linear 20 °C coefficient (2 decimals; the refresh
// stores the rounded value back); hidden with its label and unit for any other method.
std::uint32_t UI_ParamCond_EditCoefficient(MenuItemWidget* item);
std::uint32_t UI_ParamCond_StoreCoefficient(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCond_RefreshCoefficient(MenuItemWidget* item);
