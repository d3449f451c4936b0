// Geometric edits of a drawing level: distances to wires, nearest and picked wires, splitting and
// merging, removing duplicates, joining vertices onto wires, deleting and transforming the selection.
#include "drawing_fixture.h"

#include "editor/position_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using core::Vec2;
using editor::ComponentType;
using editor::Context;
using editor::PositionKey;
using editor::testing::wireRef;

struct EditTest : editor::testing::DrawingTest {
    // A selected wire vertex at p.
    std::uint32_t selectedAt(Vec2 p) {
        const std::uint32_t v = vertexAt(p);
        ctx.vertices[v].selected = true;
        return v;
    }
};

TEST(PositionOrder, NearlyEqualAndTheKeyAgreeOnDrawingPositions) {
    EXPECT_TRUE(editor::nearlyEqual(1000.0f, 1000.0f));
    EXPECT_TRUE(editor::nearlyEqual(1e6f, 1e6f + 0.0625f)) << "one float step apart at 1e6";
    EXPECT_FALSE(editor::nearlyEqual(16.0f, 16.01f));
    EXPECT_TRUE(editor::nearlyEqual(0.0f, -0.0f));
    EXPECT_TRUE(editor::nearlyEqual(1e-39f, 0.0f)) << "below the smallest normal float";

    const struct {
        Vec2 p, q;
        bool before, after;
    } cases[] = {
        {{0, 0}, {16, 0}, true, false},      {{16, 0}, {16, 32}, true, false},
        {{16, 32}, {16, 32}, false, false},  {{-16, 48}, {-16, -48}, false, true},
        {{32, 48}, {32.5f, 0}, true, false}, {{1e6f, 5}, {1e6f + 2, 4}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y) + " vs " + std::to_string(c.q.x) +
                     "," + std::to_string(c.q.y));
        EXPECT_EQ(editor::positionBefore(c.p, c.q), c.before);
        EXPECT_EQ(editor::positionBefore(c.q, c.p), c.after);
        const PositionKey kp(c.p), kq(c.q);
        EXPECT_EQ(kp < kq, c.before);
        EXPECT_EQ(kq < kp, c.after);
    }
    // Keys are exact to 1/1024 and never snap to the grid.
    EXPECT_EQ(PositionKey({3.0001f, 0}), PositionKey({3.0f, 0}));
    EXPECT_NE(PositionKey({3.01f, 0}), PositionKey({3.0f, 0}));
    EXPECT_FALSE(PositionKey({NAN, 0}).comparable());
    EXPECT_EQ(PositionKey({3e38f, -INFINITY}), PositionKey({3e38f, -INFINITY}));
}

