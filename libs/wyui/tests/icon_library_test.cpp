// The icon-shape language, the outlines it builds and the rasterization of single layers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "wyui/icon_library.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using wy::Color;
using wy::IconLibrary;
using Layer = IconLibrary::Layer;
using Kind = IconLibrary::PaintKind;
using Cap = IconLibrary::LineCap;
using Join = IconLibrary::LineJoin;

// Most rasterizations below ask for 24 by 24 pixels, so with this view box the scale is 1 and
// shape coordinates can be read directly as pixels.
constexpr wy::Size kBox{24, 24};

// A library that read one text.
struct Loaded {
    // Nothing is checked here: complaints collect in library.messages(), and a test that expects a
    // clean read has to say so itself.
    explicit Loaded(const std::string& text, wy::Size box = kBox) { library.loadText(text, box); }
    // The reference points into this object's library. Tests that keep it must therefore name the
    // Loaded first; a temporary lasts only to the end of its full expression. A missing icon
    // throws, which fails that one test instead of dereferencing null.
    const IconLibrary::Icon& icon(const std::string& name = "x") const {
        const IconLibrary::Icon* found = library.icon(name);
        if (found == nullptr) throw std::runtime_error("no icon " + name);
        return *found;
    }
    // A negative index turns into a huge std::size_t, so at() throws for it just as it does for
    // one past the end.
    const Layer& layer(int i = 0, const std::string& name = "x") const {
        return icon(name).layers.at(static_cast<std::size_t>(i));
    }
    IconLibrary library;
};

// The icon x with one layer of the statements.
std::string iconX(const std::string& statements) {
    // Everything stays on one line, which is why the messages expected from these texts begin with
    // shape:1.
    return "icon x { " + statements + " }";
}

// The values are FreeType's curve tags: 1 is a point on the outline, 0 the control point of a
// quadratic curve, 2 a control point of a cubic one.
std::vector<int> tags(const Layer& layer) {
    std::vector<int> out;
    for (const auto& p : layer.points) out.push_back(p.tag);
    return out;
}

// Points of every contour in one flat list; where one contour ends shows only in layer.contours.
// The pairs are compared exactly, which suits the small whole coordinates used with it.
std::vector<std::pair<float, float>> xy(const Layer& layer) {
    std::vector<std::pair<float, float>> out;
    for (const auto& p : layer.points) out.emplace_back(p.x, p.y);
    return out;
}

// ---- text helpers ------------------------------------------------------------------------------------

TEST(IconText, TokensAndPiecesKeepParenthesesTogether) {
    EXPECT_THAT(IconLibrary::tokenize("M 4,4 L 20,20"), ElementsAre("M", "4", "4", "L", "20", "20"));
    // A run of separators yields no empty tokens, while the blanks and commas inside the
    // parentheses survive, so a colour function reaches the paint parser as one token.
    EXPECT_THAT(IconLibrary::tokenize(" fill rgba(0, 0, 0, 0.5) ,, x"),
                ElementsAre("fill", "rgba(0, 0, 0, 0.5)", "x"));
    // A closing parenthesis with no group open is an ordinary character.
    EXPECT_THAT(IconLibrary::tokenize("a) b"), ElementsAre("a)", "b"));
    // Unlike tokenize, splitting keeps empty pieces: two semicolons in a row give an empty string
    // between them, and an empty text gives one empty piece, not none.
    EXPECT_THAT(IconLibrary::splitOutsideParens("a;(b;c);;d", ';'), ElementsAre("a", "(b;c)", "", "d"));
    EXPECT_THAT(IconLibrary::splitOutsideParens("", ';'), ElementsAre(""));
    EXPECT_EQ(IconLibrary::trimSpaces("\t a b \n"), "a b");
}

// ---- path data ---------------------------------------------------------------------------------------

TEST(IconPath, CommandsBuildContours) {
    // Z only marks the contour closed. The start point is not repeated, so three corners give a
    // count of 3.
    const Loaded closed(iconX("path: M 4 4 L 20 4 L 12 18 Z;"));
    ASSERT_EQ(closed.layer().contours.size(), 1u);
    EXPECT_EQ(closed.layer().contours[0].count, 3);
    EXPECT_FALSE(closed.layer().contours[0].open);
    EXPECT_THAT(xy(closed.layer()),
                ElementsAre(std::pair{4.f, 4.f}, std::pair{20.f, 4.f}, std::pair{12.f, 18.f}));

    // The same corners without Z stay open, which decides later whether a stroke ends in caps or
    // joins.
    const Loaded open(iconX("path: M 4 4 L 20 4 L 12 18;"));
    EXPECT_TRUE(open.layer().contours.at(0).open);
    // Pairs after M are lines.
    const Loaded implicit(iconX("path: M 4 4 20 4 12 18;"));
    EXPECT_EQ(xy(implicit.layer()), xy(open.layer()));
    EXPECT_TRUE(implicit.layer().contours.at(0).open);
    // Lower case is absolute too, and commas separate like blanks.
    const Loaded lowerCase(iconX("path: m 4 4 l 20 4;"));
    const Loaded upperCase(iconX("path: M 4,4 L 20,4;"));
    // Were lower case relative, the second point would be 4 + 20, 4 + 4, that is 24, 8, and the
    // lists would differ.
    EXPECT_EQ(xy(lowerCase.layer()), xy(upperCase.layer()));
    EXPECT_THAT(lowerCase.library.messages(), IsEmpty());
}

