// Memory map of the memory-page sensors: the descriptor rows of every record (sensor data,
// calibration data and records, logs, identity, installation page) as constant tables, and the
// packed pH calibration block the sensor board sends. A row's index is the field index the readers
// look it up by; a position p:b.i is page p, bit 8b + i of the page. The log tables are generated
// here from one row per entry field and the entry's pages.
//
// Shared by the firmware's readers and writers and by the sensor-image builder (sensor_image.h);
// depends on the common value codec only. Constant data; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sensor_value.h"

// One row: field index, page, byte and first bit within the byte, bit count, value kind, and the
// scale and offset of kinds 1 and 4.
constexpr SensorFieldDescriptor SensorMapRow(std::uint8_t index, std::uint8_t page,
                                             std::uint8_t byte, std::uint8_t bit,
                                             std::uint8_t length, std::uint8_t kind,
                                             float scale = 1.0f, float offset = 0.0f) {
    return {index,  kind,  page,   static_cast<std::uint8_t>(byte * 8 + bit),
            length, scale, offset, 0.0f};
}

// One field of a calibration-log entry: where it lies for an entry that begins on an even page
// P (page P + even_page) and for one that begins on page Q (page Q + odd_page).
struct SensorMapEntryField {
    std::uint8_t even_page;
    std::uint8_t even_byte;
    std::uint8_t even_bit;
    std::uint8_t odd_page;
    std::uint8_t odd_byte;
    std::uint8_t odd_bit;
    std::uint8_t length;
    std::uint8_t kind;
    float scale = 1.0f;
    float offset = 0.0f;
};

// Logs of two entries per three pages: entry e begins on page 3 + 3 (e / 2) when e is even and on
// page 4 + 3 (e / 2) when odd; entries 0 and 1 share page 4, and so on.
inline constexpr std::uint8_t SENSOR_MAP_LOG_ENTRIES = 5;
constexpr std::uint8_t SENSOR_MAP_LogEntryPage(std::uint8_t entry) {
    return static_cast<std::uint8_t>((entry % 2 == 0 ? 3 : 4) + 3 * (entry / 2));
}

// Header rows first, then field k of entry e as row header + fields * e + k.
template <std::size_t H, std::size_t K>
constexpr std::array<SensorFieldDescriptor, H + K * SENSOR_MAP_LOG_ENTRIES> SensorMapLogTable(
    const std::array<SensorFieldDescriptor, H>& header,
    const std::array<SensorMapEntryField, K>& fields) {
    std::array<SensorFieldDescriptor, H + K * SENSOR_MAP_LOG_ENTRIES> rows{};
    for (std::size_t h = 0; h < H; ++h)
        rows[h] = header[h];
    for (std::uint8_t entry = 0; entry < SENSOR_MAP_LOG_ENTRIES; ++entry) {
        const std::uint8_t first = SENSOR_MAP_LogEntryPage(entry);
        const bool even = entry % 2 == 0;
        for (std::size_t k = 0; k < K; ++k) {
            const SensorMapEntryField& f = fields[k];
            const std::size_t row = H + K * entry + k;
            rows[row] =
                SensorMapRow(static_cast<std::uint8_t>(row),
                             static_cast<std::uint8_t>(first + (even ? f.even_page : f.odd_page)),
                             even ? f.even_byte : f.odd_byte, even ? f.even_bit : f.odd_bit,
                             f.length, f.kind, f.scale, f.offset);
        }
    }
    return rows;
}

// ---- pH sensors (types 0, 14, 16) ----------------------------------------------------------

inline constexpr std::array<SensorFieldDescriptor, 8> SensorMapPhData = {{
    SensorMapRow(0, 10, 16, 0, 12, 1, 0.1f, -50.0f),
    SensorMapRow(1, 10, 17, 4, 16, 2),
    SensorMapRow(2, 11, 2, 0, 8, 2),
    SensorMapRow(3, 11, 3, 0, 8, 2),
    SensorMapRow(4, 11, 1, 0, 8, 2),
    SensorMapRow(5, 18, 11, 0, 4, 2),
    SensorMapRow(6, 1, 19, 0, 10, 1, 0.1f),
    SensorMapRow(7, 1, 20, 2, 8, 1, 0.001f),
}};

