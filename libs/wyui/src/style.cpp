// Style lookup, the map's reset and the built-in dark theme.
#include "wyui/style.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace wy::ui {

namespace {

// Indexed by the widget state, 0 to 4, so the order of the entries is the mapping itself: 1 is
// Hover, 2 Pressed, 3 Focus and 4 Disabled.
constexpr std::array<int, 5> kStandardColumn = {StyleState::Normal, StyleState::Hover, StyleState::Pressed,
                                                StyleState::Focus, StyleState::Disabled};
// Differs from the standard column only at index 3, where a focused widget gets its Normal record,
// so arrow buttons show no focus look of their own.
constexpr std::array<int, 5> kArrowColumn = {StyleState::Normal, StyleState::Hover, StyleState::Pressed,
                                             StyleState::Normal, StyleState::Disabled};

// The range test comes before the cast: a negative state would otherwise turn into a huge index.
// State 2 gives column[2], while 0, -1 and 7 all give Normal.
int mapState(const std::array<int, 5>& column, int widgetState) {
    if (widgetState < 1 || widgetState > 4) return StyleState::Normal;
    return column[static_cast<std::size_t>(widgetState)];
}

// ---- theme colours ---------------------------------------------------------------------------------------
constexpr Color kBase = rgba(0x1b1e20ff);
constexpr Color kPanel = rgba(0x232629ff);
constexpr Color kRaised = rgba(0x2a2e32ff);
constexpr Color kField = rgba(0x31363bff);
constexpr Color kFieldEnd = rgba(0x282c30ff);
constexpr Color kHoverTop = rgba(0x3a3f44ff);
constexpr Color kHoverEnd = rgba(0x2c3035ff);
constexpr Color kPressedTop = rgba(0x22272cff);
constexpr Color kBorder = rgba(0x3d4449ff);
constexpr Color kText = rgba(0xeff0f1ff);
constexpr Color kDisabledText = rgba(0x444b52ff);
constexpr Color kAccent = rgba(0x00e676ff);
constexpr Color kLightAccent = rgba(0x69ffb0ff);
constexpr Color kAccentEnd = rgba(0x00b85eff);
constexpr Color kActiveField = rgba(0x1e2a22ff);
// A nearly transparent white, 0x14 being 20 of 255 or about 8 %, so a hovered row lightens
// whatever lies under it instead of covering it.
constexpr Color kItemHover = rgba(0xffffff14);
constexpr Color kClear = rgba(0x00000000);
constexpr Color kRecordText = rgba(0x202020ff);   // the record default, set on purpose by some entries
constexpr Color kRecordBorder = rgba(0x909090ff); // likewise

// ---- record edits ----------------------------------------------------------------------------------------
void radius(StateStyle& r, std::int32_t v) {
    // One value for all four corners, in style units; the box cache multiplies it by its scale and
    // caps it to the box when it builds a key.
    r.radiusTopLeft = r.radiusTopRight = r.radiusBottomRight = r.radiusBottomLeft = v;
}

// The order is left, top, right, bottom, so (14, 6, 14, 6) means 14 at the sides and 6 above and
// below.
void padding(StateStyle& r, std::int32_t l, std::int32_t t, std::int32_t rt, std::int32_t b) {
    r.paddingLeft = l;
    r.paddingTop = t;
    r.paddingRight = rt;
    r.paddingBottom = b;
}

// Turns the gradient flag on as well as setting the colours. Since every state starts as a copy of
// the normal record, a state that wants a flat colour afterwards must set gradient to false, or
// its new background would still run into the old background2.
void gradient(StateStyle& r, Color top, Color bottom) {
    r.background = top;
    r.background2 = bottom;
    r.gradient = true;
    r.gradientDirection = GradientDirection::Vertical;
}

// Clears both the width and the style. The rasteriser paints a border only when both are set, so a
// state that wants one back has to restore the two together, as ToolButton does.
void noBorder(StateStyle& r) {
    r.borderWidth = 0;
    r.borderStyle = BorderStyle::None;
}

// The common starting point of every entry and of the fallback. Fields not set here keep the
// defaults of StateStyle.
StateStyle baseRecord() {
    StateStyle d;
    d.background = kBase;
    d.borderColor = kBorder;
    d.textColor = kText;
    return d;
}

// A style whose seven records start from `normal`.
struct Entry {
    Style style;
    // The copies are made here, once. Edits to the normal record must therefore be finished before
    // the Entry is built; later changes to `n` do not reach any state.
    explicit Entry(const StateStyle& normal) { style.fill(normal); }
    // Takes the int constants of StyleState, so callers can loop over a list of states. The index
    // is not checked.
    StateStyle& operator[](int state) { return style[static_cast<std::size_t>(state)]; }
};

// Sets the entry's states (not Checked/Active, which the final pass derives).
void put(StyleMap& map, const std::string& key, const Entry& entry) {
    // Assigns the whole style, so putting the same key twice leaves only the later entry.
    map[key] = entry.style;
}

// The source must have been put earlier, which fixes the order of the calls in buildDefaultStyles.
// The copy is a snapshot: editing one entry afterwards leaves the other as it was.
void copyEntry(StyleMap& map, const std::string& key, const std::string& from) {
    // Copy by value first: inserting `key` may rehash and move `from`'s entry.
    const Style copy = map[from];
    map[key] = copy;
}

} // namespace

