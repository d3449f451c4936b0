// The recorded edit: a history guard that makes its record only when it will open it.
#include "recorded_edit.h"

#include "editor/document.h"
#include "editor/record_delta.h"

#include <memory>

namespace editor {

namespace {

// No record is made when this guard would not open it.
std::unique_ptr<RecordBase> recordFor(const History& history, const std::string& name, std::uint32_t scope) {
    if (history.disabled || history.open) return nullptr;
    return std::make_unique<RecordDelta>(name, scope);
}

} // namespace

RecordedEdit::RecordedEdit(Document& document, const std::string& name, std::uint32_t scope)
    : guard_(document.history, recordFor(document.history, name, scope)) {}

} // namespace editor
