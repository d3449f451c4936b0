// The document file: the text save writes, saving and saving a copy, loading (from the file's text and
// from a parsed value, which must agree), refused files that leave the open document as it was, image
// layers and their names, and clear.
#include "editor/document.h"
#include "editor/record_delta.h"
#include "editor/serialize_elements.h"

#include "circuit_fixture.h"
#include "document_fixture.h"
#include "drawing_fixture.h"

#include "core/files.h"
#include "core/image.h"
#include "core/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::Json;
using editor::ComponentType;
using editor::Context;
using editor::Document;

// A record that changes nothing and is kept.
class PlainRecord : public editor::RecordBase {
public:
    void capture(Document&) override {}
    void undo(Document&) override {}
    void redo(Document&) override {}
};

void recordEdit(Document& doc) {
    editor::HistoryScope scope(doc.history, std::make_unique<PlainRecord>());
}

// Something of everything the file holds: wires, transistors, rails, names and free slots in the root;
// a placed group with its definition and contents; a free definition slot between two live ones;
// three trace layers, one locked and one hidden; two image layers, the second hidden.
void fill(Document& doc, const std::string& folder) {
    std::mt19937 rng(11);
    Context& root = *doc.contexts[0];
    drawing::addRandomDrawing(root, rng, 24, 30, 6);
    root.vertices[root.addVertex()].via = true;
    const std::uint32_t g = root.addComponent(ComponentType::Group, {64, 32}, 1, true);
    root.components[g].name = "u1";
    Context& inner = *doc.contexts[root.components[g].context_index];
    drawing::addRandomDrawing(inner, rng, 6, 5, 2);
    drawing::addComponent(inner, ComponentType::Input, {-32, 0});
    const std::uint32_t spare = doc.addGroupDef();
    const std::uint32_t kept = doc.addGroupDef();
    doc.group_defs[spare] = editor::GroupDef{};
    doc.group_defs[kept].name = "spare \"cell\"";
    doc.group_defs[kept].color = 4;
    doc.group_defs[root.components[g].group_index].name = "nand";
    doc.addTraceLayer("metal", 0xff3060a0u);
    doc.addTraceLayer("poly", 0xff00ff00u);
    doc.addTraceLayer("diffusion", 0xffff0000u);
    doc.trace_layers[1].locked = true;
    doc.trace_layers[2].visible = false;
    editor::ImageLayer below;
    below.fname = folder + "img/die.png";
    below.alpha = 0.25f;
    below.scale = 1.5f;
    below.pos = {-3.5f, 12.0f};
    editor::ImageLayer elsewhere;
    elsewhere.fname = "/photos/other.png";
    doc.imageLayers = {below, elsewhere};
    doc.layerMask = 0b011;
}

std::string readText(const std::string& path) {
    return core::readFile(path);
}

// Everything a refused load must leave as it was.
struct Snapshot {
    std::string text;
    std::string path;
    std::size_t entries;
    std::uint32_t position;
    std::uint32_t savedPosition;
    bool savedValid;
    bool modified;
    const Context* current;

    explicit Snapshot(const Document& doc)
        : text(doc.documentText("")), path(doc.documentPath), entries(doc.history.entries.size()),
          position(doc.history.position), savedPosition(doc.history.savedPosition),
          savedValid(doc.history.savedValid), modified(doc.isModified()), current(doc.current) {}

    void expectSame(const Document& doc) const {
        EXPECT_EQ(doc.documentText(""), text);
        EXPECT_EQ(doc.documentPath, path);
        EXPECT_EQ(doc.history.entries.size(), entries);
        EXPECT_EQ(doc.history.position, position);
        EXPECT_EQ(doc.history.savedPosition, savedPosition);
        EXPECT_EQ(doc.history.savedValid, savedValid);
        EXPECT_EQ(doc.isModified(), modified);
        EXPECT_EQ(doc.current, current);
    }
};

