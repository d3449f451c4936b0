// The style-sheet parser: variables, comments and line numbers, blocks, selectors, properties, the state
// copies at the end of a parse, and every message it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "wyui/style_sheet.h"

namespace wy::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using S = StyleState;

// Expected colours spell out the alpha too, because the tests compare whole Color values; 255 is
// opaque.
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
// The value the keyword gray must produce in the universal-selector test.
constexpr Color kGray{128, 128, 128, 255};

// Gives a test the built-in entries that reset() fills in, such as PushButton, Label, LineEdit and
// ColumnView, which the tests read without creating them. Assigning a new one to an existing map
// also drops what an earlier sheet changed, so one test can run several independent parses.
StyleMap builtMap() {
    StyleMap map;
    map.reset();
    return map;
}

// Parses into the map and returns the messages.
std::vector<std::string> parse(StyleMap& map, const std::string& sheet) {
    // The entry planted here must be gone after the parse, so the exact lists the callers expect
    // also prove that the parser clears the list it is given. The parse returns true even when it
    // wrote messages, so the messages are the only sign of a bad sheet.
    std::vector<std::string> messages = {"stale"};
    EXPECT_TRUE(parseStyleSheet(map, sheet, &messages));
    return messages;
}

// The returned reference points into the map's own entry. It shows later changes to that entry,
// and it must not be used after the map has been assigned anew.
const StateStyle& state(const StyleMap& map, const std::string& key, int s) {
    const Style* style = map.find(key);
    // Throwing makes a missing key fail the test with its name in the output, where dereferencing
    // the null pointer would be undefined behaviour.
    if (style == nullptr) throw std::runtime_error("no entry " + key);
    // A Style is indexed by state. The state arrives as an int because the StyleState values are
    // used as plain integers in the case tables, hence the cast to an index.
    return (*style)[static_cast<std::size_t>(s)];
}

TEST(StyleSheet, VariablesExpandAtDefinitionAndUnknownOnesAreReported) {
    StyleMap map = builtMap();
    // The variable holds the text #00e676, which is read as a colour only once it stands in the
    // border value: e6 is 230 and 76 is 118.
    EXPECT_THAT(parse(map, "@define accent #00e676;\nPushButton { border: 1px solid @accent; }"), IsEmpty());
    const StateStyle& b = state(map, "PushButton", S::Normal);
    EXPECT_EQ(b.borderWidth, 1);
    EXPECT_EQ(b.borderStyle, BorderStyle::Solid);
    EXPECT_EQ(b.borderColor, (Color{0, 230, 118, 255}));

    map = builtMap();
    // Taken by value, since a reference would follow the entry and the comparison after the parse
    // would then compare the colour with itself.
    const Color before = state(map, "PushButton", S::Normal).borderColor;
    // The misspelt name drops out of the value and leaves "2px solid". The width is therefore
    // applied, while the border colour has no new value and keeps the built-in one.
    EXPECT_THAT(parse(map, "@define accent #00e676;\nPushButton { border: 2px solid @acent; }"),
                ElementsAre("line 2: unknown variable @acent"));
    EXPECT_EQ(state(map, "PushButton", S::Normal).borderWidth, 2);
    EXPECT_EQ(state(map, "PushButton", S::Normal).borderColor, before);

    // A value is the text after the name, expanded with the variables defined so far; redefining a name
    // changes later uses only. The character that ends an unknown name stays ("1px solid").
    map = builtMap();
    EXPECT_THAT(parse(map, "@define a red;\n@define b @a;\n@define a  rgba(0, 0, 255, 1.0) ;\n"
                           "@define pad 2 4;\n"
                           "Label { color: @b; background: @a; padding: @pad; border: 3px@none solid; }"),
                ElementsAre("line 5: unknown variable @none"));
    // Hover is read here although the sheet names no state, because a selector without a
    // pseudo-state writes the hover state too.
    const StateStyle& l = state(map, "Label", S::Hover);
    EXPECT_EQ(l.textColor, kRed);
    EXPECT_EQ(l.background, kBlue);
    // The variable pad expands to two words, and the property must see them as two values: 2 for
    // top and bottom, 4 for right and left.
    EXPECT_EQ(std::make_tuple(l.paddingTop, l.paddingRight, l.paddingBottom, l.paddingLeft),
              std::make_tuple(2, 4, 2, 4));
    EXPECT_EQ(l.borderWidth, 3);
    EXPECT_EQ(l.borderStyle, BorderStyle::Solid);
}

