/*
 * Builds the calibration data popup. It picks which data set names a channel offers, maps the
 * chosen name to a data set index g, and decides how many pages there are and which layout each
 * page uses. It then fills each layout's string and byte variables from the channel's data items.
 * A caller goes from CAL_DATA_Target to CAL_DATA_FirstLayout, then CAL_DATA_PageLayout for each
 * page, then CAL_DATA_FillPage, which dispatches to the Fill functions here and in the
 * conductivity pages. The item tables map g to data item ids. The shared readers turn kNo into NaN
 * for floats and 0 for bytes and words.
 */
#include "cal_data_pages.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

#include "app_channel_machine.h"
#include "app_clock.h"
#include "app_format.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "cal_data_pages_private.h"
#include "cal_setup.h"
#include "fmt_number.h"
#include "gui_database.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "sensor_param.h"
#include "sensor_type.h"
#include "ui_db_text_ids.h"

namespace {

using cal_data::Byte;
using cal_data::Info;
using cal_data::InfoB;
using cal_data::InfoS;
using cal_data::InfoW;
using cal_data::kNo;

// Availability bytes of the sensor information block.
constexpr DataItemId kActualDated = InfoB(4);
// The availability byte tested by DateRow and FillPhHistoryFactory before a factory date is
// formatted; 0 shows kNoDate.
constexpr DataItemId kFactoryDated = InfoB(5);
constexpr DataItemId kFactoryDate = InfoW(6);
// The channel's pH zero point (configuration block, float item 0).
constexpr DataItemId kPhZero = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0);
// FillTemperature uses the source byte and the element byte to choose between the two temperature
// records.
constexpr DataItemId kTempSource = APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0);
constexpr DataItemId kTempElement = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 10);
// The element code compared with kTempElement when the source byte is 0, 4 or 5.
constexpr std::uint8_t kElementNtc = 3;

// ---- Item tables (one row per data set g unless said otherwise) ------------------------------

struct PhRow {
    // slope_percent and offset_raw feed the main values. offset_raw is turned into pH by PhOffset.
    // slope_mv, offset_mv and orp are the millivolt values and the ORP offset.
    DataItemId slope_percent, offset_raw, date, time, user, slope_mv, offset_mv, orp;
};
// Indexed by g through PhRowOf. Row 1 has no time and no user item, so DateRow formats only its
// date and UserRow hides its user row.
constexpr PhRow PhCalDataItems[] = {
    {Info(0x32), Info(0x34), InfoW(0x00), InfoW(0x01), InfoS(0x100), Info(0x31), Info(0x33),
     Info(0x30)},
    {Info(0x24), Info(0x25), InfoW(0x06), kNo, kNo, Info(0x26), Info(0x27), Info(0x29)},
    {Info(0x47), Info(0x49), InfoW(0x0d), InfoW(0x0e), InfoS(0x101), Info(0x46), Info(0x48),
     Info(0x45)},
    {Info(0x86), Info(0x88), InfoW(0x1c), InfoW(0x1d), InfoS(0x104), Info(0x85), Info(0x87),
     Info(0x84)},
    {Info(0x71), Info(0x73), InfoW(0x17), InfoW(0x18), InfoS(0x103), Info(0x70), Info(0x72),
     Info(0x6f)},
    {Info(0x5c), Info(0x5e), InfoW(0x12), InfoW(0x13), InfoS(0x102), Info(0x5b), Info(0x5d),
     Info(0x5a)},
};
static_assert(std::size(PhCalDataItems) == 6);
// One reference per data set in the same g order as PhCalDataItems; PhOffset subtracts the entry
// for the same g.
constexpr DataItemId PhCalOffsetReference[] = {Info(0x38), Info(0x28), Info(0x4d),
                                               Info(0x8c), Info(0x77), Info(0x62)};
static_assert(std::size(PhCalOffsetReference) == std::size(PhCalDataItems));
// Calibration method and point mode of the history kind's data sets (none for "Factory").
struct PhMethodRow {
    DataItemId method, mode;
};
// Row 1 is kNo for both items, so Byte would give 0 for both. FillPhHistory is reached only
// through the history layouts, and g 1 maps to the factory layout instead.
constexpr PhMethodRow PhCalMethodItems[] = {
    {InfoB(0x0a), InfoB(0x0b)}, {kNo, kNo},
    {InfoB(0x0d), InfoB(0x0e)}, {InfoB(0x16), InfoB(0x17)},
    {InfoB(0x13), InfoB(0x14)}, {InfoB(0x10), InfoB(0x11)},
};
static_assert(std::size(PhCalMethodItems) == std::size(PhCalDataItems));

struct SlopeRow {
    DataItemId slope, offset, date, time, user;
};
// Indexed by g in FillOxygen, with row 0 used for a g of 6 or more.
constexpr SlopeRow O2CalDataItems[] = {
    {Info(0x27), Info(0x26), InfoW(0x00), InfoW(0x01), InfoS(0x401)},
    {Info(0x24), Info(0x25), InfoW(0x02), kNo, kNo},
    {Info(0x36), Info(0x35), InfoW(0x07), InfoW(0x08), InfoS(0x402)},
    {Info(0x63), Info(0x62), InfoW(0x13), InfoW(0x14), InfoS(0x405)},
    {Info(0x54), Info(0x53), InfoW(0x0f), InfoW(0x10), InfoS(0x404)},
    {Info(0x45), Info(0x44), InfoW(0x0b), InfoW(0x0c), InfoS(0x403)},
};
static_assert(std::size(O2CalDataItems) == 6);
// Rows 0-5: an ozone sensor of the first kind by g; rows 6-13: of the second kind by g.
constexpr SlopeRow O3CalDataItems[] = {
    {Info(0x27), Info(0x26), InfoW(0x00), InfoW(0x01), InfoS(0x500)},
    {Info(0x24), Info(0x25), InfoW(0x02), kNo, kNo},
    {Info(0x30), Info(0x2f), InfoW(0x03), InfoW(0x04), InfoS(0x501)},
    {Info(0x4b), Info(0x4a), InfoW(0x09), InfoW(0x0a), InfoS(0x504)},
    {Info(0x42), Info(0x41), InfoW(0x07), InfoW(0x08), InfoS(0x503)},
    {Info(0x39), Info(0x38), InfoW(0x05), InfoW(0x06), InfoS(0x502)},
    {Info(0x27), Info(0x26), InfoW(0x00), InfoW(0x01), InfoS(0x500)},
    {Info(0x24), Info(0x25), InfoW(0x02), kNo, kNo},
    {Info(0x30), Info(0x2f), InfoW(0x03), InfoW(0x04), InfoS(0x501)},
    {Info(0x60), Info(0x5f), InfoW(0x0d), InfoW(0x0e), InfoS(0x506)},
    {Info(0x59), Info(0x58), InfoW(0x0b), InfoW(0x0c), InfoS(0x505)},
    {Info(0x4b), Info(0x4a), InfoW(0x09), InfoW(0x0a), InfoS(0x504)},
    {Info(0x42), Info(0x41), InfoW(0x07), InfoW(0x08), InfoS(0x503)},
    {Info(0x39), Info(0x38), InfoW(0x05), InfoW(0x06), InfoS(0x502)},
};
constexpr std::size_t kO3FirstKindRows = 6;
// The second kind's eight rows must follow the first kind's six, since FillOzone adds
// kO3FirstKindRows to g.
static_assert(std::size(O3CalDataItems) == kO3FirstKindRows + 8);

