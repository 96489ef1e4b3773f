/*
 * A software rasteriser over a 4-bit frame buffer kept in file statics. Each primitive shifts
 * relative coordinates by the context origin, trims them with GUI_ClipRect against the clip
 * rectangle, and writes nibbles through SetNibble, GUI_FillSpanH or GUI_FillSpanV. GUI_SetClip
 * builds the clip rectangle and LimitToBound narrows it to any active bound. Changed areas widen
 * each row's dirty span, and writes raise a drawn flag that TakeDrawn reads and clears.
 * ResetDrawing must run before any drawing, because clipping reads the context's size and origin
 * and the spans must start clean.
 */
#include "gui_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gui_private.h"

namespace {

constexpr std::uint8_t kLowNibble = 0x0F;
constexpr std::int32_t kSlopeOne = 10000;  // slopes in ten-thousandths
// Lighten and darken amounts are in thousandths, so 1000 means the full change.
constexpr std::uint16_t kFullAmount = 1000;

std::uint8_t g_frame[GUI_FRAME_BYTES];
GraphicsContext g_context;
ClipRect g_clip;
// Starts disabled, so the clip rectangle is limited only by the screen until GUI_SetClipBound is
// called.
ClipRect g_clip_bound{.left = 0, .top = 0, .right = 0, .bottom = 0, .disabled = 1};  // none
PageWindow g_page_window;
// One span per row; last == -1 marks a clean row (see GUI_MarkDirty).
DirtySpan g_dirty[GUI_HEIGHT];
// Zero until ResetDrawing turns it on, so marking before start-up does nothing.
std::uint8_t g_dirty_tracking;
// Raised by writes and cleared only by TakeDrawn, so each change is reported to one reader.
bool g_drawn;

struct Point {
    std::int32_t x;
    std::int32_t y;
};

std::int16_t ToS16(std::int32_t value);
void LimitToBound();
void SetNibble(std::int32_t x, std::int32_t y, std::uint8_t colour);
void FillClippedRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     std::uint8_t colour);
template <typename Visit>
void WalkLine(Point a, Point b, Visit visit);
void DrawSpanRun(bool along_x, std::int32_t fixed, std::int32_t from, std::int32_t to,
                 std::uint8_t colour);
std::uint16_t ReadU16(const std::uint8_t* bytes);

}  // namespace

std::uint8_t* GUI_GetFrameBuffer() {
    return g_frame;
}

GraphicsContext* GUI_GetGraphicsContext() {
    return &g_context;
}

const ClipRect& GUI_GetClipRect() {
    return g_clip;
}

PageWindow* GUI_GetPageWindow() {
    return &g_page_window;
}

DirtySpan* GUI_GetDirtySpans() {
    return g_dirty;
}

void GUI_SetDirtyTracking(std::uint8_t on) {
    g_dirty_tracking = on != 0 ? 1 : 0;
}

void GUI_SetClip(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    // The disabled flag is taken from the order of the corners as passed; the rectangle itself is
    // stored ordered, so reversed corners still leave valid bounds.
    g_clip.disabled = (x0 > x1 || y0 > y1) ? 1 : 0;
    const std::int32_t ax0 = x0 + g_context.origin_x;
    const std::int32_t ay0 = y0 + g_context.origin_y;
    const std::int32_t ax1 = x1 + g_context.origin_x;
    const std::int32_t ay1 = y1 + g_context.origin_y;
    // Clamped on both sides so that a rectangle beyond the screen stays empty (left > right)
    // without leaving the s16 range.
    g_clip.left = ToS16(std::clamp<std::int32_t>(std::min(ax0, ax1), 0, g_context.width));
    g_clip.top = ToS16(std::clamp<std::int32_t>(std::min(ay0, ay1), 0, g_context.height));
    // Example: x0 = 400, x1 = 500 with origin 0 gives left = 320 (clamped to the width) and right
    // = 319, an empty rectangle.
    g_clip.right = ToS16(std::clamp<std::int32_t>(std::max(ax0, ax1), -1, g_context.width - 1));
    g_clip.bottom = ToS16(std::clamp<std::int32_t>(std::max(ay0, ay1), -1, g_context.height - 1));
    // Reapplied on every set, so a clip rectangle set while a bound is active never reaches
    // outside the bound.
    LimitToBound();
}