inline constexpr std::array<SensorFieldDescriptor, 15> SensorMapPhCalData = {{
    SensorMapRow(0, 13, 5, 0, 16, 1, 1.0f),
    SensorMapRow(1, 13, 3, 0, 16, 1, 1.0f),
    SensorMapRow(2, 1, 29, 2, 10, 2),
    SensorMapRow(3, 13, 7, 0, 16, 1, 1.0f),
    SensorMapRow(4, 13, 13, 0, 16, 1, 1.0f),
    SensorMapRow(5, 1, 30, 4, 12, 1, 0.1f),
    SensorMapRow(6, 13, 11, 0, 16, 1, 1.0f),
    SensorMapRow(7, 13, 9, 0, 16, 1, 1.0f),
    SensorMapRow(8, 1, 24, 6, 12, 2),
    SensorMapRow(9, 1, 26, 6, 10, 2),
    SensorMapRow(10, 1, 28, 0, 12, 1, 0.1f),
    SensorMapRow(11, 1, 22, 2, 12, 2),
    SensorMapRow(12, 13, 1, 0, 16, 1, 1.0f),
    SensorMapRow(13, 13, 7, 0, 16, 1, 0.1f),
    SensorMapRow(14, 13, 16, 0, 16, 1, 0.01f),
}};

// Extended pH sensors: the four values of page 30.
inline constexpr std::array<SensorFieldDescriptor, 4> SensorMapPhPage30 = {{
    SensorMapRow(0, 30, 17, 0, 16, 1, 0.1f, -3276.8f),
    SensorMapRow(1, 30, 19, 0, 16, 1, 0.1f, -3276.8f),
    SensorMapRow(2, 30, 21, 0, 16, 1, 0.01f),
    SensorMapRow(3, 30, 23, 0, 16, 1, 0.01f),
}};

// Extended pH sensors: user data on page 33 (rows 0-4, read) and page 34 (rows 5-18, written by
// the writers).
inline constexpr std::array<SensorFieldDescriptor, 5> SensorMapPhUserData = {{
    SensorMapRow(0, 33, 1, 0, 16, 2),
    SensorMapRow(1, 33, 3, 0, 12, 2),
    SensorMapRow(2, 33, 4, 4, 56, 7),
    SensorMapRow(3, 33, 11, 4, 12, 1, 0.1f, -50.0f),
    SensorMapRow(4, 33, 13, 0, 12, 1, 0.01f, -20.48f),
}};

// Calibration record, layout A on page 16.
inline constexpr std::array<SensorFieldDescriptor, 8> SensorMapPhCalA = {{
    SensorMapRow(0, 16, 0, 0, 16, 4, 0.125f),
    SensorMapRow(1, 16, 2, 0, 16, 4, 1.0f),
    SensorMapRow(2, 16, 4, 0, 16, 4, 0.125f),
    SensorMapRow(3, 16, 6, 0, 16, 4, 1.0f),
    SensorMapRow(4, 16, 8, 0, 16, 4, 0.125f),
    SensorMapRow(5, 16, 10, 0, 16, 4, 0.01f),
    SensorMapRow(6, 16, 16, 0, 16, 1, 0.1f),
    SensorMapRow(7, 16, 16, 0, 16, 1, 0.0005f, -2.0f),
}};

// Calibration record, layout B on pages 64 and 65 (extended pH sensors).
inline constexpr std::array<SensorFieldDescriptor, 15> SensorMapPhCalB = {{
    SensorMapRow(0, 64, 0, 0, 32, 8),
    SensorMapRow(1, 64, 4, 0, 32, 8),
    SensorMapRow(2, 64, 8, 0, 32, 8),
    SensorMapRow(3, 64, 16, 0, 32, 8),
    SensorMapRow(4, 64, 20, 0, 32, 8),
    SensorMapRow(5, 64, 24, 0, 32, 8),
    SensorMapRow(6, 64, 28, 0, 8, 2),
    SensorMapRow(7, 64, 29, 0, 8, 2),
    SensorMapRow(8, 64, 30, 0, 8, 2),
    SensorMapRow(9, 64, 31, 0, 8, 2),
    SensorMapRow(10, 65, 0, 0, 8, 2),
    SensorMapRow(11, 65, 1, 0, 8, 2),
    SensorMapRow(12, 65, 2, 0, 8, 2),
    SensorMapRow(13, 65, 3, 0, 8, 2),
    SensorMapRow(14, 65, 4, 0, 8, 2),
}};

inline constexpr std::array<SensorFieldDescriptor, 4> SensorMapPhLogHeader = {{
    SensorMapRow(0, 1, 1, 4, 16, 2),
    SensorMapRow(1, 1, 7, 2, 12, 1, 0.01f, 22.0f),
    SensorMapRow(2, 1, 5, 4, 14, 1, 0.0011f, -2.0f),
    SensorMapRow(3, 29, 16, 0, 12, 1, 1.0f, -2000.0f),
}};

