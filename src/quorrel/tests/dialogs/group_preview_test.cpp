// The group preview: its view transform, what it draws (read from the recording renderer), its two
// textures and their renderer upkeep, and the corner and pin drags.
#include "group_preview.h"

#include "wyui_test/recording_renderer.h"
#include "wyui_test/test_skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using editor::GroupEditState;
using editor::GroupPreview;
using editor::IoEntry;
using wy::test::RendererCall;

// The expected colours are written out here and not taken from GroupPreview, so a change to the
// preview's colours has to be repeated in these constants and in the literals below.
constexpr wy::Color kInput{120, 210, 255, 255};
constexpr wy::Color kOutput{255, 176, 64, 255};
constexpr wy::Color kHandle{235, 235, 240, 255};
constexpr wy::Color kBackground{20, 20, 22, 255};

// (x1, y1) is the pin's outer end and (x2, y2) its inner end, both in document units: at the
// fixture's unit scale of 32, -64 means two units left of the origin. The other fields keep their
// defaults.
IoEntry pin(float x1, float y1, float x2, float y2, bool out = false) {
    IoEntry e;
    e.x1 = x1;
    e.y1 = y1;
    e.x2 = x2;
    e.y2 = y2;
    e.out = out;
    return e;
}

// A 320 × 260 preview at (0, 0) on the box (1, 1, 1, 1), unit scale 32, without a skin.
struct Preview : testing::Test {
    // The four numbers are distances from the origin outwards, so x1 = 1 puts the left edge at -1.
    // `state` has to stay declared before `preview`, because make() hands it over, and the tests
    // edit the box through this shared object.
    std::shared_ptr<GroupEditState> state =
        std::make_shared<GroupEditState>(GroupEditState{1, 1, 1, 1, {}, {}});
    wy::test::RecordingRenderer renderer;
    std::shared_ptr<GroupPreview> preview = make();

    std::shared_ptr<GroupPreview> make() {
        auto p = std::make_shared<GroupPreview>(state, 32.0f);
        p->pos = {0, 0};
        p->size = {320, 260};
        return p;
    }
    ~Preview() override { preview.reset(); } // before the renderer it may be registered with

    std::vector<RendererCall> drawn() {
        // Cleared so that a test sees the calls of this draw alone. A skin's own list of texts is
        // not cleared here, so the text tests do that themselves.
        renderer.calls.clear();
        preview->draw({&renderer, {0, 0, 320, 260}});
        return renderer.calls;
    }
    // Looks for one fillRect with exactly this rectangle and colour, wherever it comes in the
    // list. It says nothing about drawing order or about how often the rectangle was drawn.
    static bool has(const std::vector<RendererCall>& calls, wy::Rect rect, wy::Color color) {
        return std::any_of(calls.begin(), calls.end(), [&](const RendererCall& c) {
            return c.op == "fillRect" && c.rect() == rect && c.color == wy::packColor(color);
        });
    }
    void move(wy::Pos p) { preview->mouseMove({p, 0}); }
    void press(wy::Pos p, int button = 0) { preview->mousePress({p, button}); }
    void release(wy::Pos p) { preview->mouseRelease({p, 0}); }
};

TEST_F(Preview, ViewTransformCentresTheBoxWithTwoUnitsAround) {
    // The box is 2 units wide and high and gets 2 more on each side, 6 in all. 320 / 6 is 53.3 and
    // 260 / 6 is 43.333, and the smaller one fits both ways.
    EXPECT_NEAR(preview->viewScale(), 43.333f, 1e-3f);
    // At that scale the width shows 320 / 43.333 = 7.385 units, centred on the box, so the left
    // edge lies at -3.6923. The height shows exactly 6 units, from -3.
    EXPECT_NEAR(preview->viewOrigin().x, -3.6923f, 1e-3f);
    EXPECT_NEAR(preview->viewOrigin().y, -3.0f, 1e-4f);
    // Pixels are rounded to the nearest: (-1 + 3.6923) * 43.333 is 116.67, hence 117, and (-1 + 3)
    // * 43.333 is 86.67, hence 87. Many pixel values in the later tests rest on this corner.
    EXPECT_EQ(preview->toWidget(preview->corners()[0]), (wy::Pos{117, 87}));
    EXPECT_EQ(preview->toWidget(preview->corners()[2]), (wy::Pos{203, 173}));
    EXPECT_EQ(preview->toWidget({0, 0}), (wy::Pos{160, 130}));
    const core::Vec2 back = preview->fromWidget({160, 130});
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);

    preview->pos = {100, 50}; // the widget's position shifts every pixel
    EXPECT_EQ(preview->toWidget({0, 0}), (wy::Pos{260, 180}));
    preview->pos = {0, 0};

    preview->size = {20, 20};
    // 20 / 6 would be 3.33, so the lower bound of 4 applies.
    EXPECT_EQ(preview->viewScale(), 4.0f) << "a small widget draws at 4 pixels per unit and clips";

    // Values go to the nearest half: -0.74 doubled is -1.48, which rounds to -1 and gives -0.5,
    // while -0.76 goes to -1. The tie at 1.25 goes up to 1.5.
    const std::vector<std::pair<float, float>> snaps = {{0.24f, 0.0f},   {0.26f, 0.5f}, {-0.74f, -0.5f},
                                                        {-0.76f, -1.0f}, {1.25f, 1.5f}, {3.0f, 3.0f}};
    for (const auto& [v, snapped] : snaps) EXPECT_EQ(GroupPreview::snapHalf(v), snapped) << v;
}

