// The junction check: the pair test, the column bucketing with its long wires, and the ordered,
// duplicate-free result.
#include "editor/workspace.h"

#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using drawing::addVertexAt;
using drawing::addWire;
using editor::classifyWirePair;
using editor::Context;
using editor::JunctionIssue;
using editor::JunctionKind;
using editor::JunctionWire;
using editor::Workspace;

struct JunctionCheckTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    // A wire between two new vertices.
    std::uint32_t line(core::Vec2 p, core::Vec2 q, std::uint32_t layer = 0, Context* in = nullptr) {
        Context& c = in ? *in : ctx;
        return addWire(c, addVertexAt(c, p), addVertexAt(c, q), layer);
    }
};

void expectIssue(const JunctionIssue& got, JunctionKind kind, std::uint32_t a, std::uint32_t b,
                 core::Vec2 pos, std::uint32_t context = 0, std::uint32_t layer = 0) {
    EXPECT_EQ(got.kind, kind);
    EXPECT_EQ(got.context, context);
    EXPECT_EQ(got.segmentA, a);
    EXPECT_EQ(got.segmentB, b);
    EXPECT_EQ(got.layer, layer);
    EXPECT_NEAR(got.pos.x, pos.x, 1e-4);
    EXPECT_NEAR(got.pos.y, pos.y, 1e-4);
    EXPECT_EQ(got.message, editor::junctionMessage(kind));
}

TEST(JunctionMessages, OnePerKind) {
    EXPECT_EQ(editor::junctionMessage(JunctionKind::SeparateEnds),
              "wire ends meet here on two separate vertices");
    EXPECT_EQ(editor::junctionMessage(JunctionKind::EndOnWire),
              "a wire ends on another with no vertex there");
    EXPECT_EQ(editor::junctionMessage(JunctionKind::Crossing), "wires cross with no vertex where they meet");
}

