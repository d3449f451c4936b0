// The sprite skin: loading and packing the sprite set, the strip boxes, the sprite branches of the
// painters and queries, and strips of unusable sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "wyui/skin.h"
#include "wyui_test/recording_renderer.h"
#include "wyui_test/scripted_sprites.h"

namespace wy::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// The tint that leaves texture colours unchanged; the nine-patch is expected to be drawn with it.
constexpr std::uint32_t kWhite = 0xffffffffu;

TEST(SpriteSkin, LoadsTheElevenStripsInOrderThenTheFontBesideTheSkinFolder) {
    for (bool fontLoads : {true, false}) {
        SCOPED_TRACE(fontLoads);
        ScriptedSpriteSkin skin;
        skin.fontResult = fontLoads;
        // The result reports the font alone: the strips are added either way, and the checks below
        // are the same for both runs.
        EXPECT_EQ(skin.loadSpriteSkin("D/"), fontLoads);
        const std::string s = "add D/skin_default/Sprites/";
        // The log fixes the order as well as the names, because an index is handed out per strip
        // added. Sprites lie under skin_default/, the font in a Fonts folder next to it.
        EXPECT_THAT(skin.atlasLog,
                    ElementsAre(s + "PushButton/a0_4.png", s + "PushButton/a1_8.png",
                                s + "PushButton/a2_24.png", s + "PushButton/button_9p_4.png",
                                s + "Layout/a1_2.png", s + "Layout/a2_6.png", s + "LineEdit/h1_2.png",
                                s + "LineEdit/h2_2.png", s + "LineEdit/h3_2.png", s + "LineEdit/h4.png",
                                s + "CheckBox/checkbox_12.png",
                                "font D/Fonts/standard.font D/Fonts/standard.png"));
        // Each member holds the index of its own file: h1 is the left end, h2 the right, h3 the middle.
        EXPECT_EQ(skin.buttonCentreSprite, 0);
        // These numbers follow from the load order, so inserting or moving a file there shifts
        // every member after it.
        EXPECT_EQ(skin.buttonSideSprite, 1);
        EXPECT_EQ(skin.buttonEdgeSprite, 2);
        EXPECT_EQ(skin.buttonNinePatchSprite, 3);
        EXPECT_EQ(skin.panelSideSprite, 4);
        EXPECT_EQ(skin.panelEdgeSprite, 5);
        EXPECT_EQ(skin.lineEditLeftSprite, 6);
        EXPECT_EQ(skin.lineEditRightSprite, 7);
        EXPECT_EQ(skin.lineEditMiddleSprite, 8);
        EXPECT_EQ(skin.lineEditExtraSprite, 9);
        EXPECT_EQ(skin.checkBoxSprite, 10);
        // A failed font keeps the strips; nothing is packed and the mode stays.
        EXPECT_EQ(skin.strips.size(), 11u);
        EXPECT_FALSE(skin.styled);
    }
}

TEST(SpriteSkin, OverTheAtlasMissingFilesLeaveBlankStripsAndTheFontFails) {
    test_support::TempDir dir;
    RecordingRenderer renderer;
    // The real skin over the real atlas, so that actual file failures are exercised and not
    // scripted ones.
    ui::Skin skin;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(skin.loadSpriteSkin(dir.path().string() + "/"));
    // The font's reason names the image beside the skin folder.
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("font: cannot load image " + dir.file("Fonts/standard.png")));
    // Each unreadable file still takes a slot as a placeholder, which keeps the member indices
    // valid.
    EXPECT_EQ(skin.spriteAtlas.stripCount(), 11u);
    EXPECT_EQ(skin.checkBoxSprite, 10);
    // The shipped font sits in Fonts/ next to where skin_default/ would be.
    ui::Skin shipped;
    EXPECT_TRUE(shipped.loadSpriteSkin(std::string(QUORREL_TEST_DATA) + "/../../../../assets/ui_skin/"));
    EXPECT_GT(shipped.bitmapFont.lineHeight(), 0);
    // Blank strips draw nothing, whatever is asked.
    shipped.packSprites();
    for (int state = 0; state < 5; ++state) shipped.drawPushButton(renderer, {0, 0}, {60, 24}, state, "");
    shipped.drawLineEdit(renderer, {0, 0}, {60, 24}, 2);
    shipped.drawCheckBoxIndicator(renderer, {0, 0}, 4, false, false);
    EXPECT_THAT(renderer.only("drawTexture"), IsEmpty());
    // No plain rectangle stands in for the absent sprites either.
    EXPECT_THAT(renderer.only("fillRect"), IsEmpty());
}

