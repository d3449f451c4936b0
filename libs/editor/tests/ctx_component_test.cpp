// Components of a drawing level: adding with pin vertices, slots, groups with their contents and
// definitions, moving, removing, the type inversions and the orientation updates.
#include "editor/context.h"
#include "editor/workspace.h"

#include "core/contract.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using core::Vec2;
using editor::ComponentType;
using editor::Context;
using editor::NodeRef;
using editor::Workspace;

struct ComponentTest : ::testing::Test {
    Workspace ws{QUORREL_REPO_ROOT};
    Context& ctx = *ws.current;

    std::vector<Vec2> pinPositions(std::uint32_t c) const {
        std::vector<Vec2> out;
        for (std::uint32_t v : ctx.components[c].connected) out.push_back(ctx.vertices[v].pos);
        return out;
    }
    std::uint32_t wireTo(std::uint32_t v, Vec2 far) {
        const std::uint32_t w = ctx.addVertex();
        ctx.vertices[w].pos = far;
        return ctx.connectVertices(v, w);
    }
};

TEST_F(ComponentTest, ATransistorGetsItsPinVertices) {
    const std::uint64_t before = ctx.revision;
    const std::uint32_t c = ctx.addComponent(ComponentType::Nmos, {100, 50}, 0, true);
    EXPECT_EQ(ctx.revision, before + 4) << "one for the component, one per pin";
    EXPECT_EQ(pinPositions(c), (std::vector<Vec2>{{68, 50}, {132, 82}, {132, 18}}));
    for (std::uint32_t v : ctx.components[c].connected) {
        EXPECT_EQ(ctx.vertices[v].connected, (std::vector<NodeRef>{{c, ComponentType::Nmos}}));
        EXPECT_TRUE(ctx.vertices[v].component());
    }
    const editor::Component& comp = ctx.components[c];
    EXPECT_EQ(comp.type, ComponentType::Nmos);
    EXPECT_EQ(comp.pos, Vec2(100, 50));
    EXPECT_EQ(comp.transfo, 0);
    EXPECT_EQ(comp.group_index, InvalidIndex);
    EXPECT_EQ(comp.context_index, InvalidIndex);

    // Orientations place the pins exactly: a quarter turn takes (-1, 0) to (0, -1).
    const std::uint32_t turned = ctx.addComponent(ComponentType::Pmos, {96, 96}, 1, true);
    EXPECT_EQ(pinPositions(turned), (std::vector<Vec2>{{96, 64}, {64, 128}, {128, 128}}));
    const std::uint32_t rail = ctx.addComponent(ComponentType::Gnd, {0, 0}, 7, true);
    EXPECT_EQ(pinPositions(rail), (std::vector<Vec2>{{0, 32}}));
}

TEST_F(ComponentTest, ComponentsTakeTheHighestFreeSlot) {
    for (int i = 0; i < 6; ++i) ctx.addComponent(ComponentType::Gnd, {0, 16.0f * i}, 0, true);
    ASSERT_TRUE(ctx.removeComponent(2));
    ASSERT_TRUE(ctx.removeComponent(5));
    EXPECT_EQ(ctx.countComponents(), 4u);
    EXPECT_EQ(ctx.addComponent(ComponentType::Vcc, {}, 0, true), 5u);
    EXPECT_EQ(ctx.addComponent(ComponentType::Vcc, {}, 0, true), 2u);
    EXPECT_EQ(ctx.addComponent(ComponentType::Vcc, {}, 0, true), 6u);
    EXPECT_EQ(ctx.components.size(), 7u);

    // A slot freed by the history (a direct write, then a revision rise) is found again.
    ctx.components[1] = editor::Component{};
    ++ctx.revision;
    EXPECT_EQ(ctx.addComponent(ComponentType::Vcc, {}, 0, true), 1u);
}

