// The main menu bar on a real GL context: the row with the File menu open below its title, and the Add
// menu shown as a popup at a position, each kept as a PNG.
#include "file_commands.h"
#include "main_menu_bar.h"

#include "chrome_row.h"
#include "quorrel_test/panel_screen_gl.h"

#include "wyui/menu.h"
#include "wyui/menu_bar.h"
#include "wyui/menu_popup.h"
#include "wyui/skin.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using gltest::pixelNear;

class MainMenuBarGl : public quorrel_test::PanelScreenGl {
protected:
    void SetUp() override {
        PanelScreenGl::SetUp();
        files = std::make_unique<editor::FileCommands>(*runtime, ed());
        const auto none = [] {};
        menu = std::make_unique<editor::MainMenuBar>(*runtime, ed(), *files, none, none, none, none, none,
                                                     none, none, none, none, none, none);
        frame(); // lays the row out
    }
    void TearDown() override {
        menu.reset();
        files.reset();
        PanelScreenGl::TearDown();
    }

    // The middle of the row's stretch, right of the right bar.
    wy::Pos stretchSpot() const {
        const wy::ui::Widget& stretch = *menu->row->children.at(3);
        return {stretch.pos.x + stretch.size.width / 2, menu->row->pos.y + menu->row->size.height / 2};
    }
    void expectPanelBehindTheStretch(const core::Image& image) {
        const wy::Pos spot = stretchSpot();
        const wy::Color panel = runtime->skin().backgroundColor("Panel", 0, "");
        EXPECT_TRUE(pixelNear(image, spot.x, spot.y, gltest::rgba(panel.r, panel.g, panel.b), 2))
            << "the row's stretch shows the panel";
    }
    // Something is drawn in the middle of the popup.
    void expectDrawn(const core::Image& image, const wy::ui::Widget& popup) {
        ASSERT_GT(popup.size.width, 40);
        ASSERT_GT(popup.size.height, 40);
        EXPECT_FALSE(pixelNear(image, popup.pos.x + popup.size.width - 4, popup.pos.y + popup.size.height / 2,
                               kClear, 8));
    }

    std::unique_ptr<editor::FileCommands> files;
    std::unique_ptr<editor::MainMenuBar> menu;
};

TEST_F(MainMenuBarGl, FileMenuOpen) {
    ASSERT_GT(menu->height(), 0);
    ASSERT_EQ(menu->row->pos.y, 0) << "the window's top line";
    menu->leftBar->openMenu(0);
    const core::Image image = frame(false);
    expectPanelBehindTheStretch(image);
    const auto popup = menu->leftBar->menus.at(0)->shownPopup.lock();
    ASSERT_NE(popup, nullptr);
    EXPECT_GE(popup->pos.y, menu->height()) << "below the bar";
    expectDrawn(image, *popup);
}

TEST_F(MainMenuBarGl, AddMenuAsAPopup) {
    menu->popupAddMenu({400, 120});
    const core::Image image = frame(false);
    expectPanelBehindTheStretch(image);
    const auto popup = menu->addMenu->shownPopup.lock();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pos, (wy::Pos{400, 120}));
    expectDrawn(image, *popup);
}

} // namespace
