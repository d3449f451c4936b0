/*
 * Draws a group's box, pins and icon over a grid and lets the mouse drag corners and pins. It
 * works on a GroupEditState shared with its creator, so a drag changes that state directly and
 * then emits `changed`. The box is kept in box units and the pins in drawing units, which are
 * divided by unitScale before toWidget maps them to pixels. A press freezes the view and a release
 * frees it. Images are kept in memory and become textures during draw, the point where a renderer
 * is at hand.
 */
#include "group_preview.h"

#include "wyui/skin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace editor {

namespace {

// The lower limit in pixels per box unit; a very large box runs over the widget's edges instead of
// shrinking further.
constexpr float kMinViewScale = 4.0f;
constexpr float kViewMargin = 4.0f; // box units around the box, 2 on each side
constexpr int kHintWidth = 320;
constexpr int kHintHeight = 260;
constexpr std::uint8_t kBoxFillAlpha = 102;
// How far a grid coordinate may lie from a whole number and still get the whole-unit colour.
constexpr float kWholeUnitTolerance = 0.01f;
constexpr float kOutsideTolerance = 0.001f; // drawing units
constexpr std::uint8_t kDragNone = 0;
constexpr std::uint8_t kDragCorner = 1;
constexpr std::uint8_t kDragPin = 2;
// Pixel coordinates stay within this, so that sums and differences of two never overflow an int.
constexpr double kPixelLimit = 536870912.0; // 2^29
constexpr const char* kEmptyText = "No I/Os -- use the Generate I/Os button below";

// Casting a double that does not fit an int is undefined, so NaN becomes 0 and the rest is clamped
// before the cast.
int toPixel(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(std::round(v), -kPixelLimit, kPixelLimit));
}

// Halves round away from zero: 5 at a UI scale of 1.5 is 7.5 and gives 8 pixels.
int scaled(float value, float s) {
    return static_cast<int>(std::lroundf(value * s));
}

// Positions and sizes come in as 64-bit values, so callers can add and subtract pixel coordinates
// without overflowing an int.
void fill(wy::IRenderer& target, wy::Color c, std::int64_t x, std::int64_t y, std::int64_t w,
          std::int64_t h) {
    target.fillRect(wy::packColor(c), static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                    static_cast<float>(h));
}

} // namespace

// One changeable set for all previews, made on first use. A change shows the next time a preview
// is drawn.
GroupPreviewColors& groupPreviewColors() {
    static GroupPreviewColors colors;
    return colors;
}

// The unit is a divisor for the pin coordinates, so zero, a negative value or NaN is replaced by
// the default.
GroupPreview::GroupPreview(std::shared_ptr<GroupEditState> state_, float unitScale_)
    : state(std::move(state_)), unitScale(unitScale_ > 0.0f ? unitScale_ : kDefaultUnitScale) {
    horizontalPolicy = verticalPolicy = wy::ui::SizePolicy::Expanding;
    preferredSize = {kHintWidth, kHintHeight};
}

// The renderer holds this object as a resource client once a texture exists, so the destructor has
// to unregister it and free the textures.
GroupPreview::~GroupPreview() {
    detach();
}

// ---- settings --------------------------------------------------------------------------------------

void GroupPreview::setColor(wy::Color value) {
    color = value;
    update();
}

void GroupPreview::setShowIoNames(bool value) {
    if (value == showIoNames) return;
    showIoNames = value;
    update();
}

void GroupPreview::setBackdrop(const core::Image& image, core::Vec2 topLeft, core::Vec2 bottomRight) {
    backdrop = image;
    backdropMin = topLeft;
    backdropMax = bottomRight;
    if (backdrop.width > 0 && backdrop.height > 0) {
        // Only marked here; ensureTexture uploads the new image at the next draw. An empty image
        // drops the old texture at once.
        backdropDirty = true;
    } else {
        backdropDirty = false;
        destroyTexture(backdropTexture);
    }
    update();
}

void GroupPreview::clearBackdrop() {
    backdrop = core::Image();
    backdropDirty = false;
    destroyTexture(backdropTexture);
    update();
}

