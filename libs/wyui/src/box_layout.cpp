/*
 * Lays children out in one row (orientation 0) or one column. measure adds up their minimum or
 * preferred sizes for the two hints; resize takes the box's own size from those hints and the
 * offer, then splits the main axis among the children in three stages: minimums, growth towards
 * the preferred lengths, and the rest by stretch. Positions are root coordinates, so `pos` must be
 * set before resize, and moving the box moves the whole subtree. Margins and spacing are style
 * units, converted with the skin's scale at each measurement and layout.
 */
#include "wyui/box_layout.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

// An empty child of a box layout: a stretch or a fixed gap.
class Spacer : public Widget {
public:
    explicit Spacer(std::int32_t extent_) : extent(extent_) {}
    std::int32_t extent;
    // The same extent on both axes, so the spacer needs no knowledge of the box's orientation.
    Size sizeHint() override { return {extent, extent}; }
    void paint(IRenderer&) override {}
};

// A child with stretch 0 still gets a share, and the total is never 0 once one child is eligible.
std::int64_t stretchOf(const Widget& w) {
    return std::max<std::int64_t>(w.stretch, 1);
}

} // namespace

BoxLayout::BoxLayout(std::int32_t orientation_) : orientation(orientation_) {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
}

BoxLayout::~BoxLayout() {
    // Children can outlive the box through other shared pointers, so their back-pointers are given
    // up here.
    for (const auto& child : children) releaseChild(*child);
}

// A null child is ignored. A stretch of 0 or less leaves the child's own value, and a box without
// a skin leaves the child's skin alone.
void BoxLayout::addWidget(std::shared_ptr<Widget> child, int stretch_) {
    if (!child) return;
    adoptChild(*child);
    if (skin != nullptr) child->setSkin(skin);
    if (stretch_ > 0) child->stretch = stretch_;
    children.push_back(std::move(child));
    invalidateLayout();
}

void BoxLayout::addStretch(int stretch_) {
    auto spacer = std::make_shared<Spacer>(0);
    spacer->horizontalPolicy = SizePolicy::Expanding;
    spacer->verticalPolicy = SizePolicy::Expanding;
    // Set here as well because addWidget skips values of 0 or less; those count as 1 in the
    // layout.
    spacer->stretch = stretch_;
    addWidget(std::move(spacer), stretch_);
}

void BoxLayout::addSpacing(int size_) {
    auto spacer = std::make_shared<Spacer>(size_);
    spacer->preferredSize = {size_, size_};
    // Fixed on both axes keeps the gap out of the stretch shares.
    spacer->horizontalPolicy = SizePolicy::Fixed;
    spacer->verticalPolicy = SizePolicy::Fixed;
    addWidget(std::move(spacer), 0);
}

void BoxLayout::setContentsMargins(int left, int top, int right, int bottom) {
    margins = {left, top, right, bottom};
    invalidateLayout();
}

void BoxLayout::setSpacing(int value) {
    spacing = value;
    invalidateLayout();
}

void BoxLayout::draw(const PaintContext& context) {
    if (panel && skin != nullptr) skin->drawPanel(*context.renderer, pos, size);
}

void BoxLayout::render(IRenderer& renderer, const Rect& clip) {
    if (!detail::renderOwnRect(*this, renderer, clip)) return;
    // Children get the incoming clip, not the layout's visible part: they may paint outside it.
    for (const auto& child : children) child->render(renderer, clip);
}

bool BoxLayout::isPanel() {
    return panel;
}

// Main lengths add up, cross lengths take the maximum. Three children 40 wide with 5-pixel gaps
// and 10-pixel side margins give 120 + 10 + 20 = 150. The sum is 64-bit and is clamped only at the
// end, so many large children cannot overflow it.
Size BoxLayout::measure(bool minimum) {
    const float s = detail::scaleOf(skin);
    const bool horizontal = orientation == 0;
    std::int64_t mainLength = 0;
    std::int32_t crossLength = 0;
    for (const auto& child : children) {
        const Size m = minimum ? detail::minOf(*child) : detail::prefOf(*child);
        mainLength += horizontal ? m.width : m.height;
        crossLength = std::max(crossLength, horizontal ? m.height : m.width);
    }
    // The guard also keeps the unsigned size() - 1 from wrapping in an empty box.
    if (children.size() >= 2)
        mainLength +=
            std::int64_t{detail::styleToPixels(spacing, s)} * static_cast<std::int64_t>(children.size() - 1);
    const std::int64_t marginsX =
        std::int64_t{detail::styleToPixels(margins.left, s)} + detail::styleToPixels(margins.right, s);
    const std::int64_t marginsY =
        std::int64_t{detail::styleToPixels(margins.top, s)} + detail::styleToPixels(margins.bottom, s);
    if (horizontal)
        return {detail::clampToInt(mainLength + marginsX), detail::clampToInt(crossLength + marginsY)};
    return {detail::clampToInt(crossLength + marginsX), detail::clampToInt(mainLength + marginsY)};
}

