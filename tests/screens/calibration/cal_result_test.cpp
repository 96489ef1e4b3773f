// The result page's groups and formats: which layout a sensor type's results take, and how each
// value prints in it (decimals, ranges, labels and unit names).
#include "cal_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "ui_db_text_ids.h"
#include "ui_option_list.h"

namespace {

// Scans only the first count cells and returns the first one whose element matches, so a page with
// no such element yields nullptr and the caller shows "?".
const CalResultCell* Cell(const CalResultPage& page, std::uint32_t element) {
    for (std::size_t k = 0; k < page.count; ++k) {
        if (page.cells[k].element == element) {
            return &page.cells[k];
        }
    }
    return nullptr;
}

// The text an element of the page shows: the value as the page prints it, or the fixed text's
// English text ("" hidden, "?" when the page has no such element).
std::string Shown(const CalResultPage& page, std::uint32_t element) {
    const CalResultCell* cell = Cell(page, element);
    if (cell == nullptr) {
        return "?";
    }
    // Zeroed so that a cell whose text is hidden (TEXT_ID_EMPTY) writes nothing and leaves the
    // empty string, which the cases expect as "".
    char16_t text[64] = {};
    // A text_id of 0 marks a value cell: the value is formatted with the cell's decimals, with
    // range as the upper bound and its negation as the lower. For example, a pH slope of 1000.0
    // falls outside that span and prints "*****".
    if (cell->text_id == 0) {
        FMT_ValueText(text, std::size(text), cell->value, cell->decimals, cell->range,
                      -cell->range);
    } else if (cell->text_id != TEXT_ID_EMPTY) {
        GUI_SetText(text, std::size(text), cell->text_id);
    }
    // Each UTF-16 unit below 0x80 is kept as its ASCII character and any other becomes '#', so the
    // cases can compare against plain literals; the loop stops at the first NUL the formatter or
    // GUI_SetText wrote.
    std::string narrow;
    for (const char16_t* c = text; *c != u'\0'; ++c) {
        narrow += *c < 0x80 ? static_cast<char>(*c) : '#';
    }
    return narrow;
}

// Value-initialised, so every field not set here, such as ph_slope_mv or temp_slope, starts at
// zero; channels default to digital.
CalResultInputs Inputs(std::uint8_t type, std::uint8_t unit, float first, float second = 0.0f,
                       bool digital = true) {
    CalResultInputs in{};
    in.sensor_type = type;
    in.unit = unit;
    in.digital = digital;
    in.first = first;
    in.second = second;
    return in;
}

// Values worked by hand from the format rules: decimals and the range ±(10^n - 0.51 x 10^-d);
// a tie on the exact binary value rounds to the even digit.
TEST(CalResult, ValuesPrintWithTheirTypesFormat) {
    // The NaN case expects "-----" instead of a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        CalResultInputs in;
        std::uint32_t element;
        const char* shown;
    };
    const Case cases[] = {
        {"amperometric O2 slope above 999.95", Inputs(1, 5, 1234.4f), 12477, "1234"},
        {"amperometric O2 slope up to 999.95", Inputs(1, 5, 999.9f), 12477, "999.9"},
        {"1233.46 on type 1: no decimals", Inputs(1, 5, 1233.46f), 12477, "1233"},
        {"1233.46 on type 3: 1233.5 first, then the tie to even", Inputs(3, 5, 1233.46f), 12477,
         "1234"},
        {"type 1 slope beyond five digits", Inputs(1, 5, 123456.0f), 12477, "*****"},
        {"type 1 offset with three decimals", Inputs(1, 5, 1.0f, -0.0125f), 12480, "-0.013"},
        {"ozone slope with five decimals", Inputs(13, 5, 0.0123456f), 12477, "0.01235"},
        {"ozone slope unit", Inputs(13, 5, 0.0123456f), 12478, "nA/ppb"},
        {"ozone offset unit", Inputs(13, 5, 0.0f), 12481, "nA"},
        {"type 15 with one decimal", Inputs(15, 5, 1234.56f), 12477, "1234.6"},
        {"type 15 beyond six places", Inputs(15, 5, 123456.4f), 12477, "123456"},
        {"optical O2 first label", Inputs(12, 9, 99.5f), 12476, "P100"},
        {"optical O2 second label", Inputs(12, 9, 99.5f), 12479, "P0"},
        {"optical O2 units hidden", Inputs(12, 9, 99.5f), 12478, ""},
        {"optical O2 value", Inputs(12, 9, 99.54f), 12477, "99.5"},
        {"CO2 baseline label", Inputs(17, 40, 1.0f), 12479, "BaseLine"},
        {"CO2 slope in mV", Inputs(17, 40, 12.345f), 12478, "mV"},
        {"CO2 baseline without decimals", Inputs(17, 40, 1.0f, -250.4f), 12480, "-250"},
        {"type 7 by magnitude", Inputs(7, 5, 12.345678f), 12477, "12.346"},
        {"pH slope in percent", Inputs(0, 1, 98.76f), 12477, "98.8"},
        {"pH slope of 1000 is over the range", Inputs(0, 1, 1000.0f), 12477, "*****"},
        {"pH slope NaN", Inputs(0, 1, nan), 12477, "-----"},
        {"pH offset with two decimals", Inputs(0, 1, 100.0f, 7.004f), 12482, "7.00"},
        {"pH offset unit", Inputs(0, 1, 100.0f, 7.0f), 12483, "pH"},
        {"type 16 shows pH for any unit of the mV group", Inputs(16, 39, 100.0f), 12483, "pH"},
        {"ORP: slope fixed at 100", Inputs(0, 2, 55.0f), 12477, "100.0"},
        {"plain group by magnitude", Inputs(5, 17, 0.123456f, 1234.5f), 12477, "0.1235"},
        {"plain group second value", Inputs(5, 17, 0.123456f, 1234.5f), 12480, "1234.5"},
    };
    // Each case builds its own page from its inputs, so no state carries over from one case to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shown(CalResultPageFor(c.in), c.element), c.shown);
    }
}

