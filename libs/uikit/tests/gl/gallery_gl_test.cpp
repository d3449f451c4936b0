// The widget gallery on screen as the program shows it: the runtime's own skin (styled, built-in sheet,
// the interface font through FreeType, the shipped icon shapes), every widget in its looks, a menu with
// its submenu and a combo list open and a file dialog over them, at UI scales 1 and 1.5. The frames are
// kept under <build>/screens for a person to look at; chosen pixels are checked.
#include "gl_test/harness.h"
#include "platform/input_router.h"
#include "platform/render.h"
#include "test_support/current_dir.h"
#include "test_support/temp_dir.h"
#include "uikit/wyui_renderer.h"
#include "uikit/wyui_runtime.h"
#include "wyui/file_dialog.h"
#include "wyui/item_view.h"
#include "wyui/menu_popup.h"
#include "wyui/push_button.h"
#include "wyui/tool_bar.h"
#include "wyui_test/test_skin.h"

#include <glad/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using gltest::pixelNear;
using gltest::rgba;

constexpr const char* kInterfaceFont = "assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr int kFontPixels = 15;
constexpr std::uint32_t kPanel = rgba(0x23, 0x26, 0x29);
constexpr std::uint32_t kAccent = rgba(0x00, 0xe6, 0x76);
constexpr std::uint32_t kDialogBody = rgba(0x31, 0x36, 0x3b);

// The runtime reads its assets relative to the working directory, the installation directory.
struct InSourceDirectory : test_support::CurrentDirectory {
    InSourceDirectory() : CurrentDirectory(QUORREL_SOURCE_DIR) {}
};

// Each channel between the two colours' (in either order), within the tolerance.
::testing::AssertionResult pixelBetween(const core::Image& image, int x, int y, std::array<int, 3> a,
                                        std::array<int, 3> b, int tolerance) {
    for (int ch = 0; ch < 3; ++ch) {
        const int v = gltest::channel(image, x, y, ch);
        if (v < std::min(a[static_cast<std::size_t>(ch)], b[static_cast<std::size_t>(ch)]) - tolerance ||
            v > std::max(a[static_cast<std::size_t>(ch)], b[static_cast<std::size_t>(ch)]) + tolerance)
            return ::testing::AssertionFailure()
                   << "channel " << ch << " is " << v << " at " << x << "," << y;
    }
    return ::testing::AssertionSuccess();
}

// Pixels of a rectangle brighter than the dark skin's boxes: the light strokes of an icon or text.
int brightPixels(const core::Image& image, const wy::Rect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (gltest::channel(image, x, y, 0) > 150 && gltest::channel(image, x, y, 1) > 150) ++n;
    return n;
}

class GalleryGl : public gltest::GlTest {
protected:
    void showAt(float scale) {
        const int width = static_cast<int>(std::lround(1200 * scale));
        const int height = static_cast<int>(std::lround(1200 * scale));
        runtime =
            std::make_unique<uikit::WyuiRuntime>(router, width, height, kInterfaceFont, kFontPixels, scale);
        ASSERT_TRUE(runtime->freetypeLoaded());
        wy::ui::Skin& skin = runtime->skin();
        for (const char* file : {"assets/ui_skin/Icons/tools.shape", "assets/ui_skin/Icons/components.shape"})
            ASSERT_TRUE(skin.icons.loadFile(file, {24, 24})) << file;

        runtime->rootWidget().addWidget(wy::test::makeGallery(&parts), 1);
        wy::ui::UiRoot& ui = runtime->uiRoot();
        ui.updateLayout();
        // The combo list first: a popup shown while another is the topmost item replaces it, and the
        // windows shown next keep the menus from replacing the list.
        parts.comboBoxes[4]->showPopup();

        std::ofstream(folder.path() / "adder.netlist") << "x";
        std::ofstream(folder.path() / "alu.v") << "x";
        std::ofstream(folder.path() / "notes.txt") << "x";
        std::filesystem::create_directory(folder.path() / "cells");
        std::filesystem::create_directory(folder.path() / "layouts");
        fileDialog = std::make_shared<wy::ui::FileDialog>("Open circuit");
        fileDialog->setFilters({"Circuits|*.netlist;*.v", "All files|*"});
        fileDialog->setDirectory(folder.path().string());
        fileDialog->build();
        fileDialog->overlayHost = &ui;
        // Not modal here: the gallery below must not be dimmed for its pixels to be checked.
        ui.addWindow(fileDialog, false);
        // At the right edge, clear of the checked widgets and of the gallery's own window and dialog.
        fileDialog->moveBy({width - fileDialog->size.width - 10 - fileDialog->pos.x,
                            (height - fileDialog->size.height) / 2 - fileDialog->pos.y});
        fileDialog->goToInitialDirectory();
        fileDialog->listWidget->setCurrentRow(2, false);

        wy::test::showGalleryOverlays(ui, parts);
        ASSERT_TRUE(parts.comboBoxes[4]->popupOpen());
        ASSERT_TRUE(parts.fileMenu->shownPopup.lock());
        ASSERT_TRUE(parts.recentMenu->shownPopup.lock());
    }

