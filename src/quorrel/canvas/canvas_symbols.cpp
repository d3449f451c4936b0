// Component symbols at three levels of detail, tiny-symbol boxes, and placed groups with their
// colour, picture and pin stubs.
#include "canvas_painter.h"

#include "platform/render.h"

#include <algorithm>
#include <optional>

namespace editor {

namespace {

constexpr float kLowDetailBelow = 14.0f; // pixels per shape unit
constexpr float kMediumDetailBelow = 25.0f;
// These index the second level of ComponentShape::shapes, so their values must match the order in
// which each variant's meshes are stored: the finest first, the coarsest last.
constexpr std::size_t kHighDetail = 0, kMediumDetail = 1, kLowDetail = 2;
constexpr float kTinySymbolBelow = 6.0f; // pixels of the largest symbol
constexpr float kMinSymbolBox = 2.0f;    // pixels
constexpr std::uint32_t kBoxFillAlpha = 102;
constexpr std::uint32_t kRgbMask = 0x00ffffffu;
constexpr std::uint32_t kWhite = 0xffffffffu;
// Slack for the test in drawGroup of whether a pin lies on its box. Without it, rounding could put
// a pin that sits on the edge just outside and give it a stub of almost no length.
constexpr float kPinOnEdge = 0.001f; // world units
constexpr unsigned kFillBit = 2;
constexpr unsigned kOutlineBit = 1;

// Each argument must fit in eight bits, or it spills into the next channel. For example, rgb(89,
// 144, 255) gives 0xffff9059.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16 | 0xff000000u;
}

// The shape of (type, transfo), or null outside the table.
const ComponentShape* shapeOf(const ComponentTable& table, ComponentType type, std::uint8_t transfo) {
    // Both indices are checked because both come from component data. The returned pointer refers
    // into the table itself, so it must not be kept across a change to the table.
    if (static_cast<std::uint32_t>(type) >= table.entries.size() || transfo >= orientationCount)
        return nullptr;
    return &table.entries[static_cast<std::uint32_t>(type)][transfo];
}

// Widens [lo, hi] about its middle to at least kMinSymbolBox.
void atLeastMinimum(float& lo, float& hi) {
    const float size = hi - lo;
    if (size >= kMinSymbolBox) return;
    // Half of what is missing goes to each side, so the middle stays put: 3 to 3.5 has size 0.5,
    // grows by 0.75 each way and becomes 2.25 to 4.25.
    const float grow = (kMinSymbolBox - size) / 2.0f;
    lo -= grow;
    hi += grow;
}

} // namespace

// GroupDef::color is an index into this list, so reordering it recolours existing groups. An entry
// left out would still compile and leave a zero, fully transparent colour at the end.
const std::array<std::uint32_t, groupPaletteSize> groupPalette = {
    rgb(0, 255, 255),   rgb(0, 255, 0),     rgb(255, 0, 255),   rgb(89, 144, 255),  rgb(107, 183, 100),
    rgb(183, 100, 149), rgb(255, 255, 0),   rgb(255, 0, 106),   rgb(0, 152, 183),   rgb(0, 219, 127),
    rgb(255, 216, 140), rgb(158, 89, 255),  rgb(148, 255, 0),   rgb(140, 216, 255), rgb(30, 183, 0),
    rgb(76, 219, 183),  rgb(255, 140, 255), rgb(255, 38, 182),  rgb(183, 104, 64),  rgb(153, 183, 0),
    rgb(100, 128, 183), rgb(0, 169, 255),   rgb(207, 255, 140),
};

