/*
 * Describes a calibration result page from the engine's values. A layout is chosen by sensor
 * class, then label, value and unit cells are listed, each value with its decimals and display
 * range. A small builder appends cells up to a fixed capacity. The pH class, the plain two-row
 * classes and a table of per-type rows each have their own page shape. CalResultPageFor then sets
 * the save keys of layouts 371 and 372 by whether the channel is digital.
 */
#include "cal_result.h"

#include <charconv>
#include <cmath>

#include "app_format.h"
#include "cal_number.h"
#include "fmt_number.h"
#include "sensor_type.h"
#include "ui_db_text_ids.h"
#include "ui_option_list.h"

namespace {

// Option-list-2 codes of the unit names the page shows.
constexpr std::uint8_t kUnitPercent = 20;
constexpr std::uint8_t kUnitNanoAmp = 21;
constexpr std::uint8_t kUnitNanoAmpPerPpb = 33;

// Ranges: n integer digits with d decimals give 10^n - 0.51 x 10^-d.
constexpr float kRangeWide = 999999.5f;
// Example: three integer digits with one decimal give 1000 - 0.051 = 999.949.
constexpr float kRange3d1 = 999.949f;
constexpr float kRange2d1 = 99.949f;
constexpr float kRange4d1 = 9999.949f;
constexpr float kRange5d0 = 99999.49f;
constexpr float kRange6d0 = 999999.49f;
constexpr float kRange2d2 = 99.9949f;
constexpr float kRange4d0 = 9999.49f;
constexpr float kRange2d3 = 99.99949f;
constexpr float kRange1d5 = 9.999995f;
constexpr float kRange3d1Short = 999.49f;

// Decimals of a value cell whose count follows the magnitude.
constexpr std::uint8_t kByMagnitude = 0xFF;

// How the first result of the unit-showing group is formatted.
enum class FirstFormat : std::uint8_t {
    Fixed,         // decimals and range of the row
    AmpO2,         // up to 999.95: 1 decimal, else 0 with five digits
    AmpO2Rounded,  // rounded to one decimal first, then 0 decimals with five digits
    Ozone15,       // 1 decimal when it fits six places, else 0 with six digits
};

// There is one row per sensor type. first_decimals and first_range matter only for Fixed; the
// other formats compute both from the value.
struct UnitsGroupRow {
    std::uint8_t type;
    FirstFormat first_format;
    std::uint8_t first_decimals;
    float first_range;
    std::uint8_t second_decimals;
    float second_range;
    std::uint16_t first_label;
    std::uint16_t second_label;
    std::uint8_t first_unit;  // option-list-2 code, 0 hidden, 0xFF "mV"
    std::uint8_t second_unit;
};

// UnitName checks this code before the option-list lookup, so 0xFF always gives the mV text.
constexpr std::uint8_t kUnitMv = 0xFF;

// clang-format off
constexpr UnitsGroupRow kUnitsGroup[] = {
    {1, FirstFormat::AmpO2, 0, 0.0f, 3, kRange2d3, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, kUnitNanoAmp, kUnitNanoAmp},
    {2, FirstFormat::AmpO2, 0, 0.0f, 3, kRange2d3, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, kUnitNanoAmp, kUnitNanoAmp},
    {3, FirstFormat::AmpO2Rounded, 0, 0.0f, 3, kRange2d3, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, kUnitNanoAmp, kUnitNanoAmp},
    {15, FirstFormat::Ozone15, 0, 0.0f, 3, kRange2d3, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, kUnitNanoAmp, kUnitNanoAmp},
    {13, FirstFormat::Fixed, 5, kRange1d5, 3, kRange2d3, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, kUnitNanoAmpPerPpb, kUnitNanoAmp},
    {12, FirstFormat::Fixed, 1, kRange3d1Short, 1, kRange3d1Short, TEXT_ID_CAL_RESULT_P100, TEXT_ID_CAL_RESULT_P0, 0, 0},
    {17, FirstFormat::Fixed, 2, kRange3d1Short, 0, kRangeWide, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_RESULT_BASELINE, kUnitMv, kUnitMv},
    {7, FirstFormat::Fixed, kByMagnitude, kRangeWide, kByMagnitude, kRangeWide, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, 0, 0},
    {8, FirstFormat::Fixed, kByMagnitude, kRangeWide, kByMagnitude, kRangeWide, TEXT_ID_CAL_ADJUST_SLOPE, TEXT_ID_CAL_ADJUST_OFFSET, 0, 0},
};
// clang-format on

bool Orp(std::uint8_t unit) {
    // These are the same units as CAL_Proc_IsOrp, but without its method check.
    return unit == 2 || unit == 29;
}

std::uint16_t UnitName(std::uint8_t code) {
    if (code == 0) {
        return TEXT_ID_EMPTY;
    }
    if (code == kUnitMv) {
        return TEXT_ID_CAL_RESULT_MV;
    }
    const std::uint16_t text = UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, code);
    // A zero text from the option list becomes TEXT_ID_EMPTY, which keeps that unit cell hidden.
    return text != 0 ? text : TEXT_ID_EMPTY;
}

