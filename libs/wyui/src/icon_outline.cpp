// Icon outlines: points grouped into contours with FreeType's own tags, built from path data and shapes.
#include "wyui/icon_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace wy {

namespace detail {
// Callers here use `out` only after a true result.
bool readIconNumber(const std::string& token, float& out);
} // namespace detail

namespace {

// The control-point distance of a cubic quarter circle of radius 1.
constexpr float kArc = 0.5522848f;

// Stores a point and counts it into the newest contour, so `beginContour` has to run first. A
// point added while the layer has no contour stays outside every contour's range.
void addPoint(IconLibrary::Layer& layer, float x, float y, std::uint8_t tag) {
    layer.points.push_back({x, y, tag});
    if (!layer.contours.empty()) ++layer.contours.back().count;
}

} // namespace

// The contour starts at the index the next point will get, holds no points yet and counts as
// closed. Shapes leave it closed; `parsePath` marks its own open.
void IconLibrary::beginContour(Layer& layer) {
    layer.contours.push_back({static_cast<std::int32_t>(layer.points.size()), 0, false});
}

void IconLibrary::addOnPoint(Layer& layer, float x, float y) {
    addPoint(layer, x, y, OnCurve);
}

// Cubic control points come in pairs between two on-curve points. A pair at the end of a contour
// curves back to its first point.
void IconLibrary::addCubicPoint(Layer& layer, float x, float y) {
    addPoint(layer, x, y, Cubic);
}

void IconLibrary::addRect(Layer& layer, float x, float y, float w, float h) {
    beginContour(layer);
    addOnPoint(layer, x, y);
    addOnPoint(layer, x + w, y);
    addOnPoint(layer, x + w, y + h);
    addOnPoint(layer, x, y + h);
}

// The radius is limited to half the shorter side, so opposite corners never overlap: a 10 by 4
// rectangle with radius 5 gets radius 2.
void IconLibrary::addRoundRect(Layer& layer, float x, float y, float w, float h, float r) {
    const float radius = std::min(r, std::min(w, h) * 0.5f);
    // Also a radius that is not a number.
    if (!(radius > 0)) {
        addRect(layer, x, y, w, h);
        return;
    }
    r = radius;
    // Each control point lies `k` from its end of the arc, along the edge. With radius 10, `k` is
    // about 5.52, which is 4.48 short of the square corner.
    const float k = kArc * radius;
    beginContour(layer);
    addOnPoint(layer, x + r, y);
    addOnPoint(layer, x + w - r, y);
    addCubicPoint(layer, x + w - r + k, y);
    addCubicPoint(layer, x + w, y + r - k);
    addOnPoint(layer, x + w, y + r);
    addOnPoint(layer, x + w, y + h - r);
    addCubicPoint(layer, x + w, y + h - r + k);
    addCubicPoint(layer, x + w - r + k, y + h);
    addOnPoint(layer, x + w - r, y + h);
    addOnPoint(layer, x + r, y + h);
    addCubicPoint(layer, x + r - k, y + h);
    addCubicPoint(layer, x, y + h - r + k);
    addOnPoint(layer, x, y + h - r);
    addOnPoint(layer, x, y + r);
    addCubicPoint(layer, x, y + r - k);
    addCubicPoint(layer, x + r - k, y);
}

// Four quarter curves, starting at the right and passing through `cy + ry` next. For positive
// sizes this is the direction the rectangles take too, so overlapping shapes add up under the
// non-zero rule, and a hole needs even-odd filling.
void IconLibrary::addEllipse(Layer& layer, float cx, float cy, float rx, float ry) {
    const float kx = kArc * rx, ky = kArc * ry;
    beginContour(layer);
    addOnPoint(layer, cx + rx, cy);
    addCubicPoint(layer, cx + rx, cy + ky);
    addCubicPoint(layer, cx + kx, cy + ry);
    addOnPoint(layer, cx, cy + ry);
    addCubicPoint(layer, cx - kx, cy + ry);
    addCubicPoint(layer, cx - rx, cy + ky);
    addOnPoint(layer, cx - rx, cy);
    addCubicPoint(layer, cx - rx, cy - ky);
    addCubicPoint(layer, cx - kx, cy - ry);
    addOnPoint(layer, cx, cy - ry);
    addCubicPoint(layer, cx + kx, cy - ry);
    addCubicPoint(layer, cx + rx, cy - ky);
}

