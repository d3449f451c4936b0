// What the import draws passes the editor's own checks: every wire lies on a trace layer the document
// has, vias join two layers, and no two wires of one layer cross or touch where they are not joined.
#include "document_fixture.h"

#include "netlist_importer.h"

#include "editor/document.h"
#include "editor/history.h"
#include "editor/junction_check.h"
#include "editor/layer_check.h"
#include "editor/netlist_import.h"
#include "editor/record_delta.h"

#include "core/files.h"
#include "morl/netlist/reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string examplesDir = QUORREL_REPO_ROOT "examples/";

// The menu's options: unstructured parts allowed.
editor::NetlistImportOptions menuOptions() {
    editor::NetlistImportOptions options;
    options.allow_unstructured = true;
    return options;
}

std::string describe(const std::vector<editor::LayerIssue>& issues) {
    std::string text;
    for (const editor::LayerIssue& i : issues)
        text += "ctx " + std::to_string(i.context) + " vertex " + std::to_string(i.vertex) + ": " +
                i.message + "\n";
    return text;
}

std::string describe(const std::vector<editor::JunctionIssue>& issues) {
    std::string text;
    for (const editor::JunctionIssue& i : issues)
        text += "ctx " + std::to_string(i.context) + " wires " + std::to_string(i.segmentA) + "+" +
                std::to_string(i.segmentB) + " at (" + std::to_string(i.pos.x) + ", " +
                std::to_string(i.pos.y) + "): " + i.message + "\n";
    return text;
}

editor::NetlistImportResult importExample(editor::Document& doc, const std::string& name) {
    return editor::importNetlist(*doc.current,
                                 morl::netlist::readText(core::readFile(examplesDir + name + ".netlist")),
                                 menuOptions());
}

// The wires of the current context on each trace layer, and the vias.
struct LayerCounts {
    std::vector<std::uint32_t> wires;
    std::uint32_t vias = 0;
};

LayerCounts layerCounts(const editor::Document& doc) {
    LayerCounts counts;
    for (const editor::Segment& s : doc.current->segments) {
        if (s.invalid()) continue;
        if (counts.wires.size() <= s.layer) counts.wires.resize(s.layer + 1, 0);
        ++counts.wires[s.layer];
    }
    for (const editor::Vertex& v : doc.current->vertices) counts.vias += v.valid() && v.via ? 1 : 0;
    return counts;
}

std::vector<std::string> layerNames(const editor::Document& doc) {
    std::vector<std::string> names;
    for (const editor::TraceLayer& layer : doc.trace_layers) names.push_back(layer.name);
    return names;
}

