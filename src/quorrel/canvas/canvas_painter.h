// The canvas painter: draws the elements of the current context for the editor's frame. Wires come
// from the tiled GPU batch (wire_batch.h); the net highlight, vias, vertex dots, component symbols and
// placed groups go through the GL 2D renderer's immediate mode.
//
// Contents
//   groupPalette, selectionTint      the group colours and the selected elements' tint
//   SymbolBox, drawShape             one component symbol at a screen position and scale
//   CanvasPainter                    layer filter and view rectangle; boundary marks; net highlight,
//                                    wires, vias and vertex dots (canvas_painter.cpp); components and
//                                    groups (canvas_symbols.cpp)
//
// Screen positions follow the camera: a world point w is drawn at (w + pos) × zoom. Every pass
// restores the blend mode, line width, point size and colour it changed.
#pragma once

#include "texture_cache.h"
#include "wire_batch.h"

#include "editor/component_table.h"
#include "editor/context.h"
#include "editor/document.h"
#include "editor/elements.h"
#include "editor/group_def.h"

#include "core/geometry.h"

#include <array>
#include <cstdint>
#include <vector>

namespace editor {

inline constexpr std::uint32_t groupPaletteSize = 23;
// GroupDef::color for a group drawn in its placement's trace layer colour.
inline constexpr std::uint8_t groupColorNone = 255;

// The group colours, packed RGBA (red in the lowest byte), alpha 255.
extern const std::array<std::uint32_t, groupPaletteSize> groupPalette;

// Half way from the colour towards orange-red (255, 64, 0), each channel rounded.
std::uint32_t selectionTint(std::uint32_t color);

// A component symbol's box on the screen, relative to the component's screen position, in pixels.
struct SymbolBox {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// Draws variant `variant` of the shape at screen position `position`, `scale` pixels per shape unit,
// in the current colour: mode bit 1 its triangles, bit 0 its lines (triangles first). The level of
// detail follows the scale: low below 14 px, medium below 25 px, high from there. Nothing for a variant
// past the shape's list.
void drawShape(const ComponentShape& shape, std::uint8_t variant, unsigned mode, core::Vec2 position,
               float scale);

class CanvasPainter {
public:
    // A point of the vertex pass: screen position and colour.
    struct Dot {
        float x = 0.0f;
        float y = 0.0f;
        std::uint32_t color = 0;
    };

    // What one walk over the vertices gives the frame's wire and vertex passes (scanVertices).
    struct VertexScan {
        bool selectionAware = false; // for the edit tool's wire pass
        bool filter = false;         // layerFilterActive() at the walk
        bool withDots = false;       // grid cells were at least 3 pixels wide: vertex dots drawn
        bool withNamed = false;      // net name candidates listed
        // True when some vertex draws its wire ends tinted.
        bool tinted = false;
        // Per vertex, what the wire pass reads of it: the alpha of its wire ends in the low byte (its
        // boundary mark under the filter, else 255) and 1 in the high byte when tinted. Empty when no
        // vertex is tinted and the filter is off: every wire is then its layer colour, opaque.
        std::vector<std::uint16_t> ends;
        std::vector<Dot> vias;
        std::vector<Dot> dots;
        std::vector<std::uint32_t> named; // index order
    };

    // Culling margins in pixels: wires, vertices and the highlight; components (groups are never
    // culled).
    static constexpr float kViewMargin = 64.0f;
    static constexpr float kComponentMargin = 128.0f;
    // Wider than any label's own culling margin (64 pixels sideways, 14 + 16 down).
    static constexpr float kNamedMargin = 96.0f;

    // Fields in this order; all borrowed from the editor that owns the painter.
    RenderConfig* config = nullptr; // viewport, smoothing, hide_other_colors, the highlighted net
    Document* document = nullptr;   // camera, trace layers, component table, unit, grid, groups
    TextureCache* iconCache = nullptr;
    TextureCache* thumbnailCache = nullptr;
    WireBatch* wires = nullptr;
    // The frame's walk, kept so that its lists keep their capacity from one frame to the next.
    VertexScan frameScan{};
    // The wires of far views, where tiles are a few pixels: short wires merged per cell of at most
    // kFarCellPixels (WireBatch::coarsen), made from `wires` when its key or the cell changes.
    WireBatch farWires{};
    static constexpr float kFarTilePixels = 16.0f; // tiles this small on the screen, or smaller
    static constexpr float kFarCellPixels = 2.0f;

    // --- Layer filter and view (canvas_painter.cpp) ----------------------------------------------
    // The view widened by `margin` pixels on each side; not valid without viewport or zoom.
    WorldViewRect viewRect(float margin) const;
    // Some trace layer is hidden, or only the current layer is drawn.
    bool layerFilterActive() const;
    // The layer is visible and, with hide_other_colors, the current one.
    bool layerShown(std::uint32_t layer) const;
    bool segmentShown(const Segment& segment) const;
    bool componentShown(const Component& component) const;
    // Without the filter, or without a reference to a used element, or with one on a shown layer.
    bool vertexShown(const Context& context, const Vertex& vertex) const;

