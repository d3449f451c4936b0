// The netlist import entry: dispatch, the cell table, cell messages, templates, the roll-back of a
// failed import, and the summary lines. The drawing of a definition is replaced by a small placement
// step that draws port markers and takes over instance templates as the real one does.
#include "editor/netlist_import.h"

#include "netlist_importer.h"

#include "document_fixture.h"

#include "editor/document.h"
#include "editor/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor::detail {
namespace {

using morl::netlist::Definition;
using morl::netlist::Instance;
using morl::netlist::NamedDefinition;
using morl::netlist::Netlist;
using morl::netlist::Transistor;
using morl::netlist::TransistorKind;
using Lines = std::vector<std::string>;

// Positional initialisation: the values must stay in the order of the struct's members, with the
// kind second and a flag, left off, at the end.
Transistor nmos(std::string name, std::string gate, std::string c1, std::string c2) {
    return {std::move(name), TransistorKind::nmos, std::move(gate), std::move(c1), std::move(c2), false};
}

// The nets are matched to the cell's ports by position, inputs first and then outputs, so for a
// cell with inputs a, b and output y the third net goes to y.
Instance instance(std::string name, std::string cell, Lines nets) {
    return {std::move(name), std::move(cell), std::move(nets), false};
}

// The new cell's body; the reference lasts until the next cell is added.
Definition& addCell(Netlist& n, std::string name, Lines inputs = {}, Lines outputs = {}) {
    // The body is filled in place after the push, because the caller gets a reference to the
    // stored one and may go on editing it.
    n.definitions.push_back({std::move(name), {}});
    n.definitions.back().body.inputs = std::move(inputs);
    n.definitions.back().body.outputs = std::move(outputs);
    return n.definitions.back().body;
}

// What a placement step saw of the Importer it was given.
struct Visit {
    // The address serves as the definition's identity: tests compare it with a body in their own
    // netlist to see which one was drawn.
    const Definition* definition = nullptr;
    Context* context = nullptr;
    // True for an empty table too, which tells a hierarchical import with no known cells from a
    // flat one.
    bool withCells = false;
    // Copied by name, since the table goes on growing after this step.
    Lines cellsKnown; // the cell table's names at that time
    core::Vec2 origin;
    bool place_inputs = false;
    bool place_outputs = false;
    bool pack_in_group = false;
    bool select_placed = false;
};

class ImportEntryTest : public ::testing::Test {
protected:
    // The order of these members matters: the document is opened from base, and ctx is bound to
    // the document's current context at that time. ctx keeps naming that context even if the
    // document's view moves elsewhere.
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();
    Context& ctx = *doc->current;
    NetlistImportOptions options;
    std::vector<Visit> visits;
    // Runs at the end of the placement step of the definition it is keyed by.
    std::map<const Definition*, std::function<bool(Importer&)>> after;

    // Draws an Input marker per input and an Output marker per output (one transistor counts as one
    // device in one gate), then takes each instance's template over or places a linked copy of it.
    bool fakePlace(Importer& im) {
        // The record is taken before anything is drawn, so it shows the importer exactly as the
        // entry set it up.
        Visit v{&im.definition,   &im.context,      im.cells != nullptr, {}, im.origin, im.place_inputs,
                im.place_outputs, im.pack_in_group, im.select_placed};
        if (im.cells)
            for (const auto& [name, entry] : *im.cells) v.cellsKnown.push_back(name);
        visits.push_back(v);

        // Markers go down in steps of 64, inputs first; the increment happens inside the call that
        // places each one, and the wire then uses the new y.
        float y = im.origin.y;
        for (const std::string& in : im.definition.inputs) {
            const std::uint32_t pin = im.addComponent(ComponentType::Input, 0, {im.origin.x - 128, y += 64});
            // addComponent returns the pin's vertex, not the component, so the new component is
            // reached as the last one in the importer's list.
            im.context.components[im.components.back()].name = in;
            // Each input brings one free wire vertex with it; outputs bring none. The vertex
            // counts in the tests rest on this.
            im.wire(pin, im.addVertex({im.origin.x, y}));
        }
        for (const std::string& out : im.definition.outputs) {
            im.addComponent(ComponentType::Output, 2, {im.origin.x + 128, y += 64});
            im.context.components[im.components.back()].name = out;
        }
        // Transistors are only counted, not drawn, so the component lists in the results hold
        // markers and groups.
        im.devices += static_cast<std::uint32_t>(im.definition.transistors.size());
        im.gates += im.definition.transistors.empty() ? 0 : 1;
        if (im.cells) {
            for (const Instance& inst : im.definition.instances) {
                auto found = im.cells->find(inst.definition);
                // An instance of a cell not in the table is skipped silently here.
                if (found == im.cells->end()) continue;
                CellEntry& e = found->second;
                std::uint32_t c = InvalidIndex;
                // The template can be taken over once, and only by an instance in the context
                // where it lies. For a cell used twice at the top, the first instance becomes the
                // template and the second goes to the copying branch.
                if (!e.placed && e.context == &im.context && e.component_index != InvalidIndex) {
                    c = e.component_index;
                    e.placed = true;
                } else if (e.context) {
                    // Also the path for an instance inside another cell, since the template lies
                    // in the target context and not in the cell's own.
                    c = e.context->duplicateLinked(e.component_index, im.context);
                }
                if (c == InvalidIndex) continue;
                // Templates taken over and copies are both added to the list and counted as
                // placements, so a cell used twice counts 2.
                im.components.push_back(c);
                ++im.placements;
            }
        }
        // The hook runs last and its return value becomes the step's result; without one the step
        // succeeds.
        const auto hook = after.find(&im.definition);
        return hook == after.end() ? true : hook->second(im);
    }

