// The text item delegate: where the icon and the text go for each padding, row height and icon name,
// the width it asks for, the colour of each style state, and what it does without a skin or an item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wyui/item_delegate.h"
#include "wyui/item_model.h"
#include "wyui/skin.h"
#include "wyui/style.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using ui::ItemStyleOption;
using ui::ListModel;
using S = ui::StyleState;

// Ids 0 .. 2: "Readme" with a known icon, "Plain" without, "Ghost" with a name the library lacks.
class TextDelegateTest : public testing::Test {
protected:
    // The ids rest on this being the first setItems of a fresh model: numbering starts at 0, so
    // each id here is also its row.
    void SetUp() override {
        skin.loadStyledSkin("", "");
        model.setItems(
            {{"Readme", ui::kCheckmarkIcon, true}, {"Plain", "", true}, {"Ghost", "nosuchicon", true}});
    }

    // Padding -1 leaves the choice to the delegate, which then uses 8 pixels at scale 1. The role
    // and the empty style key must match the ones the colour test passes to the skin.
    ItemStyleOption option(Rect rect, int padding = -1, int styleState = S::Normal) {
        ItemStyleOption o;
        o.rect = rect;
        o.styleState = styleState;
        o.role = "ListViewItem";
        o.styleKey = "";
        o.padding = padding;
        o.skin = &skin;
        return o;
    }

    // Copies the matching records in drawing order, so an index into the result counts from the
    // last time skin.draws was cleared.
    std::vector<SkinDrawCall> drawsOf(const std::string& op) const {
        std::vector<SkinDrawCall> out;
        for (const SkinDrawCall& c : skin.draws)
            if (c.op == op) out.push_back(c);
        return out;
    }

    TestSkin skin;
    ListModel model;
    RecordingRenderer renderer;
    ui::TextItemDelegate delegate;
};

