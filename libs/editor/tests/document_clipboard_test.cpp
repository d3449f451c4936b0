// The selection export and the clipboard copy, the import of an export and the clipboard paste, and
// the files of both.
#include "editor/document.h"

#include "verilog_fixture.h"

#include "core/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;
using editor::Document;

// Drives one document through its selection export, import, copy and paste, with `clip` standing
// where the desktop's clipboard would be. A test draws into the current context, selects elements,
// exports or copies, then compares the JSON text, or puts text into `clip` and checks what a paste
// adds. Copy and paste catch their failures and report them as lines in `log.lines`, while
// `import` and `importFile` throw, so tests of the former clear the log first and tests of the
// latter expect exceptions. Tests on repeated cases reopen or compare the whole drawing, because
// the cases share the document.
class ClipboardTest : public ::testing::Test, public verilog_test::Drawing {
protected:
    // The document keeps only the address of `clip`. Both exist by the time this body runs: the
    // base classes are built before it and so is the member. A test that points the document at a
    // clipboard of its own has to put this address back before that clipboard goes away.
    ClipboardTest() { doc->clipboard = &clip; }

    // Takes the context as a parameter so that a test can also draw inside a group's contents. The
    // position is written through the returned index after the vertex exists; no segment or
    // component is attached, so the result is a free wire vertex.
    std::uint32_t vertexAt(Context& c, core::Vec2 p) {
        const std::uint32_t v = c.addVertex();
        c.vertices[v].pos = p;
        return v;
    }
    // Asks `ctx()` on each call, so after `enterGroup` the vertex lands in the entered level, not
    // in the root.
    std::uint32_t vertexAt(core::Vec2 p) { return vertexAt(ctx(), p); }
    // Sets the flag of this one vertex and nothing around it: a wire is exported only if both its
    // ends were selected this way. `at` throws on a wrong index instead of marking some other
    // memory.
    void select(std::uint32_t v) { ctx().vertices.at(v).selected = true; }
    void selectComponent(std::uint32_t c) { ctx().selectComponent(ctx().components.at(c), true); }
    // `dump(0)` writes everything on one line, the same form `copyToClipboard` puts on the
    // clipboard, so expected texts can be compared as whole strings. Coordinates come out relative
    // to `origin`.
    std::string exported(core::Vec2 origin) { return doc->exportToJson(origin).dump(0); }
    // The drawing as the file would hold it.
    std::string text() { return doc->documentText(""); }

    // A placement of definition `def` showing context `contents`, with neither made here.
    std::uint32_t placeGroup(std::uint32_t def, std::uint32_t contents, core::Vec2 pos) {
        // The indexes are stored without a check, which lets the copy test place contents that do
        // not exist. No pins are built either; a test that needs them calls `rebuildPins` after
        // the definition's ports are in place.
        const std::uint32_t k = ctx().addComponent(ComponentType::Group, pos, 0, false);
        ctx().components[k].group_index = def;
        ctx().components[k].context_index = contents;
        return k;
    }

    // The drawing of a document file's text.
    void open(const std::string& text) { doc->fromJson(core::Json::parse(text), ""); }

    // Copy writes its `text` and paste reads it. Tests also assign `text` directly, either to
    // paste hand-written JSON or to leave a marker such as "kept" that shows whether a copy wrote
    // anything.
    verilog_test::RecordingClipboard clip;
};

// A Gnd on a transistor's gate, on trace layer 0 of the layers given.
std::string gndOnGate(const std::string& transistorLayer, const std::string& layers) {
    // Vertex 0 carries two references, to component 0 (type 3, the transistor) and to component 1
    // (type 5, the Gnd). The transistor's pins are vertices 1, 0, 2, so the shared point is its
    // second pin. `transistorLayer` is pasted in front of "connected" and so must be empty or end
    // with a comma, as `"l":1,` does; `layers` is the inside of the list, its items separated by
    // commas.
    return R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":0,"y":0,"connected":[{"idx":0,"type":3},)"
           R"({"idx":1,"type":5}]},{"id":1,"x":32,"y":0,"connected":[{"idx":0,"type":3}]},)"
           R"({"id":2,"x":64,"y":0,"connected":[{"idx":0,"type":3}]}],"components":[{"id":0,"x":32,"y":0,)"
           R"("type":3,"t":0,)" +
           transistorLayer +
           R"("connected":[1,0,2]},{"id":1,"x":0,"y":0,"type":5,"t":0,"connected":[0]}]}],)"
           R"("trace_layers":[)" +
           layers + "]}";
}

// ---- Export -----------------------------------------------------------------------------------------

TEST_F(ClipboardTest, ExportOfWireVerticesKeepsKeyOrderAndDropsOutsideWires) {
    // Three vertices in a row with two wires, of which only the first lies wholly inside the
    // selection. The origin is put on `a`, so that `a` is written at 0,0 and `b`, at 30,20,
    // becomes 20,0.
    const std::uint32_t a = vertexAt({10, 20});
    const std::uint32_t b = vertexAt({30, 20});
    const std::uint32_t far = vertexAt({30, 90});
    ctx().connectVertices(a, b);
    // `b` is selected and `far` is not. The segment must vanish from the segment list and also
    // from `b`'s "connected" list, otherwise the export would name a segment it does not hold.
    ctx().connectVertices(b, far); // leaves the selection
    ctx().vertices[a].name = "clk";
    ctx().vertices[b].via = true;
    select(a);
    select(b);
    // Compared as one string because the order of keys is part of what is tested. The parent
    // 4294967295 is `InvalidIndex`, the mark of a root, and a name or a via appears only on the
    // vertex that has one.
    EXPECT_EQ(exported({10, 20}),
              R"({"indexes_contexts":[0],"indexes_groups":null,"contexts":[{"context":0,"parent":4294967295,)"
              R"("indexes_vertices":[0,1],"indexes_segments":[0],"indexes_components":null,"vertices":[)"
              R"({"id":0,"x":0,"y":0,"name":"clk","connected":[{"idx":0,"type":0}]},)"
              R"({"id":1,"x":20,"y":0,"via":true,"connected":[{"idx":0,"type":0}]}],)"
              R"("segments":[{"id":0,"a":0,"b":1,"color":0,"l":0}],"components":null}]})");
}

// The one vertex drawn is not selected, so nothing of it may appear. Empty lists are written as
// null and not as `[]`, and the root context is still there, which is what makes the text a valid
// export with nothing in it.
TEST_F(ClipboardTest, ExportOfEmptySelectionIsOneContextOfNulls) {
    vertexAt({1, 1});
    EXPECT_EQ(exported({}),
              R"({"indexes_contexts":[0],"indexes_groups":null,"contexts":[{"context":0,"parent":4294967295,)"
              R"("indexes_vertices":null,"indexes_segments":null,"indexes_components":null,"vertices":null,)"
              R"("segments":null,"components":null}]})");
}

