// The status row: its field widths, the path, layer and hover texts, the status message's four seconds,
// the placement hint, cutting texts at the front, and hiding the row.
#include "status_row.h"

#include "quorrel_test/panel_kit.h"

#include "core/i18n.h"
#include "core/image.h"
#include "editor/elements.h"
#include "wyui/dialog.h"
#include "wyui/skin.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::StatusRow;

// Expected texts are looked up the same way as the row's own, so the tests do not depend on the
// wording in the catalog.
const std::string& text(const char* key) {
    return core::I18n::instance().lookup(key);
}

class StatusRowTest : public ::testing::Test {
protected:
    editor::Editor& ed() { return kit.ed(); }
    editor::Context& root() { return *ed().current; }

    // A Group placement of a new definition named `name` in `in`; its contents context.
    std::uint32_t group(editor::Context& in, const std::string& name, core::Vec2 at = {}) {
        const std::uint32_t p = in.addComponent(ComponentType::Group, at, 0, true);
        ed().group_defs.at(in.components[p].group_index).name = name;
        // The result is the index of the placement within `in`, which is what contents() and
        // enterGroup() callers start from.
        return p;
    }
    editor::Context& contents(editor::Context& in, std::uint32_t p) {
        return *ed().contexts.at(in.components[p].context_index);
    }

    quorrel_test::PanelKit kit;
    // Declared after the kit because it takes pointers to the kit's runtime and editor; it is also
    // destroyed before them.
    StatusRow row{&kit.ui(), &kit.ed()};
};

TEST_F(StatusRowTest, FieldWidthsFollowTheWindow) {
    // The fields share the window's width less 36: 420 + 200 + 320 = 940 = 976 - 36. At 975 the
    // left and middle fields each lose one and the right one takes the remaining 321 of 939. Too
    // narrow a window stops at 48 per field. Widths are in style units, so 1952 pixels at scale 2
    // equal 976, and a scale of 0 still yields the full widths.
    const struct {
        int framebuffer;
        float scale;
        int left, middle, right;
    } cases[] = {{976, 1, 420, 200, 320},  {975, 1, 419, 199, 321}, {36, 1, 48, 48, 48},
                 {1952, 2, 420, 200, 320}, {80, 1, 48, 48, 48},     {2000, 0, 420, 200, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.framebuffer);
        kit.skin.uiScale = c.scale;
        kit.ui().resize(c.framebuffer, 640);
        row.update();
        EXPECT_EQ(row.leftWidth(), c.left);
        EXPECT_EQ(row.middleWidth(), c.middle);
        EXPECT_EQ(row.rightWidth(), c.right);
        // update() also hands the computed widths to the labels themselves.
        EXPECT_EQ(row.left()->fixedWidth, c.left);
        EXPECT_EQ(row.right()->fixedWidth, c.right);
    }
}

TEST_F(StatusRowTest, ThePathNamesEveryLevelAndSharedDefinitions) {
    EXPECT_EQ(row.contextPathText(), "/");
    const std::uint32_t alu = group(root(), "ALU");
    editor::Context& inAlu = contents(root(), alu);
    const std::uint32_t adder = group(inAlu, "adder");
    const std::uint32_t unnamed = group(inAlu, "");
    ASSERT_TRUE(ed().enterGroup(root().components[alu]));
    EXPECT_EQ(row.contextPathText(), "/ ALU");
    ASSERT_TRUE(ed().enterGroup(inAlu.components[adder]));
    EXPECT_EQ(row.contextPathText(), "/ ALU / adder");
    // Linked duplicates reuse the definition, so the original and two copies make 3 placements.
    // The note was absent while there was a single one.
    inAlu.duplicateLinked(adder, inAlu);
    inAlu.duplicateLinked(adder, inAlu);
    EXPECT_EQ(row.contextPathText(), "/ ALU / adder   [shared: 3 placements]");
    // The path goes back up to ALU first, because the unnamed group is placed there and not inside
    // the adder.
    ASSERT_TRUE(ed().leaveGroup());
    ASSERT_TRUE(ed().enterGroup(inAlu.components[unnamed]));
    EXPECT_EQ(row.contextPathText(), "/ ALU / " + text("status.unnamed"));
}

