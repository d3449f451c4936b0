/*
 * Drives one widget tree and the stack of popups and windows above it: it routes input, tracks
 * focus, hover and press, runs the layout and paints into a backing store. The stack runs from
 * bottom to top, so the last item is drawn last and hit first. Focus, hover and press are weak
 * references, locked before each use, because a handler may destroy the widget it runs in. Changes
 * mostly just set flags or add dirty rectangles; the next render lays out first, then paints and
 * clears them. Calls into widgets can alter the stack, so loops around them index it afresh and
 * hold the widget they work on.
 */
#include "wyui/ui_root.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "wyui/skin.h"

namespace wy::ui {

namespace {

// Stored in a widget's focusState to tell how it got the focus. mouseMove turns the Tab and
// program values into the mouse one, which ends the keyboard indication. reasonNone goes to a
// widget losing the focus, and also to the first control focusTopWindow picks.
constexpr int reasonNone = 0;
constexpr int reasonMouse = 1;
constexpr int reasonTab = 2;
constexpr int reasonProgram = 3;

Rect rectOf(const Widget& w) {
    return {w.pos.x, w.pos.y, w.size.width, w.size.height};
}

// Null stays null; any other widget must already be owned by a shared_ptr, or shared_from_this
// throws.
std::shared_ptr<Widget> sharedOf(Widget* w) {
    return w == nullptr ? nullptr : w->shared_from_this();
}

// focusChangedWithin on a widget and each of its ancestors, innermost first.
void notifyUpwards(Widget* start, Widget* newFocus) {
    for (Widget* w = start; w != nullptr; w = w->parent) {
        const std::shared_ptr<Widget> hold = w->weak_from_this().lock(); // the call may release it
        w->focusChangedWithin(newFocus);
    }
}

} // namespace

// The plain pointer and the weak reference have to change together, since liveOwner judges one by
// the other.
void OverlayItem::setOwner(Widget* newOwner) {
    owner = newOwner;
    ownerRef = newOwner == nullptr ? std::weak_ptr<Widget>() : newOwner->weak_from_this();
}

Widget* OverlayItem::liveOwner() const {
    if (owner == nullptr) return nullptr;
    if (!ownerRef.expired()) return owner;
    // An expired reference that was once taken shares an ownership block; an empty one (an owner that
    // had no weak self-reference) does not, and then the plain pointer is all there is.
    const std::weak_ptr<Widget> empty;
    // Two references are equivalent when neither orders before the other. An expired one still has
    // its ownership block and so orders apart from an empty one, which expired() alone cannot
    // tell.
    const bool wasTaken = ownerRef.owner_before(empty) || empty.owner_before(ownerRef);
    return wasTaken ? nullptr : owner;
}

UiRoot::UiRoot() = default;

// Members go in reverse order of declaration: items, pressed, focus, hover, the dirty list, the
// backing store, the root widget, the signal.
UiRoot::~UiRoot() = default;

// Null is accepted: render and handleEvent then do nothing. The new tree gets its size in the next
// updateLayout, not here.
void UiRoot::setRoot(std::shared_ptr<Widget> widget) {
    root = std::move(widget);
    if (root) {
        root->host = this;
        root->popupHost = this;
        if (skin != nullptr) root->setSkin(skin);
    }
    layoutPending = true;
    fullRepaint = true;
}

void UiRoot::invalidateAll() {
    layoutPending = true;
    fullRepaint = true;
}

// An unchanged size costs nothing, so this may be called for every frame without forcing a layout.
void UiRoot::setSize(int width, int height) {
    if (size == Size{width, height}) return;
    size = {width, height};
    layoutPending = true;
    fullRepaint = true;
}

// The rectangle is cut to the root first: one at x -10 with width 50 becomes x 0 with width 40,
// and one wholly outside is dropped. render paints the union of the requests, not each rectangle.
void UiRoot::requestRepaint(const Rect& r) {
    // 64-bit edges: no widget position can make the clip overflow.
    const std::int64_t x0 = std::max<std::int64_t>(r.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(r.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{r.x} + r.width, size.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{r.y} + r.height, size.height);
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return;
    const Rect clipped{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                       static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
    dirtyRects.push_back(clipped);
    // Bounds without an area mean nothing is dirty yet. Otherwise they grow to cover both: {0, 0,
    // 10, 10} and {50, 20, 10, 10} become {0, 0, 60, 30}. Both lie inside the root, so these
    // 32-bit sums hold.
    if (dirtyBounds.width > 0 && dirtyBounds.height > 0) {
        const std::int32_t left = std::min(dirtyBounds.x, clipped.x);
        const std::int32_t top = std::min(dirtyBounds.y, clipped.y);
        const std::int32_t right = std::max(dirtyBounds.x + dirtyBounds.width, clipped.x + clipped.width);
        const std::int32_t bottom = std::max(dirtyBounds.y + dirtyBounds.height, clipped.y + clipped.height);
        dirtyBounds = {left, top, right - left, bottom - top};
    } else {
        dirtyBounds = clipped;
    }
}

// A widget is queued once however often it asks; entries whose widget has died lock to null and
// match nothing.
void UiRoot::requestTick(const std::shared_ptr<Widget>& widget) {
    if (!widget) return;
    for (const std::weak_ptr<Widget>& queued : tickRequests)
        if (queued.lock() == widget) return;
    tickRequests.push_back(widget);
}

void UiRoot::tickWidgets(float seconds) {
    // Taken out first: a tick may ask again, or close the window that holds the widget.
    const std::vector<std::weak_ptr<Widget>> due = std::exchange(tickRequests, {});
    // One request gives one tick, so a widget that animates has to ask again from its tick, which
    // puts it into the new list for the next call.
    for (const std::weak_ptr<Widget>& entry : due)
        if (const std::shared_ptr<Widget> widget = entry.lock()) widget->tick(seconds);
}

// The root is laid out first, because popups are judged by where their owners end up and windows
// are limited by the root's size. Items that are dirty on their own account follow, without a pass
// over the root.
void UiRoot::updateLayout() {
    if (root && (layoutPending || root->layoutDirty)) {
        root->pos = {0, 0};
        root->resize(size);
        // A popup follows nothing: the ones whose anchor this pass moved or removed close, the rest stay
        // open through status, label and panel updates.
        closeDisplacedPopups();
        // Windows follow the root's size: each is limited to it and kept inside on all four sides, so
        // that its title bar and its buttons stay reachable.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::shared_ptr<Widget> w = items[i].widget;
            if (!w) continue;
            // An item is resized here just when the limit changed; attach has already given new
            // items the current one. The position is checked in either case, as the item's size
            // may have changed since.
            if (w->overlayLimit != size) {
                w->overlayLimit = size;
                w->resize(w->size);
            }
            keepInside(*w);
        }
        layoutPending = false;
        fullRepaint = true;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::shared_ptr<Widget> w = items[i].widget;
        if (!w || !w->layoutDirty) continue;
        w->resize(w->size);
        requestRepaint(rectOf(*w));
    }
}

// Climbs to the topmost parent and accepts the root or the widget of an item. A widget taken out
// of its parent is its own top and so counts as gone, even while someone still holds it.
bool UiRoot::inTree(const Widget& widget) const {
    const Widget* top = &widget;
    while (top->parent != nullptr) top = top->parent;
    if (top == root.get()) return true;
    for (const OverlayItem& item : items)
        if (item.widget.get() == top) return true;
    return false;
}

// A popup is displaced when its owner has died, has left the tree, or no longer has the rectangle
// noted at opening. Closing a popup can make the owner of its sub-popup fail the same test further
// up the stack.
bool UiRoot::closeDisplacedPopups() {
    bool removed = false;
    // Bottom up, so that a sub-popup is judged after the popup it was opened from.
    for (std::size_t i = 0; i < items.size();) {
        const OverlayItem& item = items[i];
        bool displaced = false;
        // The plain pointer is just compared with null here; whether the owner still exists is
        // left to liveOwner.
        if (item.popup && item.owner != nullptr) {
            // A popup opened at a point (no owner) has nothing to follow and stays.
            const Widget* owner = item.liveOwner();
            displaced = owner == nullptr || !inTree(*owner) || rectOf(*owner) != item.ownerRect;
        }
        if (!displaced) {
            // The index moves on just when the item stays, since erasing shifts the next item into
            // this slot.
            ++i;
            continue;
        }
        // The area is requested before the erase, after which the item reference is no longer
        // valid.
        if (item.widget) requestRepaint(rectOf(*item.widget));
        eraseItem(i);
        removed = true;
    }
    if (removed) fullRepaint = true;
    return removed;
}

// Returns true when something was painted. False covers both the cases where nothing can be drawn
// and the idle frame, in which the stored picture is presented again.
bool UiRoot::render(IRenderer& renderer) {
    if (!root || size.width <= 0 || size.height <= 0) return false;
    if (!backingStore) backingStore = renderer.createBackingStore();
    if (!backingStore) return false;
    if (backingStore->resize(size.width, size.height)) fullRepaint = true; // new surface: content undefined
    if (clearWholeTarget) fullRepaint = true;
    // Has to run before the fullRepaint test below, because the layout may set that flag or add
    // dirty rectangles.
    updateLayout();

    Rect clip{0, 0, size.width, size.height};
    if (!fullRepaint) {
        if (dirtyRects.empty()) {
            backingStore->present(renderer, targetFramebuffer, size.width, size.height);
            return false;
        }
        clip = dirtyBounds;
    }

    // Held for the frame: a widget's render may release the root or an item.
    const std::shared_ptr<Widget> tree = root;
    backingStore->beginPaint(renderer);
    if (clearWholeTarget) {
        renderer.clear(background);
    } else {
        // A partial repaint clears just the dirty area; the rest of the backing store keeps its
        // content from earlier frames.
        renderer.pushClip(clip.x, clip.y, clip.width, clip.height);
        renderer.fillRect(background, static_cast<float>(clip.x), static_cast<float>(clip.y),
                          static_cast<float>(clip.width), static_cast<float>(clip.height));
        renderer.popClip();
    }
    tree->render(renderer, clip);

    // Only the topmost modal window dims what lies below it, the lower modal windows included.
    const Widget* dimmedBelow = nullptr;
    // The widget is remembered rather than its index, because the stack may change while the items
    // below are drawn.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i].modal && items[i].window) {
            dimmedBelow = items[i].widget.get();
            break;
        }
    }
    bool dimmed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::shared_ptr<Widget> w = items[i].widget;
        // The dim layer goes in right before that window. With modal A, a popup and modal B from
        // bottom to top, it covers the root, A and the popup, but not B.
        if (!dimmed && dimmedBelow != nullptr && w.get() == dimmedBelow) {
            renderer.pushClip(clip.x, clip.y, clip.width, clip.height);
            renderer.fillRect(modalDim, static_cast<float>(clip.x), static_cast<float>(clip.y),
                              static_cast<float>(clip.width), static_cast<float>(clip.height));
            renderer.popClip();
            dimmed = true;
        }
        if (w) w->render(renderer, clip);
    }
    // Drawing that the renderer still holds back has to reach the backing store before painting
    // into it ends.
    renderer.flush();
    backingStore->endPaint();

    // Requests made while painting are dropped with these; harmless when every frame clears the target.
    dirtyRects.clear();
    fullRepaint = false;
    dirtyBounds = {};
    backingStore->present(renderer, targetFramebuffer, size.width, size.height);
    return true;
}

