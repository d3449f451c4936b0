// The recorded edit: a history guard that makes its record only when it will open it, and the
// group pins that follow an edit of a group's ports.
#include "recorded_edit.h"

#include "editor/document.h"
#include "editor/record_delta.h"

#include <exception>
#include <memory>

namespace editor {

namespace {

constexpr std::uint32_t kWholeWorkspace = 1;

// No record is made when this guard would not open it.
std::unique_ptr<RecordBase> recordFor(const History& history, const std::string& name, std::uint32_t scope) {
    if (history.disabled || history.open) return nullptr;
    return std::make_unique<RecordDelta>(name, scope);
}

std::uint32_t currentIndex(const Document& document) {
    return document.current != nullptr ? document.current->index : InvalidIndex;
}

// The open record covers every context and the definitions.
bool openRecordIsWide(const History& history) {
    if (!history.open || history.entries.empty()) return false;
    const auto* delta = dynamic_cast<const RecordDelta*>(history.entries.back().record.get());
    return delta != nullptr && delta->scope != 0;
}

} // namespace

RecordedEdit::RecordedEdit(Document& document, const std::string& name, std::uint32_t scope)
    : document_(document), context_(currentIndex(document)), scope_(scope), record_(nullptr),
      exceptions_(std::uncaught_exceptions()) {
    std::unique_ptr<RecordBase> record = recordFor(document.history, name, scope);
    record_ = record.get();
    guard_.emplace(document.history, std::move(record));
    if (!guard_->owns) record_ = nullptr;
}

RecordedEdit::~RecordedEdit() {
    const bool unwinding = std::uncaught_exceptions() > exceptions_;
    if (unwinding) {
        guard_.reset();
        return;
    }
    try {
        // A wide record of this guard takes the pins in itself.
        if (guard_->owns && scope_ != 0) document_.syncGroupPorts(context_);
    } catch (const std::exception&) {
        // The edit stays recorded; a pin list that could not follow is the next edit's to mend.
    }
    const RecordBase* record = guard_->owns && scope_ == 0 ? record_ : nullptr;
    const bool owned = guard_->owns;
    guard_.reset();
    if (owned && scope_ != 0) return;
    try {
        if (!owned && document_.history.open && !openRecordIsWide(document_.history)) return;
        followGroupPorts(document_, context_, record);
    } catch (const std::exception&) {
        // As above: a destructor must not throw.
    }
}

void followGroupPorts(Document& document, std::uint32_t k, const RecordBase* record) {
    if (k == InvalidIndex || !document.groupPortsChanged(k)) return;
    History& history = document.history;
    if (history.disabled || history.open) {
        document.syncGroupPorts(k);
        return;
    }
    // Joined only to the entry of the edit itself, when it is the last one applied.
    const bool join = record != nullptr && !history.entries.empty() &&
                      history.position == history.entries.size() &&
                      history.entries.back().record.get() == record;
    auto own = std::make_unique<RecordDelta>("update group pins", kWholeWorkspace);
    const RecordBase* pins = own.get();
    {
        const HistoryScope scope(history, std::move(own));
        document.syncGroupPorts(k);
    }
    if (!join || history.entries.empty() || history.entries.back().record.get() != pins) return;
    History::Entry& entry = history.entries.back();
    entry.joinedUndo = true;
    entry.joinedRedo = true;
}

std::uint32_t followAllGroupPorts(Document& document) {
    std::uint32_t changed = 0;
    // By index: a level's sync may add definitions, never levels.
    for (std::uint32_t k = 0; k < document.contexts.size(); ++k)
        if (document.groupPortsChanged(k)) changed += document.syncGroupPorts(k);
    return changed;
}

} // namespace editor
