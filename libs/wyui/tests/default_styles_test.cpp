// The style records, the widget-state mapping, the built-in dark theme and the map's reset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "wyui/style.h"

namespace wy::ui {
namespace {

using S = StyleState;

// The two backgrounds tell apart where a record came from: kBase is what the built theme puts in
// its fallback, kRecordBackground is what a record holds before anything styles it.
constexpr Color kBase = rgba(0x1b1e20ff);
constexpr Color kRecordBackground = rgba(0xe0e0e0ff);

// Returned by value, so each test can change its map without touching another's.
StyleMap builtMap() {
    StyleMap map;
    buildDefaultStyles(map);
    return map;
}

TEST(WidgetState, MapsToStyleStatesWithABoundsCheck) {
    struct Case {
        int widgetState;
        int standard;
        int arrow;
    };
    // Both sides of the range, -1 and 5, and a huge value must end at Normal rather than index
    // past a table. Focus is the one state where the mappings differ: arrow buttons show it as
    // Normal. No widget state leads to Checked or Active.
    const Case cases[] = {{-1, S::Normal, S::Normal}, {0, S::Normal, S::Normal},
                          {1, S::Hover, S::Hover},    {2, S::Pressed, S::Pressed},
                          {3, S::Focus, S::Normal},   {4, S::Disabled, S::Disabled},
                          {5, S::Normal, S::Normal},  {1 << 30, S::Normal, S::Normal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgetState);
        EXPECT_EQ(styleStateOf(c.widgetState), c.standard);
        EXPECT_EQ(arrowButtonStyleStateOf(c.widgetState), c.arrow);
    }
}

TEST(StateStyle, FreshRecordHoldsTheDefaultsAndCopiesOwnTheirStrings) {
    StateStyle r;
    EXPECT_EQ(r.background, kRecordBackground);
    // Both gradient ends start equal, so a record that only changes its background keeps the light
    // default in background2. The fallback check in the next test sees exactly that.
    EXPECT_EQ(r.background2, kRecordBackground);
    EXPECT_EQ(r.borderColor, rgba(0x909090ff));
    EXPECT_EQ(r.textColor, rgba(0x202020ff));
    EXPECT_EQ(r.borderWidth, 1);
    EXPECT_EQ(r.borderStyle, BorderStyle::Solid);
    EXPECT_EQ(std::make_tuple(r.paddingLeft, r.paddingTop, r.paddingRight, r.paddingBottom),
              std::make_tuple(6, 4, 6, 4));
    EXPECT_EQ(r.spacing, -1);
    EXPECT_EQ(r.textOutlineColor, rgba(0x000000ff));
    EXPECT_EQ(r.boxShadow, ShadowSpec{});
    r.icon = "first";
    // The copy's icon is changed and the first one read again, which would fail if the two records
    // shared their string.
    StateStyle copy = r;
    copy.icon = "second";
    EXPECT_EQ(r.icon, "first");
}

TEST(DefaultStyles, DefineExactlyTheThemeKeysAndTheBaseRecordAsFallback) {
    const StyleMap map = builtMap();
    // Collecting into a set makes the comparison independent of the order in which the map stores
    // its keys. It is exact in both directions: adding or dropping a theme key means editing this
    // list and the counts of 45 and 47 in this file.
    std::set<std::string> keys;
    for (const auto& [key, style] : map.styles) keys.insert(key);
    const std::set<std::string> expected = {"PushButton",
                                            "LineEdit",
                                            "Label",
                                            "Panel",
                                            "Card",
                                            "SliderGroove",
                                            "SliderFill",
                                            "SliderHandle",
                                            "TabPane",
                                            "Tab",
                                            "ScrollBarGroove",
                                            "ScrollBarThumb",
                                            "ScrollBarButton",
                                            "SpinBox",
                                            "SpinBoxUp",
                                            "SpinBoxDown",
                                            "ComboBox",
                                            "ComboBoxPopup",
                                            "ListView",
                                            "ListViewItem",
                                            "TreeView",
                                            "TreeViewItem",
                                            "TableView",
                                            "TableViewItem",
                                            "HeaderViewSection",
                                            "HeaderView",
                                            "ColumnView",
                                            "ColumnViewItem",
                                            "ColumnViewColumn",
                                            "CheckBox",
                                            "RadioButton",
                                            "GroupBox",
                                            "ToolBar",
                                            "ToolButton",
                                            "ToolBarSeparator",
                                            "MenuBar",
                                            "MenuBarItem",
                                            "Menu",
                                            "MenuItem",
                                            "MenuSeparator",
                                            "Window",
                                            "Dialog",
                                            "WindowTitle",
                                            "WindowButton",
                                            "DialogButtonBox"};
    // A set swallows duplicates without a word, so the count catches a name entered twice in the
    // list above.
    EXPECT_EQ(expected.size(), 45u);
    EXPECT_EQ(keys, expected);

    // Two roles without a key of their own. The address is compared, not the contents, because
    // resolve has to hand out the fallback itself and not an equal copy.
    for (const char* role : {"TextEdit", "ScrollBar"}) {
        SCOPED_TRACE(role);
        const Style& style = map.resolve(role, "");
        EXPECT_EQ(&style, &map.fallback);
        for (const StateStyle& r : style) {
            EXPECT_EQ(r.background, kBase);
            // The base record sets its first background only; the second keeps the record default
            // and has no effect on the fill while gradient is false.
            EXPECT_EQ(r.background2, kRecordBackground);
            EXPECT_FALSE(r.gradient);
            EXPECT_EQ(r.borderWidth, 1);
            EXPECT_EQ(r.borderStyle, BorderStyle::Solid);
            EXPECT_EQ(r.borderColor, rgba(0x3d4449ff));
            EXPECT_EQ(r.textColor, rgba(0xeff0f1ff));
            EXPECT_EQ(std::make_tuple(r.paddingLeft, r.paddingTop, r.paddingRight, r.paddingBottom),
                      std::make_tuple(6, 4, 6, 4));
        }
    }
}

TEST(DefaultStyles, AMapWithoutThemAnswersWithTheRecordDefaults) {
    // A map starts with plain records in its fallback as well. The dark base colour appears there
    // only once buildDefaultStyles has run, so a lookup before that gives the light defaults.
    const StyleMap map;
    const StateStyle& r = map.resolve("TextEdit", "")[S::Normal];
    EXPECT_EQ(r.background, kRecordBackground);
    EXPECT_EQ(r.borderColor, rgba(0x909090ff));
    EXPECT_EQ(r.textColor, rgba(0x202020ff));
}

// Spot checks in every state; Checked and Active are what the final pass copied.
TEST(DefaultStyles, SpotChecksInEveryState) {
    // Colours are kept as packed numbers and pass through rgba at the comparison, which keeps a
    // row on one line. The state and border style are plain integers, so both enumerations must
    // stay comparable with int.
    struct Case {
        const char* key;
        int state;
        std::uint32_t background;
        std::uint32_t background2; // 0: not checked
        bool gradient;
        std::uint32_t border;
        std::uint32_t text;
        int borderWidth;
        int borderStyle;
    };
    // Seven rows for each key. Checked repeats the Pressed row and Active the Focus row, so a
    // change to Pressed or Focus in the theme needs two edits here. States start from shared
    // values: the disabled PushButton has no gradient but still carries the normal background2,
    // 0x282c30ff. The border 0x909090ff of MenuItem and WindowButton is the untouched record
    // default, at width 0.
    const Case cases[] = {
        {"PushButton", S::Normal, 0x31363bff, 0x282c30ff, true, 0x3d4449ff, 0xeff0f1ff, 1, 1},
        {"PushButton", S::Hover, 0x3a3f44ff, 0x2c3035ff, true, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"PushButton", S::Pressed, 0x22272cff, 0x2a2e32ff, true, 0x69ffb0ff, 0x69ffb0ff, 2, 1},
        {"PushButton", S::Checked, 0x22272cff, 0x2a2e32ff, true, 0x69ffb0ff, 0x69ffb0ff, 2, 1},
        {"PushButton", S::Focus, 0x31363bff, 0x282c30ff, true, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"PushButton", S::Active, 0x31363bff, 0x282c30ff, true, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"PushButton", S::Disabled, 0x232629ff, 0x282c30ff, false, 0x3d4449ff, 0x444b52ff, 1, 1},
        {"LineEdit", S::Normal, 0x31363bff, 0, false, 0x3d4449ff, 0xeff0f1ff, 1, 1},
        {"LineEdit", S::Hover, 0x31363bff, 0, false, 0x3d4449ff, 0xeff0f1ff, 1, 1},
        {"LineEdit", S::Pressed, 0x1e2a22ff, 0, false, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"LineEdit", S::Checked, 0x1e2a22ff, 0, false, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"LineEdit", S::Focus, 0x1e2a22ff, 0, false, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"LineEdit", S::Active, 0x1e2a22ff, 0, false, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"LineEdit", S::Disabled, 0x232629ff, 0, false, 0x3d4449ff, 0x444b52ff, 1, 1},
        {"Tab", S::Normal, 0x232629ff, 0, false, 0x3d4449ff, 0x9aa4abff, 2, 1},
        {"Tab", S::Hover, 0x2f3338ff, 0, false, 0x3d4449ff, 0xeff0f1ff, 2, 1},
        {"Tab", S::Pressed, 0x2a2e32ff, 0, false, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"Tab", S::Checked, 0x2a2e32ff, 0, false, 0x00e676ff, 0xeff0f1ff, 2, 1},
        {"Tab", S::Focus, 0x2a2e32ff, 0, false, 0x3d4449ff, 0xeff0f1ff, 2, 1},
        {"Tab", S::Active, 0x2a2e32ff, 0, false, 0x3d4449ff, 0xeff0f1ff, 2, 1},
        {"Tab", S::Disabled, 0x1b1e20ff, 0, false, 0x3d4449ff, 0x444b52ff, 2, 1},
        {"SpinBoxUp", S::Normal, 0x31363bff, 0x282c30ff, true, 0x3d4449ff, 0xeff0f1ff, 1, 1},
        {"SpinBoxUp", S::Hover, 0x3a3f44ff, 0x2c3035ff, true, 0x00e676ff, 0xeff0f1ff, 1, 1},
        {"SpinBoxUp", S::Pressed, 0x00e676ff, 0x282c30ff, false, 0x00e676ff, 0x101214ff, 1, 1},
        {"SpinBoxUp", S::Checked, 0x00e676ff, 0x282c30ff, false, 0x00e676ff, 0x101214ff, 1, 1},
        {"SpinBoxUp", S::Focus, 0x31363bff, 0x282c30ff, true, 0x3d4449ff, 0xeff0f1ff, 1, 1},
        {"SpinBoxUp", S::Active, 0x31363bff, 0x282c30ff, true, 0x3d4449ff, 0xeff0f1ff, 1, 1},
        {"SpinBoxUp", S::Disabled, 0x232629ff, 0x282c30ff, false, 0x3d4449ff, 0x444b52ff, 1, 1},
        {"MenuItem", S::Normal, 0x2a2e32ff, 0, false, 0x909090ff, 0xeff0f1ff, 0, 0},
        {"MenuItem", S::Hover, 0x00e676ff, 0, false, 0x909090ff, 0x1b1e20ff, 0, 0},
        {"MenuItem", S::Pressed, 0x00e676ff, 0, false, 0x909090ff, 0x1b1e20ff, 0, 0},
        {"MenuItem", S::Checked, 0x00e676ff, 0, false, 0x909090ff, 0x1b1e20ff, 0, 0},
        {"MenuItem", S::Focus, 0x00e676ff, 0, false, 0x909090ff, 0x1b1e20ff, 0, 0},
        {"MenuItem", S::Active, 0x00e676ff, 0, false, 0x909090ff, 0x1b1e20ff, 0, 0},
        {"MenuItem", S::Disabled, 0x2a2e32ff, 0, false, 0x909090ff, 0x444b52ff, 0, 0},
        {"WindowButton", S::Normal, 0x232629ff, 0, false, 0x909090ff, 0xeff0f1ff, 0, 0},
        {"WindowButton", S::Hover, 0xc0392bff, 0, false, 0x909090ff, 0xffffffff, 0, 0},
        {"WindowButton", S::Pressed, 0x962c21ff, 0, false, 0x909090ff, 0xffffffff, 0, 0},
        {"WindowButton", S::Checked, 0x962c21ff, 0, false, 0x909090ff, 0xffffffff, 0, 0},
        {"WindowButton", S::Focus, 0xc0392bff, 0, false, 0x909090ff, 0xffffffff, 0, 0},
        {"WindowButton", S::Active, 0xc0392bff, 0, false, 0x909090ff, 0xffffffff, 0, 0},
        {"WindowButton", S::Disabled, 0x232629ff, 0, false, 0x909090ff, 0xeff0f1ff, 0, 0},
    };
    const StyleMap map = builtMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " state " + std::to_string(c.state));
        // find returns null for an unknown key, so a row may name only keys the theme defines. The
        // trace above names the key and state when a row fails.
        const StateStyle& r = map.find(c.key)->at(static_cast<std::size_t>(c.state));
        EXPECT_EQ(r.background, rgba(c.background));
        // With 0 as the mark for "not checked", a second background of 0 itself cannot be expected
        // through this table.
        if (c.background2 != 0) {
            EXPECT_EQ(r.background2, rgba(c.background2));
        }
        EXPECT_EQ(r.gradient, c.gradient);
        // Expected of each row, including those whose gradient is off.
        EXPECT_EQ(r.gradientDirection, GradientDirection::Vertical);
        EXPECT_EQ(r.borderColor, rgba(c.border));
        EXPECT_EQ(r.textColor, rgba(c.text));
        EXPECT_EQ(r.borderWidth, c.borderWidth);
        EXPECT_EQ(r.borderStyle, c.borderStyle);
    }
    // Lengths and corners of a few normal records.
    const StateStyle& button = map.find("PushButton")->at(S::Normal);
    // Left, top, right, bottom: the button replaces the record's 6, 4, 6, 4 on all four sides.
    EXPECT_EQ(
        std::make_tuple(button.paddingLeft, button.paddingTop, button.paddingRight, button.paddingBottom),
        std::make_tuple(14, 6, 14, 6));
    EXPECT_EQ(button.radiusBottomLeft, 4);
    const StateStyle& tab = map.find("Tab")->at(S::Normal);
    // Clockwise from the top left: a tab is rounded at its two upper corners and square at the
    // lower ones.
    EXPECT_EQ(
        std::make_tuple(tab.radiusTopLeft, tab.radiusTopRight, tab.radiusBottomRight, tab.radiusBottomLeft),
        std::make_tuple(4, 4, 0, 0));
    const StateStyle& menuItem = map.find("MenuItem")->at(S::Normal);
    EXPECT_EQ(std::make_tuple(menuItem.paddingLeft, menuItem.paddingTop, menuItem.radiusTopLeft),
              std::make_tuple(10, 5, 3));
    // An item of the menu bar has a left padding one pixel smaller than the 10 of a menu item, so
    // the two keys are separate records and not copies.
    EXPECT_EQ(map.find("MenuBarItem")->at(S::Normal).paddingLeft, 9);
}

