// The scroll area: bar visibility under the policies, content geometry and offsets, the ranges the bars
// get, wheel, bars and ensureVisible scrolling, hit testing, the focus chain, painting and the bars'
// life after the area.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/scroll_area.h"
#include "wyui/skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::ScrollArea;
using ui::ScrollBarPolicy;
using P = ui::ScrollBarPolicy;

// An area at (10, 20) without a skin (bars 12 thick) holding a probe of the given needed size.
struct Area {
    std::shared_ptr<ScrollArea> area = std::make_shared<ScrollArea>();
    std::shared_ptr<ProbeWidget> content = std::make_shared<ProbeWidget>("content");
    RecordingRepaintSink sink;

    // The content must be in place before resize, because resize runs the layout that reads its
    // preferred size and decides on the bars.
    explicit Area(Size needed, Size areaSize = {200, 200}) {
        area->pos = {10, 20};
        area->host = &sink;
        content->preferredSize = needed;
        area->setWidget(content);
        area->resize(areaSize);
    }
    // Sends one notch or part of it straight to the area from a point inside it. The result is the
    // area's answer: true when it scrolled, false when the event should pass on.
    bool wheel(float delta, bool shift = false) {
        ui::MouseEvent e;
        e.pos = {50, 50};
        e.wheelDelta = delta;
        e.shift = shift;
        return area->wheel(e);
    }
};

TEST(ScrollArea, BarsShowAsTheContentNeedsThem) {
    struct Case {
        const char* name;
        Size content;
        bool horizontal, vertical;
        Size viewport;
    };
    // A shown bar takes 12 pixels from the other axis, 200 - 12 = 188. At 300x195 the width calls
    // for the horizontal bar, which leaves a height of 188, and 195 no longer fits, so the
    // vertical bar shows too. At 201x100 the remaining 188 is enough and one bar is shown.
    const Case cases[] = {
        {"tall", {100, 300}, false, true, {188, 200}},
        {"wide, and the horizontal bar makes it need the vertical one", {300, 195}, true, true, {188, 188}},
        {"exactly the area", {200, 200}, false, false, {200, 200}},
        {"one pixel taller", {100, 201}, false, true, {188, 200}},
        {"one pixel wider", {201, 100}, true, false, {200, 188}},
        {"both larger", {400, 400}, true, true, {188, 188}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Area a(c.content);
        EXPECT_EQ(a.area->horizontalBarShown(), c.horizontal);
        EXPECT_EQ(a.area->verticalBarShown(), c.vertical);
        const Rect vp = a.area->viewport();
        EXPECT_EQ((Size{vp.width, vp.height}), c.viewport);
        // A resizable content fills the viewport.
        EXPECT_EQ(a.content->size.width, std::max(c.content.width, c.viewport.width));
        // The content is never made smaller than it needs: 300 in a viewport of 188 stays 300 and
        // is scrolled.
        EXPECT_EQ(a.content->size.height, std::max(c.content.height, c.viewport.height));
        EXPECT_EQ(a.content->pos, (Pos{10, 20}));
    }
}

TEST(ScrollArea, PoliciesOverrideTheNeed) {
    struct Case {
        P h, v;
        Size content;
        bool horizontal, vertical;
    };
    // A bar forced on takes its 12 pixels before the other axis is tested, so 195 needs a bar
    // while 188 just fits. A bar forced off takes no room and stays hidden however large the
    // content is, as with 500 by 500.
    const Case cases[] = {
        {P::AlwaysOn, P::AlwaysOn, {10, 10}, true, true},
        {P::AlwaysOff, P::AlwaysOn, {500, 10}, false, true},
        {P::AsNeeded, P::AlwaysOn, {195, 10}, true, true}, // the vertical bar leaves 188
        {P::AsNeeded, P::AlwaysOn, {188, 10}, false, true},
        {P::AlwaysOn, P::AlwaysOff, {10, 500}, true, false},
        {P::AlwaysOff, P::AlwaysOff, {500, 500}, false, false},
        {P::AsNeeded, P::AlwaysOff, {201, 500}, true, false},
        {P::AlwaysOn, P::AsNeeded, {10, 195}, true, true},
        {P::AlwaysOff, P::AsNeeded, {500, 201}, false, true},
        {static_cast<P>(9), P::AsNeeded, {300, 195}, true, true}, // unknown values act as AsNeeded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.h)) + "/" + std::to_string(static_cast<int>(c.v)) +
                     " " + std::to_string(c.content.width) + "x" + std::to_string(c.content.height));
        Area a(c.content);
        a.area->setHorizontalScrollBarPolicy(c.h);
        a.area->setVerticalScrollBarPolicy(c.v);
        // The setters only mark the layout; the bars change at the next layout pass.
        EXPECT_TRUE(a.area->layoutDirty);
        // The size is the same as before, yet resize still lays the area out again, and the tests
        // rely on that.
        a.area->resize({200, 200});
        EXPECT_EQ(a.area->horizontalBarShown(), c.horizontal);
        EXPECT_EQ(a.area->verticalBarShown(), c.vertical);
    }
}

