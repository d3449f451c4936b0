// A button with a caption and an optional icon, painted through the skin's "PushButton" role.
#pragma once

#include <string>

#include "wyui/abstract_button.h"

namespace wy::ui {

class PushButton : public AbstractButton {
public:
    // Size policies: horizontal 2 (grows to its maximum width), vertical 0 (fixed at the hint).
    explicit PushButton(const std::string& text);
    ~PushButton() override;

    // The caption, UTF-8.
    std::string text;
    // An icon of the skin's icon library; empty for none. The application sets it directly.
    std::string iconName;

    // Repaints when the hint stays, else invalidates the layout; nothing for the same text.
    void setText(const std::string& newText);
    // iconName, else the `icon` of the button's style in its state (Normal while disabled); empty
    // without a skin.
    std::string effectiveIcon() const;

    // The box, the icon and the text (with its outline), and the focus frame under keyboard focus.
    void paint(IRenderer& renderer) override;
    // Stores the hint as preferredSize, then the base resize.
    void resize(const Size& offered) override;
    // The skin's minimum push-button size grown by the text and icon; 0 × 0 without a skin.
    Size sizeHint() override;

    // Outline passes stop at this many pixels: a larger width would draw the text thousands of times.
    static constexpr int kMaxTextOutline = 16;
};

} // namespace wy::ui
