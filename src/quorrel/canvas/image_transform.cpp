// The reference-image placement controller.
#include "image_transform.h"

#include "editor/document.h"

#include "core/log.h"
#include "platform/key_chord.h"
#include "platform/key_codes.h"
#include "platform/render.h"
#include "wyui/geometry.h"

#include <array>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

namespace editor {

namespace keys = input::keys;

namespace {

// Button numbers as the input source takes them in its mouse queries.
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kMiddle = 2;
constexpr int kKeyG = 'G';
constexpr int kKeyS = 'S';
// How near a corner a press or point must be, in pixels on both axes.
constexpr float kCornerTolerance = 12.0f;
// Shift slows drags and value drags down by this factor.
constexpr float kPrecise = 0.125f;
// Lower bound for a scale. Callers test it as !(v > kMinScale), which is also true for NaN, so NaN
// ends up at the bound too.
constexpr float kMinScale = 0.0001f;
// The pivot distance is a divisor in applyDrag; this floor keeps a scale begun right on the pivot
// from dividing by zero.
constexpr float kMinPivotDistance = 0.001f;
// A scale snapped to a quarter that would vanish becomes a quarter.
constexpr float kSnappedMinScale = 0.25f;
// Value drags of the scale: e to the power of dx times this (400 pixels multiply the scale by e).
constexpr float kScaleRate = 0.0025f;
// One eighth of kScaleRate, matching kPrecise: 400 pixels multiply the scale by e to the power
// 0.125, about 1.13.
constexpr float kPreciseScaleRate = 0.0003125f;
// Nudge steps are added straight to the image position, so they are document units and do not
// depend on the zoom.
constexpr float kNudgeStep = 1.0f;
constexpr float kNudgeStepShift = 10.0f;
// The images that have a visibility bit: bit index + 1 of the mask.
constexpr std::uint32_t kLastMaskedImage = 14;
// Half sizes of the corner squares; the shadow reaches one pixel further on each side than the
// handle drawn over it.
constexpr float kHandleShadow = 6.0f;
constexpr float kHandle = 5.0f;

constexpr std::uint32_t kShadow = wy::packColor({0, 0, 0, 160});
constexpr std::uint32_t kAmberFrame = wy::packColor({255, 200, 60, 230});
constexpr std::uint32_t kAmberHandle = wy::packColor({255, 200, 60, 255});
constexpr std::uint32_t kWhite = wy::packColor({255, 255, 255, 230});

// The corners as fractions of the image size: top-left, top-right, bottom-right, bottom-left.
constexpr std::array<core::Vec2, 4> kCornerFractions{core::Vec2{0, 0}, core::Vec2{1, 0}, core::Vec2{1, 1},
                                                     core::Vec2{0, 1}};

// The fractions of the point a scale drag keeps in place: the corner opposite `corner`, or the centre.
core::Vec2 pivotFractions(int corner) {
    // Scaling started from the keyboard passes -1 and so gets the centre. For a real corner, two
    // steps round the ring is the opposite one: 0 gives 2, 3 gives 1.
    if (corner < 0 || corner > 3) return {0.5f, 0.5f};
    return kCornerFractions[static_cast<std::size_t>((corner + 2) % 4)];
}

// A float as a stream writes it by default (six significant digits, no trailing zeros), in the C locale.
std::string number(float v) {
    std::ostringstream out;
    // Without this the stream takes the global locale, which could bring a decimal comma or digit
    // grouping into the text.
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}

float roundToMultiple(float v, float step) {
    // The step must not be zero, so callers check the grid first. With step 16, 37 becomes 2.3125
    // steps, rounds to 2 and gives 32.
    return std::round(v / step) * step;
}

float roundToQuarter(float v) {
    // 1.1 becomes 4.4 quarters and gives 1.0. Anything below 0.125 rounds to 0, so callers apply a
    // lower bound after this.
    return std::round(v * 4.0f) / 4.0f;
}

void outline(float x0, float y0, float x1, float y1, std::uint32_t color) {
    render::setColor(color);
    render::drawRect(true, x0, y0, x1, y1);
}

void square(core::Vec2 c, float half, std::uint32_t color) {
    render::setColor(color);
    render::drawRect(false, c.x - half, c.y - half, c.x + half, c.y + half);
}

// Calls a hook from a local copy: the hook may clear or replace its own slot (the placement dialog
// releases itself), which must not destroy the function while it runs. A slot left empty gets the hook
// back; one the hook refilled keeps the new one.
template <class Hook, class... Args>
void callHook(Hook& slot, Args... args) {
    if (!slot) return;
    Hook hook = std::move(slot);
    // A moved-from function may still test as set, so the slot is emptied explicitly; the check
    // after the call depends on it. While the hook runs, a nested call through the same slot does
    // nothing.
    slot = nullptr;
    hook(args...);
    if (!slot) slot = std::move(hook);
}

} // namespace

bool ImageTransform::imageExists(std::uint32_t index) const {
    // Images are remembered by index and the list can shrink in the meantime, so the stored
    // indices are checked here before they are used.
    return document != nullptr && index < document->imageLayers.size();
}

ImageTransform::Rect ImageTransform::screenRect() const {
    return rectOf(selected);
}

ImageTransform::Rect ImageTransform::rectOf(std::uint32_t index) const {
    if (!imageExists(index)) return {};
    const ImageLayer& image = document->imageLayers[index];
    const float zoom = document->zoom;
    Rect r;
    // The document offset is added before zooming, while the size takes both zoom and image scale.
    // With image x 10, document x 5 and zoom 2 the left edge is 30; a width of 100 at scale 0.5
    // puts the right edge at 130.
    r.x0 = (image.pos.x + document->pos.x) * zoom;
    r.y0 = (image.pos.y + document->pos.y) * zoom;
    r.x1 = r.x0 + static_cast<float>(image.image.width) * zoom * image.scale;
    r.y1 = r.y0 + static_cast<float>(image.image.height) * zoom * image.scale;
    return r;
}

void ImageTransform::select(std::uint32_t index) {
    // Selecting the current image again must change nothing, or the start values would be
    // overwritten and cancel could no longer return to the original placement.
    if (!imageExists(index) || index == selected) return;
    if (selected != InvalidIndex) commit();
    const ImageLayer& image = document->imageLayers[index];
    selected = index;
    // Two snapshots: startPos and startScale cover the whole placement and serve cancel and
    // commit, while the dragStart pair is renewed for each drag and serves cancelDrag.
    startPos = dragStartPos = image.pos;
    startScale = dragStartScale = image.scale;
    dragMode = 0;
    activeCorner = -1;
    if (index <= kLastMaskedImage) {
        // Image 0 uses bit 1 and image 14 uses bit 15. Images beyond that have no bit, so the mask
        // is left alone for them.
        const std::uint64_t bit = std::uint64_t{1} << (index + 1);
        if ((document->layerMask & bit) == 0) {
            document->layerMask |= bit;
            if (document->log != nullptr) document->log->event("reference image shown for placing");
        }
    }
    // The click on the place button must not act on the canvas.
    if (document->input->mouseDown(kLeft)) awaitLeftRelease = true;
}

// Ends the placement and keeps the values already written to the image, including those of a drag
// still running. An image that is back at its start values does not mark the document as modified.
void ImageTransform::commit() {
    if (selected == InvalidIndex) return;
    const std::uint32_t index = selected;
    selected = InvalidIndex;
    dragMode = 0;
    activeCorner = -1;
    if (!imageExists(index)) return;
    const ImageLayer& image = document->imageLayers[index];
    if (image.pos == startPos && image.scale == startScale) return;
    // Placements are saved with the document, but the history does not see them.
    document->markModified();
    if (document->log != nullptr)
        document->log->event("reference image placed: " + number(image.pos.x) + ", " + number(image.pos.y) +
                             " scale " + number(image.scale));
}

// Undoes everything since select, however many drags and nudges there were, and leaves the
// document's modified state untouched.
void ImageTransform::cancel() {
    if (selected == InvalidIndex) return;
    const std::uint32_t index = selected;
    selected = InvalidIndex;
    dragMode = 0;
    activeCorner = -1;
    if (!imageExists(index)) return;
    ImageLayer& image = document->imageLayers[index];
    image.pos = startPos;
    image.scale = startScale;
}

// A nonzero byMouse means the button is held and its release ends the move; zero means a key began
// it, and a click or Enter ends it.
void ImageTransform::beginMove(int byMouse) {
    if (!imageExists(selected)) return;
    const ImageLayer& image = document->imageLayers[selected];
    dragByMouse = byMouse;
    dragMode = 1;
    dragStartCursor = document->cursor_pos;
    activeCorner = -1;
    dragStartPos = image.pos;
    dragStartScale = image.scale;
}

void ImageTransform::beginScale(int corner, int byMouse) {
    if (!imageExists(selected)) return;
    const ImageLayer& image = document->imageLayers[selected];
    dragByMouse = byMouse;
    activeCorner = corner;
    dragMode = 2;
    dragStartPos = image.pos;
    dragStartScale = image.scale;
    const core::Vec2 f = pivotFractions(corner);
    const float w = static_cast<float>(image.image.width) * image.scale;
    const float h = static_cast<float>(image.image.height) * image.scale;
    // The pivot is fixed in document coordinates for the whole drag. An image at x 100, 200 wide
    // at scale 0.5, dragged by corner 0, has its pivot at x 200, its right edge.
    pivot = image.pos + core::Vec2(w * f.x, h * f.y);
    // The cursor's starting distance stands for a ratio of 1, so the image does not jump when the
    // drag begins.
    pivotDistance = core::distance(document->cursor_pos, pivot);
    if (pivotDistance < kMinPivotDistance) pivotDistance = kMinPivotDistance;
}

int ImageTransform::cornerAt(core::Vec2 p) const {
    if (!imageExists(selected)) return -1;
    // The rectangle is in screen pixels, so the point must be as well, and the grab area stays the
    // same size at every zoom. On an image so small that several corners match, the lowest number
    // wins.
    const Rect r = screenRect();
    const auto near = [](float a, float b) { return std::fabs(a - b) <= kCornerTolerance; };
    if (near(p.x, r.x0) && near(p.y, r.y0)) return 0;
    if (near(p.x, r.x1)) {
        if (near(p.y, r.y0)) return 1;
        if (near(p.y, r.y1)) return 2;
    }
    if (near(p.x, r.x0) && near(p.y, r.y1)) return 3;
    return -1;
}

void ImageTransform::nudge() {
    if (!imageExists(selected)) return;
    input::Source& in = *document->input;
    const auto step = [&in](int key) {
        if (!in.keyPressed(key)) return 0.0f;
        // Shift is taken from the modifiers recorded with the key press, not from its state now,
        // so a quick tap still gets the step it was pressed with.
        return (in.pressMods(key) & keys::ModShift) != 0 ? kNudgeStepShift : kNudgeStep;
    };
    const float dx = step(keys::Right) - step(keys::Left);
    const float dy = step(keys::Down) - step(keys::Up);
    if (dx == 0 && dy == 0) return;
    ImageLayer& image = document->imageLayers[selected];
    // Only the drag's start position follows the nudge; startPos stays, so cancel undoes nudges
    // too.
    image.pos += core::Vec2(dx, dy);
    dragStartPos = image.pos;
}

// Works out the placement afresh from the drag's start values each frame instead of adding to the
// last result. Rounding therefore cannot build up, and pressing or releasing Shift or Control acts
// on the whole drag at once. The caller must have checked that the selected image exists.
void ImageTransform::applyDrag() {
    input::Source& in = *document->input;
    const bool precise = in.keyDown(keys::Shift);
    const bool snap = in.keyDown(keys::Control);
    const float grid = static_cast<float>(document->grid);
    ImageLayer& image = document->imageLayers[selected];
    if (dragMode == 1) {
        core::Vec2 delta = document->cursor_pos - dragStartCursor;
        if (precise) delta *= kPrecise;
        core::Vec2 p = dragStartPos + delta;
        // The resulting position is snapped, not the distance moved, so an image that started off
        // the grid lands on it.
        if (snap && grid > 0) p = {roundToMultiple(p.x, grid), roundToMultiple(p.y, grid)};
        image.pos = p;
        return;
    }
    // The scale follows the ratio of distances to the pivot. From 50 to 75 units away r is 1.5, so
    // a start scale of 2 becomes 3; with Shift r is 1.0625 and the scale 2.125.
    float r = core::distance(document->cursor_pos, pivot) / pivotDistance;
    if (precise) r = 1.0f + (r - 1.0f) * kPrecise;
    float s = r * dragStartScale;
    if (!(s > kMinScale)) s = kMinScale;
    if (snap) {
        s = roundToQuarter(s);
        if (!(s > kMinScale)) s = kSnappedMinScale;
    }
    if (!std::isfinite(s)) return; // keeps the last scale the save can write
    const core::Vec2 f = pivotFractions(activeCorner);
    image.scale = s;
    // The position is derived from the new scale so that the pivot stays put: with the pivot at x
    // 200, width 200 and corner 0, scale 1 puts the left edge at 0.
    image.pos = pivot - core::Vec2(static_cast<float>(image.image.width) * s * f.x,
                                   static_cast<float>(image.image.height) * s * f.y);
}

// Returns to the start of this drag only; earlier drags and nudges of the same placement remain.
void ImageTransform::cancelDrag() {
    ImageLayer& image = document->imageLayers[selected];
    image.pos = dragStartPos;
    image.scale = dragStartScale;
    dragMode = 0;
    activeCorner = -1;
}

// applyDrag has already written the values, so there is nothing to store. The document is marked
// as modified later, in commit.
void ImageTransform::endDrag() {
    dragMode = 0;
    activeCorner = -1;
}

void ImageTransform::awaitRelease(int button) {
    // A press released within the same frame has no release left to wait for: waiting would hold
    // the canvas until some later click of that button.
    input::Source& in = *document->input;
    const bool held = in.mouseDown(button);
    const bool releasedNow = !held && in.mouseReleased(button);
    if (button == kLeft) {
        awaitLeftRelease = held;
        // Combined with the old value because update may already have recorded a consumed release
        // of this button in the same frame.
        leftReleaseConsumed = leftReleaseConsumed || releasedNow;
    } else {
        awaitRightRelease = held;
        rightReleaseConsumed = rightReleaseConsumed || releasedNow;
    }
}

// Runs once per frame, and the order decides who gets the input: awaited releases first, then a
// value drag, which shuts out the rest, then cancelling, then the running drag, and only then
// nudges, new drags and commit. Most branches return so that one press is not acted on twice.
void ImageTransform::update() {
    input::Source& in = *document->input;
    // The consumed flags hold for one update only: cleared here, then set again if an awaited
    // release arrives or awaitRelease sees one.
    rightReleaseConsumed = false;
    if (awaitRightRelease && in.mouseReleased(kRight)) {
        awaitRightRelease = false;
        rightReleaseConsumed = true;
    }
    leftReleaseConsumed = false;
    if (awaitLeftRelease && in.mouseReleased(kLeft)) {
        awaitLeftRelease = false;
        leftReleaseConsumed = true;
    }

    if (valueAxis != None) {
        updateValueDrag();
        return;
    }
    if (selected == InvalidIndex) return;
    // The image went away during placement, so there is nothing to restore or save and the
    // selection is simply dropped.
    if (!imageExists(selected)) {
        selected = InvalidIndex;
        dragMode = 0;
        return;
    }
    // Escape gives up the whole placement even in the middle of a drag, whereas the right button
    // first cancels just the drag.
    if (in.keyPressed(keys::Escape)) {
        cancel();
        return;
    }
    if (in.mousePressed(kRight)) {
        if (dragMode != 0)
            cancelDrag(); // the image stays selected
        else
            cancel();
        awaitRelease(kRight);
        return;
    }
    // Without a hook Tab is not taken, and the rest of the update still runs.
    if (in.keyPressed(keys::Tab) && onPropertiesRequested) {
        callHook(onPropertiesRequested, selected);
        return;
    }
    if (dragMode != 0) {
        // Applied before the checks for the end, so the cursor movement of the final frame still
        // counts.
        applyDrag();
        if (dragByMouse != 0) {
            if (in.mouseReleased(kLeft)) endDrag();
        } else if (in.mousePressed(kLeft) || in.keyPressed(keys::Enter)) {
            endDrag();
            if (in.mousePressed(kLeft)) awaitRelease(kLeft); // Enter leaves no button to wait for
        }
        return;
    }
    // Comes before the drag keys, so a drag begun in the same frame starts from the nudged
    // position.
    nudge();
    {
        if (input::pressedWithout(in, kKeyG, keys::ModControl)) {
            beginMove(0);
            return;
        }
        if (input::pressedWithout(in, kKeyS, keys::ModControl)) {
            beginScale(-1, 0);
            return;
        }
    }
    if (in.keyPressed(keys::Enter)) {
        commit();
        return;
    }
    // While a release is awaited, the button still belongs to an earlier click and must not start
    // a drag or commit.
    if (in.mousePressed(kLeft) && !awaitLeftRelease) {
        const core::Vec2 p = document->cursor_pos_screen;
        const int corner = cornerAt(p);
        const Rect r = screenRect();
        // Corners go first because their grab areas overlap the inside of the image, where a press
        // would otherwise start a move.
        if (corner >= 0) {
            beginScale(corner, 1);
        } else if (p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1) {
            beginMove(1);
        } else {
            // A press outside the image accepts the placement, and its release is awaited so that
            // the same click does not go on to act elsewhere.
            commit();
            awaitRelease(kLeft);
        }
    }
}

// Starts changing one value of an image by mouse movement, with its own start values and
// independently of the selection. An unknown image or the axis None is ignored.
void ImageTransform::beginAxis(std::uint32_t index, int axis) {
    if (!imageExists(index) || axis == None) return;
    const ImageLayer& image = document->imageLayers[index];
    valueAxis = axis;
    valueImage = index;
    valueStartPos = image.pos;
    valueStartScale = image.scale;
    valueAnchor = lastCursorScreen = document->cursor_pos_screen;
    valueStart = axis == X ? image.pos.x : axis == Y ? image.pos.y : image.scale;
    // The button may still be down from the press that started this; until it is released, a left
    // press does not confirm.
    awaitLeftRelease = document->input->mouseDown(kLeft);
}

void ImageTransform::updateValueDrag() {
    if (!imageExists(valueImage)) {
        valueAxis = None;
        valueImage = InvalidIndex;
        // The drag state is cleared before the hook runs, and false reports that no value was
        // accepted.
        callHook(onAxisDragEnd, false);
        return;
    }
    input::Source& in = *document->input;
    const bool space = in.keyDown(keys::Space);
    const core::Vec2 cursor = document->cursor_pos_screen;
    // Panning moves the anchor along, so the value stays where it was.
    if (in.mouseDown(kMiddle) || (space && in.mouseDown(kLeft))) valueAnchor += cursor - lastCursorScreen;
    // Updated every frame, also when not panning, so that the next pan shifts the anchor by one
    // frame's movement only.
    lastCursorScreen = cursor;
    const core::Vec2 d = cursor - valueAnchor;
    const bool precise = in.keyDown(keys::Shift);
    const bool snap = in.keyDown(keys::Control);
    ImageLayer& image = document->imageLayers[valueImage];
    if (valueAxis == X || valueAxis == Y) {
        const float zoom = document->zoom > 0.0f ? document->zoom : 1.0f;
        // Pixels become document units: 50 pixels at zoom 2 change the value by 25, or by 3.125
        // with Shift.
        float v = (valueAxis == X ? d.x : d.y) / zoom;
        if (precise) v *= kPrecise;
        v += valueStart;
        const float grid = static_cast<float>(document->grid);
        if (snap && grid > 0) v = roundToMultiple(v, grid);
        // A value the save cannot write keeps the previous one.
        if (std::isfinite(v)) (valueAxis == X ? image.pos.x : image.pos.y) = v;
    } else {
        const float k = precise ? kPreciseScaleRate : kScaleRate;
        // Exponential, so equal distances give equal factors and the scale stays positive: 400
        // pixels right multiply it by e, 400 left divide it by e.
        float v = valueStart * std::exp(d.x * k);
        if (snap) v = roundToQuarter(v);
        if (!(v > kMinScale)) v = kMinScale;
        // Far enough right the exponential overflows; the save cannot write an infinite scale.
        if (std::isfinite(v)) image.scale = v;
    }
    // Called on every frame of the drag, even when the value is the same as before.
    callHook(onChanged);
    if (in.keyPressed(keys::Escape) || in.mousePressed(kRight)) {
        if (in.mousePressed(kRight)) awaitRelease(kRight); // Escape leaves no button to wait for
        endAxis(false);
    } else if (in.mousePressed(kLeft) && !awaitLeftRelease && !space) {
        // Comes before endAxis so that the release state is already set when the end hooks run.
        awaitRelease(kLeft);
        endAxis(true);
    }
}

void ImageTransform::endAxis(bool accepted) {
    const int axis = valueAxis;
    const std::uint32_t index = valueImage;
    // Cleared before the hooks are called, so they find no drag in progress; the copies above keep
    // what is still needed here.
    valueAxis = None;
    valueImage = InvalidIndex;
    if (imageExists(index)) {
        ImageLayer& image = document->imageLayers[index];
        if (!accepted) {
            if (axis == X || axis == Y)
                image.pos = valueStartPos;
            else
                image.scale = valueStartScale;
        } else if (image.pos != valueStartPos || image.scale != valueStartScale) {
            // Saved with the document, unseen by the history.
            document->markModified();
        }
    }
    // The value is final by now, restored or accepted, so listeners refresh with it before they
    // hear that the drag has ended.
    callHook(onChanged);
    callHook(onAxisDragEnd, accepted);
}

// Draws one frame: amber and without handles during a value drag, which takes precedence,
// otherwise white with corner handles for the selected image.
void ImageTransform::draw() {
    const bool valueDrag = valueAxis != None && imageExists(valueImage);
    if (!valueDrag && !imageExists(selected)) return;
    // The line width is shared render state, so it is saved here and put back at the end.
    const float savedWidth = render::lineWidth();
    render::setLineWidth(1.0f);
    if (valueDrag) {
        const Rect r = rectOf(valueImage);
        // The shadow lies one pixel outside the frame so that the line stays visible on light and
        // dark images.
        outline(r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1, kShadow);
        outline(r.x0, r.y0, r.x1, r.y1, kAmberFrame);
    } else {
        const Rect r = screenRect();
        outline(r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1, kShadow);
        outline(r.x0, r.y0, r.x1, r.y1, kWhite);
        // Same order as kCornerFractions, so the loop index can be compared with activeCorner.
        const std::array<core::Vec2, 4> corners{core::Vec2{r.x0, r.y0}, core::Vec2{r.x1, r.y0},
                                                core::Vec2{r.x1, r.y1}, core::Vec2{r.x0, r.y1}};
        for (int c = 0; c < 4; ++c) {
            const core::Vec2 at = corners[static_cast<std::size_t>(c)];
            square(at, kHandleShadow, kShadow);
            square(at, kHandle, c == activeCorner ? kAmberHandle : kWhite);
        }
    }
    render::setLineWidth(savedWidth);
}

// Follows the same precedence as draw: a value drag first, then the selected image, and an empty
// text when neither exists.
std::string ImageTransform::statusText() const {
    if (valueAxis != None && imageExists(valueImage)) {
        const ImageLayer& image = document->imageLayers[valueImage];
        const char* name = valueAxis == X ? "X: " : valueAxis == Y ? "Y: " : "Scale: ";
        const float value = valueAxis == X ? image.pos.x : valueAxis == Y ? image.pos.y : image.scale;
        return name + number(value) +
               "  |  move the mouse  Shift precise  Ctrl snap  left click confirms  right click cancels";
    }
    if (!imageExists(selected)) return {};
    const ImageLayer& image = document->imageLayers[selected];
    std::string text =
        "place: " + number(image.pos.x) + ", " + number(image.pos.y) + "  scale " + number(image.scale);
    // The hint depends on how the drag began: one started with the mouse ends on release, one
    // started with a key on a click.
    if (dragMode != 0)
        text += std::string("  |  Shift precise  Ctrl snap  ") + (dragByMouse != 0 ? "release" : "click") +
                " to confirm  right-click cancels";
    else
        text += "  |  drag to move  corners scale  G S  arrows nudge  Tab values  Enter done  Esc cancel";
    return text;
}

} // namespace editor
