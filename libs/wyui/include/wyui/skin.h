// The painting context every widget holds a pointer to: UI scale, colours, style lookup, fonts, icons and
// the painters. It works in sprite mode (sprite strips and four colours) until loadStyledSkin switches it
// for good to styled mode, where every visual part is a role whose look per state comes from the style
// map: the built-in dark theme plus the style sheets applied since.
//
// The operations the toolkit core calls are virtual so tests can replace them.
//
// Index: SkinColors · ButtonNinePatch · Skin (members, lookup, queries, fonts, sprite atlas access, sprite
// skin, painting, role painters, painters with their own geometry, knob textures, styled mode) · the free
// frame painters drawFrameWithGap and drawFrame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wyui/font.h"
#include "wyui/geometry.h"
#include "wyui/icon_atlas.h"
#include "wyui/icon_library.h"
#include "wyui/sprite_atlas.h"
#include "wyui/style.h"
#include "wyui/style_box_cache.h"
#include "wyui/style_sheet.h"

namespace wy {
class IRenderer;
}

namespace wy::ui {

struct SkinColors {
    Color text{0x75, 0x56, 0x3c, 0xff};
    Color background{0xa0, 0x7a, 0x54, 0xff};
    Color panel{0xf1, 0xda, 0xa6, 0xff};
    Color selection{0x4a, 0x7a, 0xc0, 0x80};
};

// The colours styled mode starts from, and setStyleSheet returns to.
inline constexpr SkinColors kDarkSkinColors{
    {0xef, 0xf0, 0xf1, 0xff}, {0x1b, 0x1e, 0x20, 0xff}, {0x23, 0x26, 0x29, 0xff}, {0x00, 0xe6, 0x76, 0x55}};

// A push-button state's nine-patch in the sprite page; unusable while width or height is 0.
struct ButtonNinePatch {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t insetLeft = 8, insetTop = 9, insetRight = 8, insetBottom = 9;
};

inline constexpr const char* kCheckmarkIcon = "__checkmark";
inline constexpr const char* kRadioDotIcon = "__radiodot";

class Skin {
    class KnobTextureOwner;

public:
    Skin();
    virtual ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // ---- members
    // -------------------------------------------------------------------------------------------
    // Drawing uploads its page, hence mutable under the const painters.
    mutable SpriteAtlas spriteAtlas;
    // Drawing uploads its page, hence mutable under the const painters.
    mutable Font bitmapFont;
    IconLibrary icons;
    // Made on the first icon drawn; dropped whenever a style sheet is applied.
    mutable std::unique_ptr<IconAtlas> iconAtlas;
    // Not owned; set by the runtime when it loads the interface typeface.
    FreetypeFont* freetypeFont = nullptr;
    // The TrueType pixel size before scaling.
    int pixelSize = 16;
    bool styled = false;
    // Style units become pixels as lroundf(value × uiScale). Set through setUiScale where the caches must
    // follow; tests set it directly.
    float uiScale = 1.0f;
    // Holds the default styles from construction on.
    StyleMap styles;
    // Made by loadStyledSkin; without it no styled drawing happens.
    std::unique_ptr<StyleBoxCache> styleBoxCache;
    SkinColors colors;
    // Made by makeKnobTextures on the first knob, radio indicator, disc or ring drawn.
    mutable TextureHandle discTexture = 0;
    mutable TextureHandle ringTexture = 0;
    mutable bool knobTexturesReady = false;
    // Sprite-mode data: sprite indices into spriteAtlas, -1 while not loaded.
    int buttonCentreSprite = -1;
    int buttonSideSprite = -1;
    int buttonEdgeSprite = -1;
    Size defaultButtonSize{32, 32};
    int buttonNinePatchSprite = -1;
    std::array<ButtonNinePatch, 4> buttonNinePatches{};
    int panelSideSprite = -1;
    int panelEdgeSprite = -1;
    int lineEditLeftSprite = -1;
    int lineEditMiddleSprite = -1;
    int lineEditRightSprite = -1;
    int lineEditExtraSprite = -1;
    int checkBoxSprite = -1;

    // Seams: the sheet parser's two forms and the cache factory.
    StyleSheetParse parseSheetText = parseStyleSheet;
    StyleSheetParse parseSheetFile = loadStyleSheetFile;
    std::function<std::unique_ptr<StyleBoxCache>()> makeStyleBoxCache;

    // Stores the scale. The style-box cache follows it (its boxes were made for the old scale), the
    // TrueType font is sized again, and a changed scale drops the icon atlas: its layers were rasterised
    // at the old pixel sizes.
    void setUiScale(float scale);

