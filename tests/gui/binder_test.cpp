// Widgets bound to controls by kind, in a window laid out generically.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "binder.h"
#include "form_view.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/scripted_ui.h"

using namespace halvex;

namespace {

// A form with one control of each kind the binder handles; its constructor sets the items,
// multi-selection, pick-only mode and hidden state before any widget exists, so the view has to
// take them from the controls' starting state.
class Sampler : public Form {
public:
    explicit Sampler(Ui& ui) : Form(ui, "Tsampler", "Sampler", 360, 320) {
        engines.setItems({"Alpha", "Beta", "Gamma"});
        engines.setMultiSelect(true);
        kind.setEditable(false);
        kind.setItems({"Text", "HTML"});
        secret.setVisible(false);
    }
    Label caption{*this, "caption", "Pick:"};
    // One and two pass the same last argument, and the first test relies on them behaving as one
    // exclusive pair: checking either unchecks the other.
    RadioButton one{*this, "one", "One", "g"};
    RadioButton two{*this, "two", "Two", "g"};
    ListBox engines{*this, "engines"};
    Label kindlabel{*this, "kindlabel", "Kind:"};
    ComboBox kind{*this, "kind"};
    Edit secret{*this, "secret"};
};

class BinderTest : public ::testing::Test {
protected:
    // Members are built in declaration order (ui, then form, then view), so every control of the
    // form exists before the view lays the widgets out; showing the view makes the mouse clicks
    // and isHidden checks act on a real layout.
    BinderTest() : form(ui), view(form) { view.show(); }
    template <class W>
    W* get(const char* name) {
        auto* w = view.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    ScriptedUi ui;
    Sampler form;
    FormView view;
};

TEST_F(BinderTest, RadioButtonsStayExclusiveThroughTheirControls) {
    auto* one = get<QRadioButton>("one");
    auto* two = get<QRadioButton>("two");
    int clicks = 0;
    form.two.onClick = [&] { ++clicks; };
    // Each click lands near the left edge at mid-height, a point inside the button whatever the
    // width of its text.
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(4, one->height() / 2));
    QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(4, two->height() / 2));
    EXPECT_TRUE(form.two.checked());
    EXPECT_FALSE(form.one.checked());
    EXPECT_FALSE(one->isChecked());
    // Clicking the checked one leaves it checked.
    QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(4, two->height() / 2));
    EXPECT_TRUE(two->isChecked());
    // Three clicks but one call: the first click on two counts, and the repeat click on the
    // already checked button does not run onClick again.
    EXPECT_EQ(clicks, 1);
    // Checking through the control goes the other way and updates both widgets.
    form.one.setChecked(true);
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(two->isChecked());
}

TEST_F(BinderTest, ListSelectionAndDoubleClickReachTheControl) {
    auto* list = get<QListWidget>("engines");
    ASSERT_EQ(list->count(), 3);
    // Extended selection comes from setMultiSelect(true) in the Sampler constructor.
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Selecting widget items is seen by the control: items 0 and 2 selected give selected(0) true,
    // selected(1) false and a count of 2.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_TRUE(form.engines.selected(0));
    EXPECT_FALSE(form.engines.selected(1));
    EXPECT_EQ(form.engines.selCount(), 2);
    // Clearing through the control empties the widget's selection too.
    form.engines.selectAll(false);
    EXPECT_TRUE(list->selectedItems().isEmpty());

    int doubles = 0, at = -1;
    form.engines.onDblClick = [&] {
        ++doubles;
        at = form.engines.itemIndex();
    };
    // The centre of item 1's rectangle; the handler reads the index from the control, so at must
    // come out as 1 after the double click.
    QPoint p = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(at, 1);

    // Items the handlers change show at once.
    form.engines.addItem("Delta");
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->text(), "Delta");
}

TEST_F(BinderTest, PickOnlyComboAndHiddenOrDisabledControls) {
    auto* kind = get<QComboBox>("kind");
    EXPECT_FALSE(kind->isEditable());
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand to drive the binding.
    kind->setCurrentIndex(1);
    emit kind->activated(1);
    EXPECT_EQ(form.kind.text(), "HTML");
    // Picking through the control moves the widget's current text back to index 0.
    form.kind.pick(0);
    EXPECT_EQ(kind->currentText(), "Text");

    // The control was hidden in the Sampler constructor, before its widget was made, and the
    // widget still starts hidden.
    EXPECT_TRUE(get<QWidget>("secret")->isHidden());
    form.secret.setVisible(true);
    EXPECT_FALSE(get<QWidget>("secret")->isHidden());
    form.kind.setEnabled(false);
    EXPECT_FALSE(kind->isEnabled());
    form.kind.setHint("Choose the report kind.");
    EXPECT_EQ(kind->toolTip(), "Choose the report kind.");
    // The label sits beside its field, and the title follows the form.
    EXPECT_EQ(get<QLabel>("kindlabel")->text(), "Kind:");
    // A caption set on the form becomes the view's window title.
    form.setCaption("Sampler 2");
    EXPECT_EQ(view.windowTitle(), "Sampler 2");
}

// A form holding only an HTML view, so its widget can be made on its own with createControlWidget
// and no FormView.
class Pane : public Form {
public:
    explicit Pane(Ui& ui) : Form(ui, "Tpane", "Pane", 300, 200) {}
    HtmlView page{*this, "page"};
};

TEST(HtmlViewBindingTest, EachNavigationReadsThePageAnew) {
    QTemporaryDir dir;
    const QString file = dir.filePath("temp.htm");
    auto write = [&](const char* html) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html);
    };
    ScriptedUi ui;
    Pane pane(ui);
    // The widget is made with no parent here, and the test deletes it itself at the end.
    auto* view = qobject_cast<QTextBrowser*>(createControlWidget(pane.page));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->toPlainText().isEmpty());

    // An address with a slash too many is read as the same local file.
    const std::string url = "file:///" + file.toStdString();
    write("<html><body><p>Thank you for your <b>submission</b></p></body></html>");
    pane.page.navigate(url);
    EXPECT_EQ(view->toPlainText().trimmed(), "Thank you for your submission");
    EXPECT_EQ(view->source(), QUrl::fromLocalFile(file));
    // The same address again: the file has changed and shows anew.
    write("<html><body><h1>Not Found</h1></body></html>");
    // Navigating to an unchanged address still reloads, so the rewritten file's text replaces the
    // old page.
    pane.page.navigate(url);
    EXPECT_EQ(view->toPlainText().trimmed(), "Not Found");
    // The browser does not follow clicked links by itself.
    EXPECT_FALSE(view->openLinks());
    delete view;
}

}  // namespace
