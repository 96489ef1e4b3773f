// The graphics engine's frame buffer and drawing primitives (text excepted). The whole display is
// one 4-bit frame buffer of 320 x 240 pixels in memory; nothing here touches a screen: the front
// end copies the frame (gui_display.h) and paints colour code k as the grey (17k, 17k, 17k).
//
// Coordinates are s16 and relative to the drawing origin unless a function says they are
// absolute. Colours are codes 0..15 (only the low four bits of an argument are used), except the
// u32 colours of GUI_DrawEllipse, which may be COLOUR_NONE.
//
// Threads: application task, with the display lock held (gui_display.h). The records returned
// by the getters live for the program.
#pragma once

#include <cstdint>

inline constexpr std::int16_t GUI_WIDTH = 320;
inline constexpr std::int16_t GUI_HEIGHT = 240;
inline constexpr std::uint16_t GUI_STRIDE = 160;                           // bytes a row
inline constexpr std::uint32_t GUI_FRAME_BYTES = GUI_STRIDE * GUI_HEIGHT;  // 38,400

// A line or fill colour that means "this part is not drawn"; never written to the frame buffer.
inline constexpr std::uint32_t COLOUR_NONE = 0x10000000;

// Pixel (x, y) lives in byte y * 160 + x / 2: the even (left) pixel in the high nibble, the odd
// one in the low nibble. Row 0 is the top.
std::uint8_t* GUI_GetFrameBuffer();

struct GraphicsContext {
    std::uint8_t* frame;    // the frame buffer
    std::uint32_t size;     // 38,400 bytes
    std::uint16_t stride;   // 160 bytes a row
    std::uint16_t width;    // 320
    std::uint16_t height;   // 240
    std::int16_t origin_x;  // drawing origin (absolute); (0, 0) except inside a viewport item
    std::int16_t origin_y;
};
GraphicsContext* GUI_GetGraphicsContext();

// Absolute, inclusive. While `disabled` is set every primitive draws nothing.
struct ClipRect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::uint8_t disabled;
};
const ClipRect& GUI_GetClipRect();

// The clip rectangle drawing returns to after a clip item of a page (default the whole screen).
struct PageWindow {
    std::int16_t x0;
    std::int16_t y0;
    std::int16_t x1;
    std::int16_t y1;
};
PageWindow* GUI_GetPageWindow();

// One row's changed byte columns (pixel x / 2), inclusive; last -1 means the row is clean.
struct DirtySpan {
    std::int16_t first;
    std::int16_t last;
};
// The 240 rows' spans (the page interpreter cleans them after each pass).
DirtySpan* GUI_GetDirtySpans();
// Dirty tracking on (1) or off (0); on after start-up and every page load.
void GUI_SetDirtyTracking(std::uint8_t on);

// Sets the clip rectangle from two relative corners. Drawing is disabled when x0 > x1 or
// y0 > y1 as passed and enabled otherwise; the stored rectangle is the ordered one, clamped to
// the screen.
void GUI_SetClip(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
// Limits the clip rectangle, the current one and every one set until GUI_ClearClipBound, to the
// absolute rectangle x0..x1, y0..y1 (inclusive, ordered): drawing a part of the screen again
// draws nothing outside it. One bound at a time; a second call replaces it.
void GUI_SetClipBound(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
// Ends the bound; the clip rectangle stays as it is until it is next set.
void GUI_ClearClipBound();
// In/out absolute rectangle (x0 <= x1, y0 <= y1): false when drawing is disabled or the
// rectangle lies wholly outside the clip rectangle (the values are then unchanged); else clamps
// them to it and returns true.
bool GUI_ClipRect(std::int16_t& x0, std::int16_t& y0, std::int16_t& x1, std::int16_t& y1);

// Widens the dirty spans of rows y0..y1 to cover columns x0..x1 (absolute, clipped). Nothing
// while dirty tracking is off.
void GUI_MarkDirty(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
// The same for a relative rectangle with corners in any order; clipped first.
void GUI_MarkDirtyRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);

// One pixel at an absolute point: clipped, written, marked dirty.
void GUI_PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour);
// Row segment x0..x1 of row y, or column segment y0..y1 of column x (absolute, inclusive, already
// clipped by the caller): written without clipping or dirty marking. Parts outside the frame
// buffer are not written.
void GUI_FillSpanH(std::int16_t x0, std::int16_t x1, std::int16_t y, std::uint8_t colour);
void GUI_FillSpanV(std::int16_t x, std::int16_t y0, std::int16_t y1, std::uint8_t colour);

// Straight line, both end points included; runs of pixels in one row (or column) are drawn as
// spans.
void GUI_DrawLine(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                  std::uint8_t colour);
// The pixels of GUI_DrawLine, each switched by the next bit of `pattern` (least significant bit
// first, repeating every 8 pixels): 0xFF is solid, 0x0F four on and four off.
void GUI_DrawDashedLine(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                        std::uint8_t pattern, std::uint8_t colour);
// Two-pixel line in colour 0 for the trend charts: a flat line (up to 45 degrees) is doubled
// upwards; a steep one to the left, but only where the pixel's column is right of
// `limit_column` (absolute).
void GUI_DrawThickLine(std::int16_t limit_column, std::int16_t x0, std::int16_t y0, std::int16_t x1,
                       std::int16_t y1);

// One-pixel outline; filled rectangle. Corners in any order.
void GUI_DrawRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                  std::uint8_t colour);
void GUI_FillRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                  std::uint8_t colour);
// Outline `line_width` pixels wide (0 counts as 1) in `line_colour`; unless `transparent`, the
// interior is filled with `fill_colour` when it is at least one pixel wide and high after the
// outline (x1 - x0 >= 2w and y1 - y0 >= 2w). Expects x0 <= x1 and y0 <= y1.
void GUI_DrawFrame(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                   std::uint8_t line_colour, std::uint8_t fill_colour, bool transparent,
                   std::uint8_t line_width);

