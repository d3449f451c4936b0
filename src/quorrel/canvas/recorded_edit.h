// One history record around one change: the guard every edit of the program (tools, panels, dialogs)
// opens around what it changes.
#pragma once

#include "editor/history.h"

#include <cstdint>
#include <optional>
#include <string>

namespace editor {

class Document;
class RecordBase;

// One history record around one change: opened only when the history is enabled and has no open
// record (an enclosing operation then records the change), closed with commit by its opener when the
// guard leaves scope; a change that threw is rolled back instead. A record that captured no change is
// dropped on closing.
//
// An edit inside a group's contents that removes, adds or retypes a port brings the group's
// definitions and every placement along in the same undo step (followGroupPorts).
class RecordedEdit {
public:
    // scope 0 covers the current context; 1 every context, the group definitions and the layers.
    RecordedEdit(Document& document, const std::string& name, std::uint32_t scope = 0);
    ~RecordedEdit();
    RecordedEdit(const RecordedEdit&) = delete;
    RecordedEdit& operator=(const RecordedEdit&) = delete;

    // This guard opened the record.
    bool opened() const { return guard_->owns; }

private:
    Document& document_;
    std::uint32_t context_; // the current context when the edit began
    std::uint32_t scope_;
    const RecordBase* record_; // the record this guard made, null when none
    int exceptions_;           // uncaught exceptions when the guard was made
    std::optional<HistoryScope> guard_;
};

// After an edit of context k, recorded by a record that closed as the entry `record` (null when the
// edit made none): when k's ports no longer match the definitions it shows, they and every placement
// follow (Workspace::syncGroupPorts), recorded as "update group pins" (scope 1) joined to that entry,
// so one undo takes both back. Without a history, the pins follow unrecorded; under an open record
// that covers the whole workspace they join it; under a narrower one the record's owner follows
// them when it closes.
void followGroupPorts(Document& document, std::uint32_t k, const RecordBase* record);

// After an edit that may have reached any level (a script, a deleted layer), inside the record that
// covers it: every level's placements follow that level's ports. Returns the definitions changed.
std::uint32_t followAllGroupPorts(Document& document);

} // namespace editor