TEST(SpriteSkin, PackingCutsTheNinePatchStripIntoFourRecords) {
    struct Case {
        const char* name;
        int frames;
        // The frame each of the four records is cut from: the record's own number, held to the
        // last frame the strip has.
        std::vector<int> frameOfRecord;
    };
    const Case cases[] = {{"four frames", 4, {0, 1, 2, 3}},
                          {"two frames repeat the last", 2, {0, 1, 1, 1}},
                          {"one frame", 1, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSpriteSkin skin;
        skin.loadSpriteSkin("D/");
        // Edited between loading and packing, because packSprites reads the frame size, count and
        // position to fill the records.
        ScriptedSpriteSkin::Strip& strip = skin.strips[static_cast<std::size_t>(skin.buttonNinePatchSprite)];
        strip.frames = c.frames;
        strip.frameWidth = 30;
        strip.frameHeight = 26;
        strip.position = {100, 40};
        // Removes the load entries, so the log shows only what packing does.
        skin.atlasLog.clear();
        skin.packSprites();
        EXPECT_THAT(skin.atlasLog, ElementsAre("pack"));
        for (std::size_t k = 0; k < 4; ++k) {
            const ui::ButtonNinePatch& p = skin.buttonNinePatches[k];
            // Frames lie side by side, so only x moves. With two frames the records start at 100,
            // 130, 130 and 130.
            EXPECT_EQ(p.x, 100 + 30 * c.frameOfRecord[k]) << k;
            EXPECT_EQ(p.y, 40);
            EXPECT_EQ(p.width, 30);
            EXPECT_EQ(p.height, 26);
            // The insets are the same for every record, whatever the number of frames.
            EXPECT_EQ(p.insetLeft, 8);
            EXPECT_EQ(p.insetTop, 9);
            EXPECT_EQ(p.insetRight, 8);
            EXPECT_EQ(p.insetBottom, 9);
        }
    }
}

TEST(SpriteSkin, PackingDoesNothingOnAStyledSkinAndOnlyPacksWithoutANinePatch) {
    ScriptedSpriteSkin styled;
    styled.loadSpriteSkin("D/");
    // Loading a styled skin over the sprite skin switches the mode, and packSprites must then
    // leave the atlas alone.
    styled.loadStyledSkin("", "");
    styled.atlasLog.clear();
    styled.packSprites();
    EXPECT_THAT(styled.atlasLog, IsEmpty());
    // The record is still empty, so the early return also skips the cutting.
    EXPECT_EQ(styled.buttonNinePatches[0].width, 0);

    // Nothing was loaded, so there is no nine-patch strip to cut. The atlas is packed all the
    // same.
    ScriptedSpriteSkin bare;
    bare.packSprites();
    EXPECT_THAT(bare.atlasLog, ElementsAre("pack"));
    for (const ui::ButtonNinePatch& p : bare.buttonNinePatches) EXPECT_EQ(p.width, 0);
}

TEST(SpriteSkin, StripBoxPlacesCentreEdgesSidesAndCornersOfTheGroup) {
    RecordingRenderer renderer;
    ScriptedSpriteSkin skin;
    skin.loadSpriteSkin("D/");
    auto& strips = skin.strips;
    // The widths and heights all differ, so a mixed-up strip or axis gives a wrong number below.
    strips[0].frameWidth = 2; // centre
    strips[0].frameHeight = 4;
    strips[1].frameWidth = 3; // sides
    strips[1].frameHeight = 5;
    strips[2].frameWidth = 4; // edges
    strips[2].frameHeight = 6;
    // The last argument is the group. Per group, the centre strip has one frame, the side strip
    // two and the edge strip six, so group 1 uses centre frame 1, side frames 2 and 3 and edge
    // frames 6 to 11. Within the six come the top left corner, top edge, top right corner, then
    // the same for the bottom. The centre starts at 100 + 3, 50 + 6 and is scaled by 34 / 2 = 17
    // across and 20 / 4 = 5 down. The right side starts at 140 - 3 = 137, the bottom row at 82 - 6
    // = 76.
    skin.drawStripBox(renderer, 0, 1, 2, {100, 50}, {40, 32}, 1);
    // Centre inset by the side width and the edge height; edges between the corners; sides between
    // the top and bottom edges.
    EXPECT_THAT(skin.spriteDraws,
                ElementsAre(SpriteDraw{0, 1, 103, 56, (40 - 6) / 2.0f, (32 - 12) / 4.0f, true},
                            SpriteDraw{2, 7, 104, 50, (40 - 8) / 4.0f, 1, true},
                            SpriteDraw{2, 10, 104, 76, (40 - 8) / 4.0f, 1, true},
                            SpriteDraw{1, 2, 100, 56, 1, (32 - 12) / 5.0f, true},
                            SpriteDraw{1, 3, 137, 56, 1, (32 - 12) / 5.0f, true},
                            SpriteDraw{2, 6, 100, 50, 1, 1, false}, SpriteDraw{2, 8, 136, 50, 1, 1, false},
                            SpriteDraw{2, 9, 100, 76, 1, 1, false}, SpriteDraw{2, 11, 136, 76, 1, 1, false}));
    // The scripted skin records sprite draws itself, so anything seen here would have bypassed the
    // atlas.
    EXPECT_THAT(renderer.ops(), IsEmpty());

    // The panel box has no centre: its strip box starts with the edges, after the panel colour.
    skin.spriteDraws.clear();
    // The colour is filled first, or it would cover the border pieces.
    skin.drawPanel(renderer, {0, 0}, {50, 30});
    ASSERT_THAT(renderer.ops(), ElementsAre("fillRect"));
    EXPECT_EQ(renderer.calls[0].color, packColor(skin.colors.panel));
    // Two edges, two sides and four corners; a centre would make nine.
    ASSERT_EQ(skin.spriteDraws.size(), 8u);
    EXPECT_EQ(skin.spriteDraws[0].strip, skin.panelEdgeSprite);
    EXPECT_EQ(skin.spriteDraws[2].strip, skin.panelSideSprite);
}

TEST(SpriteSkin, PushButtonsUseTheStatesNinePatchWhenThePageHasATexture) {
    ScriptedSpriteSkin skin;
    skin.loadSpriteSkin("D/");
    ScriptedSpriteSkin::Strip& strip = skin.strips[static_cast<std::size_t>(skin.buttonNinePatchSprite)];
    strip.frameWidth = 32;
    strip.frameHeight = 32;
    strip.position = {64, 0};
    skin.page = {256, 128};
    // Cuts the records from the strip placed at x 64, which the texture coordinate checks below
    // read back.
    skin.packSprites();
    // A nonzero page texture is what lets the button take the nine-patch path.
    skin.pageTexture = 7;
    struct Case {
        int widgetState;
        int record;
    };
    // The state clamped into 0..3: disabled (4) draws the last group, as focused (3) does.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{-1, 0}}) {
        SCOPED_TRACE(c.widgetState);
        RecordingRenderer renderer;
        skin.spriteDraws.clear();
        skin.drawPushButton(renderer, {10, 20}, {90, 30}, c.widgetState, "key");
        // The two ways of drawing exclude each other: no strip piece may appear under the patch.
        EXPECT_THAT(skin.spriteDraws, IsEmpty());
        const std::vector<RendererCall> quads = renderer.only("drawTexture");
        ASSERT_FALSE(quads.empty());
        // However the patch is cut, its pieces cover the rectangle and come from the record's region.
        const ui::ButtonNinePatch& p = skin.buttonNinePatches[static_cast<std::size_t>(c.record)];
        // Starts inside out, so that the first piece sets all four sides. The loop then grows it
        // to the bounding box of every piece.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const RendererCall& q : quads) {
            EXPECT_EQ(q.texture, 7u);
            EXPECT_EQ(q.color, kWhite);
            left = std::min(left, q.x);
            top = std::min(top, q.y);
            right = std::max(right, q.x + q.width);
            bottom = std::max(bottom, q.y + q.height);
            // The small margin absorbs float rounding. The region is the record's own, so sampling
            // a neighbouring state's frame fails here.
            EXPECT_GE(q.s0, static_cast<float>(p.x) / 256 - 1e-6f);
            EXPECT_LE(q.s1, static_cast<float>(p.x + p.width) / 256 + 1e-6f);
            EXPECT_GE(q.t0, 0.0f);
            EXPECT_LE(q.t1, 32.0f / 128 + 1e-6f);
        }
        EXPECT_FLOAT_EQ(left, 10);
        EXPECT_FLOAT_EQ(top, 20);
        // The far sides of the target: 10 + 90 across and 20 + 30 down.
        EXPECT_FLOAT_EQ(right, 100);
        EXPECT_FLOAT_EQ(bottom, 50);
    }
}

