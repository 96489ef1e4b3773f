// Automatic recognition of a pH calibration buffer from a millivolt reading (or a digital
// sensor's own pH), and the buffer tables: ten sets of up to five buffers over temperature.
//
// Sets are numbered 1-10; a set's columns are 1-based, column 1 being its first buffer. Each set
// has a reference row whose values are the buffers' nominal values.
//
// Stateless (the tables are constant): any thread, any number at once.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t CHEM_BUFFER_SETS = 10;
inline constexpr std::uint8_t CHEM_BUFFERS_PER_SET = 5;
inline constexpr float CHEM_BUFFER_MIN_T = 0.0f;  // degC, no set accepts a T outside
inline constexpr float CHEM_BUFFER_MAX_T = 95.0f;

// PhBufferQuery result codes.
inline constexpr std::uint8_t CHEM_BUFFER_OUT_OF_RANGE = 1;  // T outside the set's range
inline constexpr std::uint8_t CHEM_BUFFER_UNKNOWN = 112;     // no buffer recognised

// PhBufferQuery: in and out of CHEM_RecognizeBuffer, fields in the firmware's order.
struct PhBufferQuery {
    float mv;                    // measured, input
    float mv_normalised;         // output: mv x Tref / (T + 273.15)
    float temperature;           // degC, input
    float iso_ph;                // input
    float value_at_t;            // the buffer's value at T, filled by the caller after recognition
    float nominal;               // output: the buffer's value in the set's reference row
    float sensor_ph;             // digital path input
    float sensor_ph_offset;      // digital path input, added to sensor_ph
    std::uint8_t caller_status;  // the caller's, not read
    std::uint8_t buffer_set;     // 1-10, input
    std::uint8_t caller_flag;    // the caller's, not read
    std::uint8_t rows;           // output: temperature rows of the set
    std::uint8_t column;         // output: recognised buffer, 1-based
    std::uint8_t result;         // output on failure: CHEM_BUFFER_*
    std::uint8_t sensor_status;  // status of sensor_ph, checked by the caller
    std::uint8_t use_sensor_ph;  // 1: digital path, else millivolt path
};

// One entry of the set table the caller passes: the set's temperature rows and its columns
// (the temperature column plus the buffers).
struct PhBufferSetEntry {
    std::uint8_t rows;
    std::uint8_t columns;
};

// One temperature row of a buffer table; unused buffers are 0.
struct PhBufferRow {
    float temperature;  // degC, rising from row to row
    float buffers[CHEM_BUFFERS_PER_SET];
};

// A buffer set's constant description.
struct PhBufferSet {
    const PhBufferRow* table;
    std::uint8_t rows;
    std::uint8_t columns;        // the temperature column plus the buffers
    std::uint8_t reference_row;  // its values are the nominal values
    float reference_kelvin;      // Tref of the millivolt normalisation
    float mv_per_ph;             // expected slope of the millivolt path
    float min_temperature;       // degC; the set accepts min..max
    float max_temperature;
    // A buffer recognised above this temperature is refused (its table goes on, but its values
    // there are not trusted for a calibration).
    float accept_up_to[CHEM_BUFFERS_PER_SET];
};

// Descriptor of set n (1-10); null for any other number.
const PhBufferSet* CHEM_BufferSet(std::uint8_t set);

// Recognises the buffer of query: T outside 0..95 degC or the set's own range gives result 1;
// the millivolt path takes the first column whose expected millivolts (isoPh - nominal) x slope
// lie within 60 mV of the normalised reading, the digital path the first column whose value at T
// lies within 1 pH (+0.01 %) of sensor_ph + sensor_ph_offset; none, or a buffer refused at that
// temperature, gives result 112. On success writes nominal, rows and column and returns true
// (result is not written); mv_normalised is written once the range holds. set_table is the
// caller's table of the ten sets (PhBufferSetTable); its rows and columns are used up to the
// set's own. False with result 112 for a set outside 1-10 or a null table; false with nothing
// written for a null query.
bool CHEM_RecognizeBuffer(const PhBufferSetEntry* set_table, PhBufferQuery* query);

// Value of buffer column (1-based) of set at T: linear between the row at or below T and the
// next row; below the first row the first row's value, at or above the last row the last row's.
// False with nothing written for a set or column that does not exist, a T that is not a number or
// a null output.
bool CHEM_BufferValueAt(std::uint8_t set, std::uint8_t column, float temperature, float* value);

// The set table callers pass to CHEM_RecognizeBuffer: {rows, columns} of sets 1-10.
inline constexpr PhBufferSetEntry PhBufferSetTable[CHEM_BUFFER_SETS] = {
    {20, 5}, {20, 5}, {20, 6}, {16, 5}, {20, 4}, {20, 5}, {20, 6}, {20, 5}, {18, 5}, {20, 5},
};