TEST_F(EditTest, ClosestPointAndDistance) {
    const std::uint32_t s = wire(vertexAt({0, 0}), vertexAt({10, 0}));
    const std::uint32_t point = wire(vertexAt({5, 5}), vertexAt({5, 5}));
    const struct {
        std::uint32_t segment;
        Vec2 p, closest;
        float distance;
    } cases[] = {
        {s, {-3, 4}, {0, 0}, 5},
        {s, {4, 7}, {4, 0}, 7},
        {s, {13, -4}, {10, 0}, 5},
        {s, {10, 0}, {10, 0}, 0},
        {point, {100, -7}, {5, 5}, 95.754895f},
        {point, {5, 5}, {5, 5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(ctx.closestPointOnSegment(ctx.segments[c.segment], c.p), c.closest);
        EXPECT_FLOAT_EQ(ctx.distanceToSegment(ctx.segments[c.segment], c.p), c.distance);
    }
    editor::Segment broken;
    broken.b = 99;
    EXPECT_THROW(ctx.closestPointOnSegment(broken, {0, 0}), std::out_of_range);
}

TEST_F(EditTest, NearestSegmentSkipsItsOwnWiresAndBreaksTiesByIndex) {
    const std::uint32_t v = vertexAt({5, 1});
    const std::uint32_t own = wire(v, vertexAt({5, 1.5f}));
    const std::uint32_t above = wire(vertexAt({0, 0}), vertexAt({10, 0}), locked);
    const std::uint32_t below = wire(vertexAt({0, 2}), vertexAt({10, 2}));
    (void)own;
    (void)below;
    auto hit = ctx.nearestSegment(v, 2.0f);
    ASSERT_NE(hit.segment, nullptr);
    EXPECT_EQ(hit.segment->index(), above) << "equal distances: the lower index; locked does not matter";
    EXPECT_FLOAT_EQ(hit.distance, 1.0f);
    EXPECT_EQ(ctx.nearestSegment(v, 1.0f).segment, nullptr) << "strictly below the limit";
    EXPECT_THROW(ctx.nearestSegment(99, 1.0f), std::out_of_range);
}

TEST_F(EditTest, PickSegmentWithinTheRadius) {
    const std::uint32_t s = wire(vertexAt({0, 0}), vertexAt({100, 0}));
    const std::uint32_t lockedWire = wire(vertexAt({0, -2}), vertexAt({100, -2}), locked);
    (void)lockedWire;
    EXPECT_EQ(ctx.pickSegment({50, 5}, 5), nullptr);
    ASSERT_NE(ctx.pickSegment({50, 4.9f}, 5), nullptr);
    EXPECT_EQ(ctx.pickSegment({50, 4.9f}, 5)->index(), s);
    ASSERT_NE(ctx.pickSegment({50, -2.5f}, 5), nullptr);
    EXPECT_EQ(ctx.pickSegment({50, -2.5f}, 5)->index(), s) << "the closer wire is locked";
}

TEST_F(EditTest, PickSegmentThroughTheGridFindsWhatAScanFinds) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0, 2000), step(-60, 60);
    for (int i = 0; i < 400; ++i) {
        const Vec2 a{coord(rng), coord(rng)};
        wire(vertexAt(a), vertexAt({a.x + step(rng), a.y + step(rng)}), i % 7 == 0 ? locked : open);
    }
    ctx.spatial.update(ctx, ctx.revision);
    ASSERT_TRUE(ctx.spatial.hasSegmentGrid());
    for (int i = 0; i < 500; ++i) {
        const Vec2 p{coord(rng), coord(rng)};
        const float r = 1.0f + static_cast<float>(i % 40);
        const editor::Segment* expected = nullptr;
        float best = INFINITY;
        for (const auto& s : ctx.segments) {
            if (!ws.isEditable(s)) continue;
            const float d = ctx.distanceToSegment(s, p);
            if (d < best) {
                best = d;
                expected = &s;
            }
        }
        if (!(best < r)) expected = nullptr;
        const editor::Segment* got = ctx.pickSegment(p, r);
        SCOPED_TRACE(i);
        if (expected == nullptr || got == nullptr) {
            EXPECT_EQ(got, expected);
        } else {
            EXPECT_FLOAT_EQ(ctx.distanceToSegment(*got, p), best);
        }
    }
}

TEST_F(EditTest, SplitSegmentKeepsBothSidesInStep) {
    const std::uint32_t a = vertexAt({0, 0}), b = vertexAt({10, 0});
    const std::uint32_t s = wire(a, b, 4);
    ctx.segments[s].color_index = 9;
    const std::uint64_t revision = ctx.revision;
    const std::uint32_t v = ctx.splitSegment(s, {4, 0});
    EXPECT_EQ(ctx.revision, revision + 2);
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(4, 0));
    const std::uint32_t m = ctx.vertices[v].connected.at(0).index;
    EXPECT_EQ(refs(v), (std::vector<editor::NodeRef>{wireRef(m), wireRef(s)}));
    EXPECT_EQ(ctx.segments[s].a, a);
    EXPECT_EQ(ctx.segments[s].b, v);
    EXPECT_EQ(ctx.segments[m].a, v);
    EXPECT_EQ(ctx.segments[m].b, b);
    EXPECT_EQ(ctx.segments[m].color_index, 9);
    EXPECT_EQ(ctx.segments[m].layer, 4u);
    EXPECT_EQ(refs(b), (std::vector<editor::NodeRef>{wireRef(m)}));
    EXPECT_EQ(refs(a), (std::vector<editor::NodeRef>{wireRef(s)}));

    const std::uint32_t half = ctx.splitSegmentInHalf(m);
    EXPECT_EQ(ctx.vertices[half].pos, Vec2(7, 0));
}

