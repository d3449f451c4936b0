// Random drawings whose pins share points (rails on channel points, transistors in series on one point,
// Inputs on gates, three pins and more on one point, the whole circuit inside a group now and then),
// with some wires on a second trace layer that is editable, locked, hidden or both; each selection
// copied by a paste into a new drawing, by duplicating and by grouping: the copied pins keep their
// places and partners, the truth table stays the drawing's, and the wires on a hidden or locked layer
// stay as they were (checked by copy_check.h, which shares no code with the copy paths). Copies take no
// such wire, so their joins and truth table are those of the drawing without them; grouping keeps
// them outside, joined to the group's pins, or refuses a selection that one of them joins. A drawing
// inside a group is also entered and a region of it grouped, port markers and all: the markers stay
// ports on their level, so the placement keeps its pins and the wires outside, the truth table at the
// top stays the drawing's, and undo and redo take the grouping as one step.
//
// The normal run takes 200 drawings from seed 1. QUORREL_COPY_JOIN_CASES=<count> takes any number and
// QUORREL_COPY_JOIN_SEED=<seed> another first seed; a failure names its seed.
#include "editor/document.h"
#include "editor/record_delta.h"

#include "copy_check.h"
#include "nets_apart.h"
#include "quiet_output.h"
#include "shared_point_drawer.h"
#include "verilog_fixture.h"

#include "core/json.h"
#include "test_support/property_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using editor::Component;
using editor::ComponentType;
using editor::Context;

constexpr std::uint32_t defaultCases = 200;
using drawing::kSecondLayer;
using drawing::SharedPointDrawer;
constexpr const char* kEmptyDrawing =
    R"({"contexts":[{"context":0}],"trace_layers":[{"id":0,"name":"metal"},{"id":1,"name":"poly"}]})";

class CopyJoinsProperty : public ::testing::Test, public verilog_test::ClipboardDrawing {
protected:
    // A random drawing of one to two gates over one to three inputs, drawn flat or inside a group
    // whose pins the root's Inputs and Output share or are wired to, its second trace layer editable,
    // locked, hidden or both. Returns its saved text.
    std::string drawing(std::uint32_t seed) {
        std::mt19937 rng(seed);
        const auto below = [&](std::uint32_t n) {
            return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
        };
        const morl::netlist::Definition body = drawing::emptyForRandomGates(*doc, seed, rng);
        const std::uint32_t state = below(4);
        doc->trace_layers[kSecondLayer].locked = (state & 1) != 0;
        doc->trace_layers[kSecondLayer].visible = (state & 2) == 0;
        Context& root = ctx();
        if (below(3) != 0) {
            SharedPointDrawer(root, rng).draw(body, true);
        } else {
            const std::uint32_t g = root.addComponent(ComponentType::Group, {640, 320}, 0, true);
            Context& contents = *doc->contexts.at(root.components[g].context_index);
            SharedPointDrawer(contents, rng).draw(body, true);
            EXPECT_TRUE(doc->rebuildGroupIo(root, g));
            const editor::GroupDef& def = doc->group_defs.at(root.components[g].group_index);
            SharedPointDrawer outside(root, rng);
            // The placement's pins are the anchors of the root's nets: its ports come to them.
            for (std::size_t p = 0; p < def.io.size(); ++p) {
                const Component& port = contents.components.at(def.io[p].component);
                const float y = 160.0f * static_cast<float>(p);
                const std::uint32_t k =
                    root.addComponent(port.type, {port.type == ComponentType::Input ? 0.0f : 1280.0f, y},
                                      static_cast<std::uint8_t>(outside.below(8)), false);
                root.components[k].name = port.name;
                const std::uint32_t pinVertex = root.components[g].connected.at(p);
                if (outside.below(2) == 0) {
                    copycheck::putPinOn(root, k, 0, pinVertex);
                } else {
                    outside.connect(root.components[k].connected.at(0), pinVertex);
                }
            }
        }
        const std::string text = doc->documentText("");
        open(text);
        EXPECT_EQ(doc->documentText(""), text) << "the drawing loads as it was drawn";
        return text;
    }

