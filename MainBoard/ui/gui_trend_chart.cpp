/*
 * Draws a line chart straight into a 4-bit frame buffer and keeps it current one sample at a time.
 * GUI_TrendSetup derives the division sizes from a descriptor. GUI_TrendDraw paints the axes,
 * grid, labels and every shown sample, and records the x of each grid column in grid[]; the scroll
 * helpers later read grid[] to bound the shift and to restore grid pixels. On each sample event
 * the handler either grows shown and plots the new sample, or, once shown reaches capacity, shifts
 * the plot left by one sample's width, redraws the time labels and plots the newest sample at the
 * right. last_row carries the previous sample's row from one plot to the next, so consecutive
 * samples join with a line.
 */
#include "gui_trend_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_clock.h"
#include "fmt_number.h"
#include "gui_database.h"
#include "gui_draw.h"
#include "gui_text.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "vt_rtc.h"

namespace {

constexpr std::uint8_t kPlot = 0;
constexpr std::uint8_t kTick = 1;
constexpr std::uint8_t kGrid = 5;
constexpr std::uint8_t kBackground = 15;
// Width in pixels of the box each time label is centred in.
constexpr std::int32_t kLabelWidth = 25;
// Alignment codes passed to GUI_DrawTextAt.
constexpr std::uint8_t kAlignCentre = 2;
constexpr std::uint8_t kAlignRight = 3;

using S16 = std::int16_t;

S16 s16(std::int32_t v) {
    return static_cast<S16>(v);
}

// Two pixels share a byte: even x in the high nibble, odd x in the low one. For example, x = 7
// reads the low nibble of byte 3 of the row. A read off the screen answers the background colour.
std::uint8_t PixelAt(std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= GUI_WIDTH || y < 0 || y >= GUI_HEIGHT) {
        return kBackground;
    }
    const std::uint8_t byte = GUI_GetFrameBuffer()[y * GUI_STRIDE + x / 2];
    return (x & 1) == 0 ? byte >> 4 : byte & 0x0F;
}

// Writes one nibble and keeps the other pixel of the same byte; a write off the screen is dropped.
void SetPixelAt(std::int32_t x, std::int32_t y, std::uint8_t colour) {
    if (x < 0 || x >= GUI_WIDTH || y < 0 || y >= GUI_HEIGHT) {
        return;
    }
    std::uint8_t& byte = GUI_GetFrameBuffer()[y * GUI_STRIDE + x / 2];
    byte = (x & 1) == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | colour << 4)
                        : static_cast<std::uint8_t>((byte & 0xF0) | (colour & 0x0F));
}

// A null text counts as length 0.
std::size_t Length(const char16_t* text) {
    std::size_t n = 0;
    while (text != nullptr && text[n] != 0) {
        ++n;
    }
    return n;
}

// Copies at most capacity - 1 units and always terminates, so a long unit text is cut rather than
// overrunning the field; a null text gives an empty string.
void CopyText(char16_t* out, std::size_t capacity, const char16_t* text) {
    const std::size_t n = std::min(Length(text), capacity - 1);
    std::copy_n(text, n, out);
    out[n] = 0;
}

// The chart's whole area, label margins included.
struct Area {
    std::int32_t x0, y0, x1, y1;
};
// Margins around the plot: half the value-unit width on the left, 29 rows above the top for the
// value-unit label, the time-unit width on the right and 16 rows below the bottom for the time
// labels. The rescale handler compares this area before and after setup.
Area AreaOf(const TrendChartWidget* c) {
    return {c->left - c->half_value_width, c->top - 29, c->right + c->time_unit_width,
            c->bottom + 16};
}

// Checks x against grid[0..time_divisions], which GUI_TrendDraw fills, so the answer needs a draw
// first.
bool IsGridColumn(const TrendChartWidget* c, std::int32_t x) {
    for (std::uint32_t i = 0; i <= c->time_divisions && i < GUI_TREND_GRID_MAX; ++i) {
        if (c->grid[i] == x) {
            return true;
        }
    }
    return false;
}

