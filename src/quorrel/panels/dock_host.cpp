// The dock host, its dock area and the canvas hole.
#include "dock_host.h"

#include "uikit/wyui_runtime.h"
#include "wyui/renderer.h"
#include "wyui/scroll_area.h"
#include "wyui/skin.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace editor {

namespace {

using wy::ui::DockSide;
using wy::ui::DockWidget;

// The area draws no background of its own: the bands around the hole are painted by CanvasDockArea.
constexpr const char* kDockSheet = "\nDockArea { background: transparent; border: none; }\n";
constexpr int kHandleWidth = 4;
constexpr int kMinimumPaneSize = 40;

void fill(wy::IRenderer& renderer, std::uint32_t color, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    renderer.fillRect(color, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                      static_cast<float>(height));
}

// The frame each panel sits in: it scrolls the panel in a pane too small for it, asks for the panel's
// minimum height (so the area gives it that when there is room) but only a few bar widths across, so
// that a panel's content never widens its column.
class PaneFrame : public wy::ui::ScrollArea {
public:
    PaneFrame() { setFitContent(true); }
    wy::Size minimumSizeHint() override {
        wy::Size least = ScrollArea::minimumSizeHint();
        if (const std::shared_ptr<wy::ui::Widget>& content = widget()) {
            // The panel's computed minimum and the one set on it both count. With a scroll area
            // minimum of 30 x 30, a hint of 90 and a set height of 140, the frame asks for 30 x
            // 140.
            const int height = std::max(content->minimumSizeHint().height, content->minimumSize.height);
            least.height = std::max(least.height, height);
        }
        return least;
    }
    // A content whose height follows its width (a row that wraps in a narrow pane) learns its width
    // only in this pass: when that changed its height, it is laid out once more at the new height.
    void resize(const wy::Size& offered) override {
        const std::shared_ptr<wy::ui::Widget>& content = widget();
        const int before = content ? content->sizeHint().height : 0;
        ScrollArea::resize(offered);
        if (content && content->sizeHint().height != before) ScrollArea::resize(offered);
    }
};

// A pane that must scroll sideways opens at its left edge, where its first controls are.
void scrollToLeftEdge(DockWidget* dock) {
    if (auto* frame = dynamic_cast<PaneFrame*>(dock->content.get());
        frame != nullptr && frame->scrollX() != 0)
        frame->scrollTo(0, frame->scrollY());
}

} // namespace

// ---- CanvasDockArea ------------------------------------------------------------------------------

CanvasDockArea::CanvasDockArea() {
    setHandleWidth(kHandleWidth);
    setMinimumPaneSize(kMinimumPaneSize);
    panesScroll = true; // every panel sits in a PaneFrame
}

CanvasDockArea::~CanvasDockArea() = default;

// Reserves a third of the window, rounded up, for the canvas before the base class divides the
// room. A window of 1000 x 800 gives 334 x 267; if the area is offered only 300 across, the width
// is cut to 300. The upper bounds are raised to at least 0 because std::clamp needs a high limit
// that is not below the low one.
void CanvasDockArea::resize(const wy::Size& offered) {
    const wy::ui::Widget* top = this;
    while (top->parent != nullptr) top = top->parent;
    // When the area has no parent, its own size is still that of the last pass, so the offered
    // size is used.
    const wy::Size window = top == this ? offered : top->size;
    const auto third = [](int length) { return static_cast<int>((std::int64_t{length} + 2) / 3); };
    centralMinimum = {std::clamp(third(window.width), 0, std::max(offered.width, 0)),
                      std::clamp(third(window.height), 0, std::max(offered.height, 0))};
    wy::ui::DockArea::resize(offered);
}

// Walks the tree depth-first with its own stack and stops at the first Central node. Without one
// the result is an empty rect, which draw() treats as no hole and canvasRect() hands on.
wy::Rect CanvasDockArea::centralRect() const {
    std::vector<const wy::ui::DockNode*> stack{root.get()};
    while (!stack.empty()) {
        const wy::ui::DockNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr) continue;
        if (node->kind == wy::ui::DockNode::Central) return node->rect;
        for (const auto& child : node->children) stack.push_back(child.get());
    }
    return {};
}

