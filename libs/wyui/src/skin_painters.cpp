// The skin's painters of each visual part, in both modes, the frame painters and the knob textures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "skin_internal.h"
#include "wyui/renderer.h"
#include "wyui/skin.h"

namespace wy::ui {

namespace {

using detail::scaledRound;

// Replaces the text colour on a pressed arrow button, which in sprite mode is filled with the
// opaque selection colour.
constexpr Color kPressedArrow{0x10, 0x12, 0x14, 0xff};
// Used for hover and pressed alike, and only in sprite mode.
constexpr Color kWindowButtonHot{0xc0, 0x39, 0x2b, 0xff};

// Put on the selection colour where the fill must fully cover what lies beneath, whatever alpha
// the skin colour carries.
constexpr std::uint8_t kOpaque = 255;
// Sprite-mode alphas of the fills over the skin colours.
constexpr std::uint8_t kTabPaneIdleFrameAlpha = 120;
// The three tab alphas rank the states over one background colour: hover is the most solid at 220,
// idle is 170 and disabled is 110.
constexpr std::uint8_t kTabHoverAlpha = 220;
constexpr std::uint8_t kTabDisabledAlpha = 110;
constexpr std::uint8_t kTabIdleAlpha = 170;
constexpr std::uint8_t kGrooveAlpha = 180;
constexpr std::uint8_t kGrooveDisabledAlpha = 90;
constexpr std::uint8_t kDimmedAlpha = 128;
constexpr std::uint8_t kArrowButtonAlpha = 200;
constexpr std::uint8_t kArrowButtonDisabledAlpha = 110;

// Replaces the alpha rather than multiplying it, so a translucent skin colour can come out more
// solid than it was.
Color withAlpha(Color c, std::uint8_t a) {
    c.a = a;
    return c;
}

// Takes 64 bits so that position and size sums can be formed without overflow before they become
// float. Whole pixels stay exact up to 16,777,216.
float f(std::int64_t v) {
    return static_cast<float>(v);
}

void fill(IRenderer& renderer, Color color, float x, float y, float w, float h) {
    renderer.fillRect(packColor(color), x, y, w, h);
}

void fillBox(IRenderer& renderer, Color color, Pos pos, Size size) {
    fill(renderer, color, f(pos.x), f(pos.y), f(size.width), f(size.height));
}

// Also true for negative sizes, so a fill computed from a value below its minimum paints nothing.
bool empty(Size size) {
    return size.width < 1 || size.height < 1;
}

// The fill behind a sprite-mode arrow button: the selection while pressed, the background otherwise.
void fillArrowButton(IRenderer& renderer, const SkinColors& colors, Pos pos, Size size, int widgetState) {
    if (widgetState == WidgetState::Pressed)
        fillBox(renderer, withAlpha(colors.selection, kOpaque), pos, size);
    else if (widgetState == WidgetState::Disabled)
        fillBox(renderer, withAlpha(colors.background, kArrowButtonDisabledAlpha), pos, size);
    else
        fillBox(renderer, withAlpha(colors.background, kArrowButtonAlpha), pos, size);
}

// The centred square of side `side` in a W × W box at (x, y).
struct Square {
    float x, y, side;
};
// The margin is split evenly: side 12.48 in a box of 16 starts 1.76 in from the left and from the
// top.
Square centred(float x, float y, float box, float side) {
    return {x + (box - side) / 2, y + (box - side) / 2, side};
}

} // namespace

// ---- role painters
// -----------------------------------------------------------------------------------------

void Skin::drawToolButton(IRenderer& renderer, Pos pos, Size size, int widgetState,
                          const std::string& objectKey) const {
    if (styled) {
        drawRole(renderer, "ToolButton", styleStateOf(widgetState), pos, size, objectKey);
        return;
    }
    // A push button stands in here. States from Focused upwards are drawn as Normal, so a focused
    // tool button looks idle in sprite mode.
    drawPushButton(renderer, pos, size,
                   widgetState >= WidgetState::Focused ? WidgetState::Normal : widgetState, std::string());
}

void Skin::drawPanel(IRenderer& renderer, Pos pos, Size size) const {
    if (styled) {
        drawRole(renderer, "Panel", StyleState::Normal, pos, size, std::string());
        return;
    }
    fillBox(renderer, colors.panel, pos, size);
    // The edge sprites are optional; a negative index leaves just the plain fill.
    if (panelEdgeSprite >= 0) drawStripBox(renderer, -1, panelSideSprite, panelEdgeSprite, pos, size, 0);
}

void Skin::drawMenu(IRenderer& renderer, Pos pos, Size size) const {
    if (styled)
        drawRole(renderer, "Menu", StyleState::Normal, pos, size, std::string());
    else
        drawPanel(renderer, pos, size);
}

void Skin::drawMenuBar(IRenderer& renderer, Pos pos, Size size) const {
    if (styled)
        drawRole(renderer, "MenuBar", StyleState::Normal, pos, size, std::string());
    else
        fillBox(renderer, colors.panel, pos, size);
}

void Skin::drawToolBar(IRenderer& renderer, Pos pos, Size size, const std::string& objectKey) const {
    if (styled)
        drawRole(renderer, "ToolBar", StyleState::Normal, pos, size, objectKey);
    else
        fillBox(renderer, colors.panel, pos, size);
}

void Skin::drawMenuBarItem(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        drawRole(renderer, "MenuBarItem", styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    // The range test relies on the order of the WidgetState values: a state placed between Hover
    // and Focused would be highlighted too.
    if (widgetState >= WidgetState::Hover && widgetState <= WidgetState::Focused)
        fillBox(renderer, colors.selection, pos, size);
}

void Skin::drawMenuItem(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        drawRole(renderer, "MenuItem", styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    if (widgetState >= WidgetState::Hover && widgetState <= WidgetState::Focused)
        fillBox(renderer, colors.selection, pos, size);
}

// The role comes from the caller and counts only in styled mode; in sprite mode all windows are
// plain panels, active or not.
void Skin::drawWindow(IRenderer& renderer, Pos pos, Size size, const std::string& role,
                      const std::string& objectKey, bool active) const {
    if (styled)
        drawRole(renderer, role, active ? StyleState::Active : StyleState::Normal, pos, size, objectKey);
    else
        drawPanel(renderer, pos, size);
}

void Skin::drawWindowTitle(IRenderer& renderer, Pos pos, Size size, bool active) const {
    // An active title in sprite mode is filled with the selection made opaque, so it stands out
    // from the panel colour used for an inactive one.
    if (styled)
        drawRole(renderer, "WindowTitle", active ? StyleState::Active : StyleState::Normal, pos, size,
                 std::string());
    else
        fillBox(renderer, active ? withAlpha(colors.selection, kOpaque) : colors.panel, pos, size);
}

void Skin::drawWindowButton(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        drawRole(renderer, "WindowButton", styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    // In the other states nothing is painted, so whatever was drawn under the button shows
    // through.
    if (widgetState == WidgetState::Hover || widgetState == WidgetState::Pressed)
        fillBox(renderer, kWindowButtonHot, pos, size);
}

void Skin::drawDialogButtonBox(IRenderer& renderer, Pos pos, Size size) const {
    // Sprite mode paints nothing here and leaves the window's own fill visible.
    if (styled) drawRole(renderer, "DialogButtonBox", StyleState::Normal, pos, size, std::string());
}

void Skin::drawTabPane(IRenderer& renderer, Pos pos, Size size, bool focused) const {
    if (styled) {
        drawRole(renderer, "TabPane", focused ? StyleState::Focus : StyleState::Normal, pos, size,
                 std::string());
        return;
    }
    fillBox(renderer, colors.panel, pos, size);
    // One pixel at any scale.
    const Color frame = focused ? colors.selection : withAlpha(colors.text, kTabPaneIdleFrameAlpha);
    const float x = f(pos.x), y = f(pos.y), w = f(size.width), h = f(size.height);
    // The four strips lie inside the box, hence the - 1 on the far edges, so the frame does not
    // enlarge the pane.
    fill(renderer, frame, x, y, w, 1);
    fill(renderer, frame, x, y + h - 1, w, 1);
    fill(renderer, frame, x, y, 1, h);
    fill(renderer, frame, x + w - 1, y, 1, h);
}

void Skin::drawTab(IRenderer& renderer, Pos pos, Size size, int state) const {
    if (styled) {
        drawRole(renderer, "Tab", styleStateOf(state), pos, size, std::string());
        return;
    }
    // Pressed stands for the current tab. Pressed and Focused take the panel colour, the same one
    // drawTabPane fills with, so tab and pane join without a seam; values not listed draw as idle.
    switch (state) {
    case WidgetState::Pressed:
    case WidgetState::Focused:
        fillBox(renderer, colors.panel, pos, size);
        if (state == WidgetState::Pressed) {
            // The current tab's top bar; its height is not rounded.
            constexpr float kBarHeight = 2.0f; // style units
            // At scale 1.25 the bar is 2.5 pixels high; the lower bound keeps a whole pixel at
            // scales under 0.5.
            fill(renderer, withAlpha(colors.selection, kOpaque), f(pos.x), f(pos.y), f(size.width),
                 std::max(1.0f, kBarHeight * uiScale));
        }
        break;
    case WidgetState::Hover:
        fillBox(renderer, withAlpha(colors.background, kTabHoverAlpha), pos, size);
        break;
    case WidgetState::Disabled:
        fillBox(renderer, withAlpha(colors.background, kTabDisabledAlpha), pos, size);
        break;
    default:
        fillBox(renderer, withAlpha(colors.background, kTabIdleAlpha), pos, size);
        break;
    }
}

void Skin::drawLineEdit(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        drawRole(renderer, "LineEdit", styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    // Pressed counts as being edited here, so both states choose strip 1 and the rest choose strip
    // 0.
    const bool active = widgetState == WidgetState::Pressed || widgetState == WidgetState::Focused;
    drawLineEditStrip(renderer, pos, size, active ? 1 : 0);
}

// Takes a focus number rather than a widget state. Styled mode only asks whether it is above zero,
// while sprite mode passes it on unchanged as the strip to draw.
void Skin::drawLineEditFrame(IRenderer& renderer, Pos pos, Size size, int focused) const {
    if (styled) {
        drawRole(renderer, "LineEdit", focused > 0 ? StyleState::Focus : StyleState::Normal, pos, size,
                 std::string());
        return;
    }
    drawLineEditStrip(renderer, pos, size, focused);
}

void Skin::drawTextEdit(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        // A sheet without a TextEdit record gets the LineEdit look. find is used because it tells
        // whether the role has a record of its own.
        const char* role = styles.find("TextEdit") != nullptr ? "TextEdit" : "LineEdit";
        drawRole(renderer, role, styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    drawLineEdit(renderer, pos, size, widgetState);
}

void Skin::drawSpinBox(IRenderer& renderer, Pos pos, Size size, int focused) const {
    if (styled) {
        // Falls back to LineEdit in the same way, so the spin box matches the other input fields
        // until it has its own style.
        const char* role = styles.find("SpinBox") != nullptr ? "SpinBox" : "LineEdit";
        drawRole(renderer, role, focused > 0 ? StyleState::Focus : StyleState::Normal, pos, size,
                 std::string());
        return;
    }
    drawLineEditStrip(renderer, pos, size, focused);
}

void Skin::drawScrollBarGroove(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        drawRole(renderer, "ScrollBarGroove", styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    fillBox(renderer,
            withAlpha(colors.background,
                      widgetState == WidgetState::Disabled ? kGrooveDisabledAlpha : kGrooveAlpha),
            pos, size);
}

// An int argument picks the overload above and a bool picks this one, so take care with the
// argument's type: true means enabled, not widget state 1. Hover and pressed looks can't be
// reached from here.
void Skin::drawScrollBarGroove(IRenderer& renderer, Pos pos, Size size, bool enabled) const {
    if (styled) {
        drawRole(renderer, "ScrollBarGroove", enabled ? StyleState::Normal : StyleState::Disabled, pos, size,
                 std::string());
        return;
    }
    fillBox(renderer, withAlpha(colors.background, enabled ? kGrooveAlpha : kGrooveDisabledAlpha), pos, size);
}

void Skin::drawScrollBarThumb(IRenderer& renderer, Pos pos, Size size, int widgetState) const {
    if (styled) {
        drawRole(renderer, "ScrollBarThumb", styleStateOf(widgetState), pos, size, std::string());
        return;
    }
    // Only pressed and disabled differ; a hovered or focused thumb looks idle in sprite mode.
    if (widgetState == WidgetState::Pressed)
        fillBox(renderer, withAlpha(colors.selection, kOpaque), pos, size);
    else if (widgetState == WidgetState::Disabled)
        fillBox(renderer, withAlpha(colors.panel, kDimmedAlpha), pos, size);
    else
        fillBox(renderer, colors.panel, pos, size);
}

void Skin::drawSliderGroove(IRenderer& renderer, Pos pos, Size size, int widgetState,
                            const std::string& objectKey) const {
    if (styled) {
        drawRole(renderer, "SliderGroove", styleStateOf(widgetState), pos, size, objectKey);
        return;
    }
    fillBox(renderer,
            widgetState == WidgetState::Disabled ? withAlpha(colors.background, kDimmedAlpha)
                                                 : colors.background,
            pos, size);
}

// The bool form knows only Normal and Disabled; as with the scroll bar groove, the argument's type
// decides which overload runs.
void Skin::drawSliderGroove(IRenderer& renderer, Pos pos, Size size, bool enabled,
                            const std::string& objectKey) const {
    if (styled) {
        drawRole(renderer, "SliderGroove", enabled ? StyleState::Normal : StyleState::Disabled, pos, size,
                 objectKey);
        return;
    }
    fillBox(renderer, enabled ? colors.background : withAlpha(colors.background, kDimmedAlpha), pos, size);
}

void Skin::drawSliderFill(IRenderer& renderer, Pos pos, Size size, int widgetState,
                          const std::string& objectKey) const {
    // Tested before the mode is looked at, because drawing a styled role at zero length could
    // still leave a shadow or border for a slider at its minimum.
    if (empty(size)) return;
    if (styled) {
        drawRole(renderer, "SliderFill", styleStateOf(widgetState), pos, size, objectKey);
        return;
    }
    fillBox(renderer,
            withAlpha(colors.selection, widgetState == WidgetState::Disabled ? kDimmedAlpha : kOpaque), pos,
            size);
}

void Skin::drawSliderFill(IRenderer& renderer, Pos pos, Size size, bool enabled,
                          const std::string& objectKey) const {
    if (empty(size)) return;
    if (styled) {
        drawRole(renderer, "SliderFill", enabled ? StyleState::Normal : StyleState::Disabled, pos, size,
                 objectKey);
        return;
    }
    fillBox(renderer, withAlpha(colors.selection, enabled ? kOpaque : kDimmedAlpha), pos, size);
}

void Skin::fillTabPaneBackground(IRenderer& renderer, Pos pos, Size size) const {
    if (empty(size)) return;
    // Only the pane's background colour is painted, without its border, corners or shadow, so this
    // can repaint an area inside a pane that is already drawn.
    if (styled)
        fillBox(renderer, lookupStyle("TabPane", StyleState::Normal, std::string()).background, pos, size);
    else
        fillBox(renderer, colors.panel, pos, size);
}

// ---- painters with their own geometry
// ----------------------------------------------------------------------

void Skin::drawArrow(IRenderer& renderer, Pos pos, Size size, bool forward, bool vertical,
                     Color color) const {
    constexpr int kMinSteps = 2;
    constexpr int kSteps = 3; // style units
    const std::int64_t cx = std::int64_t{pos.x} + size.width / 2;
    const std::int64_t cy = std::int64_t{pos.y} + size.height / 2;
    // The arm length in steps: 3 at scale 1 and 6 at scale 2. At scale 0.25 it would round to 1,
    // and the minimum of 2 keeps the bend visible.
    const int n = std::max(kMinSteps, scaledRound(kSteps, uiScale));
    // The side of each square dot, at least one pixel. At scale 1.5 dots are 2 pixels wide, and as
    // steps advance one pixel at a time, neighbouring dots overlap into a solid arm.
    const std::int64_t t = std::max(1, scaledRound(1, uiScale));
    const float side = f(t);
    // Each step adds one dot to either arm, one pixel further from the tip. Pointing down at scale
    // 1 with centre (8, 8): step 0 puts dots at x 7 and 8 on row 8, step 1 at 6 and 9 on row 7,
    // step 2 at 5 and 10 on row 6.
    for (std::int64_t k = 0; k < n; ++k) {
        if (vertical) {
            // Down: the arms rise away from the tip; up: they fall.
            const std::int64_t row = forward ? cy - k : cy + k;
            fill(renderer, color, f(cx - t - k), f(row), side, side);
            fill(renderer, color, f(cx + k), f(row), side, side);
        } else {
            // Forward means right here: the tip is at the centre column and the arms trail to its
            // left.
            const std::int64_t column = forward ? cx - k : cx + k;
            fill(renderer, color, f(column), f(cy - t - k), side, side);
            fill(renderer, color, f(column), f(cy + k), side, side);
        }
    }
}

void Skin::drawScrollBarButtons(IRenderer& renderer, Pos pos, Size size, int forward, bool vertical,
                                int widgetState) const {
    const bool ahead = forward != 0;
    // The arrow colour comes from the skin, not from the style record, in styled mode as well.
    const Color arrow = widgetState == WidgetState::Pressed ? kPressedArrow : colors.text;
    if (!styled) {
        fillArrowButton(renderer, colors, pos, size, widgetState);
        drawArrow(renderer, pos, size, ahead, vertical, arrow);
        return;
    }
    // Without a style for the role only the bare arrow is drawn, with no box behind it.
    if (styles.find("ScrollBarButton") == nullptr) {
        drawArrow(renderer, pos, size, ahead, vertical, arrow);
        return;
    }
    // Passed to drawRole as the object key, so a sheet can style each direction apart. A vertical
    // bar's forward button, for example, uses "ScrollBarButton.down".
    const std::string iconKey = vertical ? (ahead ? "ScrollBarButton.down" : "ScrollBarButton.up")
                                         : (ahead ? "ScrollBarButton.right" : "ScrollBarButton.left");
    const int state = arrowButtonStyleStateOf(widgetState);
    drawRole(renderer, "ScrollBarButton", state, pos, size, iconKey);
    // The icon key's own record, else the fallback style's; when that names no icon, the role's.
    const Style* keyed = styles.find(iconKey);
    // This index does not pass through lookupStyle's range check, so arrowButtonStyleStateOf has
    // to return a valid style state.
    std::string icon = (keyed != nullptr ? *keyed : styles.fallback)[static_cast<std::size_t>(state)].icon;
    if (icon.empty()) icon = lookupStyle("ScrollBarButton", state, std::string()).icon;
    // An icon name the library does not know also ends in the drawn arrow, so a misspelt name does
    // not leave the button without a sign.
    if (!icon.empty() && iconLibrary().contains(icon))
        drawIcon(renderer, icon, {pos.x, pos.y, size.width, size.height}, arrow);
    else
        drawArrow(renderer, pos, size, ahead, vertical, arrow);
}

void Skin::drawSpinBoxButtons(IRenderer& renderer, Pos pos, Size size, bool up, int widgetState) const {
    if (!styled) {
        fillArrowButton(renderer, colors, pos, size, widgetState);
        // drawArrow's forward means down on the vertical axis, hence the negated `up`.
        drawArrow(renderer, pos, size, !up, true,
                  widgetState == WidgetState::Pressed ? kPressedArrow : colors.text);
        return;
    }
    const char* role = up ? "SpinBoxUp" : "SpinBoxDown";
    const int state = arrowButtonStyleStateOf(widgetState);
    drawRole(renderer, role, state, pos, size, std::string());
    // Unlike the scroll bar buttons, the sign is painted in the style's own text colour for the
    // state.
    const StateStyle& r = lookupStyle(role, state, std::string());
    if (!r.icon.empty() && iconLibrary().contains(r.icon)) {
        // The largest even square that fits, centred.
        std::int32_t side = std::min(size.width, size.height);
        // Drops an odd pixel: a button of 20 by 15 gives 15, then 14, placed 3 pixels from the
        // left and 0 from the top.
        side -= side & 1;
        const std::int64_t x = std::int64_t{pos.x} + (std::int64_t{size.width} - side) / 2;
        const std::int64_t y = std::int64_t{pos.y} + (std::int64_t{size.height} - side) / 2;
        drawIcon(renderer, r.icon, {detail::clampToInt(x), detail::clampToInt(y), side, side}, r.textColor);
        return;
    }
    drawArrow(renderer, pos, size, !up, true, r.textColor);
}

void Skin::drawToolBarSeparator(IRenderer& renderer, Pos pos, Size size, bool horizontalLine) const {
    constexpr int kMargin = 4; // style units
    // The line takes the role's background colour and is filled directly, so border, radius and
    // shadow of the style have no effect.
    const Color color = styled ? lookupStyle("ToolBarSeparator", StyleState::Normal, std::string()).background
                               : colors.background;
    // At least one pixel, so the line does not vanish at small scales.
    const std::int64_t t = std::max(1, scaledRound(1, uiScale));
    const std::int64_t m = std::max(0, scaledRound(kMargin, uiScale));
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;
    // A horizontal line in a 100 by 9 box at scale 1 starts at (4, 4) and is 92 by 1. A box
    // shorter than both margins gives length 0 instead of a negative one.
    if (horizontalLine)
        fill(renderer, color, f(x + m), f(y + (h - t) / 2), f(std::max<std::int64_t>(0, w - 2 * m)), f(t));
    else
        fill(renderer, color, f(x + (w - t) / 2), f(y + m), f(t), f(std::max<std::int64_t>(0, h - 2 * m)));
}

void Skin::drawMenuSeparator(IRenderer& renderer, Pos pos, Size size) const {
    constexpr int kMargin = 6; // style units
    const Color color = styled ? lookupStyle("MenuSeparator", StyleState::Normal, std::string()).background
                               : colors.background;
    const std::int64_t t = std::max(1, scaledRound(1, uiScale));
    const std::int64_t m = std::max(0, scaledRound(kMargin, uiScale));
    const std::int64_t x = pos.x, y = pos.y, w = size.width, h = size.height;
    fill(renderer, color, f(x + m), f(y + (h - t) / 2), f(std::max<std::int64_t>(0, w - 2 * m)), f(t));
}

void Skin::drawGroupBox(IRenderer& renderer, Pos pos, Size size, int gapStart, int gapWidth,
                        const std::string& objectKey) const {
    const float x = f(pos.x), y = f(pos.y), w = f(size.width), h = f(size.height);
    if (!styled) {
        // The line width follows the scale without rounding here, whereas the styled path below
        // rounds it to whole pixels.
        drawFrameWithGap(renderer, colors.text, f(gapStart), f(gapWidth), x, y, w, h,
                         std::max(uiScale, 1.0f));
        return;
    }
    const StateStyle& r = lookupStyle("GroupBox", StyleState::Normal, objectKey);
    // A style with border width 0 still gets a one-pixel line, since a group box is drawn by its
    // frame.
    const int lineWidth = std::max(1, scaledRound(r.borderWidth, uiScale));
    // The rounded calls take a single radius, so the largest of the four corners is used for all
    // of them.
    const int radius = scaledRound(
        std::max({r.radiusTopLeft, r.radiusTopRight, r.radiusBottomRight, r.radiusBottomLeft}), uiScale);
    const float bw = f(lineWidth);
    if (r.background.a != 0) {
        if (radius > 0)
            renderer.fillRoundedRect(packColor(r.background), x, y, w, h, f(radius));
        else
            fill(renderer, r.background, x, y, w, h);
    }
    // Square corners allow a real gap: the top edge is drawn in two pieces and nothing has to be
    // painted over.
    if (radius <= 0) {
        drawFrameWithGap(renderer, r.borderColor, f(gapStart), f(gapWidth), x, y, w, h, bw);
        return;
    }
    // The opening laid over this stroke uses the box's own background; when that is fully
    // transparent it uses the skin background, which therefore should match what lies behind the
    // box.
    renderer.strokeRoundedRect(packColor(r.borderColor), x, y, w, h, f(radius), bw);
    // A rounded border cannot be cut, so the opening is painted over it.
    if (gapWidth >= 1)
        fill(renderer, r.background.a != 0 ? r.background : colors.background, x + f(gapStart), y,
             f(gapWidth), bw);
}

Size Skin::drawCheckBoxIndicator(IRenderer& renderer, Pos pos, int frame, bool disabled, bool focused) const {
    const Size box = checkBoxIndicatorSize();
    // The sprite frame already carries the look, so `disabled` and `focused` have no effect in
    // this mode.
    if (!styled) {
        if (box.width > 0 && box.height > 0)
            drawSpriteFrame(renderer, checkBoxSprite, frame, f(pos.x), f(pos.y));
        return box;
    }
    // Frames 0 to 2 are unchecked and 3 to 5 checked; within each three, the remainder 1 means
    // hover. Frame 4 is thus checked and hovered.
    const bool checked = frame > 2;
    const StateStyle& k = lookupStyle("CheckBox", StyleState::Checked, std::string());
    // Disabled wins over focus and focus over hover, so frame 4 with focus takes the Focus box.
    int boxState = StyleState::Normal; // a pressed indicator draws as Normal
    if (disabled)
        boxState = StyleState::Disabled;
    else if (focused)
        boxState = StyleState::Focus;
    else if (frame % 3 == 1)
        boxState = StyleState::Hover;
    // A disabled indicator is not drawn filled, so its mark goes back to the Checked background
    // colour on the Disabled box.
    const bool filled = checked && k.indicatorFill && !disabled;
    // Focus stays visible on a filled indicator: it takes the Focus box rather than the Checked
    // one, while the mark keeps the colour meant for the filled look.
    drawRole(renderer, "CheckBox", filled && !focused ? StyleState::Checked : boxState, pos, box,
             std::string());
    if (!checked) return box;
    // With indicatorFill the Checked box is the filled indicator and its text colour the mark; without
    // it, its background is the mark's colour on the ordinary box.
    const std::string mark = !k.icon.empty() && iconLibrary().contains(k.icon) ? k.icon : kCheckmarkIcon;
    // The mark is inset by one style unit on each side: in a 16 pixel box at scale 1 it covers 14
    // by 14, starting at 1.
    const std::int64_t m = scaledRound(1, uiScale);
    if (iconLibrary().contains(mark))
        drawIcon(renderer, mark,
                 {detail::clampToInt(pos.x + m), detail::clampToInt(pos.y + m),
                  detail::clampToInt(box.width - 2 * m), detail::clampToInt(box.height - 2 * m)},
                 filled ? k.textColor : k.background);
    return box;
}

Size Skin::drawRadioIndicator(IRenderer& renderer, Pos pos, int frame) const {
    const bool checked = frame > 2;
    const bool hover = frame % 3 == 1;
    constexpr int kSide = 16; // style units
    if (!styled) {
        const std::int32_t side = scaledRound(kSide, uiScale);
        const float x = f(pos.x), y = f(pos.y), w = f(side);
        const Color accent = withAlpha(colors.selection, kOpaque);
        // Hovered and pressed frames take the accent too; only an unchecked frame at rest shows
        // the text colour.
        const Color ring = checked || frame % 3 != 0 ? accent : colors.text;
        constexpr float kBackdrop = 0.78f;
        constexpr float kDot = 0.42f;
        // For a 16 pixel indicator the backdrop is 12.48 wide. With the disc's radius of 31 in a
        // 64 texture, its visible width is about 0.76 of the box, between the ring's inner 0.72
        // and outer 0.97, so its rim hides under the ring.
        const Square back = centred(x, y, w, kBackdrop * w);
        drawDisc(renderer, colors.panel, back.x, back.y, back.side);
        drawRing(renderer, ring, x, y, w);
        if (checked) {
            // Drawn last, well inside the ring: at 16 pixels the dot's square is 6.72 wide and
            // starts 4.64 in.
            const Square dot = centred(x, y, w, kDot * w);
            drawDisc(renderer, accent, dot.x, dot.y, dot.side);
        }
        return {side, side};
    }
    const StateStyle& n = lookupStyle("RadioButton", StyleState::Normal, std::string());
    const StateStyle& k = lookupStyle("RadioButton", StyleState::Checked, std::string());
    // Sized from the Normal record alone, each side with its own fallback, so the indicator does
    // not change size as its state changes.
    const Size box{scaledRound(n.width > 0 ? n.width : kSide, uiScale),
                   scaledRound(n.height > 0 ? n.height : kSide, uiScale)};
    const bool filled = checked && k.indicatorFill;
    int state = StyleState::Normal;
    // The filled look outranks hover, so a checked, filled button does not react to the pointer.
    // Pressed has no look of its own and draws as Normal.
    if (filled)
        state = StyleState::Checked;
    else if (hover)
        state = StyleState::Hover;
    const StateStyle& r = state == StyleState::Normal ? n : lookupStyle("RadioButton", state, std::string());
    // Unlike drawRole, an icon shape is painted here in the border colour alone, with no separate
    // fill and no shadow.
    if (!r.shape.empty() && iconLibrary().contains(r.shape))
        drawIcon(renderer, r.shape, {pos.x, pos.y, box.width, box.height}, r.borderColor);
    else
        drawRole(renderer, "RadioButton", state, pos, box, std::string());
    if (!checked) return box;
    const std::string dot = !k.icon.empty() && iconLibrary().contains(k.icon) ? k.icon : kRadioDotIcon;
    // Half the box width, and at least one pixel: a box of 16 gives 8 with an offset of 4, and a
    // box of 17 gives 8.5, rounded to 9, also with an offset of 4.
    const std::int32_t d = std::max(1, scaledRound(box.width, 0.5f));
    const std::int64_t x = std::int64_t{pos.x} + (std::int64_t{box.width} - d) / 2;
    const std::int64_t y = std::int64_t{pos.y} + (std::int64_t{box.height} - d) / 2;
    drawIcon(renderer, dot, {detail::clampToInt(x), detail::clampToInt(y), d, d},
             filled ? k.textColor : k.background);
    return box;
}

void Skin::drawSliderHandle(IRenderer& renderer, Pos pos, Size size, int widgetState,
                            const std::string& objectKey) const {
    if (!styled) {
        const Color disc =
            widgetState == WidgetState::Disabled ? withAlpha(colors.panel, kDimmedAlpha) : colors.panel;
        drawKnob(renderer, pos, size, disc, colors.text);
        return;
    }
    const StateStyle& r = lookupStyle("SliderHandle", styleStateOf(widgetState), objectKey);
    // A handle is either this icon or the round knob below, which takes just two colours; border
    // width, radius and shadow of the style are not used.
    if (!r.shape.empty() && iconLibrary().contains(r.shape)) {
        drawTwoColorIcon(renderer, r.shape, {pos.x, pos.y, size.width, size.height}, r.background,
                         r.borderColor);
        return;
    }
    drawKnob(renderer, pos, size, r.background, r.borderColor);
}

void Skin::drawKnob(IRenderer& renderer, Pos pos, Size size, Color disc, Color ring) const {
    constexpr float kDiscShare = 0.86f;
    // The smaller side sets the diameter, so a box that isn't square still gets a circle, centred
    // in it.
    const float m = f(std::min(size.width, size.height));
    const float cx = f(pos.x) + f(size.width) * 0.5f;
    const float cy = f(pos.y) + f(size.height) * 0.5f;
    // In a 20 by 30 box at the origin the disc is 17.2 wide at (1.4, 6.4) and the ring 20 wide at
    // (0, 5). The disc goes first so that the ring covers its rim.
    drawDisc(renderer, disc, cx - kDiscShare / 2 * m, cy - kDiscShare / 2 * m, kDiscShare * m);
    drawRing(renderer, ring, cx - m / 2, cy - m / 2, m);
}

// ---- knob textures
// -----------------------------------------------------------------------------------------

namespace {

// Both textures are made once at this size and stretched to whatever side is drawn, so a change of
// uiScale needs no new ones.
constexpr int kKnobSide = 64;

// Maps 0 to 1 onto a byte, so 0.5 becomes 128. Values outside the range are caught first, because
// the cast to a byte would wrap them.
std::uint8_t coverage(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lroundf(255.0f * v));
}

// A disc of radius 31 and a ring between radii 22.94 and 31, each with a soft edge of about 1.5 pixels;
// the first byte carries a radial shading, the fourth the coverage.
void knobPixels(std::vector<std::uint8_t>& disc, std::vector<std::uint8_t>& ring) {
    // The centre lies on the corner between the four middle pixels; with distances taken from
    // pixel centres (+ 0.5), the picture is symmetric.
    constexpr float kCentre = 32.0f;
    constexpr float kOuter = 31.0f;
    constexpr float kInner = 22.94f;
    constexpr float kEdge = 1.5f;
    // Multiplied by half the ring's width, (31 - 22.94) / 2 = 4.03, this gives 1, so the shading
    // reaches full strength mid-band. It has to change along with either radius.
    constexpr float kRingShading = 0.24813898f;
    // Four bytes a pixel, 16,384 in all.
    disc.assign(std::size_t{kKnobSide} * kKnobSide * 4, 0);
    ring.assign(disc.size(), 0);
    for (int i = 0; i < kKnobSide; ++i) {
        for (int j = 0; j < kKnobSide; ++j) {
            const float d =
                std::hypot(static_cast<float>(j) + 0.5f - kCentre, static_cast<float>(i) + 0.5f - kCentre);
            // How far the pixel lies inside the outer edge; negative outside.
            const float c = kOuter - d;
            // How far it lies inside the nearer edge of the ring. At distance 27 the two terms are
            // 4 and 4.06, so r is 4 and fully covered; at distance 20 it is -2.94, which gives no
            // coverage.
            const float r = std::min(c, d - kInner);
            const std::size_t at =
                (static_cast<std::size_t>(i) * kKnobSide + static_cast<std::size_t>(j)) * 4;
            // Falls from 252 at the four middle pixels to 128 at the rim.
            disc[at] = coverage(0.5f + 0.5f * c / kOuter);
            disc[at + 1] = 255;
            disc[at + 2] = 255;
            // Half covered exactly on the edge, full from 0.75 pixels inside and zero from 0.75
            // outside, which makes the soft edge.
            disc[at + 3] = coverage(c / kEdge + 0.5f);
            ring[at] = coverage(0.5f + 0.5f * kRingShading * r);
            ring[at + 1] = 255;
            ring[at + 2] = 255;
            ring[at + 3] = coverage(r / kEdge + 0.5f);
        }
    }
}

} // namespace

// Called before each disc or ring is drawn, so the textures come into being at first use and
// return after a renderer has dropped them. It is const and changes only the cached handles and
// their owner.
void Skin::makeKnobTextures(IRenderer& renderer) const {
    if (!knobOwner_) knobOwner_ = std::make_unique<KnobTextureOwner>(*this);
    // Handles are valid only on the renderer that made them, so both conditions must hold; drawing
    // on another renderer rebuilds them there.
    if (knobTexturesReady && knobOwner_->renderer == &renderer) return;
    // Needed even when the same renderer merely invalidated its textures: the handles are then 0
    // and nothing is destroyed, but the owner leaves the client list, so that adding it below does
    // not register it twice.
    knobOwner_->destroy();
    std::vector<std::uint8_t> disc;
    std::vector<std::uint8_t> ring;
    knobPixels(disc, ring);
    discTexture = renderer.createTexture(kKnobSide, kKnobSide, disc.data(), true);
    ringTexture = renderer.createTexture(kKnobSide, kKnobSide, ring.data(), true);
    // Set even if a texture came back as 0, so a failed creation is not retried at each draw;
    // drawDisc and drawRing skip a zero handle.
    knobTexturesReady = true;
    knobOwner_->renderer = &renderer;
    // From here on the renderer tells the owner when textures are lost or the renderer goes away,
    // which resets the handles used above.
    renderer.addResourceClient(knobOwner_.get());
}

// The side is that of the whole texture, and the disc fills 31/32 of it: a side of 64 shows a disc
// 62 wide.
void Skin::drawDisc(IRenderer& renderer, Color color, float x, float y, float side) const {
    makeKnobTextures(renderer);
    if (discTexture != 0) renderer.drawImage(discTexture, packColor(color), x, y, side, side, 0, 0, 1, 1);
}

void Skin::drawRing(IRenderer& renderer, Color color, float x, float y, float side) const {
    makeKnobTextures(renderer);
    if (ringTexture != 0) renderer.drawImage(ringTexture, packColor(color), x, y, side, side, 0, 0, 1, 1);
}

// ---- frames
// ------------------------------------------------------------------------------------------------

void drawFrameWithGap(IRenderer& renderer, Color color, float gapStart, float gapWidth, float x, float y,
                      float w, float h, float lineWidth) {
    // Only the top edge can be open; without a gap it is one strip.
    if (gapWidth <= 0) {
        fill(renderer, color, x, y, w, lineWidth);
    } else {
        const float g0 = x + gapStart;
        const float g1 = g0 + gapWidth;
        // With x 10, width 100, gapStart 8 and gapWidth 40, the pieces run from 10 to 18 and from
        // 58 to 110. A gap that starts at the left edge or reaches the right one simply leaves out
        // that piece.
        if (g0 > x) fill(renderer, color, x, y, g0 - x, lineWidth);
        if (x + w > g1) fill(renderer, color, g1, y, x + w - g1, lineWidth);
    }
    fill(renderer, color, x, y + h - lineWidth, w, lineWidth);
    fill(renderer, color, x, y, lineWidth, h);
    fill(renderer, color, x + w - lineWidth, y, lineWidth, h);
}

void drawFrame(IRenderer& renderer, const Skin* skin, Pos pos, Size size) {
    if (skin == nullptr) return;
    // Not rounded, so strips are 1.5 thick at scale 1.5, and at least one pixel below scale 1. The
    // frame is the same in both modes, as `styled` is not consulted.
    const float k = std::max(1.0f, skin->uiScale);
    const Color color = withAlpha(skin->colors.selection, kOpaque);
    const float x = f(pos.x), y = f(pos.y), w = f(size.width), h = f(size.height);
    fill(renderer, color, x, y, w, k);
    fill(renderer, color, x, y + h - k, w, k);
    fill(renderer, color, x, y, k, h);
    fill(renderer, color, x + w - k, y, k, h);
}

} // namespace wy::ui
