/*
 * Implements a framed window with a title bar, a close button and one content widget, and a dialog
 * on top of it that reports a result. Sizing goes from the content's hints through resize to
 * layoutContent, which derives the title bar, button and content rectangles from pos and size; hit
 * testing and drawing read these, so a geometry change has to end there. A press begins closing,
 * resizing or moving, mouse moves continue from the geometry saved at the press, and the release
 * ends it. Closing takes the window off its host and then emits closed, after a dialog has emitted
 * its result.
 */
#include "wyui/window.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "skin_internal.h"
#include "wyui/dialog.h"
#include "wyui/push_button.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::clampToInt;
using detail::scaledRound;

constexpr int kTitlePadding = 10; // style units added to the line height
constexpr int kNoSkinLineHeight = 14;
constexpr int kCloseButtonGap = 6;       // style units: the title bar height minus the button side
constexpr int kCloseButtonRight = 3;     // style units between the button and the right border
constexpr float kTitleTextIndent = 8.0f; // style units, truncated

// Left and top edges in, right and bottom out.
bool inside(const Rect& r, const Pos& p) {
    // A rectangle of zero width or height contains no point, which is how a hidden close button
    // stays out of hit tests.
    return p.x >= r.x && std::int64_t{p.x} < std::int64_t{r.x} + r.width && p.y >= r.y &&
           std::int64_t{p.y} < std::int64_t{r.y} + r.height;
}

// The cursor shape of an edge mask: 3 horizontal, 4 vertical, 5 and 6 the diagonals, 0 the arrow.
int cursorOfEdges(std::int32_t mask) {
    // The mask itself is the index: 1 and 2 give the horizontal shape, 4 and 8 the vertical one, 5
    // and 10 one diagonal, 6 and 9 the other. Combinations without a shape, such as 3, give the
    // arrow.
    constexpr int kCursors[] = {0, 3, 3, 0, 4, 5, 6, 0, 4, 6, 5};
    if (mask < 0 || mask > 10) return 0;
    return kCursors[mask];
}

} // namespace

Window::Window(const std::string& title_) : title(title_) {
    horizontalPolicy = SizePolicy::Fixed;
    verticalPolicy = SizePolicy::Fixed;
}

Window::~Window() {
    // Another owner may keep the content alive after the window, so its raw parent pointer must
    // not be left behind.
    if (content) releaseChild(*content);
}

void Window::setContent(std::shared_ptr<Widget> widget) {
    replaceChild(content, std::move(widget));
    // Needed even though setSkin invalidates too: replaceChild skips that call when the content is
    // removed or the window has no skin.
    invalidateLayout();
}

const char* Window::styleRole() const {
    return "Window";
}

bool Window::isPanel() {
    return true;
}

std::int32_t Window::borderPixels() const {
    return scaledRound(borderWidth, detail::scaleOf(skin));
}

std::int32_t Window::marginPixels() const {
    return scaledRound(contentMargin, detail::scaleOf(skin));
}

std::int32_t Window::titleBarHeight() const {
    if (!hasTitleBar) return 0;
    if (skin == nullptr) return kNoSkinLineHeight + kTitlePadding;
    // Only the padding is scaled, the line height is added as it is: 20 at scale 1.5 gives 20 + 15
    // = 35.
    return clampToInt(std::int64_t{skin->lineHeight()} + scaledRound(kTitlePadding, skin->uiScale));
}

Size Window::minimumSizeHint() {
    std::int64_t cw = 0, ch = 0;
    if (content) {
        const Size m = content->minimumSizeHint();
        cw = std::max(m.width, content->minimumSize.width);
        ch = std::max(m.height, content->minimumSize.height);
    }
    const std::int64_t b = borderPixels(), p = marginPixels();
    // Margin and border count on both sides. Content of 100 by 40 with margin 8, border 1 and a
    // title bar of 24 needs 118 by 82.
    return {clampToInt(cw + 2 * p + 2 * b), clampToInt(ch + 2 * p + titleBarHeight() + 2 * b)};
}