TEST(ClassifyWirePair, Cases) {
    // Wire A is (0, 0)-(10, 0) on vertices 0 and 1; B's vertices are 2 and 3 unless given.
    const JunctionWire A = JunctionWire::of(0, 0, 1, {0, 0}, {10, 0});
    struct Case {
        const char* what;
        core::Vec2 p, q;
        std::optional<JunctionKind> kind;
        core::Vec2 at;
        std::uint32_t va = 2, vb = 3;
    };
    const Case cases[] = {
        {"crossing", {5, -5}, {5, 5}, JunctionKind::Crossing, {5, 0}},
        {"end on the middle", {5, 5}, {5, 0}, JunctionKind::EndOnWire, {5, 0}},
        {"end 0.04 short", {5, 5}, {5, 0.04f}, JunctionKind::EndOnWire, {5, 0}},
        {"end 0.06 short", {5, 5}, {5, 0.06f}, std::nullopt, {}},
        {"A's end on B's middle", {10, -5}, {10, 5}, JunctionKind::EndOnWire, {10, 0}},
        {"end a of A near B", {-0.01f, 0}, {-5, 7}, JunctionKind::SeparateEnds, {0, 0}},
        {"end b of A near B", {-5, 7}, {10, 0.01f}, JunctionKind::SeparateEnds, {10, 0}},
        {"both ends near: a wins", {0, 0.01f}, {10, 0.01f}, JunctionKind::SeparateEnds, {0, 0}},
        {"ends meeting at an angle, 0.04 apart", {10.04f, 0}, {20, 10}, JunctionKind::SeparateEnds, {10, 0}},
        // The ends are 0.054 apart, but the meeting point lies within 0.05 of one end of each.
        {"meeting near an end of each",
         {10.03f, 0.045f},
         {10.03f, 10},
         JunctionKind::SeparateEnds,
         {10.03f, 0}},
        {"shared vertex", {5, -5}, {5, 5}, std::nullopt, {}, 1, 3},
        {"y ranges apart", {5, 0.2f}, {6, 9}, std::nullopt, {}},
        {"parallel overlap", {5, 0}, {15, 0}, std::nullopt, {}},
        {"B too short", {5, 0.01f}, {5.01f, -0.01f}, std::nullopt, {}},
        {"lines meet beyond A", {20, -5}, {20, 5}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JunctionWire B = JunctionWire::of(1, c.va, c.vb, c.p, c.q);
        std::uint64_t counter = 5;
        const auto found = classifyWirePair(A, B, &counter);
        EXPECT_EQ(counter, 6u);
        ASSERT_EQ(found.has_value(), c.kind.has_value());
        if (!found) continue;
        EXPECT_EQ(found->kind, *c.kind);
        EXPECT_NEAR(found->pos.x, c.at.x, 1e-4);
        EXPECT_NEAR(found->pos.y, c.at.y, 1e-4);
    }
    EXPECT_FALSE(classifyWirePair(A, A, nullptr)); // the counter is optional
}

TEST_F(JunctionCheckTest, CrossingWiresOfOneLayer) {
    const std::uint32_t a = line({0, 0}, {10, 10});
    const std::uint32_t b = line({0, 10}, {10, 0});
    line({0, 5}, {10, 5}, 1); // another layer crosses both freely
    std::uint64_t pairs = 0;
    const auto issues = ws.checkJunctions(&pairs);
    ASSERT_EQ(issues.size(), 1u);
    expectIssue(issues[0], JunctionKind::Crossing, a, b, {5, 5});
    EXPECT_EQ(pairs, 1u); // layer 1 holds a single wire and is not examined
}

TEST_F(JunctionCheckTest, AnEndOnAWireCountsOnlyWithoutAVertexThere) {
    const std::uint32_t across = line({0, 0}, {10, 0});
    const std::uint32_t stub = line({4, 6}, {4, 0.04f});
    auto issues = ws.checkJunctions();
    ASSERT_EQ(issues.size(), 1u);
    expectIssue(issues[0], JunctionKind::EndOnWire, across, stub, {4, 0});

    // Split the wire at the stub's end and join them there: one vertex, nothing to report.
    const std::uint32_t mid = ctx.segments[stub].b;
    ctx.vertices[mid].pos = {4, 0};
    const std::uint32_t left = ctx.segments[across].a;
    const std::uint32_t right = ctx.segments[across].b;
    ctx.removeSegment(across);
    addWire(ctx, left, mid);
    addWire(ctx, mid, right);
    EXPECT_TRUE(ws.checkJunctions().empty());

    // 0.06 short of the wire is too far.
    Workspace far{QUORREL_REPO_ROOT};
    Context& f = *far.current;
    addWire(f, addVertexAt(f, {0, 0}), addVertexAt(f, {10, 0}));
    addWire(f, addVertexAt(f, {4, 6}), addVertexAt(f, {4, 0.06f}));
    EXPECT_TRUE(far.checkJunctions().empty());
}

TEST_F(JunctionCheckTest, EndsOnSeparateVerticesAndOnASharedOne) {
    const std::uint32_t first = line({0, 0}, {10, 0});
    const std::uint32_t second = line({10.01f, 0}, {10.01f, 8});
    auto issues = ws.checkJunctions();
    ASSERT_EQ(issues.size(), 1u);
    expectIssue(issues[0], JunctionKind::SeparateEnds, first, second, {10, 0});

    // The same ends on one vertex.
    ctx.removeSegment(second);
    const std::uint32_t shared = ctx.segments[first].b;
    addWire(ctx, shared, addVertexAt(ctx, {10, 8}));
    EXPECT_TRUE(ws.checkJunctions().empty());
}

TEST_F(JunctionCheckTest, EndsEitherSideOfAColumnBoundaryAreCompared) {
    // Columns are 9.995 wide here (the mean length): the first wire lies in column 0, the second in
    // column 1, and their ends are 0.02 apart.
    const std::uint32_t first = line({0, 0}, {9.99f, 0});
    const std::uint32_t second = line({10.01f, 0}, {10.01f, 10});
    const auto issues = ws.checkJunctions();
    ASSERT_EQ(issues.size(), 1u);
    expectIssue(issues[0], JunctionKind::SeparateEnds, first, second, {9.99f, 0});
}

TEST_F(JunctionCheckTest, ParallelOverlapsAndOtherLayersGiveNothing) {
    line({0, 0}, {10, 0});
    line({3, 0}, {15, 0}); // collinear, ends apart
    line({0, 0.1f}, {10, 0.1f});
    line({5, -5}, {5, 5}, 2);
    line({0, -5}, {10, 5}, 3);
    EXPECT_TRUE(ws.checkJunctions().empty());
}

TEST_F(JunctionCheckTest, BrokenWiresAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    line({0, 0}, {10, 10});
    const std::uint32_t freeEnd = line({0, 10}, {10, 0});
    const std::uint32_t outside = line({0, 10}, {10, 0});
    ctx.segments[outside].a = 500;
    line({nan, 10}, {10, 0});
    line({0, 10}, {inf, 0});
    line({-inf, 5}, {inf, 5});
    ctx.vertices[ctx.segments[freeEnd].b] = editor::Vertex{}; // the end's slot freed under the wire
    std::uint64_t pairs = 7;
    EXPECT_TRUE(ws.checkJunctions(&pairs).empty());
    EXPECT_EQ(pairs, 0u);
}

TEST_F(JunctionCheckTest, ALongWireIsReportedOnceAgainstEveryWireItCrosses) {
    // 150 short upright wires 10 apart; two long wires cross all of them and each other.
    constexpr std::uint32_t count = 150;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = 10.0f * static_cast<float>(i) + 5.0f;
        line({x, -1}, {x, 1});
    }
    const std::uint32_t flat = line({0, 0.5f}, {1500, 0.5f});
    const std::uint32_t slope = line({0, -0.8f}, {1500, 0.8f});
    std::uint64_t pairs = 0;
    const auto issues = ws.checkJunctions(&pairs);
    EXPECT_GE(pairs, 2u * (count + 1)); // each long wire against every other wire of the layer
    // Every short wire with each long one, and the long ones with each other.
    ASSERT_EQ(issues.size(), 2 * count + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const float x = 10.0f * static_cast<float>(i) + 5.0f;
        expectIssue(issues[2 * i], JunctionKind::Crossing, i, flat, {x, 0.5f});
        expectIssue(issues[2 * i + 1], JunctionKind::Crossing, i, slope, {x, -0.8f + 1.6f * x / 1500});
    }
    expectIssue(issues.back(), JunctionKind::Crossing, flat, slope, {1218.75f, 0.5f});
}