TEST_F(StatusRowTest, TheLayerFieldNamesTheCurrentTraceLayer) {
    ed().trace_layers.clear();
    EXPECT_EQ(row.layerText(), text("status.layer_none"));
    // Ten layers give a two-digit number: the texts count from 1, so index 9 appears as 10 and
    // index 8 as (9).
    for (int i = 0; i < 10; ++i) ed().addTraceLayer(i == 0 ? "metal" : "", 0xff0080ffu);
    ed().trace_layers[0].visible = false;
    ed().trace_layers[0].locked = true;
    ed().currentLayer = 0;
    EXPECT_EQ(row.layerText(), text("status.layer") + ": metal (1)  [hidden]  [locked]");
    ed().currentLayer = 9;
    // Emptied explicitly, so the result does not hang on what addTraceLayer() stores when it is
    // given no name.
    ed().trace_layers[9].name.clear();
    EXPECT_EQ(row.layerText(), text("status.layer") + ": " + core::tr("status.layer_n", "10"));
    ed().currentLayer = 8;
    ed().trace_layers[8].name = "poly";
    EXPECT_EQ(row.layerText(), text("status.layer") + ": poly (9)");
}

TEST_F(StatusRowTest, TheHoverFieldDescribesTheNetOrTheComponent) {
    ed().trace_layers.clear();
    ed().addTraceLayer("", 0xff0080ffu);
    // The twelve grounds take indices 0 to 11 and sit far from the pointer. They push the
    // transistor to index 12, which shows that component numbers count from 0 while layer numbers
    // count from 1.
    for (int i = 0; i < 12; ++i)
        root().addComponent(ComponentType::Gnd, {1000.0f + 100.0f * i, 1000}, 0, false);
    const std::uint32_t n = root().addComponent(ComponentType::Nmos, {64, 64}, 0, false);
    ASSERT_EQ(n, 12u);
    ed().cursor_pos = {64, 64};
    EXPECT_EQ(row.hoverText(), "nmos #12  [" + core::tr("status.layer_n", "1") + "]");
    root().components[n].name = "q1";
    EXPECT_EQ(row.hoverText(), "nmos q1 #12  [" + core::tr("status.layer_n", "1") + "]");
    // Nothing lies at this point and no net is set yet, so the field is empty.
    ed().cursor_pos = {500, 500};
    EXPECT_EQ(row.hoverText(), "");

    // The row reads the net from these editor fields and does not trace it, so the test can fill
    // them in without drawing any wires.
    ed().netValid = true;
    ed().netName = "clk";
    ed().netSegmentCount = 12;
    ed().netComponentCount = 3;
    EXPECT_EQ(row.hoverText(), text("status.net") + " clk  12w 3c");
    ed().netName.clear();
    // A count of zero components drops the "c" part, and an empty name is replaced by the
    // catalog's text for unnamed.
    ed().netComponentCount = 0;
    EXPECT_EQ(row.hoverText(), text("status.net") + " " + text("status.unnamed") + "  12w");

    kit.ui().uiRoot().addWindow(std::make_shared<wy::ui::Dialog>("Modal"), true);
    EXPECT_EQ(row.hoverText(), "") << "a modal dialog hides every description";
}

TEST_F(StatusRowTest, AGroupShowsItsDefinitionsNameAndAnUnknownTypeNothing) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    ed().cursor_pos = root().components[s.buf].pos;
    // A placement is described by its definition's name. The layer has a name here, so the
    // brackets hold "metal" and not a number.
    EXPECT_EQ(row.hoverText(), "group buf #" + std::to_string(s.buf) + "  [metal]");
    ed().cursor_pos = root().components[s.output].pos;
    EXPECT_EQ(row.hoverText(), "output y #" + std::to_string(s.output) + "  [metal]");
    // A value without a type word must be caught before it is used as an index.
    root().components[s.output].type = static_cast<ComponentType>(11);
    EXPECT_EQ(row.hoverText(), "") << "never read past the type words";
}

