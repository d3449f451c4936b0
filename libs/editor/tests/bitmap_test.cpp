// Bitmap export and import of a drawing level, its bounds, vertexAt and connectPoints, the topology
// comparison and the topological equality of elements.
#include "editor/context.h"
#include "editor/workspace.h"

#include "drawing_fixture.h"

#include "core/contract.h"
#include "core/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using drawing::addComponent;
using drawing::addVertexAt;
using drawing::addWire;
using editor::Component;
using editor::ComponentType;
using editor::Context;
using editor::Segment;
using editor::Vertex;
using editor::Workspace;
using Art = std::vector<std::string>;

constexpr float s = 16.0f;    // the workspace's default grid step
constexpr float k = 3.0f * s; // units per pixel on import

// One character per colour of the pictures.
const std::map<char, std::uint32_t>& palette() {
    static const std::map<char, std::uint32_t> colours = {
        {'.', 0xff000000u}, // black
        {'o', 0xff0080ffu}, // orange (255, 128, 0)
        {'b', 0xff004080u}, // brown (128, 64, 0)
        {'N', 0xff008000u}, // Nmos centre (0, 128, 0)
        {'P', 0xff00ff00u}, // Pmos centre (0, 255, 0)
        {'I', 0xff00ffffu}, // Input (255, 255, 0)
        {'O', 0xffbf00bfu}, // Output (191, 0, 191)
        {'G', 0xffff8000u}, // Gnd (0, 128, 255)
        {'V', 0xff0000ffu}, // Vcc (255, 0, 0)
        {'g', 0xff804000u}, // GndR (0, 64, 128)
        {'v', 0xff000080u}, // VccR (128, 0, 0)
        {'w', 0xffffffffu}, // white: a colour the import ignores
    };
    return colours;
}

core::Image picture(const Art& art) {
    core::Image image(
        core::SizeT<int>{static_cast<int>(art.empty() ? 0 : art[0].size()), static_cast<int>(art.size())});
    for (std::size_t r = 0; r < art.size(); ++r) {
        for (std::size_t c = 0; c < art[r].size(); ++c) {
            image.setPixel(static_cast<int>(c), static_cast<int>(r), palette().at(art[r][c]));
        }
    }
    return image;
}