// Fills a CalResultPage in call order. Cells beyond CAL_RESULT_CELLS are dropped silently; the pH
// page with mV rows adds exactly 11 cells and so fills it.
class PageBuilder {
  public:
    explicit PageBuilder(std::uint32_t layout) { page_.layout = layout; }
    void Text(std::uint32_t element, std::uint16_t text_id) {
        Add({element, text_id, 0.0f, 0, 0.0f});
    }
    void Value(std::uint32_t element, float value, std::uint8_t decimals, float range) {
        // Magnitude-based decimals are resolved here from the value itself, so each stored cell
        // holds a concrete decimal count.
        if (decimals == kByMagnitude) {
            decimals = CalDecimalsByMagnitude(CAL_DECIMALS_MEASURED, value);
        }
        Add({element, 0, value, decimals, range});
    }
    CalResultPage& Page() { return page_; }

  private:
    void Add(const CalResultCell& cell) {
        if (page_.count < CAL_RESULT_CELLS) {
            page_.cells[page_.count++] = cell;
        }
    }
    CalResultPage page_{};
};

// Two rows without units: labels 12476 and 12479, values 12477 and 12480.
CalResultPage PlainPage(float first, float second) {
    // Layout 366 has no unit cells and no save element. Its save keys are set here, because
    // CalResultPageFor overrides only layouts 371 and 372.
    PageBuilder b(366);
    b.Text(12476, TEXT_ID_CAL_ADJUST_SLOPE);
    b.Value(12477, first, kByMagnitude, kRangeWide);
    b.Text(12479, TEXT_ID_CAL_ADJUST_OFFSET);
    b.Value(12480, second, kByMagnitude, kRangeWide);
    b.Page().save_keys = CAL_RESULT_SAVE_CAL_CALIBRATE;
    return b.Page();
}

CalResultPage PhPage(const CalResultInputs& in, float x, float y) {
    // Unit 1 and units 37-41 add the slope in mV per pH and the offset in mV, and they pick layout
    // 371 instead of 372.
    const bool mv_rows = in.unit == 1 || (in.unit >= 37 && in.unit <= 41);
    // ORP offsets are shown as whole numbers within ±9999.49; all others get two decimals within
    // ±99.9949.
    const std::uint8_t offset_decimals = Orp(in.unit) ? 0 : 2;
    const float offset_range = Orp(in.unit) ? kRange4d0 : kRange2d2;
    const std::uint16_t unit_name =
        in.sensor_type == SENSOR_TYPE_CO2 ? UnitName(1) : UnitName(in.unit);
    PageBuilder b(mv_rows ? 371 : 372);
    b.Text(12476, TEXT_ID_CAL_ADJUST_SLOPE);
    b.Value(12477, x, 1, kRange3d1);
    b.Text(12478, UnitName(kUnitPercent));
    if (mv_rows) {
        b.Value(12479, in.ph_slope_mv, 1, kRange2d1);
        b.Text(12480, TEXT_ID_CAL_RESULT_MV_PER_PH);
        b.Text(12481, TEXT_ID_CAL_ADJUST_OFFSET);
        b.Value(12482, y, offset_decimals, offset_range);
        b.Text(12483, unit_name);
        b.Value(12484, in.ph_offset_mv, 1, kRange3d1);
        b.Text(12485, TEXT_ID_CAL_RESULT_MV);
        b.Text(12486, TEXT_ID_CAL_RESULT_SAVE);
        b.Page().save_element = 12486;
    } else {
        b.Text(12479, TEXT_ID_CAL_ADJUST_OFFSET);
        b.Value(12480, y, offset_decimals, offset_range);
        b.Text(12481, unit_name);
        b.Text(12482, TEXT_ID_CAL_RESULT_SAVE);
        b.Page().save_element = 12482;
    }
    return b.Page();
}

