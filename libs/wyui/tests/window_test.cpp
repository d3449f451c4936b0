// Windows and dialogs: frame measures and size hints, the grab bands with their cursors, resize and move
// drags and the close button through the root, painting, and the dialog's result signals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/box_layout.h"
#include "wyui/dialog.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui/window.h"
#include "wyui_test/overlay_stack.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using ui::EventType;

// A content widget whose size hint is (100, 50).
std::shared_ptr<ProbeWidget> content(std::shared_ptr<ProbeLog> log = nullptr) {
    // Passing a log lets a test read the content's calls; with none, the probe gets a null log
    // pointer.
    auto probe = std::make_shared<ProbeWidget>("content", std::move(log));
    probe->hint = Size{100, 50};
    return probe;
}

// A window without a skin at (100, 100), 300 × 200, holding a (100, 50) content.
std::shared_ptr<ui::Window> placedWindow(std::shared_ptr<ProbeLog> log = nullptr) {
    auto w = std::make_shared<ui::Window>("Tools");
    w->setContent(content(std::move(log)));
    w->pos = {100, 100};
    w->userSized = true;
    w->userSize = {300, 200};
    // The offer is empty because a user-sized window takes userSize instead. This call also places
    // the content, title bar and close button, so tests can read those rectangles without a root.
    w->resize({});
    return w;
}

// A root of 800 × 600 showing one window; events go through the root.
struct Shown {
    ui::UiRoot ui;
    std::shared_ptr<ProbeContainer> tree = std::make_shared<ProbeContainer>("root");
    std::shared_ptr<ui::Window> window;

    // The root gets its size and a layout before the window is added, since adding a window fits
    // it into the root. overlayHost points at the same root so that close() takes the window out
    // of the list that listed() searches.
    explicit Shown(std::shared_ptr<ui::Window> w) : window(std::move(w)) {
        ui.setRoot(tree);
        ui.setSize(800, 600);
        ui.updateLayout();
        window->overlayHost = &ui;
        ui.addWindow(window, window->modal);
    }
    void mouse(EventType type, Pos p, int button = 0) {
        ui::Event e;
        e.type = type;
        e.mouse.pos = p;
        e.mouse.button = button;
        ui.handleEvent(e);
    }
    // One press, one move and one release, the last two at the same point: the whole distance is
    // covered in a single step.
    void drag(Pos from, Pos to) {
        mouse(EventType::MousePress, from);
        mouse(EventType::MouseMove, to);
        mouse(EventType::MouseRelease, to);
    }
    // Compares with the window member, so the answer is meaningful only while that pointer is
    // still set.
    bool listed() const {
        for (const ui::OverlayItem& item : ui.items)
            if (item.widget == window) return true;
        return false;
    }
};

Rect rectOf(const ui::Widget& w) {
    return {w.pos.x, w.pos.y, w.size.width, w.size.height};
}

// The width is 100 + 2 × 10 margin + 2 × 1 border = 122, and the height is 50 + 20 + 2 + 24 title
// = 96. The content therefore starts 11 right of and 35 below the window's corner: (30 + 11, 40 +
// 35) = (41, 75).
TEST(Window, WithoutSkinTheFrameIsATwentyFourPixelTitleOnePixelBorderAndTenPixelMargins) {
    auto w = std::make_shared<ui::Window>("Tools");
    auto c = content();
    w->setContent(c);
    EXPECT_EQ(c->parent, w.get());
    EXPECT_EQ(w->sizeHint(), (Size{122, 96}));
    EXPECT_EQ(w->minimumSizeHint(), (Size{122, 96}));
    w->pos = {30, 40};
    // Until the user has sized the window, the offer has no effect: too small or too large, the
    // window takes its hint.
    for (const Size offer : {Size{0, 0}, Size{10, 10}, Size{1000, 900}}) {
        SCOPED_TRACE(offer.width);
        w->resize(offer);
        EXPECT_EQ(w->size, (Size{122, 96}));
        EXPECT_EQ(c->pos, (Pos{41, 75}));
        EXPECT_EQ(c->size, (Size{100, 50}));
        EXPECT_FALSE(w->layoutDirty);
    }
    // A content size replaces the hint; the minimum hint still bounds it from below.
    w->contentSize = {200, 0};
    EXPECT_EQ(w->sizeHint(), (Size{222, 96}));
    w->contentSize = {10, 10};
    EXPECT_EQ(w->sizeHint(), (Size{122, 96}));
    // A user size smaller than the minimum gives way to it.
    w->userSized = true;
    // Only the width is too small, so it rises to 122 and the height of 500 is kept.
    w->userSize = {50, 500};
    w->resize({});
    EXPECT_EQ(w->size, (Size{122, 500}));
}

