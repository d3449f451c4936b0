/*
 * Shows a content widget through a viewport that may be smaller than it, with two scroll bars
 * beside it. layoutContent is the centre: it decides which bars show, sizes the content, clamps
 * the offsets, feeds the bars and shifts the content to match. Scrolling from code, the wheel or a
 * bar changes scrollX_ and scrollY_ and then runs it again. The bars report back through
 * barChanged, which ignores them while syncing_ is set. Children share the area's coordinate
 * system instead of having their own, so scrolling or moving the area really moves them.
 */
#include "wyui/scroll_area.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "layout_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;

constexpr int kInitialHint = 64;   // pixels, both sides
constexpr int kMinHintWidth = 120; // pixels, unscaled
constexpr int kMinHintHeight = 90; // pixels, unscaled

bool alwaysOn(ScrollBarPolicy p) {
    return p == ScrollBarPolicy::AlwaysOn;
}

bool alwaysOff(ScrollBarPolicy p) {
    return p == ScrollBarPolicy::AlwaysOff;
}

// Half-open: the right and bottom edges are outside.
bool insideRect(const Rect& r, const Pos& p) {
    return p.x >= r.x && std::int64_t{p.x} < std::int64_t{r.x} + r.width && p.y >= r.y &&
           std::int64_t{p.y} < std::int64_t{r.y} + r.height;
}

} // namespace

ScrollArea::ScrollArea() {
    preferredSize = {kInitialHint, kInitialHint};
    minimumSize = {0, 0};
    maximumSize = {unboundedSize, unboundedSize};
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
    // Made once here and kept, so setSkin, moveBy and layoutContent use the bars without a null
    // check.
    horizontalBar_ = std::make_shared<ScrollBar>(Orientation::Horizontal);
    verticalBar_ = std::make_shared<ScrollBar>(Orientation::Vertical);
    adoptChild(*horizontalBar_);
    adoptChild(*verticalBar_);
    // Untracked: the area cannot hand out a weak pointer to itself while it is being made, so the
    // destructor disconnects these.
    horizontalConnection_ = horizontalBar_->valueChanged.connect([this](int) { barChanged(); });
    verticalConnection_ = verticalBar_->valueChanged.connect([this](int) { barChanged(); });
}

ScrollArea::~ScrollArea() {
    // Disconnecting comes first: the slots hold a bare this, and a bar kept alive by another owner
    // could otherwise still call into the destroyed area.
    horizontalConnection_.disconnect();
    verticalConnection_.disconnect();
    releaseChild(*verticalBar_);
    releaseChild(*horizontalBar_);
    if (content_) releaseChild(*content_);
}

// ---- configuration ------------------------------------------------------------------------------------

void ScrollArea::setWidget(std::shared_ptr<Widget> widget) {
    // The old content is released while content_ still owns it. Setting the same widget again must
    // not release it, as it stays the content.
    if (content_ && content_ != widget) releaseChild(*content_);
    content_ = std::move(widget);
    if (content_) {
        adoptChild(*content_);
        // New content takes over the area's skin at once; if the area has none yet, setSkin passes
        // it on later.
        if (skin != nullptr) {
            invalidateLayout();
            horizontalBar_->setSkin(skin);
            verticalBar_->setSkin(skin);
            content_->setSkin(skin);
        }
    }
    scrollX_ = 0;
    scrollY_ = 0;
    invalidateLayout();
}

void ScrollArea::scrollTo(int x, int y) {
    scrollX_ = x;
    scrollY_ = y;
    // layoutContent clamps the offsets to the content, so a caller may pass a y far too large to
    // reach the bottom.
    layoutContent();
    update();
}

void ScrollArea::setWidgetResizable(bool resizable) {
    resizable_ = resizable;
    invalidateLayout();
}

void ScrollArea::setFitContent(bool fit) {
    fitContent_ = fit;
    // The panel background goes with the mode: a fitting area draws none, and isPanel reports the
    // same flag.
    panel_ = !fit;
    invalidateLayout();
}

void ScrollArea::setHorizontalScrollBarPolicy(ScrollBarPolicy policy) {
    horizontalPolicy_ = policy;
    invalidateLayout();
}