void GroupPreview::setIcon(const core::Image& image) {
    icon = image;
    if (icon.width > 0 && icon.height > 0) {
        iconDirty = true;
    } else {
        iconDirty = false;
        // This frees the backdrop's texture too and leaves the renderer. The backdrop image itself
        // is kept, so the next draw uploads it again and registers anew.
        detach();
    }
    update();
}

void GroupPreview::clearIcon() {
    icon = core::Image();
    iconDirty = false;
    detach();
    update();
}

// Does not repaint; the caller follows up with update().
void GroupPreview::releaseFrozenView() {
    viewFrozen = false;
}

// ---- view transform ----------------------------------------------------------------------------------

float GroupPreview::uiScale() const {
    return skin != nullptr ? skin->uiScale : 1.0f;
}

// Picks the largest scale at which the box and its margin fit both ways. In a 320 x 260 widget a
// box with all four extents at 2 needs 8 units each way: 320 / 8 = 40 across, 260 / 8 = 32.5 down,
// so the scale is 32.5. Extents of 1 or less are not divided by, which keeps zero out of the
// divisor.
float GroupPreview::viewScale() const {
    if (viewFrozen) return frozenScale;
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    const float dx = state->x1 + state->x2 + kViewMargin;
    const float dy = state->y1 + state->y2 + kViewMargin;
    const float sx = dx > 1.0f ? w / dx : w;
    const float sy = dy > 1.0f ? h / dy : h;
    const float scale = std::min(sx, sy);
    return scale > kMinViewScale ? scale : kMinViewScale;
}

// The box coordinate at the widget's top left corner, chosen so that the box is centred. In the
// example of viewScale, 260 / 32.5 = 8 units fit down, 4 are free, half of them go above the box,
// and the origin's y is -2 - 2 = -4.
core::Vec2 GroupPreview::viewOrigin() const {
    if (viewFrozen) return frozenOrigin;
    const float scale = viewScale();
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    return {-state->x1 - (w / scale - (state->x1 + state->x2)) * 0.5f,
            -state->y1 - (h / scale - (state->y1 + state->y2)) * 0.5f};
}

wy::Pos GroupPreview::toWidget(core::Vec2 p) const {
    const float scale = viewScale();
    const core::Vec2 o = viewOrigin();
    // Rounded as lroundf would, without its range limit.
    const float x = (p.x - o.x) * scale;
    const float y = (p.y - o.y) * scale;
    return {toPixel(pos.x + std::round(static_cast<double>(x))),
            toPixel(pos.y + std::round(static_cast<double>(y)))};
}

// The inverse of toWidget except for the rounding to pixels. Both read the same scale and origin,
// so a frozen view applies to drawing and mouse alike.
core::Vec2 GroupPreview::fromWidget(wy::Pos q) const {
    const float scale = viewScale();
    const core::Vec2 o = viewOrigin();
    return {static_cast<float>(q.x - pos.x) / scale + o.x, static_cast<float>(q.y - pos.y) / scale + o.y};
}

// Rounds to the nearest half unit: 1.3 becomes 2.6, then 3, then 1.5. Ties go away from zero, so
// 0.25 gives 0.5.
float GroupPreview::snapHalf(float v) {
    return std::roundf(2.0f * v) / 2.0f;
}

// Clockwise from the top left, y growing downwards. mouseMove tells from the index which sides to
// move, so the order must stay.
std::array<core::Vec2, 4> GroupPreview::corners() const {
    const GroupEditState& s = *state;
    return {core::Vec2(-s.x1, -s.y1), core::Vec2(s.x2, -s.y1), core::Vec2(s.x2, s.y2),
            core::Vec2(-s.x1, s.y2)};
}

// The side is the shorter dimension of the box, and its extents serve both axes. A box reaching 3
// to the left and right and 1 up and down gives the square from (-1, -1) to (1, 1).
std::array<core::Vec2, 2> GroupPreview::iconSquare() const {
    const GroupEditState& s = *state;
    const float across = s.x1 + s.x2;
    const float down = s.y1 + s.y2;
    if (across > down) return {core::Vec2(-s.y1, -s.y1), core::Vec2(s.y2, s.y2)};
    if (across < down) return {core::Vec2(-s.x1, -s.x1), core::Vec2(s.x2, s.x2)};
    return {core::Vec2(-s.x1, -s.y1), core::Vec2(s.x2, s.y2)};
}