    NetlistImportResult run(const Netlist& netlist) { return run(ctx, netlist); }
    NetlistImportResult run(Context& target, const Netlist& netlist) {
        return detail::importNetlist(target, netlist, options,
                                     [this](Importer& im) { return fakePlace(im); });
    }

    // The pointers follow component index order and lead into the context's list, so they are for
    // reading straight after an import.
    std::vector<const Component*> groups(const Context& c) const {
        std::vector<const Component*> out;
        for (const Component& k : c.components)
            if (k.valid() && k.type == ComponentType::Group) out.push_back(&k);
        return out;
    }
    std::uint32_t liveGroupDefs() const {
        std::uint32_t n = 0;
        // A removed definition keeps its slot with an invalid index, so the size of the list would
        // count it too.
        for (const GroupDef& d : doc->group_defs) n += d.index != InvalidIndex;
        return n;
    }
    const GroupDef* groupDefNamed(const std::string& name) const {
        // The index check stops a removed definition from being found by a name left in its slot.
        for (const GroupDef& d : doc->group_defs)
            if (d.index != InvalidIndex && d.name == name) return &d;
        return nullptr;
    }
};

// ---- dispatch ------------------------------------------------------------------------------------------

TEST_F(ImportEntryTest, AFlatNetlistIsDrawnIntoTheTargetWithoutCells) {
    Netlist n;
    n.top.inputs = {"a"};
    n.top.outputs = {"y"};
    n.top.transistors = {nmos("t1", "a", "y", "gnd")};
    options.select_placed = false;
    const NetlistImportResult r = run(n);
    ASSERT_EQ(visits.size(), 1u);
    // The flat path hands over the caller's own top definition, not a copy.
    EXPECT_EQ(visits[0].definition, &n.top);
    EXPECT_EQ(visits[0].context, &ctx);
    EXPECT_FALSE(visits[0].withCells);
    EXPECT_TRUE(groups(ctx).empty());
    EXPECT_EQ(r.cells, 0u);
    EXPECT_EQ(r.devices, 1u);
    EXPECT_EQ(r.gates, 1u);
    EXPECT_TRUE(r.errors.empty());
    // One Input and one Output marker.
    EXPECT_EQ(r.components.size(), 2u);
    // Pins belong to their components and are not listed again: the one vertex is the free end of
    // the input's wire.
    EXPECT_EQ(r.vertices.size(), 1u);
    // Every pin, wire vertex and placement point, and nothing beyond.
    core::Vec2 low = ctx.vertices[r.vertices[0]].pos;
    // The expected box is worked out from the context itself, starting at a point known to be in
    // the result so that no artificial start value can widen it.
    core::Vec2 high = low;
    auto take = [&](core::Vec2 p) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    };
    // A component's placement point and pins can differ, so both are taken.
    for (const std::uint32_t c : r.components) {
        take(ctx.components[c].pos);
        for (const std::uint32_t v : ctx.components[c].connected) take(ctx.vertices[v].pos);
    }
    EXPECT_EQ(r.bounds_min, low);
    EXPECT_EQ(r.bounds_max, high);
    // A sanity check on the loop above: the markers stand 128 left and right of the origin, so the
    // box cannot have collapsed to a point.
    EXPECT_LE(r.bounds_min.x, -128);
    EXPECT_GE(r.bounds_max.x, 128);
    EXPECT_EQ(formatImportSummary(r), (Lines{"Netlist: placed 1 devices in 1 gate"}));
}

