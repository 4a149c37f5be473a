/*
 * Paints the program banner and runs the splash window of the start-up. BannerWidget draws
 * everything scaled from the widget's height, so it fits any size. The splash counts as showing
 * until a single-shot timer from its constructor clears showing_. waitUntilDone pumps events until
 * then. during hands ui's startupOwner to the splash for the length of startUp.
 */
#include "splash.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include "qt_ui.h"

namespace halvex {

BannerWidget::BannerWidget(QWidget* parent) : QWidget(parent) {}

void BannerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, QColor(18, 38, 82));
    bg.setColorAt(1, QColor(40, 96, 150));
    p.fillRect(r, bg);

    // The mark: a ring with a rising arrow, left of the name.
    const double h = r.height();
    const double d = h * 0.56;
    QRectF ring(h * 0.22, (h - d) / 2, d, d);
    p.setPen(QPen(QColor(250, 200, 60), d * 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    QPainterPath arrow;
    arrow.moveTo(ring.left() + d * 0.25, ring.bottom() - d * 0.3);
    arrow.lineTo(ring.center().x(), ring.top() + d * 0.28);
    arrow.lineTo(ring.right() - d * 0.25, ring.bottom() - d * 0.3);
    p.setPen(QPen(QColor(255, 255, 255), d * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);

    const double textLeft = ring.right() + h * 0.18;
    QRectF textArea(textLeft, 0, r.width() - textLeft - 6, h);
    QFont name = font();
    name.setBold(true);
    name.setPixelSize(static_cast<int>(h * 0.36));
    p.setFont(name);
    p.setPen(Qt::white);
    // The name fills the upper band of the text area and the second line fills the lower band.
    p.drawText(textArea.adjusted(0, h * 0.12, 0, -h * 0.45), Qt::AlignLeft | Qt::AlignVCenter, "Halvex");
    QFont maker = font();
    maker.setPixelSize(static_cast<int>(h * 0.15));
    p.setFont(maker);
    p.setPen(QColor(200, 216, 240));
    p.drawText(textArea.adjusted(0, h * 0.58, 0, -h * 0.1), Qt::AlignLeft | Qt::AlignVCenter, "by Tolvane");
}

SplashWindow::SplashWindow(int minimumMs) : BannerWidget(nullptr) {
    setObjectName("splash");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(270, 90);
    // Centres the window on the primary screen; when there is no screen, the window stays where Qt
    // puts it.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    // A precise timer: a coarse one may fire a little early.
    QTimer::singleShot(minimumMs, Qt::PreciseTimer, this, [this] { showing_ = false; });
}

void SplashWindow::during(QtUi& ui, const std::function<void()>& startUp) {
    QPointer<QWidget> before = ui.startupOwner;
    ui.startupOwner = this;
    // The guard's destructor restores the previous owner whether startUp returns or throws, so
    // nested or later calls see the old value.
    struct Restore {
        QtUi& ui;
        QPointer<QWidget> before;
        ~Restore() { ui.startupOwner = before; }
    } restore{ui, before};
    startUp();
}

void SplashWindow::showNow() {
    show();
    // Paints at once and processes events so the window is visible before the start-up blocks the
    // event loop.
    repaint();
    QCoreApplication::processEvents();
}

void SplashWindow::waitUntilDone() {
    while (showing_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace halvex
