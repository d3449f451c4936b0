/*
 * Arranges dockable widgets in a tree: inner nodes are splits with weighted children, leaves are
 * tab panes or the central node. Operations that change the tree edit it through a few surgery
 * methods, and finishChange then lays it out, repaints and emits layoutChanged. Layout turns
 * weights into rectangles stored in the nodes, and hit tests, painting and drags read them from
 * there. The registry owns the docks while panes hold raw pointers, so a dock leaves its pane
 * before it leaves the registry. Node pointers kept for hover and drags are cleared before nodes
 * are deleted.
 */
#include "wyui/dock_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "layout_util.h"
#include "wyui/dock_float_window.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr int defaultTabBarHeight = 28; // the bitmap font's line height plus 12
constexpr int bitmapCharWidth = 8;
constexpr int iconSizeUnits = 14;
constexpr int spacingUnits = 2;
constexpr int closeButtonUnits = 12;
constexpr int grabMarginUnits = 2;
constexpr int hintWidthUnits = 640;
constexpr int hintHeightUnits = 400;
constexpr std::uint8_t handleHoverAlpha = 120;
constexpr int cursorArrow = 0;
constexpr int cursorResizeLeftRight = 3;
constexpr int cursorResizeUpDown = 4;
constexpr int cursorMove = 7;
constexpr int dragThresholdUnits = 4;

// Zero sets the children side by side; any other value stacks them from top to bottom.
bool vertical(std::uint32_t orientation) {
    return orientation != 0;
}

bool verticalSide(int side) {
    return side == DockSide::Top || side == DockSide::Bottom;
}

// Tells whether a new pane goes behind the old one, to its right or below it. Center counts as
// after, though callers mostly deal with it before they ask.
bool afterSide(int side) {
    return side == DockSide::Right || side == DockSide::Bottom || side == DockSide::Center;
}

// Half-open: the right and bottom edges are outside.
bool inside(const Rect& r, const Pos& p) {
    return p.x >= r.x && std::int64_t{p.x} < std::int64_t{r.x} + r.width && p.y >= r.y &&
           std::int64_t{p.y} < std::int64_t{r.y} + r.height;
}

// Also true for a negative size. An empty rectangle serves as the answer for nothing here, from
// handleRect, closeButtonRect and the drop indicator.
bool empty(const Rect& r) {
    return r.width <= 0 || r.height <= 0;
}

// Callers in the tree surgery use the result as an index without testing for -1, so a node's
// parent pointer and that parent's child list must agree at all times.
int indexIn(const DockNode& parent, const DockNode* child) {
    for (std::size_t i = 0; i < parent.children.size(); ++i)
        if (parent.children[i].get() == child) return static_cast<int>(i);
    return -1;
}

// Along a split's axis: start and length of a rectangle.
int startOf(const Rect& r, bool vert) {
    return vert ? r.y : r.x;
}
int lengthOf(const Rect& r, bool vert) {
    return vert ? r.height : r.width;
}

Rect moved(const Rect& r, const Pos& d) {
    return {r.x + d.x, r.y + d.y, r.width, r.height};
}

// A weight as the division counts it: not finite or negative is 0.
double usable(float w) {
    return std::isfinite(w) && w > 0.0f ? static_cast<double>(w) : 0.0;
}

} // namespace

// An area without docks is a single empty tab pane, not a null root. Tree edits replace the root
// and do not leave it empty, so the methods can dereference it without a test.
DockArea::DockArea() : root(makeTabPane(nullptr)) {
    horizontalPolicy = SizePolicy::Expanding;
    verticalPolicy = SizePolicy::Expanding;
}

// Docks, windows and the central widget may be held by others and live on, so their pointers back
// to the area are cut. A parent is cleared only where it still is this area; a dock inside a
// floating window may have another one.
DockArea::~DockArea() {
    // The windows stay open on the UI root; their close handlers must not reach this area any more.
    for (const auto& window : floatWindows) window->area = nullptr;
    if (lastClosedWindow) lastClosedWindow->area = nullptr;
    for (const auto& dock : registry) {
        dock->area = nullptr;
        if (dock->parent == this) dock->parent = nullptr;
    }
    if (centralWidget && centralWidget->parent == this) centralWidget->parent = nullptr;
}

// ---- settings -------------------------------------------------------------------------------------

void DockArea::setHandleWidth(int value) {
    handleWidth = std::max(value, 1);
    relayout();
    update();
}

void DockArea::setTabBarHeight(int value) {
    tabBarHeight = std::max(value, 0);
    relayout();
    update();
}

void DockArea::setMinimumPaneSize(int value) {
    minimumPaneSize = std::max(value, 0);
    relayout();
}

// The negated comparison also catches NaN, which becomes 0.1. The upper bound of 0.9 keeps 1 - f
// in insertAtEdge well away from zero. Existing panes keep their sizes; the value counts for later
// insertions and drop indicators.
void DockArea::setDockFraction(float value) {
    constexpr float lowest = 0.1f, highest = 0.9f;
    dockFraction = !(value > lowest) ? lowest : std::min(value, highest);
}

// ---- public operations ----------------------------------------------------------------------------

void DockArea::adopt(const std::shared_ptr<DockWidget>& dock) {
    if (hasDock(dock.get())) return;
    dock->area = this;
    dock->parent = this;
    if (skin != nullptr) {
        dock->skin = skin;
        dock->setSkin(skin);
    }
    registry.push_back(dock);
}

// Lays the tree out at once instead of waiting for the next resize, so the rectangles that hit
// tests use match the edited tree when this returns.
void DockArea::relayout() {
    layoutNode(*root, {pos.x, pos.y, size.width, size.height});
    invalidateLayout();
}

// The signal comes last, so its slots see the new tree with its final rectangles.
void DockArea::finishChange() {
    relayout();
    update();
    layoutChanged.emit();
}

// Also moves a dock that is already in the area: it is taken out of its window or pane first, then
// inserted at the edge.
void DockArea::addDock(std::shared_ptr<DockWidget> dock, int side) {
    if (!dock) return;
    adopt(dock);
    // A dock is never docked and floating at once.
    if (floatWindowOf(dock.get()) != nullptr) takeOutOfWindow(dock.get());
    detachDock(dock.get());
    insertAtEdge(dock.get(), side);
    finishChange();
}

// Places the dock relative to another one: Center makes it a tab of the same pane, a side splits
// that pane. If the other dock is not in the tree, the side refers to the edge of the whole area
// instead.
void DockArea::tabifyDock(std::shared_ptr<DockWidget> dock, int side, DockWidget* other) {
    if (!dock) return;
    if (!isDocked(other)) {
        addDock(std::move(dock), side);
        return;
    }
    adopt(dock);
    if (floatWindowOf(dock.get()) != nullptr) takeOutOfWindow(dock.get());
    detachDock(dock.get());
    // Found again: detaching may have reshaped the tree around `other`.
    DockNode* pane = paneOf(other);
    // Also null when `other` is the dock just detached; it then goes to the edge.
    if (pane == nullptr)
        insertAtEdge(dock.get(), side);
    else if (side == DockSide::Center)
        addTab(*pane, dock.get(), -1);
    else
        splitPane(*pane, dock.get(), side);
    finishChange();
}

void DockArea::tabifyDock(std::shared_ptr<DockWidget> dock, DockWidget* other) {
    tabifyDock(std::move(dock), DockSide::Center, other);
}

// Center would add a tab, so it is turned into Right to make sure the pane is split.
void DockArea::splitDock(DockWidget* other, std::shared_ptr<DockWidget> dock, int side) {
    tabifyDock(std::move(dock), side == DockSide::Center ? static_cast<int>(DockSide::Right) : side, other);
}

// A hidden dock comes back at the given edge; its former pane and tab position are not remembered.
// For a floating dock raiseDock finds no pane and changes nothing.
void DockArea::showDock(DockWidget* dock, int side) {
    if (!hasDock(dock)) return;
    if (isDocked(dock) || floatWindowOf(dock) != nullptr) {
        raiseDock(dock);
        return;
    }
    insertAtEdge(dock, side);
    finishChange();
}

// Leaves the dock registered, so showDock can bring it back. The floating branch needs no
// finishChange, because a floating dock has no place in the tree.
void DockArea::hideDock(DockWidget* dock) {
    if (dock != nullptr && floatWindowOf(dock) != nullptr) {
        // A hidden dock is not shown, whether it was docked or floating.
        takeOutOfWindow(dock);
        setShown(*dock, false);
        return;
    }
    if (!isDocked(dock)) return;
    detachDock(dock);
    finishChange();
}

// Raising the tab that is already current does nothing and emits nothing. Otherwise the order is
// visibility signals, layout, repaint, then currentDockChanged. The relayout is needed because
// layoutTabPane places only the current dock, so the raised one may still have an old position.
void DockArea::raiseDock(DockWidget* dock) {
    DockNode* pane = paneOf(dock);
    if (pane == nullptr) return;
    const auto it = std::find(pane->docks.begin(), pane->docks.end(), dock);
    const auto index = static_cast<std::int32_t>(it - pane->docks.begin());
    if (index == pane->current) return;
    pane->current = index;
    updateShown(*pane);
    relayout();
    update(pane->rect);
    currentDockChanged.emit(dock);
}

// Closing hides the dock but keeps it registered. The dock's own signal goes out before the
// area's, and both after it has left its pane or window.
void DockArea::closeDock(DockWidget* dock) {
    if (!hasDock(dock)) return;
    const std::shared_ptr<Widget> hold = dock->shared_from_this(); // a handler may remove it
    hideDock(dock);
    dock->closed.emit();
    dockClosed.emit(dock);
}

// Hands the dock back to the caller: the strong reference is copied before the entry is erased, so
// the dock survives even when the registry was its only owner. A dock that does not belong to the
// area gives null.
std::shared_ptr<DockWidget> DockArea::removeDock(DockWidget* dock) {
    if (!hasDock(dock)) return nullptr;
    hideDock(dock);
    const auto it = std::find_if(registry.begin(), registry.end(),
                                 [dock](const std::shared_ptr<DockWidget>& d) { return d.get() == dock; });
    if (it == registry.end()) return nullptr; // a signal handler removed it already
    std::shared_ptr<DockWidget> out = *it;
    registry.erase(it);
    out->area = nullptr;
    out->parent = nullptr;
    return out;
}

