/*
 * Draws a titled frame around a single optional content widget and sizes itself to fit both. The
 * title sits on the top frame line, so the frame starts half a title line below the box's top and
 * leaves a gap for the text and an optional icon. sizeHint, resize and draw share the same helpers
 * for frame width, insets and title width, which keeps what is measured in step with what is
 * drawn. These helpers read the skin, so a new skin invalidates the layout; without one, fixed
 * sizes are used and nothing is drawn by draw.
 */
#include "wyui/group_box.h"

#include <algorithm>
#include <cstdint>

#include "layout_util.h"
#include "skin_internal.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

constexpr const char* kRole = "GroupBox";
// Pixels, used as they are: without a skin no scale is applied to this height.
constexpr int kNoSkinLineHeight = 16;
constexpr int kNoSkinIconSize = 14; // also style units when the font has no line height
constexpr int kTitlePadding = 4;    // style units on each side of the title, and the icon's gap

using detail::clampToInt;
using detail::scaledRound;

// trunc(v × S + 0.5): the margins and the 4-unit spacings round this way, the frame width does not.
std::int32_t halfUp(std::int32_t v, float scale) {
    return detail::styleToPixels(v, scale);
}

} // namespace

GroupBox::GroupBox(const std::string& title_) : title(title_) {}

// The content is shared and may outlive the box, so it is released first.
GroupBox::~GroupBox() {
    if (content) releaseChild(*content);
}

void GroupBox::setContent(std::shared_ptr<Widget> widget) {
    replaceChild(content, std::move(widget));
    invalidateLayout();
}

// Kept in style units and scaled in insets, so a change of scale needs no new call.
void GroupBox::setMargins(int left, int top, int right, int bottom) {
    marginLeft = left;
    marginTop = top;
    marginRight = right;
    marginBottom = bottom;
    invalidateLayout();
}

// At least 1 pixel in every case, even when the style asks for a border of 0. A styled skin
// supplies the width through the Normal state; otherwise it is one scaled unit.
std::int32_t GroupBox::frameWidth() const {
    if (skin == nullptr) return 1;
    if (!skin->styled) return std::max(1, scaledRound(1, skin->uiScale));
    const StateStyle& normal = skin->styles.resolve(kRole, styleKey(kRole))[StyleState::Normal];
    return std::max(1, scaledRound(normal.borderWidth, skin->uiScale));
}

// 0 without a title, which lets insets fall back to the bare frame width at the top.
std::int32_t GroupBox::titleLineHeight() const {
    if (title.empty()) return 0;
    return skin == nullptr ? kNoSkinLineHeight : skin->lineHeight();
}

// Distances from the box's edges to the content, returned through the parameters. The title shares
// the top strip with the frame, so the larger of the two counts, not their sum: a scaled margin of
// 8, a frame of 1 and a title line of 16 give a top of 24, or 9 without the title.
void GroupBox::insets(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                      std::int32_t& bottom) const {
    const float s = detail::scaleOf(skin);
    const std::int64_t fw = frameWidth();
    left = clampToInt(fw + halfUp(marginLeft, s));
    top = clampToInt(std::int64_t{halfUp(marginTop, s)} + std::max<std::int64_t>(fw, titleLineHeight()));
    right = clampToInt(fw + halfUp(marginRight, s));
    bottom = clampToInt(fw + halfUp(marginBottom, s));
}

// Empty unless there is a title, a styled skin and an icon name that the library holds. Measuring
// and drawing both go through this test, so no room is kept for an icon that cannot be drawn.
std::string GroupBox::titleIcon() const {
    if (title.empty() || skin == nullptr || !skin->styled) return {};
    const std::string& name = skin->styles.resolve(kRole, styleKey(kRole))[StyleState::Normal].icon;
    if (name.empty() || !skin->iconLibrary().contains(name)) return {};
    return name;
}

std::int32_t GroupBox::iconSize() const {
    if (skin == nullptr) return kNoSkinIconSize;
    const int line = skin->lineHeight();
    return line >= 1 ? line : scaledRound(kNoSkinIconSize, skin->uiScale);
}

std::int32_t GroupBox::iconGap() const {
    return halfUp(kTitlePadding, detail::scaleOf(skin));
}

// Width of the gap the title needs in the frame: the text with padding on both sides, plus the
// icon and its gap. Text of 50 with a padding of 4 takes 58; an icon of 16 with a gap of 4 makes
// it 78.
std::int64_t GroupBox::titleNeed(const std::string& icon) const {
    if (skin == nullptr) return 0;
    std::int64_t need =
        std::int64_t{skin->textWidth(title)} + 2 * std::int64_t{halfUp(kTitlePadding, skin->uiScale)};
    if (!icon.empty()) need += std::int64_t{iconSize()} + iconGap();
    return need;
}

