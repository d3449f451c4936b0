/*
 * Draws a slider and turns mouse, wheel, key and navigation input into an integer value kept
 * between a minimum and a maximum. Wheel, keys, navigation and setValue go through stepTo, while
 * pressing and dragging go through setValueFromPosition; both clamp, ignore an unchanged value,
 * then store, emit and repaint. One pair of conversions between value and pixel offset serves hit
 * testing, dragging and painting, so the drawn handle and the pointer agree. Values and
 * coordinates are widened to 64 bits for arithmetic and clamped on the way back to int.
 */
#include "wyui/slider.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "skin_internal.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr int kHandleSize = 18;     // style units
constexpr int kGrooveThickness = 6; // style units
constexpr int kHintLength = 120;    // pixels, unscaled
constexpr int kMinTickLength = 3;   // pixels
constexpr int kLeftButton = 0;
constexpr int kDirectionUp = 1, kDirectionDown = 2, kDirectionLeft = 3, kDirectionRight = 4;

// Needs lo <= hi, as std::clamp does; the result then lies between two 32-bit bounds, so the
// narrowing cast loses nothing.
std::int32_t clampInto(std::int64_t v, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
}

} // namespace

Slider::Slider(Orientation orientation) : orientation_(orientation) {
    maximumSize = {unboundedSize, unboundedSize};
    setPolicies();
}

Slider::~Slider() = default;

// The slider stretches along its track and stays fixed across it, so this has to run again
// whenever the orientation changes.
void Slider::setPolicies() {
    horizontalPolicy = vertical() ? SizePolicy::Fixed : SizePolicy::Expanding;
    verticalPolicy = vertical() ? SizePolicy::Expanding : SizePolicy::Fixed;
}

// ---- setters ------------------------------------------------------------------------------------------

void Slider::setOrientation(Orientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    setPolicies();
    invalidateLayout();
    update();
}

