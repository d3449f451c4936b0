// Repaint requests, the layout pass and frame rendering of the UI root.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui/box_layout.h"
#include "wyui/ui_root.h"
#include "wyui_test/fake_skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::ProbeContainer;
using test::ProbeLog;
using test::ProbeWidget;
using test::RecordingRenderer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives each case a 400 × 300 UI root over one probe container. The probes write to `log`, drawing
// goes to `renderer.calls` and the backing store's steps to `renderer.storeLog`, so a case can
// check layout, drawing and presenting apart.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_shared<ProbeContainer>("root", log);
        ui.setRoot(tree);
        ui.setSize(400, 300);
    }

    // Sets the preferred size only; the widget gets its actual size from the UI root after it is
    // added.
    std::shared_ptr<ProbeContainer> overlay(const std::string& name, Pos at, Size hint) {
        auto w = std::make_shared<ProbeContainer>(name, log);
        w->pos = at;
        w->preferredSize = hint;
        return w;
    }

    // Renders one frame that clears every pending request, then forgets the calls it made.
    void settle() {
        // This frame also makes the backing store, so call lists recorded afterwards do not start
        // with createBackingStore.
        ui.render(renderer);
        renderer.calls.clear();
        renderer.storeLog->clear();
        log->clear();
    }

    // Lists the steps taken on the backing store itself, which are not among the renderer's own
    // calls.
    std::vector<std::string> storeOps() const {
        std::vector<std::string> out;
        for (const auto& call : *renderer.storeLog) out.push_back(call.op);
        return out;
    }

    std::shared_ptr<Widget> keep; // a widget a case takes out of the tree

    std::vector<Rect> fills() const {
        std::vector<Rect> out;
        for (const auto& call : renderer.only("fillRect")) out.push_back(call.rect());
        return out;
    }

    std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
    UiRoot ui;
    std::shared_ptr<ProbeContainer> tree;
    RecordingRenderer renderer;
};

