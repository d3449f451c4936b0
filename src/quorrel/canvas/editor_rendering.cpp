// The canvas frame: the order of its passes, the hovered net, the background grid, the reference
// images, the text labels, and the simulation state line on standard output.
#include "canvas_frame.h"
#include "editor.h"

#include "core/contract.h"
#include "platform/gpu.h"
#include "platform/render.h"
#include "wyui/geometry.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_map>

namespace editor {

namespace {

// Cursor pick radius of the hover, world units.
constexpr float kHoverRadius = 8.0f;
// Grid lines closer than this many pixels are not drawn; the base step grows tenfold until they are not.
constexpr double kMinGridSpacing = 3.0;
constexpr double kMaxGridStep = 1e9;
constexpr std::int32_t kDefaultGridStep = 16;
constexpr float kGridFadeIn = 3.0f;      // pixels over which a level fades in from the background grey
constexpr float kGridBrightFrom = 12.0f; // pixels from which a level brightens ...
constexpr float kGridBrightOver = 18.0f; // ... to full grey over this many more
constexpr int kBackgroundGrey = 63;
constexpr int kFadedGrey = 3; // added to the background grey once a level has faded in
constexpr int kBrightGrey = 81;
constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kXAxisColour = 0xff4a3d9au; // (154, 61, 74): the line y = 0
constexpr std::uint32_t kYAxisColour = 0xff317659u; // (89, 118, 49): the line x = 0
constexpr wy::Color kLabelColour{255, 255, 255, 255};
constexpr int kCentred = 1;
// Label offsets and culling margins.
constexpr float kNetNameRise = 14.0f;        // pixels
constexpr float kNetNameMarginX = 64.0f;     // pixels
constexpr float kNetNameGap = 6.0f;          // pixels, about a space
constexpr float kPlacementCountRise = 20.0f; // world units
constexpr float kComponentLabelRise = 48.0f; // world units
constexpr float kLabelMarginX = 48.0f;       // pixels
constexpr float kLabelMarginY = 16.0f;       // pixels
constexpr std::uint64_t kDrawingLayerBit = 1;
constexpr std::uint32_t kMaxImageLayerBit = 15;

bool isSimulationKind(int kind) {
    return kind == static_cast<int>(ToolKind::Simulation) || kind == static_cast<int>(ToolKind::LuaSim);
}

bool isRail(ComponentType type) {
    return type == ComponentType::Gnd || type == ComponentType::Vcc || type == ComponentType::GndR ||
           type == ComponentType::VccR;
}

std::uint32_t packGrey(std::uint8_t g) {
    return std::uint32_t{g} * 0x010101u | 0xff000000u;
}

// The bits of a listed index set; indices beyond the vector are skipped.
void setBits(std::vector<bool>& bits, const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices)
        if (i < bits.size()) bits[i] = true;
}

// The net names that do not cover one another, measured in the scene text's face with a gap of
// kNetNameGap between neighbours: names that merely touch would read as one.
std::vector<CanvasLabel> separatedNetNames(uikit::SceneText& text, std::vector<CanvasLabel> labels) {
    return separatedLabels(
        std::move(labels), [&text](const std::string& name) { return text.lineWidth(name) + kNetNameGap; },
        text.lineHeight());
}

// The drawing state a pass borrows, put back when it ends.
class DrawStateScope {
public:
    DrawStateScope()
        : colour_(render::color()), width_(render::lineWidth()), smooth_(render::smooth()),
          blend_(render::blendMode()) {}
    ~DrawStateScope() {
        render::setColor(colour_);
        render::setLineWidth(width_);
        render::setSmooth(smooth_);
        render::setBlendMode(blend_);
    }
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;

private:
    std::uint32_t colour_;
    float width_;
    bool smooth_;
    render::BlendMode blend_;
};

} // namespace

