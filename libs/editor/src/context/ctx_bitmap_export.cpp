// Bitmap export and import of a drawing level, its bounds, the topology comparison of two levels and
// the topological equality of their elements.
#include "editor/context.h"

#include "editor/workspace.h"

#include "core/contract.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace editor {

namespace {

// Pixels hold R in the lowest byte; every colour is opaque.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xff000000u | (b << 16) | (g << 8) | r;
}
constexpr std::uint32_t kBlack = rgb(0, 0, 0);
constexpr std::uint32_t kOrange = rgb(255, 128, 0); // wires, symbol lines, leads
constexpr std::uint32_t kBrown = rgb(128, 64, 0);   // two wires crossing without joining
constexpr std::uint32_t kNmosCentre = rgb(0, 128, 0);
constexpr std::uint32_t kPmosCentre = rgb(0, 255, 0);
constexpr std::uint32_t kInputMarker = rgb(255, 255, 0);
constexpr std::uint32_t kOutputMarker = rgb(191, 0, 191);
constexpr std::uint32_t kGndMarker = rgb(0, 128, 255);
constexpr std::uint32_t kVccMarker = rgb(255, 0, 0);
constexpr std::uint32_t kGndRMarker = rgb(0, 64, 128);
constexpr std::uint32_t kVccRMarker = rgb(128, 0, 0);

// The direction of q quarter turns in picture coordinates (rows grow downward).
constexpr std::array<core::Vec2, 4> kDirections = {core::Vec2{1, 0}, core::Vec2{0, 1}, core::Vec2{-1, 0},
                                                   core::Vec2{0, -1}};

// The kinds drawn as a lead with a marker; they also count for the bounds.
bool isLeadKind(ComponentType t) {
    switch (t) {
    case ComponentType::Input:
    case ComponentType::Output:
    case ComponentType::Gnd:
    case ComponentType::Vcc:
    case ComponentType::GndR:
    case ComponentType::VccR:
        return true;
    default:
        return false;
    }
}

std::uint32_t markerColour(ComponentType t) {
    switch (t) {
    case ComponentType::Input:
        return kInputMarker;
    case ComponentType::Output:
        return kOutputMarker;
    case ComponentType::Gnd:
        return kGndMarker;
    case ComponentType::Vcc:
        return kVccMarker;
    case ComponentType::GndR:
        return kGndRMarker;
    default:
        return kVccRMarker;
    }
}

// --- Export -------------------------------------------------------------------------------------------

constexpr int kSymbolSize = 5;

// The transistor symbols for q 0 to 3: a gate lead from the left edge to the centre, a bar through the
// centre and two stubs from the bar's ends to the right edge, turned about the centre for q > 0.
const std::array<core::Image, 4>& transistorSymbols() {
    static const std::array<core::Image, 4> symbols = [] {
        constexpr std::array<std::array<core::Vec2, 2>, 4> lines = {{
            {core::Vec2{0, 2}, core::Vec2{2, 2}},
            {core::Vec2{2, 0}, core::Vec2{2, 4}},
            {core::Vec2{2, 0}, core::Vec2{4, 0}},
            {core::Vec2{2, 4}, core::Vec2{4, 4}},
        }};
        const core::Vec2 centre{2, 2};
        std::array<core::Image, 4> result;
        for (std::size_t q = 0; q < 4; ++q) {
            core::Image symbol(core::SizeT<int>{kSymbolSize, kSymbolSize});
            for (const auto& line : lines) {
                const core::Vec2 a = rotate(kDirections[q], line[0] - centre) + centre;
                const core::Vec2 b = rotate(kDirections[q], line[1] - centre) + centre;
                symbol.drawLine({static_cast<int>(a.x), static_cast<int>(a.y)},
                                {static_cast<int>(b.x), static_cast<int>(b.y)}, kOrange);
            }
            result[q] = std::move(symbol);
        }
        return result;
    }();
    return symbols;
}

