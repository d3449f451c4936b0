// The painter's layer filter and view rectangle, the boundary marks, the net highlight, the wire
// passes, the vias and the vertex dots.
#include "canvas_painter.h"

#include "platform/render.h"

#include <algorithm>

namespace editor {

namespace {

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
constexpr float kViaExtraSize = 5.0f;
constexpr float kViaSizeFactor = 2.0f;
constexpr std::int32_t kDefaultGrid = 16;
constexpr float kMinDotCell = 3.0f; // pixels per grid cell below which vertex dots are left out

std::uint32_t withAlpha(std::uint32_t rgb, std::uint8_t alpha) {
    return (rgb & kRgbMask) | (std::uint32_t{alpha} << 24);
}

// The layer of a vertex's reference, when it names a used element.
bool referenceLayer(const Context& context, const NodeRef& ref, std::uint32_t& layer) {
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

std::uint32_t selectionTint(std::uint32_t color) {
    return core::lerpColor(color, kTintTarget, kTintAmount);
}

// --- Layer filter and view ------------------------------------------------------------------------

WorldViewRect CanvasPainter::viewRect(float margin) const {
    const float vw = config->viewport.x, vh = config->viewport.y, z = document->zoom;
    if (!(vw > 0.0f && vh > 0.0f && z > 0.0f)) return {};
    const float px = document->pos.x, py = document->pos.y, m = margin / z;
    return WorldViewRect{std::min(-px, vw / z - px) - m, std::min(-py, vh / z - py) - m,
                         std::max(-px, vw / z - px) + m, std::max(-py, vh / z - py) + m, true};
}

bool CanvasPainter::layerFilterActive() const {
    if (config->hide_other_colors) return true;
    return std::any_of(document->trace_layers.begin(), document->trace_layers.end(),
                       [](const TraceLayer& layer) { return !layer.visible; });
}

bool CanvasPainter::layerShown(std::uint32_t layer) const {
    const TraceLayer& record = document->traceLayer(layer);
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

core::Vec2 CanvasPainter::toScreen(core::Vec2 world) const {
    const float z = document->zoom;
    return {(world.x + document->pos.x) * z, (world.y + document->pos.y) * z};
}

// --- Boundary marks -------------------------------------------------------------------------------

void CanvasPainter::prepareVertices(Context& context) const {
    if (!layerFilterActive()) return;
    const WorldViewRect view = viewRect(kViewMargin);
    const bool onlyCurrent = config->hide_other_colors;
    const TraceLayer* current = &document->traceLayer(document->currentLayer);
    for (Vertex& vertex : context.vertices) {
        if (vertex.invalid() || !view.contains(vertex.pos)) continue;
        bool shown = false, hidden = false;
        std::uint8_t mark = kMarkOpaque;
        for (const NodeRef& ref : vertex.connected) {
            std::uint32_t layer = 0;
            if (!referenceLayer(context, ref, layer)) continue;
            const TraceLayer& record = document->traceLayer(layer);
            if (!record.visible) {
                hidden = true;
            } else if (onlyCurrent) {
                shown |= &record == current;
                hidden |= &record != current;
            } else {
                shown = true;
            }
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
    const std::size_t segmentEnd = std::min(context.segments.size(), net.netSegments.size());
    for (std::size_t i = 0; i < segmentEnd; ++i) {
        const Segment& s = context.segments[i];
        if (!net.netSegments[i] || s.invalid() || !segmentShown(s)) continue;
        if (s.a >= vertices.size() || s.b >= vertices.size()) continue;
        const core::Vec2 a = vertices[s.a].pos, b = vertices[s.b].pos;
        if (!view.overlaps(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
            continue;
        const core::Vec2 sa = toScreen(a), sb = toScreen(b);
        render::vertex(sa.x, sa.y);
        render::vertex(sb.x, sb.y);
    }
    render::end();
    render::setLineWidth(w);

    if (!net.netComponents.empty()) {
        const float s = document->zoom * document->unit;
        const float pad = std::max(kMinRailPad, w * kRailPadFactor);
        render::setColor(kHalo);
        render::begin(render::kQuads);
        const std::size_t componentEnd = std::min(context.components.size(), net.netComponents.size());
        for (std::size_t i = 0; i < componentEnd; ++i) {
            const Component& c = context.components[i];
            if (!net.netComponents[i] || c.invalid() || !componentShown(c) || !view.contains(c.pos)) continue;
            if (static_cast<std::uint32_t>(c.type) >= document->componentTable.entries.size() ||
                c.transfo >= orientationCount)
                continue;
            const ComponentShape& shape = document->componentTable.shape(c.type, c.transfo);
            const core::Vec2 q = toScreen(c.pos);
            const float x0 = shape.boxMin.x * s + q.x - pad, y0 = shape.boxMin.y * s + q.y - pad;
            const float x1 = shape.boxMax.x * s + q.x + pad, y1 = shape.boxMax.y * s + q.y + pad;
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

constexpr std::uint16_t kEndTinted = 0x100; // VertexScan::ends: the high byte
constexpr std::uint16_t kEndAlpha = 0xff;

// What the wire pass reads per layer, looked up once per pass rather than per wire.
struct WireStyle {
    bool perEnd = false; // the ends' tints or marks count; else every wire is its opaque layer colour
    std::vector<std::uint32_t> colors; // per layer position; one shared default when there is none
    std::vector<std::uint32_t> tints;  // selectionTint of each colour
    std::vector<bool> shown;

    std::size_t slot(std::uint32_t layer) const { return layer < colors.size() ? layer : 0; }
};

WireStyle wireStyle(const CanvasPainter& painter, const Document& document,
                    const CanvasPainter::VertexScan& scan) {
    WireStyle style;
    style.perEnd = scan.filter || (scan.selectionAware && scan.tinted);
    const std::size_t n = std::max<std::size_t>(1, document.trace_layers.size());
    style.colors.resize(n);
    style.tints.resize(n);
    style.shown.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        style.colors[i] = document.traceLayer(i).color;
        style.tints[i] = selectionTint(style.colors[i]);
        style.shown[i] = painter.layerShown(i);
    }
    return style;
}

// `ends` are the segment's end points as drawn: those the batch holds, which are its vertices'
// positions once the batch is in sync. The vertices themselves are not read: the scan holds what the
// colours need of them.
inline render::SegmentColors colorsOf(const WireStyle& style, const CanvasPainter::VertexScan& scan,
                                      std::size_t vertexCount, const Segment& segment,
                                      const render::Segment& ends, const WorldViewRect& view) {
    if (segment.a >= vertexCount || segment.b >= vertexCount) return {};
    const std::size_t slot = style.slot(segment.layer);
    if (!style.shown[slot]) return {};
    if (!view.overlaps(std::min(ends.x0, ends.x1), std::min(ends.y0, ends.y1), std::max(ends.x0, ends.x1),
                       std::max(ends.y0, ends.y1)))
        return {};
    const std::uint32_t k = style.colors[slot];
    if (!style.perEnd) {
        const std::uint32_t c = withAlpha(k, kMarkOpaque);
        return {c, c};
    }
    const std::uint32_t tint = style.tints[slot];
    auto end = [&](std::uint32_t v) {
        const std::uint16_t e = scan.ends[v];
        return withAlpha((e & kEndTinted) != 0 ? tint : k, static_cast<std::uint8_t>(e & kEndAlpha));
    };
    return {end(segment.a), end(segment.b)};
}

// Points in the given point size and blend mode, each in its own colour; the colour, point size and
// blend mode are put back.
void drawDots(const std::vector<CanvasPainter::Dot>& dots, float size, bool blend) {
    const float ps = render::pointSize();
    const std::uint32_t savedColor = render::color();
    const render::BlendMode savedBlend = render::blendMode();
    render::setPointSize(size);
    if (blend) render::setBlendMode(render::kBlendAlpha);
    render::begin(render::kPoints);
    for (const CanvasPainter::Dot& d : dots) {
        render::setColor(d.color);
        render::vertex(d.x, d.y);
    }
    render::end();
    render::setPointSize(ps);
    render::setColor(savedColor);
    render::setBlendMode(savedBlend);
}

} // namespace

// On a large drawing the walk itself, not the few points in view, is what costs: one sequential pass
// serves the wire colours, the vias, the dots and the net name candidates.
void CanvasPainter::scanVertices(const Context& context, bool selectionAware, bool withNamed,
                                 VertexScan& scan) const {
    const float g = float(document->grid < 1 ? kDefaultGrid : document->grid);
    scan.selectionAware = selectionAware;
    scan.filter = layerFilterActive();
    scan.withDots = !(g * document->zoom < kMinDotCell); // grid cells of at least 3 pixels
    scan.withNamed = withNamed;
    scan.tinted = false;
    scan.vias.clear();
    scan.dots.clear();
    scan.named.clear();
    const bool filter = scan.filter, withDots = scan.withDots;
    const std::vector<Vertex>& vertices = context.vertices;
    // Without the filter the records matter only once some end is tinted; until then they would all be
    // opaque and untinted, so they are written from the first tinted vertex on.
    scan.ends.clear();
    if (filter) scan.ends.resize(vertices.size());
    const WorldViewRect view = viewRect(kViewMargin);
    const WorldViewRect nameView = viewRect(kNamedMargin);
    // In a far view a via's dot stands for a point far below a pixel and would cover the wires around
    // it; the thousands of an imported chip would whiten the whole view.
    const bool withVias = !farView();
    const bool onlyVias = !withDots && !withNamed;
    bool tinted = false;
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        if (i + 16 < vertices.size()) __builtin_prefetch(&vertices[i + 16].via);
        // Every vertex, used or not, as a wire end would read it.
        const bool tint = selectionAware && (v.selected || v.selected_component);
        if (tint && !tinted) {
            tinted = true;
            if (!filter) scan.ends.assign(vertices.size(), kMarkOpaque);
        }
        if (filter || tinted)
            scan.ends[i] =
                static_cast<std::uint16_t>((filter ? v.boundaryMark : kMarkOpaque) | (tint ? kEndTinted : 0));
        const bool via = v.via && withVias;
        if (v.invalid() || (onlyVias && !via)) continue;
        const bool inView = view.contains(v.pos);
        const bool nameCandidate = withNamed && !v.name.empty() && nameView.contains(v.pos);
        if (!inView && !nameCandidate) continue;
        if (filter && !vertexShown(context, v)) continue;
        if (nameCandidate) scan.named.push_back(i);
        if (!inView || (!via && !withDots)) continue;
        const std::uint8_t alpha = filter ? v.boundaryMark : kMarkOpaque;
        const core::Vec2 q = toScreen(v.pos);
        if (via) scan.vias.push_back({q.x, q.y, withAlpha(kWhite, alpha)});
        if (!withDots) continue;
        const std::uint32_t rgb = v.selected || v.selected_component ? kDotSelected : kDotUnselected;
        scan.dots.push_back({q.x, q.y, withAlpha(rgb, alpha)});
    }
    scan.tinted = tinted;
}

render::SegmentColors CanvasPainter::wireColors(const Context& context, const Segment& segment,
                                                const WorldViewRect& view, bool selectionAware) const {
    const std::vector<Vertex>& vertices = context.vertices;
    if (segment.a >= vertices.size() || segment.b >= vertices.size()) return {};
    VertexScan scan;
    scanVertices(context, selectionAware, false, scan);
    const core::Vec2 a = vertices[segment.a].pos, b = vertices[segment.b].pos;
    return colorsOf(wireStyle(*this, *document, scan), scan, vertices.size(), segment, {a.x, a.y, b.x, b.y},
                    view);
}

void CanvasPainter::drawWires(const Context& context) {
    scanVertices(context, true, false, frameScan);
    drawWires(context, frameScan);
}

void CanvasPainter::drawWiresPlain(const Context& context) {
    scanVertices(context, false, false, frameScan);
    drawWires(context, frameScan);
}

namespace {

// Wires whose colours are all opaque or fully transparent (the shader drops those) write their colour
// whatever the blend mode while they are not smoothed: blending is left off, which spares a software
// rasteriser reading back every pixel the wires cover.
void opaqueWires() {
    if (!render::smooth() && render::blendMode() == render::kBlendAlpha)
        render::setBlendMode(render::kBlendNone);
}

} // namespace

bool CanvasPainter::farView() const {
    const double z = document->zoom;
    return wires != nullptr && z > 0.0 && wires->tileSide * z <= kFarTilePixels;
}

WireBatch& CanvasPainter::wiresInView(const Context& context) {
    wires->sync(context);
    if (!farView()) return *wires;
    const double z = document->zoom;
    double cell = wires->tileSide;
    while (cell * z > kFarCellPixels) cell *= 0.5;
    if (farWires.revision != wires->revision || farWires.serial != wires->serial ||
        farWires.coarseCell != cell)
        farWires.coarsen(*wires, context, cell);
    return farWires;
}

void CanvasPainter::drawWires(const Context& context, const VertexScan& scan) {
    const WireStyle style = wireStyle(*this, *document, scan);
    const render::BlendMode savedBlend = render::blendMode();
    if (scan.filter)
        render::setBlendMode(render::kBlendAlpha);
    else
        opaqueWires();
    render::setSegmentView(document->pos.x, document->pos.y, document->zoom);
    const WorldViewRect view = viewRect(kViewMargin);
    WireBatch& batch = wiresInView(context);
    const std::vector<Segment>& segments = context.segments;
    // A scan of a longer vertex list than the context's is no guide to it.
    const std::size_t vertexCount =
        style.perEnd ? std::min(context.vertices.size(), scan.ends.size()) : context.vertices.size();
    auto colourOf = [&](std::uint32_t segment, const render::Segment& ends) {
        // The batch matches the context's revision; a slot freed or dropped without a new revision
        // still draws nothing rather than reading past the list.
        if (segment >= segments.size() || segments[segment].invalid()) return render::SegmentColors{};
        return colorsOf(style, scan, vertexCount, segments[segment], ends, view);
    };
    if (&batch == &farWires)
        batch.drawMerged(view, batch.coarseCell, colourOf);
    else
        batch.forEachRun(
            view, colourOf, [&](std::uint64_t first, std::uint64_t end) { batch.drawRange(first, end); },
            &segments);
    render::setBlendMode(savedBlend);
}

void CanvasPainter::drawWiresColoured(const Context& context, const std::vector<std::uint32_t>& colours) {
    const render::BlendMode savedBlend = render::blendMode();
    if (std::all_of(colours.begin(), colours.end(),
                    [](std::uint32_t c) { return c >> 24 == 0 || c >> 24 == 255; }))
        opaqueWires();
    render::setSegmentView(document->pos.x, document->pos.y, document->zoom);
    const WorldViewRect view = viewRect(kViewMargin);
    WireBatch& batch = wiresInView(context);
    auto colourOf = [&](std::uint32_t segment) {
        const std::uint32_t c = segment < colours.size() ? colours[segment] : 0;
        return render::SegmentColors{c, c};
    };
    if (&batch == &farWires)
        batch.drawMerged(view, batch.coarseCell, colourOf);
    else
        batch.forEachRun(view, colourOf,
                         [&](std::uint64_t first, std::uint64_t end) { batch.drawRange(first, end); });
    render::setBlendMode(savedBlend);
}

// --- Vias and vertex dots ---------------------------------------------------------------------------

void CanvasPainter::drawVias(const Context& context) const {
    VertexScan scan;
    scanVertices(context, false, false, scan);
    drawViaDots(scan.vias);
}

void CanvasPainter::drawViaDots(const std::vector<Dot>& vias) const {
    const float ps = render::pointSize();
    drawDots(vias, std::max(ps + kViaExtraSize, kViaSizeFactor * ps), layerFilterActive());
}

void CanvasPainter::drawVertices(const Context& context) const {
    VertexScan scan;
    scanVertices(context, false, false, scan);
    drawVertices(scan);
}

void CanvasPainter::drawVertices(const Context& context, std::vector<std::uint32_t>& named) const {
    VertexScan scan;
    scanVertices(context, false, true, scan);
    drawVertices(scan);
    named.insert(named.end(), scan.named.begin(), scan.named.end());
}

bool CanvasPainter::vertexDotsShown() const {
    const float g = float(document->grid < 1 ? kDefaultGrid : document->grid);
    return !(g * document->zoom < kMinDotCell);
}

void CanvasPainter::drawVertices(const VertexScan& scan) const {
    drawViaDots(scan.vias);
    if (scan.withDots) drawDots(scan.dots, render::pointSize(), scan.filter);
}

} // namespace editor