GridLevels gridLevels(std::int32_t gridStep, float zoom) {
    GridLevels grid;
    double step = gridStep < 1 ? kDefaultGridStep : gridStep;
    const double z = zoom;
    while (step * z < kMinGridSpacing) {
        step *= 10.0;
        if (step > kMaxGridStep) {
            grid.baseStep = step;
            return grid;
        }
    }
    grid.baseStep = step;
    grid.linesDrawn = true;
    double t = step;
    for (GridLevel& level : grid.levels) {
        level.step = t;
        level.spacing = static_cast<float>(t * z);
        const float d = level.spacing;
        float a = 0.0f;
        float b = 0.0f;
        if (d > kGridFadeIn) {
            a = std::min((d - kGridFadeIn) / kGridFadeIn, 1.0f);
            b = std::clamp((d - kGridBrightFrom) / kGridBrightOver, 0.0f, 1.0f);
        }
        level.drawn = a > 0.0f;
        const int faded = static_cast<int>(kBackgroundGrey + kFadedGrey * a + 0.5f);
        level.grey = static_cast<std::uint8_t>(static_cast<int>((kBrightGrey - faded) * b + faded + 0.5f));
        t *= 10.0;
    }
    return grid;
}

std::vector<CanvasLabel> separatedLabels(std::vector<CanvasLabel> labels,
                                         const std::function<float(const std::string&)>& width,
                                         float height) {
    // Kept boxes are found through a grid of cells about one label in size, so each label is compared
    // with its neighbours only.
    constexpr float kCellWidth = 64.0f;
    const float cellHeight = std::max(height, 1.0f);
    struct Box {
        float x0, y0, x1, y1;
    };
    std::vector<Box> kept;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    auto cellKey = [](std::int64_t cx, std::int64_t cy) {
        return std::uint64_t(std::uint32_t(cx)) << 32 | std::uint32_t(cy);
    };
    std::vector<CanvasLabel> out;
    for (CanvasLabel& label : labels) {
        const float w = width(label.text);
        const Box box{label.at.x - w * 0.5f, label.at.y - height * 0.5f, label.at.x + w * 0.5f,
                      label.at.y + height * 0.5f};
        // Labels come culled to the canvas and its margins: the cell numbers are small.
        const auto cx0 = std::int64_t(std::floor(box.x0 / kCellWidth));
        const auto cx1 = std::int64_t(std::floor(box.x1 / kCellWidth));
        const auto cy0 = std::int64_t(std::floor(box.y0 / cellHeight));
        const auto cy1 = std::int64_t(std::floor(box.y1 / cellHeight));
        bool clear = true;
        for (std::int64_t cy = cy0; cy <= cy1 && clear; ++cy)
            for (std::int64_t cx = cx0; cx <= cx1 && clear; ++cx) {
                const auto found = cells.find(cellKey(cx, cy));
                if (found == cells.end()) continue;
                for (const std::uint32_t k : found->second) {
                    const Box& o = kept[k];
                    if (box.x0 < o.x1 && o.x0 < box.x1 && box.y0 < o.y1 && o.y0 < box.y1) {
                        clear = false;
                        break;
                    }
                }
            }
        if (!clear) continue;
        const auto index = std::uint32_t(kept.size());
        kept.push_back(box);
        for (std::int64_t cy = cy0; cy <= cy1; ++cy)
            for (std::int64_t cx = cx0; cx <= cx1; ++cx) cells[cellKey(cx, cy)].push_back(index);
        out.push_back(std::move(label));
    }
    return out;
}

std::string formatIoState(const morl::SimulatorProxy& proxy) {
    // Highest index first. Up to 32 of each this is the 32-bit word with its unused high characters
    // cut off; beyond 32 every one is still written, in the same order.
    const std::uint32_t inputs = proxy.inputsCount();
    const std::uint32_t outputs = proxy.outputsCount();
    std::string line;
    line.reserve(std::size_t{inputs} + outputs + 1);
    for (std::uint32_t i = inputs; i-- > 0;) line += proxy.readInput(i) ? '1' : '0';
    line += ',';
    for (std::uint32_t i = outputs; i-- > 0;) line += proxy.readOutput(i) ? '1' : '0';
    return line;
}