// New vertex numbers go to the selected wire vertices first and to component pins after them.
// "indexes_vertices" lists only the wire vertices; pins are reached through their component's
// "connected" list, so a lone transistor gives a null list next to three written vertices.
TEST_F(ClipboardTest, ExportNumbersPinsAfterWireVertices) {
    const std::uint32_t t = add(ComponentType::Nmos, {100, 100});
    ctx().components[t].name = "m1";
    ctx().components[t].source_pin = 2;
    selectComponent(t);
    const core::Json alone = doc->exportToJson({100, 100});
    const core::Json& c0 = alone.get("contexts").at(0);
    EXPECT_EQ(c0.get("indexes_vertices").type, core::Json::Type::Null);
    EXPECT_EQ(c0.get("components").dump(0),
              R"([{"id":0,"x":0,"y":0,"type":3,"t":0,"name":"m1","connected":[0,1,2],"source_pin":2}])");
    ASSERT_EQ(c0.get("vertices").size(), 3u);
    // Without wire vertices the pins take 0, 1 and 2. Each must point back to component 0 with
    // type 3, the component's number in the export, since an import rebuilds the links from both
    // directions.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c0.get("vertices").at(i).get("id").asInt(-1), static_cast<int>(i));
        EXPECT_EQ(c0.get("vertices").at(i).get("connected").dump(0), R"([{"idx":0,"type":3}])");
    }

    // These two are created after the transistor, so their old indexes are higher than those of
    // its pins. They still take numbers 0 and 1 and push the pins to 2, 3 and 4, which shows that
    // the kind of vertex decides the number and not its age.
    select(vertexAt({0, 0}));
    select(vertexAt({5, 0}));
    const core::Json withWires = doc->exportToJson({});
    EXPECT_EQ(withWires.get("contexts").at(0).get("components").at(0).get("connected").dump(0), "[2,3,4]");
    EXPECT_EQ(withWires.get("contexts").at(0).get("indexes_vertices").dump(0), "[0,1]");
}

// A selected placement of definition 4 showing context 3 (under the root), with an Input and a wire
// vertex inside.
struct PlacedGroup {
    std::uint32_t component;
    Context* contents;
};

// The loops only fill the tables, so that the placed context has old index 3 and its definition
// old index 4. The export must renumber them to 1 and 0, and every place that names them (the
// placement, the parent, the definition's pins) has to follow.
TEST_F(ClipboardTest, ExportTakesPlacedGroupsWithUnshiftedContents) {
    while (doc->contexts.size() < 4) doc->addContext(0);
    while (doc->group_defs.size() < 5) doc->addGroupDef();
    Context& contents = *doc->contexts[3];
    // Adding the Input first gives its pin vertex a lower old index than the wire vertex added
    // next. That makes the numbering order and the writing order differ, which the checks on
    // `inner` depend on.
    const std::uint32_t in = add(contents, ComponentType::Input, {0, 0});
    vertexAt(contents, {50, 50});
    doc->group_defs[4].name = "cell";
    // The fields are the port's component in the contents, its position, whether it is an output,
    // and the two end points x1, y1, x2, y2, as the exported "io" item further down shows them.
    doc->group_defs[4].io.push_back({in, 0, false, -32, 0, -16, 0});
    const std::uint32_t g = placeGroup(4, 3, {100, 100});
    selectComponent(g);

    // With the origin at 10,10 the placement at 100,100 is written at 90. The contents have their
    // own coordinate system, so the inner wire vertex stays at 50; shifting it would move it
    // against the group's pins.
    const core::Json at10 = doc->exportToJson({10, 10});
    EXPECT_EQ(at10.get("indexes_contexts").dump(0), "[0,1]");
    EXPECT_EQ(at10.get("indexes_groups").dump(0), "[0]");
    const core::Json& placed = at10.get("contexts").at(0).get("components").at(0);
    EXPECT_EQ(placed.get("context").asInt(-1), 1);
    EXPECT_EQ(placed.get("group").asInt(-1), 0);
    EXPECT_EQ(placed.get("x").asFloat(0), 90.0f);
    const core::Json& inner = at10.get("contexts").at(1);
    EXPECT_EQ(inner.get("context").asInt(-1), 1);
    EXPECT_EQ(inner.get("parent").asInt(-1), 0);
    // Wire vertices are numbered first, but every vertex is written in the order of its old index.
    ASSERT_EQ(inner.get("vertices").size(), 2u);
    // The second item written is the wire vertex, the younger of the two, yet its id is 0 because
    // wire vertices are numbered before pins. A reader of the format must go by "id" and not by an
    // item's place in the list.
    EXPECT_EQ(inner.get("vertices").at(1).get("id").asInt(-1), 0);
    EXPECT_EQ(inner.get("vertices").at(1).get("x").asFloat(0), 50.0f);
    EXPECT_EQ(at10.get("group_defs").dump(0),
              R"([{"index":0,"x1":0,"y1":0,"x2":0,"y2":0,"name":"cell","io":[{"component":0,"pos":0,)"
              R"("out":false,"x1":-32,"y1":0,"x2":-16,"y2":0}]}])");

    // Another origin moves only the current context's coordinates.
    const core::Json at30 = doc->exportToJson({30, 50});
    // Contents and definitions are compared as text with the first export: only the placement may
    // differ, here y = 100 - 50 = 50.
    EXPECT_EQ(at30.get("contexts").at(1).dump(0), inner.dump(0));
    EXPECT_EQ(at30.get("group_defs").dump(0), at10.get("group_defs").dump(0));
    EXPECT_EQ(at30.get("contexts").at(0).get("components").at(0).get("y").asFloat(0), 50.0f);
}

// The export has to number a context once, when it first meets it. Here it goes from the root to
// context 1 and finds there a placement of context 1, which already has its number, so the walk
// stops with two contexts and the inner placement simply names 1 again.
TEST_F(ClipboardTest, ExportOfSelfPlacingGroupEnds) {
    const Group g = newGroup("loop", {64, 64});
    // The contents place the group again: a cycle the walk must not follow for ever.
    const std::uint32_t again = g.contents->addComponent(ComponentType::Group, {0, 0}, 0, false);
    g.contents->components[again].group_index = g.definition;
    g.contents->components[again].context_index = g.contents->index;
    selectComponent(g.component);
    const core::Json json = doc->exportToJson({});
    EXPECT_EQ(json.get("indexes_contexts").dump(0), "[0,1]");
    EXPECT_EQ(json.get("contexts").at(1).get("components").at(0).get("context").asInt(-1), 1);

    // Pasted, it is refused as a file holding it is: a group may not contain itself.
    const std::size_t contextsBefore = doc->contexts.size();
    // `import` reports by throwing, unlike a paste. The exception is caught by hand, not with
    // `EXPECT_THROW`, so that its message can be checked; it names the context and component that
    // close the cycle.
    try {
        doc->import(json, {});
        ADD_FAILURE() << "a group containing itself was pasted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Document::import: context 1: component 0 places context 1, which contains it");
    }
    // The refusal has to come before the first context is added, otherwise a failed import would
    // leave levels behind that nothing places.
    EXPECT_EQ(doc->contexts.size(), contextsBefore);
}

TEST_F(ClipboardTest, ExportNumbersTheCurrentContextFirst) {
    // Inside a group (context 2) whose selection places a group with contents in context 1.
    const std::uint32_t low = doc->addContext(0);
    const Group outer = newGroup("outer", {0, 0});
    // The test proves something only if the nested context has the lower index: then numbering by
    // old index would give it 0. With the current context numbered first, `outer.contents` becomes
    // 0 and `low` becomes 1.
    ASSERT_GT(outer.contents->index, low);
    ASSERT_TRUE(doc->enterGroup(ctx().components[outer.component]));
    const std::uint32_t def = doc->addGroupDef();
    // `low` was created under the root and is moved under the entered group, so its written parent
    // must be the new number of the current context, 0.
    doc->contexts[low]->parent = outer.contents->index;
    vertexAt(*doc->contexts[low], {7, 7});
    const std::uint32_t g = placeGroup(def, low, {40, 40});
    selectComponent(g);
    select(vertexAt({3, 4}));

    const core::Json json = doc->exportToJson({});
    // Although the current context is itself a group's contents, the copy knows nothing above it.
    // It is therefore written as a root, with `InvalidIndex` for its parent.
    const core::Json& root = json.get("contexts").at(0);
    EXPECT_EQ(root.get("context").asInt(-1), 0);
    EXPECT_EQ(root.get("parent").asUInt(0), InvalidIndex);
    EXPECT_EQ(root.get("vertices").at(0).get("x").asFloat(0), 3.0f);
    EXPECT_EQ(json.get("contexts").at(1).get("parent").asInt(-1), 0);
    EXPECT_EQ(root.get("components").at(0).get("context").asInt(-1), 1);
}

