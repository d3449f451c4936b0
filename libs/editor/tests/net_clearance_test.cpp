// Where a placer may draw a net: a point on another net's wire however long the wire, paths around other
// nets' points and wires, out of a row of pins, and through a pocket that no path of a few legs
// reaches. Every path found is drawn and checked by the nets-apart oracle, which shares nothing with the
// clearance.
#include "net_clearance.h"

#include "document_fixture.h"
#include "drawing_fixture.h"
#include "nets_apart.h"

#include "editor/document.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using editor::NetClearance;
using editor::testing::DrawingTest;

constexpr float g = 16.0f;

struct NetClearanceTest : DrawingTest {
    editor::Context* level = &ctx; // where the helpers draw

    std::uint32_t vertexAt(core::Vec2 p) { return drawing::addVertexAt(*level, p); }
    // A lone point of a net of its own.
    void point(core::Vec2 p) { vertexAt(p); }
    // A wire of a net of its own from p to q.
    void line(core::Vec2 p, core::Vec2 q) { drawing::addWire(*level, vertexAt(p), vertexAt(q)); }

    // Draws the path from vertex a to vertex b through the bends; the oracle's verdict on the level.
    std::string draw(std::uint32_t a, std::uint32_t b, const std::vector<core::Vec2>& bends) {
        std::uint32_t last = a;
        for (const core::Vec2 p : bends) {
            const std::uint32_t v = vertexAt(p);
            drawing::addWire(*level, last, v);
            last = v;
        }
        drawing::addWire(*level, last, b);
        return netsapart::firstClash(*level);
    }
};

TEST_F(NetClearanceTest, RoutesAroundWhatWouldJoinAnotherNet) {
    struct Case {
        const char* what;
        std::vector<std::pair<core::Vec2, core::Vec2>> lines; // equal ends: a point
        bool straight;                                        // the plain wire is free
    };
    const std::vector<Case> cases = {
        {"nothing in the way", {}, true},
        {"a point of another net on the line", {{{80, 0}, {80, 0}}}, false},
        {"another net's wire along the line", {{{48, 0}, {112, 0}}}, false},
        {"another net's wire ending on the line", {{{80, 0}, {80, 64}}}, false},
        {"another net's wire crossing where neither has a point", {{{80, -64}, {80, 64}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor::Workspace fresh{QUORREL_REPO_ROOT};
        level = fresh.current;
        const std::uint32_t a = vertexAt({0, 0});
        const std::uint32_t b = vertexAt({160, 0});
        for (const auto& [p, q] : c.lines) {
            if (p.x == q.x && p.y == q.y) {
                point(p);
            } else {
                line(p, q);
            }
        }
        ASSERT_EQ(netsapart::firstClash(*level), "");
        NetClearance clearance(*level, {a, b});
        EXPECT_EQ(clearance.legFree({0, 0}, {160, 0}, 0), c.straight);
        const std::optional<std::vector<core::Vec2>> bends = clearance.route({0, 0}, {160, 0}, 0, g, 4);
        ASSERT_TRUE(bends.has_value());
        EXPECT_EQ(bends->empty(), c.straight);
        EXPECT_EQ(draw(a, b, *bends), "");
    }
}

// A pin between neighbours a grid step away on either side, with another net's point straight
// between it and its goal, leaves only by its lead.
TEST_F(NetClearanceTest, APinInARowLeavesAlongItsLead) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({0, -320});
    point({-g, 0});
    point({g, 0});
    point({0, -96});
    NetClearance clearance(ctx, {a, b});
    EXPECT_FALSE(clearance.route({0, 0}, {0, -320}, 0, g, 16).has_value());
    const std::optional<std::vector<core::Vec2>> bends = clearance.route({0, 0}, {0, -320}, 0, g, 16, {0, 1});
    ASSERT_TRUE(bends.has_value());
    ASSERT_FALSE(bends->empty());
    EXPECT_EQ(bends->front().x, 0.0f);
    EXPECT_GT(bends->front().y, 0.0f);
    EXPECT_EQ(draw(a, b, *bends), "");
}

// b sits in a pocket of other nets' points that opens away from a, and a long wire of another net
// with no point near runs across the way: a path of four legs or more crosses the wire and enters
// the pocket from behind.
TEST_F(NetClearanceTest, TheMazeReachesAPocketAndCrossesWiresWherePointsAreNot) {
    const std::uint32_t a = vertexAt({0, 0});
    const std::uint32_t b = vertexAt({160, 0});
    for (float y = -48; y <= 48; y += g) point({144, y});
    for (float x = 160; x <= 208; x += g) {
        point({x, -48});
        point({x, 48});
    }
    line({64, -2000}, {64, 2000});
    ASSERT_EQ(netsapart::firstClash(ctx), "");
    NetClearance clearance(ctx, {a, b});
    EXPECT_FALSE(clearance.route({0, 0}, {160, 0}, 0, g, 16).has_value());
    const std::optional<std::vector<core::Vec2>> bends = clearance.maze({0, 0}, {160, 0}, 0, g, 8);
    ASSERT_TRUE(bends.has_value());
    EXPECT_GE(bends->size(), 3u);
    EXPECT_EQ(draw(a, b, *bends), "");
}

TEST_F(NetClearanceTest, TheMazeSaysNoWhereNoWayIsOrTheGoalIsOffTheGrid) {
    const std::uint32_t a = vertexAt({0, 0});
    vertexAt({160, 0});
    // A closed ring of points around b.
    for (float d = -32; d <= 32; d += g) {
        point({160 + d, -32});
        point({160 + d, 32});
        if (d > -32 && d < 32) {
            point({128, d});
            point({192, d});
        }
    }
    NetClearance clearance(ctx, {a});
    EXPECT_FALSE(clearance.maze({0, 0}, {160, 0}, 0, g, 8).has_value());
    EXPECT_FALSE(clearance.maze({0, 0}, {161, 0}, 0, g, 8).has_value());
}

std::uint32_t pointAt(editor::Context& k, core::Vec2 p) {
    const std::uint32_t v = k.addVertex();
    k.vertices[v].pos = p;
    return v;
}

TEST(NetClearance, APointOnAWireOfAnotherNetIsTakenHoweverLongTheWire) {
    const struct {
        const char* what;
        core::Vec2 a, b, p;
        bool on;
    } cases[] = {
        {"level, far along", {832, 160}, {364544, 160}, {41472, 160}, true},
        {"level, drawn the other way", {364544, 160}, {832, 160}, {41472, 160}, true},
        {"level, drawn the other way, further", {364544, 160}, {832, 160}, {228864, 160}, true},
        {"level, one off", {832, 160}, {364544, 160}, {41472, 161}, false},
        {"level, beyond its end", {832, 160}, {364544, 160}, {364560, 160}, false},
        {"upright, far along", {160, 364544}, {160, 832}, {160, 41472}, true},
        {"slanted, far along", {0, 0}, {300000, 100000}, {150000, 50000}, true},
        {"slanted, one off", {0, 0}, {300000, 100000}, {150000, 50001}, false},
    };
    docfix::Base base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<editor::Document> doc = base.open();
        editor::Context& k = *doc->current;
        const std::uint32_t a = pointAt(k, c.a);
        k.connectVertices(a, pointAt(k, c.b));
        // Another net: a lone vertex far from the wire.
        const std::uint32_t other = pointAt(k, {-1000, -1000});
        editor::NetClearance theirs(k, {other});
        EXPECT_EQ(theirs.pointFree(c.p), !c.on);
        editor::NetClearance ours(k, {a});
        EXPECT_TRUE(ours.pointFree(c.p));
    }
}

} // namespace