TEST(DefaultStyles, CheckedCopiesPressedAndActiveCopiesFocusEverywhere) {
    const StyleMap map = builtMap();
    // Runs over the map itself and not over a list of names, so a key added to the theme is
    // covered without a change here.
    for (const auto& [key, style] : map.styles) {
        SCOPED_TRACE(key);
        EXPECT_EQ(style[S::Checked], style[S::Pressed]);
        EXPECT_EQ(style[S::Active], style[S::Focus]);
        // No theme entry sets a size, spacing, shadow or icon; these fields keep the record
        // defaults, with -1 for spacing and not 0. The first entry that sets one has to be
        // exempted here.
        for (const StateStyle& r : style) {
            EXPECT_EQ(r.width, 0);
            EXPECT_EQ(r.height, 0);
            EXPECT_EQ(r.spacing, -1);
            EXPECT_FALSE(r.boxShadow.enabled);
            EXPECT_TRUE(r.icon.empty());
        }
    }
    // The fallback is a member beside the styles and not one of their entries, so the loop above
    // does not reach it and the final pass has to treat it separately.
    EXPECT_EQ(map.fallback[S::Checked], map.fallback[S::Pressed]);

    // The title is a place where Active looks different from Normal. The final pass fills Active
    // from Focus, so a new colour for it has to be given to Focus; one written to Active alone
    // would be overwritten.
    const Style& title = *map.find("WindowTitle");
    EXPECT_EQ(title[S::Active].background, rgba(0x2c4a3cff));
    EXPECT_EQ(title[S::Active].textColor, rgba(0xeff0f1ff));
    EXPECT_EQ(title[S::Normal].background, rgba(0x232629ff));
    EXPECT_EQ(title[S::Normal].textColor, rgba(0x8a9096ff));
}