// Optical oxygen (type 12) and CO2 high range (type 17): value A, value B, date by g.
struct PairRow {
    DataItemId a, b, date;
};
// Row [0] is for type 12 and row [1] for type 17. The two rows use the same items with a and b
// swapped, so value A of one is value B of the other.
constexpr PairRow OpticalCalDataItems[2][6] = {
    {{Info(0x27), Info(0x26), InfoW(0x00)},
     {Info(0x25), Info(0x24), InfoW(0x02)},
     {Info(0x29), Info(0x28), InfoW(0x04)},
     {Info(0x2b), Info(0x2a), InfoW(0x06)},
     {Info(0x2d), Info(0x2c), InfoW(0x08)},
     {Info(0x2f), Info(0x2e), InfoW(0x0a)}},
    {{Info(0x26), Info(0x27), InfoW(0x00)},
     {Info(0x24), Info(0x25), InfoW(0x02)},
     {Info(0x28), Info(0x29), InfoW(0x04)},
     {Info(0x2a), Info(0x2b), InfoW(0x06)},
     {Info(0x2c), Info(0x2d), InfoW(0x08)},
     {Info(0x2e), Info(0x2f), InfoW(0x0a)}},
};

// TDL: S value, T value, date by row (rows 8 and 9 of two gases read their own items).
constexpr PairRow TdlCalDataItems[] = {
    {Info(0x30), Info(0x32), InfoW(0x00)}, {Info(0x24), Info(0x2a), InfoW(0x02)},
    {Info(0x31), Info(0x33), InfoW(0x06)}, {Info(0x26), Info(0x2c), InfoW(0x08)},
    {Info(0x27), Info(0x2d), InfoW(0x0a)}, {Info(0x28), Info(0x2e), InfoW(0x0c)},
    {Info(0x29), Info(0x2f), InfoW(0x0e)},
};
// Single-gas channels index this table by g directly. Two-gas channels use rows 3 to 6 from TdlRow
// and reach rows 8 and 9 through the two factory pairs below.
static_assert(std::size(TdlCalDataItems) == 7);
constexpr PairRow kTdlGas1Factory = {Info(0x24), Info(0x2a), InfoW(0x02)};
constexpr PairRow kTdlGas2Factory = {Info(0x25), Info(0x2b), InfoW(0x04)};
constexpr std::uint8_t kTdlRowGas1Factory = 8;
constexpr std::uint8_t kTdlRowGas2Factory = 9;
// From this row on, each two-gas row has a calibration kind byte at kTdlKindFirst plus (row - 3).
constexpr std::uint8_t kTdlFirstKindRow = 3;
constexpr DataItemId kTdlKindFirst = InfoB(5);
// The calibration kind byte of a two-gas TDL data set: gas (1 or 2) and kind text.
struct TdlKindRow {
    std::uint8_t code;
    std::uint8_t gas;
    std::uint16_t text;
};
// FillTdl takes the first entry whose code matches. A code not listed leaves both the gas name and
// the kind text empty.
constexpr TdlKindRow TdlKindTable[] = {
    {2, 1, TEXT_ID_CAL_DATA_PROC_CAL},  {3, 1, TEXT_ID_CAL_DATA_ONE_POINT_CAL},
    {18, 2, TEXT_ID_CAL_DATA_PROC_CAL}, {19, 2, TEXT_ID_CAL_DATA_ONE_POINT_CAL},
    {66, 1, TEXT_ID_CAL_DATA_PROC_ADJ}, {67, 1, TEXT_ID_CAL_DATA_ONE_POINT_ADJ},
    {82, 2, TEXT_ID_CAL_DATA_PROC_ADJ}, {83, 2, TEXT_ID_CAL_DATA_ONE_POINT_ADJ},
};

// The temperature calibration records of an analog channel: A for an NTC element, B otherwise.
struct TempRecord {
    DataItemId user, slope, offset, date, time;
};
// Row 0 is used when FillTemperature finds an NTC element, and row 1 otherwise.
constexpr TempRecord TempCalRecords[] = {
    {InfoS(0x000), Info(0x01), Info(0x02), InfoW(0x02), InfoW(0x03)},
    {InfoS(0x001), Info(0x05), Info(0x06), InfoW(0x04), InfoW(0x05)},
};
static_assert(std::size(TempCalRecords) == 2);

// The history kind's temperature calibration ("Temp Cal").
constexpr DataItemId kTempCalOffset = Info(0x94);
// The temperature calibration page shows only this offset, its user and its date. The date is
// formatted only when kTempCalDated is non-zero.
constexpr DataItemId kTempCalUser = InfoS(0x105);
constexpr DataItemId kTempCalDated = InfoB(0x1d);
constexpr DataItemId kTempCalDate = InfoW(0x1e);
constexpr DataItemId kTempCalTime = InfoW(0x1f);

