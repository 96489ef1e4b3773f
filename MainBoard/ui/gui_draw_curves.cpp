// Ellipses and circle arcs. Both scan one half-axis in whole pixels and compute the half-width
// along the other in eighths of a pixel with the same fixed-point circle: for the line at offset
// d of a radius R (both in eighths) the half-width is W * sqrt(1 - (Z - 4)(Z - 1) / R^2) + 1/8,
// Z = 8d, with the square root of the value scaled by 2^18 taken by Newton's method.
#include <algorithm>
#include <cstdint>

#include "gui_draw.h"
#include "gui_private.h"

namespace {

constexpr std::uint8_t kLowNibble = 0x0F;
constexpr std::int64_t kUnit = 1024;  // 1.0 in the scan's fixed point

// The lines of an ellipse or circle relative to its centre: `rows` puts a line at scan offset e
// along x (row cy + e), else along y (column cx + e).
struct Scan {
    std::int32_t cx;
    std::int32_t cy;
    bool rows;
};

// Half an axis a zero-radius line keeps: offsets below `low` or above `high` are dropped.
struct Half {
    std::int32_t low;
    std::int32_t high;
};

std::int32_t HalfWidthEighths(std::int32_t d, std::int64_t scanned, std::int64_t other);
void DrawScanLine(const Scan& scan, std::int32_t e, std::int32_t from, std::int32_t to,
                  std::uint8_t colour);
Half AxisHalf(std::uint8_t quarters, bool vertical);
void DrawInHalf(const Scan& scan, std::int32_t e, std::int32_t from, std::int32_t to, Half half,
                std::uint8_t colour);
void DrawQuarterSegment(const Scan& scan, std::uint8_t quarters, std::int32_t e, std::int32_t from,
                        std::int32_t to, std::uint8_t colour);
void DrawThreeLines(const Scan& scan, std::int32_t radius, Half half, std::uint8_t line,
                    bool has_fill, std::uint8_t fill);
void DrawArcSegments(std::int32_t cx, std::int32_t cy, std::uint8_t octants, std::int32_t d,
                     std::int32_t from, std::int32_t to, bool doubled, std::uint8_t colour);
void PutArcPixel(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y,
                 std::uint8_t colour);

}  // namespace

void GUI_DrawEllipse(std::int16_t centre_x, std::int16_t centre_y, std::uint16_t radius_x,
                     std::uint16_t radius_y, std::uint32_t line_colour, std::uint32_t fill_colour,
                     std::uint8_t quarters) {
    if (line_colour == COLOUR_NONE) {
        line_colour = fill_colour;
    }
    if (line_colour == COLOUR_NONE) {
        return;
    }
    const auto line = static_cast<std::uint8_t>(line_colour & kLowNibble);
    const bool has_fill = fill_colour != COLOUR_NONE;
    const auto fill = static_cast<std::uint8_t>(fill_colour & kLowNibble);
    const std::int32_t rx = radius_x;
    const std::int32_t ry = radius_y;
    if (rx == 0) {
        const Scan scan{centre_x, centre_y, false};
        DrawInHalf(scan, 0, -ry, ry, AxisHalf(quarters, true), line);
        return;
    }
    if (ry == 0) {
        const Scan scan{centre_x, centre_y, true};
        DrawInHalf(scan, 0, -rx, rx, AxisHalf(quarters, false), line);
        return;
    }
    if (rx == 1) {
        DrawThreeLines(Scan{centre_x, centre_y, false}, ry, AxisHalf(quarters, true), line,
                       has_fill, fill);
        return;
    }
    if (ry == 1) {
        DrawThreeLines(Scan{centre_x, centre_y, true}, rx, AxisHalf(quarters, false), line,
                       has_fill, fill);
        return;
    }
    // Lines run along the longer axis, one per pixel of the shorter one.
    const Scan scan{centre_x, centre_y, ry <= rx};
    const std::int32_t scanned = 8 * std::min(rx, ry);
    const std::int32_t other = 8 * std::max(rx, ry);
    std::int32_t previous = 0;
    for (std::int32_t d = scanned / 8; d >= 1; --d) {
        const std::int32_t h = HalfWidthEighths(d, scanned, other) / 8;
        if (d == scanned / 8) {
            DrawQuarterSegment(scan, quarters, d, -h, h, line);
            DrawQuarterSegment(scan, quarters, -d, -h, h, line);
        } else {
            const std::int32_t inner = std::min(h, previous + 1);
            for (const std::int32_t e : {d, -d}) {
                DrawQuarterSegment(scan, quarters, e, inner, h, line);
                DrawQuarterSegment(scan, quarters, e, -h, -inner, line);
                if (has_fill && inner >= 1) {
                    DrawQuarterSegment(scan, quarters, e, -inner + 1, inner - 1, fill);
                }
            }
        }
        previous = h;
    }
    const std::int32_t full = other / 8;
    const std::int32_t inner = std::min(full, previous + 1);
    DrawQuarterSegment(scan, quarters, 0, inner, full, line);
    DrawQuarterSegment(scan, quarters, 0, -full, -inner, line);
    if (has_fill && inner >= 1) {
        DrawQuarterSegment(scan, quarters, 0, -inner + 1, inner - 1, fill);
    }
}

