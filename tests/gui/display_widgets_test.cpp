// The painted display widgets show the state of their controls.
#include <gtest/gtest.h>

#include <QImage>

#include "binder.h"
#include "display_widgets.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/scripted_ui.h"

using namespace halvex;

namespace {

class Panel : public Form {
public:
    explicit Panel(Ui& ui) : Form(ui, "Tpanel", "Panel", 200, 100) {}
    Lamp Led{*this, "Led"};
    LedNumber ledn1{*this, "ledn1"};
    Gauge gauge{*this, "gauge"};
};

QColor centre(QWidget* w) {
    QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST(DisplayWidgetsTest, LampShowsLitAndDarkInItsColour) {
    ScriptedUi ui;
    Panel panel(ui);
    auto* lamp = qobject_cast<LampWidget*>(createControlWidget(panel.Led));
    ASSERT_NE(lamp, nullptr);
    lamp->resize(20, 20);
    panel.Led.setColor(0xff0000);
    QColor dark = centre(lamp);
    panel.Led.setLit(true);
    QColor lit = centre(lamp);
    EXPECT_GT(lit.red(), dark.red() + 80);
    EXPECT_GT(lit.red(), lit.green() + 80);
    panel.Led.setColor(0x00ff00);
    EXPECT_GT(centre(lamp).green(), centre(lamp).red() + 80);
    // Blinking alternates only while lit; turning it off leaves it steady dark.
    panel.Led.setBlinkInterval(500);
    EXPECT_TRUE(lamp->showsLight());
    panel.Led.setLit(false);
    EXPECT_FALSE(lamp->showsLight());
    delete lamp;
}

TEST(DisplayWidgetsTest, CounterAndGaugeFollowTheirControls) {
    ScriptedUi ui;
    Panel panel(ui);
    auto* led = qobject_cast<LedNumberWidget*>(createControlWidget(panel.ledn1));
    auto* gauge = qobject_cast<GaugeWidget*>(createControlWidget(panel.gauge));
    ASSERT_TRUE(led && gauge);
    EXPECT_EQ(led->digits(), "000");
    panel.ledn1.setValue(7);
    EXPECT_EQ(led->digits(), "007");
    panel.ledn1.setValue(1234);
    EXPECT_EQ(led->digits(), "234");
    // Lit segments differ from unlit ones: the value is drawn, not a blank face.
    led->resize(60, 32);
    panel.ledn1.setValue(888);
    QImage eights = led->grab().toImage();
    panel.ledn1.setValue(111);
    EXPECT_NE(led->grab().toImage(), eights);

    panel.gauge.setMaxValue(8);
    panel.gauge.setProgress(2);
    EXPECT_EQ(gauge->percent(), 25);
    panel.gauge.setProgress(20);
    EXPECT_EQ(gauge->percent(), 100);
    delete led;
    delete gauge;
}

}  // namespace