    // Selects the components and wire vertices the mask bits give (bit i for the i-th of them in
    // index order); all of them without a mask.
    void select(const std::vector<bool>* mask, bool ports) {
        std::size_t i = 0;
        for (Component& c : ctx().components) {
            if (c.invalid()) continue;
            const bool port = c.type == ComponentType::Input || c.type == ComponentType::Output;
            if ((!mask || (*mask)[i]) && (ports || !port)) ctx().selectComponent(c, true);
            ++i;
        }
        for (editor::Vertex& v : ctx().vertices) {
            if (v.invalid() || v.component()) continue;
            if (!mask || (*mask)[i]) ctx().selectVertex(v, true);
            ++i;
        }
    }

    // The most selected points (selected wire vertices or pins of selected components, but for the
    // components listed as staying) that one wire copies leave ends on: 0, 1, or 2 when it joins two of
    // them.
    int selectedEndsOfAWireLeft(const std::vector<std::uint32_t>& staying = {}) {
        std::vector<bool> inside(ctx().vertices.size(), false);
        for (const std::uint32_t v : copycheck::selectedWireVertices(ctx())) inside[v] = true;
        for (const std::uint32_t k : copycheck::selectedComponents(ctx())) {
            if (std::find(staying.begin(), staying.end(), k) != staying.end()) continue;
            for (const std::uint32_t v : ctx().components[k].connected) inside.at(v) = true;
        }
        int most = 0;
        for (const editor::Segment& s : ctx().segments) {
            if (s.invalid() || copycheck::takenByCopies(ctx(), s)) continue;
            const int ends = (inside.at(s.a) ? 1 : 0) + (s.b != s.a && inside.at(s.b) ? 1 : 0);
            most = std::max(most, ends);
        }
        return most;
    }

    // The group placement of the top level, for a drawing made inside one; InvalidIndex otherwise.
    std::uint32_t placementAtTheTop() {
        for (const Component& c : ctx().components)
            if (c.valid() && c.type == ComponentType::Group) return c._index;
        return InvalidIndex;
    }

    enum class InnerGrouping { grouped, refused, nothing };

    // Enters placement g, selects a random region of its contents, port markers included, and groups it
    // as the edit tool does (the group's pins following its ports after): grouped, the placement keeps
    // its pins and the wires around it, and the truth table at the top stays `table`; refused, nothing
    // changes. Undo and redo each take one step.
    InnerGrouping groupInside(std::uint32_t g, std::mt19937& rng, const std::string& table) {
        const auto everyWire = [](const editor::Segment&) { return true; };
        const std::vector<std::uint32_t> pins = ctx().components[g].connected;
        const editor::GroupDef def = doc->group_defs.at(ctx().components[g].group_index);
        const std::vector<copycheck::WireRecord> around = copycheck::wires(ctx(), everyWire);
        EXPECT_TRUE(doc->enterGroup(ctx().components[g]));
        const std::uint32_t k = ctx().index;
        // The ports are what the definition's pins name.
        std::vector<std::uint32_t> ports;
        for (const editor::IoEntry& e : def.io) ports.push_back(e.component);
        const std::size_t elements =
            copycheck::allComponents(ctx()).size() + copycheck::allWireVertices(ctx()).size();
        std::vector<bool> mask(elements);
        for (std::size_t i = 0; i < elements; ++i) mask[i] = rng() % 2 == 0;
        select(&mask, true);
        portsInRegion_ = 0;
        std::size_t others = copycheck::selectedWireVertices(ctx()).size();
        for (const std::uint32_t c : copycheck::selectedComponents(ctx())) {
            const bool port = std::find(ports.begin(), ports.end(), c) != ports.end();
            portsInRegion_ += port ? 1 : 0;
            others += port ? 0 : 1;
        }
        const int selectedEnds = selectedEndsOfAWireLeft(ports);
        const std::string before = doc->documentText("");
        const std::string clashBefore = netsapart::firstClash(*doc);
        log.lines.clear();
        std::uint32_t n = InvalidIndex;
        {
            editor::HistoryScope scope(doc->history, std::make_unique<editor::RecordDelta>("group", 1));
            n = doc->groupFromSelection();
            EXPECT_EQ(doc->syncGroupPorts(k), 0u) << "the ports stay";
        }
        if (n == InvalidIndex) {
            EXPECT_EQ(doc->documentText(""), before);
            EXPECT_EQ(log.lines.size(), 1u);
            if (others == 0 && portsInRegion_ > 0) {
                EXPECT_NE(log.lines.at(0).find("is a port of the group being edited"), std::string::npos)
                    << log.lines.at(0);
                return InnerGrouping::refused;
            }
            if (selectedEnds == 2) {
                EXPECT_NE(log.lines.at(0).find(", joins two points of the selection"), std::string::npos)
                    << log.lines.at(0);
                return InnerGrouping::refused;
            }
            EXPECT_EQ(others, 0u) << log.lines.at(0);
            return InnerGrouping::nothing;
        }
        EXPECT_NE(selectedEnds, 2);
        EXPECT_EQ(log.lines, std::vector<std::string>{});
        EXPECT_EQ(netsapart::clashAfterGrouping(clashBefore, *doc), "") << "grouping drew two nets joined";
        for (const std::uint32_t p : ports) {
            EXPECT_TRUE(ctx().components.at(p).valid()) << "port " << p << " stays on its level";
        }
        const std::string after = doc->documentText("");
        EXPECT_TRUE(doc->leaveGroup());
        EXPECT_EQ(ctx().components[g].connected, pins);
        EXPECT_EQ(doc->group_defs.at(ctx().components[g].group_index).io.size(), def.io.size());
        EXPECT_EQ(copycheck::wires(ctx(), everyWire), around);
        EXPECT_EQ(copycheck::truthTable(*doc), table);
        expectSavesAsItLoads();
        doc->history.undo();
        EXPECT_EQ(doc->documentText(""), before) << "undone";
        doc->history.redo();
        EXPECT_EQ(doc->documentText(""), after) << "redone";
        return InnerGrouping::grouped;
    }