// The parent of the copied contents is a context that is not part of the copy and so has no number
// there. Writing its old index would name a level the text does not list, which an import refuses;
// the copy's root, 0, takes its place.
TEST_F(ClipboardTest, ExportWritesAParentOutsideTheCopyAsTheRoot) {
    // A linked placement made elsewhere: its contents were created under another context.
    const std::uint32_t elsewhere = doc->addContext(0);
    const std::uint32_t contents = doc->addContext(elsewhere);
    const std::uint32_t def = doc->addGroupDef();
    selectComponent(placeGroup(def, contents, {0, 0}));
    const core::Json json = doc->exportToJson({});
    EXPECT_EQ(json.get("contexts").at(1).get("parent").asInt(-1), 0);
}

// A good copy first, then two that fail in the middle of the export. The text has to be complete
// before the clipboard is touched: a failed copy leaves the former content as it was and gives one
// log line instead of an exception.
TEST_F(ClipboardTest, CopyPutsCompactTextAndLeavesTheClipboardOnFailure) {
    select(vertexAt({16, 16}));
    doc->copyToClipboard({16, 16});
    EXPECT_EQ(clip.text, exported({16, 16}));
    EXPECT_EQ(clip.text.find('\n'), std::string::npos);

    struct Case {
        const char* what;
        std::uint32_t contents; // what the selected placement shows
        const char* error;
    };
    const std::uint32_t freed = doc->addContext(0);
    // Empties the slot but keeps it in the table, so the index is within range and still leads to
    // no context. That is a different path from 999, which lies past the end.
    doc->contexts[freed].reset();
    const Case cases[] = {
        {"contents slot empty", freed, "getContextIndex"},
        {"contents past the table", 999, "vector"}, // the standard library's range error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any write by the failing copy would replace this marker. The log is cleared as well,
        // because each case expects exactly one line of its own.
        clip.text = "kept";
        log.lines.clear();
        const std::uint32_t def = doc->addGroupDef();
        const std::uint32_t g = placeGroup(def, c.contents, {0, 0});
        selectComponent(g);
        EXPECT_NO_THROW(doc->copyToClipboard({}));
        EXPECT_EQ(clip.text, "kept");
        ASSERT_EQ(log.lines.size(), 1u);
        // `rfind` with position 0 matches only at the start of the line, so the reason must follow
        // this prefix.
        EXPECT_EQ(log.lines[0].rfind("error: cannot copy: ", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.error), std::string::npos) << log.lines[0];
        // Takes the broken placement out of the selection. Otherwise the next case would export
        // this one too and could fail on it before reaching its own.
        ctx().selectComponent(ctx().components[g], false);
    }
}

// Whatever a selection's pins touch outside it (a component not selected, or one on a locked or hidden
// layer, which no selection takes) stays behind, as a wire does: the copy holds the selected
// components with their own wires, and pasted back it gives them again in a drawing that saves to a
// file that loads as it is.
TEST_F(ClipboardTest, AnySelectionCopiesAndPastesBackAsTheLoaderKeepsIt) {
    const std::string layerM = R"({"id":0,"name":"m"})";
    // A placed group (one pin, an Input inside) whose pin vertex is also a Gnd's pin.
    const std::string groupOnRail =
        R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":-32,"y":0,"connected":[{"idx":0,"type":9},)"
        R"({"idx":1,"type":5}]},{"id":1,"x":-96,"y":0,"connected":[{"idx":0,"type":0}]}],)"
        R"("segments":[{"id":0,"a":0,"b":1}],"components":[{"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,)"
        R"("group":0,"connected":[0]},{"id":1,"x":-32,"y":0,"type":5,"t":0,"connected":[0]}]},{"context":1,)"
        R"("parent":0,"vertices":[{"id":0,"x":0,"y":0,"connected":[{"idx":0,"type":1}]}],"components":[)"
        R"({"id":0,"x":0,"y":0,"type":1,"t":0,"connected":[0]}]}],"group_defs":[{"index":0,"x1":1,"y1":1,)"
        R"("x2":1,"y2":1,"io":[{"component":0,"x1":-32}]}],"trace_layers":[{"id":0,"name":"m"}]})";
    // A level saved as its own parent (the load makes its placing level the parent).
    const std::string ownParent =
        R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},)"
        R"({"context":1,"parent":1}],"group_defs":[{"index":0}]})";
    struct Case {
        const char* what;
        std::string drawing;
        // Indexes in the current context as the drawing's text numbers them. An empty list stands
        // for the two select-all calls, which pass over what lies on a locked or hidden layer.
        std::vector<std::uint32_t> selected; // components; none: select all
        std::uint32_t components;            // pasted
        std::uint32_t segments;
    };
    // The two layer cases put the transistor on layer 1 and leave the Gnd on layer 0. Select-all
    // then takes just the Gnd, so one component is expected back although the drawing holds two,
    // and the shared vertex must lose its reference to the transistor.
    const Case cases[] = {
        {"a single rail on a transistor's gate", gndOnGate("", layerM), {1}, 1, 0},
        {"the transistor alone", gndOnGate("", layerM), {0}, 1, 0},
        {"all, the transistor on a locked layer",
         gndOnGate(R"("l":1,)", layerM + R"(,{"id":1,"name":"l","locked":true})"),
         {},
         1,
         0},
        {"all, the transistor on a hidden layer",
         gndOnGate(R"("l":1,)", layerM + R"(,{"id":1,"name":"h","visible":false})"),
         {},
         1,
         0},
        {"a group whose pin point is a rail's", groupOnRail, {0}, 1, 0},
        {"the rail on the group's pin", groupOnRail, {1}, 1, 0},
        {"a group whose level was its own parent", ownParent, {0}, 1, 0},
        {"all of the document seed",
         core::readFile(QUORREL_REPO_ROOT "fuzz/corpus/document/drawing.json"),
         {},
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.drawing);
        if (c.selected.empty()) {
            ctx().verticesSelectAll(true);
            ctx().componentsSelectAll(true);
        }
        for (const std::uint32_t k : c.selected) selectComponent(k);
        // Opening a drawing may log repairs of its own. Clearing afterwards makes sure that the
        // empty log expected next speaks of the copy alone.
        log.lines.clear();
        clip.text = "kept";
        doc->copyToClipboard({0, 0});
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        EXPECT_NE(clip.text, "kept");

        // Clears the selection so that whatever is selected after the paste was pasted. The count
        // of groups below relies on this.
        ctx().verticesSelectAll(false);
        ctx().componentsSelectAll(false);
        // Counted before the paste, because the expectations are differences: the original drawing
        // stays in place and the pasted elements are added to it.
        const std::size_t components = ctx().countComponents();
        const std::size_t segments = ctx().countSegments();
        const std::size_t contexts = doc->contexts.size();
        EXPECT_TRUE(doc->pasteFromClipboard({512, 512}));
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        EXPECT_EQ(ctx().countComponents(), components + c.components);
        EXPECT_EQ(ctx().countSegments(), segments + c.segments);
        // A pasted placement gets contents of its own and does not share those of the original, so
        // the context table has to grow by one for each pasted group and by nothing for other
        // components.
        std::size_t groups = 0;
        for (const Component& k : ctx().components)
            if (k.valid() && k.selected && k.type == ComponentType::Group) ++groups;
        EXPECT_EQ(doc->contexts.size(), contexts + groups) << "a level per pasted group";
        // Checks the links in both directions by way of the file: a vertex still naming a
        // component or wire that was left behind would be repaired on loading, and the text would
        // no longer be the same.
        expectSavesAsItLoads();
    }
}