TEST(DefaultStyles, EntriesWithEqualRecordsAreIndependentCopies) {
    StyleMap map = builtMap();
    EXPECT_EQ(*map.find("TreeView"), *map.find("ListView"));
    EXPECT_EQ(*map.find("SpinBox"), *map.find("LineEdit"));
    // ListView and TreeView compare equal before this write. If the entries shared one record, the
    // new colour would show up in TreeView as well.
    map["ListView"][S::Normal].background = rgba(0x123456ff);
    // The same check for the string member and for a state other than Normal.
    map["SpinBox"][S::Hover].icon = "arrow";
    EXPECT_EQ(map.find("TreeView")->at(S::Normal).background, rgba(0x31363bff));
    EXPECT_EQ(map.find("LineEdit")->at(S::Hover).icon, "");
}

TEST(DefaultStyles, OverwriteTheirKeysRunTheFinalPassOverOthersAndKeepPaletteAndCursors) {
    StyleMap map;
    // All of this is set before the theme is built, to separate what buildDefaultStyles replaces
    // from what it leaves alone.
    map["PushButton"][S::Normal].background = rgba(0x010203ff);
    // A key the theme does not know, with only Pressed changed. After the build its Checked record
    // has the same text colour, which shows that the final pass visits each entry in the map and
    // not just the theme's own.
    map["Custom"][S::Pressed].textColor = rgba(0xabcdefff);
    map.palette.text = rgba(0x11111111);
    map.palette.textSet = true;
    map.cursors["pushbutton"] = "hand";
    buildDefaultStyles(map);
    EXPECT_EQ(map.find("PushButton")->at(S::Normal).background, rgba(0x31363bff));
    EXPECT_EQ(map.find("Custom")->at(S::Checked).textColor, rgba(0xabcdefff));
    // Building is not a reset: foreign keys, the palette with its flags and the cursors survive
    // it. reset, tested next, keeps only the cursors.
    EXPECT_EQ(map.palette.text, rgba(0x11111111));
    EXPECT_TRUE(map.palette.textSet);
    EXPECT_EQ(map.cursors.at("pushbutton"), "hand");
}

