#include "wyui/dock_float_window.h"

#include <memory>

#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"

namespace wy::ui {

DockFloatWindow::DockFloatWindow(const std::string& title_) : Window(title_) {}

DockFloatWindow::~DockFloatWindow() = default;

void DockFloatWindow::mouseMove(const MouseEvent& event) {
    Window::mouseMove(event);
    if (moving && area != nullptr && dock != nullptr && area->dragDocking && dock->movable)
        area->floatWindowMoved(this, event.pos);
}

void DockFloatWindow::mouseRelease(const MouseEvent& event) {
    // The close button or a drop may close this window; it must outlive its own handler.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const bool wasMoving = moving;
    Window::mouseRelease(event);
    if (wasMoving && area != nullptr) area->dropFloatWindow(this);
}

const char* DockFloatWindow::styleRole() const {
    return "DockFloatWindow";
}

} // namespace wy::ui
