// The tool shelf over the canvas: its sizes, captions and letters, the grip, the highlight that follows
// the editor's sub-tool, hiding while simulating, and what the pointer finds over it.
#include "tool_shelf.h"

#include "dock_host.h"

#include "quorrel_test/panel_kit.h"

#include "core/i18n.h"
#include "wyui/events.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editor::DockHost;
using editor::ToolShelf;
using editor::shelf::ShelfButton;
using editor::shelf::ShelfGrip;

// Builds a ToolShelf over a DockHost and the panel kit's editor, changes state through the shelf,
// the editor or hand-made mouse events, then reads back button sizes, flags, recorded draw calls
// and the input layer's answers. Edits made on the editor reach the shelf through shelf.update(),
// so the tests call it before they check the highlight or visibility. Tests that rely on computed
// positions run kit.layout() first, while the grip and size hint tests set the widget fields by
// hand.
constexpr wy::Size kIconBox{24, 24};

std::string shapeFile() {
    return std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Icons/tools.shape";
}

class ToolShelfTest : public ::testing::Test {
protected:
    ToolShelfTest() {
        // The members are built before this body runs, so the shelf already exists when the icons
        // are loaded and the host is attached and switched to Edit.
        EXPECT_TRUE(kit.skin.icons.loadFile(shapeFile(), kIconBox));
        host.attachToRoot();
        host.setLayoutMode(DockHost::Edit);
    }

    // The id doubles as the editor's tool number: setEditTool(3) lights button 3. at() throws on a
    // bad id instead of reading past the end.
    ShelfButton& button(int id) { return *shelf.buttons().at(static_cast<std::size_t>(id)); }
    // Calls the grip directly, without hit testing, so x may lie far from where the grip is drawn.
    void press(ShelfGrip& grip, int x) {
        wy::ui::MouseEvent e;
        e.pos = {x, 10};
        grip.mousePress(e);
    }

    // Declaration order matters: the host needs the kit's UI, and the shelf needs both, so
    // destruction in reverse order drops the shelf first.
    quorrel_test::PanelKit kit;
    DockHost host{kit.ui()};
    ToolShelf shelf{kit.ui(), kit.ed(), host};
};

TEST_F(ToolShelfTest, TheButtonSizeStaysWithinItsRangeAndTheGripFollowsTheCursor) {
    EXPECT_EQ(shelf.buttonSize(), 40);
    shelf.setButtonSize(20);
    EXPECT_EQ(shelf.buttonSize(), 32);
    shelf.setButtonSize(400);
    EXPECT_EQ(shelf.buttonSize(), 320);

    ShelfGrip& grip = *shelf.grip();
    // The press alone already sets the size from x, with no move needed: 10 is below the minimum,
    // so the size falls from 320 to 32.
    press(grip, 10);
    EXPECT_TRUE(grip.dragging);
    EXPECT_EQ(shelf.buttonSize(), 32);
    wy::ui::MouseEvent move;
    move.pos = {2000, 10};
    grip.mouseMove(move);
    EXPECT_EQ(shelf.buttonSize(), 320);
    grip.mouseRelease(move);
    EXPECT_FALSE(grip.dragging);
    // 100 is inside the range and would show if it were applied, so an unchanged 320 proves that
    // the released grip ignores moves.
    move.pos = {100, 10};
    grip.mouseMove(move);
    EXPECT_EQ(shelf.buttonSize(), 320) << "no drag without a press";

    // Mouse positions are in scaled pixels while the button size is not: 200 / 2.0 gives 100.
    kit.skin.uiScale = 2.0f;
    press(grip, 200);
    EXPECT_EQ(shelf.buttonSize(), 100) << "the absolute x in style units";
    EXPECT_EQ(grip.cursorAt({0, 0}), 3);
    EXPECT_TRUE(grip.isPanel());
}