TEST(ScrollArea, LayoutGivesTheBarsRangesPagesAndPlaces) {
    // Larger than the area both ways, so both bars show and the viewport is 188 by 188.
    Area a({300, 500});
    const auto& v = a.area->verticalScrollBar();
    const auto& h = a.area->horizontalScrollBar();
    // The range ends where the last part of the content is in view: content less viewport, here
    // 312, and 112 for the horizontal bar.
    EXPECT_EQ(v->maximum(), 500 - 188);
    EXPECT_EQ(v->pageStep(), 188);
    EXPECT_EQ(v->singleStep(), 16);
    EXPECT_EQ(h->maximum(), 300 - 188);
    EXPECT_EQ(h->pageStep(), 188);
    // Each bar starts where the viewport ends and is as long as the viewport, which leaves a 12 by
    // 12 corner that belongs to neither.
    EXPECT_EQ(v->pos, (Pos{10 + 188, 20}));
    EXPECT_EQ(v->size, (Size{12, 188}));
    EXPECT_EQ(h->pos, (Pos{10, 20 + 188}));
    EXPECT_EQ(h->size, (Size{188, 12}));
    EXPECT_EQ(v->parent, a.area.get());

    // A content that is not resizable keeps its own size.
    a.area->setWidgetResizable(false);
    a.content->preferredSize = {50, 500};
    a.area->resize({200, 200});
    // The width stays 50 although the viewport is 188 wide; a resizable content would have been
    // stretched.
    EXPECT_EQ(a.content->size, (Size{50, 500}));
    EXPECT_FALSE(a.area->horizontalBarShown());
}

TEST(ScrollArea, ScrollToClampsAndMovesTheContent) {
    Area a({100, 300});
    // Far past the end: the offset stops at 300 - 200 = 100, and the bar's value follows it.
    a.area->scrollTo(0, 16777216);
    EXPECT_EQ(a.area->scrollY(), 100);
    EXPECT_EQ(a.area->verticalScrollBar()->value(), 100);
    EXPECT_EQ(a.content->pos, (Pos{10, 20 - 100}));
    // Both axes clamp on their own: -50 becomes 0 while 40 is within the range of 0 to 100.
    a.area->scrollTo(-50, 40);
    EXPECT_EQ(a.area->scrollX(), 0);
    EXPECT_EQ(a.area->scrollY(), 40);
    EXPECT_EQ(a.content->pos, (Pos{10, 20 - 40}));

    // The bar moves the content in turn.
    a.area->verticalScrollBar()->setValue(70);
    EXPECT_EQ(a.area->scrollY(), 70);
    EXPECT_EQ(a.content->pos, (Pos{10, 20 - 70}));

    // Moving the area moves content and bars with it.
    a.area->moveBy({5, 6});
    // The scroll offset survives the move: the content is placed at the area's new origin, 26,
    // less the 70 already scrolled.
    EXPECT_EQ(a.content->pos, (Pos{15, 26 - 70}));
    EXPECT_EQ(a.area->verticalScrollBar()->pos, (Pos{15 + 188, 26}));

    // A new content starts at the top.
    auto other = std::make_shared<ProbeWidget>("other");
    other->preferredSize = {100, 400};
    // The offset is reset by the exchange itself, without a resize, and the old content loses its
    // parent.
    a.area->setWidget(other);
    EXPECT_EQ(a.area->scrollY(), 0);
    EXPECT_EQ(a.content->parent, nullptr);
    EXPECT_EQ(other->parent, a.area.get());
}