// Callers update both bounds first, so valueChanged slots already see the new range. Nothing is
// emitted when the old value still fits.
void Slider::clampValue() {
    const std::int32_t clamped = std::clamp(value_, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    valueChanged.emit(value_);
}

// The bounds may come in either order: setRange(10, 0) stores 0 and 10. minimum_ <= maximum_ must
// hold before clampValue, because std::clamp is undefined for reversed bounds.
void Slider::setRange(int a, int b) {
    minimum_ = std::min(a, b);
    maximum_ = std::max(a, b);
    clampValue();
    invalidateLayout();
    update();
}

// A minimum above the current maximum drags the maximum up with it: 0..10 with setMinimum(20)
// becomes 20..20. setMaximum mirrors this downwards.
void Slider::setMinimum(int v) {
    minimum_ = v;
    maximum_ = std::max(maximum_, v);
    clampValue();
    invalidateLayout();
    update();
}

void Slider::setMaximum(int v) {
    maximum_ = v;
    minimum_ = std::min(minimum_, v);
    clampValue();
    invalidateLayout();
    update();
}

void Slider::setValue(int v) {
    stepTo(v);
}

void Slider::setSingleStep(int n) {
    singleStep_ = n;
    update();
}

// Repaints because paint falls back to the page step for tick spacing when no tick interval is
// set.
void Slider::setPageStep(int n) {
    pageStep_ = n;
    update();
}

void Slider::setTickPosition(TickPosition position) {
    tickPosition = position;
    update();
}

// Zero or a negative interval is accepted and makes paint use pageStep_ instead.
void Slider::setTickInterval(int interval) {
    tickInterval = interval;
    update();
}

// Takes 64 bits so that callers can add a step to a value near the int limits and have the sum
// clamped here instead of overflowing.
void Slider::stepTo(std::int64_t v) {
    const std::int32_t clamped = clampInto(v, minimum_, maximum_);
    if (clamped == value_) return;
    value_ = clamped;
    valueChanged.emit(value_);
    update();
}

// ---- measures -----------------------------------------------------------------------------------------

int Slider::handleSize() const {
    return skin == nullptr ? kHandleSize : scaledRound(kHandleSize, skin->uiScale);
}

int Slider::grooveThickness() const {
    return skin == nullptr ? kGrooveThickness : scaledRound(kGrooveThickness, skin->uiScale);
}

// Distance the handle's leading edge can travel, not the widget's length: 120 pixels with an
// 18-pixel handle give 102. It is 0 when the handle fills the widget.
int Slider::trackLength() const {
    const std::int64_t length = vertical() ? size.height : size.width;
    return clampToInt(std::max<std::int64_t>(0, length - handleSize()));
}

// Offset of the handle's leading edge from the start of the widget, rounded down. A vertical
// slider measures from the maximum, which puts the largest value at the top. An empty range
// returns 0 before the division.
int Slider::positionForValue(int v) const {
    const std::int64_t r = std::int64_t{maximum_} - minimum_;
    if (r <= 0) return 0;
    const std::int64_t clamped = std::clamp(v, minimum_, maximum_);
    const std::int64_t from = vertical() ? std::int64_t{maximum_} - clamped : clamped - minimum_;
    return clampToInt(std::int64_t{trackLength()} * from / r);
}

// Inverse of positionForValue, rounding to the nearest value by adding half the track before
// dividing. With a track of 100 and a range of 0..10, offset 34 gives 390 / 100 = 3 and offset 37
// gives 420 / 100 = 4. Even the full int range times the longest track fits in 64 bits.
int Slider::valueForPosition(int q) const {
    const std::int64_t t = trackLength();
    if (t <= 0) return minimum_;
    std::int64_t at = std::clamp<std::int64_t>(q, 0, t);
    if (vertical()) at = t - at;
    const std::int64_t r = std::int64_t{maximum_} - minimum_;
    return clampInto(std::int64_t{minimum_} + (at * r + t / 2) / t, minimum_, maximum_);
}

Rect Slider::handleRect() const {
    const std::int64_t r = handleSize();
    const std::int64_t offset = positionForValue(value_);
    if (vertical())
        return {clampToInt(pos.x + (std::int64_t{size.width} - r) / 2), clampToInt(pos.y + offset),
                clampToInt(r), clampToInt(r)};
    return {clampToInt(pos.x + offset), clampToInt(pos.y + (std::int64_t{size.height} - r) / 2),
            clampToInt(r), clampToInt(r)};
}

// Subtracting grabOffset_ turns the pointer position into the handle's leading edge, so the handle
// keeps its place under the pointer during a drag. mousePress must have set the offset first.
void Slider::setValueFromPosition(const MouseEvent& event, bool emitMoved) {
    const std::int64_t q = vertical() ? std::int64_t{event.pos.y} - pos.y - grabOffset_
                                      : std::int64_t{event.pos.x} - pos.x - grabOffset_;
    const std::int32_t next = valueForPosition(clampToInt(q));
    if (next == value_) return;
    value_ = next;
    if (emitMoved) sliderMoved.emit(value_);
    // The sliderMoved slots may have set another value: announce the one that holds now.
    valueChanged.emit(value_);
    update();
}

// ---- painting and size --------------------------------------------------------------------------------

void Slider::paint(IRenderer& renderer) {
    if (skin == nullptr) return;
    const std::int64_t r = handleSize();
    const std::int64_t g = grooveThickness();
    const std::int64_t half = r / 2;
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;

    int state = WidgetState::Normal;
    if (disabled)
        state = WidgetState::Disabled;
    else if (dragging_)
        state = WidgetState::Pressed;
    else if (hovered_)
        state = WidgetState::Hover;

    // The groove is inset by half a handle at both ends, so the handle's centre sits on a groove
    // end at either extreme. A width of 120 and a handle of 18 give a groove from 9 to 111.
    Rect groove;
    if (vertical())
        groove = {clampToInt(x + (w - g) / 2), clampToInt(y + half), clampToInt(g),
                  clampToInt(std::max<std::int64_t>(0, h - r))};
    else
        groove = {clampToInt(x + half), clampToInt(y + (h - g) / 2),
                  clampToInt(std::max<std::int64_t>(0, w - r)), clampToInt(g)};
    skin->drawSliderGroove(renderer, {groove.x, groove.y}, {groove.width, groove.height}, state,
                           styleKey("SliderGroove"));

    const Rect handle = handleRect();
    // The fill covers the minimum's side of the handle's centre: downwards when vertical, since
    // the minimum is at the bottom, and from the left edge when horizontal.
    if (vertical()) {
        const std::int64_t top = std::int64_t{handle.y} + half;
        const std::int64_t height = std::max<std::int64_t>(0, std::int64_t{groove.y} + groove.height - top);
        skin->drawSliderFill(renderer, {groove.x, clampToInt(top)}, {groove.width, clampToInt(height)}, state,
                             styleKey("SliderFill"));
    } else {
        const std::int64_t width = std::max<std::int64_t>(0, std::int64_t{handle.x} + half - groove.x);
        skin->drawSliderFill(renderer, {groove.x, groove.y}, {clampToInt(width), groove.height}, state,
                             styleKey("SliderFill"));
    }

    const std::int64_t length = vertical() ? h : w;
    if (tickPosition != TickPosition::None && minimum_ < maximum_ && r < length) {
        // The lower bound of 1 keeps the tick loop advancing when the page step is zero or
        // negative too.
        const std::int64_t interval = std::max(1, tickInterval > 0 ? tickInterval : pageStep_);
        const std::int64_t t = std::max<std::int64_t>(kMinTickLength, g);
        const bool before = tickPosition == TickPosition::BothSides || tickPosition == TickPosition::Before;
        const bool after = tickPosition == TickPosition::BothSides || tickPosition == TickPosition::After;
        const std::uint32_t color = packColor(skin->colors.text);
        // 64-bit stepping: the last tick may lie within one interval of the largest int.
        for (std::int64_t v = minimum_; v <= maximum_; v += interval) {
            const std::int64_t p = positionForValue(static_cast<int>(v));
            if (vertical()) {
                const auto tickY = static_cast<float>(y + half + p);
                if (before)
                    renderer.fillRect(color, static_cast<float>(groove.x - t - 1), tickY,
                                      static_cast<float>(t), 1);
                if (after)
                    renderer.fillRect(color, static_cast<float>(std::int64_t{groove.x} + g + 1), tickY,
                                      static_cast<float>(t), 1);
            } else {
                const auto tickX = static_cast<float>(x + half + p);
                if (before)
                    renderer.fillRect(color, tickX, static_cast<float>(groove.y - t - 1), 1,
                                      static_cast<float>(t));
                if (after)
                    renderer.fillRect(color, tickX, static_cast<float>(std::int64_t{groove.y} + g + 1), 1,
                                      static_cast<float>(t));
            }
        }
    }

    // Focus shows on the handle alone and ranks last, so disabled, pressed and hover each hide it.
    int handleState = WidgetState::Normal;
    if (disabled)
        handleState = WidgetState::Disabled;
    else if (dragging_)
        handleState = WidgetState::Pressed;
    else if (hovered_)
        handleState = WidgetState::Hover;
    else if (focused_)
        handleState = WidgetState::Focused;
    skin->drawSliderHandle(renderer, {handle.x, handle.y}, {handle.width, handle.height}, handleState,
                           styleKey("SliderHandle"));
}

Size Slider::sizeHint() {
    const int r = handleSize();
    return vertical() ? Size{r, kHintLength} : Size{kHintLength, r};
}

// Recomputed on every resize because the handle size follows the skin's scale. Two handle lengths
// leave a track one handle long.
void Slider::resize(const Size& offered) {
    const std::int64_t r = handleSize();
    preferredSize =
        vertical() ? Size{clampToInt(r), clampToInt(2 * r)} : Size{clampToInt(2 * r), clampToInt(r)};
    Widget::resize(offered);
}

// ---- input --------------------------------------------------------------------------------------------

void Slider::mousePress(const MouseEvent& event) {
    if (event.button != kLeftButton || disabled) return;
    // A slot may drop the last owner of the slider.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // Taken before sliderPressed is emitted, so the hit test uses the handle as it stood when the
    // button went down, even if a slot changes the value.
    const Rect handle = handleRect();
    dragging_ = true;
    sliderPressed.emit();
    const bool onHandle =
        event.pos.x >= handle.x && std::int64_t{event.pos.x} < std::int64_t{handle.x} + handle.width &&
        event.pos.y >= handle.y && std::int64_t{event.pos.y} < std::int64_t{handle.y} + handle.height;
    if (onHandle) {
        grabOffset_ = vertical() ? event.pos.y - handle.y : event.pos.x - handle.x;
    } else {
        // The handle's centre jumps under the pointer.
        grabOffset_ = handleSize() / 2;
        // With a width of 120, a range of 0..100 and a press 60 pixels in, the offset is 60 - 9 =
        // 51, which gives value 50 and puts the handle's centre back at 60.
        setValueFromPosition(event, true);
    }
    update();
}

void Slider::mouseMove(const MouseEvent& event) {
    if (!dragging_) return;
    setValueFromPosition(event, true);
}

void Slider::mouseRelease(const MouseEvent& event) {
    if (event.button != kLeftButton || !dragging_) return;
    // Keeps the slider alive through the update() that follows the signal.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // Cleared before the signal, so slots run with the drag already over.
    dragging_ = false;
    sliderReleased.emit();
    update();
}

void Slider::enter(const Pos&) {
    hovered_ = true;
    update();
}

void Slider::leave(const Pos&) {
    hovered_ = false;
    update();
}

// Only the sign of the delta counts, so each event moves one single step whatever its size. It
// reports the event as handled even when the value is already at a bound.
bool Slider::wheel(const MouseEvent& event) {
    if (disabled || event.wheelDelta == 0.0f) return false;
    // Widened before negation because the lowest int has no positive counterpart.
    const std::int64_t step = event.wheelDelta > 0.0f ? singleStep_ : -std::int64_t{singleStep_};
    stepTo(std::int64_t{value_} + step);
    return true;
}

// Keys ignore the orientation: Right, Up and PageUp raise the value on either kind of slider.
void Slider::keyPress(const KeyEvent& event) {
    if (disabled) return;
    const std::int64_t v = value_;
    switch (event.key) {
    case Key::Left:
    case Key::Down:
        stepTo(v - singleStep_);
        break;
    case Key::Right:
    case Key::Up:
        stepTo(v + singleStep_);
        break;
    case Key::Home:
        stepTo(minimum_);
        break;
    case Key::End:
        stepTo(maximum_);
        break;
    case Key::PageUp:
        stepTo(v + pageStep_);
        break;
    case Key::PageDown:
        stepTo(v - pageStep_);
        break;
    default:
        break;
    }
}

void Slider::focusIn() {
    focused_ = true;
    hasFocus = true;
    update();
}

void Slider::focusOut() {
    focused_ = false;
    hasFocus = false;
    update();
}

// Accepts only directions along the track; navigate itself steps for all four.
bool Slider::canNavigate(int direction) {
    if (disabled) return false;
    if (vertical()) return direction == kDirectionUp || direction == kDirectionDown;
    return direction == kDirectionLeft || direction == kDirectionRight;
}

bool Slider::navigate(const NavigationEvent& event) {
    const std::int64_t v = value_;
    switch (event.direction) {
    case kDirectionUp:
    case kDirectionRight:
        stepTo(v + singleStep_);
        return true;
    case kDirectionDown:
    case kDirectionLeft:
        stepTo(v - singleStep_);
        return true;
    default:
        return false;
    }
}

bool Slider::acceptsFocus() {
    return !disabled;
}

} // namespace wy::ui