// A pixel coordinate that may be unusable: positions written by scripts can be NaN or far away.
struct PixelCoordinate {
    int value = 0;
    bool usable = false;
};

// The pixel column (or row) of a workspace coordinate, ⌊v/s + 2 − minimum/s⌋ in single precision
// and in that order, truncated. Values far outside any picture are clamped (they stay outside), so
// that no conversion overflows; NaN gives an unusable coordinate.
PixelCoordinate pixelCoordinate(float v, float s, float minimum) {
    const float f = v / s + 2.0f - minimum / s;
    if (std::isnan(f)) return {};
    constexpr float kFar = 1073741824.0f; // 2^30: far outside a picture, far from int's limits
    return {static_cast<int>(std::clamp(f, -kFar, kFar)), true};
}

// A black pixel strictly inside a wire becomes orange, an orange one brown (a crossing).
void crossPixel(std::uint32_t& p) {
    if (p == kBlack) {
        p = kOrange;
    } else if (p == kOrange) {
        p = kBrown;
    }
}

// The picture's width or height for the bounds' extent on one axis: (max/s + 4 − min/s + 1) in
// single precision, as the pixel formula expects, then widened to double for the limit tests.
double pictureExtent(float minimum, float maximum, float s) {
    return static_cast<double>(maximum / s + 4.0f - minimum / s + 1.0f);
}

std::string pixelsText(double w, double h) {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f x %.0f", w, h);
    return text;
}

// --- Import -------------------------------------------------------------------------------------------

bool isTransistorCentre(std::uint32_t p) {
    return p == kNmosCentre || p == kPmosCentre;
}

bool isRailMarker(std::uint32_t p) {
    return p == kGndMarker || p == kVccMarker || p == kGndRMarker || p == kVccRMarker;
}

ComponentType railKind(std::uint32_t marker) {
    if (marker == kGndMarker) return ComponentType::Gnd;
    if (marker == kVccMarker) return ComponentType::Vcc;
    if (marker == kGndRMarker) return ComponentType::GndR;
    return ComponentType::VccR;
}

// vertexAt's coordinate test: equal, or closer than the smallest normal float.
bool sameCoordinate(float a, float b) {
    return a == b || std::fabs(a - b) < std::numeric_limits<float>::min();
}

bool samePosition(core::Vec2 a, core::Vec2 b) {
    return sameCoordinate(a.x, b.x) && sameCoordinate(a.y, b.y);
}

// Finds what Context::vertexAt finds, the first valid vertex in index order at a point, through a
// hash map instead of a scan of every vertex. A coordinate of magnitude 2^-100 or more passes
// vertexAt's test only with itself (its neighbouring floats lie farther apart than the smallest normal
// float), so it is keyed by its bits. Smaller ones (zero among them) share one key per axis, and the
// few vertices of such buckets are told apart by the test itself. NaN never matches and is not kept.
class VertexLocator {
public:
    // `expected` is a guess of the number of vertices it will hold.
    VertexLocator(const Context& ctx, std::size_t expected) {
        exact_.reserve(expected);
        for (const Vertex& v : ctx.vertices) {
            if (v.valid()) insert(v._index, v.pos);
        }
    }

    std::uint32_t find(const Context& ctx, core::Vec2 p) const {
        if (std::isnan(p.x) || std::isnan(p.y)) return InvalidIndex;
        const std::uint64_t key = keyOf(p);
        if (!isTiny(p.x) && !isTiny(p.y)) {
            const auto it = exact_.find(key);
            return it == exact_.end() ? InvalidIndex : it->second;
        }
        const auto it = tiny_.find(key);
        if (it == tiny_.end()) return InvalidIndex;
        for (const std::uint32_t v : it->second) {
            if (samePosition(ctx.vertices[v].pos, p)) return v;
        }
        return InvalidIndex;
    }