TEST_F(ImportEntryTest, FlatteningPutsItsMessagesFirst) {
    Netlist n;
    // Flattening copies the cell's transistor into the top level with the instance's name in
    // front, which gives u1/t.
    Definition& cell = addCell(n, "c", {"p"});
    cell.transistors = {nmos("t", "p", "x", "gnd")};
    n.top.inputs = {"a"};
    n.top.instances = {instance("u1", "c", {"a"}), instance("u2", "missing", {"a"})};
    options.flatten_subcircuits = true;
    // A placement step of its own is needed because the flattened definition is a new object: the
    // hooks are keyed by address and would not find it.
    const NetlistImportResult r = detail::importNetlist(ctx, n, options, [&](Importer& im) {
        EXPECT_FALSE(im.cells);
        EXPECT_TRUE(im.definition.instances.empty());
        EXPECT_EQ(im.definition.transistors.size(), 1u);
        EXPECT_EQ(im.definition.transistors.at(0).name, "u1/t");
        im.devices = 1;
        im.warnings.push_back("drawn");
        return true;
    });
    EXPECT_EQ(r.cells, 0u);
    EXPECT_EQ(r.devices, 1u);
    // The undefined cell is noticed while flattening, before any drawing, so its message comes
    // first and the import still goes on.
    EXPECT_EQ(r.warnings, (Lines{"instance 'u2' places 'missing', which is not defined", "drawn"}));
    EXPECT_TRUE(groups(ctx).empty());
    // The cell was dissolved into its transistors, so no group definition may remain.
    EXPECT_EQ(liveGroupDefs(), 0u);
}

TEST_F(ImportEntryTest, SubcircuitsNeedADocument) {
    // A bare workspace without a document has nowhere to keep cell definitions. The component
    // added to it gives the refusal something to leave untouched.
    Workspace plain(QUORREL_REPO_ROOT);
    Context& target = *plain.current;
    target.addComponent(ComponentType::Nmos, {0, 0}, 0, false);
    const std::uint32_t components = target.countComponents();

    Netlist withCell;
    addCell(withCell, "c", {"p"});
    // Top-level instances without any cell definition are hierarchical too, even with flattening.
    Netlist instancesOnly;
    instancesOnly.top.instances = {instance("u1", "c", {"a"})};
    options.flatten_subcircuits = true;
    for (const Netlist* n : {&withCell, &instancesOnly}) {
        // Flattening is on only for the netlist without cell definitions. With it on, the other
        // one would be drawn flat and never reach the check.
        options.flatten_subcircuits = n == &instancesOnly;
        const NetlistImportResult r = run(target, *n);
        EXPECT_EQ(r.errors, (Lines{"a netlist with subcircuits needs a document to import into"}));
        // The refusal comes before the first placement step, so there is nothing to undo.
        EXPECT_TRUE(visits.empty());
        EXPECT_EQ(target.countComponents(), components);
        EXPECT_TRUE(plain.group_defs.empty());
    }

    // In a document, top-level instances of no cell reach the top level's placement with an empty table.
    const NetlistImportResult r = run(instancesOnly);
    EXPECT_TRUE(r.errors.empty());
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].withCells);
    EXPECT_TRUE(visits[0].cellsKnown.empty());
}

// ---- cells ---------------------------------------------------------------------------------------------

