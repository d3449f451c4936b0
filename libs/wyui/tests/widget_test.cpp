/*
 * Checks the base widget by writing its public fields directly, calling one method and comparing
 * what comes back. The trees are small, built from probe widgets and containers that log their
 * calls, while recording sinks, popup hosts and renderers collect what a widget sends out. Layout
 * invalidation, repaint requests and the popup host lookup all climb the parent pointers, so those
 * tests build a root, often a middle and a leaf. The closing tests cover how that parent pointer
 * behaves when a container dies or lets a child go.
 */
#include "wyui/widget.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/renderer.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::ProbeContainer;
using test::ProbeLog;
using test::ProbeWidget;
using test::RecordingPopupHost;
using test::RecordingRenderer;
using test::RecordingRepaintSink;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Widget, StartsWithTheDocumentedValues) {
    auto w = std::make_shared<Widget>();
    EXPECT_EQ(w->pos, (Pos{0, 0}));
    EXPECT_EQ(w->size, (Size{0, 0}));
    EXPECT_EQ(w->maximumSize, (Size{1048576, 1048576}));
    EXPECT_EQ(w->horizontalPolicy, SizePolicy::Preferred);
    EXPECT_EQ(w->verticalPolicy, SizePolicy::Preferred);
    EXPECT_TRUE(w->layoutDirty);
    EXPECT_EQ(w->focusState, 0);
    EXPECT_EQ(w->parent, nullptr);
    // The numeric values are pinned as well as the names, so reordering the enumerators fails
    // here.
    EXPECT_EQ(static_cast<int>(SizePolicy::Fixed), 0);
    EXPECT_EQ(static_cast<int>(SizePolicy::Maximum), 1);
    EXPECT_EQ(static_cast<int>(SizePolicy::Expanding), 3);
}

