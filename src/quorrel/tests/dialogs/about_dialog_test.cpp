// The about dialog on the panel test kit: its texts, the credits and their versions, the credits area's
// size and bar, and what a language change reaches.
#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "about_dialog.h"
#include "form_dialog.h"

#include "core/files.h"
#include "wyui/group_box.h"
#include "wyui/push_button.h"
#include "wyui/scroll_area.h"
#include "wyui/ui_root.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <lua.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The main box's labels as "name|alignment|text", and the group box.
struct AboutParts {
    // Entries stand in the order of the main box, with spacers as "gap N", so one comparison
    // covers texts, alignments and distances together.
    std::vector<std::string> labels;
    // Null when the main box holds no group box; scroll and credits then stay null too, which is
    // why the tests assert them before use.
    std::shared_ptr<wy::ui::GroupBox> frame;
    std::shared_ptr<wy::ui::ScrollArea> scroll;
    std::shared_ptr<wy::ui::VBoxLayout> credits;
    // Stays empty unless the button row holds exactly one child.
    std::string button;
};

// Walks the dialog's widget tree: a single spanning row holds the main box, and the group box in
// it leads through its scroll area to the credits. The parts share ownership of the widgets, so
// they can still be read after the dialog has closed, as ALanguageChangeReachesTheNextOpening
// does.
AboutParts partsOf(const editor::FormDialog& dialog) {
    AboutParts parts;
    EXPECT_EQ(dialog.form->rows.size(), 1u);
    EXPECT_TRUE(dialog.form->rows.at(0).spanning);
    // at() throws on an empty form, so a missing row ends the test here instead of reading past
    // the end.
    auto main = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(dialog.form->rows.at(0).field);
    EXPECT_TRUE(main);
    // A value-returning helper can't use ASSERT, so it hands back empty parts and leaves it to the
    // caller to stop.
    if (!main) return parts;
    for (const auto& child : main->children) {
        // The type decides the entry: labels give their text, the group box is kept apart, and
        // whatever remains counts as a spacer with only its height recorded.
        if (auto label = std::dynamic_pointer_cast<wy::ui::Label>(child))
            parts.labels.push_back(label->objectName + "|" + std::to_string(label->alignment) + "|" +
                                   label->text);
        else if (auto frame = std::dynamic_pointer_cast<wy::ui::GroupBox>(child))
            parts.frame = frame;
        else
            parts.labels.push_back("gap " + std::to_string(child->preferredSize.height));
    }
    // Each step depends on the one before, so a cast that fails leaves the later pointers null
    // instead of being followed.
    if (parts.frame) {
        parts.scroll = std::dynamic_pointer_cast<wy::ui::ScrollArea>(parts.frame->content);
        if (parts.scroll)
            parts.credits = std::dynamic_pointer_cast<wy::ui::VBoxLayout>(parts.scroll->widget());
    }
    // The single child has to be a push button, as the result of this cast is used unchecked.
    if (dialog.buttons->children.size() == 1)
        parts.button = std::dynamic_pointer_cast<wy::ui::PushButton>(dialog.buttons->children[0])->text;
    return parts;
}

