// The slider: range and value rules, the measures (handle, groove, track, positions and values both
// ways), painting of groove, fill, ticks and handle, pointer jumps and drags, wheel, keys, navigation
// and focus, with the order of the four signals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "wyui/skin.h"
#include "wyui/slider.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::Key;
using ui::Orientation;
using ui::Slider;
using S = ui::StyleState;
using Tick = ui::Slider::TickPosition;

// A slider at (10, 20) on a styled TestSkin at scale 1 (handle 18, groove 6), every signal logged.
struct Fixture {
    // The slider holds plain pointers to the skin and the sink. Both are declared before it and so
    // are destroyed after it.
    TestSkin skin;
    RecordingRepaintSink sink;
    std::shared_ptr<Slider> slider;
    std::vector<std::string> log;

    // Position and size are written straight into the fields. resize would cut the thickness back
    // to the handle's 18, and several tests need a slider 30 thick to see the centring.
    explicit Fixture(Orientation o, Size s) {
        skin.loadStyledSkin("", "");
        slider = std::make_shared<Slider>(o);
        slider->setSkin(&skin);
        slider->host = &sink;
        slider->pos = {10, 20};
        slider->size = s;
        // All four signals go into one list, so a test can check their order against each other
        // and not just their number.
        slider->valueChanged.connect([this](int v) { log.push_back("changed " + std::to_string(v)); });
        slider->sliderPressed.connect([this] { log.push_back("pressed"); });
        slider->sliderMoved.connect([this](int v) { log.push_back("moved " + std::to_string(v)); });
        slider->sliderReleased.connect([this] { log.push_back("released"); });
    }
    // Points are in the same coordinates as the slider's pos, so tests write them as 10 or 20 plus
    // a distance into the slider. Button 0 is the one that drags.
    ui::MouseEvent at(Pos p, int button = 0) const {
        ui::MouseEvent e;
        e.pos = p;
        e.button = button;
        return e;
    }
    void press(Pos p) { slider->mousePress(at(p)); }
    void move(Pos p) { slider->mouseMove(at(p)); }
    void release(Pos p) { slider->mouseRelease(at(p)); }
    // Returns whether the slider consumed the wheel, which is not the same as whether its value
    // changed.
    bool wheel(float delta) {
        ui::MouseEvent e = at(slider->pos);
        e.wheelDelta = delta;
        return slider->wheel(e);
    }
    void key(Key k) {
        ui::KeyEvent e;
        e.key = k;
        slider->keyPress(e);
    }
    // Returns whether the slider accepted the step. The direction is one of the codes named in the
    // navigation test.
    bool nav(int direction) {
        ui::NavigationEvent e;
        e.direction = direction;
        return slider->navigate(e);
    }
    // One paint: the drawRole calls and the renderer's calls.
    std::vector<SkinDrawCall> roles;
    RecordingRenderer renderer;
    // Empties the earlier records first, so roles and renderer.calls describe just the latest
    // paint and the helpers below never find a stale call.
    void paint() {
        skin.draws.clear();
        renderer.calls.clear();
        slider->paint(renderer);
        roles.clear();
        for (const SkinDrawCall& c : skin.draws)
            if (c.op == "drawRole") roles.push_back(c);
    }
    // Gives the first call for the role, or null if it was not painted. The pointer leads into
    // roles and is invalid after the next paint.
    const SkinDrawCall* role(const std::string& name) const {
        for (const SkinDrawCall& c : roles)
            if (c.role == name) return &c;
        return nullptr;
    }
    // The tick rectangles: fills in the skin's text colour.
    std::vector<Rect> ticks() const {
        // Ticks are told apart by colour alone, in the order they were painted. Any other
        // rectangle filled with the text colour would be counted as well.
        std::vector<Rect> out;
        for (const RendererCall& c : renderer.calls)
            if (c.op == "fillRect" && c.color == packColor(skin.colors.text)) out.push_back(c.rect());
        return out;
    }
};