void GUI_DrawCircleArcs(std::int16_t centre_x, std::int16_t centre_y, std::uint16_t radius,
                        std::uint8_t colour, std::uint8_t octants, bool doubled) {
    if (radius == 0 || octants == 0) {
        return;
    }
    const auto has = [octants](int k) { return ((octants >> k) & 1) != 0; };
    const std::int32_t r = radius;
    const std::int32_t inside = doubled ? 1 : 0;
    if (r == 1) {
        struct Spot {
            std::int32_t x;
            std::int32_t y;
            bool on;
        };
        const Spot spots[] = {{1, 0, has(0) || has(7)},
                              {0, 1, has(1) || has(2)},
                              {-1, 0, has(3) || has(4)},
                              {0, -1, has(5) || has(6)}};
        for (const Spot& spot : spots) {
            if (spot.on) {
                PutArcPixel(centre_x, centre_y, spot.x, spot.y, colour);
                if (doubled) {
                    PutArcPixel(centre_x, centre_y, 0, 0, colour);
                }
            }
        }
        return;
    }
    const std::int32_t scanned = 8 * r;
    std::int32_t previous_h = HalfWidthEighths(r, scanned, scanned);
    std::int32_t previous_m = (previous_h + 4) / 8;
    DrawArcSegments(centre_x, centre_y, octants, r, 0, previous_m, doubled, colour);
    for (std::int32_t d = r - 1; 8 * d - 4 >= 4 * r; --d) {
        const std::int32_t h = HalfWidthEighths(d, scanned, scanned);
        const std::int32_t m = (h + 4) / 8;
        if (m >= d) {
            // The scan meets the diagonal: one pixel per octant closes the gap.
            const std::int32_t a = (previous_h + 12) / 8;
            struct Spot {
                std::int32_t x;
                std::int32_t y;
                std::int32_t in_x;  // direction one pixel further inside
                std::int32_t in_y;
            };
            const Spot spots[8] = {{d, a, -1, 0},  {a, d, 0, -1},  {-a, d, 0, -1}, {-d, a, 1, 0},
                                   {-d, -a, 1, 0}, {-a, -d, 0, 1}, {a, -d, 0, 1},  {d, -a, -1, 0}};
            for (int k = 0; k < 8; ++k) {
                if (has(k)) {
                    const Spot& s = spots[k];
                    PutArcPixel(centre_x, centre_y, s.x, s.y, colour);
                    if (doubled) {
                        PutArcPixel(centre_x, centre_y, s.x + s.in_x, s.y + s.in_y, colour);
                    }
                }
            }
            break;
        }
        DrawArcSegments(centre_x, centre_y, octants, d, previous_m, m, doubled, colour);
        previous_h = h;
        previous_m = m;
    }
    if (has(0) || has(7)) {
        PutArcPixel(centre_x, centre_y, r, 0, colour);
        if (doubled) {
            PutArcPixel(centre_x, centre_y, r - inside, 0, colour);
        }
    }
    if (has(3) || has(4)) {
        PutArcPixel(centre_x, centre_y, -r, 0, colour);
        if (doubled) {
            PutArcPixel(centre_x, centre_y, -r + inside, 0, colour);
        }
    }
}