TEST_F(ImportEntryTest, CellsBecomeGroupsWithTheirOwnOptions) {
    Netlist n;
    Definition& inv = addCell(n, "inv", {"a"}, {"y"});
    inv.transistors = {nmos("t", "a", "y", "gnd")};
    n.top.inputs = {"in"};
    n.top.outputs = {"out"};
    // The net m chains the two inverters, so one cell is placed twice with different nets.
    n.top.instances = {instance("u1", "inv", {"in", "m"}), instance("u2", "inv", {"m", "out"})};
    // Each value tells the caller's options apart from the ones a cell must be drawn with: a cell
    // starts at its own zero point, always draws its port markers, since they become the group's
    // pins, and is neither packed nor selected.
    options.origin = {512, 256};
    options.place_inputs = false;
    options.place_outputs = false;
    options.pack_in_group = false;
    options.select_placed = true;
    options.split_power_lines = false;
    const NetlistImportResult r = run(n);

    // Cells are drawn before the top level, because the top level needs their templates.
    ASSERT_EQ(visits.size(), 2u);
    const Visit& cell = visits[0];
    EXPECT_EQ(cell.definition, &n.definitions[0].body);
    EXPECT_NE(cell.context, &ctx);
    // The cell is drawn in a context of its own, whose parent is the context imported into.
    EXPECT_EQ(cell.context->parent, ctx.index);
    EXPECT_TRUE(cell.withCells);
    EXPECT_EQ(cell.origin, (core::Vec2{0, 0}));
    EXPECT_TRUE(cell.place_inputs && cell.place_outputs);
    EXPECT_FALSE(cell.pack_in_group || cell.select_placed);
    const Visit& top = visits[1];
    EXPECT_EQ(top.definition, &n.top);
    EXPECT_EQ(top.context, &ctx);
    EXPECT_EQ(top.cellsKnown, (Lines{"inv"}));
    EXPECT_EQ(top.origin, (core::Vec2{512, 256}));
    EXPECT_FALSE(top.place_inputs || top.place_outputs);
    EXPECT_TRUE(top.select_placed);

    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.cells, 1u);
    EXPECT_EQ(r.placements, 2u);
    // Counted once for the cell, not per placement: two placements of one transistor still give 1.
    EXPECT_EQ(r.devices, 1u);
    EXPECT_EQ(r.gates, 1u);
    const GroupDef* def = groupDefNamed("inv");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->io.size(), 2u);
    // The template, made at the caller's origin, became u1 and u2 is a linked copy: two placements of
    // one definition and context.
    const auto placed = groups(ctx);
    // Equal definition and context indices show that the second placement shares the cell's
    // contents and did not duplicate them. The first stands where the template was made, at the
    // caller's origin.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0]->pos, (core::Vec2{512, 256}));
    EXPECT_EQ(placed[0]->group_index, placed[1]->group_index);
    EXPECT_EQ(placed[0]->context_index, placed[1]->context_index);
    EXPECT_EQ(placed[0]->context_index, cell.context->index);
    // The top level's result: its own components (the two placements and its markers), selected.
    EXPECT_EQ(r.components.size(), 4u);
    EXPECT_EQ(ctx.countSelectedComponents(), 4u);
    EXPECT_EQ(formatImportSummary(r),
              (Lines{"Netlist: placed 1 devices in 1 gate, as 1 cell placed 2 times"}));
}

TEST_F(ImportEntryTest, CellMessagesArePrefixedAndCountsAdded) {
    Netlist n;
    addCell(n, "a", {"p"});
    addCell(n, "b", {"p"});
    // These are taken after both cells are added, as adding b could have moved a's body and left a
    // key that matches nothing.
    const Definition& a = n.definitions[0].body;
    const Definition& b = n.definitions[1].body;
    n.top.instances = {instance("u1", "a", {"x"}), instance("u2", "b", {"x"})};
    // Neither cell has transistors or instances, so the numbers set here start from zero and can
    // be read back in the totals.
    after[&a] = [](Importer& im) {
        im.warnings = {"first", "second"};
        im.gates += 2;
        im.devices += 3;
        im.placements += 4;
        im.unstructured += 5;
        return true;
    };
    after[&b] = [](Importer& im) {
        im.unstructured += 1;
        // A refusal without an error is not a failure: the cell stays in the table, is counted and
        // can still be placed.
        return false; // refused, without an error
    };
    after[&n.top] = [](Importer& im) {
        im.warnings.push_back("top");
        im.gates += 10;
        return true;
    };
    const NetlistImportResult r = run(n);
    EXPECT_TRUE(r.errors.empty());
    // Messages keep the order of drawing, and the top level's own carry no prefix.
    EXPECT_EQ(r.warnings, (Lines{"in 'a': first", "in 'a': second", "top"}));
    EXPECT_EQ(r.cells, 2u);
    // 2 from a and 10 from the top level. The placements below are a's 4 plus the two instances
    // placed at the top, and the networks 5 + 1.
    EXPECT_EQ(r.gates, 12u);
    EXPECT_EQ(r.devices, 3u);
    EXPECT_EQ(r.placements, 4u + 2u);
    EXPECT_EQ(r.unstructured, 6u);
    EXPECT_EQ(formatImportSummary(r)[0], "Netlist: placed 3 devices in 12 gates, as 2 cells placed 6 times "
                                         "(6 networks drawn without a stack)");
}