    // Registers a valid vertex at p. Buckets keep their lowest index first.
    void insert(std::uint32_t v, core::Vec2 p) {
        if (std::isnan(p.x) || std::isnan(p.y)) return;
        const std::uint64_t key = keyOf(p);
        if (!isTiny(p.x) && !isTiny(p.y)) {
            const auto [it, inserted] = exact_.try_emplace(key, v);
            if (!inserted) it->second = std::min(it->second, v);
            return;
        }
        std::vector<std::uint32_t>& bucket = tiny_[key];
        bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), v), v);
    }

private:
    static bool isTiny(float x) { return std::fabs(x) < 0x1p-100f; }
    // A NaN pattern stands for every tiny coordinate; real NaNs are never keyed.
    static constexpr std::uint32_t kTinyBits = 0x7fc00001u;
    static std::uint32_t bitsOf(float x) {
        if (isTiny(x)) return kTinyBits;
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }
    static std::uint64_t keyOf(core::Vec2 p) { return (std::uint64_t{bitsOf(p.x)} << 32) | bitsOf(p.y); }

    std::unordered_map<std::uint64_t, std::uint32_t> exact_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> tiny_;
};

// The wire-building end of an import: vertexAt and connectPoints with their lookups through a locator
// built once, so that an import takes time in proportion to its picture rather than its square.
class ImportWiring {
public:
    ImportWiring(Context& ctx, std::size_t expectedVertices) : ctx_(ctx), locator_(ctx, expectedVertices) {}

    std::uint32_t vertexAt(core::Vec2 p) {
        std::uint32_t v = locator_.find(ctx_, p);
        if (v != InvalidIndex) return v;
        v = ctx_.addVertex();
        ctx_.vertices[v].pos = p;
        locator_.insert(v, p);
        return v;
    }

    void connectPoints(core::Vec2 a, core::Vec2 b) {
        const std::uint32_t va = vertexAt(a);
        const std::uint32_t vb = vertexAt(b);
        ctx_.connectVertices(va, vb);
    }

private:
    Context& ctx_;
    VertexLocator locator_;
};

// Two links of a transistor's channel pins to the bar of its symbol, each a pair of points.
struct ChannelLink {
    std::uint32_t component = InvalidIndex;
    core::Vec2 a1, b1; // for pin 1
    core::Vec2 a2, b2; // for pin 2
};

// Integer key of a pin position, rounded to the nearest: pins of different components that should
// meet carry float residues of their orientation and the component scale.
struct PinKey {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const PinKey&, const PinKey&) = default;
};

struct PinKeyHash {
    std::size_t operator()(const PinKey& k) const {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(k.x) * 0x9e3779b97f4a7c15ull ^
                                          static_cast<std::uint64_t>(k.y));
    }
};

// False for a position whose rounding is not an integer a key can hold (never joined then).
bool pinKeyOf(core::Vec2 p, PinKey& key) {
    constexpr double kLimit = 4611686018427387904.0; // 2^62
    const double x = p.x;
    const double y = p.y;
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;
    key = {std::llround(x), std::llround(y)};
    return true;
}

// Room for `more` elements, growing at least geometrically so that a small import into a large level
// does not copy the level for every few elements.
template <typename T>
void reserveFor(std::vector<T>& items, std::size_t more) {
    const std::size_t needed = items.size() + more;
    if (needed > items.capacity()) items.reserve(std::max(needed, 2 * items.capacity()));
}

// A wire found by the scan, as the two points to join.
struct Run {
    core::Vec2 a;
    core::Vec2 b;
};

