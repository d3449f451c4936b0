// Moving between the workspace's levels with each level's camera, the context path, showing a context,
// the current instance, hit testing components, the thumbnail slots and a component library that
// fails to load.
#include "drawing_fixture.h"

#include "editor/workspace.h"

#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using drawing::ComponentType;
using editor::Component;
using editor::Context;
using editor::Workspace;
using Path = std::vector<std::uint32_t>;

// Checks how a workspace moves between nested contexts by comparing its current context,
// contextPath, pos and zoom with the camera stored in each context. The Nested tests share a
// three-level drawing, built afresh for each test, and reach its placements by slot number.
// CountingWorkspace counts contextChanged calls, which tells a refused move from a real one. The
// remaining tests build workspaces of their own for hit testing, thumbnail slots and the loading
// of component files. The workspaces read the component files under QUORREL_REPO_ROOT, so the
// tests need the repository's assets at run time.
struct CountingWorkspace : Workspace {
    using Workspace::Workspace;
    int changes = 0;
    void contextChanged() override { ++changes; }
};

// Sets the live camera only. The camera stored in the current context stays as it was until
// enterGroup or leaveGroup saves the live one into it.
void setCamera(Workspace& ws, core::Vec2 pos, float zoom) {
    ws.pos = pos;
    ws.zoom = zoom;
}

// A root holding placement `outer` (definition "adder") of context `a`, which holds placement `inner`
// (definition "half") of context `b`; each level has its own stored camera.
struct Nested : testing::Test {
    // GoogleTest builds a new fixture for each test, so a test may free contexts or break
    // placements without harming the next one.
    CountingWorkspace ws{QUORREL_REPO_ROOT};
    // outer and inner are component slots, outer in the root and inner in context a, while a and b
    // index ws.contexts. The Nmos takes slot 0 of the root, so outer is 1 and inner is 0.
    std::uint32_t outer = 0, inner = 0, a = 0, b = 0;

    void SetUp() override {
        Context& root = *ws.contexts[0];
        drawing::addComponent(root, ComponentType::Nmos, {500, 500}); // something before the placement
        outer = root.addComponent(ComponentType::Group, {0, 0}, 0, true);
        a = root.components[outer].context_index;
        ws.group_defs[root.components[outer].group_index].name = "adder";
        ws.setCurrentContext(a, {outer}); // new groups go under the current context
        inner = ws.contexts[a]->addComponent(ComponentType::Group, {64, 0}, 0, true);
        b = ws.contexts[a]->components[inner].context_index;
        ws.group_defs[ws.contexts[a]->components[inner].group_index].name = "half";
        ws.setCurrentContext(0, {});
        // The stored cameras differ from each other and from the live one at (0, 0) with zoom 1,
        // so a test can tell which level a camera was loaded from.
        ws.contexts[a]->view_pos = {10, 10};
        ws.contexts[a]->zoom = 2.0f;
        ws.contexts[b]->view_pos = {20, 20};
        ws.contexts[b]->zoom = 4.0f;
        // The two setCurrentContext calls above were counted; the tests count from zero.
        ws.changes = 0;
    }
    // Looks the component up anew at each call, because a reference kept across an addition to the
    // list could be left pointing at moved storage.
    const Component& placement(std::uint32_t context, std::uint32_t k) {
        return ws.contexts[context]->components[k];
    }
};

TEST(WorkspaceLevels, ANewWorkspace) {
    const Workspace ws(QUORREL_REPO_ROOT);
    ASSERT_EQ(ws.contexts.size(), 1u);
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_EQ(ws.current->parent, InvalidIndex);
    EXPECT_TRUE(ws.contextPath.empty());
    EXPECT_EQ(ws.pos, core::Vec2(0, 0));
    EXPECT_EQ(ws.zoom, 1.0f);
    EXPECT_TRUE(ws.icons.empty());
    EXPECT_EQ(ws.currentLayer, 0u);
    EXPECT_EQ(ws.resolveContextPath(), ws.contexts[0].get());
    EXPECT_TRUE(ws.contextPathNames().empty());
    // The empty path stands for the root, which is instance 0. A path that leads nowhere gives
    // InvalidIndex instead, as the showContext test checks.
    EXPECT_EQ(ws.currentInstance(), 0u);
}

