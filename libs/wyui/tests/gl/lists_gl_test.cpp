// The gallery's list (current, hovered and disabled rows, icons, its scroll bar) and tool bar (buttons,
// separator, stretch) drawn through the GL renderer with the styled skin, checked by reading pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/item_view.h"
#include "wyui/skin.h"
#include "wyui/tool_bar.h"
#include "wyui/ui_root.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using gltest::pixelNear;
using wy::packColor;
using S = wy::ui::StyleState;

const std::string kFonts = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/";

class ListsGl : public gltest::GlTest {
protected:
    core::Image frame() { return gltest::renderUiFrame(renderer, ui); }

    uikit::WyuiRenderer renderer;
    wy::ui::UiRoot ui;
    wy::test::GalleryParts parts;
};

TEST_F(ListsGl, StyledListAndToolBar) {
    wy::ui::Skin skin;
    ASSERT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
    ui.skin = &skin;
    ui.setRoot(wy::test::makeGallery(&parts));
    ui.setSize(900, 1000);
    ui.updateLayout();
    const core::Image image = frame();
    const auto background = [&](const char* role, int state) {
        return packColor(skin.lookupStyle(role, state, "").background);
    };

    const wy::ui::ListWidget& list = *parts.list;
    ASSERT_LT(list.pos.y + list.size.height, 1000);
    ASSERT_TRUE(list.vScrollVisible);
    const wy::Rect view = list.viewportRect();
    const int rowH = list.rowHeightPixels();
    // Right ends of the rows, clear of their text. A plain row shows the view's own box; the disabled
    // one has no background of its own either; the hovered one lays its translucent colour over it.
    const auto rowPixel = [&](int row) {
        return wy::Pos{view.x + view.width - 3, view.y + row * rowH + rowH / 2};
    };
    const wy::Pos plain = rowPixel(0);
    const wy::Color field{static_cast<std::uint8_t>(gltest::channel(image, plain.x, plain.y, 0)),
                          static_cast<std::uint8_t>(gltest::channel(image, plain.x, plain.y, 1)),
                          static_cast<std::uint8_t>(gltest::channel(image, plain.x, plain.y, 2)), 255};
    const auto near = [&](wy::Color a, wy::Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 30;
    };
    EXPECT_TRUE(near(field, skin.lookupStyle("ListView", S::Normal, "").background));
    const wy::Pos current = rowPixel(1);
    EXPECT_TRUE(pixelNear(image, current.x, current.y, background("ListViewItem", S::Checked), 3));
    const wy::Pos disabledRow = rowPixel(3);
    EXPECT_TRUE(pixelNear(image, disabledRow.x, disabledRow.y, packColor(field), 3));
    // The hover colour is a faint white over the field.
    const wy::Pos hovered = rowPixel(2);
    for (int ch = 0; ch < 3; ++ch) {
        const int lift =
            gltest::channel(image, hovered.x, hovered.y, ch) - gltest::channel(image, plain.x, plain.y, ch);
        EXPECT_TRUE(lift >= 8 && lift <= 40) << ch << ": " << lift;
    }
    // Row 0's icon: something other than the field inside its 16-pixel square at 8 from the left.
    bool inked = false;
    for (int dy = 0; dy < 16 && !inked; ++dy)
        for (int dx = 0; dx < 16 && !inked; ++dx)
            inked = !pixelNear(image, view.x + 8 + dx, view.y + 4 + dy, packColor(field), 8);
    EXPECT_TRUE(inked);
    // The bar's thumb at the top of its track.
    const wy::ui::ScrollBar& bar = *list.vScrollBar;
    const wy::Rect thumb = bar.thumbRect();
    EXPECT_TRUE(pixelNear(image, thumb.x + thumb.width / 2, thumb.y + thumb.height / 2,
                          background("ScrollBarThumb", S::Normal), 3));

    const wy::ui::ToolBar& bar2 = *parts.toolBar;
    ASSERT_EQ(bar2.items.size(), 6u);
    // The last button ends at the right margin, the stretch's place shows the bar's background.
    const wy::ui::Widget& last = *bar2.items[5].widget;
    EXPECT_EQ(last.pos.x + last.size.width, bar2.pos.x + bar2.size.width - 4);
    const wy::Rect stretch = bar2.items[4].rect;
    EXPECT_TRUE(pixelNear(image, stretch.x - 20, bar2.pos.y + bar2.size.height / 2,
                          background("ToolBar", S::Normal), 3));
    // The separator's line runs down its middle.
    const wy::Rect sep = bar2.items[3].rect;
    EXPECT_TRUE(pixelNear(image, sep.x + sep.width / 2, sep.y + sep.height / 2,
                          packColor(skin.lookupStyle("ToolBarSeparator", S::Normal, "").background), 3));
}

} // namespace