void CanvasDockArea::draw(const wy::ui::PaintContext& context) {
    if (skin == nullptr) return;
    wy::IRenderer& renderer = *context.renderer;
    const std::uint32_t color = wy::packColor(skin->styles.palette.window);
    const int ax = pos.x, ay = pos.y, ar = pos.x + size.width, ab = pos.y + size.height;
    const wy::Rect c = centralRect();
    // The hole is cut to the area first, so no band gets a negative size.
    const int il = std::max(ax, c.x), it = std::max(ay, c.y);
    const int ir = std::min(ar, c.x + c.width), ib = std::min(ab, c.y + c.height);
    std::vector<wy::Rect> bands;
    if (ir > il && ib > it) {
        // Left and right run the full height; top and bottom fill only the span between them, so
        // no pixel is filled twice. An area of 1000 x 600 at 0,0 with a hole of 600 x 400 at 200,0
        // gives 200 x 600 on each side, an empty top and 600 x 200 below.
        bands = {{ax, ay, il - ax, size.height},
                 {ir, ay, ar - ir, size.height},
                 {il, ay, ir - il, it - ay},
                 {il, ib, ir - il, ab - ib}};
    } else {
        bands = {{ax, ay, size.width, size.height}};
    }
    for (const wy::Rect& b : bands) fill(renderer, color, b.x, b.y, b.width, b.height);
    if (skin->hasStyle("DockArea")) {
        // The sheet made the area's own background transparent: the tree paints over the bands only.
        wy::ui::DockArea::draw(context);
        return;
    }
    // Without the sheet (a sprite skin) the base paints the whole area: keep it to the bands.
    for (const wy::Rect& b : bands) {
        wy::Rect part;
        const int l = std::max(b.x, context.clip.x), t = std::max(b.y, context.clip.y);
        const int r = std::min(b.x + b.width, context.clip.x + context.clip.width);
        const int btm = std::min(b.y + b.height, context.clip.y + context.clip.height);
        if (r <= l || btm <= t) continue;
        part = {l, t, r - l, btm - t};
        renderer.pushClip(part.x, part.y, part.width, part.height);
        wy::ui::DockArea::draw(wy::ui::PaintContext{&renderer, part});
        renderer.popClip();
    }
}

// ---- CanvasHole ------------------------------------------------------------------------------------

CanvasHole::CanvasHole() {
    horizontalPolicy = wy::ui::SizePolicy::Expanding;
    verticalPolicy = wy::ui::SizePolicy::Expanding;
}

CanvasHole::~CanvasHole() {
    if (overlay) replaceChild(overlay, nullptr);
}

void CanvasHole::render(wy::IRenderer& renderer, const wy::Rect& clip) {
    if (overlay && overlayVisible) overlay->render(renderer, clip);
}

// The overlay gets the size it asks for, or what the margins leave. A hole of 400 x 300 with
// margin 10 and a hint of 500 x 40 gives 380 x 40. A hidden overlay is skipped;
// setOverlayVisible() invalidates the layout when it returns.
void CanvasHole::resize(const wy::Size& offered) {
    Widget::resize(offered);
    if (!overlay || !overlayVisible) return;
    const int m = overlayMargin;
    overlay->pos = {pos.x + m, pos.y + m};
    const wy::Size hint = overlay->sizeHint();
    overlay->resize({std::max(0, std::min(hint.width, size.width - 2 * m)),
                     std::max(0, std::min(hint.height, size.height - 2 * m))});
}

void CanvasHole::setSkin(wy::ui::Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
    if (overlay) overlay->setSkin(newSkin);
}

// The overlay is asked first as it lies above the canvas; where it has nothing, the hole itself is
// hit. shared_from_this() needs the hole to be owned by a shared_ptr, as DockHost creates it.
std::shared_ptr<wy::ui::Widget> CanvasHole::childAt(const wy::Pos& p) {
    if (!contains(p)) return nullptr;
    if (overlay && overlayVisible) {
        std::shared_ptr<wy::ui::Widget> hit = overlay->childAt(p);
        if (hit) return hit;
    }
    return shared_from_this();
}

void CanvasHole::moveBy(const wy::Pos& delta) {
    pos.x += delta.x;
    pos.y += delta.y;
    if (overlay) overlay->moveBy(delta);
}

void CanvasHole::collectFocusChain(std::vector<wy::ui::Widget*>& chain) {
    if (acceptsFocus()) chain.push_back(this);
    if (overlay && overlayVisible) overlay->collectFocusChain(chain);
}

