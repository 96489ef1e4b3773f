// The strategy choice table: for each sensor type (and the temperature calibration of an analog
// input) its information, preparation, measuring and calculation strategies.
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

constexpr CalStrategyRow kNoStrategies{0, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// The measuring and calculation entries are filled as their strategies are built.
const CalStrategyRow CalStrategyTable[CAL_STRATEGY_ROWS] = {
    {CAL_SELECT_ANALOG_TEMP, nullptr, kTempPrep, nullptr, nullptr},
    {0, kPhInfo, kPhPrep, kPhMea, kPhCalc},
    {1, nullptr, kO2Prep, nullptr, nullptr},
    {2, nullptr, kO2Prep, nullptr, nullptr},
    {3, nullptr, kO2Prep, nullptr, nullptr},
    {4, nullptr, nullptr, nullptr, nullptr},
    {5, nullptr, kCondPrep, nullptr, nullptr},
    {6, nullptr, kCondPrep, nullptr, nullptr},
    {7, nullptr, kCondPrep, nullptr, nullptr},
    {8, nullptr, kCondPrep, nullptr, nullptr},
    {9, nullptr, nullptr, nullptr, nullptr},
    {10, nullptr, nullptr, nullptr, nullptr},
    {11, nullptr, nullptr, nullptr, nullptr},
    {12, nullptr, kO2OptPrep, nullptr, nullptr},
    {13, nullptr, kO3Prep, nullptr, nullptr},
    {14, kPhInfo, kPhPrep, kPhMea, kPhCalc},
    {15, nullptr, kO2Prep, nullptr, nullptr},
    {16, kPhInfo, kPhPrep, kPhMea, kPhCalc},
    {17, nullptr, kCo2HiPrep, nullptr, nullptr},
    {18, nullptr, nullptr, nullptr, nullptr},
    {19, nullptr, nullptr, nullptr, nullptr},
    {20, nullptr, nullptr, nullptr, nullptr},
    {21, nullptr, nullptr, nullptr, nullptr},
};

const CalStrategyRow& CAL_FindStrategies(std::uint8_t selector) {
    for (const CalStrategyRow& row : CalStrategyTable) {
        if (row.selector == selector) {
            return row;
        }
    }
    return kNoStrategies;
}