// Falls back to direction and index when there is no name, or fewer names than pins: a nameless
// output at index 2 reads "out2".
std::string GroupPreview::pinLabel(std::size_t i) const {
    if (i < state->names.size() && !state->names[i].empty()) return state->names[i];
    const bool out = i < state->io.size() && state->io[i].out;
    return (out ? "out" : "in") + std::to_string(i);
}

// ---- drawing -------------------------------------------------------------------------------------------

void GroupPreview::draw(const wy::ui::PaintContext& context) {
    if (context.renderer == nullptr) return;
    wy::IRenderer& target = *context.renderer;
    const GroupPreviewColors& colors = groupPreviewColors();
    const GroupEditState& s = *state;
    const float ui = uiScale();
    const float scale = viewScale();
    const core::Vec2 origin = viewOrigin();

    // Painting goes from back to front: background, backdrop, grid, origin cross, box fill, icon,
    // frame, pins, corner handles. Moving a step changes what covers what.
    fill(target, colors.background, pos.x, pos.y, size.width, size.height);

    if (ensureTexture(target, backdrop, backdropTexture, backdropDirty)) {
        const wy::Pos tl = toWidget(backdropMin);
        const wy::Pos br = toWidget(backdropMax);
        // A rectangle that rounding has shrunk to nothing is skipped.
        if (tl.x < br.x && tl.y < br.y)
            target.drawTexture(backdropTexture, wy::packColor(colors.tint), static_cast<float>(tl.x),
                               static_cast<float>(tl.y), static_cast<float>(br.x - tl.x),
                               static_cast<float>(br.y - tl.y), 0.0f, 0.0f, 1.0f, 1.0f);
    }

    drawGrid(target, scale, origin);

    const wy::Pos c = toWidget({0.0f, 0.0f});
    const int d = scaled(5.0f, ui);
    fill(target, colors.originCross, std::int64_t{c.x} - d, c.y, 2 * std::int64_t{d}, 1);
    fill(target, colors.originCross, c.x, std::int64_t{c.y} - d, 1, 2 * std::int64_t{d});

    const wy::Pos g = toWidget({-s.x1, -s.y1});
    const wy::Pos h = toWidget({s.x2, s.y2});
    const std::int64_t boxW = std::int64_t{h.x} - g.x;
    const std::int64_t boxH = std::int64_t{h.y} - g.y;
    wy::Color boxFill = color;
    boxFill.a = kBoxFillAlpha;
    fill(target, boxFill, g.x, g.y, boxW, boxH);

    if (ensureTexture(target, icon, iconTexture, iconDirty)) {
        const std::array<core::Vec2, 2> square = iconSquare();
        const wy::Pos a = toWidget(square[0]);
        const wy::Pos b = toWidget(square[1]);
        if (b.x > a.x && b.y > a.y)
            target.drawTexture(iconTexture, wy::packColor(colors.tint), static_cast<float>(a.x),
                               static_cast<float>(a.y), static_cast<float>(b.x - a.x),
                               static_cast<float>(b.y - a.y), 0.0f, 0.0f, 1.0f, 1.0f);
    }

    // The strips lie inside the box edges, which is why the bottom and right ones start `t` before
    // `h`. At least one pixel keeps the frame visible at a small UI scale.
    const int t = std::max(1, scaled(2.0f, ui));
    fill(target, color, g.x, g.y, boxW, t);
    fill(target, color, g.x, std::int64_t{h.y} - t, boxW, t);
    fill(target, color, g.x, g.y, t, boxH);
    fill(target, color, std::int64_t{h.x} - t, g.y, t, boxH);

    const int a = scaled(7.0f, ui);
    // Shifts a handle so that it is centred on its point: at scale 1, `a` is 7 and `m` is -3,
    // covering pixels -3 to 3.
    const int m = -(a / 2);
    drawPins(target, a, m, ui);

    for (const core::Vec2& corner : corners()) {
        const wy::Pos p = toWidget(corner);
        fill(target, colors.handle, std::int64_t{p.x} + m, std::int64_t{p.y} + m, a, a);
    }

    if (skin != nullptr && s.io.empty()) {
        constexpr int kLeft = 0;
        constexpr int kBottom = 2;
        skin->drawText(target, {pos.x + scaled(8.0f, ui), pos.y + size.height - scaled(8.0f, ui)}, kEmptyText,
                       kLeft, kBottom, colors.emptyText);
    }
}