// Gives the index of the highest popup or -1. The index is signed for that reason, and callers
// must test for -1 before casting it to an unsigned type.
long UiRoot::topmostPopup() const {
    for (long i = static_cast<long>(items.size()) - 1; i >= 0; --i)
        if (items[static_cast<std::size_t>(i)].popup) return i;
    return -1;
}

long UiRoot::topmostWindow() const {
    for (long i = static_cast<long>(items.size()) - 1; i >= 0; --i)
        if (items[static_cast<std::size_t>(i)].window) return i;
    return -1;
}

// Items with an index below this one are shut off from mouse presses; those above it, such as a
// popup opened from the modal window, stay usable.
long UiRoot::topmostModal() const {
    for (long i = static_cast<long>(items.size()) - 1; i >= 0; --i)
        if (items[static_cast<std::size_t>(i)].modal) return i;
    return -1;
}

// Finds the highest item that contains p; an index of -1 means that no item does. The item's own
// contains decides, so a window takes the point even where it has no child.
UiRoot::Hit UiRoot::hitTest(const Pos& p) {
    Hit hit;
    for (long i = static_cast<long>(items.size()) - 1; i >= 0; --i) {
        if (static_cast<std::size_t>(i) >= items.size()) continue; // a contains may change the stack
        const std::shared_ptr<Widget> w = items[static_cast<std::size_t>(i)].widget;
        if (w && w->contains(p)) {
            hit.index = i;
            break;
        }
    }
    // Read after the loop, since a contains call may have changed the stack.
    hit.modalIndex = topmostModal();
    return hit;
}

