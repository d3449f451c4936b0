/*
 * Keeps a value within a range and shows it as a thumb on a track, with optional arrows at both
 * ends. The geometry methods build on each other: thickness limits the arrows, the arrows limit
 * the track, and thumb length and travel follow from the track. thumbOffset turns a value into
 * pixels and valueAt turns pixels back, so painting and dragging agree. Mouse and key input mostly
 * goes through changeValue, which clamps, emits and repaints. One set of code serves both
 * orientations through length, across and along.
 */
#include "wyui/scroll_bar.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "skin_internal.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;
using detail::styleToPixels;

constexpr int kDefaultThickness = 6; // style units
constexpr int kArrowLength = 14;     // style units
constexpr int kHintLength = 64;      // pixels, unscaled
constexpr int kWheelSingleSteps = 3; // per notch
constexpr int kLeftButton = 0;

// Takes 64-bit input so that callers can add a step to a value near the integer limits and clamp
// afterwards without overflow.
std::int32_t clampInto(std::int64_t v, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
}

} // namespace

ScrollBar::ScrollBar(Orientation orientation) : orientation_(orientation) {
    maximumSize = {unboundedSize, unboundedSize};
    setPolicies();
}

ScrollBar::~ScrollBar() = default;

void ScrollBar::setPolicies() {
    // The bar stretches along its direction and keeps its thickness across it, so the policies
    // must be set again when the orientation changes.
    horizontalPolicy = vertical() ? SizePolicy::Fixed : SizePolicy::Expanding;
    verticalPolicy = vertical() ? SizePolicy::Expanding : SizePolicy::Fixed;
}

// ---- setters ------------------------------------------------------------------------------------------

void ScrollBar::setOrientation(Orientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    setPolicies();
    invalidateLayout();
    update();
}