// Both edges are inclusive: a widget at 0 with width 10 contains x from 0 to 10, eleven positions,
// and 11 is the first one outside. The table leaves one axis valid in each outside case, so each
// bound is tested alone.
TEST(Widget, ContainsCountsTheRightAndBottomEdges) {
    auto w = std::make_shared<Widget>();
    w->size = {10, 10};
    struct Case {
        Pos p;
        bool inside;
    };
    const Case cases[] = {{{10, 10}, true}, {{0, 0}, true},   {{11, 5}, false},
                          {{-1, 0}, false}, {{5, 11}, false}, {{0, -1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(w->contains(c.p), c.inside);
        // A childless widget answers a hit with itself, so childAt must agree with contains point
        // for point.
        EXPECT_EQ(w->childAt(c.p), c.inside ? w : nullptr);
    }
}

// The right edge would be 2147483600 + 1000, past the largest 32-bit int. A plain int sum could
// wrap to a negative edge and reject the point, so the comparison has to avoid forming it.
TEST(Widget, ContainsDoesNotOverflowAtTheIntLimits) {
    auto w = std::make_shared<Widget>();
    w->pos = {2147483600, 2147483600};
    w->size = {1000, 1000};
    EXPECT_TRUE(w->contains({2147483647, 2147483647}));
    EXPECT_FALSE(w->contains({0, 0}));
}

// childAt hands out a shared pointer to the widget itself, which needs an existing shared owner. A
// widget on the stack has none, hence the exception instead of a null result.
TEST(Widget, ChildAtOfAWidgetNotOwnedBySharedPointerThrows) {
    Widget w;
    w.size = {10, 10};
    EXPECT_THROW(w.childAt({1, 1}), std::bad_weak_ptr);
}

// Each axis starts from the larger of preferred and minimum. Under Preferred or Expanding, an
// offer above that start is taken up to the maximum; Fixed and Maximum ignore the offer. With
// preferred 80, minimum 100 and maximum 300, an offer of 500 gives 300 and an offer of 50 gives
// 100. The maximum applies only while growing: preferred 80 with maximum 50 gives 50 for an offer
// of 500, yet stays 80 for an offer of 60.
TEST(Widget, BaseResizeTable) {
    struct Case {
        const char* name;
        Size preferred, minimum, maximum;
        SizePolicy horizontal, vertical;
        Size offered, expected;
    };
    const Size pref{80, 20}, min{100, 10}, max{300, 1048576};
    const Case cases[] = {
        {"grows to the maximum across, fixed down",
         pref,
         min,
         max,
         SizePolicy::Preferred,
         SizePolicy::Fixed,
         {500, 500},
         {300, 20}},
        {"never below the larger of preferred and minimum",
         pref,
         min,
         max,
         SizePolicy::Preferred,
         SizePolicy::Fixed,
         {50, 5},
         {100, 20}},
        {"an offer within the maximum is taken",
         pref,
         min,
         max,
         SizePolicy::Expanding,
         SizePolicy::Preferred,
         {250, 40},
         {250, 40}},
        {"maximum below preferred caps a larger offer",
         {80, 20},
         {},
         {50, 50},
         SizePolicy::Preferred,
         SizePolicy::Preferred,
         {500, 10},
         {50, 20}},
        {"maximum below preferred leaves a smaller offer alone",
         {80, 20},
         {},
         {50, 50},
         SizePolicy::Preferred,
         SizePolicy::Preferred,
         {60, 10},
         {80, 20}},
        {"Maximum behaves as Fixed",
         pref,
         {},
         max,
         SizePolicy::Maximum,
         SizePolicy::Maximum,
         {500, 500},
         {80, 20}},
        {"Fixed stays at preferred",
         pref,
         {},
         max,
         SizePolicy::Fixed,
         SizePolicy::Fixed,
         {500, 500},
         {80, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = std::make_shared<Widget>();
        // A position away from the origin shows that resize changes the size and leaves the
        // position alone.
        w->pos = {7, 9};
        w->preferredSize = c.preferred;
        w->minimumSize = c.minimum;
        w->maximumSize = c.maximum;
        w->horizontalPolicy = c.horizontal;
        w->verticalPolicy = c.vertical;
        w->resize(c.offered);
        EXPECT_EQ(w->size, c.expected);
        EXPECT_EQ(w->pos, (Pos{7, 9}));
        EXPECT_FALSE(w->layoutDirty);
    }
}

// A widget whose virtual hint differs from its stored preferred size.
class HintingWidget : public Widget {
public:
    Size sizeHint() override { return {200, 200}; }
};

// The two hints are kept far apart so the source of the result is visible: resize gives the stored
// 30 × 40, while minimumSizeHint goes through the override and gives 200 × 200.
TEST(Widget, BaseResizeStartsFromTheStoredPreferredSizeNotTheVirtualHint) {
    auto w = std::make_shared<HintingWidget>();
    w->preferredSize = {30, 40};
    w->horizontalPolicy = SizePolicy::Fixed;
    w->verticalPolicy = SizePolicy::Fixed;
    w->resize({500, 500});
    EXPECT_EQ(w->size, (Size{30, 40}));
    EXPECT_EQ(w->minimumSizeHint(), (Size{200, 200}));
}

// The climb may stop at a dirty parent because marking a widget also marks the path above it, so a
// dirty parent normally means its ancestors are dirty already. Code that clears a child's flag
// must not leave a clean ancestor over a dirty one.
TEST(Widget, InvalidateLayoutStopsAtTheFirstDirtyAncestor) {
    auto root = std::make_shared<ProbeContainer>("root");
    auto middle = std::make_shared<ProbeContainer>("middle");
    auto leaf = std::make_shared<ProbeWidget>("leaf");
    root->addChild(middle);
    middle->addChild(leaf);

    // Clean tree: the whole path is marked.
    root->layoutDirty = middle->layoutDirty = leaf->layoutDirty = false;
    leaf->invalidateLayout();
    EXPECT_TRUE(leaf->layoutDirty);
    EXPECT_TRUE(middle->layoutDirty);
    EXPECT_TRUE(root->layoutDirty);

    // Dirty parent: only the leaf; the root stays as it was, clean.
    root->layoutDirty = leaf->layoutDirty = false;
    // This state, a dirty middle under a clean root, is set by hand to make the early stop
    // observable; a full climb would mark the root too.
    middle->layoutDirty = true;
    leaf->invalidateLayout();
    EXPECT_TRUE(leaf->layoutDirty);
    EXPECT_FALSE(root->layoutDirty);
}

// The painted rectangle is the widget grown by its outsets: x is 10 - 2 = 8 and the width is 20 +
// 2 + 2 = 24. The nearest host ends the search, so the outer one hears nothing.
TEST(Widget, UpdateRequestsThePaintedRectangleFromTheNearestHost) {
    RecordingRepaintSink outer, inner;
    auto root = std::make_shared<ProbeContainer>("root");
    auto middle = std::make_shared<ProbeContainer>("middle");
    auto leaf = std::make_shared<ProbeWidget>("leaf");
    root->addChild(middle);
    middle->addChild(leaf);
    root->host = &outer;
    middle->host = &inner;
    leaf->pos = {10, 10};
    leaf->size = {20, 20};
    leaf->outsetLeft = leaf->outsetTop = leaf->outsetRight = leaf->outsetBottom = 2;

    leaf->update();
    EXPECT_THAT(inner.requests, ElementsAre(Rect{8, 8, 24, 24}));
    // An explicit rectangle is passed on as given, neither shifted by the widget's position nor
    // cut to its size.
    leaf->update({1, 2, 3, 4});
    EXPECT_THAT(inner.requests, ElementsAre(Rect{8, 8, 24, 24}, Rect{1, 2, 3, 4}));
    EXPECT_THAT(outer.requests, IsEmpty());

    // The search starts at the widget itself.
    RecordingRepaintSink own;
    leaf->host = &own;
    leaf->update();
    EXPECT_THAT(own.requests, ElementsAre(Rect{8, 8, 24, 24}));
}

// Requests made without a host are dropped, not queued: after the root gets its sink, only the
// third update arrives.
TEST(Widget, UpdateOutsideAShownTreeDoesNothingUntilTheRootHasAHost) {
    RecordingRepaintSink sink;
    auto root = std::make_shared<ProbeContainer>("root");
    auto middle = std::make_shared<ProbeContainer>("middle");
    auto leaf = std::make_shared<ProbeWidget>("leaf");
    root->addChild(middle);
    middle->addChild(leaf);
    leaf->size = {5, 5};
    leaf->update();
    leaf->update({0, 0, 1, 1});
    root->host = &sink;
    leaf->update();
    EXPECT_THAT(sink.requests, ElementsAre(Rect{0, 0, 5, 5}));
}

// The lookup follows the same rule as the repaint host: the widget's own host wins over an
// ancestor's, and null comes back when the path has none.
TEST(Widget, FindPopupHostWalksUpFromTheWidgetItself) {
    RecordingPopupHost rootHost, ownHost;
    auto root = std::make_shared<ProbeContainer>("root");
    auto leaf = std::make_shared<ProbeWidget>("leaf");
    root->addChild(leaf);
    EXPECT_EQ(leaf->findPopupHost(), nullptr);
    root->popupHost = &rootHost;
    EXPECT_EQ(leaf->findPopupHost(), &rootHost);
    leaf->popupHost = &ownHost;
    EXPECT_EQ(leaf->findPopupHost(), &ownHost);
}

TEST(Widget, RenderSkipsAWidgetOutsideTheClip) {
    RecordingRenderer renderer;
    auto w = std::make_shared<ProbeWidget>("w");
    w->pos = {100, 100};
    w->size = {10, 10};
    // The second clip starts at x = 110, exactly where the widget ends (100 + 10). Sharing an edge
    // is not an overlap here, although contains counts that edge as inside. The third clip has no
    // height.
    const Rect outside[] = {{0, 0, 50, 50}, {110, 100, 20, 20}, {0, 0, 200, 0}};
    for (const Rect& clip : outside) {
        SCOPED_TRACE(std::to_string(clip.x) + "," + std::to_string(clip.width));
        w->render(renderer, clip);
    }
    EXPECT_THAT(renderer.calls, IsEmpty());
    EXPECT_THAT(w->log->lines({"draw", "paint"}), IsEmpty());
}

// The left outset widens the painted area to x from 7 to 30, and the clip cuts it at 25, leaving a
// width of 18. That same visible rectangle is both pushed as the clip and handed to draw.
TEST(Widget, RenderClipsToTheVisiblePartAndDraws) {
    RecordingRenderer renderer;
    auto w = std::make_shared<ProbeWidget>("w");
    w->pos = {10, 10};
    w->size = {20, 20};
    w->outsetLeft = 3;
    w->render(renderer, {0, 0, 25, 100});
    ASSERT_THAT(renderer.ops(), ElementsAre("pushClip", "fillRect", "popClip"));
    EXPECT_EQ(renderer.calls[0].clip, (Rect{7, 10, 18, 20}));
    EXPECT_THAT(w->log->lines({"draw"}), ElementsAre("w.draw(7,10,18,20)"));
    // An empty clip stack afterwards shows that the push was matched by a pop.
    EXPECT_THAT(renderer.clips, IsEmpty());
}

// The widget's right edge, 2147483000 + 2000, does not fit a 32-bit int, but the clip's edge at
// 2147483600 does. The intersection must come out as the clip itself, 600 wide.
TEST(Widget, RenderOfAHugeRectangleDoesNotOverflow) {
    RecordingRenderer renderer;
    auto w = std::make_shared<ProbeWidget>("w");
    w->pos = {2147483000, 0};
    w->size = {2000, 10};
    w->render(renderer, {2147483000, 0, 600, 10});
    ASSERT_THAT(renderer.ops(), ElementsAre("pushClip", "fillRect", "popClip"));
    EXPECT_EQ(renderer.calls[0].clip, (Rect{2147483000, 0, 600, 10}));
}

// These are the defaults a derived widget inherits when it overrides nothing. Note the pair: focus
// is permitted (canTakeFocus) but not wanted (acceptsFocus), so the focus chain stays empty.
TEST(Widget, BaseOperationsAnswerNeutrally) {
    auto w = std::make_shared<Widget>();
    MouseEvent mouse;
    EXPECT_FALSE(w->wheel(mouse));
    EXPECT_FALSE(w->activate());
    EXPECT_FALSE(w->cancel());
    EXPECT_FALSE(w->step(1));
    EXPECT_FALSE(w->canNavigate(1));
    EXPECT_FALSE(w->navigate({}));
    EXPECT_FALSE(w->acceptsFocus());
    EXPECT_FALSE(w->capturesNavigation());
    EXPECT_FALSE(w->isPanel());
    EXPECT_TRUE(w->canTakeFocus());
    EXPECT_TRUE(w->childrenCanTakeFocus());
    EXPECT_EQ(w->cursorAt({0, 0}), 0);
    EXPECT_EQ(w->focusAfterActivate(), nullptr);
    EXPECT_EQ(w->focusAfterCancel(), nullptr);
    w->focusIn();
    EXPECT_TRUE(w->hasFocus);
    w->focusOut();
    EXPECT_FALSE(w->hasFocus);
    w->moveBy({3, -4});
    EXPECT_EQ(w->pos, (Pos{3, -4}));
    std::vector<Widget*> chain;
    w->collectFocusChain(chain);
    EXPECT_THAT(chain, IsEmpty());
}

TEST(Widget, SetSkinStoresItAndInvalidatesTheLayout) {
    test::FakeSkin skin;
    auto root = std::make_shared<ProbeContainer>("root");
    auto leaf = std::make_shared<ProbeWidget>("leaf");
    root->addChild(leaf);
    // Cleared after addChild, so that the flags checked below can only come from setSkin.
    root->layoutDirty = leaf->layoutDirty = false;
    leaf->setSkin(&skin);
    EXPECT_EQ(leaf->skin, &skin);
    EXPECT_TRUE(leaf->layoutDirty);
    EXPECT_TRUE(root->layoutDirty);
}

// The object name takes precedence with '#', the class follows with '.', and without either the
// key is empty rather than the bare role.
TEST(Widget, StyleKeyPrefersTheObjectNameThenTheClass) {
    auto w = std::make_shared<Widget>();
    EXPECT_EQ(w->styleKey("Label"), "");
    w->styleClass = "title";
    EXPECT_EQ(w->styleKey("Label"), "Label.title");
    w->objectName = "status";
    EXPECT_EQ(w->styleKey("Label"), "Label#status");
}

// A dying container clears the parent pointer of children that others still hold. Without that,
// the update and invalidateLayout calls below would climb through a freed container.
TEST(Widget, AChildHeldElsewhereOutlivesItsContainerWithoutAParent) {
    RecordingRepaintSink sink;
    auto child = std::make_shared<ProbeWidget>("child");
    {
        auto container = std::make_shared<ProbeContainer>("container");
        container->host = &sink;
        container->addChild(child);
        EXPECT_EQ(child->parent, container.get());
    }
    EXPECT_EQ(child->parent, nullptr);
    child->size = {4, 4};
    child->update();
    child->invalidateLayout();
    EXPECT_THAT(sink.requests, IsEmpty());
}

// removeChild clears the child's parent only if it still names this container. Clearing it
// regardless would cut the child off from the second container, which now holds it.
TEST(Widget, ReleasingAChildLeavesAParentThatNamesAnotherContainer) {
    auto first = std::make_shared<ProbeContainer>("first");
    auto second = std::make_shared<ProbeContainer>("second");
    auto child = std::make_shared<ProbeWidget>("child");
    first->addChild(child);
    second->addChild(child); // moved without the first letting go
    first->removeChild(child.get());
    EXPECT_EQ(child->parent, second.get());
}

} // namespace
} // namespace wy::ui
