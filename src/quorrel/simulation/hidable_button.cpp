/*
 * Turns a push button's size, painting and hit test off with one flag that the overrides read at
 * call time; setShown also passes the change on to the layout.
 */
#include "hidable_button.h"

namespace editor {

HidableButton::HidableButton(const std::string& text) : wy::ui::PushButton(text) {}

HidableButton::~HidableButton() = default;

void HidableButton::setShown(bool value) {
    if (value == shown) return;
    shown = value;
    // Must follow the change of shown, since sizeHint() answers for the current state.
    preferredSize = sizeHint();
    invalidateLayout();
}

void HidableButton::render(wy::IRenderer& renderer, const wy::Rect& clip) {
    if (shown) wy::ui::PushButton::render(renderer, clip);
}

wy::Size HidableButton::sizeHint() {
    return shown ? wy::ui::PushButton::sizeHint() : wy::Size{};
}

wy::Size HidableButton::minimumSizeHint() {
    return shown ? sizeHint() : wy::Size{};
}

std::shared_ptr<wy::ui::Widget> HidableButton::childAt(const wy::Pos& p) {
    if (!shown || !Widget::contains(p)) return nullptr;
    return shared_from_this();
}

} // namespace editor
