// The skin's painters in both modes: the role painters' roles and states, the sprite-mode fills, the
// chevron, the arrow and spin-box buttons, separators, frames, group box, indicators, the slider knob
// and its textures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "wyui/skin.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using ui::rgba;
using S = ui::StyleState;

// The sprite theme's colours, and the dark ones styled mode starts from.
constexpr Color kText = rgba(0x75563cff);
constexpr Color kBackground = rgba(0xa07a54ff);
constexpr Color kPanel = rgba(0xf1daa6ff);
// Half transparent by itself, which suits menu highlights. Painters that need a solid accent raise
// it to full opacity, and the expectations do the same through alpha().
constexpr Color kSelection = rgba(0x4a7ac080);
constexpr Color kDarkText = rgba(0xeff0f1ff);
constexpr Color kDarkBackground = rgba(0x1b1e20ff);
// The arrow colour of a pressed button in both modes; the other states use the text colour of the
// mode.
constexpr Color kPressedArrow = rgba(0x101214ff);

// Takes the colour by value, so the constants above stay as they are.
Color alpha(Color c, std::uint8_t a) {
    c.a = a;
    return c;
}

// One fillRect call.
struct Fill {
    // The comparison is exact even for floats. It works because the expected sizes and positions
    // are values that float holds exactly, such as 2.5 or 48.5; the radio and slider tests, whose
    // fractions are not, use EXPECT_NEAR.
    Color color;
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Fill&, const Fill&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a wrong
// fill is shown as a hex colour and a rectangle instead of raw bytes.
void PrintTo(const Fill& f, std::ostream* os) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", f.color.r, f.color.g, f.color.b, f.color.a);
    *os << hex << " (" << f.x << ", " << f.y << ", " << f.w << ", " << f.h << ")";
}

// Keeps the order of the calls, which matters because later fills cover earlier ones. Calls of
// other kinds are dropped silently, so a test that must rule them out has to look at the
// renderer's calls or ops as well.
std::vector<Fill> fillsOf(const RecordingRenderer& r) {
    std::vector<Fill> out;
    for (const RendererCall& c : r.only("fillRect"))
        out.push_back({unpackColor(c.color), c.x, c.y, c.width, c.height});
    return out;
}

// The corners must be listed in painting order, since the results are compared element by element.
std::vector<Fill> squares(Color c, float side, std::initializer_list<std::pair<float, float>> corners) {
    std::vector<Fill> out;
    for (const auto& [x, y] : corners) out.push_back({c, x, y, side, side});
    return out;
}

// A role the skin asked drawRole for.
struct RoleDraw {
    // Holds what a painter hands to drawRole: the style role, the state it mapped its argument to,
    // the rectangle, and the key of the object or sub-control, which the recorder stores as text.
    std::string role;
    int state = 0;
    Rect rect;
    std::string key;
    friend bool operator==(const RoleDraw&, const RoleDraw&) = default;
};

void PrintTo(const RoleDraw& d, std::ostream* os) {
    *os << d.role << " " << d.state << " (" << d.rect.x << ", " << d.rect.y << ", " << d.rect.width << ", "
        << d.rect.height << ") '" << d.key << "'";
}

// Reads everything the skin has drawn since its list was last cleared, so a test that reuses one
// skin sees the roles of its earlier calls too.
std::vector<RoleDraw> rolesOf(const TestSkin& skin) {
    std::vector<RoleDraw> out;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawRole") out.push_back({c.role, c.state, c.rect, c.text});
    return out;
}

// Returns whole calls, because the tests need the tint and the rectangle beside the icon's name,
// which the recorder stores as role.
std::vector<SkinDrawCall> iconsOf(const TestSkin& skin) {
    std::vector<SkinDrawCall> out;
    for (const SkinDrawCall& c : skin.draws)
        if (c.op == "drawIcon") out.push_back(c);
    return out;
}

// A styled TestSkin whose cache draws through the renderer.
struct StyledSkin {
    // Each use builds a fresh skin, so styles that one case edits or erases do not reach the next.
    TestSkin skin;
    StyledSkin() { skin.loadStyledSkin("", ""); }
};

// The box spans x 10 to 40 and y 20 to 36, so a one-pixel frame around it has its bottom bar at y
// 35 and its right bar at x 39.
constexpr Pos kAt{10, 20};
constexpr Size kBox{30, 16};

