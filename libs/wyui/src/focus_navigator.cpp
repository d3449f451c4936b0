/*
 * Moves input focus between widgets in answer to navigation events. navigate() hands an action to
 * performAction() and tries a direction in stages: the top input widget, the focused widget
 * itself, its neighbour link, then a search through the focus chain of the enclosing scope. That
 * search follows chain order in a linear scope and otherwise scores candidates by the distance
 * between centres. A chosen widget gets focus through moveFocusTo(), which also asks its ancestors
 * to bring it into view. No focus state is kept here: the host is asked for the current focus on
 * each event.
 */
#include "wyui/focus_navigator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace wy::ui {

namespace {

constexpr int actionActivate = 1;
constexpr int actionCancel = 2;
constexpr int actionStepBack = 3;
constexpr int actionStepForward = 4;

constexpr int directionUp = 1;
constexpr int directionDown = 2;
constexpr int directionLeft = 3;
constexpr int directionRight = 4;

// No real score reaches this: the search starts with it as the best.
constexpr double noScore = 1e30;

// Half a length, rounded down.
std::int64_t halfDown(std::int64_t v) {
    // Plain division rounds toward zero, so negative values take their own path: -3 gives -((3 +
    // 1) / 2) = -2, not -1.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// Starts at the parent, so the widget itself is not asked; one refusing ancestor at any depth is
// enough, and a widget without a parent passes.
bool ancestorsAllow(const Widget& w) {
    for (Widget* p = w.parent; p != nullptr; p = p->parent)
        if (!p->childrenCanTakeFocus()) return false;
    return true;
}

} // namespace

FocusNavigator::Host::~Host() = default;

// The filter for both chain searches in navigate(). The current focus is excluded so that a search
// cannot pick the widget it started from, and a widget with no area is passed over.
bool FocusNavigator::eligible(Widget& candidate, const Widget* focus) {
    return &candidate != focus && candidate.acceptsFocus() && !candidate.disabled &&
           candidate.canTakeFocus() && ancestorsAllow(candidate) && candidate.size.width >= 1 &&
           candidate.size.height >= 1;
}

void FocusNavigator::moveFocusTo(Widget& widget) {
    // The shared pointer keeps the widget alive while setFocus() runs. The widget must already be
    // owned by a shared_ptr, or shared_from_this() throws.
    const std::shared_ptr<Widget> target = widget.shared_from_this();
    host->setFocus(target);
    const Rect rect{target->pos.x, target->pos.y, target->size.width, target->size.height};
    // The innermost ancestor is asked first, then outward to the root, so nested containers each
    // get a chance to show the same rectangle.
    for (Widget* a = target->parent; a != nullptr; a = a->parent) a->ensureVisible(rect);
}

void FocusNavigator::focusFirst() {
    Widget* root = host->rootWidget();
    std::vector<Widget*> chain;
    if (root != nullptr) root->collectFocusChain(chain);
    if (chain.empty()) {
        host->setFocus(nullptr);
        return;
    }
    // Two passes over the chain: the first takes only widgets marked preferredFocus, the second
    // takes the first one that can take focus. If both find nothing, the front of the chain is
    // used, which exists because an empty chain has returned above.
    Widget* chosen = nullptr;
    for (Widget* w : chain) {
        if (w->preferredFocus && w->canTakeFocus() && ancestorsAllow(*w)) {
            chosen = w;
            break;
        }
    }
    if (chosen == nullptr) {
        for (Widget* w : chain) {
            if (w->canTakeFocus() && ancestorsAllow(*w)) {
                chosen = w;
                break;
            }
        }
    }
    moveFocusTo(chosen != nullptr ? *chosen : *chain.front());
}

void FocusNavigator::navigate(const NavigationEvent& event) {
    // An action wins over a direction: when both are set, the direction is ignored.
    if (event.action != 0) {
        performAction(event.action);
        return;
    }
    const int direction = event.direction;
    // The range check also protects the neighbours index below, which is direction - 1.
    if (direction < directionUp || direction > directionRight || host->rootWidget() == nullptr) return;
    // An open popup or window takes every navigation event.
    if (const std::shared_ptr<Widget> top = host->topInputWidget()) {
        // The result decides only whether to redraw; the event ends here even when the top widget
        // declines it.
        if (top->canNavigate(direction) && top->navigate(event)) top->update();
        return;
    }
    const std::shared_ptr<Widget> focus = host->focusWidget();
    if (!focus) {
        focusFirst();
        return;
    }
    // A capturing widget is offered the event without the canNavigate() question, and focus stays
    // put even if it does nothing with it.
    if (focus->capturesNavigation()) {
        if (focus->navigate(event)) focus->update();
        return;
    }
    if (focus->canNavigate(direction) && focus->navigate(event)) {
        focus->update();
        return;
    }
    // The slots run up, down, left, right from index 0, so right (4) reads slot 3. The link is
    // weak: if it has expired, refuses focus or is disabled, control falls through to the search.
    if (const std::shared_ptr<Widget> link =
            focus->neighbours[static_cast<std::size_t>(direction - 1)].lock();
        link && link->acceptsFocus() && !link->disabled) {
        moveFocusTo(*link);
        return;
    }

    Widget* scope = nullptr;
    // The walk begins at the focused widget, so a focused scope is its own scope; the nearest
    // flagged one wins over those further out.
    for (Widget* w = focus.get(); w != nullptr; w = w->parent) {
        if (w->navigationScope) {
            scope = w;
            break;
        }
    }
    const bool flaggedScope = scope != nullptr;
    if (scope == nullptr) scope = host->rootWidget();
    if (scope == nullptr) return;
    std::vector<Widget*> chain;
    scope->collectFocusChain(chain);

    // Only left and right are linear; up and down in the same scope still use the scored search
    // below.
    if (flaggedScope && scope->linearNavigation &&
        (direction == directionLeft || direction == directionRight)) {
        const auto found = std::find(chain.begin(), chain.end(), focus.get());
        if (found == chain.end()) return;
        const long i = found - chain.begin();
        const long stepBy = direction == directionRight ? 1 : -1;
        // No wrap at either end.
        for (long j = i + stepBy; j >= 0 && j < static_cast<long>(chain.size()); j += stepBy) {
            Widget* candidate = chain[static_cast<std::size_t>(j)];
            if (eligible(*candidate, focus.get())) {
                moveFocusTo(*candidate);
                return;
            }
        }
        return;
    }

    const bool vertical = direction == directionUp || direction == directionDown;
    // Coordinates are widened to 64 bits so that sums such as fx + fw cannot overflow int.
    const std::int64_t fx = focus->pos.x, fy = focus->pos.y, fw = focus->size.width, fh = focus->size.height;
    const std::int64_t fcx = fx + halfDown(fw), fcy = fy + halfDown(fh);
    Widget* best = nullptr;
    bool bestOverlaps = false;
    double bestScore = noScore;
    for (Widget* candidate : chain) {
        if (!eligible(*candidate, focus.get())) continue;
        const std::int64_t kx = candidate->pos.x, ky = candidate->pos.y;
        const std::int64_t kw = candidate->size.width, kh = candidate->size.height;
        const std::int64_t kcx = kx + halfDown(kw), kcy = ky + halfDown(kh);
        // Centres are compared strictly, so a candidate level with the focus on the travel axis is
        // on neither side and is skipped.
        const bool onSide = direction == directionUp     ? kcy < fcy
                            : direction == directionDown ? kcy > fcy
                            : direction == directionLeft ? kcx < fcx
                                                         : kcx > fcx;
        if (!onSide) continue;
        const std::int64_t mainDistance = vertical ? std::llabs(kcy - fcy) : std::llabs(kcx - fcx);
        const std::int64_t crossDistance = vertical ? std::llabs(kcx - fcx) : std::llabs(kcy - fcy);
        // Ends are exclusive: touching edges do not overlap.
        const bool overlaps = vertical ? std::max(fx, kx) < std::min(fx + fw, kx + kw)
                                       : std::max(fy, ky) < std::min(fy + fh, ky + kh);
        // Lower is better. With the focus spanning x 0 to 10, a candidate below it at x 8 to 18
        // overlaps (8 < 10) and uses overlapWeight; one at x 10 to 20 does not (10 < 10 fails) and
        // uses separateWeight. The weight applies to sideways distance only.
        const double score = static_cast<double>(mainDistance) +
                             static_cast<double>(crossDistance) * (overlaps ? overlapWeight : separateWeight);
        // Any overlapping candidate beats every other; ties keep the earlier one in the chain.
        const bool better = overlaps != bestOverlaps ? overlaps : score < bestScore;
        if (better) {
            best = candidate;
            bestOverlaps = overlaps;
            bestScore = score;
        }
    }
    if (best != nullptr) moveFocusTo(*best);
}

void FocusNavigator::performAction(int action) {
    switch (action) {
    case actionActivate: {
        if (const std::shared_ptr<Widget> top = host->topInputWidget()) {
            if (top->activate()) top->update();
            return;
        }
        const std::shared_ptr<Widget> focus = host->focusWidget();
        if (focus && focus->activate()) {
            focus->update();
            // Asked only after activate() has reported success, so a refused activation leaves the
            // focus where it is.
            if (Widget* next = focus->focusAfterActivate()) moveFocusTo(*next);
        }
        return;
    }
    case actionCancel: {
        if (const std::shared_ptr<Widget> top = host->topInputWidget()) {
            // The popup is closed only if its widget did not use the cancel itself.
            if (!top->cancel()) host->closeTopPopup();
            return;
        }
        const std::shared_ptr<Widget> focus = host->focusWidget();
        if (focus) {
            if (focus->cancel()) {
                focus->update();
                return;
            }
            // Begins with the focused widget, then goes up, and the nearest one to name a target
            // decides. With no focus or no target the host is told instead.
            for (Widget* w = focus.get(); w != nullptr; w = w->parent) {
                if (Widget* next = w->focusAfterCancel()) {
                    moveFocusTo(*next);
                    return;
                }
            }
        }
        host->notifyEscapeUnhandled();
        return;
    }
    case actionStepBack:
    case actionStepForward: {
        const std::shared_ptr<Widget> focus = host->focusWidget();
        const int delta = action == actionStepBack ? -1 : 1;
        // The step climbs from the focus until some widget accepts it, and only that one is
        // redrawn. Without a focus the loop never runs.
        for (Widget* w = focus.get(); w != nullptr; w = w->parent) {
            if (w->step(delta)) {
                w->update();
                return;
            }
        }
        return;
    }
    default:
        return;
    }
}

} // namespace wy::ui