// ---- Import and paste ---------------------------------------------------------------------------------

TEST_F(ClipboardTest, PasteAddsSelectedElementsAtTheOrigin) {
    const std::uint32_t a = vertexAt({10, 20});
    const std::uint32_t b = vertexAt({30, 20});
    ctx().connectVertices(a, b);
    select(a);
    select(b);
    doc->copyToClipboard({10, 20});

    // The clipboard is not part of the drawing and keeps its text through `clear`.
    doc->clear();
    std::vector<std::uint32_t> old;
    // Ten vertices and four wires occupy indexes 0 to 9 and 0 to 3. The pasted ones must therefore
    // become vertices 10 and 11 and segment 4, which shows that the numbers 0 and 1 in the text
    // are translated and not used as they stand.
    for (int i = 0; i < 10; ++i) old.push_back(vertexAt({0, static_cast<float>(i)}));
    for (int i = 0; i < 4; ++i) ctx().connectVertices(old[i], old[i + 1]);
    doc->pasteFromClipboard({100, 200});
    ASSERT_EQ(ctx().vertices.size(), 12u);
    ASSERT_EQ(ctx().segments.size(), 5u);
    // The copy was taken with the origin on `a`, so the text holds 0,0 and 20,0. Added to the
    // paste position 100,200 that gives 100,200 and 120,200.
    EXPECT_EQ(ctx().vertices[10].pos, core::Vec2(100, 200));
    EXPECT_EQ(ctx().vertices[11].pos, core::Vec2(120, 200));
    for (const std::uint32_t v : {10u, 11u}) {
        EXPECT_TRUE(ctx().vertices[v].selected);
        ASSERT_EQ(ctx().vertices[v].connected.size(), 1u);
        EXPECT_EQ(ctx().vertices[v].connected[0], (editor::NodeRef{4, ComponentType::Wire}));
    }
    EXPECT_TRUE(ctx().hasWireBetween(10, 11));
    EXPECT_FALSE(ctx().vertices[0].selected);

    // A second paste is a copy of its own.
    doc->pasteFromClipboard({0, 0});
    ASSERT_EQ(ctx().vertices.size(), 14u);
    EXPECT_EQ(ctx().vertices[12].pos, core::Vec2(0, 0));
    EXPECT_TRUE(ctx().hasWireBetween(12, 13));
    EXPECT_FALSE(ctx().hasWireBetween(10, 12));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ClipboardTest, PastedComponentTakesTheCopiedPinsAndMarks) {
    const std::uint32_t t = add(ComponentType::Nmos, {64, 64}, 1);
    ctx().components[t].source_pin = 1;
    ctx().components[t].color_index = 5;
    ctx().components[t].name = "m7";
    const core::Vec2 moved = ctx().vertices[pin(t, 2)].pos + core::Vec2(3, 0);
    // Moves one pin 3 units off the place the component's type gives it. A paste that only built a
    // fresh transistor would lose this shift, so the pin positions must come from the text.
    ctx().vertices[pin(t, 2)].pos = moved;
    selectComponent(t);
    doc->copyToClipboard({64, 64});

    doc->clear();
    // Pasting at the point used as the copy's origin brings every coordinate back to its old
    // value, which lets `moved` be compared directly.
    doc->pasteFromClipboard({64, 64});
    ASSERT_EQ(ctx().countComponents(), 1u);
    const Component& c = ctx().components.back();
    EXPECT_EQ(c.type, ComponentType::Nmos);
    EXPECT_EQ(c.transfo, 1);
    EXPECT_EQ(c.source_pin, 1);
    EXPECT_EQ(c.color_index, 5);
    EXPECT_EQ(c.name, "m7");
    EXPECT_TRUE(c.selected);
    ASSERT_EQ(c.connected.size(), 3u);
    EXPECT_EQ(ctx().vertices[c.connected[2]].pos, moved);
    // Pins are marked as belonging to a selected component, not as selected vertices. The two
    // marks are separate: the first goes with the component, the second is what this suite sets to
    // select free wire vertices.
    for (const std::uint32_t v : c.connected) {
        EXPECT_FALSE(ctx().vertices[v].selected);
        EXPECT_TRUE(ctx().vertices[v].selected_component);
    }
}

TEST_F(ClipboardTest, PastedGroupGetsItsOwnDefinitionAndContents) {
    const Group g = newGroup("adder", {64, 64});
    const std::uint32_t in = add(*g.contents, ComponentType::Input, {0, 0});
    vertexAt(*g.contents, {32, 0});
    // Gives the placement its pin from the Input now in the contents. It has to come after the
    // Input is added, since the definition had no port before.
    rebuildPins(ctx(), g.component);
    doc->group_defs[g.definition].color = 7;
    selectComponent(g.component);
    doc->copyToClipboard({});
    // The original is deselected so that the loop below can find the pasted placement by its
    // selection mark alone.
    ctx().componentsSelectAll(false);

    ::testing::internal::CaptureStdout();
    // The progress lines a paste prints are tested too, hence the captured standard output. "Add
    // group 0 > n" pairs the definition's number in the text with the index it received in the
    // document.
    doc->pasteFromClipboard({128, 0});
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(ctx().countComponents(), 2u);
    const Component* pasted = nullptr;
    for (const Component& c : ctx().components) {
        if (c.valid() && c.selected) pasted = &c;
    }
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted->group_index, g.definition);
    EXPECT_NE(pasted->context_index, g.contents->index);
    const editor::GroupDef& def = doc->group_defs.at(pasted->group_index);
    EXPECT_EQ(def.name, "adder");
    EXPECT_EQ(def.color, 7);
    ASSERT_EQ(def.io.size(), 1u);
    // The port's component is looked up in the new contents through the new definition. Both were
    // renumbered, so finding an Input there shows that the two translations agree.
    const Context& copy = *doc->contexts.at(pasted->context_index);
    EXPECT_EQ(copy.parent, ctx().index);
    EXPECT_EQ(copy.components.at(def.io[0].component).type, ComponentType::Input);
    EXPECT_EQ(copy.countVertices(), g.contents->countVertices());
    EXPECT_EQ(pasted->connected.size(), 1u);
    // Copied with origin 0,0 and pasted at 128,0, the placement moves from 64,64 to 192,64.
    EXPECT_EQ(pasted->pos, core::Vec2(192, 64));
    EXPECT_EQ(doc->group_defs[g.definition].name, "adder"); // the source stays
    EXPECT_EQ(g.contents->components[in].type, ComponentType::Input);
    EXPECT_NE(out.find("GroupDef indexes: 1\nAdd group 0 > " + std::to_string(pasted->group_index) + "\n"),
              std::string::npos)
        << out;
}

// Two definitions are placed over the same contents. The colour 30 is read as 255 while 22 is
// kept, and a definition without a name or with only some coordinates is accepted.
TEST_F(ClipboardTest, ImportReadsColourAndNameOfDefinitions) {
    const std::string text = R"({"indexes_contexts":[0,1],"indexes_groups":[0,1],"contexts":[)"
                             R"({"context":0,"parent":4294967295,"components":[)"
                             R"({"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,"group":0},)"
                             R"({"id":1,"x":0,"y":0,"type":9,"t":0,"context":1,"group":1}]},)"
                             R"({"context":1,"parent":0}],"group_defs":[{"index":0,"color":30,"name":"a"},)"
                             R"({"index":1,"color":22,"x1":2}]})";
    doc->import(core::Json::parse(text), {});
    ASSERT_EQ(ctx().components.size(), 2u);
    const editor::GroupDef& first = doc->group_defs.at(ctx().components[0].group_index);
    const editor::GroupDef& second = doc->group_defs.at(ctx().components[1].group_index);
    EXPECT_EQ(first.color, 255);
    EXPECT_EQ(first.name, "a");
    EXPECT_EQ(second.color, 22);
    EXPECT_EQ(second.x1, 2.0f);
    // A context listed once is added once. Both placements name context 1 of the text and must
    // share the one level made from it; making a level per placement would break that link.
    EXPECT_EQ(ctx().components[0].context_index, ctx().components[1].context_index);
}

