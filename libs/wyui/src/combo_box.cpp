/*
 * Implements a box that shows one of its items and a list that opens below it through a popup
 * host. The box owns the texts and icon names in two parallel vectors; the list has only a back
 * pointer to the box, a highlighted row and sizes copied when it opens. A pick in the list goes to
 * selectFromPopup, which closes the list and then passes through choose and setCurrentIndex, where
 * the signals are sent. The host keeps the list alive while the box holds it weakly, so the box
 * locks or tests popup_ before using it.
 */
#include "wyui/combo_box.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "skin_internal.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr const char* kRole = "ComboBox";
constexpr const char* kPopupRole = "ComboBoxPopup";
constexpr int kIconSize = 16;         // style units
constexpr int kIconSpacing = 8;       // style units
constexpr int kItemPadding = 8;       // style units added to the line height
constexpr int kNoSkinItemHeight = 20; // pixels
constexpr int kTextPadding = 8;       // style units
constexpr int kArrowRows = 4;         // style units, at least kMinArrowRows
constexpr int kMinArrowRows = 3;
constexpr int kPopupInset = 2;     // pixels above and below the rows, at every scale
constexpr int kRowMargin = 4;      // style units round the highlight
constexpr int kRowTextIndent = 12; // style units
constexpr float kRowRadius = 5.0f; // style units
constexpr int kLeftButton = 0;
constexpr int kDirectionUp = 1, kDirectionDown = 2;
constexpr int kLeft = 0, kMiddle = 1;

} // namespace

// ---- the box ------------------------------------------------------------------------------------------

ComboBox::ComboBox() {
    maximumSize = {unboundedSize, unboundedSize};
    horizontalPolicy = SizePolicy::Preferred;
    verticalPolicy = SizePolicy::Fixed;
}

ComboBox::~ComboBox() {
    if (const std::shared_ptr<ComboPopup> open = popup_.lock()) {
        open->owner = nullptr;
        PopupHost* host = findPopupHost();
        if (host == nullptr) host = shownBy_;
        // The host holds the list's only strong reference, so a live list means a live host. The root
        // matches owners through their weak self-reference, which has expired by now: close the list as
        // the topmost popup. Were it not on top, it stays inert without an owner until the host drops it.
        if (host != nullptr) {
            if (host->topPopup() == open)
                host->closePopup(nullptr);
            else
                host->closePopup(this);
        }
    }
}

// Takes 64 bits so that callers can add a wheel step to an index without overflow. With three
// items, 7 gives 2 and -1 gives 0; -1 comes back only for an empty box.
int ComboBox::clampIndex(std::int64_t index) const {
    if (items_.empty()) return -1;
    return static_cast<int>(std::clamp<std::int64_t>(index, 0, count() - 1));
}

// Every insertion and removal touches items_ and icons_ together, because both are read with the
// same index. The first item added becomes current and is announced at once, before the layout is
// marked stale, so a slot already finds it in the box.
void ComboBox::addItem(const std::string& text) {
    items_.push_back(text);
    icons_.emplace_back();
    if (currentIndex_ == -1) {
        currentIndex_ = 0;
        currentIndexChanged.emit(0);
        update();
    }
    invalidateLayout();
    update();
}

void ComboBox::addItem(const std::string& iconName, const std::string& text) {
    const std::size_t at = items_.size();
    addItem(text);
    // A slot of the first item's signal may have changed the list.
    if (at < icons_.size()) icons_[at] = iconName;
    invalidateLayout();
    update();
}

void ComboBox::addItems(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) addItem(text);
}