TEST_F(Preview, SizeHintFollowsTheSkinsScale) {
    EXPECT_EQ(preview->sizeHint(), (wy::Size{320, 260}));
    wy::test::TestSkin skin;
    skin.uiScale = 1.5f;
    preview->skin = &skin;
    EXPECT_EQ(preview->sizeHint(), (wy::Size{480, 390}));
    // The scaled hint also acts as a lower bound for resize: 100 × 100 becomes 320 * 1.5 by 260 *
    // 1.5, while a larger size is taken as given.
    preview->resize({100, 100});
    EXPECT_EQ(preview->size, (wy::Size{480, 390})) << "the layouts' stored hint follows";
    preview->resize({600, 500});
    EXPECT_EQ(preview->size, (wy::Size{600, 500})) << "expanding";
    preview->skin = nullptr;
}

TEST_F(Preview, IconSquareAndPinLabels) {
    struct Case {
        GroupEditState box;
        core::Vec2 from, to;
    };
    const Case cases[] = {
        {{2, 1, 2, 1, {}, {}}, {-1, -1}, {1, 1}},             // wider: the height's square
        {{1, 3, 2, 1, {}, {}}, {-1, -1}, {2, 2}},             // higher: the width's square
        {{1.5f, 1, 0.5f, 1, {}, {}}, {-1.5f, -1}, {0.5f, 1}}, // square: the box
    };
    for (const Case& c : cases) {
        *state = c.box;
        // In the first case the box is 4 wide and 2 high, so the square has side 2 and leaves one
        // unit free at the left and at the right.
        const auto square = preview->iconSquare();
        EXPECT_EQ(square[0], c.from);
        EXPECT_EQ(square[1], c.to);
    }
    state->io = {pin(0, 0, 0, 0), pin(0, 0, 0, 0), pin(0, 0, 0, 0, true), pin(0, 0, 0, 0, true)};
    // An empty name counts like a missing one: the label is then "in" or "out" with the pin's
    // position in the whole list, so the second output is out3 and not out1.
    state->names = {"a", ""};
    EXPECT_EQ(preview->pinLabel(0), "a");
    EXPECT_EQ(preview->pinLabel(1), "in1");
    EXPECT_EQ(preview->pinLabel(3), "out3") << "no names entry";
}