int styleStateOf(int widgetState) {
    return mapState(kStandardColumn, widgetState);
}

// Gives the same answers as styleStateOf except for widget state 3, which becomes Normal here and
// Focus there.
int arrowButtonStyleStateOf(int widgetState) {
    return mapState(kArrowColumn, widgetState);
}

// Compares whole names, case included, by walking the list; a role that merely contains a window
// role's name does not match.
bool isWindowRole(std::string_view role) {
    return std::find(kWindowRoles.begin(), kWindowRoles.end(), role) != kWindowRoles.end();
}

// Returns null for an unknown key and never inserts one. The pointer leads into the map, so it
// must not be kept across reset(), which clears the entries.
const Style* StyleMap::find(const std::string& key) const {
    auto it = styles.find(key);
    return it == styles.end() ? nullptr : &it->second;
}

// The first match wins whole: object key, then role, then fallback. Nothing is merged, so an
// object's own style must fill in every state it cares about, because the role's records are no
// longer consulted.
const Style& StyleMap::resolve(const std::string& role, const std::string& objectKey) const {
    // An empty object key means the widget has no style of its own, and the lookup goes straight
    // to the role.
    if (!objectKey.empty())
        if (const Style* s = find(objectKey)) return *s;
    if (const Style* s = find(role)) return *s;
    return fallback;
}

// Clearing first matters because the build only overwrites the keys it knows: entries added under
// other keys would survive it. The palette is restored here, since buildDefaultStyles does not
// touch it.
void StyleMap::reset() {
    styles.clear();
    fallback = Style{};
    palette = StylePalette{};
    buildDefaultStyles(*this);
}