TEST_F(EditTest, SplitSegmentRefusesABadSegmentBeforeAddingAnything) {
    const std::uint32_t s = wire(vertexAt({0, 0}), vertexAt({10, 0}));
    const std::uint32_t gone = wire(vertexAt({0, 5}), vertexAt({10, 5}));
    ctx.removeSegment(gone);
    const auto vertices = ctx.vertices.size();
    const auto segments = ctx.segments.size();
    EXPECT_THROW(ctx.splitSegment(s + 5, {1, 0}), std::out_of_range);
    EXPECT_THROW(ctx.splitSegment(gone, {1, 0}), std::out_of_range);
    EXPECT_EQ(ctx.vertices.size(), vertices);
    EXPECT_EQ(ctx.segments.size(), segments);
    EXPECT_EQ(ctx.countVertices(), 4u);
    EXPECT_EQ(refs(0).size(), 1u) << "no reference was added to vertex 0 by the free slot";
}

TEST_F(EditTest, MergeVertexMovesWiresAndDropsTheJoiningOne) {
    for (int i = 0; i < 8; ++i) vertexAt({16.0f * i, 0});
    const std::uint32_t joining = wire(2, 7);
    const std::uint32_t fromSeven = wire(7, 5);
    const std::uint32_t toSeven = wire(3, 7);
    const Vec2 keepPos = ctx.vertices[2].pos;
    EXPECT_TRUE(ctx.mergeVertex(2, 7));
    EXPECT_TRUE(ctx.vertices[7].invalid());
    EXPECT_TRUE(ctx.segments[joining].invalid());
    EXPECT_EQ(ctx.segments[fromSeven].a, 2u);
    EXPECT_EQ(ctx.segments[toSeven].b, 2u);
    EXPECT_EQ(refs(2), (std::vector<editor::NodeRef>{wireRef(fromSeven), wireRef(toSeven)}));
    EXPECT_EQ(ctx.vertices[2].pos, keepPos);
    EXPECT_THROW(ctx.mergeVertex(2, 70), std::out_of_range);
}

TEST_F(EditTest, MergeVertexIntoAPinOrItself) {
    const std::uint32_t gnd = ctx.addComponent(ComponentType::Gnd, {0, 0}, 0, true);
    const std::uint32_t p = pin(gnd, 0);
    const std::uint32_t keep = vertexAt({100, 0}), far = vertexAt({200, 0});
    const std::uint32_t joining = wire(keep, p);
    const std::uint32_t other = wire(p, far);
    EXPECT_FALSE(ctx.mergeVertex(keep, p));
    EXPECT_TRUE(ctx.vertices[p].valid());
    EXPECT_EQ(refs(p), (std::vector<editor::NodeRef>{{gnd, ComponentType::Gnd}, wireRef(joining)}));
    EXPECT_EQ(ctx.segments[other].a, keep);

    // Into itself: nothing changes, the vertex and its wires stay.
    const std::uint64_t revision = ctx.revision;
    EXPECT_FALSE(ctx.mergeVertex(keep, keep));
    EXPECT_TRUE(ctx.vertices[keep].valid());
    EXPECT_EQ(refs(keep), (std::vector<editor::NodeRef>{wireRef(joining), wireRef(other)}));
    EXPECT_TRUE(ctx.segments[other].valid());
    EXPECT_EQ(ctx.revision, revision + 1);
}

TEST_F(EditTest, MergeSelectedVerticesIntoTheFirst) {
    const std::uint32_t a = selectedAt({0, 0}), b = selectedAt({16, 0}), c = vertexAt({32, 0});
    const std::uint32_t d = selectedAt({48, 0}), e = selectedAt({64, 0});
    wire(b, c);
    wire(d, e, locked); // d and e are not editable
    ctx.mergeSelectedVertices();
    EXPECT_TRUE(ctx.vertices[b].invalid());
    EXPECT_EQ(ctx.segments[0].a, a);
    EXPECT_TRUE(ctx.vertices[d].valid());
    EXPECT_TRUE(ctx.vertices[e].valid());
}