void Editor::printIoState() {
    const morl::SimulatorProxy* proxy = activeProxy();
    core::checkContract(proxy != nullptr, "proxy", "precondition", "src/quorrel/editor_rendering", 717);
    std::cout << formatIoState(*proxy) << '\n';
    std::cout.flush();
}

void Editor::updateHoveredNet() {
    netSegments.clear();
    netComponents.clear();
    netName.clear();
    netSegmentCount = 0;
    netComponentCount = 0;
    netValid = false;
    if (!netHover || isSimulationKind(requestedToolKind) || modalDialogOpen()) return;

    Context& ctx = *current;
    std::uint32_t v = highlightedNet;
    if (v == InvalidIndex) {
        if (cursorOverUi() || editOps.state != 0) return;
        if (const Vertex* hit = pickVertex(cursor_pos, kHoverRadius)) {
            v = hit->index();
        } else if (const Segment* s = pickSegment(cursor_pos, kHoverRadius)) {
            v = s->a;
        } else {
            return;
        }
    }
    if (v >= ctx.vertices.size() || ctx.vertices[v].invalid()) return;

    HoverNetCache& cache = hoverCache;
    const bool hit = cache.valid && cache.revision == ctx.revision && cache.serial == ctx.serial &&
                     cache.contextIndex == ctx.index && v < cache.vertices.size() && cache.vertices[v];
    if (!hit) {
        ++cache.floodFills;
        const Net net = ctx.net(v, NetMerge::MergeRails);
        cache.netValid = true;
        cache.name = net.name;
        cache.segmentCount = static_cast<std::uint32_t>(net.segments.size());
        cache.componentCount = static_cast<std::uint32_t>(net.components.size());
        cache.segments.assign(ctx.segments.size(), false);
        setBits(cache.segments, net.segments);
        cache.components.assign(ctx.components.size(), false);
        for (std::uint32_t c : net.components)
            if (c < cache.components.size() && isRail(ctx.components[c].type)) cache.components[c] = true;
        cache.vertices.assign(ctx.vertices.size(), false);
        setBits(cache.vertices, net.vertices);
        cache.revision = ctx.revision;
        cache.serial = ctx.serial;
        cache.contextIndex = ctx.index;
        cache.valid = true;
    }
    netSegments = cache.segments;
    netComponents = cache.components;
    netName = cache.name;
    netSegmentCount = cache.segmentCount;
    netComponentCount = cache.componentCount;
    netValid = cache.netValid;
}