void ScrollArea::setVerticalScrollBarPolicy(ScrollBarPolicy policy) {
    verticalPolicy_ = policy;
    invalidateLayout();
}

// ---- layout -------------------------------------------------------------------------------------------

int ScrollArea::verticalReserve() const {
    // Hidden bars take no room, yet the shown flags are still worked out, so the wheel keeps
    // scrolling an area whose bars are hidden.
    if (barsHidden_) return 0;
    return verticalBar_ ? verticalBar_->thickness() : 12;
}

int ScrollArea::horizontalReserve() const {
    if (barsHidden_) return 0;
    return horizontalBar_ ? horizontalBar_->thickness() : 12;
}

Rect ScrollArea::viewport() const {
    // Depends on the shown flags, so layoutContent has to set them before it asks for the
    // viewport. Too little room gives an empty view, not a negative one: width 8 with a bar of 12
    // yields 0.
    const std::int64_t w = std::int64_t{size.width} - (verticalShown_ ? verticalReserve() : 0);
    const std::int64_t h = std::int64_t{size.height} - (horizontalShown_ ? horizontalReserve() : 0);
    return {pos.x, pos.y, clampToInt(std::max<std::int64_t>(0, w)), clampToInt(std::max<std::int64_t>(0, h))};
}

void ScrollArea::layoutContent() {
    if (!content_) {
        // With nothing to measure, a bar shows only if its policy forces it.
        horizontalShown_ = alwaysOn(horizontalPolicy_);
        verticalShown_ = alwaysOn(verticalPolicy_);
        contentWidth_ = 0;
        contentHeight_ = 0;
        return;
    }
    const std::int64_t tv = verticalReserve();
    const std::int64_t th = horizontalReserve();
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    // A fitting area shrinks its content down to the content's minimum before any bar shows.
    const Size needed = fitContent_ ? detail::minOf(*content_) : detail::prefOf(*content_);
    const std::int64_t nw = needed.width, nh = needed.height;

    // Where a policy fixes one bar, the other is tested once against the room that remains. Only
    // when both are free to come and go do they depend on each other.
    bool h = false, v = false;
    if (alwaysOn(verticalPolicy_)) {
        v = true;
        if (alwaysOn(horizontalPolicy_))
            h = true;
        else if (!alwaysOff(horizontalPolicy_))
            h = nw > W - tv;
    } else if (alwaysOff(verticalPolicy_)) {
        if (alwaysOn(horizontalPolicy_))
            h = true;
        else if (!alwaysOff(horizontalPolicy_))
            h = nw > W;
    } else if (alwaysOn(horizontalPolicy_)) {
        h = true;
        v = nh > H - th;
    } else if (alwaysOff(horizontalPolicy_)) {
        v = nh > H;
    } else {
        // Each bar shortens the room of the other: settle in at most three evaluations.
        h = nw > W;
        v = nh > H;
        // Take an area of 100 by 100, bars 12 thick and content 95 by 105. The first test wants
        // just the vertical bar; with that shown, 95 exceeds 88 and the horizontal bar is wanted
        // too; the third test confirms both.
        if (h || v) {
            const auto again = [&](bool hs, bool vs) {
                return std::pair<bool, bool>{nw > W - (vs ? tv : 0), nh > H - (hs ? th : 0)};
            };
            const auto second = again(h, v);
            if (second != std::pair<bool, bool>{h, v}) {
                const auto third = again(second.first, second.second);
                h = third.first;
                v = third.second;
            }
        }
    }
    horizontalShown_ = h;
    verticalShown_ = v;

    const Rect view = viewport();
    Size target = fitContent_ ? needed : detail::prefOf(*content_);
    // The content is stretched to fill the view but not cut below the size it asks for; that
    // excess is what there is to scroll.
    if (resizable_ || fitContent_) {
        target.width = std::max(target.width, view.width);
        target.height = std::max(target.height, view.height);
    }
    // The content is first placed unscrolled at the area's corner. The scroll shift comes at the
    // end, once the content's real size has limited the offsets.
    detail::moveTo(*content_, pos);
    content_->resize(target);

    // setRange and setValue may emit valueChanged, and barChanged would then start this layout
    // again from within itself, with the bars half updated.
    syncing_ = true;
    // The bars' setters invalidate the layout; the area places its bars itself, so that must stop here
    // rather than make the whole window lay out again (which closes every popup) at each scroll step.
    const bool wasDirty = layoutDirty;
    layoutDirty = true;
    // Read back after the resize, since the content may settle on a size other than the target,
    // and the scroll range must match what it really has.
    contentWidth_ = content_->size.width;
    contentHeight_ = content_->size.height;
    // Content 500 wide in a view of 200 can scroll by 300, so an offset of 350 left over from a
    // larger content falls back to 300. Content smaller than the view gives a range of 0.
    const std::int32_t maxX = clampToInt(std::max<std::int64_t>(0, std::int64_t{contentWidth_} - view.width));
    const std::int32_t maxY =
        clampToInt(std::max<std::int64_t>(0, std::int64_t{contentHeight_} - view.height));
    scrollX_ = std::max(0, std::min(scrollX_, maxX));
    scrollY_ = std::max(0, std::min(scrollY_, maxY));
    constexpr int kFinestWheelStep = 3;
    // A bar's single step is half the wheel step but at least 1: a wheel step of 40 gives 20, and
    // one of 3 gives 1.
    const int singleStep = wheelStep_ <= kFinestWheelStep ? 1 : wheelStep_ / 2;
    horizontalBar_->setRange(0, maxX);
    horizontalBar_->setPageStep(std::max(1, view.width));
    horizontalBar_->setSingleStep(singleStep);
    verticalBar_->setRange(0, maxY);
    verticalBar_->setPageStep(std::max(1, view.height));
    verticalBar_->setSingleStep(singleStep);
    // The ranges are set first, because a bar clamps a new value to the range it has at that
    // moment.
    if (horizontalBar_->value() != scrollX_) horizontalBar_->setValue(scrollX_);
    if (verticalBar_->value() != scrollY_) verticalBar_->setValue(scrollY_);
    syncing_ = false;
    layoutDirty = wasDirty;

    if (verticalShown_) {
        detail::moveTo(*verticalBar_, {clampToInt(std::int64_t{pos.x} + W - tv), pos.y});
        // The bar is as long as the view, not the area, so with both bars shown the corner between
        // them stays free.
        verticalBar_->resize({clampToInt(tv), view.height});
    }
    if (horizontalShown_) {
        detail::moveTo(*horizontalBar_, {pos.x, clampToInt(std::int64_t{pos.y} + H - th)});
        horizontalBar_->resize({view.width, clampToInt(th)});
    }

    // The wanted position is the view's corner less the offsets, and the content moves by the
    // difference: view and content both at x 10 with scrollX_ 30 give a move of -30.
    const std::int64_t dx = std::int64_t{view.x} - scrollX_ - content_->pos.x;
    const std::int64_t dy = std::int64_t{view.y} - scrollY_ - content_->pos.y;
    if (dx != 0 || dy != 0) content_->moveBy({clampToInt(dx), clampToInt(dy)});
}

