// The layer panel's row widgets: eliding by whole code points, the elided label's hints, suffix and
// layout validity, the name edit's fixed hints and focus callback, the active row's highlight and the
// colour button's states.
#include "layer_row_widgets.h"

#include "wyui/font.h"
#include "wyui/style.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using editor::ColorChoiceButton;
using editor::ElidedLabel;
using editor::elideText;
using editor::LayerNameEdit;
using editor::LayerRowLayout;

// As TestSkin, but 0 px per malformed byte and `dotWidth` per '.'.
class MeasuringSkin : public wy::test::TestSkin {
public:
    // The default of 10 px per dot matches the other characters, so "..." is 30 px wide. A width
    // of 0 makes the ellipsis free, which the narrow label test relies on.
    explicit MeasuringSkin(int dot = 10) : dotWidth(dot) {}
    int textWidth(const std::string& text) const override {
        int width = 0;
        // There is no increment because nextCodePoint moves pos past what it read.
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t start = pos;
            const std::uint32_t c = wy::nextCodePoint(text, pos);
            // A malformed byte is read as the replacement character after a single byte. A genuine
            // U+FFFD takes three bytes in UTF-8, so the length tells them apart and the genuine
            // one keeps its width.
            if (c == wy::kReplacementCharacter && pos == start + 1) continue;
            width += c == '.' ? dotWidth : c == ' ' ? kSpaceWidth : kCodePointWidth;
        }
        return width;
    }
    int dotWidth;
};