// Swapped bounds are put in order, and a value left outside is clamped with one valueChanged. A
// change that leaves the value alone sends no signal.
TEST(Slider, RangeIsOrderedAndTheValueClampedWithOneSignal) {
    Fixture f(Orientation::Horizontal, {218, 18});
    EXPECT_EQ(f.slider->maximum(), 100);
    f.slider->setValue(50);
    f.log.clear();
    f.slider->setRange(10, 0);
    EXPECT_EQ(f.slider->minimum(), 0);
    EXPECT_EQ(f.slider->maximum(), 10);
    EXPECT_EQ(f.slider->value(), 10);
    EXPECT_THAT(f.log, ElementsAre("changed 10"));

    f.log.clear();
    f.sink.requests.clear();
    // Cleared by hand, so that the flag found set below must come from setRange. The range itself
    // affects layout and painting even when the value stays.
    f.slider->layoutDirty = false;
    f.slider->setRange(0, 100); // the value stays inside
    EXPECT_THAT(f.log, IsEmpty());
    EXPECT_TRUE(f.slider->layoutDirty);
    EXPECT_FALSE(f.sink.requests.empty());

    f.slider->setValue(150);
    EXPECT_EQ(f.slider->value(), 100);
    f.slider->setValue(100);
    f.slider->setMaximum(40);
    // A minimum above the maximum of 40 pulls the maximum up to 60, and the value follows from 40
    // to 60. The earlier setValue(100) repeated the current value, so it adds nothing to the log.
    f.slider->setMinimum(60);
    EXPECT_EQ(f.slider->maximum(), 60);
    EXPECT_THAT(f.log, ElementsAre("changed 100", "changed 40", "changed 60"));
}

// The track is the length less one handle, 218 - 18 = 200, so with the range 0 to 100 each value
// step takes 2 pixels. Positions are those of the handle's start, and both directions clamp.
TEST(Slider, MeasuresAndPositionsBothWays) {
    Fixture h(Orientation::Horizontal, {218, 30});
    EXPECT_EQ(h.slider->handleSize(), 18);
    EXPECT_EQ(h.slider->grooveThickness(), 6);
    EXPECT_EQ(h.slider->trackLength(), 200);
    EXPECT_EQ(h.slider->positionForValue(25), 50);
    EXPECT_EQ(h.slider->positionForValue(-5), 0);
    EXPECT_EQ(h.slider->valueForPosition(99), 50); // 49.5 rounds up
    EXPECT_EQ(h.slider->valueForPosition(97), 49);
    EXPECT_EQ(h.slider->valueForPosition(1000), 100);
    h.slider->setValue(25);
    // Across the slider the handle is centred: (30 - 18) / 2 = 6.
    EXPECT_EQ(h.slider->handleRect(), (Rect{10 + 50, 20 + 6, 18, 18}));

    // Vertical: the maximum at the top.
    Fixture v(Orientation::Vertical, {30, 218});
    EXPECT_EQ(v.slider->positionForValue(100), 0);
    // Counted from the top, so 200 - 50 = 150.
    EXPECT_EQ(v.slider->positionForValue(25), 150);
    EXPECT_EQ(v.slider->valueForPosition(0), 100);
    EXPECT_EQ(v.slider->valueForPosition(200), 0);
    v.slider->setValue(25);
    EXPECT_EQ(v.slider->handleRect(), (Rect{10 + 6, 20 + 150, 18, 18}));

    // Scale 2.
    Fixture big(Orientation::Horizontal, {236, 40});
    // Set after the slider was built: the measures are read from the skin at each call and not
    // kept.
    big.skin.uiScale = 2.0f;
    EXPECT_EQ(big.slider->handleSize(), 36);
    EXPECT_EQ(big.slider->grooveThickness(), 12);
    EXPECT_EQ(big.slider->trackLength(), 200);

    // A full-width range stays exact.
    h.slider->setRange(INT_MIN, INT_MAX);
    EXPECT_EQ(h.slider->valueForPosition(200), INT_MAX);
    EXPECT_EQ(h.slider->valueForPosition(0), INT_MIN);
    EXPECT_EQ(h.slider->positionForValue(INT_MAX), 200);
}