void GUI_SetClipBound(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    g_clip_bound = ClipRect{.left = x0, .top = y0, .right = x1, .bottom = y1, .disabled = 0};
    LimitToBound();
}

void GUI_ClearClipBound() {
    // Only the flag is cleared; g_clip keeps the narrowed bounds until the next GUI_SetClip.
    g_clip_bound.disabled = 1;
}

bool GUI_ClipRect(std::int16_t& x0, std::int16_t& y0, std::int16_t& x1, std::int16_t& y1) {
    // A disabled flag or an empty stored rectangle rejects everything before the caller's values
    // are looked at, so they stay unchanged.
    if (g_clip.disabled != 0 || g_clip.left > g_clip.right || g_clip.top > g_clip.bottom) {
        return false;
    }
    if (x1 < g_clip.left || x0 > g_clip.right || y1 < g_clip.top || y0 > g_clip.bottom) {
        return false;
    }
    x0 = std::max(x0, g_clip.left);
    y0 = std::max(y0, g_clip.top);
    x1 = std::min(x1, g_clip.right);
    y1 = std::min(y1, g_clip.bottom);
    return true;
}

void GUI_MarkDirty(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    if (g_dirty_tracking == 0) {
        return;
    }
    // Spans are in byte columns. Example: x0 = 5, x1 = 10 gives bytes 2..5.
    const std::int16_t first = ToS16(x0 / 2);
    const std::int16_t last = ToS16(x1 / 2);
    for (std::int32_t y = std::max<std::int32_t>(y0, 0);
         y <= std::min<std::int32_t>(y1, GUI_HEIGHT - 1); ++y) {
        DirtySpan& span = g_dirty[y];
        // A clean row takes `first` unconditionally; a dirty one only grows, so spans never shrink
        // here.
        if (span.last == -1 || span.first > first) {
            span.first = first;
        }
        if (span.last < last) {
            span.last = last;
        }
    }
}

void GUI_MarkDirtyRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    if (g_dirty_tracking == 0) {
        return;
    }
    const std::int32_t ax0 = x0 + g_context.origin_x;
    const std::int32_t ay0 = y0 + g_context.origin_y;
    const std::int32_t ax1 = x1 + g_context.origin_x;
    const std::int32_t ay1 = y1 + g_context.origin_y;
    // Ordered after the origin shift, since GUI_ClipRect expects x0 <= x1 and y0 <= y1.
    std::int16_t left = ToS16(std::min(ax0, ax1));
    std::int16_t top = ToS16(std::min(ay0, ay1));
    std::int16_t right = ToS16(std::max(ax0, ax1));
    std::int16_t bottom = ToS16(std::max(ay0, ay1));
    if (GUI_ClipRect(left, top, right, bottom)) {
        GUI_MarkDirty(left, top, right, bottom);
    }
}

void GUI_PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
    std::int16_t x0 = x;
    std::int16_t y0 = y;
    std::int16_t x1 = x;
    std::int16_t y1 = y;
    if (!GUI_ClipRect(x0, y0, x1, y1)) {
        return;
    }
    // Uses the original values: the clip call succeeded on a one-pixel rectangle, so the point
    // lies inside it.
    SetNibble(x, y, colour);
    GUI_MarkDirty(x, y, x, y);
}

void GUI_FillSpanH(std::int16_t x0, std::int16_t x1, std::int16_t y, std::uint8_t colour) {
    if (y < 0 || y >= GUI_HEIGHT) {
        return;
    }
    // Only the frame's bounds are enforced here; the clip rectangle is the caller's job.
    std::int32_t from = std::max<std::int32_t>(x0, 0);
    const std::int32_t to = std::min<std::int32_t>(x1, GUI_WIDTH - 1);
    if (from > to) {
        return;
    }
    gui::MarkDrawn();
    // An odd start shares its byte with the pixel to its left, so it is written as a nibble alone.
    if ((from & 1) != 0) {
        SetNibble(from, y, colour);
        ++from;
    }
    // Whole bytes between an even start and an odd end.
    const std::int32_t whole_end = ((to + 1) & 1) == 0 ? to : to - 1;
    if (whole_end > from) {
        // The code repeated in both nibbles, e.g. colour 5 gives 0x55, so memset fills two pixels
        // a byte.
        const std::uint8_t doubled = static_cast<std::uint8_t>((colour & kLowNibble) * 0x11);
        std::memset(&g_frame[y * GUI_STRIDE + from / 2], doubled,
                    static_cast<std::size_t>((whole_end - from + 1) / 2));
        from = whole_end + 1;
    }
    // An even end that memset did not reach (from == to) is the last single nibble; when the span
    // ended on an odd pixel, from has already passed `to`.
    if (from == to) {
        SetNibble(from, y, colour);
    }
}

