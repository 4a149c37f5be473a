/*
 * Implements the headless controls as observable values. Each control registers itself with its
 * owning Form on construction and leaves it on destruction. Setters store the new value, mostly
 * return early when it is unchanged, and then call notify so that subscribed views redraw. Input
 * hooks such as onChange and onClick run after the listeners. Text and item setters turn line
 * breaks into blanks with singleLine, and cut length with cutText where a limit is set.
 */
#include "forms/control.h"

#include <algorithm>

#include "forms/form.h"
#include "util/text.h"

namespace halvex {

// Registering here and removing in the destructor keeps the Form's control list to live controls;
// the destructor uses owner_, so the Form must still exist when a control is destroyed.
Control::Control(Form& owner, std::string name) : owner_(owner), name_(std::move(name)) { owner_.addControl(this); }

Control::~Control() { owner_.removeControl(this); }

void Control::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    notify();
}

void Control::setVisible(bool on) {
    if (on == visible_) return;
    visible_ = on;
    notify();
}

// Unlike the other setters, this notifies even when the hint is unchanged.
void Control::setHint(std::string h) {
    hint_ = std::move(h);
    notify();
}

int Control::subscribe(Listener l) {
    listeners_.emplace_back(nextListener_, std::move(l));
    // Ids start at 1 and only count up, so unsubscribing an old id never removes a newer listener.
    return nextListener_++;
}

void Control::unsubscribe(int id) {
    // Removes every entry with this id; an unknown id does nothing.
    std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void Control::notify() {
    if (listeners_.empty()) return;
    // Listeners run from a copy, so one that subscribes or unsubscribes during the call does not
    // disturb the loop; a listener removed meanwhile still runs this once.
    auto copy = listeners_;
    for (auto& [id, l] : copy) l();
}

// --- Label, Button

Label::Label(Form& owner, std::string name, std::string caption) : Control(owner, std::move(name)), caption_(std::move(caption)) {}

void Label::setCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    notify();
}

void Label::setColor(std::uint32_t c) {
    if (c == color_) return;
    color_ = c;
    notify();
}

void Label::setBlinking(bool on) {
    if (on == blinking_) return;
    blinking_ = on;
    notify();
}

HtmlView::HtmlView(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void HtmlView::navigate(std::string url) {
    url_ = std::move(url);
    // The counter rises on every call, so a view can tell a repeat navigation to the same url from
    // no navigation.
    ++navigations_;
    notify();
}

Button::Button(Form& owner, std::string name, std::string caption) : Control(owner, std::move(name)), caption_(std::move(caption)) {}

void Button::setCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    notify();
}

void Button::click() {
    // A hidden or disabled button ignores the press and runs nothing.
    if (enabled() && visible() && onClick) onClick();
}

// --- Edit, Memo

Edit::Edit(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void Edit::setText(std::string_view t) {
    std::string v = singleLine(t);
    if (maxLength_ > 0) v = cutText(v, maxLength_);
    // Compared after flattening and cutting, so onChange runs only when the stored text really
    // changes.
    if (v == text_) return;
    text_ = std::move(v);
    notify();
    if (onChange) onChange();
}

void Edit::exit() {
    if (onExit) onExit();
}

Memo::Memo(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void Memo::setLines(std::vector<std::string> lines) {
    for (auto& l : lines) l = singleLine(l);
    if (maxLength_ > 0) {
        // Keep what fits, counting each line break as two characters.
        std::size_t used = 0;
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t sep = i > 0 ? 2 : 0;
            // With maxLength 10 and lines "abcdef", "ghijk": the first takes 6, the second gets a
            // 2-character break and at most 2 characters, reaching 10; a break that no longer fits
            // ends the loop before an empty line is kept.
            if (used + sep > maxLength_) break;
            std::string part = cutText(lines[i], maxLength_ - used - sep);
            used += sep + part.size();
            kept.push_back(std::move(part));
            // Once full, stop so that no empty lines follow.
            if (used >= maxLength_) break;
        }
        lines = std::move(kept);
    }
    if (lines == lines_) return;
    lines_ = std::move(lines);
    notify();
    if (onChange) onChange();
}

void Memo::addLine(std::string line) {
    std::vector<std::string> one;
    one.push_back(std::move(line));
    addLines(std::move(one));
}

void Memo::addLines(std::vector<std::string> more) {
    if (more.empty()) return;
    if (maxLength_ > 0) {
        // What fits is decided over the whole text.
        auto l = lines_;
        for (auto& m : more) l.push_back(std::move(m));
        setLines(std::move(l));
        return;
    }
    // Without a limit the lines are added as they come, without copying
    // what is there (a viewer may gather thousands).
    lines_.reserve(lines_.size() + more.size());
    // Each added line is flattened like setLines does.
    for (auto& m : more) lines_.push_back(singleLine(m));
    notify();
    if (onChange) onChange();
}

std::string Memo::text() const {
    std::string r;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // CR LF goes between lines only, none after the last.
        if (i) r += "\r\n";
        r += lines_[i];
    }
    return r;
}

