// The painted display widgets: the round status lamp, the three-digit
// seven-segment counter and the progress gauge; and the blinker of a
// status label's text.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QTimer;

namespace halvex {

// A round lamp, lit in its colour or dark green; it can blink while lit.
class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr);
    bool lit() const { return lit_; }
    void setLit(bool on);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    // 0: steady; otherwise the lamp alternates every ms while lit.
    void setBlinkInterval(int ms);
    // Whether the lamp shows its light at this moment (off during a blink's dark phase).
    bool showsLight() const { return lit_ && !blinkDark_; }
    // The colour the lamp's face shows now: its colour, or dark green.
    QColor faceColor() const { return showsLight() ? color_ : kDark; }
    static inline const QColor kDark{0, 68, 0};
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateBlink();
    bool lit_ = false;
    bool blinkDark_ = false;
    int blinkMs_ = 0;
    QColor color_{0, 255, 0};
    QTimer* blink_ = nullptr;
};

// Three seven-segment digits, lit red on black, as a counter shows them.
class LedNumberWidget : public QWidget {
    Q_OBJECT
public:
    explicit LedNumberWidget(QWidget* parent = nullptr);
    int value() const { return value_; }
    void setValue(int v);
    // The three digits shown: the value modulo 1000, with leading zeros;
    // three blanks for 0 when blankWhenZero is on.
    QString digits() const;
    void setBlankWhenZero(bool on);
    QSize sizeHint() const override { return {60, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int value_ = 0;
    bool blankWhenZero_ = false;
};

// A horizontal bar filled to a percentage, with the percentage in figures.
class GaugeWidget : public QWidget {
    Q_OBJECT
public:
    explicit GaugeWidget(QWidget* parent = nullptr);
    int percent() const { return percent_; }
    void setPercent(int p);
    QSize sizeHint() const override { return {160, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int percent_ = 0;
};

// Shows and hides a label's text in turn while blinking is on. The text
// stays in the label (so it keeps its size); the dark turn paints it in a
// transparent colour.
class TextBlinker : public QObject {
    Q_OBJECT
public:
    TextBlinker(QLabel* label, int intervalMs);
    bool blinking() const;
    // Off: the text shows steadily.
    void setBlinking(bool on);
    // The colour of the text when it shows.
    void setColor(const QColor& c);
    bool textShown() const { return shown_; }
    // One turn of the blink, as the timer takes it.
    void tick();
    const QTimer* timer() const { return timer_; }

private:
    void apply();
    QLabel* label_;
    QTimer* timer_;
    QColor color_;
    bool shown_ = true;
};

}  // namespace halvex
