// The skin's lookup, queries, size hints, fonts and role painting, in sprite and styled mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>

#include "wyui/font.h"
#include "wyui/skin.h"
#include "wyui_test/probe_widget.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ui::rgba;
using S = ui::StyleState;

// In sprite mode the fixed text colour, which the text and border queries below give for every
// role and state tried.
constexpr Color kSpriteText = rgba(0x75563cff);

// Sides in the order left, top, right, bottom. They start at 0, and the defaulted comparison lets
// a test check all four at once.
struct Pad {
    int l = 0, t = 0, r = 0, b = 0;
    friend bool operator==(const Pad&, const Pad&) = default;
};

// Collects the skin's four output arguments into one value that a single expectation can compare.
// The key comes last here, as it does in the skin's own call, and may be left out.
Pad paddingOf(const ui::Skin& skin, const std::string& role, int state, const std::string& key = "") {
    Pad p;
    skin.padding(role, state, p.l, p.t, p.r, p.b, key);
    return p;
}

// Like paddingOf, but for the room a shadow needs outside the box, and without an object key.
Pad outsetsOf(const ui::Skin& skin, const std::string& role, int state = 0) {
    Pad p;
    skin.shadowOutsets(role, state, p.l, p.t, p.r, p.b, "");
    return p;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Pad. A
// failed comparison then prints the four sides instead of raw bytes.
void PrintTo(const Pad& p, std::ostream* os) {
    *os << p.l << " " << p.t << " " << p.r << " " << p.b;
}

// A styled TestSkin with a recording cache.
struct StyledSkin {
    // The order of these members matters. The skin must exist before the initialiser of cache
    // installs the recording cache in it, and the constructor body then loads the styles with that
    // cache already in place.
    TestSkin skin;
    BoxCacheLog cache = installRecordingCache(skin);
    StyledSkin() { skin.loadStyledSkin("", ""); }
};

// Without a loaded sheet the skin answers from fixed sprite values. Colours do not depend on role
// or state, size hints fall back to 32 by 32, and the styled drawing calls leave the renderer
// untouched.
TEST(Skin, FreshSkinAnswersInSpriteMode) {
    TestSkin skin;
    RecordingRenderer renderer;
    EXPECT_FALSE(skin.styled);
    EXPECT_EQ(skin.pixelSize, 16);
    EXPECT_EQ(skin.styleBoxCache, nullptr);
    EXPECT_EQ(skin.colors.panel, rgba(0xf1daa6ff));
    EXPECT_EQ(skin.colors.selection, rgba(0x4a7ac080));
    // A role that has no style is in the list on purpose: it must get the same colours as the
    // known ones.
    for (const char* role : {"PushButton", "MenuItem", "NoSuchRole"}) {
        SCOPED_TRACE(role);
        for (int state : {0, 1, 3, 4}) {
            EXPECT_EQ(skin.textColor(role, state, ""), kSpriteText);
            EXPECT_EQ(skin.backgroundColor(role, state, ""), rgba(0xa07a54ff));
            EXPECT_EQ(skin.borderColor(role, state, ""), kSpriteText);
            EXPECT_EQ(skin.styleStateTextColor(role, state, ""), kSpriteText);
        }
    }
    EXPECT_EQ(skin.menuBarItemTextColor(1), kSpriteText);
    EXPECT_EQ(skin.menuItemTextColor(2), kSpriteText);
    EXPECT_EQ(skin.windowTitleTextColor(true), kSpriteText);
    EXPECT_EQ(skin.windowButtonTextColor(1), kSpriteText);
    // The map holds the default styles in sprite mode too.
    EXPECT_EQ(paddingOf(skin, "PushButton", 0), (Pad{14, 6, 14, 6}));
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{32, 32}));
    EXPECT_EQ(skin.toolButtonSizeHint(), (Size{32, 32}));
    EXPECT_EQ(skin.lineEditHeight(), 0);
    // All three calls must return without a draw, since this skin is not styled and has no box
    // cache to ask.
    skin.drawRole(renderer, "PushButton", 0, {0, 0}, {40, 20}, "");
    skin.drawRoleShadow(renderer, "PushButton", 0, {0, 0}, {40, 20}, "");
    skin.drawRoleInnerShadow(renderer, "PushButton", 0, {0, 0}, {40, 20}, "");
    EXPECT_THAT(renderer.calls, IsEmpty());
}