Size Window::sizeHint() {
    // The flag decides whether contentSize is in style units or already in pixels.
    const float s = contentSizeScaled ? detail::scaleOf(skin) : 1.0f;
    std::int64_t w = contentSize.width > 0 ? detail::styleToPixels(contentSize.width, s) : contentSize.width;
    std::int64_t h =
        contentSize.height > 0 ? detail::styleToPixels(contentSize.height, s) : contentSize.height;
    // Each axis falls back on its own: a contentSize of 300 by 0 keeps the width and asks the
    // content for the height.
    if (content && (w <= 0 || h <= 0)) {
        const Size c = content->sizeHint();
        if (w <= 0) w = c.width;
        if (h <= 0) h = c.height;
    }
    const std::int64_t b = borderPixels(), p = marginPixels();
    const Size minimum = minimumSizeHint();
    return {std::max(clampToInt(w + 2 * p + 2 * b), minimum.width),
            std::max(clampToInt(h + 2 * p + titleBarHeight() + 2 * b), minimum.height)};
}

// Ignores the offered size. The minimum is stored as preferredSize and acts as the floor, but the
// overlay limit is applied last and wins: minimum 200, wanted 150 and limit 180 give 180.
void Window::resize(const Size&) {
    preferredSize = minimumSizeHint();
    const auto target = [this] {
        const Size wanted = userSized ? userSize : sizeHint();
        return limited(
            {std::max(wanted.width, preferredSize.width), std::max(wanted.height, preferredSize.height)});
    };
    size = target();
    layoutContent();
    // A content that scrolls once limited asks for its bar's room: one more pass settles it.
    if (!userSized) {
        const Size again = target();
        // There is a single repeat, so a content whose hint keeps changing cannot loop here.
        if (again != size) {
            size = again;
            layoutContent();
        }
    }
    layoutDirty = false;
}

Size Window::limited(const Size& wanted) const {
    Size s = wanted;
    // A limit of zero or less leaves that axis unlimited.
    if (overlayLimit.width > 0) s.width = std::min(s.width, overlayLimit.width);
    if (overlayLimit.height > 0) s.height = std::min(s.height, overlayLimit.height);
    return s;
}

void Window::layoutContent() {
    // The rectangles share the coordinate space of pos instead of being relative to the window, so
    // they go stale as soon as pos changes.
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;
    const std::int64_t b = borderPixels(), p = marginPixels(), t = titleBarHeight();
    titleBarRect = {clampToInt(x + b), clampToInt(y + b), clampToInt(std::max<std::int64_t>(0, w - 2 * b)),
                    clampToInt(t)};
    if (hasTitleBar && closable) {
        const float s = detail::scaleOf(skin);
        const std::int64_t g = scaledRound(kCloseButtonGap, s);
        const std::int64_t r = scaledRound(kCloseButtonRight, s);
        const std::int64_t side = t - g;
        // With x 100, width 300, border 1, title bar 24 and scale 1, the side is 24 - 6 = 18 and
        // the left edge is 100 + 300 - 1 - 18 - 3 = 378.
        closeButtonRect = {clampToInt(x + w - b - side - r), clampToInt(y + b + g / 2), clampToInt(side),
                           clampToInt(side)};
    } else {
        closeButtonRect.width = 0;
        closeButtonRect.height = 0;
    }
    if (content) {
        detail::moveTo(*content, {clampToInt(x + b + p), clampToInt(y + b + t + p)});
        const Size inner{clampToInt(std::max<std::int64_t>(0, w - 2 * b - 2 * p)),
                         clampToInt(std::max<std::int64_t>(0, h - 2 * b - t - 2 * p))};
        // Stored first so that an override of resize can already read it; the base version then
        // sets a size from its own policies.
        content->size = inner;
        content->resize(inner);
    }
}