// The larger value wins on each axis: 60 from the explicit minimum across and 30 from the hint
// down. With the frame that is 60 + 22 = 82 and 30 + 46 = 76; dropping the title bar takes off its
// 24 and leaves 52.
TEST(Window, MinimumHintRaisesTheContentsMinimumHintToItsExplicitMinimum) {
    auto w = std::make_shared<ui::Window>("t");
    auto c = content();
    c->minimumHint = Size{40, 30};
    c->minimumSize = {60, 10};
    w->setContent(c);
    EXPECT_EQ(w->minimumSizeHint(), (Size{82, 76}));
    w->hasTitleBar = false;
    EXPECT_EQ(w->minimumSizeHint(), (Size{82, 52}));
}

// The body's minimum of 900 cannot fit a root 600 high. The scroll area has to absorb the
// shortage, since it holds the stretch and can be shorter than its body, while the buttons keep
// their place below it and stay on screen.
TEST(Window, AWindowLargerThanTheRootShrinksToItAndItsBodyScrollsAboveTheButtons) {
    auto body = std::make_shared<ProbeWidget>("body");
    body->hint = Size{200, 900};
    body->minimumHint = Size{200, 900};
    auto area = std::make_shared<ui::ScrollArea>();
    area->setFitContent(true);
    area->setWidget(body);
    auto buttons = std::make_shared<ProbeWidget>("buttons");
    buttons->hint = Size{80, 20};
    auto box = std::make_shared<ui::VBoxLayout>();
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(area, 1);
    box->addWidget(buttons, 0);
    auto window = std::make_shared<ui::Window>("Tall");
    window->setContent(box);

    Shown s(window); // a root of 800 × 600
    ui::Window& w = *window;
    EXPECT_EQ(w.pos.y, 0);
    EXPECT_EQ(w.size.height, 600) << "cut to the root";
    ASSERT_TRUE(area->verticalBarShown());
    EXPECT_FALSE(area->horizontalBarShown()) << "the window made room for the bar";
    EXPECT_GE(buttons->pos.y, area->pos.y + area->size.height) << "the buttons below the scrolled body";
    EXPECT_LE(buttons->pos.y + buttons->size.height, 600);
    // The target is far beyond the range, so scrollTo has to clamp it; at the end the body's
    // bottom meets the viewport's bottom.
    area->scrollTo(0, 100000);
    EXPECT_EQ(body->pos.y + body->size.height, area->pos.y + area->viewport().height) << "scrolls to its end";

    // With room again the window takes its whole hint and nothing scrolls.
    s.ui.setSize(1200, 1400);
    s.ui.updateLayout();
    EXPECT_FALSE(area->verticalBarShown());
    EXPECT_EQ(w.size.height, w.sizeHint().height);
    EXPECT_GT(w.size.height, 900);
}