// The hint grows with the normal button's nine-patch. A patch with a zero height counts as absent,
// which leaves the 32 by 32 fallback.
TEST(Skin, SpritePushButtonHintUsesAUsableNinePatch) {
    TestSkin skin;
    skin.buttonNinePatches[0] = {0, 0, 30, 0, 20, 9, 20, 9};
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{32, 32})); // height 0: not usable
    skin.buttonNinePatches[0].height = 30;
    // The side insets 20 + 20 plus 8 give 48. The height stays at the floor of 32, because the
    // insets 9 + 9 and the line of 14 plus 8 are both smaller.
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{48, 32}));
    skin.lineHeightPx = 30;
    // A line of 30 plus 8 is 38, which now passes the floor of 32.
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{48, 38}));
    skin.buttonNinePatches[0].insetTop = 40;
    // The vertical insets are now 40 + 9 = 49, more than the 38 that the line asks for, so the
    // largest of the candidates wins.
    EXPECT_EQ(skin.pushButtonSizeHint().height, 49);
    EXPECT_EQ(skin.toolButtonSizeHint(), skin.pushButtonSizeHint());
}

// A widget gives one key, made from its object name if it has one and otherwise from its style
// class. The skin looks up that key and falls back to the plain role when no style is stored under
// it.
TEST(Skin, LookupFollowsTheWidgetsStyleKey) {
    StyledSkin s;
    ui::Skin& skin = s.skin;
    // Blanks every state first, so that the blue text set next is the only thing this class style
    // defines.
    skin.styles["PushButton.big"].fill({});
    skin.styles["PushButton.big"][S::Normal].textColor = rgba(0x0000aaff);
    auto button = std::make_shared<ProbeWidget>();
    button->objectName = "ok";
    button->styleClass = "big";
    const std::string key = button->styleKey("PushButton");
    EXPECT_EQ(key, "PushButton#ok");
    // The name wins over the class when the key is built, and no style exists for that name. The
    // lookup therefore ends at the plain PushButton colour, not at the blue of the class.
    EXPECT_EQ(skin.textColor("PushButton", 0, key), rgba(0xeff0f1ff));
    button->objectName.clear();
    // With the name cleared the key is built from the class, so the blue is found.
    EXPECT_EQ(skin.textColor("PushButton", 0, button->styleKey("PushButton")), rgba(0x0000aaff));
    EXPECT_TRUE(skin.hasStyle("PushButton.big"));
    EXPECT_FALSE(skin.hasStyle("PushButton#ok"));
    EXPECT_EQ(skin.borderWidth("TabPane"), 2);
    EXPECT_EQ(skin.borderWidth("TextEdit"), 1);
}

