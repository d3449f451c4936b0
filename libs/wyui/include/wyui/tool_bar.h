// A strip laying out a row (or column) of tool buttons, separators and stretches between fixed margins
// with a fixed spacing, and the flat tool button that shows an icon, a text or both, centred.
//
// Sizes here are style units turned into pixels as trunc(value × scale + 0.5).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/abstract_button.h"
#include "wyui/geometry.h"
#include "wyui/scroll_bar.h"
#include "wyui/widget.h"

namespace wy::ui {

class ToolButton : public AbstractButton {
public:
    // Both size policies fixed.
    ToolButton(const std::string& text, const std::string& iconName);
    ~ToolButton() override;

    // UTF-8, may be empty.
    std::string text;
    // A name in the skin's icon library, may be empty; one the library lacks counts as none.
    std::string iconName;
    // Icon edge, style units.
    std::int32_t iconSize = 16;

    // Background, then the icon and the text centred; no checked look.
    void paint(IRenderer& renderer) override;
    // Stores the virtual sizeHint (a subclass's own) as the hint, then the base resize.
    void resize(const Size& offered) override;
    // 16 units of padding plus icon, 6-unit gap and text; at least the skin's tool-button minimum.
    // (0, 0) without a skin.
    Size sizeHint() override;

    // The icon's edge in pixels when it is drawn, else 0; the text's width.
    int iconPixels() const;
    int textPixels() const;
};

class ToolBar : public Widget {
public:
    struct Item {
        static constexpr int kButton = 0;
        static constexpr int kSeparator = 2;
        static constexpr int kStretch = 3;

        std::int32_t kind = kButton;
        // Empty for separators and stretches.
        std::shared_ptr<Widget> widget;
        // Stretch items only.
        std::int32_t stretch = 0;
        // Where the last layout put the item.
        Rect rect;
    };

    // Size policies: expanding along a horizontal bar, fixed across.
    ToolBar();
    ~ToolBar() override;

    Orientation orientation = Orientation::Horizontal;
    std::vector<Item> items;
    // Style units.
    std::int32_t marginLeft = 4;
    std::int32_t marginTop = 3;
    std::int32_t marginRight = 4;
    std::int32_t marginBottom = 3;
    // Between two consecutive non-stretch items.
    std::int32_t spacing = 3;
    // A separator's length along the bar.
    std::int32_t separatorSize = 9;

    // A tool button with that icon and text, `onClicked` (when not empty) connected to its clicked.
    std::shared_ptr<ToolButton> addButton(const std::string& iconName, const std::string& text,
                                          std::function<void()> onClicked);
    void addSeparator();
    // Takes `stretch` shares of the room the other items leave.
    void addStretch(int stretch);

    // The background through the skin.
    void draw(const PaintContext& context) override;
    // Background and separators clipped to the bar, then the item widgets with the caller's clip.
    void render(IRenderer& renderer, const Rect& clip) override;
    bool isPanel() override;
    // Stretches along the bar, keeps the hinted thickness, then lays the items out.
    void resize(const Size& offered) override;
    Size sizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;

private:
    bool horizontal() const { return orientation == Orientation::Horizontal; }
    void layoutItems();
};

} // namespace wy::ui
