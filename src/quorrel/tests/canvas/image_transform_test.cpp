// The reference-image placement driven through the editor's frame with synthetic input: selection,
// mouse and key drags, nudges, cancels, value drags, the status hint and the marks drawn.
#include "image_transform.h"

#include "quorrel_test/editor_driver.h"

#include "core/image.h"
#include "platform/key_codes.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace keys = input::keys;
using editor::ImageTransform;

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kMiddle = 2;

// Googletest builds a new fixture for each test, so every case starts from its own editor, log and
// single image at index 0. Tests write placer fields and image values directly where that reaches
// a state faster than input would.
class ImageTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 64 × 48 image at the origin, scale 1; the camera shows drawing units as view units.
        ASSERT_EQ(ed().addImageLayer("a.png", core::Image({64, 48}, 0xff0000ffu), {0, 0}, 1.0f), 0u);
        // Parks the cursor outside the 64 × 48 image and runs a frame so the editor has seen that
        // position. A test that starts a key drag or value drag without moving first therefore
        // measures from (300, 300).
        driver.moveTo({300, 300});
        driver.frame();
    }

    editor::Editor& ed() { return driver.ed(); }
    ImageTransform& placer() { return ed().imageTransform; }
    // Indexes without a check, so it must not be called once a test has removed the only layer;
    // the two removal tests look at the placer's state alone.
    editor::ImageLayer& image() { return ed().imageLayers[0]; }
    std::vector<std::string> placedLines() const {
        std::vector<std::string> out;
        // rfind with a start of 0 can match only at the beginning of the line, which makes it a
        // prefix test. Other log lines, such as the one about showing a hidden image, are left
        // out.
        for (const std::string& line : driver.log.events)
            if (line.rfind("reference image placed", 0) == 0) out.push_back(line);
        return out;
    }

    quorrel_test::EditorDriver driver;
};

TEST_F(ImageTransformTest, SelectingAHiddenImageShowsItAndSaysSoOnce) {
    // Bit 1 of the mask belongs to image layer 0. Clearing it hides the image before the
    // selection, so that select has something to turn back on.
    ed().layerMask &= ~std::uint64_t{2};
    placer().select(0);
    EXPECT_EQ(ed().layerMask & 2u, 2u);
    placer().select(0); // the same image again: nothing
    placer().commit();
    placer().select(0);
    int shown = 0;
    // The comparison yields 0 or 1, so the sum counts exact matches. Three selections of layer 0
    // precede it, and only the first found the image hidden.
    for (const std::string& line : driver.log.events) shown += line == "reference image shown for placing";
    EXPECT_EQ(shown, 1) << "a visible image is not announced";
    placer().select(7); // no such image
    EXPECT_EQ(placer().selected, 0u);
}

TEST_F(ImageTransformTest, CommitReportsOnlyAChangedPlacement) {
    placer().select(0);
    placer().commit();
    EXPECT_TRUE(placedLines().empty());
    placer().select(0);
    // The values change after select, which is what gives commit a difference to report. The
    // selection just before it was committed untouched and logged nothing.
    image().pos = {5.5f, -2};
    image().scale = 1.25f;
    placer().commit();
    EXPECT_EQ(placedLines(), std::vector<std::string>{"reference image placed: 5.5, -2 scale 1.25"});
    EXPECT_EQ(placer().selected, InvalidIndex);
}

// The cursor travels 40 units to the right in each row. Unmodified, the image moves the full 40;
// Shift passes on an eighth, 40 / 8 = 5; Control rounds the result to 48.
TEST_F(ImageTransformTest, AMouseMoveFollowsTheCursorSlowedByShiftAndSnappedByCtrl) {
    const struct {
        int modifier; // 0 none
        float expectedX;
    } cases[] = {{0, 40.0f}, {keys::Shift, 5.0f}, {keys::Control, 48.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifier);
        // The position is reset before select, because select records the values that later count
        // as the start of the placement.
        image().pos = {0, 0};
        placer().select(0);
        if (c.modifier != 0) driver.hold(c.modifier);
        driver.holdButton(kLeft, {30, 24}); // inside, away from the corners
        driver.frame();
        EXPECT_EQ(placer().dragMode, 1);
        driver.moveTo({70, 24});
        driver.frame();
        EXPECT_FLOAT_EQ(image().pos.x, c.expectedX);
        EXPECT_FLOAT_EQ(image().pos.y, 0.0f);
        driver.releaseButton(kLeft, {70, 24});
        driver.frame();
        EXPECT_EQ(placer().dragMode, 0) << "the release ends the drag";
        EXPECT_EQ(placer().selected, 0u) << "the image stays selected";
        if (c.modifier != 0) driver.release(c.modifier);
        // Ends the selection so that the next row's select(0) starts afresh; selecting an image
        // that is still selected does nothing. The modifier is already up by then, so it cannot
        // leak into the next row.
        placer().commit();
        driver.frame();
    }
}

