// The tool bar and tool buttons: the bar's hint from margins, spacing and separators, the item layout
// with stretches, clamped and centred buttons, painting and the tree operations; the tool button's hint
// and painting with icon, text or both, at scale 1 and 1.5.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wyui/skin.h"
#include "wyui/style.h"
#include "wyui/tool_bar.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using ui::ToolBar;
using ui::ToolButton;
using S = ui::StyleState;

// The hint answers sizeHint, while the fixed policies make resize settle on preferredSize. Both
// start out equal; a test can change one of them to see which of the two the bar uses.
std::shared_ptr<ProbeWidget> fixedProbe(const std::string& name, Size hint) {
    auto p = std::make_shared<ProbeWidget>(name);
    p->hint = hint;
    p->preferredSize = hint;
    p->horizontalPolicy = ui::SizePolicy::Fixed;
    p->verticalPolicy = ui::SizePolicy::Fixed;
    return p;
}

// Pushes the item straight into the list. Unlike addButton this sets no parent and no skin, so the
// bar's arithmetic is tested with bare probes.
void addWidget(ToolBar& bar, std::shared_ptr<ui::Widget> w) {
    bar.items.push_back({ToolBar::Item::kButton, std::move(w), 0, {}});
}

TEST(ToolBarTest, HintOfMarginsSpacingAndSeparators) {
    auto bar = std::make_shared<ToolBar>();
    // An empty bar is just its margins: 4 + 4 wide and 3 + 3 high.
    EXPECT_EQ(bar->sizeHint(), (Size{8, 6}));
    addWidget(*bar, fixedProbe("a", {32, 20}));
    addWidget(*bar, fixedProbe("b", {32, 22}));
    // Lengths add up along the bar, with one spacing between neighbours: 75. Across it the larger
    // hint counts: 22 + 6 = 28.
    EXPECT_EQ(bar->sizeHint(), (Size{4 + 32 + 3 + 32 + 4, 22 + 6}));
    bar->addStretch(1);
    bar->addSeparator();
    // The stretch adds nothing; the separator adds itself and one spacing.
    EXPECT_EQ(bar->sizeHint(), (Size{75 + 3 + 9, 28}));
    bar->orientation = ui::Orientation::Vertical;
    // Turning the bar swaps the roles of the axes, but the margins stay with their sides: 8 still
    // belongs to the width and 6 to the height. The length is 20 + 3 + 22 + 3 + 9 + 6 = 63.
    EXPECT_EQ(bar->sizeHint(), (Size{32 + 8, 20 + 3 + 22 + 3 + 9 + 6}));

    // The sums of opposite margins are scaled: trunc((4 + 4) × 1.25 + 0.5) = 10, not 2 × 5.
    TestSkin skin;
    skin.uiScale = 1.25f;
    auto scaled = std::make_shared<ToolBar>();
    scaled->skin = &skin;
    scaled->marginLeft = 4;
    scaled->marginRight = 4;
    EXPECT_EQ(scaled->sizeHint().width, 10);
}

TEST(ToolBarTest, WithASkinTheBarIsAtLeastOneToolButtonHigh) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    auto bar = std::make_shared<ToolBar>();
    bar->setSkin(&skin);
    // The numbers below are built on this 26, so the test stops here if the skin's hint differs.
    ASSERT_EQ(skin.toolButtonSizeHint().height, 26);
    // The bar has no items, so its cross size comes from the skin's button hint: 26 + 6 = 32.
    // Along the bar nothing is reserved beyond the margins, and the vertical bar shows the same
    // with 26 + 8 and 6.
    EXPECT_EQ(bar->sizeHint(), (Size{8, 32}));
    bar->orientation = ui::Orientation::Vertical;
    EXPECT_EQ(bar->sizeHint(), (Size{26 + 8, 6}));
}

