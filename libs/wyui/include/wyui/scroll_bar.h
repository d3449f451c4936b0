// A horizontal or vertical bar holding an integer value in a range: arrow buttons, paging on the groove,
// a draggable thumb, wheel and keys. Geometry comes from its own size and the skin's UI scale.
#pragma once

#include <cstdint>

#include "wyui/geometry.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

// Any value other than Horizontal counts as vertical.
enum class Orientation : std::int32_t { Horizontal = 0, Vertical = 1 };

class ScrollBar : public Widget {
public:
    // Expanding along the bar, fixed across it.
    explicit ScrollBar(Orientation orientation);
    ~ScrollBar() override;

    Signal<int> valueChanged;
    // A left press on the track (thumb or groove) began a drag.
    Signal<> sliderPressed;
    // A change made with the mouse (arrow, groove or thumb), just before valueChanged.
    Signal<int> sliderMoved;
    Signal<> sliderReleased;
    // The thickness while the bar has no skin.
    std::int32_t fallbackThickness = 12;
    // Style units.
    std::int32_t minimumThumbLength = 24;

    void setOrientation(Orientation orientation);
    // A second bound below the first collapses the range to `min`; the bounds are not swapped.
    void setRange(int min, int max);
    void setMinimum(int min);
    void setMaximum(int max);
    void setValue(int v);
    // Values below 1 store 1.
    void setPageStep(int n);
    void setSingleStep(int n);
    void setArrowsVisible(bool shown);

    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int singleStep() const { return singleStep_; }
    int pageStep() const { return pageStep_; }
    Orientation orientation() const { return orientation_; }
    bool arrowsVisible() const { return arrowsShown_; }
    bool vertical() const { return orientation_ != Orientation::Horizontal; }
    bool dragging() const { return dragging_; }
    bool hovered() const { return hovered_; }
    bool focused() const { return focused_; }
    // 0 none, 1 the decrement arrow, 2 the increment arrow.
    int pressedArrow() const { return pressedArrow_; }
    int hoveredArrow() const { return hoveredArrow_; }
    int grabOffset() const { return grabOffset_; }

    // ---- measures, in pixels along (length) or across (thickness) the bar
    // The bar's thickness: the "ScrollBar" style's left padding in styled mode, else 6 style units;
    // 12 without a skin.
    int thickness() const;
    // The groove's and thumb's painted thickness.
    int paintedThickness() const;
    // 0 when the arrows are hidden or there is no room for them.
    int arrowLength() const;
    int trackLength() const;
    int thumbLength() const;
    // How far the thumb's start can move.
    int travel() const;
    // The thumb's distance from the track start at a value.
    int thumbOffset(int v) const;
    // The value whose thumb starts `q` from the track start, rounded to the nearest.
    int valueAt(int q) const;
    Rect thumbRect() const;
    Rect decrementArrowRect() const;
    Rect incrementArrowRect() const;

    // Clamps; emits sliderMoved (byMouse) and then valueChanged with the value current after the
    // sliderMoved slots ran.
    void changeValue(std::int64_t v, bool byMouse);

    void paint(IRenderer& renderer) override;
    // Stores (thickness, minimum thumb + both arrows) as the hint, then the base resize.
    void resize(const Size& offered) override;
    Size sizeHint() override;
    void mousePress(const MouseEvent& event) override;
    void mouseRelease(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void enter(const Pos& p) override;
    void leave(const Pos& p) override;
    bool wheel(const MouseEvent& event) override;
    void keyPress(const KeyEvent& event) override;
    void focusIn() override;
    void focusOut() override;
    bool acceptsFocus() override;

private:
    void setPolicies();
    // Clamps the value into the range, emitting valueChanged when that moved it.
    void clampValue();
    bool enabled() const { return !disabled && minimum_ < maximum_; }
    std::int64_t length() const;
    std::int64_t across() const;
    // The pointer's distance from the bar's start along it.
    std::int64_t along(const Pos& p) const;
    int arrowAt(const Pos& p) const;

    Orientation orientation_;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
    std::int32_t value_ = 0;
    std::int32_t singleStep_ = 1;
    std::int32_t pageStep_ = 10;
    bool dragging_ = false;
    bool hovered_ = false;
    bool focused_ = false;
    std::int32_t grabOffset_ = 0;
    bool arrowsShown_ = true;
    std::int32_t pressedArrow_ = 0;
    std::int32_t hoveredArrow_ = 0;
};

} // namespace wy::ui