// The window covers x from 100 to 400 and y from 100 to 300. The close button is 18 wide and sits
// 3 from the inner border, so x = 400 - 1 - 3 - 18 = 378. The content loses 22 across and 46 down
// to the frame: 278 × 154.
TEST(Window, CloseButtonAndGrabBandsAtScaleOne) {
    auto w = placedWindow();
    EXPECT_EQ(w->closeButtonRect, (Rect{378, 104, 18, 18}));
    EXPECT_EQ(w->titleBarRect, (Rect{101, 101, 298, 24}));
    EXPECT_EQ(w->content->pos, (Pos{111, 135}));
    EXPECT_EQ(w->content->size, (Size{278, 154}));
    struct Case {
        Pos at;
        // A sum of edge bits: 1 left, 2 right, 4 top, 8 bottom. Thus 5 is the top-left corner and
        // 10 the bottom-right. Cursor 3 goes with the side edges, 4 with top and bottom, 5 with
        // corners 5 and 10, and 6 with corners 6 and 9.
        int mask;
        int cursor;
    };
    const Case cases[] = {
        {{404, 200}, 2, 3},                     // 5 pixels outside the right edge
        {{405, 200}, 2, 3},                     // the last pixel of the outer band
        {{406, 200}, 0, 0},                     // past it
        {{94, 200}, 1, 3},                      // the outer band on the left
        {{93, 200}, 0, 0},  {{250, 101}, 0, 0}, // the title bar's top band moves
        {{250, 100}, 4, 4},                     // the border above it resizes
        {{250, 95}, 4, 4},                      // and so does the outer band
        {{105, 105}, 5, 5},                     // corners come before the edges
        {{115, 115}, 5, 5}, {{398, 105}, 6, 6}, {{105, 294}, 9, 6}, {{394, 294}, 10, 5},
        {{250, 299}, 8, 4}, {{250, 305}, 8, 4}, {{250, 200}, 0, 0}, // inside: the content's cursor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(w->resizeEdgesAt(c.at), c.mask);
        EXPECT_EQ(w->cursorAt(c.at), c.cursor);
        // A grab point must also count as a hit on the window, even outside its rectangle,
        // otherwise a press in the outer band would never reach it. Points with mask 0 are left
        // out because some lie inside and some outside.
        if (c.mask != 0) {
            EXPECT_TRUE(w->contains(c.at));
            EXPECT_EQ(w->childAt(c.at), w);
        }
    }
    EXPECT_FALSE(w->contains({406, 200}));
    EXPECT_EQ(w->childAt({406, 200}), nullptr);
    // Inside, the content answers hits and cursors; elsewhere the window itself.
    static_cast<ProbeWidget&>(*w->content).cursor = 1;
    EXPECT_EQ(w->childAt({250, 200}), w->content);
    EXPECT_EQ(w->cursorAt({250, 200}), 1);
    EXPECT_EQ(w->childAt({250, 115}), w);
    // The close button shows the arrow although it lies in the top-right corner zone.
    ASSERT_EQ(w->resizeEdgesAt({394, 106}), 6);
    EXPECT_EQ(w->cursorAt({394, 106}), 0);

    // Turning resizing off removes the outer band from hit testing too, so clicks just beside the
    // window go to whatever lies there.
    w->resizable = false;
    EXPECT_EQ(w->resizeEdgesAt({404, 200}), 0);
    EXPECT_FALSE(w->contains({404, 200}));
    // Without a title bar its band resizes like any top edge.
    w->resizable = true;
    w->hasTitleBar = false;
    // The title bar and close button rectangles are stored by the layout, so changing hasTitleBar
    // needs a new layout before they follow.
    w->layoutContent();
    EXPECT_EQ(w->resizeEdgesAt({250, 101}), 4);
    EXPECT_EQ(w->closeButtonRect.width, 0);
}

// At 8 pixels wide, x = 4 lies in both side bands, so the mask is 1 + 2 = 3. Opposite edges have
// no cursor of their own and the arrow, 0, remains.
TEST(Window, ANarrowWindowReportsBothSideEdges) {
    auto w = std::make_shared<ui::Window>("t");
    w->pos = {0, 0};
    // Written directly, because resize would bring the window up to its minimum width.
    w->size = {8, 200};
    // With no corner zone, only the side bands can contribute to the mask.
    w->resizeCornerSize = 0;
    w->layoutContent();
    EXPECT_EQ(w->resizeEdgesAt({4, 100}), 3);
    EXPECT_EQ(w->cursorAt({4, 100}), 0);
}

