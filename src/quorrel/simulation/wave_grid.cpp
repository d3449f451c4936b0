/*
 * Surrounds a scrolling waveform view with two scroll bars and keeps the three in step. The centre
 * is relayout: it decides which bars the content needs, gives the view the remaining room and
 * copies the view's offsets into the bars. A moved bar calls the view's scrollTo, whose scrolled
 * signal leads back to relayout; the syncing flag, set while that runs, keeps the notifications it
 * causes from starting another round. resize and refresh enter relayout too, while painting, hit
 * testing and the focus chain rely on the bar flags it left behind.
 */
#include "wave_grid.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "wyui/renderer.h"

namespace editor {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so a coordinate that is too large
// keeps its sign.
int clampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Only these two policies let resize go beyond the size hint; under another policy a larger offer
// changes nothing.
bool grows(wy::ui::SizePolicy policy) {
    return policy == wy::ui::SizePolicy::Preferred || policy == wy::ui::SizePolicy::Expanding;
}

// The intersection in 64 bits, so that no edge overflows; false when it is empty.
bool intersect(const wy::Rect& a, const wy::Rect& b, wy::Rect& out) {
    const std::int64_t x0 = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t y0 = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t x1 = std::min(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t y1 = std::min(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    // Rectangles that merely touch count as empty, and out is then left as it was. Spans 0 to 100
    // and 60 to 140 give x 60 and width 40.
    if (x1 <= x0 || y1 <= y0) return false;
    out = {clampToInt(x0), clampToInt(y0), clampToInt(x1 - x0), clampToInt(y1 - y0)};
    return true;
}

void fill(wy::IRenderer& renderer, const wy::Color& color, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h) {
    if (w <= 0 || h <= 0) return;
    renderer.fillRect(wy::packColor(color), static_cast<float>(x), static_cast<float>(y),
                      static_cast<float>(w), static_cast<float>(h));
}

} // namespace

WaveGrid::WaveGrid()
    : view(std::make_shared<WaveView>()),
      hbar(std::make_shared<wy::ui::ScrollBar>(wy::ui::Orientation::Horizontal)),
      vbar(std::make_shared<wy::ui::ScrollBar>(wy::ui::Orientation::Vertical)) {
    horizontalPolicy = wy::ui::SizePolicy::Expanding;
    verticalPolicy = wy::ui::SizePolicy::Expanding;
    for (wy::ui::Widget* child :
         {static_cast<wy::ui::Widget*>(view.get()), static_cast<wy::ui::Widget*>(hbar.get()),
          static_cast<wy::ui::Widget*>(vbar.get())}) {
        adoptChild(*child);
        if (child->skin == nullptr && skin != nullptr) child->setSkin(skin);
    }
    // Untracked: the grid cannot hand out a weak pointer to itself while it is being made, so the
    // destructor disconnects these.
    const auto barMoved = [this](int) {
        // Both offsets are read from the bars, whichever one moved, because scrollTo takes the
        // pair.
        if (!syncing) view->scrollTo(hbar->value(), vbar->value());
    };
    hbarConnection_ = hbar->valueChanged.connect(barMoved);
    vbarConnection_ = vbar->valueChanged.connect(barMoved);
    // The view also scrolls by itself, on wheel, drag and zoom. A zoom changes the content's size,
    // so the bars are decided anew rather than just given new values.
    viewConnection_ = view->scrolled.connect([this] {
        if (syncing) return;
        relayout();
        update();
    });
}

WaveGrid::~WaveGrid() {
    hbarConnection_.disconnect();
    vbarConnection_.disconnect();
    viewConnection_.disconnect();
    releaseChild(*vbar);
    releaseChild(*hbar);
    releaseChild(*view);
}

// A call that arrives while relayout is running only repaints, so relayout cannot re-enter itself.
void WaveGrid::refresh() {
    if (!syncing) relayout();
    update();
}

void WaveGrid::placeView(int reserveWidth, int reserveHeight) {
    const wy::Size s{std::max(0, clampToInt(std::int64_t{size.width} - reserveWidth)),
                     std::max(0, clampToInt(std::int64_t{size.height} - reserveHeight))};
    // The view shares the grid's top left corner, so its label and ruler sizes also serve as
    // offsets within the grid. The size is written once more after resize, because the base widget
    // does not shrink below its size hint.
    view->pos = pos;
    view->resize(s);
    view->size = s;
}

void WaveGrid::relayout() {
    syncing = true;
    // The bars' setters invalidate the layout up the tree; the grid places its children itself, so the
    // invalidation stops here rather than relaying out the whole window at every scroll step.
    const bool wasDirty = layoutDirty;
    layoutDirty = true;
    const int hThick = hbar->thickness();
    const int vThick = vbar->thickness();
    hbarShown = false;
    vbarShown = false;
    // Each bar shortens the room of the other: settle in at most three passes.
    constexpr int kPasses = 3;
    // Starting without bars, a pass can only add one, since less room cannot remove a need. With a
    // wave area of 228 × 80, bars 10 thick and content of 230 × 73, the first pass adds the
    // horizontal bar, the second finds 70 < 73 and adds the vertical one, and the third confirms
    // both.
    for (int pass = 0; pass < kPasses; ++pass) {
        placeView(vbarShown ? vThick : 0, hbarShown ? hThick : 0);
        const WaveMetrics m = view->metrics();
        const bool needH = m.waveWidth() < std::int64_t{m.steps} * m.cellWidth;
        const bool needV = std::int64_t{m.contentHeight()} - m.waveHeight() >= 1;
        if (needH == hbarShown && needV == vbarShown) break;
        hbarShown = needH;
        vbarShown = needV;
    }
    placeView(vbarShown ? vThick : 0, hbarShown ? hThick : 0);
    // Clamps the stored offsets to the new size; the scrolled this may emit is ignored while syncing.
    view->scrollTo(view->scrollX, view->scrollY);

    const WaveMetrics m = view->metrics();
    // The range goes before the value, so that the value meets the new limits. A page is the
    // visible part of the wave area, and steps stay at least 1 even when the labels or the ruler
    // fill the grid.
    hbar->setRange(0, m.maxScrollX());
    hbar->setPageStep(std::max(1, clampToInt(std::int64_t{m.width} - m.labelWidth)));
    hbar->setSingleStep(std::max(1, m.cellWidth));
    hbar->setValue(m.scrollX);
    vbar->setRange(0, m.maxScrollY());
    vbar->setPageStep(std::max(1, clampToInt(std::int64_t{m.height} - m.rulerHeight)));
    vbar->setSingleStep(std::max(1, m.rowHeight));
    vbar->setValue(m.scrollY);

    // The vertical bar runs beside the rows only, the horizontal one under the wave area only.
    if (vbarShown) {
        vbar->pos = {clampToInt(std::int64_t{pos.x} + size.width - vThick),
                     clampToInt(std::int64_t{pos.y} + m.rulerHeight)};
        vbar->resize({vThick, std::max(0, clampToInt(std::int64_t{size.height} - (hbarShown ? hThick : 0) -
                                                     m.rulerHeight))});
    }
    if (hbarShown) {
        hbar->pos = {clampToInt(std::int64_t{pos.x} + m.labelWidth),
                     clampToInt(std::int64_t{pos.y} + size.height - hThick)};
        hbar->resize(
            {std::max(0, clampToInt(std::int64_t{size.width} - (vbarShown ? vThick : 0) - m.labelWidth)),
             hThick});
    }
    // Puts back the flag raised above, so a layout that was already stale on entry stays marked.
    layoutDirty = wasDirty;
    syncing = false;
}

void WaveGrid::draw(const wy::ui::PaintContext& context) {
    if (context.renderer == nullptr) return;
    wy::IRenderer& renderer = *context.renderer;
    if (hbarShown) {
        const int t = hbar->thickness();
        // The strip spans the full edge, because the bar itself leaves out the part under the
        // labels and the corner where both bars meet.
        fill(renderer, kBarBackground, pos.x, std::int64_t{pos.y} + size.height - t, size.width, t);
    }
    if (vbarShown) {
        const int t = vbar->thickness();
        fill(renderer, kBarBackground, std::int64_t{pos.x} + size.width - t, pos.y, t, size.height);
    }
}

void WaveGrid::render(wy::IRenderer& renderer, const wy::Rect& clip) {
    wy::Rect own;
    if (!intersect({pos.x, pos.y, size.width, size.height}, clip, own)) return;
    // The grid's own clip covers only its background strips; it is popped before the children,
    // which get the caller's clip.
    renderer.pushClip(own.x, own.y, own.width, own.height);
    draw(wy::ui::PaintContext{&renderer, own});
    renderer.popClip();
    view->render(renderer, clip);
    if (hbarShown) hbar->render(renderer, clip);
    if (vbarShown) vbar->render(renderer, clip);
}

// With a hint of 240 and a minimum of 120, an offer of 180 gives 180 and an offer of 90 gives 120.
// A larger offer is taken up to maximumSize if the policy grows. An offer of 0 counts as no limit
// and leaves the hint.
void WaveGrid::resize(const wy::Size& offered) {
    const wy::Size hint = sizeHint();
    int w = hint.width;
    int h = hint.height;
    if (grows(horizontalPolicy) && w < offered.width) w = std::min(maximumSize.width, offered.width);
    if (grows(verticalPolicy) && h < offered.height) h = std::min(maximumSize.height, offered.height);
    const int minW = std::max(minimumSize.width, kMinimumWidth);
    const int minH = std::max(minimumSize.height, kMinimumHeight);
    // Unlike the base widget, the grid shrinks below its size hint down to its minimum.
    if (offered.width > 0) w = std::min(w, std::max(minW, offered.width));
    if (offered.height > 0) h = std::min(h, std::max(minH, offered.height));
    size = {std::max(w, minW), std::max(h, minH)};
    if (!syncing) relayout();
    layoutDirty = false;
}

wy::Size WaveGrid::sizeHint() {
    return view->sizeHint();
}

wy::Size WaveGrid::minimumSizeHint() {
    return {kMinimumWidth, kMinimumHeight};
}

void WaveGrid::setSkin(wy::ui::Skin* newSkin) {
    skin = newSkin;
    // Bar thickness, row height and label width can follow the skin, so the present placement is
    // stale.
    invalidateLayout();
    view->setSkin(newSkin);
    hbar->setSkin(newSkin);
    vbar->setSkin(newSkin);
}

std::shared_ptr<wy::ui::Widget> WaveGrid::childAt(const wy::Pos& p) {
    if (!contains(p)) return nullptr;
    if (vbarShown && vbar->contains(p))
        if (std::shared_ptr<wy::ui::Widget> hit = vbar->childAt(p)) return hit;
    if (hbarShown && hbar->contains(p))
        if (std::shared_ptr<wy::ui::Widget> hit = hbar->childAt(p)) return hit;
    if (std::shared_ptr<wy::ui::Widget> hit = view->childAt(p)) return hit;
    // Reached for the places no child covers, such as the corner between the bars. The grid must
    // be owned by a shared_ptr for this call.
    return shared_from_this();
}

void WaveGrid::moveBy(const wy::Pos& delta) {
    // The children hold absolute positions, so they take the same shift; sizes and offsets do not
    // change and no relayout is needed.
    Widget::moveBy(delta);
    view->moveBy(delta);
    hbar->moveBy(delta);
    vbar->moveBy(delta);
}

void WaveGrid::collectFocusChain(std::vector<wy::ui::Widget*>& chain) {
    if (vbarShown) vbar->collectFocusChain(chain);
    if (hbarShown) hbar->collectFocusChain(chain);
}

} // namespace editor