inline constexpr std::array<SensorMapEntryField, 28> SensorMapPhLogEntry = {{
    {0, 1, 0, 0, 16, 0, 16, 2},
    {0, 3, 0, 0, 18, 0, 12, 2},
    {0, 15, 4, 1, 1, 0, 14, 1, 0.0011f, -2.0f},
    {0, 17, 2, 1, 2, 6, 14, 1, 0.1f, -819.1f},
    {0, 19, 0, 1, 4, 4, 12, 1, 0.1f, -50.0f},
    {0, 20, 4, 1, 6, 0, 12, 2},
    {0, 22, 0, 1, 7, 4, 14, 1, 0.0011f, -2.0f},
    {0, 23, 6, 1, 9, 2, 14, 1, 0.1f, -819.1f},
    {0, 25, 4, 1, 11, 0, 12, 1, 0.1f, -50.0f},
    {0, 27, 0, 1, 12, 4, 12, 2},
    {0, 28, 4, 1, 14, 0, 14, 1, 0.0011f, -2.0f},
    {0, 30, 2, 1, 15, 6, 14, 1, 0.1f, -819.1f},
    {1, 1, 0, 1, 17, 4, 12, 1, 0.1f, -50.0f},
    {1, 2, 4, 1, 19, 0, 12, 2},
    {1, 11, 2, 1, 27, 6, 12, 1, 1.0f, -2000.0f},
    {1, 12, 6, 1, 29, 2, 14, 1, 0.0011f, -2.0f},
    {1, 9, 6, 1, 26, 2, 12, 1, 1.0f, -2000.0f},
    {1, 4, 0, 1, 20, 4, 12, 1, 0.5f},
    {1, 5, 4, 1, 22, 0, 12, 1, 0.05f},
    {0, 14, 4, 0, 29, 4, 4, 3},
    {0, 15, 0, 0, 30, 0, 4, 2},
    {0, 4, 4, 0, 19, 4, 56, 7},
    {0, 11, 4, 0, 26, 4, 24, 2},
    {1, 14, 4, 1, 31, 0, 4, 3},
    {1, 5, 4, 1, 22, 0, 12, 1, 0.5f},
    {1, 7, 0, 1, 23, 4, 10, 1, 0.25f, -125.0f},
    {1, 8, 2, 1, 24, 6, 12, 1, 0.01f, 22.0f},
    {1, 7, 0, 1, 23, 4, 16, 1, 1.0f},
}};
inline constexpr auto SensorMapPhLog = SensorMapLogTable(SensorMapPhLogHeader, SensorMapPhLogEntry);

// ---- Amperometric oxygen sensors (types 1, 2, 3 and 15) ------------------------------------

inline constexpr std::array<SensorFieldDescriptor, 7> SensorMapO2Data = {{
    SensorMapRow(0, 10, 16, 0, 12, 1, 0.1f, -50.0f),
    SensorMapRow(1, 10, 17, 4, 16, 2),
    SensorMapRow(2, 11, 2, 0, 8, 2),
    SensorMapRow(3, 11, 3, 0, 8, 2),
    SensorMapRow(4, 11, 1, 0, 8, 2),
    SensorMapRow(5, 1, 17, 2, 10, 1, 2.0f, -1022.0f),
    SensorMapRow(6, 12, 30, 5, 8, 1, 5.0f, -630.0f),
}};

inline constexpr std::array<SensorFieldDescriptor, 11> SensorMapO2CalData = {{
    SensorMapRow(0, 13, 5, 0, 16, 1, 1.0f),
    SensorMapRow(1, 13, 3, 0, 16, 1, 1.0f),
    SensorMapRow(2, 1, 30, 7, 9, 1, 10.0f),
    SensorMapRow(3, 13, 1, 0, 16, 1, 1.0f),
    SensorMapRow(4, 13, 7, 0, 16, 1, 0.1f),
    SensorMapRow(5, 13, 13, 0, 16, 1, 1.0f),
    SensorMapRow(6, 1, 29, 6, 9, 1, 2.0f),
    SensorMapRow(7, 13, 11, 0, 16, 1, 1.0f),
    SensorMapRow(8, 13, 9, 0, 16, 1, 1.0f),
    SensorMapRow(9, 1, 23, 7, 12, 2),
    SensorMapRow(10, 13, 1, 0, 16, 1, 1.0f),
}};

