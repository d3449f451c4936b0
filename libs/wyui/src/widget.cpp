/*
 * Supplies the default behaviour of a node in a widget tree: geometry, hit testing, painting,
 * focus and input hooks, many of which do nothing until overridden. Painting runs from render,
 * which clips, to draw and then paint. Raw parent pointers carry the upward traffic: layout
 * invalidation, repaint and tick requests and the popup host lookup climb them. Ownership runs
 * downward through shared pointers, so a child's parent link has to be cleared when the two
 * separate.
 */
#include "wyui/widget.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "wyui/renderer.h"

namespace wy::ui {

RepaintSink::~RepaintSink() = default;
void RepaintSink::requestTick(const std::shared_ptr<Widget>&) {}
PopupHost::~PopupHost() = default;

void PopupHost::showSubPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor) {
    showPopup(std::move(popup), owner, anchor);
}

void PopupHost::addWindow(std::shared_ptr<Widget>, bool) {}

void PopupHost::removeWindow(Widget*) {}

Widget::Widget() = default;
Widget::~Widget() = default;

void Widget::draw(const PaintContext& context) {
    paint(*context.renderer);
}

void Widget::paint(IRenderer&) {}

void Widget::render(IRenderer& renderer, const Rect& clip) {
    Rect visible;
    // Tests the painted rectangle rather than the bare bounds, so drawing in the outsets still
    // shows. Returning before pushClip keeps push and pop paired.
    if (!detail::intersect(paintedRect(), clip, visible)) return;
    renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
    draw(PaintContext{&renderer, visible});
    renderer.popClip();
}

void Widget::paintOutsets(int& left, int& top, int& right, int& bottom) {
    left = top = right = bottom = 0;
}

bool Widget::isPanel() {
    return false;
}

// Only Preferred and Expanding axes grow towards the offer. With preferred width 80, minimum 100
// and maximum 300, an offer of 500 gives 300 on a growing axis and 100 on another.
void Widget::resize(const Size& offered) {
    // The stored preferred size, not the virtual sizeHint(): derived classes store their hint first.
    std::int32_t width = std::max(preferredSize.width, minimumSize.width);
    std::int32_t height = std::max(preferredSize.height, minimumSize.height);
    const auto grows = [](SizePolicy policy) {
        return policy == SizePolicy::Preferred || policy == SizePolicy::Expanding;
    };
    if (grows(horizontalPolicy) && offered.width > width) width = std::min(offered.width, maximumSize.width);
    if (grows(verticalPolicy) && offered.height > height)
        height = std::min(offered.height, maximumSize.height);
    size = {width, height};
    layoutDirty = false;
}

Size Widget::sizeHint() {
    return preferredSize;
}

Size Widget::minimumSizeHint() {
    return sizeHint();
}

void Widget::setSkin(Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
}

std::shared_ptr<Widget> Widget::childAt(const Pos& p) {
    if (!contains(p)) return nullptr;
    // Requires a widget owned by a shared pointer, otherwise shared_from_this throws.
    return shared_from_this();
}

bool Widget::contains(const Pos& p) {
    // Both ends count as inside: x 10 with width 20 accepts 10 to 30. The 64-bit sums keep large
    // coordinates from overflowing.
    return pos.x <= p.x && std::int64_t{p.x} <= std::int64_t{pos.x} + size.width && pos.y <= p.y &&
           std::int64_t{p.y} <= std::int64_t{pos.y} + size.height;
}

void Widget::setActive(bool) {}

int Widget::cursorAt(const Pos&) {
    return 0;
}

void Widget::moveBy(const Pos& delta) {
    pos.x += delta.x;
    pos.y += delta.y;
}

void Widget::collectFocusChain(std::vector<Widget*>& chain) {
    if (acceptsFocus()) chain.push_back(this);
}