TEST_F(StatusRowTest, AMessageShowsForFourSecondsFromItsStart) {
    kit.layout();
    // Time comes from the test driver, so the test sets the clock by hand and notify() stamps the
    // message with that value.
    kit.driver.time = 0;
    ed().notify("saved");
    const struct {
        double now;
        const char* right;
    } cases[] = {{0.0, "saved"}, {3.9, "saved"}, {4.0, ""}};
    // The end is exclusive: at 3.9 seconds the text is still there, at exactly 4.0 it is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        kit.driver.time = c.now;
        row.update();
        EXPECT_EQ(row.right()->text, c.right);
    }
    EXPECT_TRUE(ed().statusMessage.shown) << "an expired message is not cleared";
    // The message began at 0, so these times are also its age. Half a second before the end it is
    // half faded; a time before the start is held at full opacity.
    EXPECT_FLOAT_EQ(ed().statusMessage.opacity(3.5), 0.5f);
    EXPECT_FLOAT_EQ(ed().statusMessage.opacity(-1.0), 1.0f);
    EXPECT_FLOAT_EQ(ed().statusMessage.opacity(4.0), 0.0f);

    // A new message starts its own four seconds: begun at 2, it lasts until 2 + 4 = 6.
    kit.driver.time = 2;
    ed().notify("again");
    for (const double now : {5.9, 6.0}) {
        kit.driver.time = now;
        row.update();
        EXPECT_EQ(row.right()->text, now < 6.0 ? "again" : "") << now;
    }
    // An empty text hides the message at once, and the start stays at 2 although 7 was passed in.
    ed().statusMessage.show("", 7.0);
    EXPECT_FALSE(ed().statusMessage.shown);
    EXPECT_EQ(ed().statusMessage.visibleText(2.5), "");
    EXPECT_EQ(ed().statusMessage.startTime, 2.0) << "clearing keeps the start";
}

TEST_F(StatusRowTest, APlacementHintTakesTheWholeRow) {
    kit.layout();
    ed().notify("message");
    ASSERT_EQ(ed().addImageLayer("a.png", core::Image({8, 8}, 0xffffffffu), {0, 0}, 1.0f), 0u);
    row.update();
    EXPECT_EQ(row.right()->text, "message");
    // Selecting the image starts a placement, whose hint then spreads over the left and middle
    // fields and silences the right one.
    ed().imageTransform.select(0);
    row.update();
    const std::string hint = ed().imageTransform.statusText();
    EXPECT_EQ(row.left()->text, editor::elideFront(kit.skin, hint, row.leftWidth() + row.middleWidth()));
    // Guards the subtraction below: with fewer than ten characters the unsigned size would wrap
    // around. "Esc cancel" is exactly ten characters long.
    ASSERT_GT(row.left()->text.size(), 10u);
    EXPECT_EQ(row.left()->text.substr(0, 3), "...") << "cut at the front";
    EXPECT_EQ(row.left()->text.substr(row.left()->text.size() - 10), "Esc cancel");
    EXPECT_EQ(row.middle()->text, "");
    EXPECT_EQ(row.right()->text, "");
    // Ending the placement brings the ordinary texts back. The clock has not moved, so the message
    // is still within its time and reappears.
    ed().imageTransform.commit();
    row.update();
    EXPECT_EQ(row.left()->text, "/");
    EXPECT_EQ(row.right()->text, "message");
}