// How a load ended: "" for success, else the exception's kind and text.
std::string outcome(const std::function<void()>& load) {
    try {
        load();
        return "";
    } catch (const editor::load_aborted& e) {
        return std::string("aborted: ") + e.what();
    } catch (const core::json::error& e) {
        return std::string("json: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
}

struct DocumentFile : testing::Test {
    docfix::Base base;
    std::unique_ptr<Document> doc = base.open();

    std::string file(const std::string& name) const { return base.dir.file(name); }

    // Writes the text as a file and loads it.
    std::string loadText(Document& into, const std::string& text, const std::string& name = "in.json") {
        base.write(name, text);
        return outcome([&] { into.load(file(name)); });
    }
    // The same text through the parsed value, as load would take it.
    std::string loadValue(Document& into, const std::string& text, const std::string& name = "in.json") {
        return outcome([&] {
            const Json value = Json::parse(text);
            if (!value.contains("contexts"))
                throw std::runtime_error("Failed to load json: key contexts not exists");
            into.fromJson(value, file(name));
        });
    }
};

TEST_F(DocumentFile, NewDocumentText) {
    doc->clear();
    const std::string path = file("new.json");
    doc->save(path);
    EXPECT_EQ(readText(path), R"({"indexes_contexts":[0],"indexes_groups":null,"contexts":[{"context":0,)"
                              R"("parent":4294967295,"indexes_vertices":null,"indexes_segments":null,)"
                              R"("indexes_components":null,"vertices":null,"segments":null,)"
                              R"("components":null}],"image_layers":null})");
    EXPECT_EQ(doc->documentPath, path);
    EXPECT_FALSE(doc->isModified());
}

TEST_F(DocumentFile, DefinitionSlotsAndOptionalKeys) {
    doc->addGroupDef();
    doc->group_defs[doc->addGroupDef()].index = InvalidIndex;
    const Json j = Json::parse(doc->documentText(""));
    EXPECT_EQ(j.get("indexes_groups").dump(0), "[0,-1]");
    ASSERT_EQ(j.get("group_defs").size(), 1u);
    EXPECT_EQ(j.get("group_defs").at(0).dump(0), editor::groupDefToJson(doc->group_defs[0]).dump(0));
    EXPECT_FALSE(j.contains("trace_layers"));

    doc->group_defs[0].index = InvalidIndex;
    doc->addTraceLayer("m", 0xff0000ffu);
    const Json k = Json::parse(doc->documentText(""));
    EXPECT_EQ(k.get("indexes_groups").dump(0), "[-1,-1]");
    EXPECT_FALSE(k.contains("group_defs")) << "no live definition";
    EXPECT_EQ(k.get("trace_layers").dump(0),
              "[" + editor::traceLayerToJson(doc->trace_layers[0]).dump(0) + "]");
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < k.size(); ++i) keys.push_back(k.keyAt(i));
    EXPECT_EQ(keys, (std::vector<std::string>{"indexes_contexts", "indexes_groups", "contexts",
                                              "trace_layers", "image_layers"}));
}

// The text is written piece by piece; it must be exactly the writer's text of the document's tree, in
// both forms, with each context as contextToJson gives it.
TEST_F(DocumentFile, TextIsTheWritersTextOfTheTree) {
    fill(*doc, "/data/doc/");
    const std::string compact = doc->documentText("/data/doc/");
    doc->settings.beautify_json = true;
    const std::string indented = doc->documentText("/data/doc/");
    const Json tree = Json::parse(compact);
    EXPECT_EQ(tree.dump(0), compact);
    EXPECT_EQ(tree.dump(2), indented);
    EXPECT_NE(indented.find("\n  \"contexts\":[\n    {\n      \"context\":0,"), std::string::npos)
        << "indented by 2";

    const Json& contexts = tree.get("contexts");
    std::size_t item = 0;
    for (const auto& context : doc->contexts) {
        if (!context) continue;
        SCOPED_TRACE(context->index);
        EXPECT_EQ(contexts.at(item++).dump(0), editor::contextToJson(*context).dump(0));
    }
    EXPECT_EQ(item, contexts.size());
    EXPECT_EQ(tree.get("indexes_contexts").dump(0), "[0,1]");
    EXPECT_EQ(tree.get("indexes_groups").dump(0), "[0,-1,2]");
    EXPECT_EQ(tree.get("group_defs").size(), 2u);
    EXPECT_EQ(tree.get("trace_layers").size(), 3u);
    EXPECT_EQ(tree.get("image_layers").dump(0),
              R"([{"fname":"img/die.png","alpha":0.25,"scale":1.5,"x":-3.5,"y":12,"visible":true},)"
              R"({"fname":"/photos/other.png","alpha":1,"scale":1,"x":0,"y":0,"visible":false}])");
}

TEST_F(DocumentFile, ImageNamesWritten) {
    struct Case {
        const char* documentFile;
        const char* image;
        const char* written;
    };
    const Case cases[] = {
        {"/data/doc/circuit.json", "/data/doc/img/die.png", "img/die.png"},
        {"/data/doc/circuit.json", "/photos/die.png", "/photos/die.png"},
        {"circuit.json", "/data/doc/img/die.png", "/data/doc/img/die.png"},
        {"/data/doc/circuit.json", "/data/doc/", "/data/doc/"},
        {"/data/doc/circuit.json", "/data/docs/die.png", "/data/docs/die.png"},
        {"C:\\doc\\circuit.json", "C:\\doc\\die.png", "die.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        editor::ImageLayer layer;
        layer.fname = c.image;
        doc->imageLayers = {layer};
        const Json written = doc->imageLayersToJson(core::directoryPart(c.documentFile));
        EXPECT_EQ(written.at(0).get("fname").asString(""), c.written);
    }
    doc->imageLayers.clear();
    EXPECT_EQ(doc->imageLayersToJson("/data/").type, Json::Type::Null);
}

TEST_F(DocumentFile, VisibilityBitsWritten) {
    doc->imageLayers.resize(17);
    doc->layerMask = ~std::uint64_t{0} & ~(std::uint64_t{1} << 3);
    const Json written = doc->imageLayersToJson("");
    ASSERT_EQ(written.size(), 17u);
    for (std::size_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written.at(i).get("visible").asBool(true), i != 2 && i < 15);
    }
}

TEST_F(DocumentFile, SaveLoadSaveIsByteIdentical) {
    for (const bool beautify : {false, true}) {
        SCOPED_TRACE(beautify);
        auto original = base.open();
        original->settings.beautify_json = beautify;
        fill(*original, base.root());
        const std::string first = file("first.json");
        original->save(first);

        auto copy = base.open();
        copy->settings.beautify_json = beautify;
        copy->load(first);
        const std::string second = file("second.json");
        copy->save(second);
        EXPECT_EQ(readText(second), readText(first));
        EXPECT_EQ(copy->documentText(base.root()), original->documentText(base.root()));
    }
}

// A file of many megabytes goes out a piece at a time and comes back through the large-file reader:
// both texts must still be the whole text, byte for byte, in both layouts.
TEST_F(DocumentFile, LargeFilesSaveAndLoadWhole) {
    for (const bool beautify : {false, true}) {
        SCOPED_TRACE(beautify);
        auto original = base.open();
        original->settings.beautify_json = beautify;
        original->addTraceLayer("metal", 0xff0080ffu); // else the load makes layers from wire colours
        Context& ctx = *original->contexts[0];
        for (std::uint32_t i = 0; i < 30000; ++i) {
            const std::uint32_t v = drawing::addVertexAt(ctx, {static_cast<float>(i) * 0.3f, 7.25f});
            if (i > 0) ctx.connectVertices(v - 1, v);
        }
        const std::string path = file("large.json");
        original->save(path);
        const std::string text = original->documentText(base.root());
        ASSERT_GT(text.size(), std::size_t{4} << 20) << "past the reader's large-file size";
        EXPECT_TRUE(readText(path) == text);

        auto copy = base.open();
        copy->settings.beautify_json = beautify;
        copy->load(path);
        EXPECT_TRUE(copy->documentText(base.root()) == text);
    }
}

TEST_F(DocumentFile, StateAfterLoad) {
    fill(*doc, base.root());
    doc->save(file("doc.json"));
    auto other = base.open();
    other->currentLayer = 2;
    recordEdit(*other);
    other->contexts[0]->addVertex();
    other->load(file("doc.json"));
    EXPECT_EQ(other->documentPath, file("doc.json"));
    EXPECT_TRUE(other->history.entries.empty());
    EXPECT_EQ(other->history.position, 0u);
    EXPECT_TRUE(other->history.savedValid);
    EXPECT_EQ(other->history.savedPosition, 0u);
    EXPECT_FALSE(other->isModified());
    EXPECT_EQ(other->current, other->contexts[0].get());
    EXPECT_TRUE(other->contextPath.empty());
    EXPECT_EQ(other->currentLayer, 0u);
    ASSERT_EQ(other->contexts.size(), doc->contexts.size());
    EXPECT_EQ(other->contexts[1]->parent, 0u);
    EXPECT_EQ(other->group_defs.size(), 3u);
    EXPECT_EQ(other->group_defs[1].index, InvalidIndex);
    EXPECT_EQ(other->group_defs[2].name, "spare \"cell\"");
    ASSERT_EQ(other->trace_layers.size(), 3u);
    EXPECT_TRUE(other->trace_layers[1].locked);
    EXPECT_EQ(other->layerMask, 0b011u);
}

TEST_F(DocumentFile, SaveAndLoadWithoutPathUseSaveJsonInTheBaseFolder) {
    fill(*doc, base.root());
    doc->save();
    EXPECT_EQ(doc->documentPath, base.root() + "save.json");
    EXPECT_EQ(readText(base.root() + "save.json"), doc->documentText(base.root()));
    auto other = base.open();
    other->load();
    EXPECT_EQ(other->documentText(base.root()), doc->documentText(base.root()));
}

TEST_F(DocumentFile, LoadedSlots) {
    const std::string text = R"({"contexts":[
        {"context":0,"vertices":[{"id":0}],"components":[{"id":0,"type":9,"context":3,"group":4}]},
        {"context":3,"parent":0,"components":[{"id":0,"type":9,"context":2,"group":0}]},
        {"context":2,"vertices":[{"id":0,"x":1}]},
        {"context":2,"parent":3,"vertices":[{"id":1,"x":2}]}],
      "group_defs":[{"index":4,"name":"d4"},{"index":0,"name":"d0"}],
      "trace_layers":[{"id":1,"name":"read","r":1,"g":2,"b":3}]})";
    ASSERT_EQ(loadText(*doc, text), "");
    ASSERT_EQ(doc->contexts.size(), 4u);
    EXPECT_EQ(doc->contexts[1], nullptr);
    ASSERT_NE(doc->contexts[2], nullptr);
    EXPECT_EQ(doc->contexts[2]->parent, 3u) << "the later item with index 2";
    ASSERT_EQ(doc->contexts[2]->vertices.size(), 2u);
    EXPECT_EQ(doc->contexts[2]->vertices[1].pos.x, 2.0f);
    EXPECT_EQ(doc->contexts[3]->index, 3u);

    ASSERT_EQ(doc->group_defs.size(), 5u);
    EXPECT_EQ(doc->group_defs[0].name, "d0");
    EXPECT_EQ(doc->group_defs[4].name, "d4");
    EXPECT_EQ(doc->group_defs[4].index, 4u);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(doc->group_defs[i].index, InvalidIndex) << i;

    ASSERT_EQ(doc->trace_layers.size(), 2u);
    EXPECT_EQ(doc->trace_layers[0].name, "");
    EXPECT_EQ(doc->trace_layers[0].color, editor::TraceLayer{}.color);
    EXPECT_EQ(doc->trace_layers[0].id, 0u) << "every layer's id is its position";
    EXPECT_EQ(doc->trace_layers[1].name, "read");
    EXPECT_EQ(doc->trace_layers[1].color, 0xff030201u);
    EXPECT_EQ(doc->trace_layers[1].id, 1u);

    // Ids reach up to 4096 past the list's item count (refused beyond, with the other bounds).
    ASSERT_EQ(loadText(*doc, R"({"contexts":[{"context":0}],"trace_layers":[{"id":0},{"id":4097}]})"), "");
    EXPECT_EQ(doc->trace_layers.size(), 4098u);
}

