// A push button that can be taken out of its layout without being removed from it: while hidden it keeps
// its place with a 0 × 0 hint, paints nothing and is never hit.
#pragma once

#include <memory>
#include <string>

#include "wyui/push_button.h"

namespace editor {

class HidableButton : public wy::ui::PushButton {
public:
    explicit HidableButton(const std::string& text);
    ~HidableButton() override;

    // The owner changes it through setShown, or sets it and calls invalidateLayout() itself.
    bool shown = true;

    // Shows or hides the button and relays its branch out when the value changes. The stored hint is
    // brought up to date at once: the layouts also read it, so a stale one would keep a hidden button's
    // room until a second layout pass.
    void setShown(bool value);

    void render(wy::IRenderer& renderer, const wy::Rect& clip) override;
    wy::Size sizeHint() override;
    wy::Size minimumSizeHint() override;
    std::shared_ptr<wy::ui::Widget> childAt(const wy::Pos& p) override;
};

} // namespace editor