TEST_F(Preview, DrawsBackgroundBoxHandlesAndPins) {
    preview->setColor({255, 0, 255, 255});
    // In units the first pin runs from (-2, 0) to the box edge at (-1, 0), and the second has its
    // outer end at (0, 0.5).
    state->io = {pin(-64, 0, -32, 0), pin(0, 16, 0, 0, true)}; // one outside the box, one inside
    const std::vector<RendererCall> calls = drawn();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].op, "fillRect");
    EXPECT_EQ(calls[0].rect(), (wy::Rect{0, 0, 320, 260}));
    EXPECT_EQ(calls[0].color, wy::packColor(kBackground));

    // The box spans pixels 117 to 203 both ways, less the vertical offset of 30, hence 86 wide and
    // high. Its fill uses the layer colour at alpha 102, two fifths of 255.
    EXPECT_TRUE(has(calls, {117, 87, 86, 86}, {255, 0, 255, 102})) << "box fill";
    EXPECT_TRUE(has(calls, {117, 87, 86, 2}, {255, 0, 255, 255})) << "top outline";
    EXPECT_TRUE(has(calls, {201, 87, 2, 86}, {255, 0, 255, 255})) << "right outline";
    // Handles are 7 pixels square and centred on their corner, so each starts 3 pixels before it:
    // 117 - 3 = 114 and 87 - 3 = 84.
    EXPECT_TRUE(has(calls, {114, 84, 7, 7}, kHandle)) << "handle 0";
    EXPECT_TRUE(has(calls, {200, 170, 7, 7}, kHandle)) << "handle 2";
    EXPECT_TRUE(has(calls, {155, 130, 10, 1}, {90, 90, 96, 255})) << "origin cross";

    EXPECT_TRUE(has(calls, {70, 127, 7, 7}, kInput)) << "the outside pin's square";
    // The outer end at x = -2 falls on pixel 73 and the box edge on 117. Both ends are included,
    // which makes 117 - 73 + 1 = 45 pixels.
    EXPECT_TRUE(has(calls, {73, 130, 45, 1}, kInput)) << "its connector, reaching the box at (117, 130)";
    EXPECT_TRUE(has(calls, {117, 130, 1, 1}, kInput));
    EXPECT_TRUE(has(calls, {157, 149, 7, 7}, kOutput)) << "the inside pin";
    // One rectangle in the output colour is the pin's square itself, so a second one would be a
    // connector.
    const auto outputBars = std::count_if(calls.begin(), calls.end(), [](const RendererCall& c) {
        return c.op == "fillRect" && c.color == wy::packColor(kOutput);
    });
    EXPECT_EQ(outputBars, 1) << "a pin inside the box has no connector";

    // The half-unit and whole-unit grid lines: x = -3.5 .. 3.5 and y = -3 .. 3.
    EXPECT_TRUE(has(calls, {8, 0, 1, 260}, {38, 38, 42, 255})) << "x = -3.5";
    EXPECT_TRUE(has(calls, {30, 0, 1, 260}, {58, 58, 62, 255})) << "x = -3";
    EXPECT_TRUE(has(calls, {0, 0, 320, 1}, {58, 58, 62, 255})) << "y = -3";
    EXPECT_TRUE(has(calls, {0, 152, 320, 1}, {38, 38, 42, 255})) << "y = 0.5";
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const RendererCall& c) { return c.op == "drawTexture"; }));
}

TEST_F(Preview, TextsNeedASkin) {
    wy::test::TestSkin skin;
    preview->skin = &skin;
    drawn();
    ASSERT_EQ(skin.draws.size(), 1u) << "the empty-state text only";
    EXPECT_EQ(skin.draws[0].text, "No I/Os -- use the Generate I/Os button below");
    // The text is anchored 8 pixels in from the left and 8 up from the bottom, 260 - 8 = 252. The
    // test skin records the horizontal alignment in `state`: 0 left, 1 centre, 2 right.
    EXPECT_EQ(skin.draws[0].rect.x, 8);
    EXPECT_EQ(skin.draws[0].rect.y, 252);
    EXPECT_EQ(skin.draws[0].state, 0) << "left-aligned";
    EXPECT_EQ(skin.draws[0].vAlign, 2) << "bottom-aligned";

    // Pins pointing left, right, up and down; names off, then on.
    state->io = {pin(-64, 0, -32, 0), pin(64, 0, 32, 0, true), pin(0, -64, 0, -32), pin(0, 64, 0, 32, true)};
    state->names = {"a"};
    skin.draws.clear();
    drawn();
    EXPECT_TRUE(skin.draws.empty()) << "names are off by default";

    preview->setShowIoNames(true);
    skin.draws.clear();
    drawn();
    ASSERT_EQ(skin.draws.size(), 4u);
    struct Expected {
        std::string text;
        wy::Pos anchor;
        int hAlign, vAlign;
        wy::Color color;
    };
    const Expected expected[] = {
        {"a", {67, 130}, 2, 1, kInput},      // left of a pin pointing left
        {"out1", {253, 130}, 0, 1, kOutput}, // right of one pointing right
        {"in2", {160, 37}, 1, 2, kInput},    // above one pointing up
        {"out3", {160, 223}, 1, 0, kOutput}, // below one pointing down
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(skin.draws[i].text, expected[i].text);
        EXPECT_EQ((wy::Pos{skin.draws[i].rect.x, skin.draws[i].rect.y}), expected[i].anchor);
        EXPECT_EQ(skin.draws[i].state, expected[i].hAlign);
        EXPECT_EQ(skin.draws[i].vAlign, expected[i].vAlign);
        EXPECT_EQ(skin.draws[i].color, expected[i].color);
    }
    // The skin is local to this test and is destroyed before the fixture's preview, which must not
    // keep a pointer to it.
    preview->skin = nullptr;
}

