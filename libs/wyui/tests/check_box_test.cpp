// The check box: toggling by pointer and keyboard with its signal order, icon mode, the size hint and
// painting in both skin modes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wyui/check_box.h"
#include "wyui/skin.h"
#include "wyui_test/recording_hosts.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/scripted_sprites.h"
#include "wyui_test/test_skin.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using ui::Key;
using ui::rgba;
using S = ui::StyleState;

struct StyledSkin {
    TestSkin skin;
    // Styled mode, where the indicator is drawn from the "CheckBox" style records. Each case
    // builds its own skin, since many of them change the styles or the scale.
    StyledSkin() { skin.loadStyledSkin("", ""); }
};

// A check box at (10, 10), 60 × 20, whose signals are logged.
struct Logged {
    // Starts unchecked and has neither a skin nor a parent, so the tests call the event handlers
    // directly and give positions in the coordinates of box->pos.
    std::shared_ptr<ui::CheckBox> box = std::make_shared<ui::CheckBox>("abc");
    std::vector<std::string> log;
    // The slots capture this, so a Logged must stay where it was built: a copy would share the
    // box, whose slots would go on writing to the first object's log.
    Logged() {
        box->pos = {10, 10};
        box->size = {60, 20};
        box->clicked.connect([this] { log.push_back("clicked"); });
        box->pressed.connect([this] { log.push_back("pressed"); });
        box->released.connect([this] { log.push_back("released"); });
        box->toggled.connect([this](bool on) { log.push_back(on ? "toggled(true)" : "toggled(false)"); });
    }
};

// Defaults to the left button; the cases pass 1 for the right one.
ui::MouseEvent at(Pos p, int button = 0) {
    ui::MouseEvent e;
    e.pos = p;
    e.button = button;
    return e;
}