void drawShape(const ComponentShape& shape, std::uint8_t variant, unsigned mode, core::Vec2 position,
               float scale) {
    if (variant >= shape.shapes.size()) return;
    // The comparisons are strict, so a scale of exactly 14 already takes the medium mesh and
    // exactly 25 the high one.
    const std::size_t level = scale < kLowDetailBelow      ? kLowDetail
                              : scale < kMediumDetailBelow ? kMediumDetail
                                                           : kHighDetail;
    const ShapeMesh& mesh = shape.shapes[variant][level];
    const std::size_t n = mesh.points.size();
    // Vertices are handed over in final screen pixels. The lambda does not check its index; the
    // loops below do so first.
    auto emit = [&](std::uint16_t i) {
        const core::Vec2 p = mesh.points[i];
        render::vertex(p.x * scale + position.x, p.y * scale + position.y);
    };
    if ((mode & kFillBit) != 0 && !mesh.triangles.empty()) {
        render::begin(render::kTriangles);
        for (const auto& t : mesh.triangles) {
            // A triangle with a bad index is dropped whole, before its first vertex is emitted.
            // Emitting only part of it would shift the grouping in threes for every triangle after
            // it.
            if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
            emit(t[0]);
            emit(t[1]);
            emit(t[2]);
        }
        render::end();
    }
    if ((mode & kOutlineBit) != 0 && !mesh.lines.empty()) {
        render::begin(render::kLines);
        for (const auto& [i, j] : mesh.lines) {
            if (i >= n || j >= n) continue;
            emit(i);
            emit(j);
        }
        render::end();
    }
}

// The extent is taken over the whole table, not over the components in the context, so all symbols
// change to boxes at the same zoom, whatever is placed or in view.
float CanvasPainter::maxSymbolExtent() const {
    float m = 0.0f;
    for (const auto& kind : document->componentTable.entries)
        for (const ComponentShape& shape : kind)
            m = std::max({m, shape.boxMax.x - shape.boxMin.x, shape.boxMax.y - shape.boxMin.y});
    const float z = document->zoom;
    if (m <= 0.0f || z <= 0.0f) return 0.0f;
    // With a largest side of 2 shape units, unit 0.5, zoom 4 and line width 1 this gives 2 × 0.5 ×
    // 4 + 1 = 5 pixels, which drawComponentsWith counts as tiny.
    return m * document->unit * z + render::lineWidth();
}