// Covers text that fits, text that is shortened and widths too small even for the ellipsis.
TEST(ElideText, FitsShortensOrGivesTheEllipsis) {
    wy::test::TestSkin skin;
    // Each letter and dot is 10 px. At 59 the 60 px text no longer fits, and after 30 px of dots
    // 29 px remain, enough for "ab". Below 30 the dots are returned although they are too wide. A
    // width of 0 or less returns the full text.
    const struct {
        int width;
        const char* shown;
    } cases[] = {{60, "abcdef"}, {100, "abcdef"}, {59, "ab..."}, {50, "ab..."}, {40, "a..."},
                 {30, "..."},    {20, "..."},     {1, "..."},    {0, "abcdef"}, {-5, "abcdef"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(elideText(skin, "abcdef", c.width), c.shown);
    }
    EXPECT_EQ(elideText(skin, "", 0), "");
}

// Shortening must step back over whole characters, since a cut inside one would leave invalid
// UTF-8 in the label.
TEST(ElideText, PrefixesShrinkByWholeCodePoints) {
    // Half of a two-byte character measures nothing here, so a byte-wise cut would keep it.
    MeasuringSkin skin;
    const std::string greek = "\xce\xb1\xce\xb2\xce\xb3\xce\xb4\xce\xb5\xce\xb6"; // αβγδεζ
    // 29 px remain beside the dots, which is room for two letters of two bytes each. A bytewise
    // cut would also accept the first byte of the third letter, as it measures 0.
    EXPECT_EQ(elideText(skin, greek, 59), "\xce\xb1\xce\xb2...");
    EXPECT_EQ(elideText(skin, greek, 60), greek);
    EXPECT_EQ(elideText(skin, greek, 49), "\xce\xb1...");
    // A malformed byte counts as a character of its own and may go.
    EXPECT_EQ(elideText(skin,
                        "ab\xff"
                        "cdef",
                        59),
              "ab\xff...");
}

// The label asks only for the room of "..." plus its suffix. A long name therefore cannot widen
// the panel; it is shortened instead.
TEST(ElidedLabel, HintsFollowTheSuffixNotTheText) {
    auto label = std::make_shared<ElidedLabel>();
    EXPECT_EQ(label->fixedHeight, 16);
    EXPECT_EQ(label->horizontalPolicy, wy::ui::SizePolicy::Expanding);
    EXPECT_EQ(label->verticalPolicy, wy::ui::SizePolicy::Fixed);
    EXPECT_EQ(label->sizeHint(), (wy::Size{0, 16}));
    label->setFullText("a long layer name", "", 0);
    EXPECT_EQ(label->sizeHint(), (wy::Size{0, 16})) << "no skin";

    wy::test::TestSkin skin;
    label->setSkin(&skin);
    // The 30 px are the ellipsis alone; the 17 characters of the name do not count.
    EXPECT_EQ(label->sizeHint(), (wy::Size{30, 14})) << "height 0 takes the line height";
    label->setFullText("a long layer name", "  (Num 1)", 20);
    // The suffix has six characters of 10 px and three spaces of 5 px, 75 px in all, and the
    // ellipsis adds 30.
    EXPECT_EQ(label->sizeHint(), (wy::Size{105, 20}));
    EXPECT_EQ(label->minimumSizeHint(), label->sizeHint());
}

// Only the name gives way when space runs out; the suffix is always kept whole.
TEST(ElidedLabel, ResizeElidesAndKeepsTheSuffix) {
    wy::test::TestSkin skin;
    auto label = std::make_shared<ElidedLabel>();
    label->setSkin(&skin);
    label->setFullText("abcdef", "", 16);
    const struct {
        int width;
        const char* shown;
    } plain[] = {{200, "abcdef"}, {60, "abcdef"}, {59, "ab..."}, {10, "..."}};
    for (const auto& c : plain) {
        SCOPED_TRACE(c.width);
        label->resize({c.width, 16});
        EXPECT_EQ(label->text, c.shown);
    }
    label->setFullText("abcdef", "  (Num 1)", 16);
    // 134 - 75 leaves 59 px for the name, one too few for "abcdef". One pixel more and the name
    // fits.
    label->resize({134, 16});
    EXPECT_EQ(label->text, "ab...  (Num 1)");
    label->resize({135, 16});
    EXPECT_EQ(label->text, "abcdef  (Num 1)");
    // The request is raised to the 105 px hint, which leaves exactly 30 px for the dots.
    label->resize({10, 16});
    EXPECT_EQ(label->size.width, 105) << "never below the hint";
    EXPECT_EQ(label->text, "...  (Num 1)");
}

// Covers the case where the suffix uses up the whole width, which elideText alone would get wrong
// for the label.
TEST(ElidedLabel, TooNarrowForMoreThanTheSuffix) {
    // "..." measures nothing, so the hint is the 75 px of the suffix alone.
    MeasuringSkin skin(0);
    auto label = std::make_shared<ElidedLabel>();
    label->setSkin(&skin);
    label->setFullText("Circuit", "  (Num 1)", 16);
    // No pixel is left for the name. Passing 0 to elideText would return all of "Circuit", so the
    // label has to show the suffix alone.
    label->resize({75, 16});
    EXPECT_EQ(label->size.width, 75);
    EXPECT_EQ(label->text, "  (Num 1)");
    // One pixel is left, so the name is elided as usual and the zero-width dots appear.
    label->resize({76, 16});
    EXPECT_EQ(label->text, "...  (Num 1)");
}

// The panel can set the same texts over and over without causing layout work. A change of text,
// suffix or height must still invalidate the layout.
TEST(ElidedLabel, SettingTheStoredValuesKeepsTheLayoutValid) {
    wy::test::TestSkin skin;
    auto label = std::make_shared<ElidedLabel>();
    label->setSkin(&skin);
    label->setFullText("metal", "", 16);
    label->resize({100, 16});
    label->resize({100, 16}); // the first pass changed the shown text, which asks for another
    ASSERT_FALSE(label->layoutDirty);
    label->setFullText("metal", "", 16);
    EXPECT_FALSE(label->layoutDirty);
    // Each entry differs from the starting values in exactly one argument.
    for (const auto& [text, suffix, height] : std::vector<std::tuple<std::string, std::string, int>>{
             {"poly", "", 16}, {"metal", "x", 16}, {"metal", "", 0}}) {
        SCOPED_TRACE(text + "|" + suffix);
        // Back to the starting values with a valid layout, so that the flag seen below comes from
        // this entry alone.
        label->setFullText("metal", "", 16);
        label->resize({100, 16});
        label->resize({100, 16});
        ASSERT_FALSE(label->layoutDirty);
        label->setFullText(text, suffix, height);
        EXPECT_TRUE(label->layoutDirty);
    }
    EXPECT_EQ(label->text, "metal") << "only a resize recomputes the shown text";
}

TEST(ElidedLabel, APressCallsOnPressed) {
    auto label = std::make_shared<ElidedLabel>();
    label->mousePress({}); // nothing set: nothing happens
    int presses = 0;
    label->onPressed = [&] { ++presses; };
    label->mousePress({});
    EXPECT_EQ(presses, 1);
}

// The fixed width replaces both hints, so a field can neither ask for more nor be squeezed below
// it. The height still comes from the skin.
TEST(LayerNameEdit, FixedWidthReplacesTheHintWidth) {
    wy::test::TestSkin skin;
    auto edit = std::make_shared<LayerNameEdit>();
    edit->setSkin(&skin);
    const int height = skin.lineEditHeight();
    EXPECT_EQ(edit->sizeHint(), (wy::Size{120, height}));
    EXPECT_EQ(edit->minimumSizeHint(), (wy::Size{120, height}));
    edit->resize({300, height});
    // The layout has to be valid first, or the check after setFixedWidth would prove nothing.
    ASSERT_FALSE(edit->layoutDirty);
    edit->setFixedWidth(60);
    EXPECT_TRUE(edit->layoutDirty);
    EXPECT_EQ(edit->sizeHint(), (wy::Size{60, height}));
    EXPECT_EQ(edit->minimumSizeHint(), (wy::Size{60, height}));
}

// The panel uses this callback to make the field's layer current, so it must see a field that
// already has the focus.
TEST(LayerNameEdit, OnFocusedRunsAfterTheFieldTookTheFocus) {
    auto edit = std::make_shared<LayerNameEdit>();
    // No callback is set yet; taking the focus must work without one.
    edit->focusIn();
    std::vector<bool> focusedThen;
    edit->onFocused = [&] { focusedThen.push_back(edit->hasFocus); };
    edit->focusState = 1;
    edit->focusIn();
    EXPECT_EQ(focusedThen, std::vector<bool>{true});
    EXPECT_TRUE(edit->editing);
}

// Two ways of leaving the field: Escape drops the focus without emitting editingFinished, while
// losing the focus emits it once with the current text.
TEST(LayerNameEdit, EscapeEndsTheEditWithoutFinishingIt) {
    auto edit = std::make_shared<LayerNameEdit>();
    std::vector<std::string> finished;
    edit->editingFinished.connect([&](const std::string& text) { finished.push_back(text); });
    edit->focusState = 1;
    edit->focusIn();
    edit->setText("abc");
    wy::ui::KeyEvent escape;
    escape.key = wy::ui::Key::Escape;
    edit->keyPress(escape);
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(edit->hasFocus);

    edit->focusIn();
    edit->setText("abcd");
    edit->focusOut(); // the focus moved elsewhere
    // A single entry also shows that the earlier Escape did not report "abc" late.
    EXPECT_EQ(finished, std::vector<std::string>{"abcd"});
}

// Draws one row with a known highlight colour, position and size, and records the renderer calls.
class RowHighlight : public ::testing::Test {
protected:
    void SetUp() override {
        skin.loadStyledSkin("", "");
        ASSERT_TRUE(skin.applyStyleSheetText("LayerRowActive { background: #0e1012; }", nullptr));
        row->setSkin(&skin);
        row->pos = {10, 20};
        row->size = {200, 24};
    }
    // Draws the row afresh and returns only its rounded fills. Old calls are cleared first, so
    // results of several draws do not mix, and the clip is large enough to hold the whole row.
    std::vector<wy::test::RendererCall> fills() {
        renderer.calls.clear();
        wy::ui::PaintContext context;
        context.renderer = &renderer;
        context.clip = {0, 0, 1000, 1000};
        row->draw(context);
        return renderer.only("fillRoundedRect");
    }

    wy::test::TestSkin skin;
    wy::test::RecordingRenderer renderer;
    std::shared_ptr<LayerRowLayout> row = std::make_shared<LayerRowLayout>();
};

TEST_F(RowHighlight, OnlyAnActiveRowIsHighlighted) {
    // With this off an inactive row fills nothing, so any rounded fill seen later is the
    // highlight.
    row->panel = false;
    EXPECT_TRUE(fills().empty());
    row->setActive(true);
    // Inset and radius are 2 and 4 px times the scale, and a scale of 0 counts as 1. At scale 2
    // the highlight starts at x 14 and is 200 - 8 = 192 px wide.
    const struct {
        float scale;
        float inset;
        float radius;
    } cases[] = {{1.0f, 2.0f, 4.0f}, {0.0f, 2.0f, 4.0f}, {2.0f, 4.0f, 8.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        skin.uiScale = c.scale;
        const auto calls = fills();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].color, wy::packColor({0x0e, 0x10, 0x12, 0xff}));
        EXPECT_EQ(calls[0].x, 10.0f + c.inset);
        EXPECT_EQ(calls[0].y, 20.0f);
        EXPECT_EQ(calls[0].width, 200.0f - 2.0f * c.inset);
        // The inset applies to the left and right only; the highlight keeps the full row height.
        EXPECT_EQ(calls[0].height, 24.0f);
        EXPECT_EQ(calls[0].radius, c.radius);
    }
    row->setActive(false);
    EXPECT_TRUE(fills().empty());
}