// The moment of the toggle depends on the way in. By pointer, "toggled" comes last, so a slot of
// "clicked" still sees the old value; by key or activate() it comes before "clicked", which then
// sees the new one. setChecked() emits "toggled" alone, and nothing if the value stays the same.
TEST(CheckBox, TogglesByPointerAfterReleasedAndByKeyboardBeforeClicked) {
    struct Case {
        const char* name;
        std::function<void(ui::CheckBox&)> act;
        std::vector<std::string> signals;
        bool checked;
    };
    const Case cases[] = {
        {"click",
         [](ui::CheckBox& b) {
             b.mousePress(at({20, 20}));
             b.mouseRelease(at({20, 20}));
         },
         {"pressed", "clicked", "released", "toggled(true)"},
         true},
        // The far corner counts as inside.
        {"release on the far corner",
         [](ui::CheckBox& b) {
             b.mousePress(at({20, 20}));
             // The box reaches from (10, 10) to (70, 30) and that corner still counts as inside.
             // One pixel further right, at 71, the release neither clicks nor toggles.
             b.mouseRelease(at({70, 30}));
         },
         {"pressed", "clicked", "released", "toggled(true)"},
         true},
        {"release outside",
         [](ui::CheckBox& b) {
             b.mousePress(at({20, 20}));
             b.mouseRelease(at({71, 30}));
         },
         {"pressed", "released"},
         false},
        {"activation", [](ui::CheckBox& b) { b.activate(); }, {"toggled(true)", "clicked"}, true},
        {"Space",
         [](ui::CheckBox& b) {
             b.keyPress({Key::Space});
             b.keyRelease({Key::Space});
         },
         {"pressed", "toggled(true)", "clicked", "released"},
         true},
        {"right button",
         [](ui::CheckBox& b) {
             b.mousePress(at({20, 20}, 1));
             b.mouseRelease(at({20, 20}, 1));
         },
         {},
         false},
        {"a right release after a left press",
         [](ui::CheckBox& b) {
             b.mousePress(at({20, 20}));
             // A release of another button is ignored and does not end the left press, so not even
             // "released" is logged.
             b.mouseRelease(at({20, 20}, 1));
         },
         {"pressed"},
         false},
        {"release without a press",
         [](ui::CheckBox& b) {
             // A release alone says "released" but does not click, and without a click there is no
             // toggle.
             b.mouseRelease(at({20, 20}));
         },
         {"released"},
         false},
        {"disabled",
         [](ui::CheckBox& b) {
             // Set before the first event, so pointer and activate() both meet a disabled box;
             // neither emits a signal or changes the value.
             b.disabled = true;
             b.mousePress(at({20, 20}));
             b.mouseRelease(at({20, 20}));
             b.activate();
         },
         {},
         false},
        {"setChecked with the same value", [](ui::CheckBox& b) { b.setChecked(false); }, {}, false},
        {"setChecked", [](ui::CheckBox& b) { b.setChecked(true); }, {"toggled(true)"}, true},
        {"two clicks",
         [](ui::CheckBox& b) {
             // The second click has to turn the value back, which shows that a click inverts the
             // state and does not merely set it.
             for (int i = 0; i < 2; ++i) {
                 b.mousePress(at({20, 20}));
                 b.mouseRelease(at({20, 20}));
             }
         },
         {"pressed", "clicked", "released", "toggled(true)", "pressed", "clicked", "released",
          "toggled(false)"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh box for each case, so that every one starts unchecked with an empty log.
        Logged l;
        c.act(*l.box);
        EXPECT_THAT(l.log, ElementsAreArray(c.signals));
        EXPECT_EQ(l.box->checked, c.checked);
    }
}

TEST(CheckBox, StoresTheNewStateBeforeEmittingAndRepaints) {
    Logged l;
    RecordingRepaintSink sink;
    l.box->host = &sink;
    std::vector<bool> seen;
    // Reads the box and not the argument: the new value must be stored before the signal goes out,
    // or a slot that asks the box would see the old one.
    l.box->toggled.connect([&](bool) { seen.push_back(l.box->checked); });
    l.box->setChecked(true);
    // Inverts the true just set, hence false as the second value seen. Each of the two changes
    // asks for one repaint.
    l.box->activate();
    EXPECT_THAT(seen, ElementsAre(true, false));
    EXPECT_EQ(sink.requests.size(), 2u);
}

// The width is indicator + gap + text + half a gap: 16 + 6 + 30 + 3 = 55, and with a spacing of 2,
// 16 + 2 + 30 + 1 = 49. The height is the larger of indicator and text line. Scaling doubles the
// indicator and gap but not the text: 32 + 12 + 30 + 6 = 80.
TEST(CheckBox, SizeHintIsIndicatorGapAndText) {
    struct Case {
        const char* name;
        std::function<void(ui::Skin&, ui::CheckBox&)> setUp;
        Size hint;
    };
    const Case cases[] = {
        // 16 × 16 indicator, gap 6, "abc" 30 wide, line height 14; half the gap, rounded up, after the text.
        {"default styles", [](auto&, auto&) {}, {55, 16}},
        {"spacing set", [](auto& k, auto&) { k.styles["CheckBox"][S::Normal].spacing = 2; }, {49, 16}},
        {"spacing 0", [](auto& k, auto&) { k.styles["CheckBox"][S::Normal].spacing = 0; }, {46, 16}},
        {"the object key does not size it",
         [](auto& k, auto& b) {
             // The keyed record asks for a far larger indicator and gap, yet the hint stays at 55
             // × 16, because the size is read from the plain role.
             b.objectName = "big";
             k.styles["CheckBox#big"][S::Normal].width = 40;
             k.styles["CheckBox#big"][S::Normal].spacing = 20;
         },
         {55, 16}},
        {"scale 2", [](auto& k, auto&) { k.uiScale = 2; }, {80, 32}},
        {"a tall line", [](auto& k, auto&) { static_cast<TestSkin&>(k).lineHeightPx = 20; }, {55, 20}},
        {"icon mode without text: the indicator alone",
         [](auto&, auto& b) {
             // Icon mode needs both names to be known. With no text the gap goes as well, leaving
             // the 16 × 16 indicator.
             b.text.clear();
             b.uncheckedIcon = ui::kRadioDotIcon;
             b.checkedIcon = ui::kCheckmarkIcon;
         },
         {16, 16}},
        {"icon mode with text",
         [](auto&, auto& b) {
             b.uncheckedIcon = ui::kRadioDotIcon;
             b.checkedIcon = ui::kCheckmarkIcon;
         },
         {55, 16}},
        // One name unknown: no icon mode, so the gap stays.
        {"one icon unknown",
         [](auto&, auto& b) {
             b.text.clear();
             // This skin has not loaded an icon of that name. Without icon mode an empty text
             // leaves 16 + 6 = 22: the gap stays, but the half gap that follows a text is not
             // added.
             b.uncheckedIcon = "eye_closed";
             b.checkedIcon = ui::kCheckmarkIcon;
         },
         {22, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyledSkin s;
        auto b = std::make_shared<ui::CheckBox>("abc");
        EXPECT_EQ(b->sizeHint(), (Size{0, 0}));
        b->setSkin(&s.skin);
        // Runs after setSkin(), so the hint has to follow later changes to the styles, the scale
        // and the icons.
        c.setUp(s.skin, *b);
        EXPECT_EQ(b->sizeHint(), c.hint);
        // Never grown past the hint.
        b->resize({500, 500});
        EXPECT_EQ(b->size, c.hint);
    }
    // Sprite mode: the check-box sprite's frame, unscaled, and a gap of 6 style units.
    ScriptedSpriteSkin sprite;
    sprite.loadSpriteSkin("D/");
    // The frame size is set after loading and differs in width and height, so a swap of the two
    // would be noticed.
    sprite.strips[static_cast<std::size_t>(sprite.checkBoxSprite)].frameWidth = 13;
    sprite.strips[static_cast<std::size_t>(sprite.checkBoxSprite)].frameHeight = 15;
    sprite.uiScale = 2;
    auto b = std::make_shared<ui::CheckBox>("abc");
    b->setSkin(&sprite);
    // At scale 2 the frame keeps its width of 13, the gap of 6 becomes 12, the text adds 30 and
    // half the gap adds 6. The frame's 15 sets the height.
    EXPECT_EQ(b->sizeHint(), (Size{13 + 12 + 30 + 6, 15}));
}

// The indicator frame drawn for each checked state and interaction state, read from the sprite skin.
TEST(CheckBox, PaintsTheIndicatorFrameOfItsState) {
    struct Case {
        bool checked;
        int state;
        int frame;
    };
    // The frame number is the interaction state, plus 3 when checked: unchecked uses 0 to 2 and
    // checked 3 to 5.
    for (const Case c : {Case{false, 0, 0}, Case{false, 1, 1}, Case{false, 2, 2}, Case{true, 0, 3},
                         Case{true, 1, 4}, Case{true, 2, 5}}) {
        SCOPED_TRACE(c.frame);
        RecordingRenderer r;
        ScriptedSpriteSkin sprite;
        sprite.loadSpriteSkin("D/");
        sprite.strips[static_cast<std::size_t>(sprite.checkBoxSprite)].frameHeight = 12;
        auto b = std::make_shared<ui::CheckBox>("abc");
        b->setSkin(&sprite);
        b->pos = {10, 10};
        // An odd height, to bring out the rounding: (21 − 12) / 2 = 4.5 becomes 4, and 10 + 4
        // gives the expected y of 14.
        b->size = {60, 21};
        b->checked = c.checked;
        b->state = c.state;
        b->paint(r);
        // Centred vertically, the half truncated.
        EXPECT_THAT(sprite.spriteDraws,
                    ElementsAre(SpriteDraw{sprite.checkBoxSprite, c.frame, 10, 14, 1, 1, false}));
    }
}

// Follows the focus and disabled state into the indicator, the text colour and the frame. Reasons
// 2 and 3 show focus and draw the frame; reason 1, the pointer, looks like no focus.
TEST(CheckBox, PaintsIndicatorTextAndTheKeyboardFocusFrame) {
    struct Case {
        const char* name;
        bool disabled;
        int focusReason;
        int boxState;
        bool frame;
    };
    const Case cases[] = {
        {"normal", false, 0, S::Normal, false},    {"pointer focus", false, 1, S::Normal, false},
        {"Tab focus", false, 2, S::Focus, true},   {"program focus", false, 3, S::Focus, true},
        {"disabled", true, 0, S::Disabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r;
        StyledSkin s;
        // Two distinct colours, so that the check below can tell which record the text colour came
        // from.
        s.skin.styles["CheckBox"][S::Normal].textColor = rgba(0x111111ff);
        s.skin.styles["CheckBox"][S::Disabled].textColor = rgba(0x222222ff);
        auto b = std::make_shared<ui::CheckBox>("abc");
        b->setSkin(&s.skin);
        b->objectName = "named"; // never used for the indicator or the text
        b->pos = {10, 10};
        b->size = {60, 30};
        b->disabled = c.disabled;
        b->hasFocus = c.focusReason != 0;
        b->focusState = c.focusReason;
        b->paint(r);
        // The indicator comes first and the text second, with nothing else sent to the skin. The
        // focus frame goes to the renderer directly and is counted there.
        ASSERT_EQ(s.skin.draws.size(), 2u);
        EXPECT_EQ(s.skin.draws[0].op, "drawRole");
        EXPECT_EQ(s.skin.draws[0].role, "CheckBox");
        EXPECT_EQ(s.skin.draws[0].state, c.boxState);
        // Centred in the height: 10 + (30 − 16) / 2 = 17. Horizontally it sits at the left edge of
        // the box.
        EXPECT_EQ(s.skin.draws[0].rect, (Rect{10, 17, 16, 16}));
        EXPECT_EQ(s.skin.draws[0].text, "");
        EXPECT_EQ(s.skin.draws[1].op, "drawText");
        EXPECT_EQ(s.skin.draws[1].text, "abc");
        // Indicator and gap precede the text: 10 + 16 + 6 = 32. It is aligned left and centred
        // vertically at 10 + 30 / 2 = 25.
        EXPECT_EQ(s.skin.draws[1].rect.x, 32);
        EXPECT_EQ(s.skin.draws[1].rect.y, 25);
        EXPECT_EQ(s.skin.draws[1].state, 0);
        EXPECT_EQ(s.skin.draws[1].vAlign, 1);
        // The text knows just two looks here, disabled and normal. With keyboard focus the
        // indicator uses the Focus record, but the text keeps the colour of Normal.
        EXPECT_EQ(s.skin.draws[1].color, c.disabled ? rgba(0x222222ff) : rgba(0x111111ff));
        const std::vector<RendererCall> bars = r.only("fillRect");
        ASSERT_EQ(bars.size(), c.frame ? 4u : 0u);
        if (c.frame) {
            // Around the label with its padding of 3: clear of the indicator (10 to 26) and of the text
            // (32 to 62).
            EXPECT_EQ(bars[0].rect(), (Rect{29, 10, 36, 1}));
            EXPECT_EQ(bars[2].rect(), (Rect{29, 10, 1, 30}));
            // The frame starts at 32 − 3 = 29 and is 30 + 2 × 3 = 36 wide, so its right bar, one
            // pixel thick, lies at 29 + 36 − 1 = 64. It spans the full height of the box, not just
            // the text line.
            EXPECT_EQ(bars[3].rect(), (Rect{64, 10, 1, 30}));
        }
    }
    auto bare = std::make_shared<ui::CheckBox>("abc");
    bare->size = {60, 20};
    RecordingRenderer r;
    // Without a skin there is nothing to draw with, and paint() has to return without touching the
    // renderer.
    bare->paint(r);
    EXPECT_THAT(r.calls, IsEmpty());
}

// Runs through the four combinations of checked and disabled. The checked value picks the icon,
// and being disabled changes just its colour.
TEST(CheckBox, IconModeDrawsTheIconOfTheStateInTheTextColour) {
    for (bool disabled : {false, true}) {
        for (bool checked : {false, true}) {
            SCOPED_TRACE(std::string(checked ? "checked" : "unchecked") + (disabled ? ", disabled" : ""));
            RecordingRenderer r;
            StyledSkin s;
            // Both names have to be loaded, since a single unknown one would turn icon mode off.
            s.skin.icons.loadText("icon eye_open { } icon eye_closed { }", {24, 24});
            auto b = std::make_shared<ui::CheckBox>("");
            b->uncheckedIcon = "eye_closed";
            b->checkedIcon = "eye_open";
            b->checked = checked;
            b->disabled = disabled;
            b->setSkin(&s.skin);
            b->pos = {0, 0};
            // Higher than the icon, so the centring shows: (24 − 16) / 2 = 4.
            b->size = {16, 24};
            b->paint(r);
            ASSERT_FALSE(s.skin.draws.empty());
            EXPECT_EQ(s.skin.draws[0].op, "drawIcon");
            EXPECT_EQ(s.skin.draws[0].role, checked ? "eye_open" : "eye_closed");
            EXPECT_EQ(s.skin.draws[0].rect, (Rect{0, 4, 16, 16}));
            EXPECT_EQ(s.skin.draws[0].color, s.skin.textColor("CheckBox", disabled ? 4 : 0, ""));
            // The icon replaces the styled box; drawing both would put the icon on top of an
            // indicator.
            for (const SkinDrawCall& d : s.skin.draws) EXPECT_NE(d.op, "drawRole");
        }
    }
}

} // namespace
} // namespace wy::test
