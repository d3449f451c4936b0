// The history panel: rows of joined runs, record labels from the catalog, the signature, jumping to a
// row, dropping the redo part, clearing, following the history only while shown, and the actions
// while a move holds an open record.
#include "history_panel.h"

#include "dock_host.h"

#include "quorrel_test/panel_kit.h"
#include "quorrel_test/scoped_catalog.h"

#include "core/i18n.h"
#include "editor/elements.h"
#include "editor/history.h"
#include "editor/record_delta.h"
#include "wyui/ui_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using editor::History;
using editor::HistoryPanel;

// One "key,text" pair per line. Keys left out on purpose, such as the panel title and the button
// texts, show up as the key itself, and the tests rely on that.
constexpr const char* kCatalog = "history.cleared,Cleared\n"
                                 "history.dropped,Dropped %1\n"
                                 "history.empty,Empty\n"
                                 "history.label.select_all,Select everything\n"
                                 "history.original,Original\n"
                                 "history.position,Step %1 of %2\n";

// A record that only names itself and counts the steps run through it.
class Named : public editor::RecordBase {
public:
    // The counter is borrowed, not owned, and is shared by the records of a test, so it adds up
    // the steps of the whole history.
    Named(std::string name, int* steps) : name_(std::move(name)), steps_(steps) {}
    void capture(editor::Document&) override {}
    // Undo and redo raise the same counter, so it tells how many steps ran but not in which
    // direction. The document is left alone.
    void undo(editor::Document&) override { ++*steps_; }
    void redo(editor::Document&) override { ++*steps_; }
    std::string name() const override { return name_; }

private:
    std::string name_;
    int* steps_;
};

class HistoryPanelTest : public ::testing::Test {
protected:
    editor::Editor& ed() { return kit.ed(); }
    History& history() { return ed().history; }
    // Named entries; each one listed in `joined` is joined to its predecessor.
    void entries(const std::vector<std::string>& names, std::vector<std::size_t> joined = {}) {
        // The entries are pushed straight into the history, bypassing the recording of edits, so
        // names, joins and position can be chosen freely and no step runs.
        history().clear();
        for (const std::string& name : names)
            history().entries.push_back({std::make_unique<Named>(name, &steps)});
        for (std::size_t i : joined) {
            // A join is stored on both sides: the later entry is marked for undo and the one
            // before it for redo. An index must be at least 1, since its predecessor is accessed.
            history().entries[i].joinedUndo = true;
            history().entries[i - 1].joinedRedo = true;
        }
        // The position counts the entries that are applied, so the number of names stands for the
        // newest state with nothing left to redo.
        history().position = static_cast<std::uint32_t>(names.size());
    }
    // The panel's own table, pairing each row with the history position it jumps to. items() reads
    // the texts of the list widget instead; checking both shows that the two stay aligned.
    std::vector<std::pair<std::uint32_t, std::string>> rows() const {
        std::vector<std::pair<std::uint32_t, std::string>> out;
        for (const HistoryPanel::Row& row : panel->rows) out.emplace_back(row.position, row.text);
        return out;
    }
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        for (const auto& item : panel->list->listModel->items) out.push_back(item.text);
        return out;
    }
    int refills() const { return panel->list->listModel->nextId; } // ids grow with every refill
    const std::vector<std::string>& events() const { return kit.driver.log.events; }

    // Members are built in this order: the catalog must be active before the panel fetches its
    // texts, and the kit and the host must exist because the panel registers its dock with them.
    quorrel_test::ScopedCatalog catalog{kCatalog};
    quorrel_test::PanelKit kit;
    editor::DockHost host{kit.ui()};
    std::unique_ptr<HistoryPanel> panel = std::make_unique<HistoryPanel>(kit.ui(), ed(), host);
    int steps = 0;
};

