// The spatial index kept up to date across edits: after random moves, additions, removals and undos,
// its queries and the picks built on them answer exactly as after a whole rebuild, including which of
// two equally near elements a pick keeps.
#include "editor/document.h"
#include "editor/spatial_index.h"

#include "document_fixture.h"
#include "drawing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::SpatialIndex;
using editor::TrackedGrid;
using Indexes = std::vector<std::uint32_t>;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Each index once, where it first appears.
Indexes firstAppearances(const Indexes& in) {
    Indexes out;
    std::set<std::uint32_t> seen;
    for (const std::uint32_t i : in) {
        if (seen.insert(i).second) out.push_back(i);
    }
    return out;
}

struct EditedIndex : testing::Test {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    Context& ctx() { return *doc->current; }
    std::mt19937 rng{11};

    // Positions on a lattice 16 units apart, so that picks between them meet equal distances.
    core::Vec2 latticePoint(float span) {
        std::uniform_int_distribution<int> step(0, static_cast<int>(span / 16.0f));
        return {16.0f * static_cast<float>(step(rng)), 16.0f * static_cast<float>(step(rng))};
    }
    std::uint32_t below(std::size_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(n - 1))(rng);
    }
    // A new vertex a few lattice steps from v, wired to it: wires as short as traced ones.
    std::uint32_t wireFrom(std::uint32_t v) {
        std::uniform_int_distribution<int> step(-3, 3);
        const core::Vec2 at = ctx().vertices[v].pos + core::Vec2(16.0f * static_cast<float>(step(rng)),
                                                                 16.0f * static_cast<float>(step(rng)));
        return drawing::addWire(ctx(), v, drawing::addVertexAt(ctx(), at));
    }
    std::uint32_t validVertex() {
        for (;;) {
            const std::uint32_t v = below(ctx().vertices.size());
            if (ctx().vertices[v].valid()) return v;
        }
    }

    // What the callers answer at each point: the picked vertex and segment within each radius, and
    // the component.
    std::vector<std::uint32_t> answers(const std::vector<core::Vec2>& points) {
        std::vector<std::uint32_t> out;
        for (const core::Vec2 p : points) {
            for (const float r : {4.0f, 9.0f, 13.0f}) {
                const editor::Vertex* v = doc->pickVertex(p, r);
                out.push_back(v ? v->index() : InvalidIndex);
                const editor::Segment* s = doc->pickSegment(p, r);
                out.push_back(s ? s->index() : InvalidIndex);
            }
            out.push_back(doc->componentAt(p));
        }
        return out;
    }
    static constexpr std::size_t answersPerPoint = 7;

    // The same answers from an index built as a whole; the kept index is put back afterwards.
    std::vector<std::uint32_t> freshAnswers(const std::vector<core::Vec2>& points) {
        const SpatialIndex kept = ctx().spatial;
        ctx().spatial.invalidate();
        std::vector<std::uint32_t> out = answers(points);
        ctx().spatial = kept;
        return out;
    }

    // Whether a pick at p with radius r meets two editable vertices at the nearest distance and keeps
    // another than the lower index: the case where the order of the candidates decides.
    bool orderDecides(core::Vec2 p, float r, std::uint32_t picked) {
        float best = r * r;
        std::uint32_t lowest = InvalidIndex;
        int ties = 0;
        for (const editor::Vertex& v : ctx().vertices) {
            if (v.invalid() || !doc->isEditable(ctx(), v)) continue;
            const float dx = v.pos.x - p.x, dy = v.pos.y - p.y;
            const float d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                lowest = v.index();
                ties = 1;
            } else if (d == best && lowest != InvalidIndex) {
                ++ties;
            }
        }
        return ties > 1 && picked != lowest;
    }
};

