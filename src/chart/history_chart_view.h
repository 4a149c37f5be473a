// The history's chart drawn with Qt Charts, for the History window and for
// halvex-chart alike.
//
// Time runs to the right; each engine is a line of its own colour through
// its positions, the best position at the top. Below the deepest position
// lies a row for "not found", where the line goes when the site was not
// within the depth (a hollow mark), and below it a row for "blocked" and
// "error" (a cross, no line): what the engine's page held is not a position.
// Above position 1 lies the row of the site's submissions to the engine, one
// square each, so the way from "submitted" to "first listed" shows.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

#include "history/history_chart.h"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace halvex {

// The size a chart is drawn at unless another is asked for.
inline constexpr int kChartWidth = 1000;
inline constexpr int kChartHeight = 600;

// The chart, new (the caller owns it). Its series: one QLineSeries per
// engine (named by the engine's name), and scatter series for the marks,
// which the legend leaves out.
QChart* buildHistoryChart(const HistoryChart& chart);

// The chart drawn into a picture of the size, on a white ground.
QImage drawHistoryChart(const HistoryChart& chart, QSize size);

// The picture as a PNG file, written whole through the atomic writer.
// Throws FileError naming the file.
void saveHistoryChartPng(const HistoryChart& chart, const std::string& file, QSize size);

}  // namespace halvex
