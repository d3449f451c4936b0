// The undo history with fake records: recording through the command guard, undo and redo by steps,
// truncation and the saved marker, the entry and byte limits, selection pushes and their joined
// steps, goTo, and the guard around script runs.
#include "editor/history.h"

#include "editor/workspace.h"

#include "core/contract.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using editor::History;
using editor::HistoryScope;
using editor::RecordBase;

// No document type exists at this level and the fake records never touch theirs: any distinct
// address serves as the document the history hands on.
editor::Document* fakeDocument() {
    // Static storage keeps the address the same on every call and valid for the whole run, which
    // the comparison in FakeRecord::capture relies on.
    static int storage = 0;
    return reinterpret_cast<editor::Document*>(&storage);
}

// Writes "capture a", "finish a", "undo a", "redo a" into a shared log.
class FakeRecord : public RecordBase {
public:
    // The empty flag and the byte count are fixed here, so a test decides in advance how the
    // history will treat the record once it is closed.
    FakeRecord(std::vector<std::string>& log, std::string name, bool empty = false, std::uint64_t bytes = 0)
        : log_(log), name_(std::move(name)), empty_(empty), bytes_(bytes) {}

    void capture(editor::Document& document) override {
        // Shows that the history hands on the document it was constructed with, not just some
        // pointer.
        EXPECT_EQ(&document, fakeDocument());
        log_.push_back("capture " + name_);
    }
    void finish(editor::Document&) override {
        log_.push_back("finish " + name_);
        // The log line is written before the throw, so a test can still see that finish was
        // reached. The flag has to be set before the record is moved into the history.
        if (throwOnFinish) throw std::runtime_error("finish failed");
    }
    void undo(editor::Document&) override { log_.push_back("undo " + name_); }
    void redo(editor::Document&) override { log_.push_back("redo " + name_); }
    std::string name() const override { return name_; }
    bool isEmpty() const override { return empty_; }
    // This is the payload alone. The history adds 16 bytes per entry on top, so a record given 40
    // bytes counts as 56 in memoryUsage().
    std::uint64_t memorySize() const override { return bytes_; }

    bool throwOnFinish = false;

private:
    // A reference to the fixture's log, so records of one test write into a single sequence and
    // their relative order can be checked. The log is destroyed before the history that owns the
    // records, which works because destroying a record does not write to it.
    std::vector<std::string>& log_;
    std::string name_;
    bool empty_;
    std::uint64_t bytes_;
};

// A record that keeps the base's defaults.
class PlainRecord : public RecordBase {
public:
    // Just capture, undo and redo are overridden; finish, name, isEmpty and memorySize come from
    // RecordBase. NamesAndMemoryOfOddEntries reads the last three.
    void capture(editor::Document&) override {}
    void undo(editor::Document&) override {}
    void redo(editor::Document&) override {}
};

// Holds a history bound to the fake document and the log its records write to. Tests drive the
// history through edit and select, then compare the log for the calls made and names() and
// position for the resulting state.
struct HistoryTest : testing::Test {
    History history{fakeDocument()};
    std::vector<std::string> log;

    std::unique_ptr<FakeRecord> record(const std::string& name, bool empty = false, std::uint64_t bytes = 0) {
        return std::make_unique<FakeRecord>(log, name, empty, bytes);
    }
    // One command's edit, recorded through the guard.
    void edit(const std::string& name, bool empty = false, std::uint64_t bytes = 0) {
        // The scope ends with the function, so the record is opened and closed in one go, and an
        // edit that is kept logs both "capture" and "finish". Tests that need the record to stay
        // open build their own HistoryScope.
        HistoryScope scope(history, record(name, empty, bytes));
    }
    void edits(std::initializer_list<const char*> names) {
        for (const char* name : names) edit(name);
    }
    // Selections go in through pushSelection rather than the guard. That call also maintains
    // lastSelection and prevSelection, which mergeSelectionSteps depends on.
    void select(const std::string& name, bool empty = false) { history.pushSelection(record(name, empty)); }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // Walks the entries without regard to position, so undone entries that can still be redone
        // are listed too.
        for (std::uint32_t i = 0; i < history.entries.size(); ++i) result.push_back(history.entryName(i));
        return result;
    }
    // The log since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> result;
        // The swap leaves the log empty, so the next comparison sees just what happened after this
        // call.
        result.swap(log);
        return result;
    }
    using Log = std::vector<std::string>;
};

