/*
 * Gives dialogs a line edit that hands Enter to its owner's handler, and a style-unit to pixel
 * conversion.
 */
#include "dialog_widgets.h"

#include <memory>

namespace editor {

SubmitLineEdit::SubmitLineEdit() = default;

SubmitLineEdit::~SubmitLineEdit() = default;

void SubmitLineEdit::keyPress(const wy::ui::KeyEvent& event) {
    if (event.key != wy::ui::Key::Enter) {
        wy::ui::LineEdit::keyPress(event);
        return;
    }
    if (!onSubmit) return;
    // The handler may close the dialog that owns this field.
    const std::shared_ptr<wy::ui::Widget> keep = weak_from_this().lock();
    // A handler that clears or reassigns onSubmit would otherwise destroy the function while it
    // runs.
    const std::function<void()> submit = onSubmit;
    submit();
}

int stylePixels(int units, float scale) {
    return scale > 0.0f ? static_cast<int>(static_cast<float>(units) * scale + 0.5f) : units;
}

} // namespace editor