TEST(IconPath, CurvesCarryFreetypeTags) {
    // Q adds its control point with tag 0 and then the end point; C adds two control points with
    // tag 2 before its end point.
    EXPECT_THAT(tags(Loaded(iconX("path: M 0 0 Q 5 5 10 0;")).layer()), ElementsAre(1, 0, 1));
    EXPECT_THAT(tags(Loaded(iconX("path: M 0 0 C 0 5 10 5 10 0;")).layer()), ElementsAre(1, 2, 2, 1));
    // A command repeats over further numbers; an unfinished one appends none of its points.
    EXPECT_THAT(tags(Loaded(iconX("path: M 0 0 C 0 5 10 5 10 0 1 1 2 2;")).layer()), ElementsAre(1, 2, 2, 1));
}

TEST(IconPath, BadDataEndsTheParse) {
    // The points and contours are what the layer still holds after the parse stopped; message
    // tells whether the complaint about a missing M is expected.
    struct Case {
        std::string path;
        std::size_t points;
        std::size_t contours;
        bool message;
    };
    // What was read before the bad spot is kept. In "M 0 0 L 5 x 7 7" the L finds 5 but no second
    // number, so only the point of M remains and 7 7 is not picked up. In the last row, one point
    // and then two more make 3 points in 2 contours.
    const Case cases[] = {
        {"L 1 2", 0, 0, true},
        {"5 5", 0, 0, true},
        {"M 0 0 Z 5 5", 1, 1, true},   // closes, then complains
        {"M 0 0 Z L 5 5", 1, 1, true}, // no current point after Z
        {"M 0 0 L 5", 1, 1, false},    // a missing number ends silently
        {"M 0 0 L 5 x 7 7", 1, 1, false},
        {"M4 4", 0, 0, false},       // the letter stands alone: M, then one number
        {"M x 1 L 2 2", 0, 0, true}, // M's numbers unread: the tokens are passed over, L has no start
        {"M 0 0 M x y 3 3", 1, 1, false},
        {"M 0 0 Z M 1 1 L 2 2 Z", 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Loaded loaded(iconX("path: " + c.path + ";"));
        EXPECT_EQ(loaded.layer().points.size(), c.points);
        EXPECT_EQ(loaded.layer().contours.size(), c.contours);
        // The message quotes the whole path text, not just the token that stopped the parse.
        if (c.message)
            EXPECT_THAT(loaded.library.messages(),
                        ElementsAre("shape:1: path data before initial M: '" + c.path + "'"));
        else
            EXPECT_THAT(loaded.library.messages(), IsEmpty());
    }
    // The contour was closed before the stray numbers ended the parse, and the complaint does not
    // reopen it.
    const Loaded closedFirst(iconX("path: M 0 0 L 3 3 Z 5 5;"));
    EXPECT_FALSE(closedFirst.layer().contours.at(0).open);
}

// ---- shapes ------------------------------------------------------------------------------------------

TEST(IconShape, CircleIsTwelvePointsOfFourCubicArcs) {
    // Each of the four arcs stores its start point and two control points. Its end is the start of
    // the next arc, and the last arc ends at the first point, hence 4 * 3 = 12 points and not 13.
    const Loaded circleText(iconX("shape: circle 12 12 6;"));
    const Layer& circle = circleText.layer();
    ASSERT_EQ(circle.points.size(), 12u);
    ASSERT_EQ(circle.contours.size(), 1u);
    EXPECT_FALSE(circle.contours[0].open);
    EXPECT_THAT(tags(circle), ElementsAre(1, 2, 2, 1, 2, 2, 1, 2, 2, 1, 2, 2));
    // The outline starts at 18, 12 and first heads for larger y. The points on the curve are
    // numbers 0, 3, 6 and 9, at x 18, 12, 6 and 12.
    EXPECT_FLOAT_EQ(circle.points[1].x, 18);
    // 0.5522848 is the usual factor for approximating a quarter circle by one cubic. Here the
    // control point lies 3.3137 from the start, at y 15.3137, and its mirror image, point 11, at y
    // 8.6863.
    EXPECT_FLOAT_EQ(circle.points[1].y, 12 + 0.5522848f * 6);
    EXPECT_FLOAT_EQ(circle.points[6].x, 6);
    EXPECT_FLOAT_EQ(circle.points[9].y, 6);
    EXPECT_FLOAT_EQ(circle.points[11].y, 12 - 0.5522848f * 6);

    const Loaded ellipseText(iconX("shape: ellipse 10 10 4 2;"));
    const Layer& ellipse = ellipseText.layer();
    // Both radii differ, so a swap would show: 10 + 2 is the y of point 3, and 10 + 4 the x of
    // point 0.
    EXPECT_FLOAT_EQ(ellipse.points[3].y, 12);
    EXPECT_FLOAT_EQ(ellipse.points[0].x, 14);
}

TEST(IconShape, RoundRectClampsItsRadius) {
    // The radius 3 does not fit twice into the height 4, so it is cut to 4 / 2 = 2. Each corner
    // contributes two points on the outline and two control points, 16 in all, even though the
    // vertical sides shrink to length 0.
    const Loaded clampedText(iconX("shape: round-rect 0 0 10 4 3;"));
    const Layer& clamped = clampedText.layer();
    ASSERT_EQ(clamped.points.size(), 16u);
    EXPECT_THAT(tags(clamped), ElementsAre(1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2));
    EXPECT_FLOAT_EQ(clamped.points[0].x, 2); // radius 2: half the height
    EXPECT_FLOAT_EQ(clamped.points[4].y, 2);
    // The top edge ends at x 10 - 2 = 8, and the first control point continues along it by
    // 0.5522848 * 2.
    EXPECT_FLOAT_EQ(clamped.points[2].x, 8 + 0.5522848f * 2);

    // A lone slash before the radius is accepted as a separator and draws no complaint.
    const Loaded slash(iconX("shape: round-rect 0 0 10 10 / 2;"));
    EXPECT_FLOAT_EQ(slash.layer().points.at(0).x, 2);
    EXPECT_THAT(slash.library.messages(), IsEmpty());

    // Radius 0 gives the four plain corners, without arcs collapsed into repeated points.
    const Loaded squareText(iconX("shape: round-rect 0 0 10 10 0;"));
    const Layer& square = squareText.layer();
    EXPECT_THAT(xy(square), ElementsAre(std::pair{0.f, 0.f}, std::pair{10.f, 0.f}, std::pair{10.f, 10.f},
                                        std::pair{0.f, 10.f}));
}

TEST(IconShape, PolygonsAndBadShapes) {
    // Seven numbers make three pairs, and the odd 9 at the end is dropped silently. Five numbers
    // make only two full pairs, which is why that polygon is among the bad shapes below.
    const Loaded polygonText(iconX("shape: polygon 0 0 10 0 5 8 9;"));
    const Layer& polygon = polygonText.layer();
    EXPECT_THAT(xy(polygon), ElementsAre(std::pair{0.f, 0.f}, std::pair{10.f, 0.f}, std::pair{5.f, 8.f}));
    EXPECT_FALSE(polygon.contours.at(0).open);

    // A refused shape leaves no points behind, whether numbers are missing, the shape is unknown
    // or a number is not finite. The layer itself still exists, or layer() would throw.
    for (const std::string bad :
         {"rect 0 0 10", "star 1 2 3", "polygon 0 0 10 0 5", "rect nan 0 1 1", "circle"}) {
        SCOPED_TRACE(bad);
        const Loaded loaded(iconX("shape: " + bad + ";"));
        EXPECT_THAT(loaded.library.messages(), ElementsAre("shape:1: bad shape '" + bad + "'"));
        EXPECT_THAT(loaded.layer().points, IsEmpty());
    }
    // An empty shape does nothing at all.
    EXPECT_THAT(Loaded(iconX("shape: ;")).library.messages(), IsEmpty());
}

// Shapes and paths append to the same point list, and first is an index into it: the rectangle
// takes points 0 to 3, the open path 4 and 5, the closed one 6 and 7.
TEST(IconShape, ContoursFollowTheStatementOrder) {
    const Loaded layerText(iconX("shape: rect 1 1 2 2; path: M 0 0 L 5 5; path: M 9 9 L 8 8 Z;"));
    const Layer& layer = layerText.layer();
    ASSERT_EQ(layer.contours.size(), 3u);
    EXPECT_EQ(layer.contours[0].first, 0);
    EXPECT_EQ(layer.contours[0].count, 4);
    EXPECT_FALSE(layer.contours[0].open);
    EXPECT_EQ(layer.contours[1].first, 4);
    EXPECT_TRUE(layer.contours[1].open);
    EXPECT_EQ(layer.contours[2].first, 6);
    EXPECT_FALSE(layer.contours[2].open);
    EXPECT_EQ(layer.points.size(), 8u);
}

// ---- the language ------------------------------------------------------------------------------------

TEST(IconLanguage, BlocksNamesAndViewBoxes) {
    // The keyword icon is matched without regard to case, but names are kept as written. The order
    // of the lines matters, because @viewbox applies to the blocks that follow it.
    const Loaded loaded("ICON a { layer: fill; shape: rect 0 0 24 24; }\n"
                        "icon \"q\" { layer: fill; }\n"
                        "icon \"two words\" { layer: fill; }\n"
                        "@viewbox 16 16;\n"
                        "icon small { layer: fill; }\n"
                        "@viewbox 0 16;\n"
                        "icon still { layer: fill; }\n"
                        "icon own { viewbox: 32 8; layer: fill; }\n"
                        "icon badbox { viewbox: 32; layer: fill; }\n"
                        "PushButton:hover, ToolButton { color: red; }\n"
                        "Palette { window: #000; }\n");
    EXPECT_TRUE(loaded.library.contains("a"));
    EXPECT_FALSE(loaded.library.contains("A"));
    EXPECT_TRUE(loaded.library.contains("q"));
    // The name is the first blank-separated word. Quotes come off only when they enclose that
    // word, so the opening quote stays part of this name.
    EXPECT_TRUE(loaded.library.contains("\"two"));
    EXPECT_FLOAT_EQ(loaded.icon("a").viewBoxWidth, 24);
    EXPECT_FLOAT_EQ(loaded.icon("small").viewBoxWidth, 16);
    EXPECT_FLOAT_EQ(loaded.icon("still").viewBoxHeight, 16);
    EXPECT_FLOAT_EQ(loaded.icon("own").viewBoxWidth, 32);
    EXPECT_FLOAT_EQ(loaded.icon("own").viewBoxHeight, 8);
    // A bad viewbox inside an icon falls back to the box in force at that point, 16 here, and not
    // to the caller's 24.
    EXPECT_FLOAT_EQ(loaded.icon("badbox").viewBoxWidth, 16);
    // The style blocks at the end are passed over without a message, so icons can share a text
    // with other rules.
    EXPECT_THAT(loaded.library.messages(),
                ElementsAre("shape:6: malformed @viewbox (expected: @viewbox W H;)",
                            "shape:9: icon 'badbox': bad viewbox '32'"));
    // The caller's view box, a side that is not positive taking 24.
    const Loaded given("icon x { layer: fill; }", {0, 12});
    EXPECT_FLOAT_EQ(given.icon().viewBoxWidth, 24);
    EXPECT_FLOAT_EQ(given.icon().viewBoxHeight, 12);
}

TEST(IconLanguage, MessagesCarryTheBlockHeadersLine) {
    const Loaded loaded("/* a comment\n   over two lines */ icon x { // here\n"
                        "  layer: fill 1/2;\n"
                        "  bogus: 1;\n"
                        "  nocolon;\n"
                        "}\n"
                        "\n"
                        "icon { layer: fill; }\n"
                        "icon empty { }\n"
                        "icon x { Layer: fill @d; }\n"
                        "@define lonely;\n"
                        "icon open { layer: fill;");
    EXPECT_THAT(
        loaded.library.messages(),
        ElementsAre("shape:2: icon paint: unexpected token '1/2'", "shape:2: icon 'x': unknown key 'bogus'",
                    "shape:2: icon 'x': declaration without ':' -> 'nocolon'",
                    "shape:8: icon block with no name", "shape:9: icon 'empty' has no layers",
                    "shape:10: unknown variable @d", "shape:10: icon 'x' redefined (last definition wins)",
                    "shape:11: malformed @define", "shape:12: unterminated block (missing '}')"));
    // The redefinition replaced the first x; the empty icon is kept.
    EXPECT_EQ(loaded.icon().layers.size(), 1u);
    // An unknown variable yields no colour, so the layer keeps painting with the current one.
    EXPECT_TRUE(loaded.layer().useCurrentColor);
    EXPECT_TRUE(loaded.library.contains("empty"));
    // A block without its closing brace is reported and dropped whole, including the layer already
    // written in it.
    EXPECT_FALSE(loaded.library.contains("open"));
}

TEST(IconLanguage, BlocksDoNotNest) {
    // The body ends at the first '}'; the rest has no '{' and ends the parse without a message.
    const Loaded loaded("icon x { layer: fill; group { path: M 0 0 L 1 1; } path: M 0 0 L 2 2; }");
    // The body is cut at semicolons and each statement at its first colon, so everything from
    // group up to that colon becomes one unknown key, and the path after it is lost.
    EXPECT_THAT(loaded.library.messages(), ElementsAre("shape:1: icon 'x': unknown key 'group { path'"));
    EXPECT_THAT(loaded.layer().points, IsEmpty());
}

TEST(IconLanguage, Variables) {
    // c2 refers to another variable, which must be resolved down to #ff0000. The value of size is
    // two numbers, so a variable stands for a piece of text and not for a single token.
    const Loaded loaded("@define c #ff0000;\n@define c2 @c;\n@define size 16 8;\n@viewbox @size;\n"
                        "icon x { layer: fill @c2; }\nicon y { layer: fill @d; }");
    EXPECT_EQ(loaded.layer().color, (Color{255, 0, 0, 255}));
    EXPECT_FALSE(loaded.layer().useCurrentColor);
    EXPECT_FLOAT_EQ(loaded.icon().viewBoxWidth, 16);
    EXPECT_FLOAT_EQ(loaded.icon().viewBoxHeight, 8);
    EXPECT_TRUE(loaded.layer(0, "y").useCurrentColor);
    EXPECT_THAT(loaded.library.messages(), ElementsAre("shape:6: unknown variable @d"));
    // Variables belong to one text.
    IconLibrary library;
    // Both texts go into one library, so the complaint shows that definitions are dropped between
    // calls while icons and messages stay.
    library.loadText("@define c #00ff00;", kBox);
    library.loadText("icon z { layer: fill @c; }", kBox);
    EXPECT_THAT(library.messages(), ElementsAre("shape:1: unknown variable @c"));
}

TEST(IconPaint, Keywords) {
    // The single word round sets the cap and the join together.
    const Loaded checkText(iconX("layer: stroke 3 round currentColor;"));
    const Layer& check = checkText.layer();
    EXPECT_EQ(check.kind, Kind::Stroke);
    EXPECT_FLOAT_EQ(check.width, 3);
    EXPECT_EQ(check.cap, Cap::Round);
    EXPECT_EQ(check.join, Join::Round);
    EXPECT_TRUE(check.useCurrentColor);

    // Words apply from left to right and later ones win: butt sets the cap, then round overwrites
    // it and sets the join as well. In the reverse order further down, butt and bevel each replace
    // one half of what round set.
    const Loaded buttRoundText(iconX("layer: stroke 2 butt round;"));
    const Layer& buttRound = buttRoundText.layer();
    EXPECT_EQ(buttRound.cap, Cap::Round);
    EXPECT_EQ(buttRound.join, Join::Round);
    const Loaded roundButtText(iconX("layer: stroke 2 round butt bevel;"));
    const Layer& roundButt = roundButtText.layer();
    EXPECT_EQ(roundButt.cap, Cap::Butt);
    EXPECT_EQ(roundButt.join, Join::Bevel);
    // Cap and join words mean nothing to a fill.
    const Loaded fill(iconX("layer: round square #00f opacity 0.25 rule EvenOdd;"));
    EXPECT_EQ(fill.layer().kind, Kind::Fill);
    EXPECT_EQ(fill.layer().cap, Cap::Butt);
    EXPECT_EQ(fill.layer().color, (Color{0, 0, 255, 255}));
    EXPECT_FLOAT_EQ(fill.layer().opacity, 0.25f);
    EXPECT_TRUE(fill.layer().evenOdd);
    EXPECT_THAT(fill.library.messages(), IsEmpty());

    // The width is read only directly after stroke. With round in between, the 2 is a stray token
    // and the width stays 0, which draws nothing.
    const Loaded late(iconX("layer: stroke round 2;"));
    EXPECT_FLOAT_EQ(late.layer().width, 0);
    EXPECT_THAT(late.library.messages(), ElementsAre("shape:1: icon paint: unexpected token '2'"));
    // Colour names such as blue are not understood. The bad token is reported, and the rest of the
    // paint still holds.
    const Loaded blue(iconX("layer: fill blue;"));
    EXPECT_TRUE(blue.layer().useCurrentColor);
    EXPECT_EQ(blue.layer().kind, Kind::Fill);
    EXPECT_THAT(blue.library.messages(), ElementsAre("shape:1: icon paint: unexpected token 'blue'"));
    // Not finite: no width, and then no colour either.
    EXPECT_FLOAT_EQ(Loaded(iconX("layer: stroke inf;")).layer().width, 0);
    // A later opacity replaces an earlier one, and -1 is clamped to 0.
    EXPECT_FLOAT_EQ(Loaded(iconX("layer: opacity 7 stroke 1e1 opacity -1;")).layer().opacity, 0);

    // An empty value still opens a layer with the defaults. The stored white is not what gets
    // painted as long as useCurrentColor is set.
    const Loaded emptyText(iconX("layer: ;"));
    const Layer& empty = emptyText.layer();
    EXPECT_EQ(empty.kind, Kind::Fill);
    EXPECT_TRUE(empty.useCurrentColor);
    EXPECT_EQ(empty.color, (Color{255, 255, 255, 255}));
}

TEST(IconPaint, Colours) {
    struct Case {
        std::string token;
        Color color;
    };
    // An alpha up to 1 is a fraction: 0.5 * 255 = 127.5 rounds to 128, and 1 is opaque. Above 1 it
    // is taken as a byte, so 2 stays 2. Channels are clamped and rounded: 300 becomes 255, -5
    // becomes 0, 2.6 becomes 3. Values after the fourth are ignored, and each digit of a
    // three-digit hex colour is doubled.
    const Case cases[] = {
        {"rgba(0,0,0,0.5)", {0, 0, 0, 128}},     {"rgba(0,0,0,1)", {0, 0, 0, 255}},
        {"rgba(0,0,0,2)", {0, 0, 0, 2}},         {"rgb(300, -5, 10)", {255, 0, 10, 255}},
        {"RGB(1,2,3,0.5,9)", {1, 2, 3, 128}},    {"rgba(1.4,2.6,3)", {1, 3, 3, 255}},
        {"#AbC", {0xaa, 0xbb, 0xcc, 255}},       {"#102030", {0x10, 0x20, 0x30, 255}},
        {"#10203040", {0x10, 0x20, 0x30, 0x40}}, {"Transparent", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const Loaded loaded(iconX("layer: " + c.token + ";"));
        EXPECT_THAT(loaded.library.messages(), IsEmpty());
        EXPECT_EQ(loaded.layer().color, c.color);
        // A written colour switches off the current one, even when it is fully transparent.
        EXPECT_FALSE(loaded.layer().useCurrentColor);
    }
    // Hex colours need a valid number of digits, and functions need three readable channels; an
    // empty one as in rgb(1,,3) counts as unreadable. The parentheses keep each text one token, so
    // the message can quote it whole.
    for (const std::string bad : {"#12345", "#12g", "rgb(1,2)", "rgb(1,,3)", "rgb(a,2,3)", "#"}) {
        SCOPED_TRACE(bad);
        EXPECT_THAT(Loaded(iconX("layer: " + bad + ";")).library.messages(),
                    ElementsAre("shape:1: icon paint: unexpected token '" + bad + "'"));
    }
}

TEST(IconPaint, FillWithStrokeBecomesTwoLayers) {
    // The first layer statement asks for a fill and a stroke and so becomes layers 0 and 1. The
    // second statement is therefore layer 2, and indexes shift for whatever follows a split.
    const Loaded loaded(iconX("layer: fill #fff rule evenodd stroke 1.5 #000 square; shape: rect 2 2 20 20;"
                              "layer: fill; path: M 0 0 L 1 1;"));
    const IconLibrary::Icon& icon = loaded.icon();
    ASSERT_EQ(icon.layers.size(), 3u);
    const Layer& fill = icon.layers[0];
    const Layer& stroke = icon.layers[1];
    EXPECT_EQ(fill.kind, Kind::Fill);
    EXPECT_EQ(fill.color, (Color{255, 255, 255, 255}));
    EXPECT_FALSE(fill.useCurrentColor);
    EXPECT_TRUE(fill.evenOdd);
    EXPECT_EQ(stroke.kind, Kind::Stroke);
    EXPECT_EQ(stroke.color, (Color{0, 0, 0, 255}));
    EXPECT_FLOAT_EQ(stroke.width, 1.5f);
    EXPECT_EQ(stroke.cap, Cap::Square);
    // The fill rule stays with the fill half; the stroke takes only the width, colour and cap
    // written after the word stroke.
    EXPECT_FALSE(stroke.evenOdd);
    // The rectangle is written once but has to reach both halves, or the outline would have
    // nothing to draw.
    EXPECT_EQ(xy(stroke), xy(fill));
    EXPECT_EQ(stroke.contours.size(), 1u);
    for (const Layer& l : icon.layers) EXPECT_FALSE(l.hasSecondStroke);
    // A new layer statement ends the pair: this path goes to the third layer alone.
    EXPECT_EQ(icon.layers[2].points.size(), 2u);
}

TEST(IconLanguage, AStatementBeforeAnyLayerGetsADefaultLayer) {
    // The geometry is kept rather than refused, in a fill layer with the current colour.
    const Loaded loaded(iconX("path: M 0 0 L 10 10;"));
    ASSERT_EQ(loaded.icon().layers.size(), 1u);
    EXPECT_EQ(loaded.layer().kind, Kind::Fill);
    EXPECT_TRUE(loaded.layer().useCurrentColor);
    EXPECT_EQ(loaded.layer().points.size(), 2u);
}

TEST(IconLanguage, TheSkinsBuiltInIconsReadCleanly) {
    IconLibrary library;
    library.loadText("icon __checkmark { layer: stroke 3 round currentColor; path: M 5 12 L 10 18 L 19 6; }",
                     kBox);
    library.loadText("icon __radiodot { layer: fill currentColor; shape: circle 12 12 6; }", kBox);
    EXPECT_THAT(library.messages(), IsEmpty());
    EXPECT_EQ(library.layerCount("__checkmark"), 1);
    EXPECT_EQ(library.layerCount("__radiodot"), 1);
}

TEST(IconLanguage, NumbersReadTheSameUnderADecimalCommaLocale) {
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    // The parsing happens in this constructor, which must therefore run while the comma locale is
    // active.
    const Loaded loaded(iconX("layer: stroke 1.5 rgba(0,0,0,0.5); path: M 0.5 0 L 1 1;"));
    // The locale belongs to the whole process; left in place, it would leak into the tests that
    // run afterwards.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_FLOAT_EQ(loaded.layer().width, 1.5f);
    EXPECT_EQ(loaded.layer().color.a, 128);
    EXPECT_FLOAT_EQ(loaded.layer().points.at(0).x, 0.5f);
}

TEST(IconLanguage, FilesAndRedefinitionAcrossTexts) {
    test_support::TempDir dir;
    IconLibrary library;
    const std::string missing = dir.file("none.shape");
    EXPECT_FALSE(library.loadFile(missing, kBox));
    EXPECT_THAT(library.messages(), ElementsAre("shape:0: cannot open '" + missing + "'"));

    const std::string path = dir.file("tools.shape");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadFile opens it.
    std::ofstream(path) << "icon wire { layer: stroke 2 currentColor; path: M 2 2 L 22 22; }\n";
    EXPECT_TRUE(library.loadFile(path, kBox));
    EXPECT_EQ(library.layerCount("wire"), 1);
    library.loadText("\nicon wire { layer: fill; layer: fill; }", kBox);
    EXPECT_EQ(library.layerCount("wire"), 2);
    EXPECT_THAT(library.messages(), ElementsAre("shape:0: cannot open '" + missing + "'",
                                                "shape:2: icon 'wire' redefined (last definition wins)"));
    const std::string empty = dir.file("empty.shape");
    std::ofstream(empty).flush();
    // An empty file that can be opened is a success, so the result reports only whether the file
    // was readable, not whether it held icons.
    EXPECT_TRUE(library.loadFile(empty, kBox));
}

// ---- queries and rasterization -----------------------------------------------------------------------

TEST(IconQueries, UnknownNamesAndLayers) {
    Loaded loaded(iconX("layer: fill; shape: rect 0 0 24 24;"));
    IconLibrary& library = loaded.library;
    // Unusual values, so that the check at the end can tell that failed lookups left the output
    // untouched.
    Color out{1, 2, 3, 4};
    IconLibrary::LayerBitmap bitmap;
    EXPECT_EQ(library.layerCount("none"), 0);
    EXPECT_FALSE(library.layerColor("none", 0, {255, 0, 0, 255}, out));
    EXPECT_FALSE(library.rasterizeLayer("none", 0, 24, 24, bitmap));
    // The only valid index is 0; these are its neighbours on either side.
    for (const int index : {-1, 1}) {
        EXPECT_FALSE(library.layerColor("x", index, {255, 0, 0, 255}, out));
        EXPECT_FALSE(library.layerColor("x", index, {255, 0, 0, 255}, {0, 0, 0, 255}, out));
        EXPECT_FALSE(library.rasterizeLayer("x", index, 24, 24, bitmap));
    }
    EXPECT_EQ(out, (Color{1, 2, 3, 4}));
}

TEST(IconQueries, LayerColours) {
    // The third statement splits into a fill and a stroke, so its halves are layers 2 and 3.
    Loaded loaded(iconX(
        "layer: fill opacity 0.5; layer: #00ff0080 opacity 0.5; layer: fill #fff stroke 1 currentColor;"));
    const IconLibrary& library = loaded.library;
    Color out;
    ASSERT_TRUE(library.layerColor("x", 0, {255, 0, 0, 255}, out));
    // Opacity scales the alpha of the resolved colour: 255 * 0.5 = 127.5, rounded to 128.
    EXPECT_EQ(out, (Color{255, 0, 0, 128}));
    ASSERT_TRUE(library.layerColor("x", 1, {255, 0, 0, 255}, out));
    // The layer's own colour wins over the red passed in, and the two transparencies multiply:
    // 0x80 is 128, and half of it is 64.
    EXPECT_EQ(out, (Color{0, 255, 0, 64}));
    // The two-colour form picks by the layer's kind.
    const Color fill{1, 1, 1, 255}, stroke{2, 2, 2, 255};
    ASSERT_TRUE(library.layerColor("x", 0, fill, stroke, out));
    EXPECT_EQ(out, (Color{1, 1, 1, 128}));
    ASSERT_TRUE(library.layerColor("x", 2, fill, stroke, out));
    EXPECT_EQ(out, (Color{255, 255, 255, 255})); // its own colour
    ASSERT_TRUE(library.layerColor("x", 3, fill, stroke, out));
    EXPECT_EQ(out, stroke);
}

// The coverage at (x, y) of the bitmap.
int at(const IconLibrary::LayerBitmap& b, int x, int y) {
    // Rows follow each other without padding, so the width is the stride. An x beyond the width
    // reads from the next row, and at() throws only outside the whole bitmap.
    return b.coverage.at(static_cast<std::size_t>(y * b.width + x));
}

TEST(IconRaster, FittingKeepsTheProportions) {
    Loaded square(iconX("layer: fill; shape: rect 0 0 24 24;"));
    IconLibrary::LayerBitmap b;
    // The smaller of 48 / 24 and 32 / 24 sets the scale for both axes, so the icon becomes 32 by
    // 32 and 16 columns of the target stay free.
    ASSERT_TRUE(square.library.rasterizeLayer("x", 0, 48, 32, b));
    EXPECT_EQ(b.iconWidth, 32);
    EXPECT_EQ(b.iconHeight, 32);
    EXPECT_EQ(b.width, 32);

    Loaded wide(iconX("viewbox: 24 12; layer: fill; shape: rect 0 0 24 12;"));
    // The scale is min(24 / 24, 24 / 12) = 1. The fitted size comes back in iconWidth and
    // iconHeight, from which a caller can work out the free space.
    ASSERT_TRUE(wide.library.rasterizeLayer("x", 0, 24, 24, b));
    EXPECT_EQ(b.iconWidth, 24);
    EXPECT_EQ(b.iconHeight, 12);
    EXPECT_EQ(b.height, 12);
    EXPECT_FALSE(wide.library.rasterizeLayer("x", 0, 0, 24, b));
}

TEST(IconRaster, AWholeViewBoxRectCoversTheIconExactly) {
    Loaded loaded(iconX("layer: fill; shape: rect 0 0 24 24;"));
    IconLibrary::LayerBitmap b;
    ASSERT_TRUE(loaded.library.rasterizeLayer("x", 0, 24, 24, b));
    EXPECT_EQ(b.width, 24);
    EXPECT_EQ(b.height, 24);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.coverage.size(), 576u);
    // The edges fall on pixel borders, so no pixel may be partly covered; a shift by a fraction
    // would leave grey edges or a 25th row or column.
    EXPECT_EQ(std::count(b.coverage.begin(), b.coverage.end(), 255), 576);
}

TEST(IconRaster, TheFirstRowIsTheTopOfTheViewBox) {
    Loaded loaded(iconX("layer: fill; shape: rect 4 2 10 6;"));
    IconLibrary::LayerBitmap b;
    ASSERT_TRUE(loaded.library.rasterizeLayer("x", 0, 48, 48, b)); // scale 2
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(b.height, 12);
    // Offsets are in pixels from the icon's upper left corner, and the bitmap covers only the
    // shape: x 4 and y 2 double to 8 and 4, the size 10 by 6 to 20 by 12. FreeType's y axis points
    // up; without the flip, top would be 48 - 16 = 32.
    EXPECT_EQ(b.left, 8);
    EXPECT_EQ(b.top, 4);
    EXPECT_EQ(at(b, 0, 0), 255);
    EXPECT_EQ(at(b, 19, 11), 255);
}

TEST(IconRaster, StrokesReachHalfTheirWidthOutside) {
    Loaded edge(iconX("layer: stroke 2; shape: rect 0 0 24 24;"));
    IconLibrary::LayerBitmap b;
    ASSERT_TRUE(edge.library.rasterizeLayer("x", 0, 24, 24, b));
    // Half of the width 2 lies outside on each side, 24 + 1 + 1 = 26. The offsets become -1, so a
    // layer may be larger than its icon and must be placed by left and top.
    EXPECT_EQ(b.width, 26);
    EXPECT_EQ(b.height, 26);
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.top, -1);
    // Column 0 of the bitmap is x -1 of the icon, inside the stroke; 13, 13 is the icon's 12, 12,
    // in the hollow middle.
    EXPECT_EQ(at(b, 0, 13), 255);
    EXPECT_EQ(at(b, 13, 13), 0);

    // Open paths get caps, closed contours joins, both in one layer.
    Loaded caps(iconX("layer: stroke 2 round; path: M 4 12 L 10 12; shape: rect 16 4 4 4;"));
    ASSERT_TRUE(caps.library.rasterizeLayer("x", 0, 24, 24, b));
    // The round cap reaches from 4 back to 3, and the rectangle's stroke ends at 16 + 4 + 1 = 21.
    // Vertically the layer runs from 4 - 1 = 3 down to the path's lower edge, 12 + 1 = 13.
    EXPECT_EQ(b.left, 3);
    EXPECT_EQ(b.width, 21 - 3);
    EXPECT_EQ(b.top, 3);
    EXPECT_EQ(b.height, 13 - 3);
    Loaded butt(iconX("layer: stroke 2 butt; path: M 4 12 L 10 12;"));
    ASSERT_TRUE(butt.library.rasterizeLayer("x", 0, 24, 24, b));
    // A butt cap adds no length, so x runs from 4 to 10 exactly, while the stroke's width still
    // gives y 11 to 13.
    EXPECT_EQ(b.left, 4);
    EXPECT_EQ(b.width, 6);
    EXPECT_EQ(b.top, 11);
    EXPECT_EQ(b.height, 2);
}