TEST(StyleMap, ResetRestoresTheBuiltInStateButKeepsTheCursorTable) {
    StyleMap map = builtMap();
    // One change of each kind: an added key, an altered theme key, the fallback, the palette and
    // the cursors. reset has to undo the first four.
    map["PushButton#ok"][S::Normal].background = rgba(0x010203ff);
    map["Label"][S::Normal].textColor = rgba(0x010203ff);
    map.fallback[S::Hover].background = rgba(0x010203ff);
    // Filled by position, four colours and then four flags, so this depends on the member order of
    // the palette. Every flag is raised to make sure that reset lowers each one.
    map.palette = {
        rgba(0x01010101), rgba(0x02020202), rgba(0x03030303), rgba(0x04040404), true, true, true, true};
    map.cursors["lineedit"] = "ibeam";
    map.reset();
    EXPECT_EQ(map.find("PushButton#ok"), nullptr);
    EXPECT_EQ(map.find("Label")->at(S::Normal).textColor, rgba(0xeff0f1ff));
    EXPECT_EQ(map.fallback[S::Hover].background, kBase);
    // The added object key is gone and no theme key is missing, so the count is back at 45.
    EXPECT_EQ(map.styles.size(), 45u);
    EXPECT_EQ(map.palette.window, rgba(0x1b1e20ff));
    EXPECT_EQ(map.palette.text, rgba(0xeff0f1ff));
    EXPECT_EQ(map.palette.panel, rgba(0x232629ff));
    EXPECT_EQ(map.palette.selection, rgba(0x00e67655));
    // The colours return to the built-in values while the flags go back to false: a flag does not
    // say that a colour is present, and the built-in ones leave it unset.
    EXPECT_FALSE(map.palette.windowSet || map.palette.textSet || map.palette.panelSet ||
                 map.palette.selectionSet);
    EXPECT_EQ(map.cursors.at("lineedit"), "ibeam");
}

