// The floating top-level frame: an optional title bar with a close button over one content widget, moved
// by its title bar and resized at its edges and corners. Shown as an overlay entry of the UI root through
// its PopupHost; the host holds the only strong reference while the window is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

// Bits of an edge mask.
struct WindowEdge {
    enum : std::int32_t { Left = 1, Right = 2, Top = 4, Bottom = 8 };
};

class Window : public Widget {
public:
    // Emitted when the window closes (close button or close()).
    Signal<> closed;
    std::string title;
    std::shared_ptr<Widget> content;
    // The host that shows this window, set by the code that shows it; else the nearest popup host.
    PopupHost* overlayHost = nullptr;
    bool hasTitleBar = true;
    bool movable = true;
    // The title bar carries a close button.
    bool closable = true;
    // Handed to the host by the code that shows the window.
    bool modal = false;
    bool active = true;
    std::int32_t borderWidth = 1;       // style units
    std::int32_t contentMargin = 10;    // style units, between the border and the content
    std::int32_t resizeEdgeWidth = 6;   // style units, depth of the band along each edge
    std::int32_t resizeCornerSize = 16; // style units, side of the square corner zones
    // Preferred content size; a component of 0 or less takes the content's size hint.
    Size contentSize;
    // contentSize is in style units, scaled with the skin's UI scale; else pixels.
    bool contentSizeScaled = false;
    // Computed by layoutContent.
    Rect titleBarRect;
    // Computed by layoutContent; 0 × 0 without a close button.
    Rect closeButtonRect;
    // 0 normal, 1 hover, 2 pressed.
    std::int32_t closeButtonState = 0;
    // The press began on the close button.
    bool closePressed = false;
    bool moving = false;
    Pos lastMousePos;
    bool resizable = true;
    std::int32_t resizeMargin = 6; // style units, the band outside the rectangle that still grabs an edge
    bool userSized = false;
    // Once set by a resize drag it replaces sizeHint in every later resize.
    Size userSize;
    // WindowEdge bits of the drag in progress; 0 when none.
    std::int32_t resizeEdges = 0;
    Pos pressPos;
    Rect pressGeometry;

    // Both size policies fixed.
    explicit Window(const std::string& title);
    ~Window() override;

    // The one child; the window's skin goes to it.
    void setContent(std::shared_ptr<Widget> widget);
    // Removes the window from its host, then emits closed. Safe when nobody else owns the window.
    void close();
    // Places the title bar, the close button and the content in the current rectangle.
    void layoutContent();
    // The WindowEdge mask a press at p would drag; 0 outside the grab bands and in the title bar's top band.
    std::int32_t resizeEdgesAt(const Pos& p);

    // The role the frame is drawn with.
    virtual const char* styleRole() const;

    void draw(const PaintContext& context) override;
    // The frame clipped to the window, then the content with the caller's clip.
    void render(IRenderer& renderer, const Rect& clip) override;
    bool isPanel() override;
    // The offered size is not used: the user size or the hint, never below the minimum hint, and never
    // beyond the root: there the content gets less than its minimum and should scroll.
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    void setSkin(Skin* newSkin) override;
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    // The outer grab band counts as part of the window.
    bool contains(const Pos& p) override;
    void setActive(bool value) override;
    int cursorAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;
    void mousePress(const MouseEvent& event) override;
    void mouseRelease(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;

protected:
    // Frame measures in pixels: border, content margin and title bar height.
    std::int32_t borderPixels() const;
    std::int32_t marginPixels() const;
    std::int32_t titleBarHeight() const;
    // A size cut to the root's (overlayLimit) where the window is an overlay item.
    Size limited(const Size& wanted) const;
    // Drops the host's entry and emits closed; the caller keeps the window alive.
    void removeFromHost();
};

} // namespace wy::ui
