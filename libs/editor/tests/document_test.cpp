// The document: construction and its start-up files, the undo settings, the unsaved-changes test and
// signal recording.
#include "editor/document.h"

#include "document_fixture.h"

#include "core/image.h"
#include "core/json.h"

#include <gtest/gtest.h>

#include "core/files.h"

#include <algorithm>

namespace {

using docfix::Base;
using editor::ComponentType;
using editor::Document;

// A record that changes nothing and is kept.
class PlainRecord : public editor::RecordBase {
public:
    void capture(Document&) override {}
    void undo(Document&) override {}
    void redo(Document&) override {}
};

// Adds one history entry without touching the drawing: the scope takes the record and closes when
// the function returns. Tests that need a position in the history, not a real change, use it.
void recordEdit(Document& doc) {
    editor::HistoryScope scope(doc.history, std::make_unique<PlainRecord>());
}

TEST(Document, ConstructionState) {
    Base base;
    AppSettings settings;
    settings.win_wid = 1000;
    settings.win_hei = 600;
    settings.view_scale = 2.0f;
    settings.ui_scale = 1.5f;
    const auto doc = base.open(settings);

    EXPECT_EQ(doc->baseFolder, base.root());
    EXPECT_EQ(doc->settings, settings) << "an owned copy";
    // The viewport is the window size divided by the view scale: 1000 / 2 and 600 / 2.
    EXPECT_EQ(doc->viewport, core::Vec2(500, 300));
    EXPECT_EQ(doc->drawScale, 2.0f);
    EXPECT_EQ(doc->layerMask, 1u) << "the drawing is shown";
    EXPECT_FALSE(doc->showComponentText);
    EXPECT_FALSE(doc->showComponentIds);
    EXPECT_TRUE(doc->showNetText);
    EXPECT_EQ(doc->line_width, 4.0f);
    EXPECT_TRUE(doc->netHover);
    EXPECT_EQ(doc->history.document, doc.get());
    EXPECT_FALSE(doc->history.disabled);
    EXPECT_EQ(doc->history.maxEntries, 256u);
    EXPECT_EQ(doc->history.maxBytes, 256u * 1048576u);
    ASSERT_NE(doc->simulator, nullptr);
    auto* proxy = dynamic_cast<morl::mos::Proxy*>(doc->simulator.get());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->simulation, &doc->simulation);
    EXPECT_TRUE(doc->recorder.enabled);
    EXPECT_FALSE(doc->recorder.active);
    EXPECT_EQ(doc->recordingProxy, nullptr);
    EXPECT_EQ(doc->activeProxy(), doc->simulator.get());
    EXPECT_EQ(doc->circuitViewRow, InvalidIndex);
    EXPECT_TRUE(doc->simScript.empty());
    EXPECT_TRUE(doc->icons.empty());
    EXPECT_EQ(doc->current, doc->contexts[0].get());
    EXPECT_FALSE(doc->isModified());
    ASSERT_NE(doc->lua.state(), nullptr);
}

TEST(Document, ViewportFallsBackToTheWindowSizeForANonPositiveScale) {
    Base base;
    // Dividing by such a scale would give an infinite or negative viewport, so the window size is
    // taken undivided, here the one from the default settings.
    for (const float scale : {0.0f, -2.0f}) {
        SCOPED_TRACE(scale);
        AppSettings settings;
        settings.view_scale = scale;
        EXPECT_EQ(base.open(settings)->viewport, core::Vec2(1280, 738));
    }
}

