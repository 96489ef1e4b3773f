/*
 * Holds the displayed page's touch-area table and the four-corner touch calibration in file-scope
 * state, and maps a raw touch point to a touch id. Pages fill the table through GUI_TouchAddArea
 * and empty it with GUI_TouchClearAreas or gui::ResetTouch. GUI_TouchSetCalibrationPoint sorts
 * corners by screen quadrant, completes a diagonal with CompleteCorners, and ComputeCalibration
 * turns them into the eight raw values of the screen's corners. GUI_TouchFindArea converts a raw
 * point through those values, then picks the matching area; only it takes the display lock here.
 */
#include "gui_touch.h"

#include <algorithm>
#include <mutex>

#include "gui_display.h"
#include "gui_private.h"

namespace {

// Screen size in pixels; the quadrant split below is its centre, so each calibration corner lands
// in its own quadrant.
constexpr std::int64_t kScreenWidth = 320;
constexpr std::int64_t kScreenHeight = 240;
constexpr std::int16_t kQuadrantX = 160;
constexpr std::int16_t kQuadrantY = 120;

// Rows 0 to g_area_count - 1 are in use; rows past the count hold stale areas.
TouchArea g_areas[GUI_TOUCH_AREAS];
std::uint32_t g_area_count;
TouchCalibration g_calibration;

bool LookupDivisorsNonZero(const std::int32_t (&c)[8]);
void CompleteCorners(TouchCorner (&corners)[GUI_TOUCH_CORNERS]);
bool ComputeCalibration(const TouchCorner (&corners)[GUI_TOUCH_CORNERS], std::int32_t (&c)[8]);

}  // namespace

void GUI_TouchClearAreas() {
    g_area_count = 0;
}

void GUI_TouchAddArea(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                      std::uint16_t touch_id) {
    // Sorting the corners here keeps the inclusive x0 <= x1, y0 <= y1 test in the lookup valid.
    const TouchArea area{.x0 = std::min(x0, x1),
                         .y0 = std::min(y0, y1),
                         .x1 = std::max(x0, x1),
                         .y1 = std::max(y0, y1),
                         .touch_id = touch_id};
    // A repeated touch id overwrites its row, so the count grows only for new ids.
    for (std::uint32_t i = 0; i < g_area_count; ++i) {
        if (g_areas[i].touch_id == touch_id) {
            g_areas[i] = area;
            return;
        }
    }
    // A page with more distinct ids than the table holds loses the extra areas, not memory.
    if (g_area_count < GUI_TOUCH_AREAS) {
        g_areas[g_area_count++] = area;
    }
}

std::uint32_t GUI_TouchAreaCount() {
    return g_area_count;
}

const TouchArea* GUI_TouchAreas() {
    return g_areas;
}

std::int32_t GUI_TouchFindArea(std::int16_t raw_x, std::int16_t raw_y) {
    // Held for the whole lookup so the calibration and areas cannot change halfway through it.
    std::lock_guard lock(GUI_DisplayLock());
    std::int16_t x = raw_x;
    std::int16_t y = raw_y;
    if (g_calibration.valid != 0) {
        const std::int32_t(&c)[8] = g_calibration.c;
        // Rechecked here because the stored values are used as divisors just below.
        if (!LookupDivisorsNonZero(c)) {
            return -1;
        }
        // Wide enough that no corner values a calibration may hold overflow the products.
        using Wide = __int128;
        // The calibration values are in tenths of a raw unit, so the raw point is scaled to match.
        const Wide rx = 10 * Wide{raw_x};
        const Wide ry = 10 * Wide{raw_y};
        // left and top are the raw x of the screen's left edge at this raw row and the raw y of
        // its top edge at this raw column, each interpolated between two stored corners; width and
        // height run from there to the right and bottom edges.
        const Wide left = c[0] + (Wide{c[4]} - c[0]) * (ry - c[1]) / (Wide{c[5]} - c[1]);
        const Wide top = c[1] + (Wide{c[3]} - c[1]) * (rx - c[0]) / (Wide{c[2]} - c[0]);
        const Wide width = c[2] + (Wide{c[6]} - c[2]) * (ry - c[3]) / (Wide{c[7]} - c[3]) - left;
        const Wide height = c[5] + (Wide{c[7]} - c[5]) * (rx - c[4]) / (Wide{c[6]} - c[4]) - top;
        if (width == 0 || height == 0) {
            return -1;
        }
        // With c = {0, 0, 3200, 0, 0, 2400, 3200, 2400}, raw (160, 120) gives rx 1600, left 0,
        // width 3200, so x = 1600 * 320 / 3200 = 160, and likewise y = 120.
        x = static_cast<std::int16_t>((rx - left) * kScreenWidth / width);
        y = static_cast<std::int16_t>((ry - top) * kScreenHeight / height);
    }
    // Without a calibration this range check applies to the raw point as it is.
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
        return -1;
    }
    std::int32_t found = -1;
    // Overlapping areas resolve to the smallest touch id; the edges count as inside.
    for (std::uint32_t i = 0; i < g_area_count; ++i) {
        const TouchArea& area = g_areas[i];
        if (x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1 &&
            (found < 0 || area.touch_id < found)) {
            found = area.touch_id;
        }
    }
    return found;
}