// Without a skin the measures are those of scale 1. resize holds the length at two handles or more
// and the thickness at one, so {0, 0} becomes 36 by 18.
TEST(Slider, SizeHintAndResize) {
    Slider bare(Orientation::Horizontal);
    bare.resize({0, 0});
    EXPECT_EQ(bare.preferredSize, (Size{36, 18}));
    EXPECT_EQ(bare.size, (Size{36, 18}));
    EXPECT_EQ(bare.sizeHint(), (Size{120, 18}));
    // The length is free to grow, while the thickness stays at 18.
    bare.resize({300, 300});
    EXPECT_EQ(bare.size, (Size{300, 18}));
    Slider up(Orientation::Vertical);
    EXPECT_EQ(up.sizeHint(), (Size{18, 120}));
    EXPECT_EQ(up.horizontalPolicy, ui::SizePolicy::Fixed);
    EXPECT_EQ(up.verticalPolicy, ui::SizePolicy::Expanding);
    // Changing the orientation must swap the policies too, or the slider would stretch across its
    // old axis.
    up.setOrientation(Orientation::Horizontal);
    EXPECT_EQ(up.horizontalPolicy, ui::SizePolicy::Expanding);
}

// A press beside the handle centres it under the pointer and starts a drag from there. A press on
// it keeps the value and remembers the distance into the handle, so that it does not jump.
TEST(Slider, APressOffTheHandleJumpsAndOnTheHandleOnlyGrabs) {
    Fixture f(Orientation::Horizontal, {218, 18});
    // The handle is at the start. The point is 109 in, less half a handle is 100, and 100 of 200
    // is value 50.
    f.press({10 + 109, 29});
    EXPECT_EQ(f.slider->value(), 50);
    EXPECT_TRUE(f.slider->dragging());
    f.release({10 + 109, 29});
    EXPECT_FALSE(f.slider->dragging());
    EXPECT_THAT(f.log, ElementsAre("pressed", "moved 50", "changed 50", "released"));

    // The handle now spans 110 .. 128: a press 3 px into it only grabs.
    f.log.clear();
    f.press({10 + 103, 29});
    // The handle starts at 10 + 100 = 110 and the press is at 113, so the offset is 3. The move to
    // 133 then gives 133 - 10 - 3 = 120, which is value 60.
    EXPECT_EQ(f.slider->grabOffset(), 3);
    EXPECT_THAT(f.log, ElementsAre("pressed"));
    f.move({10 + 123, 29}); // 20 px on
    EXPECT_EQ(f.slider->value(), 60);
    f.move({-500, 29}); // positions are clamped to the track
    EXPECT_EQ(f.slider->value(), 0);
    f.release({-500, 29});
    EXPECT_THAT(f.log, ElementsAre("pressed", "moved 60", "changed 60", "moved 0", "changed 0", "released"));

    // Other buttons and a disabled slider do nothing; moves without a drag neither.
    f.log.clear();
    // The value is 0 here and the point is far from the handle, so a press that was taken would
    // show as a jump in the log.
    f.slider->mousePress(f.at({10 + 150, 29}, 1));
    f.move({10 + 150, 29});
    f.slider->disabled = true;
    f.press({10 + 150, 29});
    EXPECT_THAT(f.log, IsEmpty());
}