// Each block follows one pattern: copy the base record, shape the normal look, spread it over all
// states, then edit the states that differ and put the entry. A state that is not edited looks
// normal. Checked and Active must not be set in the blocks, because the pass at the end overwrites
// them.
void buildDefaultStyles(StyleMap& map) {
    const StateStyle d = baseRecord();
    using S = StyleState;

    {
        StateStyle n = d;
        gradient(n, kField, kFieldEnd);
        radius(n, 4);
        padding(n, 14, 6, 14, 6);
        Entry e(n);
        gradient(e[S::Hover], kHoverTop, kHoverEnd);
        e[S::Hover].borderColor = kAccent;
        e[S::Hover].borderWidth = 2;
        gradient(e[S::Pressed], kPressedTop, kRaised);
        e[S::Pressed].borderColor = kLightAccent;
        e[S::Pressed].textColor = kLightAccent;
        e[S::Pressed].borderWidth = 2;
        e[S::Focus].borderColor = kAccent;
        e[S::Focus].borderWidth = 2;
        // A flat disabled look takes two steps, a new background and the gradient switched off;
        // background2 keeps its old value, which boxKey ignores once the flag is false.
        e[S::Disabled].background = kPanel;
        e[S::Disabled].gradient = false;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "PushButton", e);
    }
    {
        StateStyle n = d;
        n.background = kField;
        radius(n, 4);
        padding(n, 8, 5, 8, 5);
        Entry e(n);
        // Pressed and Focus share one look, so an edit field does not change when the mouse button
        // is released and the focus remains. Hover is left as normal.
        for (int s : {S::Pressed, S::Focus}) {
            e[s].background = kActiveField;
            e[s].borderColor = kAccent;
            e[s].borderWidth = 2;
        }
        e[S::Disabled].background = kPanel;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "LineEdit", e);
    }
    {
        StateStyle n = d;
        // Fully transparent, so a label shows whatever its parent has painted.
        n.background = kClear;
        n.borderColor = kRecordBorder;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Disabled].textColor = kDisabledText;
        put(map, "Label", e);
    }
    {
        StateStyle n = d;
        n.background = kPanel;
        n.textColor = kRecordText;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        // No state is edited, so a panel looks the same whether hovered, focused or disabled.
        put(map, "Panel", Entry(n));
    }
    {
        StateStyle n = d;
        n.background = kRaised;
        n.textColor = kRecordText;
        radius(n, 6);
        padding(n, 0, 0, 0, 0);
        put(map, "Card", Entry(n));
    }
    {
        StateStyle n = d;
        n.textColor = kRecordText;
        radius(n, 3);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Disabled].background = kPanel;
        e[S::Disabled].borderColor = kDisabledText;
        put(map, "SliderGroove", e);
    }
    {
        StateStyle n = d;
        n.background = kAccent;
        n.borderColor = kAccent;
        n.textColor = kRecordText;
        noBorder(n);
        radius(n, 3);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Disabled].background = kDisabledText;
        e[S::Disabled].borderColor = kDisabledText;
        put(map, "SliderFill", e);
    }
    {
        StateStyle n = d;
        gradient(n, kField, kFieldEnd);
        n.textColor = kRecordText;
        radius(n, 4);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        gradient(e[S::Hover], kHoverTop, kHoverEnd);
        e[S::Hover].borderColor = kAccent;
        e[S::Hover].borderWidth = 2;
        // The handle fills with the accent while dragged. The gradient call replaces both colours,
        // so nothing of the normal gradient is left in this state.
        gradient(e[S::Pressed], kAccent, kAccentEnd);
        e[S::Pressed].borderColor = kLightAccent;
        e[S::Pressed].borderWidth = 2;
        e[S::Focus].borderColor = kAccent;
        e[S::Focus].borderWidth = 2;
        e[S::Disabled].background = kPanel;
        e[S::Disabled].gradient = false;
        e[S::Disabled].borderColor = kDisabledText;
        put(map, "SliderHandle", e);
    }
    {
        StateStyle n = d;
        n.background = kRaised;
        n.textColor = kRecordText;
        // The width is 2 in every state, so focus only changes the border's colour and the frame
        // does not grow.
        n.borderWidth = 2;
        radius(n, 4);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Focus].borderColor = kAccent;
        put(map, "TabPane", e);
    }
    {
        StateStyle n = d;
        n.background = kPanel;
        n.textColor = rgba(0x9aa4abff);
        n.borderWidth = 2;
        // Only the upper corners are set, which is why radius() is not used; the lower ones keep
        // the record's default.
        n.radiusTopLeft = 4;
        n.radiusTopRight = 4;
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Hover].background = rgba(0x2f3338ff);
        e[S::Hover].textColor = kText;
        // The same background as TabPane, so a pressed tab runs into its pane. Through the final
        // pass this record, accent border included, is also the look of a checked tab.
        e[S::Pressed].background = kRaised;
        e[S::Pressed].borderColor = kAccent;
        e[S::Pressed].textColor = kText;
        e[S::Focus].background = kRaised;
        e[S::Focus].textColor = kText;
        e[S::Disabled].background = kBase;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "Tab", e);
    }
    {
        StateStyle n = d;
        n.textColor = kRecordText;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        put(map, "ScrollBarGroove", Entry(n));
    }
    {
        StateStyle n = d;
        n.background = rgba(0x4a5258ff);
        n.textColor = kRecordText;
        noBorder(n);
        radius(n, 3);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Hover].background = rgba(0x5e686fff);
        e[S::Pressed].background = kAccent;
        e[S::Disabled].background = kPanel;
        put(map, "ScrollBarThumb", e);
    }
    {
        StateStyle n = d;
        n.background = kRaised;
        n.textColor = kRecordText;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Hover].background = kHoverTop;
        e[S::Pressed].background = kAccent;
        e[S::Disabled].background = kPanel;
        put(map, "ScrollBarButton", e);
    }
    // Has to follow the LineEdit block, whose finished entry it copies.
    copyEntry(map, "SpinBox", "LineEdit");
    {
        StateStyle n = d;
        gradient(n, kField, kFieldEnd);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        gradient(e[S::Hover], kHoverTop, kHoverEnd);
        e[S::Hover].borderColor = kAccent;
        e[S::Pressed].background = kAccent;
        // Without this the button would fade from the accent to kFieldEnd, the second colour left
        // over from the normal gradient.
        e[S::Pressed].gradient = false;
        e[S::Pressed].borderColor = kAccent;
        e[S::Pressed].textColor = rgba(0x101214ff);
        e[S::Disabled].background = kPanel;
        e[S::Disabled].gradient = false;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "SpinBoxUp", e);
    }
    copyEntry(map, "SpinBoxDown", "SpinBoxUp");
    {
        StateStyle n = d;
        n.background = kField;
        radius(n, 4);
        padding(n, 8, 5, 8, 5);
        Entry e(n);
        // Hover changes the border's colour only; the thicker border is kept for Pressed and
        // Focus.
        e[S::Hover].borderColor = kAccent;
        e[S::Pressed].background = kActiveField;
        e[S::Pressed].borderColor = kAccent;
        e[S::Pressed].borderWidth = 2;
        e[S::Focus].borderColor = kAccent;
        e[S::Focus].borderWidth = 2;
        e[S::Disabled].background = kPanel;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "ComboBox", e);
    }
    {
        StateStyle n = d;
        n.background = kRaised;
        radius(n, 4);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Pressed].background = kAccent;
        // The accent is bright, so the text turns to the darkest theme colour to stay readable on
        // it.
        e[S::Pressed].textColor = kBase;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "ComboBoxPopup", e);
    }
    {
        StateStyle n = d;
        n.background = kField;
        radius(n, 4);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        for (int s : {S::Pressed, S::Focus}) {
            e[s].borderColor = kAccent;
            e[s].borderWidth = 2;
        }
        e[S::Disabled].background = kPanel;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "ListView", e);
    }
    {
        StateStyle n = d;
        n.background = kClear;
        n.borderColor = kRecordBorder;
        noBorder(n);
        padding(n, 8, 0, 8, 0);
        Entry e(n);
        e[S::Hover].background = kItemHover;
        // Checked is derived from this record, so a checked item carries the accent too, while
        // hover and focus stay translucent.
        e[S::Pressed].background = kAccent;
        e[S::Pressed].textColor = kBase;
        e[S::Focus].background = kItemHover;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "ListViewItem", e);
    }
    // The tree and table roles start as copies of the list ones. They become separate entries, so
    // each can be restyled alone.
    copyEntry(map, "TreeView", "ListView");
    copyEntry(map, "TreeViewItem", "ListViewItem");
    copyEntry(map, "TableView", "ListView");
    copyEntry(map, "TableViewItem", "ListViewItem");
    {
        StateStyle n = d;
        n.background = kPanel;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Hover].background = kRaised;
        e[S::Pressed].background = kRaised;
        e[S::Pressed].textColor = kAccent;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "HeaderViewSection", e);
    }
    {
        StateStyle n = d;
        n.background = kPanel;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        put(map, "HeaderView", Entry(n));
    }
    copyEntry(map, "ColumnView", "ListView");
    copyEntry(map, "ColumnViewItem", "ListViewItem");
    {
        StateStyle n = d;
        n.background = kClear;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        put(map, "ColumnViewColumn", Entry(n));
    }
    {
        StateStyle n = d;
        n.background = kField;
        radius(n, 3);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Hover].borderColor = kAccent;
        // This is what a ticked box looks like as well, since the final pass copies Pressed into
        // Checked.
        e[S::Pressed].background = kAccent;
        e[S::Pressed].borderColor = kAccent;
        put(map, "CheckBox", e);
    }
    {
        StateStyle n = d;
        n.background = kField;
        // Drawing caps a radius at half the box's smaller side. At scale 1 a 16 pixel button gets
        // radius 8 and so a full circle, and a 12 pixel one is cut to 6 and is still round.
        radius(n, 8);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        e[S::Hover].borderColor = kAccent;
        e[S::Pressed].background = kAccent;
        e[S::Focus].borderColor = kAccent;
        put(map, "RadioButton", e);
    }
    {
        StateStyle n = d;
        n.background = kClear;
        padding(n, 0, 0, 0, 0);
        put(map, "GroupBox", Entry(n));
    }
    {
        StateStyle n = d;
        n.background = kPanel;
        padding(n, 0, 0, 0, 0);
        put(map, "ToolBar", Entry(n));
    }
    {
        StateStyle n = d;
        n.background = kPanel;
        noBorder(n);
        radius(n, 4);
        padding(n, 8, 5, 8, 5);
        Entry e(n);
        e[S::Hover].background = kHoverTop;
        // The normal record has neither width nor style after noBorder, so both are restored here
        // and in the next two states; with only one of them the border would not be painted.
        e[S::Hover].borderWidth = 1;
        e[S::Hover].borderStyle = BorderStyle::Solid;
        e[S::Pressed].background = kPressedTop;
        e[S::Pressed].borderColor = kAccent;
        e[S::Pressed].textColor = kLightAccent;
        e[S::Pressed].borderWidth = 1;
        e[S::Pressed].borderStyle = BorderStyle::Solid;
        e[S::Focus].borderColor = kAccent;
        e[S::Focus].borderWidth = 1;
        e[S::Focus].borderStyle = BorderStyle::Solid;
        e[S::Disabled].textColor = kDisabledText;
        put(map, "ToolButton", e);
    }
    {
        StateStyle n = d;
        n.background = kBorder;
        n.borderColor = kRecordBorder;
        n.textColor = kRecordText;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        put(map, "ToolBarSeparator", Entry(n));
    }
    copyEntry(map, "MenuBar", "HeaderView");
    // Menu-bar items and menu items differ only in their normal background and padding.
    const auto menuEntry = [&](Color background, std::int32_t padX) {
        StateStyle n = d;
        n.background = background;
        n.borderColor = kRecordBorder;
        noBorder(n);
        radius(n, 3);
        padding(n, padX, 5, padX, 5);
        Entry e(n);
        // A highlighted menu item looks the same however it was reached, by mouse, press or
        // keyboard.
        for (int s : {S::Hover, S::Pressed, S::Focus}) {
            e[s].background = kAccent;
            e[s].textColor = kBase;
        }
        e[S::Disabled].textColor = kDisabledText;
        return e;
    };
    put(map, "MenuBarItem", menuEntry(kPanel, 9));
    {
        StateStyle n = d;
        n.background = kRaised;
        radius(n, 4);
        padding(n, 0, 0, 0, 0);
        put(map, "Menu", Entry(n));
    }
    put(map, "MenuItem", menuEntry(kRaised, 10));
    // Relies on the ToolBarSeparator block above having run.
    copyEntry(map, "MenuSeparator", "ToolBarSeparator");
    {
        StateStyle n = d;
        n.background = kRaised;
        radius(n, 6);
        padding(n, 0, 0, 0, 0);
        put(map, "Window", Entry(n));
    }
    copyEntry(map, "Dialog", "Window");
    {
        StateStyle n = d;
        n.background = kPanel;
        n.borderColor = kRecordBorder;
        n.textColor = rgba(0x8a9096ff);
        noBorder(n);
        padding(n, 8, 5, 8, 5);
        Entry e(n);
        for (int s : {S::Pressed, S::Focus}) {
            // Active is later copied from Focus, so this green ground also marks a title in the
            // Active state.
            e[s].background = rgba(0x2c4a3cff);
            e[s].borderColor = kAccent;
            e[s].textColor = kText;
            e[s].borderStyle = BorderStyle::Solid;
        }
        put(map, "WindowTitle", e);
    }
    {
        StateStyle n = d;
        n.background = kPanel;
        n.borderColor = kRecordBorder;
        noBorder(n);
        radius(n, 3);
        padding(n, 0, 0, 0, 0);
        Entry e(n);
        constexpr Color kCloseHover = rgba(0xc0392bff);
        constexpr Color kClosePressed = rgba(0x962c21ff);
        constexpr Color kWhite = rgba(0xffffffff);
        e[S::Hover].background = kCloseHover;
        e[S::Hover].textColor = kWhite;
        e[S::Pressed].background = kClosePressed;
        e[S::Pressed].textColor = kWhite;
        e[S::Focus].background = kCloseHover;
        e[S::Focus].textColor = kWhite;
        put(map, "WindowButton", e);
    }
    {
        StateStyle n = d;
        n.background = kRaised;
        n.borderColor = kRecordBorder;
        noBorder(n);
        padding(n, 0, 0, 0, 0);
        put(map, "DialogButtonBox", Entry(n));
    }

    // What resolve() hands out for a role with no entry: the bare base record in every state.
    map.fallback.fill(d);

    // Checked looks pressed and Active looks focused until a sheet separates them.
    const auto derive = [](Style& style) {
        style[StyleState::Checked] = style[StyleState::Pressed];
        style[StyleState::Active] = style[StyleState::Focus];
    };
    // Must come after the last put or copyEntry, since until now Checked and Active still hold the
    // normal look. For CheckBox the Checked background changes here from kField to kAccent. The
    // loop covers every key in the map, including any that were there before the build.
    for (auto& [key, style] : map.styles) derive(style);
    derive(map.fallback);
}

} // namespace wy::ui
