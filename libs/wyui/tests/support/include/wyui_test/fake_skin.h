// A skin with settable metrics that logs every draw call and also fills what it draws through the
// renderer, in a colour of its own per role, so it paints real pixels under a real renderer.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "wyui/geometry.h"
#include "wyui/skin.h"

namespace wy::test {

struct SkinDrawCall {
    std::string op;   // "drawPanel", "drawRole", "drawTab", "drawTabPane", "drawIcon", "drawText"
    std::string role; // the role drawn; the icon name for drawIcon; empty for drawText
    int state = 0;    // style state, tab state, focused flag or horizontal alignment (drawText)
    Rect rect;        // the box; for drawText the anchor with width 0 and height the line height
    Color color;      // drawIcon's and drawText's colour, else the role's fill colour
    std::string text; // drawText's text; drawRole's object key
    int vAlign = 0;   // drawText's vertical alignment
};

struct TextColorQuery {
    std::string role;
    int widgetState = 0;
    std::string objectKey;
};

class FakeIconLibrary : public IconLibrary {
public:
    bool contains(const std::string& name) const override { return names.count(name) != 0; }
    std::set<std::string> names;
};

class FakeSkin : public ui::Skin {
public:
    struct RoleStyle {
        int paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0; // pixels, already scaled
        int borderWidth = 1;
    };

    int charWidth = 8; // text width per byte
    int lineHeightPx = 16;
    // The roles the skin defines; any other role answers from `defaultStyle`.
    std::map<std::string, RoleStyle> roles;
    RoleStyle defaultStyle;
    FakeIconLibrary icons;
    // Text colours set by a test; others are made up from role and state (see colorFor).
    std::map<std::pair<std::string, int>, Color> textColors;

    mutable std::vector<SkinDrawCall> draws;
    mutable std::vector<TextColorQuery> textColorQueries;

    bool hasStyle(const std::string& role) const override;
    int borderWidth(const std::string& role) const override;
    void padding(const std::string& role, int styleState, int& left, int& top, int& right, int& bottom,
                 const std::string& objectKey) const override;
    Color textColor(const std::string& role, int widgetState, const std::string& objectKey) const override;
    int textWidth(const std::string& text) const override;
    int lineHeight() const override;
    void drawText(IRenderer& renderer, Pos anchor, const std::string& text, int hAlign, int vAlign,
                  Color color) const override;
    void drawPanel(IRenderer& renderer, Pos pos, Size size) const override;
    void drawRole(IRenderer& renderer, const std::string& role, int styleState, Pos pos, Size size,
                  const std::string& objectKey) const override;
    void drawTab(IRenderer& renderer, Pos pos, Size size, int state) const override;
    void drawTabPane(IRenderer& renderer, Pos pos, Size size, bool focused) const override;
    void drawIcon(IRenderer& renderer, const std::string& name, const Rect& rect, Color color) const override;
    const IconLibrary& iconLibrary() const override { return icons; }

    // The fill colour of a role's boxes: opaque, distinct per role name.
    static Color fillFor(const std::string& role);
    // The made-up text colour of a role in a widget state: distinct per role and per state.
    static Color colorFor(const std::string& role, int widgetState);

    // The draw operations in order.
    std::vector<std::string> drawOps() const;

private:
    void fillBox(IRenderer& renderer, const std::string& op, const std::string& role, int state, Pos pos,
                 Size size, const std::string& key) const;
};

} // namespace wy::test