std::int32_t Window::resizeEdgesAt(const Pos& point) {
    if (!resizable) return 0;
    const float s = detail::scaleOf(skin);
    const std::int64_t m = scaledRound(resizeMargin, s);
    const std::int64_t px = point.x, py = point.y;
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;
    // The grab zone reaches the margin beyond the frame. Points further out must be dropped here,
    // because their distances below turn negative and would pass as close to an edge.
    if (px < x - m || px >= x + w + m || py < y - m || py >= y + h + m) return 0;
    const std::int64_t e = scaledRound(resizeEdgeWidth, s);
    const std::int64_t c = scaledRound(resizeCornerSize, s);
    // Distances are zero on the outermost pixel inside each edge, hence the - 1 on the right and
    // bottom.
    const std::int64_t dl = px - x, dt = py - y, dr = x + w - 1 - px, db = y + h - 1 - py;
    // Corners go first because they reach further than the edge bands may. With corner size 12 and
    // edge width 4, a point 10 from the left and 2 from the top resizes both edges, not just the
    // top.
    if (dl < c && dt < c) return WindowEdge::Left | WindowEdge::Top;
    if (dr < c && dt < c) return WindowEdge::Right | WindowEdge::Top;
    if (dl < c && db < c) return WindowEdge::Left | WindowEdge::Bottom;
    if (dr < c && db < c) return WindowEdge::Right | WindowEdge::Bottom;
    std::int32_t mask = 0;
    if (dl < e) mask |= WindowEdge::Left;
    if (dr < e) mask |= WindowEdge::Right;
    if (dt < e) mask |= WindowEdge::Top;
    if (db < e) mask |= WindowEdge::Bottom;
    // The title bar's top band moves the window; the band above the title bar still resizes.
    if (mask == WindowEdge::Top && hasTitleBar && movable && inside(titleBarRect, point)) return 0;
    return mask;
}

bool Window::contains(const Pos& p) {
    // Includes the grab margin outside the frame, so that a press there can still reach the
    // window.
    return Widget::contains(p) || resizeEdgesAt(p) != 0;
}

std::shared_ptr<Widget> Window::childAt(const Pos& p) {
    // Edges take precedence over the content, which would otherwise swallow a press in the resize
    // band.
    if (resizeEdgesAt(p) != 0) return shared_from_this();
    if (!Widget::contains(p)) return nullptr;
    if (content)
        if (std::shared_ptr<Widget> hit = content->childAt(p)) return hit;
    return shared_from_this();
}

int Window::cursorAt(const Pos& p) {
    // During a drag the shape follows the grabbed edge, wherever the pointer is.
    if (resizeEdges != 0) return cursorOfEdges(resizeEdges);
    if (hasTitleBar && closable && inside(closeButtonRect, p)) return 0;
    const std::int32_t mask = resizeEdgesAt(p);
    if (mask != 0) return cursorOfEdges(mask);
    if (!content) return 0;
    const std::shared_ptr<Widget> hit = content->childAt(p);
    return hit ? hit->cursorAt(p) : 0;
}

void Window::setActive(bool value) {
    if (value == active) return;
    active = value;
    update();
}

void Window::setSkin(Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
    // A null skin is passed on too, unlike in replaceChild.
    if (content) content->setSkin(newSkin);
}

void Window::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    if (content) content->moveBy(delta);
    // The title bar and button rectangles are absolute and have to be rebuilt from the new pos.
    layoutContent();
}

void Window::collectFocusChain(std::vector<Widget*>& chain) {
    if (content) content->collectFocusChain(chain);
}