TEST_F(EditTest, MergeDuplicateVerticesKeepsTheLowerIndex) {
    ws.snap = false;
    const std::uint32_t a = selectedAt({32, 48}), near = selectedAt({32.3f, 48}), b = selectedAt({32, 48});
    const std::uint32_t c = selectedAt({32, 48.0001f}); // the same place to 1/1024
    const std::uint32_t unselected = vertexAt({32, 48});
    const std::uint32_t lockedOne = selectedAt({32, 48});
    const std::uint32_t x = vertexAt({0, 0}), y = vertexAt({100, 0});
    const std::uint32_t wa = wire(a, x), wb = wire(b, y), wl = wire(lockedOne, x, locked);
    (void)wl;
    ctx.mergeDuplicateVertices();
    EXPECT_TRUE(ctx.vertices[a].valid());
    EXPECT_TRUE(ctx.vertices[near].valid()) << "0.3 apart is another place, though closer than a grid step";
    EXPECT_TRUE(ctx.vertices[b].invalid());
    EXPECT_TRUE(ctx.vertices[c].invalid());
    EXPECT_TRUE(ctx.vertices[unselected].valid());
    EXPECT_TRUE(ctx.vertices[lockedOne].valid());
    EXPECT_EQ(refs(a), (std::vector<editor::NodeRef>{wireRef(wa), wireRef(wb)}));
    EXPECT_EQ(ctx.segments[wb].a, a);
}

TEST_F(EditTest, MergeDuplicateSegmentsPrintsTheRemovedIndex) {
    const std::uint32_t a = selectedAt({0, 0}), b = selectedAt({16, 0}), c = selectedAt({32, 0});
    const std::uint32_t first = wire(a, b);
    const std::uint32_t other = wire(b, c);
    const std::uint32_t reversed = wire(b, a);
    const std::uint32_t again = wire(a, b);
    const std::uint32_t lockedCopy = wire(b, c, locked);
    const std::uint32_t gnd = ctx.addComponent(ComponentType::Gnd, {0, 64}, 0, true);
    ctx.selectComponent(ctx.components[gnd], true);
    const std::uint32_t toPin1 = wire(c, pin(gnd, 0)), toPin2 = wire(c, pin(gnd, 0));
    ::testing::internal::CaptureStdout();
    ctx.mergeDuplicateSegments();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::to_string(reversed) + "\n" + std::to_string(again) + "\n");
    for (std::uint32_t s : {first, other, lockedCopy, toPin1, toPin2})
        EXPECT_TRUE(ctx.segments[s].valid()) << s;
    EXPECT_TRUE(ctx.segments[reversed].invalid());
    EXPECT_EQ(refs(a), (std::vector<editor::NodeRef>{wireRef(first)}));
}

TEST_F(EditTest, MergeDuplicateComponentsMovesWiresToTheKeptOne) {
    const std::uint32_t k = ctx.addComponent(ComponentType::Nmos, {100, 100}, 0, true);
    const std::uint32_t d = ctx.addComponent(ComponentType::Nmos, {100, 100}, 0, true);
    const std::uint32_t turned = ctx.addComponent(ComponentType::Nmos, {100, 100}, 1, true);
    const std::uint32_t unselected = ctx.addComponent(ComponentType::Nmos, {100, 100}, 0, true);
    ASSERT_LT(k, d);
    const std::uint32_t gateFar = vertexAt({0, 100}), sourceFar = vertexAt({200, 150});
    const std::uint32_t gateWire = wire(gateFar, pin(d, 0));
    const std::uint32_t kept = wire(pin(k, 1), sourceFar);
    const std::uint32_t repeated = wire(sourceFar, pin(d, 1));
    const std::uint32_t straight = wire(pin(d, 2), pin(k, 2));
    const std::uint32_t dupPins[3] = {pin(d, 0), pin(d, 1), pin(d, 2)};
    ctx.selectComponents({k, d, turned}, true);

    ctx.mergeDuplicateComponents();
    EXPECT_TRUE(ctx.components[k].valid());
    EXPECT_TRUE(ctx.components[d].invalid());
    EXPECT_TRUE(ctx.components[turned].valid()) << "another orientation";
    EXPECT_TRUE(ctx.components[unselected].valid());
    for (std::uint32_t v : dupPins) EXPECT_TRUE(ctx.vertices[v].invalid());
    EXPECT_EQ(ctx.segments[gateWire].b, pin(k, 0)) << "the gate wire moved to the kept gate";
    EXPECT_EQ(refs(pin(k, 0)), (std::vector<editor::NodeRef>{{k, ComponentType::Nmos}, wireRef(gateWire)}));
    EXPECT_TRUE(ctx.segments[kept].valid());
    EXPECT_TRUE(ctx.segments[repeated].invalid()) << "it repeated a connection and went with the duplicate";
    EXPECT_TRUE(ctx.segments[straight].invalid()) << "a wire straight to the kept pin goes, no loop is made";
    EXPECT_EQ(refs(pin(k, 2)), (std::vector<editor::NodeRef>{{k, ComponentType::Nmos}}));
    EXPECT_EQ(refs(sourceFar), (std::vector<editor::NodeRef>{wireRef(kept)}));
}

