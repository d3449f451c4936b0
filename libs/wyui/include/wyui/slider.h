// A horizontal or vertical control holding an integer value in a range, shown as a square handle on a
// groove whose part below the value is filled, with optional tick marks. A press off the handle makes it
// jump under the pointer; there is no paging. The minimum sits left, or at the bottom when vertical.
#pragma once

#include <cstdint>

#include "wyui/geometry.h"
#include "wyui/scroll_bar.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class Slider : public Widget {
public:
    // Before: above a horizontal slider, left of a vertical one; After: below, right.
    enum class TickPosition : std::int32_t { None = 0, BothSides = 1, Before = 2, After = 3 };

    // Expanding along the slider, fixed across it.
    explicit Slider(Orientation orientation);
    ~Slider() override;

    Signal<int> valueChanged;
    Signal<> sliderPressed;
    // A change made with the mouse, just before valueChanged.
    Signal<int> sliderMoved;
    Signal<> sliderReleased;
    TickPosition tickPosition = TickPosition::None;
    // The value distance between ticks; 0 means the page step.
    std::int32_t tickInterval = 0;

    void setOrientation(Orientation orientation);
    // The bounds are put in order: (10, 0) gives 0 .. 10.
    void setRange(int a, int b);
    void setMinimum(int v);
    void setMaximum(int v);
    void setValue(int v);
    // Store and repaint.
    void setSingleStep(int n);
    void setPageStep(int n);
    void setTickPosition(TickPosition position);
    void setTickInterval(int interval);

    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int singleStep() const { return singleStep_; }
    int pageStep() const { return pageStep_; }
    Orientation orientation() const { return orientation_; }
    bool vertical() const { return orientation_ != Orientation::Horizontal; }
    bool dragging() const { return dragging_; }
    bool hovered() const { return hovered_; }
    bool focused() const { return focused_; }
    int grabOffset() const { return grabOffset_; }

    // ---- measures, pixels
    // The side of the square handle.
    int handleSize() const;
    int grooveThickness() const;
    // How far the handle's start can travel.
    int trackLength() const;
    // The handle's offset from the slider's start at a value (from the top for a vertical slider).
    int positionForValue(int v) const;
    // The value whose handle sits at offset q, rounded to the nearest.
    int valueForPosition(int q) const;
    Rect handleRect() const;
    // From the pointer less the grab offset; emits sliderMoved (when asked) and then valueChanged with
    // the value current after the sliderMoved slots ran.
    void setValueFromPosition(const MouseEvent& event, bool emitMoved);

    void paint(IRenderer& renderer) override;
    // Stores two handle lengths by one as the hint, then the base resize.
    void resize(const Size& offered) override;
    // 120 along (unscaled) by the handle size.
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
    bool canNavigate(int direction) override;
    bool navigate(const NavigationEvent& event) override;
    bool acceptsFocus() override;

private:
    void setPolicies();
    // Clamps and stores; valueChanged and a repaint when it moved.
    void stepTo(std::int64_t v);
    void clampValue();

    Orientation orientation_;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 100;
    std::int32_t value_ = 0;
    std::int32_t singleStep_ = 1;
    std::int32_t pageStep_ = 10;
    bool dragging_ = false;
    bool hovered_ = false;
    bool focused_ = false;
    std::int32_t grabOffset_ = 0;
};

} // namespace wy::ui