void ScrollBar::clampValue() {
    // Pulls the value back after a range change and emits only if it moved. The callers repaint,
    // so this does not. It needs minimum_ <= maximum_, as std::clamp is undefined otherwise.
    const std::int32_t clamped = std::clamp(value_, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    valueChanged.emit(value_);
}

void ScrollBar::setRange(int min, int max) {
    minimum_ = min;
    // An inverted range collapses to its minimum: 10 and 5 become 10 to 10.
    maximum_ = std::max(min, max);
    clampValue();
    invalidateLayout();
    update();
}

void ScrollBar::setMinimum(int min) {
    minimum_ = min;
    // The new limit wins and pushes the other one along: a minimum of 50 with a maximum of 20
    // gives 50 to 50. setMaximum does the same downwards.
    maximum_ = std::max(maximum_, min);
    clampValue();
    invalidateLayout();
    update();
}

void ScrollBar::setMaximum(int max) {
    maximum_ = max;
    minimum_ = std::min(minimum_, max);
    clampValue();
    invalidateLayout();
    update();
}

void ScrollBar::setValue(int v) {
    const std::int32_t clamped = std::clamp(v, minimum_, maximum_);
    // Setting the value already held emits nothing, which keeps two objects that mirror each
    // other's value from calling back and forth without end.
    if (clamped == value_) return;
    value_ = clamped;
    valueChanged.emit(value_);
    update();
}

void ScrollBar::setPageStep(int n) {
    // Kept at 1 or more, as thumbLength divides by the range plus this step.
    pageStep_ = n <= 0 ? 1 : n;
    invalidateLayout();
    update();
}

void ScrollBar::setSingleStep(int n) {
    // Does not affect the geometry, so neither a layout nor a repaint is needed; the next arrow,
    // key or wheel step picks it up.
    singleStep_ = n;
}

void ScrollBar::setArrowsVisible(bool shown) {
    arrowsShown_ = shown;
    invalidateLayout();
    update();
}

void ScrollBar::changeValue(std::int64_t v, bool byMouse) {
    // Takes an unclamped 64-bit target, so input code passes value plus step without checking the
    // ends. sliderMoved is emitted for the mouse alone and comes before valueChanged.
    const std::int32_t clamped = clampInto(v, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    if (byMouse) sliderMoved.emit(value_);
    // The sliderMoved slots may have set another value: announce the one that holds now.
    valueChanged.emit(value_);
    update();
}

// ---- measures -----------------------------------------------------------------------------------------

std::int64_t ScrollBar::length() const {
    return vertical() ? size.height : size.width;
}

std::int64_t ScrollBar::across() const {
    return vertical() ? size.width : size.height;
}

std::int64_t ScrollBar::along(const Pos& p) const {
    // Distance from the bar's own start, still including the first arrow; callers subtract the
    // arrow length to get a place on the track.
    return vertical() ? std::int64_t{p.y} - pos.y : std::int64_t{p.x} - pos.x;
}

int ScrollBar::thickness() const {
    if (skin == nullptr) return fallbackThickness;
    if (skin->styled) {
        // This is the room the bar takes up, read from the "ScrollBar" style if it sets a positive
        // padding. What is painted may be thinner, see paintedThickness.
        if (const Style* style = skin->styles.find("ScrollBar")) {
            const std::int32_t p = (*style)[StyleState::Normal].paddingLeft;
            if (p > 0) return scaledRound(p, skin->uiScale);
        }
    }
    return scaledRound(kDefaultThickness, skin->uiScale);
}

int ScrollBar::paintedThickness() const {
    std::int32_t p = kDefaultThickness;
    if (skin != nullptr && skin->styled) {
        // The groove's style is tried first and the bar's second; the first positive padding wins,
        // otherwise the default remains.
        for (const char* key : {"ScrollBarGroove", "ScrollBar"}) {
            const Style* style = skin->styles.find(key);
            if (style != nullptr && (*style)[StyleState::Normal].paddingLeft > 0) {
                p = (*style)[StyleState::Normal].paddingLeft;
                break;
            }
        }
    }
    return scaledRound(p, detail::scaleOf(skin));
}

int ScrollBar::arrowLength() const {
    if (!arrowsShown_) return 0;
    const std::int64_t m = skin == nullptr ? kArrowLength : scaledRound(kArrowLength, skin->uiScale);
    // Arrows give way on short bars so that twice the thickness remains between them. With
    // thickness 6 and arrows of 14, a length of 40 leaves 28 and keeps them full, 30 leaves 18 and
    // makes them 9, and 13 leaves 1 and drops them.
    const std::int64_t a = length() - 2 * std::int64_t{thickness()};
    if (a >= 2 * m) return clampToInt(m);
    if (a >= 2) return clampToInt(a / 2);
    return 0;
}

int ScrollBar::trackLength() const {
    return clampToInt(std::max<std::int64_t>(0, length() - 2 * std::int64_t{arrowLength()}));
}

int ScrollBar::thumbLength() const {
    const std::int64_t g = trackLength();
    const std::int64_t r = std::int64_t{maximum_} - minimum_;
    // With nothing to scroll the thumb fills the track, which makes travel 0.
    if (r <= 0) return clampToInt(g);
    const std::int64_t total = r + pageStep_;
    // The thumb covers the share of the track that a page has of range plus page: on a track of
    // 200 with a range of 300 and a page of 100 it is 200 * 100 / 400 = 50.
    const std::int64_t p = total <= 0 ? g : g * pageStep_ / total;
    const std::int64_t m =
        skin == nullptr ? minimumThumbLength : styleToPixels(minimumThumbLength, skin->uiScale);
    // The track has the last word over the minimum length, so on a tiny bar the thumb shrinks
    // instead of sticking out.
    return clampToInt(std::min(g, std::max(m, p)));
}

int ScrollBar::travel() const {
    return std::max(0, trackLength() - thumbLength());
}

int ScrollBar::thumbOffset(int v) const {
    const std::int64_t r = std::int64_t{maximum_} - minimum_;
    if (r <= 0) return 0;
    const std::int64_t from = std::int64_t{std::clamp(v, minimum_, maximum_)} - minimum_;
    // With a travel of 150 and a range of 300, a value 100 above the minimum puts the thumb 50
    // along. Multiplying before dividing keeps the precision, and r is above 0 here.
    return clampToInt(from * travel() / r);
}

int ScrollBar::valueAt(int q) const {
    const std::int64_t t = travel();
    // No room to move means no division by t; the minimum stands in.
    if (t <= 0) return minimum_;
    const std::int64_t r = std::int64_t{maximum_} - minimum_;
    // Adding half of t rounds to the nearest value. With a range of 10 and a travel of 150, 7
    // pixels give 145 / 150 = 0 and 8 pixels give 155 / 150 = 1.
    const std::int64_t steps = (r * std::clamp<std::int64_t>(q, 0, t) + t / 2) / t;
    return clampInto(std::int64_t{minimum_} + steps, minimum_, maximum_);
}

Rect ScrollBar::thumbRect() const {
    const std::int64_t start = std::int64_t{arrowLength()} + thumbOffset(value_);
    const int thumb = thumbLength();
    if (vertical()) return {pos.x, clampToInt(pos.y + start), size.width, thumb};
    return {clampToInt(pos.x + start), pos.y, thumb, size.height};
}

Rect ScrollBar::decrementArrowRect() const {
    const int b = arrowLength();
    if (vertical()) return {pos.x, pos.y, size.width, b};
    return {pos.x, pos.y, b, size.height};
}

Rect ScrollBar::incrementArrowRect() const {
    const int b = arrowLength();
    // Measured back from the far end, so a pixel lost in halving the arrows goes to the track and
    // not to a gap at the end.
    const std::int64_t start = length() - b;
    if (vertical()) return {pos.x, clampToInt(pos.y + start), size.width, b};
    return {clampToInt(pos.x + start), pos.y, b, size.height};
}

namespace {

// Half-open: the right and bottom edges are outside.
bool inside(const Rect& r, const Pos& p) {
    return p.x >= r.x && std::int64_t{p.x} < std::int64_t{r.x} + r.width && p.y >= r.y &&
           std::int64_t{p.y} < std::int64_t{r.y} + r.height;
}

} // namespace

int ScrollBar::arrowAt(const Pos& p) const {
    // Returns 1 for the decrement arrow, 2 for the increment arrow and 0 for neither;
    // pressedArrow_ and hoveredArrow_ store the same codes.
    if (!arrowsShown_ || arrowLength() <= 0) return 0;
    if (inside(decrementArrowRect(), p)) return 1;
    if (inside(incrementArrowRect(), p)) return 2;
    return 0;
}

// ---- painting and size --------------------------------------------------------------------------------

void ScrollBar::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const bool isEnabled = enabled();
    const std::int64_t b = arrowLength();
    const std::int64_t w = across();
    const std::int64_t p = paintedThickness();
    // Centres the painted band across the bar: a bar 12 wide with a band of 6 gets an inset of 3.
    // A bar thinner than the band is painted at its full width with no inset.
    const std::int64_t inset = w - p > 1 ? (w - p) / 2 : 0;
    const std::int32_t thin = clampToInt(std::min(w, p));
    // A rectangle [start, start + len) along the bar, made P thick and centred across it.
    const auto band = [&](std::int64_t start, std::int64_t len) {
        if (vertical())
            return Rect{clampToInt(pos.x + inset), clampToInt(pos.y + start), thin, clampToInt(len)};
        return Rect{clampToInt(pos.x + start), clampToInt(pos.y + inset), clampToInt(len), thin};
    };
    const auto draw = [&](const Rect& r, auto painter, int state) {
        (skin->*painter)(renderer, Pos{r.x, r.y}, Size{r.width, r.height}, state);
    };

    int state = WidgetState::Normal;
    if (!isEnabled)
        state = WidgetState::Disabled;
    else if (dragging_)
        state = WidgetState::Pressed;
    else if (hovered_)
        state = WidgetState::Hover;
    using Painter = void (Skin::*)(IRenderer&, Pos, Size, int) const;
    // The groove goes first, since arrows and thumb are drawn after it. It leaves out both arrow
    // boxes.
    draw(band(b, std::max<std::int64_t>(0, length() - 2 * b)),
         static_cast<Painter>(&Skin::drawScrollBarGroove), state);

    // The arrow boxes keep to the bar's own rectangle: widened, they would cover the border of the view
    // the bar scrolls and the widget beside it.
    if (arrowsShown_ && b > 0) {
        const auto arrowState = [&](int arrow) {
            if (!isEnabled) return int{WidgetState::Disabled};
            if (pressedArrow_ == arrow) return int{WidgetState::Pressed};
            if (hoveredArrow_ == arrow) return int{WidgetState::Hover};
            return int{WidgetState::Normal};
        };
        const Rect dec = decrementArrowRect();
        skin->drawScrollBarButtons(renderer, {dec.x, dec.y}, {dec.width, dec.height}, 0, vertical(),
                                   arrowState(1));
        const Rect inc = incrementArrowRect();
        skin->drawScrollBarButtons(renderer, {inc.x, inc.y}, {inc.width, inc.height}, 1, vertical(),
                                   arrowState(2));
    }

    // A bar with nothing to scroll shows its groove but no thumb.
    if (minimum_ < maximum_) {
        int thumbState = WidgetState::Normal;
        if (disabled)
            thumbState = WidgetState::Disabled;
        else if (dragging_)
            thumbState = WidgetState::Pressed;
        else if (hovered_)
            thumbState = WidgetState::Hover;
        draw(band(b + thumbOffset(value_), thumbLength()), static_cast<Painter>(&Skin::drawScrollBarThumb),
             thumbState);
    }
}

Size ScrollBar::sizeHint() {
    const int t = thickness();
    return vertical() ? Size{t, kHintLength} : Size{kHintLength, t};
}

void ScrollBar::resize(const Size& offered) {
    const std::int64_t t = thickness();
    // The preferred length has room for the shortest thumb, plus twice the thickness when arrows
    // show. It is renewed on each resize because skin, orientation and arrows may have changed
    // since.
    std::int64_t k = skin == nullptr ? minimumThumbLength : styleToPixels(minimumThumbLength, skin->uiScale);
    if (arrowsShown_) k += 2 * t;
    preferredSize = vertical() ? Size{clampToInt(t), clampToInt(k)} : Size{clampToInt(k), clampToInt(t)};
    Widget::resize(offered);
}

// ---- input --------------------------------------------------------------------------------------------

void ScrollBar::mousePress(const MouseEvent& event) {
    if (event.button != kLeftButton || disabled) return;
    // A slot may drop the last owner of the bar.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const std::int64_t b = arrowLength();
    if (arrowsShown_ && b >= 1) {
        const int arrow = arrowAt(event.pos);
        if (arrow != 0) {
            // An arrow press makes a single step and starts no drag. It is remembered so that the
            // arrow stays painted as pressed until the release.
            pressedArrow_ = arrow;
            const std::int64_t step = arrow == 1 ? -std::int64_t{singleStep_} : std::int64_t{singleStep_};
            changeValue(std::int64_t{value_} + step, true);
            update();
            return;
        }
    }
    if (minimum_ >= maximum_) return;
    // Set before sliderPressed is emitted, so a slot already finds the bar in its dragging state.
    dragging_ = true;
    sliderPressed.emit();
    const Rect thumb = thumbRect();
    if (inside(thumb, event.pos)) {
        const std::int64_t start = vertical() ? thumb.y : thumb.x;
        const std::int64_t at = vertical() ? event.pos.y : event.pos.x;
        // Remembers where on the thumb the pointer took hold, so the first move does not make the
        // thumb jump.
        grabOffset_ = clampToInt(at - start);
    } else {
        const std::int64_t q = along(event.pos) - (arrowsShown_ ? b : 0);
        // A press beside the thumb moves one page towards the pointer: before the thumb subtracts
        // pageStep_, behind it adds it. The arrow length is taken off because thumbOffset counts
        // from the start of the track.
        const std::int64_t page =
            q < thumbOffset(value_) ? -std::int64_t{pageStep_} : std::int64_t{pageStep_};
        changeValue(std::int64_t{value_} + page, true);
        // The next move centres the thumb under the pointer.
        grabOffset_ = thumbLength() / 2;
    }
    update();
}

void ScrollBar::mouseMove(const MouseEvent& event) {
    if (!dragging_) {
        if (arrowsShown_ && arrowLength() > 0) {
            const int arrow = arrowAt(event.pos);
            // Repaints only when the pointer passes from one arrow to another or off them, not at
            // every move.
            if (arrow != hoveredArrow_) {
                hoveredArrow_ = arrow;
                update();
            }
        }
        return;
    }
    if (minimum_ >= maximum_) return;
    // Taking off the arrow and the grab offset gives the place wanted for the thumb's start.
    // Beyond either end valueAt clamps it, so the drag continues when the pointer overshoots.
    const std::int64_t q = along(event.pos) - (arrowsShown_ ? arrowLength() : 0) - grabOffset_;
    changeValue(valueAt(clampToInt(q)), true);
}

void ScrollBar::mouseRelease(const MouseEvent& event) {
    if (event.button != kLeftButton) return;
    // Holds the bar alive through the emit below, as a slot may drop its last owner and the
    // repaint follows after.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    if (pressedArrow_ != 0) {
        pressedArrow_ = 0;
        update();
    }
    if (dragging_) {
        dragging_ = false;
        sliderReleased.emit();
        update();
    }
}