// version(2, 13, 0) gives "2.13.0", the form in which the credits state a version.
std::string version(int major, int minor, int patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The "vX.YY" of a packaged stb header's first line.
std::string stbVersion(const std::string& header) {
    // If the header can't be opened, line stays empty, the search below fails and the result is
    // "?", which then shows up in the failed comparison.
    std::ifstream in("/usr/include/stb/" + header);
    std::string line;
    std::getline(in, line);
    // In a line containing " - v2.28 - ", v is the position of the first blank; v + 4 skips " - v"
    // and end is the blank after the number, so "2.28" comes back without its letter. With no
    // blank after it, the rest of the line is taken.
    const std::size_t v = line.find(" - v");
    if (v == std::string::npos) return "?";
    const std::size_t end = line.find(' ', v + 4);
    return line.substr(v + 4, end - v - 4);
}

TEST(AboutCredits, VersionsAreThoseTheProgramIsBuiltWith) {
    const std::vector<editor::AboutCredit>& credits = editor::aboutCredits();
    // An assertion and not an expectation, because the loops below index the credits by position
    // and would run past the end of a shorter list.
    ASSERT_EQ(credits.size(), 7u) << "the program has no sol2 to credit";
    for (const editor::AboutCredit& credit : credits) {
        EXPECT_EQ(credit.library.find("sol2"), std::string::npos);
        EXPECT_NE(credit.library.find(" - "), std::string::npos) << credit.library;
    }

    FT_Library freetype = nullptr;
    // FreeType reports its version only through a library instance, so one is created for the
    // question and released right after.
    ASSERT_EQ(FT_Init_FreeType(&freetype), 0);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(freetype, &major, &minor, &patch);
    FT_Done_FreeType(freetype);
    int glfwMajor = 0, glfwMinor = 0, glfwRevision = 0;
    // GLFW allows this call before glfwInit, so the test needs neither a window nor a display.
    glfwGetVersion(&glfwMajor, &glfwMinor, &glfwRevision);

    // The order counts, since the entries are compared by index. The versions are asked from the
    // libraries and headers themselves, so credits that lag behind an upgraded library fail here.
    const std::vector<std::string> expected = {
        "FreeType " + version(major, minor, patch) + " - FreeType Licence (FTL) or GPL v2",
        "GLFW " + version(glfwMajor, glfwMinor, glfwRevision) + " - zlib/libpng licence",
        "glad - CC0 1.0 or Apache 2.0",
        "stb_image " + stbVersion("stb_image.h") + " / stb_image_write " + stbVersion("stb_image_write.h") +
            " - MIT or public domain",
        "DejaVu Sans - Bitstream Vera Fonts licence",
        std::string(LUA_RELEASE) + " - MIT",
        std::string("Dear ImGui ") + ImGui::GetVersion() + " - MIT",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(credits[i].library, expected[i]);

    // Every role but glad's carries its rights notice.
    for (std::size_t i = 0; i < credits.size(); ++i) {
        // Names the credit in a failure, as the index alone would say little.
        SCOPED_TRACE(credits[i].library);
        // Compares two truth values, so the check works both ways: a missing notice fails for the
        // others, and a notice on entry 2, glad, fails as well.
        EXPECT_EQ(credits[i].role.find("Copyright \u00a9 ") != std::string::npos, i != 2) << credits[i].role;
    }
    EXPECT_EQ(credits[2].role, "OpenGL loader, generated from the Khronos registry.");
}

TEST(AboutLabel, BothForms) {
    // The uncentred pass leaves out the last argument to test its default; the line after the loop
    // passes false explicitly and expects the same alignment.
    for (const bool centred : {false, true}) {
        const auto label = centred ? editor::makeAboutLabel("Quorrel", "about_name", true)
                                   : editor::makeAboutLabel("Quorrel", "about_name");
        EXPECT_EQ(label->text, "Quorrel");
        EXPECT_EQ(label->objectName, "about_name");
        EXPECT_EQ(label->horizontalPolicy, wy::ui::SizePolicy::Expanding);
        // 1 stands for centred and 0 for not centred, the same numbers that partsOf writes into
        // its label entries.
        EXPECT_EQ(label->alignment, centred ? 1 : 0);
        EXPECT_TRUE(label->layoutDirty);
    }
    EXPECT_EQ(editor::makeAboutLabel("x", "about_note", false)->alignment, 0);
}

class AboutDialog : public ::testing::Test {
protected:
    // Large enough for the dialog at scale 2, where the credits area alone is at least 940 by 400.
    AboutDialog() : kit(2000, 1400) {}
    quorrel_test::PanelKit kit;
};

TEST_F(AboutDialog, TextsInOrder) {
    // Only the title has a text in this catalog. The other keys appear as themselves, which is why
    // the group box and the button are expected to read "about.third_party" and "common.close".
    quorrel_test::ScopedCatalog catalog({{"en", {{"help.about", "About %1"}}}}, "en");
    // Holding only a weak pointer proves that the root owns the open dialog; a shared one would
    // keep it alive by itself and hide a mistake.
    std::weak_ptr<editor::FormDialog> weak = editor::showAboutDialog(kit.ui());
    ASSERT_FALSE(weak.expired()) << "the root keeps the dialog";
    auto dialog = weak.lock();
    EXPECT_EQ(dialog->title, "About Quorrel");
    EXPECT_FALSE(dialog->initialFocus);
    const AboutParts parts = partsOf(*dialog);
    // The group box leaves no entry in this list, so its place between the labels isn't checked
    // here.
    EXPECT_EQ(parts.labels,
              (std::vector<std::string>{
                  "about_name|1|Quorrel",
                  "about_meta|1|QRL - version 0.3",
                  "about_meta|1|Silicon chip tracing and circuit editor",
                  "gap 10",
                  "about_meta|1|Copyright \u00a9 2026 The Quorrel developers",
                  "gap 12",
                  "gap 8",
                  "about_legal|0|This software is based in part on the work of the FreeType Team.",
                  "about_legal|0|Portions of this software are copyright \u00a9 2022 The FreeType "
                  "Project (www.freetype.org). All rights reserved.",
              }));
    // The expectations after this line follow these pointers, so the test has to stop if one is
    // missing.
    ASSERT_TRUE(parts.frame && parts.scroll && parts.credits);
    EXPECT_EQ(parts.frame->title, "about.third_party");
    EXPECT_EQ(parts.frame->marginLeft, 8);
    EXPECT_EQ(parts.frame->marginTop, 8);
    EXPECT_EQ(parts.frame->marginRight, 8);
    EXPECT_EQ(parts.frame->marginBottom, 8);
    EXPECT_EQ(parts.frame->horizontalPolicy, wy::ui::SizePolicy::Expanding) << "the notices fit across";
    EXPECT_EQ(parts.button, "common.close");

    // The credits: library line, role line and a gap of 6 for each, then a stretch.
    const auto& credits = editor::aboutCredits();
    const auto& children = parts.credits->children;
    // With seven credits this is 7 * 3 + 1 = 22 children, the last being the stretch.
    ASSERT_EQ(children.size(), credits.size() * 3 + 1);
    for (std::size_t i = 0; i < credits.size(); ++i) {
        // Credit i takes the children 3i, 3i + 1 and 3i + 2; for i = 2 these are 6, 7 and 8.
        auto library = std::dynamic_pointer_cast<wy::ui::Label>(children[3 * i]);
        auto role = std::dynamic_pointer_cast<wy::ui::Label>(children[3 * i + 1]);
        ASSERT_TRUE(library && role);
        EXPECT_EQ(library->text, credits[i].library);
        EXPECT_EQ(library->objectName, "about_credit");
        EXPECT_EQ(role->text, credits[i].role);
        EXPECT_EQ(role->objectName, "about_note");
        EXPECT_EQ(library->alignment, 0);
        EXPECT_EQ(children[3 * i + 2]->preferredSize.height, 6);
    }
    // The stretch takes up spare height, so the credits stay together at the top instead of
    // spreading out.
    EXPECT_EQ(children.back()->stretch, 1);
    EXPECT_EQ(parts.credits->margins.left, 4);
    EXPECT_EQ(parts.credits->spacing, 2);
    // The object names are what the skin picks its colours by, so renaming a label's object would
    // change how it looks.
    EXPECT_EQ(kit.skin.textColor("Label", 0, "Label#about_name"), (wy::Color{255, 255, 255, 255}));
    EXPECT_EQ(kit.skin.textColor("Label", 0, "Label#about_credit"), (wy::Color{0xef, 0xf0, 0xf1, 255}));
    // Closing drops the root's reference and reset() drops the test's. The parts still hold the
    // group box at this point, so expiry also shows that the dialog's children don't own it.
    dialog->done(1);
    dialog.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(AboutDialog, TheCreditsAreaAndItsBar) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        // The scale is set before the dialog is built, so the minimum sizes below are those of a
        // dialog created at that scale.
        kit.skin.setUiScale(scale);
        auto dialog = editor::showAboutDialog(kit.ui());
        const AboutParts parts = partsOf(*dialog);
        ASSERT_TRUE(parts.scroll);
        // The lower bounds grow with the scale: 470 by 200 at 1 and 940 by 400 at 2.
        EXPECT_GE(parts.scroll->size.width, static_cast<int>(470 * scale));
        EXPECT_GE(parts.scroll->size.height, static_cast<int>(200 * scale));
        EXPECT_EQ(parts.scroll->horizontalScrollBarPolicy(), wy::ui::ScrollBarPolicy::AlwaysOff);
        EXPECT_TRUE(parts.scroll->verticalBarShown());
        EXPECT_FALSE(parts.scroll->verticalScrollBar()->arrowsVisible());
        EXPECT_TRUE(parts.scroll->widgetResizable());
        if (scale == 2.0f) {
            // Room for everything: the bar still shows.
            parts.scroll->resize({parts.scroll->size.width, 4000});
            // Checks the premise first: the content really fits the enlarged viewport, so only the
            // policy can be the reason for the bar.
            EXPECT_LE(parts.scroll->contentSize().height, parts.scroll->viewport().height);
            EXPECT_TRUE(parts.scroll->verticalBarShown());
        }
        // Closes this pass's dialog so that the next scale starts without one.
        dialog->done(0);
    }
}

// No credit or notice line is wider than the credits area: they wrap, and in a window smaller than the
// dialog the credits give up height so that the dialog and Close stay inside.
struct AboutWindow {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    int width, height;
    float scale;
};

// GoogleTest finds this overload by the argument's type and prints the window in words instead of
// as raw bytes.
void PrintTo(const AboutWindow& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " at scale " << c.scale;
}

// Has no kit of its own, because the window size comes from the parameter and is known only inside
// the test.
class AboutDialogFit : public ::testing::TestWithParam<AboutWindow> {};

TEST_P(AboutDialogFit, TheCreditsWrapAndTheDialogStaysInsideTheWindow) {
    const AboutWindow& c = GetParam();
    quorrel_test::PanelKit kit(c.width, c.height);
    kit.skin.setUiScale(c.scale);
    auto dialog = editor::showAboutDialog(kit.ui());
    // Positions and sizes are read below, so the layout has to have run for this window and scale.
    kit.layout();
    const AboutParts parts = partsOf(*dialog);
    ASSERT_TRUE(parts.scroll && parts.credits);
    const int viewport = parts.scroll->viewport().width;
    int wrapped = 0;
    for (const auto& child : parts.credits->children) {
        auto label = std::dynamic_pointer_cast<wy::ui::Label>(child);
        // Gaps and the closing stretch are children too, and have no text to measure.
        if (!label) continue;
        SCOPED_TRACE(label->text);
        EXPECT_LE(label->sizeHint().width, viewport);
        // Widget positions are absolute, so the viewport's own x is added to its width to get the
        // right limit.
        EXPECT_LE(label->pos.x + label->size.width, parts.scroll->viewport().x + viewport);
        // A label taller than one line of the skin's font must have wrapped. Counting them keeps
        // the test from passing merely because every text was short.
        if (label->size.height > kit.skin.lineHeight()) ++wrapped;
    }
    EXPECT_GT(wrapped, 0) << "the long rights notices take several lines";
    EXPECT_LE(parts.frame->size.width, c.width);

    // An edge that touches the window's border still counts as inside.
    const auto inside = [&](const wy::ui::Widget& w) {
        return w.pos.x >= 0 && w.pos.y >= 0 && w.pos.x + w.size.width <= c.width &&
               w.pos.y + w.size.height <= c.height;
    };
    EXPECT_TRUE(inside(*dialog)) << dialog->size.width << "x" << dialog->size.height;
    ASSERT_EQ(dialog->buttons->children.size(), 1u);
    EXPECT_TRUE(inside(*dialog->buttons->children[0])) << "Close";
    // Only the height may give way in a small window; the width keeps its minimum, for example 940
    // of the 1280 pixels at scale 2.
    EXPECT_GE(parts.scroll->size.width, static_cast<int>(470 * c.scale));
    dialog->done(0);
}

INSTANTIATE_TEST_SUITE_P(Windows, AboutDialogFit,
                         ::testing::Values(AboutWindow{"LaptopAtScaleTwo", 1280, 738, 2.0f},
                                           AboutWindow{"SmallAtScaleOne", 1024, 700, 1.0f}),
                         [](const ::testing::TestParamInfo<AboutWindow>& info) {
                             // Names each case after its window, where GoogleTest would otherwise
                             // number them.
                             return std::string(info.param.name);
                         });

TEST_F(AboutDialog, ALanguageChangeReachesTheNextOpening) {
    // The two languages place the %1 differently, so the titles also show that the program's name
    // is filled in according to the current language.
    quorrel_test::ScopedCatalog catalog(
        {{"en",
          {{"help.about", "About %1"},
           {"about.third_party", "Third-party software"},
           {"common.close", "Close"}}},
         {"xx",
          {{"help.about", "%1 info"}, {"about.third_party", "Fremde Software"}, {"common.close", "Zu"}}}},
        "en");
    auto first = editor::showAboutDialog(kit.ui());
    const AboutParts before = partsOf(*first);
    // Copied while the first dialog is open, to be compared after the language has changed.
    const std::string titleBefore = first->title;
    first->done(0);

    ASSERT_TRUE(core::I18n::instance().setLanguage("xx"));
    auto second = editor::showAboutDialog(kit.ui());
    const AboutParts after = partsOf(*second);
    EXPECT_EQ(titleBefore, "About Quorrel");
    EXPECT_EQ(second->title, "Quorrel info");
    // Read after the switch from a group box of the closed dialog: it keeps the text it was built
    // with, so a new language takes effect only when a dialog is opened again.
    EXPECT_EQ(before.frame->title, "Third-party software");
    EXPECT_EQ(after.frame->title, "Fremde Software");
    EXPECT_EQ(before.button, "Close");
    EXPECT_EQ(after.button, "Zu");
    EXPECT_EQ(after.labels, before.labels) << "the rest stays English";
    second->done(0);
}

} // namespace