// Type 15: oxygen-in-gas values.
inline constexpr std::array<SensorFieldDescriptor, 8> SensorMapO2GasData = {{
    SensorMapRow(0, 0, 16, 1, 1, 3),
    SensorMapRow(1, 0, 16, 4, 14, 1, -5.0f),
    SensorMapRow(2, 0, 18, 2, 14, 1, -5.0f),
    SensorMapRow(3, 0, 20, 0, 8, 1, 40.0f, -5120.0f),
    SensorMapRow(4, 0, 21, 0, 8, 1, 40.0f, -5120.0f),
    SensorMapRow(5, 0, 16, 2, 1, 3),
    SensorMapRow(6, 15, 30, 0, 10, 1, 1.0f),
    SensorMapRow(7, 15, 28, 6, 10, 1, -100.0f),
}};

inline constexpr std::array<SensorFieldDescriptor, 12> SensorMapO2Cal = {{
    SensorMapRow(0, 16, 0, 0, 16, 1, -200.0f, 2496000.0f),
    SensorMapRow(1, 16, 0, 0, 16, 1, -4.0f, 49920.0f),
    SensorMapRow(2, 16, 0, 0, 32, 6),
    SensorMapRow(3, 16, 2, 0, 16, 1, 0.0f),
    SensorMapRow(4, 16, 14, 0, 16, 4, 1.0f),
    SensorMapRow(5, 16, 4, 0, 16, 4, 0.01f),
    SensorMapRow(6, 16, 6, 0, 16, 2),
    SensorMapRow(7, 16, 8, 0, 16, 4, 0.0f),
    SensorMapRow(8, 16, 10, 0, 16, 4, 0.0f),
    SensorMapRow(9, 16, 12, 0, 16, 4, 0.0f),
    SensorMapRow(10, 16, 30, 3, 1, 3),
    SensorMapRow(11, 16, 30, 0, 1, 3),
}};

inline constexpr std::array<SensorFieldDescriptor, 4> SensorMapO2LogHeader = {{
    SensorMapRow(0, 1, 8, 6, 16, 2),
    SensorMapRow(1, 1, 15, 0, 18, 1, 0.1f, -10000.0f),
    SensorMapRow(2, 1, 13, 2, 14, 1, 1.0f, -8190.0f),
    SensorMapRow(3, 1, 15, 0, 18, 1, 0.25f, -65536.0f),
}};

inline constexpr std::array<SensorMapEntryField, 25> SensorMapO2LogEntry = {{
    {0, 1, 0, 0, 16, 0, 16, 2},
    {0, 3, 0, 0, 18, 0, 12, 2},
    {0, 14, 4, 0, 29, 4, 14, 1, 1.0f, -8190.0f},
    {0, 16, 2, 1, 1, 0, 18, 1, 0.1f, -10000.0f},
    {0, 20, 2, 1, 5, 0, 20, 1, 0.001f},
    {0, 22, 6, 1, 7, 4, 24, 1, 1.0f, -16767214.0f},
    {0, 25, 6, 1, 10, 4, 12, 1, 0.1f, -50.0f},
    {0, 27, 2, 1, 12, 0, 14, 1, 1.0f},
    {0, 29, 0, 1, 13, 6, 7, 1, 1.0f},
    {0, 29, 7, 1, 14, 5, 11, 2},
    {1, 1, 0, 1, 16, 0, 20, 1, 0.001f},
    {1, 3, 4, 1, 18, 4, 24, 1, 1.0f, -16767214.0f},
    {1, 6, 4, 1, 21, 4, 12, 1, 0.1f, -50.0f},
    {1, 8, 0, 1, 23, 0, 14, 1, 1.0f},
    {1, 9, 6, 1, 24, 6, 7, 1, 1.0f},
    {1, 10, 5, 1, 25, 5, 11, 2},
    {1, 13, 2, 1, 28, 2, 4, 3},
    {1, 13, 6, 1, 28, 6, 18, 1, 1.0f},
    {1, 12, 0, 1, 27, 0, 10, 1, -1.0f},
    {0, 4, 4, 0, 19, 4, 56, 7},
    {0, 18, 4, 1, 3, 2, 14, 1, 1.0f},
    {0, 11, 4, 0, 26, 4, 24, 2},
    {0, 16, 2, 1, 1, 0, 18, 1, 0.5f, -121072.0f},
    {0, 22, 6, 1, 7, 4, 24, 1, 10.0f, -167762160.0f},
    {1, 3, 4, 1, 18, 4, 24, 1, 10.0f, -167762160.0f},
}};
inline constexpr auto SensorMapO2Log = SensorMapLogTable(SensorMapO2LogHeader, SensorMapO2LogEntry);

// ---- Ozone sensors (type 13; classes 14 and 18) --------------------------------------------