// A float stepping by 0.5 from about -5e7 never grew, so draw never ended; lines are now counted.
TEST_F(Preview, AFarBoxDrawsWithAtMostOneGridLinePerPixel) {
    // The box centre lies near x = -5e7, where neighbouring floats are 4 apart, so adding 0.5 to
    // such a value changes nothing.
    state->x1 = 1e8f;
    state->x2 = 0.5f;
    const std::vector<RendererCall> calls = drawn();
    std::set<int> columns;
    std::set<int> rows;
    std::size_t vertical = 0;
    std::size_t horizontal = 0;
    for (const RendererCall& c : calls) {
        // The background covers the full widget and is left out. Of the remaining rectangles, the
        // grid colour and a full-length line one pixel thick tell a grid line from the box outline
        // and the handles.
        if (c.op != "fillRect" || c.rect() == wy::Rect{0, 0, 320, 260}) continue;
        const bool grid =
            c.color == wy::packColor({38, 38, 42, 255}) || c.color == wy::packColor({58, 58, 62, 255});
        if (!grid) continue;
        if (c.width == 1 && c.height == 260) {
            ++vertical;
            columns.insert(c.rect().x);
        } else if (c.height == 1 && c.width == 320) {
            ++horizontal;
            rows.insert(c.rect().y);
        }
    }
    // Sets drop repeated positions, so equal sizes mean that no two lines fell on the same column
    // or row.
    EXPECT_EQ(columns.size(), vertical);
    EXPECT_EQ(rows.size(), horizontal);
    EXPECT_GT(vertical, 100u) << "80 units at 4 pixels per unit: a line every 2 pixels";
    EXPECT_LE(vertical, 320u);
    EXPECT_LE(horizontal, 260u);
}

TEST_F(Preview, TexturesAreMadeOnlyWhenNeeded) {
    const core::Image image({4, 4}, 0xff0000ffu);
    preview->setBackdrop(image, {-3, -3}, {3, 3});
    EXPECT_EQ(renderer.texturesCreated, 0u) << "made at the next draw";
    drawn();
    ASSERT_EQ(renderer.only("createTexture").size(), 1u);
    EXPECT_TRUE(renderer.only("createTexture")[0].linear);
    const auto textures = renderer.only("drawTexture");
    ASSERT_EQ(textures.size(), 1u);
    // The backdrop's corners at -3 and 3 map to columns 30 and 290 and to rows 0 and 260, so it
    // takes the same view transform as the box.
    EXPECT_EQ(textures[0].rect(), (wy::Rect{30, 0, 260, 260}));
    EXPECT_EQ(textures[0].color, wy::packColor({255, 255, 255, 255}));
    EXPECT_EQ(textures[0].s1, 1.0f);
    ASSERT_EQ(renderer.resourceClients().size(), 1u);

    drawn();
    EXPECT_TRUE(renderer.only("createTexture").empty()) << "a clean texture is kept";

    // Invalidating makes the next draw create the texture afresh but keeps the preview in the
    // renderer's list, so registering has to allow for being there already.
    preview->invalidateResources();
    drawn();
    EXPECT_EQ(renderer.only("createTexture").size(), 1u);
    EXPECT_EQ(renderer.resourceClients().size(), 1u) << "registered once";
    EXPECT_EQ(preview->renderer, &renderer);

    // Both textures, then an icon set empty: both go and the preview leaves the list.
    preview->setIcon(image);
    drawn();
    EXPECT_EQ(renderer.only("createTexture").size(), 1u) << "the icon's";
    renderer.calls.clear();
    // An empty icon gives up both textures and not just the icon's. The backdrop's image stays, as
    // the next draw shows.
    preview->setIcon(core::Image());
    EXPECT_EQ(renderer.only("destroyTexture").size(), 2u);
    EXPECT_TRUE(renderer.resourceClients().empty());
    EXPECT_EQ(preview->renderer, nullptr);

    // Setting an empty backdrop destroys only the backdrop's texture.
    preview->setIcon(image);
    // This draw makes both textures again and registers the preview once more, because the
    // backdrop image was kept when its texture went.
    drawn();
    renderer.calls.clear();
    preview->setBackdrop(core::Image(), {}, {});
    const auto destroyed = renderer.only("destroyTexture");
    ASSERT_EQ(destroyed.size(), 1u);
    // The destroyed texture must be the backdrop's: the icon still needs its own, and for its sake
    // the preview stays registered.
    EXPECT_NE(destroyed[0].texture, preview->iconTexture);
    EXPECT_EQ(renderer.resourceClients().size(), 1u);

    // releaseResources destroys nothing.
    renderer.calls.clear();
    // The icon's texture is still held here, so the empty list below shows that it was left alone
    // and not that there was nothing to destroy.
    preview->releaseResources();
    EXPECT_TRUE(renderer.only("destroyTexture").empty());
    renderer.removeResourceClient(preview.get()); // as the renderer that called it would have done
}

