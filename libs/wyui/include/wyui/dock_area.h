// The dock area: dockable panels arranged around an optional central widget as a tree of splits and
// tab panes, with the operations that move docks around, the layout of the tree into rectangles, the
// hit tests of tabs, close buttons and splitter handles, and the painting of panes, tab bars and handles.
//
// Sections: DockSide, DockNode and DockDropTarget; DockArea signals and state; settings; public
// operations; floating windows and dragging; the layout string; tree surgery (also used by the mouse
// handlers and saved layouts); geometry queries; widget overrides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyui/dock_widget.h"
#include "wyui/events.h"
#include "wyui/geometry.h"
#include "wyui/signal.h"
#include "wyui/widget.h"

namespace wy::ui {

// Where a dock goes: at an outer side (or beside a pane), or as a tab of the pane (Center). Plain ints
// so that callers and saved layouts pass them as numbers.
struct DockSide {
    enum : std::int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3, Center = 4 };
};

struct DockNode {
    enum Kind : std::uint32_t { Split = 0, Tabs = 1, Central = 2 };

    std::uint32_t kind = Split;
    // Splits: 0 children side by side (left to right), otherwise stacked (top to bottom).
    std::uint32_t orientation = 0;
    DockNode* parent = nullptr;
    // Splits: the children along the axis and each one's share of the free length.
    std::vector<std::unique_ptr<DockNode>> children;
    std::vector<float> weights;
    // Tab panes: the docks in tab order (owned by the area's registry) and the shown one, -1 for none.
    std::vector<DockWidget*> docks;
    std::int32_t current = -1;
    // Written by the layout pass.
    Rect rect;
    Rect tabBarRect;
    std::vector<Rect> tabRects;
    // Splits: a handle of this split was dragged, so its children keep the lengths the drag gave them
    // down to their floors (see DockArea::panesScroll). Not part of the layout string; cleared when the
    // split's children change.
    bool sizedByUser = false;
};

// Where a dragged dock would land.
struct DockDropTarget {
    // The pane, central node or (outer edges) the root; null when there is no target.
    DockNode* node = nullptr;
    std::int32_t side = DockSide::Center;
    bool outer = false;         // at an outer edge of the whole area
    bool valid = false;         // a drop here does something
    Rect indicator;             // where the indicator is drawn; empty when none
    std::int32_t tabIndex = -1; // insertion index in a tab bar, -1 otherwise
};

class DockFloatWindow;

class DockArea : public Widget {
public:
    DockArea();
    // Registered docks, the central widget and the floating windows forget the area. The floating
    // windows stay open on the UI root with their docks.
    ~DockArea() override;

    Signal<DockWidget*> dockClosed;         // the user closed a dock
    Signal<DockWidget*> currentDockChanged; // a pane's current dock changed; may be null
    Signal<> layoutChanged;                 // the arrangement changed

    // The tree, never null; a new area holds one empty tab pane.
    std::unique_ptr<DockNode> root;
    std::shared_ptr<Widget> centralWidget;
    DockNode* centralNode = nullptr;
    // Every dock added to the area, in order of addition.
    std::vector<std::shared_ptr<DockWidget>> registry;

    // Settings, in style units except the fraction.
    std::int32_t handleWidth = 6;
    std::int32_t tabBarHeight = 0; // 0: the font's line height plus 12
    std::int32_t minimumPaneSize = 48;
    float dockFraction = 0.3f; // share of a newly docked pane
    std::int32_t tabInset = 10;
    std::int32_t edgeZone = 22;
    bool dragDocking = true;
    // The docks scroll a content larger than their pane: a pane too small for its docks' minimum
    // shrinks towards its floor (the tab bar plus the minimum pane size) instead of pushing its
    // neighbours, and a splitter drag may take it that far. Off: a pane's floor is its minimum.
    bool panesScroll = false;
    // Pixels the central node keeps in each direction however many panes there are (besides its
    // widget's minimum and the minimum pane size); panes give way to it first.
    Size centralMinimum;

    // Hover, close-button and splitter state of the mouse handlers; null or -1 when not in use.
    DockNode* hoveredPane = nullptr;
    std::int32_t hoveredTab = -1;
    std::int32_t hoveredClose = -1;
    DockNode* hoveredSplit = nullptr;
    std::int32_t hoveredHandle = -1;
    DockNode* pressedClosePane = nullptr;
    std::int32_t pressedCloseTab = -1;
    struct SplitterDrag {
        bool active = false;
        DockNode* split = nullptr;
        std::int32_t handle = -1;
        std::int32_t pressCoordinate = 0; // along the split's axis
        std::int32_t lengthA = 0;         // children handle and handle + 1 at the press
        std::int32_t lengthB = 0;
    } splitterDrag;

