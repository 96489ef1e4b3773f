// Memory map: the structure of every table (fit, check byte, kind widths, overlaps), the
// generated log rows against positions worked by hand, and the image builder.
#include "sensor_map.h"
#include "sensor_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Rows of one table that may share bits: alternates read at one position (by sensor type, class
// or range) and three partial overlaps of rows that serve different sensor types.
using Pair = std::pair<int, int>;
struct LogPairs {
    int header;
    int fields;
    int entries;
    std::vector<Pair> by_field;
};
std::vector<Pair> Expand(const LogPairs& log) {
    std::vector<Pair> pairs;
    for (int e = 0; e < log.entries; ++e) {
        for (const auto& [a, b] : log.by_field) {
            pairs.emplace_back(log.header + log.fields * e + a, log.header + log.fields * e + b);
        }
    }
    return pairs;
}
std::vector<Pair> AllowedOverlaps(const std::string& table) {
    if (table == "pH calibration data")
        return {{3, 13}, {2, 10}};
    if (table == "pH calibration A")
        return {{6, 7}};
    if (table == "pH log")
        return Expand({4, 28, 5, {{18, 24}, {25, 27}, {26, 27}}});
    if (table == "oxygen calibration data")
        return {{3, 10}};
    if (table == "oxygen calibration")
        return {{0, 1}, {0, 2}, {1, 2}, {2, 3}};
    if (table == "oxygen log") {
        std::vector<Pair> pairs = Expand({4, 25, 5, {{3, 22}, {5, 23}, {11, 24}}});
        pairs.emplace_back(1, 3);
        return pairs;
    }
    if (table == "ozone calibration data")
        return {{9, 13}};
    if (table == "ozone measurement")
        return {{0, 17}, {1, 21}, {2, 22}, {5, 23}, {6, 24}, {16, 20}};
    if (table == "ozone calibration" || table == "ozone calibration class 18") {
        return {{0, 1}, {6, 7}};
    }
    return {};
}

bool Overlap(const SensorFieldDescriptor& a, const SensorFieldDescriptor& b) {
    const int a_end = a.bit_position + a.bit_length;
    const int b_end = b.bit_position + b.bit_length;
    return a.page == b.page && a.bit_position < b_end && b.bit_position < a_end;
}

TEST(SensorMap, EveryTableHoldsItsShape) {
    std::size_t rows_total = 0;
    for (std::size_t t = 0; t < SENSOR_MAP_TABLE_COUNT; ++t) {
        const SensorMapTable& table = SensorMapTables[t];
        SCOPED_TRACE(table.name);
        rows_total += table.count;
        std::vector<Pair> allowed = AllowedOverlaps(table.name);
        std::set<Pair> seen_allowed;
        for (std::size_t r = 0; r < table.count; ++r) {
            const SensorFieldDescriptor& row = table.rows[r];
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(row.index, r) << "rows are in field order";
            EXPECT_LE(row.bit_position + row.bit_length, 256);
            if (SENSOR_VALUE_PageHasCheck(row.page)) {
                EXPECT_GE(row.bit_position, 8);
            }
            switch (row.kind) {
                case 5:
                case 6:
                case 8:
                    EXPECT_EQ(row.bit_length, 32);
                    break;
                case 7:
                    EXPECT_EQ(row.bit_length % 7, 0);
                    break;
                case 4:
                    EXPECT_EQ(row.bit_length, 16);
                    break;
                case 3:
                    EXPECT_LE(row.bit_length, 8);
                    break;
                case 1:
                case 2:
                case 9:
                    break;
                default:
                    ADD_FAILURE() << "kind " << int{row.kind};
            }
            if (row.kind != 1 && row.kind != 4) {
                EXPECT_EQ(row.scale, 1.0f);
                EXPECT_EQ(row.offset, 0.0f);
            }
            for (std::size_t o = 0; o < r; ++o) {
                if (!Overlap(table.rows[o], row))
                    continue;
                const Pair pair{static_cast<int>(o), static_cast<int>(r)};
                if (std::find(allowed.begin(), allowed.end(), pair) == allowed.end()) {
                    ADD_FAILURE() << "rows " << o << " and " << r << " overlap";
                } else {
                    seen_allowed.insert(pair);
                }
            }
        }
        EXPECT_EQ(seen_allowed.size(), allowed.size()) << "an allowed overlap no longer overlaps";
    }
    EXPECT_EQ(rows_total, 739u) << "rows of all layouts, 535 of them generated";
}