TEST_F(EditTest, AKeptComponentWithFewerPinsIsRefusedBeforeAnyChange) {
    const std::uint32_t k = ctx.addComponent(ComponentType::Nmos, {0, 0}, 0, true);
    const std::uint32_t d = ctx.addComponent(ComponentType::Nmos, {0, 0}, 0, true);
    const std::uint32_t w = wire(vertexAt({-100, 0}), pin(d, 0));
    ctx.components[k].connected.pop_back(); // a damaged record, as a script could leave it
    ctx.selectComponents({k, d}, true);
    EXPECT_THROW(ctx.mergeDuplicateComponents(), std::out_of_range);
    EXPECT_EQ(ctx.segments[w].b, pin(d, 0));
    EXPECT_TRUE(ctx.components[d].valid());
}

TEST_F(EditTest, PlacementsOfDifferentGroupsOnOneSpotAreNotDuplicates) {
    const std::uint32_t g1 = ctx.addComponent(ComponentType::Group, {64, 64}, 0, true);
    const std::uint32_t g2 = ctx.addComponent(ComponentType::Group, {64, 64}, 0, true);
    const std::uint32_t linked = ctx.addComponent(ComponentType::Group, {64, 64}, 0, false);
    ctx.components[linked].group_index = ctx.components[g1].group_index;
    ctx.components[linked].context_index = ctx.components[g1].context_index;
    ctx.selectComponents({g1, g2, linked}, true);
    ctx.mergeDuplicateComponents();
    EXPECT_TRUE(ctx.components[g1].valid());
    EXPECT_TRUE(ctx.components[g2].valid()) << "another definition: its last placement stays";
    EXPECT_TRUE(ctx.components[linked].invalid()) << "the two placements of one group merge";
    EXPECT_NE(ws.group_defs[ctx.components[g2].group_index].index, InvalidIndex);
    EXPECT_NE(ws.contexts[ctx.components[g1].context_index], nullptr) << "g1 still places the contents";
}

TEST_F(EditTest, JoinSelectedVerticesToNearbyWires) {
    const std::uint32_t a = vertexAt({0, 0}), b = vertexAt({10, 0});
    const std::uint32_t s = wire(a, b);
    const std::uint32_t close = selectedAt({4, 0.005f});
    const std::uint32_t far = selectedAt({6, 0.02f});
    const std::uint32_t lockedClose = selectedAt({8, 0.005f});
    wire(lockedClose, vertexAt({8, 50}), locked);
    const std::uint64_t revision = ctx.revision;
    ::testing::internal::CaptureStdout();
    ctx.joinSelectedVerticesToSegments();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "log: join vertex " + std::to_string(close) + " to segment " + std::to_string(s) + "\n");
    EXPECT_EQ(ctx.vertices[close].pos, Vec2(4, 0));
    EXPECT_EQ(ctx.vertices[far].pos, Vec2(6, 0.02f));
    EXPECT_EQ(ctx.segments[s].b, close);
    ASSERT_EQ(refs(close).size(), 2u);
    const std::uint32_t m = refs(close)[0].index;
    EXPECT_EQ(ctx.segments[m].a, close);
    EXPECT_EQ(ctx.segments[m].b, b);
    EXPECT_EQ(ctx.countVertices(), 6u) << "the split's vertex was merged away";
    EXPECT_GT(ctx.revision, revision);
}

// The same drawing twice; one level joins through the operation, the other through the plain steps
// (the nearest wire by a scan of every wire, then split and merge), and both must end equal.
void randomDrawing(Context& ctx, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(0, 3000), step(-80, 80), off(-0.015f, 0.015f), unit(0, 1);
    std::vector<std::uint32_t> ends;
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t a = ctx.addVertex(), b = ctx.addVertex();
        ctx.vertices[a].pos = {coord(rng), coord(rng)};
        ctx.vertices[b].pos =
            i % 10 == 0 ? Vec2{ctx.vertices[a].pos.x + step(rng), ctx.vertices[a].pos.y}
                        : Vec2{ctx.vertices[a].pos.x + step(rng), ctx.vertices[a].pos.y + step(rng)};
        ctx.connectVertices(a, b);
        ends.push_back(a);
    }
    // Selected vertices next to wires (some at the same wire, so later ones meet the pieces), some on
    // wire ends, some with wires of their own.
    for (int i = 0; i < 400; ++i) {
        const editor::Segment s = ctx.segments[static_cast<std::uint32_t>(rng() % 300)];
        const Vec2 a = ctx.vertices[s.a].pos, b = ctx.vertices[s.b].pos;
        const float t = i % 9 == 0 ? 0.0f : unit(rng);
        const std::uint32_t v = ctx.addVertex();
        ctx.vertices[v].pos = {a.x + (b.x - a.x) * t + off(rng), a.y + (b.y - a.y) * t + off(rng)};
        ctx.vertices[v].selected = true;
        if (i % 5 == 0) ctx.connectVertices(v, ends[rng() % ends.size()]);
    }
}