CalResultPage UnitsPage(const UnitsGroupRow& row, float x, float y) {
    std::uint8_t decimals = row.first_decimals;
    float range = row.first_range;
    switch (row.first_format) {
        case FirstFormat::Fixed:
            break;
        case FirstFormat::AmpO2:
            // Example: x = 512.3 is shown with one decimal within ±999.949, while x = 1500.7 is
            // shown with no decimals within ±99999.49.
            decimals = std::fabs(x) <= 999.95f ? 1 : 0;
            range = decimals == 1 ? kRange3d1 : kRange5d0;
            break;
        case FirstFormat::AmpO2Rounded:
            // The value is rounded through text first, so formatting with no decimals starts from
            // the one-decimal value: 1233.46 becomes 1233.5 before it is shown.
            x = CalRoundToOneDecimal(x);
            decimals = 0;
            range = kRange5d0;
            break;
        case FirstFormat::Ozone15:
            // At most one decimal in six places; any answer other than 1 falls back to 0 decimals
            // with the six-digit range.
            decimals = FMT_DecimalsForValue(1, 6, x) == 1 ? 1 : 0;
            range = decimals == 1 ? kRange4d1 : kRange6d0;
            break;
    }
    PageBuilder b(372);
    b.Text(12476, row.first_label);
    b.Value(12477, x, decimals, range);
    b.Text(12478, UnitName(row.first_unit));
    b.Text(12479, row.second_label);
    b.Value(12480, y, row.second_decimals, row.second_range);
    b.Text(12481, UnitName(row.second_unit));
    b.Text(12482, TEXT_ID_CAL_RESULT_SAVE);
    b.Page().save_element = 12482;
    return b.Page();
}

}  // namespace

CalResultPage CalResultPageFor(const CalResultInputs& in) {
    // For ORP units the first value is fixed at 100, and the second comes from the ORP offset item
    // instead of item 2.
    const float x = Orp(in.unit) ? 100.0f : in.first;
    const float y = Orp(in.unit) ? in.orp_offset : in.second;
    CalResultPage page{};
    // This test comes first, so a non-digital temperature calibration gets the plain page whatever
    // the sensor type.
    if ((in.unit == 3 || in.unit == 4) && !in.digital) {
        page = PlainPage(in.temp_slope, in.temp_offset);
    } else if (IsPhClass(in.sensor_type)) {
        page = PhPage(in, x, y);
    } else if (IsCommandConductivity(in.sensor_type) || IsFlow(in.sensor_type) ||
               in.sensor_type == SENSOR_TYPE_TURBIDITY_B ||
               in.sensor_type == SENSOR_TYPE_CURRENT_INPUT) {
        page = PlainPage(x, y);
    } else {
        // A type missing from kUnitsGroup leaves the page zeroed, with layout 0, which means the
        // page shows no results.
        for (const UnitsGroupRow& row : kUnitsGroup) {
            if (row.type == in.sensor_type) {
                page = UnitsPage(row, x, y);
                break;
            }
        }
    }
    // Layout 366 keeps the save keys PlainPage set, and layout 0 keeps none.
    if (page.layout == 371 || page.layout == 372) {
        page.save_keys = in.digital ? CAL_RESULT_SAVE_ADJUST_CALIBRATE : CAL_RESULT_SAVE_CAL_ADJUST;
    }
    return page;
}

float CalRoundToOneDecimal(float x) {
    char text[48];
    const std::size_t length =
        std::isfinite(x) ? APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 1, x, text, sizeof text) : 0;
    float rounded = x;
    if (length != 0) {
        // On a parse error from_chars leaves rounded untouched, so the result then stays x.
        std::from_chars(text, text + length, rounded);
    }
    return rounded;
}