// Unless someone else holds the widget, it is destroyed when this function returns, after the
// erase is complete, so its destructor meets a stack that no longer lists it.
void UiRoot::eraseItem(std::size_t index) {
    // The widget may be destroyed with its item; it must not go while its own call is running.
    const std::shared_ptr<Widget> hold = items[index].widget;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

void UiRoot::updateHover(const Pos& p) {
    // While a press is held, the pressed widget stays the hover target.
    if (const std::shared_ptr<Widget> held = pressed.lock()) {
        if (hover.lock() != held) hover = held;
        return;
    }
    std::shared_ptr<Widget> next;
    const Hit hit = hitTest(p);
    // When a modal window blocks the point, next stays null, and the widget hovered before is told
    // to leave.
    if (!hit.blocked()) {
        if (hit.index != -1 && static_cast<std::size_t>(hit.index) < items.size()) {
            const std::shared_ptr<Widget> itemWidget = items[static_cast<std::size_t>(hit.index)].widget;
            next = itemWidget->childAt(p);
        }
        // An item whose childAt finds nothing lets the point through to the root tree.
        if (!next && root) next = root->childAt(p);
    }
    const std::shared_ptr<Widget> old = hover.lock();
    if (next == old) return;
    // The old widget leaves before the new one enters, and hover is changed after both calls, so
    // it still names the old widget while they run.
    if (old) {
        old->leave(p);
        old->update();
    }
    if (next) {
        next->enter(p);
        next->update();
    }
    hover = next;
}

// A held press answers first, so the cursor does not change when a drag leaves the widget.
// Otherwise the stack is asked from the top, then the root tree; 0 is the answer when nothing is
// hit.
int UiRoot::cursorAt(const Pos& p) {
    if (const std::shared_ptr<Widget> held = pressed.lock()) return held->cursorAt(p);
    // Modal blocking does not apply here; the item widget answers, not its child.
    for (long i = static_cast<long>(items.size()) - 1; i >= 0; --i) {
        if (static_cast<std::size_t>(i) >= items.size()) continue;
        const std::shared_ptr<Widget> w = items[static_cast<std::size_t>(i)].widget;
        if (w && w->childAt(p)) return w->cursorAt(p);
    }
    if (!root) return 0;
    const std::shared_ptr<Widget> hit = root->childAt(p);
    return hit ? hit->cursorAt(p) : 0;
}

// Keys and text go to the focused widget, mouse events by position or to the pressed widget.
// Without a root the event is dropped, even if items are open.
void UiRoot::handleEvent(const Event& event) {
    if (!root) return;
    switch (event.type) {
    case EventType::KeyPress:
        keyPress(event.key);
        break;
    case EventType::KeyRelease:
        // The locked pointer keeps the widget alive through its handler and the update after it;
        // the other input cases do the same.
        if (const std::shared_ptr<Widget> f = focus.lock()) {
            f->keyRelease(event.key);
            f->update();
        }
        break;
    case EventType::MousePress:
        mousePress(event.mouse);
        break;
    case EventType::MouseRelease:
        mouseRelease(event.mouse);
        break;
    case EventType::MouseMove:
        mouseMove(event.mouse);
        break;
    case EventType::Wheel:
        wheel(event.mouse);
        break;
    case EventType::TextInput:
        if (const std::shared_ptr<Widget> f = focus.lock()) {
            f->textInput(event.text);
            f->update();
        }
        break;
    case EventType::Navigate:
        navigator.navigate(event.nav);
        break;
    }
}

// Escape is offered to a popup on top of the stack, then to the topmost window; Tab moves the
// focus; what remains goes to the focused widget.
void UiRoot::keyPress(const KeyEvent& key) {
    if (key.key == Key::Escape && !items.empty()) {
        const long popupIndex = topmostPopup();
        // A popup that lies below a window is not closed by Escape; the window is asked instead.
        if (popupIndex != -1 && static_cast<std::size_t>(popupIndex) == items.size() - 1) {
            // Reaches this very item either way: it is the highest one with this owner, and with a
            // null owner closePopup takes the topmost popup.
            closePopup(items[static_cast<std::size_t>(popupIndex)].liveOwner());
            return;
        }
        const long windowIndex = topmostWindow();
        if (windowIndex != -1) {
            const OverlayItem& item = items[static_cast<std::size_t>(windowIndex)];
            const std::shared_ptr<Widget> window = item.widget;
            // Copied before cancel is called, because that call may remove the item the reference
            // points to.
            const bool modal = item.modal;
            if (window && window->cancel()) return;
            // A modal window swallows the key even when it does not handle it.
            if (modal) return;
        }
    }
    if (key.key == Key::Tab) {
        focusNext(key.shift ? -1 : 1);
        return;
    }
    const std::shared_ptr<Widget> f = focus.lock();
    if (!f) return;
    f->keyPress(key);
    f->update();
    // A widget that gave up hasFocus in its own handler is dropped properly here, unless the
    // handler has already moved the focus elsewhere.
    if (!f->hasFocus && focus.lock() == f) dropFocus(f);
}

// The widget must not be null and must be the focused one, for focus is reset whatever is passed.
// Its focusOut runs while focus still names it; the ancestors are told after the reset.
void UiRoot::dropFocus(const std::shared_ptr<Widget>& widget) {
    widget->focusState = reasonNone;
    widget->focusOut();
    widget->update();
    focus.reset();
    notifyUpwards(widget.get(), nullptr);
}

// Handles a press that hit no item and returns true when the root tree should still get it. A
// press that dismisses popups is used up by that, so it does not also click what lies beneath.
bool UiRoot::pressOutsideItems(const Pos& p, long modalIndex) {
    const long popupIndex = topmostPopup();
    if (popupIndex == -1) return modalIndex == -1;
    // An owner destroyed while its popup is open counts as none.
    Widget* owner = items[static_cast<std::size_t>(popupIndex)].liveOwner();
    if (owner != nullptr && owner->contains(p)) return modalIndex == -1; // the owner handles its popup itself
    bool removed = false;
    // Goes from the top down, so that an erase does not shift the items still to be visited.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (i >= items.size() || !items[i].popup) continue;
        if (items[i].widget) requestRepaint(rectOf(*items[i].widget));
        eraseItem(i);
        removed = true;
    }
    if (removed) fullRepaint = true;
    // With a modal item open the focus stays where it is; otherwise dismissing popups also clears
    // it.
    if (topmostModal() == -1) setFocus(nullptr, reasonNone, false);
    return false;
}

