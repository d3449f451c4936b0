/*
 * Gates the layout, painting, hit testing and focus of a horizontal box on one flag: each of these
 * overrides forwards to HBoxLayout or answers as an empty widget.
 */
#include "chrome_row.h"

namespace editor {

ChromeRow::ChromeRow() = default;

ChromeRow::~ChromeRow() = default;

void ChromeRow::setShown(bool value) {
    if (value == shown) return;
    shown = value;
    invalidateLayout();
}

void ChromeRow::render(wy::IRenderer& renderer, const wy::Rect& clip) {
    if (shown) HBoxLayout::render(renderer, clip);
}

bool ChromeRow::isPanel() {
    return shown && HBoxLayout::isPanel();
}

void ChromeRow::resize(const wy::Size& offered) {
    if (shown) {
        HBoxLayout::resize(offered);
        return;
    }
    // The children keep their last geometry; they are neither drawn nor hit while the row is hidden.
    size = {};
    // A hidden row counts as laid out at zero size, so it does not stay marked as dirty;
    // setShown() invalidates the layout again when the row returns.
    layoutDirty = false;
}

wy::Size ChromeRow::sizeHint() {
    return shown ? HBoxLayout::sizeHint() : wy::Size{};
}

wy::Size ChromeRow::minimumSizeHint() {
    return shown ? HBoxLayout::minimumSizeHint() : wy::Size{};
}

std::shared_ptr<wy::ui::Widget> ChromeRow::childAt(const wy::Pos& p) {
    return shown ? HBoxLayout::childAt(p) : nullptr;
}

void ChromeRow::collectFocusChain(std::vector<wy::ui::Widget*>& chain) {
    if (shown) HBoxLayout::collectFocusChain(chain);
}

} // namespace editor
