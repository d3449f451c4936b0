// The base of everything on the toolkit's screen. Positions are root coordinates; a container owns its
// children through shared pointers and each child names it through the plain `parent` back-pointer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/events.h"
#include "wyui/geometry.h"

namespace wy {
class IRenderer;
}

namespace wy::ui {

class Skin;
class Widget;

// Growth rule of one direction in the layouts.
enum class SizePolicy : std::int32_t {
    Fixed = 0,
    Maximum = 1, // behaves exactly as Fixed
    Preferred = 2,
    Expanding = 3,
};

struct PaintContext {
    IRenderer* renderer = nullptr;
    Rect clip; // the visible part that render pushed as the clip
};

class RepaintSink {
public:
    virtual ~RepaintSink();
    // Queue a repaint of a rectangle in root coordinates.
    virtual void requestRepaint(const Rect& rect) = 0;
    // Queue one tick call of the widget on the next frame; the base ignores it.
    virtual void requestTick(const std::shared_ptr<Widget>& widget);
};

class PopupHost {
public:
    virtual ~PopupHost();
    virtual void showPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor) = 0;
    // A popup beside its anchor; here the same as showPopup.
    virtual void showSubPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor);
    // The topmost item opened by `owner`, or the topmost popup when owner is null.
    virtual void closePopup(Widget* owner) = 0;
    virtual std::shared_ptr<Widget> topPopup() = 0;
    virtual void addWindow(std::shared_ptr<Widget> window, bool modal);
    virtual void removeWindow(Widget* window);
    virtual void raiseWindow(Widget* window) = 0;
};

// 2 to the power 20: no bound.
inline constexpr std::int32_t unboundedSize = 1048576;

class Widget : public std::enable_shared_from_this<Widget> {
public:
    Pos pos;
    Size size;
    // The stored size hint; the base sizeHint returns it.
    Size preferredSize;
    Size minimumSize;
    Size maximumSize{unboundedSize, unboundedSize};
    SizePolicy horizontalPolicy = SizePolicy::Preferred;
    SizePolicy verticalPolicy = SizePolicy::Preferred;
    // Share of spare space; the layouts count a value below 1 as 1.
    std::int32_t stretch = 0;
    Skin* skin = nullptr;
    // The owning container; null for the root and for overlay windows and popups.
    Widget* parent = nullptr;
    std::string objectName;
    std::string styleClass;
    RepaintSink* host = nullptr;
    PopupHost* popupHost = nullptr;
    // For an overlay window or popup: the root's size, written by the root before every layout of the
    // item; 0 × 0 when the widget is not an overlay item. Windows and menus shrink to it.
    Size overlayLimit;
    bool disabled = false;
    bool hasFocus = false;
    // Why the widget has the focus: 0 not, 1 mouse, 2 Tab, 3 arrows or the program.
    std::int32_t focusState = 0;
    bool layoutDirty = true;
    // Explicit arrow-navigation targets: up, down, left, right.
    std::array<std::weak_ptr<Widget>, 4> neighbours;
    bool navigationScope = false;
    bool linearNavigation = false;
    bool preferredFocus = false;

    Widget();
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void draw(const PaintContext& context);
    virtual void paint(IRenderer& renderer);
    virtual void render(IRenderer& renderer, const Rect& clip);
    virtual void paintOutsets(int& left, int& top, int& right, int& bottom);
    virtual bool isPanel();
    virtual void resize(const Size& offered);
    virtual Size sizeHint();
    virtual Size minimumSizeHint();
    virtual void setSkin(Skin* newSkin);
    // Throws std::bad_weak_ptr when the widget is not owned by a std::shared_ptr.
    virtual std::shared_ptr<Widget> childAt(const Pos& p);
    // The right and bottom edges count as inside.
    virtual bool contains(const Pos& p);
    virtual void setActive(bool active);
    virtual int cursorAt(const Pos& p);
    virtual void moveBy(const Pos& delta);
    virtual void collectFocusChain(std::vector<Widget*>& chain);
    virtual void mousePress(const MouseEvent& event);
    virtual void mouseRelease(const MouseEvent& event);
    virtual void mouseMove(const MouseEvent& event);
    virtual void enter(const Pos& p);
    virtual void leave(const Pos& p);
    virtual bool wheel(const MouseEvent& event);
    virtual void keyPress(const KeyEvent& event);
    virtual void keyRelease(const KeyEvent& event);
    virtual void textInput(const TextInputEvent& event);
    virtual void focusIn();
    virtual void focusOut();
    virtual void focusChangedWithin(Widget* newFocus);
    virtual bool canNavigate(int direction);
    virtual bool navigate(const NavigationEvent& event);
    virtual bool activate();
    virtual bool cancel();
    virtual Widget* focusAfterActivate();
    virtual Widget* focusAfterCancel();
    virtual bool step(int delta);
    virtual void ensureVisible(const Rect& rect);
    virtual bool canTakeFocus();
    virtual bool childrenCanTakeFocus();
    virtual bool capturesNavigation();
    virtual bool acceptsFocus();
    virtual void tick(float seconds);

    // Marks this widget and its ancestors up to the first one already dirty.
    void invalidateLayout();
    // Repaints the widget's rectangle grown by its paint outsets.
    void update();
    void update(const Rect& rect);
    // Asks the host for one call of tick on the next frame; nothing without a host or a shared owner.
    void requestTick();
    // The nearest popup host, starting with this widget; null when none is on the way up.
    PopupHost* findPopupHost() const;
    // The selector of this widget's own style for a role: role#objectName, else role.styleClass, else "".
    std::string styleKey(const std::string& role) const;

protected:
    // Containers take and give up children only through these, so a released child never keeps a
    // parent pointer to a container that may be gone.
    void adoptChild(Widget& child);
    void releaseChild(Widget& child);
    // Puts `widget` (or nothing) in a one-child slot: the old child released, the new one adopted and
    // given this widget's skin (one without a skin takes it even while this widget has none).
    void replaceChild(std::shared_ptr<Widget>& slot, std::shared_ptr<Widget> widget);

private:
    // The painted rectangle: the widget's rectangle grown by its paint outsets.
    Rect paintedRect();
    RepaintSink* findHost() const;
};

} // namespace wy::ui
