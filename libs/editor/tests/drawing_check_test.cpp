// The consistency check of loaded drawings: small broken files that are refused with their line (the open
// document as it was) or repaired with their console lines (and saved so that they load again), and the
// same checks on paste.
#include "editor/document.h"
#include "editor/drawing_check.h"

#include "circuit_fixture.h"
#include "document_fixture.h"

#include "core/files.h"
#include "core/json.h"
#include "core/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using editor::ComponentType;
using editor::Document;

using circuitfix::RecordingLog;

// A two-pin Nmos's three pins as they should be, for cases that break one thing about it.
const char* const kNmos = R"("components":[{"id":0,"type":3,"connected":[0,1,2]}])";

// load() runs a text through the document's own load, with a log that keeps its lines so that
// repairs can be compared word for word. base and log are declared before doc and so are destroyed
// after it; the document was given a pointer to the log.
struct DrawingCheckTest : testing::Test {
    docfix::Base base;
    RecordingLog log;
    std::unique_ptr<Document> doc =
        std::make_unique<Document>(nullptr, nullptr, base.root(), AppSettings{}, &log);

    // "" or the refusal's text.
    std::string load(const std::string& text) {
        // The document loads from disk, so each text goes through a file that the next call
        // overwrites. An exception becomes a return value, so that a case can compare its text.
        base.write("in.json", text);
        try {
            doc->load(base.dir.file("in.json"));
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

TEST_F(DrawingCheckTest, BrokenFilesAreRefusedWithTheirFirstProblem) {
    struct Case {
        std::string text;
        const char* problem;
    };
    // These faults concern pins and placements, not wires: a pin count that differs from the type
    // or the group definition, a pin vertex, definition or context that isn't there, and a level
    // placed inside itself. In the second case the vertices are 0, 1 and 3, so pin vertex 2 is a
    // gap below the highest id. In the last, context 1 places 2 and 2 places 1 again.
    const Case cases[] = {
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":2}]},
              {"id":1,"connected":[{"idx":0,"type":2}]},{"id":2,"connected":[{"idx":0,"type":2}]},
              {"id":3,"connected":[{"idx":0,"type":2}]}],
            "components":[{"id":0,"type":2,"connected":[0,1,2,3]}]}]})",
         "context 0: component 0 has 4 pins, its type output has 1"},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0},{"id":1},{"id":3}],)" + std::string(kNmos) + "}]}",
         "context 0: component 0 has pin vertex 2, which does not exist"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},{"context":1}],
            "group_defs":[{"index":1}]})",
         "context 0: component 0 names group definition 0, which does not exist"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},{"context":2}],
            "group_defs":[{"index":0}]})",
         "context 0: component 0 names context 1, which does not exist"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},
              {"context":1,"vertices":[{"id":0}],"components":[{"id":0,"type":1,"connected":[0]}]}],
            "group_defs":[{"index":0,"io":[{"component":0}]}]})",
         "context 0: component 0 has 0 pins, its group definition 0 has 1"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},
              {"context":1,"parent":0,"components":[{"id":0,"type":9,"context":1,"group":0}]}],
            "group_defs":[{"index":0}]})",
         "context 1: component 0 places context 1, which contains it"},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},
              {"context":1,"parent":0,"components":[{"id":0,"type":9,"context":2,"group":0}]},
              {"context":2,"parent":1,"components":[{"id":4,"type":9,"context":1,"group":0}]}],
            "group_defs":[{"index":0}]})",
         "context 2: component 4 places context 1, which contains it"},
    };
    // Gives the open document a wire, so that a refused load which had cleared or half replaced it
    // would change documentText().
    doc->contexts[0]->connectPoints({0, 0}, {64, 0});
    const std::string before = doc->documentText("");
    log.infos.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The problem is compared whole, so a refusal has to name the context and the element by
        // their ids in the file.
        EXPECT_EQ(load(c.text), std::string("Failed to load json: ") + c.problem);
        EXPECT_EQ(doc->documentText(""), before);
        // A refused file must not report repairs either: the log stays as it was cleared above.
        EXPECT_TRUE(log.infos.empty());
    }
}

