// The undo history: stepping, truncation, committing records, the limits and the selection push, and
// the two guards.
#include "editor/history.h"

#include "editor/workspace.h"

#include "core/contract.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace editor {

Document& History::doc() const {
    CORE_PRECONDITION(document != nullptr);
    return *document;
}

// An entry without a record still costs the fixed overhead, so the byte limit also bounds long
// runs of tiny entries.
std::uint64_t History::cost(const Entry& entry) const {
    return entryOverhead + (entry.record ? entry.record->memorySize() : 0);
}

void History::undo() {
    if (!open && position > 0) stepBack();
}

void History::redo() {
    if (!open && position < entries.size()) stepForward();
}

// `position` counts the applied entries, so the one to undo is at position - 1. An entry with
// joinedUndo takes its predecessor along: with three entries and the last one joined, undoing from
// 3 ends at 1.
void History::stepBack() {
    while (position > 0) {
        --position;
        Entry& entry = entries.at(position);
        if (entry.record) entry.record->undo(doc());
        if (!entry.joinedUndo) break;
    }
}

void History::stepForward() {
    while (position < entries.size()) {
        Entry& entry = entries.at(position);
        if (entry.record) entry.record->redo(doc());
        ++position;
        // After the increment, `position` names the next entry to redo; its joinedRedo flag says
        // whether it belongs to the same step.
        if (position >= entries.size() || !entries[position].joinedRedo) break;
    }
}

std::uint32_t History::snapPosition(std::uint32_t target) const {
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t t = std::min(target, count);
    // A position is a boundary unless the entry there is joined to the one before it; both ends of
    // the history are boundaries.
    auto boundary = [&](std::uint32_t p) { return p == 0 || p == count || !entries[p].joinedUndo; };
    if (boundary(t)) return t;
    std::uint32_t p = t;
    // Inside a joined group the target moves on in the direction of travel. With four entries and
    // entry 2 joined, target 2 becomes 1 when coming from 4 and 3 when coming from 0.
    if (t < position) {
        do --p;
        while (!boundary(p));
    } else {
        do ++p;
        while (!boundary(p));
    }
    return p;
}

void History::goTo(std::uint32_t target) {
    if (open) return;
    const std::uint32_t b = snapPosition(target);
    while (position > b) {
        const std::uint32_t before = position;
        stepBack();
        // Ends the loop if a step made no progress, so it cannot spin; the loop below has the same
        // guard.
        if (position >= before) break;
    }
    while (position < b && position < entries.size()) {
        const std::uint32_t before = position;
        stepForward();
        if (position <= before) break;
    }
}

void History::truncate(std::vector<Entry>* removed) {
    if (position < entries.size()) {
        // The saved state can also lie beyond the end of the entries with nothing left to cut. The
        // branch below then marks it lost, since redo cannot reach it.
        cutNewest(position, removed);
    } else if (position < savedPosition) {
        savedValid = false;
    }
}

void History::dropRedo() {
    truncate();
    lastSelection = InvalidIndex;
    prevSelection = InvalidIndex;
}

// The document as it stands becomes position 0 and counts as saved. A caller for whom that is
// untrue must reset savedValid afterwards, as HistorySuspend does.
void History::clear() {
    entries.clear();
    position = 0;
    open = false;
    lastSelection = InvalidIndex;
    prevSelection = InvalidIndex;
    savedPosition = 0;
    savedValid = true;
}

void History::endRecord(bool commit) {
    if (!open) return;
    // Closed before finish() can throw, so that a failure does not leave the history refusing undo
    // and redo.
    open = false;
    if (entries.empty()) return;
    if (commit) {
        RecordBase* record = entries.back().record.get();
        if (record) {
            try {
                record->finish(doc());
            } catch (...) {
                // The edit happened but its record is unusable: nothing can undo it, and whichever
                // position the document was saved at no longer describes it.
                entries.pop_back();
                if (position > 0) --position;
                savedValid = false;
                throw;
            }
        }
        // An empty record is dropped so that undo has no step without effect; an entry with no
        // record at all is kept.
        if (!record || !record->isEmpty()) {
            enforceLimits();
            return;
        }
    }
    // Reached without commit or with an empty record. Only the entry goes: the document is not
    // changed back, which is what rollBack is for.
    entries.pop_back();
    if (position > 0) --position;
}