TEST(Slider, VerticalSlidersHaveTheirMaximumOnTop) {
    Fixture f(Orientation::Vertical, {18, 218});
    // The point is 12 down, less half a handle is 3, which is 1.5 value steps below the maximum of
    // 100. The test accepts either rounding of 98.5.
    f.press({19, 20 + 12});
    EXPECT_GE(f.slider->value(), 98);
    f.release({19, 20 + 12});
    f.slider->setValue(50);
    f.key(Key::Up);
    EXPECT_EQ(f.slider->value(), 51);
    // A page is 10 steps, and upward keys raise the value although the handle's position gets
    // smaller.
    f.key(Key::PageUp);
    EXPECT_EQ(f.slider->value(), 61);
    f.key(Key::Down);
    EXPECT_EQ(f.slider->value(), 60);
}

// Only pointer input sends pressed, moved and released. Keys, wheel and navigation change the
// value directly and send valueChanged alone.
TEST(Slider, KeysWheelAndNavigationEmitValueChangedAlone) {
    struct KeyCase {
        Key key;
        int value;
    };
    const KeyCase keys[] = {{Key::Left, 49},   {Key::Down, 49},     {Key::Right, 51},
                            {Key::Up, 51},     {Key::Home, 0},      {Key::End, 100},
                            {Key::PageUp, 60}, {Key::PageDown, 40}, {Key::Escape, 50}};
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(static_cast<int>(c.key));
        // A new slider for each key, so every case starts from 50 and does not depend on the one
        // before.
        Fixture f(Orientation::Horizontal, {218, 18});
        f.slider->setValue(50);
        f.log.clear();
        f.key(c.key);
        EXPECT_EQ(f.slider->value(), c.value);
        if (c.value != 50) {
            EXPECT_THAT(f.log, ElementsAre("changed " + std::to_string(c.value)));
        }
    }

    Fixture f(Orientation::Horizontal, {218, 18});
    f.slider->setValue(50);
    f.log.clear();
    EXPECT_TRUE(f.wheel(1.0f)); // up raises
    // The wheel goes by the sign of the delta: -3 still lowers the value by one step. A delta of 0
    // is not consumed.
    EXPECT_TRUE(f.wheel(-3.0f));
    EXPECT_FALSE(f.wheel(0.0f));
    EXPECT_THAT(f.log, ElementsAre("changed 51", "changed 50"));
    f.slider->setValue(100);
    f.log.clear();
    EXPECT_TRUE(f.wheel(1.0f)); // consumed at the maximum, silently
    EXPECT_THAT(f.log, IsEmpty());

    // Navigation: up and right add, down and left subtract; only along the slider is accepted.
    constexpr int kUp = 1, kDown = 2, kLeft = 3, kRight = 4;
    f.slider->setValue(50);
    f.log.clear();
    EXPECT_TRUE(f.nav(kRight));
    EXPECT_TRUE(f.nav(kLeft));
    EXPECT_TRUE(f.nav(kLeft));
    // navigate itself also takes the directions across the slider. It is canNavigate, checked
    // below, that answers for the slider's own axis alone.
    EXPECT_TRUE(f.nav(kUp));
    EXPECT_TRUE(f.nav(kDown));
    EXPECT_FALSE(f.nav(0));
    EXPECT_THAT(f.log, ElementsAre("changed 51", "changed 50", "changed 49", "changed 50", "changed 49"));
    EXPECT_TRUE(f.slider->canNavigate(kLeft));
    EXPECT_TRUE(f.slider->canNavigate(kRight));
    EXPECT_FALSE(f.slider->canNavigate(kUp));
    Fixture v(Orientation::Vertical, {18, 218});
    EXPECT_TRUE(v.slider->canNavigate(kUp));
    EXPECT_FALSE(v.slider->canNavigate(kRight));
    // Disabled, the slider refuses focus, navigation and the wheel. The End key would have set
    // 100, and the value stays 0.
    v.slider->disabled = true;
    EXPECT_FALSE(v.slider->canNavigate(kUp));
    EXPECT_FALSE(v.slider->acceptsFocus());
    v.key(Key::End);
    EXPECT_FALSE(v.wheel(1.0f));
    EXPECT_EQ(v.slider->value(), 0);
}