TEST_F(ImportEntryTest, ASecondCellOfOneNameIsIgnored) {
    Netlist n;
    addCell(n, "c", {"p"});
    // The second body has one port more, so the two cannot be confused. It is added last, which
    // keeps the reference valid for the comparison further down.
    Definition& second = addCell(n, "c", {"p", "q"});
    n.top.instances = {instance("u1", "c", {"x"})};
    const NetlistImportResult r = run(n);
    EXPECT_EQ(r.warnings, (Lines{"'c' is defined twice; the second is ignored"}));
    EXPECT_EQ(r.cells, 1u);
    for (const Visit& v : visits) EXPECT_NE(v.definition, &second);
    // One visit for the first c and one for the top level.
    EXPECT_EQ(visits.size(), 2u);
    EXPECT_EQ(liveGroupDefs(), 1u);
    EXPECT_EQ(groups(ctx).size(), 1u);
}

TEST_F(ImportEntryTest, ACellSeesOnlyTheCellsBeforeIt) {
    Netlist n;
    Definition& first = addCell(n, "first", {"p"});
    // The cell uses one that is defined after it. Cells are drawn in list order, so its instance
    // finds no entry in the table.
    first.instances = {instance("u", "later", {"p"})};
    addCell(n, "later", {"p"});
    n.top.instances = {instance("u1", "first", {"x"})};
    run(n);
    ASSERT_EQ(visits.size(), 3u);
    // The table grows by one name after each cell, and the top level sees it complete.
    EXPECT_TRUE(visits[0].cellsKnown.empty());
    EXPECT_EQ(visits[1].cellsKnown, (Lines{"first"}));
    EXPECT_EQ(visits[2].cellsKnown, (Lines{"first", "later"}));
}

TEST_F(ImportEntryTest, PinsFollowInputsThenOutputsAndMismatchesAreReported) {
    Netlist n;
    addCell(n, "c", {"a"}, {"y"});
    addCell(n, "wide", {"a", "b"}, {"y"});
    const Definition& c = n.definitions[0].body;
    const Definition& wide = n.definitions[1].body;
    // Three nets for the wide cell agree with its declaration, so the reported mismatch can come
    // from the drawing alone.
    n.top.instances = {instance("u1", "c", {"x", "z"}), instance("u2", "wide", {"x", "x", "z"})};
    // The cell's Output marker gets the lower component index, so it is the first entry of the IO list.
    after[&c] = [](Importer& im) {
        Context& k = im.context;
        // Freeing both markers' slots lets the next additions reuse them, highest slot first,
        // which is how the index order gets turned round.
        for (const std::uint32_t idx : im.components) k.removeComponent(idx);
        // The removed indices must leave the importer's list as well, or they would be taken for
        // components it drew.
        im.components.clear();
        im.addComponent(ComponentType::Output, 2, {128, 0}); // the highest free slot
        im.addComponent(ComponentType::Gnd, 3, {0, 96});     // the other one
        im.addComponent(ComponentType::Input, 0, {-128, 0}); // appended
        // Checks the arrangement itself: if slots were reused differently, the pin order below
        // would prove nothing.
        EXPECT_LT(im.components[0], im.components[2]);
        return true;
    };
    // The wide cell draws one marker fewer than it declares.
    after[&wide] = [](Importer& im) {
        // Outputs are drawn after inputs, so the last component is the Output marker: 3 ports
        // declared, 2 drawn.
        im.context.removeComponent(im.components.back());
        im.components.pop_back();
        return true;
    };
    std::vector<std::uint64_t> pinsOfC;
    // The table is passed to the placement step, so the pins are copied out from there.
    after[&n.top] = [&](Importer& im) {
        pinsOfC = im.cells->at("c").pins;
        EXPECT_EQ(im.cells->at("wide").pins.size(), 2u);
        return true;
    };
    const NetlistImportResult r = run(n);
    EXPECT_EQ(r.warnings, (Lines{"'wide' declares 3 port(s) but was drawn with 2"}));
    // Entry i is the place in the group's IO list of the i-th declared port. The list begins with
    // the Output, so the input a maps to 1 and the output y to 0.
    EXPECT_EQ(pinsOfC, (std::vector<std::uint64_t>{1, 0}));
}