// Walks root, a, b and back. Each step stores the live camera in the level being left and loads
// the one stored in the level reached: leaving the root at (1, 1) with zoom 0.5 for a gives (10,
// 10) with zoom 2.
TEST_F(Nested, EnterAndLeaveKeepEachLevelsCamera) {
    setCamera(ws, {1, 1}, 0.5f);
    ASSERT_TRUE(ws.enterGroup(placement(0, outer)));
    EXPECT_EQ(ws.current, ws.contexts[a].get());
    EXPECT_EQ(ws.contextPath, Path{outer});
    EXPECT_EQ(ws.pos, core::Vec2(10, 10));
    EXPECT_EQ(ws.zoom, 2.0f);
    EXPECT_EQ(ws.contexts[0]->view_pos, core::Vec2(1, 1));
    EXPECT_EQ(ws.contexts[0]->zoom, 0.5f);

    // Moves the live camera away from what a has stored, so that coming back can show (11, 11) and
    // not the (10, 10) set up by the fixture.
    setCamera(ws, {11, 11}, 3.0f);
    ASSERT_TRUE(ws.enterGroup(placement(a, inner)));
    EXPECT_EQ(ws.contextPath, (Path{outer, inner}));
    EXPECT_EQ(ws.zoom, 4.0f);
    EXPECT_EQ(ws.contextPathNames(), (std::vector<std::string>{"adder", "half"}));
    EXPECT_EQ(ws.resolveContextPath(), ws.contexts[b].get());

    setCamera(ws, {21, 21}, 5.0f);
    ASSERT_TRUE(ws.leaveGroup());
    EXPECT_EQ(ws.current, ws.contexts[a].get());
    EXPECT_EQ(ws.contextPath, Path{outer});
    EXPECT_EQ(ws.pos, core::Vec2(11, 11)) << "the camera the level was left with";
    EXPECT_EQ(ws.contexts[b]->zoom, 5.0f);
    ASSERT_TRUE(ws.leaveGroup());
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_EQ(ws.zoom, 0.5f);
    // Two enters and two leaves, each notifying once.
    EXPECT_EQ(ws.changes, 4);

    // At the root there is nothing to leave, so the call returns false and sends no notification,
    // but it still stores the live camera in the root.
    setCamera(ws, {7, 7}, 6.0f);
    EXPECT_FALSE(ws.leaveGroup()) << "at the root";
    EXPECT_EQ(ws.contexts[0]->view_pos, core::Vec2(7, 7));
    EXPECT_EQ(ws.contexts[0]->zoom, 6.0f);
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_EQ(ws.changes, 4);
}