// Rows picked from the generated tables against the positions of the layouts, worked by hand:
// {table, row, page, bit position, bits, kind, scale, offset}.
struct Expected {
    const char* table;
    int row;
    int page;
    int bit;
    int length;
    int kind;
    float scale;
    float offset;
};

const SensorFieldDescriptor& RowOf(const char* name, int row) {
    for (std::size_t t = 0; t < SENSOR_MAP_TABLE_COUNT; ++t) {
        if (std::string(SensorMapTables[t].name) == name) {
            const SensorFieldDescriptor* found = SENSOR_MAP_FindRow(
                SensorMapTables[t].rows, SensorMapTables[t].count, static_cast<std::uint8_t>(row));
            if (found != nullptr)
                return *found;
        }
    }
    static const SensorFieldDescriptor kNone{};
    ADD_FAILURE() << name << " row " << row << " missing";
    return kNone;
}

TEST(SensorMap, GeneratedRowsLieWhereTheLayoutsPutThem) {
    const Expected kCases[] = {
        // pH entry 3 (odd, Q = 7) field 15 at Q+1:29.2: row 4 + 84 + 15.
        {"pH log", 103, 8, 234, 14, 1, 0.0011f, -2.0f},
        // pH entry 4 (even, P = 9) field 12 at P+1:1.0; field 21, the text, at P:4.4.
        {"pH log", 128, 10, 8, 12, 1, 0.1f, -50.0f},
        {"pH log", 137, 9, 36, 56, 7, 1.0f, 0.0f},
        // oxygen entry 1 (Q = 4) field 17 at Q+1:28.6; entry 2 (P = 6) field 22 at P:16.2.
        {"oxygen log", 46, 5, 230, 18, 1, 1.0f, 0.0f},
        {"oxygen log", 76, 6, 130, 18, 1, 0.5f, -121072.0f},
        // ozone class 14 entry 1 field 0 at Q:9.6; entry 4 field 10 at P+1:9.2.
        {"ozone log", 17, 4, 78, 16, 2, 1.0f, 0.0f},
        {"ozone log", 69, 10, 74, 4, 3, 1.0f, 0.0f},
        // ozone class 18 entry 6 field 11 on page 9; group 8 (bit 224) value 3 at +16.
        {"ozone log class 18", 86, 9, 218, 16, 1, 1.0f, 0.0f},
        {"ozone log class 18", 122, 22, 240, 11, 1, 2.0f, 0.0f},
        {"ozone log class 18", 119, 22, 224, 1, 3, 1.0f, 0.0f},
        // conductivity entry 1 field 0 at Q:12.4; entry 3 field 10 at Q+1:14.0.
        {"conductivity log", 19, 4, 100, 16, 2, 1.0f, 0.0f},
        {"conductivity log", 61, 8, 112, 32, 1, 1e-05f, 0.0f},
        // Class 18 calibration: its own slopes, the rest as class 14.
        {"ozone calibration class 18", 1, 16, 0, 16, 1, -4.0f, 49920.0f},
        {"ozone calibration class 18", 6, 16, 80, 16, 4, 0.125f, 0.0f},
    };
    for (const Expected& c : kCases) {
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.row));
        const SensorFieldDescriptor& row = RowOf(c.table, c.row);
        EXPECT_EQ(std::make_tuple(int{row.page}, int{row.bit_position}, int{row.bit_length},
                                  int{row.kind}),
                  std::make_tuple(c.page, c.bit, c.length, c.kind));
        EXPECT_FLOAT_EQ(row.scale, c.scale);
        EXPECT_FLOAT_EQ(row.offset, c.offset);
    }
}

TEST(SensorMap, PackedPhCalibrationBlockFillsBytes0To30) {
    int next_bit = 0;
    for (const SensorBlockFieldDescriptor& row : SensorMapPhCalBlock) {
        EXPECT_EQ(row.bit_position, next_bit);
        next_bit = row.bit_position + row.bit_length;
    }
    EXPECT_EQ(next_bit, 31 * 8);
}

}  // namespace