TEST_F(ComponentTest, ABadTypeOrOrientationTakesNoSlot) {
    ctx.addComponent(ComponentType::Gnd, {}, 0, true);
    ctx.removeComponent(0);
    const auto vertices = ctx.vertices.size();
    EXPECT_THROW(ctx.addComponent(static_cast<ComponentType>(11), {}, 0, true), std::out_of_range);
    EXPECT_THROW(ctx.addComponent(ComponentType::Nmos, {}, 8, true), std::out_of_range);
    EXPECT_THROW(ctx.addComponent(ComponentType::Group, {}, 9, true), std::out_of_range);
    EXPECT_TRUE(ctx.components[0].invalid());
    EXPECT_EQ(ctx.components.size(), 1u);
    EXPECT_EQ(ctx.vertices.size(), vertices);
    EXPECT_EQ(ws.contexts.size(), 1u);
    EXPECT_EQ(ctx.addComponent(ComponentType::Gnd, {}, 0, true), 0u);
}

TEST_F(ComponentTest, AGroupWithANewDefinition) {
    const std::uint32_t g = ctx.addComponent(ComponentType::Group, {64, 64}, 0, true);
    const editor::Component& group = ctx.components[g];
    EXPECT_TRUE(group.connected.empty());
    ASSERT_EQ(group.group_index, 0u);
    ASSERT_EQ(group.context_index, 1u);
    const editor::GroupDef& def = ws.group_defs[0];
    EXPECT_EQ(def.index, 0u);
    EXPECT_EQ(std::vector<float>({def.x1, def.y1, def.x2, def.y2}), std::vector<float>(4, 1.0f));
    EXPECT_EQ(ws.contexts[1]->parent, 0u);
    EXPECT_EQ(ws.contexts[1]->index, 1u);

    const std::uint32_t bare = ctx.addComponent(ComponentType::Group, {0, 0}, 3, false);
    EXPECT_TRUE(ctx.components[bare].connected.empty());
    EXPECT_EQ(ctx.components[bare].group_index, InvalidIndex);
    EXPECT_EQ(ctx.components[bare].context_index, InvalidIndex);
    EXPECT_EQ(ctx.components[bare].transfo, 3);
    EXPECT_EQ(ws.group_defs.size(), 1u);
    EXPECT_EQ(ws.contexts.size(), 2u);

    // Under another current context the new contents' parent is that context.
    ws.setCurrentContext(1, {g});
    const std::uint32_t inner = ws.contexts[1]->addComponent(ComponentType::Group, {}, 0, true);
    EXPECT_EQ(ws.contexts[ws.contexts[1]->components[inner].context_index]->parent, 1u);
}

TEST_F(ComponentTest, TheLastPlacementTakesTheContentsAndTheDefinition) {
    const std::uint32_t first = ctx.addComponent(ComponentType::Group, {}, 0, true);
    const std::uint32_t child = ctx.components[first].context_index;
    const std::uint32_t def = ctx.components[first].group_index;
    ws.thumbnails.push_back({0, core::Image(core::SizeT<int>{2, 2}), 1, 3});
    ws.group_defs[def].thumb = 0;
    ws.group_defs[def].name = "cell";
    const std::uint32_t second = ctx.addComponent(ComponentType::Group, {}, 0, false);
    ctx.components[second].group_index = def;
    ctx.components[second].context_index = child;
    // Something inside the contents, placed only from there: it goes with them, definition and all.
    const std::uint32_t nested = ws.contexts[child]->addComponent(ComponentType::Group, {}, 0, true);
    const std::uint32_t grandChild = ws.contexts[child]->components[nested].context_index;

    EXPECT_TRUE(ctx.removeComponent(first));
    EXPECT_TRUE(ctx.components[first].invalid());
    ASSERT_TRUE(ws.contexts[child]);
    EXPECT_EQ(ws.group_defs[def].index, def);
    EXPECT_EQ(ws.thumbnails[0].index, 0u);

    EXPECT_TRUE(ctx.removeComponent(second));
    EXPECT_FALSE(ws.contexts[child]) << "the context slot is empty";
    // Both definitions are freed; free slots at the end of the list go.
    EXPECT_LE(ws.group_defs.size(), def) << "the freed definitions at the end are not kept";
    EXPECT_EQ(ws.thumbnails[0].index, InvalidIndex) << "its generated thumbnail is freed";
    EXPECT_EQ(ws.thumbnails[0].image.width, 0);
    EXPECT_TRUE(ws.thumbnails[0].image.pixels.empty());
    EXPECT_EQ(ws.thumbnails[0].flag, 0);
    EXPECT_EQ(ws.thumbnails[0].generation, 0u);
    EXPECT_FALSE(ws.contexts[grandChild]) << "nested contents are followed";
    EXPECT_EQ(ws.addContext(0), std::min(child, grandChild)) << "the freed slot is reused";
}