// The right edge stays at 400 throughout. A move of 50 gives x = 150 and width 250. A move of 400
// would make the width negative, so it stops at the minimum of 122 and x becomes 400 - 122 = 278.
// Limiting the width without deriving x from it would push the whole window to the right.
TEST(Window, DraggingTheLeftEdgeStopsAtTheMinimumWidthWithTheRightEdgeFixed) {
    Shown s(placedWindow());
    ui::Window& w = *s.window;
    ASSERT_EQ(rectOf(w), (Rect{100, 100, 300, 200}));
    // The press is one pixel inside the edge; the drag works with the distance from here, so the
    // edge does not jump to the pointer.
    s.mouse(EventType::MousePress, {101, 200});
    EXPECT_EQ(w.resizeEdges, 1);
    s.mouse(EventType::MouseMove, {151, 200});
    EXPECT_EQ(rectOf(w), (Rect{150, 100, 250, 200}));
    EXPECT_EQ(w.cursorAt({0, 0}), 3); // the drag's cursor wherever the pointer is
    s.mouse(EventType::MouseMove, {501, 200});
    EXPECT_EQ(rectOf(w), (Rect{278, 100, 122, 200}));
    // The content follows during the drag, before the release: 278 + 11 = 289.
    EXPECT_EQ(w.content->pos, (Pos{289, 135}));
    s.mouse(EventType::MouseRelease, {501, 200});
    EXPECT_EQ(w.resizeEdges, 0);
    EXPECT_TRUE(w.userSized);
    EXPECT_EQ(w.userSize, (Size{122, 200}));
    // The user size replaces the hint from now on.
    w.resize({});
    EXPECT_EQ(w.size, (Size{122, 200}));
}