// Lines are counted with an integer and placed in double: a float stepping by 0.5 stops growing far
// from the origin. Two lines never share a pixel.
void GroupPreview::drawGrid(wy::IRenderer& target, float scale, core::Vec2 origin) {
    const GroupPreviewColors& colors = groupPreviewColors();
    const auto lineColor = [&](double v) {
        return std::abs(v - std::round(v)) < kWholeUnitTolerance ? colors.gridWhole : colors.gridHalf;
    };
    const auto pixelOf = [&](double v, float o, int base) {
        return toPixel(base + std::round((v - o) * scale));
    };
    const double endX = static_cast<double>(origin.x) + size.width / static_cast<double>(scale);
    // Snapping may start up to a quarter unit outside the edge. It cannot miss a visible line,
    // since lines stand half a unit apart.
    const double startX = snapHalf(origin.x);
    int last = 0;
    bool any = false;
    for (std::int64_t k = 0;; ++k) {
        const double x = startX + 0.5 * static_cast<double>(k);
        // Written as a negation so that NaN ends the loop too.
        if (!(x <= endX)) break;
        const int px = pixelOf(x, origin.x, pos.x);
        if (any && px == last) continue;
        any = true;
        last = px;
        fill(target, lineColor(x), px, pos.y, 1, size.height);
    }
    const double endY = static_cast<double>(origin.y) + size.height / static_cast<double>(scale);
    const double startY = snapHalf(origin.y);
    // Reset, or the first horizontal line would be compared with the pixel of the last vertical
    // one.
    any = false;
    for (std::int64_t k = 0;; ++k) {
        const double y = startY + 0.5 * static_cast<double>(k);
        if (!(y <= endY)) break;
        const int py = pixelOf(y, origin.y, pos.y);
        if (any && py == last) continue;
        any = true;
        last = py;
        fill(target, lineColor(y), pos.x, py, size.width, 1);
    }
}

void GroupPreview::drawPins(wy::IRenderer& target, int a, int m, float ui) {
    const GroupPreviewColors& colors = groupPreviewColors();
    const GroupEditState& s = *state;
    const float u = unitScale;
    for (std::size_t i = 0; i < s.io.size(); ++i) {
        const IoEntry& pin = s.io[i];
        const wy::Color pinColor = pin.out ? colors.outputPin : colors.inputPin;
        const wy::Pos p = toWidget({pin.x1 / u, pin.y1 / u});
        // The point of the box nearest to the pin, in drawing units. With u = 10 and x2 = 3, a pin
        // at x = 50 is held at 30, and the connecting line starts there.
        const core::Vec2 k(std::max(std::min(pin.x1, s.x2 * u), -s.x1 * u),
                           std::max(std::min(pin.y1, s.y2 * u), -s.y1 * u));
        const wy::Pos v = toWidget({k.x / u, k.y / u});
        const bool outside = pin.x1 < -s.x1 * u - kOutsideTolerance ||
                             pin.x1 > s.x2 * u + kOutsideTolerance ||
                             pin.y1 < -s.y1 * u - kOutsideTolerance || pin.y1 > s.y2 * u + kOutsideTolerance;
        if (outside) {
            // An angled connection: across at the pin's height, then up or down at the box point.
            // The + 1 includes both end pixels, so the two parts meet in the corner.
            fill(target, pinColor, std::min(v.x, p.x), p.y, std::abs(std::int64_t{v.x} - p.x) + 1, 1);
            fill(target, pinColor, v.x, std::min(p.y, v.y), 1, std::abs(std::int64_t{p.y} - v.y) + 1);
        }
        fill(target, pinColor, std::int64_t{p.x} + m, std::int64_t{p.y} + m, a, a);

        if (!showIoNames || skin == nullptr) continue;
        // Points from the pin's inner end to its outer end. The label goes on that side along the
        // longer axis, aligned so that the text runs away from the pin: dx < 0 puts it to the left
        // and right-aligned. Equal lengths count as horizontal.
        const float dx = pin.x1 - pin.x2;
        const float dy = pin.y1 - pin.y2;
        const int g = scaled(6.0f, ui);
        constexpr int kStart = 0; // left or top
        constexpr int kCentre = 1;
        constexpr int kEnd = 2; // right or bottom
        wy::Pos anchor = p;
        int hAlign = kCentre;
        int vAlign = kCentre;
        if (std::abs(dx) >= std::abs(dy)) {
            anchor.x = dx < 0.0f ? p.x - g : p.x + g;
            hAlign = dx < 0.0f ? kEnd : kStart;
        } else {
            anchor.y = dy < 0.0f ? p.y - g : p.y + g;
            vAlign = dy < 0.0f ? kEnd : kStart;
        }
        skin->drawText(target, anchor, pinLabel(i), hAlign, vAlign, pinColor);
    }
}