// An index out of range is clamped, so -5 inserts at the front and 99 appends. An insertion at or
// before the current item shifts the index without a signal: with 2 current, inserting at 2 makes
// it 3 and the shown text stays the same.
void ComboBox::insertItem(int index, const std::string& text) {
    const auto at = static_cast<std::ptrdiff_t>(std::clamp(index, 0, count()));
    items_.insert(items_.begin() + at, text);
    icons_.insert(icons_.begin() + at, std::string());
    if (currentIndex_ == -1) {
        currentIndex_ = 0;
        currentIndexChanged.emit(0);
        update();
    } else if (at <= currentIndex_) {
        // Keeps naming the same item.
        ++currentIndex_;
    }
    invalidateLayout();
    update();
}

// The index follows the shown item when an earlier one goes, and this is announced because the
// number changed. When the current item itself goes, the index is kept if it still fits: of three
// items with 2 current, removing 2 leaves 1 current. Emptying the box gives -1.
void ComboBox::removeItem(int index) {
    if (index < 0 || index >= count()) return;
    items_.erase(items_.begin() + index);
    icons_.erase(icons_.begin() + index);
    if (items_.empty()) {
        if (currentIndex_ != -1) {
            currentIndex_ = -1;
            currentIndexChanged.emit(-1);
            update();
        }
    } else if (index < currentIndex_) {
        --currentIndex_;
        currentIndexChanged.emit(currentIndex_);
        update();
    } else if (index == currentIndex_) {
        const int clamped = clampIndex(currentIndex_);
        if (clamped != currentIndex_) {
            currentIndex_ = clamped;
            currentIndexChanged.emit(currentIndex_);
            update();
        }
    }
    invalidateLayout();
    update();
}

// Resets the index directly, without emitting currentIndexChanged.
void ComboBox::clear() {
    items_.clear();
    icons_.clear();
    currentIndex_ = -1;
    invalidateLayout();
    update();
}

std::string ComboBox::itemText(int index) const {
    if (index < 0 || index >= count()) return {};
    return items_[static_cast<std::size_t>(index)];
}

std::string ComboBox::itemIcon(int index) const {
    if (index < 0 || index >= count()) return {};
    return icons_[static_cast<std::size_t>(index)];
}

void ComboBox::setItemText(int index, const std::string& text) {
    if (index < 0 || index >= count()) return;
    items_[static_cast<std::size_t>(index)] = text;
    update();
}

// Unlike a new text, a new icon name marks the layout stale: the first icon set or the last one
// cleared opens or closes the icon column for all rows.
void ComboBox::setItemIcon(int index, const std::string& iconName) {
    if (index < 0 || index >= count()) return;
    icons_[static_cast<std::size_t>(index)] = iconName;
    invalidateLayout();
    update();
}

std::string ComboBox::currentText() const {
    return itemText(currentIndex_);
}

// The index is clamped, so with items present the box cannot be set to no selection: -1 selects
// item 0. The signal goes out only when the clamped index differs from the current one.
void ComboBox::setCurrentIndex(int index) {
    const int target = clampIndex(index);
    if (target == currentIndex_) return;
    currentIndex_ = target;
    currentIndexChanged.emit(target);
    update();
}

// The path for choices made by the user. activated follows currentIndexChanged and is sent even
// when the same item is picked again, which setCurrentIndex alone would pass over in silence.
void ComboBox::choose(int index) {
    setCurrentIndex(index);
    activated.emit(index);
}

// The list is closed before the choice is made, so slots of the two signals see a box without a
// list and may open it again or delete the box; the strong reference keeps the box alive until the
// return.
void ComboBox::selectFromPopup(int index) {
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    hidePopup();
    // A list left open over a box emptied meanwhile may name a row that is gone.
    if (index < 0 || index >= count()) return;
    choose(index);
}

// The list gets copies of the row height, row limit and box width, so these stay as they were at
// opening, while texts and icons are read from the box at each paint. popup_ and shownBy_ are set
// before the host is called, so the box already knows its list during that call.
void ComboBox::showPopup() {
    if (items_.empty()) return;
    PopupHost* host = findPopupHost();
    if (host == nullptr) return;
    auto list = std::make_shared<ComboPopup>();
    list->owner = this;
    list->itemHeight = itemHeight();
    list->maxVisibleItems = maxVisibleItems;
    list->highlighted = currentIndex_;
    list->boxWidth = size.width;
    list->pos = {pos.x, clampToInt(std::int64_t{pos.y} + size.height)};
    popup_ = list;
    shownBy_ = host;
    host->showPopup(list, this, {pos.x, pos.y, size.width, size.height});
    update();
}

