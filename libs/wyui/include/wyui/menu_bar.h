// The row of top-level menu titles: a press opens a title's menu below it, moving to another title while a
// menu is open switches menus, a press on the open title closes it. No keys, never the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/menu.h"
#include "wyui/widget.h"

namespace wy::ui {

class MenuBar : public Widget {
public:
    // Size policies: horizontal expanding, vertical fixed.
    MenuBar();
    ~MenuBar() override;

    std::vector<std::shared_ptr<Menu>> menus;
    // Root coordinates, one per title.
    std::vector<Rect> titleRects;
    std::int32_t hoverIndex = -1;
    std::int32_t openIndex = -1;
    std::int32_t paddingX = 4;     // style units, left of the first and right of the last title
    std::int32_t paddingY = 2;     // style units, above and below the titles
    std::int32_t spacing = 2;      // style units, between two titles
    std::int32_t itemPaddingX = 9; // style units, each side of a title text
    std::int32_t itemPaddingY = 5; // style units, above and below a title text

    // A top-level menu; its finished clears openIndex.
    std::shared_ptr<Menu> addMenu(const std::string& title);
    // Closes the open menu (without finished) and opens the title's below it; only repaints.
    void openMenu(int index);
    // Closes the open menu without finished.
    void closeMenu();
    // The title under a point (right and bottom edges out); -1 for none.
    int titleAt(const Pos& p) const;

    void draw(const PaintContext& context) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    bool isPanel() override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    void moveBy(const Pos& delta) override;
    void mousePress(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void leave(const Pos& p) override;
    bool acceptsFocus() override;

private:
    // Clears openIndex when its menu's popup was closed by something else.
    void checkOpenState();
    std::int32_t titleTextWidth(const std::string& text) const;
    void layoutTitles();
};

} // namespace wy::ui