// A parent no index holds is none, as a missing one is: read modulo 2^32 it would name another level.
TEST_F(DocumentFile, AParentNoIndexHoldsIsNone) {
    for (const char* parent : {"4294967297", "-4294967295", "-1", "4294967295", "1e30"}) {
        SCOPED_TRACE(parent);
        const std::string text =
            R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0},)"
            R"({"id":1,"type":9,"context":2,"group":0}]},{"context":1,"parent":0},{"context":2,"parent":)" +
            std::string(parent) + R"(}],"group_defs":[{"index":0}]})";
        EXPECT_EQ(loadText(*doc, text), "");
        EXPECT_EQ(doc->contexts.at(2)->parent, InvalidIndex);
        EXPECT_EQ(loadValue(*doc, text), "");
        EXPECT_EQ(doc->contexts.at(2)->parent, InvalidIndex);
    }
}

TEST_F(DocumentFile, ForcedOwnIndexes) {
    // A fraction is cut toward zero; the definition and the layer hold their slot as their index, so
    // they are written back under the number they took.
    ASSERT_EQ(loadText(*doc, R"({"contexts":[{"context":0}],"group_defs":[{"index":2.75}],
                                "trace_layers":[{"id":"1.5"}]})"),
              "");
    ASSERT_EQ(doc->group_defs.size(), 3u);
    EXPECT_EQ(doc->group_defs[2].index, 2u);
    ASSERT_EQ(doc->trace_layers.size(), 2u);
    EXPECT_EQ(doc->trace_layers[1].id, 1u);
    doc->save(file("again.json"));
    auto other = base.open();
    other->load(file("again.json"));
    EXPECT_EQ(other->documentText(""), doc->documentText(""));
}

// A file naming the last level the slot bound allows, without trace layers: the layers the load makes
// are written with the document, and the saved file must still load. The far level costs one slot.
TEST_F(DocumentFile, AFileAtTheSlotBoundLoadsAgainAfterSaving) {
    ASSERT_EQ(loadText(*doc, R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":4194303,
                                "group":0}]},{"context":4194303,"parent":0}],"group_defs":[{"index":0}]})"),
              "");
    ASSERT_EQ(doc->contexts.size(), 2u);
    ASSERT_EQ(doc->trace_layers.size(), 1u);
    doc->save(file("bound.json"));
    auto other = base.open();
    EXPECT_EQ(outcome([&] { other->load(file("bound.json")); }), "");
    EXPECT_EQ(other->documentText(""), doc->documentText(""));
}