// The wire scan along lines [first, last) of a row-major buffer of `lines` lines of `length` pixels.
// The buffer holds the picture's rows, or some of its columns as rows (`columns`; the points'
// coordinates are then exchanged), with line `offset` + l of the picture at line l; the lines just
// outside the scanned ones are in the buffer unless they lie outside the picture. Appends the runs
// found, in scan order. s is the grid step; a pixel stands for 3s units.
void collectRuns(const std::uint32_t* data, int length, int lines, int first, int last, int offset,
                 bool columns, float s, std::vector<Run>& out) {
    const float step = 3.0f * s;
    for (int line = first; line < last; ++line) {
        const std::uint32_t* row = data + static_cast<std::size_t>(line) * static_cast<std::size_t>(length);
        // Pixels outside the picture read as black, so that a wire on the border ends there.
        const std::uint32_t* before = line > 0 ? row - length : nullptr;
        const std::uint32_t* after = line + 1 < lines ? row + length : nullptr;
        auto blackAcross = [&](int i) {
            return (before == nullptr || before[i] == kBlack) && (after == nullptr || after[i] == kBlack);
        };
        // A run that stops beside a transistor centre with black behind it is a gate lead: its end
        // moves by s onto the gate pin.
        auto emit = [&](int from, int to) {
            float a = step * static_cast<float>(from);
            float b = step * static_cast<float>(to);
            if (from >= 2 && isTransistorCentre(row[from - 1]) && row[from - 2] == kBlack) a += s;
            if (to + 2 < length && isTransistorCentre(row[to + 1]) && row[to + 2] == kBlack) b -= s;
            const float across = step * static_cast<float>(offset + line);
            if (columns) {
                out.push_back({{across, a}, {across, b}});
            } else {
                out.push_back({{a, across}, {b, across}});
            }
        };
        int start = -1;       // first pixel of the open run; -1 when none is open
        bool crossed = false; // the open run already went through one crossing
        int i = 0;
        while (i < length) {
            const std::uint32_t p = row[i];
            if (p == kOrange) {
                crossed = false;
                if (start < 0) {
                    start = i++;
                } else if (blackAcross(i)) {
                    ++i;
                } else {
                    // A branch: the run ends here and the next one starts at this same pixel.
                    emit(start, i);
                    start = -1;
                }
            } else if (p == kBrown && !crossed) {
                crossed = true;
                if (start < 0) start = i;
                ++i;
            } else {
                if (start >= 0 && start <= i - 2) emit(start, i - 1);
                start = -1;
                ++i;
            }
        }
        if (start >= 0 && start <= length - 2) emit(start, length - 1);
    }
}

// --- Topology -----------------------------------------------------------------------------------------

template <typename T>
bool sameSlots(const std::vector<T>& a, const std::vector<T>& b, std::uint32_t (Context::*count)() const,
               const Context& ca, const Context& cb) {
    if (a.size() != b.size() && (ca.*count)() != (cb.*count)()) return false;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

bool holdsGroup(const Context& ctx) {
    return std::any_of(ctx.components.begin(), ctx.components.end(),
                       [](const Component& c) { return c.valid() && c.type == ComponentType::Group; });
}

} // namespace

core::Vec2 rotate(core::Vec2 d, core::Vec2 v) {
    return {d.x * v.x - d.y * v.y, d.y * v.x + d.x * v.y};
}

std::pair<core::Vec2, core::Vec2> Context::bounds(float margin) const {
    core::Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    core::Vec2 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    auto widen = [&](core::Vec2 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    };
    bool anyVertex = false;
    for (const Vertex& v : vertices) {
        if (v.invalid()) continue;
        anyVertex = true;
        widen(v.pos);
    }
    if (!anyVertex) return {};
    for (const Component& c : components) {
        if (c.valid() && isLeadKind(c.type)) widen(c.pos);
    }
    return {{lo.x - margin, lo.y - margin}, {hi.x + margin, hi.y + margin}};
}