TEST(JoinSelectedVertices, MatchesTheScanOnARandomDrawing) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        editor::Workspace fast(QUORREL_REPO_ROOT), slow(QUORREL_REPO_ROOT);
        Context& f = *fast.current;
        Context& s = *slow.current;
        randomDrawing(f, seed);
        randomDrawing(s, seed);

        ::testing::internal::CaptureStdout();
        f.joinSelectedVerticesToSegments();
        const std::string log = ::testing::internal::GetCapturedStdout();

        std::string expectedLog;
        std::vector<std::uint32_t> selected;
        for (std::uint32_t i = 0; i < s.vertices.size(); ++i) {
            if (s.vertices[i].valid() && s.vertices[i].selected) selected.push_back(i);
        }
        for (std::uint32_t n : selected) {
            const auto hit = s.nearestSegment(n, 0.01f);
            if (!hit.segment) continue;
            const std::uint32_t w = hit.segment->index();
            expectedLog +=
                "log: join vertex " + std::to_string(n) + " to segment " + std::to_string(w) + "\n";
            const Vec2 q = s.closestPointOnSegment(*hit.segment, s.vertices[n].pos);
            s.vertices[n].pos = q;
            s.mergeVertex(n, s.splitSegment(w, q));
        }
        EXPECT_EQ(log, expectedLog);
        EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 100);
        ASSERT_EQ(f.vertices.size(), s.vertices.size());
        ASSERT_EQ(f.segments.size(), s.segments.size());
        for (std::uint32_t i = 0; i < f.vertices.size(); ++i) {
            EXPECT_EQ(f.vertices[i].pos, s.vertices[i].pos) << i;
            EXPECT_EQ(f.vertices[i].connected, s.vertices[i].connected) << i;
        }
        for (std::uint32_t i = 0; i < f.segments.size(); ++i) {
            EXPECT_EQ(f.segments[i].a, s.segments[i].a) << i;
            EXPECT_EQ(f.segments[i].b, s.segments[i].b) << i;
        }
    }
}

TEST_F(EditTest, DeleteSelectionRemovesVerticesThenComponents) {
    const std::uint32_t v = selectedAt({0, 0}), far = vertexAt({50, 0});
    const std::uint32_t w = wire(v, far);
    const std::uint32_t nmos = ctx.addComponent(ComponentType::Nmos, {200, 200}, 0, true);
    const std::uint32_t gateFar = vertexAt({100, 200});
    const std::uint32_t gateWire = wire(gateFar, pin(nmos, 0));
    const std::uint32_t pins[3] = {pin(nmos, 0), pin(nmos, 1), pin(nmos, 2)};
    const std::uint32_t lockedRail = ctx.addComponent(ComponentType::Gnd, {0, 300}, 0, true);
    ctx.selectComponents({nmos, lockedRail}, true);
    ctx.components[lockedRail].layer = locked;
    ctx.deleteSelection();
    EXPECT_TRUE(ctx.vertices[v].invalid());
    EXPECT_TRUE(ctx.segments[w].invalid());
    EXPECT_TRUE(ctx.vertices[far].valid());
    EXPECT_TRUE(ctx.components[nmos].invalid());
    for (std::uint32_t p : pins) EXPECT_TRUE(ctx.vertices[p].invalid());
    EXPECT_TRUE(ctx.segments[gateWire].invalid());
    EXPECT_TRUE(refs(gateFar).empty());
    EXPECT_TRUE(ctx.components[lockedRail].valid());
}

