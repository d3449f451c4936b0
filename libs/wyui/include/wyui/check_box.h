// A two-state button: an indicator (or, in icon mode, one of two named icons) and a text label. Clicking
// it or activating it from the keyboard flips `checked` and announces the new state through `toggled`.
#pragma once

#include <string>

#include "wyui/abstract_button.h"
#include "wyui/signal.h"

namespace wy::ui {

class CheckBox : public AbstractButton {
public:
    // Size policies 1 and 1: never grown past the hint.
    explicit CheckBox(const std::string& text);
    ~CheckBox() override;

    // The new checked state.
    Signal<bool> toggled;
    // Icon mode: both names set and known to the skin's icon library, decided at every paint and size
    // query.
    std::string uncheckedIcon;
    std::string checkedIcon;
    std::string text;
    bool checked = false;

    // Stores, repaints and emits toggled when the value changes; nothing otherwise.
    void setChecked(bool value);

    void paint(IRenderer& renderer) override;
    // Stores the hint as preferredSize, then the base resize.
    void resize(const Size& offered) override;
    // Indicator, gap and text; in icon mode without text the indicator alone. 0 × 0 without a skin.
    Size sizeHint() override;
    // The button's release, then the toggle through beforeClick after a press released inside.
    void mouseRelease(const MouseEvent& event) override;
    // The toggle.
    void beforeClick() override;

    bool iconMode() const;
};

} // namespace wy::ui