TEST_F(TextDelegateTest, IconAndTextPlaces) {
    struct Case {
        const char* name;
        int id;
        int height;
        int padding;
        std::optional<Rect> icon; // where the icon is drawn, if at all
        int textX;                // relative to the rectangle's left edge
    };
    // The icon is a square of the row height minus 8, centred vertically, with a gap of 6 before
    // the text. Height 24 gives 16: x is 10 + 8 = 18, y is 20 + (24 - 16) / 2 = 24, and the text
    // starts at 8 + 16 + 6 = 30. Padding shifts the icon without resizing it, and a row of height
    // 8 leaves no pixels for one.
    const Case cases[] = {
        {"known icon", 0, 24, -1, Rect{18, 24, 16, 16}, 30},
        {"no icon", 1, 24, -1, std::nullopt, 8},
        {"unknown icon", 2, 24, -1, std::nullopt, 8},
        {"row too low for an icon", 0, 8, -1, std::nullopt, 8},
        {"padding 0", 1, 24, 0, std::nullopt, 0},
        {"padding 0 with icon", 0, 24, 0, Rect{10, 24, 16, 16}, 22},
        {"taller row", 0, 40, -1, Rect{18, 24, 32, 32}, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skin.draws.clear();
        const Rect rect{10, 20, 300, c.height};
        delegate.paint(renderer, option(rect, c.padding), &model, c.id, 0);
        const auto icons = drawsOf("drawIcon");
        if (c.icon) {
            // A fatal check, because the next lines index the first record.
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(icons[0].role, ui::kCheckmarkIcon);
            EXPECT_EQ(icons[0].rect, *c.icon);
        } else {
            EXPECT_TRUE(icons.empty());
        }
        const auto texts = drawsOf("drawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rect.x, rect.x + c.textX);
        // The text rectangle serves as an anchor: its y is the middle of the row, not the top,
        // which goes with the middle alignment checked below.
        EXPECT_EQ(texts[0].rect.y, rect.y + c.height / 2);
        EXPECT_EQ(texts[0].state, 0);  // left-aligned
        EXPECT_EQ(texts[0].vAlign, 1); // middle
    }
}

TEST_F(TextDelegateTest, SizeHintCountsPaddingIconAndText) {
    const Rect rect{0, 0, 100, 24};
    const int readme = skin.textWidth("Readme");
    // 38 is padding 8, icon 16, gap 6 and padding 8 again. Where no icon fits or is found, the gap
    // goes with it and 2 * 8 remains.
    EXPECT_EQ(delegate.sizeHint(option(rect), &model, 0, 0), readme + 38);
    EXPECT_EQ(delegate.sizeHint(option(rect), &model, 1, 0), 2 * 8 + skin.textWidth("Plain"));
    EXPECT_EQ(delegate.sizeHint(option(rect), &model, 2, 0), 2 * 8 + skin.textWidth("Ghost"));
    EXPECT_EQ(delegate.sizeHint(option({0, 0, 100, 8}), &model, 0, 0), 2 * 8 + readme);
    EXPECT_EQ(delegate.sizeHint(option(rect, 0), &model, 1, 0), skin.textWidth("Plain"));
}

TEST_F(TextDelegateTest, ScaledPaddingIconAndGap) {
    skin.uiScale = 1.5f;
    // pad lroundf(12) = 12, icon 36 - lroundf(12) = 24, gap lroundf(9) = 9.
    delegate.paint(renderer, option({0, 0, 300, 36}), &model, 0, 0);
    const auto icons = drawsOf("drawIcon");
    ASSERT_EQ(icons.size(), 1u);
    // The y is (36 - 24) / 2 = 6, so the icon stays centred after rounding.
    EXPECT_EQ(icons[0].rect, (Rect{12, 6, 24, 24}));
    EXPECT_EQ(drawsOf("drawText").at(0).rect.x, 12 + 24 + 9);
}

TEST_F(TextDelegateTest, AlignmentMovesTheTextAnchor) {
    ItemStyleOption o = option({10, 0, 200, 24});
    o.alignment = 2;
    delegate.paint(renderer, o, &model, 1, 0);
    o.alignment = 1;
    delegate.paint(renderer, o, &model, 1, 0);
    const auto texts = drawsOf("drawText");
    ASSERT_EQ(texts.size(), 2u);
    // Right alignment anchors the text at the inner right edge, 202. Centring uses the middle of
    // the padded span from 18 to 202, which is 110.
    EXPECT_EQ(texts[0].rect.x, 10 + 200 - 8);
    EXPECT_EQ(texts[0].state, 2);
    EXPECT_EQ(texts[1].rect.x, 18 + (202 - 18) / 2);
    EXPECT_EQ(texts[1].state, 1);
}

TEST_F(TextDelegateTest, TextColourFollowsTheStyleState) {
    for (const int state : {S::Normal, S::Hover, S::Checked, S::Disabled}) {
        SCOPED_TRACE(state);
        skin.draws.clear();
        // Padding is passed as -1 just to reach the state argument behind it.
        delegate.paint(renderer, option({0, 0, 100, 24}, -1, state), &model, 0, 0);
        const Color expected = skin.styleStateTextColor("ListViewItem", state, "");
        EXPECT_EQ(drawsOf("drawText").at(0).color, expected);
        EXPECT_EQ(drawsOf("drawIcon").at(0).color, expected);
    }
    // The current row's text by default.
    EXPECT_EQ(skin.styleStateTextColor("ListViewItem", S::Checked, ""), (Color{0x1b, 0x1e, 0x20, 0xff}));
}

TEST_F(TextDelegateTest, NothingWithoutASkinOrForAnUnknownId) {
    ItemStyleOption o = option({0, 0, 100, 24});
    // The skin is taken from this option alone. The fixture's skin keeps recording, so its empty
    // draw list shows that nothing reached it.
    o.skin = nullptr;
    delegate.paint(renderer, o, &model, 0, 0);
    EXPECT_EQ(delegate.sizeHint(o, &model, 0, 0), 0);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_TRUE(skin.draws.empty());

    delegate.paint(renderer, option({0, 0, 100, 24}), &model, 99, 0);
    // The model answers an unknown id with an empty text and icon name. An empty drawText is
    // therefore accepted, and so is none at all. The width is what the two paddings need, 2 * 8 =
    // 16.
    for (const SkinDrawCall& c : skin.draws) EXPECT_TRUE(c.op == "drawText" && c.text.empty()) << c.op;
    for (const RendererCall& c : renderer.calls) EXPECT_NE(c.op, "drawTexture");
    EXPECT_EQ(delegate.sizeHint(option({0, 0, 100, 24}), &model, 99, 0), 16);
}

} // namespace
} // namespace wy::test