// The node and the widget are separate: replacing the widget reuses the existing node with its
// place and weight, while a null widget removes the node from the tree. Only a first central
// widget has to find a new place.
void DockArea::setCentralWidget(std::shared_ptr<Widget> widget) {
    if (centralWidget && centralWidget->parent == this) centralWidget->parent = nullptr;
    centralWidget = std::move(widget);
    if (!centralWidget) {
        if (centralNode != nullptr) {
            removeNode(centralNode);
            finishChange();
        }
        return;
    }
    centralWidget->parent = this;
    if (centralWidget->skin == nullptr) centralWidget->skin = skin;
    if (skin != nullptr) centralWidget->setSkin(skin);
    if (centralNode != nullptr) {
        relayout();
        update();
        return;
    }
    auto node = std::make_unique<DockNode>();
    node->kind = DockNode::Central;
    centralNode = node.get();
    // An empty area becomes the central node itself, with no split around it.
    if (root->kind == DockNode::Tabs && root->docks.empty()) {
        clearPointerState(); // the old root goes
        root = std::move(node);
    } else if (root->kind == DockNode::Split && !root->children.empty()) {
        const std::size_t n = root->children.size();
        double sum = 0;
        for (float w : root->weights) sum += w;
        const float weight = sum > 0 ? static_cast<float>(sum) : 1.0f;
        // Weighted with the sum of its siblings, the central node gets half of the length: beside
        // weights 1 and 1 it gets 2 of 4. It goes to the middle of more than three children, at
        // index 2 of five, and to index 1 otherwise.
        insertChild(*root, static_cast<int>(n > 3 ? n / 2 : 1), std::move(node), weight);
    } else {
        // The root is a pane with docks, so the two are set side by side, the old pane on the left
        // with the dock fraction. With a fraction of 0.25 the central node takes three quarters.
        auto split = makeSplit(0);
        const float f = dockFraction;
        insertChild(*split, 0, std::move(root), f);
        insertChild(*split, 1, std::move(node), 1.0f - f);
        root = std::move(split);
    }
    finishChange();
}

bool DockArea::isDocked(DockWidget* dock) const {
    return paneOf(dock) != nullptr;
}