TEST(IconRaster, LayersThatDrawNothing) {
    // Four ways to end with nothing: a stroke without a width, a layer without points, coordinates
    // far too large, and a rectangle of width 0. Each must be refused by the return value.
    Loaded loaded(iconX("layer: stroke; shape: rect 0 0 24 24;") + " icon bare { layer: fill; }" +
                  " icon huge { layer: fill; shape: rect 0 0 1e9 1e9; }" +
                  " icon flat { layer: fill; shape: rect 1 1 0 5; }");
    IconLibrary::LayerBitmap b;
    EXPECT_FALSE(loaded.library.rasterizeLayer("x", 0, 24, 24, b));
    EXPECT_FALSE(loaded.library.rasterizeLayer("bare", 0, 24, 24, b));
    EXPECT_FALSE(loaded.library.rasterizeLayer("huge", 0, 24, 24, b));
    EXPECT_FALSE(loaded.library.rasterizeLayer("flat", 0, 24, 24, b));
}

TEST(IconRaster, OutlinesBeyondFreetypesCountAreRefused) {
    // FreeType counts points in a short.
    for (const int points : {32766, 32767, 70000}) {
        SCOPED_TRACE(points);
        std::string polygon = "shape: polygon";
        // The points jump back and forth along a diagonal. The extra corner added after the loop
        // gives the accepted outline of 32767 points a triangle to fill; without it, a refusal
        // could come from the empty area instead of the count.
        for (int i = 0; i < points; ++i) polygon += i % 2 == 0 ? " 2 2" : " 20 20";
        polygon += " 2 20";
        Loaded loaded(iconX("layer: fill; " + polygon + ";"));
        // The parser itself has no such limit, so the refusal has to come from the rasterization.
        ASSERT_EQ(loaded.layer().points.size(), std::size_t(points) + 1);
        IconLibrary::LayerBitmap b;
        // In 16 bits 32768 would turn into -32768, but 70001 into 4465, which looks valid. Both
        // sizes are tried because a check of the sign alone would miss the second.
        EXPECT_EQ(loaded.library.rasterizeLayer("x", 0, 24, 24, b), points + 1 <= 32767);
    }
}

