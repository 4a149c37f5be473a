// The headless controls of the program's windows.
//
// A window (Form) owns its controls as plain observable values: texts, items,
// checked states, captions, colours. The window's handlers read and write
// them; a gui view binds a widget of the same object name to each control and
// shows its state, and a person's input comes back as calls on the control
// (setText, click, ...). The cli and the tests drive the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

class Form;

class Control {
public:
    Control(Form& owner, std::string name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    Form& owner() const { return owner_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool visible() const { return visible_; }
    void setVisible(bool on);
    const std::string& hint() const { return hint_; }
    void setHint(std::string h);

    // Listeners are told after every change of the control's state.
    using Listener = std::function<void()>;
    int subscribe(Listener l);
    void unsubscribe(int id);

protected:
    void notify();

private:
    Form& owner_;
    std::string name_;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

// A caption shown as text (labels, group boxes, tab pages).
class Label : public Control {
public:
    Label(Form& owner, std::string name, std::string caption = {});
    const std::string& caption() const { return caption_; }
    void setCaption(std::string c);
    // A colour as 0xRRGGBB, for labels that change colour.
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t c);
    // A blinking label shows and hides its text in turn (the view blinks it
    // every blinkInterval milliseconds).
    bool blinking() const { return blinking_; }
    void setBlinking(bool on);
    static constexpr int blinkInterval = 300;

private:
    std::string caption_;
    std::uint32_t color_ = 0x000000;
    bool blinking_ = false;
};

using GroupBox = Label;

class Button : public Control {
public:
    Button(Form& owner, std::string name, std::string caption = {});
    const std::string& caption() const { return caption_; }
    void setCaption(std::string c);
    // A press: runs onClick when the button is enabled and visible.
    void click();
    std::function<void()> onClick;

private:
    std::string caption_;
};

// A single-line text box. CR and LF never enter it: they become blanks.
class Edit : public Control {
public:
    Edit(Form& owner, std::string name);
    const std::string& text() const { return text_; }
    // Sets the text; runs onChange when it differs.
    void setText(std::string_view t);
    // The focus leaves the box: runs onExit.
    void exit();
    std::size_t maxLength() const { return maxLength_; }
    void setMaxLength(std::size_t n) { maxLength_ = n; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    std::function<void()> onChange;
    std::function<void()> onExit;

private:
    std::string text_;
    std::size_t maxLength_ = 0;  // 0: no limit
    bool readOnly_ = false;
};

// A multi-line text box holding its lines.
class Memo : public Control {
public:
    Memo(Form& owner, std::string name);
    const std::vector<std::string>& lines() const { return lines_; }
    void setLines(std::vector<std::string> lines);
    void clear() { setLines({}); }
    void addLine(std::string line);
    // Appends lines at the end (one change).
    void addLines(std::vector<std::string> more);
    // The whole text, lines joined with CR LF, and setting it from such text.
    std::string text() const;
    void setText(std::string_view t);
    // The most characters (bytes) the box takes, counting line breaks as two; 0: no limit.
    std::size_t maxLength() const { return maxLength_; }
    void setMaxLength(std::size_t n) { maxLength_ = n; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    std::function<void()> onChange;

private:
    std::vector<std::string> lines_;
    std::size_t maxLength_ = 0;
    bool readOnly_ = false;
};

// A list of text items; kept sorted without regard to case when sorted is on.
class ItemList : public Control {
public:
    ItemList(Form& owner, std::string name);
    const std::vector<std::string>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    void setItems(std::vector<std::string> items);
    // Adds an item (at its sorted place when sorted); returns its index.
    int addItem(std::string item);
    void insertItem(int index, std::string item);
    void deleteItem(int index);
    void clear();
    // The index of the first item equal to text (exact), or -1.
    int indexOf(std::string_view text) const;
    bool sorted() const { return sorted_; }
    void setSorted(bool on);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int i);

protected:
    virtual void itemsChanged() {}
    std::vector<std::string> items_;
    bool sorted_ = false;
    int itemIndex_ = -1;
};

class ListBox : public ItemList {
public:
    ListBox(Form& owner, std::string name);
    bool multiSelect() const { return multiSelect_; }
    void setMultiSelect(bool on) { multiSelect_ = on; }
    bool selected(int i) const;
    void setSelected(int i, bool on);
    int selCount() const;
    void selectAll(bool on = true);
    // A double click on an item (the item under the pointer becomes the current one).
    void doubleClick(int index);
    std::function<void()> onDblClick;
    std::function<void()> onClick;

protected:
    void itemsChanged() override;

private:
    std::vector<bool> selected_;
    bool multiSelect_ = false;
};

// A drop-down list with a text box (editable) or without (pick only).
class ComboBox : public ItemList {
public:
    ComboBox(Form& owner, std::string name);
    const std::string& text() const { return text_; }
    void setText(std::string_view t);
    // Picks an item: its text becomes the box's text.
    void pick(int index);
    bool editable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    // An always-open list below the box (the name boxes of the dialogs).
    bool simple() const { return simple_; }
    void setSimple(bool on) { simple_ = on; }
    std::function<void()> onChange;
    std::function<void()> onDblClick;
    void doubleClick(int index);
    // The focus enters the box: runs onEnter.
    void enter();
    std::function<void()> onEnter;
    // The list is about to drop down: runs onDropDown (which may refill it).
    void dropDown();
    std::function<void()> onDropDown;

private:
    std::string text_;
    bool editable_ = true;
    bool simple_ = false;
};

class CheckBox : public Control {
public:
    CheckBox(Form& owner, std::string name, std::string caption = {});
    const std::string& caption() const { return caption_; }
    void setCaption(std::string c);
    bool checked() const { return checked_; }
    // Changing the state runs onClick, as a click would.
    void setChecked(bool on);
    void click() {
        if (enabled()) setChecked(!checked_);
    }
    std::function<void()> onClick;

private:
    std::string caption_;
    bool checked_ = false;
};

class RadioButton : public Control {
public:
    RadioButton(Form& owner, std::string name, std::string caption, std::string group);
    const std::string& caption() const { return caption_; }
    const std::string& group() const { return group_; }
    bool checked() const { return checked_; }
    // Checking one unchecks the others of its group on the same form.
    void setChecked(bool on);
    std::function<void()> onClick;

private:
    std::string caption_;
    std::string group_;
    bool checked_ = false;
};

// A round status lamp: lit or dark, in a colour.
class Lamp : public Control {
public:
    Lamp(Form& owner, std::string name);
    bool lit() const { return lit_; }
    void setLit(bool on);
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t c);
    // The blink interval in milliseconds; 0 means steady.
    int blinkInterval() const { return blinkInterval_; }
    void setBlinkInterval(int ms);

private:
    bool lit_ = false;
    std::uint32_t color_ = 0x00ff00;
    int blinkInterval_ = 0;
};

// A three-digit seven-segment counter.
class LedNumber : public Control {
public:
    LedNumber(Form& owner, std::string name);
    int value() const { return value_; }
    void setValue(int v);

private:
    int value_ = 0;
};

// A panel of three seven-segment digits showing a number from 0 to 999;
// 0 shows as a blank panel. Values outside the range are held at its ends.
class LedPanel : public Control {
public:
    LedPanel(Form& owner, std::string name);
    int value() const { return value_; }
    void setValue(int v);
    static constexpr int kMax = 999;

private:
    int value_ = 0;
};

// A multi-line text box that holds its text as one string, exactly as given
// (line breaks and all), and grows at its end: a page arriving piece by
// piece. Appending costs only the piece, and a view appends it too instead
// of showing the whole text anew. Text beyond maxLength is cut off.
class AppendMemo : public Control {
public:
    AppendMemo(Form& owner, std::string name);
    const std::string& text() const { return text_; }
    void clear();
    // Appends the text, or as much of it as maxLength leaves room for;
    // returns how many bytes were taken.
    std::size_t append(std::string_view s);
    // 0: no limit.
    std::size_t maxLength() const { return maxLength_; }
    void setMaxLength(std::size_t n) { maxLength_ = n; }
    // Whether text was cut off since the last clear.
    bool truncated() const { return truncated_; }
    // Counts the clears, so a view tells a text that grew from a new one.
    unsigned generation() const { return generation_; }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);

private:
    std::string text_;
    std::size_t maxLength_ = 0;
    bool truncated_ = false;
    unsigned generation_ = 0;
    bool wordWrap_ = true;
};

// A progress gauge from minValue to maxValue.
class Gauge : public Control {
public:
    Gauge(Form& owner, std::string name);
    int progress() const { return progress_; }
    void setProgress(int p);
    int maxValue() const { return maxValue_; }
    void setMaxValue(int m);
    // The share done, 0 to 100.
    int percent() const;

private:
    int progress_ = 0;
    int maxValue_ = 100;
};

// The tabs of a window; pages are named and captioned.
class PageControl : public Control {
public:
    PageControl(Form& owner, std::string name);
    struct Page {
        std::string name;
        std::string caption;
    };
    void addPage(std::string name, std::string caption);
    const std::vector<Page>& pages() const { return pages_; }
    int activePageIndex() const { return active_; }
    // Shows another tab: runs onChange when it differs.
    void setActivePageIndex(int i);
    void setActivePage(std::string_view name);
    // The focus enters the tab control: runs onEnter.
    void enter();
    std::function<void()> onChange;
    std::function<void()> onEnter;

private:
    std::vector<Page> pages_;
    int active_ = 0;
};

// An HTML pane showing the page at an address (a local file here).
class HtmlView : public Control {
public:
    HtmlView(Form& owner, std::string name);
    const std::string& url() const { return url_; }
    // Points the pane at the address; it shows the page anew even when the
    // address is the same (the file behind it may have changed).
    void navigate(std::string url);
    int navigations() const { return navigations_; }

private:
    std::string url_;
    int navigations_ = 0;
};

// A menu command.
class MenuItem : public Control {
public:
    MenuItem(Form& owner, std::string name, std::string menu, std::string caption);
    const std::string& menu() const { return menu_; }
    const std::string& caption() const { return caption_; }
    void click();
    std::function<void()> onClick;

private:
    std::string menu_;
    std::string caption_;
};

}  // namespace halvex