// Walks the tree with its own stack, pushing children in reverse so that they are visited in
// order. It finds only docked widgets: hidden and floating docks are in no pane and give null.
DockNode* DockArea::paneOf(DockWidget* dock) const {
    if (dock == nullptr) return nullptr;
    std::vector<DockNode*> stack{root.get()};
    while (!stack.empty()) {
        DockNode* node = stack.back();
        stack.pop_back();
        if (node->kind == DockNode::Tabs &&
            std::find(node->docks.begin(), node->docks.end(), dock) != node->docks.end())
            return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

bool DockArea::hasDock(DockWidget* dock) const {
    if (dock == nullptr) return false;
    return std::any_of(registry.begin(), registry.end(),
                       [dock](const std::shared_ptr<DockWidget>& d) { return d.get() == dock; });
}

std::vector<DockWidget*> DockArea::docks() const {
    std::vector<DockWidget*> out;
    out.reserve(registry.size());
    for (const auto& d : registry) out.push_back(d.get());
    return out;
}

DockWidget* DockArea::findDock(const std::string& name) const {
    for (const auto& d : registry)
        if (d->objectName == name) return d.get();
    return nullptr;
}

// Starts over with an empty pane while the registry and the central widget are kept; only the
// central node is gone. Nothing is laid out and no layoutChanged is sent here, so a layout has to
// follow before the rectangles are used.
void DockArea::resetLayout() {
    for (std::size_t i = 0; i < registry.size(); ++i) {
        // A visibility slot may remove docks from the registry, so each one is held and the size
        // is read again at every step.
        const std::shared_ptr<DockWidget> dock = registry[i];
        if (dock->shown) setShown(*dock, false);
    }
    centralNode = nullptr;
    clearPointerState();
    root = makeTabPane(nullptr);
}

// ---- tree surgery ---------------------------------------------------------------------------------

std::unique_ptr<DockNode> DockArea::makeTabPane(DockWidget* dock) {
    auto pane = std::make_unique<DockNode>();
    pane->kind = DockNode::Tabs;
    if (dock != nullptr) {
        pane->docks.push_back(dock);
        pane->current = 0;
    }
    return pane;
}

std::unique_ptr<DockNode> DockArea::makeSplit(std::uint32_t orientation) {
    auto split = std::make_unique<DockNode>();
    split->kind = DockNode::Split;
    split->orientation = orientation;
    return split;
}

// Keeps children and weights parallel and sets the parent link, so a child should enter a split
// through here. An index out of range is clamped, and a weight that is zero, negative or NaN
// becomes 1.
void DockArea::insertChild(DockNode& split, int index, std::unique_ptr<DockNode> child, float weight) {
    child->parent = &split;
    const auto at = static_cast<std::ptrdiff_t>(
        std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(split.children.size())));
    split.children.insert(split.children.begin() + at, std::move(child));
    split.weights.insert(split.weights.begin() + at, weight > 0.0f ? weight : 1.0f);
    split.sizedByUser = false; // the sizes the user gave were for other children
}

// Signals only real changes, so layout and tree edits can call it freely.
void DockArea::setShown(DockWidget& dock, bool value) {
    if (dock.shown == value) return;
    dock.shown = value;
    dock.visibilityChanged.emit(value);
}

// Leaves exactly the current tab shown; with current at -1 all docks of the pane are hidden.
void DockArea::updateShown(DockNode& pane) {
    for (std::size_t i = 0; i < pane.docks.size(); ++i)
        setShown(*pane.docks[i], static_cast<std::int32_t>(i) == pane.current);
}

// The new tab becomes current. In a pane of three, the indexes -1 and 9 both append at 3. The
// central node has no tabs, so a dock meant for it is placed to its right.
void DockArea::addTab(DockNode& pane, DockWidget* dock, int index) {
    if (pane.kind == DockNode::Central) {
        splitPane(pane, dock, DockSide::Right);
        return;
    }
    pane.kind = DockNode::Tabs;
    const auto n = static_cast<int>(pane.docks.size());
    const int at = index < 0 || index > n ? n : index;
    pane.docks.insert(pane.docks.begin() + at, dock);
    pane.current = at;
    updateShown(pane);
    currentDockChanged.emit(dock);
}

// Gives the owning pointer itself, so a caller can put another node in the same place. The
// reference holds only until the parent's child list changes.
std::unique_ptr<DockNode>& DockArea::slotOf(DockNode* node) {
    if (node->parent == nullptr) return root;
    return node->parent->children[static_cast<std::size_t>(indexIn(*node->parent, node))];
}

// An empty pane simply takes the dock, since splitting it would leave a part with nothing in it.
void DockArea::splitPane(DockNode& node, DockWidget* dock, int side) {
    if (node.kind == DockNode::Tabs && node.docks.empty()) {
        addTab(node, dock, -1);
        return;
    }
    const std::uint32_t axis = verticalSide(side) ? 1 : 0;
    const bool after = afterSide(side);
    const float f = dockFraction;
    DockNode* parent = node.parent;
    // A parent with the same axis gets a new sibling instead of a nested split. The two share the
    // old weight, so the other children keep their part: with weight 1 and a fraction of 0.25 the
    // old node keeps 0.75 and the new one gets 0.25.
    if (parent != nullptr && parent->kind == DockNode::Split &&
        vertical(parent->orientation) == (axis != 0)) {
        const int i = indexIn(*parent, &node);
        const float w = parent->weights[static_cast<std::size_t>(i)];
        parent->weights[static_cast<std::size_t>(i)] = std::max(w - f * w, 0.01f);
        insertChild(*parent, after ? i + 1 : i, makeTabPane(dock), f * w);
        return;
    }
    // A new split of the side's axis takes the node's place, with its weight in the parent.
    std::unique_ptr<DockNode>& slot = slotOf(&node);
    auto split = makeSplit(axis);
    // Set by hand because the split goes straight into the slot and not through insertChild.
    split->parent = parent;
    // The old node is moved out first and becomes a child of the new split, which then fills the
    // emptied slot. Only the new split's child list grows in between, so the slot reference stays
    // valid.
    std::unique_ptr<DockNode> old = std::move(slot);
    if (after) {
        insertChild(*split, 0, std::move(old), 1.0f - f);
        insertChild(*split, 1, makeTabPane(dock), f);
    } else {
        insertChild(*split, 0, makeTabPane(dock), f);
        insertChild(*split, 1, std::move(old), 1.0f - f);
    }
    slot = std::move(split);
}

// Inserts along the edge of the whole area. If the root already runs along that axis, the dock
// becomes its first or last child; otherwise the root as a whole is split.
void DockArea::insertAtEdge(DockWidget* dock, int side) {
    if (side == DockSide::Center) side = DockSide::Right;
    if (root->kind == DockNode::Tabs && root->docks.empty()) {
        addTab(*root, dock, -1);
        return;
    }
    const bool vert = verticalSide(side);
    if (root->kind == DockNode::Split && vertical(root->orientation) == vert) {
        double total = 0;
        for (float w : root->weights) total += w;
        // Weights without a positive sum count as one for each child.
        if (root->weights.empty() || !(total > 0)) total = static_cast<double>(root->children.size());
        const double f = dockFraction;
        // Solves for the weight that makes the newcomer the fraction f of the new total. With a
        // total of 3 and f at 0.25 it is 3 * 0.25 / 0.75 = 1, a quarter of 4, and the old children
        // keep their proportions.
        const auto weight = static_cast<float>(total * f / (1.0 - f));
        const int at = afterSide(side) ? static_cast<int>(root->children.size()) : 0;
        insertChild(*root, at, makeTabPane(dock), weight);
        return;
    }
    splitPane(*root, dock, side);
}

// Takes a dock out of its pane without laying out; the caller finishes with finishChange. A pane
// left empty is deleted and the splits around it may collapse, so split pointers found earlier
// must not be used afterwards.
void DockArea::detachDock(DockWidget* dock) {
    DockNode* pane = paneOf(dock);
    if (pane == nullptr) return;
    const auto it = std::find(pane->docks.begin(), pane->docks.end(), dock);
    const auto i = static_cast<std::int32_t>(it - pane->docks.begin());
    pane->docks.erase(it);
    // The rectangles are matched to docks by index, so they are dropped until the next layout.
    pane->tabRects.clear();
    if (dock->shown) setShown(*dock, false);
    if (pane->docks.empty()) {
        pane->current = -1;
        removeNode(pane);
        return;
    }
    const auto n = static_cast<std::int32_t>(pane->docks.size());
    // Keeps the same dock current when an earlier tab goes: with tabs A, B, C and C current at 2,
    // removing A makes it 1. When the current tab itself goes, the one after it takes its place,
    // or the new last one: removing C makes B current.
    if (i < pane->current)
        --pane->current;
    else if (i == pane->current)
        pane->current = std::min(i, n - 1);
    updateShown(*pane);
    DockWidget* now = pane->current >= 0 && pane->current < static_cast<std::int32_t>(pane->docks.size())
                          ? pane->docks[static_cast<std::size_t>(pane->current)]
                          : nullptr;
    currentDockChanged.emit(now);
}

// Forgets every node pointer held for hover, pressed buttons, the splitter and a dock drag. Each
// edit that deletes nodes calls it first; without it a later mouse event would reach a deleted
// node.
void DockArea::clearPointerState() {
    hoveredPane = nullptr;
    hoveredTab = -1;
    hoveredClose = -1;
    hoveredSplit = nullptr;
    hoveredHandle = -1;
    pressedClosePane = nullptr;
    pressedCloseTab = -1;
    splitterDrag = {};
    // A tree edit in the middle of a dock drag ends it: its source and target may be gone.
    if (!empty(dropTarget.indicator)) update(dropTarget.indicator);
    dockDrag = {};
    dropTarget = {};
}

// Takes a node out and tidies upward. A split left with one child is replaced by that child, and a
// split left with none is removed in the next turn of the loop. Removing the root puts a fresh
// empty pane in its place.
void DockArea::removeNode(DockNode* node) {
    clearPointerState(); // nodes are about to be deleted
    while (node != nullptr) {
        // The central pointer does not own its node and must not outlast it.
        if (node == centralNode) centralNode = nullptr;
        DockNode* parent = node->parent;
        if (parent == nullptr) {
            root = makeTabPane(nullptr);
            return;
        }
        const int i = indexIn(*parent, node);
        parent->children.erase(parent->children.begin() + i);
        parent->weights.erase(parent->weights.begin() + i);
        parent->sizedByUser = false;
        if (parent->children.size() == 1) {
            collapseSplit(parent);
            return;
        }
        if (!parent->children.empty()) return;
        node = parent;
    }
}

// Replaces a split that has one child by that child, which takes over the split's slot and its
// weight in the grandparent.
void DockArea::collapseSplit(DockNode* split) {
    if (split == nullptr || split->children.size() != 1) return;
    clearPointerState();
    std::unique_ptr<DockNode> child = std::move(split->children.front());
    DockNode* grandparent = split->parent;
    // Done before the assignments below, which delete the split that the child came from.
    child->parent = grandparent;
    if (grandparent == nullptr) {
        root = std::move(child); // deletes the split
        return;
    }
    const int index = indexIn(*grandparent, split);
    grandparent->children[static_cast<std::size_t>(index)] = std::move(child); // the weight stays
    // The child may be a split with the grandparent's axis. If a row holds A and a column of the
    // row B, C and of D, removing D puts the row B, C straight into the outer row, and merging
    // gives A, B, C.
    mergeChildSplit(grandparent, index);
}

void DockArea::mergeChildSplit(DockNode* parent, int index) {
    if (parent == nullptr || index < 0 || static_cast<std::size_t>(index) >= parent->children.size()) return;
    DockNode* child = parent->children[static_cast<std::size_t>(index)].get();
    if (child->kind != DockNode::Split || parent->kind != DockNode::Split ||
        vertical(child->orientation) != vertical(parent->orientation))
        return;
    clearPointerState();
    const double outer = parent->weights[static_cast<std::size_t>(index)];
    double sum = 0;
    for (float w : child->weights) sum += w;
    if (!(sum > 0)) sum = static_cast<double>(std::max<std::size_t>(child->children.size(), 1));
    // Holds the dissolved split until its children have been moved out; it is deleted on return.
    std::unique_ptr<DockNode> removed = std::move(parent->children[static_cast<std::size_t>(index)]);
    parent->children.erase(parent->children.begin() + index);
    parent->weights.erase(parent->weights.begin() + index);
    parent->sizedByUser = false;
    for (std::size_t j = 0; j < removed->children.size(); ++j) {
        std::unique_ptr<DockNode> grandchild = std::move(removed->children[j]);
        grandchild->parent = parent;
        const auto at = parent->children.begin() + index + static_cast<std::ptrdiff_t>(j);
        parent->children.insert(at, std::move(grandchild));
        parent->weights.insert(parent->weights.begin() + index + static_cast<std::ptrdiff_t>(j),
                               static_cast<float>(outer * removed->weights[j] / sum));
    }
}

// Moves a tab within its pane or brings a dock over from elsewhere in the tree. The index names a
// gap between the tabs, counted while the dragged tab is still in place, as tabInsertIndex
// delivers it.
void DockArea::moveToPane(DockNode* pane, DockWidget* dock, int index) {
    if (pane == nullptr || dock == nullptr || pane->kind != DockNode::Tabs) return;
    const auto it = std::find(pane->docks.begin(), pane->docks.end(), dock);
    if (it != pane->docks.end()) {
        const auto i = static_cast<int>(it - pane->docks.begin());
        const auto n = static_cast<int>(pane->docks.size());
        // Removing the tab shifts the gaps behind it by one. Tab 0 dropped at gap 2 of three tabs
        // lands at 1; dropped at gap 0 or 1 it stays at 0 and nothing is changed.
        const int target = index > n ? n - 1 : index < 1 ? 0 : i < index ? index - 1 : index;
        if (target == i) return;
        pane->docks.erase(it);
        pane->docks.insert(pane->docks.begin() + target, dock);
        pane->current = target;
        updateShown(*pane);
        pane->tabRects.clear();
    } else {
        detachDock(dock);
        dock->parent = this;
        if (dock->skin == nullptr) dock->skin = skin;
        addTab(*pane, dock, index);
    }
    finishChange();
}

// ---- geometry -------------------------------------------------------------------------------------

int DockArea::handlePixels() const {
    return std::max(1, detail::styleToPixels(handleWidth, detail::scaleOf(skin)));
}

int DockArea::minimumPanePixels() const {
    return detail::styleToPixels(minimumPaneSize, detail::scaleOf(skin));
}

// A height set by the user wins. Without one the bar is the skin's line height plus 12 scaled
// units: a line of 20 pixels at scale 1.5 gives 38. The line height itself is not scaled here.
int DockArea::tabBarPixels() const {
    const float s = detail::scaleOf(skin);
    if (tabBarHeight > 0) return detail::styleToPixels(tabBarHeight, s);
    if (skin == nullptr) return defaultTabBarHeight;
    return skin->lineHeight() + static_cast<int>(std::lround(12.0 * static_cast<double>(s)));
}

// A positive left padding in the tab style is used as it is; only the area's own inset is scaled
// here.
int DockArea::tabInsetPixels() const {
    if (skin != nullptr && skin->hasStyle("DockTab")) {
        int left = 0, top = 0, right = 0, bottom = 0;
        skin->padding("DockTab", 0, left, top, right, bottom, {});
        if (left > 0) return left;
    }
    return detail::styleToPixels(tabInset, detail::scaleOf(skin));
}

// The size at which content fits without being squeezed. A split adds up its children and handles
// along its axis and takes the largest child across it.
Size DockArea::nodeMinimumSize(const DockNode* node) {
    const int m = minimumPanePixels();
    if (node == nullptr) return {m, m};
    switch (node->kind) {
    case DockNode::Central: {
        const Size least{std::max(m, centralMinimum.width), std::max(m, centralMinimum.height)};
        if (!centralWidget) return least;
        const Size min = detail::minOf(*centralWidget);
        return {std::max(min.width, least.width), std::max(min.height, least.height)};
    }
    case DockNode::Tabs: {
        int c = 0, d = 0;
        // All tabs count, not only the current one, so changing tabs does not change the minimum.
        for (DockWidget* dock : node->docks) {
            const Size min = detail::minOf(*dock);
            c = std::max(c, min.width);
            d = std::max(d, min.height);
        }
        const int bar = node->docks.empty() ? 0 : tabBarPixels();
        return {std::max(m, c), detail::clampToInt(std::int64_t{bar} + std::max(m, d))};
    }
    default: {
        if (node->children.empty()) return {m, m};
        const bool vert = vertical(node->orientation);
        // One handle fewer than children: three children of 100 with handles of 4 need 308.
        std::int64_t along =
            std::int64_t{handlePixels()} * static_cast<std::int64_t>(node->children.size() - 1);
        int across = 0;
        for (const auto& child : node->children) {
            const Size min = nodeMinimumSize(child.get());
            along += vert ? min.height : min.width;
            across = std::max(across, vert ? min.width : min.height);
        }
        const int a = detail::clampToInt(along);
        return vert ? Size{across, a} : Size{a, across};
    }
    }
}

// The least size a node may be squeezed to. It equals the minimum unless panes scroll; then a tab
// pane gives up its docks' own minimums and keeps only the smallest pane size and the tab bar.
Size DockArea::nodeFloorSize(const DockNode* node) {
    if (node == nullptr || node->kind == DockNode::Central) return nodeMinimumSize(node);
    if (node->kind == DockNode::Tabs) {
        if (!panesScroll) return nodeMinimumSize(node);
        const int m = minimumPanePixels();
        const int bar = node->docks.empty() ? 0 : tabBarPixels();
        return {m, detail::clampToInt(std::int64_t{bar} + m)};
    }
    if (node->children.empty()) return nodeMinimumSize(node);
    const bool vert = vertical(node->orientation);
    std::int64_t along = std::int64_t{handlePixels()} * static_cast<std::int64_t>(node->children.size() - 1);
    int across = 0;
    for (const auto& child : node->children) {
        const Size floor = nodeFloorSize(child.get());
        along += vert ? floor.height : floor.width;
        across = std::max(across, vert ? floor.width : floor.height);
    }
    const int a = detail::clampToInt(along);
    return vert ? Size{across, a} : Size{a, across};
}

// What the central node needs inside this subtree. Tab panes and handles count as nothing, so a
// subtree without the central node gives zero. childMinimums uses it to decide who gives way last.
Size DockArea::centralNeed(const DockNode* node) {
    if (node == nullptr || node->kind == DockNode::Tabs) return {};
    if (node->kind == DockNode::Central) return nodeMinimumSize(node);
    const bool vert = vertical(node->orientation);
    std::int64_t along = 0;
    int across = 0;
    for (const auto& child : node->children) {
        const Size need = centralNeed(child.get());
        along += vert ? need.height : need.width;
        across = std::max(across, vert ? need.width : need.height);
    }
    const int a = detail::clampToInt(along);
    return vert ? Size{across, a} : Size{a, across};
}

namespace {

std::int64_t sumOf(const std::vector<int>& values) {
    std::int64_t sum = 0;
    for (const int v : values) sum += v;
    return sum;
}

std::vector<float> asWeights(const std::vector<int>& values) {
    std::vector<float> weights;
    weights.reserve(values.size());
    for (const int v : values) weights.push_back(static_cast<float>(v));
    return weights;
}

} // namespace

// Picks the minimums that divideLength works with, from the most generous set that fits: content
// minimums, then floors, then the central node's need alone. The free length excludes the handles.
// For minimums of 200 and 100 with floors of 40 each and 150 pixels free, the result is 100 and
// 50.
std::vector<int> DockArea::childMinimums(const DockNode& split, int freeLength) {
    const bool vert = vertical(split.orientation);
    std::vector<int> soft, floor, need;
    for (const auto& child : split.children) {
        const Size least = nodeMinimumSize(child.get());
        const Size squeezed = nodeFloorSize(child.get());
        const Size central = centralNeed(child.get());
        soft.push_back(vert ? least.height : least.width);
        // Each set is capped by the one before it, so the three only get smaller.
        floor.push_back(std::min(soft.back(), vert ? squeezed.height : squeezed.width));
        need.push_back(std::min(floor.back(), vert ? central.height : central.width));
    }
    const int free = std::max(freeLength, 0);
    // After a splitter drag this set is skipped, because the user may have made a pane smaller
    // than its content and the layout would otherwise push it back.
    if (!split.sizedByUser && sumOf(soft) <= free) return soft;
    // The minimums share the length in their proportion, none below its floor.
    if (sumOf(floor) <= free) return split.sizedByUser ? floor : divideLength(free, asWeights(soft), floor);
    // Panes give way to the central node first: it does not scroll.
    if (sumOf(need) <= free) return divideLength(free, asWeights(floor), need);
    // Not even that fits: every child stays inside the area, in proportion.
    const std::int64_t total = sumOf(need);
    // The total is larger than the free length here, and that is at least 0, so the division has a
    // positive divisor.
    for (int& n : need) n = detail::clampToInt(std::int64_t{n} * free / total);
    return need;
}

// Splits a length by weight while respecting the minimums. Children whose share is too small are
// pinned to their minimum and the rest share what remains. For 100 pixels, weights 1, 1, 2 and a
// minimum of 40 for the first, the shares 25, 25, 50 become 40, 20, 40.
std::vector<int> DockArea::divideLength(int freeLength, const std::vector<float>& weights,
                                        const std::vector<int>& minimums) {
    const std::size_t n = weights.size();
    std::vector<double> w(n);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) total += (w[i] = usable(weights[i]));
    // With no usable weight at all, the children count as equals.
    if (!(total > 0)) {
        std::fill(w.begin(), w.end(), 1.0);
        total = static_cast<double>(n);
    }
    const auto minOf = [&](std::size_t i) { return i < minimums.size() ? minimums[i] : 0; };

    std::vector<int> lengths(n, 0);
    std::vector<bool> pinned(n, false);
    std::int64_t remaining = std::max(freeLength, 0);
    bool pinnedOne = true;
    // Each pin takes more than its share from the others, so one that fitted before may now fall
    // short. The scan therefore starts again until a whole pass pins nothing; every round but the
    // last pins one child, so it ends.
    while (pinnedOne && total > 0) {
        pinnedOne = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (pinned[i]) continue;
            const double share = static_cast<double>(remaining) * w[i] / total;
            // A share up to half a pixel short is not pinned and is left to the rounding below.
            if (share < minOf(i) - 0.5) {
                pinned[i] = true;
                lengths[i] = minOf(i);
                total -= w[i];
                remaining = std::max<std::int64_t>(remaining - minOf(i), 0);
                pinnedOne = true;
                break; // the scan restarts at the first child
            }
        }
    }

    std::vector<double> lost(n, -1.0);
    double free = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!pinned[i]) {
            free += w[i];
            ++count;
        }
    // All children are pinned, and their minimums stand even if they do not add up to the given
    // length.
    if (count == 0) return lengths;
    std::int64_t handedOut = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (pinned[i]) continue;
        // If only children of weight zero are left, they share the rest equally.
        const double exact = free > 0 ? static_cast<double>(remaining) * w[i] / free
                                      : static_cast<double>(remaining) / static_cast<double>(count);
        const double whole = std::max(std::floor(exact), 0.0);
        lengths[i] = static_cast<int>(whole); // at most `remaining`, which fits in an int
        lost[i] = exact - whole;
        handedOut += lengths[i];
    }
    for (std::int64_t left = remaining - handedOut; left > 0; --left) {
        // Rounding down leaves a few pixels over, and they go to the children that lost the
        // largest fraction, the first one on a tie. Three equal children in 100 pixels get 33
        // each, and the remaining pixel makes it 34, 33, 33.
        std::size_t best = n;
        for (std::size_t i = 0; i < n; ++i)
            if (!pinned[i] && (best == n || lost[i] > lost[best])) best = i;
        if (best == n) break;
        ++lengths[best];
        // Puts this child behind those that have not had an extra pixel yet.
        lost[best] = -1.0;
    }
    return lengths;
}