// The colour queries take a widget state and translate it to a style state, while
// styleStateTextColor takes the style state as it is. The two numberings agree up to 2 and part
// from 3 on.
TEST(Skin, WidgetStatesMapAndStyleStatesDoNot) {
    StyledSkin s;
    ui::Skin& skin = s.skin;
    ui::Style& style = skin.styles["Probe"];
    for (int i = 0; i < ui::kStyleStateCount; ++i) {
        // Writes the state's own index into a different channel for text, background and border.
        // The colour read back then tells which state was used, and a query that read the wrong
        // property would show up as well.
        style[static_cast<std::size_t>(i)].textColor = {static_cast<std::uint8_t>(i), 0, 0, 255};
        style[static_cast<std::size_t>(i)].background = {0, static_cast<std::uint8_t>(i), 0, 255};
        style[static_cast<std::size_t>(i)].borderColor = {0, 0, static_cast<std::uint8_t>(i), 255};
    }
    struct Case {
        int state;
        int viaWidgetState;
        int viaStyleState;
    };
    // State 3 is Focus for a widget but Checked for a style, and 4 is Disabled against Focus.
    // Numbers outside either range, such as -1 and 7, fall back to Normal instead of indexing past
    // the array.
    const Case cases[] = {
        {-1, S::Normal, S::Normal},  {0, S::Normal, S::Normal},   {1, S::Hover, S::Hover},
        {2, S::Pressed, S::Pressed}, {3, S::Focus, S::Checked},   {4, S::Disabled, S::Focus},
        {5, S::Normal, S::Active},   {6, S::Normal, S::Disabled}, {7, S::Normal, S::Normal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(skin.textColor("Probe", c.state, "").r, c.viaWidgetState);
        EXPECT_EQ(skin.backgroundColor("Probe", c.state, "").g, c.viaWidgetState);
        EXPECT_EQ(skin.borderColor("Probe", c.state, "").b, c.viaWidgetState);
        EXPECT_EQ(skin.styleStateTextColor("Probe", c.state, "").r, c.viaStyleState);
    }
}

// These shortcuts take only a state, or an active flag for the window title, and read the loaded
// style of the role they are named for.
TEST(Skin, NamedRoleColoursReadTheirRolesWithoutObjectKey) {
    StyledSkin s;
    const ui::Skin& skin = s.skin;
    EXPECT_EQ(skin.menuBarItemTextColor(1), rgba(0x1b1e20ff));
    EXPECT_EQ(skin.menuBarItemTextColor(4), rgba(0x444b52ff));
    EXPECT_EQ(skin.menuItemTextColor(3), rgba(0x1b1e20ff));
    // State 9 is outside the range of states and must still yield a colour.
    EXPECT_EQ(skin.menuItemTextColor(9), rgba(0xeff0f1ff));
    EXPECT_EQ(skin.windowTitleTextColor(true), rgba(0xeff0f1ff));
    EXPECT_EQ(skin.windowTitleTextColor(false), rgba(0x8a9096ff));
    EXPECT_EQ(skin.windowButtonTextColor(2), rgba(0xffffffff));
    EXPECT_EQ(skin.windowButtonTextColor(0), rgba(0xeff0f1ff));
}

// Padding and border are style units and grow with uiScale, while the line height of 14 comes from
// the test skin and does not. The tool button also keeps its side padding and its minimum size in
// plain pixels.
TEST(Skin, StyledSizeHintsScaleTheirStyleUnitsButToolButtonConstantsStayPixels) {
    StyledSkin s;
    TestSkin& skin = s.skin;
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{48, 28}));
    // The width 16 + 8 = 24 is raised to 28. The height 14 + 10 + 2 = 26 is already over its
    // minimum of 24.
    EXPECT_EQ(skin.toolButtonSizeHint(), (Size{28, 26}));
    EXPECT_EQ(skin.lineEditHeight(), 26);

    // Assigned directly, not through setUiScale, since these queries read the field at the time of
    // the call.
    skin.uiScale = 1.5f;
    EXPECT_EQ(paddingOf(skin, "LineEdit", 0), (Pad{12, 8, 12, 8})); // 7.5 rounds away from zero
    // Paddings 14 + 14 scale as one sum: lroundf(42) + lroundf(24) = 66, under the minimum 72.
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{72, 36})); // 14 + 18 + 3 is under lroundf(24 × 1.5)
    EXPECT_EQ(skin.lineEditHeight(), 14 + 15 + 3);

    struct Case {
        float scale;
        Size tool;
    };
    // Padding 8 5 8 5: width lroundf(16 S) + 8, height 14 + lroundf(10 S) + 2.
    const Case cases[] = {{0.25f, {28, 24}}, {1.0f, {28, 26}}, {2.0f, {40, 36}}, {8.0f, {136, 96}}};
    // At 0.25 both minimums apply, as 4 + 8 = 12 gives way to 28 and 14 + 3 + 2 = 19 to 24. At 2
    // the sums win: 32 + 8 = 40 and 14 + 20 + 2 = 36.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        skin.uiScale = c.scale;
        EXPECT_EQ(skin.toolButtonSizeHint(), c.tool);
    }
    skin.uiScale = 0.25f;
    // The minimum width shrinks with the scale, to 48 × 0.25 = 12, and just beats 7 + 4 = 11. In
    // the height, 12 units of padding become 3 and 2 units of border become 0.5, rounded to 1.
    EXPECT_EQ(skin.pushButtonSizeHint(), (Size{12, 14 + 3 + 1}));
}