void GUI_FillSpanV(std::int16_t x, std::int16_t y0, std::int16_t y1, std::uint8_t colour) {
    if (x < 0 || x >= GUI_WIDTH) {
        return;
    }
    const std::int32_t from = std::max<std::int32_t>(y0, 0);
    const std::int32_t to = std::min<std::int32_t>(y1, GUI_HEIGHT - 1);
    for (std::int32_t y = from; y <= to; ++y) {
        SetNibble(x, y, colour);
    }
    if (from <= to) {
        // Flags the frame as drawn only when some row was actually written.
        gui::MarkDrawn();
    }
}

void GUI_DrawLine(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                  std::uint8_t colour) {
    const Point a{x0 + g_context.origin_x, y0 + g_context.origin_y};
    const Point b{x1 + g_context.origin_x, y1 + g_context.origin_y};
    // Axis-aligned lines skip the walk and go straight to one span.
    if (a.x == b.x || a.y == b.y) {
        const bool along_x = a.y == b.y && a.x != b.x;
        if (along_x) {
            DrawSpanRun(true, a.y, std::min(a.x, b.x), std::max(a.x, b.x), colour);
        } else {
            DrawSpanRun(false, a.x, std::min(a.y, b.y), std::max(a.y, b.y), colour);
        }
        return;
    }
    // Runs of equal offset along the walked axis become one span.
    bool started = false;
    bool run_along_x = true;
    std::int32_t run_fixed = 0;
    std::int32_t run_from = 0;
    std::int32_t run_to = 0;
    WalkLine(a, b, [&](Point p, bool flat) {
        const std::int32_t fixed = flat ? p.y : p.x;
        const std::int32_t moving = flat ? p.x : p.y;
        // `flat` is the same for every visit of one line, so a run ends only when the fixed
        // coordinate changes.
        if (started && fixed == run_fixed) {
            run_to = moving;
            return;
        }
        if (started) {
            DrawSpanRun(run_along_x, run_fixed, run_from, run_to, colour);
        }
        started = true;
        run_along_x = flat;
        run_fixed = fixed;
        run_from = moving;
        run_to = moving;
    });
    // The last run is still pending after the walk and is drawn here.
    if (started) {
        DrawSpanRun(run_along_x, run_fixed, run_from, run_to, colour);
    }
}

void GUI_DrawDashedLine(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                        std::uint8_t pattern, std::uint8_t colour) {
    const Point a{x0 + g_context.origin_x, y0 + g_context.origin_y};
    const Point b{x1 + g_context.origin_x, y1 + g_context.origin_y};
    std::uint32_t index = 0;
    WalkLine(a, b, [&](Point p, bool) {
        // `index` counts every visited pixel, clipped or not, so the pattern stays aligned along
        // the whole line.
        if (((pattern >> (index % 8)) & 1) != 0) {
            GUI_PutPixel(ToS16(p.x), ToS16(p.y), colour);
        }
        ++index;
    });
}

void GUI_DrawThickLine(std::int16_t limit_column, std::int16_t x0, std::int16_t y0, std::int16_t x1,
                       std::int16_t y1) {
    const Point a{x0 + g_context.origin_x, y0 + g_context.origin_y};
    const Point b{x1 + g_context.origin_x, y1 + g_context.origin_y};
    WalkLine(a, b, [&](Point p, bool flat) {
        // Colour 0 is fixed; every pixel goes through GUI_PutPixel, so each one is clipped and
        // marked dirty on its own.
        GUI_PutPixel(ToS16(p.x), ToS16(p.y), 0);
        if (flat) {
            GUI_PutPixel(ToS16(p.x), ToS16(p.y - 1), 0);
        } else if (p.x > limit_column) {
            GUI_PutPixel(ToS16(p.x - 1), ToS16(p.y), 0);
        }
    });
}

