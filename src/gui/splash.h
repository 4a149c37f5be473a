// The splash window of the program start, and the banner it paints (also
// shown in the about window).
#pragma once

#include <QWidget>
#include <functional>

namespace halvex {

class QtUi;

// The program's name and its maker's, painted on a dark gradient.
class BannerWidget : public QWidget {
    Q_OBJECT
public:
    explicit BannerWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {270, 90}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// Borderless, 270 by 90, centred on the screen. It counts as showing for
// 1800 milliseconds from its creation; the start waits for that. It stays up
// through the main window's start-up: the messages and windows of the
// start-up come up above it.
class SplashWindow : public BannerWidget {
    Q_OBJECT
public:
    explicit SplashWindow(int minimumMs = 1800);
    bool showing() const { return showing_; }
    // Shows and paints the window at once.
    void showNow();
    // Runs startUp (the main window's creation) with the message boxes and
    // windows that ui opens meanwhile belonging to the splash, above it.
    void during(QtUi& ui, const std::function<void()>& startUp);
    // Processes events until the window has been up long enough.
    void waitUntilDone();

private:
    bool showing_ = true;
};

}  // namespace halvex