TEST_F(ImportEntryTest, TemplatesNoInstanceTookOverAreRemoved) {
    Netlist n;
    addCell(n, "inner", {"p"});
    Definition& outer = addCell(n, "outer", {"p"});
    // The template of inner lies in the target context, so this instance gets a linked copy and
    // the template itself stays unclaimed.
    outer.instances = {instance("i", "inner", {"p"})};
    addCell(n, "unused", {"p"});
    n.top.instances = {instance("u1", "outer", {"x"})};
    const NetlistImportResult r = run(n);

    // Placed only inside another cell: removed without a word; placed nowhere: reported.
    EXPECT_EQ(r.warnings, (Lines{"'unused' is defined but never placed, and is not drawn"}));
    const auto placed = groups(ctx);
    // Both unclaimed templates, inner and unused, are gone from the target, leaving the one that
    // u1 took over.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(doc->group_defs.at(placed[0]->group_index).name, "outer");
    ASSERT_NE(groupDefNamed("inner"), nullptr) << "the linked copy inside outer keeps it";
    EXPECT_EQ(groupDefNamed("unused"), nullptr);
    // outer and inner. A definition lives as long as some placement of it does, so unused lost its
    // definition with its template.
    EXPECT_EQ(liveGroupDefs(), 2u);
    // The count is of cells drawn, including the one whose template was removed afterwards.
    EXPECT_EQ(r.cells, 3u);
}

TEST_F(ImportEntryTest, TemplatesGoAlsoWhenTheTopLevelDrawsNothing) {
    // Left standing, every template would lie at the origin on the others' pins.
    Netlist n;
    addCell(n, "c", {"p"});
    n.top.instances = {instance("u1", "missing", {"x"})};
    // The top level reports failure with a warning but no error. The import therefore ends
    // normally instead of rolling back, and the clean-up of templates has to happen on this path
    // as well.
    after[&n.top] = [](Importer& im) {
        im.warnings.push_back("the netlist has no transistor networks to place");
        return false;
    };
    options.select_placed = true;
    const NetlistImportResult r = run(n);
    EXPECT_TRUE(r.errors.empty());
    // The clean-up's message comes before the top level's own.
    EXPECT_EQ(r.warnings, (Lines{"'c' is defined but never placed, and is not drawn",
                                 "the netlist has no transistor networks to place"}));
    EXPECT_EQ(groups(ctx).size(), 0u);
    // Selecting was asked for in the options, so an empty selection shows that the step was
    // skipped.
    EXPECT_EQ(ctx.countSelectedComponents(), 0u) << "no finishing step";
}

// ---- roll-back -----------------------------------------------------------------------------------------

class ImportRollBackTest : public ImportEntryTest {
protected:
    void SetUp() override {
        // Some drawing of the user's: a transistor wired to a rail, a group with contents, a layer.
        const std::uint32_t t = ctx.addComponent(ComponentType::Nmos, {0, 0}, 0, false);
        const std::uint32_t g = ctx.addComponent(ComponentType::Gnd, {0, 200}, 0, false);
        ctx.connectVertices(ctx.components[t].connected[1], ctx.components[g].connected[0]);
        // Here the call makes a definition and a context along with the group, which the next
        // lines fill in.
        const std::uint32_t group = ctx.addComponent(ComponentType::Group, {400, 0}, 0, true);
        doc->group_defs[ctx.components[group].group_index].name = "mine";
        doc->contexts[ctx.components[group].context_index]->addComponent(ComponentType::Input, {0, 0}, 0,
                                                                         false);
        // The group's IO list has to be rebuilt after the marker was added, so that the recorded
        // text has a group with a port.
        doc->rebuildGroupIo(ctx, group);
        doc->addTraceLayer("metal", 0xff0000ffu);
        ctx.selectComponent(ctx.components[t], true);
        // The records come last, after every edit including the selection; taken earlier, they
        // would differ from the document before any import ran.
        before = doc->documentText("");
        contextsBefore = doc->contexts.size();
        revisionBefore = ctx.revision;
    }