core::Image Context::toBitmap() const {
    const auto [lo, hi] = bounds(0.0f);
    const auto s = static_cast<float>(workspace->grid);

    // Everything is checked before a pixel is drawn or a line written.
    const double w = pictureExtent(lo.x, hi.x, s);
    const double h = pictureExtent(lo.y, hi.y, s);
    if (!std::isfinite(w) || !std::isfinite(h) || !(w >= 1.0 && h >= 1.0)) {
        throw std::length_error("toBitmap: the positions of the drawing level and the grid step " +
                                std::to_string(workspace->grid) + " give no finite picture");
    }
    if (w > core::Image::kMaxDimension || h > core::Image::kMaxDimension) {
        throw std::length_error("toBitmap: a picture of " + pixelsText(w, h) +
                                " pixels is too large (at most " +
                                std::to_string(core::Image::kMaxDimension) + " a side)");
    }
    core::Image picture(
        core::SizeT<int>{static_cast<int>(w), static_cast<int>(h)}); // its own limits throw here
    const int width = picture.width;
    const int height = picture.height;

    for (const Segment& seg : segments) {
        if (seg.invalid()) continue;
        if (seg.a >= vertices.size() || seg.b >= vertices.size()) {
            throw std::out_of_range("toBitmap: segment " + std::to_string(seg._index) +
                                    " ends at a vertex out of range");
        }
        const core::Vec2 pa = vertices[seg.a].pos;
        const core::Vec2 pb = vertices[seg.b].pos;
        const PixelCoordinate ca = pixelCoordinate(pa.x, s, lo.x);
        const PixelCoordinate ra = pixelCoordinate(pa.y, s, lo.y);
        const PixelCoordinate cb = pixelCoordinate(pb.x, s, lo.x);
        const PixelCoordinate rb = pixelCoordinate(pb.y, s, lo.y);
        if (ca.usable && ra.usable) picture.setPixel(ca.value, ra.value, kOrange);
        if (cb.usable && rb.usable) picture.setPixel(cb.value, rb.value, kOrange);
        if (!(ca.usable && ra.usable && cb.usable && rb.usable)) continue;
        if (ra.value == rb.value && ra.value >= 0 && ra.value < height) {
            const int first = std::max(std::min(ca.value, cb.value) + 1, 0);
            const int last = std::min(std::max(ca.value, cb.value) - 1, width - 1);
            std::uint32_t* row = picture.pixels.data() + static_cast<std::size_t>(ra.value) * width;
            for (int c = first; c <= last; ++c) crossPixel(row[c]);
        }
        if (ca.value == cb.value && ca.value >= 0 && ca.value < width) {
            const int first = std::max(std::min(ra.value, rb.value) + 1, 0);
            const int last = std::min(std::max(ra.value, rb.value) - 1, height - 1);
            for (int r = first; r <= last; ++r) {
                crossPixel(picture.pixels[static_cast<std::size_t>(r) * width + ca.value]);
            }
        }
    }

    const std::array<core::Image, 4>& symbols = transistorSymbols();
    for (const Component& comp : components) {
        if (comp.invalid()) continue;
        const bool transistor = comp.type == ComponentType::Nmos || comp.type == ComponentType::Pmos;
        if (!transistor && !isLeadKind(comp.type)) continue; // wires, groups and ports are not drawn
        const PixelCoordinate c = pixelCoordinate(comp.pos.x, s, lo.x);
        const PixelCoordinate r = pixelCoordinate(comp.pos.y, s, lo.y);
        if (!c.usable || !r.usable) continue;
        // Mirrored orientations draw as their quarter turn.
        const std::size_t q = comp.transfo & 3u;
        if (transistor) {
            const core::Image& symbol = symbols[q];
            for (int y = 0; y < kSymbolSize; ++y) {
                for (int x = 0; x < kSymbolSize; ++x) {
                    picture.setPixel(c.value - 2 + x, r.value - 2 + y,
                                     symbol.pixels[static_cast<std::size_t>(y * kSymbolSize + x)]);
                }
            }
            picture.setPixel(c.value, r.value, comp.type == ComponentType::Nmos ? kNmosCentre : kPmosCentre);
        } else {
            const int dx = static_cast<int>(kDirections[q].x);
            const int dy = static_cast<int>(kDirections[q].y);
            const core::SizeT<int> marker{c.value - dx, r.value - dy};
            picture.drawLine(marker, {c.value + 2 * dx, r.value + 2 * dy}, kOrange);
            std::cout << marker.wid << ',' << marker.hei << '\n';
            picture.setPixel(marker.wid, marker.hei, markerColour(comp.type));
        }
    }
    return picture;
}