// The first press comes before a callback is set and must do nothing.
TEST_F(RowHighlight, APressOnTheRowCallsOnPressed) {
    row->mousePress({});
    int presses = 0;
    row->onPressed = [&] { ++presses; };
    row->mousePress({});
    EXPECT_EQ(presses, 1);
}

// Paints a single button and reads its look from two recorders: the skin for box and label, the
// renderer for swatch, outline and focus frame.
class ColorChoice : public ::testing::Test {
protected:
    void SetUp() override {
        skin.loadStyledSkin("", "");
        button->setSkin(&skin);
        button->pos = {0, 0};
        button->size = {160, 24};
    }
    // The style state of the box and the colour of the label, as painted.
    std::pair<int, wy::Color> paintedLook() {
        skin.draws.clear();
        renderer.calls.clear();
        button->paint(renderer);
        int boxState = -1;
        wy::Color textColor{};
        for (const auto& draw : skin.draws) {
            if (draw.op == "drawRole" && draw.role == "PushButton") boxState = draw.state;
            if (draw.op == "drawText" && draw.text == "cyan") textColor = draw.color;
        }
        return {boxState, textColor};
    }
    // Takes the expected colour from the resolved style sheet, so the test does not depend on
    // particular colour values.
    wy::Color textOf(int styleState) const {
        return skin.styles.resolve("PushButton", "")[static_cast<std::size_t>(styleState)].textColor;
    }