// Stores the rectangle in the node and passes parts of it down, so a parent is always placed
// before its children. Only the stored rectangles tell later hit tests and painting where things
// are.
void DockArea::layoutNode(DockNode& node, const Rect& rect) {
    node.rect = rect;
    if (node.kind == DockNode::Central) {
        if (centralWidget) {
            detail::moveTo(*centralWidget, {rect.x, rect.y});
            centralWidget->resize({rect.width, rect.height});
        }
        return;
    }
    if (node.kind == DockNode::Tabs) {
        layoutTabPane(node, rect);
        return;
    }
    const std::size_t n = node.children.size();
    if (n == 0) return;
    const bool vert = vertical(node.orientation);
    const int handle = handlePixels();
    // The handles come off first: 308 pixels for three children with handles of 4 leave 300 to
    // divide. An area narrower than its handles leaves 0, not a negative length.
    const std::int64_t freeLength =
        std::max<std::int64_t>(std::int64_t{lengthOf(rect, vert)} - std::int64_t{handle} * (n - 1), 0);
    const std::vector<int> minimums = childMinimums(node, detail::clampToInt(freeLength));
    const std::vector<int> lengths = divideLength(detail::clampToInt(freeLength), node.weights, minimums);
    std::int64_t at = startOf(rect, vert);
    for (std::size_t i = 0; i < n; ++i) {
        const auto start = detail::clampToInt(at);
        const Rect childRect =
            vert ? Rect{rect.x, start, rect.width, lengths[i]} : Rect{start, rect.y, lengths[i], rect.height};
        layoutNode(*node.children[i], childRect);
        // The gap left here is the handle, which handleRect finds again from the neighbouring
        // rectangles.
        at += std::int64_t{lengths[i]} + handle;
    }
}

// Adds up the parts that drawTabBar paints, under the same conditions for the icon and the close
// button. A new part of a tab has to be added in both places.
int DockArea::tabWidth(const DockWidget& dock) const {
    const float s = detail::scaleOf(skin);
    const int inset = tabInsetPixels();
    std::int64_t width = 2 * std::int64_t{inset};
    if (skin != nullptr)
        width += skin->textWidth(dock.title);
    else
        width += bitmapCharWidth * static_cast<std::int64_t>(dock.title.size());
    if (dock.closable)
        width += detail::styleToPixels(spacingUnits, s) + detail::styleToPixels(closeButtonUnits, s);
    if (skin != nullptr && !dock.iconName.empty() && skin->iconLibrary().contains(dock.iconName))
        width += detail::styleToPixels(spacingUnits, s) + detail::styleToPixels(iconSizeUnits, s);
    return detail::clampToInt(width);
}

// Places the tab bar, its tabs and the current dock. Docks on other tabs keep their old geometry
// until raiseDock lays the area out again.
void DockArea::layoutTabPane(DockNode& pane, const Rect& rect) {
    pane.tabRects.clear();
    const int bar = pane.docks.empty() ? 0 : tabBarPixels();
    pane.tabBarRect = {rect.x, rect.y, rect.width, bar};
    std::vector<std::int64_t> widths;
    std::int64_t sum = 0;
    for (DockWidget* dock : pane.docks) {
        widths.push_back(tabWidth(*dock));
        sum += widths.back();
    }
    const std::int64_t available = std::max(rect.width, 0);
    if (sum > available) {
        const std::int64_t floor = detail::styleToPixels(closeButtonUnits, detail::scaleOf(skin)) +
                                   2 * std::int64_t{tabInsetPixels()};
        // Tabs that do not fit shrink in proportion: widths of 100 and 300 in 200 pixels become 50
        // and 150. None goes below the room for its close button and insets, so very many tabs can
        // still run past the bar, and the painting clip cuts them.
        for (auto& w : widths) w = std::max(available * w / sum, floor);
    }
    std::int64_t x = rect.x;
    for (const std::int64_t w : widths) {
        pane.tabRects.push_back({detail::clampToInt(x), rect.y, detail::clampToInt(w), bar});
        x += w;
    }
    updateShown(pane);
    if (pane.current >= 0 && static_cast<std::size_t>(pane.current) < pane.docks.size()) {
        DockWidget* dock = pane.docks[static_cast<std::size_t>(pane.current)];
        // The dock sits inside the pane's border, which takes at least one pixel on each side. A
        // pane 200 wide with a border of 1 leaves 198, and a pane too small for it gives a size of
        // 0.
        int b = 1;
        if (skin != nullptr && skin->styled)
            b = std::max(1, static_cast<int>(std::lround(static_cast<double>(skin->borderWidth("TabPane")) *
                                                         static_cast<double>(skin->uiScale))));
        detail::moveTo(*dock, {rect.x + b, rect.y + bar + b});
        dock->resize({std::max(0, rect.width - 2 * b), std::max(0, rect.height - bar - 2 * b)});
    }
}

// Descends to the leaf nearest to the point, so it may return a pane that does not contain the
// point. Callers that need a true hit test the pane's rectangle themselves; a drop uses the
// nearest pane on purpose when the pointer is over a handle.
DockNode* DockArea::paneAt(const Pos& p) const {
    DockNode* node = root.get();
    while (node != nullptr && node->kind == DockNode::Split) {
        if (node->children.empty()) return nullptr;
        DockNode* next = nullptr;
        for (const auto& child : node->children)
            if (inside(child->rect, p)) {
                next = child.get();
                break;
            }
        if (next == nullptr) {
            // On a handle or outside: the child nearest along the axis, the first on a tie.
            const bool vert = vertical(node->orientation);
            const std::int64_t coordinate = vert ? p.y : p.x;
            std::int64_t best = -1;
            for (const auto& child : node->children) {
                const std::int64_t start = startOf(child->rect, vert);
                const std::int64_t end = start + lengthOf(child->rect, vert);
                const std::int64_t distance = coordinate < start ? start - coordinate
                                              : coordinate > end ? coordinate - end
                                                                 : 0;
                if (best < 0 || distance < best) {
                    best = distance;
                    next = child.get();
                }
            }
        }
        node = next;
    }
    return node;
}