TEST_F(ImageTransformTest, ACornerDragScalesAboutTheOppositeCorner) {
    placer().select(0);
    driver.holdButton(kLeft, {64, 48}); // corner 2; the pivot is the top-left corner, 80 units away
    driver.frame();
    EXPECT_EQ(placer().activeCorner, 2);
    // The cursor is now 160 units from the pivot instead of 80, so the scale is 160 / 80 = 2. The
    // pivot is the image's own origin, which is why pos stays at (0, 0).
    driver.moveTo({128, 96});
    driver.frame();
    EXPECT_FLOAT_EQ(image().scale, 2.0f);
    EXPECT_EQ(image().pos, core::Vec2(0, 0));
    // Corner 0 keeps the bottom-right corner in place.
    driver.releaseButton(kLeft, {128, 96});
    driver.frame();
    driver.holdButton(kLeft, {0, 0});
    driver.frame();
    EXPECT_EQ(placer().activeCorner, 0);
    // The image now covers (0, 0) to (128, 96), so the pivot for corner 0 is (128, 96). The cursor
    // goes from 160 to 80 units away, halving the scale from 2 to 1, and pos must move to 64 for
    // the right edge to remain at 64 + 64 = 128.
    driver.moveTo({64, 48});
    driver.frame();
    EXPECT_FLOAT_EQ(image().scale, 1.0f);
    EXPECT_FLOAT_EQ(image().pos.x + 64 * image().scale, 128.0f);
}

TEST_F(ImageTransformTest, KeyScaleAboutTheCentreEndsOnEnterThenEnterCommits) {
    placer().select(0);
    driver.moveTo({42, 24}); // 10 units right of the centre (32, 24)
    driver.tap('S');
    driver.frame();
    ASSERT_EQ(placer().dragMode, 2);
    // The distance from the centre grows from 10 to 20, so the scale doubles. The image is then
    // 128 × 96, and keeping the centre at (32, 24) puts its origin at 32 - 64 = -32 and 24 - 48 =
    // -24.
    driver.moveTo({52, 24});
    driver.frame();
    EXPECT_FLOAT_EQ(image().scale, 2.0f);
    EXPECT_EQ(image().pos, core::Vec2(-32, -24)) << "the centre stays";
    // Enter has two meanings, depending on state: during a key drag it ends the drag and keeps the
    // selection, and with no drag running it commits. Each tap gets its own frame so that the two
    // steps can be checked apart.
    driver.tap(keys::Enter);
    driver.frame();
    EXPECT_EQ(placer().dragMode, 0);
    EXPECT_EQ(placer().selected, 0u);
    driver.tap(keys::Enter);
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex);
    EXPECT_EQ(placedLines(), std::vector<std::string>{"reference image placed: -32, -24 scale 2"});
}

TEST_F(ImageTransformTest, ScaleNeverVanishesAndSnapsToQuarters) {
    placer().select(0);
    // The distance at the moment S is pressed, here 10, is the divisor for every later ratio in
    // this drag.
    driver.moveTo({42, 24});
    driver.tap('S');
    driver.frame();
    // A ratio of 0 / 10 would give scale 0, and the image could not be seen or scaled back up by a
    // ratio. The scale is held at 0.0001 instead.
    driver.moveTo({32, 24}); // on the pivot
    driver.frame();
    EXPECT_FLOAT_EQ(image().scale, 0.0001f);
    driver.hold(keys::Control);
    driver.frame();
    EXPECT_FLOAT_EQ(image().scale, 0.25f) << "a snapped scale that would vanish is a quarter";
    // The cursor is 13 units from the centre, so r = 13 / 10 = 1.3, and the nearest quarter is
    // 1.25.
    driver.moveTo({45, 24}); // r = 1.3
    driver.frame();
    EXPECT_FLOAT_EQ(image().scale, 1.25f);
}