TEST(ScrollArea, WheelScrollsByTheScaledStepAndPassesOnAtTheEnds) {
    TestSkin skin;
    skin.uiScale = 2.0f;
    Area a({100, 1000});
    a.area->setSkin(&skin);
    // Lays the area out again with the skin in place, before the bar is looked at.
    a.area->resize({200, 200});
    ASSERT_TRUE(a.area->verticalBarShown());
    EXPECT_FALSE(a.wheel(1.0f)); // already at the top
    EXPECT_TRUE(a.wheel(-1.0f));
    // One notch moves 32 pixels at scale 1, as the areas without a skin show below, so scale 2
    // gives 64.
    EXPECT_EQ(a.area->scrollY(), 64);

    // An arrow press on the area's bar moves by its single step, which is not scaled.
    const auto& v = a.area->verticalScrollBar();
    ui::MouseEvent e;
    // Two pixels inside the lower end of the bar, which is on its arrow button. The single step of
    // 16 brings 64 to 80.
    e.pos = {v->pos.x + 2, v->pos.y + v->size.height - 2};
    v->mousePress(e);
    v->mouseRelease(e);
    EXPECT_EQ(a.area->scrollY(), 80);
    // A notch over the bar: three of its single steps.
    e.wheelDelta = -1.0f;
    EXPECT_TRUE(v->wheel(e));
    // Three steps of 16 are 48, and 80 + 48 = 128. The bar's own wheel step is not scaled either,
    // so it differs from the 64 of the area.
    EXPECT_EQ(a.area->scrollY(), 128);

    // Any value past the end will do, since scrollTo clamps it to the bottom.
    a.area->scrollTo(0, 1 << 20);
    EXPECT_FALSE(a.wheel(-1.0f)); // at the bottom
    EXPECT_FALSE(a.wheel(0.0f));

    // Shift scrolls the horizontal bar when it shows, else the vertical one.
    Area both({1000, 1000});
    EXPECT_TRUE(both.wheel(-1.0f, true));
    EXPECT_EQ(both.area->scrollX(), 32);
    EXPECT_EQ(both.area->scrollY(), 0);
    Area tall({100, 1000});
    EXPECT_TRUE(tall.wheel(-1.0f, true));
    EXPECT_EQ(tall.area->scrollY(), 32);
    Area wide({1000, 100});
    EXPECT_TRUE(wide.wheel(-1.0f));
    // With only the horizontal bar shown, a plain wheel turn goes to it, with no need for shift.
    EXPECT_EQ(wide.area->scrollX(), 32);
}

TEST(ScrollArea, WithoutBarsTheWheelPassesButProgramScrollingStillWorks) {
    Area a({400, 400});
    a.area->setHorizontalScrollBarPolicy(P::AlwaysOff);
    a.area->setVerticalScrollBarPolicy(P::AlwaysOff);
    a.area->resize({200, 200});
    EXPECT_FALSE(a.area->horizontalBarShown());
    EXPECT_FALSE(a.area->verticalBarShown());
    // The wheel works through a shown bar, so with both hidden the event is passed on and the
    // offset stays.
    EXPECT_FALSE(a.wheel(-1.0f));
    EXPECT_EQ(a.area->scrollY(), 0);
    a.area->scrollTo(5000, 30);
    // Hidden bars still limit the offset: 400 - 200 = 200, with the whole 200 as viewport because
    // no bar takes room.
    EXPECT_EQ(a.area->scrollX(), 200);
    EXPECT_EQ(a.area->scrollY(), 30);
    a.area->ensureVisible({10, 20 + 390, 5, 5}); // bottom edge 415 -> scroll to show it
    // The viewport's bottom is at 220, so 415 asks for 195 more than the current 30. That makes
    // 225, which is clamped to 200.
    EXPECT_EQ(a.area->scrollY(), 200);
}

TEST(ScrollArea, EnsureVisibleScrollsTheLeastAndPrefersTheTop) {
    // The rectangles below are in the area's own coordinate space as the content stands at that
    // moment, so the same rectangle means another part of the content after each scroll.
    Area a({100, 1000});
    // Below the viewport: its bottom edge comes to the viewport's bottom.
    a.area->ensureVisible({10, 20 + 300, 10, 50});
    // The rectangle ends at 370 and the viewport at 220, a difference of 150.
    EXPECT_EQ(a.area->scrollY(), 150);
    // Already visible: nothing moves.
    a.sink.requests.clear();
    a.area->ensureVisible({10, 20 + 10, 10, 50});
    EXPECT_EQ(a.area->scrollY(), 150);
    EXPECT_THAT(a.sink.requests, IsEmpty());
    // Above: its top edge comes to the top.
    a.area->ensureVisible({10, 20 - 40, 10, 10});
    // The top lies 40 above the viewport, so the offset goes back from 150 to 110.
    EXPECT_EQ(a.area->scrollY(), 110);
    // Taller than the viewport and reaching past both edges: the top wins.
    a.area->ensureVisible({10, 20 - 40, 10, 500});
    // From -20 to 480 it passes both edges. Aligning the top gives 110 - 40 = 70; aligning the
    // bottom would have scrolled the other way.
    EXPECT_EQ(a.area->scrollY(), 70);
    // Clamped to the content.
    a.area->ensureVisible({10, 20 + 5000, 10, 10});
    // The request would go thousands of pixels further, but the content ends the range at 1000 -
    // 200 = 800.
    EXPECT_EQ(a.area->scrollY(), 800);
}