// Quarters of an ellipse, bit k for quarter q(k + 1): q1 below right of the centre, q2 below
// left, q3 above left, q4 above right.
inline constexpr std::uint8_t GUI_QUARTER_1 = 0x01;
inline constexpr std::uint8_t GUI_QUARTER_2 = 0x02;
inline constexpr std::uint8_t GUI_QUARTER_3 = 0x04;
inline constexpr std::uint8_t GUI_QUARTER_4 = 0x08;
inline constexpr std::uint8_t GUI_QUARTERS_ALL = 0x0F;
// Outline and optional fill (COLOUR_NONE: none) of the selected quarters of an ellipse. A line
// colour of COLOUR_NONE takes the fill colour; both none draw nothing. A zero radius draws a line
// along the other axis (the whole of it with all quarters, else the half the quarters point to).
void GUI_DrawEllipse(std::int16_t centre_x, std::int16_t centre_y, std::uint16_t radius_x,
                     std::uint16_t radius_y, std::uint32_t line_colour, std::uint32_t fill_colour,
                     std::uint8_t quarters);

// Octants of a circle, bit k for octant bk, counted clockwise on the screen from 3 o'clock in
// steps of 45 degrees (b0 3 to 4:30, b1 4:30 to 6, ... b7 1:30 to 3).
inline constexpr std::uint8_t GUI_OCTANTS_ALL = 0xFF;
// Outline of the selected octants of a circle; `doubled` repeats every pixel one further inside.
// Radius 0 or no octant draws nothing.
void GUI_DrawCircleArcs(std::int16_t centre_x, std::int16_t centre_y, std::uint16_t radius,
                        std::uint8_t colour, std::uint8_t octants, bool doubled);

// Copies a picture (little-endian u16 width, u16 height, then height rows of (width + 1) / 2
// bytes, left pixel in the high nibble; the caller owns it) with its top-left pixel at (x, y), or
// with `windowed` only the part of it inside the window (relative, corners in any order). Every
// pixel is copied; nibbles of the frame outside the target are kept. A null picture draws
// nothing.
void GUI_DrawPicture(const std::uint8_t* picture, std::int16_t x, std::int16_t y, bool windowed,
                     std::int16_t window_x0, std::int16_t window_y0, std::int16_t window_x1,
                     std::int16_t window_y1);

// Lightens each component c of 0x00RRGGBB to 255 - (255 - c) * (1000 - amount) / 1000; amount in
// thousandths, above 1000 taken as 1000 (white), 0 returns the colour unchanged.
std::uint32_t GUI_LightenColour(std::uint32_t rgb, std::uint16_t amount);
// Darkens colour code `code` by `amount` thousandths (above 1000 taken as 1000) and returns the
// nearest code below: (17 * code * (1000 - amount) / 1000) * 15 / 255.
std::uint8_t GUI_DarkenColour(std::uint8_t code, std::uint16_t amount);