// A side's outset is the blur plus or minus the offset, scaled, rounded and held at 0 or more.
// Without a box cache no shadow would be drawn, so the outsets are 0 even for an enabled one.
TEST(Skin, ShadowOutsetsNeedACacheAndAShadowButNotABlur) {
    TestSkin plain;
    plain.styles["Box"][S::Normal].boxShadow = {true, -3, 2, 0, rgba(0x00000040)};
    EXPECT_EQ(outsetsOf(plain, "Box"), (Pad{}));

    StyledSkin s;
    ui::Skin& skin = s.skin;
    // A reference into the skin's own style, so each assignment below is seen by the next query.
    ui::ShadowSpec& shadow = skin.styles["Box"][S::Normal].boxShadow;
    shadow = {true, -3, 2, 0, rgba(0x00000040)};
    // With no blur, an offset of -3 across and 2 down reaches out 3 on the left and 2 at the
    // bottom. The opposite sides would be -3 and -2 and become 0.
    EXPECT_EQ(outsetsOf(skin, "Box"), (Pad{3, 0, 0, 2}));
    shadow = {true, 1, -2, 4, rgba(0x00000040)};
    skin.uiScale = 1.5f;
    // The sum is scaled before rounding: left (4 - 1) × 1.5 = 4.5 gives 5, and right (4 + 1) × 1.5
    // = 7.5 gives 8. Rounding the offset on its own would make the left side 6 - 2 = 4.
    EXPECT_EQ(outsetsOf(skin, "Box"), (Pad{5, 9, 8, 3}));
    shadow.enabled = false;
    EXPECT_EQ(outsetsOf(skin, "Box"), (Pad{}));
    EXPECT_EQ(outsetsOf(skin, "Box", S::Hover), (Pad{}));
}

// Sheet values may be any int32: no query overflows, sums and products clamp into int32.
TEST(Skin, QueriesAndDrawRoleSurviveInt32ExtremesInEveryLength) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t v : {kMax, kMin}) {
        // At 1.5 the scaled value itself leaves the int32 range, while at 1 only the sums do, so
        // both places that must clamp are reached.
        for (float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::to_string(v) + " at " + std::to_string(scale));
            StyledSkin s;
            TestSkin& skin = s.skin;
            skin.uiScale = scale;
            // One style with the extreme in all its lengths, shared by every state of every role
            // that the queries below read.
            ui::StateStyle r;
            r.borderWidth = r.radiusTopLeft = r.radiusTopRight = r.radiusBottomRight = r.radiusBottomLeft = v;
            r.paddingLeft = r.paddingTop = r.paddingRight = r.paddingBottom = v;
            r.width = r.height = r.spacing = r.textOutlineWidth = v;
            r.boxShadow = {true, v, v, v, rgba(0x000000ff)};
            r.innerShadow = {true, v, v, v, rgba(0x000000ff)};
            for (const char* role : {"PushButton", "ToolButton", "LineEdit", "MenuItem", "MenuBarItem",
                                     "WindowTitle", "WindowButton", "Probe"})
                skin.styles[role].fill(r);

            const std::int32_t clamped = v > 0 ? kMax : kMin;
            EXPECT_EQ(paddingOf(skin, "Probe", 0), (Pad{clamped, clamped, clamped, clamped}));
            const Pad outsets = outsetsOf(skin, "Probe");
            // b - o and b + o are 0 and 2v: one side 0, the other clamped (or 0 when 2v is negative).
            EXPECT_EQ(outsets, v > 0 ? (Pad{0, 0, kMax, kMax}) : (Pad{0, 0, 0, 0}));
            const Size push = skin.pushButtonSizeHint();
            const Size tool = skin.toolButtonSizeHint();
            if (v > 0) {
                EXPECT_EQ(push, (Size{kMax, kMax}));
                EXPECT_EQ(tool, (Size{kMax, kMax}));
                EXPECT_EQ(skin.lineEditHeight(), kMax);
            } else {
                // Negative sums fall to the tool button's minimums, which are the same at both
                // scales because they are plain pixels.
                EXPECT_EQ(tool, (Size{28, 24}));
                EXPECT_GT(push.width, 0);
                // The line edit has no minimum to lift the sum, so the result may be negative but
                // must not wrap round to a positive number.
                EXPECT_LT(skin.lineEditHeight(), 0);
            }
            (void)skin.textColor("Probe", 1, "");
            (void)skin.menuItemTextColor(1);
            RecordingRenderer renderer;
            for (int state = 0; state < ui::kStyleStateCount; ++state) {
                skin.drawRole(renderer, "Probe", state, {0, 0}, {100, 40}, "");
                // A position and size at the limits as well, so that adding them to the extreme
                // offsets and radii is exercised too.
                skin.drawRole(renderer, "Probe", state, {kMax, kMin}, {kMax, kMax}, "");
            }
            // Two draws per state, and each asks the cache for the shadow, the box and the inner
            // shadow. None may be dropped because of its size.
            EXPECT_EQ(s.cache.ops().size(), 2u * 3 * ui::kStyleStateCount);
        }
    }
}

