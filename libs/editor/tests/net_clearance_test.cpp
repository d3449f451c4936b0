// Where a placer may draw a net: a point on another net's wire however long the wire, paths around other
// nets' points and wires, out of a row of pins, and through a pocket that no path of a few legs
// reaches. Every path found is drawn and checked by the nets-apart oracle, which shares nothing with the
// clearance.
#include "net_clearance.h"

#include "document_fixture.h"
#include "drawing_fixture.h"
#include "nets_apart.h"

#include "editor/document.h"

#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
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

// A point kept off counts as another net's, though nothing is drawn there: no bend on it and no leg
// through it, until the points kept off are given again.
TEST_F(NetClearanceTest, APointKeptOffIsNeitherStoodOnNorPassed) {
    const std::uint32_t a = vertexAt({0, 0});
    vertexAt({160, 0});
    NetClearance clearance(ctx, {a});
    const core::Vec2 kept{80, 0};
    clearance.keepOff({kept});
    EXPECT_FALSE(clearance.pointFree(kept));
    EXPECT_FALSE(clearance.legFree({0, 0}, {160, 0}, 0));
    EXPECT_FALSE(clearance.wayFree({0, 0}, kept, 0));
    EXPECT_TRUE(clearance.legFree({0, 0}, kept, 0)) << "an end is the caller's";
    for (const bool maze : {false, true}) {
        SCOPED_TRACE(maze ? "maze" : "route");
        const std::optional<std::vector<core::Vec2>> bends =
            maze ? clearance.maze({0, 0}, {160, 0}, 0, g, 4) : clearance.route({0, 0}, {160, 0}, 0, g, 4);
        ASSERT_TRUE(bends.has_value());
        ASSERT_FALSE(bends->empty());
        core::Vec2 from{0, 0};
        std::vector<core::Vec2> ends = *bends;
        ends.push_back({160, 0});
        for (const core::Vec2 to : ends) {
            // Off the leg from-to: the kept point is not between its ends, nor one of them.
            const float cross = (kept.x - from.x) * (to.y - from.y) - (kept.y - from.y) * (to.x - from.x);
            const bool between = std::min(from.x, to.x) <= kept.x && kept.x <= std::max(from.x, to.x) &&
                                 std::min(from.y, to.y) <= kept.y && kept.y <= std::max(from.y, to.y);
            EXPECT_FALSE(cross == 0.0f && between) << "a leg through (80,0)";
            from = to;
        }
    }
    clearance.keepOff({});
    EXPECT_TRUE(clearance.pointFree(kept));
    EXPECT_TRUE(clearance.legFree({0, 0}, {160, 0}, 0));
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

// A held clearance answers from cells of its own, taken of the level when first asked, and from what it
// was told was drawn since. It must answer every question as a clearance that asks the level itself
// does: on levels of points and wires short and long, along the grid and slanted, close together and
// far apart, some removed, on two layers; then again after more is drawn and named. It is held plainly,
// along the heights of some questions, or expecting the wires of some questions (and a few other
// rectangles), and some questions are asked again after more is drawn. The normal run takes 40 levels
// from seed 1; QUORREL_CLEARANCE_CASES=<count> and QUORREL_CLEARANCE_SEED=<seed> take others.
TEST(NetClearance, AHeldClearanceAnswersAsTheLevelDoes) {
    docfix::Base base;
    for (const std::uint32_t seed :
         test_support::seedsFromEnvironment("QUORREL_CLEARANCE_SEED", 1, "QUORREL_CLEARANCE_CASES", 40)) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto below = [&](std::uint32_t n) {
            return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
        };
        std::unique_ptr<editor::Document> doc = base.open();
        editor::Context& k = *doc->current;
        // Where things lie: one cluster near the origin, and with `spread` others up to a million away.
        const bool spread = below(2) == 0;
        const float step = g * static_cast<float>(1 + below(3));
        const auto somewhere = [&]() -> core::Vec2 {
            const float cx = spread && below(3) == 0 ? static_cast<float>(below(64)) * 16384.0f : 0.0f;
            const float cy = spread && below(3) == 0 ? static_cast<float>(below(64)) * 16384.0f : 0.0f;
            return {cx + step * static_cast<float>(below(48)), cy + step * static_cast<float>(below(48))};
        };
        const auto further = [&](core::Vec2 p) -> core::Vec2 {
            const float lengths[] = {g, 2 * g, 4 * g, 48 * g, 4096.0f, 65536.0f, 1048576.0f};
            const float d = lengths[below(7)] * (below(2) == 0 ? 1.0f : -1.0f);
            switch (below(5)) {
            case 0:
                return {p.x + d, p.y};
            case 1:
                return {p.x, p.y + d};
            case 2:
                return {p.x + d, p.y + d / static_cast<float>(1 + below(5))};
            case 3: // steep
                return {p.x + d / static_cast<float>(2 + below(60)), p.y + d};
            default:
                return {p.x + step * static_cast<float>(below(7)), p.y + step * static_cast<float>(below(7))};
            }
        };
        const auto draw = [&](std::uint32_t count, std::vector<std::uint32_t>* named) {
            for (std::uint32_t i = 0; i < count; ++i) {
                // A point alone, a wire out of a point already drawn, or a wire of two new points.
                const bool alone = below(4) == 0;
                std::uint32_t a = 0;
                if (!k.vertices.empty() && below(2) == 0) {
                    a = below(static_cast<std::uint32_t>(k.vertices.size()));
                    if (k.vertices[a].invalid()) continue;
                } else {
                    a = pointAt(k, somewhere());
                    if (named) named->push_back(a);
                }
                if (alone) continue;
                const std::uint32_t b = pointAt(k, further(k.vertices[a].pos));
                if (named) named->push_back(b);
                k.segments[k.connectVertices(a, b)].layer = below(4) == 0 ? 1 : 0;
            }
        };
        const std::uint32_t sizes[] = {5, 40, 200, 1500};
        draw(sizes[below(4)], nullptr);
        for (std::uint32_t v = 0; v < k.vertices.size(); v += 1 + below(40)) k.removeVertex(v);
        if (below(3) == 0) k.spatial.update(k, k.revision); // an index up to date is asked as it is

        // Questions at points drawn, along wires and near them.
        const auto spot = [&]() -> core::Vec2 {
            const std::uint32_t v = below(static_cast<std::uint32_t>(k.vertices.size()));
            const core::Vec2 p = k.vertices[v].pos;
            switch (below(4)) {
            case 0:
                return p;
            case 1:
                return further(p);
            case 2: {
                if (k.segments.empty()) return p;
                const std::uint32_t w = below(static_cast<std::uint32_t>(k.segments.size()));
                const editor::Segment& s = k.segments[w];
                if (s.invalid()) return p;
                const core::Vec2 a = k.vertices[s.a].pos, b = k.vertices[s.b].pos;
                const float t = static_cast<float>(below(5)) / 4.0f;
                return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            }
            default:
                return somewhere();
            }
        };
        struct Question {
            std::vector<std::uint32_t> seeds;
            core::Vec2 a, b;
            std::uint32_t layer = 0;
        };
        const auto questions = [&](std::vector<Question> again) {
            std::vector<Question> list;
            for (int q = 0; q < 150; ++q) {
                if (!again.empty() && below(2) == 0) {
                    list.push_back(again[below(static_cast<std::uint32_t>(again.size()))]);
                    continue;
                }
                Question question;
                const std::uint32_t v = below(static_cast<std::uint32_t>(k.vertices.size()));
                if (k.vertices[v].valid()) question.seeds.push_back(v);
                question.a = spot();
                question.b = below(2) == 0 ? further(question.a) : spot();
                question.layer = below(4) == 0 ? 1 : 0;
                list.push_back(question);
            }
            return list;
        };
        const auto ask = [&](NetClearance& held, const std::vector<std::uint32_t>& named, const char* when,
                             const std::vector<Question>& list) {
            for (std::size_t q = 0; q < list.size(); ++q) {
                const std::vector<std::uint32_t>& seeds = list[q].seeds;
                const core::Vec2 a = list[q].a, b = list[q].b;
                const std::uint32_t layer = list[q].layer;
                held.drawNet(seeds);
                NetClearance level(k, seeds);
                std::ostringstream what;
                what << when << ", question " << q << ", seeds " << seeds.size() << ", a (" << a.x << ","
                     << a.y << "), b (" << b.x << "," << b.y << ") layer " << layer << ", named "
                     << named.size();
                SCOPED_TRACE(what.str());
                ASSERT_EQ(held.pointFree(a), level.pointFree(a));
                ASSERT_EQ(held.legFree(a, b, layer), level.legFree(a, b, layer));
                ASSERT_EQ(held.wayFree(a, b, layer), level.wayFree(a, b, layer));
                ASSERT_EQ(level.wayFree(a, b, layer), level.pointFree(b) && level.legFree(a, b, layer));
            }
        };
        const std::vector<Question> asked = questions({});
        NetClearance held(k, {});
        const std::uint32_t how = below(3);
        if (how == 0) {
            held.hold();
        } else if (how == 1) {
            std::vector<float> heights;
            for (const Question& q : asked)
                if (below(2) == 0) heights.push_back(below(2) == 0 ? q.a.y : q.b.y);
            held.hold(heights);
        } else {
            held.hold();
            std::vector<std::pair<core::Vec2, core::Vec2>> boxes;
            for (const Question& q : asked)
                if (below(4) != 0) boxes.emplace_back(below(2) == 0 ? q.a : q.b, below(2) == 0 ? q.b : q.a);
            for (std::uint32_t i = below(8); i > 0; --i) boxes.emplace_back(spot(), further(spot()));
            held.expect(boxes);
        }
        std::vector<std::uint32_t> named;
        ask(held, named,
            how == 0   ? "as taken"
            : how == 1 ? "as taken along heights"
                       : "as taken, expected",
            asked);
        if (testing::Test::HasFatalFailure()) return;
        // More drawn and named, settled now and then, as a placer does.
        for (int round = 0; round < 3; ++round) {
            const std::size_t before = named.size();
            draw(1 + below(20), &named);
            for (std::size_t i = before; i < named.size(); ++i) held.touched(named[i]);
            if (below(2) == 0) held.settled();
        }
        ask(held, named, "after more is drawn", questions(asked));
        if (testing::Test::HasFatalFailure()) return;
    }
}

} // namespace