// The picture as art; '?' for a colour outside the palette (so every byte counts, alpha included).
Art art(const core::Image& image) {
    Art rows;
    for (int r = 0; r < image.height; ++r) {
        std::string row;
        for (int c = 0; c < image.width; ++c) {
            const std::uint32_t p = image.pixel(c, r, 0);
            char ch = '?';
            for (const auto& [key, colour] : palette()) {
                if (colour == p) ch = key;
            }
            row += ch;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string joined(const Art& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

struct BitmapTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    std::uint32_t wire(core::Vec2 a, core::Vec2 b) {
        return addWire(ctx, addVertexAt(ctx, a), addVertexAt(ctx, b));
    }

    // The export with what it wrote on standard output.
    core::Image exportPicture(std::string& out) {
        testing::internal::CaptureStdout();
        core::Image image;
        try {
            image = ctx.toBitmap();
        } catch (...) {
            out = testing::internal::GetCapturedStdout();
            throw;
        }
        out = testing::internal::GetCapturedStdout();
        return image;
    }
    Art exportArt() {
        std::string out;
        return art(exportPicture(out));
    }

    // The segments as point pairs, each pair ordered, all sorted.
    std::vector<std::pair<std::pair<float, float>, std::pair<float, float>>> segmentPoints() const {
        std::vector<std::pair<std::pair<float, float>, std::pair<float, float>>> result;
        for (const Segment& seg : ctx.segments) {
            if (seg.invalid()) continue;
            std::pair<float, float> a{ctx.vertices[seg.a].pos.x, ctx.vertices[seg.a].pos.y};
            std::pair<float, float> b{ctx.vertices[seg.b].pos.x, ctx.vertices[seg.b].pos.y};
            if (b < a) std::swap(a, b);
            result.push_back({a, b});
        }
        std::sort(result.begin(), result.end());
        return result;
    }
};

using Points = std::vector<std::pair<std::pair<float, float>, std::pair<float, float>>>;

// --- Bounds -------------------------------------------------------------------------------------------

TEST_F(BitmapTest, BoundsWithoutValidVertexIsTheZeroBoxWhateverTheComponents) {
    EXPECT_EQ(ctx.bounds(0), (std::pair<core::Vec2, core::Vec2>{}));
    const std::uint32_t g = addComponent(ctx, ComponentType::Group, {500, -300}); // a Group has no pins
    EXPECT_EQ(ctx.bounds(5), (std::pair<core::Vec2, core::Vec2>{}));
    ctx.components[g].type = ComponentType::Input; // a lead kind counts only beside a valid vertex
    EXPECT_EQ(ctx.bounds(0), (std::pair<core::Vec2, core::Vec2>{}));
    const std::uint32_t v = addVertexAt(ctx, {1000, 1000});
    ctx.removeVertex(v);
    EXPECT_EQ(ctx.bounds(0), (std::pair<core::Vec2, core::Vec2>{}));
}

TEST_F(BitmapTest, BoundsTakeVerticesAndLeadKindsButNotOtherPositions) {
    addVertexAt(ctx, {10, -5});
    addVertexAt(ctx, {30, 20});
    const std::uint32_t freed = addVertexAt(ctx, {-900, 900});
    ctx.removeVertex(freed); // a free slot keeps no position that counts
    EXPECT_EQ(ctx.bounds(0), (std::pair<core::Vec2, core::Vec2>{{10, -5}, {30, 20}}));
    EXPECT_EQ(ctx.bounds(2), (std::pair<core::Vec2, core::Vec2>{{8, -7}, {32, 22}}));

    struct Case {
        ComponentType type;
        bool counts;
    };
    const Case cases[] = {
        {ComponentType::Input, true}, {ComponentType::Output, true}, {ComponentType::Gnd, true},
        {ComponentType::Vcc, true},   {ComponentType::GndR, true},   {ComponentType::VccR, true},
        {ComponentType::Nmos, false}, {ComponentType::Pmos, false},  {ComponentType::IO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(editor::componentTypeName(c.type));
        // The pins sit near the origin; the position itself is moved far away by a raw write.
        const std::uint32_t n = addComponent(ctx, c.type, {0, 0});
        ctx.components[n].pos = {-500, 700};
        const auto [lo, hi] = ctx.bounds(0);
        EXPECT_EQ(lo.x == -500 && hi.y == 700, c.counts);
        ctx.removeComponent(n);
    }
}

// --- Export -------------------------------------------------------------------------------------------

TEST_F(BitmapTest, ExportOfAnEmptyLevelIsFiveByFiveBlack) {
    addComponent(ctx, ComponentType::Group, {500, 500});
    EXPECT_EQ(joined(exportArt()), joined({".....", ".....", ".....", ".....", "....."}));
}

TEST_F(BitmapTest, ExportDrawsWires) {
    struct Case {
        const char* name;
        std::vector<std::pair<core::Vec2, core::Vec2>> wires; // each with its own two vertices
        Art expected;
    };
    const Case cases[] = {
        {"one horizontal wire",
         {{{0, 0}, {64, 0}}},
         {".........", ".........", "..ooooo..", ".........", "........."}},
        {"ends in either order",
         {{{64, 0}, {0, 0}}},
         {".........", ".........", "..ooooo..", ".........", "........."}},
        {"vertical", {{{0, 0}, {0, 32}}}, {".....", ".....", "..o..", "..o..", "..o..", ".....", "....."}},
        {"diagonal: only its ends",
         {{{0, 0}, {32, 32}}},
         {".......", ".......", "..o....", ".......", "....o..", ".......", "......."}},
        {"crossing inside both",
         {{{0, 32}, {64, 32}}, {{32, 0}, {32, 64}}},
         {".........", ".........", "....o....", "....o....", "..ooboo..", "....o....", "....o....",
          ".........", "........."}},
        {"a third wire through a crossing keeps it brown",
         {{{0, 32}, {64, 32}}, {{16, 32}, {48, 32}}, {{32, 0}, {32, 64}}},
         {".........", ".........", "....o....", "....o....", "..ooboo..", "....o....", "....o....",
          ".........", "........."}},
        {"overlapping wires: brown strictly inside both, the ends stay orange",
         {{{0, 0}, {64, 0}}, {{16, 0}, {48, 0}}},
         {".........", ".........", "..ooboo..", ".........", "........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w{QUORREL_REPO_ROOT};
        for (const auto& [a, b] : c.wires) {
            addWire(*w.current, addVertexAt(*w.current, a), addVertexAt(*w.current, b));
        }
        testing::internal::CaptureStdout();
        const core::Image image = w.current->toBitmap();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(joined(art(image)), joined(c.expected));
    }
}

TEST_F(BitmapTest, ExportOfWiresMeetingAtASharedVertexIsOrangeThere) {
    const std::uint32_t centre = addVertexAt(ctx, {32, 32});
    for (const core::Vec2 end :
         {core::Vec2{0, 32}, core::Vec2{64, 32}, core::Vec2{32, 0}, core::Vec2{32, 64}}) {
        addWire(ctx, centre, addVertexAt(ctx, end));
    }
    EXPECT_EQ(joined(exportArt()), joined({".........", ".........", "....o....", "....o....", "..ooooo..",
                                           "....o....", "....o....", ".........", "........."}));
}

TEST_F(BitmapTest, ALoneVertexLeavesNoPixel) {
    wire({0, 0}, {32, 0});
    addVertexAt(ctx, {32, 32});
    EXPECT_EQ(joined(exportArt()),
              joined({".......", ".......", "..ooo..", ".......", ".......", ".......", "......."}));
}

TEST_F(BitmapTest, ExportDrawsLeadsWithTheirMarkersAndWritesEachMarker) {
    struct Case {
        ComponentType type;
        char marker;
    };
    const Case cases[] = {
        {ComponentType::Input, 'I'}, {ComponentType::Output, 'O'}, {ComponentType::Gnd, 'G'},
        {ComponentType::Vcc, 'V'},   {ComponentType::GndR, 'g'},   {ComponentType::VccR, 'v'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(editor::componentTypeName(c.type));
        Workspace w{QUORREL_REPO_ROOT};
        w.current->addComponent(c.type, {0, 0}, 0, false); // pin at (32, 0)
        testing::internal::CaptureStdout();
        const core::Image image = w.current->toBitmap();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "1,2\n");
        EXPECT_EQ(joined(art(image)), joined({".......", ".......", std::string(".") + c.marker + "ooo..",
                                              ".......", "......."}));
    }
}

TEST_F(BitmapTest, ExportTurnsLeadsByTheirQuarterTurnsAndDrawsMirroredOnesUnmirrored) {
    struct Case {
        std::uint8_t transfo;
        Art expected;
        const char* line;
    };
    // An Input at (0, 0) with a vertex at (0, 0) and one at (48, 48), so that every lead fits inside.
    const Case cases[] = {
        {0,
         {"........", "........", ".Iooo...", "........", "........", "........", "........", "........"},
         "1,2\n"},
        {1,
         {"........", "..I.....", "..o.....", "..o.....", "..o.....", "........", "........", "........"},
         "2,1\n"},
        {2,
         {"........", "........", "oooI....", "........", "........", "........", "........", "........"},
         "3,2\n"},
        {3,
         {"..o.....", "..o.....", "..o.....", "..I.....", "........", "........", "........", "........"},
         "2,3\n"},
        {5,
         {"........", "..I.....", "..o.....", "..o.....", "..o.....", "........", "........", "........"},
         "2,1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transfo));
        Workspace w{QUORREL_REPO_ROOT};
        Context& x = *w.current;
        const std::uint32_t n = x.addComponent(ComponentType::Input, {0, 0}, c.transfo, false);
        x.vertices[x.components[n].connected[0]].pos = {0, 0}; // keep the bounds fixed
        addVertexAt(x, {48, 48});
        testing::internal::CaptureStdout();
        const core::Image image = x.toBitmap();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // The lead's far end may leave the picture on the left or top: pixels outside are skipped.
        EXPECT_EQ(joined(art(image)), joined(c.expected));
    }
}

TEST_F(BitmapTest, ExportDrawsTransistorSymbolsByQuarterTurn) {
    struct Case {
        ComponentType type;
        std::uint8_t transfo;
        Art expected; // the 5 x 5 symbol around the centre
    };
    const Case cases[] = {
        {ComponentType::Nmos, 0, {"..ooo", "..o..", "ooN..", "..o..", "..ooo"}},
        {ComponentType::Pmos, 0, {"..ooo", "..o..", "ooP..", "..o..", "..ooo"}},
        {ComponentType::Nmos, 1, {"..o..", "..o..", "ooNoo", "o...o", "o...o"}},
        {ComponentType::Nmos, 2, {"ooo..", "..o..", "..Noo", "..o..", "ooo.."}},
        {ComponentType::Nmos, 3, {"o...o", "o...o", "ooNoo", "..o..", "..o.."}},
        // Mirrored ones draw as their quarter turn.
        {ComponentType::Nmos, 4, {"..ooo", "..o..", "ooN..", "..o..", "..ooo"}},
        {ComponentType::Nmos, 5, {"..o..", "..o..", "ooNoo", "o...o", "o...o"}},
        {ComponentType::Pmos, 7, {"o...o", "o...o", "ooPoo", "..o..", "..o.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(editor::componentTypeName(c.type)) + " " + std::to_string(c.transfo));
        Workspace w{QUORREL_REPO_ROOT};
        Context& x = *w.current;
        x.addComponent(c.type, {0, 0}, c.transfo, false);
        // Bounds from the pins, all within two steps: the centre lands on pixel (4, 4) of 9 x 9.
        testing::internal::CaptureStdout();
        const Art got = art(x.toBitmap());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(got.size(), 9u);
        Art symbol;
        for (int r = 2; r < 7; ++r) symbol.push_back(got[r].substr(2, 5));
        EXPECT_EQ(joined(symbol), joined(c.expected));
        for (const int r : {0, 1, 7, 8}) EXPECT_EQ(got[r], ".........");
    }
}

TEST_F(BitmapTest, TheTransistorSymbolReplacesWhatLiesUnderIt) {
    // A wire through the symbol's area, drawn first, is overwritten by the symbol's black pixels.
    ctx.addComponent(ComponentType::Nmos, {0, 0}, 0, false);
    wire({-64, 16}, {64, 16});
    EXPECT_EQ(joined(exportArt()),
              joined({".............", ".............", "......ooo....", "......o......", "....ooN......",
                      "..oo..o..oo..", "......ooo....", ".............", "............."}));
}

TEST_F(BitmapTest, ExportRefusesPicturesBeyondTheImageLimitsBeforeDrawing) {
    struct Case {
        const char* name;
        core::Vec2 far;
    };
    const Case cases[] = {
        {"1e9 away", {1e9f, 0}},
        {"more pixels than an image may hold, each side within the limit", {16 * 20000, 16 * 20000}},
        {"infinite", {std::numeric_limits<float>::infinity(), 0}},
        {"largest float", {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w{QUORREL_REPO_ROOT};
        w.current->addComponent(ComponentType::Input, {0, 0}, 0, false); // would write a line
        addVertexAt(*w.current, c.far);
        testing::internal::CaptureStdout();
        EXPECT_THROW(w.current->toBitmap(), std::length_error);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST_F(BitmapTest, ExportSkipsWhatHasNoPixelAndRefusesALevelOfNaNs) {
    // A NaN end draws nothing of its own; the other end still shows.
    const std::uint32_t a = addVertexAt(ctx, {0, 0});
    const std::uint32_t b = addVertexAt(ctx, {std::nanf(""), 0});
    addWire(ctx, a, b);
    wire({0, 32}, {32, 32});
    const std::uint32_t t = ctx.addComponent(ComponentType::Nmos, {1000, 1000}, 0, false);
    ctx.components[t].pos = {std::nanf(""), 0}; // a raw write: no place to draw the symbol
    for (const std::uint32_t pin : ctx.components[t].connected) ctx.vertices[pin].pos = {0, 0};
    EXPECT_EQ(joined(exportArt()),
              joined({".......", ".......", "..o....", ".......", "..ooo..", ".......", "......."}));

    Workspace w{QUORREL_REPO_ROOT};
    addVertexAt(*w.current, {std::nanf(""), std::nanf("")});
    EXPECT_THROW(w.current->toBitmap(), std::length_error);

    // A grid step of 0 puts every pixel at infinity.
    ctx.workspace->grid = 0;
    EXPECT_THROW(ctx.toBitmap(), std::length_error);
}

// --- Import -------------------------------------------------------------------------------------------

TEST_F(BitmapTest, ImportOfRunsBuildsWires) {
    struct Case {
        const char* name;
        Art art;
        Points segments;
        std::uint32_t vertices;
    };
    const Case cases[] = {
        {"a one-pixel run gives nothing", {".....", "..o..", "....."}, {}, 0},
        {"a two-pixel run gives one segment 3s long", {".....", ".oo..", "....."}, {{{k, k}, {2 * k, k}}}, 2},
        {"a vertical run", {"...", ".o.", ".o.", ".o.", "..."}, {{{k, k}, {k, 3 * k}}}, 2},
        {"a T: three segments meeting at one vertex",
         {".......", ".ooooo.", "...o...", "...o...", "......."},
         {{{k, k}, {3 * k, k}}, {{3 * k, k}, {3 * k, 3 * k}}, {{3 * k, k}, {5 * k, k}}},
         4},
        {"a plus with a brown centre: two wires crossing apart",
         {".......", "...o...", "...o...", ".oobooo", "...o...", "...o...", "......."},
         {{{k, 3 * k}, {6 * k, 3 * k}}, {{3 * k, k}, {3 * k, 5 * k}}},
         4},
        {"a second crossing ends the run",
         {"........", "..o.....", ".obbo...", "..o.....", "........"},
         {{{k, 2 * k}, {2 * k, 2 * k}}, {{2 * k, k}, {2 * k, 3 * k}}},
         4},
        {"an orange pixel after a crossing clears it",
         {".........", "..o..o...", ".oboob...", "..o..o...", "........."},
         {{{k, 2 * k}, {5 * k, 2 * k}}, {{2 * k, k}, {2 * k, 3 * k}}, {{5 * k, k}, {5 * k, 3 * k}}},
         6},
        {"other colours end runs",
         {"........", ".oowooo.", "........"},
         {{{k, k}, {2 * k, k}}, {{4 * k, k}, {6 * k, k}}},
         4},
        {"wires along the border: the outside reads as black",
         {"oooo", "o..o", "oooo"},
         {{{0, 0}, {0, 2 * k}},
          {{0, 0}, {3 * k, 0}},
          {{0, 2 * k}, {3 * k, 2 * k}},
          {{3 * k, 0}, {3 * k, 2 * k}}},
         4},
        {"input and output markers give nothing",
         {".....", ".Ioo.", ".....", ".ooO.", "....."},
         {{{2 * k, k}, {3 * k, k}}, {{k, 3 * k}, {2 * k, 3 * k}}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w{QUORREL_REPO_ROOT};
        w.current->fromBitmap(picture(c.art));
        Points got;
        for (const Segment& seg : w.current->segments) {
            std::pair<float, float> a{w.current->vertices[seg.a].pos.x, w.current->vertices[seg.a].pos.y};
            std::pair<float, float> b{w.current->vertices[seg.b].pos.x, w.current->vertices[seg.b].pos.y};
            if (b < a) std::swap(a, b);
            got.push_back({a, b});
        }
        std::sort(got.begin(), got.end());
        Points want = c.segments;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(w.current->countVertices(), c.vertices);
        EXPECT_EQ(w.current->countComponents(), 0u);
    }
}

TEST_F(BitmapTest, ImportOfWiresIsTheSameAlongRowsAndColumns) {
    // Random wire pixels over a picture wider and higher than the column pass's strips: importing the
    // transposed picture gives the transposed wires.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 9);
    const int w = 150;
    const int h = 131;
    core::Image image(core::SizeT<int>{w, h});
    core::Image flipped(core::SizeT<int>{h, w});
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const int v = pick(rng);
            const std::uint32_t p = v < 5    ? palette().at('o')
                                    : v == 5 ? palette().at('b')
                                             : palette().at('.');
            image.setPixel(c, r, p);
            flipped.setPixel(r, c, p);
        }
    }
    Workspace other{QUORREL_REPO_ROOT};
    ctx.fromBitmap(image);
    other.current->fromBitmap(flipped);
    Points want;
    for (const Segment& seg : other.current->segments) {
        std::pair<float, float> a{other.current->vertices[seg.a].pos.y, other.current->vertices[seg.a].pos.x};
        std::pair<float, float> b{other.current->vertices[seg.b].pos.y, other.current->vertices[seg.b].pos.x};
        if (b < a) std::swap(a, b);
        want.push_back({a, b});
    }
    std::sort(want.begin(), want.end());
    EXPECT_GT(want.size(), 1000u);
    EXPECT_EQ(segmentPoints(), want);
    EXPECT_EQ(ctx.countVertices(), other.current->countVertices());
}

TEST_F(BitmapTest, ImportOfATJoinsTheThreeSegmentsAtOneVertex) {
    ctx.fromBitmap(picture({".......", ".ooooo.", "...o...", "...o...", "......."}));
    ASSERT_EQ(ctx.countSegments(), 3u);
    const std::uint32_t centre = ctx.vertexAt({3 * k, k});
    EXPECT_EQ(ctx.vertices[centre].connected.size(), 3u);
    EXPECT_EQ(ctx.countVertices(), 4u); // vertexAt found it
}

TEST_F(BitmapTest, ImportOfEmptyAndDegeneratePicturesAddsNothing) {
    addVertexAt(ctx, {1, 1});
    const std::uint64_t revision = ctx.revision;
    ctx.fromBitmap(core::Image{});
    core::Image broken = picture({"oo", "oo"});
    broken.width = 1000000; // fields that disagree with the pixels
    ctx.fromBitmap(broken);
    EXPECT_EQ(ctx.revision, revision);
    EXPECT_EQ(ctx.vertices.size(), 1u);
    // Too small for markers and centres to have neighbours inside: only runs are read.
    ctx.fromBitmap(picture({"VoN", "o.o"}));
    EXPECT_EQ(ctx.countComponents(), 0u);
    EXPECT_EQ(ctx.countSegments(), 0u);
}

TEST_F(BitmapTest, ImportAddsRailsForEachOrangeNeighbourBelowAboveRightLeft) {
    ctx.fromBitmap(picture({".....", "..Vo.", "..o..", "....."}));
    ASSERT_EQ(ctx.countComponents(), 2u);
    // Components take the highest free slot, and there is none: the order of creation is the slot order.
    const Component& first = ctx.components[0];
    const Component& second = ctx.components[1];
    EXPECT_EQ(first.type, ComponentType::Vcc);
    EXPECT_EQ(first.transfo, 1);
    EXPECT_EQ(first.pos, (core::Vec2{2 * k, k + s}));
    EXPECT_EQ(second.type, ComponentType::Vcc);
    EXPECT_EQ(second.transfo, 0);
    EXPECT_EQ(second.pos, (core::Vec2{2 * k + s, k}));
    // Their pins land on the pixel below and the pixel to the right.
    EXPECT_EQ(ctx.vertices[first.connected[0]].pos, (core::Vec2{2 * k, 2 * k}));
    EXPECT_EQ(ctx.vertices[second.connected[0]].pos, (core::Vec2{3 * k, k}));

    struct Case {
        Art art;
        ComponentType type;
        std::uint8_t transfo;
        core::Vec2 pos;
    };
    const Case cases[] = {
        {{"...", ".G.", ".o.", "..."}, ComponentType::Gnd, 1, {k, k + s}},
        {{"...", ".o.", ".g.", "..."}, ComponentType::GndR, 3, {k, 2 * k - s}},
        {{"....", ".vo.", "...."}, ComponentType::VccR, 0, {k + s, k}},
        {{"....", ".oV.", "...."}, ComponentType::Vcc, 2, {2 * k - s, k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(editor::componentTypeName(c.type));
        Workspace w{QUORREL_REPO_ROOT};
        w.current->fromBitmap(picture(c.art));
        ASSERT_EQ(w.current->countComponents(), 1u);
        const Component& got = w.current->components[0];
        EXPECT_EQ(got.type, c.type);
        EXPECT_EQ(got.transfo, c.transfo);
        EXPECT_EQ(got.pos, c.pos);
    }

    // A marker with a brown or other neighbour adds nothing; rails and pulls on the border are not read.
    Workspace w{QUORREL_REPO_ROOT};
    w.current->fromBitmap(picture({"Vo...", ".....", "..Gb.", "..w..", "....."}));
    EXPECT_EQ(w.current->countComponents(), 0u);
}

TEST_F(BitmapTest, ImportAddsAllRailsBeforeAnyTransistor) {
    ctx.fromBitmap(picture({".....", ".oN..", ".....", "..Vo.", ".....", "..g..", "..o..", "....."}));
    ASSERT_EQ(ctx.countComponents(), 3u);
    EXPECT_EQ(ctx.components[0].type, ComponentType::Vcc);
    EXPECT_EQ(ctx.components[1].type, ComponentType::GndR);
    EXPECT_EQ(ctx.components[2].type, ComponentType::Nmos);
}

TEST_F(BitmapTest, ImportOfTransistorsPicksTheOrientationByTheFirstSideWithoutALead) {
    struct Case {
        const char* name;
        Art art;
        std::uint8_t transfo;
        core::Vec2 pos;                                       // relative to the centre pixel's point
        std::vector<std::pair<core::Vec2, core::Vec2>> links; // relative to the centre pixel's point
    };
    const Case cases[] = {
        {"right side free: q 0",
         {".....", ".....", ".oN..", ".....", "....."},
         0,
         {-2 * s, 0},
         {{{0, 2 * s}, {0, 3 * s}}, {{0, -2 * s}, {0, -3 * s}}}},
        {"left side free: q 2",
         {".....", ".....", "..No.", ".....", "....."},
         2,
         {2 * s, 0},
         {{{0, -2 * s}, {0, -3 * s}}, {{0, 2 * s}, {0, 3 * s}}}},
        {"lower side free: q 1",
         {".....", "..o..", ".oNo.", ".....", "....."},
         1,
         {0, -2 * s},
         {{{-3 * s, 0}, {-2 * s, 0}}, {{3 * s, 0}, {2 * s, 0}}}},
        {"upper side free: q 3",
         {".....", ".....", ".oNo.", "..o..", "....."},
         3,
         {0, 2 * s},
         {{{3 * s, 0}, {2 * s, 0}}, {{-3 * s, 0}, {-2 * s, 0}}}},
        {"leads on all four sides: q 0 at the centre, no link",
         {".....", "..o..", ".oNo.", "..o..", "....."},
         0,
         {0, 0},
         {}},
    };
    const core::Vec2 centre{2 * k, 2 * k};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w{QUORREL_REPO_ROOT};
        Context& x = *w.current;
        x.fromBitmap(picture(c.art));
        ASSERT_EQ(x.countComponents(), 1u);
        const Component& t = x.components[0];
        EXPECT_EQ(t.type, ComponentType::Nmos);
        EXPECT_EQ(t.transfo, c.transfo);
        EXPECT_EQ(t.pos, centre + c.pos);
        // Each link joins a channel pin to the point one step past it; single-pixel leads give no wire.
        Points want;
        for (const auto& [a, b] : c.links) {
            std::pair<float, float> pa{centre.x + a.x, centre.y + a.y};
            std::pair<float, float> pb{centre.x + b.x, centre.y + b.y};
            if (pb < pa) std::swap(pa, pb);
            want.push_back({pa, pb});
        }
        std::sort(want.begin(), want.end());
        Points got;
        for (const Segment& seg : x.segments) {
            std::pair<float, float> pa{x.vertices[seg.a].pos.x, x.vertices[seg.a].pos.y};
            std::pair<float, float> pb{x.vertices[seg.b].pos.x, x.vertices[seg.b].pos.y};
            if (pb < pa) std::swap(pa, pb);
            got.push_back({pa, pb});
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        // Each link ends on its own channel pin.
        for (std::size_t pin = 1; pin < 3 && !c.links.empty(); ++pin) {
            const core::Vec2 p = x.vertices[t.connected[pin]].pos;
            const auto& [a, b] = c.links[pin - 1];
            EXPECT_TRUE(p == centre + a || p == centre + b) << "pin " << pin;
            EXPECT_EQ(x.vertices[t.connected[pin]].connected.size(), 2u);
        }
    }
}

TEST_F(BitmapTest, ImportMovesRunEndsBesideATransistorCentreOntoTheGatePin) {
    // A gate lead from the left ends on the gate (X - 4s); one from the right starts on it (X + 4s).
    // With no black behind the centre, the run is not a gate lead and keeps its end.
    ctx.fromBitmap(
        picture({".........", ".........", "ooN......", ".........", "......Poo", ".........", "........."}));
    const Component& n = ctx.components[0];
    const Component& p = ctx.components[1];
    ASSERT_EQ(n.type, ComponentType::Nmos);
    ASSERT_EQ(p.type, ComponentType::Pmos);
    const std::uint32_t nGate = n.connected[0];
    const std::uint32_t pGate = p.connected[0];
    EXPECT_EQ(ctx.vertices[nGate].pos, (core::Vec2{2 * k - 4 * s, 2 * k}));
    EXPECT_TRUE(ctx.hasWireBetween(ctx.vertexAt({0, 2 * k}), nGate));
    EXPECT_EQ(ctx.vertices[pGate].pos, (core::Vec2{6 * k + 4 * s, 4 * k}));
    EXPECT_TRUE(ctx.hasWireBetween(pGate, ctx.vertexAt({8 * k, 4 * k})));

    // Orange behind the centre: the run keeps its end, where the transistor's link meets it.
    Workspace w{QUORREL_REPO_ROOT};
    Context& x = *w.current;
    x.fromBitmap(picture({".....", "ooNo.", "....."}));
    ASSERT_EQ(x.countComponents(), 1u);
    ASSERT_EQ(x.components[0].transfo, 1);
    const std::uint32_t end = x.vertexAt({k, k});
    EXPECT_TRUE(x.hasWireBetween(x.vertexAt({0, k}), end));
    EXPECT_TRUE(x.hasWireBetween(end, x.components[0].connected[1]));
    EXPECT_EQ(x.countSegments(), 3u);
}

TEST_F(BitmapTest, ImportJoinsCoincidentPinsToTheFirstAndLinksOnlyUnjoinedChannelPins) {
    // The upper transistor (q 0) has its pin 1 where the lower one (q 1) has its gate.
    ctx.fromBitmap(picture({".....", "..N..", ".....", ".oNo.", ".....", "....."}));
    ASSERT_EQ(ctx.countComponents(), 2u);
    const Component& upper = ctx.components[0];
    const Component& lower = ctx.components[1];
    ASSERT_EQ(upper.transfo, 0);
    ASSERT_EQ(lower.transfo, 1);
    const std::uint32_t joint = upper.connected[1];
    ASSERT_EQ(ctx.vertices[joint].pos, ctx.vertices[lower.connected[0]].pos);
    // The later pin is joined to the first with connectVertices(later, first).
    const Segment& j = ctx.segments[0];
    EXPECT_EQ(j.a, lower.connected[0]);
    EXPECT_EQ(j.b, joint);
    // The joined pin gets no link; the upper's pin 2 and both channel pins of the lower one do.
    EXPECT_EQ(ctx.vertices[joint].connected.size(), 2u);
    EXPECT_EQ(ctx.countSegments(), 4u);
    for (const std::uint32_t pin : {upper.connected[2], lower.connected[1], lower.connected[2]}) {
        EXPECT_EQ(ctx.vertices[pin].connected.size(), 2u);
    }

    // Rail pins that meet: the second is joined to the first, and the one-pixel run between gives no wire.
    Workspace w{QUORREL_REPO_ROOT};
    w.current->fromBitmap(picture({".....", ".GoV.", "....."}));
    ASSERT_EQ(w.current->countComponents(), 2u);
    ASSERT_EQ(w.current->countSegments(), 1u);
    const Segment& rail = w.current->segments[0];
    EXPECT_EQ(rail.a, w.current->components[1].connected[0]);
    EXPECT_EQ(rail.b, w.current->components[0].connected[0]);

    // Pins meet when their positions round to one point: a scale just below 32 leaves them at
    // 95.99999 and 96.00001.
    Workspace near{QUORREL_REPO_ROOT};
    near.unit = 31.99999f;
    near.current->fromBitmap(picture({".....", ".GoV.", "....."}));
    ASSERT_EQ(near.current->countComponents(), 2u);
    const core::Vec2 p0 = near.current->vertices[near.current->components[0].connected[0]].pos;
    const core::Vec2 p1 = near.current->vertices[near.current->components[1].connected[0]].pos;
    ASSERT_LT(p0.x, 96.0f);
    ASSERT_GT(p1.x, 96.0f);
    EXPECT_EQ(near.current->countSegments(), 1u);
}

TEST_F(BitmapTest, ImportUsesTheLevelsExistingVerticesFirstInIndexOrder) {
    // Three vertices where a run ends; the first is freed: the second is used, not the third.
    const std::uint32_t v0 = addVertexAt(ctx, {3 * k, k});
    const std::uint32_t v1 = addVertexAt(ctx, {3 * k, k});
    const std::uint32_t v2 = addVertexAt(ctx, {3 * k, k});
    // Coordinates closer to zero than the smallest normal float equal zero; 1e-35 and 1e-30 do not.
    const std::uint32_t farFromZero = addVertexAt(ctx, {1e-35f, k});
    const std::uint32_t negativeZero = addVertexAt(ctx, {-0.0f, k});
    const std::uint32_t tiny = addVertexAt(ctx, {1e-40f, 3 * k});
    const std::uint32_t notTiny = addVertexAt(ctx, {1e-30f, 0});
    ctx.removeVertex(v0);
    // Runs: row 1 from column 0 to 3; column 0 from row 0 to the branch at row 1, then on to row 3.
    ctx.fromBitmap(picture({"o....", "oooo.", "o....", "o....", "....."}));
    EXPECT_EQ(segmentPoints(), (Points{{{0, 0}, {0, k}}, {{0, k}, {1e-40f, 3 * k}}, {{0, k}, {3 * k, k}}}));
    EXPECT_EQ(ctx.vertices[v1].connected.size(), 1u);
    EXPECT_EQ(ctx.vertices[v2].connected.size(), 0u);
    EXPECT_EQ(ctx.vertices[farFromZero].connected.size(), 0u);
    EXPECT_EQ(ctx.vertices[negativeZero].connected.size(), 3u);
    EXPECT_EQ(ctx.vertices[tiny].connected.size(), 1u);
    EXPECT_EQ(ctx.vertices[notTiny].connected.size(), 0u);
    // The one new vertex, at (0, 0), took the free slot.
    EXPECT_EQ(ctx.vertices.size(), 7u);
    EXPECT_TRUE(ctx.vertices[v0].valid());
    EXPECT_EQ(ctx.vertices[v0].pos, (core::Vec2{0, 0}));
}

// --- vertexAt and connectPoints -----------------------------------------------------------------------

TEST_F(BitmapTest, VertexAtFindsTheFirstValidVertexOrAddsOne) {
    const std::uint32_t freed = addVertexAt(ctx, {5, 5});
    const std::uint32_t first = addVertexAt(ctx, {5, 5});
    addVertexAt(ctx, {5, 5});
    ctx.removeVertex(freed);
    ctx.vertices[freed].pos = {5, 5}; // a free slot never matches, whatever it holds
    EXPECT_EQ(ctx.vertexAt({5, 5}), first);

    struct Case {
        core::Vec2 stored;
        core::Vec2 asked;
        bool same;
    };
    const float smallest = std::numeric_limits<float>::min();
    const Case cases[] = {
        {{0, 0}, {-0.0f, 0}, true},
        {{0, 0}, {smallest / 2, 0}, true},
        {{0, 0}, {smallest, 0}, false},
        {{smallest, 7}, {std::nextafter(smallest, 1.0f), 7}, true},
        {{1e-30f, 0}, {0, 0}, false},
        {{100, 7}, {std::nextafter(100.0f, 200.0f), 7}, false},
        {{std::numeric_limits<float>::infinity(), 1}, {std::numeric_limits<float>::infinity(), 1}, true},
        {{std::nanf(""), 1}, {std::nanf(""), 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + " vs " + std::to_string(c.asked.x));
        Workspace w{QUORREL_REPO_ROOT};
        const std::uint32_t stored = addVertexAt(*w.current, c.stored);
        const std::uint32_t got = w.current->vertexAt(c.asked);
        EXPECT_EQ(got == stored, c.same);
        if (!c.same) {
            EXPECT_EQ(got, 1u);
            EXPECT_EQ(w.current->vertices[got].pos.y, c.asked.y);
        }
    }
}

TEST_F(BitmapTest, ConnectPointsJoinsTheTwoVerticesInOrder) {
    const std::uint32_t existing = addVertexAt(ctx, {10, 0});
    const Context::Connection c = ctx.connectPoints({0, 0}, {10, 0});
    EXPECT_EQ(c.a, 1u);
    EXPECT_EQ(c.b, existing);
    EXPECT_EQ(ctx.segments[c.segment].a, c.a);
    EXPECT_EQ(ctx.segments[c.segment].b, c.b);
    EXPECT_TRUE(ctx.hasWireBetween(c.b, c.a));
    // One point twice: a wire from the vertex to itself, registered once per end.
    const Context::Connection loop = ctx.connectPoints({0, 0}, {0, 0});
    EXPECT_EQ(loop.a, c.a);
    EXPECT_EQ(loop.b, c.a);
    EXPECT_EQ(ctx.vertices[c.a].connected.size(), 3u);
}

// --- Export then import -------------------------------------------------------------------------------

// The pin partition into nets: for every pair of pins (component, pin number), whether they share one.
std::vector<bool> pinNetPairs(const Context& x, const std::vector<std::uint32_t>& components) {
    std::map<std::uint32_t, std::size_t> netOf;
    const std::vector<editor::Net> nets = x.nets();
    for (std::size_t i = 0; i < nets.size(); ++i) {
        for (const std::uint32_t v : nets[i].vertices) netOf[v] = i;
    }
    std::vector<std::size_t> pins;
    for (const std::uint32_t n : components) {
        for (const std::uint32_t v : x.components[n].connected) pins.push_back(netOf.at(v));
    }
    std::vector<bool> pairs;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        for (std::size_t j = i + 1; j < pins.size(); ++j) pairs.push_back(pins[i] == pins[j]);
    }
    return pairs;
}

TEST_F(BitmapTest, ExportThenImportKeepsTheCircuit) {
    // Coordinates in grid steps; every quarter turn of the transistors, the four rail and pull kinds,
    // a crossing, a T junction and unwired channel pins.
    struct Placed {
        ComponentType type;
        core::Vec2 pos;
        std::uint8_t transfo;
    };
    const Placed placed[] = {
        {ComponentType::Nmos, {10, 10}, 0}, {ComponentType::Pmos, {30, 10}, 1},
        {ComponentType::Nmos, {10, 30}, 2}, {ComponentType::Pmos, {30, 30}, 3},
        {ComponentType::Gnd, {2, 10}, 0},   {ComponentType::Vcc, {30, 2}, 1},
        {ComponentType::GndR, {18, 30}, 2}, {ComponentType::VccR, {30, 38}, 3},
        {ComponentType::Gnd, {16, 8}, 3},
    };
    std::vector<std::uint32_t> originals;
    for (const Placed& p : placed) originals.push_back(ctx.addComponent(p.type, p.pos * s, p.transfo, false));
    auto pin = [&](std::size_t component, std::size_t number) {
        return ctx.components[originals[component]].connected[number];
    };
    auto at = [&](float x, float y) { return addVertexAt(ctx, core::Vec2{x, y} * s); };
    auto polyline = [&](std::vector<std::uint32_t> vs) {
        for (std::size_t i = 1; i < vs.size(); ++i) addWire(ctx, vs[i - 1], vs[i]);
    };
    polyline({pin(4, 0), pin(0, 0)});                        // Gnd to the q 0 gate
    polyline({pin(5, 0), pin(1, 0)});                        // Vcc to the q 1 gate
    polyline({pin(6, 0), pin(2, 0)});                        // pull-down to the q 2 gate
    polyline({pin(7, 0), pin(3, 0)});                        // pull-up to the q 3 gate
    polyline({pin(0, 1), at(12, 20), at(8, 20), pin(2, 1)}); // two channel pins
    polyline({pin(1, 1), pin(3, 2)});                        // a long vertical wire ...
    const std::uint32_t tee = at(16, 4);                     // ... crossed by this net:
    polyline({pin(0, 2), at(12, 4), tee, at(20, 4), at(20, 16), at(32, 16), pin(1, 2)});
    polyline({pin(8, 0), tee}); // a rail joining at a T

    std::string out;
    const core::Image image = exportPicture(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
    SCOPED_TRACE(joined(art(image)));

    Workspace imported{QUORREL_REPO_ROOT};
    Context& y = *imported.current;
    y.fromBitmap(image);
    ASSERT_EQ(y.countComponents(), originals.size());

    // Match each original with the imported component of its kind read from the same pixel: a
    // transistor's centre, a rail's or pull's marker.
    const auto [lo, hi] = ctx.bounds(0);
    auto pixelOf = [&](core::Vec2 p) {
        return std::pair<int, int>{static_cast<int>(p.x / s + 2 - lo.x / s),
                                   static_cast<int>(p.y / s + 2 - lo.y / s)};
    };
    const core::Vec2 dirs[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    auto isTransistor = [](ComponentType t) { return t == ComponentType::Nmos || t == ComponentType::Pmos; };
    std::map<std::pair<int, std::pair<int, int>>, std::uint32_t> importedAt;
    for (const Component& c : y.components) {
        const core::Vec2 d = dirs[c.transfo & 3];
        const core::Vec2 source = isTransistor(c.type) ? c.pos + d * (2 * s) : c.pos - d * s;
        const std::pair<int, int> px{static_cast<int>(source.x / k), static_cast<int>(source.y / k)};
        ASSERT_EQ(source, (core::Vec2{px.first * k, px.second * k}));
        importedAt[{static_cast<int>(c.type), px}] = c._index;
    }
    std::vector<std::uint32_t> matches;
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const Component& c = ctx.components[originals[i]];
        std::pair<int, int> px = pixelOf(c.pos);
        if (!isTransistor(c.type)) {
            px.first -= static_cast<int>(dirs[c.transfo & 3].x);
            px.second -= static_cast<int>(dirs[c.transfo & 3].y);
        }
        const auto it = importedAt.find({static_cast<int>(c.type), px});
        ASSERT_NE(it, importedAt.end()) << "component " << i;
        EXPECT_EQ(y.components[it->second].transfo, c.transfo) << "component " << i;
        matches.push_back(it->second);
    }

    const std::vector<bool> before = pinNetPairs(ctx, originals);
    EXPECT_EQ(std::count(before.begin(), before.end(), true), 9); // the nets are not trivial
    EXPECT_EQ(pinNetPairs(y, matches), before);
}

// --- Topology -----------------------------------------------------------------------------------------

TEST_F(BitmapTest, SameTopologyComparesSlotsByConnectivityOnly) {
    Workspace other{QUORREL_REPO_ROOT};
    Context& b = *other.current;
    auto build = [](Context& x, bool swapEnds) {
        const std::uint32_t t = x.addComponent(ComponentType::Nmos, {0, 0}, 0, false);
        const std::uint32_t v = x.addVertex();
        const std::uint32_t gate = x.components[t].connected[0];
        if (swapEnds) {
            x.connectVertices(gate, v);
        } else {
            x.connectVertices(v, gate);
        }
    };
    build(ctx, false);
    build(b, true);
    // The references differ in order at neither vertex: one wire each.
    EXPECT_TRUE(ctx.sameTopology(b));
    EXPECT_TRUE(b.sameTopology(ctx));
    EXPECT_TRUE(ctx.sameTopology(ctx));
    // Positions, names, layers and selection play no part.
    b.vertices[3].pos = {99, 99};
    b.vertices[3].name = "x";
    b.segments[0].layer = 2;
    b.components[0].selected = true;
    b.components[0].transfo = 3;
    EXPECT_TRUE(ctx.sameTopology(b));
    // Kinds do.
    b.components[0].type = ComponentType::Pmos;
    EXPECT_FALSE(ctx.sameTopology(b));
    b.components[0].type = ComponentType::Nmos;

    // A longer vector with as many valid elements compares over the shorter length.
    const std::uint32_t extra = b.addVertex();
    EXPECT_FALSE(ctx.sameTopology(b));
    b.removeVertex(extra);
    EXPECT_TRUE(ctx.sameTopology(b));
    EXPECT_TRUE(b.sameTopology(ctx));
    // A free slot against a valid one differs.
    const std::uint32_t mine = ctx.addVertex();
    EXPECT_FALSE(ctx.sameTopology(b));
    ctx.removeVertex(mine);
    EXPECT_TRUE(ctx.sameTopology(b));

    // A segment with other ends, and a pin list in another order, differ.
    std::swap(b.components[0].connected[1], b.components[0].connected[2]);
    EXPECT_FALSE(ctx.sameTopology(b));
    std::swap(b.components[0].connected[1], b.components[0].connected[2]);
    b.segments[0].b = 1;
    EXPECT_FALSE(ctx.sameTopology(b));
}

TEST_F(BitmapTest, SameTopologyIsFalseWithAValidGroupOnEitherSide) {
    Workspace other{QUORREL_REPO_ROOT};
    const std::uint32_t g = addComponent(ctx, ComponentType::Group);
    EXPECT_FALSE(ctx.sameTopology(ctx));
    EXPECT_FALSE(other.current->sameTopology(ctx));
    ctx.removeComponent(g);
    EXPECT_TRUE(ctx.sameTopology(ctx));
}

TEST(ElementEquality, ComparesAsTheTopologyDoes) {
    Vertex a;
    Vertex b;
    EXPECT_TRUE(a == b); // two free slots
    a._index = 3;
    EXPECT_FALSE(a == b);
    b._index = 3;
    a.connected = {{1, ComponentType::Wire}, {2, ComponentType::Nmos}};
    b.connected = {{1, ComponentType::Wire}, {2, ComponentType::Pmos}};
    EXPECT_FALSE(a == b);
    b.connected[1].type = ComponentType::Nmos;
    b.pos = {5, 5};
    b.selected = true;
    EXPECT_TRUE(a == b);
    std::swap(b.connected[0], b.connected[1]);
    EXPECT_FALSE(a == b);

    Segment s1;
    Segment s2;
    s2.a = 7; // free slots are equal whatever they hold
    EXPECT_TRUE(s1 == s2);
    s1 = {1, 2, 0, 0, 4};
    s2 = {2, 1, 5, 1, 4};
    EXPECT_TRUE(s1 == s2);
    s2 = {2, 2, 0, 0, 4};
    EXPECT_FALSE(s1 == s2);
    s2 = {1, 2, 0, 0, 5};
    EXPECT_FALSE(s1 == s2);

    Component c1;
    Component c2;
    EXPECT_TRUE(c1 == c2);
    c1._index = c2._index = 0;
    c1.type = c2.type = ComponentType::Gnd;
    c1.connected = {4};
    c2.connected = {4};
    c2.pos = {1, 1};
    c2.name = "g";
    EXPECT_TRUE(c1 == c2);
    c2.type = ComponentType::Vcc;
    EXPECT_FALSE(c1 == c2);
    c2.type = ComponentType::Gnd;
    c2.connected = {5};
    EXPECT_FALSE(c1 == c2);
}

TEST_F(BitmapTest, CountSelectedComponentsIgnoresFreeSlots) {
    const std::uint32_t a = addComponent(ctx, ComponentType::Gnd);
    const std::uint32_t b = addComponent(ctx, ComponentType::Vcc);
    addComponent(ctx, ComponentType::Nmos);
    ctx.components[a].selected = true;
    ctx.components[b].selected = true;
    EXPECT_EQ(ctx.countSelectedComponents(), 2u);
    ctx.removeComponent(b);
    ctx.components[b].selected = true; // a free slot left selected
    EXPECT_EQ(ctx.countSelectedComponents(), 1u);
}

TEST(Rotate, IsTheComplexProduct) {
    struct Case {
        core::Vec2 d, v, want;
    };
    const Case cases[] = {
        {{1, 0}, {3, 4}, {3, 4}},    {{0, 1}, {1, 0}, {0, 1}},   {{0, 1}, {3, 4}, {-4, 3}},
        {{-1, 0}, {3, 4}, {-3, -4}}, {{0, -1}, {3, 4}, {4, -3}}, {{2, 1}, {1, 1}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d.x) + "," + std::to_string(c.d.y));
        EXPECT_EQ(editor::rotate(c.d, c.v), c.want);
    }
}

} // namespace