// The sizes sit on both sides of each threshold, 95/96 and 143/144. The final 40 follows 144 and
// so checks that captions and letters are taken away again.
TEST_F(ToolShelfTest, CaptionsFromNinetySixAndLettersFromOneHundredFortyFour) {
    const struct {
        int size;
        bool labels;
        bool letters;
    } cases[] = {
        {95, false, false}, {96, true, false}, {143, true, false}, {144, true, true}, {40, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        shelf.setButtonSize(c.size);
        EXPECT_EQ(shelf.showsLabels(), c.labels);
        EXPECT_EQ(shelf.showsShortcuts(), c.letters);
        for (int id = 0; id < 5; ++id) {
            // The caption is kept in its own field and text is what gets shown, so a narrow button
            // has an empty text but still knows its caption.
            EXPECT_EQ(button(id).text, c.labels ? button(id).caption : std::string());
            EXPECT_EQ(button(id).showShortcut, c.letters);
        }
    }
    EXPECT_EQ(button(3).caption, core::I18n::instance().lookup("tool.wire"));

    // Painted at 144: only the buttons with a letter draw one, right-aligned and dimmed.
    shelf.setButtonSize(144);
    kit.layout();
    kit.skin.draws.clear();
    for (int id = 0; id < 5; ++id) button(id).paint(kit.renderer);
    // State 2 tells the letters from the captions, which are drawn as text too. Three of the five
    // buttons have one, and they arrive in id order.
    std::vector<std::string> letters;
    for (const auto& d : kit.skin.draws)
        if (d.op == "drawText" && d.state == 2) letters.push_back(d.text);
    EXPECT_EQ(letters, (std::vector<std::string>{"B", "W", "C"}));
}

// The width grows by part: 36 for the icon alone, 46 more for the text "Wire" (82), 18 more for
// the letter (100). The height stays at 26 throughout.
TEST_F(ToolShelfTest, TheSizeHintCountsIconTextAndLetter) {
    ShelfButton& wire = button(3);
    wire.text.clear();
    wire.showShortcut = false;
    EXPECT_EQ(wire.sizeHint(), (wy::Size{36, 26})) << "icon only";
    wire.text = "Wire";
    EXPECT_EQ(wire.sizeHint(), (wy::Size{82, 26}));
    wire.showShortcut = true;
    EXPECT_EQ(wire.sizeHint(), (wy::Size{100, 26}));
    // An icon the library lacks still gets a hint, 28 wide instead of 36. Without a skin the hint
    // is zero.
    ShelfButton unknown("no_such_icon", "");
    unknown.setSkin(&kit.skin);
    EXPECT_EQ(unknown.sizeHint(), (wy::Size{28, 26}));
    unknown.setSkin(nullptr);
    EXPECT_EQ(unknown.sizeHint(), (wy::Size{0, 0}));
}

TEST_F(ToolShelfTest, TheGripPaintsAThinBarThatLightsUp) {
    ShelfGrip& grip = *shelf.grip();
    // The bar ends at the grip's right edge at both widths tested: 54 + 1 equals 50 + 5 here, and
    // 56 + 3 equals 50 + 9 below.
    grip.pos = {50, 10};
    grip.size = {5, 40};
    const struct {
        bool hovered;
        wy::Color color;
    } cases[] = {{false, {90, 90, 90, 140}}, {true, {150, 150, 150, 200}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hovered);
        if (c.hovered)
            grip.enter({52, 20});
        else
            grip.leave({0, 0});
        kit.renderer.calls.clear();
        grip.paint(kit.renderer);
        const auto fills = kit.renderer.only("fillRect");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].rect(), (wy::Rect{54, 10, 1, 40}));
        EXPECT_EQ(fills[0].color, wy::packColor(c.color));
    }
    grip.size = {9, 40};
    kit.renderer.calls.clear();
    grip.paint(kit.renderer);
    EXPECT_EQ(kit.renderer.only("fillRect").at(0).rect(), (wy::Rect{56, 10, 3, 40}));
}