TEST_F(HistoryTest, StartsEmptyAndSaved) {
    // Default constructed, unlike the fixture's history, so it has no document.
    // ARecordNeedsADocument shows that such a history refuses to record.
    const History fresh;
    EXPECT_FALSE(fresh.disabled);
    EXPECT_EQ(fresh.lastSelection, InvalidIndex);
    EXPECT_EQ(fresh.prevSelection, InvalidIndex);
    EXPECT_EQ(fresh.document, nullptr);
    EXPECT_TRUE(fresh.entries.empty());
    EXPECT_EQ(fresh.position, 0u);
    EXPECT_FALSE(fresh.open);
    // Zero means no limit: LoweringTheEntryLimitCutsTheRedoPart records five entries under this
    // default, and ByteLimit sets maxBytes to 0 for the same effect.
    EXPECT_EQ(fresh.maxEntries, 0u);
    EXPECT_EQ(fresh.maxBytes, 0u);
    // The saved marker equals the starting position, so an untouched history counts as saved.
    EXPECT_EQ(fresh.savedPosition, 0u);
    EXPECT_TRUE(fresh.savedValid);
    EXPECT_EQ(fresh.memoryUsage(), 0u);
}

TEST_F(HistoryTest, RecordsCommandsAndStepsThroughThem) {
    history.undo();
    history.redo();
    EXPECT_TRUE(log.empty()) << "nothing to undo or redo";

    edits({"a", "b", "c"});
    EXPECT_EQ(take(), (Log{"capture a", "finish a", "capture b", "finish b", "capture c", "finish c"}));
    EXPECT_EQ(names(), (Log{"a", "b", "c"}));
    EXPECT_EQ(history.position, 3u);
    EXPECT_FALSE(history.open);

    // With position 3 of 3 there is nothing to redo, so this call leaves no log line and the two
    // undos bring the position to 1.
    history.redo();
    history.undo();
    history.undo();
    EXPECT_EQ(take(), (Log{"undo c", "undo b"}));
    EXPECT_EQ(history.position, 1u);
    history.redo();
    EXPECT_EQ(take(), (Log{"redo b"}));
    // Three undos from position 2: the third finds position 0 and does nothing, which is why the
    // log holds two lines.
    history.undo();
    history.undo();
    history.undo();
    EXPECT_EQ(take(), (Log{"undo b", "undo a"}));
    EXPECT_EQ(history.position, 0u);
}

TEST_F(HistoryTest, ANewEditDropsTheUndoneEntriesAndMaybeTheSavedState) {
    struct Case {
        std::uint32_t savedAt;
        bool stillValid;
    };
    // Undoing twice from three leaves position 1: a state saved above it is gone with the redo part;
    // the one saved at it is still reached.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedAt);
        // clear() also puts the saved marker back to a valid 0, so one case cannot influence the
        // next.
        history.clear();
        for (const char* name : {"a", "b", "c"}) {
            if (history.position == c.savedAt) history.savedPosition = history.position;
            edit(name);
        }
        // Inside the loop the position is tested before each edit and takes the values 0, 1 and 2.
        // A marker at 3 can be set only after the last edit.
        if (history.position == c.savedAt) history.savedPosition = history.position;
        history.undo();
        history.undo();
        edit("d");
        EXPECT_EQ(names(), (Log{"a", "d"}));
        EXPECT_EQ(history.position, 2u);
        // With savedAt 2 the marker and the position are both 2 after "d", yet the saved state was
        // a, b and the present one is a, d. Equal numbers do not prove a saved document, so
        // savedValid has to be read along with them.
        EXPECT_EQ(history.savedValid, c.stillValid);
    }
}