// Ids past what a list's items explain (accepted up to the bound's floor, as a drawing whose only
// element stands at a high slot can save) are laid out in consecutive slots in the order of their ids:
// the level costs its elements, not its largest id. Every index follows, also a group pin's.
TEST_F(DocumentFile, FarIdsAreMadeDenseInTheirOrder) {
    circuitfix::RecordingLog log;
    auto logged = std::make_unique<Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
    const std::string text =
        R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":0,"connected":[{"idx":2000000,"type":1},
              {"idx":0,"type":0}]},{"id":1,"x":64,"connected":[{"idx":0,"type":0}]},
              {"id":2,"x":-64,"connected":[{"idx":5000,"type":9}]}],
            "segments":[{"id":0,"a":0,"b":1}],
            "components":[{"id":2000000,"type":1,"connected":[0]},
              {"id":5000,"type":9,"context":1,"group":0,"x":-96,"connected":[2]}]},
          {"context":1,"parent":0,"vertices":[{"id":100000,"connected":[{"idx":100000,"type":2}]}],
            "components":[{"id":100000,"type":2,"connected":[100000]}]}],
          "group_defs":[{"index":0,"io":[{"component":100000,"x1":32}]}]})";
    ASSERT_EQ(loadText(*logged, text), "");
    const Context& root = *logged->contexts[0];
    ASSERT_EQ(root.components.size(), 2u);
    EXPECT_EQ(root.components[0].type, editor::ComponentType::Group) << "id 5000 comes first";
    EXPECT_EQ(root.components[0].connected, std::vector<std::uint32_t>{2});
    EXPECT_EQ(root.components[1].type, editor::ComponentType::Input);
    EXPECT_EQ(root.components[1]._index, 1u);
    EXPECT_EQ(root.vertices[0].connected[0], (editor::NodeRef{1, editor::ComponentType::Input}));
    EXPECT_EQ(root.vertices[2].connected[0], (editor::NodeRef{0, editor::ComponentType::Group}));
    EXPECT_EQ(root.vertices.size(), 3u) << "the vertices kept their ids";
    const Context& inner = *logged->contexts[1];
    ASSERT_EQ(inner.vertices.size(), 1u);
    ASSERT_EQ(inner.components.size(), 1u);
    EXPECT_EQ(inner.components[0].connected, std::vector<std::uint32_t>{0});
    EXPECT_EQ(logged->group_defs[0].io[0].component, 0u);
    EXPECT_EQ(
        log.infos,
        (std::vector<std::string>{
            "repaired: context 0: its 2 components had ids far apart, up to 2000000; they take slots 0 "
            "to 1 now, in the order of their ids",
            "repaired: context 1: its 1 vertices had ids far apart, up to 100000; they take slots 0 to 0 "
            "now, in the order of their ids",
            "repaired: context 1: its 1 components had ids far apart, up to 100000; they take slots 0 to "
            "0 now, in the order of their ids"}));

    // What it saves loads as it is.
    const std::string saved = logged->documentText("");
    logged->save(file("dense.json"));
    log.infos.clear();
    ASSERT_EQ(outcome([&] { logged->load(file("dense.json")); }), "");
    EXPECT_TRUE(log.infos.empty());
    EXPECT_EQ(logged->documentText(""), saved);

    // Edits with undo cost the elements: a record of the whole workspace copies three small levels.
    editor::Context& ctx = *logged->contexts[0];
    {
        editor::HistoryScope scope(logged->history, std::make_unique<editor::RecordDelta>("move", 1));
        ctx.components[1].pos.x += 16.0f;
    }
    {
        editor::HistoryScope scope(logged->history, std::make_unique<editor::RecordDelta>("add", 0));
        ctx.addVertex();
    }
    EXPECT_LT(logged->history.memoryUsage(), 64u * 1024u);
    logged->history.undo();
    logged->history.undo();
    EXPECT_EQ(logged->documentText(""), saved);
}

// Far level and group definition numbers are renumbered densely in their order, as far element ids
// are, with one line per renumbered table: the drawing costs, and saves, what it holds. Every number
// naming one follows, and the repairs name them as the file does.
TEST_F(DocumentFile, FarLevelAndDefinitionNumbersAreMadeDense) {
    const std::string levelsLine =
        "repaired: the file's 2 contexts had numbers far apart, up to 4194303; they "
        "take the numbers 0 to 1 now, in the order of theirs";
    const std::string defsLine = "repaired: the file's 1 group definitions had numbers far apart, up to "
                                 "1048575; they take the numbers 0 to 0 now, in the order of theirs";
    struct Case {
        const char* what;
        std::string text;
        std::size_t contexts; // slots
        std::size_t defs;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a far definition",
         R"({"contexts":[{"context":0}],"group_defs":[{"index":1048575}]})",
         1,
         1,
         {defsLine}},
        {"a far level before the root",
         R"({"contexts":[{"context":4194303,"parent":0},{"context":0,"vertices":[{"id":300,"x":0,"y":0}]}]})",
         2,
         0,
         {levelsLine, "repaired: context 4194303: nothing places it; the context was dropped"}},
        {"a far level after the root",
         R"({"contexts":[{"context":0,"vertices":[{"id":300,"x":0,"y":0}]},{"context":4194303,"parent":0}]})",
         2,
         0,
         {levelsLine, "repaired: context 4194303: nothing places it; the context was dropped"}},
        {"a placed far level of a far definition",
         R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":4194303,"group":1048575}]},
             {"context":4194303,"parent":0}],"group_defs":[{"index":1048575}]})",
         2,
         1,
         {levelsLine, defsLine}},
        {"a far level that is its own parent",
         R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":4194303,"group":0}]},
             {"context":4194303,"parent":4194303}],"group_defs":[{"index":0}]})",
         2,
         1,
         {levelsLine,
          "repaired: context 4194303: it is its own parent; context 0, which places it, became its parent"}},
        // What names a number the file does not hold takes a free slot while the file is checked; a level
        // that goes takes its names along, and the tables hold what the drawing does.
        {"a dropped far level naming what the file does not hold",
         R"({"contexts":[{"context":0},{"context":4194303,"parent":0,"components":[{"id":0,"type":9,"context":7,
             "group":0}]}],"group_defs":[{"index":1048575}]})",
         2,
         1,
         {levelsLine, defsLine, "repaired: context 4194303: nothing places it; the context was dropped"}},
        {"far ids in two levels",
         R"({"contexts":[{"context":0,"vertices":[{"id":3000000}]},{"context":1,"parent":0,
             "vertices":[{"id":3000000}]}]})",
         2,
         0,
         {"repaired: context 0: its 1 vertices had ids far apart, up to 3000000; they take slots 0 to 0 now, "
          "in "
          "the order of their ids",
          "repaired: context 1: its 1 vertices had ids far apart, up to 3000000; they take slots 0 to 0 now, "
          "in "
          "the order of their ids",
          "repaired: context 1: nothing places it; the context was dropped"}},
    };
    circuitfix::RecordingLog log;
    auto logged = std::make_unique<Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.infos.clear();
        ASSERT_EQ(loadText(*logged, c.text), "");
        EXPECT_EQ(log.infos, c.lines);
        EXPECT_EQ(logged->contexts.size(), c.contexts);
        EXPECT_EQ(logged->group_defs.size(), c.defs);
        const std::string saved = logged->documentText("");
        EXPECT_LT(saved.size(), 1024u);
        log.infos.clear();
        ASSERT_EQ(loadText(*logged, saved), "");
        EXPECT_TRUE(log.infos.empty());
        EXPECT_EQ(logged->documentText(""), saved);
        EXPECT_EQ(loadValue(*logged, c.text), "") << "from the parsed value";
        EXPECT_EQ(logged->documentText(""), saved);
    }
    // The placement follows its level and definition.
    ASSERT_EQ(loadText(*logged, cases[3].text), "");
    const editor::Component& placed = logged->contexts[0]->components[0];
    EXPECT_EQ(placed.context_index, 1u);
    EXPECT_EQ(placed.group_index, 0u);
    EXPECT_EQ(logged->contexts[1]->parent, 0u);
    EXPECT_EQ(logged->group_defs[0].index, 0u);
}