TEST_F(ComponentTest, AnIconPictureIsNotFreed) {
    const std::uint32_t g = ctx.addComponent(ComponentType::Group, {}, 0, true);
    ws.thumbnails.push_back({0, core::Image(core::SizeT<int>{2, 2}), 0, 1});
    ws.group_defs[0].thumb_lib = 1; // an icon id, not a thumbnail slot
    ws.group_defs[0].thumb = 0;
    ctx.removeComponent(g);
    EXPECT_EQ(ws.thumbnails[0].index, 0u);
    EXPECT_TRUE(ws.group_defs.empty()) << "the freed definition at the end goes";
}

TEST_F(ComponentTest, RemovingAGroupNeverFreesTheLevelInUse) {
    // Entered the group, then its only placement goes (a script can do this): the view returns to
    // the root instead of keeping a freed level.
    const std::uint32_t g = ctx.addComponent(ComponentType::Group, {}, 0, true);
    const std::uint32_t child = ctx.components[g].context_index;
    ws.setCurrentContext(child, {g});
    EXPECT_TRUE(ctx.removeComponent(g));
    EXPECT_FALSE(ws.contexts[child]);
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_TRUE(ws.contextPath.empty());

    // A group placed inside its own contents: removing that placement cannot free the level it is in;
    // removing the placement outside frees the contents, which nothing else leads to.
    const std::uint32_t outer = ctx.addComponent(ComponentType::Group, {}, 0, true);
    const std::uint32_t inner = ctx.components[outer].context_index;
    Context& contents = *ws.contexts[inner];
    const auto placeItself = [&] {
        const std::uint32_t self = contents.addComponent(ComponentType::Group, {}, 0, false);
        contents.components[self].context_index = inner;
        return self;
    };
    EXPECT_TRUE(contents.removeComponent(placeItself()));
    EXPECT_TRUE(ws.contexts[inner]);
    placeItself();
    ctx.removeComponent(outer);
    EXPECT_FALSE(ws.contexts[inner]);

    // A placement of the root itself does not free the root.
    const std::uint32_t root = ctx.addComponent(ComponentType::Group, {}, 0, false);
    ctx.components[root].context_index = 0;
    EXPECT_TRUE(ctx.removeComponent(root));
    EXPECT_TRUE(ws.contexts[0]);
}

// The root places P and H, both of which place L, whose parent is P; the root names P as its parent (a
// file may). Removing P's placement frees P: L stays, placed by H, and takes H as its parent, and the
// root has none, as a load would repair them; so the edited drawing saves as it loads.
TEST_F(ComponentTest, LevelsWhoseParentIsFreedTakeTheLevelPlacingThem) {
    const std::uint32_t a = ctx.addComponent(ComponentType::Group, {}, 0, true);
    const std::uint32_t b = ctx.addComponent(ComponentType::Group, {64, 0}, 0, true);
    const std::uint32_t p = ctx.components[a].context_index;
    const std::uint32_t h = ctx.components[b].context_index;
    const std::uint32_t l = ws.addContext(p);
    for (const std::uint32_t holder : {p, h}) {
        Context& level = *ws.contexts[holder];
        const std::uint32_t k = level.addComponent(ComponentType::Group, {}, 0, false);
        level.components[k].context_index = l;
    }
    ctx.parent = p;
    ASSERT_TRUE(ctx.removeComponent(a));
    EXPECT_FALSE(ws.contexts[p]);
    ASSERT_TRUE(ws.contexts[l]);
    EXPECT_EQ(ws.contexts[l]->parent, h);
    EXPECT_EQ(ws.contexts[h]->parent, 0u);
    EXPECT_EQ(ctx.parent, InvalidIndex);
}