void GUI_DrawRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                  std::uint8_t colour) {
    // Kept in 32 bits so that FillClippedRect can reject edges outside the s16 range after the
    // origin shift.
    const std::int32_t left = std::min(x0, x1) + g_context.origin_x;
    const std::int32_t top = std::min(y0, y1) + g_context.origin_y;
    const std::int32_t right = std::max(x0, x1) + g_context.origin_x;
    const std::int32_t bottom = std::max(y0, y1) + g_context.origin_y;
    std::int16_t cx0 = ToS16(left);
    std::int16_t cy0 = ToS16(top);
    std::int16_t cx1 = ToS16(right);
    std::int16_t cy1 = ToS16(bottom);
    if (!GUI_ClipRect(cx0, cy0, cx1, cy1)) {
        return;
    }
    // The dirty area is marked once for the clipped bounding box, since FillClippedRect does no
    // dirty marking.
    GUI_MarkDirty(cx0, cy0, cx1, cy1);
    FillClippedRect(left, top, left, bottom, colour);
    FillClippedRect(right, top, right, bottom, colour);
    // The top and bottom edges exclude the corner columns the sides already cover; when the sides
    // are adjacent or the same column, they cover the whole outline.
    if (right - left > 1) {
        FillClippedRect(left + 1, top, right - 1, top, colour);
        FillClippedRect(left + 1, bottom, right - 1, bottom, colour);
    }
}

void GUI_FillRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                  std::uint8_t colour) {
    std::int16_t left = ToS16(std::min(x0, x1) + g_context.origin_x);
    std::int16_t top = ToS16(std::min(y0, y1) + g_context.origin_y);
    std::int16_t right = ToS16(std::max(x0, x1) + g_context.origin_x);
    std::int16_t bottom = ToS16(std::max(y0, y1) + g_context.origin_y);
    if (!GUI_ClipRect(left, top, right, bottom)) {
        return;
    }
    GUI_MarkDirty(left, top, right, bottom);
    for (std::int16_t y = top; y <= bottom; ++y) {
        // GUI_FillSpanH flags the frame as drawn; the rows are already clipped, so the span needs
        // no clipping of its own.
        GUI_FillSpanH(left, right, y, colour);
    }
}

void GUI_DrawFrame(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                   std::uint8_t line_colour, std::uint8_t fill_colour, bool transparent,
                   std::uint8_t line_width) {
    // Example: line_width 0 is drawn as 1; with w = 3 the four bands are three pixels deep and
    // overlap at the corners.
    const std::int32_t w = std::max<std::int32_t>(line_width, 1);
    if (w == 1) {
        GUI_DrawRect(x0, y0, x1, y1, line_colour);
    } else {
        GUI_FillRect(x0, y0, ToS16(x0 + w - 1), y1, line_colour);
        GUI_FillRect(ToS16(x1 - w + 1), y0, x1, y1, line_colour);
        GUI_FillRect(x0, y0, x1, ToS16(y0 + w - 1), line_colour);
        GUI_FillRect(x0, ToS16(y1 - w + 1), x1, y1, line_colour);
    }
    // The interior is filled only when it is not empty: FillRect would reorder reversed corners.
    if (!transparent && x1 - x0 >= 2 * w && y1 - y0 >= 2 * w) {
        // Example: x0 = 0, x1 = 10, w = 2 gives 10 >= 4, so columns 2..8 are filled.
        GUI_FillRect(ToS16(x0 + w), ToS16(y0 + w), ToS16(x1 - w), ToS16(y1 - w), fill_colour);
    }
}