// ---- Sensor kinds ------------------------------------------------------------------------------

}  // namespace

// Four groups start at bases 0, 8, 14 and 20. A data set's g is its position after its group's
// base. 0 marks a position with no name and is never matched or offered.
const std::uint16_t CalDataSetNames[CAL_DATA_SET_NAMES] = {
    1419, 1420, 1421, 1422, 1423, 1424, 1425, 1467,  // base 0
    1419, 1420, 1422, 1423, 1424, 1425,              // base 8
    1887, 1888, 1422, 1423, 1424, 1425,              // base 14
    1419, 1420, 1421, 1422, 1423, 1424, 1925, 0,     // base 20
};
// Indexed by the code from SENSOR_PhCalMethodCode; FillPhHistory uses entry 1 for a code of
// PH_CAL_METHOD_TEXTS or more.
const std::uint16_t PhCalMethodTexts[PH_CAL_METHOD_TEXTS] = {
    1912, 1913, 1914, 1915, 1916, 1917, 1918, 1919, 1920, 1921, 1922, 1923, 1926, 1927,
};

std::uint8_t CAL_DATA_SetBase(std::uint8_t channel) {
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    // The checks run in order: TOC or command conductivity first, then digital history pH, then a
    // TDL with a second gas. The common group is the fallback.
    if (type == SENSOR_TYPE_TOC || IsCommandConductivity(type)) {
        return CAL_DATA_BASE_CONDUCTIVITY;
    }
    if (type == SENSOR_TYPE_PH_ORP && CAL_IsDigitalChannel(channel) &&
        CAL_IsHistoryPh(CAL_SensorIdentity(channel))) {
        return CAL_DATA_BASE_PH_HISTORY;
    }
    const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(channel);
    if (type == SENSOR_TYPE_TDL && gas != nullptr && gas->second_gas != 0) {
        return CAL_DATA_BASE_TWO_GAS;
    }
    return CAL_DATA_BASE_COMMON;
}

CalDataTarget CAL_DATA_Target(std::uint8_t channel, std::uint16_t set_text) {
    const CalSensorIdentity id = CAL_SensorIdentity(channel);
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(channel);
    CalDataTarget t{};
    t.channel = channel;
    t.type = APP_CHANNEL_GetConfiguredType(channel);
    t.digital = CAL_IsDigitalChannel(channel);
    t.history_ph = t.type == SENSOR_TYPE_PH_ORP && t.digital && CAL_IsHistoryPh(id);
    // plain_ph holds only for one exact identity. Any other class, group, model or word leaves
    // FillPhMain free to show the ORP row.
    t.plain_ph = id.id_class == 1 && id.reported_type == SENSOR_TYPE_PH_ORP && id.id_group == 1 &&
                 id.id_model == 4 && id.id_word == 1;
    // Bit 2 (0x04) of the feature flags marks the ORP feature. History pages show the ORP row only
    // when it is set.
    t.orp_feature = (id.feature_flags & 0x04) != 0;
    t.ozone_second =
        sensor != nullptr && sensor->sensor_type == SENSOR_TYPE_O3 && sensor->sub_kind == 2;
    t.two_gas = gas != nullptr && gas->second_gas != 0;
    t.base = CAL_DATA_SetBase(channel);
    t.g = 0;
    // The scan runs from the channel's base to the table end, and the first match wins. Example:
    // at base 8, text 1422 is found at index 10, giving g 2, even though 1422 also sits at index
    // 3.
    for (std::size_t i = t.base; i < CAL_DATA_SET_NAMES; ++i) {
        // The zero test keeps set_text 0 from matching an empty slot. A call with 0, as from
        // CAL_DATA_OfferedSets, therefore keeps g at 0.
        if (CalDataSetNames[i] != 0 && CalDataSetNames[i] == set_text) {
            t.g = static_cast<std::uint8_t>(i - t.base);
            break;
        }
    }
    return t;
}

std::uint8_t CAL_DATA_OfferedSets(std::uint8_t channel, std::uint16_t* texts) {
    const CalDataTarget t = CAL_DATA_Target(channel, 0);
    // One flag per position after the base. Positions 0 to 5 start as offered and 6 and 7 do not,
    // before the type rules below adjust them.
    bool f[8] = {true, true, true, true, true, true, false, false};
    // Each listed availability byte fills the next flag from first onward. Example: from({0, 3, 2,
    // 1}, 2) sets f[2] from byte 0, f[3] from byte 3, f[4] from byte 2 and f[5] from byte 1.
    auto from = [&](std::initializer_list<std::uint16_t> items, std::size_t first) {
        for (std::uint16_t n : items) {
            f[first++] = Byte(InfoB(n), channel) != 0;
        }
    };
    std::uint8_t base = CAL_DATA_BASE_COMMON;
    if (t.type == SENSOR_TYPE_O2_OPT || t.type == SENSOR_TYPE_CO2_HI) {
        from({0, 1, 2, 3}, 2);
    } else if (t.ozone_second) {
        from({0, 12, 11, 3, 2, 1}, 2);
    } else if (t.type == SENSOR_TYPE_TOC || IsCommandConductivity(t.type)) {
        base = CAL_DATA_BASE_CONDUCTIVITY;
        // Conductivity offers position 2 only when availability byte 1 is set; positions 3 to 5
        // are never offered.
        from({1}, 2);
        f[3] = f[4] = f[5] = false;
    } else if (t.type == SENSOR_TYPE_TDL) {
        if (t.two_gas) {
            base = CAL_DATA_BASE_TWO_GAS;
            from({1, 2, 3, 4}, 2);
        } else {
            from({0, 1, 2, 3}, 2);
        }
    } else if (t.history_ph) {
        base = CAL_DATA_BASE_PH_HISTORY;
        // Position 6 is offered only to history pH, the one group with a named seventh entry.
        f[6] = true;
        from({0, 3, 2, 1}, 2);
    } else {
        from({0, 3, 2, 1}, 2);
    }
    if (!t.digital) {
        // history_ph requires a digital channel, so an analog channel ends with position 0 as its
        // only offer.
        f[1] = f[2] = f[3] = f[4] = f[5] = false;
    }
    std::uint8_t count = 0;
    for (std::uint8_t i = 0; i < 8; ++i) {
        // Positions past the table or with a 0 name are skipped. texts must have room for up to
        // eight entries, and the count returned says how many were written.
        if (f[i] && base + i < CAL_DATA_SET_NAMES && CalDataSetNames[base + i] != 0) {
            texts[count++] = CalDataSetNames[base + i];
        }
    }
    return count;
}