TEST_F(ComponentTest, RemovingATransistorTakesItsPinsAndTheirWires) {
    const std::uint32_t t = ctx.addComponent(ComponentType::Nmos, {100, 50}, 0, true);
    const std::uint32_t gate = ctx.components[t].connected[0];
    const std::uint32_t s1 = wireTo(gate, {0, 0});
    const std::uint32_t s2 = wireTo(gate, {0, 100});
    const std::uint32_t far1 = ctx.segments[s1].b, far2 = ctx.segments[s2].b;
    // Pin 2 is also the pin of a rail: that vertex stays, with the rail's reference.
    const std::uint32_t shared = ctx.components[t].connected[2];
    const std::uint32_t rail = ctx.addComponent(ComponentType::Vcc, {}, 0, true);
    ctx.vertices[shared].connected.push_back({rail, ComponentType::Vcc});

    const std::uint64_t before = ctx.revision;
    EXPECT_TRUE(ctx.removeComponent(t));
    EXPECT_EQ(ctx.revision, before + 4) << "one, and one per pin removal";
    EXPECT_TRUE(ctx.vertices[gate].invalid());
    EXPECT_TRUE(ctx.segments[s1].invalid());
    EXPECT_TRUE(ctx.segments[s2].invalid());
    EXPECT_TRUE(ctx.vertices[far1].valid());
    EXPECT_TRUE(ctx.vertices[far2].valid());
    EXPECT_TRUE(ctx.vertices[far1].connected.empty());
    EXPECT_TRUE(ctx.vertices[shared].valid());
    EXPECT_EQ(ctx.vertices[shared].connected, (std::vector<NodeRef>{{rail, ComponentType::Vcc}}));
    EXPECT_TRUE(ctx.components[t].invalid());
    EXPECT_EQ(ctx.components[t].type, ComponentType::Wire);

    const std::uint64_t again = ctx.revision;
    EXPECT_FALSE(ctx.removeComponent(t));
    EXPECT_EQ(ctx.revision, again + 1);
    EXPECT_THROW(ctx.removeComponent(99), std::out_of_range);
}

TEST_F(ComponentTest, MovingMovesThePins) {
    const std::uint32_t t = ctx.addComponent(ComponentType::Pmos, {100, 50}, 2, true);
    ctx.components[t].pos_t = {1, 2};
    const std::vector<Vec2> before = pinPositions(t);
    const std::uint64_t revision = ctx.revision;
    ctx.moveComponent(t, {116, 50});
    EXPECT_EQ(ctx.revision, revision + 1);
    EXPECT_EQ(ctx.components[t].pos, Vec2(116, 50));
    EXPECT_EQ(ctx.components[t].pos_t, Vec2(1, 2));
    const std::vector<Vec2> after = pinPositions(t);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + Vec2(16, 0)) << i;
    ctx.moveComponent(t, {116.5f, 50}); // nothing is snapped
    EXPECT_EQ(ctx.vertices[ctx.components[t].connected[0]].pos.x, after[0].x + 0.5f);

    ctx.removeComponent(t);
    const auto snapshot = ctx.vertices.size();
    ctx.moveComponent(t, {0, 0});
    EXPECT_EQ(ctx.revision, revision + 3 + 3 + 1) << "a free slot: only the revision";
    EXPECT_EQ(ctx.components[t].pos, Vec2(0, 0));
    EXPECT_EQ(ctx.vertices.size(), snapshot);
    EXPECT_THROW(ctx.moveComponent(40, {}), std::out_of_range);
}

