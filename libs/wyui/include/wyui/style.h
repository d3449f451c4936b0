// Style records of the styled skin: the look of a role in each of its seven states, the style map that
// holds them by key, the palette and cursor table a sheet fills, and the built-in dark theme.
//
// Index: colours and enums · ShadowSpec · StateStyle · Style and states · roles · StylePalette · StyleMap
// · buildDefaultStyles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "wyui/geometry.h"

namespace wy::ui {

// A colour written as 0xRRGGBBAA.
constexpr Color rgba(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Scoped names that convert to the int32 fields.
struct GradientDirection {
    enum : std::int32_t { Vertical = 0, Horizontal = 1, Diagonal = 2, AntiDiagonal = 3 };
};

// None draws no border; Outset lightens the top-left half and darkens the bottom-right, Inset the reverse.
struct BorderStyle {
    enum : std::int32_t { None = 0, Solid = 1, Outset = 2, Inset = 3 };
};

// An outer or inner shadow; lengths in style units. A blur below 1 draws nothing.
struct ShadowSpec {
    bool enabled = false;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t blur = 0;
    Color color{0, 0, 0, 0};

    friend bool operator==(const ShadowSpec&, const ShadowSpec&) = default;
};

// The look of one role in one state. Lengths are style units (pixels = lroundf(value × UI scale)).
struct StateStyle {
    Color background{0xe0, 0xe0, 0xe0, 0xff};
    Color background2{0xe0, 0xe0, 0xe0, 0xff}; // the gradient's end colour
    bool gradient = false;
    std::int32_t gradientDirection = GradientDirection::Vertical;
    Color borderColor{0x90, 0x90, 0x90, 0xff};
    Color textColor{0x20, 0x20, 0x20, 0xff};
    std::int32_t borderWidth = 1;
    std::int32_t borderStyle = BorderStyle::Solid;
    std::int32_t radiusTopLeft = 0;
    std::int32_t radiusTopRight = 0;
    std::int32_t radiusBottomRight = 0;
    std::int32_t radiusBottomLeft = 0;
    std::int32_t paddingLeft = 6;
    std::int32_t paddingTop = 4;
    std::int32_t paddingRight = 6;
    std::int32_t paddingBottom = 4;
    std::int32_t width = 0;    // preferred width; 0 = not set
    std::int32_t height = 0;   // preferred height; 0 = not set
    std::int32_t spacing = -1; // -1 = not set
    ShadowSpec boxShadow;
    ShadowSpec innerShadow;
    std::string icon;  // an icon the widget shows
    std::string shape; // an icon-library shape drawn in place of the box
    std::int32_t textOutlineWidth = 0;
    Color textOutlineColor{0, 0, 0, 0xff};
    bool indicatorFill = false;

    friend bool operator==(const StateStyle&, const StateStyle&) = default;
};

struct StyleState {
    enum : int { Normal = 0, Hover = 1, Pressed = 2, Checked = 3, Focus = 4, Active = 5, Disabled = 6 };
};
inline constexpr int kStyleStateCount = 7;

// The code a widget passes to the skin: 0 normal, 1 hover, 2 pressed, 3 keyboard focus, 4 disabled.
struct WidgetState {
    enum : int { Normal = 0, Hover = 1, Pressed = 2, Focused = 3, Disabled = 4 };
};

// Widget state to style state; any value outside 1..4 gives Normal. The arrow-button column (scroll-bar
// arrows, spin-box buttons) shows no focus.
int styleStateOf(int widgetState);
int arrowButtonStyleStateOf(int widgetState);

// Seven records indexed by StyleState.
using Style = std::array<StateStyle, kStyleStateCount>;

// The roles the universal selector "*" stands for, in order.
inline constexpr std::array<std::string_view, 43> kStyleRoles = {
    "PushButton",   "LineEdit",          "TextEdit",         "Label",           "Panel",
    "Card",         "SliderGroove",      "SliderFill",       "SliderHandle",    "TabPane",
    "Tab",          "ScrollBarGroove",   "ScrollBarThumb",   "ScrollBarButton", "SpinBox",
    "SpinBoxUp",    "SpinBoxDown",       "ComboBox",         "ComboBoxPopup",   "ListView",
    "ListViewItem", "TreeView",          "TreeViewItem",     "TableView",       "TableViewItem",
    "HeaderView",   "HeaderViewSection", "CheckBox",         "RadioButton",     "GroupBox",
    "ToolBar",      "ToolButton",        "ToolBarSeparator", "MenuBar",         "MenuBarItem",
    "Menu",         "MenuItem",          "MenuSeparator",    "Window",          "Dialog",
    "WindowTitle",  "WindowButton",      "DialogButtonBox"};

// The roles whose focus look a sheet also gives to the active state, unless it styles that state itself.
inline constexpr std::array<std::string_view, 5> kWindowRoles = {"Window", "Dialog", "WindowTitle",
                                                                 "WindowButton", "DialogButtonBox"};
bool isWindowRole(std::string_view role);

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

struct StyleMap {
    // Keys are roles, role "#" object name, role "." style class, or names only the theme defines;
    // compared exactly.
    std::unordered_map<std::string, Style> styles;
    // Answers for every key the map does not hold.
    Style fallback;
    StylePalette palette;
    // Lower-cased role name to cursor shape name; a reset keeps it.
    std::unordered_map<std::string, std::string> cursors;

    // The key's Style, created with record defaults in all seven states when new.
    Style& operator[](const std::string& key) { return styles[key]; }
    Style& operator[](std::string&& key) { return styles[std::move(key)]; }
    // The key's Style or null.
    const Style* find(const std::string& key) const;
    // The lookup rule: the objectKey's Style when it is not empty and present, else the role's, else
    // the fallback. There is no step from role#name to role.class.
    const Style& resolve(const std::string& role, const std::string& objectKey) const;

    // Back to the built-in state: no keys, fallback and palette at their defaults, then the default
    // styles. The cursor table stays.
    void reset();
};

// The built-in dark theme: overwrites its 45 keys and the fallback, then over every entry of the map and
// the fallback copies Pressed into Checked and then Focus into Active. Palette and cursors stay.
void buildDefaultStyles(StyleMap& map);

} // namespace wy::ui