void ScrollBar::enter(const Pos&) {
    hovered_ = true;
    update();
}

void ScrollBar::leave(const Pos&) {
    hovered_ = false;
    // Cleared here because no further move inside the bar will do so, and the arrow would stay
    // highlighted.
    hoveredArrow_ = 0;
    update();
}

bool ScrollBar::wheel(const MouseEvent& event) {
    if (disabled || minimum_ >= maximum_ || event.wheelDelta == 0.0f) return false;
    const std::int64_t sign = event.wheelDelta > 0.0f ? 1 : -1;
    // Turning up, a positive delta, lowers the value by three single steps: from 20 with a step of
    // 5 it goes to 5, and from there to the minimum if that is 0.
    const std::int32_t next = clampInto(
        std::int64_t{value_} - sign * kWheelSingleSteps * std::int64_t{singleStep_}, minimum_, maximum_);
    if (next != value_) {
        value_ = next;
        valueChanged.emit(value_);
        update();
    }
    // True even at the end of the range, where nothing changed; false comes just from a disabled
    // bar, an empty range or a zero delta.
    return true;
}

void ScrollBar::keyPress(const KeyEvent& event) {
    if (disabled || minimum_ >= maximum_) return;
    // Widened so that a step past the integer limits cannot overflow; changeValue clamps the
    // result. Passing false leaves sliderMoved silent for keys.
    const std::int64_t v = value_;
    switch (event.key) {
    case Key::Left:
    case Key::Up:
        changeValue(v - singleStep_, false);
        break;
    case Key::Right:
    case Key::Down:
        changeValue(v + singleStep_, false);
        break;
    case Key::Home:
        changeValue(minimum_, false);
        break;
    case Key::End:
        changeValue(maximum_, false);
        break;
    case Key::PageUp:
        changeValue(v - pageStep_, false);
        break;
    case Key::PageDown:
        changeValue(v + pageStep_, false);
        break;
    default:
        break;
    }
}

void ScrollBar::focusIn() {
    focused_ = true;
    hasFocus = true;
    update();
}

void ScrollBar::focusOut() {
    focused_ = false;
    hasFocus = false;
    update();
}

bool ScrollBar::acceptsFocus() {
    // A bar that cannot scroll refuses focus, so ScrollArea leaves it out of the focus chain even
    // while it is shown.
    return !disabled && minimum_ < maximum_;
}

} // namespace wy::ui