TEST_F(JunctionCheckTest, IssuesAreOrderedByContextThenSegments) {
    const std::uint32_t other = ws.addContext(0);
    Context& second = *ws.contexts[other];
    line({0, 0}, {10, 10}, 0, &second);
    line({0, 10}, {10, 0}, 0, &second);
    line({100, 0}, {110, 10}, 4);
    line({0, 0}, {10, 10}, 0);
    line({100, 10}, {110, 0}, 4);
    line({0, 10}, {10, 0}, 0);
    const auto issues = ws.checkJunctions();
    ASSERT_EQ(issues.size(), 3u);
    expectIssue(issues[0], JunctionKind::Crossing, 0, 2, {105, 5}, 0, 4);
    expectIssue(issues[1], JunctionKind::Crossing, 1, 3, {5, 5}, 0, 0);
    expectIssue(issues[2], JunctionKind::Crossing, 0, 1, {5, 5}, other, 0);
}

TEST_F(JunctionCheckTest, TheCounterCountsEveryPairTested) {
    // Three wires in one column: three pairs, one of them crossing.
    line({0, 0}, {10, 10});
    line({0, 10}, {10, 0});
    line({0, 40}, {10, 40});
    std::uint64_t pairs = 0;
    EXPECT_EQ(ws.checkJunctions(&pairs).size(), 1u);
    EXPECT_EQ(pairs, 3u);
    EXPECT_EQ(ws.checkJunctions(nullptr).size(), 1u);
}

} // namespace