namespace {

// Half-width in eighths of a pixel of the line at offset d (pixels) of a curve whose scanned
// radius is `scanned` and whose other radius is `other` (both in eighths).
std::int32_t HalfWidthEighths(std::int32_t d, std::int64_t scanned, std::int64_t other) {
    const std::int64_t z = 8 * static_cast<std::int64_t>(d);
    const std::int64_t t = ((z - 4) * (z - 1) * kUnit) / (scanned * scanned);
    const std::int64_t a = (kUnit - t) * 256;
    const std::int64_t v = gui::NewtonSqrt(static_cast<std::int32_t>(std::max<std::int64_t>(a, 0)));
    return static_cast<std::int32_t>((other * v) / 512 + 1);
}

void DrawScanLine(const Scan& scan, std::int32_t e, std::int32_t from, std::int32_t to,
                  std::uint8_t colour) {
    const auto s16 = [](std::int32_t value) { return static_cast<std::int16_t>(value); };
    if (scan.rows) {
        GUI_DrawLine(s16(scan.cx + from), s16(scan.cy + e), s16(scan.cx + to), s16(scan.cy + e),
                     colour);
    } else {
        GUI_DrawLine(s16(scan.cx + e), s16(scan.cy + from), s16(scan.cx + e), s16(scan.cy + to),
                     colour);
    }
}

// The half of a line through the centre that the quarters keep: all four the whole line; else
// the lower half of a vertical line when q1 or q2 is selected, the right half of a horizontal
// one when q1 or q4 is; else the other half.
Half AxisHalf(std::uint8_t quarters, bool vertical) {
    constexpr std::int32_t kAll = INT32_MAX;
    if ((quarters & GUI_QUARTERS_ALL) == GUI_QUARTERS_ALL) {
        return Half{-kAll, kAll};
    }
    const std::uint8_t positive =
        vertical ? (GUI_QUARTER_1 | GUI_QUARTER_2) : (GUI_QUARTER_1 | GUI_QUARTER_4);
    return (quarters & positive) != 0 ? Half{0, kAll} : Half{-kAll, 0};
}

void DrawInHalf(const Scan& scan, std::int32_t e, std::int32_t from, std::int32_t to, Half half,
                std::uint8_t colour) {
    from = std::max(from, half.low);
    to = std::min(to, half.high);
    if (from <= to) {
        DrawScanLine(scan, e, from, to, colour);
    }
}

// Draws the pixels of a segment (line offset e, offsets from..to along it) that lie in selected
// quarters; a pixel on an axis belongs to the quarters on both sides of it.
void DrawQuarterSegment(const Scan& scan, std::uint8_t quarters, std::int32_t e, std::int32_t from,
                        std::int32_t to, std::uint8_t colour) {
    if (from > to) {
        return;
    }
    // Quarter of (x sign, y sign), signs -1 or +1.
    const auto selected = [quarters](int sx, int sy) {
        const std::uint8_t bit = sy > 0 ? (sx > 0 ? GUI_QUARTER_1 : GUI_QUARTER_2)
                                        : (sx > 0 ? GUI_QUARTER_4 : GUI_QUARTER_3);
        return (quarters & bit) != 0;
    };
    const auto side = [&](int along) {
        const auto at = [&](int across) {
            return scan.rows ? selected(along, across) : selected(across, along);
        };
        return e > 0 ? at(1) : e < 0 ? at(-1) : (at(1) || at(-1));
    };
    const bool negative = side(-1);
    const bool positive = side(1);
    if (negative && positive) {
        DrawScanLine(scan, e, from, to, colour);
    } else if (negative && from <= 0) {
        DrawScanLine(scan, e, from, std::min(to, 0), colour);
    } else if (positive && to >= 0) {
        DrawScanLine(scan, e, std::max(from, 0), to, colour);
    }
}

// An ellipse one pixel wide across: three parallel lines. The centre line is 2r + 1 long, its
// middle (within r / 2) in the fill colour when there is one; the side lines are 2 (r / 2) + 1
// long in the line colour.
void DrawThreeLines(const Scan& scan, std::int32_t radius, Half half, std::uint8_t line,
                    bool has_fill, std::uint8_t fill) {
    const std::int32_t middle = radius / 2;
    if (has_fill) {
        DrawInHalf(scan, 0, -radius, -middle - 1, half, line);
        DrawInHalf(scan, 0, -middle, middle, half, fill);
        DrawInHalf(scan, 0, middle + 1, radius, half, line);
    } else {
        DrawInHalf(scan, 0, -radius, radius, half, line);
    }
    DrawInHalf(scan, -1, -middle, middle, half, line);
    DrawInHalf(scan, 1, -middle, middle, half, line);
}

// The segments of one scan offset d in the selected octants, offsets from..to away from the
// axes: rows at +-d for the octants next to the vertical axis, columns at +-d for those next to
// the horizontal one.
void DrawArcSegments(std::int32_t cx, std::int32_t cy, std::uint8_t octants, std::int32_t d,
                     std::int32_t from, std::int32_t to, bool doubled, std::uint8_t colour) {
    struct Segment {
        bool rows;           // a row at y = row_sign * d, else a column at x = row_sign * d
        std::int32_t at;     // sign of the line's offset
        std::int32_t along;  // sign of the offsets along the line
    };
    constexpr Segment kSegments[8] = {
        {false, 1, 1},    // b0: right column, lower part
        {true, 1, 1},     // b1: lower row, right part
        {true, 1, -1},    // b2: lower row, left part
        {false, -1, 1},   // b3: left column, lower part
        {false, -1, -1},  // b4: left column, upper part
        {true, -1, -1},   // b5: upper row, left part
        {true, -1, 1},    // b6: upper row, right part
        {false, 1, -1},   // b7: right column, upper part
    };
    for (int k = 0; k < 8; ++k) {
        if (((octants >> k) & 1) == 0) {
            continue;
        }
        const Segment& s = kSegments[k];
        const Scan scan{cx, cy, s.rows};
        const std::int32_t lo = s.along > 0 ? from : -to;
        const std::int32_t hi = s.along > 0 ? to : -from;
        DrawScanLine(scan, s.at * d, lo, hi, colour);
        if (doubled) {
            DrawScanLine(scan, s.at * (d - 1), lo, hi, colour);
        }
    }
}

void PutArcPixel(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y,
                 std::uint8_t colour) {
    const GraphicsContext& context = *GUI_GetGraphicsContext();
    GUI_PutPixel(static_cast<std::int16_t>(cx + x + context.origin_x),
                 static_cast<std::int16_t>(cy + y + context.origin_y), colour);
}

}  // namespace
