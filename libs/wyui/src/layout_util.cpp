/*
 * Intersects rectangles and draws a widget inside the part of its rectangle that survives the
 * clip.
 */
#include "layout_util.h"

#include "wyui/renderer.h"

namespace wy::ui::detail {

bool intersect(const Rect& a, const Rect& b, Rect& out) {
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t top = std::max(a.y, b.y);
    const std::int64_t right = std::min(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom = std::min(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    // Touching edges count as a miss: x 0 with width 10 against x 10 gives right - left = 0, and
    // `out` stays unwritten.
    if (right - left <= 0 || bottom - top <= 0) return false;
    out = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), clampToInt(right - left),
           clampToInt(bottom - top)};
    return true;
}

bool renderOwnRect(Widget& widget, IRenderer& renderer, const Rect& clip) {
    Rect visible;
    if (!intersect({widget.pos.x, widget.pos.y, widget.size.width, widget.size.height}, clip, visible))
        return false;
    // The renderer's clip and the context's rectangle are the same, so drawing and culling agree.
    renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
    widget.draw(PaintContext{&renderer, visible});
    renderer.popClip();
    return true;
}

} // namespace wy::ui::detail