TEST(StyleSheet, CommentsGoButTheirLinesCount) {
    StyleMap map = builtMap();
    EXPECT_THAT(parse(map, "/* one\ntwo\nthree */ Label { color: red; }\n"
                           "Label { colour: red; } // gone { unknown: 1; }\n"
                           "Label { // not a property: x;\n"
                           "  color: blue /* inside a value */; }\n"
                           "Label { width: 5 }  /* unterminated at the end"),
                ElementsAre("line 4: unknown property 'colour'"));
    EXPECT_EQ(state(map, "Label", S::Normal).textColor, kBlue);
    // The last declaration in a block needs no semicolon.
    EXPECT_EQ(state(map, "Label", S::Normal).width, 5);
}

TEST(StyleSheet, UniversalSelectorReachesTheFortyThreeRolesOnly) {
    StyleMap map = builtMap();
    // Indexing creates an entry whose name is not among the style roles, so the selector has
    // something to pass over besides ColumnView.
    map["Extra"];
    // These are copies, because the checks below compare the entries as they were before the parse
    // with those after it.
    const Style columnView = *map.find("ColumnView");
    const Style extra = *map.find("Extra");
    const Color labelNormal = state(map, "Label", S::Normal).textColor;
    EXPECT_THAT(parse(map, "*:disabled { color: gray; }"), IsEmpty());
    for (std::string_view role : kStyleRoles) {
        SCOPED_TRACE(role);
        // The role is turned into a std::string because the helper takes one and builds its error
        // text from it.
        EXPECT_EQ(state(map, std::string(role), S::Disabled).textColor, kGray);
    }
    // Whole styles are compared, so a change to any state or field of an entry outside the roles
    // would show.
    EXPECT_EQ(*map.find("ColumnView"), columnView);
    EXPECT_EQ(*map.find("Extra"), extra);
    // With a pseudo-state on the selector, the other states of the same role must stay as they
    // were.
    EXPECT_EQ(state(map, "Label", S::Normal).textColor, labelNormal);
    // The star is expanded to the roles and must not become a key itself.
    EXPECT_EQ(map.find("*"), nullptr);
}

TEST(StyleSheet, AKeyNamedFirstCopiesItsRoleAsItThenStands) {
    StyleMap map = builtMap();
    // Copied before the parse, to serve as the base for the look expected of the LineEdit key
    // further down.
    const Style lineEdit = *map.find("LineEdit");
    // Rules apply in sheet order. The first sets the padding of PushButton to 9, the second
    // creates PushButton#ok as a copy holding that 9 and makes its text white, and the third
    // changes PushButton alone. The two kinds of key, with # and with a dot, both take the part
    // before the mark as their role.
    EXPECT_THAT(parse(map, "PushButton { padding: 9; }\n"
                           "PushButton#ok, LineEdit#layer_name_active { color: #ffffff; }\n"
                           "PushButton { padding: 1; color: blue; }\n"
                           "Gizmo.big { width: 3; }"),
                IsEmpty());
    const StateStyle& ok = state(map, "PushButton#ok", S::Normal);
    EXPECT_EQ(ok.paddingLeft, 9); // the earlier rule reached the copy
    EXPECT_EQ(ok.textColor, (Color{255, 255, 255, 255}));
    EXPECT_EQ(state(map, "PushButton", S::Normal).paddingLeft, 1); // the later one did not
    EXPECT_EQ(state(map, "PushButton", S::Normal).textColor, kBlue);
    // Only the colour differs from the role's dark look.
    Style expected = lineEdit;
    // The rule names no state, so the white text is expected in the whole style and not just in
    // Normal.
    for (StateStyle& s : expected) s.textColor = {255, 255, 255, 255};
    EXPECT_EQ(*map.find("LineEdit#layer_name_active"), expected);
    // A role without an entry starts from the fallback.
    EXPECT_EQ(state(map, "Gizmo.big", S::Normal).background, map.fallback[S::Normal].background);
    EXPECT_EQ(state(map, "Gizmo.big", S::Normal).width, 3);
    // Looking up the missing role for the copy must not leave an entry for it behind.
    EXPECT_EQ(map.find("Gizmo"), nullptr);

    // A key that exists is not copied again.
    EXPECT_THAT(parse(map, "PushButton { padding: 7; } PushButton#ok { width: 4; }"), IsEmpty());
    // This second parse ran on the same map, where PushButton#ok already existed. Copying the role
    // again would have brought in its new padding of 7.
    EXPECT_EQ(state(map, "PushButton#ok", S::Normal).paddingLeft, 9);
}

