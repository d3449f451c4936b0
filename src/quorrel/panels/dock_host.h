// The frame of the editor window below the menu bar: a dock area whose central node is a transparent
// hole through which the canvas shows, with the editor's panels registered around it under fixed ids.
// It keeps one saved layout per editor mode (edit, simulate, Lua), builds a default arrangement for a
// mode without a usable one, offers the panels-only and canvas-only focus modes, and carries the canvas
// overlay slot that the tool shelf uses.
//
// Contents
//   CanvasDockArea   the dock area: opaque bands around the central node, the tree drawn over them
//   CanvasHole       the central widget: draws nothing, lets the pointer through, holds the overlay
//   DockHost         panels, per-mode layouts, focus modes
#pragma once

#include "wyui/dock_area.h"
#include "wyui/dock_widget.h"
#include "wyui/geometry.h"
#include "wyui/widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uikit {
class WyuiRuntime;
}

namespace editor {

class CanvasDockArea : public wy::ui::DockArea {
public:
    // Handle width 4 and minimum pane size 40 (style units); panes scroll their panels.
    CanvasDockArea();
    ~CanvasDockArea() override;

    // The canvas keeps a third of the window (the topmost widget above the area) in each direction,
    // whatever panels are shown: they scroll instead.
    void resize(const wy::Size& offered) override;

    // The skin's background colour around the central node, then the dock tree; nothing without a skin.
    void draw(const wy::ui::PaintContext& context) override;
    // Everything but the hole hides the canvas from the pointer.
    bool isPanel() override { return true; }
    wy::Size sizeHint() override { return {}; }
    wy::Size minimumSizeHint() override { return {}; }

    // The rectangle of the first central node of a depth-first walk; all zero without one.
    wy::Rect centralRect() const;
};

class CanvasHole : public wy::ui::Widget {
public:
    CanvasHole();
    ~CanvasHole() override;

    // Renders only the overlay (when visible): the canvas, drawn before the widgets, shows through.
    void render(wy::IRenderer& renderer, const wy::Rect& clip) override;
    // A point whose widget is the hole belongs to the canvas.
    bool isPanel() override { return false; }
    // The overlay at the top-left corner inset by its margin, at its preferred size clipped to the hole.
    void resize(const wy::Size& offered) override;
    wy::Size sizeHint() override { return {}; }
    wy::Size minimumSizeHint() override { return {}; }
    void setSkin(wy::ui::Skin* newSkin) override;
    // Inside (edges included): the visible overlay's answer, else the hole; outside null.
    std::shared_ptr<wy::ui::Widget> childAt(const wy::Pos& p) override;
    void moveBy(const wy::Pos& delta) override;
    void collectFocusChain(std::vector<wy::ui::Widget*>& chain) override;

    void setOverlay(std::shared_ptr<wy::ui::Widget> widget, int margin);
    void setOverlayVisible(bool visible);

    std::shared_ptr<wy::ui::Widget> overlay;
    int overlayMargin = 0; // pixels
    bool overlayVisible = true;
};

class DockHost {
public:
    enum LayoutMode : int { Edit = 0, Simulate = 1, Lua = 2 };
    enum FocusMode : int { None = 0, PanelsOnly = 1, CanvasOnly = 2 };

    // Applies the transparent dock-area sheet to the runtime's skin and makes the area with the hole as
    // its central widget. The runtime must outlive the host.
    explicit DockHost(uikit::WyuiRuntime& runtime);
    ~DockHost();
    DockHost(const DockHost&) = delete;
    DockHost& operator=(const DockHost&) = delete;

    // Told when canvas-only begins (true) and ends (false).
    std::function<void(bool)> onCanvasOnlyChanged;