void Window::mousePress(const MouseEvent& event) {
    const Pos p = event.pos;
    // The button lies inside the title bar and may overlap a resize corner, so it is tested before
    // both.
    if (hasTitleBar && closable && inside(closeButtonRect, p)) {
        closePressed = true;
        closeButtonState = WidgetState::Pressed;
        update();
        return;
    }
    const std::int32_t mask = resizeEdgesAt(p);
    if (mask != 0) {
        resizeEdges = mask;
        pressPos = p;
        // The drag is computed from this snapshot and pressPos rather than step by step, so
        // clamped moves add up to no drift.
        pressGeometry = {pos.x, pos.y, size.width, size.height};
        return;
    }
    if (hasTitleBar && movable && inside(titleBarRect, p)) {
        moving = true;
        lastMousePos = p;
        pressPos = p;
        pressGeometry = {pos.x, pos.y, size.width, size.height};
    }
}

void Window::mouseMove(const MouseEvent& event) {
    const Pos p = event.pos;
    if (resizeEdges != 0) {
        // The minimum is limited as well, so it cannot force the window past the overlay's size.
        const Size minimum = limited(minimumSizeHint());
        const std::int64_t dx = std::int64_t{p.x} - pressPos.x, dy = std::int64_t{p.y} - pressPos.y;
        const std::int64_t X = pressGeometry.x, Y = pressGeometry.y;
        const std::int64_t W = pressGeometry.width, H = pressGeometry.height;
        std::int64_t x = X, y = Y, w = W, h = H;
        if ((resizeEdges & WindowEdge::Right) != 0) w = std::max<std::int64_t>(W + dx, minimum.width);
        if ((resizeEdges & WindowEdge::Bottom) != 0) h = std::max<std::int64_t>(H + dy, minimum.height);
        // The right edge stays put. With X 100, W 300, dx 250 and minimum 120, the width becomes
        // 120 and x becomes 280, so the right edge is still at 400.
        if ((resizeEdges & WindowEdge::Left) != 0) {
            w = std::max<std::int64_t>(W - dx, minimum.width);
            x = X + W - w;
        }
        if ((resizeEdges & WindowEdge::Top) != 0) {
            h = std::max<std::int64_t>(H - dy, minimum.height);
            y = Y + H - h;
        }
        const Rect next{clampToInt(x), clampToInt(y), clampToInt(w), clampToInt(h)};
        // Leaves before userSized is set, so a move that changes nothing does not pin the size.
        if (next == Rect{pos.x, pos.y, size.width, size.height}) return;
        // Repaints the old area; the second update after layoutContent covers the new one.
        update();
        preferredSize = minimum;
        // From now on resize starts from userSize and no longer from sizeHint.
        userSized = true;
        pos = {next.x, next.y};
        size = {next.width, next.height};
        userSize = size;
        layoutContent();
        update();
        return;
    }
    if (moving) {
        // Follows the pointer from where the drag began, kept inside the root so the title bar stays
        // reachable; the grab point stays under the pointer once it comes back.
        std::int64_t x = std::int64_t{pressGeometry.x} + p.x - pressPos.x;
        std::int64_t y = std::int64_t{pressGeometry.y} + p.y - pressPos.y;
        if (overlayLimit.width > 0 && overlayLimit.height > 0) {
            // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
            // An overlay 800 wide lets a window of 300 move from 0 to 500; a window wider than the
            // overlay stays at 0.
            x = std::clamp<std::int64_t>(
                x, 0, std::max<std::int64_t>(std::int64_t{overlayLimit.width} - size.width, 0));
            y = std::clamp<std::int64_t>(
                y, 0, std::max<std::int64_t>(std::int64_t{overlayLimit.height} - size.height, 0));
        }
        const Pos delta{clampToInt(x - pos.x), clampToInt(y - pos.y)};
        lastMousePos = p;
        if (delta == Pos{0, 0}) return;
        update();
        moveBy(delta);
        lastMousePos = p;
        update();
        return;
    }
    if (hasTitleBar && closable) {
        // Gives 0 off the button, 1 over it and 2 over it while held. Sliding off keeps
        // closePressed, so coming back shows 2 again.
        const std::int32_t hover = inside(closeButtonRect, p) ? (closePressed ? 1 : 0) + 1 : 0;
        if (hover != closeButtonState) {
            closeButtonState = hover;
            update();
        }
    }
}