// Each case spoils one property of an otherwise good placement, so a refusal can only come from
// that property.
TEST_F(Nested, EnterGroupRefusesWhatIsNoUsablePlacement) {
    const std::uint32_t nmos = 0;
    struct Case {
        const char* what;
        void (*spoil)(Component&);
    };
    // The table holds three contexts, the root, a and b, so index 99 lies past its end.
    const Case cases[] = {
        {"free slot", [](Component& c) { c._index = InvalidIndex; }},
        {"not a group", [](Component& c) { c.type = ComponentType::Nmos; }},
        {"no context", [](Component& c) { c.context_index = InvalidIndex; }},
        {"no definition", [](Component& c) { c.group_index = InvalidIndex; }},
        {"context past the table", [](Component& c) { c.context_index = 99; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a copy is spoilt and the drawing stays whole. The refusal therefore shows that
        // enterGroup judges the component it is given, not the one in the slot.
        Component spoilt = placement(0, outer);
        c.spoil(spoilt);
        setCamera(ws, {3, 3}, 8.0f);
        EXPECT_FALSE(ws.enterGroup(spoilt));
        EXPECT_EQ(ws.current, ws.contexts[0].get());
        EXPECT_TRUE(ws.contextPath.empty());
        EXPECT_EQ(ws.contexts[0]->zoom, 8.0f) << "the camera is stored all the same";
        EXPECT_EQ(ws.contexts[0]->view_pos, core::Vec2(3, 3));
    }
    // Unlike the spoilt copies, this is a real component of the drawing; it is refused for being
    // no group.
    EXPECT_FALSE(ws.enterGroup(placement(0, nmos)));

    // The index of b is still inside the table and only the pointer there is null, so a range
    // check alone would let this placement through.
    ws.contexts[b].reset(); // a placement whose contents slot is free
    ws.setCurrentContext(a, {outer});
    EXPECT_FALSE(ws.enterGroup(placement(a, inner)));
    EXPECT_EQ(ws.contextPath, Path{outer});
    EXPECT_EQ(ws.current, ws.contexts[a].get());
    EXPECT_EQ(ws.changes, 1) << "only the setCurrentContext";
}

// Dropping the last step of {outer, inner} leaves {outer}, whose slot is now blank. The level
// above can't be reached by the path, so leaving goes to the root with an empty path, although
// context a is still alive.
TEST_F(Nested, LeavingAfterThePlacementAboveWasRemovedLandsInTheRoot) {
    ASSERT_TRUE(ws.enterGroup(placement(0, outer)));
    ASSERT_TRUE(ws.enterGroup(placement(a, inner)));
    // The outer placement goes, but its contents stay alive (another placement could hold them).
    ws.contexts[0]->components[outer] = Component{};
    // Entering the outer group stored zoom 1 in the root. Writing 9 afterwards lets the check
    // below prove that the zoom comes from the root's stored camera.
    ws.contexts[0]->zoom = 9.0f;
    EXPECT_EQ(ws.resolveContextPath(), nullptr);
    ASSERT_TRUE(ws.leaveGroup());
    EXPECT_EQ(ws.current, ws.contexts[0].get());
    EXPECT_TRUE(ws.contextPath.empty());
    EXPECT_EQ(ws.zoom, 9.0f);

    // No root to land in.
    ws.setCurrentContext(b, {outer, inner});
    // With the root gone the fallback has no target either: the call returns false and clears the
    // path, while current stays on b.
    ws.contexts[0].reset();
    EXPECT_FALSE(ws.leaveGroup());
    EXPECT_TRUE(ws.contextPath.empty());
    EXPECT_EQ(ws.current, ws.contexts[b].get());
}

TEST_F(Nested, ResolveContextPath) {
    const std::uint32_t nmos = 0;
    struct Case {
        Path path;
        std::uint32_t expected; // context index, InvalidIndex for null
    };
    // The failing paths break in different places: slot 99 does not exist, slot 0 of the root is
    // an Nmos, context a has no slot 1 for a second outer, and b has no components at all.
    const Case cases[] = {{{}, 0},
                          {{outer}, a},
                          {{outer, inner}, b},
                          {{99}, InvalidIndex},
                          {{nmos}, InvalidIndex},
                          {{outer, outer}, InvalidIndex},
                          {{outer, inner, 0}, InvalidIndex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        // Only the path is written and current stays on the root, so the results show that
        // resolveContextPath follows contextPath and does not read current.
        ws.contextPath = c.path;
        const Context* expected = c.expected == InvalidIndex ? nullptr : ws.contexts[c.expected].get();
        EXPECT_EQ(ws.resolveContextPath(), expected);
    }
    ws.contextPath = {outer, inner};
    ws.contexts[a]->components[inner].context_index = 40; // past the table
    EXPECT_EQ(ws.resolveContextPath(), nullptr);
    // Repairs the link first, so that the next failure can only come from the freed context.
    ws.contexts[a]->components[inner].context_index = b;
    ws.contexts[b].reset();
    EXPECT_EQ(ws.resolveContextPath(), nullptr);
}

TEST_F(Nested, ContextPathNames) {
    ws.contextPath = {outer};
    EXPECT_EQ(ws.contextPathNames(), std::vector<std::string>{"adder"});
    ws.contextPath = {outer, 77}; // stops where the path stops leading anywhere
    EXPECT_EQ(ws.contextPathNames(), std::vector<std::string>{"adder"});
    // A placement without a definition still counts as a level, so it adds an empty name and the
    // list keeps its length.
    ws.contexts[a]->components[inner].group_index = InvalidIndex;
    ws.contextPath = {outer, inner};
    EXPECT_EQ(ws.contextPathNames(), (std::vector<std::string>{"adder", ""}));
    // Index 12 is past the two definitions and is not InvalidIndex, so it throws where a missing
    // definition gives an empty name.
    ws.contexts[a]->components[inner].group_index = 12;
    EXPECT_THROW(ws.contextPathNames(), std::out_of_range);
}

TEST_F(Nested, ShowContextTakesThePathOfItsFirstPlacement) {
    // A second placement of the same contents further down the root.
    Context& root = *ws.contexts[0];
    // Context b can now be reached through {outer, inner} and {second, inner}. The lower slot
    // comes first, so showContext has to choose outer.
    const std::uint32_t second = drawing::addPlacement(root, a);
    root.components[second].group_index = root.components[outer].group_index;
    // Context b has zoom 4 stored; the 7 that survives shows that showContext, unlike enterGroup,
    // loads no camera.
    setCamera(ws, {5, 5}, 7.0f);

    ws.showContext(ws.contexts[b].get());
    EXPECT_EQ(ws.current, ws.contexts[b].get());
    EXPECT_EQ(ws.contextPath, (Path{outer, inner}));
    EXPECT_EQ(ws.zoom, 7.0f) << "the camera stays";
    EXPECT_EQ(ws.changes, 1);
    const editor::Instances instances = ws.enumerateInstances();
    EXPECT_EQ(ws.currentInstance(), instances.find({outer, inner}));
    // Without this the comparison above would also hold if both sides were InvalidIndex.
    EXPECT_NE(ws.currentInstance(), InvalidIndex);

    // The parent index 0 does not place the context: no component refers to it, so there is no
    // path to give.
    const std::uint32_t loose = ws.addContext(0);
    ws.showContext(ws.contexts[loose].get());
    EXPECT_EQ(ws.current, ws.contexts[loose].get());
    EXPECT_TRUE(ws.contextPath.empty()) << "placed nowhere";
    // A null context is ignored without a notification, so the count stays at the two contexts
    // shown before.
    ws.showContext(nullptr);
    EXPECT_EQ(ws.current, ws.contexts[loose].get());
    EXPECT_EQ(ws.changes, 2);

    // currentInstance follows contextPath alone: current is still the loose context here. The
    // instances listed earlier remain right, since that context is placed nowhere.
    ws.contextPath = {second};
    EXPECT_EQ(ws.currentInstance(), instances.find({second}));
    ws.contextPath = {42};
    EXPECT_EQ(ws.currentInstance(), InvalidIndex);
}

// Hit tests, answered alike with and without the grid index.
TEST(WorkspaceComponentAt, LowestEditableMatchWithAndWithoutTheGrid) {
    for (const bool withGrid : {false, true}) {
        SCOPED_TRACE(withGrid ? "grid" : "scan");
        Workspace ws(QUORREL_REPO_ROOT);
        // The second layer is locked, so a component put on layer 1 is passed over even with the
        // point right on it.
        ws.trace_layers = {{"shown", 1, true, false, 0}, {"locked", 2, true, true, 1}};
        Context& ctx = *ws.current;
        // Nmos boxes span ±1 unit (±32) in x and y; Gnd from −0.5 to 1 in x, from −0.6 to 0.6 in y.
        const std::uint32_t low = drawing::addComponent(ctx, ComponentType::Nmos, {0, 0});
        // This box spans 8 to 72 in x and overlaps the first one from 8 to 32. There the lower
        // slot wins: (20, 10) gives low, while (33, 0) gives high.
        const std::uint32_t high = drawing::addComponent(ctx, ComponentType::Nmos, {40, 0});
        const std::uint32_t locked = drawing::addComponent(ctx, ComponentType::Nmos, {0, 200});
        ctx.components[locked].layer = 1;
        const std::uint32_t gnd = drawing::addComponent(ctx, ComponentType::Gnd, {300, 0});
        const std::uint32_t group = ctx.addComponent(ComponentType::Group, {0, -300}, 0, true);
        editor::GroupDef& def = ws.group_defs[ctx.components[group].group_index];
        // The bounds are distances from the placement in units of 32, x1 and y1 towards negative
        // and x2 and y2 towards positive. At (0, -300) the box spans -32 to 96 in x and -316 to
        // -236 in y, edges included.
        def.x1 = 1;
        def.y1 = 0.5f;
        def.x2 = 3;
        def.y2 = 2;
        const std::uint32_t bare = drawing::addPlacement(ctx, InvalidIndex); // no definition, no box
        ctx.moveComponent(bare, {600, 600});
        // The fillers start at 5000, far from each tested point, so they change no answer. They
        // only bring the context to a size at which it has a grid.
        if (withGrid) {
            for (int i = 0; i < 100; ++i)
                drawing::addComponent(ctx, ComponentType::Nmos, {5000.0f + 100 * i, 5000});
        }

        struct Case {
            core::Vec2 p;
            std::uint32_t expected;
        };
        const Case cases[] = {
            {{0, 0}, low},
            {{20, 10}, low},
            {{32, 32}, low},
            {{33, 0}, high},
            {{72, 32}, high},
            {{73, 0}, InvalidIndex},
            {{0, 200}, InvalidIndex}, // locked layer
            {{300 - 32, 0}, gnd},
            {{300 + 16, 19}, gnd},
            {{300 + 17, 0}, InvalidIndex},
            {{300 + 20, 0}, InvalidIndex}, // the shape reaches there, the mirrored test does not
            {{-32, -316}, group},
            {{96, -236}, group},
            {{97, -300}, InvalidIndex},
            {{0, -317}, InvalidIndex},
            {{600, 600}, InvalidIndex}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
            EXPECT_EQ(ws.componentAt(c.p), c.expected);
        }
        // Proves that each round had the index it claims to test; otherwise both could have
        // scanned the list.
        EXPECT_EQ(ctx.spatial.hasComponentGrid(), withGrid);
    }
}

TEST(WorkspaceComponentAt, BadReferencesThrow) {
    Workspace ws(QUORREL_REPO_ROOT);
    Context& ctx = *ws.current;
    const std::uint32_t k = drawing::addComponent(ctx, ComponentType::Nmos);
    ctx.components[k].transfo = 8;
    EXPECT_THROW(ws.componentAt({0, 0}), std::out_of_range);
    // Each bad value is put right before the next is set, so each throw has a single cause.
    ctx.components[k].transfo = 0;
    // The kinds run from 0 to 10, so 11 is the first value without an entry in the component
    // table.
    ctx.components[k].type = static_cast<ComponentType>(11);
    EXPECT_THROW(ws.componentAt({0, 0}), std::out_of_range);
    ctx.components[k].type = ComponentType::Group;
    // The workspace has no definitions, so 3 is out of range and throws, whereas a placement with
    // InvalidIndex is merely never hit.
    ctx.components[k].group_index = 3;
    EXPECT_THROW(ws.componentAt({0, 0}), std::out_of_range);
}

TEST(WorkspaceThumbnails, AddThumbnailFillsTheLowestFreeSlot) {
    Workspace ws(QUORREL_REPO_ROOT);
    editor::Thumbnail t;
    t.image = core::Image(core::SizeT<int>{2, 3});
    t.flag = 1;
    t.generation = 5;
    t.index = 77; // ignored
    EXPECT_EQ(ws.addThumbnail(t), 0u);
    EXPECT_EQ(ws.addThumbnail(t), 1u);
    EXPECT_EQ(ws.addThumbnail(t), 2u);
    // The slot number replaces the index passed in, while the generation is kept.
    EXPECT_EQ(ws.thumbnails[2].index, 2u);
    EXPECT_EQ(ws.thumbnails[2].generation, 5u);

    ws.thumbnails[1] = editor::Thumbnail{};
    ws.thumbnails[1].generation = 9; // what freeing left is replaced
    editor::Thumbnail other;
    other.image = core::Image(core::SizeT<int>{4, 4});
    // The blanked slot 1 is filled before the table grows.
    EXPECT_EQ(ws.addThumbnail(std::move(other)), 1u);
    EXPECT_EQ(ws.thumbnails[1].index, 1u);
    EXPECT_EQ(ws.thumbnails[1].image.width, 4);
    // The 0 comes from the new thumbnail, not the 9 left in the slot: the entry is replaced as a
    // whole.
    EXPECT_EQ(ws.thumbnails[1].generation, 0u);
    EXPECT_EQ(ws.thumbnails[1].flag, 0);
    EXPECT_EQ(ws.addThumbnail(t), 3u);
    EXPECT_EQ(ws.thumbnails.size(), 4u);
}

TEST(WorkspaceLibrary, AMissingComponentFileFailsTheConstruction) {
    const test_support::TempDir dir;
    const std::filesystem::path vector = dir.path() / "assets" / "vector";
    std::filesystem::create_directories(vector);
    // Copies everything but io.json, so that the failure can be pinned to that one file.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUORREL_REPO_ROOT) + "assets/vector")) {
        if (entry.path().filename() != "io.json")
            std::filesystem::copy_file(entry.path(), vector / entry.path().filename());
    }
    // The trailing slash is needed because the asset root is joined to the relative path by plain
    // concatenation, as the expected message shows.
    const std::string root = dir.path().string() + "/";
    try {
        const Workspace ws(root);
        FAIL() << "constructed without io.json";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ComponentTable: File not exists: " + root + "assets/vector/io.json");
    }
}

} // namespace