    std::string before;
    // Contexts are counted apart from the text, and the revision is kept because undoing an edit
    // by further edits could restore the content yet leave the counter raised.
    std::size_t contextsBefore = 0;
    std::uint64_t revisionBefore = 0;
};

TEST_F(ImportRollBackTest, ErrorsOfTwoCellsLeaveTheDocumentAsItWas) {
    Netlist n;
    addCell(n, "a", {"p"}, {"q"});
    addCell(n, "fine", {"p"});
    addCell(n, "b", {"p"});
    const Definition& a = n.definitions[0].body;
    const Definition& b = n.definitions[2].body;
    n.top.instances = {instance("u1", "a", {"x", "y"})};
    // The message is captured by value because the returned hook outlives this call.
    auto fail = [&](const std::string& what) {
        return [what](Importer& im) {
            // A layer belongs to the workspace and not to the context being drawn, so the
            // roll-back has to reach beyond the cells' contexts.
            im.context.workspace->addTraceLayer("replayed", 0xff0080ffu);
            im.addVertex({1, 2});
            im.errors.push_back(what);
            im.warnings.push_back("kept");
            return false;
        };
    };
    after[&a] = fail("first");
    after[&b] = fail("second");
    const NetlistImportResult r = run(n);
    // The first error does not stop the cells after it, so one run reports the faults of both; the
    // good cell between them is drawn too.
    EXPECT_EQ(r.errors, (Lines{"in 'a': first", "in 'b': second"}));
    EXPECT_EQ(r.warnings, (Lines{"in 'a': kept", "in 'b': kept"}));
    EXPECT_EQ(visits.size(), 3u) << "every cell is drawn and checked; the top level is not";
    // The result keeps its messages but no counts or indices, which would refer to things that no
    // longer exist.
    EXPECT_EQ(r.cells, 0u);
    EXPECT_TRUE(r.components.empty());
    EXPECT_EQ(doc->documentText(""), before);
    EXPECT_EQ(doc->contexts.size(), contextsBefore);
    EXPECT_EQ(doc->current, &ctx);
    EXPECT_EQ(ctx.revision, revisionBefore) << "no edit shows as an unsaved change";

    // The document works on: a second import draws.
    after.clear();
    // The same netlist without the failing hooks, to show that the roll-back left no names, slots
    // or contexts that hinder a new import.
    const NetlistImportResult again = run(n);
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(again.cells, 3u);
    EXPECT_NE(doc->documentText(""), before);
}

