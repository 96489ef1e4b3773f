// The pH page of the parameter setting screen (pH/ORP channels, type 0, and pH/pNa, type 14):
// buffer table, stability (and on a digital pH channel the ORP stability), the isothermal point
// IP, the solution temperature coefficient STC and its reference temperature. The rows edit the
// current channel's pH edit copy (UiEditCopies.sensor[UiParamValueChannel].ph); nothing is
// written before the screen's "Yes".
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"

inline constexpr std::uint32_t WID_PH_BUFFER = 12320;
inline constexpr std::uint32_t WID_PH_STABILITY = 12323;
inline constexpr std::uint32_t WID_PH_ORP_STABILITY = 12324;
inline constexpr std::uint32_t WID_PH_IP = 12326;
inline constexpr std::uint32_t WID_PH_STC = 12329;
inline constexpr std::uint32_t WID_PH_REF_TEMPERATURE = 12330;  // child of the STC row
inline constexpr std::uint32_t WID_PH_REF_UNIT = 12450;         // child of the STC row

// Keyboard request rows (KeyboardRequestTable) of the STC and the reference temperature.
inline constexpr std::uint8_t PARAM_VALUE_PH_STC = 5;
inline constexpr std::uint8_t PARAM_VALUE_PH_REF_TEMPERATURE = 6;

// An STC of smaller magnitude is zero: no temperature compensation, no reference temperature.
inline constexpr double PARAM_PH_STC_ZERO = 1.0e-20;

// The ORP stability row is left out only for a ready channel whose sensor identifies as pH
// without ORP: the digital pH class 2, or class 1 without the redox feature. A channel whose
// sensor is not running shows it.
bool UI_ParamPh_ShowsOrpRow(std::uint8_t channel);

// Buffer table row: opens the ten offered tables (nothing on a pH/pNa channel, whose table is
// fixed); stores the chosen table; shows the stored one (option list 8, "Na+3.9M" included).
std::uint32_t UI_ParamPh_OpenBufferList(MenuItemWidget* item);
std::uint32_t UI_ParamPh_BufferChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamPh_RefreshBuffer(MenuItemWidget* item);
// Stability rows (pH on 12323, ORP on 12324): option list 7.
std::uint32_t UI_ParamPh_OpenStabilityList(MenuItemWidget* item);
std::uint32_t UI_ParamPh_StabilityChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamPh_RefreshStability(MenuItemWidget* item);
// STC row: keyboard request 5 (-9.99..9.99, 2 decimals); its refresh and store also show or
// blank the reference temperature row and its "°C".
std::uint32_t UI_ParamPh_EditStc(MenuItemWidget* item);
std::uint32_t UI_ParamPh_StoreStc(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamPh_RefreshStc(MenuItemWidget* item);
// Reference temperature row: keyboard request 6 (0..100 °C, 1 decimal); a single blank and
// disabled while STC is zero.
std::uint32_t UI_ParamPh_EditRefTemperature(MenuItemWidget* item);
std::uint32_t UI_ParamPh_StoreRefTemperature(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamPh_RefreshRefTemperature(MenuItemWidget* item);