// Looks for a splitter handle from the root downward, so an outer handle wins over an inner one
// near the same spot. The two outputs are written only when it returns true.
bool DockArea::handleAt(const Pos& p, DockNode*& split, int& index) const {
    const int g = detail::styleToPixels(grabMarginUnits, detail::scaleOf(skin));
    DockNode* node = root.get();
    while (node != nullptr && node->kind == DockNode::Split) {
        const bool vert = vertical(node->orientation);
        const std::int64_t across = vert ? p.x : p.y;
        const std::int64_t acrossStart = vert ? node->rect.x : node->rect.y;
        const std::int64_t acrossEnd = acrossStart + (vert ? node->rect.width : node->rect.height);
        const std::int64_t along = vert ? p.y : p.x;
        if (across >= acrossStart && across < acrossEnd) {
            for (std::size_t i = 0; i + 1 < node->children.size(); ++i) {
                const Rect& a = node->children[i]->rect;
                const Rect& b = node->children[i + 1]->rect;
                const std::int64_t e = std::int64_t{startOf(a, vert)} + lengthOf(a, vert);
                // The grab zone is wider than the visible handle by a margin on each side. With a
                // pane ending at 100, a gap of 4 and a margin of 2 it covers 98 to 105; a gap
                // squeezed to nothing still counts as one pixel.
                const std::int64_t gap = std::max<std::int64_t>(1, startOf(b, vert) - e);
                if (along >= e - g && along < e + gap + g) {
                    split = node;
                    index = static_cast<int>(i);
                    return true;
                }
            }
        }
        DockNode* next = nullptr;
        for (const auto& child : node->children)
            if (inside(child->rect, p)) {
                next = child.get();
                break;
            }
        node = next;
    }
    return false;
}

// The visible handle without the grab margin, used for painting and repainting. An index of -1,
// the value for no hovered handle, gives an empty rectangle.
Rect DockArea::handleRect(const DockNode* split, int index) const {
    if (split == nullptr || split->kind != DockNode::Split || index < 0 ||
        static_cast<std::size_t>(index) + 1 >= split->children.size())
        return {};
    const Rect& a = split->children[static_cast<std::size_t>(index)]->rect;
    const Rect& b = split->children[static_cast<std::size_t>(index) + 1]->rect;
    if (vertical(split->orientation)) {
        const int e = a.y + a.height;
        return {split->rect.x, e, split->rect.width, std::max(1, b.y - e)};
    }
    const int e = a.x + a.width;
    return {e, split->rect.y, std::max(1, b.x - e), split->rect.height};
}

// Tabs that run past the bar are still listed, so callers test the bar's rectangle first.
int DockArea::tabAt(const DockNode* pane, const Pos& p) const {
    if (pane == nullptr) return -1;
    for (std::size_t i = 0; i < pane->tabRects.size(); ++i)
        if (inside(pane->tabRects[i], p)) return static_cast<int>(i);
    return -1;
}

// Empty when the tab cannot be closed, is too narrow or does not exist. An empty rectangle
// contains no point, so callers may test a pointer against it directly, even with an old index.
Rect DockArea::closeButtonRect(const DockNode* pane, int index) const {
    if (pane == nullptr || index < 0 || static_cast<std::size_t>(index) >= pane->tabRects.size() ||
        static_cast<std::size_t>(index) >= pane->docks.size() ||
        !pane->docks[static_cast<std::size_t>(index)]->closable)
        return {};
    const Rect& tab = pane->tabRects[static_cast<std::size_t>(index)];
    const int c = detail::styleToPixels(closeButtonUnits, detail::scaleOf(skin));
    const int inset = tabInsetPixels();
    // The button's size plus its distance from the tab's right edge. With a button of 12 and an
    // inset of 8 it is 16, which leaves 4 pixels at the right; small insets leave 2.
    const int k = c + (inset < 6 ? 2 : inset / 2);
    if (tab.width < k) return {};
    return {tab.x + tab.width - k, tab.y + (tab.height - c) / 2, c, c};
}

// ---- widget overrides -----------------------------------------------------------------------------

bool DockArea::isPanel() {
    return skin != nullptr && skin->styles.palette.window.a == 255;
}

void DockArea::resize(const Size& offered) {
    // closeFloatWindow keeps the last closed window alive, and the next layout pass is where that
    // reference is given up.
    lastClosedWindow.reset();
    size = offered;
    preferredSize = minimumSizeHint();
    layoutNode(*root, {pos.x, pos.y, size.width, size.height});
    layoutDirty = false;
}

Size DockArea::sizeHint() {
    const Size min = nodeMinimumSize(root.get());
    const double s = detail::scaleOf(skin);
    // Truncated without the half that other style sizes get.
    const auto width = static_cast<std::int32_t>(hintWidthUnits * s);
    const auto height = static_cast<std::int32_t>(hintHeightUnits * s);
    return {std::max(min.width, width), std::max(min.height, height)};
}

Size DockArea::minimumSizeHint() {
    return nodeMinimumSize(root.get());
}

// Reaches all registered docks, hidden ones included, so a dock shown later already has the new
// skin. The layout is only marked stale here, since line heights and scale may have changed.
void DockArea::setSkin(Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
    for (std::size_t i = 0; i < registry.size(); ++i) registry[i]->setSkin(newSkin);
    for (std::size_t i = 0; i < floatWindows.size(); ++i) floatWindows[i]->setSkin(newSkin);
    if (centralWidget) centralWidget->setSkin(newSkin);
}

// Handles come before content, because their grab margin reaches over the edges of the panes and
// would otherwise go to the dock below. The area answers for handles, tab bars and every spot
// where no child is hit.
std::shared_ptr<Widget> DockArea::childAt(const Pos& p) {
    if (!Widget::contains(p)) return nullptr;
    DockNode* split = nullptr;
    int handle = -1;
    if (handleAt(p, split, handle)) return shared_from_this();
    DockNode* pane = paneAt(p);
    if (pane != nullptr && inside(pane->rect, p)) {
        if (pane->kind == DockNode::Tabs) {
            if (inside(pane->tabBarRect, p)) return shared_from_this();
            if (pane->current >= 0 && static_cast<std::size_t>(pane->current) < pane->docks.size()) {
                if (auto hit = pane->docks[static_cast<std::size_t>(pane->current)]->childAt(p)) return hit;
            }
        } else if (pane->kind == DockNode::Central && centralWidget) {
            if (auto hit = centralWidget->childAt(p)) return hit;
        }
    }
    return shared_from_this();
}

// Running drags decide first, so the cursor does not flicker when the pointer leaves the handle or
// crosses a dock. After that the order is the one of childAt.
int DockArea::cursorAt(const Pos& p) {
    if (splitterDrag.active && splitterDrag.split != nullptr)
        return vertical(splitterDrag.split->orientation) ? cursorResizeUpDown : cursorResizeLeftRight;
    if (dockDrag.dragging) return cursorMove;
    DockNode* split = nullptr;
    int handle = -1;
    if (handleAt(p, split, handle))
        return vertical(split->orientation) ? cursorResizeUpDown : cursorResizeLeftRight;
    DockNode* pane = paneAt(p);
    if (pane == nullptr || !inside(pane->rect, p)) return cursorArrow;
    if (pane->kind == DockNode::Tabs) {
        if (inside(pane->tabBarRect, p)) return cursorArrow;
        if (pane->current >= 0 && static_cast<std::size_t>(pane->current) < pane->docks.size()) {
            if (auto hit = pane->docks[static_cast<std::size_t>(pane->current)]->childAt(p))
                return hit->cursorAt(p);
        }
    } else if (pane->kind == DockNode::Central && centralWidget) {
        if (auto hit = centralWidget->childAt(p)) return hit->cursorAt(p);
    }
    return cursorArrow;
}

// Shifts the stored rectangles along with the docks, so moving the area needs no new layout. Docks
// on hidden tabs move too; floating ones are in no pane and stay where they are.
void DockArea::moveNode(DockNode& node, const Pos& delta) {
    node.rect = moved(node.rect, delta);
    node.tabBarRect = moved(node.tabBarRect, delta);
    for (Rect& r : node.tabRects) r = moved(r, delta);
    for (DockWidget* dock : node.docks) dock->moveBy(delta);
    for (const auto& child : node.children) moveNode(*child, delta);
}

void DockArea::moveBy(const Pos& delta) {
    pos.x += delta.x;
    pos.y += delta.y;
    moveNode(*root, delta);
    if (centralWidget) centralWidget->moveBy(delta);
}

// Only the current tab of each pane takes part, so the focus cannot land in a dock that is not
// shown. The order is the order of the tree.
void DockArea::collectNode(DockNode& node, std::vector<Widget*>& chain) {
    if (node.kind == DockNode::Central) {
        if (centralWidget) centralWidget->collectFocusChain(chain);
    } else if (node.kind == DockNode::Tabs) {
        if (node.current >= 0 && static_cast<std::size_t>(node.current) < node.docks.size())
            node.docks[static_cast<std::size_t>(node.current)]->collectFocusChain(chain);
    }
    for (const auto& child : node.children) collectNode(*child, chain);
}

void DockArea::collectFocusChain(std::vector<Widget*>& chain) {
    collectNode(*root, chain);
}

