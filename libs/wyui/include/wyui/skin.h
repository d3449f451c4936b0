// The painting context every widget holds a pointer to: UI scale, palette, style lookup, fonts and the
// painters the toolkit core calls. The operations are virtual so that tests can replace them; this
// class answers neutrally (no role defined, zero sizes, nothing drawn) until the skin gives them bodies.
#pragma once

#include <cstdint>
#include <string>

#include "wyui/geometry.h"

namespace wy {

class IRenderer;

// The named icons a skin can draw.
class IconLibrary {
public:
    virtual ~IconLibrary();
    // True when an icon of that name is defined.
    virtual bool contains(const std::string& name) const;
};

} // namespace wy

namespace wy::ui {

struct StylePalette {
    Color window{27, 30, 32, 255};
    Color text{239, 240, 241, 255};
    Color panel{35, 38, 41, 255};
    Color selection{0, 230, 118, 85};
    bool windowSet = false;
    bool textSet = false;
    bool panelSet = false;
    bool selectionSet = false;
};

// The part of the style map the toolkit core reads.
struct StyleMap {
    StylePalette palette;
};

class Skin {
public:
    Skin();
    virtual ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Style units become pixels as value times this, rounded.
    float uiScale = 1.0f;
    bool styled = false;
    // The TrueType pixel size before scaling.
    int pixelSize = 16;
    StyleMap styles;

    // Whether a style is defined under this role name (or selector).
    virtual bool hasStyle(const std::string& role) const;
    // The border width, in style units, of the normal state of the role's style, or of the default
    // style when the role has none.
    virtual int borderWidth(const std::string& role) const;
    // The paddings of a role in a style state, already scaled and rounded.
    virtual void padding(const std::string& role, int styleState, int& left, int& top, int& right,
                         int& bottom, const std::string& objectKey) const;
    // The text colour of a role in a widget state (0 normal, 1 hover, 2 pressed, 3 focused, 4 disabled).
    virtual Color textColor(const std::string& role, int widgetState, const std::string& objectKey) const;

    // The interface font: TrueType at pixelSize and uiScale when the skin has one, else the bitmap font.
    virtual int textWidth(const std::string& text) const;
    virtual int lineHeight() const;
    // Alignments: horizontal 0 left edge at x, 1 centred, 2 right edge at x; vertical 0 top, 1 middle,
    // 2 bottom.
    virtual void drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                          Color color) const;

    virtual void drawPanel(IRenderer& renderer, Pos pos, Size size) const;
    // A role's box in a style state (0 normal, 1 hover, 2 pressed, 3 checked, 4 focus, 5 active,
    // 6 disabled).
    virtual void drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                          const std::string& objectKey) const;
    // The "Tab" role in a widget state (0 normal, 1 hover, 2 current).
    virtual void drawTab(IRenderer& renderer, Pos pos, Size size, int state) const;
    virtual void drawTabPane(IRenderer& renderer, Pos pos, Size size, bool focused) const;
    // Nothing for a name the icon library does not hold.
    virtual void drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const;

    virtual const IconLibrary& iconLibrary() const;

private:
    IconLibrary icons_;
};

} // namespace wy::ui