TEST_F(ImportRollBackTest, AnExceptionInTheMiddleOfADrawingIsRethrownAfterTheRollBack) {
    Netlist n;
    addCell(n, "c", {"p"});
    n.top.inputs = {"x"};
    n.top.instances = {instance("u1", "c", {"x"})};
    after[&n.top] = [](Importer& im) -> bool {
        // A real edit comes before the failure, and the cell c is already complete by then, so
        // both the target and the cell's context have something to undo.
        im.addComponent(ComponentType::Nmos, 0, {64, 64});
        // An index 7 beyond the end of the component list, which makes the importer itself throw.
        im.movePinTo(static_cast<std::uint32_t>(im.context.components.size()) + 7, 0, false, {});
        return true;
    };
    EXPECT_THROW(run(n), std::out_of_range);
    EXPECT_EQ(doc->documentText(""), before);
    EXPECT_EQ(doc->contexts.size(), contextsBefore);

    // The same for a flat import, which needs no document.
    Netlist flat;
    flat.top.inputs = {"x"};
    after[&flat.top] = [](Importer& im) -> bool {
        im.addVertex({0, 0});
        // A different exception type from the one above, which shows that the caller gets the
        // original exception and not a replacement.
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(run(flat), std::runtime_error);
    EXPECT_EQ(doc->documentText(""), before);
}

TEST_F(ImportRollBackTest, AFailureInsideAGroupTheUserIsLookingAtReturnsTheView) {
    // The user looks at a context the import never touches; a failed import leaves the view there.
    const Component& group = *groups(ctx).at(0);
    ASSERT_TRUE(doc->enterGroup(group));
    Context* shown = doc->current;
    const std::vector<std::uint32_t> path = doc->contextPath;
    // Recorded again, since SetUp took its text before the view moved into the group.
    before = doc->documentText("");
    Netlist n;
    Definition& c = addCell(n, "c", {"p"});
    n.top.instances = {instance("u1", "c", {"x"})};
    after[&c] = [](Importer& im) {
        im.errors.push_back("no");
        return false;
    };
    // The target is the outer context, while the document shows the group. The import has to work
    // with a target that is not the current context.
    const NetlistImportResult r =
        detail::importNetlist(ctx, n, options, [this](Importer& im) { return fakePlace(im); });
    EXPECT_EQ(r.errors, (Lines{"in 'c': no"}));
    // Both the context shown and the path leading to it have to survive, as the path is what leads
    // back out of the group.
    EXPECT_EQ(doc->current, shown);
    EXPECT_EQ(doc->contextPath, path);
    EXPECT_EQ(doc->documentText(""), before);
}

// ---- summary lines -------------------------------------------------------------------------------------

TEST(ImportSummary, CountsAndWarnings) {
    struct Case {
        const char* name;
        NetlistImportResult result;
        Lines lines;
    };
    // The argument order is devices, gates, cells, placements, unstructured, which is the order to
    // read the numbers below in.
    auto counts = [](std::uint32_t devices, std::uint32_t gates, std::uint32_t cells,
                     std::uint32_t placements, std::uint32_t unstructured) {
        NetlistImportResult r;
        r.devices = devices;
        r.gates = gates;
        r.cells = cells;
        r.placements = placements;
        r.unstructured = unstructured;
        return r;
    };
    // Warnings are numbered from 1, so a line shows directly which one was kept or dropped.
    auto warned = [](std::size_t n) {
        NetlistImportResult r;
        for (std::size_t i = 1; i <= n; ++i) r.warnings.push_back("w" + std::to_string(i));
        return r;
    };
    // The cases sit on the borders of the wording. The part about cells appears when either the
    // cells or the placements are not 0, and each of the two words has its own plural. Five
    // warnings are listed in full; from the sixth on, a last line gives the number left out, 7 - 5
    // = 2.
    const Case cases[] = {
        {"nothing", counts(0, 0, 0, 0, 0), {"Netlist: placed 0 devices in 0 gates"}},
        {"one device stays plural", counts(1, 1, 0, 0, 0), {"Netlist: placed 1 devices in 1 gate"}},
        {"cells", counts(6, 2, 3, 1, 0), {"Netlist: placed 6 devices in 2 gates, as 3 cells placed 1 time"}},
        {"placements without cells",
         counts(0, 0, 0, 2, 0),
         {"Netlist: placed 0 devices in 0 gates, as 0 cells placed 2 times"}},
        {"a cell placed nowhere",
         counts(0, 0, 1, 0, 0),
         {"Netlist: placed 0 devices in 0 gates, as 1 cell placed 0 times"}},
        {"one unstructured",
         counts(4, 1, 0, 0, 1),
         {"Netlist: placed 4 devices in 1 gate (1 network drawn without a stack)"}},
        {"two unstructured with cells",
         counts(4, 3, 1, 1, 2),
         {"Netlist: placed 4 devices in 3 gates, as 1 cell placed 1 time (2 networks drawn without a "
          "stack)"}},
        {"five warnings",
         warned(5),
         {"Netlist: placed 0 devices in 0 gates", "  w1", "  w2", "  w3", "  w4", "  w5"}},
        {"six warnings",
         warned(6),
         {"Netlist: placed 0 devices in 0 gates", "  w1", "  w2", "  w3", "  w4", "  w5",
          "  ... and 1 more"}},
        {"seven warnings",
         warned(7),
         {"Netlist: placed 0 devices in 0 gates", "  w1", "  w2", "  w3", "  w4", "  w5",
          "  ... and 2 more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole lists are compared, so an extra line fails as well as a wrong one.
        EXPECT_EQ(formatImportSummary(c.result), c.lines);
    }
}

} // namespace
} // namespace editor::detail