TEST_F(DocumentFile, TraceLayersFromWireColoursWithoutAny) {
    const std::string text = R"({"contexts":[{"context":0,"vertices":[{"id":0},{"id":1}],
        "segments":[{"id":0,"a":0,"b":1,"color":3,"l":7},{"id":1,"a":1,"b":0,"color":0},
                    {"id":2,"a":0,"b":0,"color":3}]}]})";
    ASSERT_EQ(loadText(*doc, text), "");
    ASSERT_EQ(doc->trace_layers.size(), 2u);
    EXPECT_EQ(doc->trace_layers[0].name, "layer 1");
    EXPECT_EQ(doc->trace_layers[0].color, editor::layerPalette[3]);
    EXPECT_EQ(doc->trace_layers[1].color, editor::layerPalette[0]);
    const Context& root = *doc->contexts[0];
    EXPECT_EQ(root.segments[0].layer, 0u);
    EXPECT_EQ(root.segments[1].layer, 1u);
    EXPECT_EQ(root.segments[2].layer, 0u);
}

// Each refused file leaves the open document exactly as it was, in both failure classes.
TEST_F(DocumentFile, RefusedFilesLeaveTheDocumentUntouched) {
    // Levels numbered 0 to n - 1, each holding a segment at the id given: each id alone within its
    // list's bound, all together past the slots the file's items allow.
    const auto levels = [](int n, const char* id, const char* more) {
        std::string text = R"({"contexts":[)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"context":)" + std::to_string(i) +
                    R"(,"segments":[{"id":)" + id + "}]}";
        return text + "]" + more + "}";
    };
    struct Case {
        std::string text;
        const char* outcome;
    };
    const Case cases[] = {
        {"{}", "runtime: Failed to load json: key contexts not exists"},
        {"[1, 2]", "runtime: Failed to load json: key contexts not exists"},
        {"", "runtime: Failed to load json: key contexts not exists"},
        {R"({"contexts":[]})", "aborted: Failed to load json: no root context"},
        {R"({"contexts":null})", "aborted: Failed to load json: no root context"},
        {R"({"contexts":[{"context":1}]})", "aborted: Failed to load json: no root context"},
        {R"({"contexts":[{"parent":0}]})",
         "aborted: Failed to load json: contexts item 0 has no usable \"context\""},
        {R"({"contexts":[{"context":0},[1,2]]})",
         "aborted: Failed to load json: contexts item 1 has no usable \"context\""},
        {R"({"contexts":[{"context":0},{"context":-1}]})",
         "aborted: Failed to load json: contexts item 1: \"context\" -1 is out of range"},
        // Read as the writer writes it: its low 32 bits would make it the root.
        {R"({"contexts":[{"context":0},{"context":4294967296}]})",
         "aborted: Failed to load json: contexts item 1: \"context\" 4294967296 is out of range"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":4294967295,"group":0}]}],
            "group_defs":[{"index":0}]})",
         "aborted: Failed to load json: context 0: component 0 names context 4294967295, which does not "
         "exist"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0},{"id":1}],"segments":[{"id":3,"a":-1,"b":1}]}]})",
         "aborted: Failed to load json: context 0: segment 3: \"a\" -1 is out of range"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":4294967296,"type":0}]}]}]})",
         "aborted: Failed to load json: context 0: vertex 0: \"idx\" 4294967296 is out of range"},
        {R"({"contexts":[{"context":0,"components":[{"id":2,"type":1,"connected":[-3]}]}]})",
         "aborted: Failed to load json: context 0: component 2: \"connected\" -3 is out of range"},
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":0,"io":[{"component":-1}]}]})",
         "aborted: Failed to load json: group definition 0: \"component\" -1 is out of range"},
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":4294967297}]})",
         "aborted: Failed to load json: group_defs item 0: \"index\" 4294967297 is out of range"},
        {R"({"contexts":[{"context":0}],"trace_layers":[{"id":-2}]})",
         "aborted: Failed to load json: trace_layers item 0: \"id\" -2 is out of range"},
        // Numbers that do not fit their field are not read as another value.
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":259}]}]})",
         "aborted: Failed to load json: context 0: component 0: \"type\" 259 is out of range"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":-253}]}]})",
         "aborted: Failed to load json: context 0: component 0: \"type\" -253 is out of range"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":-1}]}]})",
         "aborted: Failed to load json: context 0: component 0: \"type\" -1 is out of range"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":3.7}]}]})",
         "aborted: Failed to load json: context 0: component 0: \"type\" 3.7 is not a whole number"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":3,"t":264}]}]})",
         "aborted: Failed to load json: context 0: component 0: \"t\" 264 is out of range"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":256}]}]}]})",
         "aborted: Failed to load json: context 0: vertex 0: \"type\" 256 is out of range"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0},{"id":1}],"segments":[{"id":0,"a":0,"b":1,"l":-1}]}]})",
         "aborted: Failed to load json: context 0: segment 0: \"l\" -1 is out of range"},
        // A level whose ids were made dense is reported by the file's ids.
        {R"({"contexts":[{"context":0,"vertices":[{"id":4194303}],"components":[{"id":9,"type":1,"connected":[77]}]}]})",
         "aborted: Failed to load json: context 0: component 9 has pin vertex 77, which does not exist"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":5,"connected":[{"idx":3000000,"type":1}]}],
            "components":[{"id":3000000,"type":1,"y":"nan"}]}]})",
         "aborted: Failed to load json: context 0: component 3000000 has a coordinate that is not finite"},
        // Numbers no float holds, in every kind of object alike.
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":0,"x1":1e39}]})",
         "aborted: Failed to load json: group definition 0 has a coordinate that is not finite"},
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":0,"io":[{"component":0,"y2":"-inf"}]}]})",
         "aborted: Failed to load json: group definition 0 has a coordinate that is not finite"},
        {R"({"contexts":[{"context":0}],"image_layers":[{"fname":"","x":1e39}]})",
         "aborted: Failed to load json: image_layers item 0 has a number that is not finite"},
        {R"({"contexts":[{"context":0}],"image_layers":[{"fname":""},{"fname":"","alpha":"nan"}]})",
         "aborted: Failed to load json: image_layers item 1 has a number that is not finite"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":1,"y":-1e39}]}]})",
         "aborted: Failed to load json: context 0: component 0 has a coordinate that is not finite"},
        {R"({"contexts":[{"context":0},{"context":5000000}]})",
         "aborted: Failed to load json: context index 5000000 is out of range"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0}],"segments":[{"id":4,"a":0,"b":99}]}]})",
         "aborted: Failed to load json: context 0: segment 4 names vertex 99, which does not exist"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":2000000000}]}]})",
         "aborted: Failed to load json: context 0: vertex id 2000000000 is out of range"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":9,"group":0}]},{"context":1}],
            "group_defs":[{"index":0}]})",
         "aborted: Failed to load json: context 0: component 0 names context 9, which does not exist"},
        {R"({"contexts":[{"context":0},{"context":1,"components":[{"id":3,"type":9,"context":0,"group":2}]}]})",
         "aborted: Failed to load json: context 1: component 3 names group definition 2, which does not "
         "exist"},
        {R"({"contexts":[{"context":0,"parent":7}]})",
         "aborted: Failed to load json: context 0: its parent context 7 does not exist"},
        {R"({"contexts":[{"context":0}],"group_defs":[{"name":"x"}]})",
         "aborted: Failed to load json: group_defs item 0 has no usable \"index\""},
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":4194304}]})",
         "aborted: Failed to load json: group definition index 4194304 is out of range"},
        {R"({"contexts":[{"context":0}],"trace_layers":[{"id":0},{"id":9000000}]})",
         "aborted: Failed to load json: trace layer id 9000000 is out of range"},
        // Past the table sizes no drawing reaches, also where the file's item count would allow it.
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":1}],"trace_layers":[{"id":3141465.97}]})",
         "aborted: Failed to load json: trace layer id 3141465 is out of range"},
        {R"({"contexts":[{"context":0}],"trace_layers":[{"id":1048576}]})",
         "aborted: Failed to load json: trace layer id 1048576 is out of range"},
        // Every layer is saved at its position: ids reach only a little past the list's item count.
        {R"({"contexts":[{"context":0}],"trace_layers":[{"id":429298}]})",
         "aborted: Failed to load json: trace layer id 429298 is out of range"},
        {R"({"contexts":[{"context":0}],"trace_layers":[{"id":0},{"id":4098}]})",
         "aborted: Failed to load json: trace layer id 4098 is out of range"},
        {R"({"contexts":[{"context":0}],"group_defs":[{"index":1048576}]})",
         "aborted: Failed to load json: group definition index 1048576 is out of range"},
        {R"({"contexts":[{"context":0}],"trace_layers":[{"name":"x"}]})",
         "aborted: Failed to load json: trace_layers item 0 has no usable \"id\""},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":"inf"}]}]})",
         "aborted: Failed to load json: context 0: vertex 0 has a coordinate that is not finite"},
        // Each index alone is within its own bound; together they ask for more slots than the file's
        // items allow, and the refusal says so. (Numbers far apart are renumbered and take their items.)
        {levels(65, "65000", ""),
         "aborted: Failed to load json: context 64: segment id 65000 is out of range: with the file's other "
         "numbers, it asks for more slots than the file's items allow"},
        {levels(64, "65000", R"(,"group_defs":[{"index":40000}])"),
         "aborted: Failed to load json: group definition index 40000 is out of range: with the file's other "
         "numbers, it asks for more slots than the file's items allow"},
        {R"({"contexts":[{"context":0},{"context":2200000}],"group_defs":[{"index":2200000}]})",
         "aborted: Failed to load json: group definition index 2200000 is out of range"},
    };
    fill(*doc, base.root());
    doc->save(file("open.json"));
    recordEdit(*doc);
    doc->contexts[0]->addVertex();
    const Snapshot before(*doc);
    ASSERT_TRUE(before.modified);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(loadText(*doc, c.text), c.outcome);
        before.expectSame(*doc);
        EXPECT_EQ(loadValue(*doc, c.text), c.outcome) << "from the parsed value";
        before.expectSame(*doc);
    }
}

