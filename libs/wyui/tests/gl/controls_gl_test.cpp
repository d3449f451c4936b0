// Buttons, check boxes and every skin painter drawn through the GL renderer in both skin modes, and the
// knob textures on a real context, checked by reading chosen pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using gltest::blend;
using gltest::pixelNear;
using wy::packColor;
using wy::test::PainterPanel;
using S = wy::ui::StyleState;

const std::string kFonts = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/";

// A widget that paints with a function of the test.
class Painted : public wy::ui::Widget {
public:
    explicit Painted(std::function<void(wy::IRenderer&)> f) : paintWith(std::move(f)) {}
    void paint(wy::IRenderer& renderer) override { paintWith(renderer); }
    std::function<void(wy::IRenderer&)> paintWith;
};

class ControlsGl : public gltest::GlTest {
protected:
    // The gallery over the whole root, laid out.
    void showGallery(wy::ui::Skin& skin) {
        ui.skin = &skin;
        ui.setRoot(wy::test::makeGallery(&parts));
        ui.setSize(900, 1000);
        ui.updateLayout();
    }

    core::Image frame() { return gltest::renderUiFrame(renderer, ui); }

    // The centre of a painter cell.
    static wy::Pos centre(const wy::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    uikit::WyuiRenderer renderer;
    wy::ui::UiRoot ui;
    wy::test::GalleryParts parts;
};

TEST_F(ControlsGl, StyledGallery) {
    wy::ui::Skin skin;
    ASSERT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
    showGallery(skin);
    const core::Image image = frame();
    ASSERT_EQ(image.width, 900);

    // The keyboard-focused button's frame: the selection colour made opaque, on its corner.
    const wy::ui::Widget& focused = *parts.buttons[3];
    EXPECT_TRUE(pixelNear(image, focused.pos.x, focused.pos.y, gltest::rgba(0x00, 0xe6, 0x76), 1));
    EXPECT_TRUE(pixelNear(image, focused.pos.x + focused.size.width - 1,
                          focused.pos.y + focused.size.height - 1, gltest::rgba(0x00, 0xe6, 0x76), 1));
    // The disabled button: its plain Disabled background inside the border, left of the text.
    const wy::ui::Widget& disabled = *parts.buttons[4];
    const wy::Color disabledFill = skin.lookupStyle("PushButton", S::Disabled, "").background;
    EXPECT_TRUE(pixelNear(image, disabled.pos.x + 4, disabled.pos.y + disabled.size.height / 2,
                          packColor(disabledFill), 3));
    // The checked box's indicator, near its corner, clear of the mark.
    const wy::ui::Widget& on = *parts.checkBoxes[1];
    const wy::Size box = skin.checkBoxIndicatorSize();
    const int top = on.pos.y + (on.size.height - box.height) / 2;
    EXPECT_TRUE(pixelNear(image, on.pos.x + 3, top + 3,
                          packColor(skin.lookupStyle("CheckBox", S::Normal, "").background), 3));

    const PainterPanel& panel = *parts.painters;
    EXPECT_TRUE(pixelNear(image, panel.pos.x + 1, panel.pos.y + 1, packColor(PainterPanel::kBackdrop)));
    const wy::Pos pane = centre(panel.cell("plain boxes", 5));
    EXPECT_TRUE(
        pixelNear(image, pane.x, pane.y, packColor(skin.lookupStyle("TabPane", S::Normal, "").background)));
    // The group box's border runs down its left edge.
    const wy::Rect group = panel.cell("lines", 0);
    EXPECT_TRUE(pixelNear(image, group.x, group.y + 12,
                          packColor(skin.lookupStyle("GroupBox", S::Normal, "").borderColor), 1));
}

TEST_F(ControlsGl, SpriteGallery) {
    wy::ui::Skin skin;
    // No sprite strips lie there: the painters that fill with the skin colours show, the strips do not.
    ASSERT_TRUE(skin.loadSpriteSkin(kFonts + "../"));
    skin.packSprites();
    showGallery(skin);
    const core::Image image = frame();

    const wy::Color selection = skin.colors.selection;
    const wy::Color opaqueSelection{selection.r, selection.g, selection.b, 255};
    const wy::ui::Widget& focused = *parts.buttons[3];
    EXPECT_TRUE(pixelNear(image, focused.pos.x, focused.pos.y, packColor(opaqueSelection), 1));

    const PainterPanel& panel = *parts.painters;
    const wy::Pos item = centre(panel.cell("drawMenuItem", 1));
    EXPECT_TRUE(pixelNear(image, item.x, item.y, blend(PainterPanel::kBackdrop, selection), 2));
    const wy::Pos noItem = centre(panel.cell("drawMenuItem", 4));
    EXPECT_TRUE(pixelNear(image, noItem.x, noItem.y, packColor(PainterPanel::kBackdrop)));
    // The current tab: the panel colour under a 2-pixel bar of the opaque selection.
    const wy::Rect tab = panel.cell("drawTab", 2);
    EXPECT_TRUE(pixelNear(image, tab.x + 5, tab.y + 1, packColor(opaqueSelection), 1));
    EXPECT_TRUE(pixelNear(image, tab.x + 5, tab.y + 3, packColor(skin.colors.panel), 1));
    const wy::Pos closeButton = centre(panel.cell("drawWindowButton", 1));
    EXPECT_TRUE(pixelNear(image, closeButton.x, closeButton.y, gltest::rgba(0xc0, 0x39, 0x2b), 1));
    // The pressed up-arrow button: the tip of its chevron on the opaque selection.
    const wy::Rect arrow = panel.cell("drawScrollBarButtons", 2);
    const wy::Pos tip{arrow.x + arrow.width / 2, arrow.y + arrow.height / 2};
    EXPECT_TRUE(pixelNear(image, tip.x - 1, tip.y, gltest::rgba(0x10, 0x12, 0x14), 1));
    EXPECT_TRUE(pixelNear(image, tip.x - 1, tip.y - 3, packColor(opaqueSelection), 1));
    // The slider knob: its disc in the panel colour, shaded to about 252/255 at the centre.
    const wy::Pos knob = centre(panel.cell("drawSliderHandle", 0));
    const wy::Color p = skin.colors.panel;
    EXPECT_TRUE(pixelNear(image, knob.x, knob.y, gltest::rgba(p.r * 252 / 255, p.g, p.b), 6));
}

TEST_F(ControlsGl, KnobTexturesShadeTheDiscAndCutTheRing) {
    wy::ui::Skin skin;
    ui.skin = &skin;
    ui.setRoot(std::make_shared<Painted>([&](wy::IRenderer& r) {
        skin.drawDisc(r, {255, 255, 255, 255}, 0, 0, 64);
        skin.drawRing(r, {255, 255, 255, 255}, 64, 0, 64);
    }));
    ui.setSize(128, 64);
    const core::Image image = frame();
    const wy::Color back = wy::unpackColor(ui.background);
    // Texel for texel: the disc's centre row 32, column 32; its corner is clear.
    EXPECT_TRUE(pixelNear(image, 32, 32, gltest::rgba(0xfc, 0xff, 0xff), 1));
    EXPECT_TRUE(pixelNear(image, 0, 0, packColor(back), 1));
    // The ring: clear in the middle, ee ff ff at row 32, column 59.
    EXPECT_TRUE(pixelNear(image, 64 + 32, 32, packColor(back), 1));
    EXPECT_TRUE(pixelNear(image, 64 + 59, 32, gltest::rgba(0xee, 0xff, 0xff), 1));
}

} // namespace