TEST(IconRaster, FillRules) {
    // Both rectangles run in the same direction, so the inner area has winding number 2: even-odd
    // leaves it empty, non-zero fills it.
    const std::string nested = "shape: rect 0 0 24 24; shape: rect 6 6 12 12;";
    Loaded evenOdd(iconX("layer: fill rule evenodd; " + nested));
    Loaded nonZero(iconX("layer: fill; " + nested));
    IconLibrary::LayerBitmap b;
    ASSERT_TRUE(evenOdd.library.rasterizeLayer("x", 0, 24, 24, b));
    EXPECT_EQ(at(b, 12, 12), 0);
    EXPECT_EQ(at(b, 2, 2), 255);
    ASSERT_TRUE(nonZero.library.rasterizeLayer("x", 0, 24, 24, b));
    EXPECT_EQ(at(b, 12, 12), 255);
}

} // namespace

namespace {

TEST(IconFiles, TheShippedShapeFilesReadCleanlyAndDraw) {
    // The files are found relative to the test data folder, so this test depends on the layout of
    // the source tree.
    const std::string folder = std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/Icons/";
    IconLibrary library;
    ASSERT_TRUE(library.loadFile(folder + "tools.shape", kBox));
    ASSERT_TRUE(library.loadFile(folder + "components.shape", kBox));
    // A redefinition also leaves a message, so this checks as well that the two files do not
    // define the same icon twice.
    EXPECT_THAT(library.messages(), IsEmpty());
    for (const std::string name : {"home", "up", "folder", "file"}) {
        SCOPED_TRACE(name);
        // Without this, an icon that is missing or has no layers would skip the loop below and
        // pass.
        ASSERT_GT(library.layerCount(name), 0);
        for (int layer = 0; layer < library.layerCount(name); ++layer) {
            IconLibrary::LayerBitmap b;
            EXPECT_TRUE(library.rasterizeLayer(name, layer, 16, 16, b));
        }
    }
}

} // namespace
