// One line of text in the skin's interface font, measured from its text unless given a fixed width.
#pragma once

#include <cstdint>
#include <string>

#include "wyui/widget.h"

namespace wy::ui {

class Label : public Widget {
public:
    explicit Label(std::string text = {});
    ~Label() override;

    std::string text;
    // Style units; above 0 it replaces the measured text width.
    std::int32_t fixedWidth = 0;
    // 0 left, 1 centre, 2 right.
    std::int32_t alignment = 0;
    // The label may be narrower than its text, which is then cut with "...": its minimum width is
    // that of "...", so a long text never widens the column it stands in.
    bool elide = false;

    void paint(IRenderer& renderer) override;
    // Stores the label's own hint as preferredSize, then the base resize.
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    // The text as painted at the current width.
    std::string shownText() const;

    // Repaints only when the width cannot change, else invalidates the layout; nothing for the same text.
    void setText(const std::string& newText);
};

} // namespace wy::ui