// Only the grabbed edges react: the right edge ignores the 30 pixels of vertical travel, and the
// bottom edge ignores the sideways travel. Dragging the top past the minimum keeps the bottom at
// 300, so y = 300 - 96 = 204. Left and top drags change position and size together.
TEST(Window, ResizeDragsPerEdge) {
    struct Case {
        const char* name;
        Pos press;
        Pos to;
        Rect result;
    };
    const Case cases[] = {
        {"right", {399, 200}, {449, 230}, {100, 100, 350, 200}},
        {"bottom", {250, 299}, {280, 249}, {100, 100, 300, 150}},
        {"top above the title bar", {250, 100}, {250, 80}, {100, 80, 300, 220}},
        {"top past the minimum", {250, 100}, {250, 500}, {100, 204, 300, 96}},
        {"top-left corner", {105, 105}, {95, 85}, {90, 80, 310, 220}},
        {"bottom-right corner", {394, 294}, {404, 304}, {100, 100, 310, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root and window for each case, so that no case starts from the size the previous
        // one left.
        Shown s(placedWindow());
        s.drag(c.press, c.to);
        EXPECT_EQ(rectOf(*s.window), c.result);
        EXPECT_EQ(s.window->userSize, (Size{c.result.width, c.result.height}));
    }
}

// Each position is the start position plus the pointer's total travel since the press, then
// limited to the root. From a press at (250, 101), a move to (260, 121) gives (110, 120). Adding
// up step by step from limited positions would lose the cut-off distance, and the grab point would
// drift from the pointer.
TEST(Window, TitleBarDragMovesWindowAndContentKeepingItInsideTheRoot) {
    Shown s(placedWindow());
    ui::Window& w = *s.window;
    s.mouse(EventType::MousePress, {250, 101});
    EXPECT_TRUE(w.moving);
    EXPECT_EQ(w.resizeEdges, 0);
    s.mouse(EventType::MouseMove, {260, 121});
    EXPECT_EQ(w.pos, (Pos{110, 120}));
    EXPECT_EQ(w.content->pos, (Pos{121, 155}));
    EXPECT_EQ(w.closeButtonRect, (Rect{388, 124, 18, 18}));
    // Past the root's right edge the window stops at it (800 − 300); above the top at 0: the title bar
    // stays reachable on every side.
    s.mouse(EventType::MouseMove, {1250, 121});
    EXPECT_EQ(w.pos, (Pos{500, 120}));
    s.mouse(EventType::MouseMove, {-900, -700});
    EXPECT_EQ(w.pos, (Pos{0, 0}));
    // The travel of 799 would put y at 899; the limit is 600 - 200 = 400.
    s.mouse(EventType::MouseMove, {260, 900});
    EXPECT_EQ(w.pos, (Pos{110, 400}));
    // Back where the drag began, the grab point is under the pointer again.
    s.mouse(EventType::MouseMove, {260, 121});
    EXPECT_EQ(w.pos, (Pos{110, 120}));
    s.mouse(EventType::MouseRelease, {1250, 121});
    EXPECT_FALSE(w.moving);
    EXPECT_EQ(w.size, (Size{300, 200}));
    // A move leaves the stored user size as it was.
    EXPECT_EQ(w.userSize, (Size{300, 200}));

    // Not movable: the title bar does nothing.
    Shown fixed(placedWindow());
    fixed.window->movable = false;
    fixed.drag({250, 110}, {300, 150});
    EXPECT_EQ(fixed.window->pos, (Pos{100, 100}));
}

// Two pieces of state work together. closePressed records that the press began on the button and
// survives leaving it; closeButtonState is what shows now: 0 normal, 1 hovered, 2 pressed.
// Returning with the press still held therefore gives 2 again, and a release closes only if both
// the press and the release were on the button.
TEST(Window, CloseButtonClosesOnlyWhenReleasedOnIt) {
    Shown s(placedWindow());
    ui::Window& w = *s.window;
    int closed = 0;
    w.closed.connect([&] { ++closed; });
    const Pos button{385, 110};
    s.mouse(EventType::MouseMove, button);
    EXPECT_EQ(w.closeButtonState, 1);
    s.mouse(EventType::MousePress, button);
    EXPECT_EQ(w.closeButtonState, 2);
    EXPECT_TRUE(w.closePressed);
    s.mouse(EventType::MouseMove, {300, 200});
    EXPECT_EQ(w.closeButtonState, 0);
    s.mouse(EventType::MouseMove, button);
    EXPECT_EQ(w.closeButtonState, 2);
    s.mouse(EventType::MouseMove, {300, 200});
    s.mouse(EventType::MouseRelease, {300, 200});
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(s.listed());
    EXPECT_EQ(w.closeButtonState, 0);
    EXPECT_FALSE(w.closePressed);

    // A press elsewhere released on the button does not close either.
    s.mouse(EventType::MousePress, {250, 110});
    s.mouse(EventType::MouseRelease, button);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(w.closeButtonState, 1);

    // The root held the only reference: the window lives until closed has been emitted.
    std::weak_ptr<ui::Window> watch = s.window;
    // From here on only the root keeps the window alive, so the reference w must not be used after
    // the release below closes it.
    s.window.reset();
    s.mouse(EventType::MousePress, button);
    s.mouse(EventType::MouseRelease, button);
    EXPECT_EQ(closed, 1);
    // Whatever kept the window alive during the emission must let go afterwards; a reference left
    // behind would show up here as a leak.
    EXPECT_TRUE(watch.expired());
    EXPECT_THAT(overlayStack(s.ui), IsEmpty());
}

// A slot connected to closed may inspect the host and must already find the window gone, which is
// why removal comes first.
TEST(Window, CloseRemovesTheEntryThenEmitsClosed) {
    auto host = std::make_shared<RecordingPopupHost>();
    auto w = placedWindow();
    host->addWindow(w, false);
    w->overlayHost = host.get();
    std::vector<std::string> log;
    w->closed.connect([&] { log.push_back(host->windows.empty() ? "closed after removal" : "closed"); });
    w->close();
    EXPECT_THAT(log, ElementsAre("closed after removal"));
    EXPECT_THAT(host->ops(), ElementsAre("addWindow", "removeWindow"));

    // Without an overlay host the nearest popup host closes it.
    auto parentHost = std::make_shared<RecordingPopupHost>();
    auto other = placedWindow();
    // overlayHost is left unset, so close() falls back to the popup host lookup. The recorder
    // notes the removal although this window was never added to it.
    other->popupHost = parentHost.get();
    other->close();
    EXPECT_THAT(parentHost->ops(), ElementsAre("removeWindow"));
}

// close() normally holds a shared reference to itself while it emits. A window on the stack has no
// shared owner, and no host either, so it must go on without one: asking for the reference in a
// throwing way would end the call before closed is emitted.
TEST(Window, CloseOnAWindowNobodyOwnsGoesOnWithoutAReference) {
    ui::Window w("loose");
    int closed = 0;
    w.closed.connect([&] { ++closed; });
    w.close();
    EXPECT_EQ(closed, 1);
}

// A window starts active, so setting it active again is no change. The first real change requests
// the window's whole rectangle once.
TEST(Window, SetActiveRepaintsOnlyOnAChange) {
    auto w = placedWindow();
    RecordingRepaintSink sink;
    w->host = &sink;
    w->setActive(true);
    EXPECT_THAT(sink.requests, IsEmpty());
    w->setActive(false);
    EXPECT_FALSE(w->active);
    EXPECT_THAT(sink.requests, ElementsAre(Rect{100, 100, 300, 200}));
}

TEST(Window, SkinAndFocusChainGoToTheContent) {
    TestSkin skin;
    auto log = std::make_shared<ProbeLog>();
    auto w = std::make_shared<ui::Window>("t");
    // The skin is set before there is any content, so setContent has to pass it on; the second
    // setSkin below checks the other order, forwarding to content already in place.
    w->setSkin(&skin);
    auto c = content(log);
    c->acceptsFocusAnswer = true;
    w->setContent(c);
    EXPECT_EQ(c->skin, &skin);
    std::vector<ui::Widget*> chain;
    w->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(c.get()));
    TestSkin other;
    w->setSkin(&other);
    EXPECT_EQ(c->skin, &other);
    EXPECT_TRUE(w->layoutDirty);
    EXPECT_TRUE(w->isPanel());
    EXPECT_STREQ(w->styleRole(), "Window");
    EXPECT_STREQ(ui::Dialog("d").styleRole(), "Dialog");
}

// The border and margins scale, the content's hint does not. The width is 100 + 2 × 15 + 2 × 2 =
// 134, and the height is 50 + 30 + 4 + 35 = 119.
TEST(Window, TitleBarHeightFollowsTheSkinsLineHeightAndScale) {
    TestSkin skin;
    skin.uiScale = 1.5f;
    skin.lineHeightPx = 20;
    auto w = std::make_shared<ui::Window>("t");
    w->setSkin(&skin);
    w->setContent(content());
    // b = rnd(1.5) = 2, p = 15, t = 20 + 15 = 35.
    EXPECT_EQ(w->sizeHint(), (Size{134, 119}));
    w->pos = {0, 0};
    w->resize({});
    // g = rnd(9) = 9, r = rnd(4.5) = 5, side = 26, y = 2 + 9/2.
    EXPECT_EQ(w->closeButtonRect, (Rect{134 - 2 - 26 - 5, 6, 26, 26}));
    // The grab band is rnd(6 × 1.5) = 9 outside.
    EXPECT_EQ(w->resizeEdgesAt({134 + 8, 60}), 2);
    EXPECT_EQ(w->resizeEdgesAt({134 + 9, 60}), 0);
}

// The order matters because later drawing covers earlier: frame, title bar, button, then content.
// The frame and title carry state 5 while the window is active, and the button carries its own
// closeButtonState.
TEST(Window, PaintsFrameTitleAndCloseButtonThenTheContentWithTheCallersClip) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    // The positions expected below assume scale one.
    skin.uiScale = 1.0f;
    auto log = std::make_shared<ProbeLog>();
    auto w = std::make_shared<ui::Window>("Tools");
    w->setSkin(&skin);
    w->setContent(content(log));
    w->pos = {100, 100};
    w->userSized = true;
    w->userSize = {300, 200};
    w->resize({});
    w->closeButtonState = 1;
    RecordingRenderer renderer;
    // Drops the lines logged while the window was set up, leaving only those from render.
    log->clear();
    w->render(renderer, {0, 0, 1000, 1000});

    std::vector<std::string> roles;
    for (const SkinDrawCall& d : skin.draws)
        if (d.op == "drawRole") roles.push_back(d.role + ":" + std::to_string(d.state));
    EXPECT_THAT(roles, ElementsAre("Window:5", "WindowTitle:5", "WindowButton:1"));
    std::vector<SkinDrawCall> texts;
    for (const SkinDrawCall& d : skin.draws)
        if (d.op == "drawText") texts.push_back(d);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Tools");
    // The title text is anchored 8 right of the title bar's left edge at 101, at half its height:
    // 101 + 12 = 113.
    EXPECT_EQ((Pos{texts[0].rect.x, texts[0].rect.y}), (Pos{109, 113}));
    EXPECT_EQ(texts[0].state, 0);
    EXPECT_EQ(texts[0].color, skin.windowTitleTextColor(true));
    EXPECT_EQ(texts[1].text, "x");
    // The mark is anchored at the button's centre: 378 + 9 = 387 and 104 + 9 = 113.
    EXPECT_EQ((Pos{texts[1].rect.x, texts[1].rect.y}), (Pos{387, 113}));
    EXPECT_EQ(texts[1].color, skin.windowButtonTextColor(1));
    // The content gets the caller's clip unchanged, not one narrowed to the window or the content
    // area.
    EXPECT_THAT(log->lines({"render"}), ElementsAre("content.render(0,0,1000,1000)"));

    // An inactive window with an object name draws its own key in the Normal state.
    skin.draws.clear();
    w->objectName = "tools";
    w->active = false;
    w->render(renderer, {0, 0, 1000, 1000});
    ASSERT_FALSE(skin.draws.empty());
    EXPECT_EQ(skin.draws[0].role, "Window");
    EXPECT_EQ(skin.draws[0].text, "Window#tools");
    EXPECT_EQ(skin.draws[0].state, 0);

    // A clip that misses the window renders nothing, content included.
    skin.draws.clear();
    log->clear();
    w->render(renderer, {0, 0, 50, 50});
    EXPECT_THAT(skin.draws, IsEmpty());
    EXPECT_THAT(log->lines({"render"}), IsEmpty());
}