void Window::mouseRelease(const MouseEvent& event) {
    // Copied because the drag state is cleared before close runs, so slots of closed find no drag
    // in progress.
    const bool pressedClose = closePressed;
    resizeEdges = 0;
    closePressed = false;
    moving = false;
    if (hasTitleBar && closable && pressedClose && inside(closeButtonRect, event.pos)) {
        close();
        // Nothing may touch the window after close, since its slots can release the last
        // reference.
        return;
    }
    closeButtonState = inside(closeButtonRect, event.pos) ? WidgetState::Hover : WidgetState::Normal;
    update();
}

void Window::removeFromHost() {
    PopupHost* host_ = overlayHost != nullptr ? overlayHost : findPopupHost();
    // The host may drop its reference here, so callers hold their own until closed has been
    // emitted.
    if (host_ != nullptr) host_->removeWindow(this);
    closed.emit();
}

void Window::close() {
    // Empty for a window no shared pointer owns: it then goes on without a reference.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    removeFromHost();
}

void Window::draw(const PaintContext& context) {
    if (skin == nullptr) return;
    IRenderer& renderer = *context.renderer;
    const std::string role = styleRole();
    // The virtual styleRole gives a Dialog its own look through the same code.
    skin->drawWindow(renderer, pos, size, role, styleKey(role), active);
    if (hasTitleBar) {
        skin->drawWindowTitle(renderer, {titleBarRect.x, titleBarRect.y},
                              {titleBarRect.width, titleBarRect.height}, active);
        const auto indent = static_cast<std::int64_t>(kTitleTextIndent * skin->uiScale);
        const Pos anchor{clampToInt(titleBarRect.x + indent),
                         clampToInt(std::int64_t{titleBarRect.y} + titleBarRect.height / 2)};
        constexpr int kLeft = 0, kMiddle = 1;
        skin->drawText(renderer, anchor, title, kLeft, kMiddle, skin->windowTitleTextColor(active));
        if (closable) {
            const Rect& r = closeButtonRect;
            skin->drawWindowButton(renderer, {r.x, r.y}, {r.width, r.height}, closeButtonState);
            constexpr int kCentre = 1;
            skin->drawText(
                renderer,
                {clampToInt(std::int64_t{r.x} + r.width / 2), clampToInt(std::int64_t{r.y} + r.height / 2)},
                "x", kCentre, kMiddle, skin->windowButtonTextColor(closeButtonState));
        }
    }
}

void Window::render(IRenderer& renderer, const Rect& clip) {
    // A false result skips the content as well.
    if (!detail::renderOwnRect(*this, renderer, clip)) return;
    if (content) content->render(renderer, clip);
}

// ---- Dialog ---------------------------------------------------------------------------------------------

Dialog::Dialog(const std::string& title_) : Window(title_) {}

Dialog::~Dialog() = default;

const char* Dialog::styleRole() const {
    return "Dialog";
}

void Dialog::done(int r) {
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    // Set before the signals so that their slots can read it. Only 1 counts as accepted; any other
    // value, such as the 0 from cancel, emits rejected. finished follows with the code, and the
    // window leaves its host last.
    result = r;
    if (r == 1)
        accepted.emit();
    else
        rejected.emit();
    finished.emit(r);
    removeFromHost();
}

bool Dialog::activate() {
    if (defaultButton == nullptr) return false;
    // A slot may close the dialog and with it the button.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const std::shared_ptr<Widget> keepButton = defaultButton->weak_from_this().lock();
    // Emits the signal directly, without sending the button a press and release.
    defaultButton->clicked.emit();
    return true;
}

bool Dialog::cancel() {
    done(0);
    return true;
}

} // namespace wy::ui
