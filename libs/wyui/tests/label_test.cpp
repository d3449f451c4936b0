/*
 * Checks a text label's size hints, resizing, eliding, painting and text changes without a real
 * font or screen. A fake skin stands in for the font at 8 px a byte and 16 px a line, so expected
 * sizes can be worked out by hand. Each test sets public fields on a label, calls one of its
 * methods, then reads back the label's fields or what the fake skin, renderer and repaint sink
 * recorded. Loops over cases build a new skin and label each round wherever recorded calls are
 * counted, so nothing carries over.
 */
#include "wyui/label.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wyui_test/fake_skin.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"

namespace wy::ui {
namespace {

using test::FakeSkin;
using test::RecordingRenderer;
using test::RecordingRepaintSink;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The label is handed the skin's address and uses it later to measure and paint, so the caller's
// skin has to outlive the returned label. The tests declare the skin first for that reason.
std::shared_ptr<Label> skinnedLabel(FakeSkin& skin, const std::string& text) {
    auto label = std::make_shared<Label>(text);
    label->setSkin(&skin);
    return label;
}

TEST(Label, WithoutASkinMeasuresNothingAndPaintsNothing) {
    auto label = std::make_shared<Label>("text");
    EXPECT_EQ(label->sizeHint(), (Size{0, 0}));
    RecordingRenderer renderer;
    // A non-empty size is set by hand so that the missing paint calls come from the missing skin
    // and not from an empty rectangle.
    label->size = {50, 20};
    label->paint(renderer);
    EXPECT_THAT(renderer.calls, IsEmpty());
    EXPECT_EQ(label->horizontalPolicy, SizePolicy::Maximum);
    EXPECT_EQ(label->verticalPolicy, SizePolicy::Maximum);
}

TEST(Label, MeasuresItsTextInTheInterfaceFont) {
    FakeSkin skin;
    // Empty text has no width but still takes a full line of height.
    EXPECT_EQ(skinnedLabel(skin, "")->sizeHint(), (Size{0, 16}));
    EXPECT_EQ(skinnedLabel(skin, "abcde")->sizeHint(), (Size{40, 16}));
    skin.lineHeightPx = 21;
    EXPECT_EQ(skinnedLabel(skin, "ab")->sizeHint(), (Size{16, 21}));
}

TEST(Label, AnElidingLabelTakesANarrowerCellAndCutsItsTextWithAnEllipsis) {
    FakeSkin skin; // 8 px a byte
    auto label = skinnedLabel(skin, "12 nets, 3 nets without wires");
    label->elide = true;
    // 29 bytes at 8 px make 232; the hint stays the full text width even when eliding, and only
    // the minimum drops to three dots, 24 px.
    EXPECT_EQ(label->sizeHint(), (Size{232, 16}));
    EXPECT_EQ(label->minimumSizeHint(), (Size{24, 16})) << "as narrow as the ellipsis";
    struct Case {
        int offered;
        int width;
        const char* shown;
    };
    // The width taken is the offer held between the 24 px minimum and the 232 px hint. At 100 the
    // dots leave 76 px, which holds nine whole bytes; at 10 the label grows to 24 and only the
    // dots remain.
    const Case cases[] = {
        {100, 100, "12 nets, ..."}, // 76 px of text: nine bytes
        {300, 232, "12 nets, 3 nets without wires"},
        {232, 232, "12 nets, 3 nets without wires"},
        {10, 24, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        label->resize({c.offered, 16});
        EXPECT_EQ(label->size.width, c.width);
        EXPECT_EQ(label->shownText(), c.shown);
    }

    // A cut never splits a UTF-8 sequence.
    auto accented = skinnedLabel(skin, "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    accented->elide = true;
    accented->resize({48, 16});
    EXPECT_EQ(accented->shownText(), "a\xc3\xa9...");
    // 40 less 24 for the dots leaves 16 px, or two bytes. That would end inside the first accented
    // letter, so the cut backs up to "a".
    accented->resize({40, 16});
    EXPECT_EQ(accented->shownText(), "a...");

    // Without eliding the label keeps its text's width whatever it is offered.
    auto plain = skinnedLabel(skin, "12 nets, 3 nets without wires");
    EXPECT_EQ(plain->minimumSizeHint(), plain->sizeHint());
    plain->resize({100, 16});
    EXPECT_EQ(plain->size.width, 232);
    EXPECT_EQ(plain->shownText(), plain->text);
}

TEST(Label, FixedWidthIsScaledAndRoundedWhateverTheText) {
    struct Case {
        int fixedWidth;
        float scale;
        int width;
    };
    // Halves round up: 3 at 1.5 is 4.5 and gives 5, and 1 at 0.5 gives 1 where truncation would
    // give 0.
    const Case cases[] = {{100, 1.25f, 125}, {100, 1.3f, 130}, {3, 1.5f, 5}, {1, 0.5f, 1}, {100, 1.0f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fixedWidth) + " at " + std::to_string(c.scale));
        FakeSkin skin;
        skin.uiScale = c.scale;
        auto label = skinnedLabel(skin, "a much longer text than the width");
        label->fixedWidth = c.fixedWidth;
        EXPECT_EQ(label->sizeHint(), (Size{c.width, 16}));
    }
}

TEST(Label, ResizeTakesExactlyItsHintOrItsMinimum) {
    FakeSkin skin;
    auto label = skinnedLabel(skin, "abc");
    label->resize({500, 500});
    EXPECT_EQ(label->preferredSize, (Size{24, 16}));
    EXPECT_EQ(label->size, (Size{24, 16}));
    EXPECT_FALSE(label->layoutDirty);
    // The minimum works on each axis separately: width is the larger of 24 and 30, height the
    // larger of 16 and 10.
    label->minimumSize = {30, 10};
    label->resize({1, 1});
    EXPECT_EQ(label->size, (Size{30, 16}));
}

// A label whose hint comes from a derived class: resize stores the override's answer.
class WideLabel : public Label {
public:
    using Label::Label;
    Size sizeHint() override { return {77, 11}; }
};

TEST(Label, ResizeStoresTheOverridingHint) {
    auto label = std::make_shared<WideLabel>("x");
    // No skin is set, so the base hint would be 0 by 0; 77 by 11 can only come from the override.
    label->resize({0, 0});
    EXPECT_EQ(label->size, (Size{77, 11}));
}

TEST(Label, PaintAnchorsTheTextByAlignmentAndCentresItVertically) {
    struct Case {
        int alignment;
        int anchorX;
    };
    // The anchor is the left edge, the middle or the right edge: 10, 10 + 101 / 2 = 60, and 10 +
    // 101 = 111. The odd width and height pin the rounding down; vertically 20 + 17 / 2 gives 28.
    const Case cases[] = {{0, 10}, {1, 60}, {2, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        FakeSkin skin;
        RecordingRenderer renderer;
        auto label = skinnedLabel(skin, "text");
        label->alignment = c.alignment;
        label->pos = {10, 20};
        label->size = {101, 17};
        label->paint(renderer);
        ASSERT_THAT(skin.drawOps(), ElementsAre("drawText"));
        EXPECT_EQ(skin.draws[0].rect.x, c.anchorX);
        EXPECT_EQ(skin.draws[0].rect.y, 28);
        EXPECT_EQ(skin.draws[0].state, c.alignment);
        EXPECT_EQ(skin.draws[0].vAlign, 1);
        EXPECT_EQ(skin.draws[0].text, "text");
        EXPECT_EQ(skin.draws[0].color, FakeSkin::colorFor("Label", 0));
    }
}

TEST(Label, PaintsInTheDisabledColourAndPassesTheSelector) {
    struct Case {
        const char* objectName;
        const char* styleClass;
        bool disabled;
        const char* selector;
        int state;
    };
    // An object name wins over a style class in the selector, and with neither the selector is
    // empty. Being disabled is passed as state 4, which also picks the colour.
    const Case cases[] = {
        {"name", "cls", false, "Label#name", 0}, {"", "cls", true, "Label.cls", 4}, {"", "", false, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        FakeSkin skin;
        RecordingRenderer renderer;
        auto label = skinnedLabel(skin, "t");
        label->objectName = c.objectName;
        label->styleClass = c.styleClass;
        label->disabled = c.disabled;
        label->paint(renderer);
        ASSERT_EQ(skin.textColorQueries.size(), 1u);
        EXPECT_EQ(skin.textColorQueries[0].role, "Label");
        EXPECT_EQ(skin.textColorQueries[0].objectKey, c.selector);
        EXPECT_EQ(skin.textColorQueries[0].widgetState, c.state);
        ASSERT_EQ(skin.draws.size(), 1u);
        EXPECT_EQ(skin.draws[0].color, FakeSkin::colorFor("Label", c.state));
    }
}

TEST(Label, SetTextRepaintsOrRelaysOutOnlyWhenNeeded) {
    struct Case {
        const char* name;
        const char* newText;
        int fixedWidth;
        bool repainted;
        bool relaidOut;
    };
    // The old text is 24 px wide. Three other bytes keep that width, so a repaint is enough; four
    // bytes need 32 and mark the layout dirty instead. With a fixed width the text cannot change
    // the hint, so even a longer one only repaints.
    const Case cases[] = {
        {"same text", "abc", 0, false, false},
        {"equal width", "xyz", 0, true, false},
        {"other width", "abcd", 0, false, true},
        {"other width with a fixed width", "a longer text", 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSkin skin;
        RecordingRepaintSink sink;
        auto label = skinnedLabel(skin, "abc");
        label->host = &sink;
        label->fixedWidth = c.fixedWidth;
        label->size = {24, 16};
        // Cleared last, after the setup, so that a dirty flag seen later was set by setText.
        label->layoutDirty = false;
        label->setText(c.newText);
        EXPECT_EQ(label->text, c.newText);
        EXPECT_EQ(!sink.requests.empty(), c.repainted);
        EXPECT_EQ(label->layoutDirty, c.relaidOut);
    }
}

TEST(Label, SetTextWithoutASkinRelaysOut) {
    auto label = std::make_shared<Label>("abc");
    label->layoutDirty = false;
    // The new text has as many bytes as the old, but without a skin the widths cannot be compared,
    // so the label asks for layout.
    label->setText("xyz");
    EXPECT_TRUE(label->layoutDirty);
}

} // namespace
} // namespace wy::ui