// History pH has one page for g 1 and g 6 and two pages otherwise. Command conductivity has five
// pages for g 0, two for g 1 and four for the others, matching the page numbers the conductivity
// fills expect. Every other type has one page.
std::uint8_t UI_ScreenCalData_PageCount(std::uint8_t type, std::uint8_t g, bool history_ph) {
    if (type == SENSOR_TYPE_PH_ORP && history_ph) {
        return g == 1 || g == 6 ? 1 : 2;
    }
    if (IsCommandConductivity(type)) {
        return g == 0 ? 5 : g == 1 ? 2 : 4;
    }
    return 1;
}

std::uint8_t CAL_DATA_PageCount(const CalDataTarget& target) {
    // Analog channels always have two pages; CAL_DATA_PageLayout gives their second page the
    // temperature layout when the type has one.
    return target.digital ? UI_ScreenCalData_PageCount(target.type, target.g, target.history_ph)
                          : 2;
}

std::uint16_t CAL_DATA_FirstLayout(const CalDataTarget& t) {
    if (t.history_ph) {
        // In history pH, g 1 selects the factory layout and g 6 the temperature calibration
        // layout; every other g uses the two history pages.
        return t.g == 1   ? PAGE_CAL_DATA_PH_FACTORY
               : t.g == 6 ? PAGE_CAL_DATA_PH_TEMP_CAL
                          : PAGE_CAL_DATA_PH_HISTORY;
    }
    if (IsPhClass(t.type)) {
        return PAGE_CAL_DATA_PH;
    }
    switch (t.type) {
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
            // For the digital conductivity types, g 1 opens the two factory layouts and any other
            // g opens the five digital layouts.
            return t.g == 1 ? PAGE_CAL_DATA_COND_FACTORY : PAGE_CAL_DATA_COND_DIGITAL;
        case SENSOR_TYPE_TDL:
            return PAGE_CAL_DATA_TDL;
        case SENSOR_TYPE_O2_HI:
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
        case SENSOR_TYPE_O2_OPT:
        case SENSOR_TYPE_O3:
        case SENSOR_TYPE_O2_GAS_PPM:
        case SENSOR_TYPE_CO2_HI:
            return PAGE_CAL_DATA_GENERIC;
        default:
            return PAGE_CAL_DATA_NONE;
    }
}

std::uint16_t CAL_DATA_PageLayout(const CalDataTarget& t, std::uint8_t page,
                                  std::uint16_t current) {
    // page counts from 1 here, so page 1 maps to offset 0. Example: page 3 of a digital
    // conductivity popup gives PAGE_CAL_DATA_COND_DIGITAL + 2, which FillConductivityDigital fills
    // as its page 2.
    const auto offset = static_cast<std::uint16_t>(page - 1);
    if (t.digital) {
        // A digital channel stays in the layout family that current belongs to. Any single-layout
        // page, such as pH factory or TDL, comes back unchanged.
        if (current == PAGE_CAL_DATA_COND_FACTORY || current == PAGE_CAL_DATA_COND_FACTORY + 1) {
            return static_cast<std::uint16_t>(PAGE_CAL_DATA_COND_FACTORY + offset);
        }
        if (current >= PAGE_CAL_DATA_COND_DIGITAL && current <= PAGE_CAL_DATA_COND_DIGITAL + 4) {
            return static_cast<std::uint16_t>(PAGE_CAL_DATA_COND_DIGITAL + offset);
        }
        if (current == PAGE_CAL_DATA_PH_HISTORY || current == PAGE_CAL_DATA_PH_HISTORY + 1) {
            return static_cast<std::uint16_t>(PAGE_CAL_DATA_PH_HISTORY + offset);
        }
        return current;
    }
    // Analog pH, dissolved amperometric oxygen, cell conductivity and ozone have a temperature
    // page. Other analog types keep their current layout on every page.
    const bool temperature_page = IsPhClass(t.type) || IsAmperometricO2Dissolved(t.type) ||
                                  IsCellConductivity(t.type) || t.type == SENSOR_TYPE_O3;
    if (!temperature_page) {
        return current;
    }
    // Any page other than 1 is the temperature page. Page 1 goes back to the type's main layout.
    if (page != 1) {
        return PAGE_CAL_DATA_TEMPERATURE;
    }
    if (IsPhClass(t.type)) {
        return PAGE_CAL_DATA_PH;
    }
    if (t.type == SENSOR_TYPE_O3) {
        return PAGE_CAL_DATA_GENERIC;
    }
    return IsCellConductivity(t.type) ? PAGE_CAL_DATA_COND : PAGE_CAL_DATA_O2_ANALOG;
}

