// The Page Builder tab on the real main window: entering it with the mouse
// fills it, the Tab key walks it in reading order, "Generate" writes the page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/main_form.h"
#include "forms/scripted_ui.h"
#include "gui_test_support.h"

using namespace halvex;

namespace {

// Adds nothing to test::MainWindowFixture; the one test uses its form, window, scripted ui and
// base directory.
class PageBuilderTabTest : public test::MainWindowFixture<ScriptedUi> {};

}  // namespace

TEST_F(PageBuilderTabTest, EnteringFillsTheTabAndGenerateWritesThePage) {
    form.site.title.setText("Pet Shop");
    form.site.key(0).setText("cats");
    QTabWidget* tabs = window->findChild<QTabWidget*>("PageControl1");
    // The mouse click on the fourth tab's centre is what runs the handler that fills the tab from
    // the site data.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(3).center());
    ASSERT_EQ(tabs->currentWidget()->objectName(), "TabSheet4");

    auto* title = tabs->currentWidget()->findChild<QLineEdit*>("pbtitleedit");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Pet Shop");
    EXPECT_EQ(tabs->currentWidget()->findChild<QLineEdit*>("pbkey1edit")->text(), "cats");
    // No description is set here, so the box shows the title.
    EXPECT_EQ(tabs->currentWidget()->findChild<QLineEdit*>("pbdescedit")->text(), "Pet Shop");
    auto* url = tabs->currentWidget()->findChild<QLineEdit*>("pburledit");
    EXPECT_EQ(url->text(), "http://");
    EXPECT_EQ(url->toolTip(), "Your home page or the page you want users to go to.");

    // Reading order: the title, the sixteen keywords row by row, then the rest.
    QStringList order;
    // 22 names are the title, sixteen keyword boxes and five more controls. Unlike the main
    // window's walk, this loop does not filter out hidden widgets or repeated names.
    for (QWidget* w = title; w && order.size() < 22; w = w->nextInFocusChain())
        if (!w->objectName().isEmpty() && (w->focusPolicy() & Qt::TabFocus)) order << w->objectName();
    QStringList expected{"pbtitleedit"};
    for (int i = 1; i <= 16; ++i) expected << QString("pbkey%1edit").arg(i);
    expected << "pbdescedit" << "pburledit" << "pnimage" << "forwardcheck" << "BitBtn7";
    EXPECT_EQ(order, expected);

    url->setFocus();
    url->selectAll();
    QTest::keyClicks(url, "http://www.pets.example/");
    auto* forward = tabs->currentWidget()->findChild<QCheckBox*>("forwardcheck");
    // An x of 8 lands on the box itself, so the click ticks it.
    QTest::mouseClick(forward, Qt::LeftButton, {}, QPoint(8, forward->height() / 2));  // on its box
    EXPECT_TRUE(form.pagebuilder.forwardcheck.checked());
    const std::string file = base.base() + "page.htm";
    // The queued file answer is the path that the save prompt returns.
    ui.fileAnswers.push_back(file);
    QTest::mouseClick(tabs->currentWidget()->findChild<QPushButton*>("BitBtn7"), Qt::LeftButton);
    EXPECT_TRUE(base.read("page.htm").contains("window.location=\"http://www.pets.example/\";\r\n"));
    // rfind at position 0 can only match at the start, so this checks that the message begins with
    // that sentence and the file's path.
    EXPECT_EQ(ui.messages.back().rfind("An HTML file named: " + file, 0), 0u);
}
