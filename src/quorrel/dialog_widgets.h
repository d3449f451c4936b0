// The small widgets the editor's dialogs are built from.
//
//   SubmitLineEdit   a line edit whose Enter runs its owner's submit handler (a dialog's accept)
//   stylePixels      a length in style units at a UI scale, as the dialogs size their parts
#pragma once

#include <functional>

#include "wyui/line_edit.h"

namespace editor {

// Enter runs onSubmit instead of ending the edit.
class SubmitLineEdit : public wy::ui::LineEdit {
public:
    SubmitLineEdit();
    ~SubmitLineEdit() override;

    // Set by the owner; may be empty.
    std::function<void()> onSubmit;

    // Enter calls onSubmit when set and goes no further either way; every other key is the line edit's.
    void keyPress(const wy::ui::KeyEvent& event) override;
};

// n style units at scale s: (int)(n × s + 0.5) in single precision; n itself when s is not positive.
int stylePixels(int units, float scale);

} // namespace editor