// Every refusal is one line that names where the clipboard's text goes wrong: the context and the
// element (kind and id), or the list and the position of an entry; the drawing stays as it was.
TEST_F(ClipboardTest, BadClipboardChangesNothing) {
    // Around a small drawing so that "nothing" has something to compare.
    ctx().connectVertices(vertexAt({0, 0}), vertexAt({5, 5}));
    add(ComponentType::Nmos, {50, 50});
    // Ends inside the object of context 0. Each case built on it goes on with that context's lists
    // and must close the object, the "contexts" list and the whole text with `}]}`.
    const std::string head = R"({"indexes_contexts":[0],"indexes_groups":null,"contexts":[{"context":0,)";
    // Lists vertices 0 and 1 and segment 0 without writing them, so that a case can add faulty
    // items for entries that are properly listed.
    const std::string wire = R"("indexes_vertices":[0,1],"indexes_segments":[0],)";
    struct Case {
        const char* what;
        std::string text;
        const char* line; // after "error: cannot paste: "; for text that is no JSON, a part of it
    };
    // Each text is wrong in one way that should be reported, so the expected line also fixes which
    // check speaks first. The byte-sized cases show why a number is tested before it is narrowed:
    // type 259 or -253 would become 3 in a byte and pass for a transistor. The later cases use
    // numbers such as context 7 and definition 3, which differ from the indexes a paste would
    // assign, so a message with translated numbers would not match.
    const Case cases[] = {
        {"empty", "",
         "Document::import: not an export: \"indexes_contexts\" and \"contexts\" lists are missing"},
        {"JSON cut short", "{\"contexts\": [", "unexpected end of input at line 1, column 15"},
        {"plain text", "tr1 gate a", "invalid literal at line 1, column 1"},
        {"JSON but no export", "[1, 2]",
         "Document::import: not an export: \"indexes_contexts\" and \"contexts\" lists are missing"},
        {"no contexts list", R"({"indexes_contexts":[0]})",
         "Document::import: not an export: \"indexes_contexts\" and \"contexts\" lists are missing"},
        {"Nmos with nine pins",
         head + R"("components":[{"id":0,"x":0,"y":0,"type":3,"t":0,"connected":[0,1,2,3,4,5,6,7,8]}]}]})",
         "Document::import: context 0: component 0 lists 9 pins; its type has 3"},
        {"type past the kinds", head + R"("components":[{"id":0,"x":0,"y":0,"type":11,"t":0}]}]})",
         "Document::import: context 0: component 0 has type 11"},
        {"orientation 8", head + R"("components":[{"id":0,"x":0,"y":0,"type":5,"t":8}]}]})",
         "Document::import: context 0: component 0 has orientation 8"},
        {"coordinate not finite",
         head + R"("indexes_vertices":[0],"vertices":[{"id":0,"x":1e300,"y":"nan"}]}]})",
         "Document::import: context 0: vertex 0 has a coordinate that is not finite"},
        {"unlisted definition",
         R"({"indexes_contexts":[0,1],"contexts":[{"context":0,"components":[)"
         R"({"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,"group":0}]},{"context":1,"parent":0}]})",
         "Document::import: context 0: component 0 names group definition 0, which is not listed"},
        {"unlisted contents",
         R"({"indexes_contexts":[0],"indexes_groups":[0],"contexts":[{"context":0,"components":[)"
         R"({"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,"group":0}]}]})",
         "Document::import: context 0: component 0 places context 1, which is not listed"},
        {"group placing the target",
         R"({"indexes_contexts":[0],"indexes_groups":[0],"contexts":[{"context":0,"components":[)"
         R"({"id":0,"x":0,"y":0,"type":9,"t":0,"context":0,"group":0}]}]})",
         "Document::import: context 0: component 0 places the context it is pasted into"},
        {"unlisted parent", R"({"indexes_contexts":[0,1],"contexts":[{"context":1,"parent":5}]})",
         "Document::import: context 1 names parent 5, which is not listed"},
        {"unlisted context with a parent",
         R"({"indexes_contexts":[0,1],"contexts":[{"context":3,"parent":1}]})",
         "Document::import: context 3 names parent 1 but is not listed"},
        {"root with a parent", R"({"indexes_contexts":[0,1],"contexts":[{"context":0,"parent":1}]})",
         "Document::import: context 0 is the copy's root but has a parent"},
        {"unlisted definition item",
         R"({"indexes_contexts":[0],"indexes_groups":[0],"contexts":[],"group_defs":[{"index":3}]})",
         "Document::import: group definition 3 is not listed"},
        {"vertex without entry", head + R"("vertices":[{"id":4,"x":0,"y":0}]}]})",
         "Document::import: context 0: vertex 4 is written but neither listed nor a pin"},
        {"reference to an unlisted wire",
         head +
             R"("indexes_vertices":[0],"vertices":[{"id":0,"x":0,"y":0,"connected":[{"idx":2,"type":0}]}]}]})",
         "Document::import: context 0: vertex 0 names segment 2, which is not listed"},
        {"wire end without entry",
         head + R"("indexes_vertices":[0],"indexes_segments":[0],"segments":[{"id":0,"a":0,"b":1}]}]})",
         "Document::import: context 0: segment 0 ends on vertex 1, which is not listed"},
        {"wire without entry", head + R"("indexes_vertices":[0],"segments":[{"id":7,"a":0,"b":0}]}]})",
         "Document::import: context 0: segment 7 is written but not listed"},
        {"listed wire without item", head + R"("indexes_segments":[0]}]})",
         "Document::import: context 0: segment 0 is listed but not written"},
        {"listed twice", R"({"indexes_contexts":[0,0],"contexts":[]})",
         "Document::import: \"indexes_contexts\" lists 0 twice"},
        // Numbers no index holds, named with the element or list entry they are in.
        {"negative wire end",
         head + wire + R"("vertices":[{"id":0},{"id":1}],"segments":[{"id":0,"a":0,"b":-1}]}]})",
         "Document::import: context 0: segment 0: \"b\" -1 is out of range"},
        {"negative vertex id", head + wire + R"("vertices":[{"id":0},{"id":-1}]}]})",
         "Document::import: context 0: vertex item 1: \"id\" -1 is out of range"},
        {"negative pin", head + R"("components":[{"id":2,"type":5,"connected":[-1]}]}]})",
         "Document::import: context 0: component 2: \"connected\" -1 is out of range"},
        {"negative reference", head + wire + R"("vertices":[{"id":0,"connected":[{"idx":-3,"type":0}]}]}]})",
         "Document::import: context 0: vertex 0: \"idx\" -3 is out of range"},
        {"negative listed vertex", head + R"("indexes_vertices":[0,-1]}]})",
         "Document::import: context 0: \"indexes_vertices\" entry 1: -1 is out of range"},
        {"negative context", R"({"indexes_contexts":[0],"contexts":[{"context":-1}]})",
         "Document::import: \"contexts\" item 0: \"context\" -1 is out of range"},
        {"negative definition", R"({"indexes_contexts":[0],"contexts":[],"group_defs":[{"index":-1}]})",
         "Document::import: \"group_defs\" item 0: \"index\" -1 is out of range"},
        {"negative group pin",
         R"({"indexes_contexts":[0],"indexes_groups":[0],"contexts":[],"group_defs":[{"index":0,"io":[)"
         R"({"component":-1}]}]})",
         "Document::import: group definition 0: \"component\" -1 is out of range"},
        // Numbers that do not fit their field are not read as another value.
        {"type past a byte", head + R"("components":[{"id":0,"type":259}]}]})",
         "Document::import: context 0: component 0: \"type\" 259 is out of range"},
        {"negative type", head + R"("components":[{"id":0,"type":-253}]}]})",
         "Document::import: context 0: component 0: \"type\" -253 is out of range"},
        {"type -1", head + R"("components":[{"id":0,"type":-1}]}]})",
         "Document::import: context 0: component 0: \"type\" -1 is out of range"},
        {"fractional type", head + R"("components":[{"id":0,"type":3.7}]}]})",
         "Document::import: context 0: component 0: \"type\" 3.7 is not a whole number"},
        {"orientation past a byte", head + R"("components":[{"id":0,"type":3,"t":264}]}]})",
         "Document::import: context 0: component 0: \"t\" 264 is out of range"},
        {"reference type past a byte",
         head + R"("indexes_vertices":[0],"vertices":[{"id":0,"connected":[{"idx":0,"type":256}]}]}]})",
         "Document::import: context 0: vertex 0: \"type\" 256 is out of range"},
        {"wire colour past a byte",
         head + wire +
             R"("vertices":[{"id":0},{"id":1}],"segments":[)"
             R"({"id":0,"a":0,"b":1,"color":300}]}]})",
         "Document::import: context 0: segment 0: \"color\" 300 is out of range"},
        {"id past the bound", head + R"("components":[{"id":5000000,"type":5}]}]})",
         "Document::import: context 0: component 5000000 is out of range"},
        // The drawing check's refusals name the clipboard's numbers too.
        {"pins of a placement",
         R"({"indexes_contexts":[0,7],"indexes_groups":[3],"contexts":[{"context":0,"components":[)"
         R"({"id":0,"type":9,"context":7,"group":3}]},{"context":7,"parent":0,"vertices":[{"id":0,)"
         R"("connected":[{"idx":0,"type":1}]}],"components":[{"id":0,"type":1,"connected":[0]}]}],)"
         R"("group_defs":[{"index":3,"io":[{"component":0}]}]})",
         "Document::import: context 0: component 0 has 0 pins, its group definition 3 has 1"},
        {"pins of a definition shown by a level not written",
         R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[{"context":0,"components":[)"
         R"({"id":0,"type":9,"context":1,"group":0}]}],"group_defs":[{"index":0,"io":[{"component":0}]}]})",
         "Document::import: context 0: component 0 names context 1, which does not exist"},
        {"a group inside itself",
         R"({"indexes_contexts":[0,7],"indexes_groups":[3],"contexts":[{"context":0,"components":[)"
         R"({"id":0,"type":9,"context":7,"group":3}]},{"context":7,"parent":0,"components":[)"
         R"({"id":4,"type":9,"context":7,"group":3}]}],"group_defs":[{"index":3}]})",
         "Document::import: context 7: component 4 places context 7, which contains it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The saved text is taken anew for every case. The sizes of both tables are compared
        // besides it, as an added slot is a change even where the drawing looks the same.
        const std::string before = text();
        const std::size_t contexts = doc->contexts.size();
        const std::size_t defs = doc->group_defs.size();
        log.lines.clear();
        clip.text = c.text;
        ::testing::internal::CaptureStderr();
        // The callback runs when a paste is about to change the drawing. For a refused text it
        // must not run at all, so all checks have to be finished before that point.
        EXPECT_FALSE(
            doc->pasteFromClipboard({10, 10}, [] { ADD_FAILURE() << "changes were about to be made"; }));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text(), before);
        EXPECT_EQ(doc->contexts.size(), contexts);
        EXPECT_EQ(doc->group_defs.size(), defs);
        // Asserted before the line is read: with an empty log the access to `log.lines[0]` would
        // be out of bounds.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "error: cannot paste: " + std::string(c.line));
        // Standard error says as much: that the paste was refused, then why.
        EXPECT_EQ(err, "cannot paste: " + std::string(c.line) + "\n");
    }
}

