// The gallery's menu bar with an open menu and submenu, its group box, a window and a dialog drawn
// through the GL renderer in both skin modes, checked by reading chosen pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/menu_popup.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using gltest::blend;
using gltest::pixelNear;
using wy::packColor;
using S = wy::ui::StyleState;

const std::string kFonts = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/";

class WindowsGl : public gltest::GlTest {
protected:
    // The gallery laid out over the whole root, then its window, dialog and open menus.
    void showGallery(wy::ui::Skin& skin) {
        ui.skin = &skin;
        ui.setRoot(wy::test::makeGallery(&parts));
        ui.setSize(900, 1000);
        ui.updateLayout();
        wy::test::showGalleryOverlays(ui, parts);
        ASSERT_EQ(ui.items.size(), 4u) << "window, dialog, File and Recent";
    }

    core::Image frame() { return gltest::renderUiFrame(renderer, ui); }

    std::shared_ptr<wy::ui::MenuPopup> popupOf(const wy::ui::Menu& menu) { return menu.shownPopup.lock(); }

    uikit::WyuiRenderer renderer;
    wy::ui::UiRoot ui;
    wy::test::GalleryParts parts;
};

TEST_F(WindowsGl, StyledMenusWindowsAndGroupBox) {
    wy::ui::Skin skin;
    ASSERT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
    showGallery(skin);
    const core::Image image = frame();
    ASSERT_EQ(image.width, 900);
    const auto colour = [&](const char* role, int state) {
        return packColor(skin.lookupStyle(role, state, "").background);
    };

    // The open title in the pressed look, the other title on the bar's background.
    const wy::Rect file = parts.menuBar->titleRects[0];
    EXPECT_TRUE(pixelNear(image, file.x + 3, file.y + file.height / 2, colour("MenuBarItem", S::Pressed), 2));
    const wy::Rect edit = parts.menuBar->titleRects[1];
    EXPECT_TRUE(pixelNear(image, edit.x + 3, edit.y + edit.height / 2, colour("MenuBarItem", S::Normal), 2));

    // File's popup below its title: Open highlighted, Save disabled, Recent drawn hovered while open.
    const auto filePopup = popupOf(*parts.fileMenu);
    ASSERT_TRUE(filePopup);
    EXPECT_EQ(filePopup->pos, (wy::Pos{file.x, file.y + file.height}));
    const int left = filePopup->pos.x + 5;
    const auto middleOf = [&](const wy::ui::MenuPopup& p, int item) {
        return static_cast<int>(p.itemTop(item)) + p.itemHeight / 2;
    };
    EXPECT_TRUE(pixelNear(image, left, middleOf(*filePopup, 0), colour("MenuItem", S::Hover), 2));
    EXPECT_TRUE(pixelNear(image, left, middleOf(*filePopup, 1), colour("MenuItem", S::Disabled), 2));
    EXPECT_TRUE(pixelNear(image, left, middleOf(*filePopup, 3), colour("MenuItem", S::Hover), 2));
    EXPECT_TRUE(pixelNear(image, left, middleOf(*filePopup, 4), colour("MenuItem", S::Normal), 2));
    // The separator's line across the middle of its row.
    const int separatorY = static_cast<int>(filePopup->itemTop(2)) + filePopup->separatorHeight / 2;
    EXPECT_TRUE(pixelNear(image, filePopup->pos.x + filePopup->size.width / 2, separatorY,
                          colour("MenuSeparator", S::Normal), 2));

    // Recent beside it, its first item highlighted.
    const auto recentPopup = popupOf(*parts.recentMenu);
    ASSERT_TRUE(recentPopup);
    EXPECT_EQ(recentPopup->pos.x, filePopup->pos.x + filePopup->size.width - 3);
    EXPECT_TRUE(
        pixelNear(image, recentPopup->pos.x + 5, middleOf(*recentPopup, 0), colour("MenuItem", S::Hover), 2));
    EXPECT_TRUE(pixelNear(image, recentPopup->pos.x + 5, middleOf(*recentPopup, 1),
                          colour("MenuItem", S::Normal), 2));

    // The window below the dialog is inactive; the dialog, shown last, is active.
    const wy::ui::Window& window = *parts.window;
    const wy::ui::Window& dialog = *parts.dialog;
    EXPECT_FALSE(window.active);
    EXPECT_TRUE(dialog.active);
    const auto titlePoint = [](const wy::ui::Window& w) {
        return wy::Pos{w.closeButtonRect.x - 6, w.titleBarRect.y + 2};
    };
    const wy::Pos inactiveTitle = titlePoint(window);
    EXPECT_TRUE(pixelNear(image, inactiveTitle.x, inactiveTitle.y, colour("WindowTitle", S::Normal), 2));
    const wy::Pos activeTitle = titlePoint(dialog);
    EXPECT_TRUE(pixelNear(image, activeTitle.x, activeTitle.y, colour("WindowTitle", S::Active), 2));
    // The window's body between its border and its content.
    EXPECT_TRUE(pixelNear(image, window.pos.x + 4, window.pos.y + window.size.height / 2,
                          colour("Window", S::Normal), 2));

    // The group box's border runs down its left edge below the title line.
    const wy::ui::GroupBox& group = *parts.groupBox;
    EXPECT_TRUE(pixelNear(image, group.pos.x, group.pos.y + group.size.height / 2,
                          packColor(skin.lookupStyle("GroupBox", S::Normal, "").borderColor), 1));
}

TEST_F(WindowsGl, SpriteMenusAndWindows) {
    wy::ui::Skin skin;
    ASSERT_TRUE(skin.loadSpriteSkin(kFonts + "../"));
    skin.packSprites();
    showGallery(skin);
    const core::Image image = frame();

    const wy::Color panel = skin.colors.panel;
    const wy::Color selection = skin.colors.selection;
    // The open title: the selection colour over the bar's panel colour.
    const wy::Rect file = parts.menuBar->titleRects[0];
    EXPECT_TRUE(pixelNear(image, file.x + 2, file.y + 2, blend(panel, selection), 2));
    // The highlighted item: the selection over the menu's panel.
    const auto filePopup = popupOf(*parts.fileMenu);
    ASSERT_TRUE(filePopup);
    const int openMiddle = static_cast<int>(filePopup->itemTop(0)) + filePopup->itemHeight / 2;
    EXPECT_TRUE(pixelNear(image, filePopup->pos.x + 3, openMiddle, blend(panel, selection), 2));
    // The active dialog's title bar is the opaque selection colour.
    const wy::ui::Window& dialog = *parts.dialog;
    EXPECT_TRUE(pixelNear(image, dialog.closeButtonRect.x - 6, dialog.titleBarRect.y + 2,
                          packColor({selection.r, selection.g, selection.b, 255}), 1));
}

} // namespace