// The value is stored before sliderMoved is sent, so a slot may change it. The slider's own
// valueChanged follows and must report the value as it is then, not the 50 the press had computed.
TEST(Slider, ValueChangedCarriesTheValueASliderMovedSlotLeft) {
    Fixture f(Orientation::Horizontal, {218, 18});
    f.slider->sliderMoved.connect([&](int v) {
        if (v == 50) f.slider->setValue(80);
    });
    f.press({10 + 109, 29});
    EXPECT_EQ(f.slider->value(), 80);
    // The first 80 comes from the slot's setValue, the second from the press that was still in
    // progress.
    EXPECT_THAT(f.log, ElementsAre("pressed", "moved 50", "changed 80", "changed 80"));
}

TEST(Slider, PaintsGrooveFillAndHandleInTheirStates) {
    Fixture f(Orientation::Horizontal, {218, 30});
    f.slider->setValue(25); // handle at x 60
    f.paint();
    ASSERT_NE(f.role("SliderGroove"), nullptr);
    // The groove covers the path of the handle's centre, so it starts half a handle in, at 10 + 9.
    // Across, it is centred: 20 + (30 - 6) / 2 = 32.
    EXPECT_EQ(f.role("SliderGroove")->rect, (Rect{19, 32, 200, 6}));
    ASSERT_NE(f.role("SliderFill"), nullptr);
    // From the groove's start to the handle's centre, 25 × 2 = 50 pixels.
    EXPECT_EQ(f.role("SliderFill")->rect, (Rect{19, 32, 50, 6}));
    EXPECT_EQ(f.role("SliderGroove")->state, S::Normal);
    EXPECT_THAT(f.ticks(), IsEmpty());

    f.slider->enter({});
    f.paint();
    EXPECT_EQ(f.role("SliderGroove")->state, S::Hover);
    EXPECT_EQ(f.role("SliderFill")->state, S::Hover);
    f.press({10 + 69, 35}); // on the handle
    f.paint();
    EXPECT_EQ(f.role("SliderGroove")->state, S::Pressed);
    f.release({10 + 69, 35});
    f.slider->disabled = true;
    f.paint();
    // The pointer entered and has not left, so Disabled must take precedence over Hover.
    EXPECT_EQ(f.role("SliderGroove")->state, S::Disabled);

    // Object keys come from the slider's name.
    f.slider->disabled = false;
    f.slider->objectName = "volume";
    f.paint();
    // Groove and fill each build a key from their own role, so a sheet can style both parts of one
    // named slider.
    EXPECT_EQ(f.role("SliderGroove")->text, "SliderGroove#volume");
    EXPECT_EQ(f.role("SliderFill")->text, "SliderFill#volume");

    // Vertical: the fill runs from the handle's centre down to the groove's end.
    Fixture v(Orientation::Vertical, {30, 218});
    v.slider->setValue(75); // handle at y 20 + 50
    v.paint();
    EXPECT_EQ(v.role("SliderGroove")->rect, (Rect{22, 29, 6, 200}));
    // It starts at 79 and is 150 long, so it ends at 229, the same place as the groove's 29 + 200.
    EXPECT_EQ(v.role("SliderFill")->rect, (Rect{22, 20 + 50 + 9, 6, 150}));
}

// With equal bounds there is no span to divide by, so the position is 0 in both orientations. That
// is the left end, or the top when vertical, which is why the fill is empty in one case and full
// in the other.
TEST(Slider, AnEmptyRangePutsTheHandleAtTheStartWithoutTicks) {
    Fixture h(Orientation::Horizontal, {218, 30});
    h.slider->setRange(7, 7);
    h.slider->tickPosition = Tick::BothSides;
    EXPECT_EQ(h.slider->handleRect().x, 10);
    h.paint();
    EXPECT_EQ(h.role("SliderFill"), nullptr); // nothing to fill
    EXPECT_THAT(h.ticks(), IsEmpty());
    // Dragging across an empty range must leave the only possible value.
    h.press({200, 35});
    h.move({150, 35});
    EXPECT_EQ(h.slider->value(), 7);

    Fixture v(Orientation::Vertical, {30, 218});
    v.slider->setRange(7, 7);
    EXPECT_EQ(v.slider->handleRect().y, 20);
    v.paint();
    ASSERT_NE(v.role("SliderFill"), nullptr);
    EXPECT_EQ(v.role("SliderFill")->rect, v.role("SliderGroove")->rect); // a full groove
}