inline constexpr std::array<SensorFieldDescriptor, 9> SensorMapO3Data = {{
    SensorMapRow(0, 10, 9, 6, 12, 1, 0.1f, -50.0f),
    SensorMapRow(1, 10, 11, 2, 16, 2),
    SensorMapRow(2, 12, 2, 4, 8, 2),
    SensorMapRow(3, 12, 8, 6, 8, 2),
    SensorMapRow(4, 12, 5, 6, 8, 1, 4.0f),
    SensorMapRow(5, 12, 6, 6, 8, 1, 4.0f),
    SensorMapRow(6, 12, 7, 6, 8, 1, 2.0f),
    SensorMapRow(7, 1, 18, 0, 10, 1, 2.0f, -1022.0f),
    SensorMapRow(8, 12, 30, 5, 8, 1, 5.0f, -630.0f),
}};

inline constexpr std::array<SensorFieldDescriptor, 14> SensorMapO3CalData = {{
    SensorMapRow(0, 13, 5, 0, 16, 1, 1.0f),
    SensorMapRow(1, 13, 3, 0, 16, 1, 1.0f),
    SensorMapRow(2, 12, 3, 4, 9, 1, 10.0f),
    SensorMapRow(3, 13, 1, 0, 16, 1, 1.0f),
    SensorMapRow(4, 13, 7, 0, 16, 1, 0.1f),
    SensorMapRow(5, 13, 13, 0, 16, 1, 1.0f),
    SensorMapRow(6, 12, 4, 5, 9, 1, 2.0f),
    SensorMapRow(7, 13, 11, 0, 16, 1, 1.0f),
    SensorMapRow(8, 13, 9, 0, 16, 1, 1.0f),
    SensorMapRow(9, 12, 1, 0, 12, 2),
    SensorMapRow(10, 11, 1, 2, 2, 3),
    SensorMapRow(11, 16, 29, 0, 8, 2),
    SensorMapRow(12, 11, 1, 0, 2, 3),
    SensorMapRow(13, 12, 1, 0, 12, 1, 0.1f),
}};

// Measurement data on pages 0 and 1; class 18 takes rows 21-24 and 20 in place of 1, 2, 5, 6
// and 16.
inline constexpr std::array<SensorFieldDescriptor, 25> SensorMapO3Meas = {{
    SensorMapRow(0, 0, 28, 0, 8, 1, 20.0f),
    SensorMapRow(1, 1, 2, 0, 8, 1, -0.002f),
    SensorMapRow(2, 1, 3, 0, 8, 1, -0.002f),
    SensorMapRow(3, 1, 4, 0, 8, 1, 0.02f, -2.56f),
    SensorMapRow(4, 1, 5, 0, 8, 1, 0.02f, -2.56f),
    SensorMapRow(5, 1, 6, 0, 8, 1, -0.002f),
    SensorMapRow(6, 1, 7, 0, 8, 1, -0.002f),
    SensorMapRow(7, 1, 8, 0, 8, 1, 0.02f, -2.56f),
    SensorMapRow(8, 1, 9, 0, 8, 1, 0.02f, -2.56f),
    SensorMapRow(9, 1, 21, 5, 5, 1, 0.1f, -1.6f),
    SensorMapRow(10, 1, 22, 2, 15, 1, 0.0001f, -1.6384f),
    SensorMapRow(11, 1, 24, 1, 15, 1, 1e-06f, -0.016384f),
    SensorMapRow(12, 1, 26, 0, 15, 1, 1e-08f, -0.00016384f),
    SensorMapRow(13, 1, 27, 7, 15, 1, 1e-08f, -0.00016384f),
    SensorMapRow(14, 1, 29, 6, 15, 1, 1e-10f, -1.6384e-06f),
    SensorMapRow(15, 0, 31, 2, 6, 1, 5.0f),
    SensorMapRow(16, 0, 27, 0, 8, 1, 20.0f),
    SensorMapRow(17, 0, 28, 0, 8, 1, 20.0f),
    SensorMapRow(18, 0, 22, 0, 12, 1, 0.1f, -50.0f),
    SensorMapRow(19, 0, 23, 4, 12, 1, 0.1f, -50.0f),
    SensorMapRow(20, 0, 27, 0, 8, 1, 0.2f),
    SensorMapRow(21, 1, 2, 0, 8, 1, -0.01f),
    SensorMapRow(22, 1, 3, 0, 8, 1, -0.01f),
    SensorMapRow(23, 1, 6, 0, 8, 1, -0.01f),
    SensorMapRow(24, 1, 7, 0, 8, 1, -0.01f),
}};

