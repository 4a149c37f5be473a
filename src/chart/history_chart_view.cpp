/*
 * Builds a Qt Charts chart from a HistoryChart, draws it offscreen and saves it as PNG. The chart
 * has a date-time axis along the bottom and a reversed category axis on the left, holding the
 * positions plus three extra rows: "submitted" above position 1, and "not found" and "blocked"
 * below the depth. Each engine gets one line series and three scatter series in one shared colour,
 * and only the line appears in the legend. drawHistoryChart puts the chart in a graphics scene,
 * lets Qt lay it out, and renders it onto white. saveHistoryChartPng encodes that picture in
 * memory and then writes the file.
 */
#include "history_chart_view.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <algorithm>

#include "fileio/files.h"
#include "history/history_engines.h"
#include "util/errors.h"

namespace halvex {

namespace {

// One colour per engine, in engine order, easy to tell apart.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                           QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f),
                           QColor(0xbc, 0xbd, 0x22)};

// The step between the labelled positions, and the distance of the extra
// rows from the positions.
int stepFor(int depth) {
    // Picks the smallest step that yields at most ten labels; for depth 30: 30/1 = 30, 30/2 = 15,
    // 30/5 = 6, so the step is 5.
    for (int step : {1, 2, 5, 10, 25, 50, 100})
        if (depth / step <= 10) return step;
    // Reached only for depths above 1099, where even a step of 100 gives more than ten labels.
    return 100;
}

// QDateTimeAxis works in milliseconds since the epoch, while history times are in seconds.
qreal msOf(std::int64_t seconds) { return static_cast<qreal>(seconds) * 1000.0; }

// A hollow mark is filled white with a 2-pixel border in the engine's colour; a solid mark is
// filled with the colour and has a 1-pixel border.
QScatterSeries* marks(const QString& name, QScatterSeries::MarkerShape shape, const QColor& colour, bool hollow,
                      qreal size) {
    auto* s = new QScatterSeries;
    s->setName(name);
    s->setMarkerShape(shape);
    s->setMarkerSize(size);
    s->setColor(hollow ? QColor(Qt::white) : colour);
    s->setBorderColor(colour);
    QPen pen(colour);
    pen.setWidthF(hollow ? 2.0 : 1.0);
    s->setPen(pen);
    return s;
}

}  // namespace