bool History::rollBack() {
    if (!open) return true;
    open = false;
    if (entries.empty()) return true;
    // The record leaves the history before finish() and undo() run, so entries and position agree
    // even if one of them throws.
    std::unique_ptr<RecordBase> record = std::move(entries.back().record);
    entries.pop_back();
    if (position > 0) --position;
    try {
        if (!record) throw std::logic_error("no record");
        record->finish(doc());
        if (!record->isEmpty()) record->undo(doc());
    } catch (...) {
        // The edit stays in the document with nothing to take it back.
        savedValid = false;
        return false;
    }
    return true;
}

std::size_t History::entriesFittingBytes() const {
    std::uint64_t sum = 0;
    std::size_t fit = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        sum += cost(*it);
        // The newest entry counts as fitting however large it is. With costs 40, 50, 30 from
        // oldest to newest and a limit of 90, the sums are 30, 80, 120, so two fit.
        if (fit > 0 && sum > maxBytes) break;
        ++fit;
    }
    return fit;
}

// Does not move `position`, so callers must pass a count no smaller than it.
void History::cutNewest(std::size_t count, std::vector<Entry>* removed) {
    if (count >= entries.size()) return;
    // A saved state reached only through selection steps is the state at `count` as well.
    const auto kept = static_cast<std::uint32_t>(count);
    if (kept < savedPosition) {
        if (savedValid && !savedChangeBetween(kept, savedPosition)) {
            savedPosition = kept;
        } else {
            savedValid = false;
        }
    }
    if (removed)
        for (std::size_t i = count; i < entries.size(); ++i) removed->push_back(std::move(entries[i]));
    entries.resize(count);
}

bool History::savedChangeBetween(std::uint32_t a, std::uint32_t b) const {
    const std::size_t end = std::min<std::size_t>(std::max(a, b), entries.size());
    for (std::size_t i = std::min(a, b); i < end; ++i) {
        // An entry without a record is taken as a change, since nothing can tell otherwise. A
        // range reaching past the last entry also counts as one.
        if (!entries[i].record || entries[i].record->changesSaved()) return true;
    }
    return std::max(a, b) > entries.size();
}

void History::enforceLimits() {
    const std::size_t count = entries.size();
    const std::size_t byteExcess = maxBytes != 0 && count > 0 ? count - entriesFittingBytes() : 0;
    const bool overEntries = maxEntries != 0 && maxEntries < count;
    if ((maxEntries == 0 && maxBytes == 0) || (byteExcess == 0 && !overEntries)) return;

    std::size_t drop = byteExcess;
    if (overEntries) drop = std::max<std::size_t>(drop, count - maxEntries);
    // The oldest entries go first, but only applied ones, so `position` stays valid; what is still
    // over a limit is cut from the redo end below.
    drop = std::min<std::size_t>(drop, position);
    if (drop > 0) {
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
        position -= static_cast<std::uint32_t>(drop);
        // A saved position among the dropped entries can no longer be reached. With 2 dropped,
        // saved position 1 is lost, 2 becomes 0 and 5 becomes 3.
        if (savedPosition < drop) {
            savedValid = false;
        } else {
            savedPosition -= static_cast<std::uint32_t>(drop);
        }
    }

    if (maxEntries != 0 && entries.size() > maxEntries) {
        cutNewest(std::max<std::size_t>(maxEntries, position));
    }
    // Only a redo part can still be cut; without one the recount is skipped.
    if (maxBytes != 0 && position < entries.size()) {
        const std::size_t fit = entriesFittingBytes();
        if (fit != entries.size()) cutNewest(std::max<std::size_t>(position, fit));
    }

    // Both are indices into `entries`, which may have shifted. The early return above leaves them
    // alone, so merging still works while the limits are not exceeded.
    lastSelection = InvalidIndex;
    prevSelection = InvalidIndex;
    // The new first entry may have been joined to one that was dropped.
    if (!entries.empty()) entries.front().joinedUndo = false;
}

void History::mergeSelectionSteps() {
    const std::size_t count = entries.size();
    if (count < 2 || lastSelection == InvalidIndex || prevSelection == InvalidIndex) return;
    // Merges only if the two newest entries are both selection steps and nothing is undone.
    // Setting both flags on the newer one makes undo and redo cross the pair in one step.
    if (lastSelection != count - 1 || prevSelection != count - 2 || position != count) return;
    entries.back().joinedRedo = true;
    entries.back().joinedUndo = true;
}