void CAL_DATA_FillPage(const CalDataTarget& t, std::uint16_t layout) {
    using namespace cal_data;
    switch (layout) {
        case PAGE_CAL_DATA_TEMPERATURE:
            // Byte 0 is set for the pH class and 1 for the other types before the temperature
            // values are filled.
            GUI_SetByteVariable(CAL_DATA_VAR_TEMP_UNITS, IsPhClass(t.type) ? 0 : 1);
            FillTemperature(t);
            return;
        case PAGE_CAL_DATA_COND:
            FillConductivity(t);
            return;
        case PAGE_CAL_DATA_COND_FACTORY:
        case PAGE_CAL_DATA_COND_FACTORY + 1:
            // The page index is the layout's distance from the first factory layout: 0 for
            // conductivity and 1 for temperature.
            FillConductivityFactory(t,
                                    static_cast<std::uint8_t>(layout - PAGE_CAL_DATA_COND_FACTORY));
            return;
        case PAGE_CAL_DATA_GENERIC:
        case PAGE_CAL_DATA_O2_ANALOG:
            // The types are tried in this order. A type matching none of them leaves the page as
            // it was, without even a ResetGeneric.
            if (IsAmperometricO2(t.type)) {
                FillOxygen(t);
            } else if (t.type == SENSOR_TYPE_O3) {
                FillOzone(t);
            } else if (t.type == SENSOR_TYPE_O2_OPT || t.type == SENSOR_TYPE_CO2_HI) {
                FillOptical(t);
            } else if (IsCellConductivity(t.type)) {
                FillConductivity(t);
            }
            return;
        case PAGE_CAL_DATA_TDL:
            FillTdl(t);
            return;
        case PAGE_CAL_DATA_PH:
            FillPhMain(t);
            return;
        case PAGE_CAL_DATA_PH_FACTORY:
            FillPhHistoryFactory(t);
            return;
        case PAGE_CAL_DATA_PH_HISTORY:
        case PAGE_CAL_DATA_PH_HISTORY + 1:
            FillPhHistory(t, static_cast<std::uint8_t>(layout - PAGE_CAL_DATA_PH_HISTORY));
            return;
        case PAGE_CAL_DATA_PH_TEMP_CAL:
            FillPhTempCal(t);
            return;
        default:
            // The five digital conductivity layouts are a range, so they are matched here; their
            // page is the distance from the first one.
            if (layout >= PAGE_CAL_DATA_COND_DIGITAL && layout <= PAGE_CAL_DATA_COND_DIGITAL + 4) {
                FillConductivityDigital(
                    t, static_cast<std::uint8_t>(layout - PAGE_CAL_DATA_COND_DIGITAL));
            }
            return;
    }
}

std::uint8_t CAL_DATA_AdaptiveDecimals(float value) {
    const float a = std::fabs(value);
    // Checked in order. Above 10000 gives 0 decimals, and below 1e-9 gives 4. A NaN fails both
    // tests and every loop test, so it gets 0.
    if (a > 10000.0f) {
        return 0;
    }
    if (a < 1e-9f) {
        return 4;
    }
    std::uint8_t n = 0;
    float power = 10.0f;
    for (int k = 1; k <= 4; ++k, power *= 10.0f) {
        // One decimal is dropped for each power of ten the value reaches, and the small bias lets
        // a value just under a power count as reaching it. Examples: 123.4 gives 4 - 2 = 2, and
        // 9.999996 counts as 10 and gives 3.
        if (a / power + 0.0000052f < 1.0f) {
            break;
        }
        ++n;
    }
    return static_cast<std::uint8_t>(4 - n);
}

char16_t* CAL_DATA_PageText(std::uint16_t index) {
    const UiVariable& variable = GUI_GetVariable(index);
    // Only a string variable with storage can be written. Every setter below does nothing when
    // this returns null.
    if (variable.type != UI_VAR_STRING || variable.address == nullptr) {
        return nullptr;
    }
    return static_cast<char16_t*>(variable.address);
}

// ---- Shared by the fills ------------------------------------------------------------------------