// A null widget removes the overlay. The skin is handed on here when the hole already has one; for
// an overlay set earlier, setSkin() does it.
void CanvasHole::setOverlay(std::shared_ptr<wy::ui::Widget> widget, int margin) {
    replaceChild(overlay, std::move(widget));
    overlayMargin = margin;
    if (overlay && skin != nullptr) overlay->setSkin(skin);
    invalidateLayout();
}

void CanvasHole::setOverlayVisible(bool visible) {
    if (visible == overlayVisible) return;
    overlayVisible = visible;
    invalidateLayout();
}

// ---- DockHost ------------------------------------------------------------------------------------

DockHost::DockHost(uikit::WyuiRuntime& runtime) : runtime_(runtime) {
    runtime_.skin().applyStyleSheet(kDockSheet, nullptr);
    area_ = std::make_shared<CanvasDockArea>();
    hole_ = std::make_shared<CanvasHole>();
    area_->setCentralWidget(hole_);
}

DockHost::~DockHost() = default;

void DockHost::attachToRoot() {
    runtime_.rootWidget().addWidget(area_, 1);
}

void DockHost::requestRelayout() {
    runtime_.uiRoot().layoutPending = true;
    runtime_.uiRoot().fullRepaint = true;
}

std::shared_ptr<DockWidget> DockHost::addPanel(const std::string& title, const std::string& id,
                                               std::shared_ptr<wy::ui::Widget> content) {
    // An empty id falls back to the title. findPanel() and the default layouts go by the id, and
    // titles can be translated, so a panel they must find needs a fixed id.
    auto dock = std::make_shared<DockWidget>(title, id.empty() ? title : id);
    if (content) {
        // A pane that cannot get the panel's minimum scrolls rather than hide its controls; the
        // panel's minimum then no longer decides the column's width.
        auto frame = std::make_shared<PaneFrame>();
        frame->setWidget(content);
        dock->setWidget(frame);
    } else {
        dock->setWidget(content);
    }
    if (content) content->invalidateLayout();
    area_->addDock(dock, DockSide::Right);
    area_->hideDock(dock.get());
    panels_.push_back(dock);
    return dock;
}

std::shared_ptr<DockWidget> DockHost::findPanel(const std::string& id) const {
    for (const auto& dock : panels_)
        if (dock->objectName == id) return dock;
    return nullptr;
}

void DockHost::showPanel(DockWidget* dock, int side) {
    if (dock == nullptr) return;
    // A hidden panel bound for the bottom joins the band already there; in the other cases, also
    // when joining fails, the area places it. The first bottom panel thus creates the band that
    // later ones join.
    if (side != DockSide::Bottom || isPanelShown(dock) || !joinBottomBand(dock)) area_->showDock(dock, side);
    scrollToLeftEdge(dock);
    requestRelayout();
}

void DockHost::raisePanel(DockWidget* dock, int side) {
    if (dock == nullptr) return;
    if (side != DockSide::Bottom || isPanelShown(dock) || !joinBottomBand(dock)) area_->showDock(dock, side);
    area_->raiseDock(dock);
    scrollToLeftEdge(dock);
    requestRelayout();
}

// Climbs from the canvas node to the nearest split that stacks its children (orientation 0 is side
// by side) and has one after the branch climbed from; that next child is the band. If the canvas
// and the console's pane are stacked inside a row with a side pane, the console's pane is
// returned. Null means nothing lies below the canvas.
wy::ui::DockNode* DockHost::bottomBand() const {
    const wy::ui::DockNode* node = area_->centralNode;
    while (node != nullptr && node->parent != nullptr) {
        const wy::ui::DockNode* split = node->parent;
        if (split->orientation != 0) {
            for (std::size_t i = 0; i + 1 < split->children.size(); ++i)
                if (split->children[i].get() == node) return split->children[i + 1].get();
        }
        node = split;
    }
    return nullptr;
}