void Widget::mousePress(const MouseEvent&) {}
void Widget::mouseRelease(const MouseEvent&) {}
void Widget::mouseMove(const MouseEvent&) {}
void Widget::enter(const Pos&) {}
void Widget::leave(const Pos&) {}
bool Widget::wheel(const MouseEvent&) {
    return false;
}
void Widget::keyPress(const KeyEvent&) {}
void Widget::keyRelease(const KeyEvent&) {}
void Widget::textInput(const TextInputEvent&) {}
void Widget::focusIn() {
    hasFocus = true;
}
void Widget::focusOut() {
    hasFocus = false;
}
void Widget::focusChangedWithin(Widget*) {}
bool Widget::canNavigate(int) {
    return false;
}
bool Widget::navigate(const NavigationEvent&) {
    return false;
}
bool Widget::activate() {
    return false;
}
bool Widget::cancel() {
    return false;
}
Widget* Widget::focusAfterActivate() {
    return nullptr;
}
Widget* Widget::focusAfterCancel() {
    return nullptr;
}
bool Widget::step(int) {
    return false;
}
void Widget::ensureVisible(const Rect&) {}
bool Widget::canTakeFocus() {
    return true;
}
bool Widget::childrenCanTakeFocus() {
    return true;
}
bool Widget::capturesNavigation() {
    return false;
}
bool Widget::acceptsFocus() {
    return false;
}
void Widget::tick(float) {}

void Widget::invalidateLayout() {
    layoutDirty = true;
    // Stops at the first dirty ancestor, on the rule that everything above it is already marked.
    for (Widget* w = parent; w != nullptr && !w->layoutDirty; w = w->parent) w->layoutDirty = true;
}

void Widget::update() {
    RepaintSink* sink = findHost();
    if (sink != nullptr) sink->requestRepaint(paintedRect());
}

void Widget::update(const Rect& rect) {
    RepaintSink* sink = findHost();
    if (sink != nullptr) sink->requestRepaint(rect);
}

void Widget::requestTick() {
    RepaintSink* sink = findHost();
    if (sink == nullptr) return;
    // Uses lock, not shared_from_this, so a widget without a shared owner gets no tick instead of
    // an exception.
    if (const std::shared_ptr<Widget> self = weak_from_this().lock()) sink->requestTick(self);
}

PopupHost* Widget::findPopupHost() const {
    for (const Widget* w = this; w != nullptr; w = w->parent)
        if (w->popupHost != nullptr) return w->popupHost;
    return nullptr;
}

// The object name wins over the class: role "Button" with name "ok" and class "big" gives
// "Button#ok".
std::string Widget::styleKey(const std::string& role) const {
    if (!objectName.empty()) return role + "#" + objectName;
    if (!styleClass.empty()) return role + "." + styleClass;
    return {};
}

void Widget::adoptChild(Widget& child) {
    child.parent = this;
}

void Widget::releaseChild(Widget& child) {
    // The check spares a child that another parent has adopted in the meantime.
    if (child.parent == this) child.parent = nullptr;
}

void Widget::replaceChild(std::shared_ptr<Widget>& slot, std::shared_ptr<Widget> widget) {
    // Has to come before the assignment, which may destroy the old child.
    if (slot) releaseChild(*slot);
    slot = std::move(widget);
    if (!slot) return;
    adoptChild(*slot);
    if (slot->skin == nullptr) slot->skin = skin;
    // The virtual call lets the child pass the skin to its own content. A parent without a skin
    // leaves the child's skin alone.
    if (skin != nullptr) slot->setSkin(skin);
}

Rect Widget::paintedRect() {
    int left = 0, top = 0, right = 0, bottom = 0;
    paintOutsets(left, top, right, bottom);
    // With x 10, width 50, left 3 and right 4 the result starts at 7 and is 57 wide.
    return {pos.x - left, pos.y - top, size.width + left + right, size.height + top + bottom};
}

RepaintSink* Widget::findHost() const {
    for (const Widget* w = this; w != nullptr; w = w->parent)
        if (w->host != nullptr) return w->host;
    return nullptr;
}

} // namespace wy::ui
