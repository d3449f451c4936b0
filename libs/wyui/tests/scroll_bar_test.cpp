// The scroll bar: range and value rules with their signals, the measures (thickness, arrows, track,
// thumb, travel, value at a position), painting states, pointer, wheel, keys and focus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "wyui/scroll_bar.h"
#include "wyui/skin.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::Key;
using ui::Orientation;
using ui::ScrollBar;
using S = ui::StyleState;

// A bar with every signal logged, on a styled TestSkin (the default styles: T 6, arrows 14).
struct Bar {
    // Members are destroyed in reverse order, so skin and sink outlive the bar, which is handed
    // their plain addresses in the constructor. Moving either one below bar would leave it with
    // dangling pointers during its own destruction.
    TestSkin skin;
    RecordingRepaintSink sink;
    std::shared_ptr<ScrollBar> bar;
    std::vector<std::string> log;

    // The logging slots capture this, so a copied Bar would still log into the original. They are
    // connected before a test can add slots of its own, and slots run in connection order, so an
    // entry is logged before a test's slot for the same signal reacts to it.
    explicit Bar(Orientation o = Orientation::Vertical, float scale = 1.0f) {
        skin.loadStyledSkin("", "");
        skin.uiScale = scale;
        bar = std::make_shared<ScrollBar>(o);
        bar->setSkin(&skin);
        bar->host = &sink;
        bar->valueChanged.connect([this](int v) { log.push_back("changed " + std::to_string(v)); });
        bar->sliderPressed.connect([this] { log.push_back("pressed"); });
        bar->sliderMoved.connect([this](int v) { log.push_back("moved " + std::to_string(v)); });
        bar->sliderReleased.connect([this] { log.push_back("released"); });
    }
    // Places the bar at (10, 20) with this size, outside any layout.
    void place(Size s) {
        // Pointer positions in these tests share the coordinates of pos. A vertical bar with
        // 14-pixel arrows therefore has its decrement arrow at y 20 to 34 and its track from y 34
        // on.
        bar->pos = {10, 20};
        bar->size = s;
    }
    void press(Pos p, int button = 0) {
        ui::MouseEvent e;
        e.pos = p;
        e.button = button;
        bar->mousePress(e);
    }
    void move(Pos p) {
        ui::MouseEvent e;
        e.pos = p;
        bar->mouseMove(e);
    }
    void release(Pos p) {
        ui::MouseEvent e;
        e.pos = p;
        bar->mouseRelease(e);
    }
    bool wheel(float delta) {
        ui::MouseEvent e;
        e.pos = bar->pos;
        e.wheelDelta = delta;
        // The result tells whether the bar consumed the event. Callers check it apart from the
        // value, because a wheel turn at the end of the range is consumed without a change.
        return bar->wheel(e);
    }
    void key(Key k) {
        ui::KeyEvent e;
        e.key = k;
        bar->keyPress(e);
    }
    // The drawRole calls of one paint, as "role state".
    std::vector<SkinDrawCall> paintRoles() {
        // The skin keeps appending to draws, so the list is cleared first; otherwise the indices
        // the tests use would count calls of earlier paints.
        skin.draws.clear();
        RecordingRenderer r;
        bar->paint(r);
        std::vector<SkinDrawCall> out;
        for (const SkinDrawCall& c : skin.draws)
            if (c.op == "drawRole") out.push_back(c);
        return out;
    }
};

TEST(ScrollBar, StartsEmptyWithPageTenAndExpandsAlongItself) {
    ScrollBar v(Orientation::Vertical);
    EXPECT_EQ(v.minimum(), 0);
    EXPECT_EQ(v.maximum(), 0);
    EXPECT_EQ(v.value(), 0);
    EXPECT_EQ(v.pageStep(), 10);
    EXPECT_EQ(v.singleStep(), 1);
    EXPECT_EQ(v.horizontalPolicy, ui::SizePolicy::Fixed);
    EXPECT_EQ(v.verticalPolicy, ui::SizePolicy::Expanding);
    // Without a skin the thickness falls back to 12, while the styled skin of Bar gives 6. The
    // size test below relies on the same fallback for its bare bar.
    EXPECT_EQ(v.thickness(), 12); // no skin
    v.setOrientation(Orientation::Horizontal);
    EXPECT_EQ(v.horizontalPolicy, ui::SizePolicy::Expanding);
    EXPECT_EQ(v.verticalPolicy, ui::SizePolicy::Fixed);
    // Any non-zero orientation is vertical.
    ScrollBar odd(static_cast<Orientation>(7));
    EXPECT_TRUE(odd.vertical());
}