void Editor::drawBackground() {
    const float vw = viewport.x;
    const float vh = viewport.y;
    if (!(vw > 0.0f) || !(vh > 0.0f)) return;
    DrawStateScope saved;
    if (simulationMode == 1 || simulationMode == 2) {
        // The simulation tools draw the circuit on black; the grid would read as wires.
        render::setBlendMode(render::kBlendAlpha);
        render::setColor(kBlack);
        if (!render::fillViewportRect(0.0f, 0.0f, vw, vh)) render::drawRect(false, 0.0f, 0.0f, vw, vh);
        return;
    }
    if (!settings.background_grid || !(zoom > 0.0f)) return;
    render::setBlendMode(render::kBlendAlpha);
    render::setColor(packGrey(kBackgroundGrey));
    if (!render::fillViewportRect(0.0f, 0.0f, vw, vh)) render::drawRect(false, 0.0f, 0.0f, vw, vh);
    render::setLineWidth(1.0f);
    render::setSmooth(false);

    const double z = zoom;
    const double px = pos.x;
    const double py = pos.y;
    const double left = 0.0 / z - px;
    const double top = 0.0 / z - py;
    const double right = vw / z - px;
    const double bottom = vh / z - py;

    const GridLevels levels = gridLevels(grid, zoom);
    if (levels.linesDrawn) {
        render::begin(render::kLines);
        for (const GridLevel& level : levels.levels) {
            if (!level.drawn) continue;
            const double t = level.step;
            render::setColor(packGrey(level.grey));
            // Lines are counted by index, not stepped by adding t: far from the origin a float sum
            // would stop advancing.
            for (double k = std::floor(left / t), last = std::floor(right / t); k <= last; k += 1.0) {
                const float sx = static_cast<float>((k * t + px) * z);
                render::vertex(sx, 0.0f);
                render::vertex(sx, vh);
            }
            for (double k = std::floor(top / t), last = std::floor(bottom / t); k <= last; k += 1.0) {
                const float sy = static_cast<float>((k * t + py) * z);
                render::vertex(0.0f, sy);
                render::vertex(vw, sy);
            }
        }
        render::end();
    }
    if (top <= 0.0 && 0.0 <= bottom) {
        render::setColor(kXAxisColour);
        const float sy = static_cast<float>(py * z);
        render::drawLine(0.0f, sy, vw, sy);
    }
    if (left <= 0.0 && 0.0 <= right) {
        render::setColor(kYAxisColour);
        const float sx = static_cast<float>(px * z);
        render::drawLine(sx, 0.0f, sx, vh);
    }
}

void Editor::drawImageLayers() {
    DrawStateScope saved;
    const float z = zoom;
    for (std::uint32_t i = 0; i < imageLayers.size() && i + 1 <= kMaxImageLayerBit; ++i) {
        if ((layerMask >> (i + 1) & 1u) == 0) continue;
        const ImageLayer& layer = imageLayers[i];
        const render::Texture* texture = imageCache.get(i, layer.image, layer.generation);
        // An image whose upload failed has an empty texture: nothing to show.
        if (texture == nullptr || texture->empty()) continue;
        std::uint32_t a = 0;
        if (layer.alpha >= 1.0f)
            a = 255;
        else if (layer.alpha > 0.0f)
            a = static_cast<std::uint32_t>(layer.alpha * 255.0f + 0.5f);
        render::setColor(a * 0x01010101u);
        render::setTexture(texture);
        const float x0 = (layer.pos.x + pos.x) * z;
        const float y0 = (layer.pos.y + pos.y) * z;
        render::drawTexturedRect(x0, y0, x0 + static_cast<float>(texture->width()) * layer.scale * z,
                                 y0 + static_cast<float>(texture->height()) * layer.scale * z);
        render::setTexture(nullptr);
    }
}

void Editor::addNetNameLabel(const Vertex& v, std::vector<CanvasLabel>& labels) const {
    if (v.invalid() || v.name.empty()) return;
    const float sx = (v.pos.x + pos.x) * zoom;
    const float sy = (v.pos.y + pos.y) * zoom - kNetNameRise;
    if (sx + kNetNameMarginX < 0.0f || sy + kLabelMarginY < 0.0f || sx - kNetNameMarginX > viewport.x ||
        sy - kLabelMarginY > viewport.y)
        return;
    if (!painter.vertexShown(*current, v)) return;
    labels.push_back({v.name, {sx, sy}});
}

std::vector<CanvasLabel> Editor::netNameLabels() const {
    std::vector<CanvasLabel> labels;
    for (const Vertex& v : current->vertices) addNetNameLabel(v, labels);
    return labels;
}

std::vector<CanvasLabel> Editor::placementCountLabels() const {
    std::vector<CanvasLabel> labels;
    const std::vector<std::uint32_t> counts = placementCounts();
    const Context& ctx = *current;
    for (const Component& c : ctx.components) {
        if (c.invalid() || c.type != ComponentType::Group) continue;
        if (c.context_index >= counts.size() || counts[c.context_index] <= 1) continue;
        const float sx = (c.pos.x + pos.x) * zoom;
        const float sy = (c.pos.y + pos.y - kPlacementCountRise) * zoom;
        if (sx + kLabelMarginX < 0.0f || sy + kLabelMarginY < 0.0f || sx - kLabelMarginX > viewport.x ||
            sy - kLabelMarginY > viewport.y)
            continue;
        labels.push_back({std::to_string(counts[c.context_index]), {sx, sy}});
    }
    return labels;
}

