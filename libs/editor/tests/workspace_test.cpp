// The workspace's tables: construction, trace layer lookup, snapping, the current context, context and
// definition slots, placement counts and the contexts reachable from the root.
#include "editor/workspace.h"

#include <gtest/gtest.h>

namespace {

using editor::ComponentType;
using editor::Context;
using editor::Workspace;

// Counts the notifications.
struct CountingWorkspace : Workspace {
    using Workspace::Workspace;
    // Goes up once per call, so a test can tell a refused change from one that sets the same
    // values again.
    int changes = 0;
    void contextChanged() override { ++changes; }
};

// Appends a Group component placing (definition, context) to `into`.
void place(Context& into, std::uint32_t groupIndex, std::uint32_t contextIndex) {
    // Writes the component straight into the list instead of calling addComponent, so a test can
    // refer to contexts and definitions that do not exist. The _index must equal the slot, since a
    // default component counts as free.
    editor::Component c;
    c._index = static_cast<std::uint32_t>(into.components.size());
    c.type = ComponentType::Group;
    c.group_index = groupIndex;
    c.context_index = contextIndex;
    into.components.push_back(c);
}

TEST(Workspace, ConstructionMakesTheRootCurrent) {
    const Workspace ws(QUORREL_REPO_ROOT);
    EXPECT_EQ(ws.assetRoot, QUORREL_REPO_ROOT);
    ASSERT_EQ(ws.contexts.size(), 1u);
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_EQ(ws.current->index, 0u);
    EXPECT_EQ(ws.current->parent, InvalidIndex);
    // The context points back at its workspace, so the workspace has to stay at its address while
    // its contexts live.
    EXPECT_EQ(ws.current->workspace, &ws);
    EXPECT_TRUE(ws.contextPath.empty());
    EXPECT_TRUE(ws.group_defs.empty());
    EXPECT_TRUE(ws.trace_layers.empty());
    EXPECT_TRUE(ws.thumbnails.empty());
    EXPECT_EQ(ws.unit, 32.0f);
    EXPECT_TRUE(ws.snap);
    EXPECT_EQ(ws.grid, 16);
    // One entry for each kind, numbered 0 to 10.
    EXPECT_EQ(ws.componentTable.entries.size(), 11u);
    EXPECT_EQ(ws.componentTable.shape(ComponentType::Gnd, 0).pins.size(), 1u) << "the library is loaded";
}

TEST(Workspace, TraceLayerLookupNeverFails) {
    Workspace ws(QUORREL_REPO_ROOT);
    // With no layers at all, each index gets the same default object, which lives outside
    // trace_layers and so survives the assignment below.
    const editor::TraceLayer& fallback = ws.traceLayer(3);
    EXPECT_EQ(fallback.name, "");
    EXPECT_EQ(fallback.color, 0xff0080ffu);
    EXPECT_TRUE(fallback.visible);
    EXPECT_FALSE(fallback.locked);
    EXPECT_EQ(fallback.id, InvalidIndex);
    EXPECT_EQ(&ws.traceLayer(0), &fallback) << "one shared default";

    // Once there are layers, an index past the end falls back to the first of them and no longer
    // to the default: 2 and InvalidIndex both give "a".
    ws.trace_layers = {{"a", 1, true, false, 0}, {"b", 2, true, false, 1}};
    EXPECT_EQ(ws.traceLayer(1).name, "b");
    EXPECT_EQ(ws.traceLayer(2).name, "a");
    EXPECT_EQ(ws.traceLayer(InvalidIndex).name, "a");
}

TEST(Workspace, SnapToGrid) {
    Workspace ws(QUORREL_REPO_ROOT);
    struct Case {
        core::Vec2 in, out;
    };
    // The step is 16 and halves round away from zero: 7.9 / 16 is 0.49 and gives 0, -8 / 16 is
    // -0.5 and gives -16, 24 / 16 is 1.5 and gives 32, 100 / 16 is 6.25 and gives 96.
    const Case cases[] = {{{7.9f, -8.0f}, {0, -16}},
                          {{24, 0}, {32, 0}},
                          {{-24, 8}, {-32, 16}},
                          {{100, -100}, {96, -96}},
                          {{0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y);
        EXPECT_EQ(ws.snapToGrid(c.in), c.out);
    }
    ws.snap = false;
    EXPECT_EQ(ws.snapToGrid({7.9f, -8.0f}), core::Vec2(7.9f, -8.0f));
    ws.snap = true;
    ws.grid = 0;
    EXPECT_EQ(ws.snapToGrid({7.9f, -8.0f}), core::Vec2(7.9f, -8.0f)) << "a zero step snaps nothing";
}

TEST(Workspace, SetCurrentContext) {
    CountingWorkspace ws(QUORREL_REPO_ROOT);
    const std::uint32_t child = ws.addContext(0);
    // No placement exists at slots 4 and 2: the path is stored as given, and keeping it consistent
    // with the context is up to the caller.
    ws.setCurrentContext(child, {4, 2});
    EXPECT_EQ(ws.current, ws.contexts[child].get());
    EXPECT_EQ(ws.contextPath, (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(ws.changes, 1);
    // The argument is the workspace's own path, which must survive being assigned to itself.
    // Setting the same context and path again still notifies.
    ws.setCurrentContext(child, ws.contextPath);
    EXPECT_EQ(ws.contextPath, (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(ws.changes, 2);

    // The object current pointed to is gone from here on, so current is not read again until a
    // live context has been set.
    ws.contexts[child].reset();
    ws.setCurrentContext(child, {});
    ws.setCurrentContext(7, {});
    EXPECT_EQ(ws.changes, 2) << "a free slot and a slot past the table change nothing";
    EXPECT_EQ(ws.contextPath, (std::vector<std::uint32_t>{4, 2}));
    ws.setCurrentContext(0, {});
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_TRUE(ws.contextPath.empty());
}

TEST(Workspace, AddContextFillsTheLowestFreeSlot) {
    Workspace ws(QUORREL_REPO_ROOT);
    EXPECT_EQ(ws.addContext(0), 1u);
    EXPECT_EQ(ws.addContext(1), 2u);
    // Freed in the order 2, 1, and refilled in the order 1, 2 below, so the choice goes by the
    // lowest slot. A parent given as InvalidIndex is stored as it is.
    ws.contexts[2].reset();
    ws.contexts[1].reset();
    EXPECT_EQ(ws.addContext(InvalidIndex), 1u);
    EXPECT_EQ(ws.contexts[1]->index, 1u);
    EXPECT_EQ(ws.contexts[1]->parent, InvalidIndex);
    EXPECT_EQ(ws.addContext(0), 2u);
    EXPECT_EQ(ws.contexts[2]->parent, 0u);
    // No gap is left, so the table grows.
    EXPECT_EQ(ws.addContext(0), 3u);
    EXPECT_EQ(ws.contexts.size(), 4u);
    EXPECT_EQ(ws.contexts[3]->workspace, &ws);
    EXPECT_EQ(ws.contexts[3]->revision, 1u);
}

TEST(Workspace, AddGroupDefReusesAFreeSlotAsItIs) {
    Workspace ws(QUORREL_REPO_ROOT);
    EXPECT_EQ(ws.addGroupDef(), 0u);
    EXPECT_EQ(ws.addGroupDef(), 1u);
    const editor::GroupDef& fresh = ws.group_defs[1];
    EXPECT_EQ(fresh.index, 1u);
    EXPECT_EQ(fresh.x1 + fresh.y1 + fresh.x2 + fresh.y2, 0.0f);
    EXPECT_TRUE(fresh.io.empty());
    EXPECT_EQ(fresh.thumb_lib, 0);
    EXPECT_EQ(fresh.thumb, InvalidIndex);
    EXPECT_EQ(fresh.color, 255);

    // An InvalidIndex here is what marks a definition as free. Reuse rewrites only this index in
    // the fields checked, so a caller must set the name and bounds itself and not expect fresh
    // defaults.
    ws.group_defs[0].index = InvalidIndex;
    ws.group_defs[0].name = "left over";
    ws.group_defs[0].x2 = 3.0f;
    EXPECT_EQ(ws.addGroupDef(), 0u);
    EXPECT_EQ(ws.group_defs[0].index, 0u);
    EXPECT_EQ(ws.group_defs[0].name, "left over");
    EXPECT_EQ(ws.group_defs[0].x2, 3.0f);
    EXPECT_EQ(ws.addGroupDef(), 2u);
}

// Context a is 1 and b is 2. Two Group components in the root place a and one in a places b; the
// other entries are near misses that must not count.
TEST(Workspace, PlacementCounts) {
    Workspace ws(QUORREL_REPO_ROOT);
    const std::uint32_t a = ws.addContext(0);
    const std::uint32_t b = ws.addContext(0);
    place(*ws.contexts[0], 0, a);
    place(*ws.contexts[0], 0, a);
    place(*ws.contexts[a], 1, b);
    place(*ws.contexts[0], InvalidIndex, InvalidIndex); // a placement not filled in yet
    place(*ws.contexts[0], 5, 40);                      // names a context outside the table
    // Would be a third placement of a, but the slot is blanked right after and loses its links.
    place(*ws.contexts[b], 0, a);
    ws.contexts[b]->components.back() = editor::Component{}; // freed
    // Copies a real placement with its links to definition 0 and context a. Since _index is then
    // set to its own slot, the type is the only thing that keeps it from counting.
    ws.contexts[0]->components.push_back(ws.contexts[0]->components[0]);
    ws.contexts[0]->components.back().type = ComponentType::Nmos; // not a Group
    ws.contexts[0]->components.back()._index =
        static_cast<std::uint32_t>(ws.contexts[0]->components.size() - 1);

    EXPECT_EQ(ws.countPlacements(a), 2u);
    EXPECT_EQ(ws.countPlacements(b), 1u);
    EXPECT_EQ(ws.countPlacements(0), 0u);
    // One placement in the root does hold InvalidIndex, yet asking for that value gives 0, as it
    // names no context.
    EXPECT_EQ(ws.countPlacements(InvalidIndex), 0u);
    EXPECT_EQ(ws.countGroupDefPlacements(0), 2u);
    EXPECT_EQ(ws.countGroupDefPlacements(1), 1u);
    EXPECT_EQ(ws.countGroupDefPlacements(InvalidIndex), 0u);
    // One count per context slot, in slot order; the placement naming context 40 neither counts
    // nor lengthens the list.
    EXPECT_EQ(ws.placementCounts(), (std::vector<std::uint32_t>{0, 2, 1}));

    // The two placements of a stand in the root and still count although a is gone. The only
    // placement of b stood inside a and goes with it.
    ws.contexts[a].reset(); // placements inside a freed context no longer count
    EXPECT_EQ(ws.countPlacements(b), 0u);
    EXPECT_EQ(ws.placementCounts(), (std::vector<std::uint32_t>{0, 2, 0}));
}

TEST(ReachableContexts, DepthFirstWithTheLastPushedChildNext) {
    Workspace ws(QUORREL_REPO_ROOT);
    for (int i = 0; i < 6; ++i) ws.addContext(0);
    place(*ws.contexts[0], 0, 1);
    place(*ws.contexts[0], 0, 2);
    place(*ws.contexts[0], 0, 1); // seen already
    place(*ws.contexts[2], 0, 3);
    place(*ws.contexts[1], 0, 4);
    place(*ws.contexts[3], 0, 0);  // back to the root
    place(*ws.contexts[3], 0, 3);  // itself
    place(*ws.contexts[3], 0, 99); // outside the table
    place(*ws.contexts[5], 0, 6);  // 5 is placed nowhere
    // The root pushes 1, then 2, so 2 is taken first, then its child 3, then 1 and its child 4. A
    // context is marked as seen when pushed: were it marked when taken, the second placement of 1
    // would bring it ahead of 2.
    EXPECT_EQ(editor::reachableContexts(ws.contexts), (std::vector<std::uint32_t>{0, 2, 3, 1, 4}));

    // Context 1 still holds a placement of 4, but a freed slot is not reported.
    ws.contexts[4].reset();
    EXPECT_EQ(editor::reachableContexts(ws.contexts), (std::vector<std::uint32_t>{0, 2, 3, 1}));
    // The walk starts at slot 0, so without a root nothing is reachable, whatever else the table
    // holds.
    ws.contexts[0].reset();
    EXPECT_TRUE(editor::reachableContexts(ws.contexts).empty());
    EXPECT_TRUE(editor::reachableContexts({}).empty());
}

TEST(ReachableContexts, ADeepChainNeedsNoDeepStack) {
    Workspace ws(QUORREL_REPO_ROOT);
    // Deep enough that a recursive walk would overflow an 8 MiB stack.
    constexpr std::uint32_t depth = 100000;
    // Slot 0 is the root, so context i lands in slot i. Each one is placed in the one before,
    // which makes a single chain.
    for (std::uint32_t i = 1; i <= depth; ++i) {
        ws.contexts.push_back(std::make_unique<Context>(ws, i, i - 1));
        place(*ws.contexts[i - 1], 0, i);
    }
    const std::vector<std::uint32_t> order = editor::reachableContexts(ws.contexts);
    // The chain has depth contexts below the root, hence the extra one, and its deepest context is
    // reached last.
    ASSERT_EQ(order.size(), depth + 1);
    EXPECT_EQ(order.back(), depth);
}

} // namespace