std::vector<SymbolBox> CanvasPainter::symbolBoxes() const {
    // Half the line width is added on every side, so a box also covers the stroke its outline
    // would have had, in step with the line width that maxSymbolExtent adds.
    const float s = document->zoom * document->unit, h = render::lineWidth() * 0.5f;
    std::vector<SymbolBox> boxes;
    boxes.reserve(document->componentTable.entries.size() * orientationCount);
    // Kinds run outside and orientations inside, and drawComponentsWith computes its index from
    // that order: kind 3 in orientation 5 is box 3 × 8 + 5 = 29. Skipping an entry here would
    // shift all later boxes.
    for (const auto& kind : document->componentTable.entries) {
        for (const ComponentShape& shape : kind) {
            SymbolBox box{shape.boxMin.x * s - h, shape.boxMin.y * s - h, shape.boxMax.x * s + h,
                          shape.boxMax.y * s + h};
            atLeastMinimum(box.x0, box.x1);
            atLeastMinimum(box.y0, box.y1);
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Shared by drawComponents and drawComponentsColoured, which differ only in colourOf. In the
// tiny-symbol loop colourOf runs between begin and end, so it may only look up a colour and must
// not draw.
template <typename ColourOf>
void CanvasPainter::drawComponentsWith(const Context& context, unsigned pass, ColourOf colourOf) const {
    // Culling tests a component's position alone, so the margin is what keeps a symbol whose
    // centre is just off the canvas but whose body reaches into it.
    const WorldViewRect view = viewRect(kComponentMargin);
    const float extent = maxSymbolExtent();
    // An extent of 0 means no symbols or no zoom, and must not count as tiny.
    const bool tiny = extent > 0.0f && extent < kTinySymbolBelow;
    const std::uint32_t savedColor = render::color();

    if (tiny && (pass & kOutlineBit) != 0) {
        const std::vector<SymbolBox> boxes = symbolBoxes();
        // All boxes share one begin and end, with the colour set per quad, instead of a batch per
        // component.
        render::begin(render::kQuads);
        for (const Component& c : context.components) {
            if (c.invalid() || c.type == ComponentType::Group || c.transfo >= orientationCount ||
                !view.contains(c.pos))
                continue;
            const std::size_t index =
                std::size_t{static_cast<std::uint8_t>(c.type)} * orientationCount + c.transfo;
            if (index >= boxes.size()) continue;
            const std::optional<std::uint32_t> k = colourOf(c);
            if (!k) continue;
            const SymbolBox& box = boxes[index];
            const core::Vec2 q = toScreen(c.pos);
            render::setColor(*k);
            render::vertex(q.x + box.x0, q.y + box.y0);
            render::vertex(q.x + box.x1, q.y + box.y0);
            render::vertex(q.x + box.x1, q.y + box.y1);
            render::vertex(q.x + box.x0, q.y + box.y1);
        }
        render::end();
    }

    for (const Component& c : context.components) {
        const bool group = c.type == ComponentType::Group;
        // Tiny symbols were boxes (outline pass) or are left out (fill pass); groups stay drawn.
        if (c.invalid() || (tiny && !group)) continue;
        // A group's box may be large: groups are never culled.
        if (!componentInView(c, view)) continue;
        const std::optional<std::uint32_t> k = colourOf(c);
        if (!k) continue;
        render::setColor(*k);
        drawComponent(context, c, pass);
    }
    render::setColor(savedColor);
}

void CanvasPainter::drawComponents(const Context& context, unsigned pass) const {
    const std::vector<GroupDef>& defs = document->group_defs;
    // A group takes its palette colour only if its definition exists and its colour index is below
    // 23; groupColorNone (255) fails that test and falls through to the trace layer's colour. The
    // tint comes last, so it applies to either choice.
    drawComponentsWith(context, pass, [&](const Component& c) -> std::optional<std::uint32_t> {
        if (!componentShown(c)) return std::nullopt;
        std::uint32_t k = 0;
        if (c.type == ComponentType::Group && c.group_index < defs.size() &&
            defs[c.group_index].color < groupPaletteSize)
            k = groupPalette[defs[c.group_index].color];
        else
            k = document->traceLayer(c.layer).color;
        return c.selected ? selectionTint(k) : k;
    });
}

void CanvasPainter::drawComponentsColoured(const Context& context, unsigned pass,
                                           const std::vector<std::uint32_t>& colours,
                                           const std::vector<bool>& drawn) const {
    drawComponentsWith(context, pass, [&](const Component& c) -> std::optional<std::uint32_t> {
        const std::uint32_t i = c.index();
        // The two lists are indexed by component index and may be shorter than the component list:
        // a component past the end of either is left out rather than read out of range.
        if (i >= colours.size() || i >= drawn.size() || !drawn[i]) return std::nullopt;
        return colours[i];
    });
}

bool CanvasPainter::componentInView(const Component& component, const WorldViewRect& view) {
    return component.type == ComponentType::Group || view.contains(component.pos);
}

// Sets no colour for the symbol itself, so the caller must have set the current one, as
// drawComponentsWith does.
void CanvasPainter::drawComponent(const Context& context, const Component& component, unsigned pass) const {
    if (component.type == ComponentType::Group) {
        // A definition outside the list draws nothing.
        if (component.group_index < document->group_defs.size())
            drawGroup(context, document->group_defs[component.group_index], component.transfo, true, pass,
                      component.pos);
        return;
    }
    const ComponentShape* shape = shapeOf(document->componentTable, component.type, component.transfo);
    if (shape == nullptr) return;
    // A pass without the fill bit always becomes an outline: 1, 2 and 3 stay as they are, and 0
    // turns into 1. Groups above receive the pass unchanged.
    const unsigned mode = (pass & kFillBit) != 0 ? kFillBit + (pass & kOutlineBit) : kOutlineBit;
    // The component's source_pin selects the shape variant, and drawShape draws nothing when it is
    // past the list.
    drawShape(*shape, component.source_pin, mode, toScreen(component.pos), document->unit * document->zoom);
}

void CanvasPainter::drawGroup(const Context& context, const GroupDef& def, std::uint8_t transfo, bool fillBox,
                              unsigned pass, core::Vec2 position) const {
    (void)context;
    const float u = document->unit;
    // Local world units around the placement: mirrored, turned, then moved to the position.
    auto place = [&](core::Vec2 local) { return toScreen(orientPoint(local, transfo) + position); };
    // The definition stores its extents as distances from the placement point, so the left and top
    // ones are negated: x1 = 2, x2 = 3 and unit 0.5 run from -1 to 1.5.
    const float left = -def.x1 * u, top = -def.y1 * u, right = def.x2 * u, bottom = def.y2 * u;
    // These are opposite corners, but after mirroring or turning a need not be the upper left one
    // on the screen.
    const core::Vec2 a = place({left, top}), b = place({right, bottom});
    // The caller's colour is read before anything changes it; the box fill, the outline and the
    // final restore all depend on it.
    const std::uint32_t k = render::color();

    if ((pass & kFillBit) != 0) {
        if (fillBox) {
            // Only the alpha byte is replaced: 0xffffff00 becomes 0x66ffff00.
            render::setColor((k & kRgbMask) | kBoxFillAlpha << 24);
            render::drawRect(false, a.x, a.y, b.x, b.y);
        }
        render::Texture* picture = nullptr;
        core::Vec2 p0 = a, p1 = b;
        // thumb_lib chooses which document list thumb indexes, and each list has its own cache.
        // Any other value, or an index past the list, leaves picture null and the group without
        // one.
        if (def.thumb_lib == 0 && def.thumb != InvalidIndex && def.thumb < document->thumbnails.size()) {
            const Thumbnail& thumb = document->thumbnails[def.thumb];
            picture = thumbnailCache->get(def.thumb, thumb.image, thumb.generation);
        } else if (def.thumb_lib == 1 && def.thumb != InvalidIndex && def.thumb < document->icons.size()) {
            const Thumbnail& icon = document->icons[def.thumb];
            picture = iconCache->get(def.thumb, icon.image, icon.generation);
            // An icon keeps its square: its side is the box's shorter extent.
            const float w = def.x1 + def.x2, h = def.y1 + def.y2;
            // For a box wider than high, the vertical extents serve both axes: x1 = x2 = 4, y1 =
            // 1, y2 = 2 gives a square from (-1, -1) to (2, 2) in units, side 3. It sits around
            // the placement point, not the middle of the box. Equal sides keep the full box.
            if (w > h) {
                p0 = place({-def.y1 * u, -def.y1 * u});
                p1 = place({def.y2 * u, def.y2 * u});
            } else if (h > w) {
                p0 = place({-def.x1 * u, -def.x1 * u});
                p1 = place({def.x2 * u, def.x2 * u});
            }
        }
        // A texture whose upload failed is empty: nothing worth drawing.
        if (picture != nullptr && !picture->empty()) {
            // White replaces the group's colour and the box's alpha of 102, so neither carries
            // over into the picture.
            render::setColor(kWhite);
            render::setTexture(picture);
            render::drawTexturedRect(p0.x, p0.y, p1.x, p1.y);
            // The texture is unset again so that the outline and stubs, and whatever is drawn
            // next, do not use it.
            render::setTexture(nullptr);
        }
        render::setColor(k);
    }

    if ((pass & kOutlineBit) != 0) {
        render::setColor(k);
        render::drawRect(true, a.x, a.y, b.x, b.y);
        render::begin(render::kLines);
        for (const IoEntry& pin : def.io) {
            // Pin coordinates are already in world units, unlike the box extents, so they are not
            // multiplied by u. The test runs before orientation, which lets one comparison serve
            // every transfo.
            const float x = pin.x1, y = pin.y1;
            const bool inside = left - kPinOnEdge <= x && x <= right + kPinOnEdge && top - kPinOnEdge <= y &&
                                y <= bottom + kPinOnEdge;
            if (inside) continue;
            // The stub runs from the pin to the nearest point of the box: with a box from -1 to
            // 1.5 both ways, a pin at (3, 0.2) is joined to (1.5, 0.2), and one beyond a corner
            // gets a slanted line to that corner.
            const core::Vec2 from = place({x, y});
            // min/max rather than clamp: a definition with a negative extent must not be undefined behaviour.
            const core::Vec2 to =
                place({std::min(std::max(x, left), right), std::min(std::max(y, top), bottom)});
            render::vertex(from.x, from.y);
            render::vertex(to.x, to.y);
        }
        render::end();
    }
    render::setColor(k);
}

} // namespace editor