void UiRoot::mousePress(const MouseEvent& mouse) {
    // Must come first: pressRootTree takes its target from hover, not from the position.
    updateHover(mouse.pos);
    if (!items.empty()) {
        const Hit hit = hitTest(mouse.pos);
        // With a window, a modal window and a popup at indexes 0, 1 and 2, a press on the window
        // is swallowed (0 < 1), while one on the popup goes through.
        if (hit.index != -1 && hit.index < hit.modalIndex) return; // below a modal window: swallowed
        if (hit.index == -1) {
            if (pressOutsideItems(mouse.pos, hit.modalIndex)) pressRootTree(mouse);
            return;
        }
        std::size_t index = static_cast<std::size_t>(hit.index);
        const std::shared_ptr<Widget> itemWidget = items[index].widget;
        if (items[index].popup) {
            // A click in a popup changes neither the focus nor the order.
            if (const std::shared_ptr<Widget> target = itemWidget->childAt(mouse.pos)) {
                pressed = target;
                target->mousePress(mouse);
                target->update();
            }
            return;
        }
        if (items[index].window) {
            // Raising moves the item to the end: pressing A in A, B, C leaves B, C, A. After that
            // index names another item, so the code below goes on with itemWidget.
            if (index != items.size() - 1) {
                OverlayItem item = std::move(items[index]);
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
                items.push_back(std::move(item));
                fullRepaint = true;
            }
            refreshActiveFlags();
            if (const std::shared_ptr<Widget> target = itemWidget->childAt(mouse.pos)) {
                // Forced, so that a control that already has the focus gets focusIn again on each
                // click.
                setFocus(target, reasonMouse, true);
                pressed = target;
                target->mousePress(mouse);
                target->update();
            }
            return;
        }
    }
    pressRootTree(mouse);
}