void GUI_DrawPicture(const std::uint8_t* picture, std::int16_t x, std::int16_t y, bool windowed,
                     std::int16_t window_x0, std::int16_t window_y0, std::int16_t window_x1,
                     std::int16_t window_y1) {
    if (picture == nullptr) {
        return;
    }
    const std::int32_t width = ReadU16(picture);
    const std::int32_t height = ReadU16(picture + 2);
    // An empty picture is rejected before any row arithmetic.
    if (width == 0 || height == 0) {
        return;
    }
    const std::uint8_t* rows = picture + 4;
    // Rows are padded to whole bytes. Example: width 5 takes 3 bytes a row, the last low nibble
    // unused.
    const std::int32_t row_bytes = (width + 1) / 2;
    const std::int32_t px = x + g_context.origin_x;
    const std::int32_t py = y + g_context.origin_y;
    std::int32_t left = px;
    std::int32_t top = py;
    std::int32_t right = px + width - 1;
    std::int32_t bottom = py + height - 1;
    // The window only narrows the picture's own rectangle; source offsets are still measured from
    // px, py.
    if (windowed) {
        left = std::max(left, std::min(window_x0, window_x1) + g_context.origin_x);
        top = std::max(top, std::min(window_y0, window_y1) + g_context.origin_y);
        right = std::min(right, std::max(window_x0, window_x1) + g_context.origin_x);
        bottom = std::min(bottom, std::max(window_y0, window_y1) + g_context.origin_y);
        if (left > right || top > bottom) {
            return;
        }
    }
    // Clamped before the s16 cast so a far edge does not wrap around to the other side.
    std::int16_t cx0 = ToS16(std::clamp<std::int32_t>(left, INT16_MIN, INT16_MAX));
    std::int16_t cy0 = ToS16(std::clamp<std::int32_t>(top, INT16_MIN, INT16_MAX));
    std::int16_t cx1 = ToS16(std::clamp<std::int32_t>(right, INT16_MIN, INT16_MAX));
    std::int16_t cy1 = ToS16(std::clamp<std::int32_t>(bottom, INT16_MIN, INT16_MAX));
    if (!GUI_ClipRect(cx0, cy0, cx1, cy1)) {
        return;
    }
    GUI_MarkDirty(cx0, cy0, cx1, cy1);
    gui::MarkDrawn();
    for (std::int32_t ty = cy0; ty <= cy1; ++ty) {
        const std::uint8_t* row = rows + (ty - py) * row_bytes;
        for (std::int32_t tx = cx0; tx <= cx1; ++tx) {
            // The source column's parity can differ from the frame column's, so each pixel is
            // moved by nibble rather than by byte copy.
            const std::int32_t sx = tx - px;
            const std::uint8_t byte = row[sx / 2];
            // The low-nibble case passes the whole byte; SetNibble keeps only its low four bits.
            SetNibble(tx, ty, (sx & 1) == 0 ? byte >> 4 : byte);
        }
    }
}

std::uint32_t GUI_LightenColour(std::uint32_t rgb, std::uint16_t amount) {
    if (amount == 0) {
        return rgb;
    }
    // Example: amount 500 with c = 0x40 (64) gives keep 500 and 255 - 191 * 500 / 1000 = 160;
    // amount 1000 or more gives keep 0, so every component becomes 255.
    const std::uint32_t keep = kFullAmount - std::min(amount, kFullAmount);
    std::uint32_t result = 0;
    // Only the three low bytes are rebuilt (shifts 0, 8 and 16); the top byte of the result is
    // always zero.
    for (std::uint32_t shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = (rgb >> shift) & 0xFF;
        result |= (255 - (255 - c) * keep / kFullAmount) << shift;
    }
    return result;
}

std::uint8_t GUI_DarkenColour(std::uint8_t code, std::uint16_t amount) {
    // Uses the front end's grey scale of 17 a step, so code 15 is 255.
    std::uint32_t grey = 17u * (code & kLowNibble);
    if (amount > 0) {
        grey = grey * (kFullAmount - std::min(amount, kFullAmount)) / kFullAmount;
    }
    // Integer division rounds down. Example: code 15 with amount 500 gives grey 127, then 127 * 15
    // / 255 = 7; with amount 0 the original code comes back.
    return static_cast<std::uint8_t>(grey * 15 / 255);
}

