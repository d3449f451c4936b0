// The icon-shape language: comments, top-level statements, variables, icon bodies and paints.
#include "wyui/icon_library.h"

#include "core/numbers.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace wy {

namespace detail {

// A number at the start of the token (what follows is ignored); unreadable when nothing reads or the value
// is not a finite float, so that no NaN or infinity reaches the outline.
bool readIconNumber(const std::string& token, float& out) {
    if (token.empty()) return false;
    const char* start = token.c_str();
    char* end = nullptr;
    // Read in the C locale, so the decimal separator is a point whatever the user's settings.
    // "12px" reads as 12.
    const double value = strtod_l(start, &end, core::cLocale());
    if (end == start) return false;
    // Checked after narrowing, because a value such as 1e300 is finite as a double but not as a
    // float. `out` is written only on success.
    const float f = core::roundToFloat(value);
    if (!std::isfinite(f)) return false;
    out = f;
    return true;
}

} // namespace detail

namespace {

using detail::readIconNumber;

bool isSpace(char c) {
    // The cast matters: a negative char passed to isspace is undefined behaviour.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    // Only `text` is lowered, so the prefix must be given in lower case.
    return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == prefix;
}

// The text without its comments; every newline is kept, so lines stay where they were.
std::string stripComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            // Puts back the newlines of the removed block, which the line numbers in messages
            // depend on.
            out.append(static_cast<std::size_t>(std::count(text.begin() + std::ptrdiff_t(i),
                                                           text.begin() + std::ptrdiff_t(stop), '\n')),
                       '\n');
            i = end == std::string::npos ? text.size() : end + 2;
        } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const std::size_t end = text.find('\n', i + 2);
            i = end == std::string::npos ? text.size() : end; // the newline itself is kept
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint8_t channel(float value) {
    // Clamps before rounding, so the result fits a byte: 300 gives 255 and 127.5 gives 128.
    return static_cast<std::uint8_t>(std::lroundf(std::clamp(value, 0.0f, 255.0f)));
}

// Accepts "transparent", # with 3, 6 or 8 hex digits, and rgb() or rgba(). Anything else gives no
// value, and parsePaint reports the token.
std::optional<Color> parseColor(const std::string& token) {
    const std::string t = IconLibrary::trimSpaces(token);
    if (lower(t) == "transparent") return Color{0, 0, 0, 0};
    if (!t.empty() && t[0] == '#') {
        const std::string digits = t.substr(1);
        int v[8] = {};
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // The index is tested first, so a ninth digit is refused before it could be written
            // past the array.
            if (i >= 8 || (v[i] = hexDigit(digits[i])) < 0) return std::nullopt;
        }
        const auto byte = [&](int i) { return static_cast<std::uint8_t>(v[i] * 16 + v[i + 1]); };
        switch (digits.size()) {
        case 3:
            // Multiplying by 17 doubles the digit: a is 10, and 170 is aa.
            return Color{static_cast<std::uint8_t>(v[0] * 17), static_cast<std::uint8_t>(v[1] * 17),
                         static_cast<std::uint8_t>(v[2] * 17), 255};
        case 6:
            return Color{byte(0), byte(2), byte(4), 255};
        case 8:
            return Color{byte(0), byte(2), byte(4), byte(6)};
        default:
            return std::nullopt;
        }
    }
    if (startsWithNoCase(t, "rgb(") || startsWithNoCase(t, "rgba(")) {
        const std::size_t open = t.find('(');
        const std::size_t close = t.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
        const std::vector<std::string> parts =
            IconLibrary::splitOutsideParens(t.substr(open + 1, close - open - 1), ',');
        if (parts.size() < 3) return std::nullopt;
        float n[4] = {0, 0, 0, 255};
        // A fourth part is taken as alpha under either name, and parts after it are ignored. With
        // three parts alpha stays 255.
        const std::size_t used = std::min<std::size_t>(parts.size(), 4);
        for (std::size_t i = 0; i < used; ++i) {
            const std::string part = IconLibrary::trimSpaces(parts[i]);
            if (part.empty() || !readIconNumber(part, n[i])) return std::nullopt;
        }
        // An alpha up to 1 is read as a fraction, so 0.5 becomes 127.5 and then 128, and 1 is
        // fully opaque. Larger values are taken on the scale to 255.
        if (used == 4 && n[3] <= 1) n[3] *= 255;
        return Color{channel(n[0]), channel(n[1]), channel(n[2]), channel(n[3])};
    }
    return std::nullopt;
}

} // namespace