// Files that are no JSON fail with core::json::error exactly as the file reader words it.
TEST_F(DocumentFile, UnreadableFilesFailAsTheJsonReaderSays) {
    const char* texts[] = {
        R"({"contexts":[{"context":0}],})",   // accepted: a trailing comma
        R"({"contexts":[{"context":0,}]} x)", // trailing content
        R"({"contexts":[{"context":0,"vertices":[{"id":1e999}]}]})",
        R"({"contexts":[{"context":0}], "a": "\q"})",
        "{\"contexts\":[{\"context\":0}], /* open",
        R"({"contexts":[{"context":0,"vertices":[1 2]}]})",
        R"({"contexts":[{"context":0}], "x": [)",
        R"({"contexts":[{"context":0}], "x": tru})",
    };
    const Snapshot before(*doc);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        base.write("broken.json", text);
        std::string expected;
        try {
            const Json value = Json::parseFile(file("broken.json"));
            expected = value.contains("contexts") ? "" : "no contexts";
        } catch (const core::json::error& e) {
            expected = std::string("json: ") + e.what();
        }
        auto fresh = base.open();
        EXPECT_EQ(outcome([&] { fresh->load(file("broken.json")); }), expected);
        if (expected.empty()) continue;
        EXPECT_EQ(outcome([&] { doc->load(file("broken.json")); }), expected);
        before.expectSame(*doc);
    }

    std::string missing;
    try {
        Json::parseFile(file("missing.json"));
    } catch (const core::json::error& e) {
        missing = std::string("json: ") + e.what();
    }
    EXPECT_EQ(outcome([&] { doc->load(file("missing.json")); }), missing);
    before.expectSame(*doc);
}