TEST_F(EditTest, RotationsAndFlipsOfTheSelection) {
    const std::uint32_t v = selectedAt({16, 0});
    const std::uint64_t revision = ctx.revision;
    ctx.rotateSelectionCw({0, 0});
    EXPECT_EQ(ctx.revision, revision + 1);
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(0, 16));
    ctx.rotateSelectionCcw({0, 0});
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(16, 0));
    ctx.flipSelectionHorizontal(40);
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(64, 0));
    ctx.flipSelectionVertical({0, 24});
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(64, 48));
    ctx.vertices[v].pos = {10, 0};
    ctx.flipSelectionHorizontal(1);
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(-16, 0)) << "-8 snaps away from zero";

    const std::uint32_t pinned = vertexAt({16, 16});
    wire(pinned, vertexAt({0, 0}), locked);
    ctx.vertices[pinned].selected = true;
    ctx.rotateSelectionCw({0, 0});
    EXPECT_EQ(ctx.vertices[pinned].pos, Vec2(16, 16)) << "on a locked layer";
}

TEST_F(EditTest, FourQuarterTurnsRestoreAComponent) {
    for (std::uint8_t t : {0, 1, 4, 6}) {
        SCOPED_TRACE(int(t));
        const std::uint32_t c = ctx.addComponent(ComponentType::Nmos, {96, 32}, t, true);
        ctx.selectComponent(ctx.components[c], true);
        std::vector<Vec2> pins;
        for (std::uint32_t p : ctx.components[c].connected) pins.push_back(ctx.vertices[p].pos);
        ctx.rotateSelectionCw({32, 32});
        EXPECT_EQ(ctx.components[c].pos, Vec2(32, 96));
        EXPECT_EQ(ctx.components[c].transfo & 4, t & 4) << "mirroring stays";
        // The pins land where a component placed in the new orientation has them.
        const std::uint32_t fresh =
            ctx.addComponent(ComponentType::Nmos, {32, 96}, ctx.components[c].transfo, true);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ctx.vertices[pin(c, i)].pos, ctx.vertices[pin(fresh, i)].pos);
        ctx.removeComponent(fresh);
        for (int i = 0; i < 3; ++i) ctx.rotateSelectionCw({32, 32});
        EXPECT_EQ(ctx.components[c].pos, Vec2(96, 32));
        EXPECT_EQ(ctx.components[c].transfo, t);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.vertices[pin(c, i)].pos, pins[i]);
        ctx.removeComponent(c);
    }
}

TEST_F(EditTest, APinSharedByTwoSelectedComponentsTurnsOnce) {
    const std::uint32_t a = ctx.addComponent(ComponentType::Gnd, {0, 0}, 0, true);
    const std::uint32_t b = ctx.addComponent(ComponentType::Vcc, {64, 0}, 2, true);
    // b's pin vertex is dropped and b uses a's pin at (32, 0) instead.
    const std::uint32_t shared = pin(a, 0), own = pin(b, 0);
    ASSERT_EQ(ctx.vertices[own].pos, Vec2(32, 0));
    ctx.vertices[own].connected.clear();
    ctx.removeVertex(own);
    ctx.components[b].connected = {shared};
    ctx.vertices[shared].connected.push_back({b, ComponentType::Vcc});
    ctx.selectComponents({a, b}, true);
    ctx.rotateSelectionCw({0, 0});
    EXPECT_EQ(ctx.vertices[shared].pos, Vec2(0, 32));
    EXPECT_EQ(ctx.components[b].pos, Vec2(0, 64));
}

TEST_F(EditTest, ScaleSelectionAboutTheOrigin) {
    const std::uint32_t v = selectedAt({10, 3});
    const std::uint32_t gnd = ctx.addComponent(ComponentType::Gnd, {16, 16}, 1, true);
    ctx.selectComponent(ctx.components[gnd], true);
    const Vec2 pinBefore = ctx.vertices[pin(gnd, 0)].pos;
    const std::uint64_t revision = ctx.revision;
    ctx.scaleSelection(1.5f);
    EXPECT_EQ(ctx.revision, revision + 1);
    EXPECT_EQ(ctx.vertices[v].pos, Vec2(15, 4.5f)) << "not snapped";
    EXPECT_EQ(ctx.components[gnd].pos, Vec2(24, 24));
    EXPECT_EQ(ctx.vertices[pin(gnd, 0)].pos, pinBefore + Vec2(8, 8));
    EXPECT_EQ(ctx.components[gnd].transfo, 1);
}

} // namespace