TEST(ToolBarTest, AStretchPushesTheSecondButtonToTheEnd) {
    auto bar = std::make_shared<ToolBar>();
    bar->pos = {10, 5};
    auto a = fixedProbe("a", {32, 20});
    auto b = fixedProbe("b", {32, 20});
    addWidget(*bar, a);
    bar->addStretch(1);
    addWidget(*bar, b);
    // The bar takes the offered length but not the offered height: across it stays at its hint, 20
    // + 6 = 26.
    bar->resize({300, 100});
    EXPECT_EQ(bar->size, (Size{300, 26}));
    EXPECT_EQ(bar->preferredSize, (Size{75, 26}));
    // Positions are absolute, so the bar's own corner is included: 10 + 4 and 5 + 3.
    EXPECT_EQ(a->pos, (Pos{14, 8}));
    EXPECT_EQ(b->pos.x + b->size.width, 10 + 296);
    // The stretch sits where the cursor is after its advance: free = 292 - 64 - 3 = 225.
    EXPECT_EQ(bar->items[1].rect, (Rect{14 + 32 + 225, 8, 0, 20}));
    // The stretch ends at 271 and one spacing of 3 follows, which gives the same 274 as counting
    // back from the right margin.
    EXPECT_EQ(bar->items[2].rect, (Rect{10 + 296 - 32, 8, 32, 20}));
    // An offer below the hint keeps the hint.
    bar->resize({40, 10});
    EXPECT_EQ(bar->size, (Size{75, 26}));

    // Two stretches share the room by their factors (integer division of the product).
    auto shared = std::make_shared<ToolBar>();
    auto c = fixedProbe("c", {10, 10});
    shared->addStretch(1);
    addWidget(*shared, c);
    shared->addStretch(2);
    // A height of 0 is fine here because the hint replaces it. With one button there is no spacing
    // to subtract, since stretches do not earn any.
    shared->resize({108, 0});
    // free = 108 - 8 - 10 = 90: 30 before the button, 60 after.
    EXPECT_EQ(c->pos.x, 4 + 30);
}

TEST(ToolBarTest, ButtonsAreClampedOrCentredAcrossAndTheCursorUsesTheHint) {
    auto bar = std::make_shared<ToolBar>();
    auto tall = fixedProbe("tall", {20, 30});
    auto low = fixedProbe("low", {20, 10});
    // Grows on its own resize: the next item still follows the hinted length.
    auto grows = fixedProbe("grows", {20, 10});
    // The bar sees a hint of 20, but the fixed policy makes the widget 50 wide once it is resized.
    grows->preferredSize = {50, 10};
    auto after = fixedProbe("after", {20, 10});
    for (auto w : {tall, low, grows, after}) addWidget(*bar, w);
    // The tall one's hint rises after the bar took its height, so it no longer fits.
    int hints = 0;
    // The probe reports each call by name before the test goes on. The first sizeHint serves the
    // bar's own height, 30; from the second on the probe claims 50, which is more than the bar
    // still has to give.
    tall->onCall = [&](const std::string& op) {
        if (op == "sizeHint" && ++hints == 2) tall->hint = Size{20, 50};
    };
    bar->resize({0, 0});
    // 36 is the first hint of 30 plus margins of 6; the checks below depend on an inner height of
    // 30.
    ASSERT_EQ(bar->size.height, 36);
    EXPECT_EQ(tall->pos.y, 3);
    // The raised hint of 50 is cut to the inner height.
    EXPECT_EQ(tall->size.height, 30);
    EXPECT_EQ(low->pos.y, 3 + (30 - 10) / 2);
    EXPECT_EQ(grows->size.width, 50);
    // The stored rectangle shows the width the widget really took, while the next item is placed
    // by the hint of 20. So "after" starts 23 pixels to the right of "grows" and overlaps it.
    EXPECT_EQ(bar->items[2].rect.width, 50);
    EXPECT_EQ(after->pos.x, grows->pos.x + 20 + 3);
    // A widget without a cross extent gets the full cross size.
    auto flat = fixedProbe("flat", {20, 0});
    // With the fixed policy the probe would hold on to its preferred height of 0; this policy lets
    // it accept the 24 the bar offers.
    flat->verticalPolicy = ui::SizePolicy::Preferred;
    auto bar2 = std::make_shared<ToolBar>();
    addWidget(*bar2, fixedProbe("x", {20, 24}));
    addWidget(*bar2, flat);
    bar2->resize({0, 0});
    EXPECT_EQ(flat->pos.y, 3);
    EXPECT_EQ(flat->size.height, 24);
}