void ScrollArea::barChanged() {
    if (syncing_) return;
    // A bar that merely repeats the offsets already in use needs no new layout.
    if (horizontalBar_->value() == scrollX_ && verticalBar_->value() == scrollY_) return;
    scrollX_ = horizontalBar_->value();
    scrollY_ = verticalBar_->value();
    layoutContent();
    update();
}

// ---- input --------------------------------------------------------------------------------------------

bool ScrollArea::wheel(const MouseEvent& event) {
    const std::int64_t step = skin == nullptr ? wheelStep_ : detail::styleToPixels(wheelStep_, skin->uiScale);
    if (event.wheelDelta == 0.0f) return false;
    std::int32_t* offset = nullptr;
    // Shift prefers the horizontal offset and a plain turn the vertical one; each falls back to
    // the other direction when its own bar is not shown. With neither shown there is nothing to
    // scroll.
    if (event.shift)
        offset = horizontalShown_ ? &scrollX_ : verticalShown_ ? &scrollY_ : nullptr;
    else
        offset = verticalShown_ ? &scrollY_ : horizontalShown_ ? &scrollX_ : nullptr;
    if (offset == nullptr) return false;
    const std::int32_t before = *offset;
    const std::int64_t sign = event.wheelDelta > 0.0f ? 1 : -1;
    *offset = clampToInt(std::int64_t{*offset} - step * sign);
    layoutContent();
    update();
    // offset points at the member itself, so this compares the value after clamping. At offset 10
    // a step of 40 upward ends at 0 and returns true; the next one changes nothing and returns
    // false.
    return *offset != before;
}