// Two restore points are in play. The selection stores (4, 4) and the second key drag stores (14,
// 9); the first right press goes back to the drag's start, and the next one, with no drag running,
// to the selection's.
TEST_F(ImageTransformTest, RightPressCancelsTheDragThenThePlacement) {
    image().pos = {4, 4};
    placer().select(0);
    driver.moveTo({20, 20});
    driver.tap('G');
    driver.frame();
    // The cursor moves by (10, 5) from where G was pressed, so the image goes from (4, 4) to (14,
    // 9).
    driver.moveTo({30, 25});
    driver.frame();
    EXPECT_EQ(image().pos, core::Vec2(14, 9));
    driver.tap(keys::Enter); // ends the key drag, keeping the move
    driver.frame();
    driver.tap('G');
    driver.frame();
    // Without the cancel this move of (20, 25) would leave the image at (34, 34), so the check for
    // (14, 9) below can only pass if the drag was undone.
    driver.moveTo({50, 50});
    driver.frame();
    driver.holdButton(kRight, {50, 50});
    driver.frame();
    EXPECT_EQ(image().pos, core::Vec2(14, 9)) << "the drag's start comes back";
    EXPECT_EQ(placer().selected, 0u);
    EXPECT_TRUE(placer().awaitRightRelease);
    driver.releaseButton(kRight, {50, 50});
    driver.frame();
    EXPECT_FALSE(placer().awaitRightRelease);
    EXPECT_TRUE(placer().rightReleaseConsumed) << "the edit-mode tool must not open its menu on it";
    driver.frame();
    EXPECT_FALSE(placer().rightReleaseConsumed) << "only in the frame of the release";
    driver.holdButton(kRight, {50, 50});
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex);
    EXPECT_EQ(image().pos, core::Vec2(4, 4)) << "the values from the selection come back";
    EXPECT_TRUE(placedLines().empty());
    driver.releaseButton(kRight, {50, 50});
    driver.frame();
    EXPECT_FALSE(placer().active());
}

// A click whose press and release arrive in the same frame leaves no release to wait for: the
// controller must not keep the canvas from the tool until some later click.
TEST_F(ImageTransformTest, AClickWithinOneFrameLeavesNothingAwaited) {
    placer().select(0);
    driver.click(kRight, {10, 10});
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex);
    EXPECT_TRUE(placer().rightReleaseConsumed);
    EXPECT_FALSE(placer().active());

    placer().select(0);
    driver.click(kLeft, {300, 300}); // outside: commits
    driver.frame();
    EXPECT_FALSE(placer().active());

    placer().beginAxis(0, ImageTransform::X);
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_FALSE(placer().active()) << "Escape holds no button";

    placer().select(0);
    driver.tap('G');
    driver.frame();
    driver.tap(keys::Enter); // ends the key drag
    driver.frame();
    driver.tap(keys::Enter); // commits
    driver.frame();
    EXPECT_FALSE(placer().active()) << "Enter holds no button";
}

TEST_F(ImageTransformTest, EscapeAndAClickOutsideEndThePlacement) {
    placer().select(0);
    // Changed after select so that Escape has something to undo; the position recorded by the
    // selection is still (0, 0).
    image().pos = {1, 1};
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex);
    EXPECT_EQ(image().pos, core::Vec2(0, 0));
    placer().select(0);
    // The image now spans x from 2 to 66, so the press at (200, 200) is well outside. The move by
    // 2 also makes the commit write its one log line.
    image().pos = {2, 0};
    driver.holdButton(kLeft, {200, 200});
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex) << "a click outside commits";
    EXPECT_TRUE(placer().awaitLeftRelease);
    EXPECT_EQ(placedLines().size(), 1u);
    driver.releaseButton(kLeft, {200, 200});
    driver.frame();
    EXPECT_FALSE(placer().awaitLeftRelease);
    EXPECT_TRUE(placer().leftReleaseConsumed);
    EXPECT_FALSE(placer().active());
}