void UiRoot::pressRootTree(const MouseEvent& mouse) {
    const std::shared_ptr<Widget> hovered = hover.lock();
    if (!hovered) {
        // A press on nothing in the root tree takes the focus away and leaves no pressed widget
        // behind.
        if (const std::shared_ptr<Widget> old = focus.lock()) dropFocus(old);
        return;
    }
    // Whatever was hit in the root tree takes the focus: acceptsFocus is not asked.
    const std::shared_ptr<Widget> old = focus.lock();
    if (old == hovered) {
        hovered->focusState = reasonMouse;
        hovered->focusIn();
        hovered->update();
    } else {
        if (old) {
            old->focusState = reasonNone;
            old->focusOut();
            old->update();
        }
        hovered->focusState = reasonMouse;
        hovered->focusIn();
        hovered->update();
        focus = hovered;
        // Both chains learn of the new focus, the old widget's first, so an ancestor common to
        // both is told twice.
        notifyUpwards(old.get(), hovered.get());
        notifyUpwards(hovered.get(), hovered.get());
    }
    pressed = hovered;
    hovered->mousePress(mouse);
    hovered->update();
}

void UiRoot::mouseRelease(const MouseEvent& mouse) {
    if (const std::shared_ptr<Widget> held = pressed.lock()) {
        held->mouseRelease(mouse);
        held->update();
    }
    // Cleared before updateHover, which would otherwise keep the hover on the released widget
    // instead of finding what is under the mouse now.
    pressed.reset();
    updateHover(mouse.pos);
}