QChart* buildHistoryChart(const HistoryChart& c) {
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(c.site + "  \u2014  " + c.phrase));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    // Depth is at least 1, so the rows stay apart. Depth 30 with step 5 puts "submitted" at -5,
    // "not found" at 35 and "blocked" at 40.
    const int depth = std::max(c.depth, 1);
    const int step = stepFor(depth);
    const qreal submittedRow = -step;
    const qreal notFoundRow = depth + step;
    const qreal blockedRow = depth + 2.0 * step;

    // Time: the checks and submissions, with a little room on either side.
    std::int64_t first = c.first, last = c.last;
    // With nothing recorded, the range is centred on the current time.
    if (c.empty()) first = last = QDateTime::currentSecsSinceEpoch();
    // The padding is one thirtieth of the span, but 1800 s whenever the span is under an hour; a
    // span of 30 days gets 1 day of padding on either side.
    std::int64_t pad = std::max<std::int64_t>((last - first) / 30, 0);
    if (last - first < 3600) pad = 1800;
    auto* time = new QDateTimeAxis;
    time->setRange(QDateTime::fromSecsSinceEpoch(first - pad), QDateTime::fromSecsSinceEpoch(last + pad));
    // Only spans longer than two days drop the time of day from the labels.
    time->setFormat(last - first > 2 * 86400 ? "yyyy-MM-dd" : "MM-dd hh:mm");
    time->setTickCount(6);
    time->setTitleText("Time of the check");
    chart->addAxis(time, Qt::AlignBottom);

    // Positions, the best at the top, and the three extra rows.
    auto* position = new QCategoryAxis;
    position->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The axis is reversed so that small values (position 1 and the submitted row) are at the top.
    // The range reaches 0.6 step past the outer rows so their marks are not cut off.
    position->setReverse(true);
    position->setRange(submittedRow - step * 0.6, blockedRow + step * 0.6);
    position->setStartValue(submittedRow - step * 0.6);
    position->append("submitted", submittedRow);
    // Position 1 is always labelled. The loop adds each multiple of the step, skipping 1 when the
    // step is 1 so that it is not labelled twice.
    position->append("1", 1);
    for (int p = step; p <= depth; p += step)
        if (p > 1) position->append(QString::number(p), p);
    position->append("not found", notFoundRow);
    position->append("blocked", blockedRow);
    position->setTitleText("Position");
    chart->addAxis(position, Qt::AlignLeft);

    // Each series is added to the chart and then attached to both axes; the markers of series kept
    // out of the legend are hidden.
    auto add = [&](QXYSeries* s, bool inLegend) {
        chart->addSeries(s);
        s->attachAxis(time);
        s->attachAxis(position);
        if (!inLegend)
            for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
    };

    int index = 0;
    for (const ChartSeries& s : c.series) {
        // Colours repeat after ten engines: the eleventh engine shares the first engine's colour.
        const QColor colour = kColours[static_cast<std::size_t>(index++) % std::size(kColours)];
        const QString key = QString::fromStdString(s.engine);

        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(s.label));
        // The object names (the engine key, and the key with a suffix for each kind of mark) make
        // each series findable by name.
        line->setObjectName(key);
        QPen pen(colour);
        pen.setWidthF(2.0);
        line->setPen(pen);
        line->setPointsVisible(true);
        auto* notFound = marks(QString::fromStdString(s.label) + " not found", QScatterSeries::MarkerShapeCircle,
                               colour, true, 9);
        notFound->setObjectName(key + "-notfound");
        auto* blocked = marks(QString::fromStdString(s.label) + " blocked", QScatterSeries::MarkerShapeStar, colour,
                              false, 13);
        blocked->setObjectName(key + "-blocked");
        auto* submitted = marks(QString::fromStdString(s.label) + " submitted", QScatterSeries::MarkerShapeRectangle,
                                colour, false, 10);
        submitted->setObjectName(key + "-submitted");

        for (const ChartPoint& p : s.points) {
            const qreal x = msOf(p.time);
            switch (p.outcome) {
                // A found check is plotted at its position. A not-found check stays on the line,
                // which drops to the not-found row, and also gets a hollow mark there. Blocked and
                // error checks get only a star on the blocked row, so the line never passes
                // through them.
                case RankOutcome::Found: line->append(x, p.position); break;
                case RankOutcome::NotFound:
                    line->append(x, notFoundRow);
                    notFound->append(x, notFoundRow);
                    break;
                case RankOutcome::Blocked:
                case RankOutcome::Error: blocked->append(x, blockedRow); break;
            }
        }
        // Each submission time becomes a square on the submitted row.
        for (std::int64_t t : s.submitted) submitted->append(msOf(t), submittedRow);
        add(line, true);
        add(notFound, false);
        add(blocked, false);
        add(submitted, false);
    }
    return chart;
}

QImage drawHistoryChart(const HistoryChart& c, QSize size) {
    // The scene lives on the stack and takes ownership of the chart, so both are freed when the
    // function returns.
    QGraphicsScene scene;
    QChart* chart = buildHistoryChart(c);
    scene.addItem(chart);  // the scene owns it now
    const QRectF area(QPointF(0, 0), QSizeF(size));
    chart->setGeometry(area);
    scene.setSceneRect(area);
    // The chart lays out its axes and legend when its events are handled.
    QApplication::processEvents();
    // The image is filled white first, because the chart's background does not cover every pixel.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scene's area is rendered onto the same rectangle of the picture.
    scene.render(&painter, area, area);
    painter.end();
    return image;
}

void saveHistoryChartPng(const HistoryChart& c, const std::string& file, QSize size) {
    // The PNG is encoded into memory first, so if encoding fails the target file is never touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!drawHistoryChart(c, size).save(&buffer, "PNG")) throw AppError("Cannot draw the chart as PNG");
    writeFileAtomic(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

}  // namespace halvex