// A box taken out of its widget tree can no longer find its host by searching, hence the fallback
// to the one that opened the list. That pointer is used only while the list still lives. Calling
// this with no list open only clears the two members and repaints.
void ComboBox::hidePopup() {
    PopupHost* host = findPopupHost();
    if (host == nullptr && !popup_.expired()) host = shownBy_;
    if (host != nullptr && !popup_.expired()) host->closePopup(this);
    popup_.reset();
    shownBy_ = nullptr;
    update();
}

// ---- measures -----------------------------------------------------------------------------------------

int ComboBox::iconSize() const {
    return skin == nullptr ? kIconSize : scaledRound(kIconSize, skin->uiScale);
}

int ComboBox::iconSpacing() const {
    return skin == nullptr ? kIconSpacing : scaledRound(kIconSpacing, skin->uiScale);
}

// One named icon is enough to reserve the column for every row, which keeps the texts aligned.
bool ComboBox::hasIcons() const {
    return std::any_of(icons_.begin(), icons_.end(), [](const std::string& name) { return !name.empty(); });
}

int ComboBox::iconColumnWidth() const {
    if (!hasIcons()) return 0;
    return clampToInt(std::int64_t{iconSize()} + iconSpacing());
}

// Also the width of the arrow column in paint, so the arrow's cell is as wide as a row is high.
int ComboBox::itemHeight() const {
    if (skin == nullptr) return kNoSkinItemHeight;
    return clampToInt(std::int64_t{skin->lineHeight()} + scaledRound(kItemPadding, skin->uiScale));
}

// The width holds the widest item, not the current one, so the box keeps its size when the
// selection changes. With line height 16, padding 8, a widest text of 50 and no icons it is 50 +
// 16 + 24 = 90.
Size ComboBox::sizeHint() {
    if (skin == nullptr) return {};
    const float s = skin->uiScale;
    std::int64_t widest = 0;
    for (const std::string& text : items_) widest = std::max<std::int64_t>(widest, skin->textWidth(text));
    const std::int64_t padding = scaledRound(kTextPadding, s);
    const std::int64_t arrowColumn = std::int64_t{skin->lineHeight()} + padding;
    const std::int64_t width = widest + 2 * padding + arrowColumn + iconColumnWidth();
    const std::int64_t height = std::max<std::int64_t>(arrowColumn, skin->pushButtonSizeHint().height);
    return {clampToInt(width), clampToInt(height)};
}