namespace gui {

void ResetDrawing() {
    // Set first because GUI_SetClip below reads the origin, width and height.
    g_context = GraphicsContext{.frame = g_frame,
                                .size = GUI_FRAME_BYTES,
                                .stride = GUI_STRIDE,
                                .width = GUI_WIDTH,
                                .height = GUI_HEIGHT,
                                .origin_x = 0,
                                .origin_y = 0};
    // Must be on before GUI_MarkDirty at the end, or the full-screen mark would be dropped.
    g_dirty_tracking = 1;
    // Goes through GUI_SetClip, so a clip bound still active is applied to the new rectangle.
    GUI_SetClip(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
    g_page_window = PageWindow{.x0 = 0, .y0 = 0, .x1 = GUI_WIDTH - 1, .y1 = GUI_HEIGHT - 1};
    // Spans are cleaned before the full-screen mark so that each row ends up as exactly 0..159.
    for (DirtySpan& span : g_dirty) {
        span = DirtySpan{.first = 0, .last = -1};
    }
    // 0xFF is colour 15 in both nibbles of every byte.
    std::memset(g_frame, 0xFF, sizeof g_frame);
    MarkDrawn();
    GUI_MarkDirty(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1);
}

void MarkDrawn() {
    g_drawn = true;
}

bool TakeDrawn() {
    // Read and clear together; a second call with no drawing in between returns false.
    const bool drawn = g_drawn;
    g_drawn = false;
    return drawn;
}

// Integer square root rounded down; zero and negative inputs give 0.
std::int32_t NewtonSqrt(std::int32_t a) {
    if (a <= 0) {
        return 0;
    }
    // The start a / 2 + 1 is never below the root, so the estimates fall until they stop
    // decreasing. Example: a = 10 gives 6, then 3, then 3 again, so the result is 3.
    std::int32_t v = a / 2 + 1;
    for (;;) {
        const std::int32_t next = (v + a / v) / 2;
        if (next >= v) {
            return v;
        }
        v = next;
    }
}

}  // namespace gui

namespace {

std::int16_t ToS16(std::int32_t value) {
    // Keeps the low 16 bits; callers that can exceed the s16 range clamp or reject values before
    // calling.
    return static_cast<std::int16_t>(value);
}

// A bound left of or above the screen leaves an empty rectangle (left > right), which draws
// nothing.
void LimitToBound() {
    if (g_clip_bound.disabled != 0) {
        return;
    }
    // Intersection with the bound; it can only shrink the clip rectangle.
    g_clip.left = std::max(g_clip.left, g_clip_bound.left);
    g_clip.top = std::max(g_clip.top, g_clip_bound.top);
    g_clip.right = std::min(g_clip.right, g_clip_bound.right);
    g_clip.bottom = std::min(g_clip.bottom, g_clip_bound.bottom);
}

// Absolute point inside the frame buffer.
void SetNibble(std::int32_t x, std::int32_t y, std::uint8_t colour) {
    // No bounds check; every caller clips or range-checks first. Example: x = 5 is the low nibble
    // of byte y * 160 + 2.
    std::uint8_t& byte = g_frame[y * GUI_STRIDE + x / 2];
    const std::uint8_t code = colour & kLowNibble;
    byte = (x & 1) == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (code << 4))
                        : static_cast<std::uint8_t>((byte & 0xF0) | code);
}

// Clips an absolute rectangle (x0 <= x1, y0 <= y1) and fills it, without dirty marking.
void FillClippedRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     std::uint8_t colour) {
    // Edges entirely beyond the s16 range are dropped before narrowing, so the casts below cannot
    // wrap.
    if (x0 > x1 || y0 > y1 || x1 < INT16_MIN || y1 < INT16_MIN || x0 > INT16_MAX ||
        y0 > INT16_MAX) {
        return;
    }
    std::int16_t cx0 = ToS16(std::max<std::int32_t>(x0, INT16_MIN));
    std::int16_t cy0 = ToS16(std::max<std::int32_t>(y0, INT16_MIN));
    std::int16_t cx1 = ToS16(std::min<std::int32_t>(x1, INT16_MAX));
    std::int16_t cy1 = ToS16(std::min<std::int32_t>(y1, INT16_MAX));
    if (!GUI_ClipRect(cx0, cy0, cx1, cy1)) {
        return;
    }
    // A one-row rectangle uses the byte-wise row fill; taller ones go column by column, which for
    // a side edge of DrawRect is a single column.
    if (cy0 == cy1) {
        GUI_FillSpanH(cx0, cx1, cy0, colour);
        return;
    }
    for (std::int16_t x = cx0; x <= cx1; ++x) {
        GUI_FillSpanV(x, cy0, cy1, colour);
    }
}