std::vector<CanvasLabel> Editor::componentLabels() const {
    std::vector<CanvasLabel> labels;
    if (!showComponentText && !showComponentIds) return labels;
    const Context& ctx = *current;
    for (const Component& c : ctx.components) {
        if (c.invalid()) continue;
        const bool group = c.type == ComponentType::Group;
        const float sx = (c.pos.x + pos.x) * zoom;
        const float sy = (c.pos.y + pos.y - (group ? 0.0f : kComponentLabelRise)) * zoom;
        if (sx + kLabelMarginX < 0.0f || sy + kLabelMarginY < 0.0f || sx - kLabelMarginX > viewport.x ||
            sy - kLabelMarginY > viewport.y)
            continue;
        // A placement whose definition is missing keeps its own name rather than losing its label.
        const std::string& name =
            group && c.group_index < group_defs.size() ? group_defs[c.group_index].name : c.name;
        std::string text;
        if (showComponentText && showComponentIds)
            text = name + "." + std::to_string(c.index());
        else if (showComponentText)
            text = name;
        else
            text = std::to_string(c.index());
        labels.push_back({std::move(text), {sx, sy}});
    }
    return labels;
}

void Editor::drawLabels(const std::vector<CanvasLabel>& labels) {
    if (labels.empty()) return;
    // The text drawer sets its own blend mode and smoothing.
    DrawStateScope saved;
    for (const CanvasLabel& label : labels)
        sceneText.drawText(label.text, kCentred, kLabelColour, label.at.x, label.at.y);
}

void Editor::drawNetNames() {
    drawLabels(separatedNetNames(sceneText, netNameLabels()));
}

void Editor::render() {
    updateHoveredNet();
    Context& ctx = *current;
    painter.prepareVertices(ctx);
    drawBackground();
    drawImageLayers();
    imageTransform.draw();
    // The background goes to the rasteriser now, and the wires below once drawn: a software one
    // rasterises them on its own threads while this one prepares the rest of the frame.
    render::submit();
    if ((layerMask & kDrawingLayerBit) == 0) return;

    const float z = zoom;
    render::setSmooth(smooth);
    render::setPointSize(std::max(8.0f * z, 2.0f));
    render::setLineWidth(std::max(80.0f * z / 40.0f, 2.0f));

    if (!isSimulationKind(requestedToolKind)) {
        // One walk over the vertices serves the wire colours, the vertex pass and the net names; nothing
        // below changes what it read before those passes draw.
        CanvasPainter::VertexScan& scan = painter.frameScan;
        painter.scanVertices(ctx, requestedToolKind == static_cast<int>(ToolKind::EditMode), showNetText,
                             scan);
        painter.drawNetHighlight(ctx);
        painter.drawWires(ctx, scan);
        render::submit();
        painter.drawComponents(ctx, 2);
        painter.drawComponents(ctx, 1);
        painter.drawVertices(scan);
        if (showNetText) {
            // The walk listed the named vertices near the canvas; the labels are then culled exactly as
            // netNameLabels() would.
            std::vector<CanvasLabel> labels;
            for (const std::uint32_t v : scan.named) addNetNameLabel(ctx.vertices[v], labels);
            drawLabels(separatedNetNames(sceneText, std::move(labels)));
        }
        drawLabels(placementCountLabels());
        if (showComponentText || showComponentIds) drawLabels(componentLabels());
    }
    drawToolOverlay();
    editOps.drawAxisGuide();
    drawZoomRegion();
}

} // namespace editor