void ComboBox::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void ComboBox::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const bool keyboardFocus = hasFocus && (focusState == 2 || focusState == 3);
    int styleState = StyleState::Normal;
    int widgetState = WidgetState::Normal;
    // An open list outranks hover, and hover outranks keyboard focus; only one look is drawn at a
    // time.
    if (popupOpen()) {
        styleState = StyleState::Pressed;
        widgetState = WidgetState::Pressed;
    } else if (hovered_) {
        styleState = StyleState::Hover;
        widgetState = WidgetState::Hover;
    } else if (keyboardFocus) {
        styleState = StyleState::Focus;
        widgetState = WidgetState::Focused;
    }
    skin->drawRole(renderer, kRole, styleState, pos, size, std::string());
    const Color color = skin->textColor(kRole, widgetState, std::string());

    const float s = skin->uiScale;
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;
    int left = 0, top = 0, right = 0, bottom = 0;
    skin->padding(kRole, StyleState::Normal, left, top, right, bottom, std::string());
    // A style without a left padding reports less than 1 here, and the fixed padding then takes
    // over.
    const std::int64_t padLeft = left < 1 ? scaledRound(kTextPadding, s) : left;
    const std::int64_t arrowColumn = itemHeight();

    // -1 means nothing to show; the guard is also what makes the two vector reads below valid.
    if (currentIndex_ >= 0) {
        const std::int64_t column = iconColumnWidth();
        const std::int64_t textWidth = std::max<std::int64_t>(0, w - arrowColumn - padLeft - column);
        const std::string& icon = icons_[static_cast<std::size_t>(currentIndex_)];
        if (column > 0 && !icon.empty()) {
            const std::int64_t side = iconSize();
            skin->drawIcon(
                renderer, icon,
                {clampToInt(x + padLeft), clampToInt(y + (h - side) / 2), clampToInt(side), clampToInt(side)},
                color);
        }
        // The clip ends where the arrow column starts, so a long text is cut there and does not
        // run under the arrow.
        renderer.pushClip(clampToInt(x + padLeft + column), clampToInt(y), clampToInt(textWidth),
                          clampToInt(h));
        skin->drawText(renderer, {clampToInt(x + padLeft + column), clampToInt(y + h / 2)},
                       items_[static_cast<std::size_t>(currentIndex_)], kLeft, kMiddle, color);
        renderer.popClip();
    }

    // A downward triangle 2s wide and s tall, centred in the arrow column.
    const std::int64_t rows = std::max(kMinArrowRows, scaledRound(kArrowRows, s));
    // Each row is drawn one pixel high, starts one pixel further right than the row above and is
    // two narrower. With 4 rows the widths are 8, 6, 4 and 2, and x0 lies 4 pixels left of the
    // column's middle.
    const std::int64_t x0 = x + w - arrowColumn + arrowColumn / 2 - rows;
    const std::int64_t y0 = y + h / 2 - rows / 2;
    const std::uint32_t packed = packColor(color);
    for (std::int64_t i = 0; i < rows; ++i)
        renderer.fillRect(packed, static_cast<float>(x0 + i), static_cast<float>(y0 + i),
                          static_cast<float>(2 * (rows - i)), 1.0f);
}

// ---- input --------------------------------------------------------------------------------------------

void ComboBox::mousePress(const MouseEvent& event) {
    if (event.button != kLeftButton || disabled) return;
    if (popupOpen())
        hidePopup();
    else
        showPopup();
}

void ComboBox::enter(const Pos&) {
    hovered_ = true;
    update();
}

void ComboBox::leave(const Pos&) {
    hovered_ = false;
    update();
}

// Turning forward, a positive delta, moves one item up. With the list open only its highlight
// moves and nothing is chosen yet; with it closed the choice changes at once. At either end the
// event still counts as handled.
bool ComboBox::wheel(const MouseEvent& event) {
    if (disabled || items_.empty() || event.wheelDelta == 0.0f) return false;
    const int step = event.wheelDelta > 0.0f ? -1 : 1;
    if (const std::shared_ptr<ComboPopup> list = popup_.lock()) {
        const int next = list->highlighted < 0 ? 0 : clampIndex(std::int64_t{list->highlighted} + step);
        if (next != list->highlighted) {
            list->highlighted = next;
            list->update();
        }
        return true;
    }
    const int next = clampIndex(std::int64_t{currentIndex_} + step);
    if (next == currentIndex_) return true;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    choose(next);
    return true;
}