// Works left to right, so with shift > 0 each source x + shift is read before it is overwritten. A
// target becomes plot colour when its source is plot. A plot pixel with no plot source goes back
// to grid or background colour. Grid and tick pixels are left alone. Example, shift 5: a plot
// pixel at x = 112 moves to x = 107. Sources at or past the last grid column bring nothing in, so
// the rightmost columns are cleared for the new sample.
void ScrollRow(TrendChartWidget* c, std::int32_t y, std::int32_t shift) {
    const std::int32_t first = c->grid[0];
    const std::int32_t last =
        c->grid[std::min<std::uint32_t>(c->time_divisions, GUI_TREND_GRID_MAX - 1)];
    for (std::int32_t x = first + 1; x <= last - 1; ++x) {
        if (x + shift < last && PixelAt(x + shift, y) == kPlot) {
            SetPixelAt(x, y, kPlot);
        } else if (PixelAt(x, y) == kPlot) {
            SetPixelAt(x, y, IsGridColumn(c, x) ? kGrid : kBackground);
        }
    }
}

// Seconds from the day-number origin of the clock now; an invalid clock counts as 1 January 2009,
// 00:00.
std::int64_t ClockSeconds() {
    // Copies the RTC fields into the app clock's date form, so its validation and day-number
    // helpers can be used.
    VtDateTime now{};
    VT_RTC_GetClock(&now);
    DateTime d{};
    d.year = now.date.year;
    d.month = now.date.month;
    d.day = now.date.day;
    d.hour = now.time.hour;
    d.minute = now.time.minute;
    d.second = now.time.second;
    // Hour and minute are checked here as well as the date, so the label arithmetic never works
    // from an impossible time.
    if (APP_CLOCK_IsValidDate(&d) == 0 || d.hour >= 24 || d.minute >= 60) {
        d = DateTime{};
        d.year = 2009;
        d.month = 1;
        d.day = 1;
    }
    // The multiply is done in 64 bits so day number × 86400 cannot wrap.
    return static_cast<std::int64_t>(APP_CLOCK_DateToDayNumber(&d)) * 86400 + d.hour * 3600 +
           d.minute * 60 + d.second;
}

// Gives 60 for "mins", 3600 for "hrs" and 0 for any other unit text; 0 turns the time labels off.
std::int32_t TimeUnitSeconds(const TrendChartWidget* c) {
    const std::u16string_view unit(c->time_unit);
    return unit == u"mins" ? 60 : unit == u"hrs" ? 3600 : 0;
}

}  // namespace

TrendChartWidget* GUI_TrendCreate(ScreenWidget* screen, const TrendChartDescriptor* descriptor) {
    // The draw, handler and release entries are set before the chart joins the screen's tree,
    // because walks and broadcasts reach the chart only through its header.
    auto* chart = GUI_TakeWidget<TrendChartWidget>(GUI_POOL_TREND_CHARTS);
    chart->header.id = WID_TREND_CHART;
    chart->header.enabled = 1;
    chart->header.draw = GUI_TrendDraw;
    chart->header.handler = GUI_TrendHandler;
    chart->header.release = GUI_TrendRelease;
    GUI_TrendSetup(chart, descriptor);
    GUI_AppendChild(&screen->header, &chart->header);
    return chart;
}

void GUI_TrendSetup(TrendChartWidget* c, const TrendChartDescriptor* d) {
    c->sample = d->sample;
    c->shown = d->shown;
    c->capacity = d->capacity;
    c->interval = d->interval;
    c->span = d->span;
    c->maximum = d->maximum;
    c->minimum = d->minimum;
    c->resolution = d->resolution;
    c->left = static_cast<std::int32_t>(d->left);
    c->bottom = static_cast<std::int32_t>(d->bottom);
    c->right = static_cast<std::int32_t>(d->left + d->width);
    c->top = static_cast<std::int32_t>(d->bottom - d->height);
    // The clamp keeps time_divisions within 1..15, so the time_divisions + 1 grid columns fit in
    // grid[16]. value_divisions is at least 1, so neither per-division value divides by zero.
    c->time_divisions = std::min<std::uint32_t>(std::max<std::uint32_t>(d->time_divisions, 1),
                                                GUI_TREND_GRID_MAX - 1);
    c->value_divisions = std::max<std::uint32_t>(d->value_divisions, 1);
    CopyText(c->time_unit, std::size(c->time_unit), d->time_unit != nullptr ? d->time_unit : u"");
    CopyText(c->value_unit, std::size(c->value_unit), d->value_unit);
    const FontRecord* font = GUI_GetFont(1);
    c->time_unit_width = GUI_MeasureText(c->time_unit, font);
    c->half_value_width = std::max<std::int32_t>(GUI_MeasureText(c->value_unit, font) / 2, 30);
    c->time_per_division = c->span / static_cast<float>(c->time_divisions);
    c->value_per_division = (c->maximum - c->minimum) / static_cast<float>(c->value_divisions);
    // Integer division drops any remainder of width or height. Example: width 300, height 200,
    // span 60, 6 time divisions, 4 value divisions and scale 0..100 give 50 pixels and 10 units
    // per time division, and 50 pixels and 25 units per value division.
    c->pixels_per_time_division = static_cast<std::int32_t>(d->width / c->time_divisions);
    c->pixels_per_value_division = static_cast<std::int32_t>(d->height / c->value_divisions);
}