    wy::test::TestSkin skin;
    wy::test::RecordingRenderer renderer;
    // The alpha of 40 is deliberate: the swatch has to ignore it and paint opaque.
    std::shared_ptr<ColorChoiceButton> button =
        std::make_shared<ColorChoiceButton>("cyan", wy::Color{0, 255, 255, 40});
};

TEST_F(ColorChoice, SizeHintMakesRoomForTheSwatch) {
    auto bare = std::make_shared<ColorChoiceButton>("cyan", wy::Color{});
    EXPECT_EQ(bare->sizeHint(), (wy::Size{0, 0}));
    EXPECT_EQ(bare->horizontalPolicy, wy::ui::SizePolicy::Expanding);
    EXPECT_EQ(bare->verticalPolicy, wy::ui::SizePolicy::Fixed);
    EXPECT_TRUE(bare->iconName.empty());
    // Line height 14: a 24 × 12 swatch with 8 px on either side.
    const wy::Size plain = button->wy::ui::PushButton::sizeHint();
    EXPECT_EQ(button->sizeHint(), (wy::Size{plain.width + 40, plain.height}));
}

// In a 24 px high button the 12 px swatch starts at y 6. The label starts at x 40, after the
// swatch and its margins, and is placed on the middle line, y 12.
TEST_F(ColorChoice, SwatchOpaqueThenLabelLeftAligned) {
    paintedLook();
    const auto fills = renderer.only("fillRoundedRect");
    ASSERT_FALSE(fills.empty());
    // The last rounded fill is the swatch, because the button's own box is painted beneath it.
    const auto& swatch = fills.back();
    EXPECT_EQ(swatch.color, wy::packColor({0, 255, 255, 255}));
    EXPECT_EQ(swatch.x, 8.0f);
    EXPECT_EQ(swatch.y, 6.0f);
    EXPECT_EQ(swatch.width, 24.0f);
    EXPECT_EQ(swatch.height, 12.0f);
    EXPECT_EQ(swatch.radius, 3.0f);
    const auto strokes = renderer.only("strokeRoundedRect");
    ASSERT_FALSE(strokes.empty());
    EXPECT_EQ(strokes.back().color, wy::packColor({0, 0, 0, 120}));
    // Without this flag the loop would pass even if the label were never drawn.
    bool drawn = false;
    for (const auto& draw : skin.draws) {
        if (draw.op != "drawText" || draw.text != "cyan") continue;
        drawn = true;
        EXPECT_EQ(draw.rect.x, 40);
        EXPECT_EQ(draw.rect.y, 12);
        EXPECT_EQ(draw.state, 0) << "left-aligned";
    }
    EXPECT_TRUE(drawn);
}

// Box and label must agree on one style state. Disabled wins over everything, then hover or press,
// then keyboard focus; the frame appears only when focus is the state that wins.
TEST_F(ColorChoice, StatesOfBoxAndLabel) {
    using wy::ui::StyleState;
    const struct {
        const char* name;
        bool disabled;
        int state;
        bool keyboardFocus;
        int styleState;
        bool frame;
    } cases[] = {
        {"normal", false, 0, false, StyleState::Normal, false},
        {"hovered", false, 1, false, StyleState::Hover, false},
        {"pressed", false, 2, false, StyleState::Pressed, false},
        {"keyboard focus", false, 0, true, StyleState::Focus, true},
        {"keyboard focus, hovered", false, 1, true, StyleState::Hover, false},
        {"disabled, hovered", true, 1, false, StyleState::Disabled, false},
        {"disabled, focused", true, 0, true, StyleState::Disabled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every input is set anew for each case, because all cases share one button.
        button->disabled = c.disabled;
        button->state = c.state;
        button->hasFocus = c.keyboardFocus;
        button->focusState = c.keyboardFocus ? 2 : 0;
        const auto [boxState, textColor] = paintedLook();
        EXPECT_EQ(boxState, c.styleState);
        EXPECT_EQ(textColor, textOf(c.styleState));
        // The focus frame: four bars after the label.
        EXPECT_EQ(renderer.only("fillRect").size() >= 4, c.frame);
    }
}

} // namespace