void UiRoot::mouseMove(const MouseEvent& mouse) {
    // Moving the mouse turns the keyboard focus indication off without moving the focus.
    if (const std::shared_ptr<Widget> f = focus.lock();
        f && f->hasFocus && (f->focusState == reasonTab || f->focusState == reasonProgram)) {
        f->focusState = reasonMouse;
        f->update();
    }
    updateHover(mouse.pos);
    // During a press the pressed widget gets the moves even when the mouse is outside it. A merely
    // hovered widget gets no update call and has to ask for a repaint itself if the move changes
    // its look.
    if (const std::shared_ptr<Widget> held = pressed.lock()) {
        held->mouseMove(mouse);
        held->update();
    } else if (const std::shared_ptr<Widget> hovered = hover.lock()) {
        hovered->mouseMove(mouse);
    }
}

// Starts at the hovered widget and climbs through its parents until one reports the wheel as
// handled; just that one is updated.
void UiRoot::wheel(const MouseEvent& mouse) {
    const std::shared_ptr<Widget> hovered = hover.lock();
    for (Widget* w = hovered.get(); w != nullptr; w = w->parent) {
        const std::shared_ptr<Widget> hold = w->weak_from_this().lock();
        if (w->wheel(mouse)) {
            w->update();
            return;
        }
    }
}

// Each item is told, popups too, but true goes just to the topmost window.
void UiRoot::refreshActiveFlags() {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const long topWindow = topmostWindow(); // re-read: setActive may change the stack
        const std::shared_ptr<Widget> w = items[i].widget;
        if (w) w->setActive(static_cast<long>(i) == topWindow);
    }
}

// Null clears the focus. If the widget already has it, focusIn is repeated when forced or when the
// reason differs. On a change, focusOut and focusIn run while focus still names the old widget,
// and the ancestors hear of it afterwards.
void UiRoot::setFocus(std::shared_ptr<Widget> widget, int reason, bool force) {
    const std::shared_ptr<Widget> old = focus.lock();
    if (old == widget) {
        if (widget && (force || widget->focusState != reason)) {
            widget->focusState = reason;
            widget->focusIn();
            widget->update();
        }
        return;
    }
    if (old) {
        old->focusState = reasonNone;
        old->focusOut();
        old->update();
    }
    if (widget) {
        widget->focusState = reason;
        widget->focusIn();
        widget->update();
    }
    focus = widget;
    notifyUpwards(old.get(), widget.get());
    notifyUpwards(widget.get(), widget.get());
}

// Tab stays within the topmost window, modal or not, and uses the root tree when no window is
// open; popups do not count as a scope.
void UiRoot::focusNext(int step) {
    const long windowIndex = topmostWindow();
    const std::shared_ptr<Widget> scope =
        windowIndex != -1 ? items[static_cast<std::size_t>(windowIndex)].widget : root;
    if (!scope) return;
    std::vector<Widget*> chain;
    scope->collectFocusChain(chain);
    if (chain.empty()) {
        if (const std::shared_ptr<Widget> f = focus.lock()) dropFocus(f);
        return;
    }
    const std::shared_ptr<Widget> current = focus.lock();
    const auto found = std::find(chain.begin(), chain.end(), current.get());
    Widget* target = nullptr;
    if (current && found != chain.end()) {
        const auto n = static_cast<long>(chain.size());
        const long i = found - chain.begin();
        // Adding n before the second remainder wraps negative steps: from entry 0 of 3, a step of
        // -1 gives (-1 + 3) % 3 = 2, the last entry.
        target = chain[static_cast<std::size_t>(((i + step) % n + n) % n)];
    } else {
        // With the focus outside the chain, or nowhere, a forward step starts at the first entry
        // and a backward step at the last.
        target = step > 0 ? chain.front() : chain.back();
    }
    // The chain is used unfiltered: Tab asks neither canTakeFocus nor ensureVisible.
    setFocus(sharedOf(target), reasonTab, false);
}

// Without a window the focus is left alone; a window that has nothing to focus clears it.
void UiRoot::focusTopWindow() {
    const long windowIndex = topmostWindow();
    if (windowIndex == -1) return;
    const std::shared_ptr<Widget> window = items[static_cast<std::size_t>(windowIndex)].widget;
    if (!window) return;
    std::vector<Widget*> chain;
    window->collectFocusChain(chain);
    setFocus(chain.empty() ? nullptr : sharedOf(chain.front()), reasonNone, false);
}