Size BoxLayout::sizeHint() {
    return measure(false);
}

Size BoxLayout::minimumSizeHint() {
    return measure(true);
}

void BoxLayout::resize(const Size& offered) {
    const Size hint = sizeHint();
    const Size minHint = minimumSizeHint();
    // A box shrinks to the offer, but not below its minimum; maximumSize plays no part.
    const auto ownLength = [](std::int32_t hintLen, SizePolicy policy, std::int32_t offer,
                              std::int32_t minHintLen, std::int32_t minimumLen, std::int32_t preferredLen) {
        std::int32_t len = hintLen;
        if (detail::grows(policy)) len = std::max(len, offer);
        // With a hint of 200, an offer of 120 and a minimum hint of 150, the length becomes 150.
        // An offer of 0 or less sets no limit, so the hint stands.
        if (offer > 0) len = std::min(len, std::max({offer, minHintLen, minimumLen}));
        // minimumSize and preferredSize are floors that even a smaller offer cannot undercut.
        return std::max({len, minimumLen, preferredLen});
    };
    size = {ownLength(hint.width, horizontalPolicy, offered.width, minHint.width, minimumSize.width,
                      preferredSize.width),
            ownLength(hint.height, verticalPolicy, offered.height, minHint.height, minimumSize.height,
                      preferredSize.height)};
    // Must come before the gap total below, where n - 1 would wrap for n = 0.
    if (children.empty()) {
        layoutDirty = false;
        return;
    }

    const float s = detail::scaleOf(skin);
    const bool horizontal = orientation == 0;
    const std::int32_t mL = detail::styleToPixels(margins.left, s);
    const std::int32_t mT = detail::styleToPixels(margins.top, s);
    const std::int32_t mR = detail::styleToPixels(margins.right, s);
    const std::int32_t mB = detail::styleToPixels(margins.bottom, s);
    const std::int64_t g = detail::styleToPixels(spacing, s);
    const std::int64_t lead = horizontal ? mL : mT;
    const std::int64_t crossLead = horizontal ? mT : mL;
    // Can be negative when the margins exceed the box; the children then keep their minimum
    // lengths.
    const std::int64_t avail = std::int64_t{horizontal ? size.width : size.height} -
                               (horizontal ? mL + std::int64_t{mR} : mT + std::int64_t{mB});
    const std::int64_t crossAvail = std::int64_t{horizontal ? size.height : size.width} -
                                    (horizontal ? mT + std::int64_t{mB} : mL + std::int64_t{mR});
    const std::size_t n = children.size();
    const std::int64_t totalGap = g * static_cast<std::int64_t>(n - 1);

    const auto mainPolicy = [horizontal](const Widget& w) {
        return horizontal ? w.horizontalPolicy : w.verticalPolicy;
    };
    std::vector<std::int64_t> mins(n), prefs(n), crossPrefs(n), allotted(n);
    std::int64_t minSum = 0, growSum = 0, expandSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Widget& c = *children[i];
        const Size m = detail::minOf(c);
        const Size p = detail::prefOf(c);
        mins[i] = horizontal ? m.width : m.height;
        prefs[i] = horizontal ? p.width : p.height;
        crossPrefs[i] = horizontal ? p.height : p.width;
        minSum += mins[i];
        if (detail::grows(mainPolicy(c))) growSum += stretchOf(c);
        if (mainPolicy(c) == SizePolicy::Expanding) expandSum += stretchOf(c);
        allotted[i] = mins[i];
    }
    // If at least one child is Expanding, only such children share the spare space; otherwise all
    // growing ones do.
    const std::int64_t stretchTotal = expandSum != 0 ? expandSum : growSum;

    // At 0 or below nothing is shrunk further: the children stay at their minimums and may reach
    // past the box.
    std::int64_t surplus = avail - totalGap - minSum;
    if (surplus > 0) {
        // Grow towards the preferred lengths first, whatever the policies.
        std::int64_t want = 0;
        for (std::size_t i = 0; i < n; ++i) want += std::max<std::int64_t>(0, prefs[i] - mins[i]);
        if (want > 0) {
            // Minimums 10 and 10, preferred 20 and 30, surplus 14: want is 30, the shares round
            // down to 4 and 9, and the pixel left over goes to the last child, giving 14 and 20.
            const std::int64_t give = std::min(surplus, want);
            std::int64_t handed = 0;
            std::size_t last = n;
            for (std::size_t i = 0; i < n; ++i) {
                if (prefs[i] <= mins[i]) continue;
                const std::int64_t add = (prefs[i] - mins[i]) * give / want;
                allotted[i] = mins[i] + add;
                handed += add;
                last = i;
            }
            if (handed < give && last != n)
                allotted[last] = std::min(allotted[last] + (give - handed), prefs[last]);
            // Something remains only when every child has reached its preferred length.
            surplus -= give;
        }
        // Then share what is left by stretch among the eligible children.
        if (surplus > 0 && stretchTotal > 0) {
            std::int64_t handed = 0;
            std::size_t last = n;
            for (std::size_t i = 0; i < n; ++i) {
                const SizePolicy policy = mainPolicy(*children[i]);
                const bool eligible =
                    expandSum != 0 ? policy == SizePolicy::Expanding : detail::grows(policy);
                if (!eligible) continue;
                // A surplus of 10 over stretches 1 and 2 gives 3 and 6; the last eligible child
                // takes the remaining 1, so no pixel is lost to rounding.
                const std::int64_t add = stretchOf(*children[i]) * surplus / stretchTotal;
                allotted[i] += add;
                handed += add;
                last = i;
            }
            if (last != n) allotted[last] += surplus - handed;
        }
    }

    std::int64_t cursor = lead;
    for (std::size_t i = 0; i < n; ++i) {
        Widget& c = *children[i];
        const SizePolicy crossPolicy = horizontal ? c.verticalPolicy : c.horizontalPolicy;
        // Only an Expanding child is offered the full cross length; others get their preferred
        // one, cut to the room available.
        const std::int64_t crossOffer =
            crossPolicy == SizePolicy::Expanding ? crossAvail : std::min(crossPrefs[i], crossAvail);
        const std::int32_t a = detail::clampToInt(allotted[i]);
        const std::int32_t cross = detail::clampToInt(crossOffer);
        // Written directly, without moving the child's subtree: its resize lays the subtree out here.
        c.pos = horizontal ? Pos{detail::clampToInt(pos.x + cursor), detail::clampToInt(pos.y + crossLead)}
                           : Pos{detail::clampToInt(pos.x + crossLead), detail::clampToInt(pos.y + cursor)};
        c.resize(horizontal ? Size{a, cross} : Size{cross, a});
        // A child may settle on another size than it was offered, so alignment uses the size it
        // really took.
        const std::int64_t mainResult = horizontal ? c.size.width : c.size.height;
        const std::int64_t crossResult = horizontal ? c.size.height : c.size.width;
        // A child shorter than its slot is centred in it: 30 in a slot of 50 starts 10 further on.
        // A longer one starts at the slot's edge.
        const std::int64_t mainOffset =
            allotted[i] - mainResult > 0 ? cursor + (allotted[i] - mainResult) / 2 : cursor;
        std::int64_t crossOffset = crossLead;
        const std::int64_t crossLeft = crossAvail - crossResult;
        if (crossLeft > 0) {
            // With 100 available and a child of 40, alignment 1 shifts it by 30 and alignment 2 by
            // 60; other values leave it at the leading edge.
            if (alignment == 1) crossOffset += crossLeft / 2;
            if (alignment == 2) crossOffset += crossLeft;
        }
        // One correction moves the laid-out subtree without laying it out again.
        detail::moveTo(
            c, horizontal
                   ? Pos{detail::clampToInt(pos.x + mainOffset), detail::clampToInt(pos.y + crossOffset)}
                   : Pos{detail::clampToInt(pos.x + crossOffset), detail::clampToInt(pos.y + mainOffset)});
        // Advances by the slot, not by the child's actual size, so one child's choice does not
        // displace the next.
        cursor += allotted[i] + g;
    }
    // Cleared last; while it is set, invalidateLayout stops here and does not reach the ancestors.
    layoutDirty = false;
}

void BoxLayout::setSkin(Skin* newSkin) {
    Widget::setSkin(newSkin);
    for (const auto& child : children) child->setSkin(newSkin);
}

// Searches backwards because later children are drawn on top. A child that contains the point but
// returns no hit lets the search go on, and the box itself is the fallback. Points outside the box
// miss even where a child reaches out.
std::shared_ptr<Widget> BoxLayout::childAt(const Pos& p) {
    if (!Widget::contains(p)) return nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->contains(p)) continue;
        if (auto hit = (*it)->childAt(p)) return hit;
    }
    return shared_from_this();
}

void BoxLayout::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    // Children hold root coordinates, not offsets from the box, so each one has to shift as well.
    for (const auto& child : children) child->moveBy(delta);
}

// The box does not add itself; the order of the children is the focus order.
void BoxLayout::collectFocusChain(std::vector<Widget*>& chain) {
    for (const auto& child : children) child->collectFocusChain(chain);
}

} // namespace wy::ui
