// The readers of style-sheet values: lengths, colours, channels, gradients and border keywords, and the
// list and word splitting they share with the parser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "wyui/style_sheet.h"

namespace wy::ui {
namespace {

using testing::ElementsAre;

// Unlikely channel values, so an output that was written by mistake stands out.
constexpr Color kUnset{1, 2, 3, 4}; // what a refusing reader must leave in its output

TEST(StyleValues, Lengths) {
    struct Case {
        const char* text;
        // An empty optional means the reader must refuse the text.
        std::optional<std::int32_t> length;
    };
    // Blanks around the number and before the unit are accepted, and so is a sign, but a fraction,
    // another unit or a second unit refuses the text. The digit from another script shows that
    // only ASCII digits count. Numbers beyond 32 bits are clamped and not refused; the lowest
    // value is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {"12px", 12},
        {"12 PX", 12},
        {"-3", -3},
        {"+4", 4},
        {"  7 ", 7},
        {"0px", 0},
        {"1.5", {}},
        {"12em", {}},
        {"px", {}},
        {"-", {}},
        {"+", {}},
        {"", {}},
        {"1 2", {}},
        {"12 p x", {}},
        {"3PxPX", {}},
        {"--1", {}},
        {"٣", {}},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker that no case expects, so the check below also proves that a refused text leaves
        // the output alone.
        std::int32_t out = 555;
        EXPECT_EQ(parseStyleLength(c.text, out), c.length.has_value());
        EXPECT_EQ(out, c.length.value_or(555));
    }
}

TEST(StyleValues, ColoursInEveryNotation) {
    struct Case {
        const char* text;
        std::optional<Color> color;
    };
    // Short hex notation doubles each digit, so the 8 in #fff8 is 0x88, or 136. An alpha with a
    // decimal point is a fraction, 0.25 * 255 = 63.75 and so 64, while a bare 1 is the channel
    // value 1. Channels are clamped: 300 gives 255 and -5 gives 0. Three channels are required, a
    // fourth is alpha under either name, and more are ignored.
    const Case cases[] = {
        {"#fff", Color{255, 255, 255, 255}},
        {"#fff8", Color{255, 255, 255, 136}},
        {"#00E676", Color{0, 230, 118, 255}},
        {"#10203040", Color{16, 32, 48, 64}},
        {"#12345", {}},
        {"#ggg", {}},
        {"#", {}},
        {"#fff ", Color{255, 255, 255, 255}}, // trimmed first
        {"# fff", {}},
        {"rgba(255, 0, 0, 0.25)", Color{255, 0, 0, 64}},
        {"rgba(255, 0, 0, 1)", Color{255, 0, 0, 1}},
        {"rgba(255, 0, 0, 1.0)", Color{255, 0, 0, 255}},
        {"rgb(255, 0, 0, 0.75)", Color{255, 0, 0, 191}},
        {"rgba(1, 2, 3)", Color{1, 2, 3, 255}},
        {"rgba(1, 2, 3, 4, junk)", Color{1, 2, 3, 4}},
        {"rgb(10, 20)", {}},
        {"rgb(10, 20, 30", {}},
        {"RGB(300, -5, 50%)", Color{255, 0, 128, 255}},
        {"rgb(1.9, 2, 3)", Color{1, 2, 3, 255}}, // colour channels take no fraction
        {"Transparent", Color{0, 0, 0, 0}},
        {"  red ", Color{255, 0, 0, 255}},
        {"DarkGrey", Color{169, 169, 169, 255}},
        {"darkgray", Color{169, 169, 169, 255}},
        {"gray", Color{128, 128, 128, 255}},
        {"green", Color{0, 128, 0, 255}},
        {"lime", Color{0, 255, 0, 255}},
        {"goldenrod", Color{218, 165, 32, 255}},
        {"rgb (1, 2, 3)", {}},
        {"nocolour", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Color out = kUnset;
        EXPECT_EQ(parseStyleColor(c.text, out), c.color.has_value());
        EXPECT_EQ(out, c.color.value_or(kUnset));
    }
}

TEST(StyleValues, ChannelsWithAndWithoutFractions) {
    struct Case {
        const char* text;
        // Whether a decimal number is read as a share of 255, as for alpha, or just for its whole
        // part.
        bool fraction;
        int value;
    };
    // A percentage is scaled with or without the flag. With it, "0.25" gives 64 and "7.5" is
    // clamped to 255; without it, reading stops at the point and gives 0. There is no refusal:
    // text without a number counts as 0, and trailing letters are ignored.
    const Case cases[] = {
        {"50%", false, 128},   {"50%", true, 128},
        {"100%", true, 255},   {"250%", false, 255},
        {"-4%", false, 0},     {"x%", false, 0},
        {"0.25", true, 64},    {"0.25", false, 0},
        {"1", true, 1},        {"1.0", true, 255},
        {"7.5", true, 255},    {"-0.5", true, 0},
        {".5", true, 128},     {"2.5e-1", true, 64},
        {"1e999%", true, 255}, {"254", false, 254},
        {"255", false, 255},   {" 12 ", false, 12},
        {"12abc", false, 12},  {"abc", false, 0},
        {"", true, 0},         {"99999999999999999999999", false, 255},
    };
    for (const Case& c : cases) {
        // The same text occurs with both settings, so the trace has to name the setting as well.
        SCOPED_TRACE(std::string(c.text) + (c.fraction ? " with fractions" : ""));
        EXPECT_EQ(parseColorChannel(c.text, c.fraction), c.value);
    }
}

TEST(StyleValues, ChannelFractionsIgnoreTheProcessLocale) {
    // A locale whose decimal mark is a comma must not turn "0.25" into 0.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Without the locale the decimal mark would stay a point and the test would prove nothing, so
    // it is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    const int alpha = parseColorChannel("0.25", true);
    // The locale belongs to the whole process, so it is put back before the check. The old name
    // was copied into a string because a later setlocale call may overwrite the returned text.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(alpha, 64);
}

TEST(StyleValues, Gradients) {
    constexpr Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
        kBlack{0, 0, 0, 255};
    struct Case {
        const char* text;
        bool ok;
        Color first, last;
        std::int32_t direction;
    };
    using D = GradientDirection;
    // The direction follows from which coordinates differ and whether their signs agree; swapping
    // x1 and x2 stays horizontal and does not swap the colours. Stops are sorted by position and
    // just the first and last colours are kept, so the green at 0.25 is lost. Fewer than two stops
    // or an unreadable colour refuses the whole gradient.
    const Case cases[] = {
        {"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 red, stop:1 blue)", true, kRed, kBlue,
         D::Horizontal},
        {"qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 red, stop:1 blue)", true, kRed, kBlue, D::Diagonal},
        {"qlineargradient(x1:0, y1:0, x2:1, y2:-1, stop:0 red, stop:1 blue)", true, kRed, kBlue,
         D::AntiDiagonal},
        {"qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 red, stop:1 blue)", true, kRed, kBlue, D::Vertical},
        {"qlineargradient(x1:1, y1:0, x2:0, y2:0, stop:0 red, stop:1 blue)", true, kRed, kBlue,
         D::Horizontal},
        {"QLinearGradient(stop:1 #000, stop:0 #fff)", true, kWhite, kBlack, D::Vertical}, // default y2 1
        {"qlineargradient(stop:0.25 green, stop:0 red, stop:1 blue)", true, kRed, kBlue, D::Vertical},
        {"qlineargradient(stop:0.5 red, stop:0.5 blue)", true, kRed, kBlue, D::Vertical}, // stable order
        {"qlineargradient(stop:0 rgba(255, 0, 0, 255), stop:1 blue extra)", true, kRed, kBlue, D::Vertical},
        {"qlineargradient(stop:0 red, stop:1 nocolour)", false, {}, {}, 0},
        {"qlineargradient(stop:0 red)", false, {}, {}, 0},
        {"qlineargradient(stop:0 red, stop:1)", false, {}, {}, 0},
        {"qlineargradient stop:0 red, stop:1 blue", false, {}, {}, 0},
        {"lineargradient(stop:0 red, stop:1 blue)", false, {}, {}, 0},
        {"red", false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Color first = kUnset, last = kUnset;
        // A marker outside the expected directions, for the refused cases.
        std::int32_t direction = 99;
        // An assertion, so a wrong result ends the test here before the outputs are compared.
        ASSERT_EQ(parseStyleGradient(c.text, first, last, direction), c.ok);
        EXPECT_EQ(first, c.ok ? c.first : kUnset);
        EXPECT_EQ(last, c.ok ? c.last : kUnset);
        EXPECT_EQ(direction, c.ok ? c.direction : 99);
    }
}

TEST(StyleValues, BorderStyleKeywords) {
    struct Case {
        const char* text;
        std::int32_t style; // -1 refused
    };
    const Case cases[] = {{"NONE", BorderStyle::None},
                          {"Solid", BorderStyle::Solid},
                          {" outset ", BorderStyle::Outset},
                          {"inset", BorderStyle::Inset},
                          {"dashed", -1},
                          {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from the table's mark for a refusal lets one column check both the return value
        // and the untouched output.
        std::int32_t out = -1;
        EXPECT_EQ(parseBorderStyle(c.text, out), c.style >= 0);
        EXPECT_EQ(out, c.style);
    }
}

TEST(StyleText, ListsSplitOutsideParenthesesAndKeepEmptyPieces) {
    // The comma inside the parentheses does not split, and pieces keep their blanks, so trimming
    // is left to the caller.
    EXPECT_THAT(splitStyleList("a, rgb(1, 2), ,b", ','), ElementsAre("a", " rgb(1, 2)", " ", "b"));
    // Empty text is one empty piece and not an empty list.
    EXPECT_THAT(splitStyleList("", ';'), ElementsAre(""));
    EXPECT_THAT(splitStyleList("x;", ';'), ElementsAre("x", ""));
    // A stray ")" does not make the depth negative, so later separators still split.
    EXPECT_THAT(splitStyleList("a), b", ','), ElementsAre("a)", " b"));
    // Words, unlike list pieces, are never empty: runs of blanks count as one separator, and a
    // colour in parentheses stays whole.
    EXPECT_THAT(splitStyleWords("  1px  solid\trgba(0, 0, 0, 0.25)\n"),
                ElementsAre("1px", "solid", "rgba(0, 0, 0, 0.25)"));
    EXPECT_THAT(splitStyleWords(" \t "), testing::IsEmpty());
    EXPECT_EQ(trimStyleText("\v\f x y \r\n"), "x y");
    // Only ASCII letters are lowered; the bytes of other characters pass through unchanged.
    EXPECT_EQ(lowerStyleText("AbC-Ä"), "abc-Ä");
}

} // namespace
} // namespace wy::ui