IconLibrary::IconLibrary() = default;

IconLibrary::~IconLibrary() {
    if (freetype_ != nullptr) FT_Done_FreeType(freetype_);
}

// ---- text helpers -------------------------------------------------------------------------------------

std::string IconLibrary::trimSpaces(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Splits at spaces and commas outside parentheses and drops empty tokens. "stroke 2, rgb(1, 2, 3)"
// gives three tokens, which is how parsePaint receives a colour in one piece. After an unclosed
// parenthesis the rest stays a single token.
std::vector<std::string> IconLibrary::tokenize(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    int depth = 0;
    for (const char c : text) {
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0 && (isSpace(c) || c == ',')) {
            if (!current.empty()) tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before reuse.
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// Unlike tokenize, this keeps spaces and empty pieces: "a;;b" gives "a", "" and "b", and an empty
// text gives one empty piece. Callers trim the pieces and deal with the empty ones.
std::vector<std::string> IconLibrary::splitOutsideParens(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (const char c : text) {
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            // A stray closing parenthesis is kept as an ordinary character and does not take the
            // depth below 0, which would stop later separators from counting.
            --depth;
        } else if (depth == 0 && c == separator) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(c);
    }
    return pieces;
}

// ---- top level -------------------------------------------------------------------------------------

void IconLibrary::addMessage(int line, const std::string& text) {
    messages_.push_back("shape:" + std::to_string(line) + ": " + text);
}

bool IconLibrary::loadFile(const std::string& path, Size defaultViewBox) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        addMessage(0, "cannot open '" + path + "'");
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    loadText(text, defaultViewBox);
    return true;
}

// Goes through the text once from top to bottom, so a variable must be defined before it is used,
// and a @viewbox applies to the icons after it. Variables last for one call and are not carried
// over to the next text. Mistakes become messages and the result is true regardless.
bool IconLibrary::loadText(const std::string& input, Size defaultViewBox) {
    const std::string text = stripComments(input);
    Variables variables;
    float viewW = defaultViewBox.width > 0 ? static_cast<float>(defaultViewBox.width) : 24.0f;
    float viewH = defaultViewBox.height > 0 ? static_cast<float>(defaultViewBox.height) : 24.0f;
    // Each statement's line; counted as the scan goes, so a long file is read once.
    std::size_t counted = 0;
    int line = 1;
    // Counts only the newlines since the previous call, so positions must be asked for in rising
    // order.
    const auto lineAt = [&](std::size_t pos) {
        line += static_cast<int>(
            std::count(text.begin() + std::ptrdiff_t(counted), text.begin() + std::ptrdiff_t(pos), '\n'));
        counted = pos;
        return line;
    };
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && isSpace(text[pos])) ++pos;
        if (pos >= text.size()) break;
        const int here = lineAt(pos);
        const bool define = text.compare(pos, 7, "@define") == 0;
        if (define || text.compare(pos, 8, "@viewbox") == 0) {
            const std::size_t start = pos + (define ? 7 : 8);
            // A statement without its semicolon takes in the rest of the text.
            const std::size_t semi = text.find(';', start);
            const std::size_t end = semi == std::string::npos ? text.size() : semi;
            const std::string content = text.substr(start, end - start);
            pos = semi == std::string::npos ? text.size() : semi + 1;
            if (define) {
                const std::vector<std::string> tokens = tokenize(content);
                if (tokens.size() < 2) {
                    addMessage(here, "malformed @define");
                    continue;
                }
                // The value is everything after the name, cut from the raw text rather than joined
                // from tokens, so its inner spaces and commas survive.
                const std::string trimmed = trimSpaces(content);
                const std::string value =
                    trimSpaces(trimmed.substr(trimmed.find(tokens[0]) + tokens[0].size()));
                // Expanded at definition time, so a variable may build on earlier ones, and
                // redefining those later does not change it. With a as 1 and b as "@a 2", b stays
                // "1 2" whatever a becomes.
                variables[tokens[0]] = expandVariables(value, here, variables);
            } else {
                const std::vector<std::string> tokens = tokenize(expandVariables(content, here, variables));
                float w = 0, h = 0;
                if (tokens.size() >= 2 && readIconNumber(tokens[0], w) && readIconNumber(tokens[1], h) &&
                    w > 0 && h > 0) {
                    // Taken over only when both numbers are readable and positive; otherwise the
                    // former view box stays in force.
                    viewW = w;
                    viewH = h;
                } else {
                    addMessage(here, "malformed @viewbox (expected: @viewbox W H;)");
                }
            }
            continue;
        }
        const std::size_t open = text.find('{', pos);
        // Text after the last block that opens no further block is ignored without a message.
        if (open == std::string::npos) break;
        // The first closing brace ends the block, so blocks cannot be nested.
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string::npos) {
            addMessage(here, "unterminated block (missing '}')");
            break;
        }
        const std::vector<std::string> header = tokenize(trimSpaces(text.substr(pos, open - pos)));
        const std::string body = text.substr(open + 1, close - open - 1);
        pos = close + 1;
        // Blocks of another kind are skipped whole, without a message.
        if (header.empty() || lower(header[0]) != "icon") continue;
        if (header.size() < 2) {
            addMessage(here, "icon block with no name");
            continue;
        }
        std::string name = header[1];
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        // Messages about the body carry the line where the block starts, not the line of the
        // declaration.
        parseIconBody(name, expandVariables(body, here, variables), here, viewW, viewH);
    }
    return true;
}