void ScrollArea::ensureVisible(const Rect& r) {
    if (!content_) return;
    const Rect view = viewport();
    // Shifts by the least amount that brings the span into view. With offset 50, a view from 100
    // to 300 and a span from 320 to 350, the end sticks out by 50 and the offset becomes 100. A
    // start before the view takes precedence, so a span longer than the view may align at its
    // start.
    const auto follow = [](std::int64_t offset, std::int64_t start, std::int64_t len, std::int64_t viewStart,
                           std::int64_t viewLen, std::int64_t contentLen) {
        std::int64_t next = offset;
        if (start < viewStart)
            next = offset + start - viewStart;
        else if (start + len > viewStart + viewLen)
            next = offset + (start + len) - (viewStart + viewLen);
        return clampToInt(std::clamp<std::int64_t>(next, 0, std::max<std::int64_t>(0, contentLen - viewLen)));
    };
    const std::int32_t y = follow(scrollY_, r.y, r.height, view.y, view.height, contentHeight_);
    const std::int32_t x = follow(scrollX_, r.x, r.width, view.x, view.width, contentWidth_);
    if (x == scrollX_ && y == scrollY_) return;
    scrollX_ = x;
    scrollY_ = y;
    layoutContent();
    update();
}

// ---- painting and geometry ----------------------------------------------------------------------------

void ScrollArea::draw(const PaintContext& context) {
    if (panel_ && skin != nullptr) skin->drawPanel(*context.renderer, pos, size);
}

void ScrollArea::render(IRenderer& renderer, const Rect& clip) {
    Rect own;
    if (!detail::intersect({pos.x, pos.y, size.width, size.height}, clip, own)) return;
    // The panel is clipped to the area, but the clip is popped before the content, which may reach
    // beyond the area by contentOutset_.
    renderer.pushClip(own.x, own.y, own.width, own.height);
    draw(PaintContext{&renderer, own});
    renderer.popClip();
    if (content_) {
        const Rect view = viewport();
        const std::int64_t o = contentOutset_;
        Rect grown = view;
        // The view grows by the outset except on a side where a bar shows, so the content cannot
        // paint over it. With outset 4 and just the vertical bar, the width grows by 4 and the
        // height by 8.
        if (o > 0) {
            const std::int64_t right = verticalShown_ ? 0 : o;
            const std::int64_t bottom = horizontalShown_ ? 0 : o;
            grown = {clampToInt(view.x - o), clampToInt(view.y - o), clampToInt(view.width + o + right),
                     clampToInt(view.height + o + bottom)};
        }
        Rect visible;
        if (detail::intersect(grown, clip, visible)) {
            renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
            content_->render(renderer, visible);
            renderer.popClip();
        }
    }
    if (barsHidden_) return;
    if (verticalShown_) verticalBar_->render(renderer, clip);
    if (horizontalShown_) horizontalBar_->render(renderer, clip);
}

void ScrollArea::paintOutsets(int& left, int& top, int& right, int& bottom) {
    left = top = right = bottom = 0;
    // Reports the same overhang that render allows, so a change to one has to be made in the
    // other.
    if (contentOutset_ <= 0) return;
    left = top = contentOutset_;
    if (!verticalShown_) right = contentOutset_;
    if (!horizontalShown_) bottom = contentOutset_;
}

bool ScrollArea::isPanel() {
    return panel_;
}

Size ScrollArea::sizeHint() {
    if (fitContent_) {
        if (!content_) return minimumSize;
        const Size c = detail::prefOf(*content_);
        // Counts the bars as the last layout left them, so the hint can change after layoutContent
        // has run.
        const std::int64_t w = std::int64_t{c.width} + (verticalShown_ ? verticalReserve() : 0);
        const std::int64_t h = std::int64_t{c.height} + (horizontalShown_ ? horizontalReserve() : 0);
        return {std::max(clampToInt(w), minimumSize.width), std::max(clampToInt(h), minimumSize.height)};
    }
    return {std::max(preferredSize.width, kMinHintWidth), std::max(preferredSize.height, kMinHintHeight)};
}

