// The painted display widgets show the state of their controls.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTimer>

#include "binder.h"
#include "display_widgets.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/scripted_ui.h"

using namespace halvex;

namespace {

// Holds one of each display control; each test makes the widgets alone with createControlWidget
// and deletes them itself.
class Panel : public Form {
public:
    explicit Panel(Ui& ui) : Form(ui, "Tpanel", "Panel", 200, 100) {}
    Lamp Led{*this, "Led"};
    LedNumber ledn1{*this, "ledn1"};
    Gauge gauge{*this, "gauge"};
    Label status{*this, "status"};
};

// The colour of the middle pixel of a fresh paint, away from any border or shading at the edges.
QColor centre(QWidget* w) {
    QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST(DisplayWidgetsTest, LampShowsItsColourLitAndDarkGreenUnlit) {
    ScriptedUi ui;
    Panel panel(ui);
    auto* lamp = qobject_cast<LampWidget*>(createControlWidget(panel.Led));
    ASSERT_NE(lamp, nullptr);
    lamp->resize(20, 20);
    // Unlit it is dark green whatever its colour.
    panel.Led.setColor(0xff0000);
    // faceColor gives the chosen colour; centre then checks what is painted, with loose bounds
    // that allow for shading.
    EXPECT_EQ(lamp->faceColor(), QColor(0, 68, 0));
    QColor dark = centre(lamp);
    EXPECT_GT(dark.green(), dark.red() + 30);
    EXPECT_LT(dark.green(), 140);
    panel.Led.setLit(true);
    EXPECT_EQ(lamp->faceColor(), QColor(255, 0, 0));
    QColor lit = centre(lamp);
    EXPECT_GT(lit.red(), lit.green() + 80);
    panel.Led.setColor(0xff8040);
    // Red 255, green 128 and blue 64 come from splitting the number byte by byte.
    EXPECT_EQ(lamp->faceColor(), QColor(255, 128, 64));

    // Blinking alternates only while lit; turning it off leaves it steady dark.
    panel.Led.setBlinkInterval(1000);
    // Set lit and with a 1000 ms interval, the lamp shows light at first.
    EXPECT_TRUE(lamp->showsLight());
    panel.Led.setLit(false);
    EXPECT_FALSE(lamp->showsLight());
    EXPECT_EQ(lamp->faceColor(), QColor(0, 68, 0));
    delete lamp;
}

TEST(DisplayWidgetsTest, BlinkingLabelShowsAndHidesItsTextInTurn) {
    ScriptedUi ui;
    Panel panel(ui);
    panel.status.setCaption("Attempting to Post Site");
    auto* label = qobject_cast<QLabel*>(createControlWidget(panel.status));
    ASSERT_NE(label, nullptr);
    auto* blinker = label->findChild<TextBlinker*>();
    ASSERT_NE(blinker, nullptr);
    const QColor ink = label->palette().color(QPalette::WindowText);
    // The timer stays idle until blinking starts.
    EXPECT_FALSE(blinker->timer()->isActive());

    panel.status.setBlinking(true);
    EXPECT_TRUE(blinker->timer()->isActive());
    // Blinking runs at the interval the Label class declares.
    EXPECT_EQ(blinker->timer()->interval(), Label::blinkInterval);
    // Ticks are driven by hand instead of waiting on the timer.
    blinker->tick();
    // Hidden: the text stays (the label keeps its size) but shows no ink.
    EXPECT_FALSE(blinker->textShown());
    EXPECT_EQ(label->text(), "Attempting to Post Site");
    // The text is hidden by a fully transparent ink, so the label keeps its size.
    EXPECT_EQ(label->palette().color(QPalette::WindowText).alpha(), 0);
    blinker->tick();
    // The second tick restores the original ink.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ink);
    // A third tick hides the text again before stopping, so stopping has to bring the text back.
    blinker->tick();

    // Stopping shows the text steadily, in the label's colour.
    panel.status.setColor(0xff0000);
    // The colour was set while the text was hidden, and stopping shows it in that colour.
    panel.status.setBlinking(false);
    EXPECT_FALSE(blinker->timer()->isActive());
    EXPECT_TRUE(blinker->textShown());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    delete label;
}

TEST(DisplayWidgetsTest, CounterAndGaugeFollowTheirControls) {
    ScriptedUi ui;
    Panel panel(ui);
    auto* led = qobject_cast<LedNumberWidget*>(createControlWidget(panel.ledn1));
    auto* gauge = qobject_cast<GaugeWidget*>(createControlWidget(panel.gauge));
    ASSERT_TRUE(led && gauge);
    // Three digits, padded with zeros; 7 shows as 007.
    EXPECT_EQ(led->digits(), "000");
    panel.ledn1.setValue(7);
    EXPECT_EQ(led->digits(), "007");
    panel.ledn1.setValue(1234);
    // Only the lowest three digits are kept: 1234 shows as 234.
    EXPECT_EQ(led->digits(), "234");
    // Lit segments differ from unlit ones: the value is drawn, not a blank face.
    led->resize(60, 32);
    panel.ledn1.setValue(888);
    QImage eights = led->grab().toImage();
    panel.ledn1.setValue(111);
    // All segments lit for 888 and few for 111 give different images.
    EXPECT_NE(led->grab().toImage(), eights);

    panel.gauge.setMaxValue(8);
    panel.gauge.setProgress(2);
    // 2 of a maximum of 8 is 25 percent; 20 exceeds the maximum and stops at 100.
    EXPECT_EQ(gauge->percent(), 25);
    panel.gauge.setProgress(20);
    EXPECT_EQ(gauge->percent(), 100);
    delete led;
    delete gauge;
}

}  // namespace
