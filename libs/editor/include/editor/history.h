// The undo history of a document: a list of owned records with a position between the applied ones
// and the undone ones, limits on their number and memory, the position the document was last saved
// at, and the anchors that let a "select none" and the selection after it undo as one step.
//
// Contents
//   RecordBase      the abstract record: capture before the edit, finish after it, undo, redo
//   History         the record list, stepping, limits, the selection push
//   HistoryScope    the guard of one command's record
//   HistorySuspend  the guard around a script run with recording off
//
// Recording protocol of a command (HistoryScope does it): when the history is disabled, no record;
// when a record is open, the command's changes join it; otherwise truncate the redo part, capture a new
// record, append it, advance `position` and set `open`; after the edit endRecord(commit). An edit that
// ends by an exception is rolled back (rollBack), leaving document and history as they were.
#pragma once

#include "core/invalid_index.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor {

class Document;
class Workspace;

// One undoable edit. Records are never copied; the history deletes them.
class RecordBase {
public:
    virtual ~RecordBase() = default;
    RecordBase(const RecordBase&) = delete;
    RecordBase& operator=(const RecordBase&) = delete;

    // Remembers the state before the edit.
    virtual void capture(Document& document) = 0;
    // Called once when the record is committed, after the edit.
    virtual void finish(Document& /*document*/) {}
    virtual void undo(Document& document) = 0;
    virtual void redo(Document& document) = 0;
    // The text the history panel shows.
    virtual std::string name() const { return "edit"; }
    // The edit changed nothing: the history drops the record.
    virtual bool isEmpty() const { return false; }
    // Estimated heap bytes the record holds, for the memory limit.
    virtual std::uint64_t memorySize() const { return 0; }
    // The edit changed something the file holds; a selection alone does not, and leaves the document
    // as saved.
    virtual bool changesSaved() const { return true; }

protected:
    RecordBase() = default;
};

class History {
public:
    struct Entry {
        std::unique_ptr<RecordBase> record; // may be null
        bool joinedRedo = false;            // redoing the previous entry continues into this one
        bool joinedUndo = false;            // undoing this entry continues with the previous one
    };
    // What an entry costs the memory limit besides its record's memorySize().
    static constexpr std::uint64_t entryOverhead = 16;

    bool disabled = false;                      // no record may be opened
    std::uint32_t lastSelection = InvalidIndex; // entry of the last selection push
    std::uint32_t prevSelection = InvalidIndex; // lastSelection before that push
    Document* document = nullptr;               // handed to every record operation; not owned
    std::vector<Entry> entries;                 // oldest first
    std::uint32_t position = 0;                 // entries applied; the rest is the redo part
    bool open = false;                          // the last entry is being recorded
    std::uint64_t maxEntries = 0;               // 0: no limit
    std::uint64_t maxBytes = 0;                 // 0: no limit
    std::uint32_t savedPosition = 0;            // position at the last save
    bool savedValid = true;                     // the saved state is still reached by undo and redo

    // Records are only run with a document; a history without one holds nothing to run.
    explicit History(Document* document = nullptr) : document(document) {}
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Undo and redo move from step boundary to step boundary: positions 0 and the entry count, and
    // every position whose entry is not joinedUndo. While a record is open they do nothing: the open
    // record has not captured its after state yet.
    void undo();
    void redo();
    // One step down or up, whatever the state of `open`; nothing at either end.
    void stepBack();
    void stepForward();
    // Steps to the boundary snapPosition(target) gives; stops early when a step does not move.
    void goTo(std::uint32_t target);
    // The target clamped to the entry count; inside a joined run, the boundary below it when it lies
    // below `position`, else the one above.
    std::uint32_t snapPosition(std::uint32_t target) const;