TEST(CalResult, PhRowsOfTheMvGroup) {
    // The pH slope in mV and the offset in mV are read from their own fields, not from first or
    // second. Here -59.16 prints "-59.2" with one decimal, and 0.0 prints "0.0".
    CalResultInputs in = Inputs(0, 1, 100.0f, 7.0f);
    in.ph_slope_mv = -59.16f;
    in.ph_offset_mv = 0.0f;
    const CalResultPage page = CalResultPageFor(in);
    // Type 0 with unit 1 falls in the pH rows of the mV group, which take layout 371 and put the
    // save key on element 12486.
    EXPECT_EQ(page.layout, 371U);
    EXPECT_EQ(Shown(page, 12477), "100.0");
    EXPECT_EQ(Shown(page, 12478), "%");
    EXPECT_EQ(Shown(page, 12479), "-59.2");
    EXPECT_EQ(Shown(page, 12480), "mV/pH");
    EXPECT_EQ(Shown(page, 12482), "7.00");
    EXPECT_EQ(Shown(page, 12484), "0.0");
    EXPECT_EQ(Shown(page, 12485), "mV");
    EXPECT_EQ(Shown(page, 12486), "Save");
    EXPECT_EQ(page.save_element, 12486U);
}

// Layouts and save keys by group; the temperature group comes first on an analog channel only.
TEST(CalResult, GroupsChooseLayoutAndSaveKeys) {
    struct Case {
        std::uint8_t type;
        std::uint8_t unit;
        bool digital;
        std::uint32_t layout;
        std::uint8_t save_keys;
    };
    // The digital flag alone changes the save keys of type 0, unit 1: digital gives
    // ADJUST_CALIBRATE, analog gives CAL_ADJUST, and both keep layout 371. Unit 3 gives layout 366
    // for an analog type 0 but 372 for a digital type 1, because the temperature group wins only
    // on an analog channel.
    const Case cases[] = {
        {0, 1, true, 371, CAL_RESULT_SAVE_ADJUST_CALIBRATE},
        {0, 1, false, 371, CAL_RESULT_SAVE_CAL_ADJUST},
        {14, 2, true, 372, CAL_RESULT_SAVE_ADJUST_CALIBRATE},
        {0, 3, false, 366, CAL_RESULT_SAVE_CAL_CALIBRATE},
        {1, 3, true, 372, CAL_RESULT_SAVE_ADJUST_CALIBRATE},
        {5, 17, true, 366, CAL_RESULT_SAVE_CAL_CALIBRATE},
        {6, 17, false, 366, CAL_RESULT_SAVE_CAL_CALIBRATE},
        {12, 9, false, 372, CAL_RESULT_SAVE_CAL_ADJUST},
        {17, 40, true, 372, CAL_RESULT_SAVE_ADJUST_CALIBRATE},
        {4, 5, true, 0, CAL_RESULT_SAVE_NONE},
        {18, 5, true, 0, CAL_RESULT_SAVE_NONE},
        {21, 5, true, 0, CAL_RESULT_SAVE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " unit " << int(c.unit)
                                        << (c.digital ? " digital" : " analog"));
        const CalResultPage page = CalResultPageFor(Inputs(c.type, c.unit, 1.0f, 0.0f, c.digital));
        EXPECT_EQ(page.layout, c.layout);
        EXPECT_EQ(page.save_keys, c.save_keys);
        // A page with layout 0 must have no cells, and a page with a layout must have at least
        // one.
        EXPECT_EQ(page.count == 0, c.layout == 0);
    }
    // The temperature rows read their own items.
    CalResultInputs temperature = Inputs(0, 3, 1.0f, 2.0f, false);
    // The temperature rows print temp_slope and temp_offset, not first and second (1.0 and 2.0). A
    // slope of 0.98766 prints "0.9877" and an offset of -1.5 prints "-1.5000", both with four
    // decimals.
    temperature.temp_slope = 0.98766f;
    temperature.temp_offset = -1.5f;
    const CalResultPage page = CalResultPageFor(temperature);
    EXPECT_EQ(Shown(page, 12477), "0.9877");
    EXPECT_EQ(Shown(page, 12480), "-1.5000");
}

}  // namespace