// Without a skin there is no frame drawing at all: the single fill is the content's own rectangle.
// The layout still reserves the frame's space, so the content stays at (111, 135).
TEST(Window, WithoutSkinOnlyTheContentPaints) {
    auto log = std::make_shared<ProbeLog>();
    auto w = placedWindow(log);
    RecordingRenderer renderer;
    log->clear();
    w->render(renderer, {0, 0, 1000, 1000});
    EXPECT_THAT(log->lines({"render", "paint"}),
                ElementsAre("content.render(0,0,1000,1000)", "content.paint"));
    std::vector<Rect> fills;
    for (const RendererCall& call : renderer.calls)
        if (call.op == "fillRect") fills.push_back(call.rect());
    EXPECT_THAT(fills, ElementsAre(Rect{111, 135, 278, 154}));
}

// ---- dialogs ----------------------------------------------------------------------------------------------

struct DialogLog {
    std::shared_ptr<ui::Dialog> dialog = std::make_shared<ui::Dialog>("Ask");
    RecordingPopupHost host;
    std::vector<std::string> log;

    // The slots capture this, so the object has to stay where it was built and must not be copied
    // or moved. The recorded addWindow is cleared so that ops() shows only what the dialog itself
    // causes.
    DialogLog() {
        dialog->setContent(content());
        host.addWindow(dialog, true);
        dialog->overlayHost = &host;
        host.calls.clear();
        dialog->accepted.connect([this] { log.push_back("accepted"); });
        dialog->rejected.connect([this] { log.push_back("rejected"); });
        // Logs both the signal's argument and the stored field, which proves that result is set
        // before finished is emitted.
        dialog->finished.connect([this](int r) {
            log.push_back("finished " + std::to_string(r) + " result " + std::to_string(dialog->result));
        });
        dialog->closed.connect(
            [this] { log.push_back(host.windows.empty() ? "closed, removed" : "closed"); });
    }
};

