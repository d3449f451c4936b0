// The painting context every widget holds a pointer to: UI scale, colours, style lookup, fonts, icons and
// the painters. It works in sprite mode (sprite strips and four colours) until loadStyledSkin switches it
// for good to styled mode, where every visual part is a role whose look per state comes from the style
// map: the built-in dark theme plus the style sheets applied since.
//
// The operations the toolkit core calls are virtual so tests can replace them.
//
// Index: SkinColors · ButtonNinePatch · Skin (members, lookup, queries, fonts, painting, styled mode).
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
public:
    Skin();
    virtual ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // ---- members
    // -------------------------------------------------------------------------------------------
    SpriteAtlas spriteAtlas;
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
    // Style units become pixels as lroundf(value × uiScale).
    float uiScale = 1.0f;
    // Holds the default styles from construction on.
    StyleMap styles;
    // Made by loadStyledSkin; without it no styled drawing happens.
    std::unique_ptr<StyleBoxCache> styleBoxCache;
    SkinColors colors;
    TextureHandle discTexture = 0;
    TextureHandle ringTexture = 0;
    bool knobTexturesReady = false;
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

    // ---- painting
    // ------------------------------------------------------------------------------------------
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
    // The "Tab" role in a widget state (0 normal, 1 hover, 2 current).
    virtual void drawTab(IRenderer& renderer, Pos pos, Size size, int state) const;
    virtual void drawTabPane(IRenderer& renderer, Pos pos, Size size, bool focused) const;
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
    bool mergeSheet(const std::string& sheet, bool isFile, std::vector<std::string>* errors);
    // The Normal record of a bare role, for the size hints.
    const StateStyle& normalOf(const std::string& role) const;
};

} // namespace wy::ui
