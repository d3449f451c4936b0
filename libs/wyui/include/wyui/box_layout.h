// A row or a column of child widgets, sharing the main length by minimum, preferred size, policy and
// stretch, and aligning each child across.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wyui/margins.h"
#include "wyui/widget.h"

namespace wy::ui {

class BoxLayout : public Widget {
public:
    // 0 horizontal, any other value vertical.
    explicit BoxLayout(std::int32_t orientation);
    ~BoxLayout() override;

    std::int32_t orientation;
    std::vector<std::shared_ptr<Widget>> children;
    Margins margins;
    std::int32_t spacing = 4; // style units
    // A child smaller than the cross extent: 0 start, 1 centre, 2 end.
    std::int32_t alignment = 1;
    // Paint the skin's panel behind the children.
    bool panel = true;

    // Adopts the child; a stretch above 0 replaces the child's own.
    void addWidget(std::shared_ptr<Widget> child, int stretch = 0);
    // An empty child that soaks up spare space.
    void addStretch(int stretch = 0);
    // A fixed gap of that many pixels (not scaled).
    void addSpacing(int size);
    void setContentsMargins(int left, int top, int right, int bottom);
    void setSpacing(int value);

    void draw(const PaintContext& context) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    bool isPanel() override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;

private:
    Size measure(bool minimum);
};

class HBoxLayout : public BoxLayout {
public:
    HBoxLayout() : BoxLayout(0) {}
};

class VBoxLayout : public BoxLayout {
public:
    VBoxLayout() : BoxLayout(1) {}
};

} // namespace wy::ui