TEST_F(DrawingCheckTest, DamagedWiresAndReferencesAreRepairedAndSaveToAFileThatLoads) {
    struct Case {
        std::string text;
        // The lines in the order they are logged; the test compares the whole list. One repair can
        // lead to the next: in the first case the wire to the missing vertex 1 is dropped, after
        // which vertex 0 still names segment 0 and loses that reference too.
        std::vector<std::string> repairs;
        std::uint32_t segments; // live after the repair
    };
    // A wire and its end vertices name each other, and the repair restores that. In the third case
    // segment 0 joins 0 and 1, so vertex 2 can't name it, while both wires stay. Among levels the
    // placements decide: a placed level whose parent is missing or loops goes under the level that
    // places it, and one not reached from the root is dropped. Thus context 2 goes although 3
    // places it, since nothing places 3.
    const Case cases[] = {
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":0}]},{"id":2}],
            "segments":[{"id":0,"a":0,"b":1}]}]})",
         {"repaired: context 0: segment 0 ended on vertex 1, which does not exist; the wire was dropped",
          "repaired: context 0: vertex 0 named segment 0, which does not exist; the reference was dropped"},
         0},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":0,"y":0},{"id":1,"x":64,"y":0}],
            "segments":[{"id":0,"a":0,"b":1}]}]})",
         {"repaired: context 0: vertex 0 did not name segment 0 ending there; the reference was added",
          "repaired: context 0: vertex 1 did not name segment 0 ending there; the reference was added"},
         1},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":0},{"idx":0,"type":0},
              {"idx":7,"type":0}]},{"id":1,"x":64,"connected":[{"idx":0,"type":0},{"idx":9,"type":0}]},
              {"id":2,"x":9,"connected":[{"idx":9,"type":0},{"idx":0,"type":0}]}],
            "segments":[{"id":0,"a":0,"b":1},{"id":9,"a":1,"b":2}]}]})",
         {"repaired: context 0: vertex 0 named segment 0 once too often; the reference was dropped",
          "repaired: context 0: vertex 0 named segment 7, which does not exist; the reference was dropped",
          "repaired: context 0: vertex 2 named segment 0, which does not lead there; the reference was "
          "dropped"},
         2},
        {(R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":4}]},
              {"id":1,"connected":[{"idx":0,"type":3}]},{"id":2}],)" +
          std::string(kNmos) + "}]}"),
         {"repaired: context 0: vertex 0 named component 0 as a pmos; it is a nmos",
          "repaired: context 0: vertex 2 did not name component 0 with a pin there; the reference was added"},
         0},
        // A wire from a vertex to itself is named there once per end.
        {R"({"contexts":[{"context":0,"vertices":[{"id":0}],"segments":[{"id":8,"a":0,"b":0}]}]})",
         {"repaired: context 0: vertex 0 did not name segment 8 ending there; the reference was added"},
         1},
        {R"({"contexts":[{"context":0,"vertices":[{"id":0,"connected":[{"idx":8,"type":0}]}],
            "segments":[{"id":8,"a":0,"b":0}]}]})",
         {"repaired: context 0: vertex 0 did not name segment 8 ending there; the reference was added"},
         1},
        // What removing a group's group used to leave behind: contents whose parent is gone.
        {R"({"contexts":[{"context":0},{"context":1,"parent":2}]})",
         {"repaired: context 1: its parent context 2 does not exist and nothing places it; the context was "
          "dropped"},
         0},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},{"context":1,"parent":5}],
            "group_defs":[{"index":0}]})",
         {"repaired: context 1: its parent context 5 does not exist; context 0, which places it, became its "
          "parent"},
         0},
        // Repairs in a level whose ids were made dense name its elements by the file's ids.
        {R"({"contexts":[{"context":0,"vertices":[{"id":0},{"id":1,"x":64}],"segments":[{"id":4000000,"a":0,"b":1}]}]})",
         {"repaired: context 0: its 1 segments had ids far apart, up to 4000000; they take slots 0 to 0 now, "
          "in "
          "the order of their ids",
          "repaired: context 0: vertex 0 did not name segment 4000000 ending there; the reference was added",
          "repaired: context 0: vertex 1 did not name segment 4000000 ending there; the reference was added"},
         1},
        // A level nothing places goes with its parent there, as the edits leave none: else deleting
        // the parent's placement saves it with a missing parent, which the next load drops.
        {R"({"contexts":[{"context":0},{"context":1,"parent":0}]})",
         {"repaired: context 1: nothing places it; the context was dropped"},
         0},
        {R"({"contexts":[{"context":0,"parent":3},{"context":2},{"context":3,"parent":0}]})",
         {"repaired: context 2: nothing places it; the context was dropped",
          "repaired: context 3: nothing places it; the context was dropped",
          "repaired: context 0: its parent context 3 does not exist; the root has none"},
         0},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},{"context":1,"parent":0},
              {"context":2,"parent":1},{"context":3,"parent":2,"components":[{"id":0,"type":9,"context":2,"group":0}]}],
            "group_defs":[{"index":0}]})",
         {"repaired: context 2: nothing places it; the context was dropped",
          "repaired: context 3: nothing places it; the context was dropped"},
         0},
        // A parent that is the level itself, or leads back to it, is treated as a missing one.
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},{"context":1,"parent":1}],
            "group_defs":[{"index":0}]})",
         {"repaired: context 1: it is its own parent; context 0, which places it, became its parent"},
         0},
        {R"({"contexts":[{"context":0,"components":[{"id":0,"type":9,"context":1,"group":0}]},
              {"context":1,"parent":3,"components":[{"id":0,"type":9,"context":2,"group":0}]},
              {"context":2,"parent":3,"components":[{"id":0,"type":9,"context":3,"group":0}]},
              {"context":3,"parent":2}],
            "group_defs":[{"index":0}]})",
         {"repaired: context 2: its parent context 3 leads back to it; context 1, which places it, became "
          "its "
          "parent",
          "repaired: context 1: its parent context 3 leads back to it; context 0, which places it, became "
          "its "
          "parent"},
         0},
        {R"({"contexts":[{"context":0,"parent":0}]})",
         {"repaired: context 0: it is its own parent; the root has none"},
         0},
        {R"({"contexts":[{"context":0,"parent":1,"components":[{"id":0,"type":9,"context":1,"group":0}]},
              {"context":1,"parent":0}],"group_defs":[{"index":0}]})",
         {"repaired: context 0: its parent context 1 leads back to it; the root has none"},
         0},
    };
    // The case with a parent loop among three contexts shows why the order of the lines matters. 2
    // has parent 3 and 3 has parent 2, so 2 is moved under 1, which places it. 1 still names 3,
    // and now 3 leads over 2 back to 1, so 1 is moved under 0. The result is the chain 0, 1, 2, 3,
    // as the placements have it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log.infos.clear();
        ASSERT_EQ(load(c.text), "");
        EXPECT_EQ(log.infos, c.repairs);
        EXPECT_EQ(doc->contexts[0]->countSegments(), c.segments);
        // The text after the repair is held against the text after saving and loading again. Equal
        // text and an empty log mean that one load mends the damage completely and that the saved
        // file needs no second repair.
        const std::string repaired = doc->documentText("");
        doc->save(base.dir.file("out.json"));
        log.infos.clear();
        ASSERT_EQ(load(core::readFile(base.dir.file("out.json"))), "");
        EXPECT_TRUE(log.infos.empty()) << "the repaired drawing saves as a sound one";
        EXPECT_EQ(doc->documentText(""), repaired);
    }
}

