// The line edit, spin box and text edit of the gallery drawn through the GL renderer with the styled
// skin: the selection band over the field's own background, checked by reading pixels back.
#include "gl/ui_frame.h"
#include "gl_test/harness.h"
#include "uikit/wyui_renderer.h"
#include "wyui/line_edit.h"
#include "wyui/skin.h"
#include "wyui/text_edit.h"
#include "wyui/ui_root.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gltest::blend;
using gltest::pixelNear;

const std::string kFonts = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Fonts/";

class TextFieldsGl : public gltest::GlTest {
protected:
    uikit::WyuiRenderer renderer;
    wy::ui::UiRoot ui;
    wy::test::GalleryParts parts;
};

TEST_F(TextFieldsGl, SelectionsAreDrawnOverTheFieldBackground) {
    wy::ui::Skin skin;
    ASSERT_TRUE(skin.loadStyledSkin(kFonts + "standard.font", kFonts + "standard.png"));
    ui.skin = &skin;
    ui.setRoot(wy::test::makeGallery(&parts));
    ui.setSize(900, 1000);
    ui.updateLayout();
    bool painted = false;
    const core::Image image = gltest::renderUiFrame(renderer, ui, &painted);
    ASSERT_TRUE(painted);
    ASSERT_EQ(parts.textFields.size(), 10u);

    // The line edit with "sel" selected: the band's top row, left of any ink.
    const auto& line = static_cast<const wy::ui::LineEdit&>(*parts.textFields[1]);
    const int capital = skin.capitalBottom() - skin.capitalTop();
    const int yc = line.pos.y + line.size.height / 2;
    const wy::Color lineBackground =
        skin.lookupStyle("LineEdit", wy::ui::styleStateOf(wy::ui::WidgetState::Focused), "").background;
    EXPECT_TRUE(pixelNear(image, line.pos.x + line.textMarginPixels(), yc - (capital + 4) / 2,
                          blend(lineBackground, skin.colors.selection), 3));

    // The text edit with everything selected: the first row's band at its top-left corner.
    const auto& text = static_cast<const wy::ui::TextEdit&>(*parts.textFields[8]);
    const std::string role = skin.hasStyle("TextEdit") ? "TextEdit" : "LineEdit";
    const wy::Color textBackground =
        skin.lookupStyle(role, wy::ui::styleStateOf(wy::ui::WidgetState::Focused), "").background;
    EXPECT_TRUE(
        pixelNear(image, text.pos.x + 6, text.pos.y + 6, blend(textBackground, skin.colors.selection), 3));
}

} // namespace