TEST(Document, ProgramConfigurationDisablesTheHistory) {
    struct Case {
        const char* text;
        bool disabled;
    };
    // The strings "1" and "true" count like a true value or a non-zero number. The string "yes", a
    // missing key or a top level that is not an object leaves the history on.
    const Case cases[] = {
        {R"({"disable_recording": "1"})", true},
        {R"({"disable_recording": "true"})", true},
        {R"({"disable_recording": true})", true},
        {R"({"disable_recording": 2})", true},
        {R"({"disable_recording": 0})", false},
        {R"({"disable_recording": false})", false},
        {R"({"disable_recording": "yes"})", false},
        {R"({"other": 1})", false},
        {R"([true])", false},
        {"// comments are allowed\n{\"disable_recording\": 1}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Base base;
        base.write("config/config.json", c.text);
        const auto doc = base.open();
        EXPECT_EQ(doc->disable_recording, c.disabled);
        EXPECT_EQ(doc->history.disabled, c.disabled);
        // applyUndoSettings() works out disabled anew. The settings here have undo on, so the flag
        // holds only if disable_recording is taken into account again.
        doc->applyUndoSettings();
        EXPECT_EQ(doc->history.disabled, c.disabled) << "the configuration outlives a settings change";
    }
}

TEST(Document, ABadProgramConfigurationIsOneStderrLine) {
    struct Case {
        const char* text; // nullptr: no file
        const char* prefix;
    };
    // The second case has an empty prefix, which matches any text: the wording of a parse error is
    // left open and only the line count is checked.
    const Case cases[] = {{nullptr, "cannot read JSON file: "}, {"{\"disable_recording\": ", ""}};
    for (const Case& c : cases) {
        Base base;
        base.remove("config/config.json");
        if (c.text) base.write("config/config.json", c.text);
        testing::internal::CaptureStderr();
        const auto doc = base.open();
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 can match only at the start, so this is a starts-with test.
        EXPECT_EQ(err.rfind(c.prefix, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (!c.text) {
            EXPECT_NE(err.find(base.root() + "config/config.json"), std::string::npos) << err;
        }
        EXPECT_FALSE(doc->disable_recording);
        EXPECT_FALSE(doc->history.disabled);
    }
}

TEST(Document, UndoSettings) {
    Base base;
    AppSettings settings;
    settings.undo_history_limit = 3;
    settings.undo_memory_limit_mb = 2;
    const auto doc = base.open(settings);
    EXPECT_EQ(doc->history.maxEntries, 3u);
    EXPECT_EQ(doc->history.maxBytes, 2u * 1048576u);

    // A limit of 0 means no limit: five entries stay, where the earlier limit of 3 would have kept
    // three. The change to settings reaches the history through applyUndoSettings().
    doc->settings.undo_history_limit = 0;
    doc->applyUndoSettings();
    for (int i = 0; i < 5; ++i) recordEdit(*doc);
    ASSERT_EQ(doc->history.entries.size(), 5u);
    doc->settings.undo_history_limit = 2;
    doc->settings.undo_enabled = false;
    doc->applyUndoSettings();
    EXPECT_TRUE(doc->history.disabled);
    EXPECT_EQ(doc->history.entries.size(), 2u) << "the new limit is enforced at once";
    doc->settings.undo_enabled = true;
    doc->applyUndoSettings();
    EXPECT_FALSE(doc->history.disabled);
}

TEST(Document, AMissingIconLibraryFailsTheConstruction) {
    Base base;
    base.remove("assets/icon_library/library.json");
    // The two forms of failure, no file and a file cut off in the middle, reach the caller of the
    // constructor as the same exception type. Unlike a bad config.json, this is not replaced by
    // defaults.
    EXPECT_THROW(base.open(), core::json::error);
    base.write("assets/icon_library/library.json", "{\"library\": [");
    EXPECT_THROW(base.open(), core::json::error);
}

TEST(Document, IconLibrary) {
    Base base;
    ASSERT_TRUE(core::Image({2, 3}, 0xff0000ffu).savePng(base.dir.file("a.png")));
    base.write("assets/icon_library/one.png", core::readFile(base.dir.file("a.png")));
    base.write("assets/icon_library/three.png", core::readFile(base.dir.file("a.png")));
    // Ids are slot numbers: 3 and 1 are loaded, which makes four slots with 0 and 2 as gaps. The
    // entries without an id, with -1 and with 5000 fill no slot, and the last entry loads id 3 a
    // second time from a file that does not exist.
    base.write("assets/icon_library/library.json", R"({"library": [
        {"id": 3, "fname": "three.png"},
        {"id": 1, "fname": "one.png"},
        {"fname": "one.png"},
        {"id": -1, "fname": "one.png"},
        {"id": 5000, "fname": "one.png"},
        {"id": 3, "fname": "missing.png"}
    ]})");
    testing::internal::CaptureStderr();
    const auto doc = base.open();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("5000"), std::string::npos) << "a refused id is reported";
    // One line in total: the missing id, the -1 and the missing picture are passed over without a
    // message.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    ASSERT_EQ(doc->icons.size(), 4u);
    for (const std::uint32_t empty : {0u, 2u}) {
        EXPECT_EQ(doc->icons[empty].image.width, 0);
        EXPECT_EQ(doc->icons[empty].generation, 0u);
        EXPECT_EQ(doc->icons[empty].index, InvalidIndex);
    }
    EXPECT_EQ(doc->icons[1].image.width, 2);
    EXPECT_EQ(doc->icons[1].generation, 1u);
    EXPECT_EQ(doc->icons[3].image.height, 3) << "a failed load keeps the earlier picture";
    EXPECT_EQ(doc->icons[3].generation, 2u) << "the generation rises either way";
}