    // The floating windows in the order the docks were floated, and the one closed last, kept alive
    // until the next resize because a window may be closed from inside its own event handler.
    std::vector<std::shared_ptr<DockFloatWindow>> floatWindows;
    std::shared_ptr<DockFloatWindow> lastClosedWindow;
    // Dock drag: pending after a tab press, running once the pointer moved past the threshold or a
    // floating window's title bar is dragged. `source` is the pane of a tab drag, null from a window.
    struct DockDrag {
        bool pending = false;
        bool dragging = false;
        DockWidget* dock = nullptr;
        DockNode* source = nullptr;
        Pos pressPoint;
    } dockDrag;
    DockDropTarget dropTarget;

    // Values below 1 become 1.
    void setHandleWidth(int value);
    // Values below 0 become 0.
    void setTabBarHeight(int value);
    // Values below 0 become 0.
    void setMinimumPaneSize(int value);
    // Not above 0.1 (NaN included) gives 0.1; at most 0.9.
    void setDockFraction(float value);

    // Public operations. Sides are DockSide values.
    void addDock(std::shared_ptr<DockWidget> dock, int side);
    // Beside or (Center) as a tab with `other`; like addDock when `other` is not docked.
    void tabifyDock(std::shared_ptr<DockWidget> dock, int side, DockWidget* other);
    void tabifyDock(std::shared_ptr<DockWidget> dock, DockWidget* other);
    // Beside `other`; Center counts as Right.
    void splitDock(DockWidget* other, std::shared_ptr<DockWidget> dock, int side);
    void showDock(DockWidget* dock, int side);
    void hideDock(DockWidget* dock);
    void raiseDock(DockWidget* dock);
    // hideDock, then the dock's `closed`, then dockClosed.
    void closeDock(DockWidget* dock);
    // The registry's pointer with parent and area cleared; empty for an unregistered dock.
    std::shared_ptr<DockWidget> removeDock(DockWidget* dock);
    void setCentralWidget(std::shared_ptr<Widget> widget);
    bool isDocked(DockWidget* dock) const;
    DockNode* paneOf(DockWidget* dock) const;
    bool hasDock(DockWidget* dock) const;
    std::vector<DockWidget*> docks() const;
    DockWidget* findDock(const std::string& name) const;
    // No dock shown, no central node, the tree one empty pane.
    void resetLayout();
    // Takes a floating dock out of its window and docks it beside `other` (as a tab for Center), or at
    // the side of the area when `other` is not docked. Nothing for a dock that does not float.
    void dockFloating(DockWidget* dock, int side, DockWidget* other);

    // Floating windows and dragging.
    // Puts a docked or hidden dock into a new floating window at `position` (both negative: near the
    // area) with `size` (a side below 1: the dock's size, else a default). Nothing for an unregistered,
    // not floatable or already floating dock, or without a popup host.
    void floatDock(DockWidget* dock, const Pos& position, const Size& size);
    DockFloatWindow* floatWindowOf(DockWidget* dock) const;
    void beginDockDrag(DockWidget* dock, DockNode* source, const Pos& point);
    void updateDropTarget(const Pos& point);
    DockDropTarget dropTargetAt(const Pos& point) const;
    // Clears the drag state first; with commit, drops at the target, or floats a tab dragged off it.
    void endDockDrag(const Pos& point, bool commit);
    void dropDock(DockWidget* dock, const DockDropTarget& target);
    void dropFloatWindow(DockFloatWindow* window);
    void floatWindowMoved(DockFloatWindow* window, const Pos& point);
    // Takes the window off the list and off the host; with releaseContent the dock leaves it.
    void closeFloatWindow(DockFloatWindow* window, bool releaseContent);
    static Rect sideRect(const Rect& rect, int side, float fraction);
    int tabInsertIndex(const DockNode* pane, const Pos& p) const;
    Rect tabInsertMarker(const DockNode* pane, int index) const;

    // The layout string: "wyui.dock/1;" and the tree, then the floating windows.
    std::string saveState() const;
    // False, with nothing changed and no signal, when the text is rejected; lastRestoreError then says
    // where and why ("offset 17: expected ']'").
    bool restoreState(const std::string& text);
    const std::string& lastRestoreError() const { return restoreError; }

