// Rows of a settings form: a caption in a left column of common width and a field to its right, or one
// widget spanning both columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/margins.h"
#include "wyui/widget.h"

namespace wy::ui {

struct FormRow {
    std::shared_ptr<Widget> label; // may be null
    std::shared_ptr<Widget> field; // may be null
    bool spanning = false;         // only `field`, across both columns
};

class FormLayout : public Widget {
public:
    FormLayout();
    ~FormLayout() override;

    std::vector<FormRow> rows;
    Margins margins;
    std::int32_t rowSpacing = 4;    // style units
    std::int32_t columnSpacing = 8; // style units
    // 1: labels at the right edge of the label column; otherwise at its left edge.
    std::int32_t labelAlignment = 0;
    bool panel = true;

    // A label showing the text, beside the field.
    void addRow(const std::string& text, std::shared_ptr<Widget> field);
    void addRow(std::shared_ptr<Widget> label, std::shared_ptr<Widget> field);
    // One widget across both columns.
    void addRow(std::shared_ptr<Widget> widget);
    void setContentsMargins(int left, int top, int right, int bottom);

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
    void adopt(const std::shared_ptr<Widget>& widget);
    // The widest preferred label width of the normal rows.
    std::int32_t labelColumnWidth();
};

} // namespace wy::ui