TEST_F(HistoryTest, EmptyAndCancelledRecordsLeaveNoEntry) {
    edit("a");
    // Emptiness is judged after finish: the log below shows "finish nothing", but no entry remains
    // and the position is back at 1.
    edit("nothing", true);
    EXPECT_EQ(names(), Log{"a"});
    EXPECT_EQ(history.position, 1u);
    EXPECT_FALSE(history.open);
    {
        HistoryScope scope(history, record("dragged"));
        EXPECT_TRUE(scope.owns);
        EXPECT_TRUE(history.open);
        // The open record is already counted: "a" gives 1 and "dragged" makes it 2, before
        // anything is finished.
        EXPECT_EQ(history.position, 2u);
        // With commit off the guard discards the record when it is destroyed. The document is not
        // restored by this, so changes made under the scope remain unless the caller takes them
        // back.
        scope.commit = false;
    }
    EXPECT_EQ(names(), Log{"a"});
    EXPECT_EQ(history.position, 1u);
    EXPECT_EQ(take(), (Log{"capture a", "finish a", "capture nothing", "finish nothing", "capture dragged"}))
        << "a cancel neither finishes nor undoes";
}

TEST_F(HistoryTest, NestedCommandsJoinTheOpenRecord) {
    {
        HistoryScope outer(history, record("move"));
        // The history is already open, so this scope does not own a record: "rotate" is never
        // captured. Its destructor runs first and must leave "move" open for the outer scope to
        // finish.
        HistoryScope inner(history, record("rotate"));
        EXPECT_TRUE(outer.owns);
        EXPECT_FALSE(inner.owns);
    }
    EXPECT_EQ(names(), Log{"move"});
    EXPECT_EQ(take(), (Log{"capture move", "finish move"}));
}