// The title and the content share the same horizontal insets, so the wider one decides. Content 60
// wide under a title needing 78, with insets of 5 on both sides, gives 88. The title's height is
// already part of the top inset.
Size GroupBox::sizeHint() {
    std::int64_t cw = 0, ch = 0;
    if (content) {
        const Size hint = content->sizeHint();
        cw = std::max({content->preferredSize.width, content->minimumSize.width, hint.width});
        ch = std::max({content->preferredSize.height, content->minimumSize.height, hint.height});
    }
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    insets(left, top, right, bottom);
    // Without a skin the title has no width to measure.
    if (skin != nullptr && !title.empty()) cw = std::max(cw, titleNeed(titleIcon()));
    return {clampToInt(std::int64_t{left} + right + cw), clampToInt(std::int64_t{top} + ch + bottom)};
}

// The offered size can only enlarge the box, and only along an axis whose policy grows; a smaller
// offer leaves it at its hint.
void GroupBox::resize(const Size& offered) {
    Size hint = sizeHint();
    if (detail::grows(horizontalPolicy)) hint.width = std::max(hint.width, offered.width);
    if (detail::grows(verticalPolicy)) hint.height = std::max(hint.height, offered.height);
    size = {std::max({preferredSize.width, minimumSize.width, hint.width}),
            std::max({preferredSize.height, minimumSize.height, hint.height})};
    if (content) {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        insets(left, top, right, bottom);
        // Moved before it is resized, because content that is a container places its children from
        // its position during resize. It is offered the whole inner area, never a negative length.
        detail::moveTo(*content,
                       {clampToInt(std::int64_t{pos.x} + left), clampToInt(std::int64_t{pos.y} + top)});
        content->resize({clampToInt(std::max<std::int64_t>(0, std::int64_t{size.width} - left - right)),
                         clampToInt(std::max<std::int64_t>(0, std::int64_t{size.height} - top - bottom))});
    }
    layoutDirty = false;
}

void GroupBox::setSkin(Skin* newSkin) {
    skin = newSkin;
    invalidateLayout();
    if (content) content->setSkin(newSkin);
}

// The qualified contains calls use Widget's own test and bypass any override. When the content
// gives no hit, for instance over the frame or title, the box itself is returned.
std::shared_ptr<Widget> GroupBox::childAt(const Pos& p) {
    if (!Widget::contains(p)) return nullptr;
    if (content && content->Widget::contains(p))
        if (std::shared_ptr<Widget> hit = content->childAt(p)) return hit;
    return shared_from_this();
}

void GroupBox::moveBy(const Pos& delta) {
    Widget::moveBy(delta);
    if (content) content->moveBy(delta);
}

// The box does not enter the chain itself; it passes the call on to its content.
void GroupBox::collectFocusChain(std::vector<Widget*>& chain) {
    if (content) content->collectFocusChain(chain);
}

void GroupBox::render(IRenderer& renderer, const Rect& clip) {
    if (!detail::renderOwnRect(*this, renderer, clip)) return;
    if (content) content->render(renderer, clip);
}

void GroupBox::draw(const PaintContext& context) {
    if (skin == nullptr) return;
    IRenderer& renderer = *context.renderer;
    const std::string key = styleKey(kRole);
    const float s = skin->uiScale;
    const std::int64_t fw = frameWidth();
    // Moves the frame down to the middle of the title line and shortens it by as much, so the
    // bottom edge stays put. With a line of 16, a box at y 100 and 80 high gets a frame at 108
    // that is 72 high, still ending at 180.
    const std::int64_t half = title.empty() ? 0 : titleLineHeight() / 2;
    const std::string icon = titleIcon();
    // The gap is measured from the box's left edge, not from the screen, and stays 0 wide without
    // a title.
    std::int64_t gapStart = 0, gapWidth = 0;
    if (!title.empty()) {
        gapStart = fw + halfUp(marginLeft, s);
        gapWidth = titleNeed(icon);
    }
    skin->drawGroupBox(renderer, {pos.x, clampToInt(pos.y + half)},
                       {size.width, clampToInt(std::int64_t{size.height} - half)}, clampToInt(gapStart),
                       clampToInt(gapWidth), key);
    if (title.empty()) return;

    const Color color =
        skin->styled ? skin->styles.resolve(kRole, key)[StyleState::Normal].textColor : skin->colors.text;
    // One padding inside the start of the gap, matching the padding counted in titleNeed.
    std::int64_t tx = std::int64_t{pos.x} + fw + halfUp(marginLeft, s) + halfUp(kTitlePadding, s);
    // The frame's top line; the icon is centred on it and the text is drawn at the same height.
    const std::int64_t cy = std::int64_t{pos.y} + half;
    if (!icon.empty()) {
        const std::int64_t side = iconSize();
        skin->drawIcon(renderer, icon,
                       {clampToInt(tx), clampToInt(cy - side / 2), clampToInt(side), clampToInt(side)},
                       color);
        // Moves past the same icon width and gap that titleNeed added.
        tx += side + iconGap();
    }
    constexpr int kLeft = 0, kMiddle = 1;
    skin->drawText(renderer, {clampToInt(tx), clampToInt(cy)}, title, kLeft, kMiddle, color);
}

} // namespace wy::ui