Size ScrollArea::minimumSizeHint() {
    if (!fitContent_) return sizeHint();
    // Room for both bars and a little of the content; never more than the content asks for.
    const Size hint = sizeHint();
    // With bars 12 thick the limit is 48: a hint of 300 shrinks to 48, while a hint of 30 stays
    // 30.
    const std::int64_t least = 4 * std::int64_t{std::max(verticalReserve(), horizontalReserve())};
    return {std::max(clampToInt(std::min<std::int64_t>(hint.width, least)), minimumSize.width),
            std::max(clampToInt(std::min<std::int64_t>(hint.height, least)), minimumSize.height)};
}

void ScrollArea::resize(const Size& offered) {
    if (fitContent_) {
        // Whatever is offered, down to the minimum; the content scrolls in what is left.
        // The area's own least size, not a subclass's wish: it is what keeps the area inside its cell.
        const Size hint = sizeHint();
        const Size least = ScrollArea::minimumSizeHint();
        // An offer of zero or less in a direction means no offer, and the hint is taken there
        // instead.
        size = {std::max(offered.width > 0 ? offered.width : hint.width, least.width),
                std::max(offered.height > 0 ? offered.height : hint.height, least.height)};
        // A bar that comes or goes changes the hint; a window lays itself out once more for that.
        layoutContent();
        layoutDirty = false;
        return;
    }
    Size s = sizeHint();
    // Only a growing policy takes up extra room, limited by maximumSize. A smaller offer does not
    // shrink the area: a hint of 120 offered 80 stays at least 120.
    if (detail::grows(horizontalPolicy) && s.width < offered.width)
        s.width = std::min(maximumSize.width, offered.width);
    if (detail::grows(verticalPolicy) && s.height < offered.height)
        s.height = std::min(maximumSize.height, offered.height);
    s.width = std::max({s.width, preferredSize.width, minimumSize.width});
    s.height = std::max({s.height, preferredSize.height, minimumSize.height});
    size = s;
    layoutContent();
    // Cleared last, because layoutContent puts the flag back to what it was on entry.
    layoutDirty = false;
}

void ScrollArea::setSkin(Skin* newSkin) {
    skin = newSkin;
    // The bars take their thickness from the skin, so the view and the content's place are out of
    // date after a change.
    invalidateLayout();
    horizontalBar_->setSkin(newSkin);
    verticalBar_->setSkin(newSkin);
    if (content_) content_->setSkin(newSkin);
}

std::shared_ptr<Widget> ScrollArea::childAt(const Pos& p) {
    if (!contains(p)) return nullptr;
    // The bars are asked before the content, and the content only inside the viewport, so parts
    // scrolled out of sight get no hits. When no child answers, the area itself is the hit, which
    // requires that a shared_ptr owns it.
    if (verticalShown_ && verticalBar_->contains(p))
        if (std::shared_ptr<Widget> hit = verticalBar_->childAt(p)) return hit;
    if (horizontalShown_ && horizontalBar_->contains(p))
        if (std::shared_ptr<Widget> hit = horizontalBar_->childAt(p)) return hit;
    if (content_ && insideRect(viewport(), p))
        if (std::shared_ptr<Widget> hit = content_->childAt(p)) return hit;
    return shared_from_this();
}

void ScrollArea::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    // Everything moves by the same amount, so the scroll offsets still hold and no layout is
    // needed.
    if (content_) content_->moveBy(delta);
    horizontalBar_->moveBy(delta);
    verticalBar_->moveBy(delta);
}

void ScrollArea::collectFocusChain(std::vector<Widget*>& chain) {
    // The content's widgets come before the bars in the chain. A bar that is not shown is left
    // out, so focus cannot land on something unseen.
    if (content_) content_->collectFocusChain(chain);
    if (verticalShown_ && verticalBar_->acceptsFocus()) chain.push_back(verticalBar_.get());
    if (horizontalShown_ && horizontalBar_->acceptsFocus()) chain.push_back(horizontalBar_.get());
}

} // namespace wy::ui