TEST_F(EditedIndex, RandomEditsAnswerAsAWholeRebuild) {
    // A drawing of wires, transistors and group placements over 1000 × 1000.
    for (int i = 0; i < 600; ++i) drawing::addVertexAt(ctx(), latticePoint(1000));
    for (int i = 0; i < 500; ++i) wireFrom(below(600));
    for (int i = 0; i < 20; ++i) drawing::addWire(ctx(), below(600), below(600)); // a few long ones
    const std::uint32_t def = doc->addGroupDef();
    doc->group_defs[def].x1 = 3;
    doc->group_defs[def].x2 = 3;
    doc->group_defs[def].y1 = 2;
    doc->group_defs[def].y2 = 2;
    for (int i = 0; i < 80; ++i) {
        const bool group = i % 4 == 0;
        const std::uint32_t c = drawing::addComponent(
            ctx(), group ? ComponentType::Group : ComponentType::Nmos, latticePoint(1000));
        if (group) ctx().components[c].group_index = def;
    }
    ctx().spatial.update(ctx(), ctx().revision);
    ASSERT_TRUE(ctx().spatial.hasVertexGrid());
    ASSERT_TRUE(ctx().spatial.hasSegmentGrid());
    ASSERT_TRUE(ctx().spatial.hasComponentGrid());

    struct Snapshot {
        std::vector<editor::Vertex> vertices;
        std::vector<editor::Segment> segments;
        std::vector<editor::Component> components;
    };
    std::vector<Snapshot> history;
    const TrackedGrid* grids[] = {&ctx().spatial.vertexGrid, &ctx().spatial.segmentGrid,
                                  &ctx().spatial.componentGrid};
    std::uint64_t buildsBefore = 0;
    for (const TrackedGrid* g : grids) buildsBefore += g->builds;

    constexpr int steps = 150;
    int pendingSteps = 0, orderDecided = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const int kind = static_cast<int>(below(9));
        if (kind != 8) history.push_back({ctx().vertices, ctx().segments, ctx().components});
        switch (kind) {
        case 0: // one vertex moves: it and its wires change boxes
        case 1:
            ctx().vertices[validVertex()].pos = latticePoint(1000);
            ctx().bumpRevision();
            break;
        case 2: // moved beyond the bounds (a new layout), or to a place that is not finite
            ctx().vertices[validVertex()].pos =
                step % 3 ? latticePoint(1000) + core::Vec2(1200.0f, -300.0f) : core::Vec2(nan, 16.0f);
            ctx().bumpRevision();
            break;
        case 3: // a new wire to a new vertex
            wireFrom(validVertex());
            break;
        case 4: { // a transistor, or a placement moved
            if (step % 2) {
                drawing::addComponent(ctx(), ComponentType::Nmos, latticePoint(1000));
            } else {
                ctx().components[below(ctx().components.size())].pos = latticePoint(1000);
                ctx().bumpRevision();
            }
            break;
        }
        case 5: // a vertex removed with its wires
            ctx().removeVertex(validVertex());
            break;
        case 6: { // a wire removed
            const std::uint32_t s = below(ctx().segments.size());
            if (ctx().segments[s].valid()) ctx().removeSegment(s);
            break;
        }
        case 7: // a selection of 40 vertices moved together
            for (int i = 0; i < 40; ++i) ctx().vertices[validVertex()].pos += core::Vec2(16.0f, 0.0f);
            ctx().bumpRevision();
            break;
        case 8: // undo: the vectors as they were, possibly shorter
            if (!history.empty()) {
                ctx().vertices = history.back().vertices;
                ctx().segments = history.back().segments;
                ctx().components = history.back().components;
                history.pop_back();
                ctx().bumpRevision();
            }
            break;
        }
        ctx().spatial.update(ctx(), ctx().revision);
        SpatialIndex fresh;
        fresh.update(ctx(), ctx().revision);
        ASSERT_EQ(fresh.anyGrid, ctx().spatial.anyGrid);
        pendingSteps += ctx().spatial.vertexGrid.pending || ctx().spatial.segmentGrid.pending;

        // The queries: each element once, in a fresh build's order, or a fresh build's list itself.
        const TrackedGrid* kept[] = {&ctx().spatial.vertexGrid, &ctx().spatial.segmentGrid,
                                     &ctx().spatial.componentGrid};
        const TrackedGrid* rebuilt[] = {&fresh.vertexGrid, &fresh.segmentGrid, &fresh.componentGrid};
        const std::size_t sizes[] = {ctx().vertices.size(), ctx().segments.size(), ctx().components.size()};
        for (int g = 0; g < 3; ++g) {
            ASSERT_EQ(kept[g]->built, rebuilt[g]->built) << g;
            EXPECT_EQ(kept[g]->shape,
                      editor::GridShape({rebuilt[g]->originX, rebuilt[g]->originY, rebuilt[g]->cellSize,
                                         rebuilt[g]->columns, rebuilt[g]->rows}))
                << g;
            for (int q = 0; q < 12; ++q) {
                const core::Vec2 at = latticePoint(2400) - core::Vec2(400.0f, 400.0f);
                const float w = q < 8 ? 16.0f : 300.0f;
                core::Vec2 min = at - core::Vec2(w, w), max = at + core::Vec2(w, w);
                if (q == 10) min = {-inf, -inf}, max = {inf, inf};
                if (q == 11) min.x = nan;
                Indexes expected, got;
                rebuilt[g]->query(expected, min, max);
                kept[g]->candidates(got, min, max);
                if (kept[g]->pending) expected = firstAppearances(expected);
                ASSERT_EQ(got, expected) << "grid " << g << " query " << q;
                for (const std::uint32_t i : got) ASSERT_LT(i, sizes[g]);

                // In no order: every element whose current box (a fresh build's) meets the rectangle.
                Indexes overlaps;
                kept[g]->overlapping(overlaps, min, max);
                std::sort(overlaps.begin(), overlaps.end());
                for (const std::uint32_t i : overlaps) ASSERT_LT(i, sizes[g]);
                for (const editor::Grid::Box& box : rebuilt[g]->listed) {
                    const bool meets =
                        box.min.x <= max.x && box.max.x >= min.x && box.min.y <= max.y && box.max.y >= min.y;
                    if (!meets || !rebuilt[g]->built) continue;
                    ASSERT_TRUE(std::binary_search(overlaps.begin(), overlaps.end(), box.index))
                        << "grid " << g << " query " << q << " misses " << box.index;
                }
            }
        }

        // The callers: picks with ties between lattice points, and the component under the point.
        std::vector<core::Vec2> probes;
        for (int probe = 0; probe < 25; ++probe) {
            probes.push_back(latticePoint(1000) +
                             core::Vec2(probe % 3 ? 8.0f : 0.0f, probe % 2 ? 8.0f : 0.0f));
        }
        const std::vector<std::uint32_t> got = answers(probes);
        ASSERT_EQ(got, freshAnswers(probes));
        for (std::size_t k = 0; k < probes.size(); ++k)
            orderDecided += orderDecides(probes[k], 13.0f, got[k * answersPerPoint + 4]);
    }
    std::uint64_t buildsAfter = 0;
    for (const TrackedGrid* g : grids) buildsAfter += g->builds;
    // Most edits were taken in without a rebuild, and the picks met ties that the order decided.
    EXPECT_LT(buildsAfter - buildsBefore, static_cast<std::uint64_t>(steps));
    EXPECT_GT(pendingSteps, steps / 2);
    EXPECT_GT(orderDecided, 0);
}

