// A form dialog and a confirmation drawn by the toolkit runtime through the GL renderer: the dialog's
// frame stands out from the dimmed screen around it.
#include "form_dialog.h"
#include "message_dialog.h"

#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "platform/input_router.h"
#include "uikit/wyui_renderer.h"
#include "uikit/wyui_runtime.h"
#include "wyui/line_edit.h"
#include "wyui/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Built from the source directory, so the test finds the font whatever its working directory is.
const std::string kFonts = std::string(QUORREL_SOURCE_DIR) + "/assets/ui_skin/Fonts/";
constexpr int kWidth = 640;
constexpr int kHeight = 360;

class DialogsGl : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The base class has run first, so the skin is loaded with the GL set-up already in place;
        // the runtime then receives a skin that is ready.
        ASSERT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
        runtime = std::make_unique<uikit::WyuiRuntime>(router, renderer, skin, kWidth, kHeight);
    }
    void TearDown() override {
        // The runtime uses the renderer and the skin, so it goes first, before the base class
        // takes its GL set-up down.
        runtime.reset();
        GlTest::TearDown();
    }

    // The largest channel difference of two pixels.
    static int difference(const core::Image& image, wy::Pos a, wy::Pos b) {
        // Takes the largest difference and not the sum, so several tiny deviations don't add up to
        // a visible one. Alpha is included.
        int most = 0;
        for (int c = 0; c < 4; ++c)
            most = std::max(
                most, std::abs(gltest::channel(image, a.x, a.y, c) - gltest::channel(image, b.x, b.y, c)));
        return most;
    }
    // Each corner: a pixel two inside against one two outside, diagonally.
    void expectCornersStandOut(const core::Image& image, const wy::ui::Widget& dialog) {
        // With the image as large as the window, widget positions can be used directly as pixel
        // coordinates.
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        const int left = dialog.pos.x, top = dialog.pos.y;
        // The last pixel inside, hence the minus one: a left edge at 100 and a width of 200 give
        // 299.
        const int right = left + dialog.size.width - 1, bottom = top + dialog.size.height - 1;
        // Both samples of every corner have to lie in the image. A failed assertion leaves only
        // this helper, not the calling test.
        ASSERT_GE(left, 2);
        ASSERT_GE(top, 2);
        ASSERT_LT(right + 2, kWidth);
        ASSERT_LT(bottom + 2, kHeight);
        const struct {
            wy::Pos inside, outside;
        } corners[] = {
            {{left + 2, top + 2}, {left - 2, top - 2}},
            {{right - 2, top + 2}, {right + 2, top - 2}},
            {{left + 2, bottom - 2}, {left - 2, bottom + 2}},
            {{right - 2, bottom - 2}, {right + 2, bottom + 2}},
        };
        for (const auto& c : corners) {
            SCOPED_TRACE(::testing::Message() << "inside (" << c.inside.x << ", " << c.inside.y << ")");
            // More than 8 of 255 levels are asked for, so a slight rounding difference doesn't
            // count as a visible frame.
            EXPECT_GT(difference(image, c.inside, c.outside), 8);
        }
    }

    input::Router router;
    uikit::WyuiRenderer renderer;
    wy::ui::Skin skin;
    // Declared last, so it is also destroyed before the objects it was built from if TearDown
    // didn't run.
    std::unique_ptr<uikit::WyuiRuntime> runtime;
};

TEST_F(DialogsGl, FormDialog) {
    // The dialog has to be owned by a shared pointer, or open() throws.
    auto dialog = std::make_shared<editor::FormDialog>("Rename", *runtime);
    auto name = std::make_shared<wy::ui::LineEdit>();
    name->setText("adder");
    dialog->addRow("Name", name);
    dialog->addAcceptButton("Rename");
    dialog->addCancelButton();
    dialog->open();
    const core::Image image = gltest::renderUiFrame(renderer, runtime->uiRoot());
    expectCornersStandOut(image, *dialog);
}

TEST_F(DialogsGl, Confirmation) {
    // No callbacks are needed, as the box is only drawn and never answered.
    auto dialog = editor::showConfirm("Discard changes?", "The drawing has unsaved changes.\n\nDiscard them?",
                                      *runtime, "Discard", "Keep", nullptr, nullptr);
    const core::Image image = gltest::renderUiFrame(renderer, runtime->uiRoot());
    expectCornersStandOut(image, *dialog);
}

} // namespace
