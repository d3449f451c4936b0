// The about and keymap dialogs in the windows a first start gets (1280 × 738 at UI scale 2, 1024 × 700 at
// scale 1), drawn as the program draws them: each dialog lies inside the window with its Close button
// drawn, and the frames are kept for a person to look at.
#include "about_dialog.h"
#include "form_dialog.h"
#include "keymap_dialog.h"
#include "quorrel_test/editor_driver.h"
#include "quorrel_test/panel_screen_gl.h"
#include "quorrel_test/scoped_catalog.h"
#include "test_support/current_dir.h"

#include "gl_test/harness.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "uikit/wyui_runtime.h"
#include "wyui/push_button.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

constexpr std::uint32_t kClear = gltest::rgba(255, 0, 255);
constexpr const char* kInterfaceFont = "assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr int kFontPixelSize = 13;

struct HelpWindow {
    const char* name;
    int width, height;
    float scale;
    bool keymap; // else the about dialog
};

void PrintTo(const HelpWindow& c, std::ostream* os) {
    *os << (c.keymap ? "keymap " : "about ") << c.width << "x" << c.height << " at scale " << c.scale;
}

class HelpDialogsFitGl : public gltest::GlTest, public ::testing::WithParamInterface<HelpWindow> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        inSource_.emplace(QUORREL_SOURCE_DIR);
        catalog_.emplace(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
        const HelpWindow& c = GetParam();
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, c.width, c.height, kInterfaceFont,
                                                       kFontPixelSize, c.scale);
    }
    void TearDown() override {
        runtime.reset();
        catalog_.reset();
        inSource_.reset();
        GlTest::TearDown();
    }

    // The whole root rendered into an off-screen frame of the window's size, cleared to magenta.
    core::Image frame() {
        const HelpWindow& c = GetParam();
        return quorrel_test::rootFrame(*runtime, c.width, c.height, kClear);
    }

    quorrel_test::EditorDriver driver;
    std::unique_ptr<uikit::WyuiRuntime> runtime;

private:
    std::optional<test_support::CurrentDirectory> inSource_;
    std::optional<quorrel_test::ScopedCatalog> catalog_;
};

TEST_P(HelpDialogsFitGl, TheDialogAndItsCloseButtonAreInsideTheWindow) {
    const HelpWindow& c = GetParam();
    auto dialog = c.keymap ? editor::showKeymapDialog(*runtime) : editor::showAboutDialog(*runtime);
    frame();
    const core::Image image = frame();
    const auto inside = [&](const wy::ui::Widget& w) {
        return w.pos.x >= 0 && w.pos.y >= 0 && w.pos.x + w.size.width <= c.width &&
               w.pos.y + w.size.height <= c.height;
    };
    EXPECT_TRUE(inside(*dialog)) << dialog->pos.x << "," << dialog->pos.y << " " << dialog->size.width << "x"
                                 << dialog->size.height;
    ASSERT_EQ(dialog->buttons->children.size(), 1u);
    const wy::ui::Widget& close = *dialog->buttons->children[0];
    ASSERT_TRUE(inside(close)) << "Close";
    EXPECT_EQ(static_cast<const wy::ui::PushButton&>(close).text, "Close");
    // Drawn there: the button's middle is the button's, not the cleared window behind it.
    EXPECT_FALSE(gltest::pixelNear(image, close.pos.x + close.size.width / 2,
                                   close.pos.y + close.size.height / 2, kClear, 8));
    dialog->done(0);
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpDialogsFitGl,
                         ::testing::Values(HelpWindow{"AboutAt1280x738Scale2", 1280, 738, 2.0f, false},
                                           HelpWindow{"AboutAt1024x700Scale1", 1024, 700, 1.0f, false},
                                           HelpWindow{"KeymapAt1280x738Scale2", 1280, 738, 2.0f, true},
                                           HelpWindow{"KeymapAt1024x700Scale1", 1024, 700, 1.0f, true}),
                         [](const ::testing::TestParamInfo<HelpWindow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