TEST(SpriteSkin, PushButtonsFallBackToTheStripBoxOfTheirGroup) {
    struct Case {
        const char* name;
        std::function<void(ScriptedSpriteSkin&)> setUp;
    };
    // Three separate conditions for the patch: a strip, a page texture and a usable frame size.
    // Each case breaks one of them.
    const Case cases[] = {
        {"no nine-patch strip",
         [](ScriptedSpriteSkin& s) {
             // Uses the index before it is overwritten. Erasing moves the later strips down by
             // one, so their members no longer match; this test reads only the centre, side and
             // edge strips, which come earlier.
             s.strips.erase(s.strips.begin() + s.buttonNinePatchSprite);
             s.buttonNinePatchSprite = -1;
             s.pageTexture = 7;
         }},
        {"no page texture yet", [](ScriptedSpriteSkin& s) { s.pageTexture = 0; }},
        {"a nine-patch strip of frame width 0",
         [](ScriptedSpriteSkin& s) {
             s.strips[static_cast<std::size_t>(s.buttonNinePatchSprite)].frameWidth = 0;
             s.pageTexture = 7;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSpriteSkin skin;
        skin.loadSpriteSkin("D/");
        // Runs after loading, which assigns the indices it uses, and before packing, which turns
        // the strip sizes into records.
        c.setUp(skin);
        skin.packSprites();
        for (int state : {0, 2, 4}) {
            RecordingRenderer renderer;
            skin.spriteDraws.clear();
            skin.drawPushButton(renderer, {0, 0}, {60, 40}, state, "");
            EXPECT_THAT(renderer.only("drawTexture"), IsEmpty());
            // Disabled (4) shares the last group with focused (3), just as it does on the
            // nine-patch path.
            const int group = std::min(state, 3);
            const std::vector<SpriteDraw> centre = skin.drawsOf(skin.buttonCentreSprite);
            ASSERT_EQ(centre.size(), 1u);
            EXPECT_EQ(centre[0].frame, group);
            // The first edge drawn is the top one, the second of its six frames: for group 2 that
            // is 13. The left side comes first in its pair, so its frame is 4.
            EXPECT_EQ(skin.drawsOf(skin.buttonEdgeSprite).front().frame, 6 * group + 1);
            EXPECT_EQ(skin.drawsOf(skin.buttonSideSprite).front().frame, 2 * group);
        }
    }
}

TEST(SpriteSkin, ToolButtonsDrawAsPushButtonsWithFocusAndDisabledAsNormal) {
    RecordingRenderer renderer;
    ScriptedSpriteSkin skin;
    skin.loadSpriteSkin("D/");
    // Focused and disabled both go back to group 0 here, where push buttons would use group 3.
    for (const auto& [state, group] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}}) {
        SCOPED_TRACE(state);
        skin.spriteDraws.clear();
        // The skin has not been packed, so the button is drawn as a strip box and its group can be
        // read from the centre frame.
        skin.drawToolButton(renderer, {0, 0}, {30, 30}, state, "ToolButton#x");
        ASSERT_FALSE(skin.drawsOf(skin.buttonCentreSprite).empty());
        EXPECT_EQ(skin.drawsOf(skin.buttonCentreSprite)[0].frame, group);
    }
}

