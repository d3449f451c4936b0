// Item delegates draw the content of one row of an item view and measure it; the view paints the row's
// background itself first. The text delegate draws an optional icon from the skin's icon library and the
// item's text, vertically centred, in the text colour of the item's style state.
#pragma once

#include <cstdint>
#include <string>

#include "wyui/geometry.h"

namespace wy {
class IRenderer;
}

namespace wy::ui {

class AbstractItemModel;
class Skin;

// Built on the stack by the view for each row it paints.
struct ItemStyleOption {
    // The row's content rectangle, root coordinates.
    Rect rect;
    // Raw style state: 0 normal, 1 hover, 3 checked (the current row), 6 disabled.
    std::int32_t styleState = 0;
    // 0 normal, 1 hover, 2 current, 4 disabled; for delegates that want widget states.
    std::int32_t widgetState = 0;
    // The view's item role.
    std::string role;
    // The style key of that role for the view.
    std::string styleKey;
    // 0 left, 1 centre, 2 right.
    std::int32_t alignment = 0;
    // Horizontal inset in pixels; below 0: 8 style units.
    std::int32_t padding = -1;
    // May be null: then nothing is drawn.
    Skin* skin = nullptr;
};

class AbstractItemDelegate {
public:
    AbstractItemDelegate() = default;
    virtual ~AbstractItemDelegate();
    AbstractItemDelegate(const AbstractItemDelegate&) = delete;
    AbstractItemDelegate& operator=(const AbstractItemDelegate&) = delete;

    // The model is borrowed; column is 0 from the views.
    virtual void paint(IRenderer& renderer, const ItemStyleOption& option, AbstractItemModel* model, int id,
                       int column) = 0;
    // The width in pixels paint needs for the item.
    virtual int sizeHint(const ItemStyleOption& option, AbstractItemModel* model, int id, int column) = 0;
};

class TextItemDelegate : public AbstractItemDelegate {
public:
    ~TextItemDelegate() override;

    // Icon (rect height less 8 style units, when the library knows it) then text; not elided.
    void paint(IRenderer& renderer, const ItemStyleOption& option, AbstractItemModel* model, int id,
               int column) override;
    // pad + text width + pad, plus the icon and its 6-unit gap when one is drawn; 0 without a skin.
    int sizeHint(const ItemStyleOption& option, AbstractItemModel* model, int id, int column) override;
};

} // namespace wy::ui