TEST(Document, TheShippedIconLibraryHoldsTheEightGates) {
    const auto doc = std::make_unique<Document>(nullptr, nullptr, QUORREL_REPO_ROOT, AppSettings{},
                                                &core::NullLog::shared());
    ASSERT_EQ(doc->icons.size(), 8u);
    for (const editor::Thumbnail& icon : doc->icons) {
        EXPECT_GT(icon.image.width, 0);
        EXPECT_GT(icon.image.height, 0);
    }
    EXPECT_FALSE(doc->disable_recording) << "the shipped configuration";
    EXPECT_TRUE(doc->listSimulationScripts().size() >= 1);
}

TEST(Document, SimulationScripts) {
    Base base;
    EXPECT_TRUE(base.open()->listSimulationScripts().empty()) << "no folder";

    base.write("scripts/simulation/b.lua", "return {}");
    base.write("scripts/simulation/a.lua", "return {}");
    base.write("scripts/simulation/notes.txt", "");
    // A folder whose own name ends in .lua: neither it nor the script inside may be listed, so the
    // listing takes files only and does not descend.
    base.write("scripts/simulation/sub.lua/c.lua", "");
    base.write("scripts/simulation/B.lua", "");
    // The set orders by character code, in which capitals come before small letters, so B.lua is
    // first. It is also the fallback when a choice can't be used.
    const std::set<std::string> expected{"B.lua", "a.lua", "b.lua"};
    EXPECT_EQ(base.open()->listSimulationScripts(), expected);

    struct Case {
        const char* choice; // nullptr: no choice file
        const char* chosen;
    };
    // Only the first line of the choice file counts, and it must match a file exactly: with
    // "b.lua\r\n" the \r stays part of the name, no such file exists and B.lua is taken. An empty
    // first line falls back too. notes.txt exists and is accepted, although the listing leaves it
    // out.
    const Case cases[] = {
        {nullptr, "B.lua"},      {"b.lua", "b.lua"},   {"b.lua\nB.lua\n", "b.lua"}, {"b.lua\r\n", "B.lua"},
        {"gone.lua\n", "B.lua"}, {"\nb.lua", "B.lua"}, {"notes.txt", "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice ? c.choice : "(none)");
        base.remove("scripts/current_sim_script.txt");
        if (c.choice) base.write("scripts/current_sim_script.txt", c.choice);
        EXPECT_EQ(base.open()->simScript, c.chosen);
    }
}

TEST(Document, ScriptChoiceWithoutScripts) {
    Base base;
    base.write("scripts/current_sim_script.txt", "a.lua\n");
    EXPECT_EQ(base.open()->simScript, "");
}

// --- Unsaved changes -------------------------------------------------------------------------

TEST(Document, ModifiedWithTheHistoryFollowsThePosition) {
    Base base;
    const auto doc = base.open();
    EXPECT_FALSE(doc->isModified());
    recordEdit(*doc);
    EXPECT_TRUE(doc->isModified());
    // markSaved() remembers the history position. Undo steps away from it and redo comes back to
    // it, so the document turns modified and then unmodified with no new edit.
    doc->markSaved();
    EXPECT_FALSE(doc->isModified());
    doc->history.undo();
    EXPECT_TRUE(doc->isModified());
    doc->history.redo();
    EXPECT_FALSE(doc->isModified());
}

// With the history off there is no position to compare, so these tests cover the other way
// isModified() finds changes: from the state of the levels and the layers themselves. The
// assertions in SetUp() make sure a test doesn't start out modified.
struct WithoutHistory : testing::Test {
    Base base;
    std::unique_ptr<Document> doc;
    void SetUp() override {
        AppSettings settings;
        settings.undo_enabled = false;
        doc = base.open(settings);
        ASSERT_TRUE(doc->history.disabled);
        ASSERT_FALSE(doc->isModified()) << "a fresh document";
    }
};

TEST_F(WithoutHistory, AnEditOfTheCurrentLevel) {
    doc->addVertex();
    EXPECT_TRUE(doc->isModified());
    doc->markSaved();
    EXPECT_FALSE(doc->isModified());
}

TEST_F(WithoutHistory, AnEditInsideAGroupIsSeenAfterLeavingIt) {
    const std::uint32_t g = doc->addComponent(ComponentType::Group, {0, 0}, 0);
    doc->markSaved();
    ASSERT_TRUE(doc->enterGroup(doc->current->components[g]));
    // This edit leaves the root level untouched. After leaveGroup() the root is current again, so
    // the check has to cover levels other than the current one.
    doc->addVertex();
    ASSERT_TRUE(doc->leaveGroup());
    EXPECT_TRUE(doc->isModified());
    doc->markSaved();
    EXPECT_FALSE(doc->isModified());
}

TEST_F(WithoutHistory, ChangesRevisionsDoNotCount) {
    doc->newTraceLayer();
    doc->newTraceLayer();
    doc->markSaved();
    ASSERT_TRUE(doc->moveTraceLayer(0, 1));
    EXPECT_TRUE(doc->isModified()) << "a layer move";
    doc->markSaved();
    EXPECT_FALSE(doc->isModified());

    const std::uint32_t n = doc->addComponent(ComponentType::Gnd, {0, 0}, 0);
    // The selection is made before markSaved(), so that only the inversion lies between the saved
    // state and the check.
    doc->current->components[n].selected = true;
    doc->markSaved();
    doc->current->invertSelectedPowerLines();
    EXPECT_TRUE(doc->isModified()) << "an inversion";
    doc->markSaved();
    EXPECT_EQ(doc->current->moveSelectionToLayer(1).components, 1u);
    EXPECT_TRUE(doc->isModified()) << "a move to another layer";
    doc->markSaved();
    // The component is on layer 1 since the first call, so nothing is left to move and the
    // document must stay unmodified.
    EXPECT_EQ(doc->current->moveSelectionToLayer(1).components, 0u);
    EXPECT_FALSE(doc->isModified()) << "a move that changed nothing";
}

TEST_F(WithoutHistory, ALevelRemovedAndReplacedIsSeen) {
    const std::uint32_t g = doc->addComponent(ComponentType::Group, {0, 0}, 0);
    const std::uint32_t inner = doc->current->components[g].context_index;
    doc->markSaved();
    // The same slot with a new object at the same revision.
    doc->contexts[inner] = std::make_unique<editor::Context>(*doc, inner, 0);
    // The revision alone can't tell the two objects apart, so the check has to notice that the
    // slot holds another object.
    EXPECT_TRUE(doc->isModified());
}

TEST_F(WithoutHistory, SwitchingTheHistoryOnKeepsAnUnsavedEdit) {
    doc->addVertex();
    doc->settings.undo_enabled = true;
    // From here on the history is in use again, and it has no entry for the vertex added while it
    // was off. The unsaved state must be carried over at the switch.
    doc->applyUndoSettings();
    ASSERT_FALSE(doc->history.disabled);
    EXPECT_TRUE(doc->isModified());
    doc->markSaved();
    EXPECT_FALSE(doc->isModified());
}

TEST(Document, MarkModifiedHoldsUntilTheNextSave) {
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo);
        Base base;
        AppSettings settings;
        settings.undo_enabled = undo;
        const auto doc = base.open(settings);
        doc->markModified();
        EXPECT_TRUE(doc->isModified());
        doc->markSaved();
        EXPECT_FALSE(doc->isModified());
    }
}