void Memo::setText(std::string_view t) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' || t[i] == '\n') {
            lines.emplace_back(t.substr(start, i - start));
            // CR LF counts as one break: "a\r\nb\n" gives "a", "b", and "a\n\nb" gives "a", "",
            // "b"; an empty text gives no lines.
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // A trailing break adds no empty last line; text after the last break becomes one.
    if (start < t.size()) lines.emplace_back(t.substr(start));
    setLines(std::move(lines));
}

// --- ItemList, ListBox, ComboBox

ItemList::ItemList(Form& owner, std::string name) : Control(owner, std::move(name)) {}

static void sortNoCase(std::vector<std::string>& v) {
    // A stable sort keeps items that are equal without regard to case in their given order.
    std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
}

void ItemList::setItems(std::vector<std::string> items) {
    for (auto& i : items) i = singleLine(i);
    if (sorted_) sortNoCase(items);
    items_ = std::move(items);
    // The old index could point at a different item, so none is current afterwards.
    itemIndex_ = -1;
    itemsChanged();
    notify();
}

int ItemList::addItem(std::string item) {
    item = singleLine(item);
    int at = static_cast<int>(items_.size());
    if (sorted_) {
        // upper_bound puts the new item after those equal to it without regard to case: adding
        // "banana" to "apple", "Banana" gives index 2.
        auto it = std::upper_bound(items_.begin(), items_.end(), item,
                                   [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
        at = static_cast<int>(it - items_.begin());
    }
    items_.insert(items_.begin() + at, std::move(item));
    // The current index moves with the items so it still names the same item.
    if (itemIndex_ >= at) ++itemIndex_;
    itemsChanged();
    notify();
    return at;
}

void ItemList::insertItem(int index, std::string item) {
    // The index is clamped to 0..count and the item goes there whether or not the list is sorted.
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, singleLine(item));
    if (itemIndex_ >= index) ++itemIndex_;
    itemsChanged();
    notify();
}

void ItemList::deleteItem(int index) {
    if (index < 0 || index >= count()) return;
    items_.erase(items_.begin() + index);
    // Deleting the current item leaves none current; a later current item shifts down by one.
    if (itemIndex_ == index) itemIndex_ = -1;
    else if (itemIndex_ > index) --itemIndex_;
    itemsChanged();
    notify();
}

void ItemList::clear() {
    items_.clear();
    itemIndex_ = -1;
    itemsChanged();
    notify();
}

int ItemList::indexOf(std::string_view text) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == text) return static_cast<int>(i);
    return -1;
}

void ItemList::setSorted(bool on) {
    // Turning sorting off keeps the present order and notifies nothing.
    sorted_ = on;
    if (on) {
        sortNoCase(items_);
        itemsChanged();
        notify();
    }
}

void ItemList::setItemIndex(int i) {
    // Any index outside -1..count-1 means no current item.
    if (i < -1 || i >= count()) i = -1;
    if (i == itemIndex_) return;
    itemIndex_ = i;
    notify();
}

ListBox::ListBox(Form& owner, std::string name) : ItemList(owner, std::move(name)) {}

// Every change to the items clears all multi-select marks, sized to the new count.
void ListBox::itemsChanged() { selected_.assign(items_.size(), false); }

bool ListBox::selected(int i) const {
    if (i < 0 || i >= static_cast<int>(selected_.size())) return false;
    // In single-select mode the selection is just the current item; the flags count only in
    // multi-select mode.
    return multiSelect_ ? selected_[i] : i == itemIndex();
}

void ListBox::setSelected(int i, bool on) {
    if (i < 0 || i >= count()) return;
    if (!multiSelect_) {
        setItemIndex(on ? i : -1);
        return;
    }
    selected_.resize(items_.size(), false);
    if (selected_[i] == on) return;
    selected_[i] = on;
    notify();
}

int ListBox::selCount() const {
    if (!multiSelect_) return itemIndex() >= 0 ? 1 : 0;
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void ListBox::selectAll(bool on) {
    selected_.assign(items_.size(), on);
    notify();
}

void ListBox::doubleClick(int index) {
    if (!enabled()) return;
    // An out-of-range index leaves the current item as it is, but onDblClick still runs.
    if (index >= 0 && index < count()) setItemIndex(index);
    if (onDblClick) onDblClick();
}

ComboBox::ComboBox(Form& owner, std::string name) : ItemList(owner, std::move(name)) {}

void ComboBox::setText(std::string_view t) {
    std::string v = singleLine(t);
    if (v == text_) return;
    text_ = std::move(v);
    notify();
    if (onChange) onChange();
}

void ComboBox::pick(int index) {
    if (index < 0 || index >= count()) return;
    setItemIndex(index);
    // setText runs onChange only when the item's text differs from the box's.
    setText(items_[index]);
}

void ComboBox::doubleClick(int index) {
    if (!enabled()) return;
    pick(index);
    if (onDblClick) onDblClick();
}

void ComboBox::enter() {
    if (enabled() && onEnter) onEnter();
}

void ComboBox::dropDown() {
    if (enabled() && onDropDown) onDropDown();
}

// --- CheckBox, RadioButton

CheckBox::CheckBox(Form& owner, std::string name, std::string caption) : Control(owner, std::move(name)), caption_(std::move(caption)) {}

// Setting the state from code runs onClick too, but only on a real change.
void CheckBox::setChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    notify();
    if (onClick) onClick();
}