TEST_F(ComponentTest, InversionsOfSelectedEditableComponents) {
    ws.trace_layers = {{"open", 0, true, false, 0}, {"locked", 0, true, true, 1}};
    const std::uint32_t locked = ctx.addComponent(ComponentType::Gnd, {0, 0}, 0, true);
    ctx.components[locked].layer = 1;
    const std::uint32_t gnd = ctx.addComponent(ComponentType::Gnd, {64, 0}, 0, true);
    const std::uint32_t pull = ctx.addComponent(ComponentType::GndR, {128, 0}, 0, true);
    const std::uint32_t unselected = ctx.addComponent(ComponentType::Vcc, {192, 0}, 0, true);
    const std::uint32_t nmos = ctx.addComponent(ComponentType::Nmos, {256, 0}, 0, true);
    for (std::uint32_t c : {locked, gnd, pull, nmos}) ctx.components[c].selected = true;
    // The pull-down's pin is shared with a wire: its reference goes behind the wire's.
    const std::uint32_t pullPin = ctx.components[pull].connected[0];
    const std::uint32_t wire = wireTo(pullPin, {500, 500});

    const std::uint64_t revision = ctx.revision;
    ctx.invertSelectedPowerLines();
    EXPECT_EQ(ctx.revision, revision);
    EXPECT_EQ(ctx.components[locked].type, ComponentType::Gnd);
    EXPECT_EQ(ctx.vertices[ctx.components[locked].connected[0]].connected,
              (std::vector<NodeRef>{{locked, ComponentType::Gnd}}));
    EXPECT_EQ(ctx.components[gnd].type, ComponentType::Vcc);
    EXPECT_EQ(ctx.vertices[ctx.components[gnd].connected[0]].connected,
              (std::vector<NodeRef>{{gnd, ComponentType::Vcc}}));
    EXPECT_EQ(ctx.components[pull].type, ComponentType::GndR);
    EXPECT_EQ(ctx.vertices[pullPin].connected,
              (std::vector<NodeRef>{{wire, ComponentType::Wire}, {pull, ComponentType::GndR}}));
    EXPECT_EQ(ctx.components[unselected].type, ComponentType::Vcc);
    EXPECT_EQ(ctx.components[nmos].type, ComponentType::Nmos);

    ctx.invertSelectedTransistors();
    EXPECT_EQ(ctx.revision, revision);
    EXPECT_EQ(ctx.components[nmos].type, ComponentType::Pmos);
    for (std::uint32_t v : ctx.components[nmos].connected) {
        EXPECT_EQ(ctx.vertices[v].connected, (std::vector<NodeRef>{{nmos, ComponentType::Pmos}}));
    }
    EXPECT_EQ(ctx.components[gnd].type, ComponentType::Vcc);
    ctx.invertSelectedPowerLines();
    EXPECT_EQ(ctx.components[gnd].type, ComponentType::Gnd);
}

TEST(Transfo, UpdateFormulasMatchTheGeometry) {
    // Each formula, applied to an orientation, must place a point where turning or flipping the
    // already oriented point would.
    const core::Vec2 p{3, -1};
    for (std::uint8_t t = 0; t < 8; ++t) {
        SCOPED_TRACE(static_cast<int>(t));
        const core::Vec2 q = editor::orientPoint(p, t);
        EXPECT_EQ(editor::orientPoint(p, editor::transfoRotatedCw(t)), core::Vec2(-q.y, q.x));
        EXPECT_EQ(editor::orientPoint(p, editor::transfoRotatedCcw(t)), core::Vec2(q.y, -q.x));
        EXPECT_EQ(editor::orientPoint(p, editor::transfoFlippedHorizontal(t)), core::Vec2(-q.x, q.y));
        EXPECT_EQ(editor::orientPoint(p, editor::transfoFlippedVertical(t)), core::Vec2(q.x, -q.y));
        EXPECT_EQ(editor::transfoRotatedCcw(editor::transfoRotatedCw(t)), t);
        EXPECT_EQ(editor::transfoFlippedHorizontal(editor::transfoFlippedHorizontal(t)), t);
        EXPECT_EQ(editor::transfoFlippedVertical(editor::transfoFlippedVertical(t)), t);
    }
    EXPECT_EQ(editor::transfoRotatedCw(3), 0);
    EXPECT_EQ(editor::transfoRotatedCw(7), 4);
    EXPECT_EQ(editor::transfoFlippedHorizontal(0), 4);
    EXPECT_EQ(editor::transfoFlippedVertical(0), 6);
}

TEST(WorkspaceLibrary, ConstructionLoadsTheLibraryOrFails) {
    const Workspace ws(QUORREL_REPO_ROOT);
    EXPECT_EQ(ws.componentTable.shape(ComponentType::Nmos, 0).pins.size(), 3u);
    try {
        Workspace missing("/nonexistent/");
        ADD_FAILURE() << "constructed without a library";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ComponentTable: File not exists: /nonexistent/assets/vector/input.json");
    }
}

} // namespace
