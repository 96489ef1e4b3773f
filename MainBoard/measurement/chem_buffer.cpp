/*
 * Recognises which pH buffer of a numbered set a calibration reading belongs to, and gives a
 * buffer's value at a temperature by linear interpolation over the set's constant temperature
 * rows. CHEM_RecognizeBuffer checks the temperature ranges and normalises the millivolts. It then
 * picks a column through the digital path (MatchSensorPh) or the millivolt path (MatchMillivolts).
 * Last, it refuses a buffer found above its accept_up_to. A static_assert checks the set
 * descriptors against PhBufferSetTable when the file is built.
 */
#include "chem_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chem_buffer_tables.h"

namespace {

constexpr float kZeroCelsius = 273.15f;
constexpr float kMvWindow = 60.0f;  // a reading within this of a buffer's expected mV matches
constexpr float kPhWindow = 1.0f;   // digital path: within this of the buffer's value at T
// The window bounds are scaled by themselves, not by v: for v = 4.01 the range is
// 3.009699..5.010501 rather than 3.01..5.01.
constexpr float kPhWiden = 1e-4f;   // the digital bounds widened by 0.01 %

// Because this runs in a static_assert, a table edit that breaks it fails the build. Strictly
// rising rows are what keep Interpolate's span above zero and let CHEM_BufferValueAt's search loop
// end.
constexpr bool DescriptorsMatchTheSetTable() {
    for (std::size_t i = 0; i < CHEM_BUFFER_SETS; ++i) {
        const PhBufferSet& set = PhBufferSets[i];
        if (set.rows != PhBufferSetTable[i].rows || set.columns != PhBufferSetTable[i].columns ||
            set.columns < 2 || set.columns > CHEM_BUFFERS_PER_SET + 1 ||
            set.reference_row >= set.rows) {
            return false;
        }
        for (std::size_t r = 1; r < set.rows; ++r) {
            // Written as a negated less-than so that a NaN temperature in a table also fails the
            // check.
            if (!(set.table[r - 1].temperature < set.table[r].temperature)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(DescriptorsMatchTheSetTable());

// Index of the row at or below T whose next row is at or above it (first such), or -1.
int BracketingRow(const PhBufferSet& set, std::uint8_t rows, float t) {
    for (int i = 0; i + 1 < rows; ++i) {
        if (set.table[i].temperature <= t && t <= set.table[i + 1].temperature) {
            return i;
        }
    }
    return -1;
}

// Example: rows at 20 and 25 degC holding 4.00 and 4.01, t = 22 gives 4.00 + 0.01 x 2 / 5 = 4.004.
float Interpolate(const PhBufferRow& low, const PhBufferRow& high, std::size_t buffer, float t) {
    const float span = high.temperature - low.temperature;
    return low.buffers[buffer] +
           (high.buffers[buffer] - low.buffers[buffer]) * (t - low.temperature) / span;
}

std::uint8_t MatchSensorPh(const PhBufferSet& set, std::uint8_t rows, std::uint8_t columns,
                           const PhBufferQuery& query);
std::uint8_t MatchMillivolts(const PhBufferSet& set, std::uint8_t columns,
                             const PhBufferQuery& query);

}  // namespace

const PhBufferSet* CHEM_BufferSet(std::uint8_t set) {
    // Maps the 1-based set number to the 0-based array.
    return set >= 1 && set <= CHEM_BUFFER_SETS ? &PhBufferSets[set - 1] : nullptr;
}

bool CHEM_RecognizeBuffer(const PhBufferSetEntry* set_table, PhBufferQuery* query) {
    if (query == nullptr) {
        return false;
    }
    const float t = query->temperature;
    // A NaN T passes both range checks. No later comparison with it holds, so it ends as result
    // 112.
    if (t < CHEM_BUFFER_MIN_T || t > CHEM_BUFFER_MAX_T) {
        query->result = CHEM_BUFFER_OUT_OF_RANGE;
        return false;
    }
    const PhBufferSet* set = CHEM_BufferSet(query->buffer_set);
    if (set == nullptr || set_table == nullptr) {
        query->result = CHEM_BUFFER_UNKNOWN;
        return false;
    }
    if (t < set->min_temperature || t > set->max_temperature) {
        query->result = CHEM_BUFFER_OUT_OF_RANGE;
        return false;
    }
    // The caller's table sizes the search, never beyond the set's own table.
    const PhBufferSetEntry& entry = set_table[query->buffer_set - 1];
    // Capping by the set's own sizes keeps a larger caller entry from reading past the set's
    // table.
    const std::uint8_t rows = std::min(entry.rows, set->rows);
    const std::uint8_t columns = std::min(entry.columns, set->columns);
    // Example: 100 mV at 50 degC with a 298.15 K reference gives 100 x 298.15 / 323.15 = 92.26 mV.
    query->mv_normalised = query->mv * set->reference_kelvin / (t + kZeroCelsius);
    // Only the value 1 selects the digital path; any other value takes the millivolt path.
    const std::uint8_t column = query->use_sensor_ph == 1
                                    ? MatchSensorPh(*set, rows, columns, *query)
                                    : MatchMillivolts(*set, columns, *query);
    if (column == 0) {
        query->result = CHEM_BUFFER_UNKNOWN;
        return false;
    }
    // These are written before the accept_up_to check, so a refused buffer still leaves nominal,
    // rows and column set alongside result 112.
    query->nominal = set->table[set->reference_row].buffers[column - 1];
    query->rows = rows;
    query->column = column;
    if (t > set->accept_up_to[column - 1]) {
        query->result = CHEM_BUFFER_UNKNOWN;
        return false;
    }
    return true;
}

bool CHEM_BufferValueAt(std::uint8_t set_number, std::uint8_t column, float temperature,
                        float* value) {
    const PhBufferSet* set = CHEM_BufferSet(set_number);
    // columns counts the temperature column, so a set with 5 columns has buffer columns 1-4.
    if (set == nullptr || value == nullptr || column < 1 || column >= set->columns ||
        std::isnan(temperature)) {
        return false;
    }
    const std::size_t buffer = column - 1u;
    const PhBufferRow& first = set->table[0];
    const PhBufferRow& last = set->table[set->rows - 1];
    if (temperature < first.temperature) {
        *value = first.buffers[buffer];
        return true;
    }
    // T here is below the last row, so the search below stops before the last row.
    if (temperature >= last.temperature) {
        *value = last.buffers[buffer];
        return true;
    }
    std::size_t i = 0;
    while (set->table[i + 1].temperature <= temperature) {
        ++i;
    }
    *value = Interpolate(set->table[i], set->table[i + 1], buffer, temperature);
    return true;
}

namespace {

// First column (1-based) matching the digital sensor's pH at T, or 0.
std::uint8_t MatchSensorPh(const PhBufferSet& set, std::uint8_t rows, std::uint8_t columns,
                           const PhBufferQuery& query) {
    // Uses the caller-capped rows, so T above the last capped row finds no bracket and gives 0.
    const int i = BracketingRow(set, rows, query.temperature);
    if (i < 0) {
        return 0;
    }
    const float ph = query.sensor_ph + query.sensor_ph_offset;
    for (std::uint8_t c = 1; c < columns; ++c) {
        const float v = Interpolate(set.table[i], set.table[i + 1], c - 1u, query.temperature);
        const float low = (v - kPhWindow) - (v - kPhWindow) * kPhWiden;
        const float high = (v + kPhWindow) + (v + kPhWindow) * kPhWiden;
        if (low <= ph && ph <= high) {
            return c;
        }
    }
    return 0;
}

// First column (1-based) whose expected millivolts at the reference lie within the window of
// the normalised reading, or 0. The electrode's own slope and offset are not used.
std::uint8_t MatchMillivolts(const PhBufferSet& set, std::uint8_t columns,
                             const PhBufferQuery& query) {
    const PhBufferRow& reference = set.table[set.reference_row];
    for (std::uint8_t c = 1; c < columns; ++c) {
        // Example with iso_ph 7, a nominal 4.01 and mv_per_ph 59.16: expected is 176.89 mV, so
        // readings from 116.89 to 236.89 match.
        const float expected = (query.iso_ph - reference.buffers[c - 1u]) * set.mv_per_ph;
        if (expected - kMvWindow <= query.mv_normalised &&
            query.mv_normalised <= expected + kMvWindow) {
            return c;
        }
    }
    return 0;
}

}  // namespace