// Merges panes stacked below the band into it, for a restored layout with several bottom rows.
// With the canvas, console and sim_analyzer stacked in that order, the console's pane is the band
// and sim_analyzer moves beside it or into its tabs. The loop only collects, so an early return
// leaves the tree as it was.
void DockHost::gatherBottomBand() {
    const wy::ui::DockNode* band = bottomBand();
    if (band == nullptr) return;
    const wy::ui::DockNode* split = band->parent;
    std::vector<DockWidget*> stacked, current;
    bool below = false;
    for (const auto& child : split->children) {
        if (child.get() == band) {
            below = true;
            continue;
        }
        if (!below) continue;
        // Only the panels that are shown at the bottom; an arrangement of the others is the user's.
        if (child->kind != wy::ui::DockNode::Tabs) return;
        for (std::size_t i = 0; i < child->docks.size(); ++i) {
            DockWidget* dock = child->docks[i];
            if (dock->objectName != "console" && dock->objectName.rfind("sim_", 0) != 0) return;
            stacked.push_back(dock);
            if (static_cast<int>(i) == child->current) current.push_back(dock);
        }
    }
    // Hiding docks can reshape the tree, so band and split must not be used from here on;
    // joinBottomBand() looks the band up afresh.
    for (DockWidget* dock : stacked) area_->hideDock(dock);
    for (DockWidget* dock : stacked)
        if (!joinBottomBand(dock)) area_->showDock(dock, DockSide::Bottom);
    for (DockWidget* dock : current) area_->raiseDock(dock);
}

// Puts a hidden panel into the bottom band. It answers false, with nothing changed, when there is
// no band, the dock is not registered here or the band ends in something other than a filled tab
// pane. The shared pointer is looked up because tabifyDock() takes one.
bool DockHost::joinBottomBand(DockWidget* dock) {
    std::shared_ptr<DockWidget> shared;
    for (const auto& panel : panels_)
        if (panel.get() == dock) shared = panel;
    wy::ui::DockNode* band = bottomBand();
    if (!shared || band == nullptr) return false;
    wy::ui::DockNode* pane = band;
    while (pane->kind == wy::ui::DockNode::Split && !pane->children.empty())
        pane = pane->children.back().get();
    if (pane->kind != wy::ui::DockNode::Tabs || pane->docks.empty()) return false;
    DockWidget* reference = pane->docks.back();

    // Side by side while every column gets its minimum width, so that the waves and the program or its
    // output are seen together; tabs beyond that, so that the band never needs more height.
    const std::int64_t need = std::int64_t{area_->nodeMinimumSize(band).width} + area_->handlePixels() +
                              std::max(dock->minimumSizeHint().width, dock->minimumSize.width);
    // A band restored or made before the first layout has no width yet: the area's, else the window's.
    int width = band->rect.width > 0 ? band->rect.width : area_->size.width;
    if (width <= 0) width = runtime_.framebufferWidth();
    // With a band minimum of 500, a handle of 4 and a panel of 300, the need is 804: a band of 800
    // gets a tab, one of 1000 a new column.
    if (need > width) {
        area_->tabifyDock(shared, DockSide::Center, reference);
        return true;
    }
    area_->tabifyDock(shared, DockSide::Right, reference);
    // The columns share the band's width in the proportion of their controls' widths.
    wy::ui::DockNode* columns = area_->paneOf(dock)->parent;
    if (columns != nullptr && columns->orientation == 0) {
        // Columns that need 300 and 600 get the weights 300 and 600, so a third and two thirds of
        // the room. The floor of 1 keeps each weight positive.
        for (std::size_t i = 0; i < columns->children.size(); ++i)
            columns->weights[i] = static_cast<float>(std::max(columnWidth(columns->children[i].get()), 1));
        area_->invalidateLayout();
    }
    return true;
}

int DockHost::panelWidth(DockWidget& dock) const {
    int width = std::max(dock.minimumSizeHint().width, dock.minimumSize.width);
    // The frame scrolls its panel and asks for little width: the panel's own minimum is what shows
    // every control (long labels elide), plus the dock's margins and the pane's border.
    if (auto* frame = dynamic_cast<PaneFrame*>(dock.content.get()); frame != nullptr && frame->widget()) {
        // For a dock minimum of 60 across, a frame minimum of 50 and a panel that needs 200, the
        // margins are 10; at scale 1 the border is 1 on each side, so the panel asks for 212.
        const int margins = std::max(0, dock.minimumSizeHint().width - frame->minimumSizeHint().width);
        const int border = std::max(1, static_cast<int>(runtime_.skin().uiScale + 0.5f));
        width = std::max(width, frame->widget()->minimumSizeHint().width + margins + 2 * border);
    }
    return width;
}

