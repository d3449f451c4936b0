/*
 * Answers questions about how widgets look (colours, paddings, sizes, text metrics) and paints
 * styled roles, in one of two modes chosen by `styled`. In sprite mode the answers come from the
 * flat skin colours and the sprite sizes; in styled mode lookupStyle turns a role, a state and an
 * object key into the StateStyle record they are read from. loadStyledSkin has to run before a
 * style sheet is accepted, since it turns styled mode on and makes the style box cache that the
 * box painters need. A merged sheet changes styles, icons and skin colours together, and what was
 * rasterized from the old ones is then dropped.
 */
#include "wyui/skin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "skin_internal.h"
#include "wyui/renderer.h"

namespace wy::ui {

namespace {

// Passed along with each icon text loaded here; the built-in mark spans 5 to 19 and the dot sits
// at 12, the middle of 24.
constexpr Size kIconViewBox{24, 24};
constexpr const char* kCheckmarkText =
    "icon __checkmark { layer: stroke 3 round currentColor; path: M 5 12 L 10 18 L 19 6; }";
constexpr const char* kRadioDotText = "icon __radiodot { layer: fill currentColor; shape: circle 12 12 6; }";

using detail::clampToInt;

std::int32_t scaled(std::int64_t value, float scale) {
    return detail::scaledRound(value, scale);
}

} // namespace

// Only the way to make a style box cache is set up here; loadStyledSkin calls it, so a factory put
// in its place before then is the one used.
Skin::Skin() : makeStyleBoxCache([] { return std::make_unique<StyleBoxCache>(); }) {
    buildDefaultStyles(styles);
}

// Defined in this source because skin_internal.h completes KnobTextureOwner here, and destroying
// the owner needs the complete class.
Skin::~Skin() = default;

// The cache and the icon atlas are touched only when their scale really differs, as both hold
// rasterized work. The font gets its size on each call, so a call with the same scale still hands
// on a new pixelSize.
void Skin::setUiScale(float scale) {
    const bool changed = scale != uiScale;
    uiScale = scale;
    if (styleBoxCache && styleBoxCache->scale() != scale) styleBoxCache->setScale(scale);
    if (freetypeFont != nullptr) freetypeFont->setPixelSize(pixelSize, scale);
    if (changed) iconAtlas.reset();
}

// ---- lookup
// ------------------------------------------------------------------------------------------------

const StateStyle& Skin::lookupStyle(const std::string& role, int styleState,
                                    const std::string& objectKey) const {
    const Style& style = styles.resolve(role, objectKey);
    // A state outside 0 to kStyleStateCount - 1 reads as Normal, so the index below stays within
    // the style's array. The result is a reference into the style set, so don't hold it across a
    // sheet merge or reset.
    if (styleState < 0 || styleState >= kStyleStateCount) styleState = StyleState::Normal;
    return style[static_cast<std::size_t>(styleState)];
}

const StateStyle& Skin::normalOf(const std::string& role) const {
    return lookupStyle(role, StyleState::Normal, std::string());
}

// Asks find, which gives null when the role has no record, rather than resolve, whose result is
// read without such a test.
bool Skin::hasStyle(const std::string& role) const {
    return styles.find(role) != nullptr;
}

// In style units, without the scaling that padding applies; a caller that needs pixels has to
// multiply by uiScale itself.
int Skin::borderWidth(const std::string& role) const {
    return normalOf(role).borderWidth;
}

// ---- queries
// -----------------------------------------------------------------------------------------------

Color Skin::textColor(const std::string& role, int widgetState, const std::string& objectKey) const {
    if (!styled) return colors.text;
    return lookupStyle(role, styleStateOf(widgetState), objectKey).textColor;
}

Color Skin::backgroundColor(const std::string& role, int widgetState, const std::string& objectKey) const {
    if (!styled) return colors.background;
    return lookupStyle(role, styleStateOf(widgetState), objectKey).background;
}

Color Skin::borderColor(const std::string& role, int widgetState, const std::string& objectKey) const {
    // Sprite mode has no border colour of its own, so borders take the text colour, as
    // drawGroupBox does for its frame.
    if (!styled) return colors.text;
    return lookupStyle(role, styleStateOf(widgetState), objectKey).borderColor;
}

// The state is already a StyleState and skips the styleStateOf step that textColor takes. The two
// numberings must not be mixed, since both are plain ints and the compiler won't notice.
Color Skin::styleStateTextColor(const std::string& role, int styleState, const std::string& objectKey) const {
    if (!styled) return colors.text;
    return lookupStyle(role, styleState, objectKey).textColor;
}

// Reads the style record in either mode. Each side is rounded on its own, so a sum may differ from
// the size hints, which round once: paddings 1 and 1 at scale 1.5 give 2 + 2 here but 3 there.
void Skin::padding(const std::string& role, int styleState, int& left, int& top, int& right, int& bottom,
                   const std::string& objectKey) const {
    const StateStyle& r = lookupStyle(role, styleState, objectKey);
    left = scaled(r.paddingLeft, uiScale);
    top = scaled(r.paddingTop, uiScale);
    right = scaled(r.paddingRight, uiScale);
    bottom = scaled(r.paddingBottom, uiScale);
}

void Skin::shadowOutsets(const std::string& role, int styleState, int& left, int& top, int& right,
                         int& bottom, const std::string& objectKey) const {
    // Zeroed first so that the early returns below leave defined outputs: without a cache or an
    // enabled shadow nothing is drawn outside the box.
    left = top = right = bottom = 0;
    if (!styleBoxCache) return;
    const ShadowSpec& s = lookupStyle(role, styleState, objectKey).boxShadow;
    if (!s.enabled) return;
    // The blur spreads to all four sides and the offset shifts it. Blur 8 with offsetY 4 gives 4
    // above and 12 below; offsetY 10 gives 0 above, not -2, and 18 below. The 64-bit type keeps
    // blur plus offset from overflowing.
    const std::int64_t b = s.blur;
    left = scaled(std::max<std::int64_t>(0, b - s.offsetX), uiScale);
    top = scaled(std::max<std::int64_t>(0, b - s.offsetY), uiScale);
    right = scaled(std::max<std::int64_t>(0, b + s.offsetX), uiScale);
    bottom = scaled(std::max<std::int64_t>(0, b + s.offsetY), uiScale);
}

// Covers the frame, the paddings and one text line; the width of a label is not part of it.
Size Skin::pushButtonSizeHint() const {
    constexpr int kExtraHeight = 2; // style units, like the minimums
    constexpr int kMinHeight = 24;
    constexpr int kExtraWidth = 16;
    constexpr int kMinWidth = 48;
    if (!styled) {
        const ButtonNinePatch& np = buttonNinePatches[0];
        // Without a usable nine-patch there are no insets to build on, so the default size is the
        // whole answer.
        if (np.width <= 0 || np.height <= 0) return defaultButtonSize;
        constexpr int kSpriteMargin = 8; // pixels
        // The insets are the parts that must fit side by side, so the width may not drop below
        // them: insets 10 and 10 with the margin need 28.
        const std::int64_t w = std::max<std::int64_t>(
            defaultButtonSize.width, std::int64_t{np.insetLeft} + np.insetRight + kSpriteMargin);
        const std::int64_t h =
            std::max({std::int64_t{defaultButtonSize.height}, std::int64_t{np.insetTop} + np.insetBottom,
                      std::int64_t{lineHeight()} + kSpriteMargin});
        return {clampToInt(w), clampToInt(h)};
    }
    const float s = uiScale;
    const StateStyle& r = normalOf("PushButton");
    // The line height is in pixels already and is added unscaled. With line height 17, paddings 4
    // and 4 and scale 1.25 the sum is 17 + 10 + 3 = 30, which equals the scaled minimum of 24.
    const std::int64_t h = std::max<std::int64_t>(
        std::int64_t{lineHeight()} + scaled(std::int64_t{r.paddingTop} + r.paddingBottom, s) +
            scaled(kExtraHeight, s),
        scaled(kMinHeight, s));
    const std::int64_t w = std::max<std::int64_t>(
        std::int64_t{scaled(std::int64_t{r.paddingLeft} + r.paddingRight, s)} + scaled(kExtraWidth, s),
        scaled(kMinWidth, s));
    return {clampToInt(w), clampToInt(h)};
}

Size Skin::toolButtonSizeHint() const {
    if (!styled) return pushButtonSizeHint();
    // Pixels, not style units: a tool button keeps these at any scale.
    constexpr int kExtraWidth = 8;
    // At scale 2, paddings of 4 and 4 give 16 + 8 = 24, so this minimum lifts the width to 28,
    // while a push button's minimum would have grown to 96.
    constexpr int kMinWidth = 28;
    constexpr int kExtraHeight = 2;
    constexpr int kMinHeight = 24;
    const StateStyle& r = normalOf("ToolButton");
    const std::int64_t w = std::max<std::int64_t>(
        std::int64_t{scaled(std::int64_t{r.paddingLeft} + r.paddingRight, uiScale)} + kExtraWidth, kMinWidth);
    const std::int64_t h = std::max<std::int64_t>(
        std::int64_t{lineHeight()} + scaled(std::int64_t{r.paddingTop} + r.paddingBottom, uiScale) +
            kExtraHeight,
        kMinHeight);
    return {clampToInt(w), clampToInt(h)};
}

int Skin::lineEditHeight() const {
    // The sprite alone sets the height here; the font's line height plays no part.
    if (!styled) return spriteFrameHeight(lineEditMiddleSprite);
    constexpr int kExtraHeight = 2; // style units
    const StateStyle& r = normalOf("LineEdit");
    // There is no minimum: with zero paddings the height is one text line plus the scaled extra.
    return clampToInt(std::int64_t{lineHeight()} +
                      scaled(std::int64_t{r.paddingTop} + r.paddingBottom, uiScale) +
                      scaled(kExtraHeight, uiScale));
}

Size Skin::checkBoxIndicatorSize() const {
    if (!styled) return {spriteFrameWidth(checkBoxSprite), spriteFrameHeight(checkBoxSprite)};
    constexpr int kDefaultSide = 16; // style units, where the style sets no positive size
    const StateStyle& n = normalOf("CheckBox");
    // Width and height fall back separately, so a style with width 20 and no height gives 20 by 16
    // at scale 1. Only the Normal record is read, which keeps the indicator one size in all its
    // states.
    return {scaled(n.width > 0 ? n.width : kDefaultSide, uiScale),
            scaled(n.height > 0 ? n.height : kDefaultSide, uiScale)};
}

Color Skin::menuBarItemTextColor(int widgetState) const {
    if (!styled) return colors.text;
    return lookupStyle("MenuBarItem", styleStateOf(widgetState), std::string()).textColor;
}

Color Skin::menuItemTextColor(int widgetState) const {
    if (!styled) return colors.text;
    return lookupStyle("MenuItem", styleStateOf(widgetState), std::string()).textColor;
}

Color Skin::windowTitleTextColor(bool active) const {
    if (!styled) return colors.text;
    return lookupStyle("WindowTitle", active ? StyleState::Active : StyleState::Normal, std::string())
        .textColor;
}

Color Skin::windowButtonTextColor(int widgetState) const {
    if (!styled) return colors.text;
    return lookupStyle("WindowButton", styleStateOf(widgetState), std::string()).textColor;
}

// ---- the interface font
// ------------------------------------------------------------------------------------

int Skin::textWidth(const std::string& text) const {
    if (freetypeFont != nullptr) {
        // The font object keeps its size as state, so the measuring methods and drawText each set
        // it first; that way layout and drawing agree on the current pixelSize and uiScale. The
        // bitmap font takes no scale.
        freetypeFont->setPixelSize(pixelSize, uiScale);
        return freetypeFont->textWidth(text);
    }
    return bitmapFont.textWidth(text);
}

int Skin::lineHeight() const {
    if (freetypeFont != nullptr) {
        freetypeFont->setPixelSize(pixelSize, uiScale);
        return freetypeFont->lineHeight();
    }
    return bitmapFont.lineHeight();
}

int Skin::capitalTop() const {
    if (freetypeFont != nullptr) {
        freetypeFont->setPixelSize(pixelSize, uiScale);
        return freetypeFont->inkTop();
    }
    return bitmapFont.inkTop();
}

int Skin::capitalBottom() const {
    if (freetypeFont != nullptr) {
        freetypeFont->setPixelSize(pixelSize, uiScale);
        return freetypeFont->inkBottom();
    }
    return bitmapFont.inkBottom();
}

void Skin::drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                    Color color) const {
    if (freetypeFont != nullptr) {
        freetypeFont->setPixelSize(pixelSize, uiScale);
        freetypeFont->drawText(renderer, anchor, text, hAlign, vAlign, color);
        return;
    }
    bitmapFont.drawText(renderer, anchor, text, hAlign, vAlign, color);
}