// Calibration record on page 16, class 14.
inline constexpr std::array<SensorFieldDescriptor, 9> SensorMapO3Cal = {{
    SensorMapRow(0, 16, 0, 0, 16, 1, -200.0f, 240000.0f),
    SensorMapRow(1, 16, 0, 0, 16, 1, -20.0f, 24000.0f),
    SensorMapRow(2, 16, 2, 0, 16, 1, 1.0f, -32768.0f),
    SensorMapRow(3, 16, 4, 0, 16, 4, 0.01f),
    SensorMapRow(4, 16, 6, 0, 16, 4, 0.0f),
    SensorMapRow(5, 16, 8, 0, 16, 4, 0.0f),
    SensorMapRow(6, 16, 10, 0, 16, 4, 0.125f),
    SensorMapRow(7, 16, 10, 0, 16, 4, 0.0f),
    SensorMapRow(8, 16, 30, 3, 1, 3),
}};

// Class 18: the class-14 record with the two slope rows of its own range.
constexpr std::array<SensorFieldDescriptor, 9> SensorMapO3CalClass18Rows() {
    std::array<SensorFieldDescriptor, 9> rows = SensorMapO3Cal;
    rows[0] = SensorMapRow(0, 16, 0, 0, 16, 1, -200.0f, 2496000.0f);
    rows[1] = SensorMapRow(1, 16, 0, 0, 16, 1, -4.0f, 49920.0f);
    return rows;
}
inline constexpr std::array<SensorFieldDescriptor, 9> SensorMapO3CalClass18 =
    SensorMapO3CalClass18Rows();

// Log header of both classes.
inline constexpr std::array<SensorFieldDescriptor, 3> SensorMapO3LogHeader = {{
    SensorMapRow(0, 1, 12, 0, 16, 2),
    SensorMapRow(1, 1, 15, 6, 18, 1, -1e-05f),
    SensorMapRow(2, 1, 14, 0, 14, 1, 0.001f, -8.19f),
}};

// Class 14: five entries of 14 fields, two entries per three pages.
inline constexpr std::array<SensorMapEntryField, 14> SensorMapO3LogEntry = {{
    {0, 1, 0, 0, 9, 6, 16, 2},
    {0, 3, 0, 0, 11, 6, 12, 2},
    {0, 14, 4, 0, 23, 2, 14, 1, 0.001f, -8.19f},
    {0, 16, 2, 1, 1, 0, 18, 1, -1e-05f},
    {0, 18, 4, 1, 3, 2, 20, 1, 1.0f},
    {0, 21, 0, 1, 5, 6, 24, 1, 1.0f, -16767214.0f},
    {0, 24, 0, 1, 8, 6, 12, 1, 0.1f, -50.0f},
    {1, 1, 0, 1, 10, 2, 20, 1, 1.0f},
    {1, 3, 4, 1, 12, 6, 24, 1, 1.0f, -16767214.0f},
    {1, 6, 4, 1, 15, 6, 12, 1, 0.1f, -50.0f},
    {1, 9, 2, 1, 18, 4, 4, 3},
    {1, 8, 0, 1, 17, 2, 10, 1, 1.0f},
    {0, 4, 4, 0, 13, 2, 56, 7},
    {0, 11, 4, 0, 20, 2, 24, 2},
}};
inline constexpr auto SensorMapO3Log = SensorMapLogTable(SensorMapO3LogHeader, SensorMapO3LogEntry);