// Both the box and the list are held for the whole call, because picking a row closes the list and
// runs slots. Up and Down move the highlight while the list is open. On a closed box Up selects
// the previous item, while Down opens the list.
void ComboBox::keyPress(const KeyEvent& event) {
    if (disabled) return;
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const std::shared_ptr<ComboPopup> list = popup_.lock();
    NavigationEvent step;
    switch (event.key) {
    case Key::Up:
        if (list) {
            step.direction = kDirectionUp;
            list->navigate(step);
        } else if (currentIndex_ > 0) {
            choose(currentIndex_ - 1);
        }
        break;
    case Key::Down:
        if (list) {
            step.direction = kDirectionDown;
            list->navigate(step);
        } else {
            showPopup();
        }
        break;
    case Key::Enter:
        if (list)
            selectFromPopup(list->highlighted);
        else
            showPopup();
        break;
    case Key::Home:
    case Key::End: {
        if (items_.empty()) break;
        // The box has at least one item here, so count() - 1 is a valid index.
        const int target = event.key == Key::Home ? 0 : count() - 1;
        if (list) {
            list->highlighted = target;
            list->update();
        } else {
            choose(target);
        }
        break;
    }
    default:
        break;
    }
}

void ComboBox::focusIn() {
    hasFocus = true;
    update();
}

// The list does not outlive the box's focus: it closes without a choice.
void ComboBox::focusOut() {
    hasFocus = false;
    if (popupOpen()) hidePopup();
    update();
}

// Refuses directional navigation in every direction; the arrow keys reach the box through
// keyPress.
bool ComboBox::canNavigate(int) {
    return false;
}

bool ComboBox::navigate(const NavigationEvent&) {
    return false;
}

bool ComboBox::activate() {
    if (disabled) return false;
    if (!popupOpen()) showPopup();
    return true;
}

bool ComboBox::acceptsFocus() {
    return !disabled;
}

// ---- the list -----------------------------------------------------------------------------------------

ComboPopup::ComboPopup() {
    maximumSize = {unboundedSize, unboundedSize};
    horizontalPolicy = SizePolicy::Fixed;
    verticalPolicy = SizePolicy::Fixed;
}

ComboPopup::~ComboPopup() = default;

// Without an owner the list counts no rows, so hit tests and key steps find nothing to act on
// after the box is gone.
int ComboPopup::count() const {
    return owner == nullptr ? 0 : owner->count();
}

// Returns -1 beside the list, in the inset above the first row and past the last item. With the
// list at y 100 and rows 20 high, y 125 is 23 below the inset and gives row 1. The height test
// also keeps the division from dividing by zero.
int ComboPopup::rowAt(const Pos& p) const {
    if (p.x < pos.x || std::int64_t{p.x} >= std::int64_t{pos.x} + size.width || itemHeight <= 0) return -1;
    const std::int64_t d = std::int64_t{p.y} - (std::int64_t{pos.y} + kPopupInset);
    if (d < 0) return -1;
    const std::int64_t row = d / itemHeight;
    return row < count() ? static_cast<int>(row) : -1;
}

// Never narrower than the box that opened it. Five items with a limit of three and rows of 24 give
// a height of 3 * 24 + 4 = 76.
Size ComboPopup::sizeHint() {
    const std::int64_t rows = std::min(count(), maxVisibleItems);
    return {std::max(minimumSize.width, boxWidth), clampToInt(rows * itemHeight + 2 * kPopupInset)};
}

void ComboPopup::resize(const Size& offered) {
    preferredSize = sizeHint();
    Widget::resize(offered);
}

void ComboPopup::render(IRenderer& renderer, const Rect& clip) {
    detail::renderOwnRect(*this, renderer, clip);
}

// The list hits as one widget; rows are told apart by rowAt, not by child widgets.
std::shared_ptr<Widget> ComboPopup::childAt(const Pos& p) {
    return contains(p) ? shared_from_this() : nullptr;
}