// Decides what a press starts: a splitter drag, a close button or a tab. A close button only acts
// on release, whereas a tab is raised at once and may become a dock drag once the pointer has
// moved far enough.
void DockArea::mousePress(const MouseEvent& event) {
    pressedClosePane = nullptr;
    pressedCloseTab = -1;
    DockNode* split = nullptr;
    int handle = -1;
    if (handleAt(event.pos, split, handle)) {
        const bool vert = vertical(split->orientation);
        splitterDrag.active = true;
        splitterDrag.split = split;
        splitterDrag.handle = handle;
        splitterDrag.pressCoordinate = vert ? event.pos.y : event.pos.x;
        // The lengths at the press stay fixed during the drag, so each move is computed from the
        // start and rounding errors do not add up.
        splitterDrag.lengthA = lengthOf(split->children[static_cast<std::size_t>(handle)]->rect, vert);
        splitterDrag.lengthB = lengthOf(split->children[static_cast<std::size_t>(handle) + 1]->rect, vert);
        return;
    }
    DockNode* pane = paneAt(event.pos);
    if (pane == nullptr || pane->kind != DockNode::Tabs || !inside(pane->tabBarRect, event.pos)) return;
    const int tab = tabAt(pane, event.pos);
    if (tab < 0) return;
    if (inside(closeButtonRect(pane, tab), event.pos)) {
        pressedClosePane = pane;
        pressedCloseTab = tab;
        update(pane->tabBarRect);
        return;
    }
    DockWidget* dock = pane->docks[static_cast<std::size_t>(tab)];
    raiseDock(dock);
    // Raising the tab runs slots that may have moved the dock or deleted its pane. The pane is
    // looked up again and only compared, not dereferenced, before the drag is prepared.
    if (dragDocking && dock->movable && paneOf(dock) == pane) {
        dockDrag.pending = true;
        dockDrag.dragging = false;
        dockDrag.dock = dock;
        dockDrag.source = pane;
        dockDrag.pressPoint = event.pos;
    }
}

void DockArea::mouseMove(const MouseEvent& event) {
    if (splitterDrag.active) {
        DockNode* split = splitterDrag.split;
        const auto i = static_cast<std::size_t>(splitterDrag.handle);
        // The split may have fewer children than it had at the press.
        if (split == nullptr || i + 1 >= split->children.size()) return;
        const bool vert = vertical(split->orientation);
        // Panes that scroll may be dragged below their content's minimum, down to their floors.
        const Size sizeA = nodeFloorSize(split->children[i].get());
        const Size sizeB = nodeFloorSize(split->children[i + 1].get());
        std::int64_t minA = vert ? sizeA.height : sizeA.width;
        std::int64_t minB = vert ? sizeB.height : sizeB.width;
        const std::int64_t a = splitterDrag.lengthA, b = splitterDrag.lengthB;
        // Minimums that do not fit share the room, so the divider still moves.
        if (minA + minB > a + b && minA + minB > 0) {
            // With 100 pixels for both and minimums of 80 and 120, the minimums become 40 and 60.
            const std::int64_t total = minA + minB;
            minA = minA * (a + b) / total;
            minB = minB * (a + b) / total;
        }
        const std::int64_t limit = a + b - minB;
        if (limit < minA) return;
        // All weights are first set to the current pixel lengths, so that the two changed below
        // are in the same unit and the other children keep their size. Dragging the first handle
        // of 100, 200, 300 by 30 gives 130, 170, 300.
        for (std::size_t j = 0; j < split->children.size(); ++j)
            split->weights[j] = static_cast<float>(std::max(lengthOf(split->children[j]->rect, vert), 1));
        const std::int64_t pointer = vert ? event.pos.y : event.pos.x;
        std::int64_t lengthA = std::min(pointer - splitterDrag.pressCoordinate + a, limit);
        lengthA = std::max(lengthA, minA);
        split->weights[i] = static_cast<float>(std::max<std::int64_t>(lengthA, 1));
        split->weights[i + 1] = static_cast<float>(std::max<std::int64_t>(a + b - lengthA, 1));
        // Tells childMinimums to use the floors from now on, until children are added to or
        // removed from the split.
        split->sizedByUser = true;
        invalidateLayout();
        update(split->rect);
        return;
    }
    if (dockDrag.pending) {
        // The distance is the sum of both directions and must exceed the threshold. At a threshold
        // of 4, a move of 3 across and 2 down starts the drag, while 2 and 2 is still a click.
        const std::int64_t distance = std::abs(std::int64_t{event.pos.x} - dockDrag.pressPoint.x) +
                                      std::abs(std::int64_t{event.pos.y} - dockDrag.pressPoint.y);
        if (distance > detail::styleToPixels(dragThresholdUnits, detail::scaleOf(skin)) &&
            dockDrag.dock != nullptr) {
            dockDrag.pending = false;
            dockDrag.dragging = true;
            updateDropTarget(event.pos);
        }
        return;
    }
    if (dockDrag.dragging) {
        updateDropTarget(event.pos);
        return;
    }
    DockNode* split = nullptr;
    int handle = -1;
    if (!handleAt(event.pos, split, handle)) {
        split = nullptr;
        handle = -1;
    }
    DockNode* pane = paneAt(event.pos);
    int tab = -1, close = -1;
    if (pane != nullptr && pane->kind == DockNode::Tabs && inside(pane->tabBarRect, event.pos)) {
        tab = tabAt(pane, event.pos);
        if (tab >= 0 && inside(closeButtonRect(pane, tab), event.pos)) close = tab;
    }
    // Most moves change nothing that is drawn, and they end here without a repaint.
    if (pane == hoveredPane && tab == hoveredTab && close == hoveredClose && split == hoveredSplit &&
        handle == hoveredHandle)
        return;
    // Called before and after the change, so both the part that loses the highlight and the one
    // that gains it are repainted.
    repaintHover();
    hoveredPane = pane;
    hoveredTab = tab;
    hoveredClose = close;
    hoveredSplit = split;
    hoveredHandle = handle;
    repaintHover();
}

void DockArea::repaintHover() {
    if (hoveredPane != nullptr && !empty(hoveredPane->tabBarRect)) update(hoveredPane->tabBarRect);
    if (hoveredSplit != nullptr) {
        const Rect r = handleRect(hoveredSplit, hoveredHandle);
        if (!empty(r)) update(r);
    }
}

// Ends whatever the press began. A pending dock drag that never passed the threshold was a plain
// click, and its tab has already been raised.
void DockArea::mouseRelease(const MouseEvent& event) {
    if (splitterDrag.active) {
        splitterDrag = {};
        return;
    }
    if (dockDrag.dragging) {
        endDockDrag(event.pos, true);
        return;
    }
    dockDrag = {};
    if (pressedClosePane == nullptr) return;
    DockNode* pane = pressedClosePane;
    const int tab = pressedCloseTab;
    pressedClosePane = nullptr;
    pressedCloseTab = -1;
    // The button counts only if the pointer is still on it. A tab that has gone since the press
    // gives an empty rectangle, so the index below is in range whenever this test holds.
    if (inside(closeButtonRect(pane, tab), event.pos)) {
        closeDock(pane->docks[static_cast<std::size_t>(tab)]); // may delete the pane
        return;
    }
    update(pane->tabBarRect);
}

void DockArea::leave(const Pos&) {
    // Must come before the members are reset, because it reads from them what to repaint.
    repaintHover();
    hoveredPane = nullptr;
    hoveredTab = -1;
    hoveredClose = -1;
    hoveredSplit = nullptr;
    hoveredHandle = -1;
}

// The area does not scroll, so the request goes on to the parent unchanged.
void DockArea::ensureVisible(const Rect& rect) {
    if (parent != nullptr) parent->ensureVisible(rect);
}

// ---- floating windows and dragging ----------------------------------------------------------------

namespace {

constexpr int defaultFloatWidthUnits = 280;
constexpr int defaultFloatHeightUnits = 320;
constexpr int floatOffsetUnits = 48; // a window placed by default: this far from the area's corner
constexpr int floatGrabXUnits = 40;  // a tab dropped outside: the window's corner left of the pointer
constexpr int floatGrabYUnits = 10;  // and above it
constexpr int markerWidthUnits = 2;
constexpr float centreZone = 0.3f; // fixed, not the dock fraction
constexpr std::uint8_t indicatorFillAlpha = 90;

// Rounds toward zero, unlike styleToPixels: 10 units at scale 1.25 give 12.
int truncScaled(int units, float scale) {
    return static_cast<int>(static_cast<float>(units) * scale);
}

} // namespace

DockFloatWindow* DockArea::floatWindowOf(DockWidget* dock) const {
    if (dock == nullptr) return nullptr;
    for (const auto& window : floatWindows)
        if (window->dock == dock) return window.get();
    return nullptr;
}

// Prefers the host the window was opened on, since the area may have moved to another tree or out
// of any by the time the window closes.
PopupHost* DockArea::windowHost(const DockFloatWindow* window) const {
    if (window != nullptr && window->overlayHost != nullptr) return window->overlayHost;
    return findPopupHost();
}

// Ends the floating state: the window lets go of the dock, floatingChanged is sent, and the dock's
// parent becomes the area again. The dock then has no place in the tree, so the caller has to
// insert or hide it.
void DockArea::takeOutOfWindow(DockWidget* dock) {
    if (DockFloatWindow* window = floatWindowOf(dock)) closeFloatWindow(window, true);
    if (dock->floating) {
        dock->floating = false;
        dock->floatingChanged.emit(false);
    }
    dock->parent = this;
    if (dock->skin == nullptr) dock->skin = skin;
}

// Docks a floating dock beside another one, or at the area's edge when that one has no pane. The
// pane is looked up only after the window is gone, because slots of floatingChanged may have
// changed the tree.
void DockArea::dockFloating(DockWidget* dock, int side, DockWidget* other) {
    if (!hasDock(dock) || floatWindowOf(dock) == nullptr) return;
    takeOutOfWindow(dock);
    DockNode* pane = paneOf(other);
    if (pane == nullptr)
        insertAtEdge(dock, side);
    else if (side == DockSide::Center)
        addTab(*pane, dock, -1);
    else
        splitPane(*pane, dock, side);
    finishChange();
}

// Moves a dock from its pane, or from hiding, into a window of its own. It does nothing for a dock
// that is not floatable or already floats, or while the area has no host to show the window on.
void DockArea::floatDock(DockWidget* dock, const Pos& position, const Size& wanted) {
    if (!hasDock(dock) || !dock->floatable || dock->floating || floatWindowOf(dock) != nullptr) return;
    PopupHost* host_ = findPopupHost();
    if (host_ == nullptr) return;
    const float s = detail::scaleOf(skin);
    Size windowSize = wanted;
    // Without a usable size the window takes the dock's last one, and failing that a scaled
    // default.
    if (windowSize.width < 1 || windowSize.height < 1) {
        if (dock->size.width >= 1 && dock->size.height >= 1)
            windowSize = dock->size;
        else
            windowSize = {truncScaled(defaultFloatWidthUnits, s), truncScaled(defaultFloatHeightUnits, s)};
    }
    Pos at = position;
    // Both coordinates negative means no position was given, and the window goes near the area's
    // corner. With only one negative, as in -5, 20, the position is taken as it is.
    if (at.x < 0 && at.y < 0) {
        const int offset = truncScaled(floatOffsetUnits, s);
        at = {detail::clampToInt(std::int64_t{pos.x} + offset),
              detail::clampToInt(std::int64_t{pos.y} + offset)};
    }
    // Keeps the dock alive while detachDock runs slots that may remove it from the registry.
    const std::shared_ptr<DockWidget> held = std::static_pointer_cast<DockWidget>(dock->shared_from_this());
    detachDock(dock);

    auto window = std::make_shared<DockFloatWindow>(dock->title);
    window->area = this;
    window->dock = dock;
    window->setContent(held);
    window->pos = at;
    window->userSized = true;
    window->userSize = windowSize;
    window->overlayHost = host_;
    if (skin != nullptr) window->setSkin(skin);
    // Through the window's own pointer: once the area is gone the handler does nothing.
    DockFloatWindow* raw = window.get();
    window->closed.connect([raw] {
        if (raw->area != nullptr) raw->area->floatWindowClosed(raw);
    });
    // Listed before any signal goes out or the host is called, so floatWindowOf already knows the
    // window and a slot cannot float the dock a second time.
    floatWindows.push_back(window);
    if (!dock->floating) {
        dock->floating = true;
        dock->floatingChanged.emit(true);
    }
    setShown(*dock, true);
    host_->addWindow(window, false);
    // The host centres a window placed exactly at the origin; a dock floated or restored there stays.
    if (at == Pos{0, 0} && window->pos != at) window->moveBy({-window->pos.x, -window->pos.y});
    finishChange();
}