TEST_F(HistoryPanelTest, AnEmptyHistory) {
    EXPECT_EQ(host.findPanel("history"), panel->dock);
    EXPECT_EQ(panel->dock->title, "panel.history");
    EXPECT_EQ(panel->dock->minimumSize.width, 220);
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->dropRedoButton->text, "history.drop_redo");
    EXPECT_EQ(panel->clearButton->text, "history.clear");

    ASSERT_TRUE(history().entries.empty());
    // No refresh was called, so the constructor has filled the rows itself. Position 0 has a row
    // of its own even when there are no entries.
    EXPECT_EQ(rows(), (std::vector<std::pair<std::uint32_t, std::string>>{{0, "Original"}}));
    EXPECT_EQ(items(), std::vector<std::string>{"Original"});
    EXPECT_EQ(panel->list->currentRow, 0);
    EXPECT_EQ(panel->status->text, "Empty");
    EXPECT_TRUE(panel->dropRedoButton->disabled);
    EXPECT_TRUE(panel->clearButton->disabled);
    // The stored signature already matches the history, so a following update() has no reason to
    // refill.
    EXPECT_EQ(panel->signature, panel->computeSignature());
    EXPECT_FALSE(panel->refreshing);

    // The minimum width follows the scale at the time of construction: 220 at scale 1 becomes 440
    // at scale 2. That is why a second panel is built here.
    kit.skin.uiScale = 2.0f;
    HistoryPanel scaled(kit.ui(), ed(), host);
    EXPECT_EQ(scaled.dock->minimumSize.width, 440);
}

TEST_F(HistoryPanelTest, AJoinedRunIsOneRow) {
    // Index 2 joins e3 to e2. The pair shows as one row that carries the name and position of its
    // last entry, so position 2 has no row.
    entries({"e1", "e2", "e3"}, {2});
    panel->refresh();
    EXPECT_EQ(rows(),
              (std::vector<std::pair<std::uint32_t, std::string>>{{0, "Original"}, {1, "e1"}, {3, "e3"}}));
    EXPECT_EQ(items(), (std::vector<std::string>{"Original", "e1", "e3"}));
    EXPECT_EQ(panel->list->currentRow, 2);
    EXPECT_EQ(panel->status->text, "Step 3 of 3");
    EXPECT_TRUE(panel->dropRedoButton->disabled);
    EXPECT_FALSE(panel->clearButton->disabled);

    // Position 2 lies inside the joined run, where no row matches, so the mark falls back to row
    // 0. The positions are set by hand, which a normal jump to a row would not produce for 2.
    const struct {
        std::uint32_t position;
        int row;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        history().position = c.position;
        panel->refresh();
        EXPECT_EQ(panel->list->currentRow, c.row);
        EXPECT_EQ(panel->dropRedoButton->disabled, c.position == 3);
    }
    EXPECT_EQ(steps, 0) << "refilling moves nothing";
}

TEST_F(HistoryPanelTest, RecordLabels) {
    const struct {
        const char* name;
        const char* key;
        const char* label;
    } cases[] = {
        {"select all", "history.label.select_all", "Select everything"},
        {"run script /foo", "history.label.run_script__foo", "run script /foo"},
        {"\xc3\xa9", "history.label.__", "\xc3\xa9"},
        {"Move9", "history.label.Move9", "Move9"},
        {"", "history.label.", ""},
    };
    // Letters and digits stay in the key and other bytes become an underscore, one for one: a
    // space followed by a slash gives two, and so does the two-byte UTF-8 letter. A key without a
    // catalog text falls back to the raw name, not to the key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryPanel::labelKey(c.name), c.key);
        EXPECT_EQ(HistoryPanel::recordLabel(c.name), c.label);
    }
    entries({"select all", "draw"});
    panel->refresh();
    EXPECT_EQ(items(), (std::vector<std::string>{"Original", "Select everything", "draw"}));
}