// Replaces each @name by its value in a single pass; the inserted text is not scanned again, so a
// value cannot cause endless expansion. An unknown name is reported and disappears from the
// result.
std::string IconLibrary::expandVariables(const std::string& text, int line, const Variables& variables) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '@') {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = i + 1;
        // Hyphens belong to the name, so "@w-2" looks up a variable called "w-2" rather than "w".
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 ||
                                     text[end] == '-' || text[end] == '_'))
            ++end;
        const std::string name = text.substr(i + 1, end - i - 1);
        const auto found = variables.find(name);
        if (found != variables.end())
            out += found->second;
        else
            addMessage(line, "unknown variable @" + name);
        i = end;
    }
    return out;
}

// ---- icon bodies -----------------------------------------------------------------------------------

void IconLibrary::parseIconBody(const std::string& name, const std::string& body, int line,
                                float viewBoxWidth, float viewBoxHeight) {
    // The view box starts from the one in force at the top level; a "viewbox" key in the body
    // replaces it for this icon alone.
    Icon icon;
    icon.viewBoxWidth = viewBoxWidth;
    icon.viewBoxHeight = viewBoxHeight;
    // Lets a path or shape come before any "layer" key by giving it a layer with default paint.
    const auto currentLayer = [&]() -> Layer& {
        if (icon.layers.empty()) icon.layers.emplace_back();
        return icon.layers.back();
    };
    for (const std::string& rawPiece : splitOutsideParens(body, ';')) {
        const std::string piece = trimSpaces(rawPiece);
        if (piece.empty()) continue;
        // Only the first colon separates the key, so the value may contain others.
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos) {
            addMessage(line, "icon '" + name + "': declaration without ':' -> '" + piece + "'");
            continue;
        }
        const std::string key = lower(trimSpaces(piece.substr(0, colon)));
        const std::string value = trimSpaces(piece.substr(colon + 1));
        if (key == "viewbox") {
            const std::vector<std::string> tokens = tokenize(value);
            float w = 0, h = 0;
            if (tokens.size() >= 2 && readIconNumber(tokens[0], w) && readIconNumber(tokens[1], h) && w > 0 &&
                h > 0) {
                icon.viewBoxWidth = w;
                icon.viewBoxHeight = h;
            } else {
                addMessage(line, "icon '" + name + "': bad viewbox '" + value + "'");
            }
        } else if (key == "layer") {
            // Paths and shapes that follow go into this layer until the next "layer" key.
            icon.layers.emplace_back();
            parsePaint(value, icon.layers.back(), line);
        } else if (key == "path") {
            parsePath(value, currentLayer(), line);
        } else if (key == "shape") {
            parseShape(value, currentLayer(), line);
        } else {
            addMessage(line, "icon '" + name + "': unknown key '" + key + "'");
        }
    }
    // The icon is stored all the same: contains then answers true while layerCount gives 0.
    if (icon.layers.empty()) addMessage(line, "icon '" + name + "' has no layers");
    // Has to wait for the whole body, because the stroke layer copies an outline that is filled in
    // after the paint was read.
    splitStrokeLayers(icon);
    const auto [it, inserted] = icons_.try_emplace(name);
    if (!inserted) addMessage(line, "icon '" + name + "' redefined (last definition wins)");
    it->second = std::move(icon);
}

