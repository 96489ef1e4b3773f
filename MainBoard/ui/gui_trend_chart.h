// The trend chart: a widget that plots the samples of one trend line as a line graph with a time
// axis of clock times and a value axis with scale labels, and scrolls by one pixel per new sample
// instead of drawing itself again. It draws straight into the frame buffer.
//
// Colours: 0 the plot, 1 tick marks and labels, 5 axes and grid, 15 the background.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_screen.h"
#include "ui_trend.h"

inline constexpr std::uint32_t WID_TREND_CHART = 12424;
inline constexpr std::uint8_t GUI_TREND_GRID_MAX = 16;

struct TrendChartWidget {
    WidgetHeader header;  // id 12424, depth parent + 1
    float (*sample)(std::uint32_t index);
    std::uint32_t shown;
    std::uint32_t capacity;
    float interval;  // one sample in time units
    float span;      // in time units
    float maximum;
    float minimum;
    float resolution;
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
    std::int32_t top;
    std::int32_t time_unit_width;   // pixels
    std::int32_t half_value_width;  // pixels, at least 30
    float time_per_division;
    float value_per_division;
    std::int32_t pixels_per_time_division;
    std::int32_t pixels_per_value_division;
    std::uint32_t time_divisions;
    std::uint32_t value_divisions;
    char16_t time_unit[10];
    char16_t value_unit[TREND_UNIT_TEXT_UNITS];
    std::int32_t last_row;                  // row of the last plotted sample
    std::int16_t grid[GUI_TREND_GRID_MAX];  // x of the time grid columns
};

// Takes a chart from the pool of 4, sets it up from descriptor and appends it as screen's last
// child.
TrendChartWidget* GUI_TrendCreate(ScreenWidget* screen, const TrendChartDescriptor* descriptor);
// Copies the descriptor's layout and scale and derives the division sizes and text widths.
void GUI_TrendSetup(TrendChartWidget* chart, const TrendChartDescriptor* descriptor);
// EVT_TREND_RESCALE {c = descriptor index (rate)}: set up again, clearing what of the previous
// area lies outside the new one. EVT_TREND_SAMPLE: one more sample, scrolling the plot once the
// chart is full. Result 1.
std::uint32_t GUI_TrendHandler(WidgetHeader* chart, const AppEvent* event);
// Axes, grid, labels and every shown sample. Result 1.
std::uint32_t GUI_TrendDraw(WidgetHeader* chart);
// Back to the pool. Result 1.
std::uint32_t GUI_TrendRelease(WidgetHeader* chart);
// Plots sample k (a pixel and the line from sample k - 1); an invalid sample or one outside the
// scale leaves a gap on both sides.
void GUI_TrendPlotSample(TrendChartWidget* chart, std::uint32_t k);
// The clock times of the time grid, the newest sample at the right.
void GUI_TrendDrawTimeLabels(TrendChartWidget* chart);
// The texts of the time labels (format 8, "hh:mm") of the division boundaries, oldest first, into
// labels (capacity rows); none for a time unit other than "mins" and "hrs". Result: the count.
std::size_t GUI_TrendFormatTimeLabels(const TrendChartWidget* chart, char (*labels)[8],
                                      std::size_t capacity);
// The x of sample k.
std::int32_t GUI_TrendSampleX(const TrendChartWidget* chart, std::uint32_t k);
// The row of value v: top - 1 for an invalid value or one outside the scale.
std::int32_t GUI_TrendRowOf(const TrendChartWidget* chart, float v);
// Shifts frame row y of the plot left by shift pixels between the first and last grid column.
void GUI_TrendScrollRowEven(TrendChartWidget* chart, std::int32_t y, std::int32_t shift);
void GUI_TrendScrollRowOdd(TrendChartWidget* chart, std::int32_t y, std::int32_t shift);