// Visits the pixels of a straight line between two absolute end points in drawing order: along
// the columns from the left end when the slope is at most 45 degrees (`flat`), else along the rows
// from the upper end; a vertical line walks its rows downwards.
template <typename Visit>
void WalkLine(Point a, Point b, Visit visit) {
    // Handled first, so dx below is never zero in the division.
    if (a.x == b.x) {
        for (std::int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
            visit(Point{a.x, y}, false);
        }
        return;
    }
    const std::int64_t dx = std::abs(b.x - a.x);
    const std::int64_t dy = std::abs(b.y - a.y);
    // The slope is computed in 64 bits, since dy * 10000 can exceed 32 bits.
    const std::int64_t slope = dy * kSlopeOne / dx;
    if (slope <= kSlopeOne) {
        const Point start = a.x < b.x ? a : b;
        const Point end = a.x < b.x ? b : a;
        const std::int32_t step = end.y >= start.y ? 1 : -1;
        for (std::int64_t i = 0; i <= dx; ++i) {
            // Rounded to the nearest offset by adding half a step.
            const auto offset = static_cast<std::int32_t>((i * slope + kSlopeOne / 2) / kSlopeOne);
            visit(Point{start.x + static_cast<std::int32_t>(i), start.y + step * offset}, true);
        }
        return;
    }
    const Point start = a.y < b.y ? a : b;
    const Point end = a.y < b.y ? b : a;
    const std::int32_t step = end.x >= start.x ? 1 : -1;
    for (std::int64_t j = 0; j <= dy; ++j) {
        // Example: dx = 1, dy = 4 gives slope 40000, and j = 0..4 yields x offsets 0, 0, 1, 1, 1.
        // slope exceeds 10000 here, so it is never zero.
        const auto offset = static_cast<std::int32_t>((j * kSlopeOne + slope / 2) / slope);
        visit(Point{start.x + step * offset, start.y + static_cast<std::int32_t>(j)}, false);
    }
}

// One run of a line: a single pixel through GUI_PutPixel, a longer one clipped, filled and marked
// dirty. along_x: row `fixed`, columns from..to; else column `fixed`, rows from..to (absolute).
void DrawSpanRun(bool along_x, std::int32_t fixed, std::int32_t from, std::int32_t to,
                 std::uint8_t colour) {
    // A run wholly outside the s16 range is dropped; one that crosses it is cut to it below.
    if (fixed < INT16_MIN || fixed > INT16_MAX || to < INT16_MIN || from > INT16_MAX) {
        return;
    }
    const std::int16_t lo = ToS16(std::max<std::int32_t>(from, INT16_MIN));
    const std::int16_t hi = ToS16(std::min<std::int32_t>(to, INT16_MAX));
    const std::int16_t at = ToS16(fixed);
    // A single pixel goes through GUI_PutPixel, which clips it and marks it dirty.
    if (lo == hi) {
        if (along_x) {
            GUI_PutPixel(lo, at, colour);
        } else {
            GUI_PutPixel(at, lo, colour);
        }
        return;
    }
    std::int16_t x0 = along_x ? lo : at;
    std::int16_t y0 = along_x ? at : lo;
    std::int16_t x1 = along_x ? hi : at;
    std::int16_t y1 = along_x ? at : hi;
    if (!GUI_ClipRect(x0, y0, x1, y1)) {
        return;
    }
    if (along_x) {
        GUI_FillSpanH(x0, x1, y0, colour);
    } else {
        GUI_FillSpanV(x0, y0, y1, colour);
    }
    // Marked after the clip, so only the visible part is recorded.
    GUI_MarkDirty(x0, y0, x1, y1);
}

std::uint16_t ReadU16(const std::uint8_t* bytes) {
    // Little-endian. Example: bytes 0x40, 0x01 read as 320.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace
