// The editor's control of the camera apart from the tools: animated fits and centring, the zoom
// region, the immediate zoom and pan steps, the held view keys and the zoom region's overlay.
#include "editor.h"

#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace keys = input::keys;

namespace {

constexpr float kMinPanStep = 8.0f;
constexpr float kPanStepFraction = 0.0625f; // of the viewport's shorter side
constexpr float kZoomStepIn = 1.21f;
// The two factors multiply to 1, so a step in and a step out leave the scale as it was, apart from
// rounding.
constexpr float kZoomStepOut = 0.82644624f; // 1 / 1.21
constexpr float kFitMargin = 0.05f;
// Counted in frames, not seconds: 17 steps of 0.06 make 1.02, the first sum past 1, so a move ends
// on its 17th frame at any frame rate.
constexpr float kMoveStep = 0.06f; // animation progress per frame of fits, centring and regions
constexpr double kRepeatDelay = 0.25;
constexpr double kZoomRate = 8.0;   // per second
constexpr double kArrowRate = 20.0; // per second
// A region smaller than this in both directions is taken for a click.
constexpr float kMinRegion = 8.0f;
constexpr std::uint32_t kGuideColor = 0xdcffffffu; // white, alpha 220

struct ArrowRow {
    int key;
    int dx;
    int dy;
    Editor::Repeater repeater;
};
constexpr ArrowRow kArrows[] = {
    {keys::Left, -1, 0, Editor::RepeatLeft},
    {keys::Right, 1, 0, Editor::RepeatRight},
    {keys::Up, 0, -1, Editor::RepeatUp},
    {keys::Down, 0, 1, Editor::RepeatDown},
};

// Eases the last 5 % of a move.
const core::PiecewiseLinear& easing() {
    static const core::PiecewiseLinear curve{{0.0f, 0.0f}, {0.95f, 0.95f}, {1.0f, 1.0f}};
    return curve;
}

} // namespace

ViewRect Editor::viewportRect() const {
    // A canvas rectangle without area cannot be fitted into, so the whole viewport stands in for
    // it.
    if (canvasRect.width > 0.0f && canvasRect.height > 0.0f) return canvasRect;
    return {0.0f, 0.0f, viewport.x, viewport.y};
}

float Editor::panStepSize() const {
    // A sixteenth of the shorter side: 50 pixels for 1280 x 800. Below 128 pixels the floor of 8
    // takes over.
    return std::max(kMinPanStep, std::min(viewport.x, viewport.y) * kPanStepFraction);
}

void Editor::animateCameraTo(const Camera& target, float step) {
    // Only the camera part of the editor is copied. A move begun during another one starts from
    // where the view is now, so it does not jump; the camera itself first changes in
    // stepCameraAnimation.
    cameraStart = static_cast<const Camera&>(*this);
    cameraTarget = target;
    cameraProgress = 0.0f;
    cameraStep = step;
    cameraAnimating = true;
}

void Editor::stepCameraAnimation() {
    cameraProgress += cameraStep;
    // Clamped before the curve is evaluated, so that the last frame lands on the target instead of
    // running past it.
    if (cameraProgress > 1.0f) {
        cameraAnimating = false;
        cameraProgress = 1.0f;
    }
    const float eased = easing().evaluate(cameraProgress);
    // Computed from the two stored ends, not from the present camera: any other change to the
    // camera during a move is overwritten by the next step.
    static_cast<Camera&>(*this) = cameraStart.interpolated(cameraTarget, {viewport.x, viewport.y}, eased);
}

void Editor::fitToView() {
    if (current == nullptr) return;
    const auto [lo, hi] = current->bounds(0.0f);
    animateCameraTo(fitRect(WorldBox{lo.x, lo.y, hi.x, hi.y}, viewportRect(), kFitMargin), kMoveStep);
}

bool Editor::fitToViewIfNoneShown() {
    if (current == nullptr) return false;
    const auto [lo, hi] = current->bounds(0.0f);
    if (lo == hi) return false; // nothing drawn, or a single point: nothing to bring into view
    const ViewRect v = viewportRect();
    // Two opposite corners are enough; the min and max below make the test independent of which
    // way the axes run. Touching edges count as overlapping. The test uses the drawing's bounding
    // box, so a view of an empty spot inside that box is left alone.
    const core::Vec2 a = worldAt({v.x, v.y});
    const core::Vec2 b = worldAt({v.x + v.width, v.y + v.height});
    const bool overlaps = lo.x <= std::max(a.x, b.x) && hi.x >= std::min(a.x, b.x) &&
                          lo.y <= std::max(a.y, b.y) && hi.y >= std::min(a.y, b.y);
    if (overlaps) return false;
    fitToView();
    return true;
}

void Editor::centreOnOrigin() {
    animateCameraTo(centeredOn(core::Vec2(0.0f, 0.0f), viewportRect()), kMoveStep);
}

void Editor::zoomStep(bool in) {
    const ViewRect r = viewportRect();
    const core::Vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    static_cast<Camera&>(*this) = zoomedAt(in ? kZoomStepIn : kZoomStepOut, centre);
}

void Editor::panStep(int dx, int dy) {
    const float step = panStepSize();
    static_cast<Camera&>(*this) =
        panned(core::Vec2(static_cast<float>(dx) * step, static_cast<float>(dy) * step));
}

void Editor::beginZoomRegion() {
    // A request during a camera move is dropped. State 1 waits for the button press, state 2
    // follows the drag, 0 is off.
    if (cameraAnimating) return;
    zoomRegionState = 1;
    if (log != nullptr) log->event("zoom region: drag a rectangle, Escape to cancel");
}

// Returns true when the view has used this frame. The order sets the priority: an open zoom region
// takes everything, then the one-shot keys, then the zoom keys, and the arrows come last.
bool Editor::updateViewNavigation() {
    input::Source& in = *input;
    if (uiTakesInput()) {
        // Repeaters are stopped while the interface has the input, so a key still held afterwards
        // starts over instead of continuing its old repeat. A zoom region in progress keeps its
        // state.
        for (KeyRepeat& r : repeaters) r.active = false;
        return false;
    }

    if (zoomRegionState != 0) {
        // Tested before the two states, so that cancelling works both while waiting for the press
        // and during the drag.
        if (in.keyPressed(keys::Escape) || in.mousePressed(1)) {
            zoomRegionState = 0;
            if (log != nullptr) log->event("zoom region cancelled");
            return true;
        }
        if (zoomRegionState == 1) {
            if (in.mousePressed(0)) {
                zoomRegionState = 2;
                zoomRegionStart = cursor_pos_screen;
            }
            return true;
        }
        if (in.mouseDown(0)) return true;
        // Cleared before the size test, so a click and a real region both leave the mode.
        zoomRegionState = 0;
        const core::Vec2 a = zoomRegionStart;
        const core::Vec2 b = cursor_pos_screen;
        // Both sides must be short: a drag of 100 by 3 pixels still counts as a region.
        if (std::fabs(b.x - a.x) < kMinRegion && std::fabs(b.y - a.y) < kMinRegion) {
            if (log != nullptr) log->event("zoom region cancelled");
            return true;
        }
        const core::Vec2 wa = worldAt(a);
        const core::Vec2 wb = worldAt(b);
        // The drag may run in any direction, so the corners are sorted into a proper box.
        const WorldBox box{std::min(wa.x, wb.x), std::min(wa.y, wb.y), std::max(wa.x, wb.x),
                           std::max(wa.y, wb.y)};
        animateCameraTo(fitRect(box, viewportRect(), kFitMargin), kMoveStep);
        return true;
    }

    const auto shiftChord = [&in](int key) {
        // The modifiers are those of the key press, not those held now. Control rules the chord
        // out; Alt is not looked at.
        return in.keyPressed(key) &&
               (in.pressMods(key) & (keys::ModShift | keys::ModControl)) == keys::ModShift;
    };
    if (shiftChord('B')) {
        beginZoomRegion();
        return true;
    }
    if (shiftChord('C')) {
        centreOnOrigin();
        return true;
    }
    if (in.keyPressed(keys::KeypadDivide)) {
        fitToView();
        return true;
    }

    const double t = now();
    // A new press starts its repeater over: two quick taps in two frames are two steps.
    const auto pressedAgain = [&in](int key, KeyRepeat& r) {
        if (in.keyPressed(key)) r.active = false;
    };
    // Has to come before the updates below, which would otherwise see a second tap as the same
    // hold.
    pressedAgain(keys::KeypadAdd, repeaters[RepeatZoomIn]);
    pressedAgain(keys::KeypadSubtract, repeaters[RepeatZoomOut]);
    for (int n = repeaters[RepeatZoomIn].update(input::heldOrTapped(in, keys::KeypadAdd), t, kRepeatDelay,
                                                kZoomRate);
         n > 0; --n)
        zoomStep(true);
    for (int n = repeaters[RepeatZoomOut].update(input::heldOrTapped(in, keys::KeypadSubtract), t,
                                                 kRepeatDelay, kZoomRate);
         n > 0; --n)
        zoomStep(false);
    // While a zoom key repeats, the arrows are not read at all.
    if (repeaters[RepeatZoomIn].active || repeaters[RepeatZoomOut].active) return true;

    // A held arrow reads the modifiers held now; one tapped within a frame those of its press.
    constexpr int kArrowBlockers = keys::ModShift | keys::ModControl | keys::ModAlt;
    const bool heldEnabled = !in.keyDown(keys::Shift) && !in.keyDown(keys::Control) && !in.keyDown(keys::Alt);
    bool anyArrow = false;
    for (const ArrowRow& row : kArrows) {
        KeyRepeat& r = repeaters[row.repeater];
        pressedAgain(row.key, r);
        // The second half catches an arrow pressed and released within one frame, which keyDown no
        // longer shows.
        const bool on = (heldEnabled && in.keyDown(row.key)) ||
                        (!in.keyDown(row.key) && input::pressedWithout(in, row.key, kArrowBlockers));
        // Each arrow has its own repeater, so two held arrows pan diagonally.
        for (int n = r.update(on, t, kRepeatDelay, kArrowRate); n > 0; --n) panStep(row.dx, row.dy);
        anyArrow = anyArrow || r.active;
    }
    return anyArrow;
}

void Editor::drawZoomRegion() const {
    if (zoomRegionState == 0) return;
    const float savedWidth = render::lineWidth();
    render::setColor(kGuideColor);
    render::setLineWidth(1.0f);
    render::begin(render::kLines);
    const core::Vec2 c = cursor_pos_screen;
    // Before the press, guide lines through the cursor span the viewport; during the drag, the
    // rectangle from its start is shown.
    if (zoomRegionState == 1) {
        render::dashedLine(0.0f, c.y, viewport.x, c.y);
        render::dashedLine(c.x, 0.0f, c.x, viewport.y);
    } else {
        render::drawDashedRect(zoomRegionStart.x, zoomRegionStart.y, c.x, c.y);
    }
    render::end();
    render::setLineWidth(savedWidth);
}

} // namespace editor