void UiRoot::keepInside(Widget& w) {
    // Before the root has a size, clamping would send each item to 0, so positions are left as
    // given.
    if (size.width <= 0 || size.height <= 0) return;
    const auto inside = [](std::int32_t at, std::int32_t length, std::int32_t rootLength) {
        // In a root 800 wide, an item 300 wide may start at 500 at most, so one at 650 moves left
        // by 150. An item wider than the root gets 0 and stays at the left or top edge.
        const std::int64_t last = std::max<std::int64_t>(std::int64_t{rootLength} - length, 0);
        return std::clamp<std::int64_t>(at, 0, last);
    };
    const std::int64_t x = inside(w.pos.x, w.size.width, size.width);
    const std::int64_t y = inside(w.pos.y, w.size.height, size.height);
    if (x != w.pos.x || y != w.pos.y)
        w.moveBy({static_cast<std::int32_t>(x - w.pos.x), static_cast<std::int32_t>(y - w.pos.y)});
}

// Has to come before the first sizeHint, because widgets such as the tool bar measure themselves
// with the skin they are given here.
void UiRoot::attach(Widget& widget) {
    widget.host = this;
    widget.popupHost = this;
    widget.overlayLimit = size;
    if (skin != nullptr) widget.setSkin(skin);
}

void UiRoot::placePopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor, bool sideways) {
    OverlayItem item;
    item.widget = popup;
    item.setOwner(owner);
    // A snapshot from the time of opening; closeDisplacedPopups compares it with the owner's later
    // rectangle.
    if (owner != nullptr) item.ownerRect = rectOf(*owner);
    item.popup = true;
    item.anchor = anchor;
    item.sideways = sideways;
    items.push_back(std::move(item));
    attach(*popup);
    // The size has to be settled before the edges are tested below.
    popup->resize(popup->sizeHint());

    // Callers place a popup below or beside its anchor; only the right and bottom edges are tested, and
    // the clamp never goes below 0 (a popup placed at a negative position stays there).
    const std::int64_t x = popup->pos.x, y = popup->pos.y;
    const std::int64_t w = popup->size.width, h = popup->size.height;
    const std::int64_t fitX = std::max<std::int64_t>(std::int64_t{size.width} - w, 0);
    const std::int64_t fitY = std::max<std::int64_t>(std::int64_t{size.height} - h, 0);
    const bool overRight = x + w > size.width;
    const bool overBottom = y + h > size.height;
    const bool hasAnchor = anchor.width > 0 && anchor.height > 0;
    // With the anchor at y 560 and a popup 120 high, the popup goes to 440 and ends where the
    // anchor begins. If there is no room above, it is pushed up from the bottom edge instead.
    const auto aboveAnchor = [&] { return anchor.y - h >= 0 ? anchor.y - h : fitY; };
    std::int64_t newX = x, newY = y;
    // Without an anchor area there is nothing to keep uncovered, so the popup just slides back
    // inside.
    if (!hasAnchor) {
        if (overRight) newX = fitX;
        if (overBottom) newY = fitY;
    } else if (overRight) {
        // A sideways popup flips to the other side of its anchor: with the anchor at x 650 and a
        // width of 200 it goes to 450. Vertically it slides rather than jumping above, since it
        // stands beside the anchor.
        if (sideways) {
            newX = anchor.x - w >= 0 ? anchor.x - w : fitX;
            if (overBottom) newY = fitY;
        } else {
            newX = fitX;
            if (overBottom) newY = aboveAnchor();
        }
    } else if (overBottom) {
        newY = sideways ? fitY : aboveAnchor();
    }
    // moveBy is used rather than setting pos, so that a popup with children can carry them along.
    if (newX != x || newY != y)
        popup->moveBy({static_cast<std::int32_t>(newX - x), static_cast<std::int32_t>(newY - y)});
    requestRepaint(rectOf(*popup));
}

void UiRoot::showPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor) {
    // A popup below a window is not replaced.
    const long top = topmostPopup();
    if (top != -1 && static_cast<std::size_t>(top) == items.size() - 1) {
        if (items.back().widget) requestRepaint(rectOf(*items.back().widget));
        eraseItem(items.size() - 1);
    }
    placePopup(std::move(popup), owner, anchor, false);
}

// The popups already open stay, so a chain of them can build up, and this one is placed beside its
// anchor.
void UiRoot::showSubPopup(std::shared_ptr<Widget> popup, Widget* owner, const Rect& anchor) {
    placePopup(std::move(popup), owner, anchor, true);
}

