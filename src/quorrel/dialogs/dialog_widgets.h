// The small widgets the editor's dialogs are built from.
//
//   SubmitLineEdit   a line edit whose Enter runs its owner's submit handler (a dialog's accept)
//   SwatchButton     a fixed 28 × 20 button showing one colour, for colour choices
//   stylePixels      a length in style units at a UI scale, as the dialogs size their parts
#pragma once

#include <cstdint>
#include <functional>

#include "wyui/abstract_button.h"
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

// A colour swatch: a rounded rectangle in `color`, its outline telling pressed, hovered or focused.
// Its size does not follow the UI scale. Clicks come from the base's `clicked`.
class SwatchButton : public wy::ui::AbstractButton {
public:
    static constexpr int kWidth = 28;
    static constexpr int kHeight = 20;

    SwatchButton();
    ~SwatchButton() override;

    // Bytes R, G, B, A in memory order (wy::packColor); painted opaque whatever its alpha.
    std::uint32_t color = 0;

    void paint(wy::IRenderer& renderer) override;
};
// n style units at scale s: (int)(n × s + 0.5) in single precision; n itself when s is not positive.
int stylePixels(int units, float scale);

} // namespace editor