TEST_F(ToolShelfTest, TheShelfFollowsTheModeAndTheSubTool) {
    EXPECT_TRUE(button(0).active);
    // Written straight to the field, so it is update() that has to carry the change to the overlay
    // and the grip. The hidden grip then asks for no room.
    kit.ed().simulationMode = 1;
    shelf.update();
    EXPECT_FALSE(host.canvasHole().overlayVisible);
    EXPECT_FALSE(shelf.grip()->shown);
    EXPECT_EQ(shelf.grip()->sizeHint(), (wy::Size{0, 0}));

    kit.ed().simulationMode = 0;
    kit.ed().setEditTool(3); // as the W key does, not through the shelf
    shelf.update();
    EXPECT_TRUE(host.canvasHole().overlayVisible);
    EXPECT_TRUE(shelf.grip()->shown);
    for (int id = 0; id < 5; ++id) EXPECT_EQ(button(id).active, id == 3) << id;

    // A click while simulating goes back to editing as well as choosing the tool, and the tool in
    // use before, 3, is remembered as the previous one.
    kit.ed().simulationMode = 2;
    button(1).clicked.emit();
    EXPECT_EQ(kit.ed().simulationMode, 0);
    EXPECT_EQ(kit.ed().editTool, 1);
    EXPECT_EQ(kit.ed().previousEditTool, 3);
    shelf.update();
    EXPECT_TRUE(button(1).active);
    EXPECT_FALSE(button(3).active);
}

TEST_F(ToolShelfTest, TheButtonsAreUiAndTheRestOfTheHoleIsCanvas) {
    kit.layout();
    uikit::WyuiInputLayer& input = kit.ui().inputLayer();
    const ShelfButton& first = button(0);
    // An empty button would make the hit tests below meaningless, so stop here if layout gave it
    // no width.
    ASSERT_GT(first.size.width, 0);
    const wy::Rect canvas = host.canvasRect();
    EXPECT_TRUE(input.isOverUi(first.pos.x + 5, first.pos.y + 5));
    const ShelfGrip& grip = *shelf.grip();
    ASSERT_GT(grip.size.height, 0);
    EXPECT_TRUE(input.isOverUi(grip.pos.x + 2, grip.pos.y + 5));
    EXPECT_EQ(first.pos.x, canvas.x + 3) << "inset by the margin";
    EXPECT_FALSE(input.isOverUi(canvas.x + canvas.width / 2, canvas.y + canvas.height - 10));

    kit.ed().simulationMode = 1;
    shelf.update();
    kit.layout();
    // first is a reference, so this position is the one left by the second layout, not a saved
    // copy.
    EXPECT_FALSE(input.isOverUi(first.pos.x + 5, first.pos.y + 5)) << "a hidden shelf is canvas";
}

TEST_F(ToolShelfTest, TheShippedShapesDefineEveryShelfIcon) {
    EXPECT_TRUE(kit.skin.icons.messages().empty());
    for (const char* icon : {"select_box", "move", "rotate", "wire", "add_cube"}) {
        SCOPED_TRACE(icon);
        ASSERT_TRUE(kit.skin.icons.contains(icon));
        for (int layer = 0; layer < kit.skin.icons.layerCount(icon); ++layer) {
            wy::IconLibrary::LayerBitmap bitmap;
            EXPECT_TRUE(kit.skin.icons.rasterizeLayer(icon, layer, 24, 24, bitmap));
        }
    }
}

// At the starting size of 40 a retranslate must not bring text back. At 120, above the caption
// threshold of 96, it must replace both the stale caption and the stale text.
TEST_F(ToolShelfTest, RetranslateKeepsNarrowButtonsBare) {
    shelf.retranslate();
    for (int id = 0; id < 5; ++id) EXPECT_TRUE(button(id).text.empty());
    shelf.setButtonSize(120);
    button(4).caption = "stale";
    button(4).text = "stale";
    shelf.retranslate();
    EXPECT_EQ(button(4).text, core::I18n::instance().lookup("tool.component"));
}

} // namespace