// The order is what puts the layers right: the outer shadow lies under the box and the inner
// shadow on top of it.
TEST(Skin, DrawRoleAsksTheCacheForShadowBoxAndInnerShadowInOrder) {
    StyledSkin s;
    TestSkin& skin = s.skin;
    RecordingRenderer renderer;
    skin.styles["PushButton#ok"].fill({});
    skin.styles["PushButton#ok"][S::Hover].background = rgba(0x0000aaff);
    // Drops whatever was logged before, so the list checked below belongs to this one draw.
    s.cache.calls->clear();
    skin.drawRole(renderer, "PushButton", S::Hover, {10, 20}, {30, 40}, "PushButton#ok");
    EXPECT_THAT(s.cache.ops(), ElementsAre("drawBoxShadow", "drawBox", "drawInnerShadow"));
    // All three calls must carry the style found by the object key and the same unmodified
    // rectangle.
    for (const BoxCacheCall& c : *s.cache.calls) {
        EXPECT_EQ(c.style.background, rgba(0x0000aaff));
        EXPECT_EQ(std::make_tuple(c.x, c.y, c.width, c.height), std::make_tuple(10.0f, 20.0f, 30.0f, 40.0f));
    }
    // The box is rasterised once and drawn as a nine-patch; the shadows are disabled.
    std::vector<std::string> nineQuads(9, "drawTexture");
    nineQuads.insert(nineQuads.begin(), "createTexture");
    EXPECT_EQ(renderer.ops(), nineQuads);

    // Clearing again shows that the two separate shadow calls each reach the cache once and do not
    // draw the box.
    s.cache.calls->clear();
    skin.drawRoleShadow(renderer, "PushButton", 0, {0, 0}, {5, 5}, "");
    skin.drawRoleInnerShadow(renderer, "PushButton", 0, {0, 0}, {5, 5}, "");
    EXPECT_THAT(s.cache.ops(), ElementsAre("drawBoxShadow", "drawInnerShadow"));
}

// A style may name an icon as its shape. If the icon exists it takes the place of the box and its
// inner shadow, and if not the ordinary box is drawn.
TEST(Skin, DrawRoleDrawsAKnownShapeInPlaceOfTheBox) {
    RecordingRenderer renderer; // outlives the skin's icon atlas, which holds its textures
    StyledSkin s;
    TestSkin& skin = s.skin;
    skin.icons.loadText("icon blob { layer: fill currentColor; shape: circle 12 12 6; }", {24, 24});
    ui::StateStyle& known = skin.styles["Shaped"][S::Normal];
    known.shape = "blob";
    known.background = rgba(0x112233ff);
    known.borderColor = rgba(0x445566ff);
    // No icon has this name, which leads to the fallback checked at the end.
    skin.styles["Unknown"][S::Normal].shape = "nothing";

    s.cache.calls->clear();
    skin.drawRole(renderer, "Shaped", 0, {4, 5}, {20, 10}, "");
    // The outer shadow is still asked for, but neither box nor inner shadow follows, since the
    // shape is drawn from the icon atlas.
    EXPECT_THAT(s.cache.ops(), ElementsAre("drawBoxShadow"));
    const auto textures = renderer.only("drawTexture");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].color, packColor(rgba(0x112233ff))); // fill layers take the background
    // The circle, fitted to 10 × 10 and centred in the box, covers 2.5 to 7.5 of it.
    EXPECT_EQ(textures[0].rect(), (Rect{4 + 5 + 2, 5 + 2, 6, 6}));

    s.cache.calls->clear();
    skin.drawRole(renderer, "Unknown", 0, {4, 5}, {20, 10}, "");
    EXPECT_THAT(s.cache.ops(), ElementsAre("drawBoxShadow", "drawBox", "drawInnerShadow"));
}