// ---- painting
// ----------------------------------------------------------------------------------------------

void Skin::drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                    const std::string& objectKey) const {
    // The cache marks a skin that can draw boxes; without it even a role with an icon shape draws
    // nothing.
    if (!styleBoxCache) return;
    const StateStyle& r = lookupStyle(role, styleState, objectKey);
    const float x = static_cast<float>(pos.x);
    const float y = static_cast<float>(pos.y);
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    // A shape that names a known icon replaces the box, with the background as fill and the border
    // colour as stroke, and gets no inner shadow. An unknown name falls through to the ordinary
    // box.
    if (!r.shape.empty() && iconLibrary().contains(r.shape)) {
        styleBoxCache->drawBoxShadow(renderer, r, x, y, w, h);
        drawTwoColorIcon(renderer, r.shape, {pos.x, pos.y, size.width, size.height}, r.background,
                         r.borderColor);
        return;
    }
    // Order matters: the outer shadow lies under the box, and the inner shadow must come after the
    // box or the fill would cover it.
    styleBoxCache->drawBoxShadow(renderer, r, x, y, w, h);
    styleBoxCache->drawBox(renderer, r, x, y, w, h);
    styleBoxCache->drawInnerShadow(renderer, r, x, y, w, h);
}

// The bottom layer of drawRole on its own, for callers that paint something else between the
// shadow and the inner shadow.
void Skin::drawRoleShadow(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                          const std::string& objectKey) const {
    if (!styleBoxCache) return;
    styleBoxCache->drawBoxShadow(renderer, lookupStyle(role, styleState, objectKey),
                                 static_cast<float>(pos.x), static_cast<float>(pos.y),
                                 static_cast<float>(size.width), static_cast<float>(size.height));
}