void GUI_TouchSetCalibrationPoint(std::int16_t screen_x, std::int16_t screen_y, std::int16_t raw_x,
                                  std::int16_t raw_y) {
    // Example: screen (50, 200) gives k = 2 + 0 = 2, the lower-left corner; a second point in the
    // same quadrant replaces the first.
    const int k = (screen_y >= kQuadrantY ? 2 : 0) + (screen_x >= kQuadrantX ? 1 : 0);
    g_calibration.corners[k] = TouchCorner{
        .set = 1, .screen_x = screen_x, .screen_y = screen_y, .raw_x = raw_x, .raw_y = raw_y};
    TouchCorner(&corners)[GUI_TOUCH_CORNERS] = g_calibration.corners;
    const bool diagonal = (corners[0].set != 0 && corners[3].set != 0) ||
                          (corners[1].set != 0 && corners[2].set != 0);
    // Until a diagonal pair exists nothing is computed; once a calibration is valid, every later
    // corner recomputes it.
    if (!diagonal && g_calibration.valid == 0) {
        return;
    }
    // Fills only corners that are still unset; measured corners are never replaced by made ones.
    CompleteCorners(corners);
    std::int32_t c[8];
    // On failure the previous calibration and its valid flag stay as they were.
    if (ComputeCalibration(corners, c) && LookupDivisorsNonZero(c)) {
        std::copy(std::begin(c), std::end(c), std::begin(g_calibration.c));
        g_calibration.valid = 1;
    }
}

const TouchCalibration& GUI_TouchGetCalibration() {
    return g_calibration;
}

namespace gui {

void ResetTouch() {
    g_area_count = 0;
    // Clears valid as well, so lookups go back to taking raw points as screen points.
    g_calibration = TouchCalibration{};
}

}  // namespace gui