// --- Recording -----------------------------------------------------------------------------------

TEST(Document, Recording) {
    Base base;
    const auto doc = base.open();
    doc->stopRecording();
    EXPECT_EQ(doc->recordingProxy, nullptr) << "stopping without recording does nothing";

    doc->startRecording();
    ASSERT_NE(doc->recordingProxy, nullptr);
    EXPECT_EQ(doc->recordingProxy->inner, doc->simulator.get());
    EXPECT_EQ(doc->recordingProxy->recorder, &doc->recorder);
    EXPECT_EQ(doc->activeProxy(), doc->recordingProxy.get());
    const std::uint32_t revision = doc->recorder.revision;

    // Kept only as an address to compare: the object it points to is replaced by the second
    // startRecording().
    const morl::RecordingProxy* first = doc->recordingProxy.get();
    doc->startRecording();
    ASSERT_NE(doc->recordingProxy, nullptr);
    EXPECT_NE(doc->recordingProxy.get(), first) << "replaced";
    EXPECT_EQ(doc->recordingProxy->inner, doc->simulator.get()) << "never wraps the old recording proxy";
    EXPECT_NE(doc->recorder.revision, revision) << "the recorder restarted";
    // Three steps are put in so that the check after stopRecording() can tell a kept table from a
    // cleared one.
    doc->recorder.table.resize(3);

    doc->stopRecording();
    EXPECT_EQ(doc->recordingProxy, nullptr);
    EXPECT_EQ(doc->recorder.table.steps, 3u) << "the recorder keeps its table";
    EXPECT_EQ(doc->activeProxy(), doc->simulator.get());

    doc->simulator.reset();
    doc->startRecording();
    EXPECT_EQ(doc->recordingProxy, nullptr) << "nothing without a simulator";
}

} // namespace