TEST_F(EditedIndex, ManyChangesOrInvalidateRebuildAsAWhole) {
    for (int i = 0; i < 1000; ++i) drawing::addVertexAt(ctx(), latticePoint(1000));
    SpatialIndex& index = ctx().spatial;
    index.update(ctx(), ctx().revision);
    ASSERT_TRUE(index.hasVertexGrid());
    const std::uint64_t builds = index.vertexGrid.builds;

    const core::Vec2 was = ctx().vertices[3].pos;
    ctx().vertices[3].pos = {4, 4};
    ctx().bumpRevision();
    index.update(ctx(), ctx().revision);
    EXPECT_EQ(index.vertexGrid.builds, builds) << "one vertex moved";
    EXPECT_TRUE(index.vertexGrid.pending);
    EXPECT_EQ(index.vertexGrid.changed.size(), 1u);

    // Undone: the boxes are the cells' again, and the index is a fresh build's.
    ctx().vertices[3].pos = was;
    ctx().bumpRevision();
    index.update(ctx(), ctx().revision);
    EXPECT_EQ(index.vertexGrid.builds, builds);
    EXPECT_FALSE(index.vertexGrid.pending);

    ctx().spatial.invalidate();
    index.update(ctx(), ctx().revision);
    EXPECT_EQ(index.vertexGrid.builds, builds + 1) << "invalidate";

    for (int i = 0; i < 100; ++i) ctx().vertices[i].pos += core::Vec2(1, 0);
    ctx().bumpRevision();
    index.update(ctx(), ctx().revision);
    EXPECT_EQ(index.vertexGrid.builds, builds + 2) << "a hundred of a thousand moved";
    EXPECT_FALSE(index.vertexGrid.pending);
}

} // namespace