void Skin::drawRoleInnerShadow(IRenderer& renderer, const std::string& role, int styleState, Pos pos,
                               Size size, const std::string& objectKey) const {
    if (!styleBoxCache) return;
    styleBoxCache->drawInnerShadow(renderer, lookupStyle(role, styleState, objectKey),
                                   static_cast<float>(pos.x), static_cast<float>(pos.y),
                                   static_cast<float>(size.width), static_cast<float>(size.height));
}

void Skin::drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const {
    drawTwoColorIcon(renderer, name, rect, color, color);
}

void Skin::drawTwoColorIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill,
                            Color stroke) const {
    // An unknown name draws nothing. The atlas is made at the first icon drawn, and again after
    // setUiScale or mergeSheet has dropped it.
    if (!iconLibrary().contains(name)) return;
    if (!iconAtlas) iconAtlas = std::make_unique<IconAtlas>(icons);
    iconAtlas->drawIcon(renderer, name, rect, fill, stroke);
}

const IconLibrary& Skin::iconLibrary() const {
    return icons;
}

// ---- styled mode and style sheets
// --------------------------------------------------------------------------

bool Skin::loadStyledSkin(const std::string& fontDescriptorPath, const std::string& fontImagePath) {
    // Set before anything can fail, so the skin stays in styled mode even when the font load below
    // returns false.
    styled = true;
    // Both an empty factory and one that returns null lead to a plain cache, so the pointer is set
    // from here on.
    std::unique_ptr<StyleBoxCache> cache = makeStyleBoxCache ? makeStyleBoxCache() : nullptr;
    if (!cache) cache = std::make_unique<StyleBoxCache>();
    if (uiScale != 1.0f) cache->setScale(uiScale);
    // The old cache's textures go back to their renderer rather than leak.
    if (styleBoxCache) styleBoxCache->releaseTextures();
    styleBoxCache = std::move(cache);
    colors = kDarkSkinColors;
    icons.loadText(kCheckmarkText, kIconViewBox);
    icons.loadText(kRadioDotText, kIconViewBox);
    // With both paths empty the present bitmap font stays and the call succeeds; with either one
    // given, the result is that of the font load.
    if (!fontDescriptorPath.empty() || !fontImagePath.empty())
        return bitmapFont.load(fontDescriptorPath, fontImagePath);
    return true;
}