// Adds up children side by side, with the handles between them, and takes the widest of stacked
// ones and of tabs, which share one pane. Columns of 200 and 300 with a handle of 4 need 504; the
// same two stacked need 300. Sums run in 64 bits and are cut to the int range at the end.
int DockHost::columnWidth(const wy::ui::DockNode* node) const {
    if (node == nullptr) return 0;
    if (node->kind == wy::ui::DockNode::Tabs) {
        int width = area_->minimumPanePixels();
        for (DockWidget* dock : node->docks) width = std::max(width, panelWidth(*dock));
        return width;
    }
    if (node->kind != wy::ui::DockNode::Split) return area_->minimumPanePixels();
    std::int64_t width = 0;
    for (const auto& child : node->children) {
        const int w = columnWidth(child.get());
        width = node->orientation == 0 ? width + w : std::max<std::int64_t>(width, w);
    }
    if (node->orientation == 0 && !node->children.empty())
        width += std::int64_t{area_->handlePixels()} * static_cast<std::int64_t>(node->children.size() - 1);
    return static_cast<int>(std::min<std::int64_t>(width, INT32_MAX));
}

void DockHost::hidePanel(DockWidget* dock) {
    if (dock == nullptr) return;
    area_->hideDock(dock);
    requestRelayout();
}

bool DockHost::isPanelShown(const DockWidget* dock) const {
    if (dock == nullptr) return false;
    return dock->floating || area_->isDocked(const_cast<DockWidget*>(dock));
}

wy::Rect DockHost::canvasRect() const {
    return area_->centralRect();
}

// Only stores the texts; setLayoutMode() applies them. It has to run before the first mode is set,
// because the text of the current mode is overwritten with the live layout when that mode is left.
void DockHost::setSavedLayouts(const std::string& edit, const std::string& simulate, const std::string& lua,
                               int storedVersion) {
    editLayout_ = edit;
    simulateLayout_ = simulate;
    luaLayout_ = lua;
    storedVersion_ = storedVersion;
}

std::string& DockHost::storedLayout(int mode) {
    return mode == Simulate ? simulateLayout_ : mode == Lua ? luaLayout_ : editLayout_;
}

const std::string& DockHost::storedLayout(int mode) const {
    return mode == Simulate ? simulateLayout_ : mode == Lua ? luaLayout_ : editLayout_;
}

// In a focus mode the live tree lacks panels or the canvas, so the layout saved on entering it is
// returned; storing it then does not lose the arrangement.
std::string DockHost::currentLayout() const {
    if (appliedFocus_ != None && !preFocusLayout_.empty()) return preFocusLayout_;
    return area_->saveState();
}

std::string DockHost::layoutForMode(int mode) const {
    if (layoutModeSet_ && mode == layoutMode_) return currentLayout();
    return storedLayout(mode);
}

// Stores the layout of the mode being left, suspends the focus mode, brings in the new mode's
// layout and puts the focus mode back on top. Since requestedFocus_ has its old value again before
// notifyCanvasOnly(), a listener hears nothing of the pause. On the first call there is no old
// layout to store.
void DockHost::setLayoutMode(int mode) {
    if (layoutModeSet_ && mode == layoutMode_) return;
    if (layoutModeSet_) storedLayout(layoutMode_) = currentLayout();
    const int focus = requestedFocus_;
    layoutMode_ = mode;
    layoutModeSet_ = true;
    // Leaves the focus mode on the old layout, restoring it, before the new one comes in.
    requestedFocus_ = None;
    applyFocusMode();
    const std::string& stored = storedLayout(mode);
    if (!stored.empty() && area_->restoreState(stored)) {
        upgradeLayout(mode, storedVersion_);
        gatherBottomBand();
    } else
        buildDefaultLayout(mode);
    // Entered again once the new tree stands, so that preFocusLayout_ is taken from it and not
    // from the old mode.
    requestedFocus_ = focus;
    applyFocusMode();
    notifyCanvasOnly();
    requestRelayout();
}

void DockHost::tabify(const std::shared_ptr<DockWidget>& dock, int side,
                      const std::shared_ptr<DockWidget>& reference) {
    area_->tabifyDock(dock, side, reference.get());
}