std::int32_t GUI_TrendSampleX(const TrendChartWidget* c, std::uint32_t k) {
    // x = left + k × interval × pixels per time unit, truncated. With 50 pixels per 10-unit
    // division and interval 1, samples are 5 pixels apart and sample 3 lands at left + 15.
    const float x = static_cast<float>(k) * c->interval *
                        (static_cast<float>(c->pixels_per_time_division) / c->time_per_division) +
                    static_cast<float>(c->left);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x));
}

std::int32_t GUI_TrendRowOf(const TrendChartWidget* c, float v) {
    // NaN, infinities and values off the scale give top - 1, which GUI_TrendPlotSample treats as
    // outside.
    if (!std::isfinite(v) || v > c->maximum || v < c->minimum) {
        return c->top - 1;
    }
    // Rounds to the nearest row above bottom. With scale 0..100 and 50 pixels per 25 units, v = 30
    // gives 30 × 50 / 25 + 0.5 = 60.5, truncated to 60, so the row is bottom - 60.
    const float n = (v - c->minimum) * static_cast<float>(c->pixels_per_value_division) /
                        c->value_per_division +
                    0.5f;
    return c->bottom - static_cast<std::int32_t>(n);
}

void GUI_TrendPlotSample(TrendChartWidget* c, std::uint32_t k) {
    const std::int32_t x = GUI_TrendSampleX(c, k);
    // A chart without a sample callback plots NaN, which is a gap.
    const std::int32_t row = GUI_TrendRowOf(c, c->sample != nullptr ? c->sample(k) : NAN);
    const auto inside = [c](std::int32_t r) { return r >= c->top && r <= c->bottom; };
    if (inside(row)) {
        const GraphicsContext* g = GUI_GetGraphicsContext();
        GUI_PutPixel(s16(x), s16(row), kPlot);
        // The joining line needs the previous sample inside the plot; k = 0 never gets one,
        // whatever last_row holds.
        if (k >= 1 && inside(c->last_row)) {
            GUI_DrawThickLine(s16(c->left + g->origin_x), s16(GUI_TrendSampleX(c, k - 1)),
                              s16(c->last_row), s16(x), s16(row));
        }
    }
    // last_row is stored even when the row is outside the plot; this is what keeps the next sample
    // from joining to it.
    c->last_row = row;
}

std::size_t GUI_TrendFormatTimeLabels(const TrendChartWidget* c, char (*labels)[8],
                                      std::size_t capacity) {
    const std::int32_t unit = TimeUnitSeconds(c);
    if (unit == 0) {
        return 0;
    }
    // The first label is the time shown samples ago, and each later one is one division on.
    // Example: interval 1, "mins", 60 shown, 10 per division, 6 divisions, clock 12:00 give the
    // span 3600 s and the step 600 s, so the labels run 11:00, 11:10 … 12:00, seven labels, capped
    // at capacity.
    const auto span = static_cast<std::int64_t>(c->interval * static_cast<float>(unit) *
                                                static_cast<float>(c->shown));
    const auto step = static_cast<std::int64_t>(c->time_per_division * static_cast<float>(unit));
    std::int64_t t = ClockSeconds() - span;
    std::size_t count = 0;
    for (std::uint32_t l = 0; l <= c->time_divisions && count < capacity; ++l, ++count) {
        // A time before the day-number origin is clamped to day 0 at 00:00 rather than split into
        // negative parts.
        const std::int64_t day = t >= 0 ? t / 86400 : 0;
        const std::int64_t of_day = t >= 0 ? t % 86400 : 0;
        DateTime d{};
        APP_CLOCK_DayNumberToDate(static_cast<std::uint32_t>(day), &d);
        d.hour = static_cast<std::uint8_t>(of_day / 3600);
        d.minute = static_cast<std::uint8_t>(of_day / 60 % 60);
        d.second = static_cast<std::uint8_t>(of_day % 60);
        APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_HHMM, labels[count], sizeof labels[count], &d);
        t += step;
    }
    return count;
}