// Measures 10 pixels per whole UTF-8 character and nothing for a byte that is not part of one.
class CharacterSkin : public wy::ui::Skin {
public:
    int textWidth(const std::string& text) const override {
        int width = 0;
        for (std::size_t i = 0; i < text.size();) {
            // The lead byte's high bits give the character's length: 0xCE shifted right by 5 is 6,
            // so two bytes follow as one character. A continuation byte matches no case and gets
            // 0.
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80         ? 1
                                       : (lead >> 5) == 6  ? 2
                                       : (lead >> 4) == 14 ? 3
                                       : (lead >> 3) == 30 ? 4
                                                           : 0;
            // A character cut off by the end of the text does not count as whole.
            bool whole = length > 0 && i + length <= text.size();
            for (std::size_t k = 1; whole && k < length; ++k)
                whole = (static_cast<unsigned char>(text[i + k]) & 0xC0u) == 0x80u;
            if (whole) {
                width += 10;
                i += length;
            } else {
                // One byte is skipped without adding width, so a text that starts in the middle of
                // a character measures the same as one that starts just after it.
                ++i;
            }
        }
        return width;
    }
};

TEST(ElideFront, CutsAtTheFrontKeepingWholeCharacters) {
    wy::test::TestSkin skin;
    // The numbers fit 10 pixels per character: "...adder" has 8 and fills 80. At 20 not even the
    // dots fit, but they are returned all the same; a width of 0 means no limit.
    EXPECT_EQ(editor::elideFront(skin, "/ ALU / adder", 80), "...adder");
    EXPECT_EQ(editor::elideFront(skin, "/ ALU / adder", 20), "...");
    EXPECT_EQ(editor::elideFront(skin, "/ ALU / adder", 0), "/ ALU / adder");
    EXPECT_EQ(editor::elideFront(skin, "/ ALU / adder", 200), "/ ALU / adder");
    // At scale 2 a width of 40 style units is 80 pixels, the same room as in the first case.
    skin.uiScale = 2;
    EXPECT_EQ(editor::elideFront(skin, "/ ALU / adder", 40), "...adder") << "the width is in style units";

    // Of the 50 pixels the dots take 30, which leaves room for two characters: the last four bytes
    // in the Greek text, the last two in the ASCII one.
    CharacterSkin characters;
    // A byte-wise cut would start inside delta, whose second byte measures nothing, and keep it.
    EXPECT_EQ(editor::elideFront(characters, "\xce\xb1\xce\xb2\xce\xb3\xce\xb4\xce\xb5\xce\xb6", 50),
              "...\xce\xb5\xce\xb6");
    EXPECT_EQ(editor::elideFront(characters, "abcdefgh", 50), "...gh") << "ASCII is cut as before";
}

TEST_F(StatusRowTest, HidingTheRowCollapsesItAndAsksForAWholeRelayout) {
    wy::ui::UiRoot& ui = kit.ui().uiRoot();
    // Both flags are lowered first, so that what is seen afterwards can only come from
    // setVisible().
    ui.layoutPending = ui.fullRepaint = false;
    row.setVisible(false);
    EXPECT_EQ(row.row()->sizeHint(), (wy::Size{0, 0}));
    EXPECT_TRUE(ui.layoutPending);
    EXPECT_TRUE(ui.fullRepaint);
    ui.layoutPending = ui.fullRepaint = false;
    // The row is hidden already, so a repeated call must not cost another layout and repaint.
    row.setVisible(false);
    EXPECT_FALSE(ui.layoutPending);
    EXPECT_FALSE(ui.fullRepaint);
    row.setVisible(true);
    EXPECT_GT(row.row()->sizeHint().height, 0);
}

TEST_F(StatusRowTest, AnIdleUpdateSetsNoText) {
    kit.layout();
    row.update();
    EXPECT_EQ(row.left()->text, "/");
    // The labels are changed behind the row's back. If update() compared its texts with the
    // labels, it would find a difference and write again; it has to compare with what it set last.
    row.left()->text = "untouched";
    row.middle()->text = "untouched";
    row.right()->text = "untouched";
    row.update();
    EXPECT_EQ(row.left()->text, "untouched");
    EXPECT_EQ(row.middle()->text, "untouched");
    EXPECT_EQ(row.right()->text, "untouched");
}

} // namespace