namespace {

// The lookup divides by these; corners that coincide make them zero.
bool LookupDivisorsNonZero(const std::int32_t (&c)[8]) {
    return c[5] != c[1] && c[2] != c[0] && c[7] != c[3] && c[6] != c[4];
}

// Makes the missing corners of a known diagonal: from corners 0 and 3, corner 1 takes x of 3 and
// y of 0, corner 2 x of 0 and y of 3; from corners 1 and 2, corner 0 takes x of 2 and y of 1,
// corner 3 x of 1 and y of 2.
void CompleteCorners(TouchCorner (&corners)[GUI_TOUCH_CORNERS]) {
    // The made corner takes x (screen and raw) from the first corner and y from the second.
    const auto make = [](const TouchCorner& x_from, const TouchCorner& y_from) {
        return TouchCorner{.set = 1,
                           .screen_x = x_from.screen_x,
                           .screen_y = y_from.screen_y,
                           .raw_x = x_from.raw_x,
                           .raw_y = y_from.raw_y};
    };
    if (corners[0].set != 0 && corners[3].set != 0) {
        if (corners[1].set == 0) {
            corners[1] = make(corners[3], corners[0]);
        }
        if (corners[2].set == 0) {
            corners[2] = make(corners[0], corners[3]);
        }
    } else if (corners[1].set != 0 && corners[2].set != 0) {
        if (corners[0].set == 0) {
            corners[0] = make(corners[2], corners[1]);
        }
        if (corners[3].set == 0) {
            corners[3] = make(corners[1], corners[2]);
        }
    }
}

// Extrapolates the four corners to the raw positions of the screen's corners, in tenths of a raw
// unit: the top and bottom rows to the left and right edges, then the two edges to the top and
// bottom; the same for y with the columns. False when two corners share a screen row or column
// (the quadrant rule prevents it).
bool ComputeCalibration(const TouchCorner (&k)[GUI_TOUCH_CORNERS], std::int32_t (&c)[8]) {
    const auto sx = [&k](int i) { return std::int64_t{k[i].screen_x}; };
    const auto sy = [&k](int i) { return std::int64_t{k[i].screen_y}; };
    const auto rx = [&k](int i) { return std::int64_t{k[i].raw_x}; };
    const auto ry = [&k](int i) { return std::int64_t{k[i].raw_y}; };
    // Zero spans mean two corners share a screen column or row, which would divide by zero below.
    const std::int64_t top_span = sx(1) - sx(0);
    const std::int64_t bottom_span = sx(3) - sx(2);
    const std::int64_t left_span = sy(2) - sy(0);
    const std::int64_t right_span = sy(3) - sy(1);
    // Average screen y of each row and average x of each column, in tenths (5 * sum = 10 * mean).
    const std::int64_t y_top = 5 * (sy(0) + sy(1));
    const std::int64_t y_bottom = 5 * (sy(2) + sy(3));
    const std::int64_t x_left = 5 * (sx(0) + sx(2));
    const std::int64_t x_right = 5 * (sx(1) + sx(3));
    const std::int64_t d = y_bottom - y_top;
    const std::int64_t e = x_right - x_left;
    if (top_span == 0 || bottom_span == 0 || left_span == 0 || right_span == 0 || d == 0 ||
        e == 0) {
        return false;
    }
    // xa and xb extrapolate the top row's raw x to screen x 0 and 320; xc and xd do the same for
    // the bottom row. Example: corners (40, 30) and (280, 30) with raw equal to screen give
    // top_span 240, xa = 2800 - 2800 = 0 and xb = 400 + 2800 = 3200.
    const std::int64_t xa = 10 * rx(1) - sx(1) * (rx(1) - rx(0)) * 10 / top_span;
    const std::int64_t xb = 10 * rx(0) + (kScreenWidth - sx(0)) * (rx(1) - rx(0)) * 10 / top_span;
    const std::int64_t xc = 10 * rx(3) - sx(3) * (rx(3) - rx(2)) * 10 / bottom_span;
    const std::int64_t xd =
        10 * rx(2) + (kScreenWidth - sx(2)) * (rx(3) - rx(2)) * 10 / bottom_span;
    // ya, yb extrapolate the left column's raw y to screen y 0 and 240; yc, yd do it for the right
    // column.
    const std::int64_t ya = 10 * ry(2) - sy(2) * (ry(2) - ry(0)) * 10 / left_span;
    const std::int64_t yb = 10 * ry(0) + (kScreenHeight - sy(0)) * (ry(2) - ry(0)) * 10 / left_span;
    const std::int64_t yc = 10 * ry(3) - sy(3) * (ry(3) - ry(1)) * 10 / right_span;
    const std::int64_t yd =
        10 * ry(1) + (kScreenHeight - sy(1)) * (ry(3) - ry(1)) * 10 / right_span;
    const std::int64_t height_tenths = 10 * kScreenHeight;
    const std::int64_t width_tenths = 10 * kScreenWidth;
    // Each pair extrapolates again across rows or columns: c[0] is the raw x on the line through
    // xa at y_top and xc at y_bottom, taken at y 0; c[4] at y 2400 tenths; the y values use the
    // column averages the same way.
    c[0] = static_cast<std::int32_t>(xc - (xc - xa) * y_bottom / d);
    c[4] = static_cast<std::int32_t>((height_tenths - y_top) * (xc - xa) / d + xa);
    c[2] = static_cast<std::int32_t>(xd - (xd - xb) * y_bottom / d);
    c[6] = static_cast<std::int32_t>((xd - xb) * (height_tenths - y_top) / d + xb);
    c[1] = static_cast<std::int32_t>(yc - (yc - ya) * x_right / e);
    c[3] = static_cast<std::int32_t>((width_tenths - x_left) * (yc - ya) / e + ya);
    c[5] = static_cast<std::int32_t>(yd - (yd - yb) * x_right / e);
    c[7] = static_cast<std::int32_t>((yd - yb) * (width_tenths - x_left) / e + yb);
    return true;
}

}  // namespace
