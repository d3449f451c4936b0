// The window a floating dock lives in: a plain window whose title-bar drag can drop the dock back onto
// its dock area.
#pragma once

#include <string>

#include "wyui/window.h"

namespace wy::ui {

class DockArea;
class DockWidget;

class DockFloatWindow : public Window {
public:
    explicit DockFloatWindow(const std::string& title);
    ~DockFloatWindow() override;

    // Not owning. The area is null once the area is destroyed, the dock once the window is closed.
    DockArea* area = nullptr;
    DockWidget* dock = nullptr;

    // The window's own behaviour first; then a title-bar move ends in a drop onto the area.
    void mouseRelease(const MouseEvent& event) override;
    // The window's own behaviour first; then a title-bar move shows where the dock would land.
    void mouseMove(const MouseEvent& event) override;
    const char* styleRole() const override;
};

} // namespace wy::ui
