// The CO2 pages of the parameter setting screen: type 16 (CO2 through a pH electrode: buffer
// table, stability, total pressure; on an analog channel or with its digital sensor connected a
// second page with salinity on page 1 and HCO3 on page 2) and type 17 (CO2 hi: stability and the
// medium, whose "individual" choice shows the CO2 solubility and its temperature factor). The rows
// edit the current channel's edit copy (UiEditCopies.sensor[UiParamValueChannel].co2 / .co2_hi).
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"

inline constexpr std::uint32_t WID_CO2_BUFFER = 12320;
inline constexpr std::uint32_t WID_CO2_STABILITY = 12323;
inline constexpr std::uint32_t WID_CO2_TOTAL_PRESSURE = 12326;
inline constexpr std::uint32_t WID_CO2_SALINITY = 12329;
inline constexpr std::uint32_t WID_CO2_HCO3 = 12317;  // page 2
inline constexpr std::uint32_t WID_CO2HI_STABILITY = 12320;
inline constexpr std::uint32_t WID_CO2HI_MEDIUM = 12323;
inline constexpr std::uint32_t WID_CO2HI_SOLUBILITY = 12326;
inline constexpr std::uint32_t WID_CO2HI_TEMP_FACTOR = 12329;

// The CO2 page offers the first two buffer tables ("None", "HV-9").
inline constexpr std::uint8_t PARAM_CO2_BUFFER_TABLES_OFFERED = 2;
// Option list of the CO2 hi media ("for beer", "for water", "for Cola", "individual").
inline constexpr std::uint8_t PARAM_LIST_CO2HI_MEDIA = 245;

// Buffer table and stability rows of the CO2 pages: the drop-down on the shown entry; the chosen
// text's index among the offered entries stored (0 when not found); the stored value shown by
// its option list text (list 8, list 7), a stored table above 1 included.
std::uint32_t UI_ParamCo2_OpenBufferList(MenuItemWidget* item);
std::uint32_t UI_ParamCo2_BufferChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCo2_RefreshBuffer(MenuItemWidget* item);
std::uint32_t UI_ParamCo2_OpenStabilityList(MenuItemWidget* item);
std::uint32_t UI_ParamCo2_StabilityChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCo2_RefreshStability(MenuItemWidget* item);

// CO2 hi stability ("Manual", "Auto") and medium rows: the drop-down on the stored index; the
// chosen index stored, drop-down position variables 169 = 80 and 170 = 15, the screen redrawn.
// The medium row's refresh shows the solubility rows, their labels and "g/L" for "individual"
// and hides them for the preset media.
std::uint32_t UI_ParamCo2Hi_OpenChoice(MenuItemWidget* item);
std::uint32_t UI_ParamCo2Hi_StabilityChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCo2Hi_RefreshStability(MenuItemWidget* item);
std::uint32_t UI_ParamCo2Hi_MediumChosen(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ParamCo2Hi_RefreshMedium(MenuItemWidget* item);