namespace cal_data {

float Float(DataItemId id, std::uint8_t channel) {
    // A missing item reads as NaN, so a float field shows whatever the formatter makes of NaN
    // rather than a false 0.
    if (id == kNo) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    float value = 0.0f;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

std::uint8_t Byte(DataItemId id, std::uint8_t channel) {
    std::uint8_t value = 0;
    if (id != kNo) {
        APP_DATA_Get(id, channel, &value, sizeof value);
    }
    return value;
}

std::uint16_t Word(DataItemId id, std::uint8_t channel) {
    std::uint16_t value = 0;
    if (id != kNo) {
        APP_DATA_Get(id, channel, &value, sizeof value);
    }
    return value;
}

void SetPlain(std::uint16_t var, const char* text, std::size_t limit) {
    char16_t* out = CAL_DATA_PageText(var);
    if (out == nullptr) {
        return;
    }
    std::size_t n = 0;
    // The copy stops at limit, at the terminator, or one unit before UI_STRING_VARIABLE_UNITS, so
    // the terminator always fits. Each byte is widened as unsigned, so bytes 0x80 to 0xFF become
    // the code points U+0080 to U+00FF.
    for (; n < limit && n + 1 < UI_STRING_VARIABLE_UNITS && text[n] != '\0'; ++n) {
        out[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
    }
    out[n] = u'\0';
}

void SetSensorText(std::uint16_t var, DataItemId id, std::uint8_t channel, std::size_t limit) {
    // The buffer is zeroed and one byte longer than the text, so it stays terminated and shows
    // empty for kNo.
    char text[kSensorTextBytes + 1] = {};
    if (id != kNo) {
        APP_DATA_GetString(id, channel, text, sizeof text);
    }
    SetPlain(var, text, limit);
}

void SetTextId(std::uint16_t var, std::uint16_t text_id) {
    if (char16_t* out = CAL_DATA_PageText(var)) {
        GUI_SetText(out, UI_STRING_VARIABLE_UNITS, text_id);
    }
}

void SetValue(std::uint16_t var, float value, std::uint8_t decimals, float max) {
    if (char16_t* out = CAL_DATA_PageText(var)) {
        // The limit is also passed negated as the lower bound, so each field's range is symmetric
        // around 0.
        FMT_ValueText(out, UI_STRING_VARIABLE_UNITS, value, decimals, max, -max);
    }
}

void SetDate(std::uint16_t var, std::uint16_t day, std::uint16_t minutes, std::uint8_t format) {
    DateTime date{};
    APP_CLOCK_DayNumberToDate(day, &date);
    const std::uint16_t hour = minutes / 60;
    // Minute counts of 1440 or more put the hour at 23, and the minute is taken modulo 60.
    // Example: 1500 gives hour 25, shown as 23, and minute 0.
    date.hour = static_cast<std::uint8_t>(hour >= 24 ? 23 : hour);
    date.minute = static_cast<std::uint8_t>(minutes % 60);
    char text[32] = {};
    APP_CLOCK_FormatDateTime(format, text, sizeof text, &date);
    SetPlain(var, text, sizeof text);
}

void SetDateItems(std::uint16_t var, DataItemId date, DataItemId time, std::uint8_t channel,
                  std::uint8_t format) {
    SetDate(var, Word(date, channel), Word(time, channel), format);
}

void ResetGeneric() {
    // Every generic element from kGenericFirst to kGenericLast with a template has its row hidden
    // and its text emptied. Missing templates, state pointers or text pointers are skipped.
    for (std::uint32_t id = kGenericFirst; id <= kGenericLast; ++id) {
        const ElementTemplate* element = UI_Element_FindTemplate(id);
        if (element == nullptr) {
            continue;
        }
        if (element->state != nullptr) {
            *element->state = CAL_DATA_ROW_HIDDEN;
        }
        if (element->text != nullptr) {
            element->text[0] = u'\0';
        }
    }
}

void UserRow(const CalDataTarget& t, DataItemId user) {
    // Data set 1 has no user item in the tables, so its row is hidden rather than left blank.
    if (t.g == 1) {
        GUI_SetByteVariable(CAL_DATA_VAR_USER_ROW, CAL_DATA_ROW_HIDDEN);
        return;
    }
    GUI_SetByteVariable(CAL_DATA_VAR_USER_ROW, CAL_DATA_ROW_SHOWN);
    SetSensorText(CAL_DATA_VAR_USER_TEXT, user, t.channel, kSensorTextBytes);
}

void DateRow(const CalDataTarget& t, DataItemId date, DataItemId time) {
    if (t.g == 1) {
        // The factory date is shown without a time and only when the factory availability byte is
        // set; otherwise kNoDate is shown.
        if (Byte(kFactoryDated, t.channel) != 0) {
            SetDateItems(CAL_DATA_VAR_DATE, date, kNo, t.channel, kDateFormat);
        } else {
            SetPlain(CAL_DATA_VAR_DATE, kNoDate, sizeof kNoDate);
        }
        return;
    }
    // A digital channel's "Actual" set without its availability byte shows kNoDate. Analog
    // channels always format the date and time.
    if (t.g == 0 && t.digital && Byte(kActualDated, t.channel) == 0) {
        SetPlain(CAL_DATA_VAR_DATE, kNoDate, sizeof kNoDate);
        return;
    }
    SetDateItems(CAL_DATA_VAR_DATE, date, time, t.channel, kDateTimeFormat);
}

float NearZeroAsZero(float value) {
    // Only values strictly between -0.00001 and 0 become 0. Positive values, -0.00001 itself and
    // anything lower are returned unchanged.
    return value > -0.00001f && value < 0.0f ? 0.0f : value;
}

float RangeMax(std::uint8_t digits, std::uint8_t decimals) {
    float max = 0.0f;
    // Only the upper bound is requested from FMT_RangeForDigits; SetValue mirrors it as the lower
    // bound.
    FMT_RangeForDigits(digits, decimals, &max, nullptr);
    return max;
}

// ---- pH class ---------------------------------------------------------------------------------

namespace {

const PhRow& PhRowOf(const CalDataTarget& t) {
    // A g past the table reads row 0.
    return PhCalDataItems[t.g < std::size(PhCalDataItems) ? t.g : 0];
}

// The offset in pH: the raw offset less the data set's reference plus the channel's zero point.
float PhOffset(const CalDataTarget& t) {
    const std::size_t g = t.g < std::size(PhCalDataItems) ? t.g : 0;
    // Worked example: a raw offset of 7.10, a reference of 7.00 and a zero point of 7.00 give 7.10
    // - 7.00 + 7.00 = 7.10 pH.
    return Float(PhCalDataItems[g].offset_raw, t.channel) -
           Float(PhCalOffsetReference[g], t.channel) + Float(kPhZero, t.channel);
}

void OrpRow(const CalDataTarget& t, bool shown, DataItemId orp) {
    if (shown) {
        GUI_SetByteVariable(CAL_DATA_VAR_ORP_ROW, CAL_DATA_ROW_SHOWN);
        // The ORP offset is shown without decimals and limited to 9999.49.
        SetValue(CAL_DATA_VAR_ORP, Float(orp, t.channel), 0, 9999.49f);
    } else {
        GUI_SetByteVariable(CAL_DATA_VAR_ORP_ROW, CAL_DATA_ROW_HIDDEN);
    }
}

// Slope and offset of the history pages: 129 slope %, 131 offset pH, 130 slope mV/pH, 579 mV.
void HistoryValues(const CalDataTarget& t) {
    const PhRow& row = PhRowOf(t);
    SetValue(129, Float(row.slope_percent, t.channel), 1, 999.949f);
    SetValue(131, PhOffset(t), 2, 99.9949f);
    SetValue(130, Float(row.slope_mv, t.channel), 1, 99.949f);
    SetValue(CAL_DATA_VAR_OFFSET_MV, Float(row.offset_mv, t.channel), 1, 999.949f);
    // Non-history targets always show the ORP row here. A history target shows it only when the
    // ORP feature bit is set.
    OrpRow(t, !t.history_ph || t.orp_feature, row.orp);
    SetTextId(CAL_DATA_VAR_ORP_LABEL, TEXT_ID_PARAM_ORP);
    SetTextId(CAL_DATA_VAR_ORP_UNIT, TEXT_ID_UNIT_MV_ORP);
}

}  // namespace

void FillPhMain(const CalDataTarget& t) {
    const PhRow& row = PhRowOf(t);
    ResetGeneric();
    UserRow(t, row.user);
    SetValue(128, Float(row.slope_percent, t.channel), 1, 999.949f);
    SetValue(130, PhOffset(t), 2, 99.9949f);
    SetValue(129, Float(row.slope_mv, t.channel), 1, 99.949f);
    SetValue(131, Float(row.offset_mv, t.channel), 1, 999.949f);
    DateRow(t, row.date, row.time);
    if (t.g == 1) {
        // "Factory" carries no ORP offset: the row must not keep another data set's value.
        GUI_SetByteVariable(CAL_DATA_VAR_ORP_ROW, CAL_DATA_ROW_HIDDEN);
        return;
    }
    bool shown = false;
    if (t.type == SENSOR_TYPE_PH_PNA) {
        shown = true;
    } else if (t.type == SENSOR_TYPE_PH_ORP) {
        // PH_ORP shows the ORP row unless the channel has the plain pH identity or is history pH
        // without the ORP feature. PNA always shows it, and other pH types never do.
        shown = !t.plain_ph && !(t.history_ph && !t.orp_feature);
    }
    OrpRow(t, shown, row.orp);
    // Only analog PH_ORP labels the row as a millivolt result; digital channels label it as ORP.
    const bool mv_labels = t.type == SENSOR_TYPE_PH_ORP && !t.digital;
    SetTextId(CAL_DATA_VAR_ORP_LABEL, mv_labels ? TEXT_ID_CAL_RESULT_MV : TEXT_ID_PARAM_ORP);
    SetTextId(CAL_DATA_VAR_ORP_UNIT, mv_labels ? TEXT_ID_UNIT_MV : TEXT_ID_UNIT_MV_ORP);
}

void FillPhHistory(const CalDataTarget& t, std::uint8_t page) {
    const PhRow& row = PhRowOf(t);
    ResetGeneric();
    // Page 1 is the second history layout and carries only the user text. The early return leaves
    // its other rows as ResetGeneric left them.
    if (page == 1) {
        GUI_SetByteVariable(CAL_DATA_VAR_USER_ROW, CAL_DATA_ROW_SHOWN);
        SetSensorText(CAL_DATA_VAR_USER_TEXT, row.user, t.channel, kSensorTextBytes);
        return;
    }
    const PhMethodRow& method = PhCalMethodItems[t.g < std::size(PhCalMethodItems) ? t.g : 0];
    const std::uint8_t code =
        SENSOR_PhCalMethodCode(Byte(method.method, t.channel), Byte(method.mode, t.channel));
    // The method byte and the point-mode byte of the data set are combined into one code. An
    // out-of-range code shows entry 1.
    SetTextId(128, PhCalMethodTexts[code < PH_CAL_METHOD_TEXTS ? code : 1]);
    HistoryValues(t);
    // Only "Actual" (g 0) depends on the availability byte; other data sets always format their
    // date and time.
    if (t.g != 0 || Byte(kActualDated, t.channel) != 0) {
        SetDateItems(CAL_DATA_VAR_DATE, row.date, row.time, t.channel, kDateTimeFormat);
    } else {
        SetPlain(CAL_DATA_VAR_DATE, kNoDate, sizeof kNoDate);
    }
}

void FillPhHistoryFactory(const CalDataTarget& t) {
    CalDataTarget factory = t;
    // The copy reads row 1 through HistoryValues, including its reference Info(0x28). The caller's
    // target keeps its own g.
    factory.g = 1;
    ResetGeneric();
    HistoryValues(factory);
    if (Byte(kFactoryDated, t.channel) != 0) {
        // The factory date is formatted without a time and only when the factory availability byte
        // is set.
        SetDateItems(CAL_DATA_VAR_DATE, kFactoryDate, kNo, t.channel, kDateFormat);
    } else {
        SetPlain(CAL_DATA_VAR_DATE, kNoDate, sizeof kNoDate);
    }
}

void FillPhTempCal(const CalDataTarget& t) {
    ResetGeneric();
    SetValue(128, Float(kTempCalOffset, t.channel), 1, 999.949f);
    GUI_SetByteVariable(CAL_DATA_VAR_USER_ROW, CAL_DATA_ROW_SHOWN);
    SetSensorText(CAL_DATA_VAR_USER_TEXT, kTempCalUser, t.channel, kSensorTextBytes);
    if (Byte(kTempCalDated, t.channel) == 0) {
        SetPlain(CAL_DATA_VAR_DATE, kNoDate, sizeof kNoDate);
    } else {
        SetDateItems(CAL_DATA_VAR_DATE, kTempCalDate, kTempCalTime, t.channel, kDateTimeFormat);
    }
}

void FillTemperature(const CalDataTarget& t) {
    ResetGeneric();
    const std::uint8_t source = Byte(kTempSource, t.channel);
    // Source 3 always means NTC. Sources 0, 4 and 5 defer to the element byte, and any other
    // source uses record B.
    const bool ntc = source == 3 || ((source == 0 || source == 4 || source == 5) &&
                                     Byte(kTempElement, t.channel) == kElementNtc);
    const TempRecord& record = TempCalRecords[ntc ? 0 : 1];
    GUI_SetByteVariable(CAL_DATA_VAR_USER_ROW, CAL_DATA_ROW_SHOWN);
    SetSensorText(CAL_DATA_VAR_USER_TEXT, record.user, t.channel, kSensorTextBytes);
    const float slope = Float(record.slope, t.channel);
    // The temperature slope gets decimals for four digits; the offset gets adaptive decimals. Both
    // use the wide limit.
    SetValue(128, slope, FMT_DecimalsForDigits(4, std::fabs(slope)), 999999.5f);
    const float offset = Float(record.offset, t.channel);
    SetValue(129, offset, CAL_DATA_AdaptiveDecimals(offset), 999999.5f);
    SetDateItems(CAL_DATA_VAR_DATE, record.date, record.time, t.channel, kDateTimeFormat);
}

// ---- Oxygen, ozone, optical, TDL ------------------------------------------------------------

void FillOxygen(const CalDataTarget& t) {
    const SlopeRow& row = O2CalDataItems[t.g < std::size(O2CalDataItems) ? t.g : 0];
    ResetGeneric();
    GUI_SetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT, 0);
    GUI_SetByteVariable(CAL_DATA_VAR_OFFSET_VARIANT, 0);
    GUI_SetByteVariable(CAL_DATA_VAR_DATE_ROW, CAL_DATA_ROW_SHOWN);
    UserRow(t, row.user);
    float slope = Float(row.slope, t.channel);
    // The default is 3 digits with 1 decimal, for a slope such as 45.6.
    std::uint8_t decimals = 1;
    std::uint8_t digits = 3;
    if (t.type == SENSOR_TYPE_O2_GAS_PPM) {
        // For gas ppm the decimals come from FMT_DecimalsForValue: one decimal allows 4 digits,
        // and any other count allows 6.
        decimals = FMT_DecimalsForValue(1, 6, slope);
        digits = decimals == 1 ? 4 : 6;
    } else if (t.type == SENSOR_TYPE_O2_TRACE) {
        // Shown as the one-decimal value reads back, so 1233.46 becomes 1233.5 and then 1234.
        char text[48] = {};
        // Only a finite slope that formats and parses back is replaced by its rounded form.
        // Otherwise the raw slope is shown with 0 decimals.
        if (std::isfinite(slope) && APP_FORMAT_FixedDouble(slope, 1, text, sizeof text) > 0) {
            float rounded = slope;
            const char* end = text + std::char_traits<char>::length(text);
            if (std::from_chars(text, end, rounded).ec == std::errc{}) {
                slope = rounded;
            }
        }
        decimals = 0;
        digits = 5;
    } else if (std::fabs(slope) > 999.95f) {
        decimals = 0;
        digits = 5;
    }
    // The limit follows the chosen digits and decimals through FMT_RangeForDigits, so it changes
    // with each branch above.
    SetValue(128, slope, decimals, RangeMax(digits, decimals));
    SetValue(129, Float(row.offset, t.channel), 3, 99.9995f);
    DateRow(t, row.date, row.time);
}

void FillOzone(const CalDataTarget& t) {
    // The second kind has eight data sets starting at row 6. A g past its group reads that group's
    // first row.
    const std::size_t rows = t.ozone_second ? 8 : kO3FirstKindRows;
    const std::size_t first = t.ozone_second ? kO3FirstKindRows : 0;
    const SlopeRow& row = O3CalDataItems[first + (t.g < rows ? t.g : 0)];
    ResetGeneric();
    GUI_SetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT, 1);
    GUI_SetByteVariable(CAL_DATA_VAR_OFFSET_VARIANT, 1);
    GUI_SetByteVariable(CAL_DATA_VAR_DATE_ROW, CAL_DATA_ROW_SHOWN);
    UserRow(t, row.user);
    SetValue(128, Float(row.slope, t.channel), 5, 9.999995f);
    SetValue(129, Float(row.offset, t.channel), 3, 99.9995f);
    DateRow(t, row.date, row.time);
}

void FillOptical(const CalDataTarget& t) {
    const bool co2 = t.type == SENSOR_TYPE_CO2_HI;
    // A g of 6 or more reads row 0. This fill calls no ResetGeneric and sets only the rows and
    // variants it uses.
    const PairRow& row = OpticalCalDataItems[co2 ? 1 : 0][t.g < 6 ? t.g : 0];
    GUI_SetByteVariable(CAL_DATA_VAR_USER_ROW, CAL_DATA_ROW_HIDDEN);
    GUI_SetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT, co2 ? 4 : 2);
    GUI_SetByteVariable(CAL_DATA_VAR_OFFSET_VARIANT, co2 ? 4 : 2);
    GUI_SetByteVariable(CAL_DATA_VAR_DATE_ROW, CAL_DATA_ROW_SHOWN);
    SetValue(128, Float(row.a, t.channel), 2, 999.995f);
    if (co2) {
        // The CO2 B value is shown as a whole number up to 999999.5; the optical oxygen B value
        // keeps 2 decimals.
        SetValue(129, Float(row.b, t.channel), 0, 999999.5f);
    } else {
        SetValue(129, Float(row.b, t.channel), 2, 999.995f);
    }
    SetDateItems(CAL_DATA_VAR_DATE, row.date, kNo, t.channel, kDateFormat);
}