TEST(StyleMap, LooksUpObjectKeyThenRoleThenFallbackWithoutStepToTheClass) {
    StyleMap map = builtMap();
    // Keys for a class and for an object, created by the subscript; each is found only when the
    // caller passes the full key as the second argument.
    map["PushButton.big"][S::Normal].background = rgba(0x0000aaff);
    map["Label#title"][S::Normal].background = rgba(0x0000bbff);
    // There is no entry for this object key, so the role answers. The existing "PushButton.big" is
    // not tried on the way, as the two share no more than their role.
    EXPECT_EQ(&map.resolve("PushButton", "PushButton#ok"), map.find("PushButton"));
    EXPECT_EQ(&map.resolve("PushButton", "PushButton.big"), map.find("PushButton.big"));
    EXPECT_EQ(&map.resolve("Label", "Label#title"), map.find("Label#title"));
    // Role names are case-sensitive, and an unknown one ends at the fallback instead of creating
    // an entry as the subscript would.
    EXPECT_EQ(&map.resolve("pushbutton", ""), &map.fallback);
    // Neither the object key nor the role exists, so both lookups miss before the fallback is
    // used.
    EXPECT_EQ(&map.resolve("NoSuchRole", "NoSuchRole#x"), &map.fallback);
}

TEST(StyleMap, NewKeysStartFromTheRecordDefaultsInAllStatesAndAreCaseSensitive) {
    StyleMap map = builtMap();
    std::string moved = "pushbutton";
    // The key is handed over as an rvalue, and the name differs from a theme key only in case. The
    // reference is read again after the next insertion, so entries of the map must not move when
    // it grows.
    const Style& lower = map[std::move(moved)];
    const Style& other = map[std::string("Gizmo#x")];
    // Each state is compared, since a new entry has to start as seven plain records. It takes
    // nothing from the fallback, whose background is already the dark one.
    for (int s = 0; s < kStyleStateCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(lower[static_cast<std::size_t>(s)], StateStyle{});
        EXPECT_EQ(other[static_cast<std::size_t>(s)], StateStyle{});
    }
    // "PushButton" still has its theme record, so the lower-case key above made an entry of its
    // own and did not reach this one.
    EXPECT_NE(map.find("PushButton")->at(S::Normal), StateStyle{});
    // The 45 theme keys and the two just created; the lookups with find added none.
    EXPECT_EQ(map.styles.size(), 47u);
}

TEST(StyleRoles, WindowRolesAreTheWindowAndDialogParts) {
    // The expected answer is spelled out from five names, so a role added to the array counts as a
    // non-window role until it is listed here too.
    for (std::string_view role : kStyleRoles) {
        SCOPED_TRACE(role);
        const bool window = role == "Window" || role == "Dialog" || role == "WindowTitle" ||
                            role == "WindowButton" || role == "DialogButtonBox";
        EXPECT_EQ(isWindowRole(role), window);
    }
    // The match is exact: neither another case nor a key with an object name counts, so a caller
    // has to pass the bare role.
    EXPECT_FALSE(isWindowRole("window"));
    EXPECT_FALSE(isWindowRole("Dialog#about"));
    EXPECT_EQ(kStyleRoles.front(), "PushButton");
    // The position is pinned as well as the name. Inserting or removing a role before "Window"
    // shifts it from index 38 and fails here, even if the window test itself still holds.
    EXPECT_EQ(kStyleRoles[38], "Window");
}

} // namespace
} // namespace wy::ui