wy::Size GroupPreview::sizeHint() {
    if (skin == nullptr) return {kHintWidth, kHintHeight};
    return {scaled(kHintWidth, skin->uiScale), scaled(kHintHeight, skin->uiScale)};
}

void GroupPreview::resize(const wy::Size& offered) {
    // Refreshed here because the constructor set the unscaled size, before any skin could supply a
    // scale.
    preferredSize = sizeHint();
    Widget::resize(offered);
}

// ---- textures --------------------------------------------------------------------------------------------

bool GroupPreview::ensureTexture(wy::IRenderer& target, const core::Image& image, wy::TextureHandle& texture,
                                 bool& dirty) {
    if (image.width <= 0 || image.height <= 0) return false;
    // A texture counts as usable only while a renderer is remembered. If its image has changed, it
    // is destroyed and made again below.
    if (renderer != nullptr && texture != 0) {
        if (!dirty) return true;
        renderer->destroyTexture(texture);
        texture = 0;
    }
    texture = target.createTexture(image.width, image.height, image.pixels.data(), true);
    dirty = false;
    if (texture == 0) return false;
    // Registration happens with the first texture only; the backdrop and the icon share it.
    if (renderer == nullptr) {
        renderer = &target;
        target.addResourceClient(this);
    }
    return true;
}

void GroupPreview::destroyTexture(wy::TextureHandle& texture) {
    if (renderer != nullptr && texture != 0) renderer->destroyTexture(texture);
    texture = 0;
}

void GroupPreview::detach() {
    if (renderer == nullptr) return;
    // The textures go first, since destroyTexture does nothing once the renderer is forgotten.
    destroyTexture(backdropTexture);
    destroyTexture(iconTexture);
    renderer->removeResourceClient(this);
    renderer = nullptr;
}

// Unlike detach, this only forgets the handles: it neither destroys a texture nor unregisters.
void GroupPreview::releaseResources() {
    backdropTexture = 0;
    iconTexture = 0;
    renderer = nullptr;
}

void GroupPreview::invalidateResources() {
    releaseResources();
    // The images are still in memory, so the next draw can upload them again.
    if (backdrop.width > 0 && backdrop.height > 0) backdropDirty = true;
    if (icon.width > 0 && icon.height > 0) iconDirty = true;
}

// ---- mouse editing -------------------------------------------------------------------------------------