TEST(SpriteSkin, LineEditsStretchTheMiddlePieceBetweenTheEnds) {
    ScriptedSpriteSkin skin;
    skin.loadSpriteSkin("D/");
    // The ends are given different widths, 5 and 7, so swapping them would change both the
    // position and the stretch of the middle.
    skin.strips[6] = {"left", 2, 5, 22, {}};
    skin.strips[7] = {"right", 2, 7, 22, {}};
    skin.strips[8] = {"middle", 2, 2, 22, {}};
    EXPECT_EQ(skin.lineEditHeight(), 22);
    struct Case {
        const char* name;
        std::function<void(const ui::Skin&, IRenderer&, Size)> paint;
        int frame;
    };
    // Normal and hover share frame 0, pressed and focused share frame 1. The frame painter takes a
    // focus flag and not a state, so its 1 selects frame 1 while a state of 1 selects frame 0.
    const Case cases[] = {
        {"line edit, normal",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawLineEdit(r, {10, 4}, z, 0);
         },
         0},
        {"line edit, hover",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawLineEdit(r, {10, 4}, z, 1);
         },
         0},
        {"line edit, pressed",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawLineEdit(r, {10, 4}, z, 2);
         },
         1},
        {"line edit, focused",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawLineEdit(r, {10, 4}, z, 3);
         },
         1},
        {"text edit, focused",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawTextEdit(r, {10, 4}, z, 3);
         },
         1},
        {"frame, focused",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawLineEditFrame(r, {10, 4}, z, 1);
         },
         1},
        {"spin box",
         [](const ui::Skin& s, IRenderer& r, Size z) {
             s.drawSpinBox(r, {10, 4}, z, 0);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At width 100 the middle covers 100 - 12 = 88 px with frames 2 wide, a stretch of 44, and
        // the right end starts at 10 + 100 - 7 = 103. The box is 30 high but the pieces keep their
        // 22: nothing is stretched downwards.
        for (int width : {100, 12}) {
            RecordingRenderer renderer;
            skin.spriteDraws.clear();
            c.paint(skin, renderer, {width, 30});
            // As wide as its two ends, the middle is drawn zero wide.
            const float stretch = static_cast<float>(width - 12) / 2;
            EXPECT_THAT(
                skin.spriteDraws,
                ElementsAre(SpriteDraw{6, c.frame, 10, 4, 1, 1, false},
                            SpriteDraw{8, c.frame, 15, 4, stretch, 1, true},
                            SpriteDraw{7, c.frame, static_cast<float>(10 + width - 7), 4, 1, 1, false}));
        }
    }
}