TEST_F(Preview, DestructionDestroysBothTexturesAndUnregisters) {
    const core::Image image({2, 3}, 0xff00ff00u);
    preview->setBackdrop(image, {-3, -3}, {3, 3});
    preview->setIcon(image);
    drawn();
    ASSERT_EQ(renderer.texturesCreated, 2u);
    // Cleared so that the count below covers the destructor alone. The renderer has to outlive the
    // preview, since the destructor calls into it.
    renderer.calls.clear();
    preview.reset();
    EXPECT_EQ(renderer.only("destroyTexture").size(), 2u);
    EXPECT_TRUE(renderer.resourceClients().empty());
}

TEST_F(Preview, ABackdropRectangleTurnedOverDrawsNothing) {
    preview->setBackdrop(core::Image({2, 2}, 0xff00ff00u), {3, 3}, {-3, -3});
    drawn();
    // The texture is made all the same. The turned-over rectangle stops the drawing and not the
    // upload.
    EXPECT_EQ(renderer.texturesCreated, 1u);
    EXPECT_TRUE(renderer.only("drawTexture").empty());
}

TEST_F(Preview, CornerDragsFreezeTheViewUntilRelease) {
    int changes = 0;
    preview->changed.connect([&] { ++changes; });

    // A press on the centre of handle 0. Mode 1 is a corner drag, mode 2 a pin drag, and mode 0
    // with index -1 means no drag.
    press({117, 87});
    EXPECT_EQ(preview->dragMode, 1);
    EXPECT_EQ(preview->dragIndex, 0);
    EXPECT_TRUE(preview->viewFrozen);
    // A corner left of the origin at x stores x1 = -x, so 0.3 would give a negative extent. Each
    // extent is held at 0.5 or more, which keeps the origin inside the box.
    move(preview->toWidget({0.3f, 0.2f}));
    EXPECT_EQ(state->x1, 0.5f) << "the top-left corner right of the origin";
    EXPECT_EQ(state->y1, 0.5f);
    EXPECT_EQ(changes, 1);
    release({0, 0});
    EXPECT_EQ(preview->dragMode, 0);
    EXPECT_EQ(preview->dragIndex, -1);
    EXPECT_FALSE(preview->viewFrozen);

    *state = {1, 1, 1, 1, {}, {}};
    press({203, 173});
    EXPECT_EQ(preview->dragIndex, 2);
    // Column 290 is x = 3.0. Row 250 is y = 2.77, which snaps to 3.
    move({290, 250});
    EXPECT_EQ(state->x2, 3.0f);
    EXPECT_EQ(state->y2, 3.0f);
    EXPECT_NEAR(preview->viewScale(), 43.333f, 1e-3f) << "frozen while dragging";
    // This pixel snaps to (3, 3) as well, yet the signal is sent again: it reports moves and not
    // changed values.
    move({291, 251});
    EXPECT_EQ(changes, 3) << "once per move";
    release({291, 251});
    // The box is now 4 units wide and high, 8 with the margins, and 260 / 8 is 32.5. The scale
    // follows the new box once the release lifts the freeze.
    EXPECT_EQ(preview->viewScale(), 32.5f);

    // Corners 1 and 3 and the lower bounds.
    *state = {1, 1, 1, 1, {}, {}};
    // Corner 1 is right and top, so it sets x2 and y1 and leaves the other two alone. Moved to
    // (-2, 2), it passes the origin both ways and both extents stop at 0.5.
    press(preview->toWidget({1, -1}));
    move(preview->toWidget({-2, 2}));
    EXPECT_EQ(state->x2, 0.5f);
    EXPECT_EQ(state->y1, 0.5f);
    EXPECT_EQ(state->x1, 1.0f);
    release({0, 0});
    press(preview->toWidget({-1, 1}));
    // Corner 3 is left and bottom: x = -2 gives x1 = 2 and y = 2 gives y2 = 2, both within bounds.
    move(preview->toWidget({-2, 2}));
    EXPECT_EQ(state->x1, 2.0f);
    EXPECT_EQ(state->y2, 2.0f);
    release({0, 0});
}