    // Tree surgery. Each keeps the tree's invariants: weights match children, a split has two or more
    // children, a dock is in at most one pane, a pane with docks has a valid `current`.
    static std::unique_ptr<DockNode> makeTabPane(DockWidget* dock);
    static std::unique_ptr<DockNode> makeSplit(std::uint32_t orientation);
    static void insertChild(DockNode& split, int index, std::unique_ptr<DockNode> child, float weight);
    // At the end when index is negative or past the last tab.
    void addTab(DockNode& pane, DockWidget* dock, int index);
    void splitPane(DockNode& node, DockWidget* dock, int side);
    void insertAtEdge(DockWidget* dock, int side);
    void detachDock(DockWidget* dock);
    void removeNode(DockNode* node);
    void collapseSplit(DockNode* split);
    void mergeChildSplit(DockNode* parent, int index);
    void moveToPane(DockNode* pane, DockWidget* dock, int index);

    // Geometry in pixels.
    int handlePixels() const;
    int minimumPanePixels() const;
    int tabBarPixels() const;
    int tabInsetPixels() const;
    Size nodeMinimumSize(const DockNode* node);
    // The smallest size a node can be squeezed to when its minimum does not fit: the central node's
    // minimum, a pane's floor (its minimum unless panesScroll), the sum along a split.
    Size nodeFloorSize(const DockNode* node);
    // The room the central node within a node needs (its minimum); zero when there is none.
    Size centralNeed(const DockNode* node);
    // The lengths below which a split's children are not laid out: their minimums when those fit the
    // free length (floors once the user sized the split); else the length shared in the proportion of
    // the minimums, none below its floor; else in the proportion of the floors, none below the central
    // node's need; else that need in its proportion.
    std::vector<int> childMinimums(const DockNode& split, int freeLength);
    // The lengths of a split's children over a free length: weights first, minimums pinned.
    static std::vector<int> divideLength(int freeLength, const std::vector<float>& weights,
                                         const std::vector<int>& minimums);
    // The leaf under a point (on a handle or outside: the nearest child); null only for an empty split.
    DockNode* paneAt(const Pos& p) const;
    // The split and handle index under a point; false when none.
    bool handleAt(const Pos& p, DockNode*& split, int& index) const;
    Rect handleRect(const DockNode* split, int index) const;
    int tabAt(const DockNode* pane, const Pos& p) const;
    Rect closeButtonRect(const DockNode* pane, int index) const;

    void draw(const PaintContext& context) override;
    void render(IRenderer& renderer, const Rect& clip) override;
    // Opaque when the skin's window colour is.
    bool isPanel() override;
    void resize(const Size& offered) override;
    Size sizeHint() override;
    Size minimumSizeHint() override;
    void setSkin(Skin* newSkin) override;
    // The right and bottom edges count as inside; tab bars and handles answer the area itself.
    std::shared_ptr<Widget> childAt(const Pos& p) override;
    int cursorAt(const Pos& p) override;
    void moveBy(const Pos& delta) override;
    void collectFocusChain(std::vector<Widget*>& chain) override;
    void mousePress(const MouseEvent& event) override;
    void mouseRelease(const MouseEvent& event) override;
    void mouseMove(const MouseEvent& event) override;
    void leave(const Pos& p) override;
    // Escape cancels a running dock drag.
    void keyPress(const KeyEvent& event) override;
    void ensureVisible(const Rect& rect) override;

private:
    std::string restoreError;

    // A floating dock leaves its window: floating cleared, the area its parent again.
    void takeOutOfWindow(DockWidget* dock);
    // The floating window's close button: the dock is hidden and reported closed.
    void floatWindowClosed(DockFloatWindow* window);
    void drawDropIndicator(IRenderer& renderer);
    PopupHost* windowHost(const DockFloatWindow* window) const;
    // Registers a dock not yet in the registry: area, parent and skin.
    void adopt(const std::shared_ptr<DockWidget>& dock);
    // Lays the tree out in the area's rectangle now and asks the parents for a layout pass.
    void relayout();
    void finishChange();
    void layoutNode(DockNode& node, const Rect& rect);
    void layoutTabPane(DockNode& pane, const Rect& rect);
    // Every dock of the pane shown exactly when it is the current one, each change signalled.
    static void updateShown(DockNode& pane);
    static void setShown(DockWidget& dock, bool shown);
    // The owning pointer that holds a node: the root or the parent's child slot.
    std::unique_ptr<DockNode>& slotOf(DockNode* node);
    // Drops every node pointer the mouse state holds; called before any node is deleted.
    void clearPointerState();
    void repaintHover();
    int tabWidth(const DockWidget& dock) const;
    void drawNode(IRenderer& renderer, const DockNode& node, const Rect& clip);
    void drawTabBar(IRenderer& renderer, const DockNode& pane);
    void renderNode(IRenderer& renderer, DockNode& node, const Rect& clip);
    void moveNode(DockNode& node, const Pos& delta);
    void collectNode(DockNode& node, std::vector<Widget*>& chain);
};

} // namespace wy::ui