void GroupPreview::mousePress(const wy::ui::MouseEvent& event) {
    constexpr int kLeftButton = 0;
    if (event.button != kLeftButton) return;
    // A hit is a square reaching 10 scaled pixels each way from the point, larger than the drawn
    // handle and thus easier to catch.
    const long r = std::lroundf(10.0f * uiScale());
    const auto hits = [&](wy::Pos p) {
        return std::abs(std::int64_t{event.pos.x} - p.x) <= r &&
               std::abs(std::int64_t{event.pos.y} - p.y) <= r;
    };
    std::uint8_t mode = kDragNone;
    int index = -1;
    // Pins are tried before corners, so a pin lying on a corner is the one dragged. Among
    // overlapping pins the lowest index wins.
    for (std::size_t i = 0; i < state->io.size() && mode == kDragNone; ++i) {
        const IoEntry& pin = state->io[i];
        if (hits(toWidget({pin.x1 / unitScale, pin.y1 / unitScale}))) {
            mode = kDragPin;
            index = static_cast<int>(i);
        }
    }
    if (mode == kDragNone) {
        const std::array<core::Vec2, 4> all = corners();
        for (int k = 0; k < 4 && mode == kDragNone; ++k) {
            if (hits(toWidget(all[static_cast<std::size_t>(k)]))) {
                mode = kDragCorner;
                index = k;
            }
        }
    }
    if (mode == kDragNone) return;
    dragMode = mode;
    dragIndex = index;
    // Without the frozen view, each step of a corner drag would rescale the picture under the
    // pointer. Scale and origin are read before the flag is set, because afterwards both functions
    // return the stored values.
    if (!viewFrozen) {
        frozenScale = viewScale();
        frozenOrigin = viewOrigin();
        viewFrozen = true;
    }
}

void GroupPreview::mouseMove(const wy::ui::MouseEvent& event) {
    if (dragMode == kDragNone) return;
    const core::Vec2 q = fromWidget(event.pos);
    GroupEditState& s = *state;
    if (dragMode == kDragCorner) {
        const float e = snapHalf(q.x);
        const float f = snapHalf(q.y);
        const int k = dragIndex;
        // The index follows corners(): 1 and 2 move the right side, 0 and 3 the left, 2 and 3 the
        // bottom, 0 and 1 the top. Each extent stays at least 0.5, so the origin remains inside
        // the box. Dragging corner 0 to (-2.3, 0.4) snaps to (-2.5, 0.5) and gives x1 = 2.5, y1 =
        // 0.5.
        if (k == 1 || k == 2) s.x2 = e > 0.5f ? e : 0.5f;
        if (k == 0 || k == 3) s.x1 = e < -0.5f ? -e : 0.5f;
        if (k == 2 || k == 3) s.y2 = f > 0.5f ? f : 0.5f;
        if (k == 0 || k == 1) s.y1 = f < -0.5f ? -f : 0.5f;
    } else if (dragIndex >= 0 && static_cast<std::size_t>(dragIndex) < s.io.size()) {
        const float hx = snapHalf(q.x);
        const float vy = snapHalf(q.y);
        // The inner end lies half a unit from the pin towards the box centre, along the axis on
        // which the pin is further off. With the centre at (0, 0), a pin at (3, 1) gets its inner
        // end at (2.5, 1). A tie goes to the vertical axis.
        const float cx = (s.x2 - s.x1) * 0.5f;
        const float cy = (s.y2 - s.y1) * 0.5f;
        core::Vec2 inner(hx, vy);
        if (std::abs(hx - cx) > std::abs(vy - cy))
            inner.x = hx > cx ? hx - 0.5f : hx + 0.5f;
        else
            inner.y = vy > cy ? vy - 0.5f : vy + 0.5f;
        IoEntry& pin = s.io[static_cast<std::size_t>(dragIndex)];
        // Back to drawing units, the form in which the pins are stored and saved.
        pin.x1 = hx * unitScale;
        pin.y1 = vy * unitScale;
        pin.x2 = inner.x * unitScale;
        pin.y2 = inner.y * unitScale;
    }
    update();
    changed.emit();
}

// Any button ends the drag. With the view no longer frozen, the repaint fits the scale to the
// edited box.
void GroupPreview::mouseRelease(const wy::ui::MouseEvent&) {
    dragMode = kDragNone;
    dragIndex = -1;
    viewFrozen = false;
    update();
}

} // namespace editor