    // ---- lookup
    // -------------------------------------------------------------------------------------------- The record
    // for (role, style state, objectKey): the objectKey's style when present, else the role's, else the
    // fallback. A style state outside 0..6 reads Normal.
    const StateStyle& lookupStyle(const std::string& role, int styleState,
                                  const std::string& objectKey) const;
    // Whether the map has a style under this key.
    virtual bool hasStyle(const std::string& role) const;
    // The Normal record's border width, in style units.
    virtual int borderWidth(const std::string& role) const;

    // ---- queries (widget states map to style states; sprite mode answers from the skin colours) -----------
    virtual Color textColor(const std::string& role, int widgetState, const std::string& objectKey) const;
    Color backgroundColor(const std::string& role, int widgetState, const std::string& objectKey) const;
    Color borderColor(const std::string& role, int widgetState, const std::string& objectKey) const;
    // Like textColor but with a style state, used unmapped.
    Color styleStateTextColor(const std::string& role, int styleState, const std::string& objectKey) const;
    // Scaled paddings; reads the map in sprite mode too.
    virtual void padding(const std::string& role, int styleState, int& left, int& top, int& right,
                         int& bottom, const std::string& objectKey) const;
    // How far the box shadow reaches outside the box, in pixels; 0 without a cache or a shadow.
    void shadowOutsets(const std::string& role, int styleState, int& left, int& top, int& right, int& bottom,
                       const std::string& objectKey) const;
    // Without text: the push button adds its text width itself.
    Size pushButtonSizeHint() const;
    Size toolButtonSizeHint() const;
    int lineEditHeight() const;
    // The check-box indicator: the plain "CheckBox" role's Normal width and height (16 style units where
    // 0 or less) in styled mode, the check-box sprite's frame size in sprite mode.
    Size checkBoxIndicatorSize() const;
    Color menuBarItemTextColor(int widgetState) const;
    Color menuItemTextColor(int widgetState) const;
    Color windowTitleTextColor(bool active) const;
    Color windowButtonTextColor(int widgetState) const;

    // ---- the interface font: TrueType at pixelSize and uiScale when set, else the bitmap font ------------
    virtual int textWidth(const std::string& text) const;
    virtual int lineHeight() const;
    // The ink band of the capital letters relative to the text origin.
    virtual int capitalTop() const;
    virtual int capitalBottom() const;
    // Alignments: horizontal 0 left edge at x, 1 centred, 2 right edge at x; vertical 0 top, 1 middle,
    // 2 bottom.
    virtual void drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                          Color color) const;

    // ---- sprite atlas access: every sprite operation goes through these, so tests can stand in for the
    // strips. The defaults call spriteAtlas; frames are drawn in white.
    virtual int addSpriteStrip(const std::string& path);
    virtual bool loadBitmapFont(const std::string& descriptorPath, const std::string& imagePath);
    virtual void packSpriteAtlas();
    // 0 for an index out of range.
    virtual int spriteFrameWidth(int strip) const;
    virtual int spriteFrameHeight(int strip) const;
    virtual int spriteFrameCount(int strip) const;
    // Where the strip's first frame lies on the atlas page.
    virtual Pos spriteStripPosition(int strip) const;
    virtual Size spritePageSize() const;
    // 0 while the page has no pixels.
    virtual TextureHandle spritePageTexture(IRenderer& renderer) const;
    // Frame `frame` of the strip at its natural size, or scaled by (sx, sy) of the frame size.
    virtual void drawSpriteFrame(IRenderer& renderer, int strip, int frame, float x, float y) const;
    virtual void drawSpriteFrame(IRenderer& renderer, int strip, int frame, float x, float y, float sx,
                                 float sy) const;

    // ---- sprite skin --------------------------------------------------------------------------------------
    // Adds the eleven strips under dir + "skin_default/Sprites/", then loads the bitmap font from
    // dir + "Fonts/standard.font" and ".png" and returns that result; dir ends with a separator. The strips
    // stay when the font fails. The mode does not change.
    bool loadSpriteSkin(const std::string& dir);
    // Sprite mode only: packs the atlas and fills the four button nine-patches from the nine-patch strip
    // (a strip of fewer than four frames repeats its last frame).
    void packSprites();
    // A box of three strips in frame group `group`: the centre (skipped when its index is negative)
    // stretched inside the sides and edges, edges and sides stretched between the corners. A strip whose
    // frame width or height is 0 is skipped.
    void drawStripBox(IRenderer& renderer, int centre, int side, int edge, Pos pos, Size size,
                      int group) const;