// A reversed range keeps its minimum and pulls the maximum up to it: (10, 5) becomes 10 to 10,
// which drags the value from 0 to 10. The single setters work differently: the bound being set
// wins and the other one gives way.
TEST(ScrollBar, SetRangeCollapsesAReversedRangeAndEmitsOnlyWhenTheValueMoves) {
    Bar b;
    b.bar->setRange(10, 5);
    EXPECT_EQ(b.bar->minimum(), 10);
    EXPECT_EQ(b.bar->maximum(), 10);
    EXPECT_EQ(b.bar->value(), 10);
    EXPECT_THAT(b.log, ElementsAre("changed 10"));

    b.log.clear();
    b.sink.requests.clear();
    b.bar->layoutDirty = false;
    // The value does not move, so no signal goes out, but the thumb's length and place depend on
    // the range. The bar must therefore still mark its layout dirty and ask for a repaint.
    b.bar->setRange(0, 100); // 10 stays inside
    EXPECT_THAT(b.log, IsEmpty());
    EXPECT_TRUE(b.bar->layoutDirty);
    EXPECT_FALSE(b.sink.requests.empty());

    // Five calls give four signals: 150 is clamped to 100, setting 100 again is silent, then the
    // value is carried to 60, 80 and -5 by the bounds. The log is compared once at the end, so a
    // stray signal from any of these steps would show.
    b.bar->setValue(150);
    EXPECT_EQ(b.bar->value(), 100);
    b.bar->setValue(100);
    b.bar->setMaximum(60); // the value follows, the minimum stays
    b.bar->setMinimum(80); // the maximum follows
    EXPECT_EQ(b.bar->maximum(), 80);
    b.bar->setMaximum(-5); // the minimum follows down
    EXPECT_EQ(b.bar->minimum(), -5);
    EXPECT_THAT(b.log, ElementsAre("changed 100", "changed 60", "changed 80", "changed -5"));

    // A page of zero is raised to 1, so paging still moves the value.
    b.bar->setPageStep(0);
    EXPECT_EQ(b.bar->pageStep(), 1);
}

// With length 228 and two arrows of 14 the track is 200. The proportional thumb is 200 * 10 / (100
// + 10) = 18, page over range plus page, and the minimum lifts it to 24. That leaves 200 - 24 =
// 176 of travel, so value 50 sits at offset 88.
TEST(ScrollBar, MeasuresOfAVerticalBarAtScaleOne) {
    Bar b;
    b.place({6, 228});
    b.bar->setRange(0, 100);
    EXPECT_EQ(b.bar->thickness(), 6);
    EXPECT_EQ(b.bar->arrowLength(), 14);
    EXPECT_EQ(b.bar->trackLength(), 200);
    EXPECT_EQ(b.bar->thumbLength(), 24); // 18 proportionally, raised to the minimum
    EXPECT_EQ(b.bar->travel(), 176);
    b.bar->setValue(50);
    EXPECT_EQ(b.bar->thumbOffset(50), 88);
    EXPECT_EQ(b.bar->thumbRect(), (Rect{10, 20 + 14 + 88, 6, 24}));
    EXPECT_EQ(b.bar->decrementArrowRect(), (Rect{10, 20, 6, 14}));
    EXPECT_EQ(b.bar->incrementArrowRect(), (Rect{10, 20 + 214, 6, 14}));
    // Values from positions round to the nearest, halves up.
    EXPECT_EQ(b.bar->valueAt(0), 0);
    EXPECT_EQ(b.bar->valueAt(87), 49); // 49.43
    EXPECT_EQ(b.bar->valueAt(88), 50);
    // Positions outside the travel are clamped, so a pointer dragged past either end yields the
    // minimum or the maximum.
    EXPECT_EQ(b.bar->valueAt(-30), 0);
    EXPECT_EQ(b.bar->valueAt(500), 100);

    b.bar->minimumThumbLength = 0;
    EXPECT_EQ(b.bar->thumbLength(), 18);
}

