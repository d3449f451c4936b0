// One dockable panel: a thin frame around a single content widget, with the title and icon its tab shows
// and the flags that say what the user may do with it. The dock area decides where it lives and writes
// `floating` and `shown`; the dock widget only sizes, places and renders its content.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

class DockArea;

class DockWidget : public Widget {
public:
    // The objectName, by which saved layouts name the dock, is `name`, or the title when name is empty.
    explicit DockWidget(std::string title = {}, const std::string& name = {});
    ~DockWidget() override;

    Signal<> closed;                // the user closed it (tab or floating window close button)
    Signal<bool> floatingChanged;   // emitted by the area whenever it changes `floating`
    Signal<bool> visibilityChanged; // emitted by the area whenever it changes `shown`
    std::string title;
    std::string iconName;            // an icon of the skin's library drawn before the title
    std::shared_ptr<Widget> content; // set with setWidget
    DockArea* area = nullptr;        // the area that registered it
    bool closable = true;
    bool floatable = true;
    bool movable = true;
    bool floating = false;
    // The shown tab of its pane, or floating; false while hidden or behind another tab.
    bool shown = true;
    // Around the content, in style units.
    std::int32_t marginLeft = 2;
    std::int32_t marginTop = 2;
    std::int32_t marginRight = 2;
    std::int32_t marginBottom = 2;

    void setWidget(std::shared_ptr<Widget> widget);
    void setTitle(const std::string& newTitle);

    void draw(const PaintContext& context) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;
    // Brings its tab to the front first, so that a widget inside a hidden tab becomes visible.
    void ensureVisible(const Rect& rect) override;

private:
    // The margins in pixels: left, top, right, bottom.
    void marginPixels(int& left, int& top, int& right, int& bottom) const;
};

} // namespace wy::ui
