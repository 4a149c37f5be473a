/*
 * Paints the three display widgets with QPainter from a few fields each, and drives the lamp's
 * blink and the label blinker with QTimers owned as children. Each setter ignores a value equal to
 * the current one and otherwise calls update(), so a repaint is queued only on a real change;
 * paintEvent then draws from the fields alone. The lamp's blink timer is made lazily, the first
 * time blinking is needed. The blinker's timer exists from construction, and whether it is running
 * is what blinking() reports.
 */
#include "display_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <algorithm>

namespace halvex {

// ---------------------------------------------------------------- lamp

LampWidget::LampWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(14, 14);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LampWidget::setLit(bool on) {
    if (on == lit_) return;
    lit_ = on;
    // Switching the lamp on or off can start or stop blinking, so the timer state is checked again
    // before the repaint.
    updateBlink();
    update();
}

void LampWidget::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    update();
}

void LampWidget::setBlinkInterval(int ms) {
    if (ms == blinkMs_) return;
    blinkMs_ = ms;
    updateBlink();
}

void LampWidget::updateBlink() {
    // Blinking needs both a lit lamp and a positive interval. Any other state stops the timer and
    // clears blinkDark_, so a lamp switched off or made steady in the middle of a blink never
    // stays stuck in its dark phase.
    bool blinking = lit_ && blinkMs_ > 0;
    if (!blinking) {
        if (blink_) blink_->stop();
        blinkDark_ = false;
        update();
        return;
    }
    // The timer is created once, as a child of the widget; each timeout flips the dark phase and
    // repaints.
    if (!blink_) {
        blink_ = new QTimer(this);
        connect(blink_, &QTimer::timeout, this, [this] {
            blinkDark_ = !blinkDark_;
            update();
        });
    }
    // start() also restarts a running timer, so a new interval takes effect at once and the phase
    // timing begins afresh.
    blink_->start(blinkMs_);
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The lamp is the largest circle that fits, one pixel inside the shorter side: a 20×20 widget
    // gives d = 18 and the rectangle (1, 1, 18, 18).
    int d = std::min(width(), height()) - 2;
    QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    QColor face = faceColor();
    // The gradient's centre sits up and to the left by d/5 (3.6 px for d = 18), with radius 0.7·d,
    // which gives the highlight of a dome; a dark face gets a weaker highlight than a lit one.
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d * 0.7);
    g.setColorAt(0, showsLight() ? face.lighter(160) : face.lighter(130));
    g.setColorAt(1, face);
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawEllipse(r);
}

// ---------------------------------------------------------------- LED number

LedNumberWidget::LedNumberWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(48, 26);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LedNumberWidget::setValue(int v) {
    if (v == value_) return;
    value_ = v;
    update();
}

void LedNumberWidget::setBlankWhenZero(bool on) {
    if (on == blankWhenZero_) return;
    blankWhenZero_ = on;
    update();
}

QString LedNumberWidget::digits() const {
    if (blankWhenZero_ && value_ == 0) return "   ";
    // Only the last three digits remain, and negative values show their magnitude: 1234 gives
    // "234", and -5 gives "005".
    int v = value_ % 1000;
    if (v < 0) v = -v;
    return QString("%1").arg(v, 3, 10, QChar('0'));
}

void LedNumberWidget::paintEvent(QPaintEvent*) {
    // Segments a..g, as bits 0..6, for the digits 0..9.
    static const unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(16, 16, 16));
    const QString text = digits();
    const double pad = 3;
    // The width is split into three equal cells. Each digit takes the middle 70% of its cell, and
    // its bars are 18% of that width thick, at least 2 px.
    const double cellW = (width() - 2 * pad) / 3.0;
    const double h = height() - 2 * pad;
    const QColor on(255, 48, 32), off(60, 16, 12);
    for (int i = 0; i < 3; ++i) {
        const int digit = text[i].digitValue();
        unsigned char bits = digit >= 0 ? kSegments[digit] : 0;  // a blank lights no segment
        double x0 = pad + i * cellW + cellW * 0.15;
        double w = cellW * 0.7, t = std::max(2.0, w * 0.18);
        double y0 = pad + 1, hh = (h - 2) / 2.0;
        // a, b, c, d, e, f, g as rectangles (horizontal or vertical bars).
        const QRectF seg[7] = {
            {x0 + t / 2, y0, w - t, t},                      // a: top
            {x0 + w - t, y0 + t / 2, t, hh - t / 2},         // b: top right
            {x0 + w - t, y0 + hh + t / 2, t, hh - t},        // c: bottom right
            {x0 + t / 2, y0 + 2 * hh - t, w - t, t},         // d: bottom
            {x0, y0 + hh + t / 2, t, hh - t},                // e: bottom left
            {x0, y0 + t / 2, t, hh - t / 2},                 // f: top left
            {x0 + t / 2, y0 + hh - t / 2, w - t, t},         // g: middle
        };
        // Unlit segments are painted too, in the dim off colour, so a blank cell still shows all
        // seven bars faintly.
        for (int s = 0; s < 7; ++s) p.fillRect(seg[s], (bits >> s) & 1 ? on : off);
    }
}

// ---------------------------------------------------------------- gauge

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(60, 16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GaugeWidget::setPercent(int p) {
    // Clamping comes before the equality check, so setting 150 when the gauge is already at 100
    // does nothing.
    p = std::clamp(p, 0, 100);
    if (p == percent_) return;
    percent_ = p;
    update();
}

void GaugeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, palette().base());
    QRect done = r.adjusted(1, 1, 0, 0);
    // Integer arithmetic truncates: a 160 px widget has a 158 px inner width, and at 33% the bar
    // fills 52 px.
    done.setWidth(done.width() * percent_ / 100);
    p.fillRect(done, QColor(0, 0, 160));
    p.setPen(palette().mid().color());
    p.drawRect(r);
    // The figures, inverted where the bar covers them.
    const QString text = QString::number(percent_) + "%";
    p.setPen(palette().text().color());
    p.drawText(r, Qt::AlignCenter, text);
    // The second pass draws the same text clipped to the bar, repainting the covered part in white
    // so the figures stay readable over the blue.
    p.setClipRect(done);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

// ---------------------------------------------------------------- blinker

TextBlinker::TextBlinker(QLabel* label, int intervalMs)
    : QObject(label), label_(label), timer_(new QTimer(this)), color_(label->palette().color(QPalette::WindowText)) {
    // The text colour shown defaults to the label's own window-text colour, read at construction.
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &TextBlinker::tick);
}

bool TextBlinker::blinking() const { return timer_->isActive(); }

void TextBlinker::setBlinking(bool on) {
    if (on == blinking()) return;
    if (on) timer_->start();
    else timer_->stop();
    // Resetting shown_ means stopping always leaves the text visible, and starting always begins
    // with the text shown.
    shown_ = true;
    apply();
}

void TextBlinker::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    apply();
}

void TextBlinker::tick() {
    shown_ = !shown_;
    apply();
}

void TextBlinker::apply() {
    QColor want = shown_ ? color_ : QColor(Qt::transparent);
    QPalette pal = label_->palette();
    // setPalette is skipped when the colour already matches, so ticks or setColor calls that
    // change nothing trigger no palette change on the label.
    if (pal.color(QPalette::WindowText) == want) return;
    pal.setColor(QPalette::WindowText, want);
    label_->setPalette(pal);
}

}  // namespace halvex