bool Skin::applyStyleSheet(const std::string& sheet, std::vector<std::string>* errors) {
    if (!styled) {
        if (errors != nullptr) errors->push_back("applyStyleSheet ignored: skin is not in styled mode");
        return false;
    }
    // A readable regular file of that name is a sheet file; anything else is sheet text. A string with a
    // NUL byte is never a path (the name would be cut at it).
    bool isFile = false;
    if (!sheet.empty() && sheet.find('\0') == std::string::npos) {
        std::error_code ec;
        // A directory is ruled out first because opening one as a stream can succeed on some
        // platforms. The error code overload keeps long sheet text, which is no valid path, from
        // throwing; the open then fails and it counts as text.
        if (!std::filesystem::is_directory(sheet, ec)) {
            std::ifstream probe(sheet, std::ios::binary);
            isFile = probe.is_open();
        }
    }
    return mergeSheet(sheet, isFile, errors);
}

// Skips the file test, so text that happens to match a file name is still parsed as text.
bool Skin::applyStyleSheetText(const std::string& text, std::vector<std::string>* errors) {
    if (!styled) {
        if (errors != nullptr) errors->push_back("applyStyleSheet ignored: skin is not in styled mode");
        return false;
    }
    return mergeSheet(text, false, errors);
}

// Reads the sheet twice, once for styles and once for icons, but only the style parse decides the
// result. The steps after it run even on failure, so whatever was taken into the styles also
// reaches the colours and caches.
bool Skin::mergeSheet(const std::string& sheet, bool isFile, std::vector<std::string>* errors) {
    bool result = false;
    if (isFile) {
        result = parseSheetFile(styles, sheet, errors);
        icons.loadFile(sheet, kIconViewBox);
    } else {
        result = parseSheetText(styles, sheet, errors);
        icons.loadText(sheet, kIconViewBox);
    }
    // Icons the sheet redefined are rasterized anew.
    iconAtlas.reset();
    applyPaletteColors();
    // Cached boxes were made from the former style values and would go on being drawn.
    if (styleBoxCache) styleBoxCache->clear();
    return result;
}

bool Skin::setStyleSheet(const std::string& sheet, std::vector<std::string>* errors) {
    if (!styled) {
        if (errors != nullptr) errors->push_back("setStyleSheet ignored: skin is not in styled mode");
        return false;
    }
    // Styles and colours go back first, because applyPaletteColors only overwrites what a palette
    // sets and older entries would otherwise linger. Icons from earlier sheets stay loaded, and
    // the old styles are gone even if the new sheet fails to parse.
    styles.reset();
    colors = kDarkSkinColors;
    return applyStyleSheet(sheet, errors);
}

// Copies only the entries marked as set: a palette with just a text colour leaves background,
// panel and selection as they were.
void Skin::applyPaletteColors() {
    const StylePalette& p = styles.palette;
    if (p.windowSet) colors.background = p.window;
    if (p.textSet) colors.text = p.text;
    if (p.panelSet) colors.panel = p.panel;
    if (p.selectionSet) colors.selection = p.selection;
}

} // namespace wy::ui