// Class 18: seven entries of 12 fields, entry e alone on page 3 + e; then the nine calibration
// groups of page 22, group g at bit 8 + 27 g: active bit, values 1, 2 and 3.
inline constexpr std::uint8_t SENSOR_MAP_O3B_ENTRIES = 7;
inline constexpr std::uint8_t SENSOR_MAP_O3B_GROUPS = 9;
inline constexpr std::uint8_t SENSOR_MAP_O3B_FIRST_GROUP_ROW = 87;
inline constexpr std::array<SensorFieldDescriptor, 12> SensorMapO3LogBEntry = {{
    SensorMapRow(0, 0, 1, 0, 16, 2),
    SensorMapRow(1, 0, 3, 0, 12, 2),
    SensorMapRow(2, 0, 14, 4, 14, 1, 0.001f, -8.19f),
    SensorMapRow(3, 0, 16, 2, 18, 1, -1e-05f),
    SensorMapRow(4, 0, 18, 4, 20, 1, 1.0f),
    SensorMapRow(5, 0, 21, 0, 24, 1, 1.0f, -16767214.0f),
    SensorMapRow(6, 0, 24, 0, 12, 1, 0.1f, -50.0f),
    SensorMapRow(7, 0, 26, 6, 4, 3),
    SensorMapRow(8, 0, 25, 4, 10, 1, 2.0f, -1022.0f),
    SensorMapRow(9, 0, 4, 4, 56, 7),
    SensorMapRow(10, 0, 11, 4, 24, 2),
    SensorMapRow(11, 0, 27, 2, 16, 1, 1.0f),
}};
inline constexpr std::array<SensorFieldDescriptor, 4> SensorMapO3GroupField = {{
    SensorMapRow(0, 22, 1, 0, 1, 3),
    SensorMapRow(1, 22, 1, 1, 7, 1, -0.02f),
    SensorMapRow(2, 22, 2, 0, 8, 1, 0.05f, -6.25f),
    SensorMapRow(3, 22, 3, 0, 11, 1, 2.0f),
}};
constexpr std::array<SensorFieldDescriptor, 3 + 12 * 7 + 4 * 9> SensorMapO3LogBRows() {
    std::array<SensorFieldDescriptor, 3 + 12 * 7 + 4 * 9> rows{};
    std::size_t row = 0;
    for (const SensorFieldDescriptor& header : SensorMapO3LogHeader)
        rows[row++] = header;
    for (std::uint8_t entry = 0; entry < SENSOR_MAP_O3B_ENTRIES; ++entry) {
        for (SensorFieldDescriptor field : SensorMapO3LogBEntry) {
            field.index = static_cast<std::uint8_t>(row);
            field.page = static_cast<std::uint8_t>(3 + entry);
            rows[row++] = field;
        }
    }
    for (std::uint8_t group = 0; group < SENSOR_MAP_O3B_GROUPS; ++group) {
        for (SensorFieldDescriptor field : SensorMapO3GroupField) {
            field.index = static_cast<std::uint8_t>(row);
            field.bit_position = static_cast<std::uint8_t>(field.bit_position + 27 * group);
            rows[row++] = field;
        }
    }
    return rows;
}
inline constexpr auto SensorMapO3LogB = SensorMapO3LogBRows();

// ---- Conductivity sensors (types 7, 8) -----------------------------------------------------

inline constexpr std::array<SensorFieldDescriptor, 4> SensorMapCondData = {{
    SensorMapRow(0, 13, 1, 0, 12, 1, 0.1f, -50.0f),
    SensorMapRow(1, 13, 2, 4, 16, 2),
    SensorMapRow(2, 13, 8, 2, 12, 2),
    SensorMapRow(3, 13, 9, 6, 12, 2),
}};
// The page-13 value, read on its own (sensor data and calibration load).
inline constexpr std::array<SensorFieldDescriptor, 1> SensorMapCondPage13 = {{
    SensorMapRow(0, 13, 4, 4, 18, 1, 1.0f),
}};
inline constexpr std::array<SensorFieldDescriptor, 3> SensorMapCondCal = {{
    SensorMapRow(0, 16, 6, 0, 32, 5),
    SensorMapRow(1, 16, 4, 0, 16, 4, 0.01f),
    SensorMapRow(2, 16, 30, 0, 16, 2),
}};
inline constexpr std::array<SensorFieldDescriptor, 3> SensorMapCondLogHeader = {{
    SensorMapRow(0, 1, 1, 0, 16, 2),
    SensorMapRow(1, 1, 3, 0, 24, 1, 1e-05f),
    SensorMapRow(2, 1, 6, 0, 24, 1, 1e-05f, -83.0f),
}};
inline constexpr std::array<SensorMapEntryField, 16> SensorMapCondLogEntry = {{
    {0, 1, 0, 0, 12, 4, 16, 2},
    {0, 3, 0, 0, 14, 4, 12, 2},
    {1, 9, 4, 1, 22, 4, 24, 1, 1e-05f, -83.0f},
    {1, 6, 4, 1, 19, 4, 24, 1, 1e-05f},
    {0, 15, 2, 0, 26, 6, 28, 1, 1e-05f},
    {0, 18, 6, 1, 1, 0, 16, 1, 0.01f, -50.0f},
    {0, 20, 6, 1, 3, 0, 32, 1, 1e-05f},
    {0, 24, 6, 1, 7, 0, 12, 2},
    {0, 26, 2, 1, 8, 4, 28, 1, 1e-05f},
    {0, 29, 6, 1, 12, 0, 16, 1, 0.01f, -50.0f},
    {1, 1, 0, 1, 14, 0, 32, 1, 1e-05f},
    {1, 5, 0, 1, 18, 0, 12, 2},
    {0, 14, 4, 0, 26, 0, 2, 3},
    {0, 14, 6, 0, 26, 2, 2, 3},
    {0, 4, 4, 0, 16, 0, 56, 7},
    {0, 11, 4, 0, 23, 0, 24, 2},
}};
inline constexpr auto SensorMapCondLog =
    SensorMapLogTable(SensorMapCondLogHeader, SensorMapCondLogEntry);

