// The painter's layer filter and view rectangle, the boundary marks, the net highlight, the wire
// passes, the vias and the vertex dots.
#include "canvas_painter.h"

#include "platform/render.h"

#include <algorithm>

namespace editor {

namespace {

// Colours are packed with red in the lowest byte and alpha in the highest, so (255, 64, 0, 255)
// reads 0xff0040ff. The two dot colours below leave the alpha byte at zero because withAlpha sets
// it later.
constexpr std::uint32_t kTintTarget = 0xff0040ffu; // (255, 64, 0, 255)
constexpr float kTintAmount = 0.5f;
constexpr std::uint32_t kRgbMask = 0x00ffffffu;
constexpr std::uint32_t kWhite = 0xffffffffu;
constexpr std::uint32_t kHalo = 0x5affffffu;        // (255, 255, 255, 90)
constexpr std::uint32_t kDotSelected = 0x0040ffu;   // (255, 64, 0), alpha added per dot
constexpr std::uint32_t kDotUnselected = 0x40e0ffu; // (255, 224, 64)
constexpr std::uint8_t kMarkOpaque = 255;
constexpr float kHaloExtraWidth = 4.0f;
constexpr float kHaloWidthFactor = 2.5f;
constexpr float kMinRailPad = 3.0f;
constexpr float kRailPadFactor = 1.5f;
// The same scheme for vias: the addition decides for small point sizes and the factor above 5, so
// 2 gives 7 and 8 gives 16.
constexpr float kViaExtraSize = 5.0f;
constexpr float kViaSizeFactor = 2.0f;
constexpr std::int32_t kDefaultGrid = 16;
constexpr float kMinDotCell = 3.0f; // pixels per grid cell below which vertex dots are left out

// Replaces whatever alpha `rgb` carried. The alpha is widened to 32 unsigned bits before the
// shift, since a plain uint8_t would be promoted to signed int and 255 << 24 does not fit there.
std::uint32_t withAlpha(std::uint32_t rgb, std::uint8_t alpha) {
    return (rgb & kRgbMask) | (std::uint32_t{alpha} << 24);
}

// The layer of a vertex's reference, when it names a used element.
bool referenceLayer(const Context& context, const NodeRef& ref, std::uint32_t& layer) {
    // The reference's type picks the list its index belongs to: wires index the segments, every
    // other type the components. `layer` is written only when the result is true.
    if (ref.type == ComponentType::Wire) {
        if (ref.index >= context.segments.size() || context.segments[ref.index].invalid()) return false;
        layer = context.segments[ref.index].layer;
        return true;
    }
    if (ref.index >= context.components.size() || context.components[ref.index].invalid()) return false;
    layer = context.components[ref.index].layer;
    return true;
}

} // namespace

// Goes halfway to the tint target. The wire pass sets the alpha afterwards with withAlpha, so the
// alpha blended here does not reach the screen from there.
std::uint32_t selectionTint(std::uint32_t color) {
    return core::lerpColor(color, kTintTarget, kTintAmount);
}

// --- Layer filter and view ------------------------------------------------------------------------

WorldViewRect CanvasPainter::viewRect(float margin) const {
    // Inverts toScreen: screen x = 0 is world -px and x = vw is vw / z - px. With vw = 800, z = 2,
    // px = -100 and a margin of 20 pixels, x runs from 100 - 10 = 90 to 500 + 10 = 510.
    const float vw = config->viewport.x, vh = config->viewport.y, z = document->zoom;
    // Written as a negated conjunction so that a NaN size or zoom also gives the invalid
    // rectangle, and the divisions by z below never see zero.
    if (!(vw > 0.0f && vh > 0.0f && z > 0.0f)) return {};
    const float px = document->pos.x, py = document->pos.y, m = margin / z;
    return WorldViewRect{std::min(-px, vw / z - px) - m, std::min(-py, vh / z - py) - m,
                         std::max(-px, vw / z - px) + m, std::max(-py, vh / z - py) + m, true};
}

// While this is true, wires, vias and dots take their alpha from the vertices' boundary marks, so
// prepareVertices has to run on the context before they are drawn. While it is false the marks are
// not read.
bool CanvasPainter::layerFilterActive() const {
    if (config->hide_other_colors) return true;
    return std::any_of(document->trace_layers.begin(), document->trace_layers.end(),
                       [](const TraceLayer& layer) { return !layer.visible; });
}

bool CanvasPainter::layerShown(std::uint32_t layer) const {
    const TraceLayer& record = document->traceLayer(layer);
    // Invisibility wins over being current: with only the current layer wanted and that layer
    // switched off, nothing is shown.
    if (!record.visible) return false;
    // Out-of-range layers read as the first; comparing records compares what is drawn.
    return !config->hide_other_colors || &record == &document->traceLayer(document->currentLayer);
}

bool CanvasPainter::segmentShown(const Segment& segment) const {
    return layerShown(segment.layer);
}

bool CanvasPainter::componentShown(const Component& component) const {
    return layerShown(component.layer);
}

// Under a filter, one reference on a shown layer is enough. References to freed or out-of-range
// elements do not count, so a vertex with no other kind stays visible, while one whose valid
// references are all on hidden layers disappears.
bool CanvasPainter::vertexShown(const Context& context, const Vertex& vertex) const {
    if (!layerFilterActive()) return true;
    bool referenced = false;
    for (const NodeRef& ref : vertex.connected) {
        std::uint32_t layer = 0;
        if (!referenceLayer(context, ref, layer)) continue;
        if (layerShown(layer)) return true;
        referenced = true;
    }
    return !referenced;
}

// The offset is added in world units before scaling: with pos.x = -100 and zoom 2, world x = 150
// lands on pixel 100. viewRect must remain the inverse of this.
core::Vec2 CanvasPainter::toScreen(core::Vec2 world) const {
    const float z = document->zoom;
    return {(world.x + document->pos.x) * z, (world.y + document->pos.y) * z};
}

// --- Boundary marks -------------------------------------------------------------------------------

void CanvasPainter::prepareVertices(Context& context) const {
    // Without a filter the old marks may stay as they are, because the drawing code then uses full
    // opacity instead.
    if (!layerFilterActive()) return;
    // The same margin as the wire and dot passes use, so each vertex that gatherDots draws lies in
    // the rectangle marked here, as long as the view does not change in between.
    const WorldViewRect view = viewRect(kViewMargin);
    const bool onlyCurrent = config->hide_other_colors;
    const TraceLayer* current = &document->traceLayer(document->currentLayer);
    for (Vertex& vertex : context.vertices) {
        if (vertex.invalid() || !view.contains(vertex.pos)) continue;
        // A vertex where shown and hidden layers meet gets mark 0, and any other gets 255, even
        // one that is entirely hidden, since hiding it is left to layerShown and vertexShown. A
        // wire on a visible layer meeting one on an invisible layer thus has alpha 0 at that end.
        bool shown = false, hidden = false;
        std::uint8_t mark = kMarkOpaque;
        for (const NodeRef& ref : vertex.connected) {
            std::uint32_t layer = 0;
            if (!referenceLayer(context, ref, layer)) continue;
            const TraceLayer& record = document->traceLayer(layer);
            // Reaches the same verdict as layerShown, but with the current layer's record looked
            // up once before the loop instead of once per reference.
            if (!record.visible) {
                hidden = true;
            } else if (onlyCurrent) {
                shown |= &record == current;
                hidden |= &record != current;
            } else {
                shown = true;
            }
            // Once both kinds have been seen no further reference can change the mark.
            if (shown && hidden) {
                mark = 0;
                break;
            }
        }
        vertex.boundaryMark = mark;
    }
}

// --- Net highlight --------------------------------------------------------------------------------

void CanvasPainter::drawNetHighlight(const Context& context) const {
    const RenderConfig& net = *config;
    // An empty segment list ends the highlight here, component boxes included.
    if (!net.netValid || net.netSegments.empty()) return;
    const render::BlendMode savedBlend = render::blendMode();
    const std::uint32_t savedColor = render::color();
    const float w = render::lineWidth();
    render::setBlendMode(render::kBlendAlpha);
    render::setLineWidth(std::max(w + kHaloExtraWidth, w * kHaloWidthFactor));
    render::setColor(kHalo);
    const WorldViewRect view = viewRect(kViewMargin);
    const std::vector<Vertex>& vertices = context.vertices;

    render::begin(render::kLines);
    // The net flags run parallel to the context's lists by index. Elements past the shorter of the
    // two count as not in the net.
    const std::size_t segmentEnd = std::min(context.segments.size(), net.netSegments.size());
    for (std::size_t i = 0; i < segmentEnd; ++i) {
        const Segment& s = context.segments[i];
        if (!net.netSegments[i] || s.invalid() || !segmentShown(s)) continue;
        if (s.a >= vertices.size() || s.b >= vertices.size()) continue;
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        // Tests the wire's bounding box, not its end points, so a wire crossing the view with both
        // ends outside is still drawn.
        if (!view.overlaps(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
            continue;
        // These vertices are handed over in pixels, unlike those of the wire batch, which stay in
        // world units and get the offset and zoom through setSegmentView.
        const core::Vec2 sa = toScreen(a), sb = toScreen(b);
        render::vertex(sa.x, sa.y);
        render::vertex(sb.x, sb.y);
    }
    render::end();
    // The width goes back right after the lines, as the quads do not need it; `w` keeps the
    // original value for the padding below.
    render::setLineWidth(w);

    if (!net.netComponents.empty()) {
        // Takes shape units to pixels, while the padding is already in pixels and does not grow
        // with the zoom. With zoom 2 and unit 10, s = 20: a boxMin.x of -1 around q.x = 300 with
        // padding 3 starts at 300 - 20 - 3 = 277.
        const float s = document->zoom * document->unit;
        const float pad = std::max(kMinRailPad, w * kRailPadFactor);
        render::setColor(kHalo);
        render::begin(render::kQuads);
        const std::size_t componentEnd = std::min(context.components.size(), net.netComponents.size());
        for (std::size_t i = 0; i < componentEnd; ++i) {
            const Component& c = context.components[i];
            if (!net.netComponents[i] || c.invalid() || !componentShown(c) || !view.contains(c.pos)) continue;
            // Type and orientation index the shape table, so both are checked before the lookup.
            if (static_cast<std::uint32_t>(c.type) >= document->componentTable.entries.size() ||
                c.transfo >= orientationCount)
                continue;
            const ComponentShape& shape = document->componentTable.shape(c.type, c.transfo);
            const core::Vec2 q = toScreen(c.pos);
            const float x0 = shape.boxMin.x * s + q.x - pad, y0 = shape.boxMin.y * s + q.y - pad;
            const float x1 = shape.boxMax.x * s + q.x + pad, y1 = shape.boxMax.y * s + q.y + pad;
            // The corners go round the box in order; swapping two neighbours would make the quad
            // cross itself.
            render::vertex(x0, y0);
            render::vertex(x1, y0);
            render::vertex(x1, y1);
            render::vertex(x0, y1);
        }
        render::end();
    }
    render::setColor(savedColor);
    render::setBlendMode(savedBlend);
}

// --- Wires ------------------------------------------------------------------------------------------

namespace {

// What the wire pass reads per layer, looked up once per pass rather than per wire.
struct WireStyle {
    bool filter = false;
    bool selectionAware = false;
    std::vector<std::uint32_t> colors; // per layer position; one shared default when there is none
    std::vector<bool> shown;

    // Layers out of range fall back to the first entry, as Document::traceLayer does. This needs
    // at least one entry, which wireStyle provides.
    std::size_t slot(std::uint32_t layer) const { return layer < colors.size() ? layer : 0; }
};

WireStyle wireStyle(const CanvasPainter& painter, const Document& document, bool selectionAware) {
    WireStyle style;
    style.filter = painter.layerFilterActive();
    style.selectionAware = selectionAware;
    // At least one entry even for a document without layers, so that slot 0 exists.
    const std::size_t n = std::max<std::size_t>(1, document.trace_layers.size());
    style.colors.resize(n);
    style.shown.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        style.colors[i] = document.traceLayer(i).color;
        style.shown[i] = painter.layerShown(i);
    }
    return style;
}

// `ends` are the segment's end points as drawn: those the batch holds, which are its vertices'
// positions once the batch is in sync. Testing them rather than the vertices leaves the vertices,
// scattered in memory, to be read only for tints and marks.
render::SegmentColors colorsOf(const WireStyle& style, const Context& context, const Segment& segment,
                               const render::Segment& ends, const WorldViewRect& view) {
    const std::vector<Vertex>& vertices = context.vertices;
    // Here as in the tests below, empty colours mean fully transparent: the wire keeps its place
    // in the run, which stays one contiguous range of instances, but does not show.
    if (segment.a >= vertices.size() || segment.b >= vertices.size()) return {};
    const std::size_t slot = style.slot(segment.layer);
    if (!style.shown[slot]) return {};
    // forEachRun culls by whole tiles, so a tile in view can still hold wires that lie outside it.
    if (!view.overlaps(std::min(ends.x0, ends.x1), std::min(ends.y0, ends.y1), std::max(ends.x0, ends.x1),
                       std::max(ends.y0, ends.y1)))
        return {};
    const std::uint32_t k = style.colors[slot];
    // With neither tints nor marks in play both ends have the layer's colour at full opacity, and
    // the vertices are not read at all.
    if (!style.selectionAware && !style.filter) {
        const std::uint32_t c = withAlpha(k, kMarkOpaque);
        return {c, c};
    }
    auto end = [&](const Vertex& v) {
        const bool tinted = style.selectionAware && (v.selected || v.selected_component);
        // The alpha is set after tinting, so the boundary mark applies to tinted and plain ends
        // alike. Each end is judged on its own: a wire with one selected vertex has two different
        // colours.
        return withAlpha(tinted ? selectionTint(k) : k, style.filter ? v.boundaryMark : kMarkOpaque);
    };
    return {end(vertices[segment.a]), end(vertices[segment.b])};
}

} // namespace

render::SegmentColors CanvasPainter::wireColors(const Context& context, const Segment& segment,
                                                const WorldViewRect& view, bool selectionAware) const {
    const std::vector<Vertex>& vertices = context.vertices;
    // colorsOf makes this check too, but the positions are read here before it is called.
    if (segment.a >= vertices.size() || segment.b >= vertices.size()) return {};
    const core::Vec2 a = vertices[segment.a].pos, b = vertices[segment.b].pos;
    // Builds the whole per-layer table for a single wire, so a loop over many wires should build
    // the style once, as drawWirePass does.
    return colorsOf(wireStyle(*this, *document, selectionAware), context, segment, {a.x, a.y, b.x, b.y},
                    view);
}

void CanvasPainter::drawWires(const Context& context) {
    drawWirePass(context, true);
}

// Leaves out only the selection tint; the layer filter and boundary marks still apply.
void CanvasPainter::drawWiresPlain(const Context& context) {
    drawWirePass(context, false);
}

void CanvasPainter::drawWirePass(const Context& context, bool selectionAware) {
    const WireStyle style = wireStyle(*this, *document, selectionAware);
    const render::BlendMode savedBlend = render::blendMode();
    // Only the filter brings in boundary marks with alpha 0, which need blending to take effect.
    // Otherwise the caller's blend mode stays.
    if (style.filter) render::setBlendMode(render::kBlendAlpha);
    render::setSegmentView(document->pos.x, document->pos.y, document->zoom);
    const WorldViewRect view = viewRect(kViewMargin);
    // Must come before forEachRun, which reads the tiles, segment indices and end points that sync
    // brings up to date.
    wires->sync(context);
    const std::vector<Segment>& segments = context.segments;
    // The colour callback takes two arguments, so forEachRun passes it the end points held in the
    // batch. It fills the staging area for one run, and drawRange must consume that before the
    // next run overwrites it from the start.
    wires->forEachRun(
        view,
        [&](std::uint32_t segment, const render::Segment& ends) {
            // The batch matches the context's revision; a slot freed or dropped without a new revision
            // still draws nothing rather than reading past the list.
            if (segment >= segments.size() || segments[segment].invalid()) return render::SegmentColors{};
            return colorsOf(style, context, segments[segment], ends, view);
        },
        [&](std::uint64_t first, std::uint64_t end) { wires->drawRange(first, end); });
    render::setBlendMode(savedBlend);
}

// --- Vias and vertex dots ---------------------------------------------------------------------------

struct CanvasPainter::Dot {
    float x = 0.0f; // screen position
    float y = 0.0f;
    std::uint32_t color = 0;
};

namespace {

using Dot = CanvasPainter::Dot;

// Points in the given point size and blend mode, each in its own colour; the colour, point size and
// blend mode are put back.
void drawDots(const std::vector<Dot>& dots, float size, bool blend) {
    // All three values are read before anything is changed. The colour has to be restored even
    // though only vertices are drawn, because it is set anew for each point.
    const float ps = render::pointSize();
    const std::uint32_t savedColor = render::color();
    const render::BlendMode savedBlend = render::blendMode();
    render::setPointSize(size);
    if (blend) render::setBlendMode(render::kBlendAlpha);
    render::begin(render::kPoints);
    for (const Dot& d : dots) {
        render::setColor(d.color);
        render::vertex(d.x, d.y);
    }
    render::end();
    render::setPointSize(ps);
    render::setColor(savedColor);
    render::setBlendMode(savedBlend);
}

} // namespace

// Vias and, when `dots` is given, the vertex dots, in one walk over the vertices: on a large drawing
// the walk itself, not the few points in view, is what costs. `named` collects the net name
// candidates in the same walk.
void CanvasPainter::gatherDots(const Context& context, std::vector<Dot>& vias, std::vector<Dot>* dots,
                               std::vector<std::uint32_t>* named) const {
    const bool filter = layerFilterActive();
    const WorldViewRect view = viewRect(kViewMargin);
    // Names have their own margin, so a vertex can be a name candidate without being drawn, or the
    // other way round.
    const WorldViewRect nameView = viewRect(kNamedMargin);
    // When only vias are wanted, other vertices drop out before any view test.
    const bool onlyVias = dots == nullptr && named == nullptr;
    const std::vector<Vertex>& vertices = context.vertices;
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        if (v.invalid() || (onlyVias && !v.via)) continue;
        const bool inView = view.contains(v.pos);
        const bool nameCandidate = named != nullptr && !v.name.empty() && nameView.contains(v.pos);
        if (!inView && !nameCandidate) continue;
        // Comes after the view tests because it walks the vertex's references, which is wasted
        // work for vertices out of view.
        if (filter && !vertexShown(context, v)) continue;
        if (nameCandidate) named->push_back(i);
        // Candidates that lie only in the name view stop here, so their boundary marks, which
        // prepareVertices does not refresh, are never read.
        if (!inView || (!v.via && dots == nullptr)) continue;
        const std::uint8_t alpha = filter ? v.boundaryMark : kMarkOpaque;
        const core::Vec2 q = toScreen(v.pos);
        if (v.via) vias.push_back({q.x, q.y, withAlpha(kWhite, alpha)});
        // A via falls through to here as well and gets a vertex dot in addition to its white one.
        if (dots == nullptr) continue;
        const std::uint32_t rgb = v.selected || v.selected_component ? kDotSelected : kDotUnselected;
        dots->push_back({q.x, q.y, withAlpha(rgb, alpha)});
    }
}

void CanvasPainter::drawVias(const Context& context) const {
    std::vector<Dot> vias;
    gatherDots(context, vias, nullptr, nullptr);
    drawViaDots(vias);
}

void CanvasPainter::drawViaDots(const std::vector<Dot>& vias) const {
    const float ps = render::pointSize();
    // Sized from the caller's current point size. Blending is needed only under a filter, as the
    // alpha is 255 otherwise.
    drawDots(vias, std::max(ps + kViaExtraSize, kViaSizeFactor * ps), layerFilterActive());
}

void CanvasPainter::drawVertices(const Context& context) const {
    drawVertexPass(context, nullptr);
}

// Appends the indices of the name candidates in ascending order and does not clear `named` first.
// They are collected even when the zoom is too small for vertex dots.
void CanvasPainter::drawVertices(const Context& context, std::vector<std::uint32_t>& named) const {
    drawVertexPass(context, &named);
}

void CanvasPainter::drawVertexPass(const Context& context, std::vector<std::uint32_t>* named) const {
    const float g = float(document->grid < 1 ? kDefaultGrid : document->grid);
    // With a grid of 16, zoom 0.25 gives cells of 4 pixels and dots are drawn; zoom 0.1 gives 1.6
    // and only the vias remain.
    const bool withDots = !(g * document->zoom < kMinDotCell); // grid cells of at least 3 pixels
    std::vector<Dot> vias, dots;
    gatherDots(context, vias, withDots ? &dots : nullptr, named);
    // Vias go first because they are larger: the other way round they would cover the dots at the
    // same positions. drawDots restores the point size, so the dots below get the caller's.
    drawViaDots(vias);
    if (withDots) drawDots(dots, render::pointSize(), layerFilterActive());
}

} // namespace editor
