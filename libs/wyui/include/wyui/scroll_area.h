// One content widget seen through a viewport, scrolled by two scroll bars, the wheel and focus changes
// that ask for a rectangle to be shown. The layout pass decides which bars show, sizes the content and
// is the only place that clamps the scroll offsets and writes the bars' ranges and values.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wyui/scroll_bar.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

// Any other value behaves as AsNeeded.
enum class ScrollBarPolicy : std::int32_t { AsNeeded = 0, AlwaysOff = 1, AlwaysOn = 2 };

class ScrollArea : public Widget {
public:
    // Makes both bars; size policies expanding both ways.
    ScrollArea();
    // Cuts the bars' handlers off and releases bars and content: a bar handed out may outlive the area.
    ~ScrollArea() override;

    // Takes the content (null for none) and releases the old one; the offsets return to 0.
    void setWidget(std::shared_ptr<Widget> widget);
    std::shared_ptr<Widget> widget() const { return content_; }
    // Runs the layout pass, which clamps: a large y reaches the end.
    void scrollTo(int x, int y);
    // A resizable content is stretched to the viewport where it is smaller.
    void setWidgetResizable(bool resizable);
    // A fitting area asks for its content's size (plus the room of a bar it shows), takes whatever less
    // it is given down to a few bar widths, and paints no panel of its own: a dialog's body or a dock
    // pane's content that scrolls only when the room is short.
    void setFitContent(bool fit);
    bool fitContent() const { return fitContent_; }
    void setHorizontalScrollBarPolicy(ScrollBarPolicy policy);
    void setVerticalScrollBarPolicy(ScrollBarPolicy policy);
    const std::shared_ptr<ScrollBar>& horizontalScrollBar() const { return horizontalBar_; }
    const std::shared_ptr<ScrollBar>& verticalScrollBar() const { return verticalBar_; }

    bool widgetResizable() const { return resizable_; }
    ScrollBarPolicy horizontalScrollBarPolicy() const { return horizontalPolicy_; }
    ScrollBarPolicy verticalScrollBarPolicy() const { return verticalPolicy_; }
    int scrollX() const { return scrollX_; }
    int scrollY() const { return scrollY_; }
    bool horizontalBarShown() const { return horizontalShown_; }
    bool verticalBarShown() const { return verticalShown_; }
    // The content's size after the last layout pass.
    Size contentSize() const { return {contentWidth_, contentHeight_}; }
    // The area less the room the shown bars take.
    Rect viewport() const;

    // Bar visibility, content geometry, bar ranges and places, content offset.
    void layoutContent();

    // The panel, when the area has a skin.
    void draw(const PaintContext& context) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    void paintOutsets(int& left, int& top, int& right, int& bottom) override;
    bool isPanel() override;
    void resize(const Size& offered) override;
    // At least 120 × 90, unscaled; a fitting area its content's.
    Size sizeHint() override;
    Size minimumSizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;
    // Consumed only when an offset moved, so at either end the enclosing widgets get the wheel.
    bool wheel(const MouseEvent& event) override;
    void ensureVisible(const Rect& rect) override;

private:
    // A bar's valueChanged outside the layout pass: take both bars' values as the offsets.
    void barChanged();
    // The room each bar takes; 0 for both while the bars are hidden.
    int verticalReserve() const;
    int horizontalReserve() const;

    std::shared_ptr<Widget> content_;
    std::shared_ptr<ScrollBar> horizontalBar_;
    std::shared_ptr<ScrollBar> verticalBar_;
    ScrollBarPolicy horizontalPolicy_ = ScrollBarPolicy::AsNeeded;
    ScrollBarPolicy verticalPolicy_ = ScrollBarPolicy::AsNeeded;
    bool resizable_ = true;
    bool fitContent_ = false;
    // Paints the skin's panel and reports itself as a panel.
    bool panel_ = true;
    // The bars take no room and are neither painted nor laid out; wheel and ensureVisible still scroll.
    bool barsHidden_ = false;
    // How far the content may paint beyond the viewport.
    std::int32_t contentOutset_ = 0;
    std::int32_t scrollX_ = 0;
    std::int32_t scrollY_ = 0;
    // True while the layout pass writes the bars, so their valueChanged does not feed back.
    bool syncing_ = false;
    std::int32_t contentWidth_ = 0;
    std::int32_t contentHeight_ = 0;
    bool horizontalShown_ = false;
    bool verticalShown_ = false;
    // Style units per wheel notch; the bars' single step is half of it, unscaled.
    std::int32_t wheelStep_ = 32;
    Connection horizontalConnection_;
    Connection verticalConnection_;
};

} // namespace wy::ui