    // Adds the area to the runtime's root box with stretch 1 (after the menu bar, before the status row).
    void attachToRoot();
    // A dock named `id` (the title when empty) holding the content, registered with the area and hidden.
    std::shared_ptr<wy::ui::DockWidget> addPanel(const std::string& title, const std::string& id,
                                                 std::shared_ptr<wy::ui::Widget> content);
    // The first registered panel of that name; null when none.
    std::shared_ptr<wy::ui::DockWidget> findPanel(const std::string& id) const;
    // Null docks are ignored by these three. A hidden panel shown at the bottom while panels already
    // lie below the canvas joins them: as a column on their right while the band's width holds every
    // column's minimum, else as a tab of its rightmost pane; the canvas keeps its height.
    void showPanel(wy::ui::DockWidget* dock, int side);
    void raisePanel(wy::ui::DockWidget* dock, int side);
    void hidePanel(wy::ui::DockWidget* dock);
    // Docked in a pane or floating.
    bool isPanelShown(const wy::ui::DockWidget* dock) const;
    // The central node's rectangle in root coordinates; all zero without one.
    wy::Rect canvasRect() const;
    // The node right below the canvas in the nearest stacked split around it; null when none.
    wy::ui::DockNode* bottomBand() const;

    // The settings' three layouts and their version; before the first setLayoutMode.
    void setSavedLayouts(const std::string& edit, const std::string& simulate, const std::string& lua,
                         int storedVersion);
    // The version of the layouts this host writes.
    static int layoutVersion() { return 1; }
    // What to persist for a mode: the live layout for the current one (never a focus mode's), else the
    // stored string unchanged.
    std::string layoutForMode(int mode) const;
    std::string currentLayout() const;
    // Follows the editor's mode; one comparison when it did not change.
    void setLayoutMode(int mode);
    void buildDefaultLayout(int mode);
    // Edit layouts from before version 1 gain the history panel in its default place.
    void upgradeLayout(int mode, int storedVersion);

    void applyFocusMode();
    void toggleFocusMode(int mode);
    void setFocusMode(int mode);
    void notifyCanvasOnly();

    void setCanvasOverlay(std::shared_ptr<wy::ui::Widget> overlay, int margin);
    // Cheap when unchanged: called every frame.
    void setCanvasOverlayVisible(bool visible);

    // ---- access
    CanvasDockArea& dockArea() { return *area_; }
    CanvasHole& canvasHole() { return *hole_; }
    const std::shared_ptr<CanvasDockArea>& dockAreaPtr() const { return area_; }
    const std::vector<std::shared_ptr<wy::ui::DockWidget>>& panels() const { return panels_; }
    int layoutMode() const { return layoutMode_; }
    int requestedFocusMode() const { return requestedFocus_; }
    int appliedFocusMode() const { return appliedFocus_; }

private:
    std::string& storedLayout(int mode);
    const std::string& storedLayout(int mode) const;
    // Lays out and repaints the whole root on the next frame.
    void requestRelayout();
    void tabify(const std::shared_ptr<wy::ui::DockWidget>& dock, int side,
                const std::shared_ptr<wy::ui::DockWidget>& reference);
    // Places a hidden panel in the bottom band; false when there is none.
    bool joinBottomBand(wy::ui::DockWidget* dock);
    // Bottom panels stacked below the band (as layouts were saved before they shared it) join it.
    void gatherBottomBand();
    // The width that shows every control of a panel, and of a column of the band (pixels).
    int panelWidth(wy::ui::DockWidget& dock) const;
    int columnWidth(const wy::ui::DockNode* node) const;

    uikit::WyuiRuntime& runtime_;
    std::shared_ptr<CanvasDockArea> area_;
    std::shared_ptr<CanvasHole> hole_;
    std::vector<std::shared_ptr<wy::ui::DockWidget>> panels_; // in registration order; never shrinks
    int storedVersion_ = 0;
    std::string editLayout_;
    std::string simulateLayout_;
    std::string luaLayout_;
    int layoutMode_ = Edit;
    bool layoutModeSet_ = false;
    int requestedFocus_ = None;
    int appliedFocus_ = None;
    std::string preFocusLayout_;
    bool canvasOnlyNotified_ = false;
};

} // namespace editor