// The reader that takes the file's text piece by piece and the reader of the parsed value build the
// same document from the same file, also from its unusual forms.
TEST_F(DocumentFile, TextAndValueReadersAgree) {
    const char* texts[] = {
        // Comments, blanks, trailing commas.
        "// a comment\n{ \"contexts\" : [ /* root */ {\"context\":0, \"vertices\":[{\"id\":0}, // x\n "
        "{\"id\":2,\"x\":5},]}, ], }",
        // Repeated keys at every level: the last value wins.
        R"({"contexts":[{"context":5}],"contexts":[{"context":0,"vertices":[{"id":9}],"vertices":[{"id":1}]}]})",
        // Element lists given as objects (their member values are the items), or as scalars.
        R"({"contexts":[{"context":0,"vertices":{"a":{"id":0},"b":{"id":3},"a":{"id":1}},"segments":7}]})",
        // "contexts" as an object; an item that is not an object.
        R"({"contexts":{"x":{"context":0,"vertices":[{"id":4}]},"y":{"context":1}}})",
        R"({"contexts":[{"context":0},{"context":"1"}]})",
        // Keys with escapes.
        R"({"cont\u0065xts":[{"cont\u0065xt":0,"v\u0065rtices":[{"id":2}]}]})",
        // Numbers as strings, fractions, signs.
        R"({"contexts":[{"context":"0","parent":-1,"vertices":[{"id":"1","x":"2.5","y":+3}]}]})",
        // Many items, so the lists are read in several runs.
        nullptr,
    };
    std::string many = R"({"contexts":[{"context":0,"vertices":[)";
    for (int i = 0; i < 1000; ++i)
        many += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i * 2) + "}";
    many += "]}]}";
    for (const char* t : texts) {
        const std::string text = t ? t : many;
        SCOPED_TRACE(text.substr(0, 120));
        auto byText = base.open();
        auto byValue = base.open();
        const std::string a = loadText(*byText, text);
        const std::string b = loadValue(*byValue, text);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, "");
        EXPECT_EQ(byText->documentText(""), byValue->documentText(""));
        EXPECT_EQ(byText->contexts.size(), byValue->contexts.size());
    }
}

TEST_F(DocumentFile, ImageNamesRead) {
    const std::string folder = base.root() + "doc/";
    base.write("doc/img/die.png", "");
    ASSERT_TRUE(core::Image({3, 2}, 0xff0000ffu).savePng(folder + "img/die.png"));
    const std::string text = R"({"contexts":[{"context":0}],"image_layers":[
        {"fname":"img/die.png","alpha":0.25,"scale":2,"x":3,"y":4,"visible":false},
        {"fname":"D:/die.png"}, {"fname":"/srv/die.png","visible":true}, {"fname":"ab"},
        {"fname":"\\\\server\\die.png"}, {"fname":""}, {"fname":"x:"}]})";
    base.write("doc/circuit.json", text);
    const std::uint32_t generation = doc->imageGeneration;
    doc->load(folder + "circuit.json");
    const std::vector<std::string> expected = {folder + "img/die.png", "D:/die.png",          "/srv/die.png",
                                               folder + "ab",          "\\\\server\\die.png", "",
                                               folder + "x:"};
    ASSERT_EQ(doc->imageLayers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const editor::ImageLayer& layer = doc->imageLayers[i];
        EXPECT_EQ(layer.fname, expected[i]);
        EXPECT_EQ(layer.generation, generation + i + 1);
        EXPECT_EQ(layer.image.width, i == 0 ? 3 : 0);
        if (i > 0) {
            EXPECT_EQ(layer.alpha, 1.0f);
            EXPECT_EQ(layer.scale, 1.0f);
        }
    }
    EXPECT_EQ(doc->imageLayers[0].alpha, 0.25f);
    EXPECT_EQ(doc->imageLayers[0].scale, 2.0f);
    EXPECT_EQ(doc->imageLayers[0].pos, core::Vec2(3, 4));
    EXPECT_EQ(doc->layerMask, 0b11111101u) << "hidden only where \"visible\" says so";
}

TEST_F(DocumentFile, MissingImagesKeepTheirLayer) {
    const std::string text =
        R"({"contexts":[{"context":0}],"image_layers":[{"fname":"gone.png","alpha":0.5,"scale":3,"x":1,"y":2,"visible":false}]})";
    ASSERT_EQ(loadText(*doc, text, "img.json"), "");
    ASSERT_EQ(doc->imageLayers.size(), 1u);
    EXPECT_EQ(doc->imageLayers[0].image.width, 0);
    doc->save(file("img2.json"));
    EXPECT_EQ(Json::parse(readText(file("img2.json"))).get("image_layers").dump(0),
              R"([{"fname":"gone.png","alpha":0.5,"scale":3,"x":1,"y":2,"visible":false}])");
}

// An image file that exists but does not load leaves its layer empty, as a missing one does, and says
// why in the log; the rest of the document loads.
TEST_F(DocumentFile, AnImageThatDoesNotLoadIsReported) {
    circuitfix::RecordingLog log;
    doc->log = &log;
    base.write("broken.png", "not a picture");
    const std::string text = R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":1,"y":2}]}],
        "image_layers":[{"fname":"broken.png"},{"fname":"gone.png"}]})";
    ASSERT_EQ(loadText(*doc, text, "img.json"), "");
    ASSERT_EQ(doc->imageLayers.size(), 2u);
    EXPECT_EQ(doc->imageLayers[0].image.width, 0);
    EXPECT_EQ(doc->contexts[0]->vertices.size(), 1u);
    ASSERT_EQ(log.errors.size(), 1u) << "a missing file is no news";
    EXPECT_EQ(log.errors[0].rfind("reference image left empty: " + file("broken.png") + ": cannot decode", 0),
              0u)
        << log.errors[0];
}