TEST(ToolBarTest, AddButtonParentsSkinsAndConnects) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    auto bar = std::make_shared<ToolBar>();
    bar->setSkin(&skin);
    int clicks = 0;
    auto home = bar->addButton("home", "", [&] { ++clicks; });
    // Added without a handler. Emitting its signal further down must simply do nothing.
    auto up = bar->addButton("up", "", {});
    ASSERT_EQ(bar->items.size(), 2u);
    EXPECT_EQ(bar->items[0].widget, home);
    EXPECT_EQ(bar->items[1].kind, ToolBar::Item::kButton);
    EXPECT_EQ(home->parent, bar.get());
    EXPECT_EQ(up->skin, &skin);
    EXPECT_EQ(home->iconName, "home");
    EXPECT_EQ(home->iconSize, 16);
    // Adding a button marks the layout as outdated and does not place it, which is why the test
    // resizes the bar before it looks at positions.
    EXPECT_TRUE(bar->layoutDirty);
    home->clicked.emit();
    EXPECT_EQ(clicks, 1);
    up->clicked.emit();

    bar->resize({200, 0});
    // Hit testing, moving, focus order.
    EXPECT_EQ(bar->childAt({home->pos.x + 2, home->pos.y + 2}).get(), home.get());
    // Inside the bar but on no button, the bar itself is the hit.
    EXPECT_EQ(bar->childAt({190, 2}).get(), bar.get());
    // One pixel past the bar's width of 200, so nothing is hit.
    EXPECT_EQ(bar->childAt({201, 2}), nullptr);
    const Pos before = up->pos;
    const Rect rectBefore = bar->items[1].rect;
    // Item rectangles are absolute like the widget positions, so a move has to shift both.
    // Otherwise a separator, which has nothing but its rectangle, would stay behind.
    bar->moveBy({5, 7});
    EXPECT_EQ(up->pos, (Pos{before.x + 5, before.y + 7}));
    EXPECT_EQ(bar->items[1].rect.x, rectBefore.x + 5);
    std::vector<ui::Widget*> chain;
    bar->collectFocusChain(chain);
    EXPECT_THAT(chain, ElementsAre(home.get(), up.get()));
    EXPECT_TRUE(bar->isPanel());

    // A new skin reaches the buttons.
    TestSkin other;
    bar->setSkin(&other);
    EXPECT_EQ(home->skin, &other);
}

TEST(ToolBarTest, RenderDrawsBackgroundAndSeparatorsClippedThenButtonsWithTheCallersClip) {
    TestSkin skin;
    skin.loadStyledSkin("", "");
    auto bar = std::make_shared<ToolBar>();
    bar->setSkin(&skin);
    auto probe = fixedProbe("p", {20, 20});
    addWidget(*bar, probe);
    bar->addSeparator();
    bar->resize({200, 0});
    RecordingRenderer renderer;
    // Narrower than the 200-pixel bar, so the clip's right edge at 150 can be recognised in the
    // recorded calls.
    const Rect clip{0, 0, 150, 100};
    bar->render(renderer, clip);
    std::vector<std::string> ops;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawRole") ops.push_back(c.role);
    // The separator uses only the background colour of its style and draws no role of its own, so
    // the bar's role is the single entry.
    EXPECT_THAT(ops, ElementsAre("ToolBar"));
    // The separator's vertical line: 1 pixel wide in the middle of its 9, inset 4 from top and bottom.
    const Rect sep = bar->items[1].rect;
    // It starts after the left margin, the probe and one spacing, at x = 27. The height of 26 is
    // the bar's 32 less the margins, the 32 coming from the skin's button hint.
    EXPECT_EQ(sep, (Rect{4 + 20 + 3, 3, 9, 26}));
    const Color line = skin.lookupStyle("ToolBarSeparator", S::Normal, "").background;
    bool found = false;
    // The line sits at offset (9 - 1) / 2 = 4 within the separator.
    for (const RendererCall& c : renderer.only("fillRect"))
        if (c.color == packColor(line) && c.rect() == Rect{sep.x + 4, sep.y + 4, 1, sep.height - 8})
            found = true;
    EXPECT_TRUE(found);
    // The probe was rendered after the bar's clip was popped, with the caller's clip.
    EXPECT_EQ(renderer.only("pushClip").at(0).clip, (Rect{0, 0, 150, 32}));
    // Probe calls keep their arguments as text, so the clip is found by its width of 150.
    bool rendered = false;
    for (const ProbeCall& c : probe->log->calls)
        if (c.op == "render") rendered = c.args.find("150") != std::string::npos;
    EXPECT_TRUE(rendered);
    // Entirely outside the clip: nothing, buttons included.
    probe->log->clear();
    renderer.calls.clear();
    // This clip lies to the right of and below the bar. Both logs were emptied first, so one stray
    // call would show.
    bar->render(renderer, {300, 300, 5, 5});
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_TRUE(probe->log->opsOf("p").empty());
}

