// The style-sheet parser: comments, @define variables, rule, Palette and Cursor blocks, and the copies
// of pressed into checked and focus into active at the end of a parse.
#include "wyui/style_sheet.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_set>

namespace wy::ui {

namespace {

// Matched as a plain, case-sensitive prefix at the start of a top-level statement; the seven
// characters are then cut off before the name is read.
constexpr std::string_view kDefine = "@define";

// The text without its comments; newlines inside comments stay, so positions keep their line numbers.
std::string withoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "/*") == 0) {
            // The search starts two characters on, so the star of the opening mark cannot also
            // serve as the start of the closing one. A comment that is never closed swallows the
            // rest of the text.
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (std::size_t j = i; j < stop; ++j)
                if (text[j] == '\n') out.push_back('\n');
            i = stop;
        } else if (text.compare(i, 2, "//") == 0) {
            const std::size_t end = text.find('\n', i);
            // Stops on the newline and not after it, so the next turn of the loop copies it and
            // the line count holds.
            i = end == std::string::npos ? text.size() : end;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// These characters decide where an "@name" reference ends. Because '-' and digits count, "@gap-2"
// looks up "gap-2" and not "gap".
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The values one rule declares; a field is given when its optional holds a value.
struct Declared {
    std::optional<Color> plainBackground;
    struct Gradient {
        Color first, last;
        std::int32_t direction;
    };
    std::optional<Gradient> gradientBackground;
    std::optional<Color> textColor, borderColor, textOutlineColor;
    std::optional<std::int32_t> borderWidth, borderStyle, width, height, spacing, textOutlineWidth;
    std::optional<std::int32_t> radii[4];   // top-left, top-right, bottom-right, bottom-left
    std::optional<std::int32_t> padding[4]; // left, top, right, bottom
    std::optional<ShadowSpec> boxShadow, innerShadow;
    std::optional<std::string> icon, shape;
    std::optional<bool> indicatorFill;

    // Writes only the fields the rule gave and leaves the rest of the state alone; this is what
    // lets successive rules build up one look.
    void applyTo(StateStyle& s) const {
        // A plain colour beats a gradient of the same rule, whatever their order.
        if (plainBackground) {
            // Both colour ends are set, so no end colour of an earlier gradient stays behind in
            // the state.
            s.background = s.background2 = *plainBackground;
            s.gradient = false;
        } else if (gradientBackground) {
            s.background = gradientBackground->first;
            s.background2 = gradientBackground->last;
            s.gradient = true;
            s.gradientDirection = gradientBackground->direction;
        }
        const auto put = [](auto& field, const auto& value) {
            if (value) field = *value;
        };
        put(s.textColor, textColor);
        put(s.borderColor, borderColor);
        put(s.borderWidth, borderWidth);
        put(s.borderStyle, borderStyle);
        put(s.radiusTopLeft, radii[0]);
        put(s.radiusTopRight, radii[1]);
        put(s.radiusBottomRight, radii[2]);
        put(s.radiusBottomLeft, radii[3]);
        put(s.paddingLeft, padding[0]);
        put(s.paddingTop, padding[1]);
        put(s.paddingRight, padding[2]);
        put(s.paddingBottom, padding[3]);
        put(s.width, width);
        put(s.height, height);
        put(s.spacing, spacing);
        put(s.boxShadow, boxShadow);
        put(s.innerShadow, innerShadow);
        put(s.icon, icon);
        put(s.shape, shape);
        put(s.textOutlineWidth, textOutlineWidth);
        put(s.textOutlineColor, textOutlineColor);
        put(s.indicatorFill, indicatorFill);
    }
};

// One resolved selector piece. The key names the entry in the style map, while the role is the
// part before the first '#' or '.', so "button.primary" has the role "button". When allStates is
// set, the state field is not read.
struct Target {
    std::string key;
    std::string role;
    int state = StyleState::Normal;
    bool allStates = false;
};

// Parses one sheet straight into the caller's map. The top-level scan cuts the text into @define
// statements and blocks; variables are expanded as declarations are read, and a rule's values are
// gathered in a Declared before they reach its targets. Problems are collected as messages and
// parsing goes on where it can, so the good parts of a faulty sheet still take effect. An instance
// serves one run().
class Parser {
public:
    // The newline positions are gathered in ascending order, which the binary search in lineAt()
    // depends on.
    Parser(StyleMap& map, const std::string& text) : map_(map), text_(withoutComments(text)) {
        for (std::size_t i = 0; i < text_.size(); ++i)
            if (text_[i] == '\n') newlines_.push_back(i);
    }

    std::vector<std::string> run() {
        parseTopLevel();
        // Must follow the whole scan: only then is it known whether a checked or active rule
        // turned up anywhere in the sheet.
        finish();
        return std::move(messages_);
    }

private:
    int lineAt(std::size_t pos) const {
        const auto before = std::lower_bound(newlines_.begin(), newlines_.end(), pos);
        return static_cast<int>(std::distance(newlines_.begin(), before)) + 1;
    }

    void report(int line, const std::string& message) {
        messages_.push_back("line " + std::to_string(line) + ": " + message);
    }

    // Each turn skips whitespace, then consumes either one @define up to its ';' or one block up
    // to its '}'. The order matters for authors: statements take effect as they are met, so a
    // variable has to be defined above its use.
    void parseTopLevel() {
        std::size_t pos = 0;
        const std::size_t size = text_.size();
        while (true) {
            while (pos < size && isStyleSpace(text_[pos])) ++pos;
            if (pos >= size) return;
            if (text_.compare(pos, kDefine.size(), kDefine) == 0) {
                const std::size_t semicolon = text_.find(';', pos);
                // A last @define without ';' takes everything up to the end of the text, and the
                // scan then stops.
                const std::size_t end = semicolon == std::string::npos ? size : semicolon;
                define(std::string_view(text_).substr(pos + kDefine.size(), end - pos - kDefine.size()),
                       lineAt(pos));
                if (semicolon == std::string::npos) return;
                pos = semicolon + 1;
                continue;
            }
            const std::size_t open = text_.find('{', pos);
            if (open == std::string::npos) {
                // Only whitespace can be left before the first non-space character at pos.
                report(lineAt(pos), "trailing text with no rule block");
                return;
            }
            const int line = lineAt(pos);
            // The first '}' ends the block, so blocks do not nest.
            const std::size_t close = text_.find('}', open + 1);
            if (close == std::string::npos) {
                report(line, "unterminated rule block (missing '}')");
                return;
            }
            const std::string_view view(text_);
            // The body is passed with the line on which the selector starts, so each message about
            // a declaration carries that line and not the declaration's own.
            block(trimStyleText(view.substr(pos, open - pos)), view.substr(open + 1, close - open - 1), line);
            pos = close + 1;
        }
    }

    // The first word is the name and all text after it is the value, so "edge 1px solid" defines
    // "edge" as "1px solid". Defining a name again replaces its value for the statements that
    // follow.
    void define(std::string_view content, int line) {
        const std::string_view trimmed = trimStyleText(content);
        const std::vector<std::string_view> words = splitStyleWords(trimmed);
        if (words.size() < 2) {
            report(line, "malformed @define");
            return;
        }
        const std::string name(words[0]);
        const std::size_t at = trimmed.find(name);
        const std::string_view value = trimStyleText(trimmed.substr(at + name.size()));
        // Expanding here fixes the value at definition time. After "@define a red; @define b @a;
        // @define a blue;" the variable b is still "red". Since expand() never lets an '@'
        // through, stored values hold no references, and cycles cannot arise.
        variables_[name] = expand(value, line);
    }

    // Replaces each "@name" by the variable's value; an unknown name is reported and dropped, and the
    // character that ended it stays.
    std::string expand(std::string_view value, int line) {
        std::string out;
        out.reserve(value.size());
        std::size_t i = 0;
        while (i < value.size()) {
            if (value[i] != '@') {
                out.push_back(value[i++]);
                continue;
            }
            std::size_t j = i + 1;
            while (j < value.size() && isNameChar(value[j])) ++j;
            // A lone '@' gives an empty name, which goes through the same lookup as the others.
            // The index moves on by at least one character either way, so the loop ends.
            const std::string name(value.substr(i + 1, j - i - 1));
            const auto it = variables_.find(name);
            if (it != variables_.end())
                out += it->second;
            else
                report(line, "unknown variable @" + name);
            i = j;
        }
        return out;
    }

    // Picks the block's handler. "Palette" and "Cursor" must be spelled exactly so; in another
    // case they are taken as ordinary selectors by ruleBlock().
    void block(std::string_view selector, std::string_view body, int line) {
        const std::vector<std::string_view> words = splitStyleWords(selector);
        // Blocks whose first word is "icon", in whatever case, are skipped without a message.
        if (!words.empty() && lowerStyleText(words[0]) == "icon") return;
        if (selector == "Palette")
            paletteBlock(body, line);
        else if (selector == "Cursor")
            cursorBlock(body, line);
        else
            ruleBlock(selector, body, line);
    }

    // The trimmed, non-empty ";" pieces of a block body.
    static std::vector<std::string_view> declarations(std::string_view body) {
        std::vector<std::string_view> out;
        for (std::string_view piece : splitStyleList(body, ';')) {
            piece = trimStyleText(piece);
            if (!piece.empty()) out.push_back(piece);
        }
        return out;
    }

    // Each palette colour has a flag that is raised along with it, which marks the colour as given
    // by a sheet. A declaration that fails to parse leaves both the colour and its flag as they
    // were.
    void paletteBlock(std::string_view body, int line) {
        for (std::string_view piece : declarations(body)) {
            const std::size_t colon = piece.find(':');
            if (colon == std::string_view::npos) {
                report(line, "Palette declaration without ':' -> '" + std::string(piece) + "'");
                continue;
            }
            const std::string name = lowerStyleText(trimStyleText(piece.substr(0, colon)));
            const std::string value = expand(trimStyleText(piece.substr(colon + 1)), line);
            Color color;
            // The colour is checked before the name, so an unknown property with a bad colour gets
            // only the colour message.
            if (!parseStyleColor(value, color)) {
                report(line, "bad Palette color for '" + name + "': " + value);
                continue;
            }
            StylePalette& p = map_.palette;
            if (name == "window" || name == "background") {
                p.window = color;
                p.windowSet = true;
            } else if (name == "text" || name == "color") {
                p.text = color;
                p.textSet = true;
            } else if (name == "panel") {
                p.panel = color;
                p.panelSet = true;
            } else if (name == "selection") {
                p.selection = color;
                p.selectionSet = true;
            } else {
                report(line, "unknown Palette property '" + name + "'");
            }
        }
    }

    // Role names are lowercased, but shapes are stored as written, with no variable expansion and
    // no check against known shapes. A later entry for the same role replaces the earlier one.
    void cursorBlock(std::string_view body, int line) {
        for (std::string_view piece : declarations(body)) {
            const std::size_t colon = piece.find(':');
            if (colon == std::string_view::npos) {
                report(line, "Cursor declaration without ':' -> '" + std::string(piece) + "'");
                continue;
            }
            const std::string role = lowerStyleText(trimStyleText(piece.substr(0, colon)));
            const std::string_view shape = trimStyleText(piece.substr(colon + 1));
            if (shape.empty())
                report(line, "Cursor role '" + role + "' has no shape");
            else
                map_.cursors[role] = std::string(shape);
        }
    }

    // Turns a comma-separated selector list into targets. It also changes the map: entries for
    // keys with '#' or '.' are created here, before the rule's own values are applied.
    std::vector<Target> targets(std::string_view selector, int line) {
        // The order must follow the StyleState constants, because index + 1 becomes the state:
        // "hover" gives 1, "focus" 4 and "disabled" 6.
        static constexpr std::string_view kStates[] = {"hover", "pressed", "checked",
                                                       "focus", "active",  "disabled"};
        std::vector<Target> out;
        for (std::string_view piece : splitStyleList(selector, ',')) {
            piece = trimStyleText(piece);
            if (piece.empty()) continue;
            std::string_view name = piece;
            std::string_view stateText;
            if (const std::size_t colon = piece.find(':'); colon != std::string_view::npos) {
                name = trimStyleText(piece.substr(0, colon));
                stateText = trimStyleText(piece.substr(colon + 1));
            }
            Target target;
            if (stateText.empty()) {
                // No state, or a colon with nothing after it, selects all states of the style.
                target.allStates = true;
            } else {
                const std::string lower = lowerStyleText(stateText);
                const auto* found = std::find(std::begin(kStates), std::end(kStates), lower);
                if (found == std::end(kStates)) {
                    report(line, "unknown pseudo-state ':" + std::string(stateText) + "'");
                    // Only this piece is dropped; the other pieces of the list still get the rule.
                    continue;
                }
                target.state = static_cast<int>(found - std::begin(kStates)) + 1;
            }
            const std::size_t mark = name.find_first_of("#.");
            if (mark == std::string_view::npos) {
                if (name == "*") {
                    // "*" becomes one target per built-in role and keeps the state, so "*:hover"
                    // touches just the hover look of each. Keys such as "button.primary" are not
                    // among the roles and are not reached.
                    for (std::string_view role : kStyleRoles) {
                        target.key = target.role = std::string(role);
                        out.push_back(target);
                    }
                } else {
                    target.key = target.role = std::string(name);
                    out.push_back(target);
                }
                continue;
            }
            target.key = std::string(name);
            // Cut at the first mark, so "button.primary#ok" takes its role "button" as the base
            // and not "button.primary".
            target.role = std::string(trimStyleText(name.substr(0, mark)));
            // A key the sheet names first starts as its role's look as it stands now.
            if (map_.find(target.key) == nullptr) {
                const Style* role = map_.find(target.role);
                // Taken by value before the entry is inserted, so the copy does not depend on the
                // role pointer staying valid while the map grows. It is a snapshot: later "button"
                // rules do not reach an existing "button.primary".
                const Style copy = role != nullptr ? *role : map_.fallback;
                map_[target.key] = copy;
            }
            out.push_back(std::move(target));
        }
        return out;
    }

    // Reads a length property's value into `out`, reporting a refused value.
    bool length(const std::string& property, const std::string& value, int line, std::int32_t& out) {
        if (parseStyleLength(value, out)) return true;
        report(line, "bad length for '" + property + "': " + value);
        return false;
    }

    // Lengths count by position and the colour may stand anywhere among them. An unrecognised word
    // is reported and skipped, while fewer than two lengths rejects the whole shadow. An empty
    // result tells declare() to keep what it has.
    std::optional<ShadowSpec> shadow(const std::string& property, const std::string& value, int line) {
        // A default spec is still a value, so applyTo() writes it over an earlier shadow; nullopt
        // would leave that shadow in place.
        if (lowerStyleText(value) == "none") return ShadowSpec{};
        std::vector<std::int32_t> lengths;
        std::optional<Color> color;
        for (std::string_view word : splitStyleWords(value)) {
            std::int32_t n = 0;
            Color c;
            if (parseStyleLength(word, n))
                lengths.push_back(n);
            else if (parseStyleColor(word, c))
                color = c;
            else
                report(line, "unrecognised " + property + " token: " + std::string(word));
        }
        if (lengths.size() < 2) {
            report(line, property + " needs at least <ox> <oy>");
            return std::nullopt;
        }
        constexpr Color kDefaultShadow{0, 0, 0, 64};
        // Lengths 2 and 4 alone give offsets 2 and 4, a third value of 0 and the default colour.
        // Lengths after the third are ignored.
        return ShadowSpec{true, lengths[0], lengths[1], lengths.size() > 2 ? lengths[2] : 0,
                          color.value_or(kDefaultShadow)};
    }

    // Expects the property in lower case and the value already expanded, as ruleBlock() passes
    // them. A refused value is reported and leaves its field alone, so an earlier good declaration
    // in the same rule survives.
    void declare(Declared& d, const std::string& property, const std::string& value, int line) {
        std::int32_t n = 0;
        Color c;
        if (property == "background" || property == "background-color") {
            Declared::Gradient g{};
            if (parseStyleGradient(value, g.first, g.last, g.direction))
                d.gradientBackground = g;
            else if (parseStyleColor(value, c))
                d.plainBackground = c;
            else
                report(line, "bad background: " + value);
        } else if (property == "color" || property == "border-color") {
            if (parseStyleColor(value, c))
                (property == "color" ? d.textColor : d.borderColor) = c;
            else
                report(line, "bad color for '" + property + "': " + value);
        } else if (property == "border-width" || property == "width" || property == "height" ||
                   property == "spacing") {
            if (!length(property, value, line, n)) return;
            if (property == "border-width") d.borderWidth = n;
            if (property == "width") d.width = n;
            if (property == "height") d.height = n;
            if (property == "spacing") d.spacing = n;
        } else if (property == "border-style") {
            if (parseBorderStyle(value, n))
                d.borderStyle = n;
            else
                report(line, "bad border-style: " + value);
        } else if (property == "border") {
            // The words may come in any order, and the first parser to accept one decides its
            // meaning: length, then style, then colour. Parts not named stay unset, so the border
            // keeps them from earlier rules.
            for (std::string_view word : splitStyleWords(value)) {
                if (parseStyleLength(word, n))
                    d.borderWidth = n;
                else if (parseBorderStyle(word, n))
                    d.borderStyle = n;
                else if (parseStyleColor(word, c))
                    d.borderColor = c;
                else
                    report(line, "unrecognised border token: " + std::string(word));
            }
        } else if (property == "border-radius") {
            // Fills all four corners, so a single-corner property works as an exception only when
            // it comes after this one in the rule.
            if (length(property, value, line, n))
                for (auto& r : d.radii) r = n;
        } else if (const int corner = cornerOf(property); corner >= 0) {
            if (length(property, value, line, n)) d.radii[corner] = n;
        } else if (const int side = paddingSideOf(property); side >= 0) {
            if (length(property, value, line, n)) d.padding[side] = n;
        } else if (property == "padding") {
            padding(d, value, line);
        } else if (property == "box-shadow") {
            if (auto s = shadow(property, value, line)) d.boxShadow = s;
        } else if (property == "inner-shadow") {
            if (auto s = shadow(property, value, line)) d.innerShadow = s;
        } else if (property == "icon") {
            if (!value.empty()) d.icon = value;
        } else if (property == "shape") {
            // "none" is stored as an empty string and not as a missing value, so that it replaces
            // a shape set by an earlier rule.
            if (!value.empty()) d.shape = lowerStyleText(value) == "none" ? std::string() : value;
        } else if (property == "indicator-fill") {
            const std::string v = lowerStyleText(value);
            // Any other value means false and is not reported.
            d.indicatorFill = v == "solid" || v == "true" || v == "1";
        } else if (property == "text-outline") {
            if (lowerStyleText(value) == "none") {
                // Only the width is written; the outline colour stays as earlier rules left it.
                d.textOutlineWidth = 0;
                return;
            }
            // Unlike the border shorthand, this one sets both fields each time: a missing width
            // becomes 0 and a missing colour the default here, whatever earlier rules gave. Words
            // that are neither length nor colour are passed over silently.
            std::int32_t width = 0;
            Color color{0, 0, 0, 255};
            for (std::string_view word : splitStyleWords(value)) {
                if (parseStyleLength(word, n))
                    width = n;
                else if (parseStyleColor(word, c))
                    color = c;
            }
            d.textOutlineWidth = width;
            d.textOutlineColor = color;
        } else {
            report(line, "unknown property '" + property + "'");
        }
    }

    // The result indexes Declared::radii directly, so both must keep the same order. -1 means the
    // property is not a single corner.
    static int cornerOf(const std::string& property) {
        static constexpr std::string_view kCorners[] = {"border-top-left-radius", "border-top-right-radius",
                                                        "border-bottom-right-radius",
                                                        "border-bottom-left-radius"};
        for (int i = 0; i < 4; ++i)
            if (property == kCorners[i]) return i;
        return -1;
    }

    // The result indexes Declared::padding, whose order is left, top, right, bottom and thus
    // differs from the CSS order of the shorthand.
    static int paddingSideOf(const std::string& property) {
        static constexpr std::string_view kSides[] = {"padding-left", "padding-top", "padding-right",
                                                      "padding-bottom"};
        for (int i = 0; i < 4; ++i)
            if (property == kSides[i]) return i;
        return -1;
    }

    // One to four lengths in CSS order (top, right, bottom, left); words after the fourth are ignored.
    void padding(Declared& d, const std::string& value, int line) {
        std::vector<std::int32_t> v;
        const std::vector<std::string_view> words = splitStyleWords(value);
        for (std::string_view word : words) {
            std::int32_t n = 0;
            if (!parseStyleLength(word, n)) {
                // Clearing the list lets one bad word reject the whole declaration through the
                // same check that catches an empty value. Words past the fourth are parsed too, so
                // they must also be lengths.
                v.clear();
                break;
            }
            v.push_back(n);
        }
        if (v.empty()) {
            report(line, "bad padding: " + value);
            return;
        }
        // One value serves all sides. Two values 4 and 8 give 4 for top and bottom and 8 for left
        // and right, stored as {8, 4, 8, 4}; three values 1, 2, 3 are stored as {2, 1, 2, 3}.
        std::int32_t top = v[0], right = v[0], bottom = v[0], left = v[0];
        if (v.size() == 2) {
            right = left = v[1];
        } else if (v.size() == 3) {
            right = left = v[1];
            bottom = v[2];
        } else if (v.size() >= 4) {
            right = v[1];
            bottom = v[2];
            left = v[3];
        }
        d.padding[0] = left;
        d.padding[1] = top;
        d.padding[2] = right;
        d.padding[3] = bottom;
    }

    // Reads the body once and applies the result to each target. The body is parsed even when no
    // target is left, so its mistakes are still reported.
    void ruleBlock(std::string_view selector, std::string_view body, int line) {
        const std::vector<Target> list = targets(selector, line);
        Declared declared;
        for (std::string_view piece : declarations(body)) {
            const std::size_t colon = piece.find(':');
            if (colon == std::string_view::npos) {
                report(line, "declaration without ':' -> '" + std::string(piece) + "'");
                continue;
            }
            const std::string property = lowerStyleText(trimStyleText(piece.substr(0, colon)));
            const std::string value = expand(trimStyleText(piece.substr(colon + 1)), line);
            declare(declared, property, value, line);
        }
        for (const Target& t : list) {
            Style& style = map_[t.key];
            // Judged by the role and not the key, so a named variant of a window role is treated
            // like the role itself.
            const bool windowRole = isWindowRole(t.role);
            if (t.allStates) {
                for (StateStyle& s : style) declared.applyTo(s);
                // A rule without a state counts as writing pressed and, for window roles, focus,
                // but not as giving checked or active. So finish() still derives those two unless
                // a rule names them.
                pressedWritten_.insert(t.key);
                if (windowRole) focusWritten_.insert(t.key);
                continue;
            }
            declared.applyTo(style[static_cast<std::size_t>(t.state)]);
            if (t.state == StyleState::Pressed) pressedWritten_.insert(t.key);
            if (t.state == StyleState::Checked) checkedGiven_.insert(t.key);
            if (windowRole && t.state == StyleState::Focus) focusWritten_.insert(t.key);
            if (windowRole && t.state == StyleState::Active) activeGiven_.insert(t.key);
        }
    }

    // A sheet that styles the pressed look styles the checked one alike unless it gives one; for window
    // roles the focus look also serves as the active one.
    void finish() {
        for (const std::string& key : pressedWritten_)
            if (checkedGiven_.count(key) == 0) {
                Style& s = map_[key];
                // The complete state is copied, not just the fields the pressed rules declared, so
                // whatever the checked look held before is gone.
                s[StyleState::Checked] = s[StyleState::Pressed];
            }
        for (const std::string& key : focusWritten_)
            if (activeGiven_.count(key) == 0) {
                Style& s = map_[key];
                s[StyleState::Active] = s[StyleState::Focus];
            }
    }

    // Changed while parsing and never cleared, so the sheet is layered over what the map already
    // holds.
    StyleMap& map_;
    // Selectors, bodies and their pieces are views into this string, which is why it must stay
    // unchanged for the parser's whole life.
    const std::string text_;
    std::vector<std::size_t> newlines_;
    std::vector<std::string> messages_;
    std::map<std::string, std::string> variables_;
    // Filled by ruleBlock() and read by finish(), keyed by Target::key. They cover this parse
    // alone; a checked rule from a sheet loaded earlier into the same map does not count.
    std::unordered_set<std::string> pressedWritten_, checkedGiven_, focusWritten_, activeGiven_;
};

} // namespace

// Returns true even when there were problems; they show only in the messages. The caller's list is
// replaced, not extended, and is emptied by a sheet without problems.
bool parseStyleSheet(StyleMap& map, const std::string& text, std::vector<std::string>* errors) {
    std::vector<std::string> messages = Parser(map, text).run();
    if (errors != nullptr) *errors = std::move(messages);
    return true;
}

// False means only that the file could not be opened. The map is then untouched and the message is
// appended to the list, whereas a parsed file replaces the list's contents.
bool loadStyleSheetFile(StyleMap& map, const std::string& path, std::vector<std::string>* errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errors != nullptr) errors->push_back("cannot open stylesheet file: " + path);
        return false;
    }
    std::ostringstream text;
    // For an empty file this sets the fail bit on the string stream, but str() still gives an
    // empty string, which parses as a sheet without rules.
    text << in.rdbuf();
    return parseStyleSheet(map, text.str(), errors);
}

} // namespace wy::ui