    // Deletes the redo part (moves it into `removed` when given); a saved state in it is lost unless
    // only selection steps lead there. The selection anchors stay.
    void truncate(std::vector<Entry>* removed = nullptr);
    // truncate, then the selection anchors become InvalidIndex.
    void dropRedo();
    // Deletes every record and resets to the initial state (saved at position 0).
    void clear();
    // Closes the open record: a committed record that is not empty after finish stays (then the limits
    // apply); a cancelled or empty one is removed without restoring anything. A finish that throws
    // removes the record and marks the saved state lost, then rethrows.
    void endRecord(bool commit);
    // Closes the open record by taking its edit back: the record is finished, undone and removed.
    // Used when the edit threw; false (and the saved state lost) when the record could not be finished
    // or undone.
    bool rollBack();
    // Drops the oldest applied entries over a limit (never the redo part), then cuts the newest ones
    // still over it, never below `position`. Resets the selection anchors when anything was over.
    void enforceLimits();
    // Joins the last two entries into one step when they are the last two selection pushes and nothing
    // is undone.
    void mergeSelectionSteps();
    // Pushes a complete selection record (captured here, never opened); an empty one is deleted. Nothing
    // while disabled or while a record is open.
    void pushSelection(std::unique_ptr<RecordBase> record);
    // pushSelection of a "select" record of the listed vertices and components, captured from the
    // document as it is now (selection_records.cpp).
    void recordSelect(const std::vector<std::uint32_t>& vertices,
                      const std::vector<std::uint32_t>& components);

    // Sum over the entries of entryOverhead plus the record's memorySize().
    std::uint64_t memoryUsage() const;
    // Some entry between the two positions (either order) changes what the file holds: the states at
    // those positions save differently. A null record counts as a change.
    bool savedChangeBetween(std::uint32_t a, std::uint32_t b) const;
    // The document is as it was last saved (what isModified asks with the history on).
    bool atSavedState() const { return savedValid && !savedChangeBetween(position, savedPosition); }

    // The record's name; "" out of range or for a null record.
    std::string entryName(std::uint32_t index) const;
    // The entry's joinedUndo; false out of range.
    bool isJoined(std::uint32_t index) const;

private:
    std::uint64_t cost(const Entry& entry) const;
    // How many entries, from the newest backwards, fit into maxBytes (the newest always does).
    std::size_t entriesFittingBytes() const;
    // Removes the newest entries down to `count`; the saved state is lost when it lay above.
    void cutNewest(std::size_t count, std::vector<Entry>* removed = nullptr);
    Document& doc() const;
};

// The guard of one command's record. Opens a record unless the history is disabled or a record is
// already open (then the command's changes join that one), and closes what it opened when it leaves
// scope, committing unless `commit` was cleared. When the scope is left by an exception, the edit is
// rolled back instead: the document and the history are as they were before the guard opened.
class HistoryScope {
public:
    // `record` is captured and appended when this guard opens it, else discarded.
    HistoryScope(History& history, std::unique_ptr<RecordBase> record);
    ~HistoryScope();
    HistoryScope(const HistoryScope&) = delete;
    HistoryScope& operator=(const HistoryScope&) = delete;

    History& history;
    bool owns = false;  // this guard opened the record
    bool commit = true; // false: the command cancels (and restores its own change)

private:
    // What opening the record dropped, given back by a roll-back.
    std::vector<History::Entry> redo_;
    std::uint32_t savedPosition_ = 0;
    bool savedValid_ = true;
    std::uint32_t lastSelection_ = InvalidIndex;
    std::uint32_t prevSelection_ = InvalidIndex;
    int exceptions_ = 0; // uncaught exceptions when the guard was made
};

// The guard around a script run that must not record (loading and starting a simulation script):
// recording is switched off for its life. When recording was on and the script changed the workspace
// behind the history's back (a context's revision, a context replaced, added or removed), every
// record is deleted, since their snapshots would undo over the script's change, and the saved state
// is lost, so the document reports unsaved changes.
class HistorySuspend {
public:
    HistorySuspend(History& history, Workspace& workspace);
    ~HistorySuspend();
    HistorySuspend(const HistorySuspend&) = delete;
    HistorySuspend& operator=(const HistorySuspend&) = delete;

private:
    // A context slot as seen at entry: serial 0 for a free slot.
    struct Stamp {
        std::uint64_t serial = 0;
        std::uint64_t revision = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static std::vector<Stamp> stamps(const Workspace& workspace);
    // Every slot as at entry (compared without allocating: it runs in the destructor).
    bool unchanged() const;

    History& history_;
    Workspace& workspace_;
    bool wasDisabled_;
    std::vector<Stamp> stamps_;
};

} // namespace editor
