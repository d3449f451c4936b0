// Scroll bars, sliders, combo boxes and a scroll area of the gallery drawn through the GL renderer in
// their looks (normal, hover, dragging, focus, disabled, an open list), checked by reading pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/combo_box.h"
#include "wyui/scroll_area.h"
#include "wyui/scroll_bar.h"
#include "wyui/skin.h"
#include "wyui/slider.h"
#include "wyui/ui_root.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gltest::pixelNear;
using wy::packColor;
using S = wy::ui::StyleState;

const std::string kFonts = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/";

wy::Pos centre(const wy::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

class ScrollWidgetsGl : public gltest::GlTest {
protected:
    // The gallery laid out, then the third bar and slider held by a press on their thumb and handle and
    // the last combo box opened: a layout pass would close its list.
    void showGallery(wy::ui::Skin& skin) {
        ui.skin = &skin;
        ui.setRoot(wy::test::makeGallery(&parts));
        ui.setSize(900, 1000);
        ui.updateLayout();
        wy::ui::MouseEvent press;
        press.pos = centre(parts.scrollBars[2]->thumbRect());
        parts.scrollBars[2]->mousePress(press);
        press.pos = centre(parts.sliders[2]->handleRect());
        parts.sliders[2]->mousePress(press);
        parts.comboBoxes[4]->showPopup();
    }

    core::Image frame() { return gltest::renderUiFrame(renderer, ui); }

    uikit::WyuiRenderer renderer;
    wy::ui::UiRoot ui;
    wy::test::GalleryParts parts;
};

TEST_F(ScrollWidgetsGl, StyledLooks) {
    wy::ui::Skin skin;
    ASSERT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
    showGallery(skin);
    const core::Image image = frame();
    ASSERT_TRUE(parts.comboBoxes[4]->popupOpen());
    for (const auto& bar : parts.scrollBars) ASSERT_LT(bar->pos.y + bar->size.height, 1000);
    ASSERT_LT(parts.scrollArea->pos.y + parts.scrollArea->size.height, 1000);

    const auto background = [&](const char* role, int state) {
        return packColor(skin.lookupStyle(role, state, "").background);
    };
    // Thumbs in the normal, hover, dragging and disabled looks, at their centres.
    const int thumbStates[] = {S::Normal, S::Hover, S::Pressed, S::Normal, S::Disabled};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const wy::Pos c = centre(parts.scrollBars[static_cast<std::size_t>(i)]->thumbRect());
        EXPECT_TRUE(pixelNear(image, c.x, c.y, background("ScrollBarThumb", thumbStates[i]), 3));
    }
    // The sliders' fill, halfway between the groove's start and the handle.
    const int fillStates[] = {S::Normal, S::Hover, S::Pressed, S::Normal, S::Disabled};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& slider = *parts.sliders[static_cast<std::size_t>(i)];
        const wy::Rect handle = slider.handleRect();
        const int x = (slider.pos.x + slider.handleSize() / 2 + handle.x) / 2;
        EXPECT_TRUE(
            pixelNear(image, x, handle.y + handle.height / 2, background("SliderFill", fillStates[i]), 3));
    }
    // The open list below its box, its current row highlighted, the second row on the list's own colour.
    const auto list = parts.comboBoxes[4]->popup();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->pos.y, parts.comboBoxes[4]->pos.y + parts.comboBoxes[4]->size.height);
    const int right = list->pos.x + list->size.width - 12;
    EXPECT_TRUE(pixelNear(image, right, list->pos.y + 2 + list->itemHeight / 2,
                          packColor(skin.backgroundColor("ComboBoxPopup", wy::ui::WidgetState::Pressed, "")),
                          3));
    EXPECT_TRUE(pixelNear(image, right, list->pos.y + 2 + list->itemHeight * 3 / 2,
                          background("ComboBoxPopup", S::Normal), 3));
    // The scroll area shows its vertical bar with the thumb at the top.
    const auto& area = *parts.scrollArea;
    ASSERT_TRUE(area.verticalBarShown());
    const wy::Pos thumb = centre(area.verticalScrollBar()->thumbRect());
    EXPECT_LT(thumb.y, area.pos.y + area.size.height / 2);
    EXPECT_TRUE(pixelNear(image, thumb.x, thumb.y, background("ScrollBarThumb", S::Normal), 3));
}

TEST_F(ScrollWidgetsGl, SpriteLooks) {
    wy::ui::Skin skin;
    // No sprite strips lie there: the painters that fill with the skin colours show.
    ASSERT_TRUE(skin.loadSpriteSkin(kFonts + "../"));
    skin.packSprites();
    showGallery(skin);
    const core::Image image = frame();

    const wy::Color selection = skin.colors.selection;
    const wy::Color opaqueSelection{selection.r, selection.g, selection.b, 255};
    // The dragged thumb in the opaque selection colour, a resting one in the panel colour.
    const wy::Pos dragged = centre(parts.scrollBars[2]->thumbRect());
    EXPECT_TRUE(pixelNear(image, dragged.x, dragged.y, packColor(opaqueSelection), 2));
    const wy::Pos resting = centre(parts.scrollBars[0]->thumbRect());
    EXPECT_TRUE(pixelNear(image, resting.x, resting.y, packColor(skin.colors.panel), 2));
    // The open list: the panel colour with the current row in the selection colour over it.
    const auto list = parts.comboBoxes[4]->popup();
    ASSERT_TRUE(list);
    const int right = list->pos.x + list->size.width - 12;
    EXPECT_TRUE(pixelNear(image, right, list->pos.y + 2 + list->itemHeight / 2,
                          gltest::blend(skin.colors.panel, selection), 3));
    EXPECT_TRUE(
        pixelNear(image, right, list->pos.y + 2 + list->itemHeight * 3 / 2, packColor(skin.colors.panel), 3));
}

} // namespace