// A group pin naming no port of its level (a port an earlier version left named after deleting it, or
// a number edited by hand) goes from the definition and from the placement, with its pin
// vertex and the wire there; the other pin keeps its wire.
TEST_F(DrawingCheckTest, GroupPinsNamingNoComponentAreDroppedWithTheirPinVertices) {
    // In the root level a group has pin vertices 0 at x = -32 and 1 at x = 32, wired to vertices 2
    // and 3. Inside, context 1 has components 0 and 2 of type 1 and component 3 of type 5. Only
    // the component named by the second pin of the definition varies; 2 makes the file sound.
    const auto file = [](const std::string& component) {
        return R"({"contexts":[{"context":0,"vertices":[{"id":0,"x":-32,"connected":[{"idx":0,"type":9},
              {"idx":0,"type":0}]},{"id":1,"x":32,"connected":[{"idx":0,"type":9},{"idx":1,"type":0}]},
              {"id":2,"x":-96,"connected":[{"idx":0,"type":0}]},{"id":3,"x":96,"connected":[{"idx":1,"type":0}]}],
            "segments":[{"id":0,"a":0,"b":2},{"id":1,"a":1,"b":3}],
            "components":[{"id":0,"type":9,"context":1,"group":0,"connected":[0,1]}]},
          {"context":1,"parent":0,"vertices":[{"id":0,"connected":[{"idx":0,"type":1}]},
              {"id":1,"connected":[{"idx":2,"type":1}]},{"id":2,"connected":[{"idx":3,"type":5}]}],
            "components":[{"id":0,"type":1,"connected":[0]},{"id":2,"type":1,"connected":[1]},
              {"id":3,"type":5,"connected":[2]}]}],
          "group_defs":[{"index":0,"io":[{"component":0,"x1":-32},{"component":)" +
               component + R"(,"x1":32}]}]})";
    };
    // Ids 0, 2 and 3 are in use in context 1, so 1 is a gap among them, 7 lies past the highest,
    // and 3 exists but is of the wrong type. A check against the highest id alone would let 1 and
    // 3 through.
    const struct {
        const char* component;
        const char* repair;
    } cases[] = {
        {"1", "repaired: group definition 0: pin 1 named component 1 of context 1, which does not exist; the "
              "pin was dropped"},
        {"7", "repaired: group definition 0: pin 1 named component 7 of context 1, which does not exist; the "
              "pin was dropped"},
        {"3", "repaired: group definition 0: pin 1 named component 3 of context 1, which is no Input, Output "
              "or IO; the pin was dropped"},
        // What a pin of -1 was saved as.
        {"4294967295", "repaired: group definition 0: pin 1 named component 4294967295 of context 1, which "
                       "does not exist; the pin was dropped"},
    };
    // The same text with a good pin loads without being refused and keeps both pins, so the losses
    // below come from the changed number alone.
    ASSERT_EQ(load(file("2")), "") << "the sound file";
    EXPECT_EQ(doc->group_defs[0].io.size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        log.infos.clear();
        ASSERT_EQ(load(file(c.component)), "");
        // One line for the pin covers its vertex and wire too; their removal isn't logged
        // separately.
        EXPECT_EQ(log.infos, std::vector<std::string>{c.repair});
        ASSERT_EQ(doc->group_defs[0].io.size(), 1u);
        // x1 tells the pins apart: -32 belongs to pin 0, so the pin that remains is the good one.
        EXPECT_EQ(doc->group_defs[0].io[0].x1, -32.0f);
        const editor::Context& root = *doc->contexts[0];
        // The placement has to lose its pin together with the definition: a placement whose pin
        // count differs from its definition is refused on load.
        EXPECT_EQ(root.components[0].connected, std::vector<std::uint32_t>{0});
        EXPECT_TRUE(root.vertices[1].invalid());
        // Segment 1, from the dropped pin vertex 1 to vertex 3, is gone; segment 0 stays. Vertex 3
        // itself remains, without references.
        EXPECT_EQ(root.countSegments(), 1u);
        EXPECT_TRUE(root.vertices[3].connected.empty()) << "its wire went with the pin";
        EXPECT_EQ(root.vertices[0].connected.size(), 2u);

        const std::string repaired = doc->documentText("");
        doc->save(base.dir.file("out.json"));
        log.infos.clear();
        ASSERT_EQ(load(core::readFile(base.dir.file("out.json"))), "");
        EXPECT_TRUE(log.infos.empty());
        EXPECT_EQ(doc->documentText(""), repaired);
    }
}

TEST_F(DrawingCheckTest, PasteRefusesAndRepairsAsALoadDoes) {
    const std::string before = doc->documentText("");
    // import() is given parsed JSON and a position; like load() above, the lambda turns a refusal
    // into text.
    const auto paste = [&](const std::string& text) {
        try {
            doc->import(core::Json::parse(text), {0, 0});
            return std::string();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    log.infos.clear();
    // The same fault as in a refused load: the placement has no pins, its definition one. Only the
    // prefix of the message differs, and the document keeps its text.
    EXPECT_EQ(paste(R"({"indexes_contexts":[0,1],"indexes_groups":[0],"contexts":[{"context":0,
        "components":[{"id":0,"type":9,"context":1,"group":0}]},{"context":1,"vertices":[{"id":0,
        "connected":[{"idx":0,"type":1}]}],"components":[{"id":0,"type":1,"connected":[0]}]}],
        "group_defs":[{"index":0,"io":[{"component":0}]}]})"),
              "Document::import: context 0: component 0 has 0 pins, its group definition 0 has 1");
    EXPECT_EQ(doc->documentText(""), before);

    // The wire names both vertices but neither names it. Each end gets its reference, one line
    // apiece. The log was not cleared after the refused paste, so a count of 2 also shows that the
    // refusal logged nothing.
    EXPECT_EQ(paste(R"({"indexes_contexts":[0],"indexes_groups":null,"contexts":[{"context":0,
        "indexes_vertices":[0,1],"indexes_segments":[0],
        "vertices":[{"id":0,"x":0,"y":0},{"id":1,"x":64,"y":0}],"segments":[{"id":0,"a":0,"b":1}]}]})"),
              "");
    EXPECT_EQ(log.infos.size(), 2u);
    const editor::Context& root = *doc->contexts[0];
    ASSERT_EQ(root.countSegments(), 1u);
    // The document was fresh, so the root holds the two pasted vertices, and each must name the
    // one wire once.
    for (const editor::Vertex& v : root.vertices) EXPECT_EQ(v.connected.size(), 1u);
}

} // namespace
