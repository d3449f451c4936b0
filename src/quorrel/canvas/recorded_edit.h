// One history record around one change: the guard every edit of the program (tools, panels, dialogs)
// opens around what it changes.
#pragma once

#include "editor/history.h"

#include <cstdint>
#include <string>

namespace editor {

class Document;

// One history record around one change: opened only when the history is enabled and has no open
// record (an enclosing operation then records the change), closed with commit by its opener when the
// guard leaves scope; a change that threw is rolled back instead. A record that captured no change is
// dropped on closing.
class RecordedEdit {
public:
    // scope 0 covers the current context; 1 every context, the group definitions and the layers.
    RecordedEdit(Document& document, const std::string& name, std::uint32_t scope = 0);
    RecordedEdit(const RecordedEdit&) = delete;
    RecordedEdit& operator=(const RecordedEdit&) = delete;

    // This guard opened the record.
    bool opened() const { return guard_.owns; }

private:
    HistoryScope guard_;
};

} // namespace editor