TEST(ScrollArea, AnEmptyAreaPaintsOnlyItsPanelAndKeepsItsBarsWhereTheyWere) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    Area a({100, 1000});
    a.area->setSkin(&skin);
    a.area->resize({200, 200});
    const auto& v = a.area->verticalScrollBar();
    // A copy of the numbers, because v refers to the live bar.
    const Rect before{v->pos.x, v->pos.y, v->size.width, v->size.height};
    a.area->setWidget(nullptr);
    a.area->resize({300, 300});
    EXPECT_FALSE(a.area->verticalBarShown());
    // With no content the layout leaves the bars unplaced, so the old rectangle remains although
    // the area has grown to 300 by 300.
    EXPECT_EQ((Rect{v->pos.x, v->pos.y, v->size.width, v->size.height}), before);
    EXPECT_EQ(a.area->contentSize(), (Size{0, 0}));

    skin.draws.clear();
    RecordingRenderer r;
    a.area->render(r, {0, 0, 1000, 1000});
    ASSERT_EQ(skin.drawOps().size(), 1u);
    EXPECT_EQ(skin.draws[0].role, "Panel");
    EXPECT_EQ(skin.draws[0].rect, (Rect{10, 20, 300, 300}));

    a.area->setVerticalScrollBarPolicy(P::AlwaysOn);
    a.area->resize({300, 300});
    // The policy makes the bar count as shown even without content, but as the last check says, it
    // is still not moved to the new edge.
    EXPECT_TRUE(a.area->verticalBarShown());
    EXPECT_FALSE(a.area->horizontalBarShown());
    EXPECT_EQ((Rect{v->pos.x, v->pos.y, v->size.width, v->size.height}), before);
}

TEST(ScrollArea, RenderClipsTheContentToTheViewportAndDrawsTheShownBars) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    Area a({100, 1000});
    a.area->setSkin(&skin);
    a.area->resize({200, 200});
    // Read from the bar, since with a skin set the thickness need not be the 12 of the areas
    // without one.
    const int t = a.area->verticalScrollBar()->thickness();
    skin.draws.clear();
    RecordingRenderer r;
    a.area->render(r, {0, 0, 1000, 1000});
    std::vector<std::string> roles;
    for (const auto& d : skin.draws)
        if (d.op == "drawRole") roles.push_back(d.role);
    // The panel lies under everything, and the bar's parts follow with the thumb last. The
    // horizontal bar is hidden, so a single groove is drawn.
    EXPECT_THAT(roles, ElementsAre("Panel", "ScrollBarGroove", "ScrollBarButton", "ScrollBarButton",
                                   "ScrollBarThumb"));
    std::vector<Rect> clips;
    for (const auto& c : r.calls)
        if (c.op == "pushClip") clips.push_back(c.clip);
    ASSERT_GE(clips.size(), 2u);
    // The outer clip is the whole area; the second is the viewport, narrower by the bar, which
    // keeps the content from painting over it.
    EXPECT_EQ(clips[0], (Rect{10, 20, 200, 200}));
    EXPECT_EQ(clips[1], (Rect{10, 20, 200 - t, 200}));

    // A clip that misses the area draws nothing.
    r.calls.clear();
    a.area->render(r, {500, 500, 10, 10});
    EXPECT_THAT(r.calls, IsEmpty());
}