std::uint8_t TdlRow(const CalDataTarget& t) {
    if (!t.two_gas) {
        // A single-gas g indexes the table directly. For two gases, g 0 and g 1 are the factory
        // records, and g 2 onward moves up one row, so g 2 gives row 3, the first row with a kind
        // byte.
        return t.g;
    }
    if (t.g == 0) {
        return kTdlRowGas1Factory;
    }
    if (t.g == 1) {
        return kTdlRowGas2Factory;
    }
    return static_cast<std::uint8_t>(t.g + 1);
}

void FillTdl(const CalDataTarget& t) {
    const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(t.channel);
    auto gas_name = [&](std::uint8_t n) {
        char name[kSensorTextBytes + 1] = {};
        if (gas != nullptr) {
            const char* source = n == 1 ? gas->gas1_name : gas->gas2_name;
            // At most the size of gas1_name and kSensorTextBytes bytes are copied into a zeroed
            // buffer one byte longer, so the name stays terminated; no gas record gives an empty
            // name.
            for (std::size_t i = 0; i < sizeof gas->gas1_name && i < kSensorTextBytes; ++i) {
                name[i] = source[i];
            }
        }
        SetPlain(CAL_DATA_VAR_USER_TEXT, name, kSensorTextBytes);
    };
    // The kind text is cleared first, because only a two-gas kind row writes it again.
    if (char16_t* kind = CAL_DATA_PageText(130)) {
        kind[0] = u'\0';
    }
    const std::uint8_t row_index = TdlRow(t);
    PairRow row = TdlCalDataItems[0];
    if (row_index == kTdlRowGas1Factory) {
        gas_name(1);
        row = kTdlGas1Factory;
    } else if (row_index == kTdlRowGas2Factory) {
        gas_name(2);
        row = kTdlGas2Factory;
    } else {
        // A row past the table, such as a single-gas g above 6, reads row 0.
        row = TdlCalDataItems[row_index < std::size(TdlCalDataItems) ? row_index : 0];
        if (!t.two_gas) {
            gas_name(1);
        } else if (row_index >= kTdlFirstKindRow) {
            // Example: g 2 gives row 3, which reads the byte at kTdlKindFirst itself, and g 3
            // reads the one after it.
            const std::uint8_t code =
                Byte(kTdlKindFirst + (row_index - kTdlFirstKindRow), t.channel);
            for (const TdlKindRow& k : TdlKindTable) {
                if (k.code == code) {
                    gas_name(k.gas);
                    SetTextId(130, k.text);
                    break;
                }
            }
        }
    }
    SetValue(128, Float(row.a, t.channel), 2, 999.995f);
    // Value B is shown as a whole number and dated without a time, like the optical pages.
    SetValue(129, Float(row.b, t.channel), 0, 999999.5f);
    SetDateItems(CAL_DATA_VAR_DATE, row.date, kNo, t.channel, kDateFormat);
}

}  // namespace cal_data
