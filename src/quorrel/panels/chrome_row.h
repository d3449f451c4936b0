// The editor's horizontal row of chrome (the menu bar with the mode selector, the status row) that the
// application can hide as a whole: while hidden it takes no room, paints nothing, is never hit and holds
// no focus stop; while shown it is a plain box layout.
#pragma once

#include <memory>
#include <vector>

#include "wyui/box_layout.h"

namespace editor {

class ChromeRow : public wy::ui::HBoxLayout {
public:
    ChromeRow();
    ~ChromeRow() override;

    // The owner changes it through setShown, or sets it and calls invalidateLayout() itself.
    bool shown = true;

    // Shows or hides the row and relays its branch out when the value changes.
    void setShown(bool value);

    void render(wy::IRenderer& renderer, const wy::Rect& clip) override;
    bool isPanel() override;
    void resize(const wy::Size& offered) override;
    wy::Size sizeHint() override;
    wy::Size minimumSizeHint() override;
    std::shared_ptr<wy::ui::Widget> childAt(const wy::Pos& p) override;
    void collectFocusChain(std::vector<wy::ui::Widget*>& chain) override;
};

} // namespace editor