void CheckBox::setCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    notify();
}

RadioButton::RadioButton(Form& owner, std::string name, std::string caption, std::string group)
    : Control(owner, std::move(name)), caption_(std::move(caption)), group_(std::move(group)) {}

void RadioButton::setChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    if (on) {
        // The other buttons of the group are cleared directly, so their onClick does not run; they
        // are only notified. Unchecking a button leaves the group with none checked.
        for (Control* c : owner().controls()) {
            auto* r = dynamic_cast<RadioButton*>(c);
            if (r && r != this && r->group_ == group_ && r->checked_) {
                r->checked_ = false;
                r->notify();
            }
        }
    }
    notify();
    if (on && onClick) onClick();
}

// --- display widgets

Lamp::Lamp(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void Lamp::setLit(bool on) {
    if (on == lit_) return;
    lit_ = on;
    notify();
}

void Lamp::setColor(std::uint32_t c) {
    if (c == color_) return;
    color_ = c;
    notify();
}

void Lamp::setBlinkInterval(int ms) {
    if (ms == blinkInterval_) return;
    blinkInterval_ = ms;
    notify();
}

LedNumber::LedNumber(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void LedNumber::setValue(int v) {
    if (v == value_) return;
    value_ = v;
    notify();
}

LedPanel::LedPanel(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void LedPanel::setValue(int v) {
    // Held at the ends: -5 becomes 0, 1200 becomes 999.
    v = v < 0 ? 0 : v > kMax ? kMax : v;
    if (v == value_) return;
    value_ = v;
    notify();
}

AppendMemo::AppendMemo(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void AppendMemo::clear() {
    text_.clear();
    truncated_ = false;
    // A new generation tells a view the text was replaced rather than grown.
    ++generation_;
    notify();
}

std::size_t AppendMemo::append(std::string_view s) {
    std::size_t take = s.size();
    if (maxLength_ > 0 && text_.size() + take > maxLength_) {
        // With maxLength 10 and 8 bytes held, appending "abcd" takes 2 and marks the text
        // truncated; once full, take is 0.
        take = maxLength_ > text_.size() ? maxLength_ - text_.size() : 0;
        truncated_ = true;
    }
    text_.append(s.substr(0, take));
    // After truncation every append notifies, even when it takes nothing.
    if (take > 0 || truncated_) notify();
    return take;
}

void AppendMemo::setWordWrap(bool on) {
    if (on == wordWrap_) return;
    wordWrap_ = on;
    notify();
}

Gauge::Gauge(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void Gauge::setProgress(int p) {
    if (p == progress_) return;
    progress_ = p;
    notify();
}

void Gauge::setMaxValue(int m) {
    if (m == maxValue_) return;
    maxValue_ = m;
    notify();
}

int Gauge::percent() const {
    if (maxValue_ <= 0) return 0;
    // long long keeps progress times 100 from overflowing: 150 of 200 gives 75, 300 of 200 gives
    // 150 and is held at 100; a maxValue of 0 or less gives 0.
    long long p = static_cast<long long>(progress_) * 100 / maxValue_;
    return static_cast<int>(std::clamp<long long>(p, 0, 100));
}

// --- PageControl, MenuItem

PageControl::PageControl(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void PageControl::addPage(std::string name, std::string caption) {
    pages_.push_back({std::move(name), std::move(caption)});
    notify();
}

void PageControl::setActivePageIndex(int i) {
    // An invalid or unchanged index does nothing and runs no onChange.
    if (i < 0 || i >= static_cast<int>(pages_.size()) || i == active_) return;
    active_ = i;
    notify();
    if (onChange) onChange();
}

void PageControl::setActivePage(std::string_view name) {
    // Every page with the name is visited, so with duplicate names the last one ends up active; an
    // unknown name does nothing.
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].name == name) setActivePageIndex(static_cast<int>(i));
}

void PageControl::enter() {
    if (onEnter) onEnter();
}

MenuItem::MenuItem(Form& owner, std::string name, std::string menu, std::string caption)
    : Control(owner, std::move(name)), menu_(std::move(menu)), caption_(std::move(caption)) {}

void MenuItem::click() {
    // Unlike Button::click, visibility is not checked.
    if (enabled() && onClick) onClick();
}

}  // namespace halvex