TEST(SpriteSkin, CheckBoxIndicatorDrawsItsFrameAtNaturalSize) {
    RecordingRenderer renderer;
    ScriptedSpriteSkin skin;
    skin.loadSpriteSkin("D/");
    skin.strips[static_cast<std::size_t>(skin.checkBoxSprite)].frameWidth = 13;
    skin.strips[static_cast<std::size_t>(skin.checkBoxSprite)].frameHeight = 15;
    // The frame is taken as given. The two flags are set for 1 and 2 in turn, and they must not
    // shift it.
    for (int frame = 0; frame < 6; ++frame) {
        skin.spriteDraws.clear();
        // The returned size is the frame's own, so a caller can place what follows the indicator.
        EXPECT_EQ(skin.drawCheckBoxIndicator(renderer, {3, 4}, frame, frame == 1, frame == 2),
                  (Size{13, 15}));
        EXPECT_THAT(skin.spriteDraws, ElementsAre(SpriteDraw{skin.checkBoxSprite, frame, 3, 4, 1, 1, false}));
    }
    EXPECT_EQ(skin.checkBoxIndicatorSize(), (Size{13, 15}));
    EXPECT_THAT(renderer.ops(), IsEmpty());
}

// Every sprite painter and query over strips whose frames are 0, 1 or 65535 pixels: a 0 never divides
// and draws nothing; every position and stretch stays finite.
TEST(SpriteSkin, EveryPainterSurvivesStripsOfZeroTinyAndHugeFrames) {
    for (int side : {0, 1, 65535}) {
        SCOPED_TRACE(side);
        // Besides the square, each side is also paired with 1, so that a zero or huge value in one
        // direction alone is covered.
        for (Size frame : {Size{side, side}, Size{side, 1}, Size{1, side}}) {
            RecordingRenderer renderer;
            ScriptedSpriteSkin skin;
            skin.loadSpriteSkin("D/");
            // Set before packing, because the nine-patch records are cut from these sizes.
            skin.setAllFrameSizes(frame);
            // A page texture lets the nine-patch branch run as well, wherever the frame size
            // allows it.
            skin.pageTexture = 3;
            skin.packSprites();
            // From an empty box to one where position plus size still fits an int but twice the
            // size would not.
            for (const Size box : {Size{0, 0}, Size{1, 1}, Size{90, 30}, Size{2000000000, 2000000000}}) {
                // Goes one past each end of the states 0 to 4, so the clamping is exercised too.
                for (int state = -1; state <= 5; ++state) {
                    skin.drawPushButton(renderer, {-5, 7}, box, state, "");
                    skin.drawToolButton(renderer, {-5, 7}, box, state, "");
                    skin.drawLineEdit(renderer, {-5, 7}, box, state);
                    skin.drawTextEdit(renderer, {-5, 7}, box, state);
                    skin.drawLineEditFrame(renderer, {-5, 7}, box, state);
                    skin.drawSpinBox(renderer, {-5, 7}, box, state);
                    skin.drawCheckBoxIndicator(renderer, {-5, 7}, state, state == 4, state == 3);
                    skin.drawStripBox(renderer, skin.buttonCentreSprite, skin.buttonSideSprite,
                                      skin.buttonEdgeSprite, {-5, 7}, box, state);
                }
                skin.drawPanel(renderer, {0, 0}, box);
                skin.drawMenu(renderer, {0, 0}, box);
                skin.drawWindow(renderer, {0, 0}, box, "Dialog", "", true);
            }
            const Size hint = skin.pushButtonSizeHint();
            // The hint keeps a minimum of 32 in each direction even when the frames are empty.
            EXPECT_GE(hint.width, 32);
            EXPECT_GE(hint.height, 32);
            // The line edit height has no such minimum and follows the strip down to 0.
            EXPECT_EQ(skin.lineEditHeight(), frame.height);
            // One zero direction is enough to suppress a sprite. The draws were collected over
            // every box and state above, so a single stray one fails.
            if (frame.width == 0 || frame.height == 0) {
                EXPECT_THAT(skin.spriteDraws, IsEmpty());
                EXPECT_THAT(renderer.only("drawTexture"), IsEmpty());
            } else {
                // Makes sure the loops below have something to check.
                EXPECT_FALSE(skin.spriteDraws.empty());
            }
            // A division by a zero frame size would show up here as infinity or NaN.
            for (const SpriteDraw& d : skin.spriteDraws) {
                ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << d.strip;
                ASSERT_TRUE(std::isfinite(d.sx) && std::isfinite(d.sy)) << d.strip;
            }
            // Nine-patch pieces go straight to the renderer and never appear among the sprite
            // draws, so they need their own check.
            for (const RendererCall& c : renderer.calls)
                ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.width) && std::isfinite(c.s1)) << c.op;
        }
    }
}

} // namespace
} // namespace wy::test
