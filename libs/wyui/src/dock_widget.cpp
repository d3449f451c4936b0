/*
 * A panel that holds at most one content widget and fits it inside margins given in style units.
 * The margins are scaled by the current skin in marginPixels, which resize and both size hints
 * share, so measuring and placing agree. The panel paints nothing itself: rendering, hit tests,
 * focus order and moves are passed on to the content when there is one. Changing the content,
 * title or skin invalidates the layout, and resize clears that state again.
 */
#include "wyui/dock_widget.h"

#include <algorithm>
#include <utility>

#include "layout_util.h"
#include "wyui/dock_area.h"
#include "wyui/renderer.h"

namespace wy::ui {

DockWidget::DockWidget(std::string title_, const std::string& name) : title(std::move(title_)) {
    // Taken once from the title when no name is given; a later setTitle leaves objectName as it
    // is.
    objectName = name.empty() ? title : name;
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
}

DockWidget::~DockWidget() {
    // The content is shared and may outlive the dock, so it is released while the dock still
    // exists.
    if (content) releaseChild(*content);
}

void DockWidget::setWidget(std::shared_ptr<Widget> widget) {
    replaceChild(content, std::move(widget));
    invalidateLayout();
}

void DockWidget::setTitle(const std::string& newTitle) {
    title = newTitle;
    invalidateLayout(); // tab widths depend on it
    update();
}

void DockWidget::marginPixels(int& left, int& top, int& right, int& bottom) const {
    const float scale = detail::scaleOf(skin);
    left = detail::styleToPixels(marginLeft, scale);
    top = detail::styleToPixels(marginTop, scale);
    right = detail::styleToPixels(marginRight, scale);
    bottom = detail::styleToPixels(marginBottom, scale);
}

void DockWidget::draw(const PaintContext&) {}

void DockWidget::render(IRenderer& renderer, const Rect& clip) {
    if (!content) return;
    Rect visible;
    if (!detail::intersect({pos.x, pos.y, size.width, size.height}, clip, visible)) return;
    renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
    // The content gets the narrowed rectangle, so nested widgets clip against the visible part of
    // the dock.
    content->render(renderer, visible);
    renderer.popClip();
}

void DockWidget::resize(const Size& offered) {
    size = offered;
    preferredSize = minimumSizeHint();
    if (content) {
        int left = 0, top = 0, right = 0, bottom = 0;
        marginPixels(left, top, right, bottom);
        detail::moveTo(*content, {pos.x + left, pos.y + top});
        // Clamped at zero: a width of 10 with margins of 8 and 8 gives 0, not -6.
        content->resize({std::max(0, size.width - left - right), std::max(0, size.height - top - bottom)});
    }
    layoutDirty = false;
}

Size DockWidget::sizeHint() {
    int left = 0, top = 0, right = 0, bottom = 0;
    marginPixels(left, top, right, bottom);
    const Size inner = content ? content->sizeHint() : Size{};
    // minimumSize is an outer size, margins included: inner 100 with margins 4 and 4 gives 108,
    // which a minimum of 120 raises to 120.
    return {std::max(inner.width + left + right, minimumSize.width),
            std::max(inner.height + top + bottom, minimumSize.height)};
}

Size DockWidget::minimumSizeHint() {
    int left = 0, top = 0, right = 0, bottom = 0;
    marginPixels(left, top, right, bottom);
    const Size inner = content ? detail::minOf(*content) : Size{};
    return {inner.width + left + right, inner.height + top + bottom};
}

void DockWidget::setSkin(Skin* newSkin) {
    skin = newSkin;
    // The margins scale with the skin, so the old placement no longer holds.
    invalidateLayout();
    if (content) content->setSkin(newSkin);
}

std::shared_ptr<Widget> DockWidget::childAt(const Pos& p) {
    if (!Widget::contains(p)) return nullptr;
    if (content) {
        if (std::shared_ptr<Widget> hit = content->childAt(p)) return hit;
    }
    return shared_from_this();
}

void DockWidget::moveBy(const Pos& delta) {
    pos.x += delta.x;
    pos.y += delta.y;
    if (content) content->moveBy(delta);
}

void DockWidget::collectFocusChain(std::vector<Widget*>& chain) {
    if (content) content->collectFocusChain(chain);
}

void DockWidget::ensureVisible(const Rect& rect) {
    // Raised before the parent is asked to scroll, so the rectangle is looked for in a dock that
    // is already in front.
    if (area != nullptr) area->raiseDock(this);
    if (parent != nullptr) parent->ensureVisible(rect);
}

} // namespace wy::ui