// Hides the registered panels, then adds the mode's own. Edit puts layers on the right, nets below
// it and history as a tab with nets; Simulate puts the analyzer at the bottom, and Lua adds the
// console to its right. A panel that was not registered is passed over and the next takes its
// place.
void DockHost::buildDefaultLayout(int mode) {
    for (const auto& dock : panels_) area_->hideDock(dock.get());
    const auto layers = findPanel("layers");
    const auto nets = findPanel("nets");
    const auto history = findPanel("history");
    const auto analyzer = findPanel("sim_analyzer");
    const auto console = findPanel("console");
    if (mode == Edit) {
        if (layers) {
            area_->addDock(layers, DockSide::Right);
            if (nets) {
                tabify(nets, DockSide::Bottom, layers);
                if (history) tabify(history, DockSide::Center, nets);
            } else if (history) {
                tabify(history, DockSide::Bottom, layers);
            }
        } else if (nets) {
            area_->addDock(nets, DockSide::Right);
            if (history) tabify(history, DockSide::Center, nets);
        } else if (history) {
            area_->addDock(history, DockSide::Right);
        }
    } else if (mode == Simulate) {
        if (analyzer) area_->addDock(analyzer, DockSide::Bottom);
    } else if (mode == Lua) {
        if (analyzer) {
            area_->addDock(analyzer, DockSide::Bottom);
            if (console) tabify(console, DockSide::Right, analyzer);
        } else if (console) {
            area_->addDock(console, DockSide::Bottom);
        }
    }
}

// Adds the history panel to an edit layout stored with version 0 or lower: as a tab with nets,
// else below layers, else on the right. Higher versions are left alone, so a hidden history panel
// stays hidden there.
void DockHost::upgradeLayout(int mode, int storedVersion) {
    if (mode != Edit || storedVersion > 0) return;
    const auto history = findPanel("history");
    if (!history || area_->isDocked(history.get())) return;
    const auto nets = findPanel("nets");
    const auto layers = findPanel("layers");
    if (nets && area_->isDocked(nets.get()))
        tabify(history, DockSide::Center, nets);
    else if (layers && area_->isDocked(layers.get()))
        tabify(history, DockSide::Bottom, layers);
    else
        area_->addDock(history, DockSide::Right);
}

// Moves from appliedFocus_ to requestedFocus_ in two steps: undo the old mode, then enter the new
// one. Going straight from PanelsOnly to CanvasOnly thus brings back the canvas and the full
// layout first, and saves that layout rather than the reduced one.
void DockHost::applyFocusMode() {
    if (appliedFocus_ == requestedFocus_) return;
    if (appliedFocus_ != None) {
        if (!area_->centralWidget) area_->setCentralWidget(hole_);
        if (!preFocusLayout_.empty()) area_->restoreState(preFocusLayout_); // a failure keeps the tree
        preFocusLayout_.clear();
    }
    if (requestedFocus_ != None) {
        preFocusLayout_ = area_->saveState();
        if (requestedFocus_ == PanelsOnly) {
            area_->setCentralWidget(nullptr);
        } else if (requestedFocus_ == CanvasOnly) {
            for (const auto& dock : panels_) area_->hideDock(dock.get());
        }
    }
    appliedFocus_ = requestedFocus_;
}

// Asking for the active mode again turns it off: CanvasOnly twice ends in None. None while no mode
// is active does nothing.
void DockHost::toggleFocusMode(int mode) {
    if (mode == requestedFocus_) {
        if (mode == None) return;
        mode = None;
    }
    requestedFocus_ = mode;
    applyFocusMode();
    notifyCanvasOnly();
    requestRelayout();
}

void DockHost::setFocusMode(int mode) {
    if (mode == requestedFocus_) return;
    requestedFocus_ = mode;
    applyFocusMode();
    notifyCanvasOnly();
    requestRelayout();
}

void DockHost::notifyCanvasOnly() {
    const bool value = requestedFocus_ == CanvasOnly;
    if (value == canvasOnlyNotified_) return;
    // Recorded before the call, so a callback that changes the focus mode again is compared with
    // the value it is being told.
    canvasOnlyNotified_ = value;
    if (onCanvasOnlyChanged) onCanvasOnlyChanged(value);
}

void DockHost::setCanvasOverlay(std::shared_ptr<wy::ui::Widget> overlay, int margin) {
    hole_->setOverlay(std::move(overlay), margin);
    requestRelayout();
}

void DockHost::setCanvasOverlayVisible(bool visible) {
    if (visible == hole_->overlayVisible) return;
    hole_->setOverlayVisible(visible);
    requestRelayout();
}

} // namespace editor