void Context::fromBitmap(const core::Image& picture) {
    const int width = picture.width;
    const int height = picture.height;
    // A picture whose fields disagree holds nothing readable.
    if (width <= 0 || height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return;
    }
    const auto s = static_cast<float>(workspace->grid);
    const float step = 3.0f * s; // workspace units per pixel
    auto pixel = [&](int c, int r) { return picture.pixels[static_cast<std::size_t>(r) * width + c]; };

    std::vector<std::uint32_t> created; // components in creation order
    std::vector<ChannelLink> links;

    if (width > 2 && height > 2) {
        // Rails and pulls: one component per orange neighbour of a marker.
        for (int r = 1; r <= height - 2; ++r) {
            for (int c = 1; c <= width - 2; ++c) {
                const std::uint32_t p = pixel(c, r);
                if (!isRailMarker(p)) continue;
                const ComponentType kind = railKind(p);
                const core::Vec2 m{step * static_cast<float>(c), step * static_cast<float>(r)};
                if (pixel(c, r + 1) == kOrange)
                    created.push_back(addComponent(kind, m + core::Vec2{0, s}, 1, false));
                if (pixel(c, r - 1) == kOrange)
                    created.push_back(addComponent(kind, m - core::Vec2{0, s}, 3, false));
                if (pixel(c + 1, r) == kOrange)
                    created.push_back(addComponent(kind, m + core::Vec2{s, 0}, 0, false));
                if (pixel(c - 1, r) == kOrange)
                    created.push_back(addComponent(kind, m - core::Vec2{s, 0}, 2, false));
            }
        }
        // Transistors: the side without a lead is the channel side; the centre pixel lies on the bar.
        for (int r = 1; r <= height - 2; ++r) {
            for (int c = 1; c <= width - 2; ++c) {
                const std::uint32_t p = pixel(c, r);
                if (!isTransistorCentre(p)) continue;
                const ComponentType kind = p == kNmosCentre ? ComponentType::Nmos : ComponentType::Pmos;
                const float x = step * static_cast<float>(c);
                const float y = step * static_cast<float>(r);
                const float s2 = 2.0f * s;
                const float s3 = 3.0f * s;
                ChannelLink link;
                std::uint32_t n;
                if (pixel(c + 1, r) != kOrange) {
                    n = addComponent(kind, {x - s2, y}, 0, false);
                    link = {n, {x, y + s2}, {x, y + s3}, {x, y - s2}, {x, y - s3}};
                } else if (pixel(c - 1, r) != kOrange) {
                    n = addComponent(kind, {x + s2, y}, 2, false);
                    link = {n, {x, y - s2}, {x, y - s3}, {x, y + s2}, {x, y + s3}};
                } else if (pixel(c, r + 1) != kOrange) {
                    n = addComponent(kind, {x, y - s2}, 1, false);
                    link = {n, {x - s3, y}, {x - s2, y}, {x + s3, y}, {x + s2, y}};
                } else if (pixel(c, r - 1) != kOrange) {
                    n = addComponent(kind, {x, y + s2}, 3, false);
                    link = {n, {x + s3, y}, {x + s2, y}, {x - s3, y}, {x - s2, y}};
                } else {
                    // Leads on all four sides: nothing tells the channel side, so no link.
                    created.push_back(addComponent(kind, {x, y}, 0, false));
                    continue;
                }
                created.push_back(n);
                links.push_back(link);
            }
        }
    }

    // Pins of different components at one point are joined to the first pin found there.
    std::unordered_map<PinKey, std::uint32_t, PinKeyHash> pinAt;
    pinAt.reserve(3 * created.size());
    for (const std::uint32_t n : created) {
        const Component& c = components.at(n);
        CORE_ASSERTION(c.valid());
        for (std::size_t i = 0; i < components[n].connected.size(); ++i) {
            const std::uint32_t v = components[n].connected[i];
            const Vertex& vtx = vertices.at(v);
            CORE_ASSERTION(vtx.valid());
            PinKey key;
            if (!pinKeyOf(vtx.pos, key)) continue;
            const auto [it, inserted] = pinAt.try_emplace(key, v);
            if (!inserted) connectVertices(v, it->second);
        }
    }

    // The wires depend on the picture alone: found first, they tell how much the vectors will grow.
    std::vector<Run> runs;
    collectRuns(picture.pixels.data(), width, height, 0, height, 0, false, s, runs);
    // Columns go through in strips copied as rows, so that the scan reads memory in order.
    constexpr int kStrip = 64;
    std::vector<std::uint32_t> strip;
    for (int c0 = 0; c0 < width; c0 += kStrip) {
        const int c1 = std::min(width, c0 + kStrip);
        const int from = std::max(0, c0 - 1); // the neighbouring columns come along
        const int to = std::min(width, c1 + 1);
        strip.resize(static_cast<std::size_t>(to - from) * static_cast<std::size_t>(height));
        for (int r = 0; r < height; ++r) {
            const std::uint32_t* source = picture.pixels.data() + static_cast<std::size_t>(r) * width;
            for (int c = from; c < to; ++c)
                strip[static_cast<std::size_t>(c - from) * height + r] = source[c];
        }
        collectRuns(strip.data(), height, to - from, c0 - from, c1 - from, from, true, s, runs);
    }
    const std::size_t joins = runs.size() + 2 * links.size();
    reserveFor(segments, joins);
    reserveFor(vertices, 2 * joins); // an upper bound: untouched capacity costs no memory

    ImportWiring wiring(*this, vertices.size() + joins);
    // A channel pin that nothing joined yet is linked to the bar of its symbol.
    for (const ChannelLink& link : links) {
        const std::size_t pins = components.at(link.component).connected.size();
        if (pins > 1 && vertices.at(components[link.component].connected[1]).connected.size() == 1) {
            wiring.connectPoints(link.a1, link.b1);
        }
        if (pins > 2 && vertices.at(components[link.component].connected[2]).connected.size() == 1) {
            wiring.connectPoints(link.a2, link.b2);
        }
    }
    for (const Run& run : runs) wiring.connectPoints(run.a, run.b);
}

