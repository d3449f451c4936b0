// The small widgets of the layer panel's rows. None of them knows layers or documents: what a press, a
// focus change or a click means is decided by the callbacks the panel installs.
//
//   LayerRowLayout     one row: a horizontal box painting the "LayerRowActive" highlight while active
//   ElidedLabel        a label shortening its text with "..." to the width it is given, suffix kept whole
//   elideText          the shortening itself, by whole code points
//   LayerNameEdit      the line edit of a layer name: a fixed hint width, and a focus callback
//   ColorChoiceButton  a push button with a colour swatch before its label, for the colour chooser
#pragma once

#include "wyui/box_layout.h"
#include "wyui/geometry.h"
#include "wyui/label.h"
#include "wyui/line_edit.h"
#include "wyui/push_button.h"

#include <functional>
#include <string>

namespace wy::ui {
class Skin;
}

namespace editor {

class LayerRowLayout : public wy::ui::HBoxLayout {
public:
    LayerRowLayout();
    ~LayerRowLayout() override;

    // Fields in this order.
    std::function<void()> onPressed; // a press on the row itself (not on one of its widgets)
    bool active = false;

    // Repaints only on a change: the panel calls it for every row on every frame.
    void setActive(bool value) override;
    // The box's own drawing, then the highlight, which the children paint over.
    void draw(const wy::ui::PaintContext& context) override;
    void mousePress(const wy::ui::MouseEvent& event) override;
};

class ElidedLabel : public wy::ui::Label {
public:
    // Expanding across, fixed in height.
    ElidedLabel();
    ~ElidedLabel() override;

    // Fields in this order.
    std::function<void()> onPressed;
    std::string fullText; // UTF-8
    std::string suffix;   // appended after the shortened text, never shortened itself
    int fixedHeight = 16; // the reported height; 0 or less: the font's line height

    // Nothing when all three are stored already; otherwise stores them and invalidates the layout, so
    // that the next layout pass recomputes the shown text.
    void setFullText(const std::string& text, const std::string& newSuffix, int height);
    // Recomputes the shown text (`text`) for the new width; without a skin the text stays.
    void resize(const wy::Size& offered) override;
    // "..." and the suffix wide, whatever fullText is: the label takes the width the layout gives it.
    wy::Size sizeHint() override;
    wy::Size minimumSizeHint() override;
    void mousePress(const wy::ui::MouseEvent& event) override;
};

// The text when it fits `width` pixels (or width is 0 or less); else its longest prefix of whole code
// points that fits together with "...", followed by "..."; "..." alone when not even that fits.
std::string elideText(const wy::ui::Skin& skin, const std::string& text, int width);

class LayerNameEdit : public wy::ui::LineEdit {
public:
    LayerNameEdit();
    ~LayerNameEdit() override;

    // Fields in this order.
    std::function<void()> onFocused; // after the field has taken the focus
    int fixedWidth = 0;              // pixels; above 0 it replaces the hint's width

    void setFixedWidth(int width);
    wy::Size sizeHint() override;
    wy::Size minimumSizeHint() override;
    void focusIn() override;
};

class ColorChoiceButton : public wy::ui::PushButton {
public:
    // Expanding across, fixed in height; no icon.
    ColorChoiceButton(const std::string& text, wy::Color color);
    ~ColorChoiceButton() override;

    wy::Color color; // painted opaque

    // The button's box, the swatch, the left-aligned label and, under keyboard focus, the focus frame.
    void paint(wy::IRenderer& renderer) override;
    // The push button's hint widened by the swatch and its padding.
    wy::Size sizeHint() override;
};

} // namespace editor