TEST(Slider, TicksStepByTheIntervalOnTheChosenSides) {
    Fixture f(Orientation::Horizontal, {218, 30});
    f.slider->tickPosition = Tick::BothSides;
    f.paint();
    const std::vector<Rect> both = f.ticks();
    // No interval has been set, so the page step of 10 is used: 11 values on two sides make 22.
    ASSERT_EQ(both.size(), 22u); // every page step, 0 .. 100, both sides
    // Ticks come in pairs for each value, first the one before the groove and then the one after.
    // Each is 6 long with a gap of 1 to the groove, so they cover 25 to 31 and start at 39.
    EXPECT_EQ(both[0], (Rect{19, 32 - 6 - 1, 1, 6}));
    EXPECT_EQ(both[1], (Rect{19, 32 + 6 + 1, 1, 6}));
    EXPECT_EQ(both[21], (Rect{219, 39, 1, 6}));

    f.slider->setTickPosition(Tick::Before);
    f.slider->setTickInterval(25);
    f.paint();
    // Values 0, 25, 50, 75 and 100, now on one side.
    EXPECT_EQ(f.ticks().size(), 5u);
    f.slider->setTickPosition(Tick::After);
    f.paint();
    ASSERT_EQ(f.ticks().size(), 5u);
    EXPECT_EQ(f.ticks()[0].y, 39);

    // Near the largest int the stepping ends instead of wrapping round.
    f.slider->setTickPosition(Tick::BothSides);
    f.slider->setRange(2147483640, 2147483647);
    f.slider->setTickInterval(5);
    f.paint();
    // Ticks fall at the minimum and 5 above it, on two sides. The next step would pass the largest
    // int, so the loop has to notice the end before adding.
    EXPECT_EQ(f.ticks().size(), 4u);

    // Vertical ticks are t wide and 1 high, left and right of the groove.
    Fixture v(Orientation::Vertical, {30, 218});
    v.slider->tickPosition = Tick::BothSides;
    v.slider->tickInterval = 50;
    v.paint();
    // Values 0, 50 and 100 on two sides, starting from the minimum.
    ASSERT_EQ(v.ticks().size(), 6u);
    EXPECT_EQ(v.ticks()[0], (Rect{22 - 6 - 1, 20 + 9 + 200, 6, 1})); // the minimum at the bottom
    EXPECT_EQ(v.ticks()[1], (Rect{22 + 6 + 1, 20 + 9 + 200, 6, 1}));
}

// Focus and dragging are separate states: losing focus in the middle of a drag must not let go of
// the handle. Hover follows enter and leave, even while the drag goes on.
TEST(Slider, FocusShowsOnTheHandleAndKeepsADrag) {
    Fixture f(Orientation::Horizontal, {218, 18});
    EXPECT_TRUE(f.slider->acceptsFocus());
    f.slider->focusIn();
    EXPECT_TRUE(f.slider->focused());
    // The public flag and the slider's own answer have to agree, here and after focusOut.
    EXPECT_TRUE(f.slider->hasFocus);
    f.press({10 + 150, 29});
    f.slider->focusOut();
    EXPECT_FALSE(f.slider->focused());
    EXPECT_FALSE(f.slider->hasFocus);
    EXPECT_TRUE(f.slider->dragging());
    f.slider->enter({});
    EXPECT_TRUE(f.slider->hovered());
    f.slider->leave({});
    EXPECT_FALSE(f.slider->hovered());
}

} // namespace
} // namespace wy::test