TEST(Skin, DrawIconMakesTheAtlasOnFirstUseAndSkipsUnknownNames) {
    RecordingRenderer renderer; // outlives the skin's icon atlas, which holds its textures
    StyledSkin s;
    TestSkin& skin = s.skin;
    // An unknown name must return before the atlas is made, so a sprite skin without icons pays
    // nothing for it.
    skin.drawIcon(renderer, "missing", {0, 0, 16, 16}, rgba(0xffffffff));
    EXPECT_EQ(skin.iconAtlas, nullptr);
    EXPECT_THAT(renderer.calls, IsEmpty());

    skin.drawIcon(renderer, ui::kCheckmarkIcon, {2, 3, 16, 16}, rgba(0x00e676ff));
    // Same icon, size and colour at another place: the texture made for the first draw is used
    // again.
    skin.drawIcon(renderer, ui::kCheckmarkIcon, {20, 3, 16, 16}, rgba(0x00e676ff));
    // An empty rectangle draws nothing and makes no texture, so the renderer sees two draws for
    // these three calls.
    skin.drawIcon(renderer, ui::kCheckmarkIcon, {2, 3, 0, 16}, rgba(0x00e676ff));
    ASSERT_NE(skin.iconAtlas, nullptr);
    EXPECT_THAT(renderer.ops(), ElementsAre("createTexture", "drawTexture", "drawTexture"));
    // The mark's stroke reaches past its points by half its width, at the scale of 16 / 24.
    const auto second = renderer.only("drawTexture")[1];
    // The rectangles start 20 - 2 = 18 apart, and the drawn textures must keep exactly that
    // distance.
    EXPECT_FLOAT_EQ(second.x - renderer.only("drawTexture")[0].x, 18);
    EXPECT_FLOAT_EQ(second.x, 20 + 2);
    EXPECT_FLOAT_EQ(second.y, renderer.only("drawTexture")[0].y);
    // The test skin logs a call before it is known whether anything gets drawn, so the missing
    // icon and the empty rectangle count too.
    EXPECT_THAT(skin.drawOps(), ElementsAre("drawIcon", "drawIcon", "drawIcon", "drawIcon"));
}

TEST(Skin, FontQueriesUseTheTrueTypeFontAtThePixelSizeAndScale) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The font belongs to the system and may not be installed, in which case the test is skipped
    // and not failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    FreetypeFont font;
    ASSERT_TRUE(font.load(path, 10, 1.0f));
    // A plain Skin, because TestSkin answers text measures with fixed numbers and would not ask
    // the font.
    ui::Skin skin;
    skin.freetypeFont = &font;
    skin.uiScale = 2.0f;
    // This must come before the font is read: the query itself sets the font to 16 × 2 = 32
    // pixels, replacing the 10 it was loaded with.
    const int height = skin.lineHeight();
    EXPECT_EQ(font.pixelSize(), 32);
    EXPECT_EQ(height, font.lineHeight());
    // Puts the font back to a wrong size to show that textWidth sets the size again by itself, so
    // a font shared with other users is measured correctly.
    font.setPixelSize(10, 1.0f);
    EXPECT_EQ(skin.textWidth("Quorrel") > 0, true);
    EXPECT_EQ(font.pixelSize(), 32);
    // The y axis points down, so the top has the smaller value.
    EXPECT_LT(skin.capitalTop(), skin.capitalBottom());

    ui::Skin bitmapOnly; // no font loaded: nothing to measure
    EXPECT_EQ(bitmapOnly.textWidth("Quorrel"), 0);
    EXPECT_EQ(bitmapOnly.lineHeight(), 0);
}