// The rows run within one selection and their moves add up, so each row compares with the position
// just before it. Keys tapped in the same frame are summed: Left and Right give 0, while Down and
// Left give (-1, 1), y growing downwards.
TEST_F(ImageTransformTest, ArrowsNudgeByOneOrTenAndOppositeKeysCancel) {
    placer().select(0);
    const struct {
        std::vector<int> keys;
        bool shift;
        core::Vec2 moved;
    } cases[] = {{{keys::Right}, true, {10, 0}},
                 {{keys::Up}, false, {0, -1}},
                 {{keys::Left, keys::Right}, false, {0, 0}},
                 {{keys::Down, keys::Left}, false, {-1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        const core::Vec2 before = image().pos;
        if (c.shift) driver.hold(keys::Shift);
        for (int key : c.keys) driver.tap(key);
        driver.frame();
        if (c.shift) driver.release(keys::Shift);
        EXPECT_EQ(image().pos - before, c.moved);
        // The stored drag start follows every nudge, including the one that sums to nothing.
        EXPECT_EQ(placer().dragStartPos, image().pos);
    }
}

TEST_F(ImageTransformTest, TabAsksForTheValuesWhenSomeoneListens) {
    std::vector<std::uint32_t> asked;
    placer().select(0);
    driver.tap(keys::Tab);
    driver.frame(); // nobody listens: nothing
    placer().onPropertiesRequested = [&](std::uint32_t i) { asked.push_back(i); };
    driver.tap(keys::Tab);
    driver.frame();
    // Exactly one entry shows that the earlier Tab was dropped and not kept until a listener
    // arrived.
    EXPECT_EQ(asked, std::vector<std::uint32_t>{0});
}

TEST_F(ImageTransformTest, AnImageRemovedWhilePlacedEndsThePlacement) {
    placer().select(0);
    // Removal happens behind the placer's back, with the selection still pointing at index 0. The
    // next frame has to drop it, and the status hint goes empty with it.
    ASSERT_TRUE(ed().removeImageLayer(0));
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex);
    EXPECT_EQ(placer().statusText(), "");
}

// Corners run clockwise from the top left: 0, 1, 2, 3. The reach is 12 pixels on each axis
// separately and includes the limit: (12, -12) hits corner 0 though it is about 17 pixels away,
// (76, 60) hits corner 2, and (77, 60) misses. The point (64, 24) lies on the right edge but 24
// pixels from both of its corners.
TEST_F(ImageTransformTest, CornerHitsWithinTwelvePixels) {
    placer().select(0); // screen rectangle (0, 0) to (64, 48)
    const struct {
        core::Vec2 p;
        int corner;
    } cases[] = {{{0, 0}, 0},   {{12, -12}, 0}, {{13, 0}, -1},  {{60, 2}, 1},  {{70, 50}, 2},
                 {{-5, 45}, 3}, {{32, 24}, -1}, {{64, 24}, -1}, {{76, 60}, 2}, {{77, 60}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(placer().cornerAt(c.p), c.corner);
    }
    // The camera offset is added before zooming: x0 = (0 + 10) · 2 = 20, x1 = (64 + 10) · 2 = 148,
    // y1 = (48 + 0) · 2 = 96.
    ed().zoom = 2;
    ed().pos = {10, 0};
    const ImageTransform::Rect r = placer().screenRect();
    EXPECT_EQ(r.x0, 20.0f);
    EXPECT_EQ(r.x1, 148.0f);
    EXPECT_EQ(r.y1, 96.0f);
    placer().commit();
    EXPECT_EQ(placer().cornerAt({0, 0}), -1) << "nothing selected";
}

// The start scale is multiplied by e^(dx / 400), so 400 pixels give e. Shift divides the travel by
// 8, hence 3200 for the same result. With Control, 300 pixels give e^0.75 ≈ 2.117, which snaps to
// 2. At -40000 the factor is e^-100, and the lower limit of 0.0001 applies.
TEST_F(ImageTransformTest, ValueDragOfTheScaleIsExponentialInTheCursor) {
    const struct {
        int modifier;
        float dx;
        float expected;
    } cases[] = {{0, 400, 2.7182817f},
                 {keys::Shift, 3200, 2.7182817f},
                 {keys::Control, 300, 2.0f},
                 {0, -40000, 0.0001f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        image().scale = 1;
        // The cursor must be at its start in a finished frame before beginAxis, since the drag
        // measures dx from there.
        driver.moveTo({100, 100});
        driver.frame();
        placer().beginAxis(0, ImageTransform::Scale);
        if (c.modifier != 0) driver.hold(c.modifier);
        driver.moveTo({100 + c.dx, 100});
        driver.frame();
        EXPECT_NEAR(image().scale, c.expected, 1e-5);
        if (c.modifier != 0) driver.release(c.modifier);
        driver.click(kLeft, {100 + c.dx, 100});
        driver.frame();
        EXPECT_EQ(placer().valueAxis, 0) << "a left press confirms";
        driver.frame();
    }
}

TEST_F(ImageTransformTest, ValueDragOfXFollowsTheZoomIgnoresPanningAndCanBeCancelled) {
    ed().zoom = 2;
    image().pos = {3, 7};
    driver.moveTo({100, 100});
    driver.frame();
    int changed = 0;
    std::vector<bool> ended;
    placer().onChanged = [&] { ++changed; };
    placer().onAxisDragEnd = [&](bool accepted) { ended.push_back(accepted); };
    // Stands for the press on a value field that starts the drag. The button is still down when
    // beginAxis runs, so its release has to be swallowed and must not be taken as the confirming
    // click.
    driver.holdButton(kLeft, {100, 100});
    driver.frame();
    placer().beginAxis(0, ImageTransform::X);
    EXPECT_TRUE(placer().awaitLeftRelease) << "the press that started it is held";
    // 40 pixels at zoom 2 are 20 drawing units, so x goes from 3 to 23.
    driver.moveTo({140, 100});
    driver.frame();
    EXPECT_FLOAT_EQ(image().pos.x, 23.0f);
    driver.releaseButton(kLeft, {140, 100});
    driver.frame();
    EXPECT_EQ(placer().valueAxis, ImageTransform::X) << "the starting press's release does not confirm";
    driver.holdButton(kMiddle, {140, 100});
    driver.frame();
    // Taken as part of the value drag, these 100 pixels would add another 50 units and give 73.
    // The travel made with the middle button down is left out.
    driver.moveTo({240, 100});
    driver.frame();
    EXPECT_FLOAT_EQ(image().pos.x, 23.0f) << "panning leaves the value";
    driver.releaseButton(kMiddle, {240, 100});
    driver.frame();
    EXPECT_NE(placer().statusText().find("X: 23  |  move the mouse"), std::string::npos);
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_EQ(image().pos, core::Vec2(3, 7)) << "a cancel restores";
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_GT(changed, 3);
    EXPECT_FALSE(placer().awaitRightRelease) << "Escape holds no button";
    placer().beginAxis(0, ImageTransform::None);
    placer().beginAxis(5, ImageTransform::Y);
    EXPECT_EQ(placer().valueAxis, 0) << "no axis or no image: nothing";
}

TEST_F(ImageTransformTest, AValueDragOnARemovedImageEndsRejected) {
    std::vector<bool> ended;
    placer().onAxisDragEnd = [&](bool accepted) { ended.push_back(accepted); };
    placer().beginAxis(0, ImageTransform::Y);
    // The drag is ended by the frame after the removal, and the end hook still gets its one call,
    // with false, so a listener is not left waiting.
    ed().removeImageLayer(0);
    driver.frame();
    EXPECT_EQ(placer().valueAxis, 0);
    EXPECT_EQ(ended, std::vector<bool>{false});
}

TEST_F(ImageTransformTest, AValueDragFarRightKeepsAScaleTheSaveCanWrite) {
    driver.moveTo({0, 100});
    driver.frame();
    placer().beginAxis(0, ImageTransform::Scale);
    driver.moveTo({20000, 100}); // e^50: large but finite
    driver.frame();
    const float large = image().scale;
    EXPECT_TRUE(std::isfinite(large));
    driver.moveTo({40000, 100}); // e^100 overflows a float
    driver.frame();
    EXPECT_TRUE(std::isfinite(image().scale));
    EXPECT_EQ(image().scale, large) << "the last finite value stays";
    driver.click(kLeft, {40000, 100});
    driver.frame();
    EXPECT_EQ(placer().valueAxis, 0);
    EXPECT_NE(ed().documentText("").find("\"scale\""), std::string::npos);
}

TEST_F(ImageTransformTest, LeavingEditModeEndsAValueDragCancelled) {
    std::vector<bool> ended;
    placer().onAxisDragEnd = [&](bool accepted) { ended.push_back(accepted); };
    driver.moveTo({100, 100});
    driver.frame();
    placer().beginAxis(0, ImageTransform::X);
    driver.moveTo({150, 100});
    driver.frame();
    ASSERT_EQ(image().pos.x, 50.0f);
    // The switch itself cancels the drag: value, position and hook are checked before any further
    // frame runs. Simulation thus starts with the image back at its old place.
    ed().setSimulationMode(1);
    EXPECT_EQ(placer().valueAxis, 0);
    EXPECT_EQ(image().pos.x, 0.0f);
    EXPECT_EQ(ended, std::vector<bool>{false});
    ed().setSimulationMode(0);
    driver.frame();
    EXPECT_EQ(ended.size(), 1u) << "ended once";
}

// Modified has to follow the outcome and not the activity: an unchanged commit and a cancelled
// drag leave the document as saved, a nudge that is committed and an accepted drag do not.
// markSaved resets the baseline between the two halves.
TEST_F(ImageTransformTest, ChangedPlacementsMarkTheDocumentModified) {
    ed().markSaved();
    placer().select(0);
    placer().commit();
    EXPECT_FALSE(ed().isModified()) << "an unchanged placement";
    placer().select(0);
    driver.tap(keys::Right);
    driver.frame();
    placer().commit();
    EXPECT_TRUE(ed().isModified());

    ed().markSaved();
    driver.moveTo({100, 100});
    driver.frame();
    placer().beginAxis(0, ImageTransform::Y);
    driver.moveTo({100, 120});
    driver.frame();
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_FALSE(ed().isModified()) << "a cancelled value drag";
    // This drag starts at y = 120, where the cancelled one left the cursor. Ending at 130 gives
    // 10, which also shows that the cancel had put the image back to 0.
    placer().beginAxis(0, ImageTransform::Y);
    driver.moveTo({100, 130});
    driver.frame();
    driver.click(kLeft, {100, 130});
    driver.frame();
    EXPECT_EQ(image().pos.y, 10.0f);
    EXPECT_TRUE(ed().isModified()) << "an accepted one";
}

TEST_F(ImageTransformTest, AHookThatReleasesItselfRunsToItsEnd) {
    struct Dialog {
        std::vector<int> seen;
    };
    auto dialog = std::make_unique<Dialog>();
    int calls = 0;
    // The closure keeps d inside itself and reads it after clearing the slot it was called from.
    // The placer must therefore keep the running callable alive until it returns, or the read of d
    // would touch a destroyed closure. The Dialog is owned by the test and outlives the call.
    placer().onAxisDragEnd = [&, d = dialog.get()](bool accepted) {
        ++calls;
        placer().onAxisDragEnd = nullptr; // destroys this closure's slot while it runs
        d->seen.push_back(accepted ? 1 : 0);
    };
    placer().beginAxis(0, ImageTransform::X);
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialog->seen, std::vector<int>{0});

    // A hook that installs a successor keeps it.
    int successor = 0;
    // The first cancel runs the outer hook, which replaces itself; the second runs the
    // replacement. If the placer put the old hook back after calling it, successor would stay 0.
    placer().onAxisDragEnd = [&](bool) { placer().onAxisDragEnd = [&](bool) { ++successor; }; };
    placer().beginAxis(0, ImageTransform::X);
    driver.tap(keys::Escape);
    driver.frame();
    placer().beginAxis(0, ImageTransform::X);
    driver.tap(keys::Escape);
    driver.frame();
    EXPECT_EQ(successor, 1);
}

// G starts the drag with no button down, so ending it with Enter must not leave a release awaited;
// otherwise the click that follows would be swallowed. The move by 10 units is what makes the
// commit log a line.
TEST_F(ImageTransformTest, AfterAnEnterEndedKeyDragTheNextClickOutsideCommits) {
    placer().select(0);
    driver.tap('G');
    driver.frame();
    driver.moveTo({310, 300});
    driver.frame();
    driver.tap(keys::Enter);
    driver.frame();
    EXPECT_FALSE(placer().awaitLeftRelease);
    driver.click(kLeft, {500, 500});
    driver.frame();
    EXPECT_EQ(placer().selected, InvalidIndex);
    EXPECT_EQ(placedLines().size(), 1u);
}

TEST_F(ImageTransformTest, WhilePlacingAPressInsideMovesTheImageAndNoToolActs) {
    // Picks the wire tool first, so that a press reaching the canvas tool would leave vertices
    // behind. The press, the 20 unit move and the release must all go to the placer.
    driver.tap('W');
    driver.frame();
    placer().select(0);
    driver.holdButton(kLeft, {32, 24}); // the middle, away from the corners
    driver.frame();
    driver.moveTo({52, 24});
    driver.frame();
    driver.releaseButton(kLeft, {52, 24});
    driver.frame();
    EXPECT_EQ(image().pos, core::Vec2(20, 0));
    EXPECT_EQ(ed().current->countVertices(), 0u) << "the wire tool drew nothing";
}

TEST_F(ImageTransformTest, StatusHintByState) {
    EXPECT_EQ(placer().statusText(), "");
    image().pos = {1.5f, -2};
    placer().select(0);
    EXPECT_EQ(placer().statusText(),
              "place: 1.5, -2  scale 1  |  drag to move  corners scale  G S  arrows nudge  "
              "Tab values  Enter done  Esc cancel");
    driver.tap('G');
    driver.frame();
    EXPECT_EQ(placer().statusText(),
              "place: 1.5, -2  scale 1  |  Shift precise  Ctrl snap  click to confirm  right-click cancels");
    // Set by hand to turn the running key drag into a mouse drag, as only the wording differs
    // here: a mouse drag is confirmed by the release, a key drag by a click.
    placer().dragByMouse = 1;
    EXPECT_NE(placer().statusText().find("release to confirm"), std::string::npos);
    placer().beginAxis(0, ImageTransform::Scale);
    EXPECT_EQ(
        placer().statusText(),
        "Scale: 1  |  move the mouse  Shift precise  Ctrl snap  left click confirms  right click cancels");
}

TEST_F(ImageTransformTest, DrawOutlinesAndMarksTheActiveCornerInAmber) {
    placer().select(0);
    placer().activeCorner = 2;
    // Empties the batch so that the vertices read back below come from draw() alone. The line
    // width of 3 is an arbitrary mark that shows whether draw() restores what it found.
    render::flush();
    render::setLineWidth(3.0f);
    placer().draw();
    EXPECT_EQ(render::lineWidth(), 3.0f) << "the width is put back";
    // The open batch holds the filled handles: a shadow and a face per corner, two triangles each.
    const std::vector<render::Vertex> v = render::probe::openBatch().vertices;
    // Four corners, two squares each, two triangles per square and three vertices per triangle: 4
    // · 2 · 2 · 3 = 48.
    ASSERT_EQ(v.size(), 48u);
    constexpr std::uint32_t amber = 255u | (200u << 8) | (60u << 16) | (255u << 24);
    int amberCount = 0;
    for (const render::Vertex& vertex : v) {
        if (vertex.color != amber) continue;
        ++amberCount;
        EXPECT_NEAR(vertex.x, 64.0f, 5.01f);
        EXPECT_NEAR(vertex.y, 48.0f, 5.01f);
    }
    // Six vertices are one square, the face of the active corner; its shadow and the other three
    // handles keep other colours.
    EXPECT_EQ(amberCount, 6);
    render::flush();
    // The line width is render state that lives outside the fixture, so it is set to 1 again for
    // whichever test runs next.
    render::setLineWidth(1.0f);
}

} // namespace
