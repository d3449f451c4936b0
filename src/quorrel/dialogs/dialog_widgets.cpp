/*
 * Supplies dialogs with a line edit that routes Enter to its owner's handler, a colour swatch
 * painted from its current button state, and the rounding of style units to pixels.
 */
#include "dialog_widgets.h"

#include "wyui/renderer.h"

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
    const std::function<void()> submit = onSubmit;
    submit();
}

SwatchButton::SwatchButton() {
    minimumSize = maximumSize = preferredSize = {kWidth, kHeight};
    horizontalPolicy = verticalPolicy = wy::ui::SizePolicy::Fixed;
}

SwatchButton::~SwatchButton() = default;

void SwatchButton::paint(wy::IRenderer& renderer) {
    constexpr float kRadius = 3.0f;
    constexpr std::uint32_t kOpaque = 0xff000000u;
    const float x = static_cast<float>(pos.x);
    const float y = static_cast<float>(pos.y);
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    // The top byte is alpha, so a color of 0x40332211 is filled as 0xff332211.
    renderer.fillRoundedRect((color & 0x00ffffffu) | kOpaque, x, y, w, h, kRadius);
    constexpr int kPressed = 2;
    constexpr int kHover = 1;
    // Pressed is tested first, so a focused swatch still gets the solid white outline while held;
    // hover and focus share the fainter one.
    if (state == kPressed)
        renderer.strokeRoundedRect(wy::packColor({255, 255, 255, 255}), x, y, w, h, kRadius, 2.0f);
    else if (state == kHover || hasFocus)
        renderer.strokeRoundedRect(wy::packColor({255, 255, 255, 160}), x, y, w, h, kRadius, 2.0f);
    else
        renderer.strokeRoundedRect(wy::packColor({0, 0, 0, 120}), x, y, w, h, kRadius, 1.0f);
}

int stylePixels(int units, float scale) {
    // Adding 0.5 before the truncating cast rounds to nearest: 3 units at 1.5 give 4.5, then 5.0,
    // so 5.
    return scale > 0.0f ? static_cast<int>(static_cast<float>(units) * scale + 0.5f) : units;
}

} // namespace editor