// Exhausted memory is a reason a person can read, not the name of a type.
TEST_F(ClipboardTest, ExhaustedMemoryIsNamedAsSuch) {
    // A clipboard that fails in both directions. `std::bad_alloc` carries a text made for
    // programmers, and copy and paste must replace it with a sentence while keeping their usual
    // "cannot copy" and "cannot paste" prefixes.
    struct Exhausted : Clipboard {
        void setText(const std::string&) override { throw std::bad_alloc(); }
        std::string getText() override { throw std::bad_alloc(); }
    } exhausted;
    doc->clipboard = &exhausted;
    select(vertexAt({0, 0}));
    doc->copyToClipboard({});
    EXPECT_FALSE(doc->pasteFromClipboard({}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"error: cannot copy: there is not enough memory",
                                                   "error: cannot paste: there is not enough memory"}));
    // `exhausted` ends with this test's body while the document lives on in the fixture, so the
    // document must not keep its address.
    doc->clipboard = &clip;
}

// What a paste brings follows the loader's rules, so that a saved paste opens as it was: levels the
// list names but the text does not hold, and levels nothing reached from the pasted root places, are
// not added; a parent that leads back to its level, and a group pin naming no port, are repaired.
TEST_F(ClipboardTest, PasteAddsWhatALoadKeeps) {
    const std::string vertex = R"("indexes_vertices":[0],"vertices":[{"id":0,"x":0,"y":0}])";
    // A group (contents 1, definition 0) placed in the pasted root.
    const std::string placed = R"("components":[{"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,"group":0}])";
    struct Case {
        const char* what;
        std::string text;
        // Contexts expected besides the root. Each case starts from a drawing with the root only,
        // so this is also the number of contexts the paste added.
        std::uint32_t levels; // added
        // The whole log in its order; an empty list means that the paste must say nothing, as for
        // levels that are listed but neither written nor placed.
        std::vector<std::string> lines;
    };
    // Being placed is judged from the root downwards. In the third case context 1 places context
    // 2, but nothing places context 1, so both are dropped. Where parents 1 and 2 lead round, it
    // is enough to hang context 1 under 0, which places it: context 2 then keeps its parent 1 and
    // the circle is open.
    const Case cases[] = {
        {"a level nothing places",
         R"({"indexes_contexts":[0,1],"indexes_groups":null,"contexts":[{"context":0,"parent":4294967295,)" +
             vertex + R"(},{"context":1,"parent":0}]})",
         0,
         {"repaired: context 1: nothing places it; the context was dropped"}},
        {"listed levels that are not written",
         R"({"indexes_contexts":[0,1,2],"indexes_groups":null,"contexts":[{"context":0,)" + vertex + "}]}",
         0,
         {}},
        {"a level placed only by one nothing places",
         R"({"indexes_contexts":[0,1,2],"indexes_groups":[0],"contexts":[{"context":0,)" + vertex +
             R"(},{"context":1,"components":[{"id":0,"type":9,"context":2,"group":0}]},{"context":2,"parent":1}],)"
             R"("group_defs":[{"index":0}]})",
         0,
         {"repaired: context 1: nothing places it; the context was dropped",
          "repaired: context 2: nothing places it; the context was dropped"}},
        {"a placed level and one beside it",
         R"({"indexes_contexts":[0,1,2],"indexes_groups":[0],"contexts":[{"context":0,)" + placed +
             R"(},{"context":1,"parent":0},{"context":2,"parent":0}],"group_defs":[{"index":0}]})",
         1,
         {"repaired: context 2: nothing places it; the context was dropped"}},
        {"a placed level that is its own parent",
         R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[{"context":0,)" + placed +
             R"(},{"context":1,"parent":1}],"group_defs":[{"index":0}]})",
         1,
         {"repaired: context 1: it is its own parent; context 0, which places it, became its parent"}},
        {"placed levels whose parents lead round",
         R"({"indexes_contexts":[0,1,2],"indexes_groups":[0,1],"contexts":[{"context":0,)" + placed +
             R"(},{"context":1,"parent":2,"components":[{"id":0,"type":9,"context":2,"group":1}]},)"
             R"({"context":2,"parent":1}],"group_defs":[{"index":0},{"index":1}]})",
         2,
         {"repaired: context 1: its parent context 2 leads back to it; context 0, which places it, became "
          "its "
          "parent"}},
        {"a group pin naming no port",
         R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[{"context":0,"vertices":[{"id":0,)"
         R"("x":-32,"y":0,"connected":[{"idx":0,"type":9}]}],"components":[{"id":0,"x":0,"y":0,"type":9,"t":0,)"
         R"("context":1,"group":0,"connected":[0]}]},{"context":1,"parent":0}],)"
         R"("group_defs":[{"index":0,"io":[{"component":5,"x1":-32}]}]})",
         1,
         {"repaired: group definition 0: pin 0 named component 5 of context 1, which does not exist; the pin "
          "was dropped"}},
        // The dropped pin's vertex keeps another reference until the check finds it wrong: it stays, as a
        // wire vertex.
        {"a group pin naming no port, its vertex named by another",
         R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[{"context":0,"vertices":[{"id":0,)"
         R"("x":-32,"y":0,"connected":[{"idx":0,"type":9}]},{"id":1,"x":32,"y":0,"connected":[{"idx":0,"type":9},)"
         R"({"idx":0,"type":5}]}],"components":[{"id":0,"x":0,"y":0,"type":9,"t":0,"context":1,"group":0,)"
         R"("connected":[0,1]}]},{"context":1,"parent":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":1}]}],)"
         R"("components":[{"id":0,"type":1,"connected":[0]}]}],"group_defs":[{"index":0,"io":[{"component":0,)"
         R"("x1":-32},{"component":7,"x1":32}]}]})",
         1,
         {"repaired: group definition 0: pin 1 named component 7 of context 1, which does not exist; the pin "
          "was dropped",
          "repaired: context 0: vertex 1 named component 0, which does not lead there; the reference was "
          "dropped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, with one trace layer. The log is cleared after opening so
        // that it holds only the paste's own lines.
        open(R"({"contexts":[{"context":0}],"trace_layers":[{"id":0,"name":"m"}]})");
        log.lines.clear();
        clip.text = c.text;
        // A repair does not stop a paste: it succeeds and the repairs are logged, unlike the texts
        // that are refused with one error line.
        ASSERT_TRUE(doc->pasteFromClipboard({64, 64}));
        EXPECT_EQ(log.lines, c.lines);
        std::uint32_t levels = 0;
        // Adds one for each context that is neither an empty slot nor the root.
        for (const auto& level : doc->contexts) levels += level && level->index != 0;
        EXPECT_EQ(levels, c.levels);
        for (const auto& level : doc->contexts) {
            if (!level || level->index == 0) continue;
            // Holds for all the cases: the first added level hangs under the root and a second
            // one, where there is one, under the first.
            EXPECT_EQ(level->parent, level->index == 1 ? 0u : 1u);
        }
        expectSavesAsItLoads();
    }
}

// The resident memory `run` adds at its peak, in bytes, measured in a child process (whose peak starts
// from what it holds at its start) that runs it and reports through a pipe.
struct Peak {
    // High-water mark less the memory resident at the start. The value 0 together with `succeeded`
    // false also stands for a measurement that could not be made, so a test must check `succeeded`
    // before it trusts the small number.
    std::int64_t bytes = 0;
    bool succeeded = false;
};
// The peak of a process never goes down, so an earlier test could hide the growth of this one; a
// forked child starts afresh. It also works on its own copy of the memory: whatever `run` does to
// the document is gone afterwards, and the caller's drawing stays unchanged.
Peak peakOf(const std::function<bool()>& run) {
    // The second number of `statm` is the resident size in pages, hence the multiplication by the
    // page size.
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        std::int64_t size = 0, pages = 0;
        statm >> size >> pages;
        return pages * sysconf(_SC_PAGESIZE);
    };
    // `VmHWM` is the peak resident size, given in kB. `substr(6)` cuts off the six characters of
    // the label, and `stoll` skips the blanks and stops at the unit. Without such a line the
    // result is -1.
    const auto highWater = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            constexpr std::int64_t kilobyte = 1024;
            if (line.rfind("VmHWM:", 0) == 0) return std::int64_t{std::stoll(line.substr(6))} * kilobyte;
        }
        return std::int64_t{-1};
    };
    int fds[2];
    if (pipe(fds) != 0) return {};
    // Output still in a buffer would be copied into the child by `fork` and could then appear
    // twice, so the streams are emptied first.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Taken in the child just before `run`, so that the memory inherited from the test program
        // is not counted as growth.
        const std::int64_t before = resident();
        Peak peak;
        peak.succeeded = run();
        peak.bytes = highWater() - before;
        // `Peak` holds only plain values, so its bytes can go through the pipe as they are; both
        // ends are the same program. The few bytes fit into the pipe, so the child does not wait
        // for the parent to read.
        const bool written = write(fds[1], &peak, sizeof peak) == sizeof peak;
        // Leaves at once, without running exit handlers or going on with the remaining tests in
        // the child.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end has to be closed before reading. Otherwise a child that
    // ends without writing would never produce the end of the pipe, and `read` would wait for
    // ever.
    close(fds[1]);
    Peak peak;
    // A failed `fork` or a short read gives the default value, whose `succeeded` is false, so a
    // crash in the child shows up as a failed expectation.
    if (child < 0 || read(fds[0], &peak, sizeof peak) != sizeof peak) peak = {};
    close(fds[0]);
    int status = 0;
    // Collects the ended child so that it does not remain as a zombie. This follows the read,
    // which already waits for the result.
    if (child > 0) waitpid(child, &status, 0);
    return peak;
}