void GUI_TrendDrawTimeLabels(TrendChartWidget* c) {
    char labels[GUI_TREND_GRID_MAX][8]{};
    const std::size_t count = GUI_TrendFormatTimeLabels(c, labels, GUI_TREND_GRID_MAX);
    for (std::size_t l = 0; l < count; ++l) {
        char16_t text[8]{};
        // Widens the ASCII label to char16_t, keeping at most 7 characters and the terminator.
        for (std::size_t i = 0; i + 1 < std::size(text) && labels[l][i] != 0; ++i) {
            text[i] = static_cast<char16_t>(labels[l][i]);
        }
        // Labels sit on the division boundaries, centred in a 25-pixel box 16 rows below the
        // bottom axis.
        const auto x = static_cast<std::int32_t>(l) * c->pixels_per_time_division + c->left;
        GUI_DrawTextAt(s16(x), s16(c->bottom + 16), text, kAlignCentre, kLabelWidth, 0);
    }
}

std::uint32_t GUI_TrendDraw(WidgetHeader* widget) {
    auto* c = reinterpret_cast<TrendChartWidget*>(widget);
    const Area a = AreaOf(c);
    // Two rectangles clear the area: the band from 15 rows above the top down to the labels, and
    // the corner above it that holds the value-unit label.
    GUI_FillRect(s16(a.x0), s16(c->top - 15), s16(a.x1), s16(a.y1), kBackground);
    GUI_FillRect(s16(a.x0), s16(a.y0), s16(c->left + c->half_value_width), s16(c->top - 15),
                 kBackground);
    GUI_DrawLine(s16(c->left), s16(c->bottom), s16(c->right), s16(c->bottom), kGrid);
    GUI_DrawLine(s16(c->left), s16(c->top - 15), s16(c->right), s16(c->top - 15), kGrid);
    for (std::uint32_t i = 0; i <= c->time_divisions; ++i) {
        const std::int32_t x = static_cast<std::int32_t>(i) * c->pixels_per_time_division + c->left;
        GUI_DrawLine(s16(x), s16(c->bottom + 2), s16(x), s16(c->bottom), kTick);
        // grid[] is written here; ScrollRow and IsGridColumn depend on it.
        c->grid[i] = s16(x);
    }
    GUI_TrendDrawTimeLabels(c);
    GUI_DrawLine(s16(c->left), s16(c->bottom), s16(c->left), s16(c->top - 15), kGrid);
    GUI_DrawTextAt(s16(c->left), s16(c->top - 22), c->value_unit, kAlignCentre, 0, 0);
    for (std::uint32_t i = 0; i <= c->time_divisions; ++i) {
        GUI_DrawLine(c->grid[i], s16(c->bottom), c->grid[i], s16(c->top - 15), kGrid);
    }
    for (std::uint32_t j = 0; j <= c->value_divisions; ++j) {
        const std::int32_t y =
            c->bottom - static_cast<std::int32_t>(j) * c->pixels_per_value_division;
        GUI_DrawLine(s16(c->left - 2), s16(y), s16(c->left), s16(y), kTick);
        // A zero resolution is taken as 1, so the label value never divides by zero.
        const float resolution = c->resolution != 0.0f ? c->resolution : 1.0f;
        // The top label uses maximum itself rather than j × value_per_division + minimum, so float
        // rounding cannot show it slightly off.
        float value =
            j < c->value_divisions
                ? (static_cast<float>(j) * c->value_per_division + c->minimum) / resolution
                : c->maximum / resolution;
        const std::uint8_t decimals = FMT_DecimalsForValue(1, 5, value);
        char text[24]{};
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        if (std::strcmp(text, "-0") == 0 || std::strcmp(text, "-0.0") == 0) {
            // Moving strlen bytes from text + 1 carries the remaining characters and the
            // terminator.
            std::memmove(text, text + 1, std::strlen(text));  // a negative zero is written as 0
        }
        char16_t label[24]{};
        for (std::size_t i = 0; i + 1 < std::size(label) && text[i] != 0; ++i) {
            label[i] = static_cast<char16_t>(text[i]);
        }
        GUI_DrawTextAt(s16(c->left - 5), s16(y), label, kAlignRight, 0, 0);
    }
    // last_row chains each sample to the one before, so samples are plotted in order from 0.
    for (std::uint32_t k = 0; k < c->shown; ++k) {
        GUI_TrendPlotSample(c, k);
    }
    return 1;
}

