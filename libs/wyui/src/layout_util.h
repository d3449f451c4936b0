// Measures and conversions shared by the layouts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "wyui/geometry.h"
#include "wyui/margins.h"
#include "wyui/skin.h"
#include "wyui/widget.h"

namespace wy::ui::detail {

inline std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The skin's UI scale, 1 without a skin.
inline float scaleOf(const Skin* skin) {
    return skin == nullptr ? 1.0f : skin->uiScale;
}

// Style units to pixels: v times the scale plus 0.5, truncated towards zero.
inline std::int32_t styleToPixels(std::int32_t v, float scale) {
    const double pixels = static_cast<double>(v) * static_cast<double>(scale) + 0.5;
    return clampToInt(static_cast<std::int64_t>(std::clamp(
        pixels, -2147483648.0, 2147483647.0))); // clamped before the conversion, which would overflow
}

inline bool grows(SizePolicy policy) {
    return policy == SizePolicy::Preferred || policy == SizePolicy::Expanding;
}

// Fixed and Maximum: the widget keeps its size and is centred in a larger cell.
inline bool keepsSize(SizePolicy policy) {
    return policy == SizePolicy::Fixed || policy == SizePolicy::Maximum;
}

// In each direction the largest of sizeHint(), preferredSize and minimumSize.
inline Size prefOf(Widget& w) {
    const Size hint = w.sizeHint();
    return {std::max({hint.width, w.preferredSize.width, w.minimumSize.width}),
            std::max({hint.height, w.preferredSize.height, w.minimumSize.height})};
}

// In each direction the larger of minimumSizeHint() and minimumSize.
inline Size minOf(Widget& w) {
    const Size hint = w.minimumSizeHint();
    return {std::max(hint.width, w.minimumSize.width), std::max(hint.height, w.minimumSize.height)};
}

// The intersection of two rectangles, in 64 bits so that no edge overflows; false when it is empty.
bool intersect(const Rect& a, const Rect& b, Rect& out);

// A container's own part of render: clip to its rectangle (no outsets), draw, unclip. False when the
// rectangle misses the clip, in which case nothing of the container, children included, is rendered.
bool renderOwnRect(Widget& widget, IRenderer& renderer, const Rect& clip);

// The size a form or grid takes when offered `offered`: on each axis its hint, grown to the offer when
// the policy grows, never below the widget's preferred or minimum size (such a layout never shrinks
// below its hint).
inline Size ownSizeNeverBelowHint(const Widget& w, const Size& hint, const Size& offered) {
    const auto length = [](std::int32_t hintLen, SizePolicy policy, std::int32_t offer,
                           std::int32_t minimumLen, std::int32_t preferredLen) {
        const std::int32_t len = grows(policy) ? std::max(hintLen, offer) : hintLen;
        return std::max({len, preferredLen, minimumLen});
    };
    return {
        length(hint.width, w.horizontalPolicy, offered.width, w.minimumSize.width, w.preferredSize.width),
        length(hint.height, w.verticalPolicy, offered.height, w.minimumSize.height, w.preferredSize.height)};
}

// Content extents plus the margins, in style units scaled by `scale`, clamped into int32.
inline Size withMargins(std::int64_t width, std::int64_t height, const Margins& margins, float scale) {
    width += std::int64_t{styleToPixels(margins.left, scale)} + styleToPixels(margins.right, scale);
    height += std::int64_t{styleToPixels(margins.top, scale)} + styleToPixels(margins.bottom, scale);
    return {clampToInt(width), clampToInt(height)};
}

// Moves a widget whose position was written directly to its final place, subtree included.
inline void moveTo(Widget& w, Pos target) {
    if (target != w.pos) w.moveBy({target.x - w.pos.x, target.y - w.pos.y});
}

} // namespace wy::ui::detail