// setUiScale brings everything that depends on the scale along with it. The box cache is told the
// new scale, the font is sized again and the icon atlas is dropped, to be made anew by the next
// icon draw.
TEST(Skin, UiScaleSetterRescalesTheBoxCacheAndFontAndDropsTheIconAtlasOnAChange) {
    RecordingRenderer renderer; // outlives the skin's icon atlas
    StyledSkin s;
    TestSkin& skin = s.skin;
    skin.drawIcon(renderer, ui::kCheckmarkIcon, {0, 0, 16, 16}, rgba(0xffffffff));
    ASSERT_NE(skin.iconAtlas, nullptr);

    // The same scale: the atlas and the cache's boxes stay.
    skin.setUiScale(1.0f);
    EXPECT_NE(skin.iconAtlas, nullptr);
    EXPECT_THAT(s.cache.ops(), IsEmpty());

    skin.setUiScale(2.0f);
    EXPECT_EQ(skin.uiScale, 2.0f);
    EXPECT_EQ(skin.iconAtlas, nullptr);
    // The atlas gave its texture back to the renderer it was drawn with.
    EXPECT_EQ(renderer.only("destroyTexture").size(), 1u);
    EXPECT_THAT(s.cache.ops(), ElementsAre("setScale"));
    EXPECT_EQ(skin.styleBoxCache->scale(), 2.0f);

    // A cache made at another scale follows the skin even when the skin's own scale does not change.
    skin.styleBoxCache->setScale(1.0f);
    // Makes a new atlas first, so the check below can show that correcting the cache alone does
    // not drop it.
    skin.drawIcon(renderer, ui::kCheckmarkIcon, {0, 0, 16, 16}, rgba(0xffffffff));
    skin.setUiScale(2.0f);
    EXPECT_EQ(skin.styleBoxCache->scale(), 2.0f);
    EXPECT_NE(skin.iconAtlas, nullptr);

    // Without a cache or a font the setter only stores the scale.
    ui::Skin sprite;
    sprite.setUiScale(1.5f);
    EXPECT_EQ(sprite.uiScale, 1.5f);
    EXPECT_EQ(sprite.styleBoxCache, nullptr);
}

// The font size is the skin's pixelSize times the scale, here 12 × 1.5 = 18, whatever size the
// font was loaded with.
TEST(Skin, UiScaleSetterSizesTheTrueTypeFontAgain) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    FreetypeFont font;
    ASSERT_TRUE(font.load(path, 10, 1.0f));
    ui::Skin skin;
    skin.freetypeFont = &font;
    skin.pixelSize = 12;
    skin.setUiScale(1.5f);
    EXPECT_EQ(font.pixelSize(), 18);
    skin.setUiScale(1.5f); // unchanged, but still sized from the skin's pixel size
    EXPECT_EQ(font.pixelSize(), 18);
}

TEST(TestSkin, MeasuresWithFixedMetricsAndRecordsWhatItPassesOn) {
    TestSkin skin;
    // Three letters at 10 and the space at 5 give 35.
    EXPECT_EQ(skin.textWidth("ab c"), 35);
    // The string has five bytes, and counting bytes would give 50. The letter after the escape is
    // no hex digit, so it does not run into it.
    EXPECT_EQ(skin.textWidth("\xc3\xa9t\xc3\xa9"), 30); // three code points
    EXPECT_EQ(skin.lineHeight(), 14);
    EXPECT_EQ(skin.capitalBottom() - skin.capitalTop(), 10);
    RecordingRenderer renderer;
    skin.drawText(renderer, {1, 2}, "hi", 1, 1, rgba(0x010203ff));
    skin.drawRole(renderer, "PushButton", 2, {0, 0}, {4, 4}, "PushButton#ok");
    // Asserted, not merely expected, because the lines below index into the recorded draws.
    ASSERT_THAT(skin.drawOps(), ElementsAre("drawText", "drawRole"));
    EXPECT_EQ(skin.draws[0].text, "hi");
    // For drawRole the text field of the record holds the object key.
    EXPECT_EQ(skin.draws[1].text, "PushButton#ok");
    EXPECT_EQ(skin.draws[1].state, 2);
}

} // namespace
} // namespace wy::test