TEST(StyleSheet, PressedGivesCheckedAndFocusGivesActiveForWindowRoles) {
    struct Case {
        const char* sheet;
        const char* key;
        int state;
        Color expected; // the text colour of the state after the parse
    };
    // A colour that no sheet in the table sets, so a state that still holds it was not written by
    // a rule or by a copy.
    const Color untouched{1, 2, 3, 4};
    // The cases with both states come in both orders. Blue must win either way, so the copy from
    // pressed to checked, or from focus to active, has to wait until the sheet is read and must
    // skip a state that a rule set itself. Label shows that the focus copy is limited to window
    // roles, WindowTitle#main that a key with a name counts by its role, and PRESSED that
    // pseudo-states ignore case.
    const Case cases[] = {
        {"PushButton:hover, PushButton:pressed { color: red; }", "PushButton", S::Checked, kRed},
        {"PushButton:hover, PushButton:pressed { color: red; }", "PushButton", S::Normal, untouched},
        {"PushButton:pressed { color: red; } PushButton:checked { color: blue; }", "PushButton", S::Checked,
         kBlue},
        {"PushButton:checked { color: blue; } PushButton:pressed { color: red; }", "PushButton", S::Checked,
         kBlue},
        {"Dialog:focus { color: red; }", "Dialog", S::Active, kRed},
        {"Dialog:focus { color: red; } Dialog:active { color: blue; }", "Dialog", S::Active, kBlue},
        {"Dialog:active { color: blue; } Dialog:focus { color: red; }", "Dialog", S::Active, kBlue},
        {"Label:focus { color: red; }", "Label", S::Active, untouched},
        {"WindowTitle#main:focus { color: red; }", "WindowTitle#main", S::Active, kRed},
        {"ToolButton:PRESSED { color: red; }", "ToolButton", S::Checked, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        StyleMap map = builtMap();
        // Marks the states of the tested keys before the parse. WindowTitle#main has an entry from
        // here on, so the parse does not copy its role over the marks.
        for (const char* key : {"PushButton", "Dialog", "Label", "ToolButton", "WindowTitle#main"})
            for (StateStyle& s : map[key]) s.textColor = untouched;
        EXPECT_THAT(parse(map, c.sheet), IsEmpty());
        EXPECT_EQ(state(map, c.key, c.state).textColor, c.expected);
    }

    // A rule for all states counts as pressed, and as focus for window roles: the copies replace what
    // checked and active held.
    StyleMap map = builtMap();
    // The width 77 is a marker in a field that the sheet does not mention. It can vanish only if
    // the copy takes the whole state and not just the text colour the rule set.
    map["PushButton"][S::Checked].borderWidth = 77;
    map["Dialog"][S::Active].borderWidth = 77;
    map["Label"][S::Active].borderWidth = 77;
    EXPECT_THAT(parse(map, "PushButton, Dialog, Label { color: red; }"), IsEmpty());
    // Equality over the full state shows that checked now holds the pressed look, marker included
    // in what was replaced.
    EXPECT_EQ(state(map, "PushButton", S::Checked), state(map, "PushButton", S::Pressed));
    EXPECT_EQ(state(map, "Dialog", S::Active), state(map, "Dialog", S::Focus));
    // Label is not a window role, so its active state receives the red text directly from the rule
    // but no copy of focus, and the marker survives.
    EXPECT_EQ(state(map, "Label", S::Active).borderWidth, 77);
}

TEST(StyleSheet, APlainBackgroundBeatsAGradientInTheSameRule) {
    // Only x changes between the two points, which makes the direction horizontal; the stops give
    // white as the first colour and black as the second.
    const std::string gradient = "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 white, stop:1 black)";
    // The two bodies swap both the order and the property names, so the plain colour has to win by
    // being plain and not by coming last. In the first body the gradient is the later declaration
    // and still loses.
    for (const std::string& body : {"background: red; background-color: " + gradient,
                                    "background: " + gradient + "; background: red"}) {
        SCOPED_TRACE(body);
        StyleMap map = builtMap();
        EXPECT_THAT(parse(map, "PushButton { " + body + "; }"), IsEmpty());
        const StateStyle& s = state(map, "PushButton", S::Normal); // a gradient in the built-in theme
        EXPECT_EQ(s.background, kRed);
        // The second colour must follow as well, or the far end of the built-in gradient would
        // stay in the entry.
        EXPECT_EQ(s.background2, kRed);
        EXPECT_FALSE(s.gradient);
    }
    StyleMap map = builtMap();
    // The counterpart without a plain colour: the same gradient text now takes effect and sets the
    // flag, the direction and both colours.
    EXPECT_THAT(parse(map, "Label { background: " + gradient + "; }"), IsEmpty());
    const StateStyle& s = state(map, "Label", S::Normal);
    EXPECT_TRUE(s.gradient);
    EXPECT_EQ(s.gradientDirection, GradientDirection::Horizontal);
    EXPECT_EQ(s.background, (Color{255, 255, 255, 255}));
    EXPECT_EQ(s.background2, (Color{0, 0, 0, 255}));
}

TEST(StyleSheet, PropertiesSetTheirFields) {
    struct Case {
        const char* declaration;
        // Each case brings its own check, since the cases look at different fields; the loop calls
        // it after comparing the messages.
        std::function<void(const StateStyle&)> check;
        const char* message; // the one message expected, or null
    };
    // A case lists one or more declarations that go into a single rule on a fresh map, so no case
    // sees the result of another.
    const Case cases[] = {
        {"padding: 2 4",
         [](const StateStyle& s) {
             EXPECT_EQ(std::make_tuple(s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft),
                       std::make_tuple(2, 4, 2, 4));
         },
         nullptr},
        {"padding: 5",
         [](const StateStyle& s) {
             EXPECT_EQ(std::make_tuple(s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft),
                       std::make_tuple(5, 5, 5, 5));
         },
         nullptr},
        {"padding: 1 2 3",
         [](const StateStyle& s) {
             // With three values the left side has none of its own and takes the right one, 2.
             EXPECT_EQ(std::make_tuple(s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft),
                       std::make_tuple(1, 2, 3, 2));
         },
         nullptr},
        {"padding: 1 2 3 4 5",
         [](const StateStyle& s) {
             // The fifth value is dropped without a message.
             EXPECT_EQ(std::make_tuple(s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft),
                       std::make_tuple(1, 2, 3, 4));
         },
         nullptr},
        {"padding: 2 x",
         [](const StateStyle& s) {
             // One unreadable value refuses the whole list, so even the valid 2 is not applied.
             // The 4 and 6 are what the entry started with, as the loop below sets no padding.
             EXPECT_EQ(std::make_tuple(s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft),
                       std::make_tuple(4, 6, 4, 6));
         },
         "bad padding: 2 x"},
        {"padding:", [](const StateStyle& s) { EXPECT_EQ(s.paddingTop, 4); }, "bad padding: "},
        {"padding-left: 1; padding-top: 2; padding-right: 3; padding-bottom: 4",
         [](const StateStyle& s) {
             EXPECT_EQ(std::make_tuple(s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom),
                       std::make_tuple(1, 2, 3, 4));
         },
         nullptr},
        {"border-radius: 5; border-top-right-radius: 6px; border-bottom-left-radius: 7",
         [](const StateStyle& s) {
             // The shorthand sets the four corners to 5 first, then the two later declarations
             // replace their own corner, 6 at the top right and 7 at the bottom left.
             EXPECT_EQ(
                 std::make_tuple(s.radiusTopLeft, s.radiusTopRight, s.radiusBottomRight, s.radiusBottomLeft),
                 std::make_tuple(5, 6, 5, 7));
         },
         nullptr},
        {"border-top-left-radius: 1; border-bottom-right-radius: 2",
         [](const StateStyle& s) {
             EXPECT_EQ(std::make_tuple(s.radiusTopLeft, s.radiusBottomRight), std::make_tuple(1, 2));
         },
         nullptr},
        {"width: 10px; height: 11; spacing: 2; border-width: 4",
         [](const StateStyle& s) {
             EXPECT_EQ(std::make_tuple(s.width, s.height, s.spacing, s.borderWidth),
                       std::make_tuple(10, 11, 2, 4));
         },
         nullptr},
        {"border: 2px inset #010203",
         [](const StateStyle& s) {
             EXPECT_EQ(s.borderWidth, 2);
             EXPECT_EQ(s.borderStyle, BorderStyle::Inset);
             EXPECT_EQ(s.borderColor, (Color{1, 2, 3, 255}));
         },
         nullptr},
        {"border: none", [](const StateStyle& s) { EXPECT_EQ(s.borderStyle, BorderStyle::None); }, nullptr},
        {"border: 3 dotted red",
         [](const StateStyle& s) {
             // The unknown word is reported and skipped, while the width before it and the colour
             // after it still apply.
             EXPECT_EQ(s.borderWidth, 3);
             EXPECT_EQ(s.borderColor, kRed);
         },
         "unrecognised border token: dotted"},
        {"border-style: OUTSET; border-color: blue; color: red",
         [](const StateStyle& s) {
             // Keywords are matched without regard to case.
             EXPECT_EQ(s.borderStyle, BorderStyle::Outset);
             EXPECT_EQ(s.borderColor, kBlue);
             EXPECT_EQ(s.textColor, kRed);
         },
         nullptr},
        {"box-shadow: 0 2px",
         [](const StateStyle& s) {
             // With just the two offsets, the third number defaults to 0 and the colour to black
             // with alpha 64.
             EXPECT_EQ(s.boxShadow, (ShadowSpec{true, 0, 2, 0, {0, 0, 0, 64}}));
         },
         nullptr},
        {"box-shadow: 1 2 3 4 red blue",
         [](const StateStyle& s) {
             // The fourth number is ignored, and of two colours the last one counts; neither gives
             // a message.
             EXPECT_EQ(s.boxShadow, (ShadowSpec{true, 1, 2, 3, kBlue}));
         },
         nullptr},
        {"box-shadow: 0",
         [](const StateStyle& s) {
             // One number is too few for the two offsets, so the property is reported and the
             // shadow preset by the loop stays whole.
             EXPECT_EQ(s.boxShadow, (ShadowSpec{true, 5, 5, 5, kRed}));
         },
         "box-shadow needs at least <ox> <oy>"},
        {"box-shadow: NONE", [](const StateStyle& s) { EXPECT_FALSE(s.boxShadow.enabled); }, nullptr},
        {"box-shadow: 1 wobble 2",
         [](const StateStyle& s) {
             // Unlike the case above, two numbers remain once the unknown word is skipped, so the
             // shadow is applied despite the message.
             EXPECT_EQ(s.boxShadow, (ShadowSpec{true, 1, 2, 0, {0, 0, 0, 64}}));
         },
         "unrecognised box-shadow token: wobble"},
        {"inner-shadow: -1 2 6 rgba(0, 0, 0, 0.5)",
         [](const StateStyle& s) {
             // Negative offsets are allowed, and the alpha 0.5 becomes 127.5, rounded to 128.
             EXPECT_EQ(s.innerShadow, (ShadowSpec{true, -1, 2, 6, {0, 0, 0, 128}}));
             // The two shadows are separate fields, so the preset box shadow must be left alone.
             EXPECT_EQ(s.boxShadow, (ShadowSpec{true, 5, 5, 5, kRed}));
         },
         nullptr},
        {"inner-shadow: none", [](const StateStyle& s) { EXPECT_FALSE(s.innerShadow.enabled); }, nullptr},
        {"icon: save; shape: Star",
         [](const StateStyle& s) {
             // Icon and shape names keep their case, unlike keywords.
             EXPECT_EQ(s.icon, "save");
             EXPECT_EQ(s.shape, "Star");
         },
         nullptr},
        {"icon: ; shape: ",
         [](const StateStyle& s) {
             // An empty value is passed over silently here, whereas an empty padding is reported.
             EXPECT_EQ(s.icon, "old");
             EXPECT_EQ(s.shape, "old");
         },
         nullptr},
        {"shape: None", [](const StateStyle& s) { EXPECT_EQ(s.shape, ""); }, nullptr},
        {"indicator-fill: TRUE", [](const StateStyle& s) { EXPECT_TRUE(s.indicatorFill); }, nullptr},
        {"indicator-fill: 1", [](const StateStyle& s) { EXPECT_TRUE(s.indicatorFill); }, nullptr},
        {"indicator-fill: solid; indicator-fill: yes",
         [](const StateStyle& s) { EXPECT_FALSE(s.indicatorFill); }, nullptr},
        {"text-outline: 2px red",
         [](const StateStyle& s) {
             EXPECT_EQ(s.textOutlineWidth, 2);
             EXPECT_EQ(s.textOutlineColor, kRed);
         },
         nullptr},
        {"text-outline: none",
         [](const StateStyle& s) {
             // The keyword sets the width to 0 and leaves the preset colour in place.
             EXPECT_EQ(s.textOutlineWidth, 0);
             EXPECT_EQ(s.textOutlineColor, kBlue);
         },
         nullptr},
        {"text-outline: 1 junk 2",
         [](const StateStyle& s) {
             // The later number wins over the first and the unknown word passes without a message.
             // The colour becomes opaque black in place of the preset blue, in contrast to the
             // case with none.
             EXPECT_EQ(s.textOutlineWidth, 2);
             EXPECT_EQ(s.textOutlineColor, (Color{0, 0, 0, 255}));
         },
         nullptr},
        {"Color : red; COLOR: blue", [](const StateStyle& s) { EXPECT_EQ(s.textColor, kBlue); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        StyleMap map;
        // The map is not reset here; indexing creates the entry, so the parse finds the key and
        // keeps the presets below.
        for (StateStyle& s : map["Probe"]) {
            // Presets that let a check tell a kept value from a written one: an enabled shadow for
            // none to switch off, "old" for an empty icon, an outline width of 3 for 2 or 0 to
            // replace.
            s.boxShadow = {true, 5, 5, 5, kRed};
            s.icon = s.shape = "old";
            s.textOutlineWidth = 3;
            s.textOutlineColor = kBlue;
            s.indicatorFill = true;
        }
        // The added semicolon closes the last declaration, so "padding:" reaches the parser as a
        // declaration with an empty value.
        const std::vector<std::string> messages = parse(map, std::string("Probe { ") + c.declaration + "; }");
        if (c.message != nullptr)
            EXPECT_THAT(messages, ElementsAre(std::string("line 1: ") + c.message));
        else
            EXPECT_THAT(messages, IsEmpty());
        // Reading Disabled also confirms that a rule without a pseudo-state writes more than the
        // normal state.
        c.check(state(map, "Probe", S::Disabled));
    }
}

TEST(StyleSheet, BlocksPaletteCursorIconAndTheirEnds) {
    StyleMap map = builtMap();
    // Icon blocks are skipped with their contents, so even the word nonsense gives no message. A
    // block headed Palette sets the palette, while the lower-case heading is an ordinary selector.
    // The comment after the last block must not be taken for trailing text.
    EXPECT_THAT(parse(map, "@define sel rgba(1, 2, 3, 0.5);\n"
                           "icon close { layer: fill currentColor; shape: circle 1 2 3; }\n"
                           "Icon big { nonsense }\n"
                           "Palette { Window: #010101; text: #020202; panel: #030303; selection: @sel; }\n"
                           "Cursor { PushButton: PointingHand; LineEdit : ibeam ; }\n"
                           "palette { color: red; }\n"
                           "Label { color: red; }\n"
                           "   /* only a comment after the last block */  \n"),
                IsEmpty());
    const StylePalette& p = map.palette;
    EXPECT_EQ(p.window, (Color{1, 1, 1, 255}));
    EXPECT_EQ(p.text, (Color{2, 2, 2, 255}));
    EXPECT_EQ(p.panel, (Color{3, 3, 3, 255}));
    EXPECT_EQ(p.selection, (Color{1, 2, 3, 128}));
    // The flags record which colours a sheet named, apart from the colour values themselves.
    EXPECT_TRUE(p.windowSet && p.textSet && p.panelSet && p.selectionSet);
    // Cursor roles are stored in lower case, so a lookup has to use lower case; the shape keeps
    // its spelling. Blanks around the name and the shape are trimmed.
    EXPECT_EQ(map.cursors.at("pushbutton"), "PointingHand");
    EXPECT_EQ(map.cursors.at("lineedit"), "ibeam");
    EXPECT_EQ(state(map, "palette", S::Normal).textColor, kRed); // a rule for the key "palette"
    // An icon block must create no style entry, neither under its name nor under its full heading.
    EXPECT_EQ(map.find("close"), nullptr);
    EXPECT_EQ(map.find("icon close"), nullptr);

    // The other names of the palette colours; a palette block sets only what it names.
    StyleMap other = builtMap();
    EXPECT_THAT(parse(other, "Palette { background: red; color: blue; }"), IsEmpty());
    EXPECT_EQ(other.palette.window, kRed);
    EXPECT_EQ(other.palette.text, kBlue);
    // The built-in map leaves this flag unset, and the block names no panel colour.
    EXPECT_FALSE(other.palette.panelSet);

    // A block without its "}" ends the parse and keeps what came before it.
    map = builtMap();
    EXPECT_THAT(parse(map, "Label { color: red; }\n\nPushButton\n{ color: blue;\n color: green;"),
                ElementsAre("line 3: unterminated rule block (missing '}')"));
    EXPECT_EQ(state(map, "Label", S::Normal).textColor, kRed);
}

TEST(StyleSheet, EveryMessageWithItsLine) {
    const std::string sheet = "@define only;\n"                                      // 1
                              "Label { color: red@nope; }\n"                         // 2
                              "Palette { text; selection: nocolour; shade: red; }\n" // 3
                              "Cursor { arrow; Label: ; }\n"                         // 4
                              "Label:hovering, Label:hover { color: red; }\n"        // 5
                              "Label {\n"                                            // 6
                              "  colour;\n"                                          // 7
                              "  size: 3; background: wobble; border-color: nocolour;\n"
                              "  width: wide; border-style: dashed;\n"
                              "}\n" // 10
                              "Label { border: 1px wobble; padding: 1 x; box-shadow: 1 wobble;\n"
                              "        inner-shadow: 1 wobble; }\n" // 12
                              "\n"
                              "junk"; // 14
    StyleMap map = builtMap();
    // Messages come in sheet order. A shadow such as "1 wobble" gives two of them, first for the
    // unknown word and then because a single offset is left. Cursor roles appear in lower case, as
    // they are stored.
    EXPECT_THAT(
        parse(map, sheet),
        ElementsAre(
            "line 1: malformed @define", "line 2: unknown variable @nope",
            "line 3: Palette declaration without ':' -> 'text'",
            "line 3: bad Palette color for 'selection': nocolour", "line 3: unknown Palette property 'shade'",
            "line 4: Cursor declaration without ':' -> 'arrow'", "line 4: Cursor role 'label' has no shape",
            "line 5: unknown pseudo-state ':hovering'", "line 6: declaration without ':' -> 'colour'",
            "line 6: unknown property 'size'", "line 6: bad background: wobble",
            "line 6: bad color for 'border-color': nocolour", "line 6: bad length for 'width': wide",
            "line 6: bad border-style: dashed", "line 11: unrecognised border token: wobble",
            "line 11: bad padding: 1 x", "line 11: unrecognised box-shadow token: wobble",
            "line 11: box-shadow needs at least <ox> <oy>",
            "line 11: unrecognised inner-shadow token: wobble",
            "line 11: inner-shadow needs at least <ox> <oy>", "line 14: trailing text with no rule block"));
    // What parsed around the problems is applied.
    EXPECT_EQ(state(map, "Label", S::Normal).textColor, kRed);
    EXPECT_EQ(state(map, "Label", S::Hover).textColor, kRed);
    // The width before the unknown border word is applied, as in the property table.
    EXPECT_EQ(state(map, "Label", S::Normal).borderWidth, 1);
    // A palette entry without a colon sets neither the colour nor its flag.
    EXPECT_FALSE(map.palette.textSet);

    // Without a list the parse runs all the same.
    StyleMap quiet = builtMap();
    EXPECT_TRUE(parseStyleSheet(quiet, sheet, nullptr));
    // Parsing with a null list must give the same style as parsing with one, problems included.
    EXPECT_EQ(*quiet.find("Label"), *map.find("Label"));
}

TEST(StyleSheet, FilesAreReadAsBytesAndAMissingOneChangesNothing) {
    test_support::TempDir dir;
    const std::string path = dir.file("panel.qss");
    std::ofstream(path, std::ios::binary) << "Label { color: red; }\r\n\r\nPushButton { color: blue;";
    StyleMap map = builtMap();
    std::vector<std::string> errors = {"stale"};
    // A sheet that ends in an unterminated block still loads with true; false is kept for a file
    // that cannot be opened.
    EXPECT_TRUE(loadStyleSheetFile(map, path, &errors));
    EXPECT_THAT(errors, ElementsAre("line 3: unterminated rule block (missing '}')"));
    EXPECT_EQ(state(map, "Label", S::Normal).textColor, kRed);

    // A copy to compare with after the two failed loads.
    const StyleMap before = map;
    const std::string missing = dir.file("missing.qss");
    EXPECT_FALSE(loadStyleSheetFile(map, missing, &errors));
    // The failed load adds its message after the one already there. The list is cleared when a
    // sheet is parsed, and here no parse takes place.
    EXPECT_THAT(errors, ElementsAre("line 3: unterminated rule block (missing '}')",
                                    "cannot open stylesheet file: " + missing));
    // The list is optional for a failed load too.
    EXPECT_FALSE(loadStyleSheetFile(map, missing, nullptr));
    EXPECT_EQ(map.styles, before.styles);
}

} // namespace
} // namespace wy::ui