// ---- tool buttons -------------------------------------------------------------------------------------

class ToolButtonTest : public testing::Test {
protected:
    void SetUp() override { skin.loadStyledSkin("", ""); }

    // Gives the button its skin directly, without a bar or root, since sizes and painting depend
    // on the skin and not on a parent.
    std::shared_ptr<ToolButton> button(const std::string& text, const std::string& icon) {
        auto b = std::make_shared<ToolButton>(text, icon);
        b->setSkin(&skin);
        return b;
    }
    // Returns copies, so the result stays valid when a test clears the skin's list for its next
    // case.
    std::vector<SkinDrawCall> drawsOf(const std::string& op) const {
        std::vector<SkinDrawCall> out;
        for (const SkinDrawCall& c : skin.draws)
            if (c.op == op) out.push_back(c);
        return out;
    }

    // Shared by the buttons of one test, so the recorded draws pile up until a test clears them.
    TestSkin skin;
    RecordingRenderer renderer;
};

TEST_F(ToolButtonTest, SizeHints) {
    // A name the skin has an icon for; "nosuchicon" further down stands for one it cannot find.
    const std::string icon = ui::kCheckmarkIcon;
    EXPECT_EQ(std::make_shared<ToolButton>("x", icon)->sizeHint(), (Size{0, 0})); // no skin
    EXPECT_EQ(button("", icon)->sizeHint(), (Size{32, 26}));
    // Neither text nor icon: the 16 pixels of padding are less than the skin's minimum of 28, so
    // the minimum decides.
    EXPECT_EQ(button("", "")->sizeHint(), (Size{28, 26}));
    // Text: 16 + 10 per code point; with an icon also 16 + 6.
    EXPECT_EQ(button("Open", "")->sizeHint(), (Size{16 + 40, 26}));
    EXPECT_EQ(button("Open", icon)->sizeHint(), (Size{16 + 16 + 6 + 40, 26}));
    // An icon that is not found takes no room, and neither does the gap beside it, so the width is
    // that of text alone.
    EXPECT_EQ(button("Open", "nosuchicon")->sizeHint(), (Size{16 + 40, 26}));
    auto big = button("", icon);
    // Large enough to beat the skin's minimum height: 30 + 6 = 36, while the width is 30 + 16 =
    // 46.
    big->iconSize = 30;
    EXPECT_EQ(big->sizeHint(), (Size{46, 36}));

    // The skin's minimum at 28 × 24.
    for (ui::StateStyle& st : skin.styles["ToolButton"]) st.paddingTop = st.paddingBottom = 0;
    ASSERT_EQ(skin.toolButtonSizeHint(), (Size{28, 24}));
    // The usual icon needs 16 + 6 = 22 pixels of height, so the skin's lowered minimum of 24 still
    // wins.
    EXPECT_EQ(button("", icon)->sizeHint(), (Size{32, 24}));

    skin.uiScale = 1.5f;
    // pad 24, icon 24, gap 9.
    EXPECT_EQ(button("", icon)->sizeHint(), (Size{48, 33}));
    // Padding, icon and gap grow with the scale, but this skin's text stays at 10 pixels per code
    // point.
    EXPECT_EQ(button("Open", icon)->sizeHint().width, 24 + 24 + 9 + 40);
}

TEST_F(ToolButtonTest, ResizeStoresTheVirtualHint) {
    class Shelf : public ToolButton {
    public:
        Shelf() : ToolButton("", "") {}
        // Overrides the hint so the test can tell a virtual call in resize from one bound to
        // ToolButton's own hint. No skin is set, so the latter would be 0 by 0.
        Size sizeHint() override { return {40, 44}; }
    };
    auto shelf = std::make_shared<Shelf>();
    shelf->resize({10, 10});
    EXPECT_EQ(shelf->preferredSize, (Size{40, 44}));
    EXPECT_EQ(shelf->size, (Size{40, 44}));
    auto plain = button("Go", "");
    plain->resize({200, 200});
    EXPECT_EQ(plain->size, plain->sizeHint()); // fixed both ways
}

