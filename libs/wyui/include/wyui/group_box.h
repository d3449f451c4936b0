// A frame round one content widget with a title set into its top edge, optionally preceded by the icon
// of the box's style. Measures are in style units scaled by the skin's UI scale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/widget.h"

namespace wy::ui {

class GroupBox : public Widget {
public:
    std::string title;
    std::shared_ptr<Widget> content;
    // Style units, each scaled as trunc(m × S + 0.5).
    std::int32_t marginLeft = 8;
    std::int32_t marginTop = 6;
    std::int32_t marginRight = 8;
    std::int32_t marginBottom = 8;

    explicit GroupBox(const std::string& title);
    ~GroupBox() override;

    void setContent(std::shared_ptr<Widget> widget);
    void setMargins(int left, int top, int right, int bottom);

    // The frame's line width in pixels.
    std::int32_t frameWidth() const;
    // The title line's height; 0 without a title.
    std::int32_t titleLineHeight() const;
    // Frame and margins round the content, in pixels: the top one holds the title line.
    void insets(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const;
    // The style's icon shown before the title; empty when there is none or the icon library lacks it.
    std::string titleIcon() const;

    void draw(const PaintContext& context) override;
    // The frame clipped to the box, then the content with the caller's clip.
    void render(IRenderer& renderer, const Rect& clip) override;
    // Grows to the offer along a growing axis, with no cap at the maximum size.
    void resize(const Size& offered) override;
    Size sizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    // Moves the content along without laying it out again.
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;

private:
    // The icon's side and the gap after it, in pixels.
    std::int32_t iconSize() const;
    std::int32_t iconGap() const;
    // The width the title takes in the top edge: text, both paddings and the icon.
    std::int64_t titleNeed(const std::string& icon) const;
};

} // namespace wy::ui