TEST(ImportChecks, TheExamplesImportIntoANewDocumentWithNothingToReport) {
    // Which examples have wires that meet without being joined, parted onto a second layer.
    const struct {
        const char* name;
        bool parted;
    } cases[] = {{"inverter", false}, {"nand", true}, {"full_adder", true}, {"sr_latch", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docfix::Base base;
        std::unique_ptr<editor::Document> doc = base.open();
        ASSERT_TRUE(doc->trace_layers.empty());
        const editor::NetlistImportResult result = importExample(*doc, c.name);
        ASSERT_TRUE(result.errors.empty()) << result.errors.front();
        EXPECT_EQ(describe(doc->checkLayers()), "");
        EXPECT_EQ(describe(doc->checkJunctions(nullptr)), "");

        const LayerCounts counts = layerCounts(*doc);
        ASSERT_FALSE(counts.wires.empty());
        EXPECT_GT(counts.wires[0], 0u);
        if (c.parted) {
            EXPECT_EQ(layerNames(*doc), (std::vector<std::string>{"layer 1", "layer 2"}));
            ASSERT_EQ(counts.wires.size(), 2u);
            EXPECT_GT(counts.wires[1], 0u);
            EXPECT_GT(counts.vias, 0u);
        } else {
            EXPECT_EQ(layerNames(*doc), std::vector<std::string>{"layer 1"});
            EXPECT_EQ(counts.wires.size(), 1u);
            EXPECT_EQ(counts.vias, 0u);
        }
    }
}

TEST(ImportChecks, TheDocumentsOwnLayersAreUsedAndASecondIsAddedOnlyForCrossings) {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    doc->addTraceLayer("metal", 0xff0000ffu);
    ASSERT_TRUE(importExample(*doc, "inverter").errors.empty());
    EXPECT_EQ(layerNames(*doc), std::vector<std::string>{"metal"});

    ASSERT_TRUE(importExample(*doc, "full_adder").errors.empty());
    EXPECT_EQ(layerNames(*doc), (std::vector<std::string>{"metal", "layer 1"}));
    EXPECT_EQ(describe(doc->checkLayers()), "");

    // A document with two layers already: the second takes the crossings, and nothing is added.
    docfix::Base otherBase;
    std::unique_ptr<editor::Document> other = otherBase.open();
    other->addTraceLayer("metal", 0xff0000ffu);
    other->addTraceLayer("poly", 0xff00ff00u);
    ASSERT_TRUE(importExample(*other, "sr_latch").errors.empty());
    EXPECT_EQ(layerNames(*other), (std::vector<std::string>{"metal", "poly"}));
    EXPECT_EQ(describe(other->checkLayers()), "");
    EXPECT_EQ(describe(other->checkJunctions(nullptr)), "");
}

TEST(ImportChecks, TheLayersAreMadeInsideTheImportsOneUndoStep) {
    docfix::Base base;
    std::unique_ptr<editor::Document> doc = base.open();
    editor::History& history = doc->history;
    {
        editor::HistoryScope guard(history, std::make_unique<editor::RecordDelta>("import netlist", 1));
        ASSERT_TRUE(importExample(*doc, "full_adder").errors.empty());
    }
    ASSERT_EQ(history.position, 1u);
    EXPECT_EQ(doc->trace_layers.size(), 2u);
    const LayerCounts drawn = layerCounts(*doc);

    history.undo();
    EXPECT_TRUE(doc->trace_layers.empty());
    EXPECT_EQ(doc->current->countSegments(), 0u);
    history.redo();
    EXPECT_EQ(layerNames(*doc), (std::vector<std::string>{"layer 1", "layer 2"}));
    EXPECT_EQ(layerCounts(*doc).wires, drawn.wires);
    EXPECT_EQ(layerCounts(*doc).vias, drawn.vias);
    EXPECT_EQ(describe(doc->checkLayers()), "");
    EXPECT_EQ(describe(doc->checkJunctions(nullptr)), "");
}

TEST(LayerWires, OrthogonalWiresArePartedWhereverTheCheckSeesThemMeet) {
    // Horizontal wires each on a row of their own and vertical wires each on a column of their own, so
    // that no two wires are parallel and touching: crossings, ends on wires, ends meeting on separate
    // vertices near each other, corners and tees sharing a vertex, long wires over many short ones.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        docfix::Base base;
        std::unique_ptr<editor::Document> doc = base.open();
        editor::Context& ctx = *doc->current;
        const morl::netlist::Definition definition;
        auto im = std::make_unique<editor::detail::Importer>(ctx, definition, editor::NetlistImportOptions{},
                                                             nullptr);
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        std::vector<std::uint32_t> corners; // vertices a later wire may end on
        auto end = [&](core::Vec2 at) {
            for (const std::uint32_t v : corners)
                if (im->context.vertices[v].pos == at && pick(0, 1) == 0) return v;
            const std::uint32_t v = im->addVertex(at);
            corners.push_back(v);
            return v;
        };
        const int rows = pick(5, 40);
        const int columns = pick(5, 40);
        for (int k = 0; k < rows + columns; ++k) {
            const bool across = k < rows;
            const float line = static_cast<float>(across ? 2 * k : 2 * (k - rows) + 1) * 8;
            const float from = static_cast<float>(pick(0, 50)) * 8;
            const float to = from + static_cast<float>(pick(1, 60)) * 8;
            // Now and then an end a hair short of where it would meet.
            const float hair = pick(0, 9) == 0 ? 0.03f : 0.0f;
            const core::Vec2 a = across ? core::Vec2{from + hair, line} : core::Vec2{line, from + hair};
            const core::Vec2 b = across ? core::Vec2{to, line} : core::Vec2{line, to};
            im->wire(end(a), end(b));
        }
        const std::uint32_t segments = ctx.countSegments();
        im->layerWires();
        EXPECT_EQ(ctx.countSegments(), segments);
        EXPECT_EQ(describe(doc->checkJunctions(nullptr)), "");
        EXPECT_EQ(describe(doc->checkLayers()), "");
    }
}

} // namespace
