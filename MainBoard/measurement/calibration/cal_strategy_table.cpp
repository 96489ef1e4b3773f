// The strategy choice table: for each sensor type (and the temperature calibration of an analog
// input) its information, preparation, measuring and calculation strategies.
#include "cal_families.h"
#include "cal_ph.h"
#include "cal_strategy.h"

namespace {

using Info_ = GetCalInfo_Sensor_Strategy_Interface;
using Prep = PrepareCal_Sensor_Strategy_Interface;

constexpr auto kPhInfo = CAL_BuildStrategy<Info_, GetCalInfo_Sensor_PH>;
constexpr auto kPhPrep = CAL_BuildStrategy<Prep, PrepareCal_Sensor_PH>;
constexpr auto kPhMea = CAL_BuildStrategy<CalMea_Sensor_Strategy_Interface, CalMea_Sensor_PH>;
constexpr auto kPhCalc = CAL_BuildStrategy<DoCal_Sensor_Strategy_Interface, DoCal_Sensor_PH>;
constexpr auto kO2Prep = CAL_BuildStrategy<Prep, PrepareCal_Sensor_O2>;
constexpr auto kCondPrep = CAL_BuildStrategy<Prep, PrepareCal_Sensor_COND>;
constexpr auto kO2OptPrep = CAL_BuildStrategy<Prep, PrepareCal_Sensor_O2OPT>;
constexpr auto kO3Prep = CAL_BuildStrategy<Prep, PrepareCal_Sensor_O3>;
constexpr auto kCo2HiPrep = CAL_BuildStrategy<Prep, PrepareCal_Sensor_CO2HI>;
constexpr auto kTempPrep = CAL_BuildStrategy<Prep, PrepareCal_AnalogSensor_Temp>;

using Mea = CalMea_Sensor_Strategy_Interface;
using Calc = DoCal_Sensor_Strategy_Interface;
constexpr auto kO2Mea = CAL_BuildStrategy<Mea, CalMea_Sensor_O2>;
constexpr auto kO3Mea = CAL_BuildStrategy<Mea, CalMea_Sensor_O3>;
constexpr auto kCondMea = CAL_BuildStrategy<Mea, CalMea_Sensor_COND>;
constexpr auto kO2OptMea = CAL_BuildStrategy<Mea, CalMea_Sensor_O2OPT>;
constexpr auto kCo2HiMea = CAL_BuildStrategy<Mea, CalMea_Sensor_CO2HI>;
constexpr auto kTdlMea = CAL_BuildStrategy<Mea, CalMea_Sensor_TDL>;
constexpr auto kTempMea = CAL_BuildStrategy<Mea, CalMea_AnalogSensor_Temp>;
constexpr auto kO2Calc = CAL_BuildStrategy<Calc, DoCal_Sensor_O2>;
constexpr auto kO3Calc = CAL_BuildStrategy<Calc, DoCal_Sensor_O3>;
constexpr auto kCondCalc = CAL_BuildStrategy<Calc, DoCal_Sensor_COND>;
constexpr auto kO2OptCalc = CAL_BuildStrategy<Calc, DoCal_Sensor_O2OPT>;
constexpr auto kCo2HiCalc = CAL_BuildStrategy<Calc, DoCal_Sensor_CO2HI>;
constexpr auto kTdlCalc = CAL_BuildStrategy<Calc, DoCal_Sensor_TDL>;
constexpr auto kTempCalc = CAL_BuildStrategy<Calc, DoCal_AnalogSensor_Temp>;

constexpr CalStrategyRow kNoStrategies{0, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The measuring and calculation entries are filled as their strategies are built.
const CalStrategyRow CalStrategyTable[CAL_STRATEGY_ROWS] = {
    {CAL_SELECT_ANALOG_TEMP, nullptr, kTempPrep, kTempMea, kTempCalc},
    {0, kPhInfo, kPhPrep, kPhMea, kPhCalc},
    {1, nullptr, kO2Prep, kO2Mea, kO2Calc},
    {2, nullptr, kO2Prep, kO2Mea, kO2Calc},
    {3, nullptr, kO2Prep, kO2Mea, kO2Calc},
    {4, nullptr, nullptr, nullptr, nullptr},
    {5, nullptr, kCondPrep, kCondMea, kCondCalc},
    {6, nullptr, kCondPrep, kCondMea, kCondCalc},
    {7, nullptr, kCondPrep, kCondMea, kCondCalc},
    {8, nullptr, kCondPrep, kCondMea, kCondCalc},
    {9, nullptr, nullptr, nullptr, nullptr},
    {10, nullptr, nullptr, nullptr, nullptr},
    {11, nullptr, nullptr, nullptr, nullptr},
    {12, nullptr, kO2OptPrep, kO2OptMea, kO2OptCalc},
    {13, nullptr, kO3Prep, kO3Mea, kO3Calc},
    {14, kPhInfo, kPhPrep, kPhMea, kPhCalc},
    {15, nullptr, kO2Prep, kO2Mea, kO2Calc},
    {16, kPhInfo, kPhPrep, kPhMea, kPhCalc},
    {17, nullptr, kCo2HiPrep, kCo2HiMea, kCo2HiCalc},
    {18, nullptr, nullptr, nullptr, nullptr},
    {19, nullptr, nullptr, nullptr, nullptr},
    {20, nullptr, nullptr, nullptr, nullptr},
    {21, nullptr, nullptr, kTdlMea, kTdlCalc},
};

const CalStrategyRow& CAL_FindStrategies(std::uint8_t selector) {
    for (const CalStrategyRow& row : CalStrategyTable) {
        if (row.selector == selector) {
            return row;
        }
    }
    return kNoStrategies;
}