// The reference images share one pixel budget: an image past it is refused, also when added by hand.
TEST_F(DocumentFile, ImageLayersShareAPixelBudget) {
    core::Image whole;
    // Fields set by hand, without the pixels: the budget only reads the size.
    whole.width = 16384;
    whole.height = 16384;
    ASSERT_EQ(std::int64_t{whole.width} * whole.height, Document::imagePixelBudget);
    ASSERT_EQ(doc->addImageLayer("whole.png", std::move(whole), {}, 1.0f), 0u);
    EXPECT_EQ(doc->addImageLayer("more.png", core::Image(core::SizeT<int>{1, 1}), {}, 1.0f), InvalidIndex);
    EXPECT_EQ(doc->imageLayers.size(), 1u);
    doc->removeImageLayer(0);
    EXPECT_EQ(doc->addImageLayer("more.png", core::Image(core::SizeT<int>{1, 1}), {}, 1.0f), 0u);
}

// A UTF-8 byte-order mark before the text and numbers below the smallest double read as everywhere.
TEST_F(DocumentFile, AByteOrderMarkAndNumbersBelowTheSmallestDouble) {
    const std::string text = "\xEF\xBB\xBF"
                             R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":1e-400,"y":-2e-999}]}],
        "trace_layers":[{"id":0,"name":"metal"}]})";
    for (const bool byText : {true, false}) {
        SCOPED_TRACE(byText ? "text" : "value");
        auto d = base.open();
        ASSERT_EQ(byText ? loadText(*d, text) : loadValue(*d, text), "");
        ASSERT_EQ(d->contexts[0]->vertices.size(), 1u);
        EXPECT_EQ(d->contexts[0]->vertices[0].pos.x, 0.0f);
        EXPECT_EQ(d->contexts[0]->vertices[0].pos.y, 0.0f);
        ASSERT_EQ(d->trace_layers.size(), 1u);
        EXPECT_EQ(d->trace_layers[0].name, "metal");
    }
}

TEST_F(DocumentFile, AtMostFifteenImageLayers) {
    std::string text = R"({"contexts":[{"context":0}],"image_layers":[)";
    for (int i = 0; i < 16; ++i)
        text += (i ? "," : "") + std::string("{\"fname\":\"") + std::to_string(i) + "\"}";
    text += "]}";
    ASSERT_EQ(loadText(*doc, text), "");
    ASSERT_EQ(doc->imageLayers.size(), 15u);
    EXPECT_EQ(doc->imageLayers.back().fname, base.root() + "14");
    EXPECT_EQ(doc->layerMask, 0xffffu);
}

// An image named by a pipe would block the load until something writes into it.
TEST_F(DocumentFile, ImageFromAPipeLoadsEmptyWithoutWaiting) {
    const std::string fifo = file("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    base.write("pipe.json", R"({"contexts":[{"context":0}],"image_layers":[{"fname":"pipe.png"}]})");
    auto loading = std::async(std::launch::async, [&] { doc->load(file("pipe.json")); });
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the blocked reader so that the test can end.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "the load waited on the pipe";
    }
    loading.get();
    ASSERT_EQ(doc->imageLayers.size(), 1u);
    EXPECT_EQ(doc->imageLayers[0].image.width, 0);
}

TEST_F(DocumentFile, SaveCopyKeepsPathAndModifiedState) {
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        AppSettings settings;
        settings.undo_enabled = !disabled;
        auto d = base.open(settings);
        d->save(file("real.json"));
        d->saveCopy(file("copy.json"));
        EXPECT_FALSE(d->isModified()) << "unmodified stays unmodified";
        EXPECT_EQ(d->documentPath, file("real.json"));

        recordEdit(*d);
        d->contexts[0]->addVertex();
        ASSERT_TRUE(d->isModified());
        d->saveCopy(file("copy.json"));
        EXPECT_TRUE(d->isModified());
        EXPECT_EQ(d->documentPath, file("real.json"));
        EXPECT_EQ(readText(file("copy.json")), d->documentText(base.root()));
        if (!disabled) {
            d->history.undo();
            EXPECT_TRUE(d->isModified()) << "still modified after undoing back to the real save";
        }
    }
}

TEST_F(DocumentFile, FailedSaveChangesNothing) {
    doc->save(file("old.json"));
    recordEdit(*doc);
    doc->contexts[0]->addVertex();
    const std::uint64_t savedRevision = doc->savedRevision;
    for (const std::string& path : {file("no/such/folder/x.json"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(doc->save(path), std::runtime_error);
        EXPECT_THROW(doc->saveCopy(path), std::runtime_error);
        EXPECT_EQ(doc->documentPath, file("old.json"));
        EXPECT_TRUE(doc->isModified());
        EXPECT_EQ(doc->savedRevision, savedRevision);
        EXPECT_EQ(doc->history.savedPosition, 0u);
    }
}

TEST_F(DocumentFile, Clear) {
    fill(*doc, base.root());
    doc->save(file("doc.json"));
    recordEdit(*doc);
    doc->currentLayer = 2;
    doc->contextPath = {3};
    const std::uint64_t savedRevision = doc->savedRevision;
    doc->clear();
    ASSERT_EQ(doc->contexts.size(), 1u);
    EXPECT_EQ(doc->contexts[0]->index, 0u);
    EXPECT_EQ(doc->contexts[0]->parent, InvalidIndex);
    EXPECT_TRUE(doc->contexts[0]->vertices.empty());
    EXPECT_EQ(doc->current, doc->contexts[0].get());
    EXPECT_TRUE(doc->contextPath.empty());
    EXPECT_TRUE(doc->group_defs.empty());
    EXPECT_TRUE(doc->trace_layers.empty()) << "lookups answer the default layer";
    EXPECT_EQ(doc->traceLayer(0).id, InvalidIndex);
    EXPECT_EQ(doc->currentLayer, 0u);
    EXPECT_TRUE(doc->imageLayers.empty());
    EXPECT_EQ(doc->layerMask, 1u);
    EXPECT_TRUE(doc->history.entries.empty());
    EXPECT_TRUE(doc->history.savedValid);
    EXPECT_TRUE(doc->documentPath.empty());
    EXPECT_EQ(doc->savedRevision, savedRevision);
}

} // namespace