void ComboPopup::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    Color normalText, fill, highlightText;
    if (skin->styled) {
        skin->drawRole(renderer, kPopupRole, StyleState::Normal, pos, size, std::string());
        normalText = skin->textColor(kPopupRole, WidgetState::Normal, std::string());
        fill = skin->backgroundColor(kPopupRole, WidgetState::Pressed, std::string());
        highlightText = skin->textColor(kPopupRole, WidgetState::Pressed, std::string());
    } else {
        skin->drawPanel(renderer, pos, size);
        normalText = skin->colors.text;
        highlightText = skin->colors.text;
        fill = skin->colors.selection;
    }
    // The background is painted even without an owner; the rows need the box for their texts and
    // icons.
    if (owner == nullptr) return;
    const float s = skin->uiScale;
    const std::int64_t m = scaledRound(kRowMargin, s);
    const std::int64_t indent = scaledRound(kRowTextIndent, s);
    const std::int64_t x = pos.x, w = size.width, ih = itemHeight;
    const std::int64_t column = owner->iconColumnWidth();
    const std::int64_t side = owner->iconSize();
    const int rows = std::min(count(), maxVisibleItems);
    for (int r = 0; r < rows; ++r) {
        const std::int64_t t = std::int64_t{pos.y} + kPopupInset + r * ih;
        const bool lit = r == highlighted;
        // The highlight is inset from the row on all sides: with a width of 100 and a margin of 4
        // it starts 6 pixels in and is 88 wide, and it leaves half the margin above and below.
        if (lit)
            renderer.fillRoundedRect(packColor(fill), static_cast<float>(x + 2 + m),
                                     static_cast<float>(t + m / 2), static_cast<float>(w - 4 - 2 * m),
                                     static_cast<float>(ih - m), kRowRadius * s);
        const Color color = lit ? highlightText : normalText;
        const std::string icon = owner->itemIcon(r);
        if (column > 0 && !icon.empty())
            skin->drawIcon(renderer, icon,
                           {clampToInt(x + 2 + indent), clampToInt(t + (ih - side) / 2), clampToInt(side),
                            clampToInt(side)},
                           color);
        skin->drawText(renderer, {clampToInt(x + 2 + indent + column), clampToInt(t + ih / 2)},
                       owner->itemText(r), kLeft, kMiddle, color);
    }
}

// A pointer outside the rows leaves the last highlight in place, so Enter still has a row to pick.
void ComboPopup::mouseMove(const MouseEvent& event) {
    const int row = rowAt(event.pos);
    if (row < 0 || row == highlighted) return;
    highlighted = row;
    update();
}

void ComboPopup::mousePress(const MouseEvent& event) {
    if (event.button != kLeftButton || owner == nullptr) return;
    const int row = rowAt(event.pos);
    if (row < 0) return;
    // Picking closes the list, which drops the host's reference to it.
    const std::shared_ptr<Widget> keep = shared_from_this();
    owner->selectFromPopup(row);
}

bool ComboPopup::canNavigate(int direction) {
    return direction == kDirectionUp || direction == kDirectionDown;
}

// Both directions are reported as handled even at the ends, where the highlight stops and does not
// wrap. With no row highlighted, Up and Down both start at row 0.
bool ComboPopup::navigate(const NavigationEvent& event) {
    if (event.direction != kDirectionUp && event.direction != kDirectionDown) return false;
    const int n = count();
    if (n == 0) return true;
    int next = highlighted;
    if (event.direction == kDirectionUp)
        next = highlighted < 0 ? 0 : std::clamp(highlighted - 1, 0, n - 1);
    else
        next = std::clamp(std::max(highlighted, -1) + 1, 0, n - 1);
    if (next != highlighted) {
        highlighted = next;
        update();
    }
    return true;
}

// Picks the highlighted row. The list holds itself because the pick makes the host drop it while
// this method is still running; an index of -1 only closes the list.
bool ComboPopup::activate() {
    if (owner != nullptr) {
        const std::shared_ptr<Widget> keep = weak_from_this().lock();
        owner->selectFromPopup(highlighted);
    }
    return true;
}

// Closes without a choice, so neither of the box's selection signals is sent.
bool ComboPopup::cancel() {
    if (owner != nullptr) {
        const std::shared_ptr<Widget> keep = weak_from_this().lock();
        owner->hidePopup();
    }
    return true;
}

} // namespace wy::ui