void History::pushSelection(std::unique_ptr<RecordBase> record) {
    if (disabled || open || !record) return;
    truncate();
    record->capture(doc());
    prevSelection = lastSelection;
    // Redo entries are already gone by now, even if the selection turns out not to have changed.
    if (record->isEmpty()) {
        lastSelection = InvalidIndex;
        return;
    }
    entries.push_back({std::move(record), false, false});
    ++position;
    lastSelection = static_cast<std::uint32_t>(entries.size() - 1);
    enforceLimits();
}

std::uint64_t History::memoryUsage() const {
    std::uint64_t sum = 0;
    for (const Entry& entry : entries) sum += cost(entry);
    return sum;
}

std::string History::entryName(std::uint32_t index) const {
    if (index >= entries.size() || !entries[index].record) return {};
    return entries[index].record->name();
}

bool History::isJoined(std::uint32_t index) const {
    return index < entries.size() && entries[index].joinedUndo;
}

HistoryScope::HistoryScope(History& history_, std::unique_ptr<RecordBase> record)
    : history(history_), exceptions_(std::uncaught_exceptions()) {
    // While another record is open this scope owns nothing and its destructor does nothing, so its
    // edits become part of the outer record.
    if (history.disabled || history.open || !record) return;
    CORE_PRECONDITION(history.document != nullptr);
    // Captured before anything changes: a capture that throws leaves the history as it was.
    record->capture(*history.document);
    // These values and the cut redo entries are kept so that a rolled-back edit can leave the
    // history as it was.
    savedPosition_ = history.savedPosition;
    savedValid_ = history.savedValid;
    lastSelection_ = history.lastSelection;
    prevSelection_ = history.prevSelection;
    history.truncate(&redo_);
    history.entries.push_back({std::move(record), false, false});
    ++history.position;
    history.open = true;
    owns = true;
}

HistoryScope::~HistoryScope() {
    if (!owns) return;
    // Comparing with the count taken at construction detects an exception raised during this
    // scope, even if the scope itself was created during unwinding.
    if (std::uncaught_exceptions() > exceptions_) {
        // Redo entries fit only the document state they were cut from, so they return only if the
        // edit was really taken back.
        if (history.rollBack() && history.position == history.entries.size()) {
            for (History::Entry& entry : redo_) history.entries.push_back(std::move(entry));
            history.savedPosition = savedPosition_;
            history.savedValid = savedValid_;
            history.lastSelection = lastSelection_;
            history.prevSelection = prevSelection_;
        }
        return;
    }
    try {
        history.endRecord(commit);
    } catch (...) {
        // endRecord has already removed the record and marked the saved state lost; a destructor may
        // be running during unwinding and must not throw.
    }
}

std::vector<HistorySuspend::Stamp> HistorySuspend::stamps(const Workspace& workspace) {
    std::vector<Stamp> result;
    result.reserve(workspace.contexts.size());
    for (const auto& context : workspace.contexts) {
        // An empty place gets a default stamp, so stamps and contexts line up by index.
        result.push_back(context ? Stamp{context->serial, context->revision} : Stamp{});
    }
    return result;
}

HistorySuspend::HistorySuspend(History& history, Workspace& workspace)
    : history_(history), workspace_(workspace), wasDisabled_(history.disabled), stamps_(stamps(workspace)) {
    history_.disabled = true;
}

bool HistorySuspend::unchanged() const {
    const auto& contexts = workspace_.contexts;
    if (contexts.size() != stamps_.size()) return false;
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        const Stamp now = contexts[i] ? Stamp{contexts[i]->serial, contexts[i]->revision} : Stamp{};
        if (!(now == stamps_[i])) return false;
    }
    return true;
}

HistorySuspend::~HistorySuspend() {
    history_.disabled = wasDisabled_;
    // A nested suspension leaves the decision to the outermost one, whose stamps cover the whole
    // time.
    if (wasDisabled_ || unchanged()) return;
    history_.clear();
    // Must follow clear(), which sets it to true: the contexts have changed without a record, so
    // no position matches the saved state.
    history_.savedValid = false;
}

} // namespace editor