void GUI_TrendScrollRowEven(TrendChartWidget* c, std::int32_t y, std::int32_t shift) {
    // Same as GUI_TrendScrollRowOdd: both hand the row to ScrollRow, so the parity of shift does
    // not change the result.
    ScrollRow(c, y, shift);
}

void GUI_TrendScrollRowOdd(TrendChartWidget* c, std::int32_t y, std::int32_t shift) {
    ScrollRow(c, y, shift);
}

std::uint32_t GUI_TrendHandler(WidgetHeader* widget, const AppEvent* event) {
    auto* c = reinterpret_cast<TrendChartWidget*>(widget);
    if (event->code == EVT_TREND_RESCALE) {
        // An out-of-range argument3 falls back to descriptor 0. The old area is taken before setup
        // because setup overwrites every field AreaOf reads. Only the strips of the old area that
        // lie outside the new one are cleared; for example, old x0 = 20 and new x0 = 40 clear
        // columns 20..39. The chart is not redrawn here.
        const std::uint32_t rate = event->argument3 < TREND_RATES ? event->argument3 : 0;
        const Area old = AreaOf(c);
        GUI_TrendSetup(c, &TrendChartDescriptors[rate]);
        const Area now = AreaOf(c);
        // The bands of the old area outside the new one.
        if (old.y0 < now.y0) {
            GUI_FillRect(s16(old.x0), s16(old.y0), s16(old.x1), s16(now.y0 - 1), kBackground);
        }
        if (old.y1 > now.y1) {
            GUI_FillRect(s16(old.x0), s16(now.y1 + 1), s16(old.x1), s16(old.y1), kBackground);
        }
        if (old.x0 < now.x0) {
            GUI_FillRect(s16(old.x0), s16(old.y0), s16(now.x0 - 1), s16(old.y1), kBackground);
        }
        if (old.x1 > now.x1) {
            GUI_FillRect(s16(now.x1 + 1), s16(old.y0), s16(old.x1), s16(old.y1), kBackground);
        }
        return 1;
    }
    // Any other event is ignored.
    if (event->code != EVT_TREND_SAMPLE) {
        return 1;
    }
    if (c->shown < c->capacity) {
        ++c->shown;
    } else {
        // Pixels per sample, as in GUI_TrendSampleX but truncated once: 50 / 10 × 1 = 5.
        const auto shift = static_cast<std::int32_t>(
            static_cast<float>(c->pixels_per_time_division) / c->time_per_division * c->interval);
        const GraphicsContext* g = GUI_GetGraphicsContext();
        // Only the rows strictly between top and bottom move, so the axis rows stay. origin_y is
        // added because ScrollRow works on frame-buffer rows directly.
        for (std::int32_t y = c->top + 1; y < c->bottom; ++y) {
            if ((shift & 1) == 0) {
                GUI_TrendScrollRowEven(c, y + g->origin_y, shift);
            } else {
                GUI_TrendScrollRowOdd(c, y + g->origin_y, shift);
            }
        }
        // The window has moved on by one sample, so the clock labels are recomputed.
        GUI_TrendDrawTimeLabels(c);
    }
    // Guards against a zero capacity. The newest sample is shown - 1; once the chart is full it is
    // the right end, and it joins the last_row left by the previous plot.
    if (c->shown > 0) {
        GUI_TrendPlotSample(c, c->shown - 1);
    }
    return 1;
}

std::uint32_t GUI_TrendRelease(WidgetHeader* widget) {
    // Returns the chart's slot to its pool.
    return GUI_ReleasePooled(widget);
}
