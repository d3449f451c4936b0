// The toolkit's root object: owns the root widget and the overlay stack of windows and popups, names the
// hovered, focused and pressed widgets, turns input events into widget calls and moves the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wyui/events.h"
#include "wyui/focus_navigator.h"
#include "wyui/geometry.h"
#include "wyui/renderer.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

// One entry of the overlay stack.
struct OverlayItem {
    std::shared_ptr<Widget> widget;
    // The widget that opened a popup; a window's item names the window itself.
    Widget* owner = nullptr;
    bool modal = false;
    bool window = false;
    bool popup = false;
    Rect anchor;
    bool sideways = false;
    // Taken from the owner's weak self-reference: a popup may outlive the widget that opened it.
    std::weak_ptr<Widget> ownerRef;
    // The owner's rectangle when the popup opened: a layout pass that moves or resizes it closes the popup.
    Rect ownerRect;

    // Sets `owner` and `ownerRef`.
    void setOwner(Widget* newOwner);
    // The owner, or null when it has been destroyed.
    Widget* liveOwner() const;
};

class UiRoot : public RepaintSink, public PopupHost, public FocusNavigator::Host {
public:
    UiRoot();
    // Releases the overlay items, then pressed, focus and hover, the dirty list, the backing store, the
    // root widget and the signal.
    ~UiRoot() override;
    UiRoot(const UiRoot&) = delete;
    UiRoot& operator=(const UiRoot&) = delete;

    Signal<> escapeUnhandled;
    std::shared_ptr<Widget> root;
    Skin* skin = nullptr;
    std::unique_ptr<IBackingStore> backingStore;
    Size size;
    bool layoutPending = true;
    bool fullRepaint = true;
    std::vector<Rect> dirtyRects;
    Rect dirtyBounds;
    std::uint32_t background = packColor({160, 122, 84, 255});
    bool clearWholeTarget = false;
    std::uint32_t targetFramebuffer = 0;
    std::weak_ptr<Widget> hover;
    std::weak_ptr<Widget> focus;
    // The mouse capture: the widget that got the last press and has not had its release.
    std::weak_ptr<Widget> pressed;
    // Bottom first; the last item is the topmost.
    std::vector<OverlayItem> items;
    std::uint32_t modalDim = packColor({0, 0, 0, 110});
    FocusNavigator navigator{this};
    // The widgets that asked for a tick on the next frame (a button's pressed look after Enter).
    std::vector<std::weak_ptr<Widget>> tickRequests;

    void handleEvent(const Event& event);
    void updateHover(const Pos& p);
    int cursorAt(const Pos& p);
    void setRoot(std::shared_ptr<Widget> widget);
    void invalidateAll();
    void setSize(int width, int height);

    void setFocus(std::shared_ptr<Widget> widget, int reason, bool force);
    // Tab (+1) and Shift+Tab (-1) through the topmost window's focus chain, else the root's.
    void focusNext(int step);
    void focusTopWindow();

    // The layout pass, when anything is pending: closes every popup, lays the root widget out over the
    // whole root and keeps the overlay items inside it; then lays out in place each item that asks.
    void updateLayout();
    // One frame into the backing store, which is then presented to `targetFramebuffer`. Only the union
    // of the pending repaint requests is painted unless a full repaint is due. True when it painted;
    // false when it only presented the unchanged store or had nothing to draw on.
    bool render(IRenderer& renderer);

    // Calls tick once on every live widget that asked since the last call, in the order they asked; a
    // widget that wants another tick asks again from its tick.
    void tickWidgets(float seconds);

    // RepaintSink
    // Clips the rectangle to the root and queues it; empty results are dropped.
    void requestRepaint(const Rect& rect) override;
    // A widget already queued is not queued twice.
    void requestTick(const std::shared_ptr<Widget>& widget) override;

    // PopupHost
    // Replaces the topmost popup when it is the topmost item, then places the new one below its anchor.
    void showPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor) override;
    // Beside its anchor; the popups already open stay.
    void showSubPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor) override;
    void closePopup(Widget* owner) override;
    std::shared_ptr<Widget> topPopup() override;
    void addWindow(std::shared_ptr<Widget> window, bool modal) override;
    void removeWindow(Widget* window) override;
    void raiseWindow(Widget* window) override;

    // FocusNavigator::Host
    Widget* rootWidget() override;
    std::shared_ptr<Widget> focusWidget() override;
    void setFocus(std::shared_ptr<Widget> widget) override;
    std::shared_ptr<Widget> topInputWidget() override;
    void closeTopPopup() override;
    void notifyEscapeUnhandled() override;

private:
    struct Hit {
        long index = -1;      // the topmost item whose widget contains the point
        long modalIndex = -1; // the topmost modal item
        bool blocked() const { return modalIndex != -1 && (index == -1 || index < modalIndex); }
    };
    Hit hitTest(const Pos& p);
    long topmostPopup() const;
    long topmostWindow() const;
    long topmostModal() const;

    void keyPress(const KeyEvent& key);
    void mousePress(const MouseEvent& mouse);
    void mouseRelease(const MouseEvent& mouse);
    void mouseMove(const MouseEvent& mouse);
    void wheel(const MouseEvent& mouse);
    // A press outside every item: closes the popups unless it lands on the topmost popup's owner.
    // True when the press goes on to the root tree.
    bool pressOutsideItems(const Pos& p, long modalIndex);
    void pressRootTree(const MouseEvent& mouse);
    void refreshActiveFlags();
    // Gives a new overlay widget this root as its hosts, and the root's skin.
    void attach(Widget& widget);
    // Moves an overlay item into the root on all four sides; one larger than the root goes to 0.
    void keepInside(Widget& widget);
    void placePopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor, bool sideways);
    // The focus widget loses the focus without a successor.
    void dropFocus(const std::shared_ptr<Widget>& widget);
    void eraseItem(std::size_t index);
    // After a layout pass: closes each popup whose owner is gone, left the tree, or moved or changed size
    // since the popup opened. True when one closed.
    bool closeDisplacedPopups();
    // The widget hangs under the root widget or under the widget of an overlay item.
    bool inTree(const Widget& widget) const;
};

} // namespace wy::ui