TEST_F(ToolButtonTest, PaintCentresIconAndText) {
    const std::string icon = ui::kCheckmarkIcon;
    struct Case {
        const char* name;
        std::string text, icon;
        float scale;
        // Empty when no icon may be drawn, which includes a name the skin does not know.
        std::optional<Rect> iconRect;
        int textX; // -1: no text
    };
    // Each button at (100, 50), 120 × 40.
    const Case cases[] = {
        {"both", "Open", icon, 1.0f, Rect{100 + (120 - 16 - 6 - 40) / 2, 62, 16, 16}, 100 + 29 + 16 + 6},
        {"icon only", "", icon, 1.0f, Rect{152, 62, 16, 16}, -1},
        {"text only", "Open", "", 1.0f, std::nullopt, 140},
        {"unknown icon", "Open", "nosuchicon", 1.0f, std::nullopt, 140},
        {"both at 1.5", "Open", icon, 1.5f, Rect{100 + (120 - 24 - 9 - 40) / 2, 58, 24, 24},
         100 + 23 + 24 + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the button is built and painted, as the icon size, gap and position depend on
        // it.
        skin.uiScale = c.scale;
        skin.draws.clear();
        auto b = button(c.text, c.icon);
        b->pos = {100, 50};
        // Assigned directly, because resize would bring the button back to its hint and leave no
        // room to centre in. With both parts 16 + 6 + 40 = 62 pixels are centred: (120 - 62) / 2 =
        // 29. At 1.5 the content is 73 wide and 23.5 is cut to 23.
        b->size = {120, 40};
        b->paint(renderer);
        const auto icons = drawsOf("drawIcon");
        if (c.iconRect) {
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(icons[0].rect, *c.iconRect);
        } else {
            EXPECT_TRUE(icons.empty());
        }
        const auto texts = drawsOf("drawText");
        if (c.textX < 0) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].rect.x, c.textX);
            // The text is anchored at half the button's height, 50 + 40 / 2, and not at the top of
            // a line.
            EXPECT_EQ(texts[0].rect.y, 70);
            EXPECT_EQ(texts[0].state, 0);
            EXPECT_EQ(texts[0].vAlign, 1);
        }
    }
}

TEST_F(ToolButtonTest, PaintStates) {
    struct Case {
        const char* name;
        bool disabled;
        int state;
        int focus;
        int widgetState;
    };
    // The last number is the style state expected from the other three. Pressed wins over the
    // keyboard focus, disabled wins over hover and focus, and a focus gained by pointer looks like
    // the normal state.
    const Case cases[] = {
        {"normal", false, 0, 0, 0},         {"hover", false, 1, 0, 1},         {"pressed", false, 2, 2, 2},
        {"keyboard focus", false, 0, 2, 3}, {"pointer focus", false, 0, 1, 0}, {"disabled", true, 1, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skin.draws.clear();
        auto b = button("Go", "");
        b->objectName = "go";
        b->size = {60, 30};
        b->disabled = c.disabled;
        b->state = c.state;
        b->hasFocus = c.focus != 0;
        b->focusState = c.focus;
        b->paint(renderer);
        const auto roles = drawsOf("drawRole");
        ASSERT_EQ(roles.size(), 1u);
        EXPECT_EQ(roles[0].role, "ToolButton");
        EXPECT_EQ(roles[0].state, ui::styleStateOf(c.widgetState));
        // The object name becomes part of the selector, so one button can be styled by name; the
        // text colour is looked up with the same selector.
        EXPECT_EQ(roles[0].text, "ToolButton#go");
        EXPECT_EQ(drawsOf("drawText").at(0).color,
                  skin.textColor("ToolButton", c.widgetState, "ToolButton#go"));
    }
    // Without a skin nothing is painted.
    auto bare = std::make_shared<ToolButton>("Go", "");
    // The renderer has recorded the cases above as well, so the bare button is checked by an
    // unchanged count instead of an empty list.
    const std::size_t before = renderer.calls.size();
    skin.draws.clear();
    bare->paint(renderer);
    EXPECT_EQ(renderer.calls.size(), before);
    EXPECT_TRUE(skin.draws.empty());
}

} // namespace
} // namespace wy::test