// Runs when the window was closed from outside the area, such as by its close button. The dock
// ends up hidden but registered, with the same signals as closeDock sends.
void DockArea::floatWindowClosed(DockFloatWindow* window) {
    DockWidget* dock = window->dock;
    if (dock == nullptr) return;                                   // the area closed it itself
    const std::shared_ptr<Widget> hold = dock->shared_from_this(); // a handler may remove it
    takeOutOfWindow(dock);
    setShown(*dock, false);
    dock->closed.emit();
    dockClosed.emit(dock);
}

// Takes the window off the list before anything else, so a nested call for the same window finds
// nothing and returns. Clearing the window's dock pointer before the host removes it makes
// floatWindowClosed return early if the removal emits closed.
void DockArea::closeFloatWindow(DockFloatWindow* window, bool releaseContent) {
    const auto it =
        std::find_if(floatWindows.begin(), floatWindows.end(),
                     [window](const std::shared_ptr<DockFloatWindow>& w) { return w.get() == window; });
    if (it == floatWindows.end()) return;
    std::shared_ptr<DockFloatWindow> hold = *it;
    floatWindows.erase(it);
    if (releaseContent) {
        // The window gives up the dock here, so the dock does not go away together with it.
        window->setContent(nullptr);
        window->invalidateLayout();
    }
    window->dock = nullptr;
    if (PopupHost* host_ = windowHost(window)) host_->removeWindow(window);
    // The call may come from within the window's own closed signal, so the window must outlive
    // this method. It is kept until the next resize or until another window closes.
    lastClosedWindow = std::move(hold);
}

// Starts a drag at once, without the threshold of a tab press. With a null source, endDockDrag
// does not float the dock when it is dropped outside.
void DockArea::beginDockDrag(DockWidget* dock, DockNode* source, const Pos& point) {
    if (dock == nullptr) return;
    dockDrag.dock = dock;
    dockDrag.source = source;
    dockDrag.dragging = true;
    dockDrag.pending = false;
    updateDropTarget(point);
}

// Repaints the old and the new indicator only when the rectangle changes; the target itself is
// stored each time, since another tab index or node can have the same rectangle.
void DockArea::updateDropTarget(const Pos& point) {
    const DockDropTarget next = dropTargetAt(point);
    if (!(next.indicator == dropTarget.indicator)) {
        if (!empty(dropTarget.indicator)) update(dropTarget.indicator);
        if (!empty(next.indicator)) update(next.indicator);
    }
    dropTarget = next;
}

// The strip a dropped dock is shown to take. For a rectangle 400 wide and a fraction of 0.25,
// Right gives the last 100 pixels; Center gives the whole rectangle. The strip is at least one
// pixel thick.
Rect DockArea::sideRect(const Rect& r, int side, float fraction) {
    const int dw = std::max(1, static_cast<int>(static_cast<float>(r.width) * fraction));
    const int dh = std::max(1, static_cast<int>(static_cast<float>(r.height) * fraction));
    switch (side) {
    case DockSide::Left:
        return {r.x, r.y, dw, r.height};
    case DockSide::Right:
        return {r.x + r.width - dw, r.y, dw, r.height};
    case DockSide::Top:
        return {r.x, r.y, r.width, dh};
    case DockSide::Bottom:
        return {r.x, r.y + r.height - dh, r.width, dh};
    default:
        return r;
    }
}

// Counts the tabs whose middle is at or left of the pointer. With tabs from 0 to 100 and 100 to
// 200, x 120 gives 1 and x 150 gives 2. The dragged tab is counted too, which moveToPane allows
// for.
int DockArea::tabInsertIndex(const DockNode* pane, const Pos& p) const {
    if (pane == nullptr) return -1;
    int count = 0;
    for (const Rect& tab : pane->tabRects)
        if (std::int64_t{tab.x} + tab.width / 2 <= p.x) ++count;
    return count;
}

// Centred on the edge between two tabs: index 0 marks the left edge of the first tab, any other
// the right edge of the tab before it. Half of the marker therefore lies on each side of the edge.
Rect DockArea::tabInsertMarker(const DockNode* pane, int index) const {
    if (pane == nullptr) return {};
    const int k = std::max(2, detail::styleToPixels(markerWidthUnits, detail::scaleOf(skin)));
    const Rect& bar = pane->tabBarRect;
    if (pane->tabRects.empty()) return {bar.x, bar.y, k, bar.height};
    const int n = std::clamp(index, 0, static_cast<int>(pane->tabRects.size()));
    const int x = n > 0 ? pane->tabRects[static_cast<std::size_t>(n) - 1].x +
                              pane->tabRects[static_cast<std::size_t>(n) - 1].width
                        : pane->tabRects.front().x;
    return {x - k / 2, bar.y, k, bar.height};
}

// Tries the targets in a fixed order: a gap in a tab bar, then the outer edge of the whole area,
// then a side or the centre of the pane under the pointer. A point outside the area leaves the
// target invalid, which endDockDrag takes as a wish to float.
DockDropTarget DockArea::dropTargetAt(const Pos& p) const {
    DockDropTarget target;
    const Rect area{pos.x, pos.y, size.width, size.height};
    if (!inside(area, p)) return target;
    DockNode* pane = paneAt(p);
    if (pane != nullptr && pane->kind == DockNode::Tabs && inside(pane->tabBarRect, p)) {
        target.node = pane;
        target.valid = true;
        target.side = DockSide::Center;
        target.tabIndex = tabInsertIndex(pane, p);
        target.indicator = tabInsertMarker(pane, target.tabIndex);
        return target;
    }
    const std::int64_t e = detail::styleToPixels(edgeZone, detail::scaleOf(skin));
    int side = -1;
    // Left and right are tested first, so they win in the corners.
    if (p.x < area.x + e)
        side = DockSide::Left;
    else if (p.x >= std::int64_t{area.x} + area.width - e)
        side = DockSide::Right;
    else if (p.y < area.y + e)
        side = DockSide::Top;
    else if (p.y >= std::int64_t{area.y} + area.height - e)
        side = DockSide::Bottom;
    if (side >= 0) {
        target.node = root.get();
        target.side = side;
        target.outer = true;
        target.valid = true;
        target.indicator = sideRect(area, side, dockFraction);
        return target;
    }
    if (pane == nullptr || empty(pane->rect)) return target;
    const Rect& r = pane->rect;
    target.node = pane;
    target.valid = true;
    // The position within the pane as fractions from 0 to 1. Over a handle beside the pane they
    // fall outside that range, so the distance to the edge turns negative and picks the side
    // facing the handle.
    const float u = static_cast<float>(p.x - r.x) / static_cast<float>(r.width);
    const float v = static_cast<float>(p.y - r.y) / static_cast<float>(r.height);
    const float du = std::min(u, 1.0f - u), dv = std::min(v, 1.0f - v);
    // Both distances must reach 0.3, which leaves the middle 40 percent of each axis as the
    // centre. The point 0.5, 0.4 is in it; 0.2, 0.5 is not and means Left. The central node takes
    // no tabs, so there a drop always means a side.
    if (du >= centreZone && dv >= centreZone && pane->kind == DockNode::Tabs) {
        target.side = DockSide::Center;
        target.indicator = r;
        return target;
    }
    if (du < dv)
        target.side = u < 0.5f ? DockSide::Left : DockSide::Right;
    else
        target.side = v < 0.5f ? DockSide::Top : DockSide::Bottom;
    target.indicator = sideRect(r, target.side, dockFraction);
    return target;
}

// Finishes a drag, or only clears it when commit is false. The state is copied and reset first,
// because the drop edits the tree, and clearPointerState would wipe the target while it is still
// needed.
void DockArea::endDockDrag(const Pos& point, bool commit) {
    const DockDropTarget target = dropTarget;
    DockWidget* dock = dockDrag.dock;
    const bool fromTab = dockDrag.source != nullptr;
    dockDrag = {};
    dropTarget = {};
    if (!empty(target.indicator)) update(target.indicator);
    // The dock may have been removed during the drag, and its pointer is only compared until the
    // registry confirms it.
    if (!commit || dock == nullptr || !hasDock(dock)) return;
    if (target.valid) {
        dropDock(dock, target);
    } else if (fromTab && dock->floatable) {
        const float s = detail::scaleOf(skin);
        const Pos at{detail::clampToInt(std::int64_t{point.x} - truncScaled(floatGrabXUnits, s)),
                     detail::clampToInt(std::int64_t{point.y} - truncScaled(floatGrabYUnits, s))};
        floatDock(dock, at, dock->size);
    } else {
        update();
    }
}

// Carries out a drop for a dock that is in a pane or has just left its window. For the latter the
// detachDock calls find no pane and do nothing.
void DockArea::dropDock(DockWidget* dock, const DockDropTarget& target) {
    if (dock == nullptr || !target.valid) return;
    if (target.tabIndex >= 0 && target.node != nullptr) {
        moveToPane(target.node, dock, target.tabIndex);
        return;
    }
    if (target.outer) {
        // The target node is not used for the outer edge, because detaching may replace the root;
        // insertAtEdge reads the current one.
        detachDock(dock);
        insertAtEdge(dock, target.side);
    } else if (target.node == nullptr) {
        return;
    } else if (target.node == paneOf(dock)) {
        // Dropping a dock on the centre of its own pane changes nothing, and neither does
        // splitting a pane that holds only this dock. The count also guarantees that the pane
        // still exists after the dock is detached.
        if (target.side == DockSide::Center || target.node->docks.size() < 2) return;
        detachDock(dock);
        splitPane(*target.node, dock, target.side);
    } else {
        // The target is a leaf: detaching the dock may collapse splits around it but never deletes it.
        DockNode* node = target.node;
        detachDock(dock);
        if (target.side == DockSide::Center)
            addTab(*node, dock, -1);
        else
            splitPane(*node, dock, target.side);
    }
    finishChange();
}