    // --- Wires, vertices and the net highlight (canvas_painter.cpp) -------------------------------
    // The one walk over all vertices that the frame's wire and vertex passes share, reading each vertex
    // in order rather than each wire's two ends at random. Fills `scan` for the wire pass (edit tool when
    // selectionAware) and for drawVertices: vias, vertex dots and, with `withNamed`, the net name
    // candidates. The view, marks and selection must stay as they are until those passes have drawn.
    void scanVertices(const Context& context, bool selectionAware, bool withNamed, VertexScan& scan) const;
    // The wire pass scanVertices prepared: tinted (the edit tool) when it was selection-aware.
    void drawWires(const Context& context, const VertexScan& scan);
    // The vias and vertex dots scanVertices gathered.
    void drawVertices(const VertexScan& scan) const;
    // Vertex dots are drawn while grid cells are at least 3 pixels wide; below that they would only
    // cover the wires they end.
    bool vertexDotsShown() const;
    // Sets the boundary marks of the vertices in view while the layer filter is active: 0 where an
    // element on a shown layer meets one on a hidden layer, else 255.
    void prepareVertices(Context& context) const;
    // A translucent white halo under the highlighted net's wires and rail components.
    void drawNetHighlight(const Context& context) const;
    // The wires with selected ends tinted (the edit tool), and in layer colours only.
    void drawWires(const Context& context);
    void drawWiresPlain(const Context& context);
    // Wire tiles are at most kFarTilePixels on the screen: wires are merged and vias not drawn.
    bool farView() const;
    // The batch the wire passes draw at this zoom, brought up to the context: `wires`, or `farWires`
    // once tiles are at most kFarTilePixels on the screen.
    WireBatch& wiresInView(const Context& context);
    // The wires in the colours given per segment index (the simulation overlay's states): both ends in
    // that colour, none where it is transparent or past the list, whatever the layer.
    void drawWiresColoured(const Context& context, const std::vector<std::uint32_t>& colours);
    // The colour record of one wire for the wire passes; transparent outside the view or when its
    // layer is not shown.
    render::SegmentColors wireColors(const Context& context, const Segment& segment,
                                     const WorldViewRect& view, bool selectionAware) const;
    // Vias as large white points; drawVertices draws them, then the vertex dots while grid cells are
    // at least 3 pixels wide.
    void drawVias(const Context& context) const;
    void drawVertices(const Context& context) const;
    // drawVertices, also listing in `named`, in index order, every used vertex with a name that is
    // shown and lies within kNamedMargin pixels of the canvas: the walk the net names would repeat.
    void drawVertices(const Context& context, std::vector<std::uint32_t>& named) const;

    // --- Components and groups (canvas_symbols.cpp) -----------------------------------------------
    // Pass 2 draws fills, pass 1 outlines; below 6 pixels of largest symbol the outline pass draws
    // every component but groups as one box and the fill pass only groups.
    void drawComponents(const Context& context, unsigned pass) const;
    // The same pass for the simulation overlay: every used component whose `drawn` flag is set, in
    // colours[index], whatever its layer; the view, the tiny-symbol boxes and the order are those of
    // drawComponents.
    void drawComponentsColoured(const Context& context, unsigned pass,
                                const std::vector<std::uint32_t>& colours,
                                const std::vector<bool>& drawn) const;
    // Whether the component passes draw the component in a view widened by kComponentMargin: a group
    // always, anything else when its position is in it.
    static bool componentInView(const Component& component, const WorldViewRect& view);
    // One component in the current colour; pass bit 1 fills, bit 0 outlines (the tools pass 3).
    void drawComponent(const Context& context, const Component& component, unsigned pass) const;
    // One placement of a group definition at world position `position`, in the current colour: its
    // box (filled at alpha 102 with fillBox), picture, outline and pin stubs.
    void drawGroup(const Context& context, const GroupDef& def, std::uint8_t transfo, bool fillBox,
                   unsigned pass, core::Vec2 position) const;
    // The largest symbol of the component table in pixels, line width included; 0 without symbols.
    float maxSymbolExtent() const;
    // One box per (kind, orientation) at kind × 8 + orientation, at least 2 × 2 pixels.
    std::vector<SymbolBox> symbolBoxes() const;

private:
    // The component pass; `colourOf` gives a component's colour, or nothing to leave it out.
    template <typename ColourOf>
    void drawComponentsWith(const Context& context, unsigned pass, ColourOf colourOf) const;
    void drawViaDots(const std::vector<Dot>& vias) const;
    core::Vec2 toScreen(core::Vec2 world) const;
};

} // namespace editor