TEST_F(Preview, PinDragsPutThePinOnTheNearerSide) {
    state->io = {pin(-32, 0, 0, 0)};
    // These two fields are not part of the geometry. They are set so that the checks below can
    // show that a drag keeps them.
    state->io[0].component = 7;
    state->io[0].pos = 1.5f;
    int changes = 0;
    preview->changed.connect([&] { ++changes; });

    press({225, 195}, 1);
    EXPECT_EQ(preview->dragMode, 0) << "a right press does nothing";
    EXPECT_FALSE(preview->viewFrozen);

    // Pin 0's outer end at (-1, 0), away from the corners.
    press(preview->toWidget({-1, 0}));
    EXPECT_EQ(preview->dragMode, 2);
    EXPECT_EQ(preview->dragIndex, 0);
    move({225, 195}); // (1.5, 1.5): the diagonal from the centre goes to the bottom side
    const IoEntry& p = state->io[0];
    // The outer end follows the mouse in document units, 1.5 * 32 = 48. The inner end lies half a
    // unit back towards the box, 48 - 16 = 32, along the axis of the chosen side.
    EXPECT_EQ(p.x1, 48.0f);
    EXPECT_EQ(p.y1, 48.0f);
    EXPECT_EQ(p.x2, 48.0f);
    EXPECT_EQ(p.y2, 32.0f);
    EXPECT_EQ(p.component, 7u);
    EXPECT_EQ(p.pos, 1.5f);
    EXPECT_EQ(changes, 1);

    struct Case {
        core::Vec2 to, inner;
    };
    const Case cases[] = {
        {{2, 0.5f}, {1.5f, 0.5f}},   // right
        {{-2, 0.5f}, {-1.5f, 0.5f}}, // left
        {{0.5f, -2}, {0.5f, -1.5f}}, // top
        {{0, 0}, {0, 0.5f}},         // the centre itself: a tie, top or bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to.x) + ", " + std::to_string(c.to.y));
        // toWidget rounds to whole pixels, so 0.5 comes back as about 0.508. Snapping to halves
        // removes that error, which is why the comparisons below can be exact.
        move(preview->toWidget(c.to));
        EXPECT_EQ(state->io[0].x1, c.to.x * 32);
        EXPECT_EQ(state->io[0].y1, c.to.y * 32);
        EXPECT_EQ(state->io[0].x2, c.inner.x * 32);
        EXPECT_EQ(state->io[0].y2, c.inner.y * 32);
    }

    // The list replaced under the drag: nothing moves, the signal still comes.
    state->io.clear();
    const int before = changes;
    move({10, 10});
    EXPECT_EQ(changes, before + 1);
    EXPECT_TRUE(state->io.empty());
    release({10, 10});
}

TEST_F(Preview, PinsArePickedBeforeCornersAndAFrozenViewStaysFrozen) {
    // The pin's outer end and handle 0 share pixel (117, 87). The pin wins, otherwise it could not
    // be dragged off the corner.
    state->io = {pin(-32, -32, -32, 0)}; // on corner 0
    press({117, 87});
    EXPECT_EQ(preview->dragMode, 2);
    EXPECT_EQ(preview->dragIndex, 0);
    release({0, 0});

    press({5, 5});
    EXPECT_EQ(preview->dragMode, 0) << "a press on nothing";
    EXPECT_FALSE(preview->viewFrozen);

    // A view frozen by hand, with no drag running. The press below must keep these numbers and not
    // capture the view again, or the picture would jump under the mouse.
    preview->frozenScale = 10.0f;
    preview->frozenOrigin = {-1, -1};
    preview->viewFrozen = true;
    press({0, 0}); // the pin, at the frozen view's top-left pixel
    EXPECT_EQ(preview->dragMode, 2);
    EXPECT_EQ(preview->frozenScale, 10.0f);
    preview->releaseFrozenView();
    EXPECT_FALSE(preview->viewFrozen);
}

} // namespace