std::uint32_t Context::vertexAt(core::Vec2 p) {
    for (const Vertex& v : vertices) {
        if (v.valid() && samePosition(v.pos, p)) return v._index;
    }
    const std::uint32_t v = addVertex();
    vertices[v].pos = p;
    return v;
}

Context::Connection Context::connectPoints(core::Vec2 a, core::Vec2 b) {
    Connection result;
    result.a = vertexAt(a);
    result.b = vertexAt(b);
    result.segment = connectVertices(result.a, result.b);
    return result;
}

bool Context::sameTopology(const Context& other) const {
    if (holdsGroup(*this) || holdsGroup(other)) return false;
    return sameSlots(vertices, other.vertices, &Context::countVertices, *this, other) &&
           sameSlots(segments, other.segments, &Context::countSegments, *this, other) &&
           sameSlots(components, other.components, &Context::countComponents, *this, other);
}

std::uint32_t Context::countSelectedComponents() const {
    return static_cast<std::uint32_t>(std::count_if(
        components.begin(), components.end(), [](const Component& c) { return c.valid() && c.selected; }));
}

bool operator==(const Vertex& a, const Vertex& b) {
    if (a.invalid() && b.invalid()) return true;
    return a._index == b._index && a.connected == b.connected;
}

bool operator==(const Segment& a, const Segment& b) {
    if (a.invalid() && b.invalid()) return true;
    return a._index == b._index && ((a.a == b.a && a.b == b.b) || (a.a == b.b && a.b == b.a));
}

bool operator==(const Component& a, const Component& b) {
    if (a.invalid() && b.invalid()) return true;
    return a._index == b._index && a.type == b.type && a.connected == b.connected;
}

} // namespace editor
