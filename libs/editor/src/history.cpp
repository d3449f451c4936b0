// The undo history: stepping, truncation, committing records, the limits and the selection push, and
// the two guards.
#include "editor/history.h"

#include "editor/workspace.h"

#include "core/contract.h"

#include <algorithm>

namespace editor {

Document& History::doc() const {
    CORE_PRECONDITION(document != nullptr);
    return *document;
}

std::uint64_t History::cost(const Entry& entry) const {
    return entryOverhead + (entry.record ? entry.record->memorySize() : 0);
}

void History::undo() {
    if (!open && position > 0) stepBack();
}

void History::redo() {
    if (!open && position < entries.size()) stepForward();
}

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
        if (position >= entries.size() || !entries[position].joinedRedo) break;
    }
}

std::uint32_t History::snapPosition(std::uint32_t target) const {
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t t = std::min(target, count);
    auto boundary = [&](std::uint32_t p) { return p == 0 || p == count || !entries[p].joinedUndo; };
    if (boundary(t)) return t;
    std::uint32_t p = t;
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
        if (position >= before) break;
    }
    while (position < b && position < entries.size()) {
        const std::uint32_t before = position;
        stepForward();
        if (position <= before) break;
    }
}

void History::truncate() {
    if (position < entries.size()) entries.resize(position);
    if (position < savedPosition) savedValid = false;
}

void History::dropRedo() {
    truncate();
    lastSelection = InvalidIndex;
    prevSelection = InvalidIndex;
}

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
        if (!record || !record->isEmpty()) {
            enforceLimits();
            return;
        }
    }
    entries.pop_back();
    if (position > 0) --position;
}

std::size_t History::entriesFittingBytes() const {
    std::uint64_t sum = 0;
    std::size_t fit = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        sum += cost(*it);
        if (fit > 0 && sum > maxBytes) break;
        ++fit;
    }
    return fit;
}

void History::cutNewest(std::size_t count) {
    if (count >= entries.size()) return;
    entries.resize(count);
    if (count < savedPosition) savedValid = false;
}

void History::enforceLimits() {
    const std::size_t count = entries.size();
    const std::size_t byteExcess = maxBytes != 0 && count > 0 ? count - entriesFittingBytes() : 0;
    const bool overEntries = maxEntries != 0 && maxEntries < count;
    if ((maxEntries == 0 && maxBytes == 0) || (byteExcess == 0 && !overEntries)) return;

    std::size_t drop = byteExcess;
    if (overEntries) drop = std::max<std::size_t>(drop, count - maxEntries);
    drop = std::min<std::size_t>(drop, position);
    if (drop > 0) {
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
        position -= static_cast<std::uint32_t>(drop);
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

    lastSelection = InvalidIndex;
    prevSelection = InvalidIndex;
    if (!entries.empty()) entries.front().joinedUndo = false;
}

void History::mergeSelectionSteps() {
    const std::size_t count = entries.size();
    if (count < 2 || lastSelection == InvalidIndex || prevSelection == InvalidIndex) return;
    if (lastSelection != count - 1 || prevSelection != count - 2 || position != count) return;
    entries.back().joinedRedo = true;
    entries.back().joinedUndo = true;
}

void History::pushSelection(std::unique_ptr<RecordBase> record) {
    if (disabled || open || !record) return;
    truncate();
    record->capture(doc());
    prevSelection = lastSelection;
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

HistoryScope::HistoryScope(History& history_, std::unique_ptr<RecordBase> record) : history(history_) {
    if (history.disabled || history.open || !record) return;
    history.truncate();
    CORE_PRECONDITION(history.document != nullptr);
    // Captured before it is appended: a capture that throws leaves no entry.
    record->capture(*history.document);
    history.entries.push_back({std::move(record), false, false});
    ++history.position;
    history.open = true;
    owns = true;
}

HistoryScope::~HistoryScope() {
    if (!owns) return;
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
    if (wasDisabled_ || unchanged()) return;
    history_.clear();
    history_.savedValid = false;
}

} // namespace editor