    std::size_t portsInRegion_ = 0; // of the last inner grouping
};

TEST_F(CopyJoinsProperty, CopiesKeepThePinsThatSharedAPointAndTheTruthTable) {
    const testquiet::QuietOutput quiet;
    const test_support::Seeds seeds = test_support::seedsFromEnvironment(
        "QUORREL_COPY_JOIN_SEED", 1, "QUORREL_COPY_JOIN_CASES", defaultCases);
    std::uint32_t grouped = 0;
    std::uint32_t besideWiresLeft = 0; // groupings with such a wire at the border
    std::uint32_t refused = 0;
    std::uint32_t innerGrouped = 0;
    std::uint32_t innerPortsKept = 0; // of them with port markers selected
    std::uint32_t innerRefused = 0;
    std::uint32_t sharedPoints = 0;
    std::uint32_t wiresLeft = 0;
    for (const std::uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string text = drawing(seed);
        const std::string table = copycheck::truthTable(*doc);
        ASSERT_NE(table, "none");
        for (const editor::Vertex& v : ctx().vertices) {
            std::size_t pins = 0;
            for (const editor::NodeRef& r : v.connected) pins += r.type != ComponentType::Wire;
            sharedPoints += v.valid() && pins > 1;
        }
        const std::vector<copycheck::WireRecord> left = copycheck::wiresLeftByCopies(ctx());
        wiresLeft += static_cast<std::uint32_t>(left.size());
        // What a copy of everything computes: the drawing without the wires copies leave.
        for (const copycheck::WireRecord& w : left) ctx().removeSegment(std::get<0>(w));
        const std::string copiedTable = copycheck::truthTable(*doc);
        open(text);

        std::mt19937 rng(seed);
        std::size_t elements =
            copycheck::allComponents(ctx()).size() + copycheck::allWireVertices(ctx()).size();
        std::vector<bool> mask(elements);
        for (std::size_t i = 0; i < elements; ++i) mask[i] = rng() % 2 == 0;
        const bool all = rng() % 3 == 0;
        const std::vector<bool>* chosen = all ? nullptr : &mask;

        select(chosen, true);
        const std::string original = copycheck::pinJoins(ctx(), copycheck::selectedComponents(ctx()),
                                                         copycheck::selectedWireVertices(ctx()), true);
        {
            SCOPED_TRACE("pasted into a new drawing");
            doc->copyToClipboard({32, 48});
            open(kEmptyDrawing);
            ASSERT_TRUE(doc->pasteFromClipboard({-160, 512}));
            EXPECT_EQ(copycheck::pinJoins(ctx(), copycheck::allComponents(ctx()),
                                          copycheck::allWireVertices(ctx())),
                      original);
            if (all) {
                EXPECT_EQ(copycheck::truthTable(*doc), copiedTable);
            }
            EXPECT_EQ(log.lines, std::vector<std::string>{});
            expectSavesAsItLoads();
        }
        {
            SCOPED_TRACE("duplicated");
            open(text);
            select(chosen, true);
            ctx().duplicateSelection();
            EXPECT_EQ(copycheck::pinJoins(ctx(), copycheck::selectedComponents(ctx()),
                                          copycheck::selectedWireVertices(ctx())),
                      original);
            EXPECT_EQ(copycheck::wiresLeftByCopies(ctx()), left);
            expectSavesAsItLoads();
            if (all) {
                ctx().verticesToggleSelection();
                ctx().componentsToggleSelection();
                ctx().deleteSelection();
                EXPECT_EQ(copycheck::wiresLeftByCopies(ctx()), left) << "deleting the originals";
                EXPECT_EQ(copycheck::truthTable(*doc), copiedTable);
            }
        }
        {
            SCOPED_TRACE("grouped, the ports outside");
            open(text);
            select(chosen, false);
            const std::string inside = copycheck::pinJoins(ctx(), copycheck::selectedComponents(ctx()),
                                                           copycheck::selectedWireVertices(ctx()));
            const std::string before = doc->documentText("");
            const std::string clashBefore = netsapart::firstClash(*doc);
            const int selectedEnds = selectedEndsOfAWireLeft();
            const std::uint32_t n = doc->groupFromSelection();
            if (selectedEnds == 2) {
                EXPECT_EQ(n, InvalidIndex);
                const std::string state = doc->trace_layers[kSecondLayer].locked ? "locked" : "hidden";
                EXPECT_EQ(log.lines,
                          std::vector<std::string>{"event: cannot group: a wire on poly, which is " + state +
                                                   ", joins two points of the selection"});
                ++refused;
            } else if (n == InvalidIndex) {
                const std::vector<std::string> nothing{
                    "event: nothing to group (the selection is empty, or on a hidden or locked layer)"};
                EXPECT_TRUE(log.lines.empty() || log.lines == nothing) << log.lines.front();
            }
            if (n == InvalidIndex) {
                EXPECT_EQ(doc->documentText(""), before);
                continue; // refused, nothing to group, or pinless placements alone
            }
            ++grouped;
            EXPECT_EQ(netsapart::clashAfterGrouping(clashBefore, *doc), "")
                << "grouping drew two nets joined";
            besideWiresLeft += selectedEnds == 1;
            EXPECT_EQ(copycheck::wiresLeftByCopies(ctx()), left);
            const Context& contents = *doc->contexts.at(ctx().components[n].context_index);
            std::vector<std::uint32_t> copied;
            for (const std::uint32_t k : copycheck::allComponents(contents))
                if (contents.components[k].type != ComponentType::IO) copied.push_back(k);
            EXPECT_EQ(copycheck::pinJoins(contents, copied, copycheck::allWireVertices(contents)), inside);
            EXPECT_EQ(copycheck::truthTable(*doc), table);
            EXPECT_EQ(log.lines, std::vector<std::string>{});
            expectSavesAsItLoads();
        }
        open(text);
        if (const std::uint32_t g = placementAtTheTop(); g != InvalidIndex) {
            SCOPED_TRACE("grouped inside the group, the ports in the region");
            const InnerGrouping outcome = groupInside(g, rng, table);
            innerGrouped += outcome == InnerGrouping::grouped;
            innerPortsKept += outcome == InnerGrouping::grouped && portsInRegion_ > 0;
            innerRefused += outcome == InnerGrouping::refused;
        }
        if (HasFailure()) break;
    }
    std::cerr << seeds.size() << " drawings, " << sharedPoints << " points holding two pins or more, "
              << wiresLeft << " wires on a hidden or locked layer, " << grouped << " groupings ("
              << besideWiresLeft << " beside such a wire), " << refused << " refused for one; inside a group "
              << innerGrouped << " groupings (" << innerPortsKept << " with port markers in the region), "
              << innerRefused << " refused\n";
}

} // namespace