TEST_F(HistoryTest, AnEditEndingByAnExceptionIsRolledBack) {
    edits({"a", "b"});
    // Leaves "b" as a redo part at position 1, so the failed edit has something to drop and later
    // give back.
    history.undo();
    take();
    try {
        HistoryScope scope(history, record("half"));
        // The guard is destroyed by unwinding, before the handler runs. Its commit flag was not
        // touched, so the exception alone makes this a rollback instead of a normal close.
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(take(), (Log{"capture half", "finish half", "undo half"})) << "the partial edit is taken back";
    EXPECT_EQ(names(), (Log{"a", "b"})) << "the redo part the edit dropped comes back";
    // Position 1 with a and b listed is exactly the state before the scope, so "b" can still be
    // redone.
    EXPECT_EQ(history.position, 1u);
    EXPECT_FALSE(history.open);
}

TEST_F(HistoryTest, AFinishThatThrowsDropsItsRecordAndTheSavedState) {
    edit("a");
    // Marks the state after "a" as saved. The later loss of savedValid therefore comes from the
    // failed finish and not from a marker that was already out of reach.
    history.savedPosition = 1;
    auto failing = record("broken");
    failing->throwOnFinish = true;
    { HistoryScope scope(history, std::move(failing)); } // the guard swallows, the history stays consistent
    EXPECT_EQ(names(), Log{"a"});
    EXPECT_EQ(history.position, 1u);
    EXPECT_FALSE(history.open);
    // The marker and the position are both 1 here, but the record that could have described the
    // change is gone. Without clearing the flag the document would pass as saved.
    EXPECT_FALSE(history.savedValid) << "the document changed with nothing recorded";

    auto again = record("broken");
    again->throwOnFinish = true;
    // These steps open a record by hand: drop the redo part, append the entry, advance the
    // position, set the open flag. That lets endRecord be called directly, without the guard that
    // would swallow the exception.
    history.truncate();
    history.entries.push_back({std::move(again)});
    ++history.position;
    history.open = true;
    EXPECT_THROW(history.endRecord(true), std::runtime_error);
    // endRecord passes the exception on to its caller but has removed the entry first, taking the
    // position from 2 back to 1.
    EXPECT_EQ(history.position, 1u);
}

TEST_F(HistoryTest, UndoWaitsForTheOpenRecord) {
    edit("a");
    HistoryScope scope(history, record("drag"));
    // While a record is open, undo and goTo return without effect. The position stays at 2, made
    // up of "a" and the open "drag", and no "undo" line appears. The scope is still alive, so
    // "finish drag" is missing as well.
    history.undo();
    history.goTo(0);
    EXPECT_EQ(history.position, 2u);
    EXPECT_EQ(take(), (Log{"capture a", "finish a", "capture drag"}));
}

TEST_F(HistoryTest, DisabledRecordsNothingButUndoesWhatWasRecorded) {
    edit("a");
    history.disabled = true;
    // With recording off the guard does not even capture, so "b" is missing from the log below as
    // well as from the entries. The undo that follows still works on "a".
    edit("b");
    select("s");
    EXPECT_EQ(names(), Log{"a"});
    history.undo();
    EXPECT_EQ(take(), (Log{"capture a", "finish a", "undo a"}));
    EXPECT_EQ(history.position, 0u);
}

TEST_F(HistoryTest, EntryLimit) {
    history.maxEntries = 3;
    edits({"a", "b", "c", "d"});
    // The fourth edit exceeds the limit and pushes out the oldest entry, so the position ends at 3
    // rather than 4. The state before "a" can no longer be reached by undoing.
    EXPECT_EQ(names(), (Log{"b", "c", "d"}));
    EXPECT_EQ(history.position, 3u);
    EXPECT_FALSE(history.savedValid) << "the saved state (position 0) was dropped";

    // clear() empties the entries but keeps maxEntries: the drop expected below depends on the
    // limit of 3 still being in force.
    history.clear();
    edits({"a", "b"});
    // Marks the state after "b". Recording "d" drops "a", so the same state is then one step from
    // the bottom: 2 - 1 = 1.
    history.savedPosition = 2;
    edits({"c", "d"});
    EXPECT_EQ(history.savedPosition, 1u) << "moves down with the dropped entry";
    EXPECT_TRUE(history.savedValid);
}

TEST_F(HistoryTest, LoweringTheEntryLimitCutsTheRedoPart) {
    edits({"a", "b", "c", "d", "e"});
    history.savedPosition = 5;
    for (int i = 0; i < 5; ++i) history.undo();
    take();
    history.maxEntries = 3;
    // Setting the field has no effect by itself on what is recorded, so the limit is applied by an
    // explicit call.
    history.enforceLimits();
    EXPECT_EQ(names(), (Log{"a", "b", "c"})) << "nothing applied to drop; the newest go";
    EXPECT_EQ(history.position, 0u);
    // The saved state was at 5, but with three entries left the highest position is 3.
    EXPECT_FALSE(history.savedValid);
    // Entries are discarded without calling undo or redo on them, so the document is not touched.
    EXPECT_TRUE(log.empty());
}

TEST_F(HistoryTest, ByteLimit) {
    // Each entry costs 16 + 100: two fit into 300, three do not.
    history.maxBytes = 300;
    for (const char* name : {"a", "b", "c", "d"}) edit(name, false, 100);
    // Two entries take 2 * 116 = 232 bytes and three take 348, so recording "c" drops "a" and
    // recording "d" drops "b".
    EXPECT_EQ(names(), (Log{"c", "d"}));
    EXPECT_EQ(history.position, 2u);
    EXPECT_EQ(history.memoryUsage(), 232u);

    edit("huge", false, 1000);
    // The new entry alone counts 1016 bytes, far over 300. The older two are dropped, but the edit
    // just made is kept so that it can be undone.
    EXPECT_EQ(names(), Log{"huge"}) << "the newest always stays";
    EXPECT_EQ(history.position, 1u);

    // With everything undone nothing applied can go: the newest of the redo part are cut instead,
    // but never below what fits.
    history.clear();
    // Lifts the limit so that the four entries, 464 bytes in total, can be recorded before the
    // lower limit is applied to them.
    history.maxBytes = 0;
    for (const char* name : {"a", "b", "c", "d"}) edit(name, false, 100);
    for (int i = 0; i < 4; ++i) history.undo();
    history.maxBytes = 300;
    history.enforceLimits();
    // From 464 bytes, cutting "d" leaves 348 and cutting "c" leaves 232, which fits, so the
    // cutting stops there.
    EXPECT_EQ(names(), (Log{"a", "b"}));
    EXPECT_EQ(history.position, 0u);
    // One applied entry: it goes from the oldest end, then the redo part is cut to what fits.
    history.clear();
    history.maxBytes = 0;
    for (const char* name : {"a", "b", "c", "d"}) edit(name, false, 100);
    for (int i = 0; i < 3; ++i) history.undo();
    history.maxBytes = 300;
    history.enforceLimits();
    // Dropping the applied "a" leaves 348 bytes and position 0. That is still too much, so "d"
    // goes from the other end and b and c remain with 232.
    EXPECT_EQ(names(), (Log{"b", "c"}));
    EXPECT_EQ(history.position, 0u);
}

TEST_F(HistoryTest, ClickSelectionIsOneStep) {
    edit("a");
    select("select none");
    select("select");
    history.mergeSelectionSteps();
    EXPECT_FALSE(history.isJoined(0));
    EXPECT_FALSE(history.isJoined(1));
    // The join is marked on the later entry of the pair: entry 2 belongs to the same step as entry
    // 1. Indexes outside the list, such as 3 and InvalidIndex, answer false.
    EXPECT_TRUE(history.isJoined(2));
    EXPECT_FALSE(history.isJoined(3));
    EXPECT_FALSE(history.isJoined(InvalidIndex));
    take();

    // One undo moves the position from 3 to 1, newest entry first. Redo runs the pair in the
    // opposite order, so the document passes through the same states.
    history.undo();
    EXPECT_EQ(take(), (Log{"undo select", "undo select none"}));
    EXPECT_EQ(history.position, 1u);
    history.redo();
    EXPECT_EQ(take(), (Log{"redo select none", "redo select"}));
    EXPECT_EQ(history.position, 3u);
    history.undo();
    history.undo();
    EXPECT_EQ(take(), (Log{"undo select", "undo select none", "undo a"}));
}

TEST_F(HistoryTest, SelectionStepsJoinOnlyAsAPairAtTheTop) {
    select("s1");
    edit("a");
    select("s2");
    history.mergeSelectionSteps();
    EXPECT_FALSE(history.isJoined(2)) << "an edit between the pushes";

    history.clear();
    select("s1");
    select("s2");
    // Both pushes remain in the list, but position 1 puts "s2" in the redo part, so the pair is no
    // longer at the top of what is applied.
    history.undo();
    history.mergeSelectionSteps();
    EXPECT_FALSE(history.isJoined(1)) << "the second push is undone";

    history.clear();
    select("s1");
    select("nothing", true);
    EXPECT_EQ(history.lastSelection, InvalidIndex);
    // A push moves lastSelection into prevSelection and then stores its own index, or InvalidIndex
    // if it was empty. The following "s2" thus gets lastSelection 1 and prevSelection
    // InvalidIndex. The entries are neighbours at 0 and 1, but the anchors do not describe a pair.
    EXPECT_EQ(history.prevSelection, 0u);
    select("s2");
    history.mergeSelectionSteps();
    EXPECT_FALSE(history.isJoined(1)) << "an empty push breaks the pair";
    EXPECT_EQ(names(), (Log{"s1", "s2"}));
}

TEST_F(HistoryTest, AnEmptySelectionPushStillDropsTheRedoPart) {
    edits({"a", "b"});
    history.undo();
    // The redo part is dropped before the empty record is discarded, so "b" is lost although
    // nothing is added.
    select("nothing", true);
    EXPECT_EQ(names(), Log{"a"});
    EXPECT_EQ(history.position, 1u);
}

TEST_F(HistoryTest, GoToSnapsToStepBoundaries) {
    // e0, then the joined pair s1 + s2, then e3: boundaries 0, 1, 3, 4.
    edit("e0");
    select("s1");
    select("s2");
    history.mergeSelectionSteps();
    edit("e3");
    struct Case {
        std::uint32_t position, target, snapped;
    };
    // Position 2 lies inside the joined pair, and the direction of travel decides where it lands:
    // coming down from 4 or 3 it goes on to 1, coming up from 0 or 1 to 3. A target of 9 is
    // limited to the end, 4.
    const Case cases[] = {{4, 2, 1}, {0, 2, 3}, {1, 2, 3}, {3, 2, 1}, {4, 9, 4}, {4, 1, 1}, {0, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position << " to " << c.target);
        history.goTo(c.position);
        // The starting positions are step boundaries themselves, so goTo must reach them exactly;
        // otherwise the snapping below would be tested from the wrong side.
        ASSERT_EQ(history.position, c.position);
        EXPECT_EQ(history.snapPosition(c.target), c.snapped);
        history.goTo(c.target);
        EXPECT_EQ(history.position, c.snapped);
    }
    history.goTo(4);
    take();
    history.goTo(2);
    EXPECT_EQ(take(), (Log{"undo e3", "undo s2", "undo s1"}));
    // The same target now gives the opposite result: the previous call ended at 1, so 2 is
    // approached from below and the pair is redone up to 3.
    history.goTo(2);
    EXPECT_EQ(take(), (Log{"redo s1", "redo s2"}));
}

TEST_F(HistoryTest, TruncateKeepsTheAnchorsDropRedoResetsThem) {
    select("s1");
    select("s2");
    history.undo();
    history.truncate();
    EXPECT_EQ(names(), Log{"s1"});
    // Index 1 belonged to "s2", which truncate has just removed. The anchors can therefore point
    // past the end after truncate, while dropRedo clears them even when there is no entry to drop.
    EXPECT_EQ(history.lastSelection, 1u);
    EXPECT_EQ(history.prevSelection, 0u);
    history.dropRedo(); // nothing left to drop
    EXPECT_EQ(history.lastSelection, InvalidIndex);
    EXPECT_EQ(history.prevSelection, InvalidIndex);
    EXPECT_EQ(names(), Log{"s1"});
}

TEST_F(HistoryTest, LimitsResetTheAnchorsAndUnjoinTheOldestEntry) {
    history.maxEntries = 3;
    edit("a");
    select("s1");
    select("s2");
    history.mergeSelectionSteps();
    EXPECT_EQ(history.lastSelection, 2u) << "within the limit the anchors stay";
    edits({"b", "c"}); // drops a and s1: s2 becomes the oldest
    EXPECT_EQ(names(), (Log{"s2", "b", "c"}));
    // "s2" was joined to "s1", which is gone. The mark has to go too, since the oldest entry has
    // no predecessor to share a step with.
    EXPECT_FALSE(history.isJoined(0));
    // The anchors are indexes into the list, and dropping entries at the front shifts what those
    // indexes refer to, so they are reset instead of being left to name other entries.
    EXPECT_EQ(history.lastSelection, InvalidIndex);
    EXPECT_EQ(history.prevSelection, InvalidIndex);
    take();
    for (int i = 0; i < 3; ++i) history.undo();
    EXPECT_EQ(take(), (Log{"undo c", "undo b", "undo s2"}));
    EXPECT_EQ(history.position, 0u);
}

TEST_F(HistoryTest, ClearResetsEverything) {
    select("s1");
    edits({"a", "b"});
    history.undo();
    history.savedPosition = 3;
    history.savedValid = false;
    // This guard is still alive when the history is cleared, so its destructor later runs on a
    // history that has neither the record nor the open flag.
    HistoryScope scope(history, record("open"));
    history.clear();
    EXPECT_TRUE(history.entries.empty());
    EXPECT_EQ(history.position, 0u);
    EXPECT_FALSE(history.open);
    EXPECT_EQ(history.lastSelection, InvalidIndex);
    EXPECT_EQ(history.savedPosition, 0u);
    EXPECT_TRUE(history.savedValid);
}

TEST_F(HistoryTest, NamesAndMemoryOfOddEntries) {
    // An entry with a null record. The entries are appended directly here, so the position does
    // not move and has to be set by hand before undoing.
    history.entries.push_back({});
    history.entries.push_back({std::make_unique<PlainRecord>()});
    history.entries.push_back({record("x", false, 40)});
    EXPECT_EQ(history.entryName(0), "");
    EXPECT_EQ(history.entryName(1), "edit");
    EXPECT_EQ(history.entryName(2), "x");
    EXPECT_EQ(history.entryName(3), "");
    // The null record and the plain one cost just the 16 bytes per entry; "x" costs 16 + 40 = 56.
    EXPECT_EQ(history.memoryUsage(), 16u + 16u + 56u);
    PlainRecord plain;
    EXPECT_FALSE(plain.isEmpty());
    EXPECT_EQ(plain.memorySize(), 0u);

    // A null record is stepped over.
    history.position = 3;
    history.undo();
    history.undo();
    history.undo();
    EXPECT_EQ(history.position, 0u);
    // The position falls by one for each of the three entries, but only "x" writes to the log: the
    // plain record's undo is silent and the null one has nothing to call.
    EXPECT_EQ(log, Log{"undo x"});
}

TEST_F(HistoryTest, ARecordNeedsADocument) {
    History detached;
    // The refusal comes from the scope's constructor and leaves no half-open record behind, as the
    // two checks below confirm.
    EXPECT_THROW(HistoryScope(detached, record("a")), core::contract_violation);
    EXPECT_TRUE(detached.entries.empty());
    EXPECT_FALSE(detached.open);
}

// Script runs with recording off.
struct HistorySuspendTest : HistoryTest {
    editor::Workspace ws{QUORREL_REPO_ROOT};
    std::uint32_t other = 0;

    // Gives the workspace a second context with one vertex, and a history whose saved marker
    // matches its position, so that a wrongly cleared history or flag would show.
    void SetUp() override {
        other = ws.addContext(0);
        ws.contexts[other]->addVertex();
        edits({"a", "b"});
        history.savedPosition = 2;
    }
};

TEST_F(HistorySuspendTest, AScriptThatOnlyReadsLeavesTheHistory) {
    {
        editor::HistorySuspend suspend(history, ws);
        EXPECT_TRUE(history.disabled);
        // The suspend guard has disabled the history, so this command leaves no entry. Reading the
        // vertex count does not count as a change either.
        edit("inside");
        EXPECT_EQ(ws.contexts[other]->countVertices(), 1u);
    }
    EXPECT_FALSE(history.disabled);
    EXPECT_EQ(names(), (Log{"a", "b"}));
    EXPECT_TRUE(history.savedValid);
    EXPECT_EQ(history.savedPosition, 2u);
}

TEST_F(HistorySuspendTest, AScriptThatChangesAnyContextClearsTheHistory) {
    struct Case {
        const char* what;
        void (*change)(editor::Workspace&, std::uint32_t other);
    };
    const Case cases[] = {
        {"moves a vertex of another context",
         [](editor::Workspace& w, std::uint32_t o) {
             w.contexts[o]->moveComponent(
                 w.contexts[o]->addComponent(editor::ComponentType::Gnd, {}, 0, false), {5, 5});
         }},
        {"edits the current context", [](editor::Workspace& w, std::uint32_t) { w.current->addVertex(); }},
        {"adds a context", [](editor::Workspace& w, std::uint32_t) { w.addContext(0); }},
        {"frees a context", [](editor::Workspace& w, std::uint32_t o) { w.contexts[o].reset(); }},
        {"replaces a context",
         [](editor::Workspace& w, std::uint32_t o) {
             w.contexts[o] = std::make_unique<editor::Context>(w, o, 0);
             // Gives the new context the same revision as the one it replaces. Comparing revision
             // numbers alone would miss the exchange, yet the history must still be cleared.
             w.contexts[o]->revision = 2; // as the replaced one had
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history.clear();
        edits({"a", "b"});
        history.savedPosition = 2;
        // Earlier cases modify, free or replace this context, so it is rebuilt each time. The one
        // vertex brings its revision to 2, the value the replacement case imitates.
        ws.contexts[other] = std::make_unique<editor::Context>(ws, other, 0);
        ws.contexts[other]->addVertex();
        ASSERT_EQ(ws.contexts[other]->revision, 2u);
        {
            editor::HistorySuspend suspend(history, ws);
            c.change(ws, other);
        }
        EXPECT_FALSE(history.disabled);
        EXPECT_TRUE(history.entries.empty());
        EXPECT_EQ(history.position, 0u);
        // clear() by itself would leave position 0 with a valid marker at 0, which reads as saved.
        // The script's changes are not recorded anywhere, so the flag must be turned off after
        // clearing.
        EXPECT_FALSE(history.savedValid) << "the document reports unsaved changes";
    }
}

TEST_F(HistorySuspendTest, AlreadyDisabledStaysDisabledAndKeepsTheEntries) {
    history.disabled = true;
    {
        editor::HistorySuspend suspend(history, ws);
        ws.current->addVertex();
    }
    // The guard leaves a history it found disabled as it was: it neither turns recording back on
    // nor clears the entries, although the current context did change.
    EXPECT_TRUE(history.disabled);
    EXPECT_EQ(names(), (Log{"a", "b"}));
    EXPECT_TRUE(history.savedValid);
}

} // namespace