// Only 1 counts as accepted; each other value tried, negative ones included, is rejected but still
// stored and reported unchanged. finished follows the specific signal, and closed comes last,
// after the host has removed the window.
TEST(Dialog, DoneStoresTheResultAndEmitsInOrder) {
    struct Case {
        int r;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {1, {"accepted", "finished 1 result 1", "closed, removed"}},
        {2, {"rejected", "finished 2 result 2", "closed, removed"}},
        {0, {"rejected", "finished 0 result 0", "closed, removed"}},
        {-1, {"rejected", "finished -1 result -1", "closed, removed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        DialogLog d;
        d.dialog->done(c.r);
        EXPECT_EQ(d.log, c.log);
        EXPECT_THAT(d.host.ops(), ElementsAre("removeWindow"));
    }
}

TEST(Dialog, EscapeThroughTheRootIsDoneWithZero) {
    auto dialog = std::make_shared<ui::Dialog>("Ask");
    dialog->setContent(content());
    // Set before Shown is built, because its constructor reads modal when it adds the window.
    dialog->modal = true;
    std::vector<std::string> log;
    dialog->rejected.connect([&] { log.push_back("rejected"); });
    dialog->finished.connect([&](int r) { log.push_back("finished " + std::to_string(r)); });
    dialog->closed.connect([&] { log.push_back("closed"); });
    Shown s(dialog);
    ui::Event escape;
    escape.type = EventType::KeyPress;
    escape.key.key = ui::Key::Escape;
    s.ui.handleEvent(escape);
    EXPECT_THAT(log, ElementsAre("rejected", "finished 0", "closed"));
    EXPECT_FALSE(s.listed());
    // The test's own pointer keeps the dialog alive after the root has dropped it, so the result
    // can still be read.
    EXPECT_EQ(dialog->result, 0);
}

// The slot for finished releases the only owner while done() is still running. done() must hold a
// reference of its own, or the dialog would be destroyed before closed is emitted and the rest
// would run on a dead object. That reference ends with the call, so the weak pointer has expired
// afterwards.
TEST(Dialog, ASlotThatDropsTheLastOwnerDuringFinishedDoesNotEndTheDialogEarly) {
    auto owner = std::make_shared<ui::Dialog>("Ask");
    std::weak_ptr<ui::Dialog> watch = owner;
    int closed = 0;
    owner->finished.connect([&](int) { owner.reset(); });
    owner->closed.connect([&] { ++closed; });
    owner->done(1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(watch.expired());
}

// Having a push button as content is not enough: activate() answers false until defaultButton
// names one. After that, the same event clicks the button once, and its slot ends the dialog with
// 1.
TEST(Dialog, EnterClicksTheDefaultButtonOnly) {
    auto dialog = std::make_shared<ui::Dialog>("Ask");
    auto ok = std::make_shared<ui::PushButton>("OK");
    dialog->setContent(ok);
    Shown s(dialog);
    ui::Event enter;
    enter.type = EventType::Navigate;
    // Action 1 is the navigation event that reaches the dialog's activate().
    enter.nav.action = 1;
    // Without a default button the key is not used and the dialog stays.
    EXPECT_FALSE(dialog->activate());
    s.ui.handleEvent(enter);
    EXPECT_TRUE(s.listed());

    int clicked = 0;
    ui::Dialog* plain = dialog.get(); // a shared pointer in the button's slot would keep both alive
    ok->clicked.connect([&clicked, plain] {
        ++clicked;
        plain->done(1);
    });
    // A plain pointer that does not own the button; here the dialog keeps it alive as its content.
    dialog->defaultButton = ok.get();
    s.ui.handleEvent(enter);
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(s.listed());
    EXPECT_EQ(dialog->result, 1);
}

} // namespace
} // namespace wy::test