// ---- Identity and installation page --------------------------------------------------------

inline constexpr std::array<SensorFieldDescriptor, 11> SensorMapIdentity = {{
    SensorMapRow(0, 0, 9, 2, 8, 2),
    SensorMapRow(1, 2, 1, 0, 112, 7),
    SensorMapRow(2, 0, 6, 0, 24, 2),
    SensorMapRow(3, 0, 10, 2, 2, 3),
    SensorMapRow(4, 0, 10, 4, 32, 2),
    SensorMapRow(5, 15, 1, 0, 8, 2),
    SensorMapRow(6, 15, 2, 0, 8, 2),
    SensorMapRow(7, 0, 2, 6, 15, 2),
    SensorMapRow(8, 1, 1, 0, 4, 3),
    SensorMapRow(9, 15, 28, 6, 8, 3),
    SensorMapRow(10, 20, 1, 0, 112, 7),
}};

// Page 29: installation bytes and values, and the 40-bit serial number.
inline constexpr std::array<SensorFieldDescriptor, 9> SensorMapInstallPage = {{
    SensorMapRow(0, 29, 1, 0, 8, 2),
    SensorMapRow(1, 29, 2, 0, 8, 2),
    SensorMapRow(2, 29, 3, 0, 16, 2),
    SensorMapRow(3, 29, 5, 0, 16, 2),
    SensorMapRow(4, 29, 7, 0, 8, 2),
    SensorMapRow(5, 29, 8, 0, 8, 2),
    SensorMapRow(6, 29, 9, 0, 8, 2),
    SensorMapRow(7, 29, 10, 0, 8, 2),
    SensorMapRow(8, 29, 11, 0, 40, 9),
}};

// ---- Packed pH calibration block (data block 194) ------------------------------------------

// One field of a packed block: kind, first bit within the block, bit count, scale, offset and a
// recorded limit.
struct SensorBlockFieldDescriptor {
    std::uint8_t kind;
    std::uint8_t bit_position;
    std::uint8_t bit_length;
    std::uint8_t spare;
    float scale;
    float offset;
    float limit;
};
inline constexpr std::size_t SENSOR_MAP_PH_CAL_BLOCK_SIZE = 32;
// Rows 0-3: calibration values 1, 3, 8 and the tail value; 4-6: values 2, 4, 5; 7-15:
// calibration bytes 1-9.
constexpr std::array<SensorBlockFieldDescriptor, 16> SensorMapPhCalBlockRows() {
    std::array<SensorBlockFieldDescriptor, 16> rows = {{
        {8, 0, 32, 0, 1.0f, 0.0f, 0.0f},
        {8, 32, 32, 0, 1.0f, 0.0f, 0.0f},
        {8, 64, 32, 0, 1.0f, 0.0f, 0.0f},
        {8, 96, 32, 0, 1.0f, 0.0f, 0.0f},
        {4, 128, 16, 0, 0.01f, 0.0f, 0.0f},
        {4, 144, 16, 0, 1.0f, 0.0f, 0.0f},
        {4, 160, 16, 0, 1.0f, 0.0f, 0.0f},
    }};
    for (std::uint8_t byte = 0; byte < 9; ++byte) {
        rows[7 + byte] = {2, static_cast<std::uint8_t>((22 + byte) * 8), 8, 0, 1.0f, 0.0f, 0.0f};
    }
    return rows;
}
inline constexpr auto SensorMapPhCalBlock = SensorMapPhCalBlockRows();

// ---- Lookup ----------------------------------------------------------------------------------

// A table by name, for the builder's users and the structure checks.
struct SensorMapTable {
    const char* name;
    const SensorFieldDescriptor* rows;
    std::size_t count;
};
// Every descriptor table above (the log-entry templates are part of their logs).
extern const SensorMapTable SensorMapTables[];
extern const std::size_t SENSOR_MAP_TABLE_COUNT;

// The row of table with field index, or null.
const SensorFieldDescriptor* SENSOR_MAP_FindRow(const SensorFieldDescriptor* rows,
                                                std::size_t count, std::uint8_t index);
template <std::size_t N>
const SensorFieldDescriptor* SENSOR_MAP_FindRow(const std::array<SensorFieldDescriptor, N>& table,
                                                std::uint8_t index) {
    return SENSOR_MAP_FindRow(table.data(), N, index);
}