// Reads the paint words from left to right, with `mode` telling which half the following words
// belong to. "fill #f00 stroke 2 currentColor round" gives a red fill and a stroke of width 2 in
// the current colour with round ends and corners. The results are gathered in locals and written
// to the layer at the end, since the layer's kind depends on which halves were seen.
void IconLibrary::parsePaint(const std::string& value, Layer& layer, int line) {
    enum class Mode { None, Fill, Stroke };
    Mode mode = Mode::None;
    Color fillColor{255, 255, 255, 255}, strokeColor{255, 255, 255, 255};
    bool fillCurrent = true, strokeCurrent = true;
    float fillOpacity = 1, strokeOpacity = 1, width = 0;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    bool evenOdd = false, fillSeen = false, strokeSeen = false;

    const std::vector<std::string> tokens = tokenize(value);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string word = lower(tokens[i]);
        // Before any "fill" or "stroke", words count towards the fill.
        const bool stroking = mode == Mode::Stroke;
        float number = 0;
        if (word == "fill") {
            mode = Mode::Fill;
            fillSeen = true;
        } else if (word == "stroke") {
            mode = Mode::Stroke;
            strokeSeen = true;
            // The width is optional and stays 0 when the next token is not a number; that token is
            // then read as a word of its own.
            if (i + 1 < tokens.size() && readIconNumber(tokens[i + 1], number)) {
                width = number;
                ++i;
            }
        } else if (word == "opacity") {
            if (i + 1 < tokens.size() && readIconNumber(tokens[i + 1], number)) {
                (stroking ? strokeOpacity : fillOpacity) = std::clamp(number, 0.0f, 1.0f);
                ++i;
            }
        } else if (word == "rule") {
            // The token after "rule" is used up whatever it says, and anything but "evenodd" turns
            // the even-odd rule off.
            evenOdd = i + 1 < tokens.size() && lower(tokens[i + 1]) == "evenodd";
            if (i + 1 < tokens.size()) ++i;
        } else if (word == "currentcolor") {
            if (stroking) {
                strokeCurrent = true;
            } else {
                // A colour outside a stroke is enough to ask for a fill, without the word itself.
                mode = Mode::Fill;
                fillSeen = true;
                fillCurrent = true;
            }
        } else if (word == "butt" || word == "square" || word == "round" || word == "miter" ||
                   word == "bevel") {
            // End and corner words have no meaning for a fill and are passed over without a
            // message.
            if (!stroking) continue;
            if (word == "butt") cap = LineCap::Butt;
            if (word == "square") cap = LineCap::Square;
            // Sets both the ends and the corners; a later word can change one of them, so "round
            // bevel" keeps round ends with bevelled corners.
            if (word == "round") {
                cap = LineCap::Round;
                join = LineJoin::Round;
            }
            if (word == "miter") join = LineJoin::Miter;
            if (word == "bevel") join = LineJoin::Bevel;
        } else if (const std::optional<Color> color = parseColor(tokens[i])) {
            if (stroking) {
                strokeColor = *color;
                strokeCurrent = false;
            } else {
                fillColor = *color;
                fillCurrent = false;
                mode = Mode::Fill;
                fillSeen = true;
            }
        } else {
            addMessage(line, "icon paint: unexpected token '" + tokens[i] + "'");
        }
    }

    layer.evenOdd = evenOdd;
    // Only a stroke was named, so the layer itself becomes the stroke.
    if (strokeSeen && !fillSeen) {
        layer.kind = PaintKind::Stroke;
        layer.useCurrentColor = strokeCurrent;
        layer.color = strokeColor;
        layer.opacity = strokeOpacity;
        layer.width = width;
        layer.cap = cap;
        layer.join = join;
        return;
    }
    layer.kind = PaintKind::Fill;
    layer.color = fillColor;
    layer.opacity = fillOpacity;
    // An empty paint ends here too, as a fill in the current colour.
    layer.useCurrentColor = fillSeen ? fillCurrent : true;
    // Both halves were named: the layer stays a fill and carries its stroke along until
    // splitStrokeLayers makes it a layer of its own.
    if (strokeSeen) {
        layer.hasSecondStroke = true;
        layer.secondUseCurrentColor = strokeCurrent;
        layer.secondColor = strokeColor;
        layer.secondOpacity = strokeOpacity;
        layer.secondWidth = width;
        layer.secondCap = cap;
        layer.secondJoin = join;
    }
}