// The minimum thumb follows the scale: 24 becomes 48 at scale 2, while the proportional length on
// the same 200-pixel track would still be 18.
TEST(ScrollBar, MinimumThumbScalesAndFillsAShortTrack) {
    Bar b(Orientation::Vertical, 2.0f);
    b.place({12, 256}); // T 12, arrows 28: a 200-pixel track
    b.bar->setRange(0, 100);
    EXPECT_EQ(b.bar->arrowLength(), 28);
    EXPECT_EQ(b.bar->trackLength(), 200);
    EXPECT_EQ(b.bar->thumbLength(), 48);

    // A track shorter than the thumb: the thumb fills it and every drag yields the minimum.
    Bar s;
    s.bar->setArrowsVisible(false);
    s.place({6, 20});
    s.bar->setRange(5, 100);
    s.bar->setValue(60);
    EXPECT_EQ(s.bar->thumbLength(), 20);
    // With no travel there is nothing to divide by, so turning a position into a value must not
    // use it as a divisor. The move takes the value from 60 to the minimum 5, however far the
    // pointer goes.
    EXPECT_EQ(s.bar->travel(), 0);
    s.press({12, 25}); // on the thumb
    s.move({12, 200});
    EXPECT_EQ(s.bar->value(), 5);
}

// Two thicknesses, 12 pixels, are kept for the track before the arrows get anything. Length 20
// leaves 8, so 4 for each arrow; 39 leaves 27, which truncates to 13; at 40 both arrows reach
// their full 14. Length 13 would leave less than one pixel for each, so they vanish.
TEST(ScrollBar, ArrowLengthShrinksWithTheBar) {
    struct Case {
        int length;
        int arrows;
    };
    // T = 6: no arrows below 2T + 2, floor((L - 2T) / 2) below 2T + 2m.
    const Case cases[] = {{13, 0}, {14, 1}, {20, 4}, {39, 13}, {40, 14}, {500, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bar b;
        b.place({6, c.length});
        EXPECT_EQ(b.bar->arrowLength(), c.arrows);
        int l = 0, t = 0, r = 0, bottom = 0;
        b.bar->paintOutsets(l, t, r, bottom);
        EXPECT_EQ(l + t + r + bottom, 0) << "the arrows are painted inside the bar";
    }
    Bar hidden;
    hidden.place({6, 200});
    hidden.bar->setArrowsVisible(false);
    EXPECT_EQ(hidden.bar->arrowLength(), 0);
}

// The smallest lengths fit two thicknesses plus the minimum thumb: 2 * 6 + 24 = 36 with the skin
// and 2 * 12 + 24 = 48 without one. With the arrows hidden at scale 2 just the scaled thumb
// remains, 48.
TEST(ScrollBar, SizeHintAndResize) {
    Bar b;
    EXPECT_EQ(b.bar->sizeHint(), (Size{6, 64}));
    b.bar->resize({0, 0});
    EXPECT_EQ(b.bar->preferredSize, (Size{6, 36}));
    EXPECT_EQ(b.bar->size, (Size{6, 36}));
    b.bar->resize({40, 300}); // grows only along the bar
    EXPECT_EQ(b.bar->size, (Size{6, 300}));

    Bar h(Orientation::Horizontal, 2.0f);
    h.bar->setArrowsVisible(false);
    h.bar->resize({0, 0});
    EXPECT_EQ(h.bar->preferredSize, (Size{48, 12}));
    EXPECT_EQ(h.bar->sizeHint(), (Size{64, 12})); // the 64 is not scaled

    ScrollBar bare(Orientation::Vertical);
    bare.resize({0, 0});
    EXPECT_EQ(bare.size, (Size{12, 48}));
}

// An empty range turns off the track, keys, wheel and focus, yet an arrow press is still
// registered as pressed. The step it asks for is clamped back to 0, so nothing is emitted.
TEST(ScrollBar, AnEmptyRangeIsDisabledButArrowPressesStillReachChangeValue) {
    Bar b;
    b.place({6, 228});
    const auto roles = b.paintRoles();
    ASSERT_EQ(roles.size(), 3u); // groove and two arrows, no thumb
    EXPECT_EQ(roles[0].role, "ScrollBarGroove");
    EXPECT_EQ(roles[0].state, S::Disabled);
    EXPECT_EQ(roles[1].role, "ScrollBarButton");
    EXPECT_EQ(roles[1].text, "ScrollBarButton.up");
    EXPECT_EQ(roles[2].text, "ScrollBarButton.down");
    EXPECT_EQ(roles[1].state, S::Disabled);
    EXPECT_EQ(roles[2].state, S::Disabled);

    b.press({12, 100}); // the track
    EXPECT_FALSE(b.bar->dragging());
    b.key(Key::Down);
    EXPECT_FALSE(b.wheel(-1));
    EXPECT_FALSE(b.bar->acceptsFocus());
    b.press({12, 22}); // the decrement arrow
    EXPECT_EQ(b.bar->pressedArrow(), 1);
    EXPECT_EQ(b.bar->value(), 0);
    EXPECT_THAT(b.log, IsEmpty());
}

// The bar starts at x 10 with arrows of 14, so the track runs from 24 to 224 and the increment
// arrow from 224 to 238. That is why x 230 hits the arrow and x 30 the thumb.
TEST(ScrollBar, PaintingStatesOfGrooveArrowsAndThumb) {
    Bar b(Orientation::Horizontal);
    b.place({228, 6});
    b.bar->setRange(0, 100);
    auto roles = b.paintRoles();
    ASSERT_EQ(roles.size(), 4u);
    // The groove covers the track; the arrows keep to the bar's own rectangle, so they never cover the
    // view's border or the widget beside the bar.
    EXPECT_EQ(roles[0].rect, (Rect{24, 20, 200, 6}));
    EXPECT_EQ(roles[1].rect, (Rect{10, 20, 14, 6}));
    EXPECT_EQ(roles[1].text, "ScrollBarButton.left");
    EXPECT_EQ(roles[2].rect, (Rect{224, 20, 14, 6}));
    EXPECT_EQ(roles[2].text, "ScrollBarButton.right");
    EXPECT_EQ(roles[3].role, "ScrollBarThumb");
    EXPECT_EQ(roles[3].rect, (Rect{24, 20, 24, 6}));
    for (const auto& r : roles) EXPECT_EQ(r.state, S::Normal) << r.role;

    b.bar->enter({});
    b.move({230, 22}); // over the increment arrow
    roles = b.paintRoles();
    EXPECT_EQ(roles[0].state, S::Hover);
    EXPECT_EQ(roles[1].state, S::Normal);
    EXPECT_EQ(roles[2].state, S::Hover);
    EXPECT_EQ(roles[3].state, S::Hover);

    b.press({230, 22});
    roles = b.paintRoles();
    EXPECT_EQ(roles[2].state, S::Pressed);
    b.release({230, 22});

    // The arrow press above stepped the value to 1, which shifts the thumb by less than two pixels
    // (176 / 100), so x 30 still lies on it. Dragging shows Pressed on the groove as well as on
    // the thumb.
    b.press({30, 22}); // grabs the thumb
    roles = b.paintRoles();
    EXPECT_EQ(roles[0].state, S::Pressed);
    EXPECT_EQ(roles[3].state, S::Pressed);
    b.release({30, 22});

    b.bar->leave({});
    b.bar->disabled = true;
    roles = b.paintRoles();
    for (const auto& r : roles) EXPECT_EQ(r.state, S::Disabled) << r.role;

    // A wide bar centres its painted thickness across.
    Bar wide;
    wide.place({20, 228});
    wide.bar->setRange(0, 10);
    // The spare width is split evenly: (20 - 6) / 2 = 7, so the groove starts at x 17.
    EXPECT_EQ(wide.paintRoles()[0].rect, (Rect{17, 34, 6, 200}));
}

// A press beside the thumb moves the value by one page and then holds the thumb by its middle, 24
// / 2 = 12. The value stays at the paged 40 until the pointer moves; the press does not jump to
// the pointer.
TEST(ScrollBar, GroovePressPagesAndLeavesADrag) {
    Bar b;
    b.place({6, 228});
    b.bar->setRange(0, 100);
    b.bar->setValue(50); // thumb at 14 + 88 .. 14 + 112
    b.log.clear();
    b.press({12, 40}); // before the thumb
    EXPECT_EQ(b.bar->value(), 40);
    EXPECT_TRUE(b.bar->dragging());
    EXPECT_EQ(b.bar->grabOffset(), 12);
    b.release({12, 40});
    EXPECT_FALSE(b.bar->dragging());
    EXPECT_THAT(b.log, ElementsAre("pressed", "moved 40", "changed 40", "released"));

    b.log.clear();
    b.press({12, 220}); // after the thumb
    EXPECT_EQ(b.bar->value(), 50);
    b.release({12, 220});
    b.log.clear();

    // Grabbing the thumb 5 below its start keeps that point under the pointer.
    b.press({12, 20 + 14 + 88 + 5});
    EXPECT_EQ(b.bar->grabOffset(), 5);
    // The grab offset is subtracted before the position is converted: 215 - 34 - 5 = 176, the
    // whole travel, which gives 100. The move to y 0 lands before the track and is clamped to 0.
    b.move({12, 20 + 14 + 176 + 5});
    EXPECT_EQ(b.bar->value(), 100);
    b.move({12, 0});
    EXPECT_EQ(b.bar->value(), 0);
    b.release({12, 0});
    EXPECT_THAT(b.log,
                ElementsAre("pressed", "moved 100", "changed 100", "moved 0", "changed 0", "released"));

    // Other buttons do nothing.
    b.log.clear();
    b.press({12, 40}, 1);
    EXPECT_THAT(b.log, IsEmpty());
}

// Arrow presses emit sliderMoved and valueChanged but not the pressed and released pair, which
// belongs to a drag. Keys and the wheel emit valueChanged alone.
TEST(ScrollBar, ArrowsStepByMouseWhileKeysAndWheelEmitValueChangedOnly) {
    Bar b;
    b.place({6, 228});
    b.bar->setRange(0, 100);
    b.bar->setSingleStep(2);
    b.bar->setValue(50);
    b.log.clear();
    b.press({12, 22});
    b.release({12, 22});
    b.press({12, 240});
    b.release({12, 240});
    EXPECT_THAT(b.log, ElementsAre("moved 48", "changed 48", "moved 50", "changed 50"));

    struct Case {
        Key key;
        int value;
    };
    // The direction of a key does not depend on the bar's orientation: Left and Up both step down
    // on this vertical bar. Enter stands for a key the bar ignores.
    const Case keys[] = {{Key::Left, 48},   {Key::Up, 48},       {Key::Right, 52},
                         {Key::Down, 52},   {Key::Home, 0},      {Key::End, 100},
                         {Key::PageUp, 40}, {Key::PageDown, 60}, {Key::Enter, 50}};
    for (const Case& c : keys) {
        SCOPED_TRACE(static_cast<int>(c.key));
        b.bar->setValue(50);
        b.log.clear();
        b.key(c.key);
        EXPECT_EQ(b.bar->value(), c.value);
        if (c.value != 50) {
            EXPECT_THAT(b.log, ElementsAre("changed " + std::to_string(c.value)));
        }
    }

    b.bar->setValue(50);
    b.log.clear();
    EXPECT_TRUE(b.wheel(1.0f)); // up: three single steps lower
    // The size of the delta does not count, just its sign: -2.5 moves three single steps of 2,
    // from 44 to 50, exactly as -1 would.
    EXPECT_TRUE(b.wheel(-2.5f));
    EXPECT_FALSE(b.wheel(0.0f));
    EXPECT_THAT(b.log, ElementsAre("changed 44", "changed 50"));
    b.bar->setValue(100);
    b.log.clear();
    EXPECT_TRUE(b.wheel(-1.0f)); // consumed at the end, silently
    EXPECT_THAT(b.log, IsEmpty());
}

// The test's slot changes the value while sliderMoved is still being emitted, so its own
// valueChanged comes first. The outer change then reports the value it finds, 70, and not the 1 it
// had set out with.
TEST(ScrollBar, ValueChangedCarriesTheValueASliderMovedSlotLeft) {
    Bar b;
    b.place({6, 228});
    b.bar->setRange(0, 100);
    b.bar->sliderMoved.connect([&](int v) {
        if (v == 1) b.bar->setValue(70);
    });
    b.press({12, 240}); // increment arrow: 0 -> 1, the slot makes it 70
    EXPECT_EQ(b.bar->value(), 70);
    EXPECT_THAT(b.log, ElementsAre("moved 1", "changed 70", "changed 70"));
}

// Span, steps and positions must be computed wider than int: the span is 2^32 - 1, and three steps
// of INT_MAX do not fit either. Offset 88 is half the travel and lands on -0.5, which rounds up to
// 0.
TEST(ScrollBar, ArithmeticStaysInsideAFullWidthRange) {
    Bar b;
    b.place({6, 228});
    b.bar->setRange(INT_MIN, INT_MAX);
    b.bar->setValue(INT_MIN);
    b.bar->setSingleStep(INT_MAX);
    b.key(Key::Up);
    b.key(Key::PageUp);
    EXPECT_TRUE(b.wheel(1.0f));
    EXPECT_EQ(b.bar->value(), INT_MIN);
    EXPECT_EQ(b.bar->thumbLength(), 24);
    EXPECT_EQ(b.bar->valueAt(176), INT_MAX);
    EXPECT_EQ(b.bar->valueAt(88), 0);
    EXPECT_EQ(b.bar->thumbOffset(INT_MAX), 176);
    b.bar->setValue(INT_MAX);
    b.key(Key::Down);
    EXPECT_TRUE(b.wheel(-1.0f));
    EXPECT_EQ(b.bar->value(), INT_MAX);
}

// hoveredArrow and pressedArrow share one code: 0 for none, 1 for the decrement arrow, 2 for the
// increment arrow. Leaving the bar must reset it, or the arrow would keep its hover look.
TEST(ScrollBar, FocusFollowsAndHoverResetsTheArrow) {
    Bar b;
    b.place({6, 228});
    b.bar->setRange(0, 10);
    EXPECT_TRUE(b.bar->acceptsFocus());
    b.bar->focusIn();
    EXPECT_TRUE(b.bar->focused());
    EXPECT_TRUE(b.bar->hasFocus);
    b.bar->focusOut();
    EXPECT_FALSE(b.bar->focused());
    EXPECT_FALSE(b.bar->hasFocus);
    b.bar->enter({});
    b.move({12, 22});
    EXPECT_EQ(b.bar->hoveredArrow(), 1);
    b.move({12, 100});
    EXPECT_EQ(b.bar->hoveredArrow(), 0);
    b.move({12, 240});
    EXPECT_EQ(b.bar->hoveredArrow(), 2);
    b.bar->leave({});
    EXPECT_FALSE(b.bar->hovered());
    EXPECT_EQ(b.bar->hoveredArrow(), 0);
    b.bar->disabled = true;
    EXPECT_FALSE(b.bar->acceptsFocus());
}

} // namespace
} // namespace wy::test
