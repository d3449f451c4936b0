// The about, keymap and settings dialogs in the windows a first start gets (1280 × 738 at UI scale 2,
// 1024 × 700 at scale 1), drawn as the program draws them: each dialog lies inside the window with its
// buttons drawn, and the frames are kept for a person to look at.
#include "about_dialog.h"
#include "form_dialog.h"
#include "keymap_dialog.h"
#include "quorrel_test/editor_driver.h"
#include "quorrel_test/panel_screen_gl.h"
#include "quorrel_test/scoped_catalog.h"
#include "settings_dialog.h"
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

// The pixel check in the test compares each button's middle with this colour, so a button that was
// not drawn shows up as magenta.
constexpr std::uint32_t kClear = gltest::rgba(255, 0, 255);
constexpr const char* kInterfaceFont = "assets/ui_skin/Fonts/DejaVuSans.ttf";
constexpr int kFontPixelSize = 13;

// Picks the dialog a case opens. The test names Keymap and About and sends the remaining value to
// the settings dialog.
enum class Shown { About, Keymap, Settings };

struct HelpWindow {
    const char* name;
    int width, height;
    float scale;
    Shown dialog;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HelpWindow. A failed case is then reported by its name instead of a dump of bytes.
void PrintTo(const HelpWindow& c, std::ostream* os) {
    *os << c.name;
}

// The settings dialog at its widest: the scale note shown, and the undo warning row present.
std::shared_ptr<editor::FormDialog> showWideSettings(uikit::WyuiRuntime& runtime) {
    editor::SettingsContext context;
    // These two scales are fixed and differ from each other. They do not follow the scale of the
    // window under test, so the note is wanted in both settings cases.
    context.ui_scale = 1.5f;
    context.ui_scale_in_effect = 2.0f;
    context.ui_font_size = 13;
    context.undo_forced_off = true;
    return editor::showSettingsDialog(runtime, context, nullptr);
}

class HelpDialogsFitGl : public gltest::GlTest, public ::testing::WithParamInterface<HelpWindow> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // kInterfaceFont is a relative path, so the source directory is entered before the runtime
        // is given the font. The catalog is also in place before any dialog asks for its texts.
        inSource_.emplace(QUORREL_SOURCE_DIR);
        catalog_.emplace(std::string(QUORREL_SOURCE_DIR) + "/assets/lang", "en");
        const HelpWindow& c = GetParam();
        runtime = std::make_unique<uikit::WyuiRuntime>(driver.router, c.width, c.height, kInterfaceFont,
                                                       kFontPixelSize, c.scale);
    }
    void TearDown() override {
        // Released in the reverse order of SetUp. Left to the destructor, the runtime would
        // outlive GlTest::TearDown, which runs earlier.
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

    // Declared before the runtime, which is built on this driver's router, so the router is
    // destroyed after it.
    quorrel_test::EditorDriver driver;
    std::unique_ptr<uikit::WyuiRuntime> runtime;

private:
    // Optional so that SetUp can build these two once the GL base is ready and TearDown can drop
    // them at a chosen point.
    std::optional<test_support::CurrentDirectory> inSource_;
    std::optional<quorrel_test::ScopedCatalog> catalog_;
};

TEST_P(HelpDialogsFitGl, TheDialogAndItsCloseButtonAreInsideTheWindow) {
    const HelpWindow& c = GetParam();
    auto dialog = c.dialog == Shown::Keymap  ? editor::showKeymapDialog(*runtime)
                  : c.dialog == Shown::About ? editor::showAboutDialog(*runtime)
                                             : showWideSettings(*runtime);
    // This first image is dropped. The positions and pixels checked below are those after the
    // second frame.
    frame();
    const core::Image image = frame();
    // Edges may touch the window: at width 1280, a widget at x 1000 that is 280 wide still counts
    // as inside, and one pixel more does not.
    const auto inside = [&](const wy::ui::Widget& w) {
        return w.pos.x >= 0 && w.pos.y >= 0 && w.pos.x + w.size.width <= c.width &&
               w.pos.y + w.size.height <= c.height;
    };
    EXPECT_TRUE(inside(*dialog)) << dialog->pos.x << "," << dialog->pos.y << " " << dialog->size.width << "x"
                                 << dialog->size.height;
    const std::vector<std::string> texts = c.dialog == Shown::Settings
                                               ? std::vector<std::string>{"OK", "Cancel"}
                                               : std::vector<std::string>{"Close"};
    // Stops the test on a wrong count, because the loop indexes the children by the expected texts
    // and so also fixes their order.
    ASSERT_EQ(dialog->buttons->children.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const wy::ui::Widget& button = *dialog->buttons->children[i];
        // An assertion, not an expectation: the middle of a button outside the window could lie
        // outside the image that is sampled below.
        ASSERT_TRUE(inside(button)) << texts[i];
        EXPECT_EQ(static_cast<const wy::ui::PushButton&>(button).text, texts[i]);
        // Drawn there: the button's middle is the button's, not the cleared window behind it.
        EXPECT_FALSE(gltest::pixelNear(image, button.pos.x + button.size.width / 2,
                                       button.pos.y + button.size.height / 2, kClear, 8));
    }
    if (c.dialog == Shown::Settings) {
        // Row 1 of the settings form holds the scale note. With at(), a form with fewer rows
        // throws instead of reading past the end.
        wy::ui::Widget& note = *dialog->form->rows.at(1).field;
        EXPECT_TRUE(inside(note)) << "the scale note";
        // A label narrower than its size hint would have its text cut even while its box lies
        // inside the window.
        EXPECT_GE(note.size.width, note.sizeHint().width) << "the scale note is not cut";
    }
    dialog->done(0);
}

// Three dialogs in two windows each. The lambda turns the name field into the test name, so names
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, HelpDialogsFitGl,
    ::testing::Values(HelpWindow{"AboutAt1280x738Scale2", 1280, 738, 2.0f, Shown::About},
                      HelpWindow{"AboutAt1024x700Scale1", 1024, 700, 1.0f, Shown::About},
                      HelpWindow{"KeymapAt1280x738Scale2", 1280, 738, 2.0f, Shown::Keymap},
                      HelpWindow{"KeymapAt1024x700Scale1", 1024, 700, 1.0f, Shown::Keymap},
                      HelpWindow{"SettingsAt1280x738Scale2", 1280, 738, 2.0f, Shown::Settings},
                      HelpWindow{"SettingsAt1024x700Scale1", 1024, 700, 1.0f, Shown::Settings}),
    [](const ::testing::TestParamInfo<HelpWindow>& info) { return std::string(info.param.name); });

} // namespace