// Turns each layer with both paints into a fill followed directly by a stroke, so the stroke is
// drawn over its own fill. Layers A with both and B with a fill become A's fill, A's stroke and B,
// which layerCount reports as 3.
void IconLibrary::splitStrokeLayers(Icon& icon) {
    if (std::none_of(icon.layers.begin(), icon.layers.end(),
                     [](const Layer& l) { return l.hasSecondStroke; }))
        return;
    std::vector<Layer> split;
    split.reserve(icon.layers.size() * 2);
    for (Layer& layer : icon.layers) {
        if (!layer.hasSecondStroke) {
            split.push_back(std::move(layer));
            continue;
        }
        Layer stroke;
        stroke.kind = PaintKind::Stroke;
        stroke.useCurrentColor = layer.secondUseCurrentColor;
        stroke.color = layer.secondColor;
        stroke.opacity = layer.secondOpacity;
        stroke.width = layer.secondWidth;
        stroke.cap = layer.secondCap;
        stroke.join = layer.secondJoin;
        // The outline is copied while `layer` still has it; the push below moves it away.
        stroke.points = layer.points;
        stroke.contours = layer.contours;
        layer.hasSecondStroke = false;
        split.push_back(std::move(layer));
        split.push_back(std::move(stroke));
    }
    icon.layers = std::move(split);
}

// ---- queries ---------------------------------------------------------------------------------------

const IconLibrary::Icon* IconLibrary::icon(const std::string& name) const {
    // The pointer leads into icons_, which keeps the icon; it is null for an unknown name.
    const auto it = icons_.find(name);
    return it == icons_.end() ? nullptr : &it->second;
}

bool IconLibrary::contains(const std::string& name) const {
    return icons_.count(name) != 0;
}

int IconLibrary::layerCount(const std::string& name) const {
    const Icon* found = icon(name);
    // 0 stands both for an unknown icon and for one without layers.
    return found == nullptr ? 0 : static_cast<int>(found->layers.size());
}

const IconLibrary::Layer* IconLibrary::findLayer(const std::string& name, int layer,
                                                 const Icon** owner) const {
    const Icon* found = icon(name);
    if (found == nullptr || layer < 0 || static_cast<std::size_t>(layer) >= found->layers.size())
        return nullptr;
    // Set only when the layer was found; otherwise the caller's pointer is unchanged.
    if (owner != nullptr) *owner = found;
    return &found->layers[static_cast<std::size_t>(layer)];
}

// One current colour for fills and strokes alike.
bool IconLibrary::layerColor(const std::string& name, int layer, Color current, Color& out) const {
    return layerColor(name, layer, current, current, out);
}

bool IconLibrary::layerColor(const std::string& name, int layer, Color currentFill, Color currentStroke,
                             Color& out) const {
    const Layer* found = findLayer(name, layer);
    if (found == nullptr) return false;
    // The current colour is chosen by the layer's kind, which works for two-paint layers because
    // their stroke is already a separate layer. A layer with its own colour ignores both
    // arguments.
    Color c = found->useCurrentColor ? (found->kind == PaintKind::Stroke ? currentStroke : currentFill)
                                     : found->color;
    // Opacity scales the alpha and leaves the other channels alone: an alpha of 200 at opacity 0.5
    // becomes 100.
    if (found->opacity < 1)
        c.a = static_cast<std::uint8_t>(std::lround(double(c.a) * double(std::max(found->opacity, 0.0f))));
    out = c;
    return true;
}

} // namespace wy