// Far element ids cost a paste what its text holds, as they cost a load: a few hundred bytes naming
// component 4194303 in six levels (or forty) need no slots up to that id.
TEST_F(ClipboardTest, FarIdsCostAPasteWhatItsTextHolds) {
    // 100 MiB, or 104857600 bytes, for a text of a few hundred bytes or a few thousand. Tables
    // filled up to id 4194303 in every level would go past it; the limit is the same for 6 and for
    // 40 levels, since the cost should follow the text and not the ids.
    constexpr std::int64_t limit = 100 * 1024 * 1024;
    for (const std::uint32_t levels : {6u, 40u}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        std::string listed, items;
        for (std::uint32_t i = 0; i < levels; ++i) {
            listed += (i ? "," : "") + std::to_string(i);
            items += (i ? "," : "") + std::string(R"({"context":)") + std::to_string(i) +
                     R"(,"components":[{"id":4194303,"type":6}]})";
        }
        clip.text = R"({"indexes_contexts":[)" + listed + R"(],"contexts":[)" + items + "]}";
        if (levels == 6) {
            // Guards the way the text is put together: the 6 items have 52 characters each, and
            // with commas, list and frame that makes 365.
            ASSERT_EQ(clip.text.size(), 365u) << "the reported text";
        }
        // The paste happens in the child, so the drawing here is still empty for the second size
        // and for the checks after the loop.
        const Peak peak = peakOf([&] { return doc->pasteFromClipboard({0, 0}); });
        EXPECT_TRUE(peak.succeeded);
        EXPECT_LT(peak.bytes, limit);
        std::cout << "peak growth of the paste: " << peak.bytes / 1024 << " kB\n";
    }
    // The pasted supply stands where the far id put it; the levels nothing places are not added.
    doc->clear();
    log.lines.clear();
    ASSERT_TRUE(doc->pasteFromClipboard({32, 0}));
    ASSERT_EQ(ctx().countComponents(), 1u);
    EXPECT_EQ(ctx().components[0].type, ComponentType::Vcc);
    EXPECT_EQ(ctx().components[0].pos, core::Vec2(32, 0));
    EXPECT_EQ(doc->contexts.size(), 1u);

    // Every index follows the far ids, a group pin's too, and a refusal names them as written.
    clip.text =
        R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[{"context":0,"vertices":[{"id":3000000,)"
        R"("x":32,"connected":[{"idx":4000000,"type":9}]}],"components":[{"id":4000000,"type":9,"context":1,)"
        R"("group":0,"connected":[3000000]}]},{"context":1,"parent":0,"vertices":[{"id":2000000,"connected":[)"
        R"({"idx":2500000,"type":2}]}],"components":[{"id":2500000,"type":2,"connected":[2000000]}]}],)"
        R"("group_defs":[{"index":0,"io":[{"component":2500000,"x1":32}]}]})";
    log.lines.clear();
    ASSERT_TRUE(doc->pasteFromClipboard({0, 0}));
    EXPECT_EQ(log.lines, std::vector<std::string>{});
    const Component& placed = ctx().components.back();
    ASSERT_EQ(placed.type, ComponentType::Group);
    ASSERT_EQ(placed.connected.size(), 1u);
    EXPECT_EQ(ctx().vertices[placed.connected[0]].pos, core::Vec2(32, 0));
    const editor::GroupDef& def = doc->group_defs.at(placed.group_index);
    ASSERT_EQ(def.io.size(), 1u);
    // Follows the chain from the placement to its definition, to the port's component and into the
    // contents. It must end at the Output the text called 2500000.
    EXPECT_EQ(doc->contexts.at(placed.context_index)->components.at(def.io[0].component).type,
              ComponentType::Output);
    clip.text = R"({"indexes_contexts":[0],"contexts":[{"context":0,"components":[{"id":4000000,"type":5,)"
                R"("connected":[3999999]}]}]})";
    EXPECT_FALSE(doc->pasteFromClipboard({0, 0}));
    // The message has to use 4000000 and 3999999 from the text. The slots used internally would
    // mean nothing to someone looking at the clipboard.
    EXPECT_EQ(log.lines.back(), "error: cannot paste: Document::import: context 0: component 4000000 has pin "
                                "vertex 3999999, which does not exist");
}

// A parent no index holds is none, as a load reads it: read modulo 2^32 it would name another level.
TEST_F(ClipboardTest, AParentNoIndexHoldsIsNone) {
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would be 1, and context 2 would wrongly hang
    // under context 1, which exists in the text. Unlike a negative parent's siblings such as ids,
    // the value is not refused but read as no parent.
    clip.text =
        R"({"indexes_contexts":[0,1,2],"indexes_groups":[0,1],"contexts":[{"context":0,"components":[)"
        R"({"id":0,"type":9,"context":1,"group":0},{"id":1,"type":9,"context":2,"group":1}]},)"
        R"({"context":1,"parent":0},{"context":2,"parent":4294967297}],)"
        R"("group_defs":[{"index":0},{"index":1}]})";
    ASSERT_TRUE(doc->pasteFromClipboard({0, 0}));
    ASSERT_EQ(ctx().components.size(), 2u);
    EXPECT_EQ(doc->contexts.at(ctx().components[0].context_index)->parent, ctx().index);
    EXPECT_EQ(doc->contexts.at(ctx().components[1].context_index)->parent, InvalidIndex);
}

TEST_F(ClipboardTest, ImportAcceptsAPinlessRootAndFewerPins) {
    // The root needs no parent entry; a transistor with fewer read pins keeps its remaining library pins.
    const std::string text =
        R"({"indexes_contexts":[0],"contexts":[{"context":0,"parent":4294967295,"components":[)"
        R"({"id":0,"x":0,"y":0,"type":3,"t":0,"connected":[7]}],"vertices":[{"id":7,"x":1,"y":2}]}]})";
    // Vertex 7 is in no "indexes_vertices" list and is accepted because a component names it as a
    // pin. It gives the first pin its place, 1,2 + 10,10 = 11,12, while the transistor still ends
    // up with the three pins of its type.
    doc->import(core::Json::parse(text), {10, 10});
    ASSERT_EQ(ctx().countComponents(), 1u);
    const Component& c = ctx().components[0];
    ASSERT_EQ(c.connected.size(), 3u);
    EXPECT_EQ(ctx().vertices[c.connected[0]].pos, core::Vec2(11, 12));
}

// ---- Files --------------------------------------------------------------------------------------------

TEST_F(ClipboardTest, ExportFileImportsBack) {
    const std::uint32_t a = vertexAt({10, 20});
    const std::uint32_t b = vertexAt({30, 20});
    ctx().connectVertices(a, b);
    select(a);
    select(b);
    // The name is taken relative to `base.root()`, where the test then reads the result. The
    // content equals an export with origin 0,0, so the coordinates are those of the drawing, but
    // it is indented by two spaces, unlike the clipboard's single line.
    doc->exportToFile("part.json");
    std::ifstream in(base.root() + "part.json");
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), doc->exportToJson({}).dump(2));
    EXPECT_NE(written.str().find("\n  \"indexes_groups\""), std::string::npos);

    doc->clear();
    // No position is given, so the vertices return to where they were drawn, 30,20 for the second.
    // A name that cannot be read throws `core::json::error`; file imports do not turn this into a
    // log line as a paste does.
    doc->importFile("part.json");
    ASSERT_EQ(ctx().countVertices(), 2u);
    EXPECT_EQ(ctx().vertices[1].pos, core::Vec2(30, 20));
    EXPECT_THROW(doc->importFile("missing.json"), core::json::error);
}

TEST_F(ClipboardTest, ImportedDocumentFileKeepsPinsOnTheirComponents) {
    // A saved document whose group contents have a free component slot before the pin's Input: the
    // merged contents close the gap, and the definition's pin follows its component.
    const Group g = newGroup("gap", {0, 0});
    // Drawn before the Input and removed after it, which leaves the Input behind a free slot. The
    // pins are rebuilt only after the removal, so the definition's port names the Input by its
    // index behind the gap.
    const std::uint32_t gone = add(*g.contents, ComponentType::Gnd, {0, 0});
    add(*g.contents, ComponentType::Input, {0, 64});
    g.contents->removeComponent(gone);
    rebuildPins(ctx(), g.component);
    ASSERT_EQ(doc->group_defs[g.definition].io.size(), 1u);
    // Writes a whole document and not a selection export. `importFile` has to take this form too,
    // although it was not made by `exportToFile`.
    doc->save(base.root() + "saved.json");

    doc->clear();
    doc->importFile("saved.json");
    const Component* placed = nullptr;
    for (const Component& c : ctx().components) {
        if (c.valid() && c.type == ComponentType::Group) placed = &c;
    }
    ASSERT_NE(placed, nullptr);
    const editor::GroupDef& def = doc->group_defs.at(placed->group_index);
    ASSERT_EQ(def.io.size(), 1u);
    EXPECT_EQ(def.name, "gap");
    // If the port had kept its old index, this lookup would throw or find something other than the
    // Input, because the component moved when the gap was closed.
    EXPECT_EQ(doc->contexts.at(placed->context_index)->components.at(def.io[0].component).type,
              ComponentType::Input);
}

} // namespace