void UiRoot::addWindow(std::shared_ptr<Widget> window, bool modal) {
    OverlayItem item;
    item.widget = window;
    // A window is its own owner, so closePopup called with the window finds this item, unless a
    // popup opened for that window lies higher.
    item.setOwner(window.get());
    item.modal = modal;
    item.window = true;
    items.push_back(std::move(item));
    attach(*window);
    const auto fit = [](std::int32_t rootLength, std::int32_t length) {
        return std::max<std::int64_t>(std::int64_t{rootLength} - length, 0);
    };
    if (window->pos == Pos{0, 0}) {
        // Exactly at the origin: centred.
        window->resize(window->sizeHint());
        // Half of the spare room on each axis: a 300 by 200 window in an 800 by 600 root moves to
        // 250, 200. An axis with no spare room stays at 0.
        const Pos delta{static_cast<std::int32_t>(fit(size.width, window->size.width) / 2),
                        static_cast<std::int32_t>(fit(size.height, window->size.height) / 2)};
        if (delta != Pos{0, 0}) window->moveBy(delta);
    }
    window->resize(window->sizeHint());
    keepInside(*window);
    fullRepaint = true;
    // The first control gets the focus without the keyboard indication.
    focusTopWindow();
    refreshActiveFlags();
}

// The pointer is just compared, not followed, and one that matches no item is ignored. When
// another window remains, the focus goes to its first control; when just popups remain, it is not
// moved.
void UiRoot::removeWindow(Widget* window) {
    const auto it = std::find_if(items.begin(), items.end(),
                                 [window](const OverlayItem& item) { return item.widget.get() == window; });
    if (it == items.end()) return;
    eraseItem(static_cast<std::size_t>(it - items.begin()));
    fullRepaint = true;
    // With the stack empty the focus stays where it was (inside the window it expires with it).
    if (items.empty()) return;
    if (topmostWindow() != -1) focusTopWindow();
    refreshActiveFlags();
}

// With an owner, the highest item of that owner goes, whatever its kind; with null, the topmost
// popup. Finding none is not an error.
void UiRoot::closePopup(Widget* owner) {
    long index = -1;
    if (owner != nullptr) {
        for (long i = static_cast<long>(items.size()) - 1; i >= 0; --i) {
            if (items[static_cast<std::size_t>(i)].liveOwner() == owner) {
                index = i;
                break;
            }
        }
    } else {
        index = topmostPopup();
    }
    if (index == -1) return;
    const auto i = static_cast<std::size_t>(index);
    if (items[i].widget) requestRepaint(rectOf(*items[i].widget));
    eraseItem(i);
}

std::shared_ptr<Widget> UiRoot::topPopup() {
    const long index = topmostPopup();
    return index == -1 ? nullptr : items[static_cast<std::size_t>(index)].widget;
}

// A window already on top, or an unknown one, changes nothing, the focus included. After a real
// raise the focus goes to the window's first control, whereas a mouse press focuses the control
// that was hit.
void UiRoot::raiseWindow(Widget* window) {
    const auto it = std::find_if(items.begin(), items.end(),
                                 [window](const OverlayItem& item) { return item.widget.get() == window; });
    if (it == items.end() || it == items.end() - 1) return;
    OverlayItem item = std::move(*it);
    items.erase(it);
    items.push_back(std::move(item));
    fullRepaint = true;
    focusTopWindow();
    refreshActiveFlags();
}

Widget* UiRoot::rootWidget() {
    return root.get();
}

std::shared_ptr<Widget> UiRoot::focusWidget() {
    return focus.lock();
}

// Focus set by the program counts as keyboard-like until the mouse moves. It is not forced, so
// repeating the call with the same reason in place does not repeat focusIn.
void UiRoot::setFocus(std::shared_ptr<Widget> widget) {
    setFocus(std::move(widget), reasonProgram, false);
}

// Popups and windows count alike here, so the higher of the two wins; null means that just the
// root tree is left.
std::shared_ptr<Widget> UiRoot::topInputWidget() {
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].popup || items[i].window) return items[i].widget;
    return nullptr;
}

void UiRoot::closeTopPopup() {
    const long index = topmostPopup();
    if (index == -1) return;
    // If the popup has no owner, or its owner has died, this passes null and closePopup picks the
    // topmost popup itself.
    closePopup(items[static_cast<std::size_t>(index)].liveOwner());
}

void UiRoot::notifyEscapeUnhandled() {
    escapeUnhandled.emit();
}

} // namespace wy::ui