TEST(ScrollArea, ChildAtRoutesToBarsContentOrTheArea) {
    Area a({100, 1000});
    const auto& v = a.area->verticalScrollBar();
    // An offset of 200 is one past the last pixel, 199, but the hit test includes the far edge and
    // gives it to the bar.
    EXPECT_EQ(a.area->childAt({10 + 200, 20 + 50}).get(), v.get()); // right edge, bar shown
    EXPECT_EQ(a.area->childAt({10 + 50, 20 + 50}).get(), a.content.get());
    EXPECT_EQ(a.area->childAt({10 + 250, 20 + 50}), nullptr);

    Area fits({100, 100});
    // The same edge point without a bar: the content covers 0 to 199, so the area itself answers.
    EXPECT_EQ(fits.area->childAt({10 + 200, 20 + 50}).get(), fits.area.get()); // outside the viewport
    EXPECT_EQ(fits.area->childAt({10 + 199, 20 + 50}).get(), fits.content.get());
    EXPECT_EQ(fits.area->childAt({10 + 50, 20 + 200}).get(), fits.area.get());
}

TEST(ScrollArea, FocusChainHasTheContentThenTheShownBars) {
    Area a({1000, 1000});
    a.content->acceptsFocusAnswer = true;
    std::vector<ui::Widget*> chain;
    a.area->collectFocusChain(chain);
    // The vertical bar comes before the horizontal one, and the order of this chain is part of
    // what is checked.
    EXPECT_THAT(chain, ElementsAre(a.content.get(), a.area->verticalScrollBar().get(),
                                   a.area->horizontalScrollBar().get()));
    Area small({10, 10});
    chain.clear();
    small.area->collectFocusChain(chain);
    // The content does not accept focus unless told to, and 10 by 10 needs no bars, so nothing is
    // left to collect.
    EXPECT_THAT(chain, IsEmpty());
}

TEST(ScrollArea, SizeHintIsAtLeast120By90AndSkinsReachEveryPart) {
    ScrollArea area;
    EXPECT_EQ(area.sizeHint(), (Size{120, 90}));
    EXPECT_TRUE(area.isPanel());
    area.preferredSize = {300, 50};
    // The minimum applies to each axis by itself: 300 is kept and 50 is raised to 90.
    EXPECT_EQ(area.sizeHint(), (Size{300, 90}));
    area.resize({100, 500});
    // resize does not go below the hint, so a width of 100 becomes 300, while 500 is above 90 and
    // stays.
    EXPECT_EQ(area.size, (Size{300, 500}));

    TestSkin skin;
    auto content = std::make_shared<ProbeWidget>("content");
    area.setWidget(content);
    area.setSkin(&skin);
    EXPECT_EQ(content->skin, &skin);
    // The bars take the skin whether or not they are shown.
    EXPECT_EQ(area.verticalScrollBar()->skin, &skin);
    EXPECT_EQ(area.horizontalScrollBar()->skin, &skin);
    EXPECT_TRUE(area.layoutDirty);
}

TEST(ScrollArea, ScrollingLeavesTheEnclosingLayoutsClean) {
    auto parent = std::make_shared<ProbeContainer>("parent");
    Area a({100, 1000});
    parent->addChild(a.area);
    // Adding the area and laying it out may leave both marked, so the flags are cleared by hand
    // before the scrolling starts.
    parent->layoutDirty = false;
    a.area->layoutDirty = false;
    EXPECT_TRUE(a.wheel(-1.0f));
    a.area->scrollTo(0, 500);
    a.area->ensureVisible({10, 0, 5, 5});
    a.area->verticalScrollBar()->setValue(40);
    EXPECT_EQ(a.area->scrollY(), 40);
    // Wheel, scrollTo, ensureVisible and the bar's own setValue have all run by now. Each moves
    // the content without marking a layout; otherwise every notch would lay out the enclosing
    // widgets again.
    EXPECT_FALSE(a.area->layoutDirty);
    EXPECT_FALSE(parent->layoutDirty);
    // A new policy still asks for a layout pass.
    a.area->setVerticalScrollBarPolicy(P::AlwaysOn);
    // The mark travels up from the area to its parent.
    EXPECT_TRUE(parent->layoutDirty);
}

TEST(ScrollArea, ABarKeptAfterItsAreaIsGoneStillTakesValues) {
    std::shared_ptr<ui::ScrollBar> kept;
    std::shared_ptr<ProbeWidget> content;
    {
        // The area ends with this block, while the two pointers outside keep its bar and its
        // content alive.
        Area a({100, 1000});
        kept = a.area->verticalScrollBar();
        content = a.content;
    }
    // The area has to clear the parent links when it goes, or both widgets would point at freed
    // memory.
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(content->parent, nullptr);
    kept->setValue(5); // would call into the freed area
    EXPECT_EQ(kept->value(), 5);
}

} // namespace
} // namespace wy::test