// The chevron is built from pairs of squares: the first pair forms the tip at the centre, and each
// further pair lies one pixel farther out and one pixel back. The vertical flag chooses the axis,
// and forward chooses whether the arms trail above or below the tip, or left or right of it.
TEST(Painters, ArrowIsAChevronOfSquaresRoundTheCentre) {
    struct Case {
        const char* name;
        float scale;
        bool forward, vertical;
        Size size;
        std::vector<Fill> expected;
    };
    const Color c = rgba(0x123456ff);
    // For a square of side s at step i, the pair starts at 10 - s - i and 10 + i across, and at 10
    // - i along a downward arrow. At scale 1 step 2 gives (7, 8) and (12, 8); at scale 2 with s =
    // 2 step 5 gives (3, 5) and (15, 5). Three steps at scale 1 become six at scale 2, while the
    // square never gets smaller than one pixel. In the 21 by 9 box the centre is (10, 4).
    const Case cases[] = {
        {"down",
         1,
         true,
         true,
         {20, 20},
         squares(c, 1, {{9, 10}, {10, 10}, {8, 9}, {11, 9}, {7, 8}, {12, 8}})},
        {"up",
         1,
         false,
         true,
         {20, 20},
         squares(c, 1, {{9, 10}, {10, 10}, {8, 11}, {11, 11}, {7, 12}, {12, 12}})},
        {"right",
         1,
         true,
         false,
         {20, 20},
         squares(c, 1, {{10, 9}, {10, 10}, {9, 8}, {9, 11}, {8, 7}, {8, 12}})},
        {"left",
         1,
         false,
         false,
         {20, 20},
         squares(c, 1, {{10, 9}, {10, 10}, {11, 8}, {11, 11}, {12, 7}, {12, 12}})},
        {"odd size halves truncate",
         1,
         true,
         true,
         {21, 9},
         squares(c, 1, {{9, 4}, {10, 4}, {8, 3}, {11, 3}, {7, 2}, {12, 2}})},
        {"two steps of one pixel at 0.4",
         0.4f,
         true,
         true,
         {20, 20},
         squares(c, 1, {{9, 10}, {10, 10}, {8, 9}, {11, 9}})},
        // At scale 2 six steps of 2 × 2 squares, still one pixel apart: they overlap into a thick stroke.
        {"six steps of 2 × 2 at 2",
         2,
         true,
         true,
         {20, 20},
         squares(c, 2,
                 {{8, 10},
                  {10, 10},
                  {7, 9},
                  {11, 9},
                  {6, 8},
                  {12, 8},
                  {5, 7},
                  {13, 7},
                  {4, 6},
                  {14, 6},
                  {3, 5},
                  {15, 5}})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingRenderer renderer;
        TestSkin skin;
        skin.uiScale = k.scale;
        skin.drawArrow(renderer, {0, 0}, k.size, k.forward, k.vertical, c);
        EXPECT_THAT(fillsOf(renderer), ElementsAreArray(k.expected));
    }
}

// The top edge is drawn as two bars beside the opening, and a bar with no width is left out rather
// than drawn empty. That is why an opening at the left edge, or one running from 90 to 110 in a
// 100-wide box, gives four fills instead of five.
TEST(Painters, FrameWithGapLeavesTheOpeningOutOfTheTopEdge) {
    struct Case {
        const char* name;
        float gapStart, gapWidth, x, y, w, h, line;
        std::vector<Fill> expected;
    };
    const Color c = rgba(0xff0000ff);
    // The opening's start is relative to the frame, not to the renderer. In the moved case the
    // right piece begins at 5 + 4 + 6 = 15 and is 40 - 10 = 30 wide. The bottom and right bars lie
    // inside the box: 5 + 30 - 1.5 = 33.5 and 5 + 40 - 1.5 = 43.5. The side bars run the full
    // height and share the corners with the top and bottom.
    const Case cases[] = {
        {"opening",
         10,
         20,
         0,
         0,
         100,
         50,
         1,
         {{c, 0, 0, 10, 1}, {c, 30, 0, 70, 1}, {c, 0, 49, 100, 1}, {c, 0, 0, 1, 50}, {c, 99, 0, 1, 50}}},
        {"no opening",
         10,
         0,
         0,
         0,
         100,
         50,
         1,
         {{c, 0, 0, 100, 1}, {c, 0, 49, 100, 1}, {c, 0, 0, 1, 50}, {c, 99, 0, 1, 50}}},
        {"opening at the left edge",
         0,
         20,
         0,
         0,
         100,
         50,
         1,
         {{c, 20, 0, 80, 1}, {c, 0, 49, 100, 1}, {c, 0, 0, 1, 50}, {c, 99, 0, 1, 50}}},
        {"opening past the right edge",
         90,
         20,
         0,
         0,
         100,
         50,
         1,
         {{c, 0, 0, 90, 1}, {c, 0, 49, 100, 1}, {c, 0, 0, 1, 50}, {c, 99, 0, 1, 50}}},
        {"fractional line, moved",
         4,
         6,
         5,
         5,
         40,
         30,
         1.5f,
         {{c, 5, 5, 4, 1.5f},
          {c, 15, 5, 30, 1.5f},
          {c, 5, 33.5f, 40, 1.5f},
          {c, 5, 5, 1.5f, 30},
          {c, 43.5f, 5, 1.5f, 30}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingRenderer renderer;
        ui::drawFrameWithGap(renderer, c, k.gapStart, k.gapWidth, k.x, k.y, k.w, k.h, k.line);
        EXPECT_THAT(fillsOf(renderer), ElementsAreArray(k.expected));
    }
}

// Without a skin there is no colour to use, so nothing at all is drawn. With one, the thickness is
// the scale raised to at least 1 and is not rounded: 1 at scale 0.5, but 1.5 at scale 1.5, which
// puts the bottom bar at y 21.5 and the right one at x 40.5.
TEST(Painters, FocusFrameIsFourOpaqueSelectionBarsOfAtLeastOnePixel) {
    RecordingRenderer renderer;
    ui::drawFrame(renderer, nullptr, {0, 0}, {10, 10});
    EXPECT_THAT(renderer.calls, IsEmpty());
    for (float scale : {0.5f, 1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        RecordingRenderer r;
        TestSkin skin;
        skin.uiScale = scale;
        ui::drawFrame(r, &skin, {2, 3}, {40, 20});
        const float k = std::max(1.0f, scale);
        const Color c = alpha(kSelection, 0xff);
        EXPECT_THAT(fillsOf(r), ElementsAre(Fill{c, 2, 3, 40, k}, Fill{c, 2, 23 - k, 40, k},
                                            Fill{c, 2, 3, k, 20}, Fill{c, 42 - k, 3, k, 20}));
    }
}

using Paint = std::function<void(const ui::Skin&, IRenderer&)>;

// Covers a skin with no styles loaded, where painters fall back to plain rectangles in the theme's
// colours. The state numbers are 0 normal, 1 hover, 2 pressed, 3 focus and 4 disabled.
TEST(Painters, SpriteModeFillsWithTheSkinColours) {
    struct Case {
        const char* name;
        // Stored as a function so that a case can name any painter with its own arguments. The
        // lambdas matter for their literals too: an int picks the state overload of a painter,
        // while true or false picks the enabled-flag one.
        Paint paint;
        std::vector<Fill> expected;
        float scale = 1;
    };
    // The usual result: one fill that covers the whole of kBox.
    const auto box = [](Color c) { return std::vector<Fill>{{c, 10, 20, 30, 16}}; };
    const std::vector<Fill> none;
    const Color frame = alpha(kText, 120);
    // Menu items are highlighted for hover, pressed and focus and draw nothing when normal or
    // disabled, so the menu behind them shows. A disabled part mostly keeps its colour at a lower
    // alpha, for example 90 instead of 180 for the groove. The bar on the current tab is twice the
    // scale high, 2.5 at 1.25, and at 0.25 the 0.5 is raised to one pixel.
    std::vector<Case> cases = {
        {"menu item normal", [](auto& s, auto& r) { s.drawMenuItem(r, kAt, kBox, 0); }, none},
        {"menu item hover", [](auto& s, auto& r) { s.drawMenuItem(r, kAt, kBox, 1); }, box(kSelection)},
        {"menu item pressed", [](auto& s, auto& r) { s.drawMenuItem(r, kAt, kBox, 2); }, box(kSelection)},
        {"menu item focused", [](auto& s, auto& r) { s.drawMenuItem(r, kAt, kBox, 3); }, box(kSelection)},
        {"menu item disabled", [](auto& s, auto& r) { s.drawMenuItem(r, kAt, kBox, 4); }, none},
        {"menu bar item pressed", [](auto& s, auto& r) { s.drawMenuBarItem(r, kAt, kBox, 2); },
         box(kSelection)},
        {"menu bar item disabled", [](auto& s, auto& r) { s.drawMenuBarItem(r, kAt, kBox, 4); }, none},
        {"menu bar", [](auto& s, auto& r) { s.drawMenuBar(r, kAt, kBox); }, box(kPanel)},
        {"tool bar", [](auto& s, auto& r) { s.drawToolBar(r, kAt, kBox, "ToolBar#t"); }, box(kPanel)},
        {"menu", [](auto& s, auto& r) { s.drawMenu(r, kAt, kBox); }, box(kPanel)},
        {"panel", [](auto& s, auto& r) { s.drawPanel(r, kAt, kBox); }, box(kPanel)},
        {"window", [](auto& s, auto& r) { s.drawWindow(r, kAt, kBox, "Window", "", true); }, box(kPanel)},
        {"active title", [](auto& s, auto& r) { s.drawWindowTitle(r, kAt, kBox, true); },
         box(alpha(kSelection, 255))},
        {"inactive title", [](auto& s, auto& r) { s.drawWindowTitle(r, kAt, kBox, false); }, box(kPanel)},
        {"window button hover", [](auto& s, auto& r) { s.drawWindowButton(r, kAt, kBox, 1); },
         box(rgba(0xc0392bff))},
        {"window button pressed", [](auto& s, auto& r) { s.drawWindowButton(r, kAt, kBox, 2); },
         box(rgba(0xc0392bff))},
        {"window button focused", [](auto& s, auto& r) { s.drawWindowButton(r, kAt, kBox, 3); }, none},
        {"dialog button box", [](auto& s, auto& r) { s.drawDialogButtonBox(r, kAt, kBox); }, none},
        {"tab pane focused",
         [](auto& s, auto& r) { s.drawTabPane(r, kAt, kBox, true); },
         {{kPanel, 10, 20, 30, 16},
          {kSelection, 10, 20, 30, 1},
          {kSelection, 10, 35, 30, 1},
          {kSelection, 10, 20, 1, 16},
          {kSelection, 39, 20, 1, 16}}},
        {"tab pane idle",
         [](auto& s, auto& r) { s.drawTabPane(r, kAt, kBox, false); },
         {{kPanel, 10, 20, 30, 16},
          {frame, 10, 20, 30, 1},
          {frame, 10, 35, 30, 1},
          {frame, 10, 20, 1, 16},
          {frame, 39, 20, 1, 16}}},
        // The current tab's bar is 2 style units high, not rounded.
        {"current tab at 1.25",
         [](auto& s, auto& r) { s.drawTab(r, kAt, kBox, 2); },
         {{kPanel, 10, 20, 30, 16}, {alpha(kSelection, 255), 10, 20, 30, 2.5f}},
         1.25f},
        {"current tab at 0.25",
         [](auto& s, auto& r) { s.drawTab(r, kAt, kBox, 2); },
         {{kPanel, 10, 20, 30, 16}, {alpha(kSelection, 255), 10, 20, 30, 1}},
         0.25f},
        {"focused tab", [](auto& s, auto& r) { s.drawTab(r, kAt, kBox, 3); }, box(kPanel)},
        {"hovered tab", [](auto& s, auto& r) { s.drawTab(r, kAt, kBox, 1); }, box(alpha(kBackground, 220))},
        {"disabled tab", [](auto& s, auto& r) { s.drawTab(r, kAt, kBox, 4); }, box(alpha(kBackground, 110))},
        {"idle tab", [](auto& s, auto& r) { s.drawTab(r, kAt, kBox, 0); }, box(alpha(kBackground, 170))},
        {"groove", [](auto& s, auto& r) { s.drawScrollBarGroove(r, kAt, kBox, 1); },
         box(alpha(kBackground, 180))},
        {"disabled groove", [](auto& s, auto& r) { s.drawScrollBarGroove(r, kAt, kBox, 4); },
         box(alpha(kBackground, 90))},
        {"enabled groove", [](auto& s, auto& r) { s.drawScrollBarGroove(r, kAt, kBox, true); },
         box(alpha(kBackground, 180))},
        {"not enabled groove", [](auto& s, auto& r) { s.drawScrollBarGroove(r, kAt, kBox, false); },
         box(alpha(kBackground, 90))},
        {"pressed thumb", [](auto& s, auto& r) { s.drawScrollBarThumb(r, kAt, kBox, 2); },
         box(alpha(kSelection, 255))},
        {"disabled thumb", [](auto& s, auto& r) { s.drawScrollBarThumb(r, kAt, kBox, 4); },
         box(alpha(kPanel, 128))},
        {"thumb", [](auto& s, auto& r) { s.drawScrollBarThumb(r, kAt, kBox, 1); }, box(kPanel)},
        {"slider groove", [](auto& s, auto& r) { s.drawSliderGroove(r, kAt, kBox, 0, ""); },
         box(kBackground)},
        {"disabled slider groove", [](auto& s, auto& r) { s.drawSliderGroove(r, kAt, kBox, 4, ""); },
         box(alpha(kBackground, 128))},
        {"not enabled slider groove", [](auto& s, auto& r) { s.drawSliderGroove(r, kAt, kBox, false, ""); },
         box(alpha(kBackground, 128))},
        {"slider fill", [](auto& s, auto& r) { s.drawSliderFill(r, kAt, kBox, 1, ""); },
         box(alpha(kSelection, 255))},
        {"disabled slider fill", [](auto& s, auto& r) { s.drawSliderFill(r, kAt, kBox, 4, ""); },
         box(alpha(kSelection, 128))},
        {"not enabled slider fill", [](auto& s, auto& r) { s.drawSliderFill(r, kAt, kBox, false, ""); },
         box(alpha(kSelection, 128))},
        {"slider fill of width 0",
         [](auto& s, auto& r) {
             // A slider at its minimum asks for a fill without width; the painter must skip it
             // instead of issuing an empty fill.
             s.drawSliderFill(r, kAt, {0, 16}, 0, "");
         },
         none},
        {"tab pane background", [](auto& s, auto& r) { s.fillTabPaneBackground(r, kAt, kBox); }, box(kPanel)},
        {"empty tab pane background",
         [](auto& s, auto& r) {
             s.fillTabPaneBackground(r, kAt, {30, 0});
         },
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        TestSkin skin;
        skin.uiScale = c.scale;
        c.paint(skin, renderer);
        EXPECT_THAT(fillsOf(renderer), ElementsAreArray(c.expected));
        // fillsOf drops calls of other kinds, so the total is compared too: the listed fills have
        // to be everything the renderer was asked to do.
        EXPECT_EQ(renderer.calls.size(), c.expected.size());
    }
}

// In styled mode a painter chooses a role, a state and a key, and leaves the drawing to drawRole.
// The cases pin down this mapping, including the painters whose last argument is a flag and not a
// state.
TEST(Painters, StyledModePaintsTheRoleInTheMappedState) {
    struct Case {
        const char* name;
        Paint paint;
        std::vector<RoleDraw> expected;
    };
    const Rect r{10, 20, 30, 16};
    const std::vector<RoleDraw> none;
    // The same number can mean different things here. For most painters 1 is Hover, but
    // drawSpinBox reads it as "focused" and gives Focus, and drawLineEditFrame gives Focus for 2
    // and Normal for -1. A true flag becomes Active for windows and titles, Focus for the tab pane
    // and Normal for grooves and fills.
    const std::vector<Case> cases = {
        {"push button focused",
         [](auto& s, auto& x) { s.drawPushButton(x, kAt, kBox, 3, "PushButton#ok"); },
         {{"PushButton", S::Focus, r, "PushButton#ok"}}},
        {"push button disabled",
         [](auto& s, auto& x) { s.drawPushButton(x, kAt, kBox, 4, ""); },
         {{"PushButton", S::Disabled, r, ""}}},
        {"tool button hover",
         [](auto& s, auto& x) { s.drawToolButton(x, kAt, kBox, 1, "ToolButton.big"); },
         {{"ToolButton", S::Hover, r, "ToolButton.big"}}},
        {"panel", [](auto& s, auto& x) { s.drawPanel(x, kAt, kBox); }, {{"Panel", S::Normal, r, ""}}},
        {"menu", [](auto& s, auto& x) { s.drawMenu(x, kAt, kBox); }, {{"Menu", S::Normal, r, ""}}},
        {"menu bar", [](auto& s, auto& x) { s.drawMenuBar(x, kAt, kBox); }, {{"MenuBar", S::Normal, r, ""}}},
        {"tool bar",
         [](auto& s, auto& x) { s.drawToolBar(x, kAt, kBox, "ToolBar#main"); },
         {{"ToolBar", S::Normal, r, "ToolBar#main"}}},
        {"menu bar item focused",
         [](auto& s, auto& x) { s.drawMenuBarItem(x, kAt, kBox, 3); },
         {{"MenuBarItem", S::Focus, r, ""}}},
        {"menu item pressed",
         [](auto& s, auto& x) { s.drawMenuItem(x, kAt, kBox, 2); },
         {{"MenuItem", S::Pressed, r, ""}}},
        {"active dialog",
         [](auto& s, auto& x) { s.drawWindow(x, kAt, kBox, "Dialog", "Dialog#d", true); },
         {{"Dialog", S::Active, r, "Dialog#d"}}},
        {"inactive window",
         [](auto& s, auto& x) { s.drawWindow(x, kAt, kBox, "Window", "", false); },
         {{"Window", S::Normal, r, ""}}},
        {"active title",
         [](auto& s, auto& x) { s.drawWindowTitle(x, kAt, kBox, true); },
         {{"WindowTitle", S::Active, r, ""}}},
        {"window button disabled",
         [](auto& s, auto& x) { s.drawWindowButton(x, kAt, kBox, 4); },
         {{"WindowButton", S::Disabled, r, ""}}},
        {"dialog button box",
         [](auto& s, auto& x) { s.drawDialogButtonBox(x, kAt, kBox); },
         {{"DialogButtonBox", S::Normal, r, ""}}},
        {"tab pane focused",
         [](auto& s, auto& x) { s.drawTabPane(x, kAt, kBox, true); },
         {{"TabPane", S::Focus, r, ""}}},
        {"current tab", [](auto& s, auto& x) { s.drawTab(x, kAt, kBox, 2); }, {{"Tab", S::Pressed, r, ""}}},
        {"line edit focused",
         [](auto& s, auto& x) { s.drawLineEdit(x, kAt, kBox, 3); },
         {{"LineEdit", S::Focus, r, ""}}},
        {"line edit frame focused",
         [](auto& s, auto& x) { s.drawLineEditFrame(x, kAt, kBox, 2); },
         {{"LineEdit", S::Focus, r, ""}}},
        {"line edit frame not focused",
         [](auto& s, auto& x) { s.drawLineEditFrame(x, kAt, kBox, -1); },
         {{"LineEdit", S::Normal, r, ""}}},
        // The default styles have no "TextEdit" key but do have "SpinBox".
        {"text edit",
         [](auto& s, auto& x) { s.drawTextEdit(x, kAt, kBox, 1); },
         {{"LineEdit", S::Hover, r, ""}}},
        {"spin box focused",
         [](auto& s, auto& x) { s.drawSpinBox(x, kAt, kBox, 1); },
         {{"SpinBox", S::Focus, r, ""}}},
        // A bool picks the enabled-flag forms: true is Normal, not state 1.
        {"groove hover",
         [](auto& s, auto& x) { s.drawScrollBarGroove(x, kAt, kBox, 1); },
         {{"ScrollBarGroove", S::Hover, r, ""}}},
        {"groove enabled",
         [](auto& s, auto& x) { s.drawScrollBarGroove(x, kAt, kBox, true); },
         {{"ScrollBarGroove", S::Normal, r, ""}}},
        {"groove not enabled",
         [](auto& s, auto& x) { s.drawScrollBarGroove(x, kAt, kBox, false); },
         {{"ScrollBarGroove", S::Disabled, r, ""}}},
        {"thumb pressed",
         [](auto& s, auto& x) { s.drawScrollBarThumb(x, kAt, kBox, 2); },
         {{"ScrollBarThumb", S::Pressed, r, ""}}},
        {"slider groove disabled",
         [](auto& s, auto& x) { s.drawSliderGroove(x, kAt, kBox, 4, "SliderGroove#v"); },
         {{"SliderGroove", S::Disabled, r, "SliderGroove#v"}}},
        {"slider groove enabled",
         [](auto& s, auto& x) { s.drawSliderGroove(x, kAt, kBox, true, ""); },
         {{"SliderGroove", S::Normal, r, ""}}},
        {"slider fill hover",
         [](auto& s, auto& x) { s.drawSliderFill(x, kAt, kBox, 1, "SliderFill#v"); },
         {{"SliderFill", S::Hover, r, "SliderFill#v"}}},
        {"slider fill not enabled",
         [](auto& s, auto& x) { s.drawSliderFill(x, kAt, kBox, false, ""); },
         {{"SliderFill", S::Disabled, r, ""}}},
        {"slider fill of width 0",
         [](auto& s, auto& x) {
             // An empty fill must not reach drawRole in either form of the painter; the next case
             // covers the missing height through the enabled-flag form.
             s.drawSliderFill(x, kAt, {0, 16}, 0, "");
         },
         none},
        {"slider fill of height 0",
         [](auto& s, auto& x) {
             s.drawSliderFill(x, kAt, {30, 0}, true, "");
         },
         none},
        {"tab pane background", [](auto& s, auto& x) { s.fillTabPaneBackground(x, kAt, kBox); }, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        StyledSkin s;
        c.paint(s.skin, renderer);
        EXPECT_THAT(rolesOf(s.skin), ElementsAreArray(c.expected));
        // Cases without a role must not paint a rounded box by another route. Plain fills stay
        // allowed, because the tab pane background is one, as checked after the loop.
        if (c.expected.empty()) {
            EXPECT_THAT(renderer.only("fillRoundedRect"), IsEmpty());
        }
    }

    RecordingRenderer renderer;
    StyledSkin s;
    // The background is a flat rectangle in the colour of TabPane's Normal record. Going through
    // drawRole would bring in the rest of the role's look, such as its border.
    s.skin.fillTabPaneBackground(renderer, kAt, kBox);
    EXPECT_THAT(fillsOf(renderer),
                ElementsAre(Fill{s.skin.lookupStyle("TabPane", S::Normal, "").background, 10, 20, 30, 16}));
    // A map with "TextEdit" paints it; one without "SpinBox" falls back to "LineEdit".
    s.skin.styles["TextEdit"];
    // The erase goes to the inner map, because indexing with [] creates a missing key. A painter's
    // fallback depends on whether the key exists, so even an empty record counts as present.
    s.skin.styles.styles.erase("SpinBox");
    s.skin.draws.clear();
    s.skin.drawTextEdit(renderer, kAt, kBox, 0);
    s.skin.drawSpinBox(renderer, kAt, kBox, 0);
    EXPECT_THAT(rolesOf(s.skin), ElementsAre(RoleDraw{"TextEdit", 0, r, ""}, RoleDraw{"LineEdit", 0, r, ""}));
}

// The arguments after the size are the button (0 for the decrement end, 1 for the increment end),
// the orientation and the state. Together the first two give the key suffix: 0 and vertical is
// ".up", 1 and vertical is ".down", 0 and horizontal is ".left".
TEST(Painters, ScrollBarButtonsDrawTheBoxTheIconOrTheChevron) {
    const Rect r{0, 0, 20, 20};
    const auto chevron = [](Color c) {
        return squares(c, 1, {{9, 10}, {10, 10}, {8, 9}, {11, 9}, {7, 8}, {12, 8}});
    };
    {
        SCOPED_TRACE("no ScrollBarButton key: the chevron alone");
        StyledSkin s;
        // Without this key no box is drawn for any state, but the arrow still has to appear,
        // darker when pressed and in the text colour otherwise.
        s.skin.styles.styles.erase("ScrollBarButton");
        for (int state : {2, 0, 3}) {
            RecordingRenderer renderer;
            s.skin.drawScrollBarButtons(renderer, {0, 0}, {20, 20}, 1, true, state);
            EXPECT_THAT(rolesOf(s.skin), IsEmpty());
            EXPECT_THAT(fillsOf(renderer), ElementsAreArray(chevron(state == 2 ? kPressedArrow : kDarkText)));
        }
    }
    {
        SCOPED_TRACE("the key, no icon: box and chevron; focus shows the Normal record");
        RecordingRenderer renderer;
        StyledSkin s;
        // State 3 arrives as Focus and is drawn as Normal, so a focused bar does not change the
        // look of its buttons. Disabled is passed on unchanged.
        s.skin.drawScrollBarButtons(renderer, {0, 0}, {20, 20}, 1, true, 3);
        s.skin.drawScrollBarButtons(renderer, {0, 0}, {20, 20}, 0, false, 4);
        EXPECT_THAT(rolesOf(s.skin),
                    ElementsAre(RoleDraw{"ScrollBarButton", S::Normal, r, "ScrollBarButton.down"},
                                RoleDraw{"ScrollBarButton", S::Disabled, r, "ScrollBarButton.left"}));
        EXPECT_THAT(iconsOf(s.skin), IsEmpty());
        // Two buttons with six chevron squares each; the boxes go through drawRole and add no
        // plain fill that would be counted here.
        EXPECT_EQ(fillsOf(renderer).size(), 12u);
    }
    // Describes one way of finding the icon. The setup edits a fresh styled skin, and the loop
    // then draws the pressed up button of it.
    struct IconCase {
        const char* name;
        std::function<void(ui::Skin&)> setUp;
        const char* icon; // the icon drawn, or null for the chevron
    };
    // The search starts at the key of the single button. If that key exists, its icon wins, and an
    // empty one passes on to the role's. If it does not exist, the fallback style's icon is taken
    // ahead of the role's. A name found this way must also be in the icon library, or the chevron
    // is drawn.
    const IconCase cases[] = {
        {"the icon key's icon",
         [](ui::Skin& k) {
             k.styles["ScrollBarButton.up"][S::Pressed].icon = "up";
             k.styles["ScrollBarButton"][S::Pressed].icon = "role";
         },
         "up"},
        {"the key without an icon: the role's",
         [](ui::Skin& k) {
             // Indexing creates the key with an empty record, which is what separates this case
             // from the next one, where the key is absent.
             k.styles["ScrollBarButton.up"];
             k.styles["ScrollBarButton"][S::Pressed].icon = "role";
         },
         "role"},
        {"no key: the fallback style's",
         [](ui::Skin& k) {
             k.styles.fallback[S::Pressed].icon = "fallback";
             k.styles["ScrollBarButton"][S::Pressed].icon = "role";
         },
         "fallback"},
        {"an icon the library lacks: the chevron",
         [](ui::Skin& k) { k.styles["ScrollBarButton.up"][S::Pressed].icon = "missing"; }, nullptr},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        StyledSkin s;
        // The names have to be in the library before the draw, since an unknown icon falls back to
        // the chevron. "missing" is left out of the text for the last case.
        s.skin.icons.loadText("icon up { } icon role { } icon fallback { }", {24, 24});
        c.setUp(s.skin);
        s.skin.drawScrollBarButtons(renderer, {0, 0}, {20, 20}, 0, true, 2);
        EXPECT_THAT(rolesOf(s.skin),
                    ElementsAre(RoleDraw{"ScrollBarButton", S::Pressed, r, "ScrollBarButton.up"}));
        const std::vector<SkinDrawCall> icons = iconsOf(s.skin);
        if (c.icon == nullptr) {
            EXPECT_THAT(icons, IsEmpty());
            EXPECT_EQ(fillsOf(renderer).size(), 6u);
            EXPECT_EQ(fillsOf(renderer)[0].color, kPressedArrow);
        } else {
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(icons[0].role, c.icon);
            EXPECT_EQ(icons[0].rect, r);
            // The icon is tinted in the same colour the chevron would have had, so both forms show
            // the press alike.
            EXPECT_EQ(icons[0].color, kPressedArrow);
            EXPECT_THAT(fillsOf(renderer), IsEmpty());
        }
    }
    {
        SCOPED_TRACE("sprite mode");
        struct SpriteCase {
            int state;
            Fill back;
            Color arrow;
        };
        // Sprite mode always has a backdrop: the opaque selection when pressed, otherwise the
        // background colour at alpha 200, or 110 when disabled. The arrow turns dark for the press
        // alone and does not fade when disabled.
        for (const SpriteCase& c : {SpriteCase{2, {alpha(kSelection, 255), 0, 0, 20, 20}, kPressedArrow},
                                    SpriteCase{4, {alpha(kBackground, 110), 0, 0, 20, 20}, kText},
                                    SpriteCase{0, {alpha(kBackground, 200), 0, 0, 20, 20}, kText}}) {
            RecordingRenderer renderer;
            TestSkin skin;
            skin.drawScrollBarButtons(renderer, {0, 0}, {20, 20}, 1, true, c.state);
            // The backdrop must come first in the list, because the chevron is painted over it.
            std::vector<Fill> expected{c.back};
            for (const Fill& f : chevron(c.arrow)) expected.push_back(f);
            EXPECT_THAT(fillsOf(renderer), ElementsAreArray(expected)) << c.state;
        }
    }
}

// An icon gets a centred square with an even side, while the chevron uses the whole button. Which
// one is drawn depends on whether the record of the button's role names a usable icon.
TEST(Painters, SpinBoxButtonsDrawAnEvenIconSquareOrTheChevron) {
    {
        RecordingRenderer renderer;
        StyledSkin s;
        s.skin.icons.loadText("icon plus { }", {24, 24});
        s.skin.styles["SpinBoxUp"][S::Normal].icon = "plus";
        s.skin.styles["SpinBoxUp"][S::Normal].textColor = rgba(0x336699ff);
        // Focus reads the Normal record: no focus look on the buttons.
        s.skin.drawSpinBoxButtons(renderer, {100, 50}, {16, 13}, true, 3);
        EXPECT_THAT(rolesOf(s.skin), ElementsAre(RoleDraw{"SpinBoxUp", S::Normal, {100, 50, 16, 13}, ""}));
        const std::vector<SkinDrawCall> icons = iconsOf(s.skin);
        ASSERT_EQ(icons.size(), 1u);
        // The shorter side, 13, is lowered to the even 12. Across, (16 - 12) / 2 = 2 gives x 102;
        // down, the spare single pixel halves to 0, so y stays 50.
        EXPECT_EQ(icons[0].rect, (Rect{102, 50, 12, 12}));
        EXPECT_EQ(icons[0].color, rgba(0x336699ff));
        EXPECT_THAT(fillsOf(renderer), IsEmpty());
    }
    {
        // Without an icon: the chevron over the whole button in the record's text colour, pointing up
        // for the up button and down for the down button.
        RecordingRenderer renderer;
        StyledSkin s;
        // Both buttons go to one renderer, so the expected squares are the up chevron followed by
        // the down chevron, each in the text colour of its own record: Hover for the first, Normal
        // for the second.
        s.skin.drawSpinBoxButtons(renderer, {0, 0}, {20, 20}, true, 1);
        s.skin.drawSpinBoxButtons(renderer, {0, 0}, {20, 20}, false, 0);
        const Color up = s.skin.lookupStyle("SpinBoxUp", S::Hover, "").textColor;
        const Color down = s.skin.lookupStyle("SpinBoxDown", S::Normal, "").textColor;
        std::vector<Fill> expected =
            squares(up, 1, {{9, 10}, {10, 10}, {8, 11}, {11, 11}, {7, 12}, {12, 12}});
        for (const Fill& f : squares(down, 1, {{9, 10}, {10, 10}, {8, 9}, {11, 9}, {7, 8}, {12, 8}}))
            expected.push_back(f);
        EXPECT_THAT(fillsOf(renderer), ElementsAreArray(expected));
        EXPECT_THAT(rolesOf(s.skin), ElementsAre(RoleDraw{"SpinBoxUp", S::Hover, {0, 0, 20, 20}, ""},
                                                 RoleDraw{"SpinBoxDown", S::Normal, {0, 0, 20, 20}, ""}));
    }
    {
        RecordingRenderer renderer;
        TestSkin skin;
        skin.drawSpinBoxButtons(renderer, {0, 0}, {20, 20}, true, 2);
        const std::vector<Fill> fills = fillsOf(renderer);
        // One backdrop and six chevron squares. The tip is at y 10 and the second pair at y 11, so
        // the arms hang below it and the arrow points up.
        ASSERT_EQ(fills.size(), 7u);
        EXPECT_EQ(fills[0], (Fill{alpha(kSelection, 255), 0, 0, 20, 20}));
        EXPECT_EQ(fills[1], (Fill{kPressedArrow, 9, 10, 1, 1}));
        EXPECT_EQ(fills[3], (Fill{kPressedArrow, 8, 11, 1, 1}));
    }
}

// The line lies in the middle of the box and stops short of both ends by a margin of 4 for tool
// bars and 6 for menus. Margin and thickness both grow with the scale.
TEST(Painters, SeparatorsAreThinCentredLinesInsideTheirMargins) {
    struct Case {
        const char* name;
        float scale;
        Paint paint;
        // A function of the colour, so the same geometry can be checked twice: once in the sprite
        // background colour and once in the colour of the separator's style.
        std::vector<Fill> (*expected)(Color);
    };
    const Case cases[] = {
        {"horizontal tool bar line", 1,
         [](auto& s, auto& r) {
             s.drawToolBarSeparator(r, {0, 0}, {40, 10}, true);
         },
         [](Color c) {
             return std::vector<Fill>{{c, 4, 4, 32, 1}};
         }},
        {"vertical tool bar line", 1,
         [](auto& s, auto& r) {
             s.drawToolBarSeparator(r, {5, 0}, {10, 40}, false);
         },
         [](Color c) {
             return std::vector<Fill>{{c, 9, 4, 1, 32}};
         }},
        {"horizontal tool bar line at 2", 2,
         [](auto& s, auto& r) {
             s.drawToolBarSeparator(r, {0, 0}, {40, 10}, true);
         },
         [](Color c) {
             return std::vector<Fill>{{c, 8, 4, 24, 2}};
         }},
        {"menu line", 1,
         [](auto& s, auto& r) {
             s.drawMenuSeparator(r, {0, 10}, {40, 9});
         },
         [](Color c) {
             return std::vector<Fill>{{c, 6, 14, 28, 1}};
         }},
        {"menu line narrower than its margins", 1,
         [](auto& s, auto& r) {
             s.drawMenuSeparator(r, {0, 0}, {5, 9});
         },
         [](Color c) {
             return std::vector<Fill>{{c, 6, 4, 0, 1}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r1;
        RecordingRenderer r2;
        TestSkin sprite;
        sprite.uiScale = c.scale;
        c.paint(sprite, r1);
        EXPECT_THAT(fillsOf(r1), ElementsAreArray(c.expected(kBackground)));

        StyledSkin styled;
        styled.skin.uiScale = c.scale;
        // The role to style is derived from the case's name, so a menu case must keep the word
        // "menu" in its name and a tool bar case must not contain it.
        const bool menu = std::string(c.name).find("menu") != std::string::npos;
        // The two roles get different colours, so a painter that read the other separator's record
        // would fail the comparison.
        const Color line = rgba(menu ? 0x0a0b0cff : 0x0d0e0fff);
        styled.skin.styles[menu ? "MenuSeparator" : "ToolBarSeparator"][S::Normal].background = line;
        c.paint(styled.skin, r2);
        EXPECT_THAT(fillsOf(r2), ElementsAreArray(c.expected(line)));
    }
}

// The frame leaves room for the title: the last numbers are the opening's start, relative to the
// box, and its width. How that is done depends on the style, since square frames are drawn from
// bars while rounded ones are stroked as one shape.
TEST(Painters, GroupBoxOpensItsTopEdgeForTheTitle) {
    {
        SCOPED_TRACE("sprite: text colour, a line of the unrounded scale");
        RecordingRenderer r;
        TestSkin skin;
        skin.uiScale = 1.5f;
        skin.drawGroupBox(r, {0, 0}, {100, 50}, 10, 20, "");
        EXPECT_THAT(fillsOf(r), ElementsAre(Fill{kText, 0, 0, 10, 1.5f}, Fill{kText, 30, 0, 70, 1.5f},
                                            Fill{kText, 0, 48.5f, 100, 1.5f}, Fill{kText, 0, 0, 1.5f, 50},
                                            Fill{kText, 98.5f, 0, 1.5f, 50}));
    }
    // The border colour the styled skin gives a group box when the test does not set its own.
    const Color border = rgba(0x3d4449ff);
    {
        SCOPED_TRACE("square and transparent: bars only, the opening left empty");
        RecordingRenderer r;
        StyledSkin s;
        s.skin.drawGroupBox(r, {0, 0}, {100, 50}, 10, 20, "");
        // Checks the kind of every call, because a rounded stroke or a filled background would
        // close the opening without showing up among the plain fills.
        EXPECT_THAT(r.ops(), testing::Each(testing::Eq("fillRect")));
        EXPECT_THAT(fillsOf(r), ElementsAre(Fill{border, 0, 0, 10, 1}, Fill{border, 30, 0, 70, 1},
                                            Fill{border, 0, 49, 100, 1}, Fill{border, 0, 0, 1, 50},
                                            Fill{border, 99, 0, 1, 50}));
    }
    {
        SCOPED_TRACE("square and opaque, from the object key, border scaled");
        RecordingRenderer r;
        StyledSkin s;
        s.skin.uiScale = 1.5f;
        // The record of the object's key is edited, and the same key is passed to the painter
        // below. The plain GroupBox role stays untouched, so the expected colours can come from
        // this key alone.
        ui::StateStyle& g = s.skin.styles["GroupBox#opts"][S::Normal];
        g.background = rgba(0x112233ff);
        g.borderColor = rgba(0x445566ff);
        g.borderWidth = 2;
        s.skin.drawGroupBox(r, {0, 0}, {100, 50}, 10, 20, "GroupBox#opts");
        const std::vector<Fill> fills = fillsOf(r);
        // The background comes first and is followed by five bars. The border is 2 * 1.5 = 3
        // thick, so the right bar starts at 100 - 3 = 97.
        ASSERT_EQ(fills.size(), 6u);
        EXPECT_EQ(fills[0], (Fill{rgba(0x112233ff), 0, 0, 100, 50}));
        EXPECT_EQ(fills[1], (Fill{rgba(0x445566ff), 0, 0, 10, 3}));
        EXPECT_EQ(fills[5], (Fill{rgba(0x445566ff), 97, 0, 3, 50}));
    }
    // A rounded border cannot be stroked with a piece missing. It is stroked whole, and a small
    // fill then covers the part behind the title. The opening field is that fill's colour and is
    // not looked at when gapWidth is 0.
    struct Rounded {
        const char* name;
        Color background;
        int gapWidth;
        std::vector<std::string> ops;
        Color opening;
    };
    const Rounded rounded[] = {
        {"rounded and transparent: the opening in the skin background",
         {0, 0, 0, 0},
         20,
         {"strokeRoundedRect", "fillRect"},
         kDarkBackground},
        {"rounded and opaque: the opening in the box background",
         rgba(0x112233ff),
         20,
         {"fillRoundedRect", "strokeRoundedRect", "fillRect"},
         rgba(0x112233ff)},
        {"rounded without a title", rgba(0x112233ff), 0, {"fillRoundedRect", "strokeRoundedRect"}, {}},
    };
    for (const Rounded& c : rounded) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        StyledSkin s;
        s.skin.uiScale = 2;
        ui::StateStyle& g = s.skin.styles["GroupBox"][S::Normal];
        g.background = c.background;
        // One rounded corner is enough to switch the whole box from bars to the rounded calls. Its
        // radius 3 is scaled by 2 to the 6 expected below.
        g.radiusBottomLeft = 3;
        s.skin.drawGroupBox(r, {5, 6}, {100, 50}, 10, c.gapWidth, "");
        EXPECT_THAT(r.ops(), ElementsAreArray(c.ops));
        for (const RendererCall& call : r.calls) {
            if (call.op == "strokeRoundedRect") {
                EXPECT_EQ(call.color, packColor(border));
                EXPECT_EQ(call.radius, 6);
                EXPECT_EQ(call.thickness, 2);
            }
            if (call.op == "fillRoundedRect") {
                EXPECT_EQ(call.radius, 6);
            }
        }
        if (c.gapWidth > 0) {
            // The cover is the last fill, over the border: x 5 + 10 = 15, y 6, and as high as the
            // border is thick, 1 * 2 = 2. Painted any earlier, it would be struck through by the
            // stroke.
            EXPECT_EQ(fillsOf(r).back(), (Fill{c.opening, 15, 6, 20, 2}));
        }
    }
}

// The frame number holds two facts: 0 to 2 are the unchecked normal, hover and pressed looks, and
// 3 to 5 the checked ones. The disabled and focused flags come separately and take precedence over
// what the frame says.
TEST(Painters, CheckBoxIndicatorPicksTheBoxStateAndTheMarkColour) {
    struct Case {
        const char* name;
        int frame;
        bool disabled, focused, indicatorFill;
        int boxState;
        bool mark;
        bool markInTextColour;
    };
    // The box state is settled in this order: disabled, focused, checked with indicatorFill,
    // hover, and otherwise Normal, so pressed has no look of its own. Frame 1 with both flags set
    // therefore gives Disabled. The mark takes the Checked text colour when the box is filled and
    // enabled, because the accent would vanish on an accent-coloured fill; in the other cases it
    // uses the accent itself.
    const Case cases[] = {
        {"unchecked", 0, false, false, false, S::Normal, false, false},
        {"unchecked hover", 1, false, false, false, S::Hover, false, false},
        {"unchecked pressed draws Normal", 2, false, false, false, S::Normal, false, false},
        {"checked hover without fill", 4, false, false, false, S::Hover, true, false},
        {"checked hover with fill", 4, false, false, true, S::Checked, true, true},
        {"checked, filled, disabled", 4, true, false, true, S::Disabled, true, false},
        {"checked, filled, focused", 3, false, true, true, S::Focus, true, true},
        {"checked pressed", 5, false, false, false, S::Normal, true, false},
        {"unchecked focused", 0, false, true, false, S::Focus, false, false},
        {"unchecked disabled", 1, true, true, false, S::Disabled, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        StyledSkin s;
        ui::StateStyle& k = s.skin.styles["CheckBox"][S::Checked];
        k.indicatorFill = c.indicatorFill;
        k.textColor = rgba(0x010203ff);
        EXPECT_EQ(s.skin.drawCheckBoxIndicator(r, {5, 7}, c.frame, c.disabled, c.focused), (Size{16, 16}));
        EXPECT_THAT(rolesOf(s.skin), ElementsAre(RoleDraw{"CheckBox", c.boxState, {5, 7, 16, 16}, ""}));
        const std::vector<SkinDrawCall> icons = iconsOf(s.skin);
        if (!c.mark) {
            EXPECT_THAT(icons, IsEmpty());
            // Without a mark there is no icon call to index, so the checks below must be skipped.
            continue;
        }
        ASSERT_EQ(icons.size(), 1u);
        // No sheet applied: the built-in mark, in the Checked background (the accent) by default.
        EXPECT_EQ(icons[0].role, ui::kCheckmarkIcon);
        // The mark is inset by one style unit on each side: 5 + 1, 7 + 1 and 16 - 2 = 14.
        EXPECT_EQ(icons[0].rect, (Rect{6, 8, 14, 14}));
        EXPECT_EQ(icons[0].color, c.markInTextColour ? rgba(0x010203ff) : rgba(0x00e676ff));
    }
}

// The indicator is 16 style units square unless the CheckBox role says otherwise, and the mark can
// be named by the Checked record. At scale 2 that is a box of 32 with the mark inset by 2, leaving
// 28.
TEST(Painters, CheckBoxIndicatorSizeAndMarkComeFromTheStyle) {
    {
        RecordingRenderer r;
        StyledSkin s;
        s.skin.uiScale = 2;
        EXPECT_EQ(s.skin.drawCheckBoxIndicator(r, {0, 0}, 3, false, false), (Size{32, 32}));
        ASSERT_EQ(iconsOf(s.skin).size(), 1u);
        EXPECT_EQ(iconsOf(s.skin)[0].rect, (Rect{2, 2, 28, 28}));
    }
    {
        // The plain role sizes it; an object key never does.
        StyledSkin s;
        s.skin.styles["CheckBox"][S::Normal].width = 20;
        // A size that is not positive counts as unset, so the height returns to 16 while the valid
        // width 20 is kept.
        s.skin.styles["CheckBox"][S::Normal].height = -3;
        s.skin.styles["CheckBox#big"][S::Normal].width = 40;
        EXPECT_EQ(s.skin.checkBoxIndicatorSize(), (Size{20, 16}));
    }
    struct MarkCase {
        const char* icon;
        const char* drawn;
    };
    // A name the library does not hold is replaced by the built-in mark, so a checked box never
    // looks unchecked because of a wrong icon name.
    for (const MarkCase& c : {MarkCase{"tick", "tick"}, MarkCase{"unknown", ui::kCheckmarkIcon}}) {
        SCOPED_TRACE(c.icon);
        RecordingRenderer r;
        StyledSkin s;
        s.skin.icons.loadText("icon tick { }", {24, 24});
        s.skin.styles["CheckBox"][S::Checked].icon = c.icon;
        s.skin.drawCheckBoxIndicator(r, {0, 0}, 3, false, false);
        ASSERT_EQ(iconsOf(s.skin).size(), 1u);
        EXPECT_EQ(iconsOf(s.skin)[0].role, c.drawn);
    }
}

// Radio frames are numbered like those of the check box, with 3 and above checked. The styled mode
// draws a role box and a dot icon, while sprite mode composes the indicator from two textures.
TEST(Painters, RadioIndicatorInBothModes) {
    {
        SCOPED_TRACE("styled");
        RecordingRenderer r;
        StyledSkin s;
        ui::Style& radio = s.skin.styles["RadioButton"];
        radio[S::Checked].background = rgba(0x0000ffff);
        radio[S::Checked].textColor = rgba(0xff0000ff);
        EXPECT_EQ(s.skin.drawRadioIndicator(r, {0, 0}, 1), (Size{16, 16}));
        // Checked and pressed: the box falls back to Normal and the dot takes the Checked
        // background. Once indicatorFill is set, the box becomes Checked and the dot changes to
        // the text colour to stand out from it.
        s.skin.drawRadioIndicator(r, {0, 0}, 5);
        radio[S::Checked].indicatorFill = true;
        s.skin.drawRadioIndicator(r, {0, 0}, 3);
        EXPECT_THAT(rolesOf(s.skin), ElementsAre(RoleDraw{"RadioButton", S::Hover, {0, 0, 16, 16}, ""},
                                                 RoleDraw{"RadioButton", S::Normal, {0, 0, 16, 16}, ""},
                                                 RoleDraw{"RadioButton", S::Checked, {0, 0, 16, 16}, ""}));
        const std::vector<SkinDrawCall> dots = iconsOf(s.skin);
        // Three indicators but two dots, since the first one, frame 1, is unchecked. A dot is half
        // the indicator's size and centred, so 8 wide at offset 4.
        ASSERT_EQ(dots.size(), 2u);
        EXPECT_EQ(dots[0].role, ui::kRadioDotIcon);
        EXPECT_EQ(dots[0].rect, (Rect{4, 4, 8, 8}));
        EXPECT_EQ(dots[0].color, rgba(0x0000ffff));
        EXPECT_EQ(dots[1].color, rgba(0xff0000ff));
    }
    {
        SCOPED_TRACE("styled shape");
        RecordingRenderer r;
        StyledSkin s;
        s.skin.icons.loadText("icon ring { }", {24, 24});
        // A shape the library knows replaces the role box entirely, so no drawRole call is
        // expected. It is tinted with the border colour and fills the scaled indicator, 16 * 1.5 =
        // 24.
        s.skin.styles["RadioButton"][S::Hover].shape = "ring";
        s.skin.styles["RadioButton"][S::Hover].borderColor = rgba(0x00ff00ff);
        s.skin.uiScale = 1.5f;
        EXPECT_EQ(s.skin.drawRadioIndicator(r, {3, 3}, 1), (Size{24, 24}));
        EXPECT_THAT(rolesOf(s.skin), IsEmpty());
        ASSERT_EQ(iconsOf(s.skin).size(), 1u);
        EXPECT_EQ(iconsOf(s.skin)[0].rect, (Rect{3, 3, 24, 24}));
        EXPECT_EQ(iconsOf(s.skin)[0].color, rgba(0x00ff00ff));
    }
    {
        SCOPED_TRACE("sprite: backdrop disc, ring, dot");
        RecordingRenderer r;
        TestSkin skin;
        skin.uiScale = 2;
        EXPECT_EQ(skin.drawRadioIndicator(r, {10, 10}, 3), (Size{32, 32}));
        skin.drawRadioIndicator(r, {10, 10}, 0);
        const std::vector<RendererCall> images = r.only("drawImage");
        // The checked indicator takes three images, backdrop, ring and dot, and the unchecked one
        // just the first two. The backdrop is 0.78 * 32 = 24.96 wide, a little smaller than the
        // ring so that its edge hides under it, and the dot is 0.42 * 32 = 13.44.
        ASSERT_EQ(images.size(), 5u);
        const Color accent = alpha(kSelection, 255);
        EXPECT_EQ(images[0].color, packColor(kPanel));
        EXPECT_NEAR(images[0].width, 0.78f * 32, 1e-4);
        EXPECT_NEAR(images[0].x, 10 + (32 - 0.78f * 32) / 2, 1e-4);
        EXPECT_EQ(images[1].color, packColor(accent));
        EXPECT_EQ(images[1].x, 10);
        EXPECT_EQ(images[1].width, 32);
        EXPECT_EQ(images[2].color, packColor(accent));
        EXPECT_NEAR(images[2].width, 0.42f * 32, 1e-4);
        // Backdrop and dot are the same disc texture at different sizes and tints; the ring has a
        // texture of its own.
        EXPECT_EQ(images[2].texture, images[0].texture);
        EXPECT_NE(images[1].texture, images[0].texture);
        EXPECT_EQ(images[4].color, packColor(kText)); // unchecked, not hovered: the ring in the text colour
    }
}

TEST(Painters, SliderHandleIsAKnobOfDiscAndRing) {
    {
        RecordingRenderer r;
        TestSkin skin;
        skin.drawSliderHandle(r, {0, 0}, {40, 20}, 4, "");
        const std::vector<RendererCall> images = r.only("drawImage");
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].color, packColor(alpha(kPanel, 128)));
        EXPECT_NEAR(images[0].x, 20 - 0.43f * 20, 1e-4);
        EXPECT_NEAR(images[0].y, 10 - 0.43f * 20, 1e-4);
        EXPECT_NEAR(images[0].width, 0.86f * 20, 1e-4);
        EXPECT_EQ(images[1].color, packColor(kText));
        EXPECT_EQ(images[1].x, 10);
        EXPECT_EQ(images[1].y, 0);
        EXPECT_EQ(images[1].width, 20);
        EXPECT_EQ(images[1].s1, 1);
        EXPECT_EQ(images[1].t1, 1);
    }
    {
        RecordingRenderer r;
        RecordingRenderer shaped;
        StyledSkin s;
        // Disc and ring take the background and border colours of the object key's record for the
        // given state, so the same key has to be passed to the painter.
        ui::StateStyle& h = s.skin.styles["SliderHandle#vol"][S::Pressed];
        h.background = rgba(0x111111ff);
        h.borderColor = rgba(0x222222ff);
        s.skin.drawSliderHandle(r, {0, 0}, {20, 20}, 2, "SliderHandle#vol");
        const std::vector<RendererCall> images = r.only("drawImage");
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].color, packColor(rgba(0x111111ff)));
        EXPECT_EQ(images[1].color, packColor(rgba(0x222222ff)));
        // A shape the library knows replaces the knob.
        s.skin.icons.loadText("icon knob { layer: fill; shape: circle 12 12 8; }", {24, 24});
        // The reference still points at the record in use, so setting the shape here affects the
        // second draw. The shape is drawn as a texture of its own in the background colour, with
        // neither disc nor ring.
        h.shape = "knob";
        s.skin.drawSliderHandle(shaped, {0, 0}, {20, 20}, 2, "SliderHandle#vol");
        EXPECT_THAT(shaped.only("drawImage"), IsEmpty());
        ASSERT_EQ(shaped.only("drawTexture").size(), 1u);
        EXPECT_EQ(shaped.only("drawTexture")[0].color, packColor(rgba(0x111111ff)));
    }
}

// The disc and the ring are made on first use and kept with the skin for as long as it draws to
// the same renderer. Six painter calls here share one pair.
TEST(Painters, KnobTexturesAreMadeOncePerSkinAndRenderer) {
    // Both renderers stand outside the skin's scope, because the skin destroys its textures
    // through the renderer when it ends and the calls are counted afterwards.
    RecordingRenderer first;
    RecordingRenderer second;
    {
        TestSkin skin;
        for (int i = 0; i < 4; ++i) skin.drawSliderHandle(first, {0, 0}, {20, 20}, 0, "");
        skin.drawRadioIndicator(first, {0, 0}, 3);
        skin.drawDisc(first, rgba(0xffffffff), 0, 0, 8);
        const std::vector<RendererCall> made = first.only("createTexture");
        // Two textures for all the calls above, the disc created before the ring. The following
        // checks rely on that order to match the handles.
        ASSERT_EQ(made.size(), 2u);
        for (const RendererCall& c : made) {
            EXPECT_EQ(c.width, 64);
            EXPECT_EQ(c.height, 64);
            EXPECT_TRUE(c.linear);
        }
        EXPECT_TRUE(skin.knobTexturesReady);
        EXPECT_EQ(skin.discTexture, made[0].texture);
        EXPECT_EQ(skin.ringTexture, made[1].texture);

        // Pixels are stored row by row with four bytes each, in the order red, green, blue, alpha.
        // Row 32 and column 32 start at byte (32 * 64 + 32) * 4 = 8320.
        const auto pixel = [&](TextureHandle t, int row, int column) {
            const std::vector<std::uint8_t>& p = first.createdPixels.at(t);
            const std::size_t at =
                (static_cast<std::size_t>(row) * 64 + static_cast<std::size_t>(column)) * 4;
            return rgba(std::uint32_t{p[at]} << 24 | std::uint32_t{p[at + 1]} << 16 |
                        std::uint32_t{p[at + 2]} << 8 | p[at + 3]);
        };
        EXPECT_EQ(pixel(skin.discTexture, 32, 32), rgba(0xfcffffff));
        EXPECT_EQ(pixel(skin.discTexture, 0, 0).a, 0);
        EXPECT_EQ(pixel(skin.ringTexture, 32, 32).a, 0);
        EXPECT_EQ(pixel(skin.ringTexture, 32, 59), rgba(0xeeffffff));
        // The ring is a band: opaque between the radii, clear in the middle and outside.
        EXPECT_EQ(pixel(skin.ringTexture, 32, 5).a, 255);
        EXPECT_EQ(pixel(skin.ringTexture, 0, 0).a, 0);

        // Another renderer gets its own pair, and the first one's are destroyed.
        skin.drawRing(second, rgba(0xffffffff), 0, 0, 8);
        EXPECT_EQ(second.only("createTexture").size(), 2u);
        EXPECT_EQ(first.only("destroyTexture").size(), 2u);
        EXPECT_THAT(first.resourceClients(), IsEmpty());
        EXPECT_EQ(second.resourceClients().size(), 1u);
    }
    // The skin's end destroys them where they live.
    EXPECT_EQ(second.only("destroyTexture").size(), 2u);
    EXPECT_THAT(second.resourceClients(), IsEmpty());
}

// After a lost context the old handles mean nothing, so the skin resets them to 0 and clears its
// ready flag. The next draw then creates a second pair, four textures in total, and must draw with
// the new handle.
TEST(Painters, KnobTexturesAreMadeAgainAfterTheRendererDroppedThem) {
    RecordingRenderer renderer;
    TestSkin skin;
    skin.drawRing(renderer, rgba(0xffffffff), 0, 0, 8);
    // An assertion that stops the test, because the next step indexes the first client.
    ASSERT_EQ(renderer.resourceClients().size(), 1u);
    // The renderer's textures became invalid (a lost context): the skin forgets its handles.
    renderer.resourceClients()[0]->invalidateResources();
    EXPECT_FALSE(skin.knobTexturesReady);
    EXPECT_EQ(skin.discTexture, 0u);
    skin.drawRing(renderer, rgba(0xffffffff), 0, 0, 8);
    EXPECT_EQ(renderer.only("createTexture").size(), 4u);
    EXPECT_EQ(renderer.only("drawImage").back().texture, skin.ringTexture);
}

} // namespace
} // namespace wy::test
