// The main window on the offscreen platform: its caption, tabs and menus,
// every control shown, input reaching the controls and the handlers, and
// the close running the close sequence.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/main_form.h"
#include "binder.h"
#include "display_widgets.h"
#include "forms/scripted_ui.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "settings/settings_store.h"

using namespace halvex;

namespace {

// The form, window, scripted ui and base directory used by these tests all come from
// test::MainWindowFixture.
class MainWindowTest : public test::MainWindowFixture<ScriptedUi> {
protected:
    // Finds a descendant of the window by object name and type. A miss is recorded as a non-fatal
    // failure that names the widget, and null is still returned, so a test that goes on to use the
    // pointer relies on the name existing.
    template <class W = QWidget>
    W* widget(const char* name) {
        auto* w = window->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(MainWindowTest, OpensWithCaptionTabsAndMenusInOrder) {
    EXPECT_EQ(window->windowTitle(), "Halvex(tm) 2.35");
    EXPECT_EQ(window->objectName(), "TForm1");
    QTabWidget* tabs = widget<QTabWidget>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    EXPECT_EQ(captions, QStringList({"Site Data", "Engines", "Submit", "Page Builder", "Search", "Ranking", "Options"}));
    // The fifth tab's page is named TabSheet6, so page names do not follow tab positions; the
    // tests below select pages by these names.
    EXPECT_EQ(tabs->widget(4)->objectName(), "TabSheet6");
    EXPECT_EQ(tabs->currentIndex(), 0);

    QStringList menus, items;
    for (QAction* m : window->menuBar()->actions()) {
        menus << m->text();
        // Separators are skipped so only named items are compared, and each top-level action is
        // expected to carry a menu.
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator()) items << a->text();
    }
    EXPECT_EQ(menus, QStringList({"&File", "&Help"}));
    EXPECT_EQ(items, QStringList({"Update Data Files", "Import and AutoRun", "History...", "Exit", "Help",
                                  "Tolvane Home Page", "Tolvane Support Page", "About Halvex"}));
    // The streamed first message is only evaluated when the expectation fails, which is exactly
    // when a message exists.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

TEST_F(MainWindowTest, ShowsEveryControlOnceAndFitsTheScreen) {
    // Every control has exactly one widget of its name, shown unless the
    // control is hidden: a control added to a tab is never lost.
    for (Control* c : form.controls()) {
        // Menu items are not looked up as widgets, so they are skipped.
        if (dynamic_cast<MenuItem*>(c)) continue;
        auto found = window->findChildren<QWidget*>(QString::fromStdString(c->name()));
        // A count of zero means the control got no widget; two means it was built twice.
        ASSERT_EQ(found.size(), 1) << c->name();
        // isHidden reports only an explicit hide, so a control on a tab not on screen still counts
        // as not hidden.
        EXPECT_EQ(found[0]->isHidden(), !c->visible()) << c->name();
    }
    EXPECT_TRUE(widget<QLineEdit>("url")->isHidden());
    // The window fits a 1024 by 768 screen with its title bar and panel.
    QSize min = window->minimumSizeHint();
    // 700 of the 768 pixels leaves 68 for the title bar and the panel.
    EXPECT_LE(min.width(), 1024);
    EXPECT_LE(min.height(), 700);
    EXPECT_GE(window->width(), 640);
    EXPECT_GE(window->height(), 480);
}

TEST_F(MainWindowTest, SiteDataInputReachesTheFieldsAndHandlers) {
    auto* url2 = widget<QLineEdit>("url2");
    EXPECT_EQ(widget<QComboBox>("url1")->currentText(), "http://");  // FormShow
    EXPECT_EQ(url2->toolTip(), "Enter the web page you wish to submit.  Do not use http://");
    url2->setFocus();
    QTest::keyClicks(url2, "www.example.com");
    EXPECT_EQ(form.site.url2.text(), "www.example.com");
    // Typing only fills url2; url stays empty until focus leaves the box.
    EXPECT_EQ(form.site.url.text(), "");
    // Leaving the address box runs url2Exit.
    widget<QLineEdit>("title")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form.site.url.text(), "http://www.example.com");

    // The category list comes from the data file; a pick sets the text.
    auto* category = widget<QComboBox>("category");
    ASSERT_EQ(category->count(), 3);
    // Qt sends activated only for user picks and not for setCurrentIndex, so the signal is emitted
    // by hand to reach the handler.
    category->setCurrentIndex(1);
    emit category->activated(1);
    EXPECT_EQ(form.site.category.text(), "Business");

    // A handler's changes show on the widgets.
    QTest::mouseClick(widget<QPushButton>("cleardbb"), Qt::LeftButton);
    // cleardbb's handler empties the form's controls and each widget follows, with the category
    // falling back to its placeholder text.
    EXPECT_EQ(url2->text(), "");
    EXPECT_EQ(widget<QComboBox>("url1")->currentText(), "");
    EXPECT_EQ(category->currentText(), "SELECT A CATEGORY");
    EXPECT_EQ(form.site.url.text(), "");
}

// The controls' names in the order the Tab key visits them from the widget.
QStringList tabOrder(QWidget* from, int count) {
    // Walks the focus chain from the given widget and keeps the names of named, tab-focusable
    // widgets that are not hidden, each name once. It stops when count names are found or the
    // chain comes back round to the start.
    QStringList names;
    for (QWidget* w = from; w && names.size() < count; w = w->nextInFocusChain()) {
        if (!w->objectName().isEmpty() && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden() &&
            !names.contains(w->objectName()))
            names << w->objectName();
        // Stopping after one full lap ends the walk when fewer matching widgets exist than count.
        if (w->nextInFocusChain() == from) break;
    }
    return names;
}

TEST_F(MainWindowTest, TabKeyVisitsTheFieldsInReadingOrder) {
    QStringList site = tabOrder(widget("url1"), 10);
    EXPECT_EQ(site, QStringList({"url1", "url2", "title", "desc", "category", "key1", "key2", "key3", "key4", "key5"}));
    QStringList contact = tabOrder(widget("key18"), 4);
    EXPECT_EQ(contact, QStringList({"key18", "name", "company", "email"}));
    QStringList options = tabOrder(widget("goldname"), 10);
    EXPECT_EQ(options, QStringList({"goldname", "goldurl", "smtpserv", "fromaddr", "emailfrom", "emailsubj", "smtpuser",
                                    "smtppass", "custmemo", "proxycheck"}));
    // The password is never shown as typed.
    EXPECT_EQ(widget<QLineEdit>("smtppass")->echoMode(), QLineEdit::Password);
}

TEST_F(MainWindowTest, MemoKeepsWhatIsTypedAndFollowsTheControl) {
    auto* desc = widget<QPlainTextEdit>("desc");
    desc->setFocus();
    QTest::keyClicks(desc, "abc");
    QTest::keyClick(desc, Qt::Key_Return);
    // The line break just typed stays in the box while the control holds one line.
    EXPECT_EQ(desc->toPlainText(), "abc\n");
    EXPECT_EQ(form.site.desc.lines(), std::vector<std::string>{"abc"});
    QTest::keyClicks(desc, "def");
    EXPECT_EQ(form.site.desc.lines(), (std::vector<std::string>{"abc", "def"}));

    // The description takes at most 256 characters.
    QTest::keyClicks(desc, QString(300, 'x'));
    // 300 typed characters are cut to at most 256 in the control, and the widget's lines then
    // match the control's, so the cut also shows on screen.
    EXPECT_LE(form.site.desc.text().size(), 256u);
    EXPECT_EQ(memoLines(desc->toPlainText()), form.site.desc.lines());

    form.site.desc.setLines({"one", "two"});
    // Lines set on the control reach the widget joined by line breaks, with none after the last.
    EXPECT_EQ(desc->toPlainText(), "one\ntwo");
}

TEST_F(MainWindowTest, OptionsControlsDriveTheSettings) {
    form.PageControl1.setActivePage("TabSheet7");
    auto* server = widget<QLineEdit>("proxyserver");
    auto* port = widget<QLineEdit>("proxyport");
    EXPECT_FALSE(server->isEnabled());
    // The click at (4, 4) is on the indicator, and ticking it enables both proxy fields.
    QTest::mouseClick(widget<QCheckBox>("proxycheck"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(form.options.proxycheck.checked());
    EXPECT_TRUE(server->isEnabled());
    EXPECT_TRUE(port->isEnabled());
    QTest::keyClicks(server, "proxy.example");
    EXPECT_EQ(form.HTTP1.ProxyServer(), "proxy.example");
    port->selectAll();
    QTest::keyClicks(port, "8080");
    EXPECT_EQ(form.HTTP1.ProxyPort(), 8080);
    // Deleting the port's digits one by one is reported for the empty text.
    port->selectAll();
    QTest::keyClick(port, Qt::Key_Delete);
    ASSERT_FALSE(ui.messages.empty());
    // Clearing the box reports the empty text as not an integer and leaves the client's port at
    // 8080.
    EXPECT_EQ(ui.messages.back(), "'' is not a valid integer value");
    EXPECT_EQ(form.HTTP1.ProxyPort(), 8080);

    auto* timeout = widget<QComboBox>("timeoutcb");
    EXPECT_EQ(timeout->count(), 15);
    // The default of 60 is also the HTTPTimeOut value that the close sequence writes in the exit
    // test.
    EXPECT_EQ(timeout->currentText(), "60");
    timeout->lineEdit()->selectAll();
    // Selecting all first makes the typed 7 replace 60 instead of being appended to it.
    QTest::keyClicks(timeout->lineEdit(), "7");
    EXPECT_EQ(form.options.timeoutcb.text(), "7");

    auto* browse = widget<QPushButton>("BitBtn12");
    EXPECT_FALSE(browse->icon().isNull());
}

TEST_F(MainWindowTest, TabChangeAndFocusEnteringTheTabsRunTheirHandlers) {
    form.site.url2.setText("example.org");
    form.url2Exit();
    QTabWidget* tabs = widget<QTabWidget>("PageControl1");
    // The click on the third tab's centre makes the tab bar, not the form, change the page.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(form.PageControl1.activePageIndex(), 2);
    EXPECT_EQ(form.submit.sitestosubmitcb.text(), "http://example.org");
    EXPECT_EQ(widget<LedNumberWidget>("ledn1")->value(), 0);
    // The page control follows the form too.
    form.PageControl1.setActivePage("TabSheet7");
    EXPECT_EQ(tabs->currentIndex(), 6);

    // The caption is emptied and focus is cleared first, so a focus-in event really happens and
    // the caption seen below can only come from the handler.
    form.engines.label1.setCaption("");
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    widget<QLineEdit>("goldname")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form.engines.label1.caption(), "3 Search Engines Available");
    EXPECT_EQ(widget<QLabel>("label1")->text(), "3 Search Engines Available");
}

TEST_F(MainWindowTest, RunTextsNeverWidenTheWindowAndTheSiteShowsWholeInItsTip) {
    form.PageControl1.setActivePage("TabSheet3");
    // The width measured before the long captions are set is the baseline for the check below.
    const int before = window->minimumSizeHint().width();
    const std::string address = "http://www.example.com/" + std::string(300, 'a') + ".html";
    form.submit.beingsubmittedl.setCaption(address);
    form.submit.currentenginel.setCaption(std::string(200, 'E'));
    form.submit.statusl.setCaption(std::string(200, 'S'));
    EXPECT_EQ(window->minimumSizeHint().width(), before);
    EXPECT_LE(window->minimumSizeHint().width(), 1024);

    // The mouse over the site's label puts its whole text into its tip.
    auto* site = widget<QLabel>("beingsubmittedl");
    // The tip starts empty; moving the mouse over the label fills it with the whole address, and
    // the widget's tooltip follows.
    EXPECT_TRUE(form.submit.beingsubmittedl.hint().empty());
    QTest::mouseMove(site, QPoint(10, site->height() / 2));
    EXPECT_EQ(form.submit.beingsubmittedl.hint(), address);
    EXPECT_EQ(site->toolTip(), QString::fromStdString(address));
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndRunsTheCloseSequence) {
    form.site.url2.setText("closing.example");
    QAction* exit = window->findChild<QAction*>("Exit1");
    ASSERT_NE(exit, nullptr);
    // Triggering Exit1 runs the close sequence without a click on the menu.
    exit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(base.read("sites/last.hvx").indexOf("URL=closing.example"), -1);
    SettingsStore written(base.settingsPath());
    // value_or("") turns a missing key into a failed comparison instead of a dereference of an
    // empty optional.
    EXPECT_EQ(written.value("FirstTime").value_or(""), "0");
    EXPECT_EQ(written.value("HTTPTimeOut").value_or(""), "60");
}

}  // namespace

TEST_F(MainWindowTest, CaFileTypedOrBrowsedReachesBothClients) {
    form.PageControl1.setActivePage("TabSheet7");
    // One typed path sets the CA file on both HTTP clients.
    QTest::keyClicks(widget<QLineEdit>("cafile"), "/srv/ca.pem");
    EXPECT_EQ(form.HTTP1.CaFile(), "/srv/ca.pem");
    EXPECT_EQ(form.HTTP2.CaFile(), "/srv/ca.pem");
    // The queued file answer is what the browse button's file prompt returns.
    ui.fileAnswers.push_back(std::string("/home/me/ca.pem"));
    QTest::mouseClick(widget<QPushButton>("cafilebtn"), Qt::LeftButton);
    EXPECT_EQ(widget<QLineEdit>("cafile")->text(), "/home/me/ca.pem");
    EXPECT_EQ(form.HTTP2.CaFile(), "/home/me/ca.pem");
}