    core::Image frame() {
        const wy::ui::UiRoot& ui = runtime->uiRoot();
        render::RenderTarget screen(static_cast<float>(ui.size.width), static_cast<float>(ui.size.height));
        EXPECT_FALSE(screen.empty());
        screen.begin();
        render::clearWithColor(rgba(255, 0, 255));
        screen.end();
        runtime->uiRoot().targetFramebuffer = screen.framebuffer();
        std::array<int, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        render::pushTransform();
        EXPECT_TRUE(runtime->render());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        render::popTransform();
        render::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        return gltest::finishFrame(screen);
    }

    void checkFrame(const core::Image& image) {
        ASSERT_TRUE(parts.comboBoxes[4]->popupOpen()) << "the frame's layout pass kept the list open";
        const wy::ui::Skin& skin = runtime->skin();
        // The panel under the gallery, in the room its bottom stretch leaves.
        const wy::ui::Widget& gallery = *runtime->rootWidget().children.front();
        EXPECT_TRUE(pixelNear(image, gallery.pos.x + 4, gallery.pos.y + gallery.size.height - 4, kPanel, 2));

        // A normal push button's middle, left of its text: within its gradient's two ends.
        const wy::ui::Widget& normal = *parts.buttons[0];
        EXPECT_TRUE(pixelBetween(image, normal.pos.x + 4, normal.pos.y + normal.size.height / 2,
                                 {0x31, 0x36, 0x3b}, {0x28, 0x2c, 0x30}, 2));

        // The first slider's fill, halfway between the groove's start and the handle.
        const wy::ui::Slider& slider = *parts.sliders[0];
        const wy::Rect handle = slider.handleRect();
        EXPECT_TRUE(pixelNear(
            image, (slider.pos.x + slider.handleSize() / 2 + handle.x) / 2, handle.y + handle.height / 2,
            wy::packColor(skin.lookupStyle("SliderFill", wy::ui::StyleState::Normal, "").background), 2));

        // File's Open entry highlighted, and the combo list's current row.
        const auto filePopup = parts.fileMenu->shownPopup.lock();
        ASSERT_TRUE(filePopup);
        EXPECT_TRUE(pixelNear(image, filePopup->pos.x + 5,
                              static_cast<int>(filePopup->itemTop(0)) + filePopup->itemHeight / 2, kAccent,
                              2));
        const auto list = parts.comboBoxes[4]->popup();
        ASSERT_TRUE(list);
        EXPECT_TRUE(pixelNear(image, list->pos.x + list->size.width - 12,
                              list->pos.y + 2 + list->itemHeight / 2, kAccent, 2));

        // The file dialog: its body, its icon-only Home and Up buttons and the folder icon of its first row
        // drawn (blank without the shipped shapes), its listing filtered.
        const wy::ui::FileDialog& d = *fileDialog;
        EXPECT_TRUE(pixelNear(image, d.pos.x + 4, d.pos.y + d.size.height / 2, kDialogBody, 2));
        for (const wy::ui::Widget* button : {static_cast<const wy::ui::Widget*>(d.homeButton.get()),
                                             static_cast<const wy::ui::Widget*>(d.upButton.get())}) {
            const wy::Rect r{button->pos.x, button->pos.y, button->size.width, button->size.height};
            EXPECT_GT(brightPixels(image, r), 6) << "an icon in the button at " << r.x << "," << r.y;
        }
        const wy::Rect rows = d.listWidget->viewportRect();
        const int rowHeight = d.listWidget->rowHeightPixels();
        EXPECT_GT(brightPixels(image, {rows.x, rows.y, rowHeight, rowHeight}), 6) << "the folder icon";
        ASSERT_EQ(d.visibleEntries.size(), 4u);
        EXPECT_EQ(d.visibleEntries[2].name, "adder.netlist");
    }

    InSourceDirectory inSource;
    input::Router router;
    test_support::TempDir folder;
    std::unique_ptr<uikit::WyuiRuntime> runtime;
    wy::test::GalleryParts parts;
    std::shared_ptr<wy::ui::FileDialog> fileDialog;
};

TEST_F(GalleryGl, AtScaleOne) {
    showAt(1.0f);
    checkFrame(frame());
}

TEST_F(GalleryGl, AtScaleOneAndAHalf) {
    showAt(1.5f);
    checkFrame(frame());
}

} // namespace
