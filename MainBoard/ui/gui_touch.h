// Touch areas of the displayed page and the touch-panel calibration. A touch arrives as a raw
// point (the front end's window coordinates of the mouse); a four-corner calibration turns it into
// a screen point, and the page's touch areas, registered while the page is drawn, give its touch
// id.
//
// Threads: GUI_TouchFindArea runs on any thread except one holding the display lock (the front
// end's, through the touch-to-key mapping) and takes the lock itself; everything else runs on the
// application task with the display lock held (gui_display.h), so a lookup sees the areas of a
// page either before or after a page load, never half of it.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t GUI_TOUCH_AREAS = 92;
inline constexpr std::uint8_t GUI_TOUCH_CORNERS = 4;

// Screen coordinates, inclusive, x0 <= x1 and y0 <= y1.
struct TouchArea {
    std::int16_t x0;
    std::int16_t y0;
    std::int16_t x1;
    std::int16_t y1;
    std::uint16_t touch_id;
};

// Corner k of the calibration: 0 upper left quadrant, 1 upper right, 2 lower left, 3 lower right.
struct TouchCorner {
    std::uint8_t set;
    std::int16_t screen_x;
    std::int16_t screen_y;
    std::int32_t raw_x;
    std::int32_t raw_y;
};

struct TouchCalibration {
    TouchCorner corners[GUI_TOUCH_CORNERS];
    std::uint8_t valid;
    // Raw x, raw y of the screen points (0, 0), (320, 0), (0, 240), (320, 240), in tenths of a
    // raw unit: C0, C1, C2, C3, C4, C5, C6, C7.
    std::int32_t c[8];
};

// Empties the area table (every page load does).
void GUI_TouchClearAreas();
// Registers the area of a touch-area item (screen coordinates, corners in any order): replaces
// the area with the same touch id, else appends it. Beyond 92 distinct ids an area is ignored.
void GUI_TouchAddArea(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                      std::uint16_t touch_id);
// Number of registered areas and the table (GUI_TOUCH_AREAS rows).
std::uint32_t GUI_TouchAreaCount();
const TouchArea* GUI_TouchAreas();

// The smallest touch id among the areas that contain the screen point of a raw point; -1 when
// the point lies off the screen or in no area, or when the calibration cannot convert it there.
// Without a valid calibration the raw point is taken as the screen point. Takes the display lock.
std::int32_t GUI_TouchFindArea(std::int16_t raw_x, std::int16_t raw_y);

// Stores one calibration corner; the screen point chooses which (k = (y >= 120 ? 2 : 0) +
// (x >= 160 ? 1 : 0)). Once corners 0 and 3, or 1 and 2, are known (the other two are made from
// them) the calibration is computed, and recomputed on every later corner. A computed calibration
// whose corners coincide so that a lookup would divide by zero is refused: the previous one stays
// (or, with none, raw points stay in use).
void GUI_TouchSetCalibrationPoint(std::int16_t screen_x, std::int16_t screen_y, std::int16_t raw_x,
                                  std::int16_t raw_y);
// The calibration as it stands.
const TouchCalibration& GUI_TouchGetCalibration();
