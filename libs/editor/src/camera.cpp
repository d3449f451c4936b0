// The camera's view computations.
#include "editor/camera.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

// The camera with its view rectangle's centre on the world point c, at zoom z.
Camera centredAt(core::Vec2 c, const ViewRect& rect, float z) {
    Camera result;
    result.pos = core::Vec2((rect.x + rect.width / 2.0f) / z, (rect.y + rect.height / 2.0f) / z) - c;
    result.zoom = z;
    return result;
}

} // namespace

float Camera::clampZoom(float z) {
    if (!(z < maxZoom)) return maxZoom; // NaN included
    return z > minZoom ? z : minZoom;
}

Camera Camera::centeredOn(core::Vec2 p, const ViewRect& rect) const {
    return centredAt(p, rect, clampZoom(zoom));
}

Camera Camera::fitRect(const WorldBox& box, const ViewRect& rect, float margin) const {
    // Also a NaN size: there is nothing to fit into.
    if (!(rect.width > 0.0f && rect.height > 0.0f)) return *this;
    const float f = margin > 0.0f ? 1.0f / (2.0f * margin + 1.0f) : 1.0f;
    const float dx = box.x2 - box.x1;
    const float dy = box.y2 - box.y1;
    float z = zoom;
    if (dx > 0.0f && dy > 0.0f) {
        z = std::min(rect.width * f / dx, rect.height * f / dy);
    } else if (dx > 0.0f) {
        z = rect.width * f / dx;
    } else if (dy > 0.0f) {
        z = rect.height * f / dy;
    }
    const core::Vec2 centre((box.x1 + box.x2) / 2.0f, (box.y1 + box.y2) / 2.0f);
    return centredAt(centre, rect, clampZoom(z));
}

Camera Camera::fitRect(const WorldBox& box, core::SizeT<float> size, float margin) const {
    return fitRect(box, ViewRect{0.0f, 0.0f, size.wid, size.hei}, margin);
}

Camera Camera::zoomedAt(float factor, core::Vec2 s) const {
    Camera result;
    result.zoom = clampZoom(zoom * factor);
    // The old zoom as it was (unclamped): the world point shown at s under this camera stays there.
    result.pos = pos + core::Vec2(s.x / result.zoom - s.x / zoom, s.y / result.zoom - s.y / zoom);
    return result;
}

Camera Camera::panned(core::Vec2 d) const {
    Camera result = *this;
    result.pos = pos - core::Vec2(d.x / zoom, d.y / zoom);
    return result;
}

Camera Camera::interpolated(const Camera& target, core::SizeT<float> size, float t) const {
    if (!(t < 1.0f)) {
        t = 1.0f; // NaN included
    } else if (t <= 0.0f) {
        t = 0.0f;
    }
    const float a = std::max(zoom, minZoom);
    const float b = std::max(target.zoom, minZoom);
    Camera result = *this;
    if (a <= minZoom && b <= minZoom) {
        result.zoom = minZoom;
    } else {
        result.zoom = clampZoom(a * static_cast<float>(std::pow(b / a, t)));
    }
    if (!(size.wid > 0.0f && size.hei > 0.0f)) return result;

    const core::Vec2 h(size.wid / 2.0f, size.hei / 2.0f);
    const core::Vec2 c0 = worldAt(h);
    const core::Vec2 c1 = target.worldAt(h);
    const core::Vec2 c = core::Vec2::lerp(c0, c1, t);
    result.pos = core::Vec2(h.x / result.zoom, h.y / result.zoom) - c;
    return result;
}

} // namespace editor