// Lets a moving window use the same target search as a dragged tab. The null source marks that the
// dock already floats, so a move outside the area needs no new window.
void DockArea::floatWindowMoved(DockFloatWindow* window, const Pos& point) {
    if (window == nullptr || window->dock == nullptr) return;
    dockDrag.dock = window->dock;
    dockDrag.source = nullptr;
    dockDrag.pending = false;
    dockDrag.dragging = true;
    updateDropTarget(point);
}

// Docks the window's content at the last target found while it moved. The target is copied and the
// drag cleared before the window is closed, as in endDockDrag.
void DockArea::dropFloatWindow(DockFloatWindow* window) {
    if (!dockDrag.dragging || window == nullptr || window->dock == nullptr || window->dock != dockDrag.dock)
        return;
    const DockDropTarget target = dropTarget;
    dockDrag = {};
    dropTarget = {};
    if (!empty(target.indicator)) update(target.indicator);
    if (!target.valid) return; // the window stays where it was moved
    DockWidget* dock = window->dock;
    takeOutOfWindow(dock);
    dropDock(dock, target);
}

// Escape cancels a drag. The point passed along is not read when commit is false.
void DockArea::keyPress(const KeyEvent& event) {
    if (event.key == Key::Escape && dockDrag.dragging) endDockDrag(dockDrag.pressPoint, false);
}

// Uses the skin's own style when there is one. The fallback is a translucent fill with an opaque
// frame drawn inside the rectangle, 2 units thick but at least one pixel, so a repaint of the
// indicator's rectangle covers all of it.
void DockArea::drawDropIndicator(IRenderer& renderer) {
    const Rect& r = dropTarget.indicator;
    if (skin == nullptr || empty(r)) return;
    if (skin->hasStyle("DockDropIndicator")) {
        skin->drawRole(renderer, "DockDropIndicator", 0, {r.x, r.y}, {r.width, r.height},
                       styleKey("DockDropIndicator"));
        return;
    }
    Color c = skin->styles.palette.selection;
    c.a = indicatorFillAlpha;
    const auto x = static_cast<float>(r.x), y = static_cast<float>(r.y);
    const auto w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    renderer.fillRect(packColor(c), x, y, w, h);
    c.a = 255;
    const std::uint32_t frame = packColor(c);
    const float t = std::max(1.0f, 2.0f * detail::scaleOf(skin));
    renderer.fillRect(frame, x, y, w, t);
    renderer.fillRect(frame, x, y + h - t, w, t);
    renderer.fillRect(frame, x, y, t, h);
    renderer.fillRect(frame, x + w - t, y, t, h);
}

// ---- painting -------------------------------------------------------------------------------------

void DockArea::render(IRenderer& renderer, const Rect& clip) {
    Rect visible;
    if (!detail::intersect({pos.x, pos.y, size.width, size.height}, clip, visible)) return;
    renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
    draw(PaintContext{&renderer, visible});
    renderer.popClip();
    renderNode(renderer, *root, visible);
    if (dockDrag.dragging) {
        renderer.pushClip(visible.x, visible.y, visible.width, visible.height);
        drawDropIndicator(renderer);
        renderer.popClip();
    }
}

// Draws the contents of the leaves: the central widget and the current dock of each pane. Each
// early return comes before a clip is pushed, so pushes and pops stay in balance.
void DockArea::renderNode(IRenderer& renderer, DockNode& node, const Rect& clip) {
    Rect part;
    if (!detail::intersect(node.rect, clip, part)) return;
    if (node.kind == DockNode::Central) {
        if (!centralWidget) return;
        renderer.pushClip(part.x, part.y, part.width, part.height);
        centralWidget->render(renderer, part);
        renderer.popClip();
    } else if (node.kind == DockNode::Tabs) {
        if (node.current < 0 || static_cast<std::size_t>(node.current) >= node.docks.size()) return;
        DockWidget* dock = node.docks[static_cast<std::size_t>(node.current)];
        Rect shown;
        if (!detail::intersect({dock->pos.x, dock->pos.y, dock->size.width, dock->size.height}, clip, shown))
            return;
        renderer.pushClip(shown.x, shown.y, shown.width, shown.height);
        dock->render(renderer, shown);
        renderer.popClip();
    } else {
        for (std::size_t i = 0; i < node.children.size(); ++i) renderNode(renderer, *node.children[i], clip);
    }
}

// Without a skin the background, handles and tabs are left out, while render still draws the
// contents.
void DockArea::draw(const PaintContext& context) {
    if (skin == nullptr) return;
    IRenderer& renderer = *context.renderer;
    if (skin->hasStyle("DockArea"))
        skin->drawRole(renderer, "DockArea", 0, pos, size, styleKey("DockArea"));
    else
        renderer.fillRect(packColor(skin->styles.palette.window), static_cast<float>(pos.x),
                          static_cast<float>(pos.y), static_cast<float>(size.width),
                          static_cast<float>(size.height));
    drawNode(renderer, *root, context.clip);
}

// Draws what belongs to the tree itself: handles for splits, a body and a tab bar for panes. The
// central node has nothing of its own to draw.
void DockArea::drawNode(IRenderer& renderer, const DockNode& node, const Rect& clip) {
    Rect part;
    if (!detail::intersect(node.rect, clip, part)) return;
    const Rect& r = node.rect;
    if (node.kind == DockNode::Split) {
        const bool styledHandle = skin->hasStyle("DockHandle");
        for (std::size_t i = 0; i + 1 < node.children.size(); ++i) {
            const Rect h = handleRect(&node, static_cast<int>(i));
            if (empty(h)) continue;
            // Hover is not updated while a splitter is dragged, so the dragged handle is named
            // separately to keep its highlight when the pointer runs ahead of it.
            const bool hovered = (&node == hoveredSplit && static_cast<int>(i) == hoveredHandle) ||
                                 (splitterDrag.active && &node == splitterDrag.split &&
                                  static_cast<int>(i) == splitterDrag.handle);
            const int state = hovered ? 1 : 0;
            if (styledHandle) {
                skin->drawRole(renderer, "DockHandle", state, {h.x, h.y}, {h.width, h.height}, {});
            } else if (hovered) {
                Color c = skin->styles.palette.selection;
                c.a = handleHoverAlpha;
                renderer.fillRect(packColor(c), static_cast<float>(h.x), static_cast<float>(h.y),
                                  static_cast<float>(h.width), static_cast<float>(h.height));
            }
        }
        for (const auto& child : node.children) drawNode(renderer, *child, clip);
        return;
    }
    if (node.kind != DockNode::Tabs) return;
    const int bar = node.tabBarRect.height;
    const Pos bodyAt{r.x, r.y + bar};
    const Size body{r.width, std::max(0, r.height - bar)};
    if (skin->hasStyle("DockPane"))
        skin->drawRole(renderer, "DockPane", 0, bodyAt, body, {});
    else
        skin->drawTabPane(renderer, bodyAt, body, false);
    if (!node.docks.empty()) drawTabBar(renderer, node);
}

// Draws each tab from the rectangles of the last layout. The current tab has state 2 even under
// the pointer, another hovered tab 1, the rest 0.
void DockArea::drawTabBar(IRenderer& renderer, const DockNode& pane) {
    const Rect& barRect = pane.tabBarRect;
    if (skin->hasStyle("DockTabBar"))
        skin->drawRole(renderer, "DockTabBar", 0, {barRect.x, barRect.y}, {barRect.width, barRect.height},
                       {});
    const bool styledTab = skin->hasStyle("DockTab");
    const std::string role = styledTab ? "DockTab" : "Tab";
    const float s = detail::scaleOf(skin);
    const int inset = tabInsetPixels();
    const int icon = detail::styleToPixels(iconSizeUnits, s);
    const int spacing = detail::styleToPixels(spacingUnits, s);
    // Widget states 0 to 4 as style states.
    constexpr int styleStateOf[] = {0, 1, 2, 4, 6};
    // Both lists bound the loop, because tree edits clear the rectangles and they are missing
    // until the next layout.
    for (std::size_t i = 0; i < pane.tabRects.size() && i < pane.docks.size(); ++i) {
        const Rect& tab = pane.tabRects[i];
        const DockWidget& dock = *pane.docks[i];
        const auto index = static_cast<std::int32_t>(i);
        const int state = index == pane.current ? 2 : (&pane == hoveredPane && index == hoveredTab ? 1 : 0);
        if (styledTab)
            skin->drawRole(renderer, "DockTab", styleStateOf[state], {tab.x, tab.y}, {tab.width, tab.height},
                           {});
        else
            skin->drawTab(renderer, {tab.x, tab.y}, {tab.width, tab.height}, state);

        // Shrunken tabs can be narrower than their title; the clip keeps it from running into the
        // next tab.
        renderer.pushClip(tab.x, tab.y, tab.width, tab.height);
        const Color color = skin->textColor(role, state, {});
        int x = tab.x + inset;
        const int middle = tab.y + tab.height / 2;
        if (!dock.iconName.empty() && skin->iconLibrary().contains(dock.iconName)) {
            skin->drawIcon(renderer, dock.iconName, {x, middle - icon / 2, icon, icon}, color);
            x += icon + spacing;
        }
        skin->drawText(renderer, {x, middle}, dock.title, 0, 1, color);
        const Rect close = closeButtonRect(&pane, index);
        if (!empty(close)) {
            const bool hovered = &pane == hoveredPane && index == hoveredClose;
            Color glyph = color;
            // The close mark is drawn at three fifths of the text's opacity until the pointer is
            // on it: an alpha of 255 becomes 153.
            if (!hovered) glyph.a = static_cast<std::uint8_t>(glyph.a * 3 / 5);
            if (skin->hasStyle("DockTabClose"))
                skin->drawRole(renderer, "DockTabClose", hovered ? 1 : 0, {close.x, close.y},
                               {close.width, close.height}, {});
            skin->drawText(renderer, {close.x + close.width / 2, close.y + close.height / 2}, "x", 1, 1,
                           glyph);
        }
        renderer.popClip();
    }
}

} // namespace wy::ui
