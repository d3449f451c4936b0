// Child widgets in the cells of a grid, spanning rows and columns; column widths and row heights come
// from the children, per-column and per-row minimums and stretch factors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wyui/margins.h"
#include "wyui/widget.h"

namespace wy::ui {

struct GridItem {
    std::shared_ptr<Widget> widget;
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t rowSpan = 1;
    std::int32_t columnSpan = 1;
};

class GridLayout : public Widget {
public:
    GridLayout();
    ~GridLayout() override;

    std::vector<GridItem> items; // in the order they were added
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    // One entry per column or row; growing the grid appends zeros.
    std::vector<int> columnStretch;
    std::vector<int> rowStretch;
    std::vector<int> columnMinimumWidth; // style units
    std::vector<int> rowMinimumHeight;   // style units
    Margins margins;
    std::int32_t horizontalSpacing = 4; // style units
    std::int32_t verticalSpacing = 4;   // style units
    bool panel = true;

    // A null widget is ignored; negative cells become 0 and spans below 1 become 1.
    void addWidget(std::shared_ptr<Widget> widget, int row, int column, int rowSpan = 1, int columnSpan = 1);
    void setColumnStretch(int column, int value);
    void setRowStretch(int row, int value);
    void setColumnMinimumWidth(int column, int width);
    void setRowMinimumHeight(int row, int height);
    void setContentsMargins(int left, int top, int right, int bottom);
    void setHorizontalSpacing(int value);
    void setVerticalSpacing(int value);

    void draw(const PaintContext& context) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    bool isPanel() override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;

private:
    struct Solution {
        std::vector<std::int64_t> pref;
        std::vector<std::int64_t> min;
    };
    Solution solveAxis(bool horizontal);
    void growTo(std::int64_t rows, std::int64_t columns);
};

} // namespace wy::ui