// Fewer than three points draw nothing. An odd number at the end is dropped: seven numbers give
// three points.
void IconLibrary::addPolygon(Layer& layer, const std::vector<float>& numbers) {
    if (numbers.size() < 6) return;
    beginContour(layer);
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) addOnPoint(layer, numbers[i], numbers[i + 1]);
}

// Letters match in either case, and coordinates are taken as absolute both ways. When parsing
// stops early, the segments already added stay in the layer.
void IconLibrary::parsePath(const std::string& text, Layer& layer, int line) {
    const std::vector<std::string> tokens = tokenize(text);
    const auto beforeM = [&] { addMessage(line, "path data before initial M: '" + text + "'"); };
    char command = 0;
    // True from a complete M until the next Z, so drawing after a Z needs a new M.
    bool hasCurrent = false;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(tokens[i][0])));
        if (letter == 'M' || letter == 'L' || letter == 'Q' || letter == 'C' || letter == 'Z') {
            command = letter;
            ++i;
            if (command == 'Z') {
                if (!layer.contours.empty()) layer.contours.back().open = false;
                hasCurrent = false;
            } else if (command == 'M') {
                if (i + 1 >= tokens.size()) return;
                float x = 0, y = 0;
                // A token that fails as a coordinate is not consumed, since it may be the next
                // command: in "M 5 M 1 2" the 5 is dropped and the second M starts a contour at
                // (1, 2).
                if (!detail::readIconNumber(tokens[i], x)) continue;
                if (!detail::readIconNumber(tokens[i + 1], y)) {
                    ++i;
                    continue;
                }
                beginContour(layer);
                addOnPoint(layer, x, y);
                // Only a Z closes it. The flag matters for strokes, which cap the ends of open
                // contours.
                layer.contours.back().open = true;
                hasCurrent = true;
                // Further pairs after an M are lines, so "M 0 0 10 0 10 10" draws two.
                command = 'L';
                i += 2;
            } else if (!hasCurrent) {
                beforeM();
                return;
            }
            continue;
        }
        if (!hasCurrent && command != 'M') {
            beforeM();
            return;
        }
        // Here the last M found no valid point. Tokens are skipped until the next command letter.
        if (command == 'M') {
            ++i;
            continue;
        }
        // Only L, Q and C get this far, so 6 stands for C.
        const std::size_t need = command == 'L' ? 2 : command == 'Q' ? 4 : 6;
        float n[6] = {};
        // All numbers of a segment are read before a point is added, so a cut-off segment leaves
        // no stray control points. "L 1 2 3" adds the line to (1, 2) and then ends the parse.
        for (std::size_t k = 0; k < need; ++k) {
            if (i + k >= tokens.size() || !detail::readIconNumber(tokens[i + k], n[k])) return;
        }
        i += need;
        if (command == 'L') {
            addOnPoint(layer, n[0], n[1]);
        } else if (command == 'Q') {
            addPoint(layer, n[0], n[1], Conic);
            addOnPoint(layer, n[2], n[3]);
        } else {
            addCubicPoint(layer, n[0], n[1]);
            addCubicPoint(layer, n[2], n[3]);
            addOnPoint(layer, n[4], n[5]);
        }
    }
}

// Tokens that are not numbers are left out and later ones move up. Surplus numbers are ignored
// except by a polygon; too few are reported like an unknown kind.
void IconLibrary::parseShape(const std::string& text, Layer& layer, int line) {
    const std::vector<std::string> tokens = tokenize(text);
    if (tokens.empty()) return;
    std::string kind = tokens[0];
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<float> n;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        float value = 0;
        if (detail::readIconNumber(tokens[i], value)) n.push_back(value);
    }
    if (kind == "rect" && n.size() >= 4) {
        addRect(layer, n[0], n[1], n[2], n[3]);
    } else if (kind == "round-rect" && n.size() >= 5) {
        addRoundRect(layer, n[0], n[1], n[2], n[3], n[4]);
    } else if (kind == "circle" && n.size() >= 3) {
        addEllipse(layer, n[0], n[1], n[2], n[2]);
    } else if (kind == "ellipse" && n.size() >= 4) {
        addEllipse(layer, n[0], n[1], n[2], n[3]);
    } else if (kind == "polygon" && n.size() >= 6) {
        addPolygon(layer, n);
    } else {
        addMessage(line, "bad shape '" + text + "'");
    }
}

} // namespace wy