    // ---- painting
    // ------------------------------------------------------------------------------------------
    // Styled: the "Panel" role. Sprite: the panel colour and the panel strip box.
    virtual void drawPanel(IRenderer& renderer, Pos pos, Size size) const;
    // A role's box in a style state (0 normal, 1 hover, 2 pressed, 3 checked, 4 focus, 5 active,
    // 6 disabled); styled mode with a cache only. A `shape` the icon library knows replaces box and inner
    // shadow.
    virtual void drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                          const std::string& objectKey) const;
    void drawRoleShadow(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                        const std::string& objectKey) const;
    void drawRoleInnerShadow(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                             const std::string& objectKey) const;
    // The "Tab" role in a widget state (0 normal, 1 hover, 2 current, 3 focused, 4 disabled).
    virtual void drawTab(IRenderer& renderer, Pos pos, Size size, int state) const;
    virtual void drawTabPane(IRenderer& renderer, Pos pos, Size size, bool focused) const;

    // ---- role painters: styled mode paints the role through drawRole, sprite mode fills with the skin
    // colours or draws strips. Widget states map to style states (standard column). Overloads taking
    // `bool enabled` are distinct from those taking a widget state: `true` is not state 1.
    // Sprite: the button nine-patch of the state (0..3) when usable and the page has a texture, else the
    // strip box.
    void drawPushButton(IRenderer& renderer, Pos pos, Size size, int widgetState,
                        const std::string& objectKey) const;
    // Sprite: a push button without object key, states 3 and above drawn as 0.
    void drawToolButton(IRenderer& renderer, Pos pos, Size size, int widgetState,
                        const std::string& objectKey) const;
    void drawMenu(IRenderer& renderer, Pos pos, Size size) const;
    void drawMenuBar(IRenderer& renderer, Pos pos, Size size) const;
    void drawToolBar(IRenderer& renderer, Pos pos, Size size, const std::string& objectKey) const;
    // Sprite: the selection colour for states 1 to 3, nothing otherwise.
    void drawMenuBarItem(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    void drawMenuItem(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    // `role` is "Window" or "Dialog"; active draws the Active state.
    void drawWindow(IRenderer& renderer, Pos pos, Size size, const std::string& role,
                    const std::string& objectKey, bool active) const;
    void drawWindowTitle(IRenderer& renderer, Pos pos, Size size, bool active) const;
    void drawWindowButton(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    void drawDialogButtonBox(IRenderer& renderer, Pos pos, Size size) const;
    // Sprite: the line-edit strip, frame 1 for states 2 and 3.
    void drawLineEdit(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    // Sprite: the line-edit strip with frame `focused`.
    void drawLineEditFrame(IRenderer& renderer, Pos pos, Size size, int focused) const;
    // "TextEdit" when the map has that key, else "LineEdit".
    void drawTextEdit(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    // "SpinBox" when the map has that key, else "LineEdit".
    void drawSpinBox(IRenderer& renderer, Pos pos, Size size, int focused) const;
    void drawScrollBarGroove(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    void drawScrollBarGroove(IRenderer& renderer, Pos pos, Size size, bool enabled) const;
    void drawScrollBarThumb(IRenderer& renderer, Pos pos, Size size, int widgetState) const;
    void drawSliderGroove(IRenderer& renderer, Pos pos, Size size, int widgetState,
                          const std::string& objectKey) const;
    void drawSliderGroove(IRenderer& renderer, Pos pos, Size size, bool enabled,
                          const std::string& objectKey) const;
    // Nothing when the width or the height is below 1.
    void drawSliderFill(IRenderer& renderer, Pos pos, Size size, int widgetState,
                        const std::string& objectKey) const;
    void drawSliderFill(IRenderer& renderer, Pos pos, Size size, bool enabled,
                        const std::string& objectKey) const;
    // A plain fill in the "TabPane" Normal background (sprite: the panel colour); nothing when empty.
    void fillTabPaneBackground(IRenderer& renderer, Pos pos, Size size) const;

    // ---- painters with their own geometry ----------------------------------------------------------------
    // A chevron of squares round the rectangle's centre: forward points down (vertical) or right.
    void drawArrow(IRenderer& renderer, Pos pos, Size size, bool forward, bool vertical, Color color) const;
    // One scroll-bar arrow button: forward 0 the decrement, 1 the increment button. Its icon key
    // ("ScrollBarButton.up" and so on) serves as the object key of the box.
    void drawScrollBarButtons(IRenderer& renderer, Pos pos, Size size, int forward, bool vertical,
                              int widgetState) const;
    // One spin-box button, "SpinBoxUp" or "SpinBoxDown".
    void drawSpinBoxButtons(IRenderer& renderer, Pos pos, Size size, bool up, int widgetState) const;
    // horizontalLine: a horizontal line (in a vertical tool bar), else a vertical one.
    void drawToolBarSeparator(IRenderer& renderer, Pos pos, Size size, bool horizontalLine) const;
    void drawMenuSeparator(IRenderer& renderer, Pos pos, Size size) const;
    // The group frame with an opening of gapWidth pixels in its top edge, gapStart from its left edge.
    void drawGroupBox(IRenderer& renderer, Pos pos, Size size, int gapStart, int gapWidth,
                      const std::string& objectKey) const;
    // frame = 3 × checked + 0 normal, 1 hover or 2 pressed. Returns the indicator's size.
    Size drawCheckBoxIndicator(IRenderer& renderer, Pos pos, int frame, bool disabled, bool focused) const;
    Size drawRadioIndicator(IRenderer& renderer, Pos pos, int frame) const;
    void drawSliderHandle(IRenderer& renderer, Pos pos, Size size, int widgetState,
                          const std::string& objectKey) const;

    // ---- knob textures: a disc and a ring, 64 × 64 each, made once on the renderer first drawn with
    // (again only when drawn on another renderer, or after the renderer dropped them).
    void makeKnobTextures(IRenderer& renderer) const;
    // The texture over (x, y, side, side), multiplied by the colour.
    void drawDisc(IRenderer& renderer, Color color, float x, float y, float side) const;
    void drawRing(IRenderer& renderer, Color color, float x, float y, float side) const;
    // Nothing for a name the icon library does not hold. Icons are rasterized at the rectangle's size.
    virtual void drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const;
    // Fill layers in `fill`, stroke layers in `stroke`.
    void drawTwoColorIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color fill,
                          Color stroke) const;

    virtual const IconLibrary& iconLibrary() const;

    // ---- styled mode and style sheets
    // ---------------------------------------------------------------------- Enters styled mode (for good)
    // with a new style-box cache, the dark colours and the built-in icons; loads the bitmap font when a path
    // is given and returns its result, else true. The map is kept.
    bool loadStyledSkin(const std::string& fontDescriptorPath, const std::string& fontImagePath);
    // Merges a sheet: the file of that name when one can be read, else the string as sheet text. The icon
    // atlas is dropped, the set palette colours copied and the cache emptied even after parse errors.
    // Sprite mode: appends a message to `errors` (when given) and changes nothing.
    bool applyStyleSheet(const std::string& sheet, std::vector<std::string>* errors);
    // The same with the string known to be sheet text.
    bool applyStyleSheetText(const std::string& text, std::vector<std::string>* errors);
    // Back to the built-in styles and dark colours, then applyStyleSheet. Icons stay defined.
    bool setStyleSheet(const std::string& sheet, std::vector<std::string>* errors);
    // Copies the palette colours a sheet set into the skin colours.
    void applyPaletteColors();

private:
    void drawLineEditStrip(IRenderer& renderer, Pos pos, Size size, int frame) const;
    // The frame size of a strip, or 0 × 0 when either side is 0: such a strip is never drawn.
    Size usableFrameSize(int strip) const;
    void drawKnob(IRenderer& renderer, Pos pos, Size size, Color disc, Color ring) const;

    // Forgets the knob textures when their renderer goes away; destroys them with the skin.
    mutable std::unique_ptr<KnobTextureOwner> knobOwner_;

    bool mergeSheet(const std::string& sheet, bool isFile, std::vector<std::string>* errors);
    // The Normal record of a bare role, for the size hints.
    const StateStyle& normalOf(const std::string& role) const;
};

// Outlines a rectangle with four filled bars of lineWidth, leaving out gapWidth of the top edge from
// x + gapStart (no opening when gapWidth ≤ 0).
void drawFrameWithGap(IRenderer& renderer, Color color, float gapStart, float gapWidth, float x, float y,
                      float w, float h, float lineWidth);

// The keyboard-focus frame: four bars of max(1, UI scale) in the selection colour made opaque, top, bottom,
// left, right. Nothing without a skin.
void drawFrame(IRenderer& renderer, const Skin* skin, Pos pos, Size size);

} // namespace wy::ui