TEST_F(HistoryPanelTest, TheSignatureSeesCountPositionNamesAndJoins) {
    const struct {
        const char* name;
        std::function<void(History&)> change;
    } cases[] = {
        {"position", [](History& h) { h.position = 1; }},
        {"join", [](History& h) { h.entries[1].joinedUndo = true; }},
        {"rename",
         [](History& h) { h.entries[0].record = std::make_unique<editor::RecordDelta>("other", 0); }},
        {"drop", [](History& h) { h.entries.pop_back(); }},
        {"names are not concatenated",
         [](History& h) {
             // "ab", "c" and "a", "bc" both read "abc" when run together, so the hash has to
             // include where one name ends. Count, position and joins are unchanged in this case.
             h.entries[0].record = std::make_unique<editor::RecordDelta>("a", 0);
             h.entries[1].record = std::make_unique<editor::RecordDelta>("bc", 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        entries({"ab", "c"});
        const std::uint64_t before = panel->computeSignature();
        // Builds the same history again from new record objects. An equal hash shows that the
        // signature depends on the contents and not on the addresses of the records.
        entries({"ab", "c"});
        EXPECT_EQ(panel->computeSignature(), before) << "equal histories hash alike";
        c.change(history());
        EXPECT_NE(panel->computeSignature(), before);
    }
}

TEST_F(HistoryPanelTest, ChoosingARowJumps) {
    quorrel_test::makeTracedSample(ed());
    panel->refresh();
    ASSERT_EQ(items(),
              (std::vector<std::string>{"Original", "add trace layers", "draw inverter", "wire inverter",
                                        "place buf", "place buf again", "select", "select"}));
    // The eight entries and the "Original" row give just eight rows because two late entries are
    // joined. Row 7 therefore stands for position 8: a row index must not be used as a position.
    panel->list->setCurrentRow(7, true);
    EXPECT_EQ(history().position, 8u) << "the current row";

    // Selecting through the list, with the second argument true, is how a user's click is played
    // here, so this also covers the connection from list to panel.
    panel->list->setCurrentRow(3, true);
    EXPECT_EQ(history().position, 3u);
    EXPECT_EQ(ed().current->countComponents(), 5u) << "the inverter is drawn, buf not placed";
    EXPECT_EQ(panel->status->text, "Step 3 of 8");
    EXPECT_FALSE(panel->dropRedoButton->disabled);

    panel->list->setCurrentRow(0, true);
    EXPECT_EQ(history().position, 0u);
    EXPECT_EQ(ed().current->countComponents(), 0u) << "row 0 undoes everything";
    EXPECT_EQ(panel->list->currentRow, 0);

    panel->goToRow(7);
    EXPECT_EQ(history().position, 8u);
    // The rows run from 0 to 7, so 8 is the first index past the end. Indices out of range are
    // ignored and not clamped, otherwise -1 would have undone everything.
    for (int row : {-1, 8, 100}) panel->goToRow(row);
    EXPECT_EQ(history().position, 8u);
}

TEST_F(HistoryPanelTest, TheCurrentRowAndARefillStepNothing) {
    entries({"e1", "e2", "e3"});
    // Set by hand, so no step has run yet and the counter still stands at 0 when the jumps begin.
    history().position = 1;
    panel->refresh();
    ASSERT_EQ(panel->list->currentRow, 1);
    panel->goToRow(1);
    // A refill sets the current row of the list again. If that were taken for a click, it would
    // start a jump, and the counter would show it.
    for (int i = 0; i < 3; ++i) panel->refresh();
    EXPECT_EQ(steps, 0);
    // Going from position 1 to 3 redoes e2 and e3, which makes exactly two steps.
    panel->goToRow(3);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(history().position, 3u);
}

TEST_F(HistoryPanelTest, DropRedo) {
    entries({"e1", "e2", "e3"});
    panel->refresh();
    EXPECT_TRUE(panel->dropRedoButton->disabled) << "at the end";
    int count = refills();
    // Called directly because the button is disabled at the end of the history; the method must
    // guard itself and do nothing, not even a refill.
    panel->dropRedo();
    EXPECT_EQ(refills(), count) << "nothing to drop, no refresh";
    EXPECT_TRUE(events().empty());

    panel->list->setCurrentRow(2, true);
    ASSERT_EQ(history().position, 2u);
    EXPECT_FALSE(panel->dropRedoButton->disabled) << "after one undo";
    // Going through the button's signal also tests that it is connected. One entry lies beyond
    // position 2, so the message reports 1.
    panel->dropRedoButton->clicked.emit();
    EXPECT_EQ(history().entries.size(), 2u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0], "Dropped 1");
    EXPECT_TRUE(panel->dropRedoButton->disabled);
    EXPECT_EQ(panel->status->text, "Step 2 of 2");
}

TEST_F(HistoryPanelTest, ClearKeepsWhetherTheDocumentHadUnsavedChanges) {
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        entries({"e1", "e2"});
        // With one of two entries applied, clearing has to change both the entries and the
        // position. The answer of isModified must come through that unchanged, whether the
        // document was just saved or not.
        history().position = 1;
        if (saved) ed().markSaved();
        ASSERT_EQ(ed().isModified(), !saved);
        panel->refresh();
        panel->clearButton->clicked.emit();
        EXPECT_TRUE(history().entries.empty());
        EXPECT_EQ(history().position, 0u);
        EXPECT_FALSE(history().open);
        EXPECT_EQ(ed().isModified(), !saved) << "quitting must still ask about unsaved changes";
        // Stops the test before back() would be called on an empty list, which is undefined.
        ASSERT_FALSE(events().empty());
        EXPECT_EQ(events().back(), "Cleared");
        EXPECT_EQ(rows().size(), 1u);
        EXPECT_TRUE(panel->clearButton->disabled);
    }
}

TEST_F(HistoryPanelTest, OnlyAShownPanelFollowsTheHistory) {
    entries({"e1"});
    // The history has an entry the panel has not seen, but while hidden it keeps its single row
    // and saves the work.
    panel->update();
    EXPECT_EQ(rows().size(), 1u) << "hidden";
    panel->show();
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(rows().size(), 2u) << "showing refreshes at once";

    int count = refills();
    panel->update();
    EXPECT_EQ(refills(), count) << "same signature";
    // The entry is added behind the panel's back, with no notice given. update() finds it by
    // comparing signatures, which is what makes calling it repeatedly cheap.
    history().entries.push_back({std::make_unique<Named>("e2", &steps)});
    history().position = 2;
    panel->update();
    EXPECT_EQ(rows().size(), 3u);

    // Keyboard focus sits in the list when the panel goes away, so hiding must release it, or keys
    // would still go to a widget nobody can see.
    kit.ui().uiRoot().focus = panel->list;
    panel->toggle();
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(kit.ui().uiRoot().focusWidget(), nullptr);
    panel->hide();
    EXPECT_FALSE(panel->isShown());
    // This change is made while the panel is hidden. update() skips it, and the toggle below picks
    // it up because showing refreshes.
    history().position = 1;
    count = refills();
    panel->update();
    EXPECT_EQ(refills(), count);
    panel->toggle();
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(panel->list->currentRow, 1);
}

TEST_F(HistoryPanelTest, Retranslate) {
    entries({"select all"});
    quorrel_test::ScopedCatalog other("panel.history,Verlauf\nhistory.clear,Leeren\nhistory.drop_redo,Weg\n"
                                      "history.original,Anfang\nhistory.label.select_all,Alles\n");
    // The history itself has not changed, and update() is not called, so the row texts must be
    // rebuilt by retranslate() along with the title and the buttons.
    panel->retranslate();
    EXPECT_EQ(panel->dock->title, "Verlauf");
    EXPECT_EQ(panel->clearButton->text, "Leeren");
    EXPECT_EQ(panel->dropRedoButton->text, "Weg");
    EXPECT_EQ(items(), (std::vector<std::string>{"Anfang", "Alles"}));
}

// A record left open by an edit in flight: no history action may run past it.
TEST_F(HistoryPanelTest, NothingMovesPastAnOpenRecord) {
    quorrel_test::makeTracedSample(ed());
    // Leaves entries to redo before the record is opened, so the panel is not simply at the end of
    // the history when the move starts.
    history().goTo(6);
    panel->refresh();
    editor::Context& root = *ed().current;
    const std::uint32_t v = root.vertices.size() > 0 ? 0u : InvalidIndex;
    ASSERT_NE(v, InvalidIndex);
    {
        // The scope opens the record and ends it in its destructor, hence the inner block. owns
        // confirms that this scope opened it and did not join one that was already open.
        editor::HistoryScope move(history(), std::make_unique<editor::RecordDelta>("move", 0));
        ASSERT_TRUE(move.owns);
        root.vertices[v].pos = {500, 500};
        // Both values are read after the opening, so they include the open record, which is
        // already listed as the newest entry under the name "move".
        const std::size_t entries = history().entries.size();
        const std::uint32_t position = history().position;
        // A jump, a clear and a drop are tried in turn, and the state is compared once afterwards:
        // if one of them got through, the open flag, the count or the position would differ.
        panel->goToRow(1);
        panel->clearHistory();
        panel->dropRedo();
        EXPECT_TRUE(history().open);
        EXPECT_EQ(history().entries.size(), entries);
        EXPECT_EQ(history().position, position);
        EXPECT_EQ(history().entryName(position - 1), "move");
    }
    EXPECT_EQ(history().entryName(history().position - 1), "move") << "the move still records";
}

// A click on a row while a move's record is open is refused: the list marks the document's step again,
// also after the record has closed, and a later click on that row jumps.
TEST_F(HistoryPanelTest, ARefusedJumpKeepsTheMarkOnTheDocumentsStep) {
    quorrel_test::makeTracedSample(ed());
    panel->show();
    // Translates the marked row into a history position through the panel's table, since joined
    // runs make the two numbers differ. It needs a current row, as -1 would index out of bounds.
    const auto markedPosition = [&] {
        return panel->rows[static_cast<std::size_t>(panel->list->currentRow)].position;
    };
    editor::Context& root = *ed().current;
    ASSERT_FALSE(root.vertices.empty());
    {
        editor::HistoryScope move(history(), std::make_unique<editor::RecordDelta>("move", 0));
        ASSERT_TRUE(move.owns);
        root.vertices[0].pos = {500, 500};
        // Lets the shown panel pick up the open record first, so the document's step has a row
        // that the mark can return to.
        panel->update();
        const std::uint32_t position = history().position;
        // The click has moved the list's own mark to row 1 before the panel can refuse. The panel
        // must put it back, or the list would point at a step the document is not at.
        panel->list->setCurrentRow(1, true); // the user's click
        EXPECT_EQ(history().position, position) << "refused";
        EXPECT_EQ(markedPosition(), position);
    }
    // Closing the record may or may not change the signature; the mark has to be right in both
    // cases.
    panel->update();
    EXPECT_EQ(markedPosition(), history().position) << "after the record closed";
    panel->list->setCurrentRow(1, true);
    EXPECT_EQ(history().position, panel->rows[1].position);
    EXPECT_EQ(markedPosition(), history().position);
}

// A grab in flight, then a history action: the grab is dropped first.
TEST_F(HistoryPanelTest, AGrabInFlightIsDroppedBeforeTheJump) {
    const quorrel_test::TracedSample s = quorrel_test::makeTracedSample(ed());
    panel->refresh();
    editor::Context& root = *ed().current;
    const core::Vec2 start = root.vertices[s.looseWire].pos;
    root.selectVerticesOnly({s.looseWire});
    // The pointer is placed and a frame is run before the grab, so the move starts from a known
    // point and the later travel to {60, 90} is a real displacement.
    kit.driver.moveTo({10, 10});
    kit.driver.frame();
    ed().editOps.beginMove(0, 0);
    ASSERT_EQ(ed().editOps.state, 1);
    kit.driver.moveTo({60, 90});
    kit.driver.frame();
    // Makes sure that the grab has moved the vertex; otherwise finding it at its start position
    // afterwards would not show that the move was taken back.
    ASSERT_NE(root.vertices[s.looseWire].pos, start);

    // Unlike the bare record in the tests above, this one belongs to a running grab, which the
    // panel can cancel. That puts the vertex back and removes the move's entry, and the jump then
    // runs on a closed history.
    panel->goToRow(5); // "place buf again"
    EXPECT_EQ(ed().editOps.state, 0);
    EXPECT_EQ(root.vertices[s.looseWire].pos, start);
    EXPECT_FALSE(history().open);
    EXPECT_EQ(history().entries.size(), 8u) << "no move entry remains";
    EXPECT_EQ(history().position, 5u);

    // A drop-redo finds nothing to drop: the move's record is the newest entry, and the move goes on.
    root.selectVerticesOnly({s.looseWire});
    ed().editOps.beginMove(0, 0);
    ASSERT_EQ(ed().editOps.state, 1);
    kit.driver.moveTo({30, 30});
    kit.driver.frame();
    // Unlike the jump and the clear, this call leaves the grab running: the state stays 1 and the
    // record stays open.
    panel->dropRedo();
    EXPECT_TRUE(history().open);
    EXPECT_EQ(ed().editOps.state, 1);

    // Clearing has to end the grab first, as it would otherwise remove the entry that the move is
    // still recording into.
    panel->clearHistory();
    EXPECT_FALSE(history().open);
    EXPECT_EQ(ed().editOps.state, 0);
    EXPECT_TRUE(history().entries.empty());
}

} // namespace