// A request is cut to the root's area, and only what remains is recorded. For example, -5, -5 with
// size 10 × 10 reaches to 5, 5, so 5 × 5 is left. A rectangle that merely touches an edge, such as
// x -20 with width 20, shares no pixel with the root and is dropped.
TEST_F(FrameTest, RequestsAreClippedToTheRootAndEmptyOnesDropped) {
    struct Case {
        const char* name;
        Rect request;
        bool recorded;
        Rect expected;
    };
    const Case cases[] = {
        {"inside", {10, 20, 30, 40}, true, {10, 20, 30, 40}},
        {"over the top-left corner", {-5, -5, 10, 10}, true, {0, 0, 5, 5}},
        {"over the bottom-right corner", {390, 290, 50, 50}, true, {390, 290, 10, 10}},
        {"entirely left", {-20, 10, 20, 10}, false, {}},
        {"entirely below", {10, 300, 10, 10}, false, {}},
        {"zero width", {10, 10, 0, 10}, false, {}},
        {"negative height", {10, 10, 10, -3}, false, {}},
        // The right edge would overflow 32 bits.
        {"huge extent", {390, 290, INT_MAX, INT_MAX}, true, {390, 290, 10, 10}},
        {"far right, huge extent", {INT_MAX, 0, INT_MAX, 10}, false, {}},
        {"far left, huge extent", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bounds grow with each request, so the list and the union are both emptied or the
        // previous case would leak into this one.
        ui.dirtyRects.clear();
        ui.dirtyBounds = {};
        ui.requestRepaint(c.request);
        if (c.recorded) {
            EXPECT_THAT(ui.dirtyRects, ElementsAre(c.expected));
            EXPECT_EQ(ui.dirtyBounds, c.expected);
        } else {
            EXPECT_THAT(ui.dirtyRects, IsEmpty());
            EXPECT_EQ(ui.dirtyBounds, Rect{});
        }
    }
}

// Two corners at 0 and 100, each 10 wide, span 0 to 110. The three requests stay separate in the
// list, but the frame paints their one common rectangle.
TEST_F(FrameTest, TwoRequestsRepaintTheirUnionNextFrame) {
    settle();
    ui.requestRepaint({0, 0, 10, 10});
    ui.requestRepaint({100, 100, 10, 10});
    ui.requestRepaint({5, 5, 10, 10}); // inside the union: kept in the list, bounds unchanged
    EXPECT_EQ(ui.dirtyRects.size(), 3u);
    EXPECT_EQ(ui.dirtyBounds, (Rect{0, 0, 110, 110}));

    EXPECT_TRUE(ui.render(renderer));
    // The background fills exactly the union, inside its own clip; the root gets the union as its clip.
    ASSERT_GE(renderer.calls.size(), 3u);
    EXPECT_EQ(renderer.calls[0].op, "pushClip");
    EXPECT_EQ(renderer.calls[0].clip, (Rect{0, 0, 110, 110}));
    EXPECT_EQ(renderer.calls[1].op, "fillRect");
    EXPECT_EQ(renderer.calls[1].color, ui.background);
    EXPECT_EQ(renderer.calls[1].rect(), (Rect{0, 0, 110, 110}));
    EXPECT_EQ(renderer.calls[2].op, "popClip");
    EXPECT_THAT(log->lines({"render"}), ElementsAre("root.render(0,0,110,110)"));
    EXPECT_THAT(ui.dirtyRects, IsEmpty());
    EXPECT_EQ(ui.dirtyBounds, Rect{});
    EXPECT_FALSE(ui.fullRepaint);
    // Each popClip had its pushClip, and no clip is left over for the next frame.
    EXPECT_EQ(renderer.popsWithoutPush, 0);
    EXPECT_THAT(renderer.clips, IsEmpty());
}

// With nothing to paint, render returns false but still presents the stored picture, so the target
// framebuffer is filled on idle frames too.
TEST_F(FrameTest, AFrameWithNothingPendingOnlyPresents) {
    settle();
    ui.requestRepaint({500, 500, 10, 10}); // outside: nothing recorded
    ui.requestRepaint({10, 10, 0, 5});
    // Set after settle(), so the present step has to use the target current at the time of the
    // frame.
    ui.targetFramebuffer = 7;
    EXPECT_FALSE(ui.render(renderer));
    EXPECT_THAT(renderer.calls, IsEmpty());
    EXPECT_THAT(log->lines({"render", "resize"}), IsEmpty());
    ASSERT_THAT(storeOps(), ElementsAre("resize", "present"));
    const auto& present = renderer.storeLog->back();
    EXPECT_EQ(present.framebuffer, 7u);
    EXPECT_EQ(present.width, 400);
    EXPECT_EQ(present.height, 300);
}

TEST_F(FrameTest, TheStoreIsMadeOnceResizedEveryFrameAndANewSurfaceRepaintsAll) {
    ui.targetFramebuffer = 3;
    EXPECT_TRUE(ui.render(renderer));
    EXPECT_EQ(renderer.storesCreated, 1);
    EXPECT_THAT(storeOps(), ElementsAre("resize", "beginPaint", "endPaint", "present"));
    // The first clip, fill and pop are the background; the second are the root probe painting
    // itself.
    EXPECT_THAT(renderer.ops(), ElementsAre("createBackingStore", "pushClip", "fillRect", "popClip",
                                            "pushClip", "fillRect", "popClip", "flush"));
    EXPECT_EQ(renderer.calls[2].rect(), (Rect{0, 0, 400, 300}));
    EXPECT_EQ(renderer.storeLog->back().framebuffer, 3u);

    renderer.calls.clear();
    renderer.storeLog->clear();
    EXPECT_FALSE(ui.render(renderer));
    EXPECT_EQ(renderer.storesCreated, 1);
    EXPECT_THAT(storeOps(), ElementsAre("resize", "present"));

    // A new size gives a new surface, whose content is undefined: everything is painted.
    ui.setSize(200, 100);
    // With both flags lowered by hand, the repaint has to come from the store's changed size.
    ui.fullRepaint = false;
    ui.layoutPending = false;
    renderer.storeLog->clear();
    log->clear();
    EXPECT_TRUE(ui.render(renderer));
    EXPECT_EQ(renderer.storesCreated, 1);
    EXPECT_EQ(renderer.storeLog->front().width, 200);
    EXPECT_THAT(log->lines({"render"}), ElementsAre("root.render(0,0,200,100)"));
}

// Zero in one direction is enough to skip the frame: no layout, no drawing and not even a store. A
// UI root with an area but no root widget behaves the same.
TEST_F(FrameTest, NoRootOrNoAreaDrawsNothingAndMakesNoStore) {
    ui.setSize(0, 0);
    EXPECT_FALSE(ui.render(renderer));
    ui.setSize(100, 0);
    EXPECT_FALSE(ui.render(renderer));
    EXPECT_EQ(renderer.storesCreated, 0);
    EXPECT_THAT(renderer.calls, IsEmpty());
    EXPECT_THAT(log->lines({"resize", "render"}), IsEmpty());

    UiRoot empty;
    empty.setSize(100, 100);
    EXPECT_FALSE(empty.render(renderer));
    EXPECT_EQ(renderer.storesCreated, 0);
}

// Two modal windows are open, yet the dim is painted once, directly below the upper one. It
// therefore covers the lower modal and the plain window, while the popup above the upper window
// stays bright.
TEST_F(FrameTest, OnlyTheTopmostModalWindowDimsOnceBelowIt) {
    auto lower = overlay("lower", {10, 10}, {50, 50});
    auto plain = overlay("plain", {20, 20}, {50, 50});
    auto upper = overlay("upper", {30, 30}, {50, 50});
    auto popup = overlay("popup", {40, 40}, {20, 20});
    ui.addWindow(lower, true);
    ui.addWindow(plain, false);
    ui.addWindow(upper, true);
    settle();
    ui.showPopup(popup, upper.get(), {});
    // Asks for the whole area so that every layer paints and shows up in the order below.
    ui.fullRepaint = true;
    EXPECT_TRUE(ui.render(renderer));

    std::vector<std::string> order;
    for (const auto& call : renderer.only("fillRect")) {
        // Layers are recognised by fill colour, so this relies on the background, the dim and each
        // probe having different colours.
        if (call.color == ui.modalDim)
            order.push_back("dim");
        else if (call.color == ui.background)
            order.push_back("background");
        else if (call.color == packColor(tree->color))
            order.push_back("root");
        else if (call.color == packColor(lower->color))
            order.push_back("lower");
        else if (call.color == packColor(plain->color))
            order.push_back("plain");
        else if (call.color == packColor(upper->color))
            order.push_back("upper");
        else if (call.color == packColor(popup->color))
            order.push_back("popup");
    }
    EXPECT_THAT(order, ElementsAre("background", "root", "lower", "plain", "dim", "upper", "popup"));
    for (const auto& call : renderer.only("fillRect")) {
        if (call.color == ui.modalDim) {
            EXPECT_EQ(call.rect(), (Rect{0, 0, 400, 300}));
        }
    }
}

// With clearWholeTarget set, each frame clears and paints although nothing was requested, and
// render returns true each time. The clear takes the place of the background fill, and the box is
// no panel, which leaves the child's fill as the only one.
TEST_F(FrameTest, TheRuntimeSetupClearsAndRepaintsEveryFrame) {
    test::FakeSkin skin;
    UiRoot runtime;
    runtime.skin = &skin;
    auto box = std::make_shared<VBoxLayout>();
    box->panel = false;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto child = std::make_shared<ProbeWidget>("child", log);
    child->preferredSize = {20, 20};
    box->addWidget(child);
    runtime.setRoot(box);
    runtime.setSize(120, 80);
    runtime.clearWholeTarget = true;
    runtime.background = 0;

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        renderer.calls.clear();
        EXPECT_TRUE(runtime.render(renderer));
        const auto clears = renderer.only("clear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].color, 0u);
        EXPECT_EQ(renderer.ops().front(), frame == 0 ? "createBackingStore" : "clear");
        EXPECT_EQ(renderer.only("fillRect").size(), 1u); // the child, over the whole root's clip
        EXPECT_TRUE(runtime.dirtyRects.empty());
    }
    EXPECT_EQ(renderer.storesCreated, 1);
    EXPECT_EQ(box->size, (Size{120, 80}));
}

// After a layout pass a popup stays only if its owner is still in the tree with the same position
// and size; one pixel of difference is enough to close it. Sub-popups go with the popup they came
// from.
TEST_F(FrameTest, TheLayoutPassClosesOnlyPopupsWhoseOwnerMovedOrLeft) {
    // Each case opens, over a dialog, a popup from `owner` (a child of the tree), a sub-popup from that
    // popup and a popup at a point (no owner), changes something and runs a layout pass.
    struct Case {
        const char* name;
        std::function<void(std::shared_ptr<ProbeWidget>&)> change;
        std::vector<std::string> left; // the items after the pass, bottom up
    };
    const std::vector<Case> cases = {
        {"owner where it was: all stay",
         [](std::shared_ptr<ProbeWidget>&) {},
         {"dialog", "popup", "sub", "point"}},
        {"owner moved: its popup and the sub-popup close",
         [](std::shared_ptr<ProbeWidget>& owner) {
             owner->pos = {6, 5};
         },
         {"dialog", "point"}},
        {"owner resized: the same",
         [](std::shared_ptr<ProbeWidget>& owner) {
             owner->size = {21, 20};
         },
         {"dialog", "point"}},
        {"owner taken out of the tree",
         [this](std::shared_ptr<ProbeWidget>& owner) { keep = tree->removeChild(owner.get()); },
         {"dialog", "point"}},
        {"owner destroyed",
         [this](std::shared_ptr<ProbeWidget>& owner) {
             // The tree, the local variable and `keep` each hold the owner, so all three must let
             // go before it is destroyed.
             tree->removeChild(owner.get());
             owner = nullptr;
             keep = nullptr;
         },
         {"dialog", "point"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.items.clear();
        auto owner = std::make_shared<ProbeWidget>("owner", log);
        owner->pos = {5, 5};
        owner->size = {20, 20};
        tree->addChild(owner);
        keep = owner;
        // Runs the pass that adding the owner calls for, so that later only the case's own change
        // can close a popup.
        ui.updateLayout();
        auto popup = overlay("popup", {10, 10}, {30, 30});
        auto sub = overlay("sub", {40, 10}, {30, 30});
        ui.addWindow(overlay("dialog", {300, 200}, {100, 100}), false);
        ui.showPopup(popup, owner.get(), {5, 5, 20, 20});
        ui.showSubPopup(sub, popup.get(), {});
        // A null parent leaves this popup without an owner, so no change to the owner may close
        // it.
        ui.showSubPopup(overlay("point", {200, 10}, {30, 30}), nullptr, {});
        ui.fullRepaint = false;
        ui.dirtyRects.clear();

        // Nothing pending: no pass.
        ui.updateLayout();
        ASSERT_EQ(ui.items.size(), 4u);

        c.change(owner);
        // The cases write pos and size directly, which announces nothing, so the pass has to be
        // requested here.
        tree->invalidateLayout();
        ui.updateLayout();
        std::vector<std::string> left;
        for (const OverlayItem& item : ui.items) left.push_back(test::probeName(item.widget.get()));
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(ui.fullRepaint);
        EXPECT_FALSE(ui.layoutPending);
        if (left.size() < 4) {
            // Closing leaves the area of each closed popup to be repainted, first the popup's and
            // then the sub-popup's.
            EXPECT_THAT(ui.dirtyRects, ElementsAre(Rect{10, 10, 30, 30}, Rect{40, 10, 30, 30}));
        }
        EXPECT_EQ(tree->pos, (Pos{0, 0}));
        // Takes the owner out so the next case starts with an empty tree; after the destroyed case
        // `keep` is null and there is nothing to remove.
        if (keep) tree->removeChild(keep.get());
        keep = nullptr;
    }
}

// A window crossing the right or bottom edge is pulled back to touch it, x = 300 - 100 = 200, and
// a negative result becomes 0. A window 350 wide would land at 300 - 350 = -50, so it ends at 0
// and sticks out on the right.
TEST_F(FrameTest, TheLayoutPassKeepsWindowsInsideOnAllFourSides) {
    struct Case {
        const char* name;
        Pos at; // where its owner moved it
        Size size;
        Size root;
        Pos expected;
    };
    const Case cases[] = {
        {"crossing the right edge: touches it", {250, 20}, {100, 50}, {300, 300}, {200, 20}},
        {"wider than the root: x 0", {250, 20}, {350, 50}, {300, 300}, {0, 20}},
        {"crossing the bottom edge: touches it", {20, 250}, {50, 100}, {300, 300}, {20, 200}},
        {"crossing the left edge: touches it", {-30, 20}, {100, 50}, {300, 300}, {0, 20}},
        {"above the top edge: its title bar comes back", {20, -400}, {50, 100}, {300, 300}, {20, 0}},
        {"inside: stays", {10, 10}, {50, 50}, {300, 300}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRoot root;
        root.setRoot(std::make_shared<ProbeContainer>("root", log));
        // The root starts large so the window is first laid out without being limited; moving it
        // and then shrinking the root sets up the position under test.
        root.setSize(1000, 1000);
        auto dialog = overlay("dialog", {10, 10}, c.size);
        root.addWindow(dialog, false);
        root.updateLayout();
        dialog->moveBy({c.at.x - dialog->pos.x, c.at.y - dialog->pos.y});
        root.setSize(c.root.width, c.root.height);
        // Drops the moveBy made by the test itself, so the count below covers the layout pass
        // alone.
        log->clear();
        root.updateLayout();
        EXPECT_EQ(dialog->pos, c.expected);
        // The correction is a single move for both axes, and a window already inside is not moved
        // at all.
        EXPECT_EQ(log->lines({"moveBy"}).size(), c.expected == c.at ? 0u : 1u);
        EXPECT_EQ(dialog->overlayLimit, c.root) << "the window learns the root's size";
    }
}

// Marking one window dirty resizes that window alone: neither the clean window nor the root
// appears in the log.
TEST_F(FrameTest, ADirtyItemIsLaidOutInPlaceAndRepainted) {
    auto dirty = overlay("dirty", {20, 30}, {60, 40});
    auto clean = overlay("clean", {100, 100}, {60, 40});
    ui.addWindow(dirty, false);
    ui.addWindow(clean, false);
    ui.updateLayout();
    ui.dirtyRects.clear();
    ui.dirtyBounds = {};
    log->clear();

    dirty->preferredSize = {90, 90}; // an in-place pass keeps the current size
    dirty->invalidateLayout();
    ui.updateLayout();
    EXPECT_THAT(log->lines({"resize"}), ElementsAre("dirty.resize(60,40)"));
    // The pass offered 60 × 40, but the probe came out at its preferred 90 × 90; the repaint
    // covers the size after the resize, not the one offered.
    EXPECT_THAT(ui.dirtyRects, ElementsAre(Rect{20, 30, 90, 90}));
    EXPECT_FALSE(dirty->layoutDirty);
}

} // namespace
} // namespace wy::ui
